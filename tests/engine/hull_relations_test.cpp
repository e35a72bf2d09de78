// How hulls relate to the elements and to each other: area groups, cuts of
// elements at hull outlines, bridges between close hulls and the removal of
// bridges that repeat a shorter one.
#include <cmath>
#include <limits>
#include <vector>

#include "engine/ConvexHull.h"
#include "engine/HullRelations.h"
#include "element_fixtures.h"

using namespace elementtest;

namespace {

class HullRelationsTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    SetRunTolerances(1.0);
    ClearThreadHulls();
  }
  void TearDown() override {
    ClearThreadHulls();
    DeleteElements(m_Elements);
    DeleteElements(m_New);
    ElementTest::TearDown();
  }
  CKvlConvexHull* Hull(const std::vector<AcGePoint2d>& points) {
    std::list<GapPointRef> cluster;
    for (const AcGePoint2d& p : points) {
      m_Store.push_back(GapPoint{p, boost::any()});
      cluster.emplace_back(m_Store.back());
    }
    CKvlConvexHull* hull = new CKvlConvexHull(cluster);
    m_Hulls.push_back(hull);
    return hull;
  }
  // A triangle pointing left (its tip at x) or right (its tip at x).
  CKvlConvexHull* TipLeft(double x) { return Hull({P(x, 0), P(x + 1, 0.5), P(x + 1, -0.5)}); }
  CKvlConvexHull* TipRight(double x) { return Hull({P(x, 0), P(x - 1, 0.5), P(x - 1, -0.5)}); }
  int Resolve() { return ResolveHullRelations(m_Hulls, m_Elements, m_New, m_Split); }
  std::vector<std::pair<AcGePoint2d, AcGePoint2d>> Bridges() const {
    std::vector<std::pair<AcGePoint2d, AcGePoint2d>> bridges;
    for (const CKvlElement* element : m_New) {
      AcGePoint2d a, b;
      if (element->GetEndPoints(a, b) == kStatusOk) bridges.emplace_back(a, b);
    }
    return bridges;
  }
  GapPointStore m_Store;
  std::list<CKvlConvexHull*> m_Hulls;
  CKvlElementList m_Elements, m_New;
  SplitParamMap m_Split;
};

TEST_F(HullRelationsTest, AreaGroupsGrowByThreeTenths) {
  struct Case {
    double height;  // of the second hull; the first has area 1
    std::size_t groups;
  };
  for (const Case& c : {Case{1.3, 1}, Case{1.31, 2}, Case{0.5, 2}}) {
    SCOPED_TRACE(c.height);
    m_Hulls.clear();
    ClearThreadHulls();
    Hull({P(0, 0), P(1, 0), P(0, 1)});
    Hull({P(10, 0), P(11, 0), P(10, c.height)});
    std::vector<std::vector<CKvlConvexHull*>> groups;
    GroupHullsByArea(m_Hulls, groups);
    EXPECT_EQ(groups.size(), c.groups);
    EXPECT_LE(m_Hulls.front()->EnvelopeArea(), m_Hulls.back()->EnvelopeArea());
  }
}

