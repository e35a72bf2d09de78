// Curve-curve intersection over every pair of curve kinds, self
// intersection, closest approach of two curves, and concurrent use.
#include "ge_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using gefix::kPi;
using Curve = std::shared_ptr<AcGeCurve2d>;

Curve Seg(double x0, double y0, double x1, double y1) {
  return std::make_shared<AcGeLineSeg2d>(AcGePoint2d(x0, y0), AcGePoint2d(x1, y1));
}
Curve Circle(double cx, double cy, double r) { return std::make_shared<AcGeCircArc2d>(AcGePoint2d(cx, cy), r); }
// s and e are angles in radians from the x axis. With cw set they run clockwise, so Arc(0, 0, 2,
// 0.5, 2.7, true) lies below the x axis and meets y = -1 at angles pi/6 and 5pi/6.
Curve Arc(double cx, double cy, double r, double s, double e, bool cw = false) {
  return std::make_shared<AcGeCircArc2d>(AcGePoint2d(cx, cy), r, s, e, AcGeVector2d::kXAxis, cw);
}
// a is the radius along x and b the radius along y, whichever is larger, so Ellipse(0, 0, 2, 4)
// stands upright. Without s and e it is the whole ellipse, with its seam at (cx + a, cy).
Curve Ellipse(double cx, double cy, double a, double b, double s = 0, double e = 2 * kPi) {
  return std::make_shared<AcGeEllipArc2d>(AcGePoint2d(cx, cy), AcGeVector2d(1, 0), AcGeVector2d(0, 1), a, b, s, e);
}
// The upper half of a circle as a rational NURBS, moved to (cx, cy),
// turned upside down when flip is set.
Curve NurbsHalfCircle(double cx, double cy, double r, bool flip = false) {
  auto c = std::make_shared<AcGeNurbCurve2d>(gefix::RationalHalfCircle(r));
  // The turn has to come before the move: the curve is still centred on the origin here, so it
  // turns about its own centre. With (0, 3), r = 2.5 and flip, the top (0, 2.5) goes to (0, -2.5)
  // and then to (0, 0.5). After a move, the turn would carry the centre to (-cx, -cy).
  if (flip) c->transformBy(AcGeMatrix2d::rotation(kPi));
  c->transformBy(AcGeMatrix2d::translation(AcGeVector2d(cx, cy)));
  return c;
}
// A degree 1 NURBS through the points, with the end knots doubled so that it starts and ends on
// the outer ones. Three points give the knots 0, 0, 1, 2, 2, and point i is reached at parameter
// i. It needs at least two points.
Curve NurbsPolyline(std::initializer_list<AcGePoint2d> pts) {
  std::vector<double> k = {0, 0};
  for (size_t i = 1; i + 1 < pts.size(); ++i) k.push_back(static_cast<double>(i));
  k.push_back(static_cast<double>(pts.size() - 1));
  k.push_back(static_cast<double>(pts.size() - 1));
  return std::make_shared<AcGeNurbCurve2d>(1, AcGeKnotVector(static_cast<int>(k.size()), k.data()),
                                           gefix::Points(pts));
}
// Cuts out the part of c between the parameters lo and hi: the first split drops what lies before
// lo, the second what lies after hi. hi is passed on unchanged, so it counts in the parameters of
// c, not from the start of the remainder. The split pieces belong to the caller: three are deleted
// here and the returned pointer takes the fourth.
Curve Piece(const Curve& c, double lo, double hi) {
  AcGeCurve2d *a = nullptr, *b = nullptr, *x = nullptr, *y = nullptr;
  c->getSplitCurves(lo, a, b);
  delete a;
  b->getSplitCurves(hi, x, y);
  delete b;
  delete y;
  return Curve(x);
}

// Two curves and the points where they meet, in no particular order; an empty list means that no
// point may be reported. The name also steers a test: FarFromTheOrigin skips the cases whose name
// contains "miss" or "graze", so a new case that depends on a margin near the tolerance needs one
// of these words.
struct Case {
  const char* name;
  Curve c1, c2;
  std::vector<AcGePoint2d> expected;
};

// The circle of radius 2 at height 1 has x^2 = 4 - 1 = 3, and the 4 by 2 ellipse at x = 2 has y^2
// = 4 * (1 - 4/16) = 3.
const double kS3 = std::sqrt(3.0);

