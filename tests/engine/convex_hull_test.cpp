// Convex hulls of gap point clusters: their kinds, outlines, what they write
// into the points they use, unions, and the registry that owns them.
#include <boost/geometry.hpp>

#include <cmath>
#include <vector>

#include "engine/ConvexHull.h"
#include "element_fixtures.h"

using namespace elementtest;

namespace {

class ConvexHullTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    SetRunTolerances(1.0);
    ClearThreadHulls();
  }
  void TearDown() override {
    ClearThreadHulls();
    ElementTest::TearDown();
  }
  // Adds the points to the store and makes a hull of them, in this order.
  CKvlConvexHull* Hull(const std::vector<AcGePoint2d>& points) {
    std::list<GapPointRef> cluster;
    for (const AcGePoint2d& p : points) cluster.emplace_back(Point(p));
    return new CKvlConvexHull(cluster);
  }
  // A hull of points already in the store.
  CKvlConvexHull* HullOf(const std::vector<GapPoint*>& points) {
    std::list<GapPointRef> cluster;
    for (GapPoint* p : points) cluster.emplace_back(*p);
    return new CKvlConvexHull(cluster);
  }
  GapPoint& Point(const AcGePoint2d& p) {
    m_Store.push_back(GapPoint{p, boost::any()});
    return m_Store.back();
  }
  static std::vector<AcGePoint2d> Ring(const CKvlConvexHull& hull) {
    std::vector<AcGePoint2d> ring;
    for (const EnginePoint& p : hull.m_Polygon.outer()) ring.push_back(ToGePoint(p));
    return ring;
  }
  static const CKvlConvexHull* VertexOf(const GapPoint& point) {
    const HullRef* ref = boost::any_cast<HullRef>(&point.property);
    return ref ? (*ref)->second.get() : nullptr;
  }
  static std::size_t ThreadHulls() {
    const auto thread = g_HullRegistry.find(boost::this_thread::get_id());
    return thread == g_HullRegistry.end() ? 0 : thread->second.size();
  }
  GapPointStore m_Store;
};

void ExpectPoints(const std::vector<AcGePoint2d>& got, const std::vector<AcGePoint2d>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_NEAR(got[k].x, want[k].x, 1e-12) << "point " << k;
    EXPECT_NEAR(got[k].y, want[k].y, 1e-12) << "point " << k;
  }
}

TEST_F(ConvexHullTest, KindsOfClusters) {
  struct Case {
    const char* name;
    std::vector<AcGePoint2d> points;
    HullKind kind;
    AcGePoint2d centre;
  };
  const Case cases[] = {
      // The x and the y extremes are one pair: the chord starts at its
      // lower point.
      {"two points", {P(0, 0.5), P(1, 0)}, kLinearHull, P(1, 0)},
      {"a bend of 0.1 over 1", {P(0, 0), P(1, 0), P(0.5, 0.1)}, kArealHull, P(0.5, 0.1 / 3)},
      {"a bend of 0.05 over 1", {P(1, 0), P(0.5, 0.05), P(0, 0)}, kLinearHull, P(0, 0)},
      {"the first of equal smallest x", {P(0, 0.01), P(0, 0), P(3, 0)}, kLinearHull, P(0, 0.01)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::list<GapPointRef> cluster;
    for (const AcGePoint2d& p : c.points) cluster.emplace_back(Point(p));
    AcGePoint2d centre;
    EXPECT_EQ(CKvlConvexHull::Classify(cluster, centre), c.kind);
    EXPECT_NEAR(centre.x, c.centre.x, 1e-12);
    EXPECT_NEAR(centre.y, c.centre.y, 1e-12);
  }
}

TEST_F(ConvexHullTest, AnArealHullIsItsCounterClockwiseOutline) {
  CKvlConvexHull* hull = Hull({P(0, 0), P(1, 0), P(0.5, 0.1)});
  ASSERT_TRUE(hull->IsAreal());
  EXPECT_NEAR(boost::geometry::area(hull->m_Polygon), 0.05, 1e-12);
  // From the smallest angle about the centroid (0.5, 0.0333): the top.
  ExpectPoints(Ring(*hull), {P(0.5, 0.1), P(0, 0), P(1, 0), P(0.5, 0.1)});
  EXPECT_TRUE(hull->m_Points.empty());
  EXPECT_TRUE(hull->m_AngleEntries.empty());
  EXPECT_EQ(ThreadHulls(), 1u);
}

TEST_F(ConvexHullTest, ALinearHullFollowsItsChord) {
  CKvlConvexHull* hull = Hull({P(1, 0), P(0.5, 0.05), P(0, 0)});
  ASSERT_FALSE(hull->IsAreal());
  ExpectPoints(std::vector<AcGePoint2d>(hull->m_Points.begin(), hull->m_Points.end()),
               {P(0, 0), P(0.5, 0.05), P(1, 0)});
  EXPECT_TRUE(hull->m_Polygon.outer().empty());
  for (const GapPoint& point : m_Store) EXPECT_EQ(VertexOf(point), hull);
  CKvlElementList segments;
  EXPECT_EQ(hull->OutlineToElements(segments), 100);
  EXPECT_EQ(segments.size(), 2u);
  DeleteElements(segments);
}

// The centre of the four corners is an inner point, not a direction.
TEST_F(ConvexHullTest, TheCentreOfFourCornersIsInside) {
  CKvlConvexHull* hull = Hull({P(0, 0), P(2, 0), P(2, 2), P(0, 2), P(1, 1)});
  ASSERT_TRUE(hull->IsAreal());
  ExpectPoints(Ring(*hull), {P(2, 2), P(0, 2), P(0, 0), P(2, 0), P(2, 2)});
  const InnerOfHull* inner = boost::any_cast<InnerOfHull>(&m_Store.back().property);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->hull->second.get(), hull);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(VertexOf(m_Store[k]), hull);
  CKvlElementList segments;
  hull->OutlineToElements(segments);
  EXPECT_EQ(segments.size(), 4u);
  DeleteElements(segments);
}

