// The roots of the geometry library's class tree: kinds of entities and the
// 2D and 3D entity bases.
#pragma once

#include <arx/ge_matrix2d.h>
#include <arx/ge_matrix3d.h>

namespace AcGe {
// The concrete and abstract entity kinds, for type() and isKindOf().
enum EntityId {
  kEntity2d,
  kEntity3d,
  kCurve2d,
  kCurve3d,
  kLineSeg2d,
  kCircArc2d,
  kEllipArc2d,
  kNurbCurve2d,
  kLinearEnt3d,
  kLine3d,
  kLineSeg3d,
  kCircArc3d,
  kEllipArc3d,
  kNurbCurve3d,
};
}  // namespace AcGe

class AcGeEntity2d {
 public:
  virtual ~AcGeEntity2d() = default;
  virtual AcGe::EntityId type() const = 0;
  // True for the entity's own kind and the kinds it derives from.
  virtual bool isKindOf(AcGe::EntityId kind) const {
    return kind == AcGe::kEntity2d || kind == type();
  }
  // A deep copy, owned by the caller.
  virtual AcGeEntity2d* copy() const = 0;
  virtual AcGeEntity2d& transformBy(const AcGeMatrix2d& m) = 0;
  virtual bool isOn(const AcGePoint2d& point, const AcGeTol& tol = AcGeContext::gTol) const = 0;

 protected:
  AcGeEntity2d() = default;
  AcGeEntity2d(const AcGeEntity2d&) = default;
  AcGeEntity2d& operator=(const AcGeEntity2d&) = default;
};

class AcGeEntity3d {
 public:
  virtual ~AcGeEntity3d() = default;
  virtual AcGe::EntityId type() const = 0;
  virtual bool isKindOf(AcGe::EntityId kind) const {
    return kind == AcGe::kEntity3d || kind == type();
  }
  virtual AcGeEntity3d* copy() const = 0;
  virtual AcGeEntity3d& transformBy(const AcGeMatrix3d& m) = 0;
  virtual bool isOn(const AcGePoint3d& point, const AcGeTol& tol = AcGeContext::gTol) const = 0;

 protected:
  AcGeEntity3d() = default;
  AcGeEntity3d(const AcGeEntity3d&) = default;
  AcGeEntity3d& operator=(const AcGeEntity3d&) = default;
};