std::vector<Case> Cases() {
  const double tol = AcGeContext::gTol.equalPoint();
  // Gaps on either side of the library's own tolerance: curves apart by over must give no point,
  // curves apart by under must still count as touching. Both follow the tolerance if it changes.
  const double over = 1.5 * tol, under = 0.5 * tol;
  // Circle x^2 + y^2 = 4 and ellipse x^2/16 + y^2 = 1 give y^2 = 0.8 and x^2 = 3.2; the two
  // crossed ellipses meet where x = y, again at x^2 = 3.2. Circles of radius 2 about (0, 2.5) and
  // 2.5 about the origin meet at y = 1.7, where x^2 = 6.25 - 2.89 = 3.36.
  const double r89 = std::sqrt(0.8), r178 = std::sqrt(3.2), r183 = std::sqrt(3.36);
  // Taken from the curve because the seam is not a control point: at a uniform cubic knot the
  // curve is at (P0 + 4 P1 + P2) / 6, here (17/6, -1/3).
  const AcGePoint2d seam = gefix::PeriodicFull().startPoint();
  return {
      // Transversal crossings, one case per pair of kinds.
      {"line x line", Seg(0, 0, 4, 4), Seg(0, 4, 4, 0), {{2, 2}}},
      {"line x arc", Seg(-3, 1, 3, 1), Circle(0, 0, 2), {{-kS3, 1}, {kS3, 1}}},
      {"line x ellipse", Seg(2, -3, 2, 3), Ellipse(0, 0, 4, 2), {{2, -kS3}, {2, kS3}}},
      {"line x nurbs", Seg(-3, 1.5, 3, 1.5), NurbsHalfCircle(0, 0, 2.5), {{-2, 1.5}, {2, 1.5}}},
      {"arc x arc", Circle(0, 0, 5), Arc(6, 0, 5, kPi / 2, 3 * kPi / 2), {{3, -4}, {3, 4}}},
      {"arc x ellipse", Circle(0, 0, 2), Ellipse(0, 0, 4, 1), {{r178, r89}, {-r178, r89}, {-r178, -r89}, {r178, -r89}}},
      {"arc x nurbs", Circle(0, 2.5, 2), NurbsHalfCircle(0, 0, 2.5), {{r183, 1.7}, {-r183, 1.7}}},
      {"ellipse x ellipse", Ellipse(0, 0, 4, 2), Ellipse(0, 0, 2, 4),
       {{r178, r178}, {-r178, r178}, {-r178, -r178}, {r178, -r178}}},
      {"ellipse x nurbs", Ellipse(0, 0, 4, 2), NurbsHalfCircle(0, 0, 2.5),
       {{kS3, std::sqrt(3.25)}, {-kS3, std::sqrt(3.25)}}},
      {"nurbs x nurbs", NurbsHalfCircle(0, 0, 2.5), NurbsHalfCircle(0, 3, 2.5, true), {{2, 1.5}, {-2, 1.5}}},
      {"clockwise arc x line", Arc(0, 0, 2, 0.5, 2.7, true), Seg(-3, -1, 3, -1), {{-kS3, -1}, {kS3, -1}}},
      // Tangencies: a circle in a square touches each side once.
      {"square bottom", Seg(-1, -1, 1, -1), Circle(0, 0, 1), {{0, -1}}},
      {"square right", Seg(1, -1, 1, 1), Circle(0, 0, 1), {{1, 0}}},
      {"square top", Seg(1, 1, -1, 1), Circle(0, 0, 1), {{0, 1}}},
      {"square left", Seg(-1, 1, -1, -1), Circle(0, 0, 1), {{-1, 0}}},
      {"line touches ellipse", Seg(-5, 2, 5, 2), Ellipse(0, 0, 4, 2), {{0, 2}}},
      {"line touches nurbs", Seg(-5, 2.5, 5, 2.5), NurbsHalfCircle(0, 0, 2.5), {{0, 2.5}}},
      {"circles outside", Circle(0, 0, 1), Circle(3, 0, 2), {{1, 0}}},
      {"circles inside", Circle(0, 0, 3), Circle(2, 0, 1), {{3, 0}}},
      {"circle in ellipse", Circle(0, 0, 2), Ellipse(0, 0, 4, 2), {{0, -2}, {0, 2}}},
      {"ellipses at vertices", Ellipse(0, 0, 4, 2), Ellipse(0, 0, 4, 1), {{4, 0}, {-4, 0}}},
      {"circle in nurbs", Circle(0, 1.5, 1), NurbsHalfCircle(0, 0, 2.5), {{0, 2.5}}},
      {"ellipse on nurbs", Ellipse(0, 0, 4, 2.5), NurbsHalfCircle(0, 0, 2.5), {{0, 2.5}}},
      {"nurbs in nurbs", NurbsHalfCircle(0, 1.5, 1), NurbsHalfCircle(0, 0, 2.5), {{0, 2.5}}},
      // An end on the other curve's interior.
      {"T of lines", Seg(2, 0, 2, 5), Seg(0, 5, 4, 5), {{2, 5}}},
      {"line ends on circle", Seg(0, 0, 0, 2), Circle(0, 0, 2), {{0, 2}}},
      {"arc ends on line", Arc(0, 0, 1, 0, kPi / 3), Seg(0.5, -3, 0.5, 3), {{0.5, std::sqrt(0.75)}}},
      {"ellipse ends on line", Ellipse(0, 0, 4, 2, -kPi / 2, kPi / 4), Seg(0, std::sqrt(2.0), 5, std::sqrt(2.0)),
       {{2 * std::sqrt(2.0), std::sqrt(2.0)}}},
      {"nurbs starts on line", std::make_shared<AcGeNurbCurve2d>(gefix::Wiggly()), Seg(0, -5, 0, 5), {{0, -1.5}}},
      {"nurbs ends on nurbs", NurbsPolyline({{-2, 4}, {0, 2.5}}), NurbsHalfCircle(0, 0, 2.5), {{0, 2.5}}},
      // Crossings at the seam of closed curves count once.
      {"line through circle seam", Seg(-2, 0, 2, 0), Circle(0, 0, 1), {{-1, 0}, {1, 0}}},
      {"line through ellipse seam", Seg(3, -1, 3, 1), Ellipse(0, 0, 3, 1), {{3, 0}}},
      {"circles at both seams", Circle(0, 0, 1), Arc(2, 0, 1, kPi, 3 * kPi), {{1, 0}}},
      {"line through nurbs seam", Seg(seam.x - 0.5, seam.y - 0.5, seam.x + 0.5, seam.y + 0.5),
       std::make_shared<AcGeNurbCurve2d>(gefix::PeriodicFull()), {seam}},
      // Overlaps give no points.
      {"collinear lines", Seg(0, 0, 4, 0), Seg(2, 0, 6, 0), {}},
      {"lines end to end", Seg(0, 0, 2, 0), Seg(2, 0, 6, 0), {{2, 0}}},
      {"line on nurbs", Seg(0, 0, 2, 0), NurbsPolyline({{1, 0}, {3, 0}, {3, 2}}), {}},
      {"arcs of one circle", Arc(0, 0, 2, 0, kPi), Arc(0, 0, 2, kPi / 2, 3 * kPi / 2), {}},
      {"arcs of one circle, end to end", Arc(0, 0, 2, 0, kPi), Arc(0, 0, 2, kPi, 2 * kPi), {{2, 0}, {-2, 0}}},
      {"arc on circular ellipse", Arc(0, 0, 2, kPi / 2, 3 * kPi / 2), Ellipse(0, 0, 2, 2, 0, kPi), {}},
      {"ellipse pieces", Ellipse(0, 0, 4, 2, 0, 2), Ellipse(0, 0, 4, 2, 1, 3), {}},
      {"arc on nurbs", Arc(0, 0, 2.5, kPi / 4, 3 * kPi / 4), NurbsHalfCircle(0, 0, 2.5), {}},
      {"nurbs on its piece", std::make_shared<AcGeNurbCurve2d>(gefix::Wiggly()),
       Piece(std::make_shared<AcGeNurbCurve2d>(gefix::Wiggly()), 2, 6), {}},
      // Near misses just over the tolerance, and touches just under it.
      {"line misses circle", Seg(-2, 1 + over, 2, 1 + over), Circle(0, 0, 1), {}},
      {"line grazes circle", Seg(-2, 1 + under, 2, 1 + under), Circle(0, 0, 1), {{0, 1}}},
      {"circles miss", Circle(0, 0, 1), Circle(2 + over, 0, 1), {}},
      {"line misses ellipse", Seg(-5, 2 + over, 5, 2 + over), Ellipse(0, 0, 4, 2), {}},
      {"line misses nurbs", Seg(-5, 2.5 + over, 5, 2.5 + over), NurbsHalfCircle(0, 0, 2.5), {}},
      {"ellipse misses nurbs", Ellipse(0, 0, 4, 2.5 + over), NurbsHalfCircle(0, 0, 2.5), {}},
      {"ellipse grazes nurbs", Ellipse(0, 0, 4, 2.5 + under), NurbsHalfCircle(0, 0, 2.5), {{0, 2.5}}},
      {"nurbs misses nurbs", NurbsHalfCircle(0, 1.5 - over, 1), NurbsHalfCircle(0, 0, 2.5), {}},
      {"segments miss at their ends", Seg(0, 0, 1, 0), Seg(1 + over, -1, 1 + over, 1), {}},
  };
}

