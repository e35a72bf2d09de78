// NURBS curves of space, over their knot range, with the same definition
// rules as AcGeNurbCurve2d (periodic data wrapped or full; invalid data
// gives an invalid curve that evaluates to its first control point).
#pragma once

#include <arx/ge_curve3d.h>
#include <arx/ge_knots.h>
#include <arx/ge_nurbsdef.h>

class AcGeNurbCurve3d : public AcGeCurve3d {
 public:
  AcGeNurbCurve3d();
  AcGeNurbCurve3d(int degree, const AcGeKnotVector& knots, const AcGePoint3dArray& controlPoints,
                  bool isPeriodic = false);
  AcGeNurbCurve3d(int degree, const AcGeKnotVector& knots, const AcGePoint3dArray& controlPoints,
                  const AcGeDoubleArray& weights, bool isPeriodic = false);

  // The cubic curve through every fit point: chord-length parameters from 0
  // (the parameter grows as the distance along the polygon of the fit
  // points), the fit points' parameters as its knots, and the given end
  // tangents (directions; their length is not used) or, where one is not
  // defined, the tangent of the parabola through the first or last three
  // points. Consecutive fit points closer than fitTolerance's equalPoint
  // count once; fewer than two distinct points give an invalid curve.
  AcGeNurbCurve3d(const AcGePoint3dArray& fitPoints, const AcGeVector3d& startTangent,
                  const AcGeVector3d& endTangent, bool startTangentDefined = true, bool endTangentDefined = true,
                  const AcGeTol& fitTolerance = AcGeContext::gTol);

  AcGeNurbCurve3d& set(int degree, const AcGeKnotVector& knots,
                       const AcGePoint3dArray& controlPoints, const AcGeDoubleArray& weights,
                       bool isPeriodic = false);

  AcGe::EntityId type() const override { return AcGe::kNurbCurve3d; }
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kNurbCurve3d || AcGeCurve3d::isKindOf(kind);
  }
  AcGeEntity3d* copy() const override { return new AcGeNurbCurve3d(*this); }
  // Maps the control points (exact for every affine map).
  AcGeEntity3d& transformBy(const AcGeMatrix3d& m) override;
  bool setInterval(const AcGeInterval& interval) override;
  // The control points lie in one plane (and not on one line).
  bool isPlanar(AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const override;
  bool isLinear(AcGeLine3d& line, const AcGeTol& tol = AcGeContext::gTol) const override;
  AcGeCurve3d* orthoProject(const AcGePlane& plane,
                            const AcGeTol& tol = AcGeContext::gTol) const override;

  bool isValid() const { return m_Def.valid(); }
  int degree() const { return m_Def.degree(); }
  int order() const { return m_Def.degree() + 1; }
  bool isRational() const { return m_Def.rational(); }
  bool isPeriodic() const { return m_Def.periodic(); }
  int numControlPoints() const { return m_Def.points().length(); }
  AcGePoint3d controlPointAt(int index) const { return m_Def.points()[index]; }
  double weightAt(int index) const { return m_Def.weightAt(index); }
  int numKnots() const { return m_Def.knots().length(); }
  double knotAt(int index) const { return m_Def.knots()[index]; }
  const AcGeKnotVector& knots() const { return m_Def.knots(); }
  void getDefinitionData(int& degree, bool& rational, bool& periodic, AcGeKnotVector& knots,
                         AcGePoint3dArray& controlPoints, AcGeDoubleArray& weights) const;

  // Replaces the definition by the clamped, non-periodic curve over
  // [newStartParam, newEndParam] (a range inside the knot range): the same
  // points at the same parameters, with control points and knots of its
  // own. False (unchanged) for a range outside the knots.
  bool hardTrimByParams(double newStartParam, double newEndParam);
  AcGeNurbCurve3d& makeClosed();

 protected:
  void getEval(acge::Eval<3>& e) const override;
  AcGeCurve3d* piece(double lo, double hi) const override;

 private:
  acge::NurbsDefinition<3, AcGePoint3d> m_Def;
};
