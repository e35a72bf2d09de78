// Elements made from database curves, the queries that ask the linked
// curve, splits through it, spline self-crossings and curve sampling.
#include <arx/db.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "EngineFaults.h"
#include "Settings.h"
#include "element_fixtures.h"

using namespace elementtest;

namespace {

AcGePoint3d P3(double x, double y) { return AcGePoint3d(x, y, 0.0); }

// A clamped cubic spline with the control points.
AcDbSpline* MakeDbSpline(const std::vector<AcGePoint2d>& points, bool closed = false) {
  // The flag sets only the spline's closed property and adds no point, so a caller that passes
  // true repeats the first point at the end of the list. The knots are made for the number of
  // points, and the empty weight array goes with a spline that is not rational.
  AcGePoint3dArray controls;
  for (const AcGePoint2d& p : points) controls.append(AcGePoint3d(p.x, p.y, 0.0));
  return new AcDbSpline(3, false, closed, false, controls, ClampedCubicKnots(static_cast<int>(points.size())),
                        AcGeDoubleArray());
}

AcDbPolyline* Polyline() {
  AcDbPolyline* polyline = new AcDbPolyline();
  polyline->addVertexAt(0, P(0, 0));
  polyline->addVertexAt(1, P(2, 0));
  return polyline;
}

// A cubic whose loop crosses itself once, near the parameters 0.21 and 0.79.
AcDbSpline* MakeLoopSpline() { return MakeDbSpline({P(0, 0), P(4, 3), P(-1, 3), P(3, 0)}); }

}  // namespace

// Elements made here may stay linked to the database curve they came from through m_Source, an
// iterator into a curve list, and then answer queries from that curve. The fixture owns the curves
// in m_Curves, while the elements go to Keep. Each curve must outlive the elements linked to it,
// and the list entry must stay in place as long as the link does.
class ElementDatabase : public ElementTest {
 protected:
  void TearDown() override {
    // The base class tears down first, while the curves that kept elements link to still exist.
    ElementTest::TearDown();
    for (AcRxObject* curve : m_Curves) delete curve;
  }
  // Makes an element from a curve that the test's curve list keeps.
  CKvlElement* FromCurve(AcRxObject* curve) {
    // The curve enters the list before the element is made, because the constructor takes the
    // iterator and not the pointer. Elements made earlier hold iterators into the same list, so it
    // must be a container whose iterators survive push_back.
    m_Curves.push_back(curve);
    return Keep(new CKvlElement(std::prev(m_Curves.end())));
  }
  // The element's own curve and its database curve agree on the points of
  // their common parameter interval.
  static void ExpectSameParameterisation(const CKvlElement& e) {
    const AcDbCurve* curve = AcDbCurve::cast(e.GetSourceCurve());
    // Needs an element that is still linked. The assertion leaves only this helper, not the test
    // that called it.
    ASSERT_NE(nullptr, curve);
    double start = 0.0, end = 0.0;
    curve->getStartParam(start);
    curve->getEndParam(end);
    const AcGeInterval interval = e.GetInterval();
    EXPECT_NEAR(start, interval.lowerBound(), 1e-12);
    EXPECT_NEAR(end, interval.upperBound(), 1e-12);
    // Nine parameters, both ends included. Agreement of the ends alone would not show that the two
    // curves run at the same speed in between.
    for (int i = 0; i <= 8; ++i) {
      const double t = start + (end - start) * i / 8.0;
      AcGePoint3d onDb;
      ASSERT_EQ(Acad::eOk, curve->getPointAtParam(t, onDb));
      EXPECT_LT(e.m_pCurve->evalPoint(t).distanceTo(ToPoint2d(onDb)), 1e-9) << "at " << t;
    }
  }
  RunCurveList m_Curves;
};

