// Throughput of curve-curve intersection and of the closest point on a
// NURBS curve, for the geometry library and, on the same pairs, for
// OpenCASCADE's intersector and projector. Prints operations per second
// (the best of several rounds taken in turn) and the ratio; the
// closed-form pairs should be at least 5 times faster, the NURBS pairs no
// slower. Then the longest single calls on hostile curves (overflowing
// control points, long curves side by side a hair apart, a long curve
// crossing itself, high degrees, a small spline far out), each of which
// must end well within the second that Escape may take: the goal is
// 250 ms.
#include <arx/ge.h>

#include <GCE2d_MakeArcOfCircle.hxx>
#include <GCE2d_MakeArcOfEllipse.hxx>
#include <GCE2d_MakeSegment.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2dAPI_ProjectPointOnCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gp_Ax2d.hxx>
#include <gp_Circ2d.hxx>
#include <gp_Elips2d.hxx>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 1e-10;

// Both forms of one curve.
struct Pair2 {
  std::shared_ptr<AcGeCurve2d> ours;
  Handle(Geom2d_Curve) occt;
};

Pair2 Segment(double x0, double y0, double x1, double y1) {
  return {std::make_shared<AcGeLineSeg2d>(AcGePoint2d(x0, y0), AcGePoint2d(x1, y1)),
          Handle(Geom2d_Curve)(GCE2d_MakeSegment(gp_Pnt2d(x0, y0), gp_Pnt2d(x1, y1)).Value())};
}

Pair2 CircleArc(double cx, double cy, double r, double a0, double a1) {
  gp_Circ2d c(gp_Ax2d(gp_Pnt2d(cx, cy), gp_Dir2d(1, 0)), r);
  return {std::make_shared<AcGeCircArc2d>(AcGePoint2d(cx, cy), r, a0, a1),
          Handle(Geom2d_Curve)(GCE2d_MakeArcOfCircle(c, a0, a1, Standard_True).Value())};
}

Pair2 EllipseArc(double cx, double cy, double a, double b, double t0, double t1) {
  gp_Elips2d e(gp_Ax2d(gp_Pnt2d(cx, cy), gp_Dir2d(1, 0)), a, b);
  return {std::make_shared<AcGeEllipArc2d>(AcGePoint2d(cx, cy), AcGeVector2d(1, 0),
                                           AcGeVector2d(0, 1), a, b, t0, t1),
          Handle(Geom2d_Curve)(GCE2d_MakeArcOfEllipse(e, t0, t1, Standard_True).Value())};
}

// A clamped cubic through a zig-zag of control points, turned by angle.
Pair2 Wiggle(double angle, double dy) {
  const int n = 12, p = 3;
  std::vector<AcGePoint2d> pts;
  for (int i = 0; i < n; ++i) {
    double x = i - 5.5, y = (i % 2 ? 2.0 : -1.5) + dy;
    pts.emplace_back(x * std::cos(angle) - y * std::sin(angle), x * std::sin(angle) + y * std::cos(angle));
  }
  AcGePoint2dArray cp;
  TColgp_Array1OfPnt2d poles(1, n);
  for (int i = 0; i < n; ++i) {
    cp.append(pts[i]);
    poles.SetValue(i + 1, gp_Pnt2d(pts[i].x, pts[i].y));
  }
  const int spans = n - p;
  std::vector<double> k;
  TColStd_Array1OfReal knots(1, spans + 1);
  TColStd_Array1OfInteger mults(1, spans + 1);
  for (int i = 0; i <= spans; ++i) {
    knots.SetValue(i + 1, i);
    mults.SetValue(i + 1, (i == 0 || i == spans) ? p + 1 : 1);
    for (int m = 0; m < ((i == 0 || i == spans) ? p + 1 : 1); ++m) k.push_back(i);
  }
  AcGeKnotVector kv(static_cast<int>(k.size()), k.data());
  return {std::make_shared<AcGeNurbCurve2d>(p, kv, cp),
          Handle(Geom2d_Curve)(new Geom2d_BSplineCurve(poles, knots, mults, p))};
}