// Two triangles tip to tip: one bridge between the tips when they are closer
// than m_MainFuzz + m_ElementalFuzz and do not touch.
TEST_F(HullRelationsTest, CloseHullsAreBridgedBetweenTheirNearestVertices) {
  const double reach = m_MainFuzz + m_ElementalFuzz;
  struct Case {
    const char* name;
    double gap;
    std::size_t bridges;
  };
  const Case cases[] = {{"0.9 apart", 0.9, 1}, {"at the reach", reach, 0}, {"touching", 0.0, 0}, {"1.5 apart", 1.5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Hulls.clear();
    DeleteElements(m_New);
    ClearThreadHulls();
    TipRight(0.0);
    TipLeft(c.gap);
    EXPECT_EQ(Resolve(), 100);
    const auto bridges = Bridges();
    ASSERT_EQ(bridges.size(), c.bridges);
    if (c.bridges == 1) {
      const double lo = std::min(bridges[0].first.x, bridges[0].second.x);
      const double hi = std::max(bridges[0].first.x, bridges[0].second.x);
      EXPECT_DOUBLE_EQ(lo, 0.0);
      EXPECT_DOUBLE_EQ(hi, c.gap);
      EXPECT_EQ(bridges[0].first.y, 0.0);
      EXPECT_EQ(bridges[0].second.y, 0.0);
    }
  }
}

// Three hulls in a row: the bridge from the first to the third leaves the
// first tip the way the shorter bridge to the second does, and goes.
TEST_F(HullRelationsTest, OfCodirectionalBridgesTheShortestStays) {
  TipRight(0.0);
  Hull({P(0.4, 0), P(0.5, 0.1), P(0.5, -0.1)});
  TipLeft(0.8);
  EXPECT_EQ(Resolve(), 100);
  bool shortOne = false;
  for (const auto& bridge : Bridges()) {
    const double lo = std::min(bridge.first.x, bridge.second.x), hi = std::max(bridge.first.x, bridge.second.x);
    if (lo == 0.0 && hi == 0.4) shortOne = true;
    EXPECT_FALSE(lo == 0.0 && hi == 0.8) << "the bridge over the middle hull stayed";
  }
  EXPECT_TRUE(shortOne);
}

// A line through the bottom edge of a triangle: the crossing joins the ring
// in the edge's middle and its parameter is recorded; a crossing within half
// the elemental tolerance of a vertex records the parameter only.
TEST_F(HullRelationsTest, CrossingElementsCutTheOutline) {
  struct Case {
    const char* name;
    double x;
    std::size_t ringPoints;
    std::size_t params;
  };
  const double nearVertex = 0.5 * m_ElementalFuzz;
  const Case cases[] = {{"the middle of an edge", 1.0, 5, 1}, {"next to a vertex", nearVertex, 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Hulls.clear();
    m_Split.clear();
    DeleteElements(m_Elements);
    ClearThreadHulls();
    CKvlConvexHull* hull = Hull({P(0, 0), P(2, 0), P(1, 1)});
    m_Elements.push_back(MakeLine(P(c.x, -1), P(c.x, 0.5)));
    m_Elements.push_back(MakeCircle(P(1, 0.3), 0.2));  // takes no part
    EXPECT_EQ(Resolve(), 100);
    EXPECT_EQ(hull->m_Polygon.outer().size(), c.ringPoints);
    ASSERT_EQ(m_Split.size(), 1u);
    const auto* params = boost::any_cast<std::list<double>>(&m_Split.begin()->second);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->size(), c.params);
    // The parameter is where the line meets the outline.
    const CKvlElement& line = **m_Split.begin()->first;
    EXPECT_NEAR(line.GetPointAtParam(params->front()).y, 0.0, m_ElementalFuzz);
    if (c.ringPoints == 5) {
      bool inserted = false;
      for (const EnginePoint& p : hull->m_Polygon.outer())
        inserted |= std::fabs(p.get<0>() - 1.0) < 1e-12 && std::fabs(p.get<1>()) < 1e-12;
      EXPECT_TRUE(inserted);
    }
    EXPECT_EQ(m_Elements.back()->m_Type, kCircleElement);
    EXPECT_EQ(m_Elements.size(), 2u);
  }
}

// An inner ring becomes outline segments too, so an element crossing it is
// cut there as well.
TEST_F(HullRelationsTest, ElementsAreCutAtInnerRings) {
  CKvlConvexHull* hull = Hull({P(0, 0), P(10, 0), P(10, 10), P(0, 10)});
  LoopPolygon::ring_type hole;
  for (const AcGePoint2d& p : {P(4, 4), P(4, 6), P(6, 6), P(6, 4), P(4, 4)}) hole.push_back(ToEnginePoint(p));
  hull->m_Polygon.inners().push_back(hole);
  m_Elements.push_back(MakeLine(P(5, -1), P(5, 5)));
  EXPECT_EQ(Resolve(), 100);
  EXPECT_EQ(hull->m_Polygon.outer().size(), 6u);
  EXPECT_EQ(hull->m_Polygon.inners().front().size(), 6u);
  ASSERT_EQ(m_Split.size(), 1u);
  EXPECT_EQ(boost::any_cast<std::list<double>>(m_Split.begin()->second).size(), 2u);
}

TEST_F(HullRelationsTest, AHullWithoutAFiniteEnvelopeTakesNoPart) {
  TipRight(0.0);
  TipLeft(0.9);
  CKvlConvexHull* broken = Hull({P(0.5, 5), P(0.6, 5)});
  broken->m_Points.push_back(AcGePoint2d(std::numeric_limits<double>::quiet_NaN(), 5));
  EXPECT_EQ(Resolve(), 100);
  EXPECT_EQ(Bridges().size(), 1u);
  EXPECT_EQ(m_Hulls.size(), 3u);
}

TEST_F(HullRelationsTest, NoHullsChangeNothing) {
  m_Elements.push_back(MakeLine(P(0, 0), P(1, 0)));
  EXPECT_EQ(Resolve(), 700);
  EXPECT_TRUE(m_New.empty());
}

TEST_F(HullRelationsTest, TouchAndMatch) {
  CKvlConvexHull* left = TipRight(0.0);
  CKvlConvexHull* touching = TipLeft(0.0);
  CKvlConvexHull* overlapping = TipLeft(-0.5);
  CKvlConvexHull* segment = Hull({P(0, 0), P(0, -3)});
  EXPECT_TRUE(HullsTouch(*left, *touching));
  EXPECT_FALSE(HullsTouch(*left, *overlapping));
  EXPECT_TRUE(HullsTouch(*segment, *left));
  EXPECT_TRUE(HullsTouch(*touching, *segment));
  std::deque<AcGePoint2d> out{P(9, 9)};
  EXPECT_EQ(MatchHullOutlines(*left, *TipLeft(0.7), out), 100);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], P(0.7, 0));  // the vertex of the second nearest to the first
  EXPECT_EQ(out[1], P(0, 0));
}

