// What the plane and space classes of one curve kind share, written once
// over the dimension. The public classes derive from these templates (an
// AcGeCircArc2d is a TurnArc<AcGeCircArc2d, 2>) and add what is their own;
// nothing else names the templates. Self is the public class, so that the
// shared setters return it.
#pragma once

#include <arx/ge_curve2d.h>
#include <arx/ge_curve3d.h>
#include <arx/ge_knots.h>
#include <arx/ge_nurbsdef.h>

#include <type_traits>

namespace acge {

// The types of one dimension.
template <int D>
struct GeSpace {
  static_assert(D == 2 || D == 3, "curves of the plane or of space");
  using Entity = std::conditional_t<D == 2, AcGeEntity2d, AcGeEntity3d>;
  using Curve = std::conditional_t<D == 2, AcGeCurve2d, AcGeCurve3d>;
  using Point = std::conditional_t<D == 2, AcGePoint2d, AcGePoint3d>;
  using Matrix = std::conditional_t<D == 2, AcGeMatrix2d, AcGeMatrix3d>;
  using PointArray = AcArray<Point>;
};

// Circular and elliptical arcs: the parameter is an angle, the arc runs
// from startAng to endAng >= startAng, at most one turn.
template <class Self, int D>
class TurnArc : public GeSpace<D>::Curve {
 public:
  using Curve = typename GeSpace<D>::Curve;

  double startAng() const { return m_Start; }
  double endAng() const { return m_End; }
  // An end angle below the start angle is taken whole turns further.
  Self& setAngles(double startAng, double endAng);
  // Any range of at most one full turn.
  bool setInterval(const AcGeInterval& interval) override;
  // A full turn is closed; otherwise the ends must meet.
  bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const override;

 protected:
  TurnArc() = default;
  Curve* piece(double lo, double hi) const override;

  double m_Start = 0.0;
  double m_End = 6.283185307179586476925286766559;
};

// NURBS curves: everything goes through the definition.
template <class Self, int D>
class NurbCurve : public GeSpace<D>::Curve {
 public:
  using Curve = typename GeSpace<D>::Curve;
  using Entity = typename GeSpace<D>::Entity;
  using Point = typename GeSpace<D>::Point;
  using Matrix = typename GeSpace<D>::Matrix;
  using PointArray = typename GeSpace<D>::PointArray;

  Self& set(int degree, const AcGeKnotVector& knots, const PointArray& controlPoints,
            const AcGeDoubleArray& weights, bool isPeriodic = false);
  // Maps the control points (exact for every affine map).
  Entity& transformBy(const Matrix& m) override;
  // A range inside the knot range.
  bool setInterval(const AcGeInterval& interval) override;

  bool isValid() const { return m_Def.valid(); }
  int degree() const { return m_Def.degree(); }
  int order() const { return m_Def.degree() + 1; }
  bool isRational() const { return m_Def.rational(); }
  bool isPeriodic() const { return m_Def.periodic(); }
  int numControlPoints() const { return m_Def.points().length(); }
  Point controlPointAt(int index) const { return m_Def.points()[index]; }
  // 1 for a non-rational curve.
  double weightAt(int index) const { return m_Def.weightAt(index); }
  int numKnots() const { return m_Def.knots().length(); }
  double knotAt(int index) const { return m_Def.knots()[index]; }
  const AcGeKnotVector& knots() const { return m_Def.knots(); }
  void getDefinitionData(int& degree, bool& rational, bool& periodic, AcGeKnotVector& knots,
                         PointArray& controlPoints, AcGeDoubleArray& weights) const;

  // Closes an open curve whose ends lie apart: the curve is clamped at its
  // end and a straight span to its start point is appended. A closed or
  // periodic curve is left as it is.
  Self& makeClosed();

 protected:
  NurbCurve() = default;
  void getEval(Eval<D>& e) const override;
  Curve* piece(double lo, double hi) const override;

  NurbsDefinition<D, Point> m_Def;
};

}  // namespace acge