TEST_F(ElementDatabase, ConstructionByClass) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The source flag tells whether the element must remain linked to its curve. It is compared for
  // valid rows only, since the loop leaves an invalid row before that check.
  struct Case {
    const char* name;
    AcRxObject* curve;
    ElementType type;
    bool source, id, invalid;
  };
  // Lines, and splines taken as lines, drop the link; the other valid kinds keep it. The short
  // spline's control polygon is about 0.065 long, so the curve cannot exceed 0.07. Far from the
  // origin the spacing of doubles decides: about 0.002 at 1e13, within the tolerance of 0.01, but
  // about 0.016 at 1e14. Lines are held to their own length instead: at 1e15 the spacing is 0.125,
  // so a length of 1 is 8 spacings and refused, while 10 is 80 and taken.
  const Case cases[] = {
      {"line", new AcDbLine(P3(0, 0), P3(3, 4)), kLineElement, false, true, false},
      {"line half m_SubFuzz long", new AcDbLine(P3(1, 1), P3(1 + 0.5 * 0.001, 1)), kPointElement, true, true, false},
      {"arc", new AcDbArc(P3(1, 1), 2.0, 0.5, 2.0), kArcElement, true, true, false},
      {"arc seen from below", new AcDbArc(P3(1, 1), AcGeVector3d(0, 0, -1), 2.0, 0.5, 2.0), kArcElement, true, true,
       false},
      {"circle", new AcDbCircle(P3(2, 0), AcGeVector3d::kZAxis, 3.0), kCircleElement, true, true, false},
      {"ellipse arc", new AcDbEllipse(P3(0, 0), AcGeVector3d::kZAxis, AcGeVector3d(3, 1, 0), 0.4, 0.5, 4.0),
       kEllipseElement, true, true, false},
      {"curved spline", MakeDbSpline({P(0, 0), P(1, 3), P(2, -3), P(3, 3), P(4, 0)}), kSplineElement, true, true,
       false},
      {"straight spline", MakeDbSpline({P(0, 0), P(1, 1), P(2, 2), P(3, 3)}), kLineElement, false, true, false},
      // A closed spline is never a line, however flat.
      {"flat closed spline", MakeDbSpline({P(0, 0), P(1, 0), P(2, 0), P(1, 0), P(0, 0)}, true), kSplineElement,
       true, true, false},
      // Not longer than m_DivCurveLength (0.07): straight.
      {"short spline", MakeDbSpline({P(0, 0), P(0.02, 0.01), P(0.04, -0.01), P(0.05, 0)}), kLineElement, false,
       true, false},
      {"point", new AcDbPoint(AcGePoint3d(5, 6, 7)), kPointElement, true, true, false},
      {"polyline: a class the engine does not take", Polyline(), kEmptyElement, true, false, true},
      {"line with a coordinate that is not a number", new AcDbLine(P3(0, 0), P3(nan, 1)), kEmptyElement, false,
       false, true},
      // Curves beyond the resolution of their coordinates for the run's
      // tolerance (0.01), or of no finite length, are not worked.
      {"spline with a control point at 1e200", MakeDbSpline({P(0, 0), P(3, 1e200), P(6, -2), P(9, 0)}),
       kEmptyElement, false, false, true},
      {"spline with a control point at -1e300", MakeDbSpline({P(0, 10), P(3, 14), P(-1e300, 14), P(10, 10)}),
       kEmptyElement, false, false, true},
      {"ellipse of size 5 at 1e20", new AcDbEllipse(P3(1e20, 0), AcGeVector3d::kZAxis, AcGeVector3d(5, 0, 0), 0.5),
       kEmptyElement, false, false, true},
      {"ellipse of size 5 at 1e14, points rounded by more than the tolerance",
       new AcDbEllipse(P3(1e14, 0), AcGeVector3d::kZAxis, AcGeVector3d(5, 0, 0), 0.5), kEmptyElement, false, false,
       true},
      {"ellipse of size 5 at 1e13", new AcDbEllipse(P3(1e13, 0), AcGeVector3d::kZAxis, AcGeVector3d(5, 0, 0), 0.5),
       kEllipseElement, true, true, false},
      {"line 1 long at 1e15, a few spacings of doubles", new AcDbLine(P3(1e15, 0), P3(1e15 + 1, 0)), kEmptyElement,
       false, false, true},
      {"line 10 long at 1e15", new AcDbLine(P3(1e15, 0), P3(1e15 + 10, 0)), kLineElement, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t before = g_ElementIdCounter;
    CKvlElement* e = FromCurve(c.curve);
    EXPECT_EQ(c.type, e->m_Type);
    EXPECT_EQ(c.id ? before + 1 : 0, e->m_Id);
    EXPECT_EQ(c.invalid, e->m_IsInvalid);
    // An invalid element has no geometry to compare.
    if (c.invalid) continue;
    EXPECT_EQ(c.source, !e->m_Source.empty());
    if (c.type == kPointElement) {
      ASSERT_NE(nullptr, e->m_pPoint);
      AcGePoint3d start;
      // A point element comes from a curve too short to work or from a database point. The latter
      // is no curve, so the cast gives null and the position is read instead.
      if (AcDbCurve* curve = AcDbCurve::cast(c.curve)) {
        curve->getStartPoint(start);
      } else {
        start = AcDbPoint::cast(c.curve)->position();
      }
      // The database point's z of 7 is dropped.
      EXPECT_TRUE(e->m_pPoint->isEqualTo(ToPoint2d(start)));
      continue;
    }
    ASSERT_TRUE(e->HasCurve());
    double length = 0.0, endParam = 0.0;
    AcDbCurve::cast(c.curve)->getEndParam(endParam);
    // The distance at the end parameter is the database curve's whole length.
    AcDbCurve::cast(c.curve)->getDistAtParam(endParam, length);
    // Line elements are left out because their parameters differ: a database line runs by length,
    // so the one from (0, 0) to (3, 4) ends at 5, while a line segment runs from 0 to 1.
    if (c.type != kLineElement) {
      EXPECT_NEAR(length, e->m_Length, 1e-7 * length);
      ExpectSameParameterisation(*e);
    }
    EXPECT_EQ(c.type == kSplineElement || c.type == kEllipseElement, !e->DivisionEntries().empty());
  }
}

