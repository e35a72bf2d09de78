// The parameter and distance queries of arcs, circles, ellipses and
// splines, answered by their twins in the geometry library, which share
// their parameterisation (angle from the reference direction, eccentric
// anomaly, knot range).
#include <arx/db.h>
#include <arx/ge.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "db_internal.h"

using arxdb::kTwoPi;

namespace {

// Answers curve queries by building a temporary geometry-library curve, reading the start and end
// parameters, and evaluating between those bounds. Nothing is kept between calls, so a query sees
// the entity's current data and pays for a new twin. Parameters are tested against the range with
// a little slack and then clamped. Splitting turns the accepted cuts into ranges and makes a new
// entity for each. The getAcGeCurve overrides at the end supply the twins, and a class that keeps
// the base version gets its error back from these queries.
struct Twin {
  std::unique_ptr<AcGeCurve3d> curve;
  double lo = 0.0, hi = 0.0;
  // The slack grows with the range but not below 1e-9; a full circle, with a range of about 6.283,
  // gets about 6.3e-9.
  double slack() const { return 1e-9 * std::max(1.0, std::fabs(hi - lo)); }
  bool inRange(double p) const { return std::isfinite(p) && p >= lo - slack() && p <= hi + slack(); }
  // Used after inRange, so that a parameter accepted through the slack is still evaluated inside
  // the curve.
  double clamp(double p) const { return std::min(hi, std::max(lo, p)); }
};

Acad::ErrorStatus MakeTwin(const AcDbCurve* curve, Twin& twin) {
  AcGeCurve3d* ge = nullptr;
  Acad::ErrorStatus es = curve->getAcGeCurve(ge);
  if (es != Acad::eOk) return es;
  // The twin takes ownership before the parameters are read, so an early return below still frees
  // the curve.
  twin.curve.reset(ge);
  if ((es = curve->getStartParam(twin.lo)) != Acad::eOk) return es;
  return curve->getEndParam(twin.hi);
}

// The point tolerance for a point: the global one, widened for far-off
// coordinates where a double carries fewer digits after the point.
AcGeTol PointTol(const AcGePoint3d& p) {
  AcGeTol tol = AcGeContext::gTol;
  double m = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  // For a coordinate of 1e6 the floor is 1e-8.
  tol.setEqualPoint(std::max(tol.equalPoint(), 1e-14 * m));
  return tol;
}

// A piece [a, b] of a curve as a new database curve of the same kind.
AcDbCurve* MakePiece(const AcDbCurve* curve, const Twin& twin, double a, double b) {
  if (const AcDbCircle* circle = AcDbCircle::cast(curve))
    return new AcDbArc(circle->center(), circle->normal(), circle->radius(), a, b);
  if (AcDbArc::cast(curve)) {
    // Cloning carries over the fields that the two angle setters leave alone.
    auto* arc = static_cast<AcDbArc*>(curve->clone());
    arc->setStartAngle(a);
    arc->setEndAngle(b);
    return arc;
  }
  if (const AcDbEllipse* ellipse = AcDbEllipse::cast(curve)) {
    auto* piece = new AcDbEllipse;
    // The constructor with the same arguments drops the status of set, so the piece is built empty
    // and set is called here, where a refusal can be seen.
    if (piece->set(ellipse->center(), ellipse->normal(), ellipse->majorAxis(), ellipse->radiusRatio(), a, b) !=
        Acad::eOk) {
      delete piece;
      return nullptr;
    }
    return piece;
  }
  if (AcDbSpline::cast(curve)) {
    // The trim works on a copy because the same twin serves the following pieces. The cast holds
    // because AcDbSpline::getAcGeCurve builds an AcGeNurbCurve3d.
    std::unique_ptr<AcGeNurbCurve3d> nurbs(static_cast<AcGeNurbCurve3d*>(twin.curve->copy()));
    if (!nurbs->hardTrimByParams(a, b)) return nullptr;
    int degree;
    bool rational, periodic;
    AcGeKnotVector knots;
    AcGePoint3dArray points;
    AcGeDoubleArray weights;
    nurbs->getDefinitionData(degree, rational, periodic, knots, points, weights);
    AcGeDoubleArray knotValues;
    for (int i = 0; i < knots.length(); ++i) knotValues.append(knots[i]);
    auto* piece = new AcDbSpline;
    // The closed flag is false even for a closed source, since a piece covers just part of its
    // range.
    if (piece->setNurbsData(degree, rational, false, periodic, points, knotValues, weights) != Acad::eOk) {
      delete piece;
      return nullptr;
    }
    return piece;
  }
  return nullptr;
}

}  // namespace