// A right turn of delta after coming along +X.
TEST_F(ConvexHullTest, SlightRightTurnsStayOnTheOutline) {
  struct Case {
    double turn;  // > 0: to the left
    bool kept;
  };
  for (const Case& c : {Case{0.5, true}, Case{0.0, true}, Case{-0.03, true}, Case{-0.05, false},
                        Case{-1.0, false}}) {
    SCOPED_TRACE(c.turn);
    EXPECT_EQ(TurnTest(P(-1, 0), P(0, 0), P(std::cos(c.turn), std::sin(c.turn))), c.kept);
  }
  // On an outline: the bottom of the square sags by 0.03 and 0.05 rad.
  for (const Case& c : {Case{0.03, true}, Case{0.05, false}}) {
    SCOPED_TRACE(c.turn);
    ClearThreadHulls();
    m_Store.clear();
    const double sag = 1.0 * std::tan(c.turn / 2);
    CKvlConvexHull* hull = Hull({P(0, 0), P(1, sag), P(2, 0), P(2, 2), P(0, 2)});
    EXPECT_EQ(Ring(*hull).size(), c.kept ? 6u : 5u);
  }
}

// A point inside the first hull is a vertex of the second, which overlaps
// it: the second absorbs the first.
TEST_F(ConvexHullTest, HullsSharingAPointUnite) {
  GapPoint* corners[] = {&Point(P(0, 0)), &Point(P(2, 0)), &Point(P(2, 2)), &Point(P(0, 2))};
  GapPoint* centre = &Point(P(1, 1));
  CKvlConvexHull* first = HullOf({corners[0], corners[1], corners[2], corners[3], centre});
  CKvlConvexHull* second = HullOf({centre, &Point(P(3, 0.5)), &Point(P(3, 1.5))});
  EXPECT_TRUE(first->m_IsMerged);
  EXPECT_EQ(first->m_MergedInto, second->m_Self);
  ASSERT_EQ(second->m_AbsorbedHulls.size(), 1u);
  EXPECT_EQ((*second->m_AbsorbedHulls.begin())->second.get(), first);
  // The square and the part of the triangle beyond x = 2, a trapezoid of
  // heights 0.5 and 1 over 1.
  EXPECT_NEAR(boost::geometry::area(second->m_Polygon), 4.75, 1e-12);

  // A third hull that takes a vertex of the second and overlaps it absorbs
  // both.
  CKvlConvexHull* third = HullOf({&m_Store[5], &Point(P(2.5, 1)), &Point(P(4, 1))});
  EXPECT_TRUE(second->m_IsMerged);
  EXPECT_EQ(third->m_AbsorbedHulls.size(), 2u);
  EXPECT_EQ(first->m_MergedInto, third->m_Self);
  EXPECT_TRUE(second->m_AbsorbedHulls.empty());

  // Disjoint hulls stay apart.
  CKvlConvexHull* apart = Hull({P(10, 0), P(11, 0), P(10.5, 1)});
  EXPECT_FALSE(apart->m_IsMerged);
  EXPECT_TRUE(apart->m_AbsorbedHulls.empty());
  EXPECT_EQ(third->m_AbsorbedHulls.size(), 2u);
  EXPECT_EQ(ThreadHulls(), 4u);
}

