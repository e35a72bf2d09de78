// Line segments of the plane: base + t * direction over [lower, upper];
// the segment from two points runs from the first (t = 0) to the second
// (t = 1).
#pragma once

#include <arx/ge_curve2d.h>

class AcGeLineSeg2d : public AcGeCurve2d {
 public:
  AcGeLineSeg2d();
  AcGeLineSeg2d(const AcGePoint2d& start, const AcGePoint2d& end);
  // From start along vec: the end is start + vec.
  AcGeLineSeg2d(const AcGePoint2d& start, const AcGeVector2d& vec);

  AcGeLineSeg2d& set(const AcGePoint2d& start, const AcGePoint2d& end);
  AcGeLineSeg2d& set(const AcGePoint2d& start, const AcGeVector2d& vec);

  AcGe::EntityId type() const override { return AcGe::kLineSeg2d; }
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kLineSeg2d || AcGeCurve2d::isKindOf(kind);
  }
  AcGeEntity2d* copy() const override { return new AcGeLineSeg2d(*this); }
  AcGeEntity2d& transformBy(const AcGeMatrix2d& m) override;
  bool setInterval(const AcGeInterval& interval) override;

  using AcGeCurve2d::length;
  double length() const;
  AcGePoint2d midPoint() const;
  // The vector from the start to the end point.
  AcGeVector2d direction() const;
  AcGePoint2d pointOnLine() const { return startPoint(); }

 protected:
  void getEval(acge::Eval<2>& e) const override;
  AcGeCurve2d* piece(double lo, double hi) const override;

 private:
  AcGePoint2d m_Base;
  AcGeVector2d m_Dir;
  double m_Lo = 0.0, m_Hi = 1.0;
};
