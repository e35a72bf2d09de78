// Curves: parameters against their 2D twins, projection, areas, splits and
// transforms.
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "db_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using CurvesTest = DbTest;

// Builds a cubic with five control points, which needs 5 + 3 + 1 = 9 knots. The fourfold knots at
// 0 and 1 make the curve start at the first control point and end at the last, and 0.4 is the one
// interior knot. The weights are passed in both cases, so the flag alone selects the rational
// form. The caller owns the result.
AcDbSpline* MakeSpline(bool rational) {
  AcGePoint3dArray points;
  for (auto p : {AcGePoint3d(0, 0, 0), AcGePoint3d(1, 3, 0), AcGePoint3d(4, 3.5, 0), AcGePoint3d(6, -1, 0),
                 AcGePoint3d(8, 2, 0)})
    points.append(p);
  AcGeDoubleArray knots, weights;
  for (double k : {0.0, 0.0, 0.0, 0.0, 0.4, 1.0, 1.0, 1.0, 1.0}) knots.append(k);
  for (double w : {1.0, 0.5, 2.0, 1.0, 1.0}) weights.append(w);
  return new AcDbSpline(3, rational, false, false, points, knots, weights);
}

// A database curve and the 2D curve the engine makes from it (same
// parameters, same interval).
struct Twin {
  std::string name;
  // Returns a new curve that the caller must delete.
  std::function<AcDbCurve*()> make;
  // Builds the 2D curve from values read back from the database curve, not from the numbers given
  // to its constructor, so both describe the same stored geometry. The caller owns this one too.
  std::function<AcGeCurve2d*(const AcDbCurve*)> twin;
};

// Drops z, which loses nothing for the twins because their curves lie in the plane z = 0 with the
// normal along Z.
AcGePoint2d Xy(const AcGePoint3d& p) { return AcGePoint2d(p.x, p.y); }

// Accepts nothing but a spline, since the result of the cast is used unchecked. The two tolerances
// at the end of getNurbsData are read because the call demands them and are not used further.
AcGeCurve2d* SplineTwin(const AcDbCurve* c) {
  int degree;
  Adesk::Boolean rational, closed, periodic;
  AcGePoint3dArray points;
  AcGeDoubleArray knots, weights;
  double pt, kt;
  AcDbSpline::cast(c)->getNurbsData(degree, rational, closed, periodic, points, knots, weights, pt, kt);
  AcGePoint2dArray p2;
  for (const AcGePoint3d& p : points) p2.append(Xy(p));
  // The weights select the rational constructor. Without them the 2D curve is polynomial, as the
  // database curve is when its rational flag is off.
  if (rational) return new AcGeNurbCurve2d(degree, AcGeKnotVector(knots), p2, weights, periodic);
  return new AcGeNurbCurve2d(degree, AcGeKnotVector(knots), p2, periodic);
}

