// Access of the library's own algorithms to a curve's evaluator.
#pragma once

#include <arx/ge_curve2d.h>
#include <arx/ge_curve3d.h>

#include <memory>

#include "ge_core.h"

namespace acge {

struct CurveAccess {
  static Eval<2> eval(const AcGeCurve2d& c) {
    Eval<2> e;
    c.getEval(e);
    return e;
  }
  static AcGeCurve2d* piece(const AcGeCurve2d& c, double lo, double hi) { return c.piece(lo, hi); }
  static Eval<3> eval(const AcGeCurve3d& c) {
    Eval<3> e;
    c.getEval(e);
    return e;
  }
  static AcGeCurve3d* piece(const AcGeCurve3d& c, double lo, double hi) { return c.piece(lo, hi); }
};

// A parameter range's tolerance for "at an end": relative to the size of
// the parameter values.
inline double ParamEps(double lo, double hi) {
  return 1e-12 * std::max({1.0, std::fabs(lo), std::fabs(hi)});
}

// Angles in [0, 2 pi): counter-clockwise of (x, y).
inline double FullAngle(double y, double x) {
  double a = std::atan2(y, x);
  if (a < 0.0) a += kTwoPi;
  if (!(a < kTwoPi)) a = 0.0;
  return a + 0.0;
}

// An end angle below the start is taken whole turns further.
inline double EndAfterStart(double start, double end) {
  if (!(end < start) || !std::isfinite(start) || !std::isfinite(end)) return end;
  double turns = std::ceil((start - end) / kTwoPi);
  double e = end + turns * kTwoPi;
  if (e < start) e += kTwoPi;
  return e;
}

// A range an arc or ellipse can take: finite and at most one turn.
inline bool FitsOneTurn(const AcGeInterval& interval) {
  double lo = interval.lowerBound(), hi = interval.upperBound();
  return std::isfinite(lo) && std::isfinite(hi) && hi - lo <= kTwoPi + ParamEps(lo, hi) * 8.0;
}

// A sweep of a full turn, to rounding.
inline bool IsFullTurn(double start, double end) { return end - start >= kTwoPi * (1.0 - 1e-15); }

// Where a split at param falls: 0 below or at the start, 2 at or past the
// end, 1 inside.
inline int SplitSide(double lo, double hi, double param) {
  double eps = ParamEps(lo, hi);
  if (param <= lo + eps) return 0;
  if (param >= hi - eps) return 2;
  return 1;
}

// The on-curve test shared by the plane and space curves: the distance of
// the closest point within the tolerance and rounding slack.
template <int D>
bool OnCurve(const Eval<D>& e, const Vec<D>& q, double tol, double& param) {
  double t = ParamOf(e, q, tol);
  double d = Dist(e.point(t), q);
  double slack = Slack(std::max(MaxAbs(q), e.magnitude()));
  if (!(d <= tol + slack)) return false;
  param = t;
  return true;
}

template <int D>
bool EndsMeet(const Eval<D>& e, double tol) {
  Vec<D> a = e.point(e.lo), b = e.point(e.hi);
  return Dist(a, b) <= tol + Slack(std::max(MaxAbs(a), MaxAbs(b)));
}

// The point at param and its derivatives 1 .. numDeriv.
template <int D, class Array>
Vec<D> PointAndDerivs(const Eval<D>& e, double param, int numDeriv, Array& derivs) {
  Vec<D> p, d1, d2;
  e.eval(param, p, &d1, &d2);
  derivs.removeAll();
  for (int i = 1; i <= numDeriv; ++i) derivs.append(ToVector(i == 1 ? d1 : i == 2 ? d2 : Zero<D>()));
  return p;
}

// The linear part of m applied to v.
template <class Matrix, class Vector>
Vector Linear(const Matrix& m, const Vector& v) {
  Vector r = v;
  return r.transformBy(m);
}

// The frame of an elliptical arc: centre, unit axes, radii and parameter
// range, as the plane and space ellipses hold it.
template <class Point, class Vector>
struct EllipseFrame {
  Point& center;
  Vector& major;
  Vector& minor;
  double& majorRadius;
  double& minorRadius;
  double& start;
  double& end;
};

// Maps the frame by m. A map that keeps angles keeps the parameters; any
// other gives the principal axes of the image, with the parameters shifted
// by their phase. An image whose minor radius is not above flatMinor gets
// the minor axis flatAxis() instead of a direction rounding would make up.
template <class Point, class Vector, class Matrix, class FlatAxis>
void TransformEllipse(const Matrix& m, const EllipseFrame<Point, Vector>& f, double flatMinor, FlatAxis flatAxis) {
  Vector u = Linear(m, f.major * f.majorRadius), v = Linear(m, f.minor * f.minorRadius);
  f.center.transformBy(m);
  if (m.isUniScaledOrtho()) {
    f.majorRadius = u.length();
    f.minorRadius = v.length();
    if (f.majorRadius > 0.0) f.major = u / f.majorRadius;
    if (f.minorRadius > 0.0) f.minor = v / f.minorRadius;
    return;
  }
  decltype(ToV(u)) A, B;
  double phase;
  PrincipalAxes(ToV(u), ToV(v), A, B, phase);
  f.majorRadius = Norm(A);
  f.minorRadius = Norm(B);
  if (f.majorRadius > 0.0) f.major = ToVector(A) / f.majorRadius;
  if (f.minorRadius > flatMinor * f.majorRadius)
    f.minor = ToVector(B) / f.minorRadius;
  else
    f.minor = flatAxis();
  f.start -= phase;
  f.end -= phase;
}

// The two pieces of a curve split at param.
template <class Curve>
void SplitCurve(const Curve& c, double param, Curve*& piece1, Curve*& piece2) {
  piece1 = piece2 = nullptr;
  auto e = CurveAccess::eval(c);
  if (!std::isfinite(param)) return;
  switch (SplitSide(e.lo, e.hi, param)) {
    case 0:
      piece2 = CurveAccess::piece(c, e.lo, e.hi);
      break;
    case 2:
      piece1 = CurveAccess::piece(c, e.lo, e.hi);
      break;
    default: {
      // The first piece is handed out only once the second exists, so that
      // running out of memory for the second loses nothing.
      std::unique_ptr<Curve> first(CurveAccess::piece(c, e.lo, param));
      piece2 = CurveAccess::piece(c, param, e.hi);
      piece1 = first.release();
    }
  }
}

// numSample points at equal parameter steps over the interval.
template <int D, class Array>
void EvenSamples(const Eval<D>& e, int numSample, Array& points) {
  points.removeAll();
  for (int i = 0; i < numSample; ++i) {
    double t = (i + 1 == numSample && i > 0) ? e.hi : e.lo + (e.hi - e.lo) * i / std::max(1, numSample - 1);
    points.append(ToPoint(e.point(t)));
  }
}

}  // namespace acge
