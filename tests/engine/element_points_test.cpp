// Sampling, thinning, elements from points, sagittas and ordering by distance.
#include <cmath>
#include <limits>
#include <memory>

#include "engine/ElementPoints.h"
#include "element_fixtures.h"

using namespace elementtest;

// Checks the geometry helpers by values that can be worked out by hand: points sampled from
// curves, thinned lists, elements built from points, sagittas and distance order. The fixture
// resets the tolerances before each test, so limits such as the 0.01 main tolerance are the same
// everywhere. Elements passed to Keep are deleted at teardown, while lists filled by
// PointsToElements are freed by the test itself.
class ElementPoints : public ElementTest {};

TEST_F(ElementPoints, SamplingByCount) {
  std::list<AcGePoint2d> points;
  // The count is a number of pieces, not points: 4 pieces on the circle give 5 points at quarter
  // turns, the second at (0, 2) and the last back on the first.
  EXPECT_EQ(kStatusOk, Keep(MakeCircle(P(0, 0), 2))->SamplePointsByCount(4, points));
  ASSERT_EQ(5u, points.size());
  EXPECT_TRUE(points.front().isEqualTo(points.back()));
  EXPECT_TRUE(std::next(points.begin())->isEqualTo(P(0, 2), AcGeTol()));

  // An interval of length 0 gives its start and end point only.
  points.clear();
  CKvlElement* line = Keep(MakeLine(P(0, 0), P(4, 0)));
  ASSERT_TRUE(line->m_pCurve->setInterval(AcGeInterval(0.5, 0.5)));
  line->SamplePointsByCount(4, points);
  EXPECT_EQ(2u, points.size());

  points.clear();
  Keep(new CKvlElement(P(1, 1)))->SamplePointsByCount(4, points);
  EXPECT_TRUE(points.empty());
}

TEST_F(ElementPoints, SamplingBySpacing) {
  struct Case {
    const char* name;
    // A raw pointer that the fixture takes over only when the loop passes it to Keep.
    CKvlElement* element;
    double spacing;
    // Not compared for spacing zero, where only an upper bound on the number of points is checked.
    std::size_t count;
  };
  // The piece count is whole and at least one: 2.6 / 1.0 gives 3 pieces of about 0.867 and so 4
  // points, and 1 / 2.5 still gives one piece. The circle's 6 pieces give 6 points, because a
  // seventh would fall on the first.
  const Case cases[] = {
      {"line, 2.6 spacings long: 3 pieces", MakeLine(P(0, 0), P(2.6, 0)), 1.0, 4},
      {"line, spacing over twice the length: one piece", MakeLine(P(0, 0), P(1, 0)), 2.5, 2},
      {"circle: the start is not repeated", MakeCircle(P(0, 0), 1), 2 * kPi / 6, 6},
      {"spacing zero", MakeLine(P(0, 0), P(1, 0)), 0.0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::list<AcGePoint2d> points;
    EXPECT_EQ(kStatusOk, Keep(c.element)->SamplePointsBySpacing(c.spacing, points));
    if (c.spacing == 0.0) {
      EXPECT_LE(points.size(), (1u << 20) + 2);
      continue;
    }
    ASSERT_EQ(c.count, points.size());
    // Even spacing along the curve.
    const double piece = points.front().distanceTo(*std::next(points.begin()));
    // Compares neighbours only, so the gap that closes the circle is not measured.
    for (auto a = points.begin(), b = std::next(a); b != points.end(); a = b++)
      EXPECT_NEAR(piece, a->distanceTo(*b), 1e-9);
  }
}

TEST_F(ElementPoints, InnerParameters) {
  CKvlElement* line = Keep(MakeLine(P(0, 0), P(1, 0)));
  const double tol = line->m_ParamTol;
  EXPECT_TRUE(line->IsInnerParam(0.5));
  // A parameter exactly the tolerance away from an end still counts as the end.
  EXPECT_FALSE(line->IsInnerParam(tol));
  EXPECT_FALSE(line->IsInnerParam(1.0 - tol));
  EXPECT_TRUE(line->IsInnerParam(2 * tol));
  CKvlElement* circle = Keep(MakeCircle(P(0, 0), 1));
  // A full circle has no ends, so even its start parameter and a value far outside one turn are
  // inner.
  EXPECT_TRUE(circle->IsInnerParam(0.0));
  EXPECT_TRUE(circle->IsInnerParam(100.0));
  EXPECT_FALSE(Keep(new CKvlElement(P(0, 0)))->IsInnerParam(0.0));
}

TEST_F(ElementPoints, ArcBoxThroughTheRightmostPointOnly) {
  // The arc runs from -30 to 45 degrees and crosses angle 0, so its right edge is 1 + 2 = 3,
  // although its end points reach only about 2.73 and 2.41. The other three sides come from the
  // end points.
  CKvlElement* arc = Keep(MakeArc(P(1, 1), 2, -kPi / 6, kPi / 4));
  EXPECT_NEAR(3.0, arc->m_Box.max_corner().get<0>(), 1e-12);
  EXPECT_NEAR(1 + 2 * std::cos(kPi / 4), arc->m_Box.min_corner().get<0>(), 1e-12);
  EXPECT_NEAR(1 - 2 * std::sin(kPi / 6), arc->m_Box.min_corner().get<1>(), 1e-12);
  EXPECT_NEAR(1 + 2 * std::sin(kPi / 4), arc->m_Box.max_corner().get<1>(), 1e-12);
}

TEST_F(ElementPoints, ThinningByChordDistance) {
  std::list<AcGePoint2d> collinear = {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0)};
  EXPECT_EQ(kStatusOk, RemoveCollinearPoints(collinear, 0.1));
  EXPECT_EQ((std::list<AcGePoint2d>{P(0, 0), P(4, 0)}), collinear);

  // A point exactly at the tolerance from the chord stays.
  std::list<AcGePoint2d> bump = {P(0, 0), P(1, 0.5), P(2, 0)};
  RemoveCollinearPoints(bump, 0.5);
  EXPECT_EQ(3u, bump.size());
  RemoveCollinearPoints(bump, 0.5000001);
  EXPECT_EQ(2u, bump.size());

  std::list<AcGePoint2d> two = {P(0, 0), P(1, 0)};
  // With two points there is nothing between the ends to remove, which is reported as a failure.
  EXPECT_EQ(kStatusFailed, RemoveCollinearPoints(two, 1.0));

  // A corner stays while the nearly straight points on both sides go.
  std::list<AcGePoint2d> corner = {P(0, 0), P(1, 0.01), P(2, 0), P(3, 1.01), P(4, 2)};
  // (1, 0.01) lies 0.01 and (3, 1.01) about 0.007 from the chords beside the corner, both under
  // 0.1. The corner itself is about 0.89 from the chord between the ends, so it must stay.
  RemoveCollinearPoints(corner, 0.1);
  EXPECT_EQ((std::list<AcGePoint2d>{P(0, 0), P(2, 0), P(4, 2)}), corner);
}

