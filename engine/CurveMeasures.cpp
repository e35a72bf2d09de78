#include "engine/CurveMeasures.h"

#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/special_functions/ellint_2.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A span's estimate is taken when the coarse and the fine rule agree to this
// share of the integral of the integrand's magnitude over the span; the
// fine rule is then far closer still.
constexpr double kQuadratureAgreement = 1e-13;
// The rounding of a curve's point or derivative, in units of the last place
// of its coordinates, that the quadrature takes for noise.
constexpr double kRoundingUlps = 16.0;
// Halvings of a span at most: enough for a cusp (a speed falling to zero)
// to be measured to well below any tolerance, few enough that a hostile
// curve is measured quickly.
constexpr int kMaxHalvings = 12;
// The highest degree whose polynomial area term (of degree 2p - 1) the
// 7-point rule integrates exactly; up to degree 15 the 15-point rule does.
constexpr int kSevenPointDegree = 7;

double Cross(const AcGeVector2d& a, const AcGeVector2d& b) { return a.x * b.y - a.y * b.x; }

// ---- circular and elliptical arcs: c + u cos t + v sin t ----

struct Conic {
  AcGePoint2d c;
  AcGeVector2d u, v;
};

double ConicAreaTerm(const Conic& k, double t1, double t2, const AcGePoint2d& origin) {
  const AcGeVector2d d = k.c - origin;
  // The differences of cosines and sines as products, so that a short arc
  // keeps its digits.
  const double half = 0.5 * (t2 - t1), mid = 0.5 * (t1 + t2);
  const double dCos = -2.0 * std::sin(mid) * std::sin(half);
  const double dSin = 2.0 * std::cos(mid) * std::sin(half);
  return 0.5 * (Cross(d, k.u) * dCos + Cross(d, k.v) * dSin + Cross(k.u, k.v) * (t2 - t1));
}

double ConicArcLength(const Conic& k, double t1, double t2) {
  if (t2 < t1) std::swap(t1, t2);
  const double uu = k.u.dotProduct(k.u), vv = k.v.dotProduct(k.v), uv = k.u.dotProduct(k.v);
  if (uu == vv && uv == 0.0) return std::sqrt(uu) * (t2 - t1);
  // The principal semi-axes A >= B: with s = t - phase the curve is
  // c + A cos s + B sin s, A perpendicular to B.
  double phase = 0.5 * std::atan2(2.0 * uv, uu - vv);
  AcGeVector2d A = k.u * std::cos(phase) + k.v * std::sin(phase);
  AcGeVector2d B = k.v * std::cos(phase) - k.u * std::sin(phase);
  if (B.lengthSqrd() > A.lengthSqrd()) {
    const AcGeVector2d t = A;
    A = B;
    B = -t;
    phase += 0.5 * kPi;
  }
  const double a = A.length(), b = B.length();
  if (!(a > 0.0)) return 0.0;
  const double ratio = b / a;
  // The speed is a sqrt(1 - k^2 sin^2 theta) with theta = s - pi / 2, so the
  // length is a difference of incomplete elliptic integrals of the second
  // kind.
  const double modulus = std::sqrt(std::max(0.0, 1.0 - ratio * ratio));
  const double shift = phase + 0.5 * kPi;
  try {
    return a * (boost::math::ellint_2(modulus, t2 - shift) - boost::math::ellint_2(modulus, t1 - shift));
  } catch (const std::exception&) {
    return kNaN;
  }
}

// ---- NURBS curves, span by span ----

// The curve's point and first derivative at a parameter, into reused
// storage.
class CurveEvaluator {
 public:
  explicit CurveEvaluator(const AcGeCurve2d& curve) : m_Curve(curve) {}
  void At(double t, AcGePoint2d& point, AcGeVector2d& derivative) {
    point = m_Curve.evalPoint(t, 1, m_Derivs);
    derivative = m_Derivs.isEmpty() ? AcGeVector2d(0.0, 0.0) : m_Derivs[0];
  }

 private:
  const AcGeCurve2d& m_Curve;
  AcGeVector2dArray m_Derivs;
};

// The integral of f over [a, b] by the 10- and the 20-point Gauss rules,
// halving where they differ by more than the agreement allows; the fine
// rule's value is kept. `noise` is what the rounding of f alone makes of
// the integral over [a, b] (a curve far from the origin is evaluated to
// fewer digits): no halving can bring the rules closer than that.
template <class F>
double AdaptiveGauss(F& f, double a, double b, double noise, int halvings) {
  using boost::math::quadrature::gauss;
  double magnitude = 0.0;
  const double coarse = gauss<double, 10>::integrate(f, a, b);
  const double fine = gauss<double, 20>::integrate(f, a, b, &magnitude);
  if (!std::isfinite(fine)) return kNaN;
  const double difference = std::fabs(fine - coarse);
  if (difference <= kQuadratureAgreement * magnitude || difference <= noise || halvings == 0) return fine;
  const double m = 0.5 * (a + b);
  return AdaptiveGauss(f, a, m, 0.5 * noise, halvings - 1) + AdaptiveGauss(f, m, b, 0.5 * noise, halvings - 1);
}

// The rounding a double carries at the size of the coordinates of the
// span's ends and middle, times the scale the integrand multiplies it by.
double RoundingNoise(const AcGeCurve2d& curve, double a, double b, double scale) {
  double size = 0.0;
  for (double t : {a, 0.5 * (a + b), b}) {
    const AcGePoint2d p = curve.evalPoint(t);
    size = std::max({size, std::fabs(p.x), std::fabs(p.y)});
  }
  return kRoundingUlps * std::numeric_limits<double>::epsilon() * size * scale;
}