std::vector<Twin> Twins() {
  return {
      {"arc",
       [] { return new AcDbArc(AcGePoint3d(2, 1, 0), 3.0, 0.3, 2.0); },
       [](const AcDbCurve* c) -> AcGeCurve2d* {
         auto* a = AcDbArc::cast(c);
         return new AcGeCircArc2d(Xy(a->center()), a->radius(), a->startAngle(), a->endAngle());
       }},
      {"arc over zero",
       [] { return new AcDbArc(AcGePoint3d(-1, 4, 0), 1.5, 5.5, 1.0); },
       [](const AcDbCurve* c) -> AcGeCurve2d* {
         // The start angle 5.5 is greater than the end angle 1.0, so the arc runs through angle 0
         // and sweeps 1.0 - 5.5 + 2 pi, about 1.78.
         auto* a = AcDbArc::cast(c);
         return new AcGeCircArc2d(Xy(a->center()), a->radius(), a->startAngle(), a->endAngle());
       }},
      {"circle",
       [] { return new AcDbCircle(AcGePoint3d(3, -2, 0), AcGeVector3d::kZAxis, 2.5); },
       [](const AcDbCurve* c) -> AcGeCurve2d* {
         auto* a = AcDbCircle::cast(c);
         return new AcGeCircArc2d(Xy(a->center()), a->radius());
       }},
      {"ellipse arc",
       [] {
         // The major axis (3, 4) has length 5 and is not along X, and the ratio 0.4 gives a minor
         // radius of 2. A twin that ignored the rotation or swapped the radii would miss the
         // sample points.
         return new AcDbEllipse(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, AcGeVector3d(3, 4, 0), 0.4, 0.5, 4.0);
       },
       [](const AcDbCurve* c) -> AcGeCurve2d* {
         auto* e = AcDbEllipse::cast(c);
         AcGeVector3d major = e->majorAxis(), minor = e->minorAxis();
         double s0, s1;
         // The parameters are taken instead of the angles: on an ellipse with unequal radii the
         // two differ away from the axes, and the 2D arc has to share the curve's parameters.
         e->getStartParam(s0);
         e->getEndParam(s1);
         return new AcGeEllipArc2d(Xy(e->center()), AcGeVector2d(major.x, major.y).normal(),
                                   AcGeVector2d(minor.x, minor.y).normal(), e->majorRadius(), e->minorRadius(), s0,
                                   s1);
       }},
      {"spline", [] { return MakeSpline(false); }, SplineTwin},
      {"rational spline", [] { return MakeSpline(true); }, SplineTwin},
  };
}

// Samples each curve at eleven parameters and takes each sample through point, parameter and
// distance and back. The 2D twin supplies the expected point and length, while the inverse calls
// are checked against the parameter that was put in.
TEST_F(CurvesTest, ParametersAndDistancesAgreeWithThe2dTwin) {
  for (const Twin& t : Twins()) {
    std::unique_ptr<AcDbCurve> curve(t.make());
    std::unique_ptr<AcGeCurve2d> twin(t.twin(curve.get()));
    double lo, hi;
    ASSERT_EQ(curve->getStartParam(lo), Acad::eOk) << t.name;
    ASSERT_EQ(curve->getEndParam(hi), Acad::eOk) << t.name;
    AcGeInterval interval;
    twin->getInterval(interval);
    // Equal intervals come first because the loop feeds the same parameter to both curves.
    EXPECT_NEAR(interval.lowerBound(), lo, 1e-12) << t.name;
    EXPECT_NEAR(interval.upperBound(), hi, 1e-12) << t.name;
    for (int i = 0; i <= 10; ++i) {
      double param = lo + (hi - lo) * i / 10.0;
      AcGePoint3d p;
      ASSERT_EQ(curve->getPointAtParam(param, p), Acad::eOk) << t.name;
      EXPECT_LT(Xy(p).distanceTo(twin->evalPoint(param)), 1e-9) << t.name << " at " << param;
      double back = 0.0;
      ASSERT_EQ(curve->getParamAtPoint(p, back), Acad::eOk) << t.name;
      // On a closed curve the first and last samples are the same point, so either end of the
      // interval is a right answer and the way back is not compared there.
      bool seam = curve->isClosed() && (i == 0 || i == 10);
      if (!seam) {
        EXPECT_NEAR(back, param, 1e-9 * (hi - lo)) << t.name;
      }
      double dist = 0.0;
      ASSERT_EQ(curve->getDistAtParam(param, dist), Acad::eOk);
      // The tolerance is absolute up to a length of 1 and grows with the length beyond that.
      EXPECT_NEAR(dist, twin->length(lo, param), 1e-8 * std::max(1.0, dist)) << t.name;
      double atDist = 0.0;
      ASSERT_EQ(curve->getParamAtDist(dist, atDist), Acad::eOk);
      EXPECT_NEAR(atDist, param, 1e-7 * (hi - lo)) << t.name;
    }
    AcGePoint3d p;
    // A tenth of the range past the end is refused, also for the closed circle: the parameter is
    // neither wrapped round nor clamped.
    EXPECT_EQ(curve->getPointAtParam(hi + 0.1 * (hi - lo), p), Acad::eInvalidInput) << t.name;
    double param;
    // A point well off the curve is an error, not a request for the nearest point.
    EXPECT_EQ(curve->getParamAtPoint(AcGePoint3d(100, 100, 0), param), Acad::eInvalidInput) << t.name;
  }
}

