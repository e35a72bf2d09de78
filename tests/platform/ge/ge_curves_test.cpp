// Plane curves: parameters, points on curves, lengths, closest points,
// splits.
#include "ge_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gefix::kPi;

// The parameter grows in the arc's own direction from the reference vector, whose length does not
// matter. In the clockwise row pi / 2 therefore reaches (0, -2). In the second row the end angle
// is below the start and is raised by a full turn, so 2.25 pi is a valid parameter, at 45 degrees.
TEST(GeCurve2d, ArcParameterIsTheAngleFromTheReference) {
  struct Case {
    const char* name;
    AcGeCircArc2d arc;
    double t;
    AcGePoint2d expected;
  } cases[] = {
      {"ccw from +X", AcGeCircArc2d(AcGePoint2d(1, 1), 2, 0, kPi), kPi / 2, {1, 3}},
      {"end past 2pi", AcGeCircArc2d(AcGePoint2d(0, 0), 1, 1.5 * kPi, 0.5 * kPi), 2.25 * kPi,
       {std::sqrt(0.5), std::sqrt(0.5)}},
      {"reference +Y", AcGeCircArc2d(AcGePoint2d(0, 0), 1, 0, 1, AcGeVector2d(0, 3)), kPi / 2, {-1, 0}},
      {"clockwise", AcGeCircArc2d(AcGePoint2d(0, 0), 2, 0, kPi, AcGeVector2d::kXAxis, true), kPi / 2,
       {0, -2}},
  };
  for (const Case& c : cases) {
    EXPECT_LT(c.arc.evalPoint(c.t).distanceTo(c.expected), 1e-14) << c.name;
    // The order of start and end also holds for clockwise arcs, because their angles are counted
    // in the clockwise sense.
    EXPECT_GE(c.arc.endAng(), c.arc.startAng()) << c.name;
  }
  // The end given as 0.5 pi lies below the start of 1.5 pi, so it is stored as 2.5 pi.
  EXPECT_NEAR(cases[1].arc.endAng(), 2.5 * kPi, 1e-15);
}

TEST(GeCurve2d, ArcsFromPointsAndBulges) {
  // Through three points: clockwise when the middle point says so.
  AcGeCircArc2d ccw(AcGePoint2d(1, 0), AcGePoint2d(0, 1), AcGePoint2d(-1, 0));
  // The same points in reverse order trace the same half circle the other way, so centre, radius
  // and sweep agree and only the direction flag differs.
  AcGeCircArc2d cw(AcGePoint2d(-1, 0), AcGePoint2d(0, 1), AcGePoint2d(1, 0));
  for (const AcGeCircArc2d* a : {&ccw, &cw}) {
    EXPECT_LT(a->center().distanceTo(AcGePoint2d::kOrigin), 1e-15);
    EXPECT_NEAR(a->radius(), 1, 1e-15);
    EXPECT_NEAR(a->endAng() - a->startAng(), kPi, 1e-15);
    // The middle of the parameter range must hit the given middle point; an arc taking the other
    // half of the circle would give (0, -1).
    EXPECT_LT(a->evalPoint(0.5 * (a->startAng() + a->endAng())).distanceTo(AcGePoint2d(0, 1)), 1e-15);
  }
  EXPECT_FALSE(ccw.isClockWise());
  EXPECT_TRUE(cw.isClockWise());
  EXPECT_LT(cw.startPoint().distanceTo(AcGePoint2d(-1, 0)), 1e-15);
  // Half circles by bulge 1, as the circle splitting makes them.
  AcGeCircArc2d upper(AcGePoint2d(5, 2), AcGePoint2d(1, 2), 1.0);
  // The bulge is the tangent of a quarter of the included angle, so 1 means a half circle. Running
  // counter-clockwise from (5, 2) to (1, 2), it passes over the top at (3, 4).
  EXPECT_LT(upper.center().distanceTo(AcGePoint2d(3, 2)), 1e-15);
  EXPECT_LT(upper.evalPoint(0.5 * (upper.startAng() + upper.endAng())).distanceTo(AcGePoint2d(3, 4)),
            1e-14);
  // tan(pi / 8) stands for an included angle of 4 * pi / 8 = pi / 2, and the minus sign makes the
  // arc clockwise.
  AcGeCircArc2d negative(AcGePoint2d(0, 0), AcGePoint2d(2, 0), -std::tan(kPi / 8));
  EXPECT_TRUE(negative.isClockWise());
  EXPECT_NEAR(negative.endAng() - negative.startAng(), kPi / 2, 1e-15);
  EXPECT_LT(negative.endPoint().distanceTo(AcGePoint2d(2, 0)), 1e-15);
  // Degenerate input gives a finite point-like arc, never NaN.
  for (const AcGeCircArc2d& d : {AcGeCircArc2d(AcGePoint2d(1, 1), AcGePoint2d(2, 2), AcGePoint2d(3, 3)),
                                 AcGeCircArc2d(AcGePoint2d(1, 1), AcGePoint2d(2, 2), 0.0)}) {
    // Collinear points and a bulge of 0 both describe a straight line, which has no finite centre.
    // The arc falls back to radius 0 at the first point given.
    EXPECT_EQ(d.radius(), 0.0);
    EXPECT_TRUE(std::isfinite(d.length(d.startAng(), d.endAng())));
    EXPECT_TRUE(d.evalPoint(d.startAng()).isEqualTo(AcGePoint2d(1, 1)));
  }
}