// The parameters where the curve's polynomial pieces meet, inside (lo, hi),
// with lo and hi, ascending. The knots are found from lo by bisection: a
// curve of many spans is measured in as many short pieces.
std::vector<double> SpanBreaks(const AcGeNurbCurve2d& curve, double lo, double hi) {
  std::vector<double> breaks{lo};
  const AcGeKnotVector& knots = curve.knots();
  const double* first = knots.asArrayPtr();
  const double* last = first + knots.length();
  for (const double* k = std::upper_bound(first, last, lo); k != last && *k < hi; ++k)
    if (*k > breaks.back()) breaks.push_back(*k);
  breaks.push_back(hi);
  return breaks;
}

// A curve whose weights are all equal is a polynomial in every span.
bool IsPolynomial(const AcGeNurbCurve2d& curve) {
  if (!curve.isRational()) return true;
  for (int i = 1; i < curve.numControlPoints(); ++i)
    if (curve.weightAt(i) != curve.weightAt(0)) return false;
  return true;
}

double NurbsAreaTerm(const AcGeNurbCurve2d& curve, double lo, double hi, const AcGePoint2d& origin) {
  CurveEvaluator evaluator(curve);
  auto term = [&evaluator, &origin](double t) {
    AcGePoint2d p;
    AcGeVector2d d;
    evaluator.At(t, p, d);
    return 0.5 * ((p.x - origin.x) * d.y - (p.y - origin.y) * d.x);
  };
  const bool polynomial = IsPolynomial(curve);
  const bool sevenPoints = curve.degree() <= kSevenPointDegree;
  const std::vector<double> breaks = SpanBreaks(curve, lo, hi);
  double sum = 0.0;
  for (size_t i = 0; i + 1 < breaks.size(); ++i) {
    const double a = breaks[i], b = breaks[i + 1];
    using boost::math::quadrature::gauss;
    if (!polynomial) {
      // The term's rounding: that of the point times the speed and that of
      // the derivative times the distance from the origin.
      const AcGePoint2d pa = curve.evalPoint(a), pb = curve.evalPoint(b);
      const double reach = std::max(pa.distanceTo(origin), pb.distanceTo(origin)) + pa.distanceTo(pb);
      sum += AdaptiveGauss(term, a, b, RoundingNoise(curve, a, b, reach), kMaxHalvings);
    }
    else if (sevenPoints)
      sum += gauss<double, 7>::integrate(term, a, b);
    else
      sum += gauss<double, 15>::integrate(term, a, b);
  }
  return sum;
}

double NurbsArcLength(const AcGeNurbCurve2d& curve, double lo, double hi) {
  CurveEvaluator evaluator(curve);
  auto speed = [&evaluator](double t) {
    AcGePoint2d p;
    AcGeVector2d d;
    evaluator.At(t, p, d);
    return d.length();
  };
  const std::vector<double> breaks = SpanBreaks(curve, lo, hi);
  double sum = 0.0;
  for (size_t i = 0; i + 1 < breaks.size(); ++i)
    sum += AdaptiveGauss(speed, breaks[i], breaks[i + 1], RoundingNoise(curve, breaks[i], breaks[i + 1], 1.0),
                         kMaxHalvings);
  return sum;
}

bool ConicOf(const AcGeCurve2d& curve, Conic& k) {
  if (curve.isKindOf(AcGe::kCircArc2d)) {
    const auto& arc = static_cast<const AcGeCircArc2d&>(curve);
    AcGeVector2d perp = arc.refVec().perpVector();
    if (arc.isClockWise()) perp.negate();
    k = Conic{arc.center(), arc.refVec() * arc.radius(), perp * arc.radius()};
    return true;
  }
  if (curve.isKindOf(AcGe::kEllipArc2d)) {
    const auto& arc = static_cast<const AcGeEllipArc2d&>(curve);
    k = Conic{arc.center(), arc.majorAxis() * arc.majorRadius(), arc.minorAxis() * arc.minorRadius()};
    return true;
  }
  return false;
}

}  // namespace

double CurveAreaTerm(const AcGeCurve2d& curve, double from, double to, const AcGePoint2d& origin) {
  if (!std::isfinite(from) || !std::isfinite(to)) return kNaN;
  if (from == to) return 0.0;
  double term = kNaN;
  Conic conic;
  if (curve.isKindOf(AcGe::kLineSeg2d)) {
    term = SegmentAreaTerm(curve.evalPoint(from), curve.evalPoint(to), origin);
  } else if (ConicOf(curve, conic)) {
    term = ConicAreaTerm(conic, from, to, origin);
  } else if (curve.isKindOf(AcGe::kNurbCurve2d)) {
    const auto& nurbs = static_cast<const AcGeNurbCurve2d&>(curve);
    term = from < to ? NurbsAreaTerm(nurbs, from, to, origin) : -NurbsAreaTerm(nurbs, to, from, origin);
  }
  return std::isfinite(term) ? term : kNaN;
}

double CurveArcLength(const AcGeCurve2d& curve, double from, double to) {
  if (!std::isfinite(from) || !std::isfinite(to)) return kNaN;
  if (from == to) return 0.0;
  if (to < from) std::swap(from, to);
  double length = kNaN;
  Conic conic;
  if (curve.isKindOf(AcGe::kLineSeg2d)) {
    length = curve.evalPoint(from).distanceTo(curve.evalPoint(to));
  } else if (ConicOf(curve, conic)) {
    length = ConicArcLength(conic, from, to);
  } else if (curve.isKindOf(AcGe::kNurbCurve2d)) {
    length = NurbsArcLength(static_cast<const AcGeNurbCurve2d&>(curve), from, to);
  }
  return std::isfinite(length) ? length : kNaN;
}
