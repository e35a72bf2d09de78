// Space curves: parameter conventions, projection onto planes, affine
// images, NURBS trimming and planarity, lines.
#include "ge_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gefix::kPi;

// Projects one point at a time. The projection tests use it as the reference that a projected
// curve has to match.
AcGePoint3d Project(const AcGePoint3d& p, const AcGePlane& plane) { return p.orthoProject(plane); }

TEST(GeCurve3d, ArcRunsCounterClockwiseAboutItsNormal) {
  // The second axis is normal x reference, here (0, 0, -1) x (1, 0, 0) = (0, -1, 0), so a quarter
  // turn at radius 2 goes from the centre (1, 2, 3) to (1, 0, 3).
  AcGeCircArc3d arc(AcGePoint3d(1, 2, 3), AcGeVector3d(0, 0, -1), AcGeVector3d(1, 0, 0), 2, 0, kPi / 2);
  // Seen from -Z, a quarter turn from +X goes to -Y.
  EXPECT_LT(arc.evalPoint(kPi / 2).distanceTo(AcGePoint3d(1, 0, 3)), 1e-15);
  // Radius 2 times an angle of pi / 2.
  EXPECT_DOUBLE_EQ(arc.length(0, kPi / 2), kPi);
  // A reference vector off the plane is made perpendicular to the normal.
  AcGeCircArc3d tilted(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(1, 0, 1), 1, 0, 1);
  // Taking the part along the normal out of (1, 0, 1) leaves (1, 0, 0).
  EXPECT_TRUE(tilted.refVec().isEqualTo(AcGeVector3d::kXAxis));
  AcGeCircArc3d through(AcGePoint3d(1, 0, 5), AcGePoint3d(0, 1, 5), AcGePoint3d(-1, 0, 5));
  EXPECT_TRUE(through.center().isEqualTo(AcGePoint3d(0, 0, 5)));
  EXPECT_TRUE(through.normal().isEqualTo(AcGeVector3d::kZAxis));
  EXPECT_NEAR(through.endAng() - through.startAng(), kPi, 1e-15);
  double t;
  EXPECT_TRUE(through.isOn(AcGePoint3d(0, 1, 5), t));
  // The sweep is pi and the middle point sits at pi / 2, so an arc through three points measures
  // its angle from the first one.
  EXPECT_NEAR(t, kPi / 2, 1e-15);
}

// An arc on a tilted plane, projected onto the XY plane, is an elliptical
// arc through the projections of the arc's points, starting and ending
// where they do.
TEST(GeCurve3d, TiltedArcProjectsToEllipse) {
  AcGeVector3d normal(0.3, -0.5, 0.8);
  AcGeCircArc3d arc(AcGePoint3d(4, -2, 7), normal, normal.perpVector(), 3, 0.4, 4.1);
  // The caller owns the returned curve, and a null pointer means the projection is not a curve.
  // That is why the result goes into a unique_ptr and is asserted before use.
  std::unique_ptr<AcGeCurve3d> image(arc.orthoProject(AcGePlane::kXYPlane));
  ASSERT_TRUE(image);
  // The static_cast below is only valid for this type, so a mismatch has to end the test here.
  ASSERT_EQ(image->type(), AcGe::kEllipArc3d);
  const AcGeEllipArc3d& e = static_cast<const AcGeEllipArc3d&>(*image);
  EXPECT_NEAR(e.majorRadius(), 3, 1e-14);
  // The diameter parallel to both planes keeps its length, while the one across it shrinks by the
  // cosine of the tilt, 0.8 / |normal|. With |normal| about 0.99 the minor radius is about 2.42.
  EXPECT_NEAR(e.minorRadius(), 3 * 0.8 / normal.length(), 1e-14);
  EXPECT_TRUE(e.majorAxis().isPerpendicularTo(e.minorAxis()));
  EXPECT_LT(e.startPoint().distanceTo(Project(arc.startPoint(), AcGePlane::kXYPlane)), 1e-13);
  EXPECT_LT(e.endPoint().distanceTo(Project(arc.endPoint(), AcGePlane::kXYPlane)), 1e-13);
  for (int i = 0; i <= 20; ++i) {
    double t = 0.4 + (4.1 - 0.4) * i / 20;
    AcGePoint3d p = Project(arc.evalPoint(t), AcGePlane::kXYPlane);
    EXPECT_NEAR(p.z, 0, 1e-15);
    EXPECT_TRUE(e.isOn(p)) << t;
    // The parameter moves by the image's phase: the same shift everywhere.
    EXPECT_NEAR(e.paramOf(p) - t, e.startAng() - 0.4, 1e-12) << t;
  }
  // An arc on a plane parallel to the target stays an arc.
  std::unique_ptr<AcGeCurve3d> flat(
      AcGeCircArc3d(AcGePoint3d(0, 0, 9), AcGeVector3d::kZAxis, 2).orthoProject(AcGePlane::kXYPlane));
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->type(), AcGe::kCircArc3d);
  // Dropping the circle from z = 9 along the normal puts its centre at the origin.
  EXPECT_TRUE(static_cast<AcGeCircArc3d&>(*flat).center().isEqualTo(AcGePoint3d::kOrigin));
  // Seen edge-on there is no curve.
  EXPECT_EQ(AcGeCircArc3d(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis, 1).orthoProject(AcGePlane::kXYPlane),
            nullptr);
  // A segment along the projection direction shrinks to the single point (1, 1, 0), so the result
  // is null as well.
  EXPECT_EQ(AcGeLineSeg3d(AcGePoint3d(1, 1, 0), AcGePoint3d(1, 1, 5)).orthoProject(AcGePlane::kXYPlane),
            nullptr);
}

