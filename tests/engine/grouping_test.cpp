// Element traits and grouping: the traits cover their element, the ordering
// by box area, and the groups against the rule that defines them.
#include <boost/geometry.hpp>

#include <map>
#include <random>
#include <set>

#include "ElementGrouping.h"
#include "EngineFaults.h"
#include "graph_fixtures.h"

using namespace elementtest;

namespace bg = boost::geometry;

namespace {

class GroupingTest : public ElementTest {
 protected:
  CKvlElementList::iterator Add(CKvlElement* element) { return m_Owned.insert(m_Owned.end(), element); }
  // The traits of one element, collected as grouping (8, 4) or the
  // intersection stage (10, 6) does.
  TraitQueue Traits(CKvlElementList::iterator it, double circleMinimum, double arcMinimum) {
    TraitQueue traits;
    CollectElementTraits(circleMinimum, arcMinimum, it, traits, 0);
    return traits;
  }
  static double DistanceToTraits(const AcGePoint2d& p, const TraitQueue& traits) {
    double best = std::numeric_limits<double>::infinity();
    for (const ElementTrait& t : traits)
      best = std::min(best, t.isBox ? bg::distance(ToEnginePoint(p), t.Envelope()) : bg::distance(ToEnginePoint(p), t.piece));
    return best;
  }
  std::vector<AcGePoint2d> Samples(const CKvlElement* e, int count = 720) {
    std::vector<AcGePoint2d> points;
    const AcGeInterval interval = e->GetInterval();
    for (int k = 0; k <= count; ++k)
      points.push_back(e->m_pCurve->evalPoint(interval.lowerBound() + interval.length() * k / count));
    return points;
  }
};

}  // namespace

