// The geometric queries of elements.
#include <cmath>

#include "element_fixtures.h"

using namespace elementtest;

// Checks what an element without a database link answers about its own geometry: points,
// parameters, ends, middle, centre, closedness, bulge, outlines, circle polygons, halves and
// intersections. Each query is put to the kinds it suits and often to one it does not, where it
// has to fall back to a default, a failure status or an empty list. Elements go to Keep for
// deletion by the fixture, but the halves of a circle are deleted by the test. Some queries
// replace their output list and others need it cleared first.
class ElementQueries : public ElementTest {};

TEST_F(ElementQueries, PointsAtParameters) {
  CKvlElement* line = Keep(MakeLine(P(1, 2), P(5, 2)));
  EXPECT_TRUE(line->GetPointAtParam(line->GetInterval().lowerBound()).isEqualTo(line->GetStartPoint()));
  // The element's own line has parameters from 0 to 1, so 0.25 lies a quarter of the way from x =
  // 1 to x = 5, at x = 2.
  EXPECT_TRUE(line->GetPointAtParam(0.25).isEqualTo(P(2, 2)));
  EXPECT_TRUE(line->GetEndPoint().isEqualTo(P(5, 2)));

  CKvlElement* point = Keep(new CKvlElement(P(3, 4)));
  // A point element ignores the parameter and returns its position.
  EXPECT_TRUE(point->GetPointAtParam(0.7).isEqualTo(P(3, 4)));
  EXPECT_TRUE(point->GetStartPoint().isEqualTo(P(3, 4)));
  EXPECT_TRUE(point->GetEndPoint().isEqualTo(P(3, 4)));

  // Made from no points, the element has neither curve nor point. Its answer is the origin, which
  // a caller cannot tell from a real result at (0, 0).
  CKvlElement* empty = Keep(new CKvlElement(std::vector<AcGePoint2d>{}));
  EXPECT_TRUE(empty->GetPointAtParam(0.0).isEqualTo(P(0, 0)));
  EXPECT_TRUE(empty->GetStartPoint().isEqualTo(P(0, 0)));
}

TEST_F(ElementQueries, ParameterOfAPoint) {
  CKvlElement* arc = Keep(MakeArc(P(0, 0), 2.0, 0.0, kPi));
  double param = -1.0;
  EXPECT_TRUE(arc->GetParamAtPoint(P(0, 2), param));
  EXPECT_NEAR(kPi / 2, param, 1e-9);
  param = -1.0;
  // An offset of 0.001 from the arc is already too far. The second point lies on the full circle
  // but outside the arc.
  EXPECT_FALSE(arc->GetParamAtPoint(P(0, 2.001), param));
  EXPECT_FALSE(arc->GetParamAtPoint(P(0, -2), param));
  // A failed search leaves the output parameter untouched, so callers must look at the return
  // value.
  EXPECT_EQ(-1.0, param);
  CKvlElement* point = Keep(new CKvlElement(P(0, 2)));
  // Point elements have no parameters, so the search fails even at their own position.
  EXPECT_FALSE(point->GetParamAtPoint(P(0, 2), param));
}

TEST_F(ElementQueries, EndPointsByKind) {
  // Three marker points show that the result replaces the contents of the list instead of adding
  // to them.
  boost::container::deque<AcGePoint2d> points(3, P(9, 9));
  EXPECT_EQ(kStatusOk, Keep(MakeArc(P(0, 0), 1.0, 0.0, kPi / 2))->GetEndPoints(points));
  ASSERT_EQ(2u, points.size());
  EXPECT_TRUE(points[0].isEqualTo(P(1, 0)));
  EXPECT_TRUE(points[1].isEqualTo(P(0, 1)));

  // The status is a failure although the list receives the position: one point is not a pair of
  // ends. Callers that check only the list would miss the difference.
  EXPECT_EQ(kStatusFailed, Keep(new CKvlElement(P(4, 4)))->GetEndPoints(points));
  ASSERT_EQ(1u, points.size());
  EXPECT_TRUE(points[0].isEqualTo(P(4, 4)));

  // Neither curve nor point: nothing, and a status that keeps the element
  // out of everything that needs its ends.
  EXPECT_EQ(kStatusFailed, Keep(new CKvlElement(std::vector<AcGePoint2d>{P(0, 0)}))->GetEndPoints(points));
  EXPECT_TRUE(points.empty());
}