Acad::ErrorStatus AcDbCurve::getPointAtParam(double param, AcGePoint3d& point) const {
  Twin twin;
  Acad::ErrorStatus es = MakeTwin(this, twin);
  if (es != Acad::eOk) return es;
  if (!twin.inRange(param)) return Acad::eInvalidInput;
  point = twin.curve->evalPoint(twin.clamp(param));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  Twin twin;
  Acad::ErrorStatus es = MakeTwin(this, twin);
  if (es != Acad::eOk) return es;
  double p = 0.0;
  // The parameter goes through a local, so the caller's value is untouched when the point is off
  // the curve.
  if (!arxdb::IsFinite(point) || !twin.curve->isOn(point, p, PointTol(point))) return Acad::eInvalidInput;
  param = p;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getDistAtParam(double param, double& dist) const {
  Twin twin;
  Acad::ErrorStatus es = MakeTwin(this, twin);
  if (es != Acad::eOk) return es;
  if (!twin.inRange(param)) return Acad::eInvalidInput;
  double p = twin.clamp(param);
  // At the start the length is zero by definition, and the library is not asked to measure an
  // empty interval.
  dist = p <= twin.lo ? 0.0 : twin.curve->length(twin.lo, p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getParamAtDist(double dist, double& param) const {
  Twin twin;
  Acad::ErrorStatus es = MakeTwin(this, twin);
  if (es != Acad::eOk) return es;
  double total = twin.curve->length(twin.lo, twin.hi);
  double slack = 1e-9 * std::max(1.0, total);
  // The slack is relative to the total length, so a distance that was itself measured with
  // rounding still reaches the end.
  if (!std::isfinite(dist) || dist < -slack || dist > total + slack) return Acad::eInvalidInput;
  if (dist <= 0.0) {
    param = twin.lo;
  } else if (dist >= total) {
    param = twin.hi;
  } else {
    // The clamp catches a parameter that rounding has pushed just past an end.
    param = twin.clamp(twin.curve->paramAtLength(twin.lo, dist));
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getFirstDeriv(double param, AcGeVector3d& firstDeriv) const {
  Twin twin;
  Acad::ErrorStatus es = MakeTwin(this, twin);
  if (es != Acad::eOk) return es;
  if (!twin.inRange(param)) return Acad::eInvalidInput;
  AcGeVector3dArray derivs;
  // One derivative is asked for, so the first entry is the tangent vector with respect to the
  // parameter.
  twin.curve->evalPoint(twin.clamp(param), 1, derivs);
  if (derivs.isEmpty()) return Acad::eNotApplicable;
  firstDeriv = derivs[0];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getClosestPointTo(const AcGePoint3d& givenPoint, AcGePoint3d& pointOnCurve, bool) const {
  Twin twin;
  Acad::ErrorStatus es = MakeTwin(this, twin);
  if (es != Acad::eOk) return es;
  pointOnCurve = twin.curve->closestPointTo(givenPoint);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& curveSegments) const {
  Twin twin;
  Acad::ErrorStatus es = MakeTwin(this, twin);
  if (es != Acad::eOk) return es;
  // Cuts closer than this to an end or to the previous cut are dropped, as they would give pieces
  // of practically no length.
  const double gap = 1e-12 * std::max(1.0, twin.hi - twin.lo);
  std::set<double> sorted;
  for (double p : params)
    if (std::isfinite(p) && p > twin.lo + gap && p < twin.hi - gap) sorted.insert(p);
  std::vector<double> cuts;
  for (double p : sorted)
    if (cuts.empty() || p - cuts.back() > gap) cuts.push_back(p);
  // Circles and full ellipses have no seam of their own: the pieces run
  // from cut to cut, the last one round to the first.
  bool wraps = AcDbCircle::cast(this) || (AcDbEllipse::cast(this) && isClosed());
  // A single cut opens a circle but does not divide it, so a wrapping curve needs two.
  if (cuts.empty() || (wraps && cuts.size() < 2)) return Acad::eInvalidInput;
  std::vector<std::pair<double, double>> ranges;
  if (wraps) {
    for (size_t k = 0; k + 1 < cuts.size(); ++k) ranges.emplace_back(cuts[k], cuts[k + 1]);
    // Adding the full range keeps the last piece ascending: cuts at 1 and 3 on a circle give 1 to
    // 3 and 3 to 7.283.
    ranges.emplace_back(cuts.back(), cuts.front() + (twin.hi - twin.lo));
  } else {
    double from = twin.lo;
    for (double c : cuts) {
      ranges.emplace_back(from, c);
      from = c;
    }
    ranges.emplace_back(from, twin.hi);
  }
  // The caller's array may already hold entries, so the failure path is given the index where this
  // call's own pieces begin.
  int first = curveSegments.length();
  for (const auto& range : ranges) {
    AcDbCurve* piece = MakePiece(this, twin, range.first, range.second);
    if (!piece) {
      arxdb::DeletePieces(curveSegments, first);
      return Acad::eGeneralModelingFailure;
    }
    arxdb::InheritProperties(this, piece);
    curveSegments.append(piece);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol&) const {
  curve = nullptr;
  return Acad::eNotApplicable;
}

Acad::ErrorStatus AcDbLine::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol&) const {
  curve = new AcGeLineSeg3d(m_Start, m_End);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol&) const {
  // Angle zero lies along perpVector of the normal, as it does for arcs, so a circle's parameters
  // can serve unchanged as the angles of the arcs cut from it.
  curve = new AcGeCircArc3d(m_Center, m_Normal, m_Normal.perpVector(), m_Radius, 0.0, kTwoPi);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol&) const {
  // The end is start plus sweep, not the stored end angle, which may be the smaller number: angles
  // 6 and 1 give the range 6 to 7.283.
  curve = new AcGeCircArc3d(m_Center, m_Normal, m_Normal.perpVector(), m_Radius, m_StartAngle,
                            m_StartAngle + totalAngle());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol&) const {
  curve = nullptr;
  if (isNull()) return Acad::eDegenerateGeometry;
  // The axes go in as unit directions and their lengths separately as radii.
  curve = new AcGeEllipArc3d(m_Center, m_Major.normal(), minorAxis().normal(), majorRadius(), minorRadius(),
                             m_StartParam, m_EndParam);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol&) const {
  curve = nullptr;
  if (isNull()) return Acad::eNotApplicable;
  AcGeKnotVector knots(m_Knots);
  auto* nurbs = m_Rational ? new AcGeNurbCurve3d(m_Degree, knots, m_Points, m_Weights, m_Periodic)
                           : new AcGeNurbCurve3d(m_Degree, knots, m_Points, m_Periodic);
  // The output stays null on this path, so the caller has nothing to free.
  if (!nurbs->isValid()) {
    delete nurbs;
    return Acad::eDegenerateGeometry;
  }
  curve = nurbs;
  return Acad::eOk;
}