TEST_F(ElementDatabase, QueriesAskTheLinkedCurve) {
  AcDbArc* arc = new AcDbArc(P3(0, 0), 2.0, 0.0, kPi);
  CKvlElement* e = FromCurve(arc);
  EXPECT_EQ(arc, e->GetSourceCurve());
  // While linked, the element passes the parameter on to the database arc, where it is the angle.
  EXPECT_TRUE(e->GetPointAtParam(kPi / 2).isEqualTo(P(0, 2)));
  // The database curve refuses a parameter outside it: the origin, not the
  // element's own curve.
  EXPECT_TRUE(e->GetPointAtParam(4.0).isEqualTo(P(0, 0)));
  double param = 0.0;
  EXPECT_TRUE(e->GetParamAtPoint(P(-2, 0), param));
  EXPECT_NEAR(kPi, param, 1e-9);
  // The point lies on the arc's full circle but at the angle 3 pi / 2, beyond the arc's end at pi.
  EXPECT_FALSE(e->GetParamAtPoint(P(0, -2), param));
  boost::container::deque<AcGePoint2d> ends;
  EXPECT_EQ(kStatusOk, e->GetEndPoints(ends));
  EXPECT_TRUE(ends.back().isEqualTo(P(-2, 0)));
  EXPECT_TRUE(e->GetMidPoint().isEqualTo(P(0, 2)));

  e->ReleaseSource();
  EXPECT_EQ(nullptr, e->GetSourceCurve());
  // After the release the same parameter is answered by the element's own arc, which evaluates its
  // circle beyond the arc's end. The same call thus changes its result with the link.
  EXPECT_TRUE(e->GetPointAtParam(4.0).isEqualTo(P(2 * std::cos(4.0), 2 * std::sin(4.0))));

  // A curve that is no longer a curve of the list answers as no curve.
  AcDbPoint* point = new AcDbPoint(P3(1, 1));
  CKvlElement* linked = FromCurve(new AcDbArc(P3(0, 0), 1.0, 0.0, 1.0));
  RunCurveList other(1, point);
  // Points the link at a list entry that holds a point object. The arc it was made from stays in
  // m_Curves and is deleted with the others.
  linked->m_Source = other.begin();
  EXPECT_EQ(kStatusFailed, linked->GetEndPoints(ends));
  // The queue still held the two ends of the first arc, so a failed call clears it. The element
  // does not fall back on its own curve while a link is set.
  EXPECT_TRUE(ends.empty());
  EXPECT_FALSE(linked->IsClosed());
  EXPECT_TRUE(linked->GetMidPoint().isEqualTo(P(0, 0)));
  // The element lives on until the teardown, but the local list ends with this test, so the link
  // must be cut before its iterator goes stale.
  linked->ReleaseSource();
  // This object was not put into m_Curves, so the teardown would not delete it.
  delete point;
}

