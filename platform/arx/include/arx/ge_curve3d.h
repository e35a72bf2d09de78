// Parametric curves of space, with the same parameter conventions as the
// plane curves. What the database's curves are built on: evaluation,
// lengths, parameters of points, splitting, and projection onto planes.
#pragma once

#include <arx/acarray.h>
#include <arx/ge_entity.h>
#include <arx/ge_interval.h>
#include <arx/ge_plane.h>

namespace acge {
template <int D>
struct Eval;
struct CurveAccess;
}  // namespace acge

class AcGeLine3d;

class AcGeCurve3d : public AcGeEntity3d {
 public:
  bool isKindOf(AcGe::EntityId kind) const override {
    return kind == AcGe::kCurve3d || AcGeEntity3d::isKindOf(kind);
  }

  // Writes the bounds; the interval's own tolerance is kept.
  virtual void getInterval(AcGeInterval& interval) const;
  virtual bool setInterval(const AcGeInterval& interval) = 0;

  AcGePoint3d evalPoint(double param) const;
  // The point and derivatives 1 .. numDeriv (at most 2) in derivs.
  AcGePoint3d evalPoint(double param, int numDeriv, AcGeVector3dArray& derivs) const;
  AcGePoint3d startPoint() const;
  AcGePoint3d endPoint() const;

  double length(double fromParam, double toParam,
                double tol = AcGeContext::gTol.equalPoint()) const;
  double paramAtLength(double datumParam, double len, bool posParamDir = true,
                       double tol = AcGeContext::gTol.equalPoint()) const;

  bool isOn(const AcGePoint3d& point, const AcGeTol& tol = AcGeContext::gTol) const override;
  bool isOn(const AcGePoint3d& point, double& param, const AcGeTol& tol = AcGeContext::gTol) const;
  double paramOf(const AcGePoint3d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGePoint3d closestPointTo(const AcGePoint3d& point, const AcGeTol& tol = AcGeContext::gTol) const;
  double distanceTo(const AcGePoint3d& point, const AcGeTol& tol = AcGeContext::gTol) const;

  virtual bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const;
  // Every point of the curve lies in plane (which this sets): the plane of
  // an arc or ellipse, the plane through a NURBS curve's control points.
  // False for a straight curve (see isLinear) and a non-planar one.
  virtual bool isPlanar(AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const = 0;
  // The curve lies on one line (which this sets).
  virtual bool isLinear(AcGeLine3d& line, const AcGeTol& tol = AcGeContext::gTol) const = 0;

  // Pieces [lower, param] and [param, upper] of this class and
  // parameterisation, owned by the caller; null at (or beyond) an end.
  void getSplitCurves(double param, AcGeCurve3d*& piece1, AcGeCurve3d*& piece2) const;
  void getSamplePoints(int numSample, AcGePoint3dArray& pointArray) const;

  // The orthogonal projection onto the plane as a new curve owned by the
  // caller: a line stays a line, an arc becomes an elliptical arc (an arc
  // when its plane is parallel), an ellipse stays an ellipse, a NURBS curve
  // keeps its knots and weights with projected control points. Null when
  // the image is no curve (a line along the normal, a conic seen edge-on).
  virtual AcGeCurve3d* orthoProject(const AcGePlane& plane,
                                    const AcGeTol& tol = AcGeContext::gTol) const = 0;

 protected:
  AcGeCurve3d() = default;
  AcGeCurve3d(const AcGeCurve3d&) = default;
  AcGeCurve3d& operator=(const AcGeCurve3d&) = default;

  virtual void getEval(acge::Eval<3>& e) const = 0;
  virtual AcGeCurve3d* piece(double lo, double hi) const = 0;

  friend struct acge::CurveAccess;
};