// Checks one intersection against the expected points: the count, each
// point within 1e-9 relative, on both curves, with consistent parameters,
// in ascending order of the first parameter.
void Check(const char* name, const AcGeCurve2d& c1, const AcGeCurve2d& c2,
           const std::vector<AcGePoint2d>& expected) {
  AcGeCurveCurveInt2d cci(c1, c2);
  // A wrong count ends only this call, so the caller goes on with its remaining cases.
  ASSERT_EQ(cci.numIntPoints(), static_cast<int>(expected.size())) << name;
  AcGeInterval i1 = gefix::IntervalOf(c1), i2 = gefix::IntervalOf(c2);
  double prev = -1e300;
  for (int k = 0; k < cci.numIntPoints(); ++k) {
    AcGePoint2d p = cci.intPoint(k);
    double t1, t2;
    cci.getIntParams(k, t1, t2);
    // Equal parameters are allowed, since one place on the first curve may meet the second more
    // than once.
    EXPECT_GE(t1, prev) << name;
    prev = t1;
    EXPECT_TRUE(i1.contains(t1) && i2.contains(t2)) << name;
    EXPECT_TRUE(c1.evalPoint(t1).isEqualTo(p)) << name;
    // The point is held to the first curve more tightly than to the second, because curves that
    // merely graze are a fraction of the tolerance apart and no point lies exactly on both.
    EXPECT_LE(c2.evalPoint(t2).distanceTo(p), 2 * AcGeContext::gTol.equalPoint()) << name;
    EXPECT_TRUE(c1.isOn(p) && c2.isOn(p)) << name;
    // Results come in order of the first parameter and not in the order of the expected list, so
    // each one is compared with its nearest expected point. The limit grows with the distance from
    // the origin but never drops below 1e-9.
    double best = 1e300;
    for (const AcGePoint2d& e : expected) best = std::min(best, e.distanceTo(p));
    EXPECT_LE(best, 1e-9 * std::max(1.0, p.asVector().length())) << name << " point " << p.x << "," << p.y;
  }
}

