// Elliptical arcs of space: center + majorRadius cos t majorAxis +
// minorRadius sin t minorAxis, t the eccentric anomaly from startAng to
// endAng >= startAng. The normal is majorAxis x minorAxis.
#pragma once

#include <arx/ge_circarc3d.h>
#include <arx/ge_curvebody.h>

class AcGeEllipArc3d : public acge::TurnArc<AcGeEllipArc3d, 3> {
 public:
  // The unit circle in the XY plane.
  AcGeEllipArc3d();
  // The same curve with the same parameters: radii equal, the major axis
  // along the reference vector.
  explicit AcGeEllipArc3d(const AcGeCircArc3d& arc);
  AcGeEllipArc3d(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                 const AcGeVector3d& minorAxis, double majorRadius, double minorRadius);
  AcGeEllipArc3d(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                 const AcGeVector3d& minorAxis, double majorRadius, double minorRadius,
                 double startAng, double endAng);

  AcGeEllipArc3d& set(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                      const AcGeVector3d& minorAxis, double majorRadius, double minorRadius);
  // The axes are normalized; a minor axis that is not perpendicular to the
  // major one is made so. An end below the start is taken a turn further.
  AcGeEllipArc3d& set(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                      const AcGeVector3d& minorAxis, double majorRadius, double minorRadius,
                      double startAng, double endAng);

  AcGe::EntityId type() const override { return AcGe::kEllipArc3d; }
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kEllipArc3d || AcGeCurve3d::isKindOf(kind);
  }
  AcGeEntity3d* copy() const override { return new AcGeEllipArc3d(*this); }
  // Any affine map, projections included: the image's principal axes are
  // found again (the longer one becomes the major axis) and the angles
  // shifted so that each point keeps its place; unchanged parameters under
  // rotations, uniform scales and mirrors. A flattened image has minor
  // radius 0.
  AcGeEntity3d& transformBy(const AcGeMatrix3d& m) override;
  bool isPlanar(AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const override;
  bool isLinear(AcGeLine3d& line, const AcGeTol& tol = AcGeContext::gTol) const override;
  AcGeCurve3d* orthoProject(const AcGePlane& plane,
                            const AcGeTol& tol = AcGeContext::gTol) const override;

  AcGePoint3d center() const { return m_Center; }
  AcGeVector3d majorAxis() const { return m_Major; }
  AcGeVector3d minorAxis() const { return m_Minor; }
  double majorRadius() const { return m_MajorRadius; }
  double minorRadius() const { return m_MinorRadius; }
  AcGeVector3d normal() const { return m_Major.crossProduct(m_Minor).normal(); }
  void getPlane(AcGePlane& plane) const;

 protected:
  void getEval(acge::Eval<3>& e) const override;

 private:
  AcGePoint3d m_Center;
  AcGeVector3d m_Major{1.0, 0.0, 0.0};
  AcGeVector3d m_Minor{0.0, 1.0, 0.0};
  double m_MajorRadius = 1.0;
  double m_MinorRadius = 1.0;
};

extern template class acge::TurnArc<AcGeEllipArc3d, 3>;
