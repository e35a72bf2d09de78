// Planes: an origin, an orthonormal pair of axes and the unit normal
// axis1 x axis2. A plane built from degenerate input (zero normal,
// collinear points) is invalid: its normal is the zero vector and no point
// is on it.
#pragma once

#include <arx/ge_matrix3d.h>
#include <arx/ge_point3d.h>

class AcGePlanarEnt {
 public:
  AcGeVector3d normal() const { return m_Normal; }
  // Origin and axes; the axes are unit length and perpendicular, so that
  // mapping onto the plane and back is the identity.
  void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& axis1, AcGeVector3d& axis2) const {
    origin = m_Origin;
    axis1 = m_Axis1;
    axis2 = m_Axis2;
  }
  AcGePoint3d pointOnPlane() const { return m_Origin; }
  bool isValid() const { return m_Valid; }

  // Distance along the normal, positive on the normal's side.
  double signedDistanceTo(const AcGePoint3d& p) const;
  double distanceTo(const AcGePoint3d& p) const;
  // Distance <= tol.equalPoint(); false for an invalid plane.
  bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;
  // The foot of the perpendicular from p.
  AcGePoint3d closestPointTo(const AcGePoint3d& p) const;
  bool isParallelTo(const AcGePlanarEnt& other, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isCoplanarTo(const AcGePlanarEnt& other, const AcGeTol& tol = AcGeContext::gTol) const;

 protected:
  constexpr AcGePlanarEnt()
      : m_Origin(0, 0, 0), m_Axis1(1, 0, 0), m_Axis2(0, 1, 0), m_Normal(0, 0, 1), m_Valid(true) {}
  // From origin and normal; the axes follow AcGeVector3d::perpVector.
  void setFrame(const AcGePoint3d& origin, const AcGeVector3d& normal);
  // From origin and two directions in the plane: axis1 along u, the normal
  // u x v, axis2 completing the right-handed frame.
  void setFrame(const AcGePoint3d& origin, const AcGeVector3d& u, const AcGeVector3d& v);
  void setInvalid(const AcGePoint3d& origin);

  AcGePoint3d m_Origin;
  AcGeVector3d m_Axis1;
  AcGeVector3d m_Axis2;
  AcGeVector3d m_Normal;
  bool m_Valid;
};

class AcGePlane : public AcGePlanarEnt {
 public:
  static const AcGePlane kXYPlane;
  static const AcGePlane kYZPlane;
  static const AcGePlane kZXPlane;

  // The XY plane.
  constexpr AcGePlane() = default;
  // Through origin with the given normal (normalized here).
  AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& normal) { set(origin, normal); }
  // Through three points: origin is the middle one, axis1 points to pntU,
  // the normal is (pntU - origin) x (pntV - origin).
  AcGePlane(const AcGePoint3d& pntU, const AcGePoint3d& origin, const AcGePoint3d& pntV) {
    set(pntU, origin, pntV);
  }
  // Through origin, spanned by uAxis and vAxis (normal uAxis x vAxis).
  AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis) {
    set(origin, uAxis, vAxis);
  }

  AcGePlane& set(const AcGePoint3d& origin, const AcGeVector3d& normal) {
    setFrame(origin, normal);
    return *this;
  }
  AcGePlane& set(const AcGePoint3d& pntU, const AcGePoint3d& origin, const AcGePoint3d& pntV) {
    setFrame(origin, pntU - origin, pntV - origin);
    return *this;
  }
  AcGePlane& set(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis) {
    setFrame(origin, uAxis, vAxis);
    return *this;
  }
  // Same plane and origin, normal reversed (axis2 reversed with it).
  AcGePlane& reverseNormal();
  // The image plane: origin and axis directions mapped by m, then the frame
  // made orthonormal again (axis1 keeps its direction).
  AcGePlane& transformBy(const AcGeMatrix3d& m);

 private:
  constexpr AcGePlane(const AcGePoint3d& o, const AcGeVector3d& a1, const AcGeVector3d& a2,
                      const AcGeVector3d& n, int) {
    m_Origin = o;
    m_Axis1 = a1;
    m_Axis2 = a2;
    m_Normal = n;
  }
};

inline constexpr AcGePlane AcGePlane::kXYPlane =
    AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0), AcGeVector3d(0, 0, 1), 0);
inline constexpr AcGePlane AcGePlane::kYZPlane =
    AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(1, 0, 0), 0);
inline constexpr AcGePlane AcGePlane::kZXPlane =
    AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0), 0);