TEST_F(ElementPoints, ThinnedLinksAreDestroyed) {
  auto link = std::make_shared<int>(7);
  LinkedPointList points;
  for (int i = 0; i < 5; ++i) points.emplace_back(P(i, 0), boost::any(link));
  // Five copies held in the points plus the local one; after thinning, two points plus the local
  // one leave 3, which shows that removed points release their links.
  EXPECT_EQ(6, link.use_count());
  EXPECT_EQ(kStatusOk, ThinPointList(points, 0.1));
  EXPECT_EQ(2u, points.size());
  EXPECT_EQ(3, link.use_count());
}

TEST_F(ElementPoints, ThinningDivisionParameters) {
  CKvlElement* line = Keep(MakeLine(P(0, 0), P(10, 0)));
  // On this line the parameters stand for x = 0, 1, 3, 7 and 10, all on one chord, so only the
  // ends remain.
  boost::container::set<double> params = {0.0, 0.1, 0.3, 0.7, 1.0};
  EXPECT_EQ(kStatusOk, line->ThinDivisionParams(params));
  EXPECT_EQ((boost::container::set<double>{0.0, 1.0}), params);
  boost::container::set<double> few = {0.0, 1.0};
  EXPECT_EQ(kStatusFailed, line->ThinDivisionParams(few));
}