// Hulls of plans some 1e12 across unite as the same hulls at home: the
// overlay's integer arithmetic, which would overflow on coordinates that
// large (the sanitizer build reports it), works on them scaled down.
TEST_F(ConvexHullTest, HullsOfAHugePlanUniteAsAtHome) {
  for (double scale : {1.0, 1e12}) {
    SCOPED_TRACE(scale);
    SetRunTolerances(scale);
    GapPoint* centre = &Point(P(1 * scale, 1 * scale));
    HullOf({&Point(P(0, 0)), &Point(P(2 * scale, 0)), &Point(P(2 * scale, 2 * scale)), &Point(P(0, 2 * scale)),
            centre});
    CKvlConvexHull* second = HullOf({centre, &Point(P(3 * scale, 0.5 * scale)), &Point(P(3 * scale, 1.5 * scale))});
    ASSERT_EQ(second->m_AbsorbedHulls.size(), 1u);
    EXPECT_NEAR(boost::geometry::area(second->m_Polygon), 4.75 * scale * scale, 1e-12 * scale * scale);
  }
}

// Taken points beyond the innermost taken one at each end go; a taken point
// between free ones stays and is now this hull's.
TEST_F(ConvexHullTest, ALinearHullTrimsOnlyTheTakenBeyondTheTaken) {
  GapPoint* row[5];
  for (int k = 0; k < 5; ++k) row[k] = &Point(P(0.3 * k, 0));
  CKvlConvexHull* earlier = HullOf({row[0], row[1]});
  row[3]->property = earlier->m_Self;  // as if taken by another hull
  CKvlConvexHull* hull = HullOf({row[4], row[3], row[2], row[1], row[0]});
  ExpectPoints(std::vector<AcGePoint2d>(hull->m_Points.begin(), hull->m_Points.end()),
               {P(0.3, 0), P(0.6, 0), P(0.9, 0), P(1.2, 0)});
  EXPECT_EQ(VertexOf(*row[0]), earlier);
  for (int k = 1; k < 5; ++k) EXPECT_EQ(VertexOf(*row[k]), hull);

  // Two points both taken: one remains, which makes no segment.
  CKvlConvexHull* single = HullOf({row[0], row[1]});
  EXPECT_EQ(single->m_Points.size(), 1u);
  CKvlElementList segments;
  single->OutlineToElements(segments);
  EXPECT_TRUE(segments.empty());
}

TEST_F(ConvexHullTest, SmallHolesAreErased) {
  CKvlConvexHull* hull = Hull({P(0, 0), P(10, 0), P(10, 10), P(0, 10)});
  auto hole = [](double r) {
    LoopPolygon::ring_type ring;
    for (double a : {0.0, kPi / 2, kPi, 3 * kPi / 2, 0.0})
      ring.push_back(EnginePoint(5 + r * std::cos(a), 5 - r * std::sin(a)));
    return ring;
  };
  hull->m_Polygon.inners() = {hole(0.5), hole(1.0), hole(1.5), hole(1.0 + 1e-9)};
  double tolerance = 1.0;
  EXPECT_EQ(hull->RemoveSmallHoles(tolerance), 100);
  ASSERT_EQ(hull->m_Polygon.inners().size(), 2u);
  EXPECT_NEAR(hull->m_Polygon.inners()[0][0].get<0>(), 6.5, 1e-12);
}

TEST_F(ConvexHullTest, TheRegistryHoldsEachThreadsHulls) {
  CKvlConvexHull* a = Hull({P(0, 0), P(1, 0)});
  CKvlConvexHull* b = Hull({P(5, 0), P(6, 0)});
  EXPECT_EQ(b->m_Id, a->m_Id + 1);
  EXPECT_EQ(ThreadHulls(), 2u);
  std::size_t otherThreadHulls = 99;
  boost::thread other([&] {
    RemoveHull(a);  // not this thread's: nothing happens
    ClearThreadHulls();
    otherThreadHulls = g_HullRegistry.count(boost::this_thread::get_id());
  });
  other.join();
  EXPECT_EQ(otherThreadHulls, 0u);
  EXPECT_EQ(ThreadHulls(), 2u);
  RemoveHull(a);
  EXPECT_EQ(ThreadHulls(), 1u);
  ClearThreadHulls();
  EXPECT_EQ(g_HullRegistry.count(boost::this_thread::get_id()), 0u);
}

}  // namespace
