// Points and vectors of the plane.
#pragma once

#include <arx/ge_tol.h>

// Gives plane geometry two value types, a displacement and a position, each holding just a pair of
// doubles. The arithmetic ties them together: subtracting two positions yields a vector, and
// adding a vector to a position yields another position, while no operator adds two positions.
// Compound assignments and the set methods change the object and return it for chaining, whereas
// the plain operators build a new value. Comparisons take a tolerance that defaults to the shared
// AcGeContext::gTol, so changing that object affects later calls that omit the argument.
class AcGeMatrix2d;

class AcGeVector2d {
 public:
  static const AcGeVector2d kIdentity;  // (1, 0)
  static const AcGeVector2d kXAxis;
  static const AcGeVector2d kYAxis;

  constexpr AcGeVector2d() : x(0.0), y(0.0) {}
  constexpr AcGeVector2d(double xx, double yy) : x(xx), y(yy) {}

  AcGeVector2d& set(double xx, double yy) {
    x = xx;
    y = yy;
    return *this;
  }

  double length() const;
  // Avoids the square root, so a limit compared with it must be squared too: (3, 4) gives 25, to
  // be tested against 5 * 5.
  double lengthSqrd() const { return x * x + y * y; }
  double dotProduct(const AcGeVector2d& v) const { return x * v.x + y * v.y; }
  // The z component of the cross product: positive when v lies to the left.
  double crossProduct(const AcGeVector2d& v) const { return x * v.y - y * v.x; }

  // Leaves a vector of length <= tol.equalVector() unchanged.
  AcGeVector2d& normalize(const AcGeTol& tol = AcGeContext::gTol);
  // Const counterpart of normalize: the result comes back by value and this vector stays as it is.
  AcGeVector2d normal(const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeVector2d& negate() {
    x = -x;
    y = -y;
    return *this;
  }
  // The vector turned a quarter turn counter-clockwise.
  AcGeVector2d perpVector() const { return AcGeVector2d(-y, x); }
  AcGeVector2d& rotateBy(double angle);
  AcGeVector2d& transformBy(const AcGeMatrix2d& m);

  // Counter-clockwise angle from the X axis, in [0, 2 pi); 0 for a zero vector.
  double angle() const;
  // Unsigned angle to v, in [0, pi]; 0 when either vector is zero.
  double angleTo(const AcGeVector2d& v) const;

  bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const;
  bool isUnitLength(const AcGeTol& tol = AcGeContext::gTol) const;
  // Directions compared as unit vectors within tol.equalVector(); false
  // when either vector is zero.
  bool isCodirectionalTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isParallelTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isPerpendicularTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;
  bool isEqualTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const;

  double operator[](unsigned i) const { return i == 0 ? x : y; }
  // Index 0 selects x and every other index selects y, with no range check. The returned reference
  // writes straight into the member.
  double& operator[](unsigned i) { return i == 0 ? x : y; }

  AcGeVector2d operator-() const { return AcGeVector2d(-x, -y); }
  AcGeVector2d operator+(const AcGeVector2d& v) const { return AcGeVector2d(x + v.x, y + v.y); }
  AcGeVector2d operator-(const AcGeVector2d& v) const { return AcGeVector2d(x - v.x, y - v.y); }
  AcGeVector2d operator*(double s) const { return AcGeVector2d(x * s, y * s); }
  // The divisor is not tested, so callers must rule out zero first.
  AcGeVector2d operator/(double s) const { return AcGeVector2d(x / s, y / s); }
  AcGeVector2d& operator+=(const AcGeVector2d& v) {
    x += v.x;
    y += v.y;
    return *this;
  }
  AcGeVector2d& operator-=(const AcGeVector2d& v) {
    x -= v.x;
    y -= v.y;
    return *this;
  }
  AcGeVector2d& operator*=(double s) {
    x *= s;
    y *= s;
    return *this;
  }
  AcGeVector2d& operator/=(double s) {
    x /= s;
    y /= s;
    return *this;
  }
  // Equality is isEqualTo with the default tolerance rather than an exact comparison, so it should
  // not be paired with hashing or ordering on the raw coordinates.
  bool operator==(const AcGeVector2d& v) const { return isEqualTo(v); }
  bool operator!=(const AcGeVector2d& v) const { return !isEqualTo(v); }

  double x, y;
};

inline AcGeVector2d operator*(double s, const AcGeVector2d& v) { return v * s; }

class AcGePoint2d {
 public:
  static const AcGePoint2d kOrigin;

  constexpr AcGePoint2d() : x(0.0), y(0.0) {}
  constexpr AcGePoint2d(double xx, double yy) : x(xx), y(yy) {}

  AcGePoint2d& set(double xx, double yy) {
    x = xx;
    y = yy;
    return *this;
  }

  double distanceTo(const AcGePoint2d& p) const;
  bool isEqualTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const;
  AcGeVector2d asVector() const { return AcGeVector2d(x, y); }

  AcGePoint2d& transformBy(const AcGeMatrix2d& m);
  AcGePoint2d& rotateBy(double angle, const AcGePoint2d& wrtPoint = kOrigin);
  AcGePoint2d& scaleBy(double factor, const AcGePoint2d& wrtPoint = kOrigin);

  double operator[](unsigned i) const { return i == 0 ? x : y; }
  double& operator[](unsigned i) { return i == 0 ? x : y; }

  AcGePoint2d operator+(const AcGeVector2d& v) const { return AcGePoint2d(x + v.x, y + v.y); }
  AcGePoint2d operator-(const AcGeVector2d& v) const { return AcGePoint2d(x - v.x, y - v.y); }
  // The result leads from p to this point: (5, 7) - (2, 3) gives (3, 4), and adding that to p
  // leads back here.
  AcGeVector2d operator-(const AcGePoint2d& p) const { return AcGeVector2d(x - p.x, y - p.y); }
  AcGePoint2d& operator+=(const AcGeVector2d& v) {
    x += v.x;
    y += v.y;
    return *this;
  }
  AcGePoint2d& operator-=(const AcGeVector2d& v) {
    x -= v.x;
    y -= v.y;
    return *this;
  }
  bool operator==(const AcGePoint2d& p) const { return isEqualTo(p); }
  bool operator!=(const AcGePoint2d& p) const { return !isEqualTo(p); }

  double x, y;
};

// The constants are defined down here because a class is still incomplete inside its own body and
// cannot hold a constexpr object of itself there. Being inline, they can be included by many
// source files without duplicate definitions.
inline constexpr AcGeVector2d AcGeVector2d::kIdentity{1.0, 0.0};
inline constexpr AcGeVector2d AcGeVector2d::kXAxis{1.0, 0.0};
inline constexpr AcGeVector2d AcGeVector2d::kYAxis{0.0, 1.0};
inline constexpr AcGePoint2d AcGePoint2d::kOrigin{0.0, 0.0};
