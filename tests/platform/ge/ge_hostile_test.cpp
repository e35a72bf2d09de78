// Curves met in the field that ordinary plans never show: coordinates whose
// squares overflow, curves far from the origin, high degrees, curves side by
// side a hair apart, and one curve crossing itself many times. Every search
// must end, and the answers must be those of the same curves at home.
#include "ge_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using gefix::kPi;

bool Finite(const AcGePoint2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

AcGeNurbCurve2d ClampedCubic(std::initializer_list<AcGePoint2d> pts) {
  std::vector<double> k = {0, 0, 0, 0};
  for (size_t i = 1; i + 3 < pts.size(); ++i) k.push_back(static_cast<double>(i));
  for (int i = 0; i < 4; ++i) k.push_back(static_cast<double>(pts.size() - 3));
  return AcGeNurbCurve2d(3, AcGeKnotVector(static_cast<int>(k.size()), k.data()), gefix::Points(pts));
}

// A control point so far out that every distance on the curve overflows:
// the intersector's subdivision once recursed on such pieces without end.
// Each search ends; what it answers is finite.
TEST(GeHostile, OverflowingCurvesEndEverySearch) {
  const AcGeNurbCurve2d curves[] = {
      ClampedCubic({{0, 0}, {3, 1e200}, {6, -2}, {9, 0}}),
      ClampedCubic({{0, 10}, {3, 14}, {-1e300, 14}, {10, 10}}),
      ClampedCubic({{1e200, 1e200}, {-1e200, 1e200}, {1e200, -1e200}, {-1e200, -1e200}}),
  };
  const AcGeLineSeg2d probe(AcGePoint2d(-5, -5), AcGePoint2d(12, 12));
  for (const AcGeNurbCurve2d& c : curves) {
    SCOPED_TRACE(c.controlPointAt(1).y);
    EXPECT_EQ(AcGeCurveCurveInt2d(c, c).numIntPoints(), 0);
    std::unique_ptr<AcGeEntity2d> copy(c.copy());
    EXPECT_EQ(AcGeCurveCurveInt2d(c, *static_cast<AcGeCurve2d*>(copy.get())).numIntPoints(), 0);
    AcGeCurveCurveInt2d withProbe(c, probe);
    for (int k = 0; k < withProbe.numIntPoints(); ++k) EXPECT_TRUE(Finite(withProbe.intPoint(k)));
    AcGePoint2d onProbe;
    EXPECT_TRUE(Finite(c.closestPointTo(probe, onProbe)));
    EXPECT_TRUE(Finite(onProbe));
    EXPECT_TRUE(Finite(c.closestPointTo(AcGePoint2d(1, 1))));
    const AcGeInterval iv = gefix::IntervalOf(c);
    const double t = c.paramAtLength(iv.lowerBound(), 5.0);
    EXPECT_TRUE(t >= iv.lowerBound() && t <= iv.upperBound()) << t;
    c.length(iv.lowerBound(), iv.upperBound());
    AcGePoint2dArray points;
    AcGeDoubleArray params;
    c.getSamplePoints(iv.lowerBound(), iv.upperBound(), 1e-3, points, params);
    EXPECT_LE(points.length(), 64);
  }
}

// The ten-point spline, 0.2 wide, at home and moved to (1e5, -3e4):
// its derivatives, lengths and parameters at lengths agree to the digits of
// its own size. Derivatives taken on the far coordinates carried rounding
// of the coordinates' size (about 1e-9 of the speed here), which made every
// length quadrature halve to its cap.
TEST(GeHostile, FarOutNurbsKeepTheirDigits) {
  // The far points less the move are exact, so that both curves have the
  // same control points to the last digit.
  const AcGeVector2d move(1e5, -3e4);
  AcGePoint2dArray farPoints, homePoints;
  for (int i = 0; i < 10; ++i) farPoints.append(AcGePoint2d(0.02 * i, 0.06 * std::sin(kPi * i / 9)) + move);
  for (const AcGePoint2d& p : farPoints) homePoints.append(p - move);
  std::vector<double> k = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7};
  const AcGeKnotVector knots(static_cast<int>(k.size()), k.data());
  const AcGeNurbCurve2d home(3, knots, homePoints), far(3, knots, farPoints);
  const AcGeInterval iv = gefix::IntervalOf(home);
  const double length = home.length(iv.lowerBound(), iv.upperBound());
  EXPECT_NEAR(far.length(iv.lowerBound(), iv.upperBound()), length, 1e-12 * length);
  for (double f : {0.05, 0.31, 0.5, 0.77, 0.99}) {
    const double t = iv.lowerBound() + f * iv.length();
    AcGeVector2dArray dHome, dFar;
    home.evalPoint(t, 2, dHome);
    far.evalPoint(t, 2, dFar);
    EXPECT_NEAR((dFar[0] - dHome[0]).length(), 0.0, 1e-12 * dHome[0].length()) << f;
    EXPECT_NEAR((dFar[1] - dHome[1]).length(), 0.0, 1e-10 * dHome[1].length()) << f;
    EXPECT_NEAR(far.paramAtLength(iv.lowerBound(), f * length), home.paramAtLength(iv.lowerBound(), f * length),
                1e-11 * iv.length())
        << f;
  }
}