TEST(GeCurve3d, EllipseUnderAffineMapsKeepsItsPoints) {
  AcGeEllipArc3d e(AcGePoint3d(1, 1, 1), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0), 4, 2, 0.5, 5.0);
  // A default matrix is the identity, so only the entries set here differ from it: x gains 0.7 y,
  // z gains 0.2 x, and y is tripled.
  AcGeMatrix3d shear;
  shear.entry[0][1] = 0.7;
  shear.entry[2][0] = 0.2;
  shear.entry[1][1] = 3;
  AcGeMatrix3d rotation = AcGeMatrix3d::rotation(1.1, AcGeVector3d(1, 2, 3), AcGePoint3d(5, 0, 0));
  AcGeMatrix3d mirror = AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d(0, 0, 2), AcGeVector3d(1, 1, 0)));
  for (const AcGeMatrix3d* m : {&shear, &rotation, &mirror}) {
    AcGeEllipArc3d image = e;
    image.transformBy(*m);
    // The shear takes the semi-axes (4, 0, 0) and (0, 2, 0) to (4, 0, 0.8) and (1.4, 6, 0), so the
    // second becomes the longer. The image must still report the larger radius as major.
    EXPECT_GE(image.majorRadius(), image.minorRadius());
    for (int i = 0; i <= 10; ++i) {
      double t = 0.5 + 4.5 * i / 10;
      AcGePoint3d p = e.evalPoint(t);
      p.transformBy(*m);
      EXPECT_TRUE(image.isOn(p)) << i;
      // The sheared semi-axes are no longer perpendicular, so the image needs new axes and its
      // angles shift. Only rotation and mirroring keep the same point at the same parameter.
      if (m != &shear) {
        EXPECT_LT(image.evalPoint(t).distanceTo(p), 1e-13) << i;
      }
    }
    // Whatever happens to the parameters, the image must still start where the original's start
    // point goes.
    AcGePoint3d s = e.startPoint();
    s.transformBy(*m);
    EXPECT_LT(image.startPoint().distanceTo(s), 1e-13);
  }
  // A circle as an ellipse has the same parameters.
  AcGeCircArc3d arc(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 1), AcGeVector3d(1, 0, 0), 2, 1, 2);
  AcGeEllipArc3d asEllipse(arc);
  EXPECT_LT(asEllipse.evalPoint(1.5).distanceTo(arc.evalPoint(1.5)), 1e-15);
}

// A clamped cubic over [0, 4] with inner knots at 1 and 2.5; six control points and degree 3 need
// 6 + 3 + 1 = 10 knots. Without the rational flag the weight array stays empty, which makes the
// curve non-rational.
AcGeNurbCurve3d SpaceCubic(bool rational) {
  AcGePoint3dArray pts;
  const double xyz[][3] = {{0, 0, 0}, {1, 2, 1}, {3, 3, -1}, {4, 0, 2}, {6, 1, 0}, {7, 3, 1}};
  for (auto& p : xyz) pts.append(AcGePoint3d(p[0], p[1], p[2]));
  AcGeDoubleArray w;
  if (rational)
    for (double x : {1.0, 0.5, 2.0, 1.0, 1.5, 1.0}) w.append(x);
  return AcGeNurbCurve3d(3, gefix::Knots({0, 0, 0, 0, 1, 2.5, 4, 4, 4, 4}), pts, w);
}