TEST_F(ElementQueries, MidPoints) {
  // The middle of a point element is the origin, not its position.
  EXPECT_TRUE(Keep(new CKvlElement(P(3, 3)))->GetMidPoint().isEqualTo(P(0, 0)));
  EXPECT_TRUE(Keep(MakeArc(P(0, 0), 1.0, 0.0, kPi))->GetMidPoint().isEqualTo(P(0, 1)));
  // An unevenly parameterised spline: half the length is not the middle
  // parameter.
  CKvlElement* spline = Keep(MakeSpline({P(0, 0), P(0.1, 0), P(0.2, 0), P(10, 0)}));
  const AcGePoint2d mid = spline->GetMidPoint();
  // The curve runs straight from x = 0 to x = 10, so half its length lies at x = 5. At the middle
  // parameter 0.5, x is (0.3 + 0.6 + 10) / 8, about 1.36, which the last check keeps well apart
  // from 5.
  EXPECT_NEAR(5.0, mid.x, 1e-6);
  EXPECT_NEAR(0.0, mid.y, 1e-12);
  const AcGeInterval interval = spline->GetInterval();
  const AcGePoint2d atMiddleParam =
      spline->GetPointAtParam((interval.lowerBound() + interval.upperBound()) / 2);
  EXPECT_GT(std::fabs(atMiddleParam.x - 5.0), 1.0);
}

TEST_F(ElementQueries, CentresAndIntervals) {
  EXPECT_TRUE(Keep(MakeCircle(P(1, 2), 3))->GetCenter().isEqualTo(P(1, 2)));
  EXPECT_TRUE(Keep(MakeEllipse(P(-1, 5), 3, 1))->GetCenter().isEqualTo(P(-1, 5)));
  // A line has no centre and answers with the origin.
  EXPECT_TRUE(Keep(MakeLine(P(1, 2), P(3, 4)))->GetCenter().isEqualTo(P(0, 0)));
  const AcGeInterval interval = Keep(MakeArc(P(0, 0), 1, 1.0, 2.5))->GetInterval();
  EXPECT_EQ(1.0, interval.lowerBound());
  EXPECT_EQ(2.5, interval.upperBound());
  EXPECT_EQ(1e-12, interval.tolerance());
}