TEST(GeIntersect, EveryPairOfKinds) {
  for (const Case& c : Cases()) {
    Check(c.name, *c.c1, *c.c2, c.expected);
    std::string swapped = std::string(c.name) + " (swapped)";
    // Swapping changes which curve sets the order and carries the point, yet the same places must
    // be found.
    Check(swapped.c_str(), *c.c2, *c.c1, c.expected);
  }
}

TEST(GeIntersect, FarFromTheOrigin) {
  // Near 6e5 neighbouring doubles are about 1.2e-10 apart, so rounding in the coordinates is far
  // coarser here than in the cases near the origin.
  AcGeMatrix2d far = AcGeMatrix2d::translation(AcGeVector2d(2e5, -6e5));
  for (const Case& c : Cases()) {
    if (std::string(c.name).find("miss") != std::string::npos ||
        std::string(c.name).find("graze") != std::string::npos)
      continue;  // the margins are below the rounding there
    // transformBy works in place, so copies are moved and the curves of the case stay where they
    // are. The new pointers own the copies.
    Curve a(static_cast<AcGeCurve2d*>(c.c1->copy())), b(static_cast<AcGeCurve2d*>(c.c2->copy()));
    a->transformBy(far);
    b->transformBy(far);
    std::vector<AcGePoint2d> moved;
    // p is taken by value because transformBy changes the point itself and the case is const.
    for (AcGePoint2d p : c.expected) moved.push_back(p.transformBy(far));
    AcGeCurveCurveInt2d cci(*a, *b);
    ASSERT_EQ(cci.numIntPoints(), static_cast<int>(moved.size())) << c.name;
    std::vector<AcGePoint2d> found;
    for (int k = 0; k < cci.numIntPoints(); ++k) {
      AcGePoint2d p = cci.intPoint(k);
      found.push_back(p);
      double t1, t2;
      cci.getIntParams(k, t1, t2);
      EXPECT_TRUE(a->isOn(p) && b->isOn(p)) << c.name;
      double u;
      EXPECT_TRUE(b->isOn(p, u)) << c.name;
    }
    // The points are the expected points moved along, one for one, to a few
    // units in the last place of coordinates this large.
    auto nearest = [](const std::vector<AcGePoint2d>& among, const AcGePoint2d& p) {
      double best = 1e300;
      for (const AcGePoint2d& q : among) best = std::min(best, q.distanceTo(p));
      return best;
    };
    // Both directions are needed: with equal counts, two results close to the same expected point
    // would pass this loop, and only the next one would notice the expected point left without a
    // result.
    for (const AcGePoint2d& p : found) EXPECT_LE(nearest(moved, p), 1e-8) << c.name << " found " << p.x << "," << p.y;
    for (const AcGePoint2d& e : moved) EXPECT_LE(nearest(found, e), 1e-8) << c.name << " expected " << e.x << "," << e.y;
  }
}