// A clamped NURBS of the degree through the points, uniform knots.
std::shared_ptr<AcGeNurbCurve2d> Clamped(int degree, const std::vector<AcGePoint2d>& pts) {
  std::vector<double> k(static_cast<size_t>(degree + 1), 0.0);
  const int inner = static_cast<int>(pts.size()) - degree - 1;
  for (int i = 1; i <= inner; ++i) k.push_back(i);
  k.insert(k.end(), static_cast<size_t>(degree + 1), inner + 1.0);
  AcGePoint2dArray cp;
  for (const AcGePoint2d& q : pts) cp.append(q);
  return std::make_shared<AcGeNurbCurve2d>(degree, AcGeKnotVector(static_cast<int>(k.size()), k.data()), cp);
}

// A long wiggle of n control points, moved up by dy.
std::vector<AcGePoint2d> LongWiggle(int n, double dy) {
  std::vector<AcGePoint2d> pts;
  for (int i = 0; i < n; ++i) pts.emplace_back(0.1 * i, std::sin(0.7 * i) + 0.3 * std::sin(2.3 * i) + dy);
  return pts;
}

// The time of one call, in milliseconds: the best of three.
double CallMs(const std::function<int()>& fn) {
  using Clock = std::chrono::steady_clock;
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    auto start = Clock::now();
    volatile int keep = fn();
    (void)keep;
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

// Calls per second of fn over one round of at least 60 ms.
double Round(const std::function<int()>& fn) {
  using Clock = std::chrono::steady_clock;
  long calls = 0;
  int sink = 0;
  auto start = Clock::now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 50; ++i) sink += fn();
    calls += 50;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < 0.06);
  volatile int keep = sink;
  (void)keep;
  return calls / elapsed;
}

// The best rates of two functions over rounds taken in turn, so that a
// busy machine slows both alike and a burst of load is not counted.
void Rates(const std::function<int()>& a, const std::function<int()>& b, double& rateA, double& rateB) {
  rateA = rateB = 0;
  for (int round = 0; round < 7; ++round) {
    rateA = std::max(rateA, Round(a));
    rateB = std::max(rateB, Round(b));
  }
}

struct Row {
  std::string name;
  double target;  // required ratio
  std::function<int()> ours, occt;
};

}  // namespace