TEST_F(ElementQueries, ClosedTest) {
  struct Case {
    const char* name;
    CKvlElement* element;
    bool closed;
  };
  // The clamped splines end exactly on their outer control points, so the last x value is the gap
  // itself; the limit lies between 1e-9 and 1e-7. The arc leaves a gap of about 0.017 and is open
  // although it nearly completes the circle. The point has no link here, so nothing marks it as
  // closed.
  const Case cases[] = {
      {"circle", MakeCircle(P(0, 0), 1), true},
      {"arc of 359 degrees", MakeArc(P(0, 0), 1, 0.0, 359.0 / 180.0 * kPi), false},
      {"spline with ends 1e-9 apart", MakeSpline({P(0, 0), P(2, 2), P(4, 0), P(2, -2), P(1e-9, 0)}), true},
      {"spline with ends 1e-7 apart", MakeSpline({P(0, 0), P(2, 2), P(4, 0), P(2, -2), P(1e-7, 0)}), false},
      {"full ellipse", MakeEllipse(P(0, 0), 2, 1), true},
      {"line", MakeLine(P(0, 0), P(1, 0)), false},
      {"point", new CKvlElement(P(0, 0)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.closed, Keep(c.element)->IsClosed());
  }
}

TEST_F(ElementQueries, Bulges) {
  // The bulge is the tangent of a quarter of the arc's angle: 90 degrees give tan(22.5 degrees),
  // about 0.414, and a half circle gives tan(45 degrees) = 1.
  EXPECT_NEAR(std::tan(kPi / 8), Keep(MakeArc(P(0, 0), 1, 0.0, kPi / 2))->GetBulge(), 1e-12);
  EXPECT_NEAR(1.0, Keep(MakeArc(P(3, 3), 2, kPi, 2 * kPi))->GetBulge(), 1e-12);
  EXPECT_EQ(0.0, Keep(MakeLine(P(0, 0), P(1, 0)))->GetBulge());
  // An arc through three collinear points has no radius: bulge 0, not a
  // value that is not a number.
  CKvlElement* flat = Keep(new CKvlElement(std::vector<AcGePoint2d>{P(0, 0), P(1, 0), P(2, 0)}));
  EXPECT_EQ(0.0, flat->GetBulge());
}

TEST_F(ElementQueries, OutlineVertices) {
  std::list<PolylineVertex> vertices;
  EXPECT_EQ(kStatusOk, Keep(MakeCircle(P(1, 2), 3))->GetOutlineVertices(vertices));
  ASSERT_EQ(2u, vertices.size());
  EXPECT_TRUE(vertices.front().m_Point.isEqualTo(P(-2, 2)));
  EXPECT_EQ(1.0, vertices.front().m_Bulge);
  EXPECT_TRUE(vertices.back().m_Point.isEqualTo(P(4, 2)));
  EXPECT_EQ(1.0, vertices.back().m_Bulge);

  EXPECT_EQ(kStatusOk, Keep(MakeSpline({P(0, 0), P(1, 3), P(2, -3), P(3, 3)}))->GetOutlineVertices(vertices));
  EXPECT_TRUE(vertices.empty());

  CKvlElement* ellipse = Keep(MakeEllipse(P(0, 0), 4, 2));
  ellipse->GetOutlineVertices(vertices);
  ASSERT_EQ(ellipse->DivisionEntries().size(), vertices.size());
  EXPECT_TRUE(vertices.front().m_Point.isEqualTo(P(4, 0)));
  for (const PolylineVertex& v : vertices) EXPECT_EQ(0.0, v.m_Bulge);

  ellipse->ClearDivisionPoints();
  ellipse->GetOutlineVertices(vertices);
  EXPECT_TRUE(vertices.empty());
  EXPECT_TRUE(Traced(L"\nWarning: \nError 22-11-09"));
}

TEST_F(ElementQueries, CirclePolygons) {
  // A chord turns pi / 8 of the circle at most, however long the drawing's
  // polygon length: 16 points for a circle two polygon lengths round, or
  // before a run has set the length.
  struct Case {
    const char* name;
    CKvlElement* element;
    double polygonLength;
    std::size_t count;
  };
  const Case cases[] = {
      {"circle, two polygon lengths long", MakeCircle(P(1, 1), 1), kPi, 16},
      {"circle, fine", MakeCircle(P(1, 1), 1), 2 * kPi / 100, 100},
      {"arc: its full circle", MakeArc(P(1, 1), 1, 0, 1), 2 * kPi / 8, 16},
      {"arc: its full circle, fine", MakeArc(P(1, 1), 1, 0, 1), 2 * kPi / 40, 40},
      {"no polygon length yet", MakeCircle(P(1, 1), 1), 0.0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_DivPolygonLength = c.polygonLength;
    LoopPointMap points;
    GetCirclePolygon(Keep(c.element), points);
    ASSERT_NEAR(static_cast<double>(c.count), static_cast<double>(points.size()), 1.0);
    int key = 0;
    for (const auto& entry : points) {
      EXPECT_EQ(key++, entry.first);
      EXPECT_NEAR(1.0, entry.second.distanceTo(AcGePoint3d(1, 1, 0)), 1e-12);
      EXPECT_EQ(0.0, entry.second.z);
    }
    // Equal chords all round.
    const double chord = points.at(0).distanceTo(points.at(1));
    for (std::size_t k = 1; k + 1 < points.size(); ++k)
      EXPECT_NEAR(chord, points.at(k).distanceTo(points.at(k + 1)), 1e-9) << k;
    EXPECT_LE(chord, 2 * std::sin(kPi / 16) + 1e-12);
  }
  LoopPointMap none;
  GetCirclePolygon(Keep(MakeLine(P(0, 0), P(1, 0))), none);
  EXPECT_TRUE(none.empty());
}

TEST_F(ElementQueries, HalfArcs) {
  CKvlElement* circle = Keep(MakeCircle(P(2, 1), 3));
  CKvlElementList halves;
  SplitIntoHalfArcs(circle, halves);
  ASSERT_EQ(2u, halves.size());
  CKvlElement* upper = halves.front();
  CKvlElement* lower = halves.back();
  EXPECT_EQ(kArcElement, upper->m_Type);
  EXPECT_NEAR(circle->m_Length, upper->m_Length + lower->m_Length, 1e-9);
  // The upper half starts at the right end (5, 1) and passes (2, 4); the lower starts where it
  // ends, at (-1, 1), and passes (2, -2). Both run counter-clockwise, so their bulges are
  // positive.
  EXPECT_TRUE(upper->GetStartPoint().isEqualTo(P(5, 1)));
  EXPECT_TRUE(upper->GetMidPoint().isEqualTo(P(2, 4), AcGeTol()));
  EXPECT_TRUE(lower->GetStartPoint().isEqualTo(P(-1, 1)));
  EXPECT_TRUE(lower->GetMidPoint().isEqualTo(P(2, -2), AcGeTol()));
  EXPECT_NEAR(1.0, upper->GetBulge(), 1e-12);
  EXPECT_NEAR(1.0, lower->GetBulge(), 1e-12);
  // Deletes the halves and also empties the list, so the call for the line starts from nothing and
  // its empty result means something.
  DeleteElements(halves);
  SplitIntoHalfArcs(Keep(MakeLine(P(0, 0), P(1, 1))), halves);
  EXPECT_TRUE(halves.empty());
}

TEST_F(ElementQueries, Intersections) {
  CKvlElement* a = Keep(MakeLine(P(0, 0), P(4, 4)));
  CKvlElement* b = Keep(MakeLine(P(0, 4), P(4, 0)));
  std::list<double> onA, onB;
  EXPECT_TRUE(a->IntersectWith(*b, onA, onB));
  ASSERT_EQ(1u, onA.size());
  ASSERT_EQ(1u, onB.size());
  // The diagonals cross at (2, 2), the middle of both lines, so both parameters are 0.5.
  EXPECT_NEAR(0.5, onA.front(), 1e-12);
  EXPECT_NEAR(0.5, onB.front(), 1e-12);

  // A point element: the parameter of its closest point on this curve,
  // however far it is.
  onA.clear();
  onB.clear();
  EXPECT_TRUE(a->IntersectWith(*Keep(new CKvlElement(P(100, 0))), onA, onB));
  ASSERT_EQ(1u, onA.size());
  EXPECT_TRUE(onB.empty());
  // The point lies far beyond the line, whose closest point is its end at (4, 4) with parameter 1.
  // Only the list of the calling curve is filled, as the point has no parameter of its own.
  EXPECT_EQ(1.0, onA.front());

  onA.clear();
  EXPECT_FALSE(a->IntersectWith(*Keep(MakeLine(P(10, 0), P(11, 0))), onA, onB));
  EXPECT_TRUE(onA.empty());

  CKvlElement* circle = Keep(MakeCircle(P(2, 2), 1));
  // The line passes through the centre of the circle and meets it twice, giving one parameter per
  // crossing in each list.
  EXPECT_TRUE(a->IntersectWith(*circle, onA, onB));
  EXPECT_EQ(2u, onA.size());
  EXPECT_EQ(2u, onB.size());

  onA.clear();
  onB.clear();
  // Here the caller is the point element. The call is not symmetric: without a curve of its own it
  // fails with a warning, although the point lies on the line.
  EXPECT_FALSE(Keep(new CKvlElement(P(1, 1)))->IntersectWith(*a, onA, onB));
  EXPECT_TRUE(Traced(L"\nWarning: Critical elemental error!"));
}
