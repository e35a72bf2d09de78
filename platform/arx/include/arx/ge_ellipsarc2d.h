// Elliptical arcs of the plane: center + majorRadius cos t majorAxis +
// minorRadius sin t minorAxis, t from startAng to endAng (the eccentric
// anomaly). The minor axis may point either way from the major axis: a
// mirrored ellipse runs clockwise.
#pragma once

#include <arx/ge_curvebody.h>

class AcGeEllipArc2d : public acge::TurnArc<AcGeEllipArc2d, 2> {
 public:
  // The unit circle as an ellipse.
  AcGeEllipArc2d();
  // Full ellipse; the axes are normalized here.
  AcGeEllipArc2d(const AcGePoint2d& center, const AcGeVector2d& majorAxis,
                 const AcGeVector2d& minorAxis, double majorRadius, double minorRadius);
  // An end angle below the start angle is taken a full turn further.
  AcGeEllipArc2d(const AcGePoint2d& center, const AcGeVector2d& majorAxis,
                 const AcGeVector2d& minorAxis, double majorRadius, double minorRadius,
                 double startAng, double endAng);

  AcGeEllipArc2d& set(const AcGePoint2d& center, const AcGeVector2d& majorAxis,
                      const AcGeVector2d& minorAxis, double majorRadius, double minorRadius);
  AcGeEllipArc2d& set(const AcGePoint2d& center, const AcGeVector2d& majorAxis,
                      const AcGeVector2d& minorAxis, double majorRadius, double minorRadius,
                      double startAng, double endAng);

  AcGe::EntityId type() const override { return AcGe::kEllipArc2d; }
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kEllipArc2d || AcGeCurve2d::isKindOf(kind);
  }
  AcGeEntity2d* copy() const override { return new AcGeEllipArc2d(*this); }
  // Any affine map: the image's principal axes are found again and the
  // angles shifted to match (unchanged under rotations, scales, mirrors).
  AcGeEntity2d& transformBy(const AcGeMatrix2d& m) override;

  AcGePoint2d center() const { return m_Center; }
  AcGeVector2d majorAxis() const { return m_Major; }
  AcGeVector2d minorAxis() const { return m_Minor; }
  double majorRadius() const { return m_MajorRadius; }
  double minorRadius() const { return m_MinorRadius; }
  // The minor axis is clockwise from the major axis (a mirrored frame).
  bool isClockWise() const { return m_Major.crossProduct(m_Minor) < 0.0; }
  bool isCircular(const AcGeTol& tol = AcGeContext::gTol) const;

  AcGeEllipArc2d& setCenter(const AcGePoint2d& center);
  AcGeEllipArc2d& setAxes(const AcGeVector2d& majorAxis, const AcGeVector2d& minorAxis);
  AcGeEllipArc2d& setMajorRadius(double radius);
  AcGeEllipArc2d& setMinorRadius(double radius);

 protected:
  void getEval(acge::Eval<2>& e) const override;

 private:
  AcGePoint2d m_Center;
  AcGeVector2d m_Major{1.0, 0.0};
  AcGeVector2d m_Minor{0.0, 1.0};
  double m_MajorRadius = 1.0;
  double m_MinorRadius = 1.0;
};

extern template class acge::TurnArc<AcGeEllipArc2d, 2>;