// An arc on the XY plane projected onto a plane tilted 40 degrees about X
// is an ellipse through the projected points of the arc, in order.
TEST_F(CurvesTest, ArcProjectsOntoATiltedPlaneAsAnEllipse) {
  AcDbArc arc(AcGePoint3d(1, 2, 0), 3.0, 0.2, 2.5);
  double tilt = 40.0 * kPi / 180.0;
  // Turning the Z axis by the tilt about X gives this normal. The plane also misses the arc's
  // centre, so the projection has to move points as well as flatten them.
  AcGePlane plane(AcGePoint3d(0, 0, -1), AcGeVector3d(0, std::sin(tilt), std::cos(tilt)));
  AcDbCurve* projected = nullptr;
  ASSERT_EQ(arc.getOrthoProjectedCurve(plane, projected), Acad::eOk);
  std::unique_ptr<AcDbCurve> owner(projected);
  AcDbEllipse* ellipse = AcDbEllipse::cast(projected);
  ASSERT_NE(ellipse, nullptr);
  EXPECT_TRUE(ellipse->normal().isCodirectionalTo(plane.normal()));
  // The X direction lies in the plane, so the radius along it stays 3. Across it, lengths shrink
  // by cos 40 degrees, about 0.766, giving a minor radius of about 2.30.
  EXPECT_NEAR(ellipse->majorRadius(), 3.0, 1e-9);
  EXPECT_NEAR(ellipse->radiusRatio(), std::cos(tilt), 1e-9);
  double previous = -1e9;
  for (int i = 0; i <= 20; ++i) {
    AcGePoint3d onArc;
    // The factor 2.3 is the arc's range, 2.5 - 0.2, so the samples run from its start to its end.
    ASSERT_EQ(arc.getPointAtParam(0.2 + 2.3 * i / 20.0, onArc), Acad::eOk);
    AcGePoint3d expected = onArc.orthoProject(plane);
    double param;
    ASSERT_EQ(ellipse->getParamAtPoint(expected, param), Acad::eOk) << i;
    // Strictly growing parameters show that the ellipse runs the same way as the arc and does not
    // jump back by a full turn between samples.
    EXPECT_GT(param, previous);
    previous = param;
    AcGePoint3d back;
    ellipse->getPointAtParam(param, back);
    EXPECT_LT(back.distanceTo(expected), 1e-9);
  }
  AcGePoint3d start, arcStart;
  ellipse->getStartPoint(start);
  arc.getStartPoint(arcStart);
  EXPECT_LT(start.distanceTo(arcStart.orthoProject(plane)), 1e-9);

  // A parallel plane keeps an arc; a plane seen edge-on gives no curve.
  AcDbCurve* flat = nullptr;
  ASSERT_EQ(arc.getOrthoProjectedCurve(AcGePlane(AcGePoint3d(0, 0, 5), AcGeVector3d::kZAxis), flat), Acad::eOk);
  // isA gives the exact class, so an ellipse with equal radii would not pass for an arc.
  EXPECT_EQ(flat->isA(), AcDbArc::desc());
  delete flat;
  AcDbCurve* edge = nullptr;
  // This normal lies in the arc's own plane, so the arc would collapse onto a straight line. The
  // call reports that and leaves the output pointer null.
  EXPECT_EQ(arc.getOrthoProjectedCurve(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis), edge),
            Acad::eNotApplicable);
  EXPECT_EQ(edge, nullptr);
}


