// The intersection stage: random line arrangements checked with an
// independent segment intersector and the length they cover, the rules one by
// one, lines that lie on one another, shallow arcs, the spline search, and
// cancellation and memory exhaustion at every step.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include <new>
#include <set>

#include "EngineFaults.h"
#include "IntersectionStage.h"
#include "failing_allocations.h"
#include "graph_fixtures.h"

using namespace elementtest;

namespace {

struct Segment {
  AcGePoint2d a, b;
};

// Where two segments cross at a single point, by exact orientation tests and
// the usual parameter formula; false for parallel or separate segments.
bool Crossing(const Segment& s, const Segment& t, AcGePoint2d& at) {
  auto orient = [](const AcGePoint2d& p, const AcGePoint2d& q, const AcGePoint2d& r) {
    const double v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    return (v > 0) - (v < 0);
  };
  const int o1 = orient(s.a, s.b, t.a), o2 = orient(s.a, s.b, t.b);
  const int o3 = orient(t.a, t.b, s.a), o4 = orient(t.a, t.b, s.b);
  if (o1 == o2 || o3 == o4 || o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) return false;
  const AcGeVector2d d1 = s.b - s.a, d2 = t.b - t.a;
  const double u = (t.a - s.a).crossProduct(d2) / d1.crossProduct(d2);
  at = s.a + d1 * u;
  return true;
}

double NearestEnd(const Segment& s, const AcGePoint2d& p) { return std::min(p.distanceTo(s.a), p.distanceTo(s.b)); }

// The stretches of the segments along each line they lie on, for segments
// that are axis-parallel (exactly) or lie on a line of their own.
std::map<std::pair<int, double>, std::vector<std::pair<double, double>>> Tracks(const std::vector<Segment>& lines) {
  std::map<std::pair<int, double>, std::vector<std::pair<double, double>>> tracks;
  int own = 2;
  for (const Segment& s : lines) {
    if (s.a.y == s.b.y) {
      tracks[{0, s.a.y}].emplace_back(std::min(s.a.x, s.b.x), std::max(s.a.x, s.b.x));
    } else if (s.a.x == s.b.x) {
      tracks[{1, s.a.x}].emplace_back(std::min(s.a.y, s.b.y), std::max(s.a.y, s.b.y));
    } else {
      tracks[{own++, 0.0}].emplace_back(0.0, s.a.distanceTo(s.b));
    }
  }
  return tracks;
}

// The length the segments cover, stretches that lie on one another counted
// once.
double CoveredLength(const std::vector<Segment>& lines) {
  double total = 0.0;
  for (auto& track : Tracks(lines)) {
    std::vector<std::pair<double, double>>& spans = track.second;
    std::sort(spans.begin(), spans.end());
    double from = spans.front().first, to = spans.front().second;
    for (const auto& span : spans) {
      if (span.first > to) {
        total += to - from;
        from = span.first;
      }
      to = std::max(to, span.second);
    }
    total += to - from;
  }
  return total;
}

// The longest stretch that two segments on one line share.
double LongestOverlap(const std::vector<Segment>& lines) {
  double longest = 0.0;
  for (auto& track : Tracks(lines)) {
    const auto& spans = track.second;
    for (size_t i = 0; i < spans.size(); ++i)
      for (size_t j = i + 1; j < spans.size(); ++j)
        longest = std::max(longest, std::min(spans[i].second, spans[j].second) -
                                        std::max(spans[i].first, spans[j].first));
  }
  return longest;
}

class IntersectionStageTest : public ElementTest {
 protected:
  void TearDown() override {
    engine_test::ResetPolls();
    ElementTest::TearDown();
  }
  CKvlElement* Line(AcGePoint2d a, AcGePoint2d b) { return Keep(MakeLine(a, b)); }
  std::vector<Segment> Lines() const {
    std::vector<Segment> lines;
    for (const CKvlElement* e : m_Owned)
      if (e->m_Type == kLineElement) lines.push_back({e->GetStartPoint(), e->GetEndPoint()});
    return lines;
  }
  double TotalLength() const {
    double total = 0.0;
    for (const CKvlElement* e : m_Owned) total += e->m_Length;
    return total;
  }
  size_t EndsNear(const AcGePoint2d& p, double d) const {
    size_t count = 0;
    for (const CKvlElement* e : m_Owned)
      if (e->HasCurve()) count += (e->GetStartPoint().distanceTo(p) <= d) + (e->GetEndPoint().distanceTo(p) <= d);
    return count;
  }
  // Counts the places where the stage can be made to fail (a plain run with
  // arm(0), then seen()), then makes each fail in turn on a fresh plan:
  // arm(k), run(). Afterwards a plain run gives the pieces it gave at first.
  template <class Build, class Arm, class Seen, class Run>
  void AtEveryFailurePoint(Build build, Arm arm, Seen seen, Run run, long atLeast) {
    build();
    arm(0);
    SplitElementsAtIntersections(m_Owned);
    const long places = seen();
    const size_t pieces = m_Owned.size();
    ASSERT_GT(places, atLeast);
    for (long k = 1; k <= places; ++k) {
      SCOPED_TRACE(k);
      build();
      arm(k);
      run();
    }
    arm(0);
    build();
    SplitElementsAtIntersections(m_Owned);
    EXPECT_EQ(m_Owned.size(), pieces);
  }
  // A small plan of every kind the stage meets: k rows and k columns of
  // lines, a circle, an arc and two point elements on or near them.
  void MixedPlan(int k) {
    DeleteElements(m_Owned);
    for (int i = 0; i < k; ++i) {
      Line(P(0, i), P(4, i + 0.5));
      Line(P(i, -1), P(i + 0.3, 5));
    }
    Keep(MakeCircle(P(2, 2), 0.7));
    Keep(MakeArc(P(1, 1), 0.5, 0.2, 2.5));
    Keep(new CKvlElement(P(2.5, 0.6)));
    Keep(new CKvlElement(P(3.5, 3.0)));
  }
  size_t CountOfType(ElementType type) const {
    size_t count = 0;
    for (const CKvlElement* e : m_Owned) count += e->m_Type == type;
    return count;
  }
};

}  // namespace

