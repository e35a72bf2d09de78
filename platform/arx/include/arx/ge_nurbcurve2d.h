// NURBS curves of the plane, over their knot range. A curve is given by
// its degree, its knots, its control points and optionally positive
// weights. For a periodic curve the control points may be the distinct
// ones with one knot more than points (the curve wraps around), or the
// full list with degree + 1 knots more than points. Invalid data (too few
// points or knots, decreasing or non-finite knots, a non-positive weight,
// a degree outside 1 to 15) gives an invalid curve: it evaluates to its
// first control point and has length 0.
#pragma once

#include <arx/ge_curve2d.h>
#include <arx/ge_knots.h>
#include <arx/ge_nurbsdef.h>

class AcGeNurbCurve2d : public AcGeCurve2d {
 public:
  AcGeNurbCurve2d();
  AcGeNurbCurve2d(int degree, const AcGeKnotVector& knots, const AcGePoint2dArray& controlPoints,
                  bool isPeriodic = false);
  AcGeNurbCurve2d(int degree, const AcGeKnotVector& knots, const AcGePoint2dArray& controlPoints,
                  const AcGeDoubleArray& weights, bool isPeriodic = false);

  AcGeNurbCurve2d& set(int degree, const AcGeKnotVector& knots,
                       const AcGePoint2dArray& controlPoints, const AcGeDoubleArray& weights,
                       bool isPeriodic = false);

  AcGe::EntityId type() const override { return AcGe::kNurbCurve2d; }
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kNurbCurve2d || AcGeCurve2d::isKindOf(kind);
  }
  AcGeEntity2d* copy() const override { return new AcGeNurbCurve2d(*this); }
  AcGeEntity2d& transformBy(const AcGeMatrix2d& m) override;
  // A range inside the knot range.
  bool setInterval(const AcGeInterval& interval) override;

  bool isValid() const { return m_Def.valid(); }
  int degree() const { return m_Def.degree(); }
  int order() const { return m_Def.degree() + 1; }
  bool isRational() const { return m_Def.rational(); }
  bool isPeriodic() const { return m_Def.periodic(); }
  int numControlPoints() const { return m_Def.points().length(); }
  AcGePoint2d controlPointAt(int index) const { return m_Def.points()[index]; }
  // 1 for a non-rational curve.
  double weightAt(int index) const { return m_Def.weightAt(index); }
  int numKnots() const { return m_Def.knots().length(); }
  double knotAt(int index) const { return m_Def.knots()[index]; }
  const AcGeKnotVector& knots() const { return m_Def.knots(); }
  void getDefinitionData(int& degree, bool& rational, bool& periodic, AcGeKnotVector& knots,
                         AcGePoint2dArray& controlPoints, AcGeDoubleArray& weights) const;

  // Closes an open curve whose ends lie apart: the curve is clamped at its
  // end and a straight span to its start point is appended. A closed or
  // periodic curve is left as it is.
  AcGeNurbCurve2d& makeClosed();

 protected:
  void getEval(acge::Eval<2>& e) const override;
  AcGeCurve2d* piece(double lo, double hi) const override;

 private:
  acge::NurbsDefinition<2, AcGePoint2d> m_Def;
};