TEST(GeCurve2d, ClosedTest) {
  AcGeTol closedTol;
  closedTol.setEqualPoint(1e-8);
  closedTol.setEqualVector(1e-8);
  // At coordinates around 1e6 the computed start and end may differ by rounding, and a full circle
  // must still count as closed.
  AcGeCircArc2d full(AcGePoint2d(1e6, -1e6), 1e5);
  AcGeCircArc2d almost(AcGePoint2d(0, 0), 1, 0, 359 * kPi / 180);
  EXPECT_TRUE(full.isClosed());
  // One missing degree on a unit circle leaves a gap of about 0.017, far above the tolerance of
  // 1e-8.
  EXPECT_FALSE(almost.isClosed(closedTol));
  AcGeEllipArc2d ellipse(AcGePoint2d(0, 0), AcGeVector2d(1, 0), AcGeVector2d(0, 1), 3, 1);
  EXPECT_TRUE(ellipse.isClosed());
  // A NURBS whose ends lie 1e-9 apart is closed under 1e-8.
  AcGeNurbCurve2d nearlyClosed(
      2, gefix::Knots({0, 0, 0, 1, 2, 3, 3, 3}),
      gefix::Points({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1e-9, 0}}));
  ASSERT_TRUE(nearlyClosed.isValid());
  EXPECT_TRUE(nearlyClosed.isClosed(closedTol));
  // The same curve is open under the default tolerance, so the answer depends on the tolerance
  // passed and is not a fixed property of the curve.
  EXPECT_FALSE(nearlyClosed.isClosed(AcGeTol()));
  EXPECT_TRUE(gefix::FigureEight().isClosed());
  EXPECT_TRUE(gefix::PeriodicFull().isClosed());
}

// Every kind: evalPoint and paramOf invert each other; isOn accepts the
// points the library produced, also far from the origin.
TEST(GeCurve2d, ParamOfInvertsEvalPoint) {
  for (const gefix::NamedCurve& nc : gefix::Zoo()) {
    const AcGeCurve2d& c = *nc.curve;
    AcGeInterval iv = gefix::IntervalOf(c);
    for (int i = 0; i <= 16; ++i) {
      // Seventeen samples, including both ends of the interval.
      double t = iv.lowerBound() + iv.length() * i / 16;
      AcGePoint2d p = c.evalPoint(t);
      if (nc.name == "periodic nurbs" && (t == 3 || t == 7)) continue;  // its self-crossing
      double back = c.paramOf(p);
      // On a closed curve the start and the end are the same point, so paramOf() may return either
      // parameter. At the seam the points are compared instead of the parameters.
      bool closedSeam = c.isClosed() && (i == 0 || i == 16);
      if (closedSeam)
        EXPECT_LT(c.evalPoint(back).distanceTo(p), 1e-12) << nc.name << " t=" << t;
      else
        EXPECT_NEAR(back, t, 1e-12 * iv.length()) << nc.name << " t=" << t;
      EXPECT_TRUE(c.isOn(p)) << nc.name << " t=" << t;
    }
  }
}