// The third number of a vertex is the bulge of the segment that starts there, the tangent of a
// quarter of its angle, so 1 is a half circle. On the counterclockwise square, a bulge of 1 over
// the side of length 2 adds a half disc of radius 1, pi / 2, and -1 takes it away. Two such halves
// over the same chord make the full circle of area pi.
TEST_F(CurvesTest, PolylineAreaIsExactAndUnsigned) {
  struct Case {
    const char* name;
    AcDbPolyline* polyline;
    double area;
  } cases[] = {
      {"square", MakePolyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true), 4.0},
      {"square clockwise", MakePolyline({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, true), 4.0},
      {"half disc outwards", MakePolyline({{0, 0, 1}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true), 4.0 + kPi / 2},
      {"half disc inwards", MakePolyline({{0, 0, -1}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true), 4.0 - kPi / 2},
      {"circle of two bulges", MakePolyline({{-1, 0, 1}, {1, 0, 1}}, true), kPi},
      {"open counts as closed", MakePolyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, false), 4.0},
      {"far from the origin", MakePolyline({{1e6, 1e6, 0}, {1e6 + 2, 1e6, 0}, {1e6 + 2, 1e6 + 2, 0}}, true), 2.0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AcDbPolyline> owner(c.polyline);
    // Starts at a value no area can have, so an output left unset fails the comparison.
    double area = -1.0;
    ASSERT_EQ(c.polyline->getArea(area), Acad::eOk) << c.name;
    EXPECT_NEAR(area, c.area, 1e-9) << c.name;
  }
}

TEST_F(CurvesTest, PolylineParametersRunOverSegments) {
  // The whole part of a parameter names the segment and the fraction the place along it. Three
  // open vertices make two segments and end at 2; closing adds the segment back to the first
  // vertex and the end moves to 3.
  std::unique_ptr<AcDbPolyline> p(MakePolyline({{0, 0, 0}, {2, 0, 1}, {2, 2, 0}}, false));
  double end;
  p->getEndParam(end);
  EXPECT_DOUBLE_EQ(end, 2.0);
  p->setClosed(true);
  p->getEndParam(end);
  EXPECT_DOUBLE_EQ(end, 3.0);
  AcGePoint3d mid;
  ASSERT_EQ(p->getPointAtParam(1.5, mid), Acad::eOk);
  // The second segment is a half circle about (2, 1) with radius 1, running counterclockwise from
  // (2, 0) to (2, 2), so its middle is (3, 1).
  EXPECT_LT(mid.distanceTo(AcGePoint3d(3, 1, 0)), 1e-12);  // half way round the semicircle
  double param;
  ASSERT_EQ(p->getParamAtPoint(AcGePoint3d(3, 1, 0), param), Acad::eOk);
  EXPECT_NEAR(param, 1.5, 1e-12);
  double dist;
  ASSERT_EQ(p->getDistAtParam(3.0, dist), Acad::eOk);
  // The length is the side of 2, the half circle of pi, and the closing segment from (2, 2) to (0,
  // 0), the square root of 8.
  EXPECT_NEAR(dist, 2.0 + kPi + std::sqrt(8.0), 1e-12);
  ASSERT_EQ(p->getParamAtDist(2.0 + kPi / 2, param), Acad::eOk);
  EXPECT_NEAR(param, 1.5, 1e-12);
  AcGePoint3d endPoint;
  p->getEndPoint(endPoint);
  EXPECT_TRUE(endPoint.isEqualTo(AcGePoint3d(0, 0, 0)));
}

// The spline's parameters are given in falling order, yet the pieces must come out in the order of
// the curve, or the joints would not meet. The elliptical arc ends at 0.64 + 2 pi, about 6.923, so
// the cuts at 6.5 and 6.9 lie past 2 pi and the last piece is only about 0.023 long.
TEST_F(CurvesTest, SplitPiecesJoinAndKeepTheLength) {
  struct Case {
    const char* name;
    AcDbCurve* curve;
    std::vector<double> params;
  } cases[] = {
      {"spline", MakeSpline(true), {0.7, 0.25}},
      {"arc", new AcDbArc(AcGePoint3d(0, 0, 0), 2.0, 1.0, 4.0), {2.0, 3.0}},
      {"ellipse", new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(2, 0, 0), 0.5), {1.0, 5.0}},
      // From 4.5 across 0 (2 pi) to 0.64: the pieces past 2 pi stay arcs.
      {"elliptical arc across 0",
       new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(-10, 0, 0), 0.5, 4.5, 0.64),
       {6.0, 6.5, 6.9}},
      {"polyline", MakePolyline({{0, 0, 0}, {2, 0, 1}, {2, 2, 0}, {0, 2, 0.3}}, true), {0.5, 1.25, 3.5}},
      {"line", new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0)), {2.5}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AcDbCurve> owner(c.curve);
    AcGeDoubleArray params;
    for (double p : c.params) params.append(p);
    Pieces pieces;
    ASSERT_EQ(c.curve->getSplitCurves(params, pieces.items), Acad::eOk) << c.name;
    double lo, hi, total;
    c.curve->getStartParam(lo);
    c.curve->getEndParam(hi);
    // Distance is measured from the start of the curve, so its value at the end parameter is the
    // whole length. The pieces are measured the same way below.
    c.curve->getDistAtParam(hi, total);
    double sum = 0.0;
    AcGePoint3d previousEnd;
    for (int i = 0; i < pieces.count(); ++i) {
      AcDbCurve* piece = AcDbCurve::cast(pieces.at(i));
      ASSERT_NE(piece, nullptr);
      double e, len;
      piece->getEndParam(e);
      piece->getDistAtParam(e, len);
      sum += len;
      AcGePoint3d s, t;
      piece->getStartPoint(s);
      piece->getEndPoint(t);
      // The first piece has no predecessor to meet.
      if (i > 0) {
        EXPECT_LT(s.distanceTo(previousEnd), 1e-9) << c.name << " piece " << i;
      }
      previousEnd = t;
    }
    // The number of pieces is not checked, but lost, repeated or overlong ones change the sum, and
    // an empty result leaves it at 0.
    EXPECT_NEAR(sum, total, 1e-8 * total) << c.name;
  }
  // Parameters at the ends do not split.
  AcDbArc arc(AcGePoint3d(0, 0, 0), 1.0, 0.0, 1.0);
  AcGeDoubleArray ends;
  ends.append(0.0);
  ends.append(1.0);
  Pieces none;
  // With no parameter left inside the curve the call fails and returns no pieces, instead of
  // handing back one whole copy.
  EXPECT_EQ(arc.getSplitCurves(ends, none.items), Acad::eInvalidInput);
  EXPECT_EQ(none.count(), 0);
}

