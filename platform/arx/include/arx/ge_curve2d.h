// Bounded parametric curves of the plane. Every curve has a parameter
// interval; evaluation slightly outside it is allowed. No curve keeps
// mutable state, so any number of threads may query one curve at once.
#pragma once

#include <arx/acarray.h>
#include <arx/ge_entity.h>
#include <arx/ge_interval.h>

namespace acge {
template <int D>
struct Eval;
struct CurveAccess;
}  // namespace acge

class AcGeCurve2d;

// A parameter on a curve and the point there.
class AcGePointOnCurve2d {
 public:
  AcGePointOnCurve2d() = default;
  AcGePointOnCurve2d(const AcGeCurve2d& curve, double param) : m_Curve(&curve), m_Param(param) {}
  const AcGeCurve2d* curve() const { return m_Curve; }
  double parameter() const { return m_Param; }
  // The curve's point at the parameter; the origin without a curve.
  AcGePoint2d point() const;
  AcGePointOnCurve2d& setCurve(const AcGeCurve2d& curve) {
    m_Curve = &curve;
    return *this;
  }
  AcGePointOnCurve2d& setParameter(double param) {
    m_Param = param;
    return *this;
  }

 private:
  const AcGeCurve2d* m_Curve = nullptr;
  double m_Param = 0.0;
};

class AcGeCurve2d : public AcGeEntity2d {
 public:
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kCurve2d || AcGeEntity2d::isKindOf(kind);
  }

  // Writes the bounds; the interval's own tolerance is kept.
  void getInterval(AcGeInterval& interval) const;
  void getInterval(AcGeInterval& interval, AcGePoint2d& start, AcGePoint2d& end) const;
  // Restricts or extends the curve to a parameter range of its own
  // parameterisation (an arc's angles, a NURBS curve's knot range). False
  // (curve unchanged) for a range the curve cannot take.
  virtual bool setInterval(const AcGeInterval& interval) = 0;

  AcGePoint2d evalPoint(double param) const;
  // The point and derivatives 1 .. numDeriv (at most 2) in derivs.
  AcGePoint2d evalPoint(double param, int numDeriv, AcGeVector2dArray& derivs) const;
  AcGePoint2d startPoint() const;
  AcGePoint2d endPoint() const;

  // Arc length between two parameters (closed form for lines and arcs,
  // elliptic integrals for ellipses, adaptive quadrature for NURBS curves
  // to tol or 1e-11 relative, whichever is finer).
  double length(double fromParam, double toParam,
                double tol = AcGeContext::gTol.equalPoint()) const;
  // The parameter at arc length len from datumParam, forward or backward.
  double paramAtLength(double datumParam, double len, bool posParamDir = true,
                       double tol = AcGeContext::gTol.equalPoint()) const;

  bool isOn(const AcGePoint2d& point, const AcGeTol& tol = AcGeContext::gTol) const override;
  bool isOn(const AcGePoint2d& point, double& param, const AcGeTol& tol = AcGeContext::gTol) const;
  // The parameter inside the interval of the point of the curve closest to
  // point (exact inverse for points on the curve).
  double paramOf(const AcGePoint2d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  // The global closest point of the bounded curve, evaluated on it.
  AcGePoint2d closestPointTo(const AcGePoint2d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  // The pair of closest points of two curves: the returned one on this
  // curve, pntOnOtherCrv on the other.
  AcGePoint2d closestPointTo(const AcGeCurve2d& other, AcGePoint2d& pntOnOtherCrv,
                             const AcGeTol& tol = AcGeContext::gTol) const;
  void getClosestPointTo(const AcGePoint2d& point, AcGePointOnCurve2d& pntOnCrv,
                         const AcGeTol& tol = AcGeContext::gTol) const;
  double distanceTo(const AcGePoint2d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  double distanceTo(const AcGeCurve2d& other, const AcGeTol& tol = AcGeContext::gTol) const;

  // Start and end point within tol.equalPoint(); an arc or ellipse of a
  // full turn is closed.
  virtual bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const;

  // Splits at param into [lower, param] and [param, upper], both new curves
  // of this class with this parameterisation, owned by the caller. A
  // parameter at an end (or outside) gives a null piece on that side.
  void getSplitCurves(double param, AcGeCurve2d*& piece1, AcGeCurve2d*& piece2) const;

  // numSample points at equal parameter steps from the lower to the upper
  // bound (both included).
  void getSamplePoints(int numSample, AcGePoint2dArray& pointArray) const;
  // Points from fromParam to toParam whose chords stay within approxEps of
  // the curve, with their parameters.
  void getSamplePoints(double fromParam, double toParam, double approxEps,
                       AcGePoint2dArray& pointArray, AcGeDoubleArray& paramArray) const;

 protected:
  AcGeCurve2d() = default;
  AcGeCurve2d(const AcGeCurve2d&) = default;
  AcGeCurve2d& operator=(const AcGeCurve2d&) = default;

  // The evaluator of the curve over its interval.
  virtual void getEval(acge::Eval<2>& e) const = 0;
  // A copy restricted to [lo, hi] of the same parameterisation.
  virtual AcGeCurve2d* piece(double lo, double hi) const = 0;

  friend struct acge::CurveAccess;
};