TEST_F(GroupingTest, TraitsCoverTheirElement) {
  // With the fixture's m_MainFuzz = 0.01, m_DivCurveLength = 0.07.
  struct Case {
    const char* name;
    CKvlElement* element;
  };
  const Case cases[] = {
      {"line", MakeLine(P(1, 2), P(-3, 5))},
      {"short arc", MakeArc(P(0, 0), 0.05, 0.3, 1.9)},
      {"long arc", MakeArc(P(2, 1), 3.0, 0.5, 5.9)},
      {"arc past the seam", MakeArc(P(0, 0), 1.0, 5.0, 8.0)},
      {"small circle", MakeCircle(P(0, 0), 0.05)},
      {"large circle", MakeCircle(P(5, 5), 4.0)},
      {"clockwise arc, turned reference",
       new CKvlElement(new AcGeCircArc2d(P(1, -1), 2.0, 0.4, 4.1, AcGeVector2d(1, 2), true), kArcElement)},
      {"clockwise circle, turned reference",
       new CKvlElement(new AcGeCircArc2d(P(-2, 3), 1.5, 0.0, 2 * kPi, AcGeVector2d(-3, 1), true), kCircleElement)},
      {"ellipse", MakeEllipse(P(0, 0), 2.0, 0.7)},
      {"elliptical arc", MakeEllipse(P(1, 1), 1.0, 0.4, 0.5, 4.0)},
      {"spline", MakeSpline({P(0, 0), P(1, 2), P(2, -1), P(3, 1), P(4, 0)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKvlElementList::iterator it = Add(c.element);
    for (auto minimum : {std::make_pair(8.0, 4.0), std::make_pair(10.0, 6.0)}) {
      const TraitQueue traits = Traits(it, minimum.first, minimum.second);
      ASSERT_FALSE(traits.empty());
      // A box of m_MainFuzz around any point of the curve meets a trait, and
      // the element's box grown by m_MainFuzz holds the curve: what the
      // grouping and the intersection stage rely on.
      for (const AcGePoint2d& p : Samples(c.element)) {
        ASSERT_LE(DistanceToTraits(p, traits), m_MainFuzz) << p.x << " " << p.y;
        ASSERT_TRUE(bg::covered_by(ToEnginePoint(p), GrowBox(c.element->m_Box, m_MainFuzz))) << p.x << " " << p.y;
      }
    }
  }
}

// A spline divided finely (a small tolerance for its length) has tens of
// thousands of division points; making its traits polls the cancel, as
// making the points did.
TEST_F(GroupingTest, TraitsOfAFinelyDividedSplinePollTheCancel) {
  SetRunTolerances(1e-4);
  CKvlElementList::iterator it = Add(MakeSpline({P(0, 0), P(10, 20), P(20, -10), P(30, 10), P(40, 0)}));
  ASSERT_GT((*it)->DivisionEntries().size(), 20000u);
  engine_test::CancelAtPoll(1);
  EXPECT_THROW(Traits(it, 8.0, 4.0), kvl_exception);
  engine_test::ResetPolls();
  g_CancelRequested = false;
  EXPECT_FALSE(Traits(it, 8.0, 4.0).empty());
}

// An arc's or circle's cover is a few boxes that hold the curve itself, and
// every chord of the chain its box is the envelope of: the chain of at least
// the minimum count of steps, each at most m_DivCurveLength along the curve,
// on the circle enlarged by half a step's sagitta, from the arc's start to
// its end point (a circle's closes). The chain is worked out here point by
// point.
TEST_F(GroupingTest, ArcCoversHoldTheCurveAndTheChainTheirBoxEnvelops) {
  const double d = m_DivCurveLength;
  struct Case {
    const char* name;
    CKvlElement* element;
  };
  const Case cases[] = {
      {"short arc", MakeArc(P(0, 0), 1.0, 0.2, 0.2 + 3.9 * d)},
      {"half turn", MakeArc(P(3, 1), 2.0, 1.0, 1.0 + kPi)},
      {"arc past the seam", MakeArc(P(0, 0), 1.0, 5.0, 8.0)},
      {"long arc", MakeArc(P(-4, 2), 40.0, 0.1, 6.1)},
      {"clockwise arc, turned reference",
       new CKvlElement(new AcGeCircArc2d(P(1, -1), 2.0, 0.4, 4.1, AcGeVector2d(1, 2), true), kArcElement)},
      {"tiny circle", MakeCircle(P(0, 0), 0.005)},
      {"large circle", MakeCircle(P(5, 5), 60.0)},
      {"clockwise circle, turned reference",
       new CKvlElement(new AcGeCircArc2d(P(-2, 3), 1.5, 0.0, 2 * kPi, AcGeVector2d(-3, 1), true), kCircleElement)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKvlElementList::iterator it = Add(c.element);
    const auto* arc = static_cast<const AcGeCircArc2d*>(c.element->m_pCurve);
    const bool circle = c.element->m_Type == kCircleElement;
    for (auto minimum : {std::make_pair(8.0, 4.0), std::make_pair(10.0, 6.0)}) {
      const TraitQueue traits = Traits(it, minimum.first, minimum.second);
      const double n = std::max(std::ceil(c.element->m_Length / d), circle ? minimum.first : minimum.second);
      const double step = c.element->m_Length / n, r = arc->radius();
      const double s = r - std::sqrt(r * r - step * step / 4.0);
      AcGeCircArc2d enlarged(*arc);
      enlarged.setRadius(r + s / 2.0);
      const AcGeInterval interval = c.element->GetInterval();
      std::vector<AcGePoint2d> chain;
      for (long k = 0; k <= static_cast<long>(n); ++k)
        chain.push_back(enlarged.evalPoint(interval.lowerBound() + interval.length() * k / n));
      if (circle) {
        chain.back() = chain.front();
      } else {
        chain.front() = c.element->GetStartPoint();
        chain.back() = c.element->GetEndPoint();
      }
      EngineBox envelope(ToEnginePoint(chain.front()), ToEnginePoint(chain.front()));
      for (const AcGePoint2d& p : chain) bg::expand(envelope, ToEnginePoint(p));
      EXPECT_TRUE(bg::equals(envelope, c.element->m_Box));
      EXPECT_EQ(envelope.min_corner().get<0>(), c.element->m_Box.min_corner().get<0>());
      EXPECT_EQ(envelope.max_corner().get<1>(), c.element->m_Box.max_corner().get<1>());
      // A few boxes, however long the curve: none spans more than an eighth
      // of a turn, and the cuts where x or y turns add at most four.
      ASSERT_FALSE(traits.empty());
      EXPECT_LE(traits.size(), std::ceil(interval.length() / (kPi / 4)) + 4);
      for (const ElementTrait& t : traits) EXPECT_TRUE(t.isBox);
      for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
        const EngineSegment chord(ToEnginePoint(chain[k]), ToEnginePoint(chain[k + 1]));
        // Each chord, cut where it crosses a box edge, lies in the boxes.
        for (int i = 0; i <= 16; ++i) {
          const EnginePoint p(chord.first.get<0>() + (chord.second.get<0>() - chord.first.get<0>()) * i / 16,
                              chord.first.get<1>() + (chord.second.get<1>() - chord.first.get<1>()) * i / 16);
          bool held = false;
          for (const ElementTrait& t : traits) held = held || bg::covered_by(p, t.Envelope());
          ASSERT_TRUE(held) << "chord " << k << " point " << i;
        }
      }
      for (const AcGePoint2d& p : Samples(c.element)) ASSERT_EQ(DistanceToTraits(p, traits), 0.0);
    }
  }
}

TEST_F(GroupingTest, APointElementHasNoTraits) {
  EXPECT_TRUE(Traits(Add(new CKvlElement(P(1, 1))), 8.0, 4.0).empty());
  EXPECT_TRUE(Traced(L"\nWarning: Error 32-46"));
}

TEST_F(GroupingTest, OrderByGrownBoxAreaIsStable) {
  const double f = m_ElementalFuzz;
  CKvlElement* wide = Keep(MakeLine(P(0, 0), P(4, 0)));
  CKvlElement* square = Keep(MakeLine(P(0, 0), P(1, 1)));
  CKvlElement* first = Keep(MakeLine(P(5, 5), P(6, 6)));
  CKvlElement* point = Keep(new CKvlElement(P(3, 3)));
  EXPECT_DOUBLE_EQ(GrownBoxArea(wide), (4 + 2 * f) * 2 * f);
  SortElementsByBoxArea(m_Owned);
  const std::vector<CKvlElement*> order(m_Owned.begin(), m_Owned.end());
  EXPECT_EQ(order, (std::vector<CKvlElement*>{point, wide, square, first}));
}

TEST_F(GroupingTest, GroupsOnSmallArrangements) {
  const double m = m_MainFuzz;
  std::list<ElementGroup> groups;
  std::list<LoopPolygon> boxes;
  EXPECT_EQ(GroupElements(m_Owned, groups, boxes), 100);
  EXPECT_TRUE(groups.empty());
  EXPECT_TRUE(Traced(L"\nError!"));

  // Points only: one group of all of them, no rectangle.
  Keep(new CKvlElement(P(0, 0)));
  Keep(new CKvlElement(P(5, 0)));
  GroupElements(m_Owned, groups, boxes);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups.front().size(), 2u);
  EXPECT_TRUE(boxes.empty());
  DeleteElements(m_Owned);
  groups.clear();

  // A chain: each element within m_MainFuzz of the box grown so far.
  CKvlElement* a = Keep(MakeLine(P(0, 0), P(1, 1)));
  CKvlElement* b = Keep(MakeLine(P(1 + 0.5 * m, 0), P(2, 1)));
  CKvlElement* c = Keep(MakeLine(P(2 + 0.5 * m, 0), P(3, 1)));
  // Reaches the chain's box just below its bottom edge, far from every
  // member; its large box makes it come late in the order.
  CKvlElement* corner = Keep(MakeLine(P(1.5, -0.5 * m), P(9, -8)));
  CKvlElement* far = Keep(MakeLine(P(10, 10), P(11, 11)));
  CKvlElement* inside = Keep(new CKvlElement(P(1.5, 0.2)));
  CKvlElement* onEdge = Keep(new CKvlElement(P(0.0, 0.5)));
  GroupElements(m_Owned, groups, boxes);
  std::map<CKvlElement*, int> groupOf;
  int index = 0;
  for (const ElementGroup& g : groups) {
    for (CKvlElementList::iterator it : g) {
      EXPECT_EQ(groupOf.count(*it), 0u) << "in two groups";
      groupOf[*it] = index;
    }
    ++index;
  }
  ASSERT_EQ(groups.size(), 3u);  // the chain, the far line, the point on the edge
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(groupOf[a], groupOf[b]);
  EXPECT_EQ(groupOf[a], groupOf[c]);
  EXPECT_EQ(groupOf[a], groupOf[corner]);
  EXPECT_EQ(groupOf[a], groupOf[inside]);
  EXPECT_NE(groupOf[a], groupOf[far]);
  EXPECT_EQ(groupOf[onEdge], 2);  // the leftover points come last
}

// On random arrangements every element with traits is in exactly one group,
// and when a group closes no trait of a later group reaches its grown box.
TEST_F(GroupingTest, RandomArrangementsObeyTheGroupRule) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int arrangement = 0; arrangement < 20; ++arrangement) {
    SCOPED_TRACE(arrangement);
    DeleteElements(m_Owned);
    for (int i = 0; i < 60; ++i) {
      const AcGePoint2d a(unit(rng) * 20, unit(rng) * 20);
      const double len = 0.05 + unit(rng) * 1.5, dir = unit(rng) * 2 * kPi;
      switch (i % 5) {
        case 0:
          Keep(MakeArc(a, len / 2, dir, dir + 1 + unit(rng) * 4));
          break;
        case 1:
          Keep(MakeCircle(a, len / 3));
          break;
        case 2:
          Keep(new CKvlElement(a));
          break;
        default:
          Keep(MakeLine(a, P(a.x + len * std::cos(dir), a.y + len * std::sin(dir))));
      }
    }
    std::list<ElementGroup> groups;
    std::list<LoopPolygon> boxes;
    GroupElements(m_Owned, groups, boxes);
    std::map<const CKvlElement*, int> groupOf;
    std::vector<EngineBox> groupBox;
    for (const ElementGroup& g : groups) {
      EngineBox box;
      bg::assign_inverse(box);
      for (CKvlElementList::iterator it : g) {
        ASSERT_EQ(groupOf.count(*it), 0u);
        groupOf[*it] = static_cast<int>(groupBox.size());
        if ((*it)->m_Type != kPointElement) bg::expand(box, (*it)->m_Box);
      }
      groupBox.push_back(box);
    }
    for (auto it = m_Owned.begin(); it != m_Owned.end(); ++it) {
      if ((*it)->m_Type == kPointElement) {
        // A point strictly inside a group's box is in that group or an
        // earlier one.
        for (int g = 0; g < static_cast<int>(groupBox.size()); ++g)
          if (bg::within(ToEnginePoint(*(*it)->m_pPoint), groupBox[g])) {
            ASSERT_LE(groupOf.at(*it), g);
            break;
          }
        continue;
      }
      ASSERT_EQ(groupOf.count(*it), 1u);
      const TraitQueue traits = Traits(it, 8.0, 4.0);
      for (int g = 0; g < groupOf[*it]; ++g)
        for (const ElementTrait& t : traits) ASSERT_FALSE(t.Meets(GrowBox(groupBox[g], m_MainFuzz)));
    }
    EXPECT_GT(groupBox.size(), 3u);
  }
}