TEST(GeCurve2d, IsOnAcceptsOwnPointsAtLargeCoordinates) {
  AcGeMatrix2d far = AcGeMatrix2d::translation(AcGeVector2d(1e6, -7e5));
  for (const gefix::NamedCurve& nc : gefix::Zoo()) {
    // The copy belongs to the caller. Transforming it leaves the shared test curve as it was.
    std::unique_ptr<AcGeCurve2d> c(static_cast<AcGeCurve2d*>(nc.curve->copy()));
    c->transformBy(far);
    AcGeInterval iv = gefix::IntervalOf(*c);
    for (int i = 0; i <= 10; ++i) {
      AcGePoint2d p = c->evalPoint(iv.lowerBound() + iv.length() * i / 10);
      EXPECT_TRUE(c->isOn(p)) << nc.name;
      // A point found by projection carries more rounding than one evaluated directly, and isOn()
      // has to accept both kinds.
      AcGePoint2d q = c->closestPointTo(p + AcGeVector2d(0.3, -0.2));
      EXPECT_TRUE(c->isOn(q)) << nc.name;
      double t;
      EXPECT_TRUE(c->isOn(q, t)) << nc.name;
      // The parameter written by isOn() must lie in the curve's own interval, also for periodic
      // angles.
      EXPECT_TRUE(iv.contains(t)) << nc.name;
    }
    // Any widening of the tolerance for large coordinates must stay well below 1e-3.
    EXPECT_FALSE(c->isOn(c->evalPoint(iv.lowerBound()) + AcGeVector2d(0, 1e-3))) << nc.name;
  }
}

TEST(GeCurve2d, ParamOfIsInsideTheInterval) {
  AcGeCircArc2d arc(AcGePoint2d(0, 0), 1, 5.5, 7.0);  // crosses angle 2 pi
  // (1, 0) is at angle 0, which is outside [5.5, 7.0], so a full turn is added to give 2 pi, about
  // 6.283.
  EXPECT_NEAR(arc.paramOf(AcGePoint2d(1, 0)), 2 * kPi, 1e-15);
  // Points off the arc map to its nearer end.
  EXPECT_NEAR(arc.paramOf(AcGePoint2d(-1, 0)), 5.5, 1e-15);
  // (0, 5) is at pi / 2, or 7.854 after a full turn, which is 0.85 past the end but 3.93 before
  // the start. For (-1, 0) above it is closer: 2.36 from the start against 2.42 from the end.
  EXPECT_NEAR(arc.paramOf(AcGePoint2d(0, 5)), 7.0, 1e-15);
  AcGeLineSeg2d seg(AcGePoint2d(0, 0), AcGePoint2d(2, 0));
  // The foot of (5, 1) lies beyond the segment, so the parameter is held at 1. The sideways offset
  // plays no part, as the next line shows.
  EXPECT_EQ(seg.paramOf(AcGePoint2d(5, 1)), 1.0);
  EXPECT_EQ(seg.paramOf(AcGePoint2d(1, 1)), 0.5);
}

