// Points and vectors of the plane and of space.
#include <arx/ge_matrix2d.h>
#include <arx/ge_matrix3d.h>
#include <arx/ge_plane.h>

#include <cmath>

namespace {

// Measures, compares, transforms and projects points and vectors in 2D and 3D. Lengths and
// distances go through Norm2 and Norm3, and the direction tests divide by the lengths first, so
// their tolerance applies to unit vectors whatever the input sizes. Matrices move points with
// translation and perspective division but apply only their linear part to vectors. Conversions
// between space and plane coordinates use the frame that the plane returns.
constexpr double kTwoPi = 6.283185307179586476925286766559;

// sqrt of the sum of squares, falling back to hypot where the squares
// overflow or underflow.
double Norm2(double x, double y) {
  double s = x * x + y * y;
  // For (1e200, 0) the sum is infinite, yet hypot returns 1e200. Zero and NaN also take the slower
  // path.
  if (s > 1e-290 && s < 1e290) return std::sqrt(s);
  return std::hypot(x, y);
}

double Norm3(double x, double y, double z) {
  double s = x * x + y * y + z * z;
  if (s > 1e-290 && s < 1e290) return std::sqrt(s);
  return std::hypot(x, y, z);
}

// An angle from atan2 brought into [0, 2 pi), with -0 as +0.
double ToFullTurn(double a) {
  if (a < 0.0) a += kTwoPi;
  // A tiny negative angle such as -1e-20 rounds to exactly kTwoPi in the addition above, which is
  // outside the half-open range. NaN becomes 0 here too.
  if (!(a < kTwoPi)) a = 0.0;
  return a + 0.0;
}

}  // namespace

// ---- AcGeVector2d ----

double AcGeVector2d::length() const { return Norm2(x, y); }

// A vector no longer than the tolerance, or of non-finite length, stays as it is without any
// report, so callers cannot take a unit result for granted.
AcGeVector2d& AcGeVector2d::normalize(const AcGeTol& tol) {
  double len = length();
  if (len > tol.equalVector() && std::isfinite(len)) {
    x /= len;
    y /= len;
  }
  return *this;
}

AcGeVector2d AcGeVector2d::normal(const AcGeTol& tol) const {
  AcGeVector2d v(*this);
  return v.normalize(tol);
}

AcGeVector2d& AcGeVector2d::rotateBy(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  // x must keep its old value until y is computed.
  double nx = c * x - s * y;
  y = s * x + c * y;
  x = nx;
  return *this;
}

// The translation column is left out because a direction has no position.
AcGeVector2d& AcGeVector2d::transformBy(const AcGeMatrix2d& m) {
  double nx = m.entry[0][0] * x + m.entry[0][1] * y;
  y = m.entry[1][0] * x + m.entry[1][1] * y;
  x = nx;
  return *this;
}

double AcGeVector2d::angle() const { return ToFullTurn(std::atan2(y, x)); }

// Unsigned, in [0, pi]: from (1,0) to (0,-3) is pi/2. atan2 keeps its accuracy near 0 and pi,
// where an arc cosine would lose digits. A zero vector gives 0.
double AcGeVector2d::angleTo(const AcGeVector2d& v) const {
  double a = length(), b = v.length();
  if (!(a > 0.0) || !(b > 0.0)) return 0.0;
  AcGeVector2d u(x / a, y / a), w(v.x / b, v.y / b);
  return std::atan2(std::fabs(u.crossProduct(w)), u.dotProduct(w));
}

bool AcGeVector2d::isZeroLength(const AcGeTol& tol) const { return length() <= tol.equalVector(); }

bool AcGeVector2d::isUnitLength(const AcGeTol& tol) const {
  return std::fabs(length() - 1.0) <= tol.equalVector();
}

// Compares the distance between the unit vectors with the tolerance. Opposite directions are 2
// apart, and a zero vector has no direction to match.
bool AcGeVector2d::isCodirectionalTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  double a = length(), b = v.length();
  if (!(a > 0.0) || !(b > 0.0)) return false;
  return Norm2(x / a - v.x / b, y / a - v.y / b) <= tol.equalVector();
}

// The value tested is the sine of the angle, so opposite directions pass too.
bool AcGeVector2d::isParallelTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  double a = length(), b = v.length();
  if (!(a > 0.0) || !(b > 0.0)) return false;
  return std::fabs((x / a) * (v.y / b) - (y / a) * (v.x / b)) <= tol.equalVector();
}

// The value tested is the cosine of the angle.
bool AcGeVector2d::isPerpendicularTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  double a = length(), b = v.length();
  if (!(a > 0.0) || !(b > 0.0)) return false;
  return std::fabs((x / a) * (v.x / b) + (y / a) * (v.y / b)) <= tol.equalVector();
}

// An absolute difference, unlike the direction tests: long vectors get no wider tolerance.
bool AcGeVector2d::isEqualTo(const AcGeVector2d& v, const AcGeTol& tol) const {
  return Norm2(x - v.x, y - v.y) <= tol.equalVector();
}