TEST(GeCurve3d, NurbsHardTrimKeepsPointsAndParameters) {
  for (bool rational : {false, true}) {
    AcGeNurbCurve3d whole = SpaceCubic(rational);
    // Trimming changes the curve in place, so the untouched original is kept for comparison.
    AcGeNurbCurve3d trimmed = whole;
    ASSERT_TRUE(trimmed.hardTrimByParams(0.7, 3.2));
    AcGeInterval iv;
    trimmed.getInterval(iv);
    // The new ends must equal the requested parameters exactly, not within a tolerance.
    EXPECT_EQ(iv.lowerBound(), 0.7);
    EXPECT_EQ(iv.upperBound(), 3.2);
    EXPECT_EQ(trimmed.isRational(), rational);
    EXPECT_TRUE(trimmed.controlPointAt(0).isEqualTo(whole.evalPoint(0.7), AcGeTol()));
    // The samples include both new ends and the inner knots 1 and 2.5, where neighbouring spans
    // meet.
    for (double t : {0.7, 1.0, 2.0, 2.5, 3.2})
      EXPECT_LT(trimmed.evalPoint(t).distanceTo(whole.evalPoint(t)), 1e-13) << t;
    // The curve now covers only [0.7, 3.2], so a trim starting at 0 is refused.
    EXPECT_FALSE(trimmed.hardTrimByParams(0.0, 3.0));
  }
  // A periodic curve trims to an ordinary clamped one.
  AcGePoint3dArray pts;
  // The step 1.2566 is about 2 pi / 5, so the control points form a regular pentagon.
  for (int i = 0; i < 5; ++i) pts.append(AcGePoint3d(std::cos(i * 1.2566), std::sin(i * 1.2566), 0));
  AcGeNurbCurve3d loop(2, gefix::Knots({0, 1, 2, 3, 4, 5}), pts, true);
  ASSERT_TRUE(loop.isValid());
  EXPECT_TRUE(loop.isClosed());
  AcGeNurbCurve3d part = loop;
  ASSERT_TRUE(part.hardTrimByParams(4.5, 5.0));
  EXPECT_FALSE(part.isPeriodic());
  EXPECT_LT(part.evalPoint(4.8).distanceTo(loop.evalPoint(4.8)), 1e-14);
}

TEST(GeCurve3d, NurbsPlanarityAndProjection) {
  AcGeNurbCurve3d space = SpaceCubic(true);
  AcGePlane plane;
  AcGeLine3d line;
  EXPECT_FALSE(space.isPlanar(plane));
  EXPECT_FALSE(space.isLinear(line));
  AcGePlane tilted(AcGePoint3d(0, 0, 1), AcGeVector3d(0, 1, 2));
  std::unique_ptr<AcGeCurve3d> image(space.orthoProject(tilted));
  ASSERT_TRUE(image);
  // The plane is an output and is overwritten here. Its normal may point either way, so the next
  // check asks for parallel and not for equal.
  ASSERT_TRUE(image->isPlanar(plane));
  EXPECT_TRUE(plane.normal().isParallelTo(tilted.normal()));
  for (double t : {0.0, 1.3, 4.0}) {
    AcGePoint3d p = Project(space.evalPoint(t), tilted);
    // Orthogonal projection is an affine map, so it can act on the control points with weights and
    // knots unchanged. Points therefore match at equal parameters.
    EXPECT_LT(image->evalPoint(t).distanceTo(p), 1e-13);
  }
  AcGePoint3dArray straight;
  for (int i = 0; i < 4; ++i) straight.append(AcGePoint3d(i, 2 * i, 3));
  AcGeNurbCurve3d rod(3, gefix::Knots({0, 0, 0, 0, 1, 1, 1, 1}), straight);
  // A straight curve lies in infinitely many planes, so no single one can be reported; isLinear()
  // is the call that succeeds.
  EXPECT_FALSE(rod.isPlanar(plane));
  EXPECT_TRUE(rod.isLinear(line));
  // The curve ends at (3, 6, 3), but the line returned is infinite and also holds points beyond
  // it.
  EXPECT_TRUE(line.isOn(AcGePoint3d(10, 20, 3)));
}