TEST_F(IntersectionStageTest, AfterTheStageNoTwoLinesCrossAwayFromTheirEnds) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> coordinate(0.0, 10.0);
  for (int arrangement = 0; arrangement < 12; ++arrangement) {
    SCOPED_TRACE(arrangement);
    DeleteElements(m_Owned);
    const int count = 10 + 8 * arrangement;
    for (int i = 0; i < count; ++i) {
      // Axis-parallel lines on a coarse grid of coordinates (shared ends,
      // T-junctions, collinear overlaps) and free lines.
      if (i % 3 == 0) {
        const double x = std::floor(coordinate(rng)), y = std::floor(coordinate(rng));
        const double len = 1 + std::floor(coordinate(rng) / 2);
        if (i % 2) {
          Line(P(x, y), P(x + len, y));
        } else {
          Line(P(x, y), P(x, y + len));
        }
      } else {
        Line(P(coordinate(rng), coordinate(rng)), P(coordinate(rng), coordinate(rng)));
      }
    }
    Keep(new CKvlElement(P(coordinate(rng), coordinate(rng))));
    const std::vector<Segment> before = Lines();
    const double length = CoveredLength(before);
    std::vector<AcGePoint2d> crossings;
    for (size_t i = 0; i < before.size(); ++i)
      for (size_t j = i + 1; j < before.size(); ++j) {
        AcGePoint2d at;
        if (Crossing(before[i], before[j], at) && NearestEnd(before[i], at) > 1e-3 &&
            NearestEnd(before[j], at) > 1e-3)
          crossings.push_back(at);
      }

    EXPECT_EQ(SplitElementsAtIntersections(m_Owned), 100);

    // The pieces cover what the lines covered, each stretch once.
    EXPECT_NEAR(TotalLength(), length, 1e-9 * length);
    EXPECT_LE(LongestOverlap(Lines()), m_ElementalFuzz);
    EXPECT_EQ(CountOfType(kPointElement), 1u);
    EXPECT_EQ(m_Owned.back()->m_Type, kPointElement);
    // Every crossing of the input is a common end of two pieces of each line.
    for (const AcGePoint2d& at : crossings) EXPECT_GE(EndsNear(at, 1e-7), 4u) << at.x << " " << at.y;
    // No two pieces cross farther than the fuzz from their ends.
    const std::vector<Segment> after = Lines();
    for (size_t i = 0; i < after.size(); ++i)
      for (size_t j = i + 1; j < after.size(); ++j) {
        AcGePoint2d at;
        if (Crossing(after[i], after[j], at)) {
          ASSERT_LE(NearestEnd(after[i], at), m_ElementalFuzz) << at.x << " " << at.y;
          ASSERT_LE(NearestEnd(after[j], at), m_ElementalFuzz) << at.x << " " << at.y;
        }
      }
  }
}

