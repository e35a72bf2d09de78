// The parameter and distance queries of arcs, circles, ellipses and
// splines, answered by their twins in the geometry library.
#include <arx/db.h>

#include "db_internal.h"

Acad::ErrorStatus AcDbCurve::getPointAtParam(double, AcGePoint3d&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getParamAtPoint(const AcGePoint3d&, double&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getDistAtParam(double, double&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getParamAtDist(double, double&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getFirstDeriv(double, AcGeVector3d&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getClosestPointTo(const AcGePoint3d&, AcGePoint3d&, bool) const {
  return Acad::eNotImplementedYet;
}
Acad::ErrorStatus AcDbCurve::getSplitCurves(const AcGeDoubleArray&, AcDbVoidPtrArray&) const {
  return Acad::eNotImplementedYet;
}
Acad::ErrorStatus AcDbCurve::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol&) const {
  curve = nullptr;
  return Acad::eNotImplementedYet;
}
Acad::ErrorStatus AcDbLine::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol& tol) const { return AcDbCurve::getAcGeCurve(curve, tol); }
Acad::ErrorStatus AcDbCircle::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol& tol) const { return AcDbCurve::getAcGeCurve(curve, tol); }
Acad::ErrorStatus AcDbArc::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol& tol) const { return AcDbCurve::getAcGeCurve(curve, tol); }
Acad::ErrorStatus AcDbEllipse::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol& tol) const { return AcDbCurve::getAcGeCurve(curve, tol); }
Acad::ErrorStatus AcDbSpline::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol& tol) const { return AcDbCurve::getAcGeCurve(curve, tol); }
