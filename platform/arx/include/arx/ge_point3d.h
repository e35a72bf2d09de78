// Points and vectors of space.
#pragma once

#include <arx/ge_point2d.h>
#include <arx/ge_tol.h>

class AcGeMatrix3d;
class AcGePlanarEnt;

class AcGeVector3d {
 public:
  static const AcGeVector3d kIdentity;  // (1, 0, 0)
  static const AcGeVector3d kXAxis;
  static const AcGeVector3d kYAxis;
  static const AcGeVector3d kZAxis;

  constexpr AcGeVector3d() : x(0.0), y(0.0), z(0.0) {}
  constexpr AcGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

  AcGeVector3d& set(double xx, double yy, double zz) {
    x = xx;
    y = yy;
    z = zz;
    return *this;
  }

  double length() const;
  double lengthSqrd() const { return x * x + y * y + z * z; }
  double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  AcGeVector3d crossProduct(const AcGeVector3d& v) const {
    return AcGeVector3d(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
  }

  // Leaves a vector of length <= tol.equalVector() unchanged.
  AcGeVector3d& normalize(const AcGeTol& tol = AcGeContext::gTol);
  AcGeVector3d normal(const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeVector3d& negate() {
    x = -x;
    y = -y;
    z = -z;
    return *this;
  }
  // A unit vector perpendicular to this one by the arbitrary-axis rule: for
  // a normal near the Z axis (|x| and |y| below 1/64) it is Y x N, else
  // Z x N, normalized. It is the X axis of the plane with this normal, so
  // that the XY plane keeps X. A zero vector gives the X axis.
  AcGeVector3d perpVector() const;
  AcGeVector3d& rotateBy(double angle, const AcGeVector3d& axis);
  AcGeVector3d& transformBy(const AcGeMatrix3d& m);
  // The component perpendicular to planeNormal.
  AcGeVector3d orthoProject(const AcGeVector3d& planeNormal) const;
  // The components along the plane's two axes.
  AcGeVector2d convert2d(const AcGePlanarEnt& plane) const;

  // Unsigned angle to v, in [0, pi]; 0 when either vector is zero.
  double angleTo(const AcGeVector3d& v) const;
  // Angle from this vector to v turning counter-clockwise about ref (seen
  // from the tip of ref), in [0, 2 pi); equal directions give exactly 0,
  // a zero vector gives 0.
  double angleTo(const AcGeVector3d& v, const AcGeVector3d& ref) const;

  bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isUnitLength(const AcGeTol& tol = AcGeContext::gTol) const;
  // Directions compared as unit vectors within tol.equalVector(); false
  // when either vector is zero.
  bool isCodirectionalTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isEqualTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;

  double operator[](unsigned i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](unsigned i) { return i == 0 ? x : i == 1 ? y : z; }

  AcGeVector3d operator-() const { return AcGeVector3d(-x, -y, -z); }
  AcGeVector3d operator+(const AcGeVector3d& v) const {
    return AcGeVector3d(x + v.x, y + v.y, z + v.z);
  }
  AcGeVector3d operator-(const AcGeVector3d& v) const {
    return AcGeVector3d(x - v.x, y - v.y, z - v.z);
  }
  AcGeVector3d operator*(double s) const { return AcGeVector3d(x * s, y * s, z * s); }
  AcGeVector3d operator/(double s) const { return AcGeVector3d(x / s, y / s, z / s); }
  AcGeVector3d& operator+=(const AcGeVector3d& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  AcGeVector3d& operator-=(const AcGeVector3d& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  AcGeVector3d& operator*=(double s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  AcGeVector3d& operator/=(double s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
  bool operator==(const AcGeVector3d& v) const { return isEqualTo(v); }
  bool operator!=(const AcGeVector3d& v) const { return !isEqualTo(v); }

  double x, y, z;
};

inline AcGeVector3d operator*(double s, const AcGeVector3d& v) { return v * s; }

class AcGePoint3d {
 public:
  static const AcGePoint3d kOrigin;

  constexpr AcGePoint3d() : x(0.0), y(0.0), z(0.0) {}
  constexpr AcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  // The point of the plane with coordinates p along the plane's two axes.
  AcGePoint3d(const AcGePlanarEnt& plane, const AcGePoint2d& p);

  AcGePoint3d& set(double xx, double yy, double zz) {
    x = xx;
    y = yy;
    z = zz;
    return *this;
  }

  double distanceTo(const AcGePoint3d& p) const;
  bool isEqualTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeVector3d asVector() const { return AcGeVector3d(x, y, z); }

  AcGePoint3d& transformBy(const AcGeMatrix3d& m);
  AcGePoint3d& rotateBy(double angle, const AcGeVector3d& axis,
                        const AcGePoint3d& wrtPoint = kOrigin);
  AcGePoint3d& scaleBy(double factor, const AcGePoint3d& wrtPoint = kOrigin);

  // The foot of the perpendicular onto the plane.
  AcGePoint3d orthoProject(const AcGePlanarEnt& plane) const;
  // Along dir onto the plane; the point itself when dir is parallel to it.
  AcGePoint3d project(const AcGePlanarEnt& plane, const AcGeVector3d& dir) const;
  // The coordinates along the plane's two axes of the point's orthogonal
  // projection.
  AcGePoint2d convert2d(const AcGePlanarEnt& plane) const;

  double operator[](unsigned i) const { return i == 0 ? x : i == 1 ? y : z; }
  double& operator[](unsigned i) { return i == 0 ? x : i == 1 ? y : z; }

  AcGePoint3d operator+(const AcGeVector3d& v) const {
    return AcGePoint3d(x + v.x, y + v.y, z + v.z);
  }
  AcGePoint3d operator-(const AcGeVector3d& v) const {
    return AcGePoint3d(x - v.x, y - v.y, z - v.z);
  }
  AcGeVector3d operator-(const AcGePoint3d& p) const {
    return AcGeVector3d(x - p.x, y - p.y, z - p.z);
  }
  AcGePoint3d& operator+=(const AcGeVector3d& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  AcGePoint3d& operator-=(const AcGeVector3d& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  bool operator==(const AcGePoint3d& p) const { return isEqualTo(p); }
  bool operator!=(const AcGePoint3d& p) const { return !isEqualTo(p); }

  double x, y, z;
};

inline constexpr AcGeVector3d AcGeVector3d::kIdentity{1.0, 0.0, 0.0};
inline constexpr AcGeVector3d AcGeVector3d::kXAxis{1.0, 0.0, 0.0};
inline constexpr AcGeVector3d AcGeVector3d::kYAxis{0.0, 1.0, 0.0};
inline constexpr AcGeVector3d AcGeVector3d::kZAxis{0.0, 0.0, 1.0};
inline constexpr AcGePoint3d AcGePoint3d::kOrigin{0.0, 0.0, 0.0};
