// Straight lines of space: point + t * direction. AcGeLine3d is unbounded
// (its interval is not bounded); AcGeLineSeg3d runs over [lower, upper],
// from the first point (t = 0) to the second (t = 1).
#pragma once

#include <arx/ge_curve3d.h>

class AcGeLinearEnt3d : public AcGeCurve3d {
 public:
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kLinearEnt3d || AcGeCurve3d::isKindOf(kind);
  }
  AcGePoint3d pointOnLine() const { return m_Base; }
  // The unit direction; zero for a degenerate line (equal points).
  AcGeVector3d direction() const { return m_Dir.normal(); }
  // On one line: parallel and through a common point. A degenerate line is
  // a point: it is colinear with a line through it.
  bool isColinearTo(const AcGeLinearEnt3d& line, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGeLinearEnt3d& line, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGeLinearEnt3d& line,
                         const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPlanar(AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const override;
  bool isLinear(AcGeLine3d& line, const AcGeTol& tol = AcGeContext::gTol) const override;
  AcGeEntity3d& transformBy(const AcGeMatrix3d& m) override;

 protected:
  AcGeLinearEnt3d() = default;
  AcGeLinearEnt3d(const AcGePoint3d& base, const AcGeVector3d& dir) : m_Base(base), m_Dir(dir) {}
  // Distance of p from the unbounded line (from the point when degenerate).
  double lineDistance(const AcGePoint3d& p) const;
  void getEval(acge::Eval<3>& e) const override;

  AcGePoint3d m_Base;
  AcGeVector3d m_Dir{1.0, 0.0, 0.0};
  double m_Lo = 0.0, m_Hi = 1.0;
};

class AcGeLine3d : public AcGeLinearEnt3d {
 public:
  // The X axis.
  AcGeLine3d() = default;
  AcGeLine3d(const AcGePoint3d& point, const AcGeVector3d& vec);
  AcGeLine3d(const AcGePoint3d& point1, const AcGePoint3d& point2);
  AcGeLine3d& set(const AcGePoint3d& point, const AcGeVector3d& vec);
  AcGeLine3d& set(const AcGePoint3d& point1, const AcGePoint3d& point2);

  AcGe::EntityId type() const override { return AcGe::kLine3d; }
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kLine3d || AcGeLinearEnt3d::isKindOf(kind);
  }
  AcGeEntity3d* copy() const override { return new AcGeLine3d(*this); }
  // On the unbounded line.
  bool isOn(const AcGePoint3d& point, const AcGeTol& tol = AcGeContext::gTol) const override;
  using AcGeCurve3d::isOn;
  void getInterval(AcGeInterval& interval) const override;
  bool setInterval(const AcGeInterval& interval) override;
  bool isClosed(const AcGeTol& = AcGeContext::gTol) const override { return false; }
  AcGeCurve3d* orthoProject(const AcGePlane& plane,
                            const AcGeTol& tol = AcGeContext::gTol) const override;

 protected:
  AcGeCurve3d* piece(double lo, double hi) const override;
};

class AcGeLineSeg3d : public AcGeLinearEnt3d {
 public:
  AcGeLineSeg3d() = default;
  AcGeLineSeg3d(const AcGePoint3d& start, const AcGePoint3d& end);
  AcGeLineSeg3d(const AcGePoint3d& start, const AcGeVector3d& vec);
  AcGeLineSeg3d& set(const AcGePoint3d& start, const AcGePoint3d& end);
  AcGeLineSeg3d& set(const AcGePoint3d& start, const AcGeVector3d& vec);

  AcGe::EntityId type() const override { return AcGe::kLineSeg3d; }
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kLineSeg3d || AcGeLinearEnt3d::isKindOf(kind);
  }
  AcGeEntity3d* copy() const override { return new AcGeLineSeg3d(*this); }
  bool setInterval(const AcGeInterval& interval) override;
  AcGeCurve3d* orthoProject(const AcGePlane& plane,
                            const AcGeTol& tol = AcGeContext::gTol) const override;

  using AcGeCurve3d::length;
  double length() const;
  AcGePoint3d midPoint() const;

 protected:
  AcGeCurve3d* piece(double lo, double hi) const override;
};