TEST_F(IntersectionStageTest, TheRulesOnSmallArrangements) {
  const double m = m_MainFuzz;
  struct Case {
    const char* name;
    std::vector<Segment> lines;
    std::vector<AcGePoint2d> points;
    size_t elements;                // after the stage, point elements included
    std::vector<AcGePoint2d> ends;  // places where two or more piece ends meet
  };
  const Case cases[] = {
      {"an X: both split at the crossing", {{P(0, 0), P(2, 2)}, {P(0, 2), P(2, 0)}}, {}, 4, {P(1, 1)}},
      {"a T whose stem ends on the bar: the bar is split", {{P(0, 0), P(2, 0)}, {P(1, 1), P(1, 0)}}, {}, 3,
       {P(1, 0)}},
      {"a line ending half the tolerance short of another: split at the foot of the gap",
       {{P(0, 0), P(2, 0)}, {P(1, 1), P(1, 0.5 * m)}}, {}, 3, {}},
      {"two lines sharing an end stay two", {{P(0, 0), P(2, 0)}, {P(2, 0), P(3, 3)}}, {}, 2, {P(2, 0)}},
      {"a point 0.9 of the tolerance from a line splits it", {{P(0, 0), P(2, 0)}}, {P(1.2, 0.9 * m)}, 3,
       {P(1.2, 0)}},
      {"a point at the tolerance does not", {{P(0, 0), P(2, 0)}}, {P(1.2, m)}, 2, {}},
      {"two copies of a line become one", {{P(0, 0), P(10, 0)}, {P(0, 0), P(10, 0)}}, {}, 1, {}},
      {"a line and its reverse become one", {{P(0, 0), P(10, 0)}, {P(10, 0), P(0, 0)}}, {}, 1, {}},
      {"overlapping lines on one track: cut at each other's ends, the shared stretch once",
       {{P(0, 0), P(10, 0)}, {P(5, 0), P(15, 0)}}, {}, 3, {P(5, 0), P(10, 0)}},
      {"a line lying inside another", {{P(0, 0), P(10, 0)}, {P(2, 0), P(3, 0)}}, {}, 3, {P(2, 0), P(3, 0)}},
      {"lines on one track meeting end to end stay two", {{P(0, 0), P(5, 0)}, {P(5, 0), P(10, 0)}}, {}, 2, {P(5, 0)}},
      {"a line crossing the shared stretch of two",
       {{P(0, 0), P(10, 0)}, {P(5, 0), P(15, 0)}, {P(7, -1), P(7, 1)}}, {}, 6, {P(5, 0), P(7, 0), P(10, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteElements(m_Owned);
    for (const Segment& s : c.lines) Line(s.a, s.b);
    for (const AcGePoint2d& p : c.points) Keep(new CKvlElement(p));
    const double length = CoveredLength(Lines());
    EXPECT_EQ(SplitElementsAtIntersections(m_Owned), 100);
    EXPECT_EQ(m_Owned.size(), c.elements);
    EXPECT_NEAR(TotalLength(), length, 1e-12);
    for (const AcGePoint2d& at : c.ends) EXPECT_GE(EndsNear(at, 1e-9), 2u) << at.x << " " << at.y;
  }
  // The foot of the gap in the third case is an end of both bar pieces.
  DeleteElements(m_Owned);
  Line(P(0, 0), P(2, 0));
  Line(P(1, 1), P(1, 0.5 * m));
  SplitElementsAtIntersections(m_Owned);
  EXPECT_EQ(EndsNear(P(1, 0), 1e-9), 2u);
}

TEST_F(IntersectionStageTest, ManyLinesOnOneTrackGiveOnePiecePerStretch) {
  // Line k runs from k to k + 50: 100 distinct ends, 99 stretches between
  // them, each covered and each one piece.
  const int k = 50;
  for (int i = 0; i < k; ++i) Line(P(i, 0), P(i + k, 0));
  SplitElementsAtIntersections(m_Owned);
  EXPECT_EQ(m_Owned.size(), static_cast<size_t>(2 * k - 1));
  EXPECT_NEAR(TotalLength(), 2 * k - 1, 1e-9);
  EXPECT_LE(LongestOverlap(Lines()), 0.0);
}

TEST_F(IntersectionStageTest, PointElementsOnlyLeaveTheListAsItWas) {
  CKvlElement* a = Keep(new CKvlElement(P(0, 0)));
  CKvlElement* b = Keep(new CKvlElement(P(1, 0)));
  EXPECT_EQ(SplitElementsAtIntersections(m_Owned), 700);
  EXPECT_EQ(std::vector<CKvlElement*>(m_Owned.begin(), m_Owned.end()), (std::vector<CKvlElement*>{a, b}));
  CKvlElementList empty;
  EXPECT_EQ(SplitElementsAtIntersections(empty), 700);
}

TEST_F(IntersectionStageTest, ALineNearACircleIsSplitWhereItComesClosest) {
  // A near miss: no crossing, but the circle passes within the tolerance.
  Keep(MakeCircle(P(0, 0), 1.0));
  Line(P(-2, 1 + 0.5 * m_MainFuzz), P(2, 1 + 0.5 * m_MainFuzz));
  SplitElementsAtIntersections(m_Owned);
  EXPECT_EQ(CountOfType(kLineElement), 2u);
  EXPECT_EQ(EndsNear(P(0, 1 + 0.5 * m_MainFuzz), 1e-7), 2u);
}

TEST_F(IntersectionStageTest, ALineCrossingACircleJustBeforeItsStartIsSplit) {
  // The circle's traits close at its start point, so a short line that
  // crosses it in the last part of its turn is found through them.
  const double r = 0.1, angle = -0.26;
  Keep(MakeCircle(P(0, 0), r));
  Line(P(0.9 * r * std::cos(angle), 0.9 * r * std::sin(angle)),
       P(1.1 * r * std::cos(angle), 1.1 * r * std::sin(angle)));
  SplitElementsAtIntersections(m_Owned);
  EXPECT_EQ(CountOfType(kLineElement), 2u);
  EXPECT_EQ(EndsNear(P(r * std::cos(angle), r * std::sin(angle)), 1e-9), 2u);
}

TEST_F(IntersectionStageTest, ACurvePassingNearACrossingIsSplitThereToo) {
  // A and B cross at the origin; C crosses both close to it and passes at
  // half the tolerance from it: besides its two crossings it gets an end
  // where it comes closest to the crossing of A and B.
  const double d = 0.5 * m_MainFuzz * std::sqrt(2.0);
  Line(P(-1, 0), P(1, 0));
  Line(P(0, -1), P(0, 1));
  Line(P(-1, 1 + d), P(1 + d, -1));
  SplitElementsAtIntersections(m_Owned);
  EXPECT_EQ(EndsNear(P(d / 2, d / 2), 1e-9), 2u);
  EXPECT_EQ(EndsNear(P(0, 0), 1e-9), 4u);
  // A and B are split at the origin and where C crosses them, C at both
  // crossings and at its closest point.
  EXPECT_EQ(m_Owned.size(), 10u);
}

TEST_F(IntersectionStageTest, MergedCrossingsAreBackInWorldCoordinates) {
  // Two crossings half the fuzz apart unite their element sets in the first;
  // one far away keeps its own. Afterwards every point is where it was.
  std::vector<CKvlElementList::iterator> e;
  for (int i = 0; i < 6; ++i) e.push_back(m_Owned.insert(m_Owned.end(), MakeLine(P(i, 0), P(i, 1))));
  auto group = [](std::initializer_list<CKvlElementList::iterator> members) { return ElementGroup(members); };
  const AcGePoint2d at[] = {P(1e4 + 5, 5), P(1e4 + 5 + 0.5 * m_ElementalFuzz, 5), P(1e4 + 7, 1)};
  GridPointVector crossings;
  crossings.emplace_back(at[0], boost::any(group({e[0], e[1]})));
  crossings.emplace_back(at[1], boost::any(group({e[2], e[3]})));
  crossings.emplace_back(at[2], boost::any(group({e[4], e[5]})));
  EXPECT_EQ(MergeIntersectionPoints(crossings), 100);
  const ElementGroup* first = boost::any_cast<ElementGroup>(&crossings[0].payload);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, group({e[0], e[1], e[2], e[3]}));
  EXPECT_TRUE(crossings[1].payload.empty());
  EXPECT_EQ(boost::any_cast<ElementGroup>(crossings[2].payload), group({e[4], e[5]}));
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(crossings[k].point.x, at[k].x, 1e-9) << k;
    EXPECT_NEAR(crossings[k].point.y, at[k].y, 1e-9) << k;
  }
}

TEST_F(IntersectionStageTest, ShallowArcsBecomeLines) {
  const double s = m_SubFuzz;
  // Arcs over the chord (0, 0)-(2, 0) whose middle lies a little inside and
  // a little outside m_SubFuzz of it.
  CKvlElement* flat = Keep(new CKvlElement(std::vector<AcGePoint2d>{P(0, 0), P(1, 0.99 * s), P(2, 0)}));
  CKvlElement* curved = Keep(new CKvlElement(std::vector<AcGePoint2d>{P(0, 3), P(1, 3 + 1.01 * s), P(2, 3)}));
  ASSERT_EQ(flat->m_Type, kArcElement);
  FlattenShallowArcs(m_Owned);
  ASSERT_EQ(m_Owned.size(), 2u);
  EXPECT_EQ(m_Owned.front()->m_Type, kLineElement);
  EXPECT_TRUE(m_Owned.front()->GetStartPoint().isEqualTo(P(0, 0)));
  EXPECT_TRUE(m_Owned.front()->GetEndPoint().isEqualTo(P(2, 0)));
  EXPECT_EQ(m_Owned.back(), curved);
}

TEST_F(IntersectionStageTest, TheNearPointOfASplineIsItsClosestPoint) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  CKvlElement* spline = Keep(MakeSpline({P(0, 0), P(1, 2), P(2, -1), P(3, 1), P(4, 0)}));
  ASSERT_FALSE(spline->DivisionEntries().empty());
  for (int k = 0; k < 40; ++k) {
    const AcGePoint2d q(unit(rng) * 4, -0.5 + unit(rng) * 2);
    const AcGePoint2d exact = spline->m_pCurve->closestPointTo(q);
    const NearPoint near = FindParamNearPoint(*spline, q);
    const double* param = boost::any_cast<double>(&near.param);
    ASSERT_NE(param, nullptr);
    EXPECT_TRUE(spline->m_pCurve->evalPoint(*param).isEqualTo(near.point));
    // The search starts at the nearest division point, 3 x m_MainFuzz apart;
    // where two parts of the curve lie at almost the same distance it may
    // settle on the other one, which is then no farther than that spacing's
    // sampling error.
    EXPECT_LE(near.point.distanceTo(q), q.distanceTo(exact) + 1e-3) << q.x << " " << q.y;
  }
}

