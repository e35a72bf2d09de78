// What every space curve answers through its evaluator.
#include <arx/ge_curve3d.h>

#include "ge_access.h"

using acge::CurveAccess;
using acge::Eval;
using acge::ToPoint;
using acge::ToV;

void AcGeCurve3d::getInterval(AcGeInterval& interval) const {
  // The evaluator is built from the curve's current state, so the bounds reflect the latest change
  // of interval.
  Eval<3> e = CurveAccess::eval(*this);
  interval.set(e.lo, e.hi);
}

AcGePoint3d AcGeCurve3d::evalPoint(double param) const {
  return ToPoint(CurveAccess::eval(*this).point(param));
}

AcGePoint3d AcGeCurve3d::evalPoint(double param, int numDeriv, AcGeVector3dArray& derivs) const {
  // The derivatives go to derivs through the helper, while the point itself is the return value.
  return ToPoint(acge::PointAndDerivs(CurveAccess::eval(*this), param, numDeriv, derivs));
}

AcGePoint3d AcGeCurve3d::startPoint() const {
  Eval<3> e = CurveAccess::eval(*this);
  return ToPoint(e.point(e.lo));
}

AcGePoint3d AcGeCurve3d::endPoint() const {
  Eval<3> e = CurveAccess::eval(*this);
  return ToPoint(e.point(e.hi));
}

double AcGeCurve3d::length(double fromParam, double toParam, double tol) const {
  // A range given backwards still yields a non-negative length.
  return std::fabs(acge::Length(CurveAccess::eval(*this), fromParam, toParam, tol));
}

double AcGeCurve3d::paramAtLength(double datumParam, double len, bool posParamDir,
                                  double tol) const {
  // The helper takes a signed length: len 2 with posParamDir false becomes -2, measured from
  // datumParam towards smaller parameters.
  return acge::ParamAtLength(CurveAccess::eval(*this), datumParam, posParamDir ? len : -len, tol);
}

bool AcGeCurve3d::isOn(const AcGePoint3d& point, const AcGeTol& tol) const {
  // Needed only as an output slot; callers of this overload want the yes or no alone.
  double param;
  return isOn(point, param, tol);
}

bool AcGeCurve3d::isOn(const AcGePoint3d& point, double& param, const AcGeTol& tol) const {
  return acge::OnCurve(CurveAccess::eval(*this), ToV(point), tol.equalPoint(), param);
}

double AcGeCurve3d::paramOf(const AcGePoint3d& point, const AcGeTol& tol) const {
  return acge::ParamOf(CurveAccess::eval(*this), ToV(point), tol.equalPoint());
}

// The tolerance is ignored. The same evaluator serves the search and the final evaluation, so the
// point returned lies at the parameter found.
AcGePoint3d AcGeCurve3d::closestPointTo(const AcGePoint3d& point, const AcGeTol&) const {
  Eval<3> e = CurveAccess::eval(*this);
  return ToPoint(e.point(acge::ClosestParam(e, ToV(point))));
}

double AcGeCurve3d::distanceTo(const AcGePoint3d& point, const AcGeTol& tol) const {
  // tol is handed on only to satisfy the signature; the closestPointTo above does not use it.
  return closestPointTo(point, tol).distanceTo(point);
}

bool AcGeCurve3d::isClosed(const AcGeTol& tol) const {
  // Compares the two end points within the point tolerance. TurnArc falls back on this test when
  // its angles do not make a full turn.
  return acge::EndsMeet(CurveAccess::eval(*this), tol.equalPoint());
}

void AcGeCurve3d::getSplitCurves(double param, AcGeCurve3d*& piece1, AcGeCurve3d*& piece2) const {
  // Both pieces are returned through the reference parameters, so whatever pointers the caller
  // held there are not kept.
  acge::SplitCurve(*this, param, piece1, piece2);
}

void AcGeCurve3d::getSamplePoints(int numSample, AcGePoint3dArray& pointArray) const {
  acge::EvenSamples(CurveAccess::eval(*this), numSample, pointArray);
}