TEST(GeIntersect, CurveWithItself) {
  AcGeNurbCurve2d eight = gefix::FigureEight();
  std::unique_ptr<AcGeEntity2d> copy(eight.copy());
  // The curve is intersected once with the very same object and once with an equal copy, so the
  // answer may not depend on the two addresses being the same.
  for (const AcGeCurve2d* other : {static_cast<const AcGeCurve2d*>(&eight),
                                   static_cast<const AcGeCurve2d*>(copy.get())}) {
    AcGeCurveCurveInt2d self(eight, *other);
    // The curve overlaps itself everywhere and also closes at its seam, but only the true crossing
    // counts. It is reported once, smaller parameter first, and not again as (7, 3).
    ASSERT_EQ(self.numIntPoints(), 1);
    double t1, t2;
    self.getIntParams(0, t1, t2);
    EXPECT_NEAR(t1, 3, 1e-9);
    EXPECT_NEAR(t2, 7, 1e-9);
    EXPECT_LT(self.intPoint(0).distanceTo(AcGePoint2d::kOrigin), 1e-12);
  }
  // An open curve with a loop: x(t) = t^2 - 1, y(t) = t^3 - t crosses
  // itself at the origin (t = -1 and t = 1), as a cubic Bezier over [-1.5, 1.5].
  AcGeNurbCurve2d alpha(3, gefix::Knots({-1.5, -1.5, -1.5, -1.5, 1.5, 1.5, 1.5, 1.5}),
                        gefix::Points({{1.25, -1.875}, {-1.75, 3.875}, {-1.75, -3.875}, {1.25, 1.875}}));
  // The control points follow from the end values and slopes: at t = -1.5 the curve is at (1.25,
  // -1.875) with derivative (-3, 5.75), and a third of the range is 1, so the second point is
  // (-1.75, 3.875). The other end mirrors this in y.
  AcGeCurveCurveInt2d loop(alpha, alpha);
  ASSERT_EQ(loop.numIntPoints(), 1);
  double t1, t2;
  loop.getIntParams(0, t1, t2);
  EXPECT_NEAR(t1, -1, 1e-12);
  EXPECT_NEAR(t2, 1, 1e-12);
  // Curves that do not cross themselves give nothing, closed ones included.
  for (const gefix::NamedCurve& nc : gefix::Zoo()) {
    // This is the figure eight, which does cross itself. The comparison is with the whole name, so
    // "periodic nurbs full" is still tested.
    if (nc.name == "periodic nurbs") continue;
    EXPECT_EQ(AcGeCurveCurveInt2d(*nc.curve, *nc.curve).numIntPoints(), 0) << nc.name;
  }
}