TEST_F(CurvesTest, NonUniformScaleTurnsCirclesIntoEllipses) {
  AcGeMatrix3d stretch;
  AcGeScale3d(2.0, 1.0, 1.0).getMatrix(stretch);
  AcDbCircle circle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 1.5);
  // An object cannot change its class in place, and a stretched circle is no longer a circle, so
  // transformBy refuses and the next line checks that the centre has not moved.
  EXPECT_EQ(circle.transformBy(stretch), Acad::eCannotScaleNonUniformly);
  EXPECT_TRUE(circle.center().isEqualTo(AcGePoint3d(1, 1, 0)));
  AcDbEntity* copy = nullptr;
  // The copy may be of another class than the source, which is how the circle can become an
  // ellipse. The caller owns it.
  ASSERT_EQ(circle.getTransformedCopy(stretch, copy), Acad::eOk);
  std::unique_ptr<AcDbEntity> owner(copy);
  AcDbEllipse* ellipse = AcDbEllipse::cast(copy);
  ASSERT_NE(ellipse, nullptr);
  // Doubling x moves the centre from (1, 1) to (2, 1) and the radius along X from 1.5 to 3, while
  // the radius along Y stays 1.5.
  EXPECT_TRUE(ellipse->center().isEqualTo(AcGePoint3d(2, 1, 0)));
  EXPECT_NEAR(ellipse->majorRadius(), 3.0, 1e-12);
  EXPECT_NEAR(ellipse->minorRadius(), 1.5, 1e-12);
  EXPECT_TRUE(ellipse->isClosed());

  // An arc keeps its points under a stretch and under a mirror.
  AcDbArc arc(AcGePoint3d(0, 0, 0), 1.0, 0.25, 1.25);
  AcGeMatrix3d mirror = AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis));
  for (const AcGeMatrix3d& m : {stretch, mirror}) {
    AcDbEntity* moved = nullptr;
    ASSERT_EQ(arc.getTransformedCopy(m, moved), Acad::eOk);
    std::unique_ptr<AcDbEntity> movedOwner(moved);
    // Read through the base class because the copy need not be an arc after the stretch.
    AcDbCurve* curve = AcDbCurve::cast(moved);
    AcGePoint3d s, e, as, ae;
    arc.getStartPoint(as);
    arc.getEndPoint(ae);
    curve->getStartPoint(s);
    curve->getEndPoint(e);
    AcGePoint3d want1 = as, want2 = ae;
    want1.transformBy(m);
    want2.transformBy(m);
    // Either order of the ends is accepted, since a mirror reverses the sense of the arc and the
    // copy may then run from the other end.
    EXPECT_TRUE((s.isEqualTo(want1) && e.isEqualTo(want2)) || (s.isEqualTo(want2) && e.isEqualTo(want1)));
  }
}