TEST(GeCurve3d, LinesColinearAndOn) {
  AcGeTol planeTol;
  planeTol.setEqualPoint(0.001);
  planeTol.setEqualVector(0.001);
  // Each case is compared with the X axis. A line built from two equal points has no direction, so
  // it counts as colinear exactly when its point lies on the axis.
  AcGeLine3d l(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
  struct Case {
    const char* name;
    AcGeLine3d m;
    bool colinear;
  } cases[] = {
      {"same line, other points", AcGeLine3d(AcGePoint3d(20, 0, 0), AcGePoint3d(30, 0.0001, 0)), true},
      {"reversed", AcGeLine3d(AcGePoint3d(5, 0, 0), AcGePoint3d(-5, 0, 0)), true},
      {"parallel, offset", AcGeLine3d(AcGePoint3d(0, 1, 0), AcGePoint3d(10, 1, 0)), false},
      {"crossing", AcGeLine3d(AcGePoint3d(5, -1, 0), AcGePoint3d(5, 1, 0)), false},
      {"a point on the line", AcGeLine3d(AcGePoint3d(3, 0, 0), AcGePoint3d(3, 0, 0)), true},
      {"a point off the line", AcGeLine3d(AcGePoint3d(3, 1, 0), AcGePoint3d(3, 1, 0)), false},
  };
  for (const Case& c : cases) EXPECT_EQ(l.isColinearTo(c.m, planeTol), c.colinear) << c.name;
  // A line has no ends, so a point far behind the first defining point is on it, while the default
  // tolerance already rejects an offset of 1e-9.
  EXPECT_TRUE(l.isOn(AcGePoint3d(-1e5, 0, 0)));
  EXPECT_FALSE(l.isOn(AcGePoint3d(5, 0, 1e-9)));
  AcGeInterval iv;
  l.getInterval(iv);
  EXPECT_FALSE(iv.isBounded());
  AcGeLineSeg3d seg(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 3, 4));
  EXPECT_DOUBLE_EQ(seg.length(), 5);
  // (0, 6, 8) is in line with the segment but at twice its length, past the end.
  EXPECT_FALSE(seg.isOn(AcGePoint3d(0, 6, 8)));
  EXPECT_NEAR(seg.paramOf(AcGePoint3d(0, 1.5, 2)), 0.5, 1e-15);
}

TEST(GeCurve3d, SplitsAndParametersAgreeWithTheWhole) {
  AcGeEllipArc3d e(AcGePoint3d(0, 0, 2), AcGeVector3d(0, 1, 0), AcGeVector3d(0, 0, 1), 5, 1, 1.0, 7.0);
  AcGeNurbCurve3d n = SpaceCubic(false);
  const AcGeCurve3d* curves[] = {&e, &n};
  for (const AcGeCurve3d* c : curves) {
    AcGeInterval iv;
    c->getInterval(iv);
    // This cuts the ellipse at 1 + 0.6 * 6 = 4.6 and the cubic at 2.4, both away from the ends and
    // from the inner knots.
    double t = iv.lowerBound() + 0.6 * iv.length();
    AcGeCurve3d *a = nullptr, *b = nullptr;
    c->getSplitCurves(t, a, b);
    // getSplitCurves hands over new curves, so they are wrapped at once and a failed assertion
    // cannot leak them.
    std::unique_ptr<AcGeCurve3d> pa(a), pb(b);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->endPoint() == b->startPoint());
    double whole = c->length(iv.lowerBound(), iv.upperBound());
    // Both pieces keep the parameters of the whole curve, so the same t ends the first length and
    // starts the second.
    EXPECT_NEAR(a->length(iv.lowerBound(), t) + b->length(t, iv.upperBound()), whole, 1e-10 * whole);
    for (int i = 1; i < 10; ++i) {
      double u = iv.lowerBound() + iv.length() * i / 10;
      EXPECT_NEAR(c->paramOf(c->evalPoint(u)), u, 1e-12 * iv.length());
    }
  }
}

}  // namespace