TEST(GeCurve2d, ClosestPointIsGlobal) {
  // A very flat ellipse has several local minima of the distance for points near its long axis, so
  // a search from one starting value could stop at the wrong one.
  AcGeEllipArc2d flat(AcGePoint2d(0, 0), AcGeVector2d(1, 0), AcGeVector2d(0, 1), 10, 0.5);
  AcGeEllipArc2d part(AcGePoint2d(2, -1), AcGeVector2d(0.6, 0.8), AcGeVector2d(0.8, -0.6), 5, 3, 1.0, 5.5);
  AcGeNurbCurve2d wiggly = gefix::Wiggly();
  // A span that runs out and hooks back: its control polygon is flat but
  // doubles back along its chord.
  AcGeNurbCurve2d hooked(3, gefix::Knots({0, 0, 0, 0, 1, 2, 3, 3, 3, 3}),
                         gefix::Points({{-3.49, -2.60}, {-0.97, -4.32}, {2.58, -1.57}, {4.90, 3.89},
                                        {4.39, 2.39}, {-4.73, -1.18}}));
  const AcGeCurve2d* curves[] = {&flat, &part, &wiggly, &hooked};
  const AcGePoint2d queries[] = {{0, 0.1}, {9.5, 0}, {3, 3},      {-12, 1},
                                 {4.5, 0.2}, {6.2, 5}, {0.5, -0.4}, {-1.7, 0.04}};
  for (const AcGeCurve2d* c : curves) {
    for (const AcGePoint2d& q : queries) {
      AcGePoint2d p = c->closestPointTo(q);
      double brute = gefix::BruteDistance(*c, q, 100000);
      // The check is one-sided: the result may be closer than the reference distance but not
      // farther. The slack of 1e-12 covers rounding.
      EXPECT_LE(p.distanceTo(q), brute + 1e-12) << q.x << "," << q.y;
      EXPECT_TRUE(c->isOn(p));
      // Both ways of asking must agree on the point.
      AcGePointOnCurve2d poc;
      c->getClosestPointTo(q, poc);
      EXPECT_TRUE(poc.point().isEqualTo(p));
    }
  }
  // Clamped at the ends.
  AcGePoint2d beyond = wiggly.closestPointTo(AcGePoint2d(20, 5));
  EXPECT_TRUE(beyond.isEqualTo(wiggly.endPoint()));
  AcGeCircArc2d quarter(AcGePoint2d(0, 0), 1, 0, kPi / 2);
  // The nearest point of the full circle to (0.5, -1) lies below the X axis, off this quarter. The
  // answer is then the nearer end: (1, 0) at distance 1.12 against (0, 1) at 2.06.
  EXPECT_TRUE(quarter.closestPointTo(AcGePoint2d(0.5, -1)).isEqualTo(AcGePoint2d(1, 0)));
  EXPECT_TRUE(quarter.closestPointTo(AcGePoint2d(-1, 0.5)).isEqualTo(AcGePoint2d(0, 1), AcGeTol()));
}

// A reference length of a plane curve: composite Simpson on its speed.
double SimpsonLength(const AcGeCurve2d& c, double a, double b, int n) {
  // evalPoint() with one derivative puts the first derivative at index 0, and its length is the
  // speed whose integral is the arc length.
  auto speed = [&](double t) {
    AcGeVector2dArray d;
    c.evalPoint(t, 1, d);
    return d[0].length();
  };
  double h = (b - a) / n, s = speed(a) + speed(b);
  // Inner samples alternate between the weights 4 and 2, and the two ends count once. For n = 4
  // the weights are 1, 4, 2, 4, 1, so n has to be even.
  for (int i = 1; i < n; ++i) s += speed(a + i * h) * (i % 2 ? 4 : 2);
  return s * h / 3;
}

// Adds up n chords at equal parameter steps. A chord is no longer than its arc, so apart from
// rounding the sum approaches the true length from below. It needs no derivatives, which makes it
// independent of the speed used in SimpsonLength.
double PolylineLength(const AcGeCurve2d& c, double a, double b, int n) {
  double len = 0;
  AcGePoint2d prev = c.evalPoint(a);
  for (int i = 1; i <= n; ++i) {
    AcGePoint2d p = c.evalPoint(a + (b - a) * i / n);
    len += p.distanceTo(prev);
    prev = p;
  }
  return len;
}