TEST_F(CurvesTest, PlanesOfCurves) {
  AcGePlane plane;
  AcDb::Planarity planarity;
  std::unique_ptr<AcDbSpline> spline(MakeSpline(false));
  ASSERT_EQ(spline->getPlane(plane, planarity), Acad::eOk);
  EXPECT_EQ(planarity, AcDb::kPlanar);
  // Parallel allows both directions, so the sign of the normal is left open.
  EXPECT_TRUE(plane.normal().isParallelTo(AcGeVector3d::kZAxis));
  AcGePoint3dArray twisted;
  // The first three control points span the plane z = 0 and the fourth lies 1 above it, so no
  // plane holds them all. Four points of a cubic need 4 + 3 + 1 = 8 knots.
  for (auto p : {AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 0), AcGePoint3d(1, 1, 1)})
    twisted.append(p);
  AcGeDoubleArray knots;
  for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) knots.append(k);
  AcDbSpline nonPlanar(3, false, false, false, twisted, knots, AcGeDoubleArray());
  // A curve without a plane is not an error: the status stays eOk and the planarity carries the
  // answer.
  ASSERT_EQ(nonPlanar.getPlane(plane, planarity), Acad::eOk);
  EXPECT_EQ(planarity, AcDb::kNonPlanar);
  AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 1));
  ASSERT_EQ(line.getPlane(plane, planarity), Acad::eOk);
  // A line lies in many planes, so the test fixes none and asks just that the returned plane
  // contains the line's end point.
  EXPECT_EQ(planarity, AcDb::kLinear);
  EXPECT_TRUE(plane.isOn(AcGePoint3d(1, 1, 1)));
  AcDbSpline null;
  EXPECT_TRUE(null.isNull());
  int degree;
  Adesk::Boolean r, c, p;
  AcGePoint3dArray points;
  AcGeDoubleArray k, w;
  double t1, t2;
  // A spline built without data has nothing to report. The test demands a failure but no
  // particular error code.
  EXPECT_NE(null.getNurbsData(degree, r, c, p, points, k, w, t1, t2), Acad::eOk);
}

}  // namespace