TEST_F(ElementPoints, ElementsFromPoints) {
  struct Expected {
    ElementType type;
    AcGePoint2d start, end;
  };
  struct Case {
    const char* name;
    std::list<AcGePoint2d> points;
    // In output order, which the loop checks too: a split by spacing gives the earlier line first,
    // a spike or bend the later one.
    std::vector<Expected> elements;
  };
  // An arc is accepted by its bulge over each chord: 0.1 radian on the unit circle gives 1 -
  // cos(0.05), about 0.00125, well within 0.01.
  const Case cases[] = {
      {"two points", {P(0, 0), P(1, 0)}, {{kLineElement, P(0, 0), P(1, 0)}}},
      {"three collinear, even", {P(0, 0), P(1, 0), P(2, 0)}, {{kLineElement, P(0, 0), P(2, 0)}}},
      {"spacing ratio over 2.5", {P(0, 0), P(1, 0), P(4, 0.5)},
       {{kLineElement, P(0, 0), P(1, 0)}, {kLineElement, P(1, 0), P(4, 0.5)}}},
      // Points a tenth of a radian apart on the unit circle: the arc keeps
      // within the tolerance (0.01) of both chords.
      {"counter-clockwise turn", {P(1, 0), P(std::cos(0.1), std::sin(0.1)), P(std::cos(0.2), std::sin(0.2))},
       {{kArcElement, P(1, 0), P(std::cos(0.2), std::sin(0.2))}}},
      {"clockwise turn: the arc starts at the third point",
       {P(std::cos(0.2), std::sin(0.2)), P(std::cos(0.1), std::sin(0.1)), P(1, 0)},
       {{kArcElement, P(1, 0), P(std::cos(0.2), std::sin(0.2))}}},
      {"a spike: two lines, the later one first", {P(0, 0), P(1, 1), P(2, 0)},
       {{kLineElement, P(1, 1), P(2, 0)}, {kLineElement, P(0, 0), P(1, 1)}}},
      // The arc through a bend would bulge 0.077 beyond each chord.
      {"a bend whose arc leaves the chords: two lines", {P(0, 0), P(1, 0.3), P(2, 0)},
       {{kLineElement, P(1, 0.3), P(2, 0)}, {kLineElement, P(0, 0), P(1, 0.3)}}},
      {"one point", {P(0, 0)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKvlElementList out;
    const int status = PointsToElements(c.points, out);
    EXPECT_EQ(c.points.size() < 2 ? kStatusFailed : kStatusOk, status);
    ASSERT_EQ(c.elements.size(), out.size());
    auto it = out.begin();
    for (const Expected& e : c.elements) {
      EXPECT_EQ(e.type, (*it)->m_Type);
      EXPECT_TRUE((*it)->GetStartPoint().isEqualTo(e.start, AcGeTol()));
      EXPECT_TRUE((*it)->GetEndPoint().isEqualTo(e.end, AcGeTol()));
      if (e.type == kArcElement) {
        // A positive bulge means counter-clockwise, which is why clockwise input comes back with
        // its end points swapped.
        EXPECT_GT((*it)->GetBulge(), 0.0);
      }
      ++it;
    }
    DeleteElements(out);
  }
}

TEST_F(ElementPoints, Sagittas) {
  const AcGePoint2d c(1, 1);
  // The sagitta is measured counter-clockwise from the first point to the second: a quarter turn
  // at radius 2 gives 2 - 2 cos 45°, about 0.59. Swapping the points selects the remaining three
  // quarters, about 3.41, so argument order matters.
  EXPECT_NEAR(2 - std::sqrt(2.0), ArcSagitta(c, P(3, 1), P(1, 3)), 1e-12);
  EXPECT_NEAR(2 + std::sqrt(2.0), ArcSagitta(c, P(1, 3), P(3, 1)), 1e-12);
  EXPECT_NEAR(2.0, ArcSagitta(c, P(3, 1), P(-1, 1)), 1e-12);
  // A chord a rounding longer than the diameter gives no value that is not
  // a number.
  EXPECT_NEAR(2.0, ArcSagitta(P(0, 0), P(2, 0), P(-2.0000000001, 0)), 1e-6);
}

TEST_F(ElementPoints, SortingByDistance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  boost::container::deque<AcGePoint2d> points = {P(3, 0), P(nan, 0), P(0, 2), P(1, 1), P(0, 0), P(-2, 0), P(0, -2)};
  // The distances are 3, NaN, 2, 1.41, 0, 2 and 2, so three points tie at 2 and must keep their
  // input order.
  SortPointsByDistance(points.begin(), points.end(), P(0, 0));
  ASSERT_EQ(7u, points.size());
  EXPECT_TRUE(points[0].isEqualTo(P(0, 0)));
  EXPECT_TRUE(points[1].isEqualTo(P(1, 1)));
  // Equal distances keep their order.
  EXPECT_TRUE(points[2].isEqualTo(P(0, 2)));
  EXPECT_TRUE(points[3].isEqualTo(P(-2, 0)));
  EXPECT_TRUE(points[4].isEqualTo(P(0, -2)));
  EXPECT_TRUE(points[5].isEqualTo(P(3, 0)));
  // The NaN point goes last, even behind distance 3. A plain less-than on NaN distances would
  // break the strict weak ordering that standard sorts require.
  EXPECT_TRUE(std::isnan(points[6].x));
}