TEST(GeCurve2d, Lengths) {
  AcGeCircArc2d arc(AcGePoint2d(3, 3), 2.5, 1.0, 5.0);
  // Radius 2.5 times a sweep of 4.
  EXPECT_DOUBLE_EQ(arc.length(1.0, 5.0), 10.0);
  // Swapped limits give the same positive length, not a negative one.
  EXPECT_DOUBLE_EQ(arc.length(5.0, 1.0), 10.0);
  AcGeLineSeg2d seg(AcGePoint2d(0, 0), AcGePoint2d(3, 4));
  EXPECT_DOUBLE_EQ(seg.length(0, 1), 5.0);
  // The limits a and b are free angles: they may start below 0 or run past 2 pi. The last row has
  // its second radius larger than the first, so the formula may not assume which one is longer.
  struct Case {
    const char* name;
    AcGeEllipArc2d e;
    double a, b;
  } ellipses[] = {
      {"full", AcGeEllipArc2d(AcGePoint2d(0, 0), AcGeVector2d(1, 0), AcGeVector2d(0, 1), 5, 2), 0, 2 * kPi},
      {"across the major vertex", AcGeEllipArc2d(AcGePoint2d(1, 1), AcGeVector2d(1, 1), AcGeVector2d(-1, 1), 7, 1), -1.0, 2.0},
      {"past a turn", AcGeEllipArc2d(AcGePoint2d(0, 0), AcGeVector2d(1, 0), AcGeVector2d(0, 1), 3, 2.9), 5.0, 8.0},
      {"minor longer", AcGeEllipArc2d(AcGePoint2d(0, 0), AcGeVector2d(1, 0), AcGeVector2d(0, -1), 1, 4), 0.3, 2.2},
  };
  for (const Case& c : ellipses) {
    double ref = SimpsonLength(c.e, c.a, c.b, 200000);
    EXPECT_NEAR(c.e.length(c.a, c.b), ref, 1e-11 * ref) << c.name;
  }
  // The circle case of the elliptic integral.
  EXPECT_NEAR(AcGeEllipArc2d(AcGePoint2d(0, 0), AcGeVector2d(1, 0), AcGeVector2d(0, 1), 2, 2).length(0, 2 * kPi),
              4 * kPi, 1e-13);
  for (const AcGeNurbCurve2d& n : {gefix::Wiggly(), gefix::RationalHalfCircle(3), gefix::FigureEight()}) {
    AcGeInterval iv = gefix::IntervalOf(n);
    double ref = PolylineLength(n, iv.lowerBound(), iv.upperBound(), 400000);
    // The tolerance is wider than for the ellipses because the chord sum converges more slowly
    // than Simpson's rule.
    EXPECT_NEAR(n.length(iv.lowerBound(), iv.upperBound()), ref, 1e-9 * ref);
  }
  EXPECT_NEAR(gefix::RationalHalfCircle(3).length(0, 2), 3 * kPi, 1e-12);
}

// The check goes back through length() instead of comparing parameters, so it tests the two calls
// against each other and needs no known parameter values.
TEST(GeCurve2d, ParamAtLengthInvertsLength) {
  for (const gefix::NamedCurve& nc : gefix::Zoo()) {
    const AcGeCurve2d& c = *nc.curve;
    AcGeInterval iv = gefix::IntervalOf(c);
    double total = c.length(iv.lowerBound(), iv.upperBound());
    for (double f : {0.1, 0.5, 0.93}) {
      double t = c.paramAtLength(iv.lowerBound(), f * total);
      EXPECT_NEAR(c.length(iv.lowerBound(), t), f * total, 1e-9 * total) << nc.name;
      // With false the distance is measured backwards from the given parameter, here from the end
      // of the curve towards its start.
      double back = c.paramAtLength(iv.upperBound(), f * total, false);
      EXPECT_NEAR(c.length(back, iv.upperBound()), f * total, 1e-9 * total) << nc.name;
    }
  }
}

TEST(GeCurve2d, SplitPiecesJoinAndKeepTheLength) {
  for (const gefix::NamedCurve& nc : gefix::Zoo()) {
    const AcGeCurve2d& c = *nc.curve;
    AcGeInterval iv = gefix::IntervalOf(c);
    double t = iv.lowerBound() + 0.37 * iv.length();
    AcGeCurve2d *p1 = nullptr, *p2 = nullptr;
    c.getSplitCurves(t, p1, p2);
    std::unique_ptr<AcGeCurve2d> a(p1), b(p2);
    ASSERT_TRUE(a && b) << nc.name;
    EXPECT_EQ(a->type(), c.type());
    EXPECT_TRUE(a->endPoint() == c.evalPoint(t) && b->startPoint() == c.evalPoint(t)) << nc.name;
    // The previous check allows a tolerance; here the coordinates must be bit-for-bit equal, so
    // that the pieces join without even a rounding gap.
    EXPECT_EQ(a->endPoint().x, b->startPoint().x) << nc.name;
    EXPECT_EQ(a->endPoint().y, b->startPoint().y) << nc.name;
    EXPECT_TRUE(a->startPoint() == c.startPoint() && b->endPoint() == c.endPoint()) << nc.name;
    // Each piece is measured over its own interval.
    AcGeInterval ia = gefix::IntervalOf(*a), ib = gefix::IntervalOf(*b);
    double whole = c.length(iv.lowerBound(), iv.upperBound());
    EXPECT_NEAR(a->length(ia.lowerBound(), ia.upperBound()) + b->length(ib.lowerBound(), ib.upperBound()),
                whole, 1e-10 * whole) << nc.name;
    // The pieces keep the parameterisation, so a second split of a piece
    // at a later parameter of the whole works.
    double u = iv.lowerBound() + 0.8 * iv.length();
    // The cut is at 0.37 of the interval, so a parameter at 0.8 falls in the second piece.
    EXPECT_TRUE(ib.contains(u));
    EXPECT_TRUE(b->evalPoint(u) == c.evalPoint(u)) << nc.name;
    // A parameter at an end gives a null piece.
    AcGeCurve2d *q1 = nullptr, *q2 = nullptr;
    // Splitting at the start leaves nothing before the cut. The whole curve comes back as the
    // second piece, still owned by the caller, hence the delete once it is known not to be null.
    c.getSplitCurves(iv.lowerBound(), q1, q2);
    EXPECT_EQ(q1, nullptr);
    ASSERT_NE(q2, nullptr);
    delete q2;
    c.getSplitCurves(iv.upperBound(), q1, q2);
    EXPECT_EQ(q2, nullptr);
    ASSERT_NE(q1, nullptr);
    delete q1;
  }
}