// Degrees up to 25 evaluate: one Bezier span of degree n with its control
// points on a circle against the Bernstein form summed in long double, and
// its derivative against the form of the differences.
TEST(GeHostile, HighDegreesEvaluate) {
  for (int n : {16, 20, 25}) {
    SCOPED_TRACE(n);
    AcGePoint2dArray pts;
    for (int i = 0; i <= n; ++i) pts.append(AcGePoint2d(10 * std::cos(2 * kPi * i / n), 10 * std::sin(2 * kPi * i / n)));
    std::vector<double> k(static_cast<size_t>(n + 1), 0.0);
    k.insert(k.end(), static_cast<size_t>(n + 1), 1.0);
    const AcGeNurbCurve2d bezier(n, AcGeKnotVector(static_cast<int>(k.size()), k.data()), pts);
    ASSERT_TRUE(bezier.isValid());
    auto bernstein = [&](int degree, int i, long double t) {
      long double c = 1;
      for (int j = 1; j <= i; ++j) c = c * (degree - i + j) / j;
      return c * std::pow(t, i) * std::pow(1 - t, degree - i);
    };
    for (double t : {0.0, 0.13, 0.5, 0.87, 1.0}) {
      long double x = 0, y = 0, dx = 0, dy = 0;
      for (int i = 0; i <= n; ++i) {
        x += bernstein(n, i, t) * pts[i].x;
        y += bernstein(n, i, t) * pts[i].y;
      }
      for (int i = 0; i < n; ++i) {
        dx += n * bernstein(n - 1, i, t) * (pts[i + 1].x - pts[i].x);
        dy += n * bernstein(n - 1, i, t) * (pts[i + 1].y - pts[i].y);
      }
      AcGeVector2dArray d;
      const AcGePoint2d p = bezier.evalPoint(t, 1, d);
      EXPECT_NEAR(p.x, static_cast<double>(x), 1e-11) << t;
      EXPECT_NEAR(p.y, static_cast<double>(y), 1e-11) << t;
      EXPECT_NEAR(d[0].x, static_cast<double>(dx), 1e-9) << t;
      EXPECT_NEAR(d[0].y, static_cast<double>(dy), 1e-9) << t;
    }
  }
  // Past the highest degree the curve is invalid.
  AcGePoint2dArray pts;
  for (int i = 0; i <= 26; ++i) pts.append(AcGePoint2d(i, i % 2));
  std::vector<double> k(27, 0.0);
  k.insert(k.end(), 27, 1.0);
  EXPECT_FALSE(AcGeNurbCurve2d(26, AcGeKnotVector(static_cast<int>(k.size()), k.data()), pts).isValid());
}

