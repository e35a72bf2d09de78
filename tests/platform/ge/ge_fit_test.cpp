// Cubic interpolation through fit points, checked against curves the points
// were taken from.
#include <gtest/gtest.h>

#include <arx/ge.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The curve passes through every fit point at its chord-length parameter.
void ExpectPassesThrough(const AcGeNurbCurve3d& curve, const AcGePoint3dArray& fits) {
  double u = 0.0;
  for (int i = 0; i < fits.length(); ++i) {
    if (i > 0) u += fits[i].distanceTo(fits[i - 1]);
    EXPECT_LT(curve.evalPoint(u).distanceTo(fits[i]), 1e-9) << "fit point " << i;
  }
}

TEST(GeFitCurve, FitPointsOfACircleGiveACurveOnThatCircle) {
  // Twelve points on a tilted half circle of radius 5, with the circle's
  // end tangents: every point between them stays on the circle to within
  // what a cubic through 30-degree steps can do.
  const AcGePoint3d centre(2, -1, 3);
  const AcGeVector3d x = AcGeVector3d(1, 0, 1).normal(), y = AcGeVector3d::kYAxis;
  const double r = 5.0;
  auto on = [&](double a) { return centre + x * (r * std::cos(a)) + y * (r * std::sin(a)); };
  AcGePoint3dArray fits;
  for (int i = 0; i <= 12; ++i) fits.append(on(kPi * i / 12));
  const AcGeNurbCurve3d curve(fits, y, -y);
  ASSERT_TRUE(curve.isValid());
  EXPECT_EQ(curve.degree(), 3);
  EXPECT_EQ(curve.numControlPoints(), 15);
  ExpectPassesThrough(curve, fits);
  AcGeInterval range;
  curve.getInterval(range);
  for (int k = 0; k <= 400; ++k) {
    const AcGePoint3d p = curve.evalPoint(range.lowerBound() + range.length() * k / 400);
    const AcGeVector3d off = p - centre;
    EXPECT_NEAR(off.length(), r, 2e-4) << k;
    EXPECT_NEAR(off.dotProduct(x.crossProduct(y)), 0.0, 1e-12) << k;  // in the circle's plane
  }
}

TEST(GeFitCurve, CollinearPointsGiveTheStraightLineWhateverTheirSpacing) {
  AcGePoint3dArray fits;
  for (double t : {0.0, 0.3, 2.0, 2.1, 7.5}) fits.append(AcGePoint3d(1 + 2 * t, 4 - t, 0.5 * t));
  const AcGeVector3d d(2, -1, 0.5);
  // With the line's own tangents, and with the tangents left to the curve.
  for (bool tangents : {true, false}) {
    const AcGeNurbCurve3d curve(fits, d, d, tangents, tangents);
    ASSERT_TRUE(curve.isValid());
    ExpectPassesThrough(curve, fits);
    const AcGeLine3d line(fits[0], fits[4]);
    AcGeInterval range;
    curve.getInterval(range);
    for (int k = 0; k <= 100; ++k)
      EXPECT_LT(line.distanceTo(curve.evalPoint(range.lowerBound() + range.length() * k / 100)), 1e-9) << k;
  }
}

TEST(GeFitCurve, RepeatedPointsCountOnceAndOnePointIsNoCurve) {
  AcGePoint3dArray fits;
  for (const AcGePoint3d& p : {AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0),
                               AcGePoint3d(3, 4, 0), AcGePoint3d(6, 0, 0)})
    fits.append(p);
  const AcGeNurbCurve3d curve(fits, AcGeVector3d(), AcGeVector3d(), false, false);
  ASSERT_TRUE(curve.isValid());
  EXPECT_EQ(curve.numControlPoints(), 5);
  EXPECT_LT(curve.evalPoint(5.0).distanceTo(AcGePoint3d(3, 4, 0)), 1e-9);
  // Two points: the cubic is the segment between them.
  AcGePoint3dArray two;
  two.append(AcGePoint3d(0, 0, 0));
  two.append(AcGePoint3d(4, 0, 0));
  const AcGeNurbCurve3d segment(two, AcGeVector3d(), AcGeVector3d(), false, false);
  EXPECT_LT(segment.evalPoint(1.0).distanceTo(AcGePoint3d(1, 0, 0)), 1e-12);
  AcGePoint3dArray one;
  one.append(AcGePoint3d(1, 1, 1));
  one.append(AcGePoint3d(1, 1, 1));
  EXPECT_FALSE(AcGeNurbCurve3d(one, AcGeVector3d(), AcGeVector3d()).isValid());
}

}  // namespace