TEST(GeCurve2d, SamplePoints) {
  AcGeCircArc2d arc(AcGePoint2d(0, 0), 1, 0, kPi);
  AcGePoint2dArray pts;
  // Five points at equal angles of pi / 4, both ends included, so index 2 is the top of the half
  // circle.
  arc.getSamplePoints(5, pts);
  ASSERT_EQ(pts.length(), 5);
  EXPECT_TRUE(pts[2].isEqualTo(AcGePoint2d(0, 1)));
  EXPECT_TRUE(pts[4].isEqualTo(AcGePoint2d(-1, 0)));
  AcGeDoubleArray params;
  AcGeNurbCurve2d wiggly = gefix::Wiggly();
  wiggly.getSamplePoints(0, 9, 1e-3, pts, params);
  // The array still held the five arc points. Equal lengths show that the call replaces the
  // contents and does not append to them.
  ASSERT_EQ(pts.length(), params.length());
  EXPECT_EQ(params.first(), 0);
  EXPECT_EQ(params.last(), 9);
  for (int i = 0; i + 1 < pts.length(); ++i) {
    AcGeLineSeg2d chord(pts[i], pts[i + 1]);
    AcGePoint2d mid = wiggly.evalPoint(0.5 * (params[i] + params[i + 1]));
    // The tolerance bounds how far the curve may bulge from each chord, measured here at the
    // middle of the chord's parameter range.
    EXPECT_LE(chord.closestPointTo(mid).distanceTo(mid), 1e-3);
  }
}

TEST(GeCurve2d, TransformsKeepParameters) {
  AcGeMatrix2d mirror;
  // The target Y axis is reversed and the origin moves to (5, 0), so (x, y) becomes (5 + x, -y).
  mirror.setToAlignCoordSys(AcGePoint2d::kOrigin, AcGeVector2d::kXAxis, AcGeVector2d::kYAxis,
                            AcGePoint2d(5, 0), AcGeVector2d::kXAxis, -AcGeVector2d::kYAxis);
  AcGeMatrix2d squash;
  squash.entry[1][1] = 0.5;
  for (const gefix::NamedCurve& nc : gefix::Zoo()) {
    for (const AcGeMatrix2d* m : {&mirror, &squash}) {
      // An unequal scale turns a circle into an ellipse, which a circular arc cannot represent, so
      // that pairing is skipped.
      if (m == &squash && nc.curve->type() == AcGe::kCircArc2d) continue;
      std::unique_ptr<AcGeCurve2d> c(static_cast<AcGeCurve2d*>(nc.curve->copy()));
      c->transformBy(*m);
      AcGeInterval iv = gefix::IntervalOf(*nc.curve);
      for (double f : {0.0, 0.3, 1.0}) {
        double t = iv.lowerBound() + f * iv.length();
        // The expected point is taken from the untouched curve and then mapped, while the copy is
        // evaluated after its own transformation.
        AcGePoint2d expected = nc.curve->evalPoint(t);
        expected.transformBy(*m);
        // Parameters move with the curve; an ellipse under a squash keeps
        // its points, not its parameters.
        if (m == &squash && nc.curve->type() == AcGe::kEllipArc2d)
          EXPECT_TRUE(c->isOn(expected)) << nc.name;
        else
          EXPECT_LT(c->evalPoint(t).distanceTo(expected), 1e-12) << nc.name;
      }
    }
  }
}