// The same hulls some 1e12 across touch as at home: the relate operation's
// integer arithmetic, which would overflow on coordinates that large (the
// sanitizer build reports it), works on them scaled down.
TEST_F(HullRelationsTest, HullsOfAHugePlanTouchAsAtHome) {
  for (double s : {1.0, 1e12}) {
    SCOPED_TRACE(s);
    SetRunTolerances(s);
    CKvlConvexHull* left = Hull({P(0, 0), P(-s, 0.5 * s), P(-s, -0.5 * s)});
    CKvlConvexHull* touching = Hull({P(0, 0), P(s, 0.5 * s), P(s, -0.5 * s)});
    CKvlConvexHull* overlapping = Hull({P(-0.5 * s, 0), P(0.5 * s, 0.5 * s), P(0.5 * s, -0.5 * s)});
    CKvlConvexHull* segment = Hull({P(0, 0), P(0, -3 * s)});
    EXPECT_TRUE(HullsTouch(*left, *touching));
    EXPECT_FALSE(HullsTouch(*left, *overlapping));
    EXPECT_TRUE(HullsTouch(*segment, *left));
  }
}

TEST_F(HullRelationsTest, AnglesOfAFullTurnCountAsNone) {
  EXPECT_TRUE(AngleLess(AcGeVector2d(1, 0), AcGeVector2d(0, 1)));
  EXPECT_FALSE(AngleLess(AcGeVector2d(0, 1), AcGeVector2d(1, 0)));
  EXPECT_TRUE(AngleLess(AcGeVector2d(1, 1), AcGeVector2d(1, -1e-3)));
}

}  // namespace