// ---- AcGePoint2d ----

double AcGePoint2d::distanceTo(const AcGePoint2d& p) const { return Norm2(x - p.x, y - p.y); }

bool AcGePoint2d::isEqualTo(const AcGePoint2d& p, const AcGeTol& tol) const {
  return distanceTo(p) <= tol.equalPoint();
}

AcGePoint2d& AcGePoint2d::transformBy(const AcGeMatrix2d& m) {
  double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2];
  double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2];
  double w = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2];
  // Skipping w = 1 leaves affine results untouched by a division; w = 0 leaves the coordinates
  // undivided. An identity matrix with 2 in its last entry maps (4,6) to (2,3).
  if (w != 1.0 && w != 0.0) {
    nx /= w;
    ny /= w;
  }
  x = nx;
  y = ny;
  return *this;
}

AcGePoint2d& AcGePoint2d::rotateBy(double angle, const AcGePoint2d& wrtPoint) {
  AcGeVector2d v = *this - wrtPoint;
  *this = wrtPoint + v.rotateBy(angle);
  return *this;
}

AcGePoint2d& AcGePoint2d::scaleBy(double factor, const AcGePoint2d& wrtPoint) {
  *this = wrtPoint + (*this - wrtPoint) * factor;
  return *this;
}

// ---- AcGeVector3d ----

double AcGeVector3d::length() const { return Norm3(x, y, z); }

// Same rule as in 2D: too short or non-finite vectors are left unchanged.
AcGeVector3d& AcGeVector3d::normalize(const AcGeTol& tol) {
  double len = length();
  if (len > tol.equalVector() && std::isfinite(len)) {
    x /= len;
    y /= len;
    z /= len;
  }
  return *this;
}

AcGeVector3d AcGeVector3d::normal(const AcGeTol& tol) const {
  AcGeVector3d v(*this);
  return v.normalize(tol);
}

// Gives a repeatable unit vector at right angles to this one, which AcGePlanarEnt::setFrame takes
// as its first axis. A zero or non-finite vector gives the X axis.
AcGeVector3d AcGeVector3d::perpVector() const {
  double len = length();
  if (!(len > 0.0) || !std::isfinite(len)) return kXAxis;
  AcGeVector3d n(x / len, y / len, z / len);
  constexpr double kLimit = 1.0 / 64.0;
  // Near the Z axis the product with Z would almost vanish, so Y is used instead. That keeps the
  // length al well above zero. For example, (0,0,1) gives (1,0,0) and (1,0,0) gives (0,1,0).
  AcGeVector3d ax = (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit)
                        ? kYAxis.crossProduct(n)
                        : kZAxis.crossProduct(n);
  double al = ax.length();
  return ax / al;
}

// Rodrigues' formula, turning by the right-hand rule: (1,0,0) about Z by pi/2 gives (0,1,0). The
// axis may have any nonzero length; a zero axis leaves the vector alone.
AcGeVector3d& AcGeVector3d::rotateBy(double angle, const AcGeVector3d& axis) {
  double len = axis.length();
  if (!(len > 0.0)) return *this;
  AcGeVector3d k = axis / len;
  double c = std::cos(angle), s = std::sin(angle);
  *this = *this * c + k.crossProduct(*this) * s + k * (k.dotProduct(*this) * (1.0 - c));
  return *this;
}

AcGeVector3d& AcGeVector3d::transformBy(const AcGeMatrix3d& m) {
  double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z;
  double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z;
  double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z;
  set(nx, ny, nz);
  return *this;
}

// Dividing by the squared length lets the normal have any size: (1,2,3) with normal (0,0,2) gives
// (1,2,0).
AcGeVector3d AcGeVector3d::orthoProject(const AcGeVector3d& planeNormal) const {
  double nn = planeNormal.lengthSqrd();
  if (!(nn > 0.0)) return *this;
  return *this - planeNormal * (dotProduct(planeNormal) / nn);
}

// The plane's origin is fetched but not used, since a vector does not depend on position.
AcGeVector2d AcGeVector3d::convert2d(const AcGePlanarEnt& plane) const {
  AcGePoint3d o;
  AcGeVector3d a1, a2;
  plane.getCoordSystem(o, a1, a2);
  return AcGeVector2d(dotProduct(a1), dotProduct(a2));
}

double AcGeVector3d::angleTo(const AcGeVector3d& v) const {
  double a = length(), b = v.length();
  if (!(a > 0.0) || !(b > 0.0)) return 0.0;
  AcGeVector3d u = *this / a, w = v / b;
  return std::atan2(u.crossProduct(w).length(), u.dotProduct(w));
}