TEST_F(ElementDatabase, MidPointOfASplineIsAtHalfItsLength) {
  // The control points crowd at the start, so the speed is very uneven. At the middle parameter x
  // is (0 + 0.3 + 0.6 + 10) / 8, about 1.36, while half the length is reached near x = 5. A
  // midpoint taken by parameter would fail the check below.
  AcDbSpline* spline = MakeDbSpline({P(0, 0), P(0.1, 0), P(0.2, 0), P(10, 0.5)});
  CKvlElement* e = FromCurve(spline);
  ASSERT_EQ(kSplineElement, e->m_Type);
  const AcGePoint2d mid = e->GetMidPoint();
  double dist = 0.0, param = 0.0;
  // Goes back from the point to the parameter and then to the distance, all on the database curve,
  // so the check does not rely on the element's own length walk.
  ASSERT_EQ(Acad::eOk, spline->getParamAtPoint(ToPoint3d(mid), param));
  spline->getDistAtParam(param, dist);
  EXPECT_NEAR(e->m_Length / 2, dist, 1e-6);
}

TEST_F(ElementDatabase, ShortClosedCurveIsAClosedPointWhileLinked) {
  // The circumference is about 0.00063, less than m_SubFuzz at 0.001, so the circle becomes a
  // point element. Only the linked circle knows that it was closed, which is why the answer
  // changes with the release.
  CKvlElement* e = FromCurve(new AcDbCircle(P3(3, 3), AcGeVector3d::kZAxis, 1e-4));
  ASSERT_EQ(kPointElement, e->m_Type);
  EXPECT_TRUE(e->IsClosed());
  e->ReleaseSource();
  EXPECT_FALSE(e->IsClosed());
}