TEST_F(IntersectionStageTest, TheSplineSearchEndsWhenTheFuzzIsBelowTheParametersResolution) {
  // Knots near 1e6 resolve about 1e-10 in the parameter, a step of the curve
  // far longer than a fuzz of 1e-14: halving the bracket stops short of the
  // fuzz, and the search must end all the same.
  const double t0 = 1e6;
  AcGeKnotVector knots;
  for (double k : {t0, t0, t0, t0, t0 + 1, t0 + 2, t0 + 2, t0 + 2, t0 + 2}) knots.append(k);
  AcGePoint2dArray controls;
  for (const AcGePoint2d& p : {P(0, 0), P(1, 2), P(2, -1), P(3, 1), P(4, 0)}) controls.append(p);
  CKvlElement* spline = Keep(new CKvlElement(new AcGeNurbCurve2d(3, knots, controls), kSplineElement));
  m_ElementalFuzz = 1e-14;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int k = 0; k < 40; ++k) {
    const AcGePoint2d q(unit(rng) * 4, -0.5 + unit(rng) * 2);
    const NearPoint near = FindParamNearPoint(*spline, q);
    ASSERT_NE(boost::any_cast<double>(&near.param), nullptr);
    EXPECT_LE(near.point.distanceTo(q), q.distanceTo(spline->m_pCurve->closestPointTo(q)) + 1e-3);
  }
}

