// What every plane curve answers through its evaluator.
#include <arx/ge_curve2d.h>

#include "ge_access.h"

using acge::CurveAccess;
using acge::Eval;
using acge::ToPoint;
using acge::ToV;

// The point is worked out again from the curve and the stored parameter at each call. With no
// curve set, the result is the origin rather than a null dereference.
AcGePoint2d AcGePointOnCurve2d::point() const {
  return m_Curve ? m_Curve->evalPoint(m_Param) : AcGePoint2d::kOrigin;
}

void AcGeCurve2d::getInterval(AcGeInterval& interval) const {
  Eval<2> e = CurveAccess::eval(*this);
  interval.set(e.lo, e.hi);
}

// Both end points come from the same evaluator as the interval, so start and end match the bounds
// returned with them.
void AcGeCurve2d::getInterval(AcGeInterval& interval, AcGePoint2d& start, AcGePoint2d& end) const {
  Eval<2> e = CurveAccess::eval(*this);
  interval.set(e.lo, e.hi);
  start = ToPoint(e.point(e.lo));
  end = ToPoint(e.point(e.hi));
}

AcGePoint2d AcGeCurve2d::evalPoint(double param) const {
  return ToPoint(CurveAccess::eval(*this).point(param));
}

AcGePoint2d AcGeCurve2d::evalPoint(double param, int numDeriv, AcGeVector2dArray& derivs) const {
  return ToPoint(acge::PointAndDerivs(CurveAccess::eval(*this), param, numDeriv, derivs));
}

AcGePoint2d AcGeCurve2d::startPoint() const {
  Eval<2> e = CurveAccess::eval(*this);
  return ToPoint(e.point(e.lo));
}

AcGePoint2d AcGeCurve2d::endPoint() const {
  Eval<2> e = CurveAccess::eval(*this);
  return ToPoint(e.point(e.hi));
}

double AcGeCurve2d::length(double fromParam, double toParam, double tol) const {
  // The absolute value keeps the result non-negative when fromParam is greater than toParam.
  return std::fabs(acge::Length(CurveAccess::eval(*this), fromParam, toParam, tol));
}

double AcGeCurve2d::paramAtLength(double datumParam, double len, bool posParamDir,
                                  double tol) const {
  // Direction is folded into the sign of the length: len 5 with posParamDir false is passed on as
  // -5. A negative len therefore reverses whichever direction the flag asks for.
  return acge::ParamAtLength(CurveAccess::eval(*this), datumParam, posParamDir ? len : -len, tol);
}

bool AcGeCurve2d::isOn(const AcGePoint2d& point, const AcGeTol& tol) const {
  // Only a slot for the other overload to write to; the parameter it finds is dropped here.
  double param;
  return isOn(point, param, tol);
}

bool AcGeCurve2d::isOn(const AcGePoint2d& point, double& param, const AcGeTol& tol) const {
  return acge::OnCurve(CurveAccess::eval(*this), ToV(point), tol.equalPoint(), param);
}

double AcGeCurve2d::paramOf(const AcGePoint2d& point, const AcGeTol& tol) const {
  return acge::ParamOf(CurveAccess::eval(*this), ToV(point), tol.equalPoint());
}

// The tolerance is unnamed because it plays no part: the closest parameter is found first, then
// evaluated on the same evaluator.
AcGePoint2d AcGeCurve2d::closestPointTo(const AcGePoint2d& point, const AcGeTol&) const {
  Eval<2> e = CurveAccess::eval(*this);
  return ToPoint(e.point(acge::ClosestParam(e, ToV(point))));
}

void AcGeCurve2d::getClosestPointTo(const AcGePoint2d& point, AcGePointOnCurve2d& pntOnCrv,
                                    const AcGeTol&) const {
  Eval<2> e = CurveAccess::eval(*this);
  // Stores the parameter, not the point, so the point is evaluated only when pntOnCrv.point() is
  // called.
  pntOnCrv.setCurve(*this).setParameter(acge::ClosestParam(e, ToV(point)));
}