TEST_F(ElementDatabase, SplitsThroughTheLinkedCurve) {
  // Each parameter lies strictly inside its curve, so n parameters give n + 1 pieces.
  struct Case {
    const char* name;
    AcRxObject* curve;
    std::list<double> params;
    std::size_t pieces;
  };
  const Case cases[] = {
      {"arc", new AcDbArc(P3(1, 1), 2.0, 0.5, 3.0), {1.0, 2.0}, 3},
      {"spline", MakeDbSpline({P(0, 0), P(1, 3), P(2, -3), P(3, 3), P(4, 0)}), {0.6, 1.4}, 3},
      {"ellipse", new AcDbEllipse(P3(0, 0), AcGeVector3d::kZAxis, AcGeVector3d(3, 0, 0), 0.5, 0.0, 3.0), {1.5}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKvlElement* e = FromCurve(c.curve);
    ASSERT_FALSE(e->m_Source.empty());
    CKvlElementList pieces;
    // The split empties the list it is given, and the table is const, so it works on a copy.
    std::list<double> params = c.params;
    ASSERT_EQ(kStatusOk, e->SplitAtParams(params, pieces));
    EXPECT_TRUE(params.empty());
    ASSERT_EQ(c.pieces, pieces.size());
    double total = 0.0;
    for (const CKvlElement* piece : pieces) {
      EXPECT_EQ(e->m_Type, piece->m_Type);
      // The pieces have no link back to the database curve and answer from their own curves.
      EXPECT_TRUE(piece->m_Source.empty());
      total += piece->m_Length;
    }
    // Matching lengths together with matching outer ends show that no stretch is lost or doubled.
    EXPECT_NEAR(e->m_Length, total, 1e-7);
    EXPECT_TRUE(pieces.front()->GetStartPoint().isEqualTo(e->GetStartPoint()));
    EXPECT_LT(pieces.back()->GetEndPoint().distanceTo(e->GetEndPoint()), 1e-9);
    // The pieces belong to the caller and were not handed to Keep.
    DeleteElements(pieces);
  }
}

TEST_F(ElementDatabase, DatabaseSplitsDropExactEndParameters) {
  std::unique_ptr<AcDbLine> line(new AcDbLine(P3(0, 0), P3(4, 0)));
  std::list<AcRxObject*> pieces;
  // The line runs by length from 0 to 4, so the first and last values are its ends. They are
  // dropped and only the cut at 2 remains, giving two pieces.
  std::list<double> params = {0.0, 2.0, 4.0};
  ASSERT_EQ(kStatusOk, SplitSourceCurve(line.get(), params, pieces));
  EXPECT_EQ(2u, pieces.size());
  for (AcRxObject* piece : pieces) delete piece;
  // Nothing is left to cut once both ends are dropped, and that is reported as a failure rather
  // than as one whole piece.
  std::list<double> ends = {0.0, 4.0};
  // The list still holds the pointers deleted above; clearing it also lets the last check show
  // that the failed calls added nothing.
  pieces.clear();
  EXPECT_EQ(kStatusFailed, SplitSourceCurve(line.get(), ends, pieces));
  std::unique_ptr<AcDbPoint> point(new AcDbPoint(P3(0, 0)));
  std::list<double> one = {1.0};
  EXPECT_EQ(kStatusFailed, SplitSourceCurve(point.get(), one, pieces));
  EXPECT_TRUE(pieces.empty());
}

TEST_F(ElementDatabase, SelfCrossingSplines) {
  // The curve meets itself at (1.5, 1.5). A cut at both parameters gives the part before the loop,
  // the loop itself and the part after it.
  std::unique_ptr<AcDbSpline> loop(MakeLoopSpline());
  std::list<AcRxObject*> pieces;
  EXPECT_EQ(kStatusOk, SplitSelfIntersectingSpline(loop.get(), pieces));
  ASSERT_EQ(3u, pieces.size());
  AcGePoint3d start, end, previousEnd;
  loop->getStartPoint(start);
  loop->getEndPoint(end);
  double total = 0.0;
  bool first = true;
  for (AcRxObject* piece : pieces) {
    AcDbCurve* curve = AcDbCurve::cast(piece);
    ASSERT_NE(nullptr, curve);
    AcGePoint3d s, e;
    curve->getStartPoint(s);
    curve->getEndPoint(e);
    // Each piece must start where the one before it ended, so the order in the list is the order
    // along the curve.
    EXPECT_TRUE(first ? s.isEqualTo(start) : s.isEqualTo(previousEnd, AcGeTol()));
    previousEnd = e;
    first = false;
    double endParam = 0.0, length = 0.0;
    curve->getEndParam(endParam);
    curve->getDistAtParam(endParam, length);
    total += length;
    // The pieces are new objects that the caller has to delete; the list keeps the stale pointers
    // until it is cleared below.
    delete piece;
  }
  EXPECT_TRUE(previousEnd.isEqualTo(end));
  double endParam = 0.0, length = 0.0;
  loop->getEndParam(endParam);
  loop->getDistAtParam(endParam, length);
  EXPECT_NEAR(length, total, 1e-7);

  pieces.clear();
  std::unique_ptr<AcDbSpline> plain(MakeDbSpline({P(0, 0), P(1, 3), P(2, -3), P(3, 3)}));
  // No crossing is a success with an empty list, not with one piece, so a caller goes on using the
  // curve it passed in. The same holds for a curve that is not a spline.
  EXPECT_EQ(kStatusOk, SplitSelfIntersectingSpline(plain.get(), pieces));
  EXPECT_TRUE(pieces.empty());
  std::unique_ptr<AcDbLine> line(new AcDbLine(P3(0, 0), P3(1, 1)));
  EXPECT_EQ(kStatusOk, SplitSelfIntersectingSpline(line.get(), pieces));
  EXPECT_TRUE(pieces.empty());
}

TEST_F(ElementDatabase, SplineConversion) {
  std::unique_ptr<AcDbSpline> empty(new AcDbSpline());
  // A spline without data gives null, which a caller has to check for.
  EXPECT_EQ(nullptr, SplineToNurbs(empty.get()));
  EXPECT_TRUE(Traced(L"\nWarning: Error 33-488"));

  AcGePoint3dArray controls;
  for (const AcGePoint3d& p : {P3(0, 0), P3(1, 1), P3(2, 0)}) controls.append(p);
  AcGeDoubleArray knots, weights;
  for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
  // The middle weight of 0.5 matters at the parameter 0.5: the curve passes through y = 0.25 /
  // 0.75 = 1/3, where equal weights would give 0.5. A conversion that lost the weights would thus
  // be caught by the point as well.
  for (double w : {1.0, 0.5, 1.0}) weights.append(w);
  std::unique_ptr<AcDbSpline> rational(new AcDbSpline(2, true, false, false, controls, knots, weights));
  // The caller owns the returned curve.
  std::unique_ptr<AcGeNurbCurve2d> nurbs(SplineToNurbs(rational.get()));
  ASSERT_NE(nullptr, nurbs);
  EXPECT_TRUE(nurbs->isRational());
  EXPECT_EQ(0.5, nurbs->weightAt(1));
  AcGePoint3d mid;
  rational->getPointAtParam(0.5, mid);
  EXPECT_TRUE(nurbs->evalPoint(0.5).isEqualTo(ToPoint2d(mid)));
}

TEST_F(ElementDatabase, SampledCurvePoints) {
  std::unique_ptr<AcDbCircle> circle(new AcDbCircle(P3(0, 0), AcGeVector3d::kZAxis, 1.0));
  std::list<AcGePoint2d> points;
  EXPECT_EQ(kStatusOk, SampleCurvePoints(circle.get(), points));
  // Steps of m_DivCurveLength (0.07) along the curve, closing on the start.
  EXPECT_EQ(static_cast<std::size_t>(std::ceil(2 * kPi / m_DivCurveLength)) + 1, points.size());
  EXPECT_TRUE(points.front().isEqualTo(points.back()));

  std::unique_ptr<AcDbLine> line(new AcDbLine(P3(0, 0), P3(0.3, 0)));
  boost::container::deque<double> params;
  EXPECT_EQ(kStatusOk, GetCurveSampleParams(line.get(), params));
  // The parameters are 0, 0.07, 0.14, 0.21, 0.28 and 0.3. The short rest of 0.02 stays a step of
  // its own, unlike in GetDivisionParams, which would have merged it into the step before.
  ASSERT_EQ(6u, params.size());
  EXPECT_NEAR(0.07, params[1], 1e-12);
  EXPECT_EQ(0.3, params.back());
  EXPECT_TRUE(Traced(L"\nLength: 0.300000 StartParam: 0.000000 EndParam: 0.300000"));

  std::unique_ptr<AcDbPoint> point(new AcDbPoint(P3(0, 0)));
  // An object that is no curve leaves the caller's queue as it was, so stale values can remain in
  // it.
  params.assign(2, 9.0);
  GetCurveSampleParams(point.get(), params);
  EXPECT_EQ(2u, params.size());
}

// A spline turns corners at its knots of full multiplicity: the samples
// hold the corners, and the stretches end there, so that the lines and arcs
// made of them keep the corners; a knot of lower multiplicity is smooth.
TEST_F(ElementDatabase, SplineCornersEndStretches) {
  AcGePoint3dArray square;
  for (const AcGePoint3d& p : {P3(0, 0), P3(10, 0), P3(10, 10), P3(0, 10), P3(0, 0)}) square.append(p);
  AcGeDoubleArray squareKnots;
  // Full multiplicity equals the degree, so at degree 1 the single knots at 1, 2 and 3 are already
  // corners. Five control points of degree 1 need 5 + 1 + 1 = 7 knots.
  for (double k : {0, 0, 1, 2, 3, 4, 4}) squareKnots.append(k);
  std::unique_ptr<AcDbSpline> degreeOne(new AcDbSpline(1, false, true, false, square, squareKnots, AcGeDoubleArray()));
  // A cubic with a triple knot at 1 (a corner at its fourth control point)
  // and a double knot at 2 (smooth).
  AcGePoint3dArray bent;
  for (const AcGePoint3d& p : {P3(0, 0), P3(1, 1), P3(2, 1), P3(3, 0), P3(4, 1), P3(5, 1), P3(6, 0), P3(7, 1), P3(8, 0)})
    bent.append(p);
  AcGeDoubleArray bentKnots;
  // Nine control points of degree 3 need 13 knots: 4 + 3 + 2 + 4. The triple knot makes the curve
  // pass through (3, 0) and may turn it there; the double knot is one short of that.
  for (double k : {0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 3}) bentKnots.append(k);
  std::unique_ptr<AcDbSpline> cubic(new AcDbSpline(3, false, false, false, bent, bentKnots, AcGeDoubleArray()));
  struct Case {
    const char* name;
    AcDbSpline* spline;
    std::vector<AcGePoint2d> ends;  // where the stretches start and end
  };
  const Case cases[] = {
      {"degree-1 square", degreeOne.get(), {P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)}},
      {"cubic with a triple knot", cubic.get(), {P(0, 0), P(3, 0), P(8, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::list<std::list<AcGePoint2d>> stretches;
    EXPECT_EQ(kStatusOk, SampleCurveStretches(c.spline, stretches));
    // Neighbouring stretches share a corner, so there is one stretch fewer than there are ends.
    // The double knot at 2 must not add another.
    ASSERT_EQ(c.ends.size() - 1, stretches.size());
    size_t i = 0;
    for (const std::list<AcGePoint2d>& stretch : stretches) {
      ASSERT_GE(stretch.size(), 2u);
      EXPECT_TRUE(stretch.front().isEqualTo(c.ends[i])) << i;
      EXPECT_TRUE(stretch.back().isEqualTo(c.ends[i + 1])) << i;
      ++i;
    }
    // The single list has no breaks, but it must still hold each corner, or a fit through the
    // samples would round it off.
    std::list<AcGePoint2d> points;
    SampleCurvePoints(c.spline, points);
    for (const AcGePoint2d& end : c.ends)
      EXPECT_NE(points.end(), std::find_if(points.begin(), points.end(), [&](const AcGePoint2d& p) {
                  return p.isEqualTo(end);
                })) << end.x << "," << end.y;
  }
  // The NURBS element of the square divides at its corners too.
  CKvlElement* element = FromCurve(degreeOne.release());
  ASSERT_EQ(kSplineElement, element->m_Type);
  boost::container::deque<AcGePoint2d> division;
  element->GetDivisionPointList(division);
  for (const AcGePoint2d& corner : {P(10, 0), P(10, 10), P(0, 10)})
    EXPECT_NE(division.end(), std::find_if(division.begin(), division.end(), [&](const AcGePoint2d& p) {
                return p.isEqualTo(corner);
              })) << corner.x << "," << corner.y;
}

// Curves that cannot be worked give no samples at all, rather than the
// chord between their ends.
TEST_F(ElementDatabase, UnworkableCurvesGiveNoSamples) {
  // The square of 1e200 is beyond the range of a double, so a length computed from it is not
  // finite. The second spline has finite lengths, but at 1e16 neighbouring doubles are 2 apart,
  // far more than the tolerance.
  std::unique_ptr<AcDbSpline> overflowing(MakeDbSpline({P(0, 0), P(3, 1e200), P(6, -2), P(9, 0)}));
  std::unique_ptr<AcDbSpline> farOut(MakeDbSpline({P(1e16, 0), P(1e16 + 2, 4), P(1e16 + 6, 4), P(1e16 + 8, 0)}));
  for (AcDbSpline* spline : {overflowing.get(), farOut.get()}) {
    std::list<AcGePoint2d> points;
    // The status is still kStatusOk, so a caller can tell such a curve only by the empty list.
    EXPECT_EQ(kStatusOk, SampleCurvePoints(spline, points));
    EXPECT_TRUE(points.empty());
  }
}

// The sampling walks and the self-crossing split poll the cancel.
TEST_F(ElementDatabase, SamplingPollsTheCancel) {
  std::unique_ptr<AcDbSpline> spline(MakeDbSpline({P(0, 0), P(1, 3), P(2, -3), P(3, 3), P(4, 0)}));
  std::list<AcGePoint2d> points;
  // The cancel is set to come at the third poll, so the exception has to come out of a sampling
  // already under way.
  engine_test::CancelAtPoll(3);
  EXPECT_THROW(SampleCurvePoints(spline.get(), points), kvl_exception);
  engine_test::ResetPolls();
  // The flag is global and would cancel the next call as well, so it is cleared along with the
  // poll counter after each throw.
  g_CancelRequested = false;
  std::list<AcRxObject*> pieces;
  engine_test::CancelAtPoll(1);
  EXPECT_THROW(SplitSelfIntersectingSpline(spline.get(), pieces), kvl_exception);
  engine_test::ResetPolls();
  g_CancelRequested = false;
  // The exception leaves no pieces behind that the caller would have to delete.
  EXPECT_TRUE(pieces.empty());
}

TEST_F(ElementDatabase, SetupFromCurves) {
  RunCurveList curves;
  // The longest line decides the tolerances. The point and the null entry added below have no
  // length and must neither stop the setup nor change the maximum.
  for (double length : {3600.0, 10.0, 250.0, 42.0}) curves.push_back(new AcDbLine(P3(0, 0), P3(length, 0)));
  curves.push_back(new AcDbPoint(P3(1, 1)));
  curves.push_back(nullptr);
  SettingsRecord settings;
  settings.m_ToleranceMode = kToleranceAutomatic;
  ToleranceInfo info;
  EXPECT_EQ(kStatusOk, SetupTolerances(info, curves, &settings));
  // The other sizes follow this one: a tenth of it for m_SubFuzz, 7 times for m_DivCurveLength, 9
  // times for m_DivPolygonLength and 14 times for m_PointGridMargin. From 2.0 that gives 0.2, 14,
  // 18 and 28.
  EXPECT_DOUBLE_EQ(2.0, m_MainFuzz);
  EXPECT_DOUBLE_EQ(0.2, m_SubFuzz);
  EXPECT_DOUBLE_EQ(14.0, m_DivCurveLength);
  EXPECT_DOUBLE_EQ(18.0, m_DivPolygonLength);
  EXPECT_DOUBLE_EQ(28.0, m_PointGridMargin);
  EXPECT_DOUBLE_EQ(1e-5, m_ElementalFuzz);
  EXPECT_EQ(3600.0, info.m_MaxLength);
  EXPECT_EQ(3600.0, CurveLength(curves.front()));
  // The last entry is the null one, so a missing curve counts as length 0.
  EXPECT_EQ(0.0, CurveLength(curves.back()));
  // The list does not own its curves; deleting the null entry does nothing.
  for (AcRxObject* curve : curves) delete curve;
}
