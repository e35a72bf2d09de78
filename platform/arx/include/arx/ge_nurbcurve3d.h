// NURBS curves of space, over their knot range, with the same definition
// rules as AcGeNurbCurve2d (periodic data wrapped or full; invalid data
// gives an invalid curve that evaluates to its first control point).
#pragma once

#include <arx/ge_curvebody.h>

class AcGeNurbCurve3d : public acge::NurbCurve<AcGeNurbCurve3d, 3> {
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
  // defined, the direction the programs that write such splines estimate
  // from the chords at that end (five points' worth: the two chords at the
  // end and two more extended past it). Consecutive fit points closer than fitTolerance's equalPoint
  // count once; fewer than two distinct points give an invalid curve.
  AcGeNurbCurve3d(const AcGePoint3dArray& fitPoints, const AcGeVector3d& startTangent,
                  const AcGeVector3d& endTangent, bool startTangentDefined = true, bool endTangentDefined = true,
                  const AcGeTol& fitTolerance = AcGeContext::gTol);

  AcGe::EntityId type() const override { return AcGe::kNurbCurve3d; }
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kNurbCurve3d || AcGeCurve3d::isKindOf(kind);
  }
  AcGeEntity3d* copy() const override { return new AcGeNurbCurve3d(*this); }
  // The control points lie in one plane (and not on one line).
  bool isPlanar(AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const override;
  bool isLinear(AcGeLine3d& line, const AcGeTol& tol = AcGeContext::gTol) const override;
  AcGeCurve3d* orthoProject(const AcGePlane& plane,
                            const AcGeTol& tol = AcGeContext::gTol) const override;

  // Replaces the definition by the clamped, non-periodic curve over
  // [newStartParam, newEndParam] (a range inside the knot range): the same
  // points at the same parameters, with control points and knots of its
  // own. False (unchanged) for a range outside the knots.
  bool hardTrimByParams(double newStartParam, double newEndParam);
};

extern template class acge::NurbCurve<AcGeNurbCurve3d, 3>;
