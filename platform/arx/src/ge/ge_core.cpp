// Arc lengths: elliptic integrals for ellipses, adaptive Gauss-Legendre
// quadrature for NURBS spans.
#include "ge_core.h"

#include <boost/math/special_functions/ellint_2.hpp>

namespace acge {

double EllipseArcLength(double a, double b, double t0, double t1) {
  if (!(a > 0.0)) return 0.0;
  if (!(b > 0.0)) {
    // A flat ellipse: the segment |a cos t| traversed back and forth.
    auto primitive = [a](double t) {
      // Integral of a |sin s| ds from 0 to t.
      double k = std::floor(t / kPi);
      double r = t - k * kPi;
      return a * (2.0 * k + (1.0 - std::cos(r)));
    };
    return primitive(t1) - primitive(t0);
  }
  double k = std::sqrt(std::max(0.0, 1.0 - (b * b) / (a * a)));
  // E(phi) = 2 m E(k) + E(phi - m pi) with the incomplete integral taken
  // only on [-pi/2, pi/2], where the library needs no range reduction.
  const double complete = boost::math::ellint_2(k);
  auto incomplete = [&](double phi) {
    double m = std::round(phi / kPi);
    double r = phi - m * kPi;
    r = std::min(std::max(r, -0.5 * kPi), 0.5 * kPi);
    return 2.0 * m * complete + boost::math::ellint_2(k, r);
  };
  double len = a * (incomplete(t1 - 0.5 * kPi) - incomplete(t0 - 0.5 * kPi));
  return len;
}

namespace {

// 10-point Gauss-Legendre nodes and weights on [-1, 1].
constexpr double kNodes[5] = {0.1488743389816312108848260, 0.4333953941292471907992659,
                              0.6794095682990244062343274, 0.8650633666889845107320967,
                              0.9739065285171717200779640};
constexpr double kWeights[5] = {0.2955242247147528701738930, 0.2692667193099963550912269,
                                0.2190863625159820439955349, 0.1494513491505805931457763,
                                0.0666713443086881375935688};

template <int D>
double GL10(const Eval<D>& e, double a, double b) {
  double m = 0.5 * (a + b), h = 0.5 * (b - a), s = 0.0;
  for (int i = 0; i < 5; ++i) {
    double dx = h * kNodes[i];
    s += kWeights[i] * (Speed(e, m - dx) + Speed(e, m + dx));
  }
  return s * h;
}

// The adaptive rule stops halving at this depth, or after this many
// halvings of one length, so that a curve whose speed is rounding noise
// (all control points in one place) ends.
constexpr int kMaxLengthDepth = 40;
constexpr int kLengthHalvings = 512;
// A length is computed to this fraction of itself (or the caller's
// tolerance when that is finer), never finer than kLengthFloor of it.
constexpr double kLengthAccuracy = 1e-11;
constexpr double kLengthFloor = 1e-15;

// Halves [a, b] until the two halves agree with the whole within tolAbs
// (or rounding); budget bounds the number of halvings.
template <int D>
double Adapt(const Eval<D>& e, double a, double b, double whole, double tolAbs, int depth,
             int& budget) {
  double m = 0.5 * (a + b);
  double left = GL10(e, a, m), right = GL10(e, m, b);
  double both = left + right;
  // A speed that is no finite number (coordinates whose squares overflow)
  // stays so however fine the halving.
  if (!std::isfinite(both) || depth >= kMaxLengthDepth || --budget <= 0 ||
      std::fabs(both - whole) <= std::max(tolAbs, 64 * kEps * std::fabs(both)))
    return both;
  return Adapt(e, a, m, left, 0.5 * tolAbs, depth + 1, budget) +
         Adapt(e, m, b, right, 0.5 * tolAbs, depth + 1, budget);
}

template <int D>
double GaussLegendreLength(const Eval<D>& e, double a, double b, double tol) {
  double whole = GL10(e, a, b);
  if (!std::isfinite(whole)) return whole;
  double target = std::max(std::min(tol, kLengthAccuracy * whole), kLengthFloor * whole);
  if (!(target > 0.0)) return whole;
  int budget = kLengthHalvings;
  return Adapt(e, a, b, whole, target, 0, budget);
}

}  // namespace

double GaussLegendreLength2(const Eval<2>& e, double a, double b, double tol) {
  return GaussLegendreLength(e, a, b, tol);
}

double GaussLegendreLength3(const Eval<3>& e, double a, double b, double tol) {
  return GaussLegendreLength(e, a, b, tol);
}

}  // namespace acge