// A curve beside a copy of itself moved a little: apart by more than the
// tolerance they never meet, and their closest approach is within the move.
TEST(GeHostile, CurvesSideBySideDoNotMeet) {
  const AcGeNurbCurve2d wiggly = gefix::Wiggly();
  for (double d : {1e-7, 1e-5, 1e-3}) {
    AcGeNurbCurve2d moved(wiggly);
    moved.transformBy(AcGeMatrix2d::translation(AcGeVector2d(0, d)));
    EXPECT_EQ(AcGeCurveCurveInt2d(wiggly, moved).numIntPoints(), 0) << d;
    AcGePoint2d onMoved;
    const AcGePoint2d onWiggly = wiggly.closestPointTo(moved, onMoved);
    EXPECT_LE(onWiggly.distanceTo(onMoved), d * (1 + 1e-6)) << d;
    EXPECT_GT(onWiggly.distanceTo(onMoved), 0.0) << d;
  }
}

// Segments i and j (j > i + 1) of a polyline cross: the brute-force count of
// proper crossings, by orientation tests.
int PolylineCrossings(const std::vector<AcGePoint2d>& p) {
  auto orient = [](const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  int n = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    for (size_t j = i + 2; j + 1 < p.size(); ++j) {
      const double o1 = orient(p[i], p[i + 1], p[j]), o2 = orient(p[i], p[i + 1], p[j + 1]);
      const double o3 = orient(p[j], p[j + 1], p[i]), o4 = orient(p[j], p[j + 1], p[i + 1]);
      if (o1 * o2 < 0 && o3 * o4 < 0) ++n;
    }
  return n;
}

// A long degree-1 curve that crosses itself many times: the intersector
// finds every crossing the brute-force count finds, each on both segments.
TEST(GeHostile, ManySelfCrossingsOfALongCurve) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-1.0, 1.0);
  std::vector<AcGePoint2d> p;
  for (int i = 0; i < 600; ++i) p.emplace_back(0.05 * i + 0.4 * jitter(rng), std::sin(0.3 * i) + 0.5 * jitter(rng));
  std::vector<double> k = {0};
  for (size_t i = 0; i < p.size(); ++i) k.push_back(static_cast<double>(i));
  k.push_back(static_cast<double>(p.size() - 1));
  AcGePoint2dArray pts;
  for (const AcGePoint2d& q : p) pts.append(q);
  const AcGeNurbCurve2d curve(1, AcGeKnotVector(static_cast<int>(k.size()), k.data()), pts);
  const int expected = PolylineCrossings(p);
  ASSERT_GT(expected, 100);
  ASSERT_LT(expected, 4000);
  AcGeCurveCurveInt2d self(curve, curve);
  EXPECT_EQ(self.numIntPoints(), expected);
  for (int i = 0; i < self.numIntPoints(); ++i) {
    double s, t;
    self.getIntParams(i, s, t);
    EXPECT_LT(curve.evalPoint(s).distanceTo(curve.evalPoint(t)), 1e-9);
    EXPECT_GT(t - s, 1.0);
  }
}

// A length along an ellipse past its end goes on round the ellipse, whole
// turns at once: the length from the datum to the parameter is the length
// asked for.
TEST(GeHostile, LengthsRoundAnEllipse) {
  const AcGeEllipArc2d ellipse(AcGePoint2d(3, -1), AcGeVector2d(1, 1), AcGeVector2d(-1, 1), 6, 2, 0.4, 2.0);
  const double turn = ellipse.length(0.0, 2 * kPi);
  for (double turns : {0.3, 1.0, 2.75, 1000.4}) {
    const double len = turns * turn;
    const double t = ellipse.paramAtLength(0.4, len);
    EXPECT_NEAR(ellipse.length(0.4, t), len, 1e-9 * len) << turns;
    const double back = ellipse.paramAtLength(0.4, len, false);
    EXPECT_NEAR(ellipse.length(back, 0.4), len, 1e-9 * len) << turns;
  }
}

}  // namespace