TEST(GeCurve2d, NurbsDefinitions) {
  // The two periodic forms describe the same closed curve.
  AcGeNurbCurve2d wrapped(3, gefix::Knots({0, 1, 2, 3, 4, 5}),
                          gefix::Points({{0, 0}, {3, -1}, {5, 2}, {2, 4}, {-1, 2}}), true);
  AcGeNurbCurve2d full = gefix::PeriodicFull();
  ASSERT_TRUE(wrapped.isValid() && full.isValid());
  for (double t : {0.0, 0.7, 2.5, 4.99, 5.0})
    EXPECT_LT(wrapped.evalPoint(t).distanceTo(full.evalPoint(t)), 1e-14) << t;
  int degree;
  bool rational, periodic;
  AcGeKnotVector knots;
  AcGePoint2dArray cps;
  AcGeDoubleArray weights;
  // The data returned is the short form passed in, with 5 points and 6 knots, not a form extended
  // by wrapped points.
  wrapped.getDefinitionData(degree, rational, periodic, knots, cps, weights);
  EXPECT_EQ(degree, 3);
  EXPECT_FALSE(rational);
  EXPECT_TRUE(periodic);
  EXPECT_EQ(cps.length(), 5);
  EXPECT_EQ(knots.length(), 6);

  // Invalid definitions make curves that are invalid but finite.
  struct Bad {
    const char* name;
    AcGeNurbCurve2d curve;
  } bad[] = {
      {"knots decrease", AcGeNurbCurve2d(1, gefix::Knots({0, 0, 2, 1, 3}), gefix::Points({{0, 0}, {1, 0}, {2, 0}}))},
      {"too few knots", AcGeNurbCurve2d(2, gefix::Knots({0, 0, 1, 1}), gefix::Points({{0, 0}, {1, 0}, {2, 0}}))},
      {"zero weight", AcGeNurbCurve2d(1, gefix::Knots({0, 0, 1, 1}), gefix::Points({{0, 0}, {1, 0}}), gefix::Doubles({1, 0}))},
      {"nan point", AcGeNurbCurve2d(1, gefix::Knots({0, 0, 1, 1}), gefix::Points({{0, 0}, {std::nan(""), 0}}))},
      {"degree 0", AcGeNurbCurve2d(0, gefix::Knots({0, 1, 2}), gefix::Points({{0, 0}, {1, 0}}))},
  };
  // Each row breaks one rule a NURBS needs: ordered knots, as many knots as points plus degree
  // plus 1 (here 6, not 4), positive weights, finite points and a degree of at least 1.
  for (const Bad& b : bad) {
    EXPECT_FALSE(b.curve.isValid()) << b.name;
    AcGeInterval iv = gefix::IntervalOf(b.curve);
    AcGePoint2d p = b.curve.evalPoint(iv.lowerBound());
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << b.name;
    // An invalid curve has length exactly 0, so code that adds up lengths is not spoiled by NaN.
    EXPECT_EQ(b.curve.length(iv.lowerBound(), iv.upperBound()), 0.0) << b.name;
  }
}

TEST(GeCurve2d, MakeClosedAddsAStraightSpan) {
  AcGeNurbCurve2d open(2, gefix::Knots({0, 0, 0, 1, 1, 1}), gefix::Points({{0, 0}, {1, 2}, {2, 0}}),
                       gefix::Doubles({1, 2, 1}));
  // Taken beforehand, because makeClosed() changes the curve in place.
  AcGePoint2d mid = open.evalPoint(0.5);
  open.makeClosed();
  ASSERT_TRUE(open.isValid());
  EXPECT_TRUE(open.isClosed());
  // The original part keeps its shape and its parameters 0 to 1, although the middle weight of 2
  // makes it rational.
  EXPECT_LT(open.evalPoint(0.5).distanceTo(mid), 1e-14);
  AcGeInterval iv = gefix::IntervalOf(open);
  // The new span runs straight from (2, 0) back to (0, 0).
  for (double f : {0.25, 0.5, 0.75}) {
    // The added span begins at the old end parameter 1. It must run at constant speed as well as
    // straight: a quarter of the way gives x = 1.5.
    AcGePoint2d p = open.evalPoint(1.0 + f * (iv.upperBound() - 1.0));
    EXPECT_NEAR(p.y, 0.0, 1e-14);
    EXPECT_NEAR(p.x, 2.0 * (1 - f), 1e-14);
  }
}

}  // namespace