TEST(GeIntersect, IndexOutsideTheResultIsAnError) {
  AcGeCurveCurveInt2d none(*Seg(0, 0, 1, 0), *Seg(0, 1, 1, 1));
  EXPECT_EQ(none.numIntPoints(), 0);
  double a, b;
  // With no points even index 0 is past the end; the next line tries the other side, below zero.
  EXPECT_THROW(none.intPoint(0), std::out_of_range);
  EXPECT_THROW(none.getIntParams(-1, a, b), std::out_of_range);
}

// The closest pair of two curves against dense sampling of both.
TEST(GeIntersect, ClosestPointsOfTwoCurves) {
  struct Pair {
    const char* name;
    Curve a, b;
  } pairs[] = {
      {"line near circle", Seg(-2, 1.3, 2, 1.4), Circle(0, 0, 1)},
      {"circle near circle", Circle(0, 0, 1), Circle(3.5, 0.5, 2)},
      {"ellipse near wiggly", Ellipse(4, 6, 3, 1), std::make_shared<AcGeNurbCurve2d>(gefix::Wiggly())},
      {"ellipse near line", Ellipse(0, 0, 5, 1, 0.2, 2.5), Seg(-4, 3, 6, 2.5)},
      {"nurbs near nurbs", NurbsHalfCircle(0, 0, 1), NurbsHalfCircle(0.5, 2.2, 1, true)},
  };
  for (const Pair& p : pairs) {
    AcGePoint2d onB;
    // The return value lies on the curve the method is called on, and onB receives the partner
    // point on the argument.
    AcGePoint2d onA = p.a->closestPointTo(*p.b, onB);
    EXPECT_TRUE(p.a->isOn(onA) && p.b->isOn(onB)) << p.name;
    // Samples lie on the curves, so their smallest distance can't be less than the true one and
    // bounds the answer from above. The isOn checks guard the other side, since a pair off the
    // curves could be too close. The grid has 1501 by 1501 pairs for each case.
    double best = 1e300;
    AcGeInterval ia = gefix::IntervalOf(*p.a);
    for (int i = 0; i <= 1500; ++i)
      best = std::min(best, gefix::BruteDistance(*p.b, p.a->evalPoint(ia.lowerBound() + ia.length() * i / 1500), 1500));
    EXPECT_LE(onA.distanceTo(onB), best + 1e-9) << p.name;
    EXPECT_GT(onA.distanceTo(onB), 0.0) << p.name;
    EXPECT_NEAR(p.a->distanceTo(*p.b), onA.distanceTo(onB), 1e-15) << p.name;
  }
  // Crossing curves are at distance 0.
  AcGePoint2d onB;
  AcGePoint2d onA = Seg(0, 0, 4, 4)->closestPointTo(*Circle(0, 0, 2), onB);
  EXPECT_LT(onA.distanceTo(onB), 1e-12);
}

// Several threads evaluate and intersect the same curves at once and get
// the answers of a single thread.
TEST(GeIntersect, ConcurrentUseGivesTheSameAnswers) {
  std::vector<Case> cases = Cases();
  // Appends its numbers in a fixed order, two parameters for each intersection and then three
  // further values for each case, so that two runs can be compared element by element. Cases
  // without intersections still contribute their three values.
  auto run = [&cases](std::vector<double>& out) {
    for (const Case& c : cases) {
      AcGeCurveCurveInt2d cci(*c.c1, *c.c2);
      for (int k = 0; k < cci.numIntPoints(); ++k) {
        double a, b;
        cci.getIntParams(k, a, b);
        out.push_back(a);
        out.push_back(b);
      }
      AcGeInterval iv = gefix::IntervalOf(*c.c1);
      out.push_back(c.c1->length(iv.lowerBound(), iv.upperBound()));
      out.push_back(c.c2->closestPointTo(c.c1->evalPoint(iv.lowerBound())).x);
      out.push_back(c.c2->paramOf(c.c1->endPoint()));
    }
  };
  std::vector<double> reference;
  run(reference);
  // Sized before any thread starts and not resized afterwards, so the references held by the
  // threads stay valid. Each thread writes to its own vector and shares only the curves.
  std::vector<std::vector<double>> results(6);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&run, &r] { run(r); });
  // Every thread has to be joined before the results are read, and before the vector goes away,
  // because destroying a joinable std::thread ends the program.
  for (std::thread& t : threads) t.join();
  // Compared exactly, without a tolerance: the same calculation on the same curves must give equal
  // doubles in every thread.
  for (const auto& r : results) EXPECT_EQ(r, reference);
}

}  // namespace