TEST_F(IntersectionStageTest, ACancelAtAnyPollLeavesNothingBehind) {
  // What is left in the list after a cancel is the caller's to destroy (the
  // next plan and TearDown do); the sanitizers report anything else left
  // alive or destroyed twice.
  AtEveryFailurePoint([this] { MixedPlan(4); },
                      [](long k) {
                        g_CancelRequested = false;
                        engine_test::CancelAtPoll(k);
                      },
                      [] { return engine_test::PollsSeen(); },
                      [this] {
                        try {
                          SplitElementsAtIntersections(m_Owned);
                          ADD_FAILURE() << "no cancel";
                        } catch (const kvl_exception& e) {
                          EXPECT_EQ(KvlErrorCode(e), CancelledByUser);
                        }
                      },
                      20);
  g_CancelRequested = false;
}

TEST_F(IntersectionStageTest, MemoryRunningOutAtAnyAllocationLeavesNothingBehind) {
  // Each allocation of the stage fails in turn. Whatever the stage makes of
  // that (it ends with std::bad_alloc, or a step that catches the failure
  // goes on with what it has), the caller's list holds each element once,
  // and the sanitizers report any element, piece or curve that nobody owns
  // any more.
  int failed = 0;
  AtEveryFailurePoint(
      [this] {
        MixedPlan(2);
        Keep(MakeSpline({P(0, -0.5), P(1, 1), P(2, -0.2), P(3, 1.2), P(4, 0.3)}));
      },
      [](long k) { enginetest::FailAllocationAt(k); }, [] { return enginetest::AllocationsSeen(); },
      [this, &failed] {
        try {
          SplitElementsAtIntersections(m_Owned);
        } catch (const std::bad_alloc&) {
          ++failed;
        }
        enginetest::FailAllocationAt(0);
        const std::set<CKvlElement*> distinct(m_Owned.begin(), m_Owned.end());
        EXPECT_EQ(distinct.size(), m_Owned.size());
        for (const CKvlElement* e : m_Owned) EXPECT_TRUE(e->HasCurve() || e->m_pPoint != nullptr);
      },
      100);
  EXPECT_GT(failed, 0);
}