namespace {

bool Finite(const AcGePoint2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Degenerate but finite input never gives NaN or infinity: zero-length
// lines, arcs of radius 0, flat ellipses, NURBS with all control points
// in one place.
TEST(GeCurve2d, DegenerateCurvesGiveFiniteAnswers) {
  std::vector<std::shared_ptr<AcGeCurve2d>> curves = {
      std::make_shared<AcGeLineSeg2d>(AcGePoint2d(1, 1), AcGePoint2d(1, 1)),
      std::make_shared<AcGeCircArc2d>(AcGePoint2d(2, 2), 0.0),
      std::make_shared<AcGeCircArc2d>(AcGePoint2d(2, 2), 1.0, 1.0, 1.0),
      std::make_shared<AcGeEllipArc2d>(AcGePoint2d(0, 0), AcGeVector2d(1, 0), AcGeVector2d(0, 1), 3.0, 0.0),
      std::make_shared<AcGeEllipArc2d>(AcGePoint2d(0, 0), AcGeVector2d(0, 0), AcGeVector2d(0, 0), 0.0, 0.0),
      std::make_shared<AcGeNurbCurve2d>(2, gefix::Knots({0, 0, 0, 1, 1, 1}),
                                        gefix::Points({{3, 3}, {3, 3}, {3, 3}})),
      std::make_shared<AcGeNurbCurve2d>(3, gefix::Knots({0, 0, 0, 0, 1, 1, 1, 1}),
                                        gefix::Points({{0, 0}, {0, 0}, {1, 0}, {1, 0}})),
  };
  // The probe follows y = x + 1, which meets the flat ellipse's trace on the X axis at (-1, 0).
  AcGeLineSeg2d probe(AcGePoint2d(-5, -4), AcGePoint2d(6, 7));
  for (size_t i = 0; i < curves.size(); ++i) {
    const AcGeCurve2d& c = *curves[i];
    AcGeInterval iv = gefix::IntervalOf(c);
    double lo = iv.lowerBound(), hi = iv.upperBound();
    EXPECT_TRUE(std::isfinite(c.length(lo, hi))) << i;
    // Several of these curves have length 0, so no parameter lies 0.5 along them; only a finite
    // answer is required.
    EXPECT_TRUE(std::isfinite(c.paramAtLength(lo, 0.5))) << i;
    for (const AcGePoint2d& q : {AcGePoint2d(0, 0), AcGePoint2d(3, 3), AcGePoint2d(-7, 2)}) {
      EXPECT_TRUE(Finite(c.closestPointTo(q))) << i;
      EXPECT_TRUE(std::isfinite(c.paramOf(q))) << i;
      EXPECT_TRUE(std::isfinite(c.distanceTo(q))) << i;
      c.isOn(q);
    }
    AcGeVector2dArray d;
    // The second derivative is requested too, since formulas that divide by speed or radius are
    // where zeros do harm.
    EXPECT_TRUE(Finite(c.evalPoint(0.5 * (lo + hi), 2, d))) << i;
    for (const AcGeVector2d& v : d) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << i;
    AcGePoint2dArray pts;
    AcGeDoubleArray params;
    c.getSamplePoints(lo, hi, 1e-3, pts, params);
    for (const AcGePoint2d& p : pts) EXPECT_TRUE(Finite(p)) << i;
    AcGeCurve2d *a = nullptr, *b = nullptr;
    c.getSplitCurves(0.5 * (lo + hi), a, b);
    // Deleting a null pointer is allowed, so it does not matter if a curve with an empty parameter
    // range yields only one piece.
    delete a;
    delete b;
    // The second partner is the curve itself, which overlaps along its whole length and has no
    // isolated crossings in general.
    for (const AcGeCurve2d* other : {static_cast<const AcGeCurve2d*>(&probe), &c}) {
      AcGeCurveCurveInt2d cci(c, *other);
      // There may be no intersection points at all; those that are reported must be finite.
      for (int k = 0; k < cci.numIntPoints(); ++k) EXPECT_TRUE(Finite(cci.intPoint(k))) << i;
      AcGePoint2d onOther;
      EXPECT_TRUE(Finite(c.closestPointTo(*other, onOther)) && Finite(onOther)) << i;
    }
  }
}

}  // namespace
