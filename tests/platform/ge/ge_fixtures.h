// Curves shared by the geometry tests.
#pragma once

#include <arx/ge.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace gefix {

constexpr double kPi = 3.14159265358979323846;

inline AcGeKnotVector Knots(std::initializer_list<double> k) {
  std::vector<double> v(k);
  return AcGeKnotVector(static_cast<int>(v.size()), v.data());
}

inline AcGePoint2dArray Points(std::initializer_list<AcGePoint2d> pts) {
  AcGePoint2dArray a;
  for (const AcGePoint2d& p : pts) a.append(p);
  return a;
}

inline AcGeDoubleArray Doubles(std::initializer_list<double> d) {
  AcGeDoubleArray a;
  for (double x : d) a.append(x);
  return a;
}

// A clamped cubic that swings up and down five times.
inline AcGeNurbCurve2d Wiggly() {
  AcGePoint2dArray pts;
  for (int i = 0; i < 12; ++i) pts.append(AcGePoint2d(i, (i % 2 ? 2.0 : -1.5) + 0.1 * i));
  std::vector<double> k = {0, 0, 0, 0};
  for (int i = 1; i <= 8; ++i) k.push_back(i);
  for (int i = 0; i < 4; ++i) k.push_back(9);
  return AcGeNurbCurve2d(3, AcGeKnotVector(static_cast<int>(k.size()), k.data()), pts);
}

// The unit circle's upper half as a rational quadratic (two quarter spans).
inline AcGeNurbCurve2d RationalHalfCircle(double r = 1.0) {
  const double w = std::sqrt(0.5);
  return AcGeNurbCurve2d(
      2, Knots({0, 0, 0, 1, 1, 2, 2, 2}),
      Points({{r, 0}, {r, r}, {0, r}, {-r, r}, {-r, 0}}), Doubles({1, w, 1, w, 1}));
}

// A closed figure eight: a periodic cubic given by its distinct control
// points, crossing itself once at the origin (at the knots 3 and 7).
inline AcGeNurbCurve2d FigureEight() {
  AcGePoint2dArray pts = Points({{0, 0}, {2, 1.5}, {4, 0}, {2, -1.5}, {0, 0}, {-2, 1.5},
                                 {-4, 0}, {-2, -1.5}});
  return AcGeNurbCurve2d(3, Knots({0, 1, 2, 3, 4, 5, 6, 7, 8}), pts, true);
}

// A periodic cubic through the same distinct points, given the full way
// (the first three points repeated, uniform knots).
inline AcGeNurbCurve2d PeriodicFull() {
  AcGePoint2dArray pts = Points({{0, 0}, {3, -1}, {5, 2}, {2, 4}, {-1, 2}, {0, 0}, {3, -1}, {5, 2}});
  std::vector<double> k;
  for (int i = -3; i <= 8; ++i) k.push_back(i);
  return AcGeNurbCurve2d(3, AcGeKnotVector(static_cast<int>(k.size()), k.data()), pts, true);
}

struct NamedCurve {
  std::string name;
  std::shared_ptr<AcGeCurve2d> curve;
};

// One of each kind and parameterisation the library supports.
inline std::vector<NamedCurve> Zoo() {
  std::vector<NamedCurve> z;
  auto add = [&](const char* n, AcGeCurve2d* c) { z.push_back({n, std::shared_ptr<AcGeCurve2d>(c)}); };
  add("line", new AcGeLineSeg2d(AcGePoint2d(-3, 1), AcGePoint2d(7, 4)));
  add("arc ccw past 2pi", new AcGeCircArc2d(AcGePoint2d(1, 2), 3, 5.5, 1.0));
  add("arc clockwise", new AcGeCircArc2d(AcGePoint2d(-2, 0), 1.5, 0.3, 2.9, AcGeVector2d(0, 1), true));
  add("circle", new AcGeCircArc2d(AcGePoint2d(4, 4), 2));
  add("ellipse arc", new AcGeEllipArc2d(AcGePoint2d(1, 1), AcGeVector2d(1, 1), AcGeVector2d(-1, 1), 6,
                                        2, 0.4, 4.0));
  add("mirrored ellipse", new AcGeEllipArc2d(AcGePoint2d(0, 0), AcGeVector2d(1, 0),
                                             AcGeVector2d(0, -1), 4, 1, 0.0, 2 * kPi));
  add("wiggly nurbs", new AcGeNurbCurve2d(Wiggly()));
  add("rational nurbs", new AcGeNurbCurve2d(RationalHalfCircle(2.5)));
  add("periodic nurbs", new AcGeNurbCurve2d(FigureEight()));
  add("periodic nurbs full", new AcGeNurbCurve2d(PeriodicFull()));
  return z;
}

inline AcGeInterval IntervalOf(const AcGeCurve2d& c) {
  AcGeInterval i;
  c.getInterval(i);
  return i;
}

// The smallest distance from q to n + 1 evenly spaced samples.
inline double BruteDistance(const AcGeCurve2d& c, const AcGePoint2d& q, int n, double* param = nullptr) {
  AcGeInterval iv = IntervalOf(c);
  double best = 1e300;
  for (int i = 0; i <= n; ++i) {
    double t = iv.lowerBound() + iv.length() * i / n;
    double d = c.evalPoint(t).distanceTo(q);
    if (d < best) {
      best = d;
      if (param) *param = t;
    }
  }
  return best;
}

}  // namespace gefix
