// Circular arcs of space: center + radius (cos t refVec + sin t
// (normal x refVec)), t from startAng to endAng >= startAng; counter-
// clockwise about the normal. The reference vector is made perpendicular
// to the normal.
#pragma once

#include <arx/ge_curvebody.h>

class AcGeCircArc3d : public acge::TurnArc<AcGeCircArc3d, 3> {
 public:
  // The unit circle in the XY plane.
  AcGeCircArc3d();
  // The full circle from refVec = normal.perpVector().
  AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
  AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& refVec,
                double radius, double startAng, double endAng);
  // Through three points; collinear points give a degenerate arc of radius
  // 0 at startPoint.
  AcGeCircArc3d(const AcGePoint3d& startPoint, const AcGePoint3d& point,
                const AcGePoint3d& endPoint);

  AcGeCircArc3d& set(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
  AcGeCircArc3d& set(const AcGePoint3d& center, const AcGeVector3d& normal,
                     const AcGeVector3d& refVec, double radius, double startAng, double endAng);
  AcGeCircArc3d& set(const AcGePoint3d& startPoint, const AcGePoint3d& point,
                     const AcGePoint3d& endPoint);

  AcGe::EntityId type() const override { return AcGe::kCircArc3d; }
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kCircArc3d || AcGeCurve3d::isKindOf(kind);
  }
  AcGeEntity3d* copy() const override { return new AcGeCircArc3d(*this); }
  // Exact for rotations, uniform scales and mirrors (the parameters stay;
  // a mirror turns the normal). For other maps convert to AcGeEllipArc3d
  // first; here they scale the radius by the cube root of the determinant.
  AcGeEntity3d& transformBy(const AcGeMatrix3d& m) override;
  bool isPlanar(AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const override;
  bool isLinear(AcGeLine3d& line, const AcGeTol& tol = AcGeContext::gTol) const override;
  AcGeCurve3d* orthoProject(const AcGePlane& plane,
                            const AcGeTol& tol = AcGeContext::gTol) const override;

  AcGePoint3d center() const { return m_Center; }
  AcGeVector3d normal() const { return m_Normal; }
  AcGeVector3d refVec() const { return m_Ref; }
  double radius() const { return m_Radius; }
  // The arc's plane: origin at the centre, axis 1 along refVec.
  void getPlane(AcGePlane& plane) const;

  AcGeCircArc3d& setCenter(const AcGePoint3d& center);
  AcGeCircArc3d& setAxes(const AcGeVector3d& normal, const AcGeVector3d& refVec);
  AcGeCircArc3d& setRadius(double radius);

 protected:
  void getEval(acge::Eval<3>& e) const override;

 private:
  AcGePoint3d m_Center;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
  AcGeVector3d m_Ref{1.0, 0.0, 0.0};
  double m_Radius = 1.0;
};

extern template class acge::TurnArc<AcGeCircArc3d, 3>;