int main() {
  Pair2 l1 = Segment(0, 0, 4, 3), l2 = Segment(0, 3, 4, -1);
  Pair2 a1 = CircleArc(1, 1, 2, 0.2, 5.5), a2 = CircleArc(3, 0.5, 1.5, 1.0, 6.0);
  Pair2 e1 = EllipseArc(2, 1.3, 3, 1.2, 0.3, 5.8);
  Pair2 n1 = Wiggle(0.0, 0.0), n2 = Wiggle(0.35, 0.4);
  auto ge = [](const Pair2& a, const Pair2& b) {
    return [&a, &b] { return AcGeCurveCurveInt2d(*a.ours, *b.ours).numIntPoints(); };
  };
  auto oc = [](const Pair2& a, const Pair2& b) {
    return [&a, &b] {
      Geom2dAPI_InterCurveCurve x(a.occt, b.occt, kTol);
      return x.NbPoints();
    };
  };
  std::vector<AcGePoint2d> probes;
  for (int i = 0; i < 16; ++i) probes.emplace_back(-6 + 0.8 * i, 3 * std::sin(1.7 * i));
  size_t probe = 0;
  auto geClosest = [&] {
    const AcGePoint2d& q = probes[probe++ % probes.size()];
    return static_cast<int>(n1.ours->closestPointTo(q).x > -1e300);
  };
  auto ocClosest = [&] {
    const AcGePoint2d& q = probes[probe++ % probes.size()];
    Geom2dAPI_ProjectPointOnCurve proj(gp_Pnt2d(q.x, q.y), n1.occt);
    return static_cast<int>(proj.NbPoints() > 0);
  };
  std::vector<Row> rows = {
      {"line/line", 5, ge(l1, l2), oc(l1, l2)},
      {"line/arc", 5, ge(l1, a1), oc(l1, a1)},
      {"arc/arc", 5, ge(a1, a2), oc(a1, a2)},
      {"arc/ellipse", 0, ge(a1, e1), oc(a1, e1)},
      {"nurbs/nurbs", 1, ge(n1, n2), oc(n1, n2)},
      {"closest on nurbs", 1, geClosest, ocClosest},
  };
  std::printf("%-18s %14s %14s %8s %8s  %s\n", "pair", "ours /s", "occt /s", "ratio", "target",
              "points (ours, occt)");
  bool allMet = true;
  for (const Row& r : rows) {
    int ourResult = r.ours(), occtResult = r.occt();
    double ours, occt;
    Rates(r.ours, r.occt, ours, occt);
    double ratio = ours / occt;
    bool met = ratio >= r.target;
    allMet = allMet && met;
    char target[16] = "-";
    if (r.target > 0) std::snprintf(target, sizeof target, ">= %g", r.target);
    std::printf("%-18s %14.0f %14.0f %8.2f %8s  %d, %d%s\n", r.name.c_str(), ours, occt, ratio,
                target, ourResult, occtResult, met ? "" : "  BELOW TARGET");
  }
  std::printf("%s\n", allMet ? "all targets met" : "some targets not met");

  // Hostile curves: the longest single calls.
  const double kGoalMs = 250;
  auto overflowing = Clamped(3, {{0, 0}, {3, 1e200}, {6, -2}, {9, 0}});
  auto far = Clamped(3, {{1e5, -3e4}, {1e5 + 0.02, -3e4 + 0.02}, {1e5 + 0.04, -3e4 - 0.01}, {1e5 + 0.06, -3e4 + 0.03},
                         {1e5 + 0.08, -3e4}, {1e5 + 0.1, -3e4 + 0.02}, {1e5 + 0.12, -3e4}, {1e5 + 0.14, -3e4 + 0.01},
                         {1e5 + 0.16, -3e4 - 0.02}, {1e5 + 0.2, -3e4}});
  auto wiggle = Clamped(3, LongWiggle(2000, 0.0)), beside = Clamped(3, LongWiggle(2000, 1e-7));
  std::vector<AcGePoint2d> coil;
  for (int i = 0; i < 2000; ++i) coil.emplace_back(0.05 * i + 1.5 * std::cos(0.9 * i), 1.5 * std::sin(0.9 * i));
  auto crossing = Clamped(3, coil);
  std::vector<AcGePoint2d> round25;
  for (int i = 0; i < 60; ++i) round25.emplace_back(10 * std::cos(0.1 * i), 10 * std::sin(0.1 * i));
  auto high = Clamped(25, round25);
  AcGeNurbCurve2d highBeside(*high);
  highBeside.transformBy(AcGeMatrix2d::translation(AcGeVector2d(0, 1e-7)));
  struct Hostile {
    const char* name;
    std::function<int()> call;
  };
  const AcGeLineSeg2d line(AcGePoint2d(-5, -5), AcGePoint2d(12, 12));
  const std::vector<Hostile> hostile = {
      {"overflowing, itself", [&] { return AcGeCurveCurveInt2d(*overflowing, *overflowing).numIntPoints(); }},
      {"overflowing, a line", [&] { return AcGeCurveCurveInt2d(*overflowing, line).numIntPoints(); }},
      {"far spline, length", [&] { return static_cast<int>(far->length(0, 7) > 0); }},
      {"2000 spans 1e-7 apart", [&] { return AcGeCurveCurveInt2d(*wiggle, *beside).numIntPoints(); }},
      {"2000 spans, closest", [&] {
         AcGePoint2d other;
         return static_cast<int>(wiggle->closestPointTo(*beside, other).x > -1e300);
       }},
      {"2000 spans, itself", [&] { return AcGeCurveCurveInt2d(*crossing, *crossing).numIntPoints(); }},
      {"degree 25, 1e-7 apart", [&] { return AcGeCurveCurveInt2d(*high, highBeside).numIntPoints(); }},
  };
  std::printf("\n%-24s %10s %8s  %s\n", "hostile call", "ms", "goal", "points");
  bool hostileMet = true;
  for (const Hostile& h : hostile) {
    const int points = h.call();
    const double ms = CallMs(h.call);
    const bool met = ms <= kGoalMs;
    hostileMet = hostileMet && met;
    std::printf("%-24s %10.2f %8.0f  %d%s\n", h.name, ms, kGoalMs, points, met ? "" : "  ABOVE GOAL");
  }
  std::printf("%s\n", hostileMet ? "every hostile call within its goal" : "some hostile calls above their goal");
  return 0;
}