// Measures the turn counterclockwise as seen with ref pointing at the viewer, in [0, 2 pi). From X
// to Y it is pi/2 with ref along Z and 3 pi/2 with ref along -Z. When ref is at right angles to
// the cross product, the angle stays unsigned.
double AcGeVector3d::angleTo(const AcGeVector3d& v, const AcGeVector3d& ref) const {
  double a = length(), b = v.length();
  if (!(a > 0.0) || !(b > 0.0) || !std::isfinite(a) || !std::isfinite(b)) return 0.0;
  AcGeVector3d u = *this / a, w = v / b;
  AcGeVector3d c = u.crossProduct(w);
  double s = c.length();
  if (c.dotProduct(ref) < 0.0) s = -s;
  return ToFullTurn(std::atan2(s, u.dotProduct(w)));
}

bool AcGeVector3d::isZeroLength(const AcGeTol& tol) const { return length() <= tol.equalVector(); }

bool AcGeVector3d::isUnitLength(const AcGeTol& tol) const {
  return std::fabs(length() - 1.0) <= tol.equalVector();
}

bool AcGeVector3d::isCodirectionalTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  double a = length(), b = v.length();
  if (!(a > 0.0) || !(b > 0.0)) return false;
  return (*this / a - v / b).length() <= tol.equalVector();
}

// AcGePlanarEnt::isParallelTo relies on opposite directions passing here.
bool AcGeVector3d::isParallelTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  double a = length(), b = v.length();
  if (!(a > 0.0) || !(b > 0.0)) return false;
  return (*this / a).crossProduct(v / b).length() <= tol.equalVector();
}

bool AcGeVector3d::isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  double a = length(), b = v.length();
  if (!(a > 0.0) || !(b > 0.0)) return false;
  return std::fabs((*this / a).dotProduct(v / b)) <= tol.equalVector();
}

bool AcGeVector3d::isEqualTo(const AcGeVector3d& v, const AcGeTol& tol) const {
  return (*this - v).length() <= tol.equalVector();
}

// ---- AcGePoint3d ----

AcGePoint3d::AcGePoint3d(const AcGePlanarEnt& plane, const AcGePoint2d& p) {
  AcGePoint3d o;
  AcGeVector3d a1, a2;
  // Rebuilds a space point from its plane coordinates, the reverse of convert2d for points on the
  // plane.
  plane.getCoordSystem(o, a1, a2);
  *this = o + a1 * p.x + a2 * p.y;
}

double AcGePoint3d::distanceTo(const AcGePoint3d& p) const { return Norm3(x - p.x, y - p.y, z - p.z); }

bool AcGePoint3d::isEqualTo(const AcGePoint3d& p, const AcGeTol& tol) const {
  return distanceTo(p) <= tol.equalPoint();
}

AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m) {
  const auto& e = m.entry;
  double nx = e[0][0] * x + e[0][1] * y + e[0][2] * z + e[0][3];
  double ny = e[1][0] * x + e[1][1] * y + e[1][2] * z + e[1][3];
  double nz = e[2][0] * x + e[2][1] * y + e[2][2] * z + e[2][3];
  double w = e[3][0] * x + e[3][1] * y + e[3][2] * z + e[3][3];
  // Same division rule as for 2D points.
  if (w != 1.0 && w != 0.0) {
    nx /= w;
    ny /= w;
    nz /= w;
  }
  set(nx, ny, nz);
  return *this;
}

AcGePoint3d& AcGePoint3d::rotateBy(double angle, const AcGeVector3d& axis,
                                   const AcGePoint3d& wrtPoint) {
  AcGeVector3d v = *this - wrtPoint;
  *this = wrtPoint + v.rotateBy(angle, axis);
  return *this;
}

AcGePoint3d& AcGePoint3d::scaleBy(double factor, const AcGePoint3d& wrtPoint) {
  *this = wrtPoint + (*this - wrtPoint) * factor;
  return *this;
}

AcGePoint3d AcGePoint3d::orthoProject(const AcGePlanarEnt& plane) const {
  return plane.closestPointTo(*this);
}

// Slides the point along dir until it meets the plane; the sign and length of dir do not matter.
// From (0,0,2) along (1,0,-1) to the plane z = 0, dn is -1 and the result is (2,0,0).
AcGePoint3d AcGePoint3d::project(const AcGePlanarEnt& plane, const AcGeVector3d& dir) const {
  double dn = dir.dotProduct(plane.normal());
  double len = dir.length();
  // A zero dir, or one practically parallel to the plane, returns the point unmoved, so the result
  // need not lie on the plane.
  if (!(std::fabs(dn) > 1e-14 * len)) return *this;
  return *this - dir * (plane.signedDistanceTo(*this) / dn);
}

// The offset along the normal is lost, so converting back gives the foot of the point on the
// plane.
AcGePoint2d AcGePoint3d::convert2d(const AcGePlanarEnt& plane) const {
  AcGePoint3d o;
  AcGeVector3d a1, a2;
  plane.getCoordSystem(o, a1, a2);
  AcGeVector3d d = *this - o;
  return AcGePoint2d(d.dotProduct(a1), d.dotProduct(a2));
}
