// NURBS curves of the plane, over their knot range. A curve is given by
// its degree, its knots, its control points and optionally positive
// weights. For a periodic curve the control points may be the distinct
// ones with one knot more than points (the curve wraps around), or the
// full list with degree + 1 knots more than points. Invalid data (too few
// points or knots, decreasing or non-finite knots, a non-positive weight,
// a degree outside 1 to 25) gives an invalid curve: it evaluates to its
// first control point and has length 0.
#pragma once

#include <arx/ge_curvebody.h>

class AcGeNurbCurve2d : public acge::NurbCurve<AcGeNurbCurve2d, 2> {
 public:
  AcGeNurbCurve2d();
  AcGeNurbCurve2d(int degree, const AcGeKnotVector& knots, const AcGePoint2dArray& controlPoints,
                  bool isPeriodic = false);
  AcGeNurbCurve2d(int degree, const AcGeKnotVector& knots, const AcGePoint2dArray& controlPoints,
                  const AcGeDoubleArray& weights, bool isPeriodic = false);

  AcGe::EntityId type() const override { return AcGe::kNurbCurve2d; }
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kNurbCurve2d || AcGeCurve2d::isKindOf(kind);
  }
  AcGeEntity2d* copy() const override { return new AcGeNurbCurve2d(*this); }
};

extern template class acge::NurbCurve<AcGeNurbCurve2d, 2>;
