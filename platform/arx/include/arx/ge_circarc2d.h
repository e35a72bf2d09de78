// Circular arcs of the plane. The parameter is the angle from the
// reference vector, counter-clockwise or, for a clockwise arc, clockwise;
// the arc runs from startAng to endAng >= startAng (endAng may pass 2 pi).
#pragma once

#include <arx/ge_curvebody.h>

class AcGeCircArc2d : public acge::TurnArc<AcGeCircArc2d, 2> {
 public:
  // The unit circle about the origin.
  AcGeCircArc2d();
  // The full circle, from the reference direction +X.
  AcGeCircArc2d(const AcGePoint2d& center, double radius);
  // An end angle below the start angle is taken a full turn further.
  AcGeCircArc2d(const AcGePoint2d& center, double radius, double startAng, double endAng,
                const AcGeVector2d& refVec = AcGeVector2d::kXAxis, bool isClockWise = false);
  // Through three points, from startPoint through point to endPoint.
  // Collinear or coincident points give a degenerate arc of radius 0 at
  // startPoint.
  AcGeCircArc2d(const AcGePoint2d& startPoint, const AcGePoint2d& point,
                const AcGePoint2d& endPoint);
  // From startPoint to endPoint with the bulge tan(sweep / 4), positive for
  // a counter-clockwise arc. Without bulgeFlag, bulge is the sweep angle
  // itself (signed). A zero bulge gives a degenerate arc of radius 0.
  AcGeCircArc2d(const AcGePoint2d& startPoint, const AcGePoint2d& endPoint, double bulge,
                bool bulgeFlag = true);

  AcGeCircArc2d& set(const AcGePoint2d& center, double radius);
  AcGeCircArc2d& set(const AcGePoint2d& center, double radius, double startAng, double endAng,
                     const AcGeVector2d& refVec = AcGeVector2d::kXAxis, bool isClockWise = false);
  AcGeCircArc2d& set(const AcGePoint2d& startPoint, const AcGePoint2d& point,
                     const AcGePoint2d& endPoint);
  AcGeCircArc2d& set(const AcGePoint2d& startPoint, const AcGePoint2d& endPoint, double bulge,
                     bool bulgeFlag = true);

  AcGe::EntityId type() const override { return AcGe::kCircArc2d; }
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kCircArc2d || AcGeCurve2d::isKindOf(kind);
  }
  AcGeEntity2d* copy() const override { return new AcGeCircArc2d(*this); }
  // Rotations, uniform scales and mirrors are exact (a mirror turns the
  // sense); other maps scale the radius by the square root of the
  // determinant.
  AcGeEntity2d& transformBy(const AcGeMatrix2d& m) override;

  AcGePoint2d center() const { return m_Center; }
  double radius() const { return m_Radius; }
  bool isClockWise() const { return m_Clockwise; }
  AcGeVector2d refVec() const { return m_Ref; }

  AcGeCircArc2d& setCenter(const AcGePoint2d& center);
  AcGeCircArc2d& setRadius(double radius);
  AcGeCircArc2d& setRefVec(const AcGeVector2d& vec);

 protected:
  void getEval(acge::Eval<2>& e) const override;

 private:
  AcGePoint2d m_Center;
  double m_Radius = 1.0;
  AcGeVector2d m_Ref{1.0, 0.0};
  bool m_Clockwise = false;
};

extern template class acge::TurnArc<AcGeCircArc2d, 2>;