double AcGeCurve2d::distanceTo(const AcGePoint2d& point, const AcGeTol& tol) const {
  return closestPointTo(point, tol).distanceTo(point);
}

double AcGeCurve2d::distanceTo(const AcGeCurve2d& other, const AcGeTol& tol) const {
  // Filled by the curve-to-curve overload, which returns the matching point on this curve; the
  // distance is measured between that pair.
  AcGePoint2d onOther;
  AcGePoint2d onThis = closestPointTo(other, onOther, tol);
  return onThis.distanceTo(onOther);
}

bool AcGeCurve2d::isClosed(const AcGeTol& tol) const {
  return acge::EndsMeet(CurveAccess::eval(*this), tol.equalPoint());
}

void AcGeCurve2d::getSplitCurves(double param, AcGeCurve2d*& piece1, AcGeCurve2d*& piece2) const {
  acge::SplitCurve(*this, param, piece1, piece2);
}

void AcGeCurve2d::getSamplePoints(int numSample, AcGePoint2dArray& pointArray) const {
  acge::EvenSamples(CurveAccess::eval(*this), numSample, pointArray);
}

namespace {

// Sampling halves a piece at least kMinRefineDepth times (so that a piece
// that doubles back is seen) and at most kMaxRefineDepth times.
constexpr int kMinRefineDepth = 2;
// Depth 24 means pieces of 1/16,777,216 of the range, so a curve that never meets eps still ends
// the recursion.
constexpr int kMaxRefineDepth = 24;

// Appends the points after a up to b, halving until the chord of a piece
// stays within eps of the curve at its quarter points.
void Refine(const Eval<2>& e, double a, const acge::V2& pa, double b, const acge::V2& pb,
            double eps, int depth, AcGePoint2dArray& pts, AcGeDoubleArray& params) {
  double m = 0.5 * (a + b);
  acge::V2 pm = e.point(m);
  bool flat = depth >= kMaxRefineDepth;
  if (!flat && e.kind != acge::Kind::kLine) {
    acge::V2 chord = pb - pa;
    double len = acge::Norm(chord);
    auto dev = [&](const acge::V2& q) {
      acge::V2 r = q - pa;
      if (!(len > 0.0)) return acge::Norm(r);
      return std::fabs(acge::Cross(chord, r)) / len;
    };
    // A deviation that is no finite number (coordinates whose squares
    // overflow) does not shrink with the piece: such a piece counts as flat.
    auto strays = [&](const acge::V2& q) { return dev(q) > eps; };
    flat = !strays(pm) && !strays(e.point(0.5 * (a + m))) && !strays(e.point(0.5 * (m + b)));
    if (flat && depth < kMinRefineDepth) flat = false;
  } else if (e.kind == acge::Kind::kLine) {
    flat = true;
  }
  if (flat) {
    pts.append(ToPoint(pb));
    params.append(b);
    return;
  }
  Refine(e, a, pa, m, pm, eps, depth + 1, pts, params);
  Refine(e, m, pm, b, pb, eps, depth + 1, pts, params);
}

}  // namespace

void AcGeCurve2d::getSamplePoints(double fromParam, double toParam, double approxEps,
                                  AcGePoint2dArray& pointArray, AcGeDoubleArray& paramArray) const {
  pointArray.removeAll();
  paramArray.removeAll();
  Eval<2> e = CurveAccess::eval(*this);
  if (!std::isfinite(fromParam) || !std::isfinite(toParam)) return;
  double eps = approxEps > 0.0 ? approxEps : AcGeContext::gTol.equalPoint();
  // Below the rounding of the curve's own coordinates no chord can be told
  // from the curve: without this floor, a curve far from the origin would
  // be halved to the depth cap everywhere.
  eps = std::max(eps, acge::Slack(e.magnitude()));
  acge::V2 pa = e.point(fromParam);
  pointArray.append(ToPoint(pa));
  paramArray.append(fromParam);
  if (toParam == fromParam) return;
  Refine(e, fromParam, pa, toParam, e.point(toParam), eps, 0, pointArray, paramArray);
}
