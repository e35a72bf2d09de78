// Affine transformations of space, as 4x4 matrices acting on column vectors
// (x, y, z, 1), and scale factors.
#pragma once

#include <arx/ge_point3d.h>

class AcGePlanarEnt;

class AcGeMatrix3d {
 public:
  static const AcGeMatrix3d kIdentity;

  constexpr AcGeMatrix3d() : entry{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}

  AcGeMatrix3d& setToIdentity();
  AcGeMatrix3d& setToTranslation(const AcGeVector3d& v);
  // Counter-clockwise about axis (seen from its tip) through center.
  AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis,
                              const AcGePoint3d& center = AcGePoint3d::kOrigin);
  AcGeMatrix3d& setToScaling(double factor, const AcGePoint3d& center = AcGePoint3d::kOrigin);
  // Reflection in a plane, through a point.
  AcGeMatrix3d& setToMirroring(const AcGePlanarEnt& plane);
  AcGeMatrix3d& setToMirroring(const AcGePoint3d& pnt);
  // Parallel projection onto the plane along dir; orthogonal when dir is the
  // plane's normal. A dir parallel to the plane gives the identity.
  AcGeMatrix3d& setToProjection(const AcGePlanarEnt& plane, const AcGeVector3d& dir);
  // The map that takes the frame (fromOrigin, fromX, fromY, fromZ) onto the
  // frame (toOrigin, toX, toY, toZ): a point with coordinates (a, b, c) in
  // the first goes to the point with coordinates (a, b, c) in the second.
  // A singular first frame gives the identity.
  AcGeMatrix3d& setToAlignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromX,
                                   const AcGeVector3d& fromY, const AcGeVector3d& fromZ,
                                   const AcGePoint3d& toOrigin, const AcGeVector3d& toX,
                                   const AcGeVector3d& toY, const AcGeVector3d& toZ);
  // World coordinates to the coordinates of the plane with this normal
  // through the origin, its axes by AcGeVector3d::perpVector; and back.
  AcGeMatrix3d& setToWorldToPlane(const AcGeVector3d& normal);
  AcGeMatrix3d& setToWorldToPlane(const AcGePlanarEnt& plane);
  AcGeMatrix3d& setToPlaneToWorld(const AcGeVector3d& normal);
  AcGeMatrix3d& setToPlaneToWorld(const AcGePlanarEnt& plane);
  // Columns: x, y, z axis and origin.
  AcGeMatrix3d& setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                               const AcGeVector3d& yAxis, const AcGeVector3d& zAxis);
  void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& xAxis, AcGeVector3d& yAxis,
                      AcGeVector3d& zAxis) const;

  AcGeMatrix3d& setToProduct(const AcGeMatrix3d& a, const AcGeMatrix3d& b);
  AcGeMatrix3d& preMultBy(const AcGeMatrix3d& left);
  AcGeMatrix3d& postMultBy(const AcGeMatrix3d& right);
  AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
  AcGeMatrix3d& operator*=(const AcGeMatrix3d& m) { return postMultBy(m); }

  double det() const;
  bool isSingular(const AcGeTol& tol = AcGeContext::gTol) const;
  // The inverse; a singular matrix gives the identity.
  AcGeMatrix3d inverse() const;
  AcGeMatrix3d& invert();
  AcGeMatrix3d transpose() const;
  AcGeMatrix3d& transposeIt();
  bool isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol = AcGeContext::gTol) const;
  bool operator==(const AcGeMatrix3d& m) const { return isEqualTo(m); }
  bool operator!=(const AcGeMatrix3d& m) const { return !isEqualTo(m); }

  AcGeVector3d translation() const { return AcGeVector3d(entry[0][3], entry[1][3], entry[2][3]); }
  AcGeMatrix3d& setTranslation(const AcGeVector3d& v);
  // The linear part maps unit vectors to vectors of one common length and
  // keeps right angles (rotation, uniform scale, mirror).
  bool isUniScaledOrtho(const AcGeTol& tol = AcGeContext::gTol) const;
  // The largest factor by which the matrix stretches a length.
  double scale() const;
  // True when the linear part turns right-handed frames left-handed.
  bool isMirroring() const { return det() < 0.0; }

  static AcGeMatrix3d translation(const AcGeVector3d& v);
  static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis,
                               const AcGePoint3d& center = AcGePoint3d::kOrigin);
  static AcGeMatrix3d scaling(double factor, const AcGePoint3d& center = AcGePoint3d::kOrigin);
  static AcGeMatrix3d mirroring(const AcGePlanarEnt& plane);
  static AcGeMatrix3d mirroring(const AcGePoint3d& pnt);
  static AcGeMatrix3d projection(const AcGePlanarEnt& plane, const AcGeVector3d& dir);
  static AcGeMatrix3d alignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromX,
                                    const AcGeVector3d& fromY, const AcGeVector3d& fromZ,
                                    const AcGePoint3d& toOrigin, const AcGeVector3d& toX,
                                    const AcGeVector3d& toY, const AcGeVector3d& toZ);
  static AcGeMatrix3d worldToPlane(const AcGeVector3d& normal);
  static AcGeMatrix3d worldToPlane(const AcGePlanarEnt& plane);
  static AcGeMatrix3d planeToWorld(const AcGeVector3d& normal);
  static AcGeMatrix3d planeToWorld(const AcGePlanarEnt& plane);

  double operator()(unsigned row, unsigned col) const { return entry[row][col]; }
  double& operator()(unsigned row, unsigned col) { return entry[row][col]; }

  double entry[4][4];
};

inline constexpr AcGeMatrix3d AcGeMatrix3d::kIdentity{};

// Scale factors along the three axes.
class AcGeScale3d {
 public:
  static const AcGeScale3d kIdentity;

  constexpr AcGeScale3d() : sx(1.0), sy(1.0), sz(1.0) {}
  constexpr explicit AcGeScale3d(double factor) : sx(factor), sy(factor), sz(factor) {}
  constexpr AcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}

  AcGeScale3d& set(double x, double y, double z) {
    sx = x;
    sy = y;
    sz = z;
    return *this;
  }
  // The three factors have one magnitude within tol.equalPoint(), relative
  // to the largest magnitude when that exceeds 1; a mirror (a negative
  // factor) does not change shapes and so is proportional.
  bool isProportional(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isEqualTo(const AcGeScale3d& s, const AcGeTol& tol = AcGeContext::gTol) const;
  bool operator==(const AcGeScale3d& s) const { return isEqualTo(s); }
  bool operator!=(const AcGeScale3d& s) const { return !isEqualTo(s); }
  AcGeScale3d operator*(const AcGeScale3d& s) const {
    return AcGeScale3d(sx * s.sx, sy * s.sy, sz * s.sz);
  }
  double operator[](unsigned i) const { return i == 0 ? sx : i == 1 ? sy : sz; }
  double& operator[](unsigned i) { return i == 0 ? sx : i == 1 ? sy : sz; }
  // The scaling matrix about the origin.
  AcGeMatrix3d& getMatrix(AcGeMatrix3d& m) const;

  double sx, sy, sz;
};

inline constexpr AcGeScale3d AcGeScale3d::kIdentity{};
