// Affine transformations of the plane and of space.
#include <arx/ge_matrix2d.h>
#include <arx/ge_matrix3d.h>
#include <arx/ge_plane.h>

#include <algorithm>
#include <cmath>

namespace {

// Inverts the N x N matrix a in place by Gauss-Jordan elimination with
// partial pivoting; false (a unchanged) when a pivot vanishes against the
// size of the matrix.
template <int N>
bool InvertInPlace(double (&a)[N][N]) {
  double m[N][N], inv[N][N];
  // The scale of the pivots. The last column of a transform holds its
  // translation, which says nothing of how regular the matrix is: a frame
  // whose origin lies at 1e15 inverts as well as one at the origin.
  double big = 0.0;
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) {
      m[r][c] = a[r][c];
      inv[r][c] = r == c ? 1.0 : 0.0;
      if (c + 1 < N) big = std::max(big, std::fabs(a[r][c]));
    }
  for (int r = 0; r < N; ++r)
    if (!std::isfinite(a[r][N - 1])) return false;
  if (!(big > 0.0) || !std::isfinite(big)) return false;
  for (int col = 0; col < N; ++col) {
    int pivot = col;
    for (int r = col + 1; r < N; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    if (!(std::fabs(m[pivot][col]) > 1e-15 * big)) return false;
    if (pivot != col)
      for (int c = 0; c < N; ++c) {
        std::swap(m[pivot][c], m[col][c]);
        std::swap(inv[pivot][c], inv[col][c]);
      }
    double p = m[col][col];
    for (int c = 0; c < N; ++c) {
      m[col][c] /= p;
      inv[col][c] /= p;
    }
    for (int r = 0; r < N; ++r) {
      if (r == col || m[r][col] == 0.0) continue;
      double f = m[r][col];
      for (int c = 0; c < N; ++c) {
        m[r][c] -= f * m[col][c];
        inv[r][c] -= f * inv[col][c];
      }
    }
  }
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) a[r][c] = inv[r][c];
  return true;
}

// The product is collected in t and copied at the end, so out may be the same array as a or b.
// preMultBy and postMultBy depend on this.
template <int N>
void Multiply(const double (&a)[N][N], const double (&b)[N][N], double (&out)[N][N]) {
  double t[N][N];
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += a[r][k] * b[k][c];
      t[r][c] = s;
    }
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) out[r][c] = t[r][c];
}

// The tolerance is absolute and applies to each entry separately. Written as a negated comparison
// so that a NaN entry makes the matrices unequal.
template <int N>
bool NearlyEqual(const double (&a)[N][N], const double (&b)[N][N], double tol) {
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c)
      if (!(std::fabs(a[r][c] - b[r][c]) <= tol)) return false;
  return true;
}

// Cofactor expansion along the first row, with the arguments given row by row.
double Det3(double a, double b, double c, double d, double e, double f, double g, double h,
            double i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

}  // namespace

// ---- AcGeMatrix2d ----

AcGeMatrix2d& AcGeMatrix2d::setToIdentity() {
  *this = AcGeMatrix2d();
  return *this;
}

// The translation sits in the last column, so matrices act on column vectors and the right-hand
// factor of a product applies first.
AcGeMatrix2d& AcGeMatrix2d::setToTranslation(const AcGeVector2d& v) {
  setToIdentity();
  entry[0][2] = v.x;
  entry[1][2] = v.y;
  return *this;
}

AcGeMatrix2d& AcGeMatrix2d::setToRotation(double angle, const AcGePoint2d& center) {
  double c = std::cos(angle), s = std::sin(angle);
  setToIdentity();
  entry[0][0] = c;
  entry[0][1] = -s;
  entry[1][0] = s;
  entry[1][1] = c;
  // The translation is center minus the rotated center, which keeps center fixed. A quarter turn
  // about (1, 0) gets the translation (1, -1): (1, 0) rotates to (0, 1) and is shifted back to (1,
  // 0).
  entry[0][2] = center.x - (c * center.x - s * center.y);
  entry[1][2] = center.y - (s * center.x + c * center.y);
  return *this;
}

AcGeMatrix2d& AcGeMatrix2d::setToScaling(double factor, const AcGePoint2d& center) {
  setToIdentity();
  entry[0][0] = entry[1][1] = factor;
  // Keeps center in place: with factor 3 and center.x = 2 the translation is -4, and 2 * 3 - 4 is
  // 2 again.
  entry[0][2] = center.x * (1.0 - factor);
  entry[1][2] = center.y * (1.0 - factor);
  return *this;
}

// Reflection through a point is scaling by -1 about it; in the plane this equals a half turn and
// keeps orientation.
AcGeMatrix2d& AcGeMatrix2d::setToMirroring(const AcGePoint2d& pnt) { return setToScaling(-1.0, pnt); }

// Each frame is written as a matrix with its axes and origin in the columns, taking local
// coordinates to the outer ones. The result is to * inverse(from), so the axes need be neither
// unit nor perpendicular, but the source axes must be independent.
AcGeMatrix2d& AcGeMatrix2d::setToAlignCoordSys(const AcGePoint2d& fromOrigin,
                                               const AcGeVector2d& fromE0,
                                               const AcGeVector2d& fromE1,
                                               const AcGePoint2d& toOrigin,
                                               const AcGeVector2d& toE0,
                                               const AcGeVector2d& toE1) {
  AcGeMatrix2d from, to;
  from.entry[0][0] = fromE0.x;
  from.entry[1][0] = fromE0.y;
  from.entry[0][1] = fromE1.x;
  from.entry[1][1] = fromE1.y;
  from.entry[0][2] = fromOrigin.x;
  from.entry[1][2] = fromOrigin.y;
  to.entry[0][0] = toE0.x;
  to.entry[1][0] = toE0.y;
  to.entry[0][1] = toE1.x;
  to.entry[1][1] = toE1.y;
  to.entry[0][2] = toOrigin.x;
  to.entry[1][2] = toOrigin.y;
  // Dependent source axes give the identity rather than an error.
  if (!InvertInPlace(from.entry)) return setToIdentity();
  return setToProduct(to, from);
}

// Sets this to a * b, so b is applied first. Either argument may be this matrix.
AcGeMatrix2d& AcGeMatrix2d::setToProduct(const AcGeMatrix2d& a, const AcGeMatrix2d& b) {
  Multiply(a.entry, b.entry, entry);
  return *this;
}

// The left factor acts after the transformation already held here.
AcGeMatrix2d& AcGeMatrix2d::preMultBy(const AcGeMatrix2d& left) {
  Multiply(left.entry, entry, entry);
  return *this;
}

// The right factor acts before the transformation already held here.
AcGeMatrix2d& AcGeMatrix2d::postMultBy(const AcGeMatrix2d& right) {
  Multiply(entry, right.entry, entry);
  return *this;
}

AcGeMatrix2d AcGeMatrix2d::operator*(const AcGeMatrix2d& m) const {
  AcGeMatrix2d r;
  return r.setToProduct(*this, m);
}

double AcGeMatrix2d::det() const {
  const auto& e = entry;
  return Det3(e[0][0], e[0][1], e[0][2], e[1][0], e[1][1], e[1][2], e[2][0], e[2][1], e[2][2]);
}

// The determinant of the linear part equals the two column lengths times the sine of the angle
// between them, so this tests that sine and does not depend on scale. Translation plays no part,
// and a zero column counts as singular.
bool AcGeMatrix2d::isSingular(const AcGeTol& tol) const {
  double c0 = AcGeVector2d(entry[0][0], entry[1][0]).length();
  double c1 = AcGeVector2d(entry[0][1], entry[1][1]).length();
  double lin = entry[0][0] * entry[1][1] - entry[0][1] * entry[1][0];
  return !(std::fabs(lin) > tol.equalVector() * c0 * c1);
}

AcGeMatrix2d AcGeMatrix2d::inverse() const {
  AcGeMatrix2d r(*this);
  return r.invert();
}

// Failure is silent: a matrix that cannot be inverted becomes the identity. The pivot test that
// decides this is separate from isSingular and ignores its tolerance.
AcGeMatrix2d& AcGeMatrix2d::invert() {
  if (!InvertInPlace(entry)) setToIdentity();
  return *this;
}

bool AcGeMatrix2d::isEqualTo(const AcGeMatrix2d& m, const AcGeTol& tol) const {
  return NearlyEqual(entry, m.entry, tol.equalVector());
}

// Replaces just the translation and keeps the linear part, whereas setToTranslation resets the
// whole matrix.
AcGeMatrix2d& AcGeMatrix2d::setTranslation(const AcGeVector2d& v) {
  entry[0][2] = v.x;
  entry[1][2] = v.y;
  return *this;
}

// Requires columns of equal length at right angles, both relative to the first column's size.
// Handedness is not tested, so a mirrored frame such as (2, 0), (0, -2) passes.
bool AcGeMatrix2d::isUniScaledOrtho(const AcGeTol& tol) const {
  AcGeVector2d c0(entry[0][0], entry[1][0]), c1(entry[0][1], entry[1][1]);
  double l0 = c0.length(), l1 = c1.length();
  if (!(l0 > 0.0)) return false;
  double e = tol.equalVector();
  return std::fabs(l1 - l0) <= e * l0 && std::fabs(c0.dotProduct(c1)) <= e * l0 * l1;
}

// Length of the longer axis column: axes scaled by 2 and 5 give 5. Translation is ignored.
double AcGeMatrix2d::scale() const {
  return std::max(AcGeVector2d(entry[0][0], entry[1][0]).length(),
                  AcGeVector2d(entry[0][1], entry[1][1]).length());
}

// The static factories below each run the matching setTo method on a fresh matrix, so they share
// its fallbacks to the identity.
AcGeMatrix2d AcGeMatrix2d::translation(const AcGeVector2d& v) {
  AcGeMatrix2d m;
  return m.setToTranslation(v);
}

AcGeMatrix2d AcGeMatrix2d::rotation(double angle, const AcGePoint2d& center) {
  AcGeMatrix2d m;
  return m.setToRotation(angle, center);
}

AcGeMatrix2d AcGeMatrix2d::scaling(double factor, const AcGePoint2d& center) {
  AcGeMatrix2d m;
  return m.setToScaling(factor, center);
}

AcGeMatrix2d AcGeMatrix2d::mirroring(const AcGePoint2d& pnt) {
  AcGeMatrix2d m;
  return m.setToMirroring(pnt);
}

AcGeMatrix2d AcGeMatrix2d::alignCoordSys(const AcGePoint2d& fromOrigin, const AcGeVector2d& fromE0,
                                         const AcGeVector2d& fromE1, const AcGePoint2d& toOrigin,
                                         const AcGeVector2d& toE0, const AcGeVector2d& toE1) {
  AcGeMatrix2d m;
  return m.setToAlignCoordSys(fromOrigin, fromE0, fromE1, toOrigin, toE0, toE1);
}

// ---- AcGeMatrix3d ----

AcGeMatrix3d& AcGeMatrix3d::setToIdentity() {
  *this = AcGeMatrix3d();
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v) {
  setToIdentity();
  return setTranslation(v);
}

// Builds the axis-angle (Rodrigues) rotation. The axis may have any nonzero length since it is
// normalised here; a zero axis gives the identity.
AcGeMatrix3d& AcGeMatrix3d::setToRotation(double angle, const AcGeVector3d& axis,
                                          const AcGePoint3d& center) {
  setToIdentity();
  double len = axis.length();
  if (!(len > 0.0)) return *this;
  AcGeVector3d k = axis / len;
  double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  entry[0][0] = c + k.x * k.x * t;
  entry[0][1] = k.x * k.y * t - k.z * s;
  entry[0][2] = k.x * k.z * t + k.y * s;
  entry[1][0] = k.y * k.x * t + k.z * s;
  entry[1][1] = c + k.y * k.y * t;
  entry[1][2] = k.y * k.z * t - k.x * s;
  entry[2][0] = k.z * k.x * t - k.y * s;
  entry[2][1] = k.z * k.y * t + k.x * s;
  entry[2][2] = c + k.z * k.z * t;
  // At this point the translation is still zero from setToIdentity, so rc is the purely rotated
  // center. Setting cv - rc afterwards keeps center fixed, hence the order.
  AcGeVector3d cv = center.asVector();
  AcGeVector3d rc = cv;
  rc.transformBy(*this);
  return setTranslation(cv - rc);
}

AcGeMatrix3d& AcGeMatrix3d::setToScaling(double factor, const AcGePoint3d& center) {
  setToIdentity();
  entry[0][0] = entry[1][1] = entry[2][2] = factor;
  return setTranslation(center.asVector() * (1.0 - factor));
}

// Subtracts twice the component along the normal, which relies on plane.normal() being of unit
// length. For the plane z = 3 the z entry becomes -1 and the shift 6, so z = 1 goes to 5.
AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePlanarEnt& plane) {
  setToIdentity();
  AcGeVector3d n = plane.normal();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) entry[r][c] -= 2.0 * n[r] * n[c];
  return setTranslation(n * (2.0 * n.dotProduct(plane.pointOnPlane().asVector())));
}

AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePoint3d& pnt) { return setToScaling(-1.0, pnt); }

// Moves each point along dir until it meets the plane. Dividing by dn cancels the length and sign
// of dir. For the plane z = 0 and dir (1, 0, 1), the point (5, 0, 2) lands on (3, 0, 0).
AcGeMatrix3d& AcGeMatrix3d::setToProjection(const AcGePlanarEnt& plane, const AcGeVector3d& dir) {
  setToIdentity();
  AcGeVector3d n = plane.normal();
  double dn = dir.dotProduct(n);
  // A direction parallel to the plane, or of zero length, never reaches it; the result stays the
  // identity.
  if (!(std::fabs(dn) > 1e-14 * dir.length())) return *this;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) entry[r][c] -= dir[r] * n[c] / dn;
  return setTranslation(dir * (n.dotProduct(plane.pointOnPlane().asVector()) / dn));
}

AcGeMatrix3d& AcGeMatrix3d::setToAlignCoordSys(const AcGePoint3d& fromOrigin,
                                               const AcGeVector3d& fromX,
                                               const AcGeVector3d& fromY,
                                               const AcGeVector3d& fromZ,
                                               const AcGePoint3d& toOrigin, const AcGeVector3d& toX,
                                               const AcGeVector3d& toY, const AcGeVector3d& toZ) {
  AcGeMatrix3d from, to;
  from.setCoordSystem(fromOrigin, fromX, fromY, fromZ);
  to.setCoordSystem(toOrigin, toX, toY, toZ);
  // from is inverted in full instead of transposed, so skewed or scaled source axes work too.
  // Dependent ones give the identity.
  if (!InvertInPlace(from.entry)) return setToIdentity();
  return setToProduct(to, from);
}

// The frame has its origin at zero, so transposing suffices as the inverse as long as its axes are
// perpendicular unit vectors.
AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGeVector3d& normal) {
  setToPlaneToWorld(normal);
  return transposeIt();
}

// Needs a real inversion, as the plane's origin puts a translation in the matrix that transposing
// would move to the bottom row.
AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGePlanarEnt& plane) {
  setToPlaneToWorld(plane);
  return invert();
}

AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGeVector3d& normal) {
  AcGeVector3d n = normal.normal();
  // A zero normal defines no plane, so the result is the identity.
  if (n.isZeroLength()) return setToIdentity();
  AcGeVector3d ax = n.perpVector();
  // The second axis is n x ax in that order, which makes ax, second axis and n right-handed.
  return setCoordSystem(AcGePoint3d::kOrigin, ax, n.crossProduct(ax), n);
}

AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGePlanarEnt& plane) {
  AcGePoint3d o;
  AcGeVector3d a1, a2;
  plane.getCoordSystem(o, a1, a2);
  return setCoordSystem(o, a1, a2, plane.normal());
}

// Axes go into the columns, so local (1, 0, 0) maps to origin + xAxis. They are stored as given,
// with no normalising or check for independence.
AcGeMatrix3d& AcGeMatrix3d::setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                                           const AcGeVector3d& yAxis,
                                           const AcGeVector3d& zAxis) {
  setToIdentity();
  for (unsigned r = 0; r < 3; ++r) {
    entry[r][0] = xAxis[r];
    entry[r][1] = yAxis[r];
    entry[r][2] = zAxis[r];
    entry[r][3] = origin[r];
  }
  return *this;
}

// Reads the columns back as they stand, so any scaling in the matrix shows up in the lengths of
// the axes.
void AcGeMatrix3d::getCoordSystem(AcGePoint3d& origin, AcGeVector3d& xAxis, AcGeVector3d& yAxis,
                                  AcGeVector3d& zAxis) const {
  for (unsigned r = 0; r < 3; ++r) {
    xAxis[r] = entry[r][0];
    yAxis[r] = entry[r][1];
    zAxis[r] = entry[r][2];
    origin[r] = entry[r][3];
  }
}

AcGeMatrix3d& AcGeMatrix3d::setToProduct(const AcGeMatrix3d& a, const AcGeMatrix3d& b) {
  Multiply(a.entry, b.entry, entry);
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::preMultBy(const AcGeMatrix3d& left) {
  // The matrix is both input and output here, which Multiply's temporary allows.
  Multiply(left.entry, entry, entry);
  return *this;
}

AcGeMatrix3d& AcGeMatrix3d::postMultBy(const AcGeMatrix3d& right) {
  Multiply(entry, right.entry, entry);
  return *this;
}

AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const {
  AcGeMatrix3d r;
  return r.setToProduct(*this, m);
}

// Expands along the top row, with the bottom row taken into account too.
double AcGeMatrix3d::det() const {
  const auto& e = entry;
  double d = 0.0;
  for (int c = 0; c < 4; ++c) {
    int k[3], n = 0;
    // Collects the three columns other than c: for c = 1, k is 0, 2, 3, and the term is subtracted
    // because c is odd.
    for (int j = 0; j < 4; ++j)
      if (j != c) k[n++] = j;
    double minor = Det3(e[1][k[0]], e[1][k[1]], e[1][k[2]], e[2][k[0]], e[2][k[1]], e[2][k[2]],
                        e[3][k[0]], e[3][k[1]], e[3][k[2]]);
    d += ((c % 2) ? -1.0 : 1.0) * e[0][c] * minor;
  }
  return d;
}

// Compares the determinant with the product of the four column lengths, which it can never exceed
// in size. Unlike the 2D test, the translation column counts: a shift by (3, 4, 0) alone
// contributes a length of sqrt(26).
bool AcGeMatrix3d::isSingular(const AcGeTol& tol) const {
  double scaleProduct = 1.0;
  for (int c = 0; c < 4; ++c) {
    double s = 0.0;
    for (int r = 0; r < 4; ++r) s += entry[r][c] * entry[r][c];
    scaleProduct *= std::sqrt(s);
  }
  return !(std::fabs(det()) > tol.equalVector() * scaleProduct);
}

AcGeMatrix3d AcGeMatrix3d::inverse() const {
  AcGeMatrix3d r(*this);
  return r.invert();
}

// As in the plane, a failed inversion silently leaves the identity.
AcGeMatrix3d& AcGeMatrix3d::invert() {
  if (!InvertInPlace(entry)) setToIdentity();
  return *this;
}

AcGeMatrix3d AcGeMatrix3d::transpose() const {
  AcGeMatrix3d r(*this);
  return r.transposeIt();
}

// Visits just the entries above the diagonal; going over all of them would swap each pair twice
// and restore the original.
AcGeMatrix3d& AcGeMatrix3d::transposeIt() {
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) std::swap(entry[r][c], entry[c][r]);
  return *this;
}

// The same absolute tolerance covers both the linear entries and the translation, whatever the
// size of the coordinates.
bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol) const {
  return NearlyEqual(entry, m.entry, tol.equalVector());
}

// Leaves the linear part alone, which lets the setTo methods fill in the 3 x 3 block first and
// finish with this call.
AcGeMatrix3d& AcGeMatrix3d::setTranslation(const AcGeVector3d& v) {
  entry[0][3] = v.x;
  entry[1][3] = v.y;
  entry[2][3] = v.z;
  return *this;
}

// Every axis column must match the first in length and all three must be mutually perpendicular,
// within a tolerance relative to the first. Mirrored matrices pass, as no sign is checked.
bool AcGeMatrix3d::isUniScaledOrtho(const AcGeTol& tol) const {
  AcGeVector3d c[3];
  for (int i = 0; i < 3; ++i) c[i].set(entry[0][i], entry[1][i], entry[2][i]);
  double l0 = c[0].length();
  if (!(l0 > 0.0)) return false;
  double e = tol.equalVector();
  for (int i = 1; i < 3; ++i)
    if (!(std::fabs(c[i].length() - l0) <= e * l0)) return false;
  // The lengths have already been found equal within tolerance, so the square of the first stands
  // in for each product of two lengths.
  double l2 = l0 * l0;
  return std::fabs(c[0].dotProduct(c[1])) <= e * l2 && std::fabs(c[0].dotProduct(c[2])) <= e * l2 &&
         std::fabs(c[1].dotProduct(c[2])) <= e * l2;
}

// Takes the longest axis column, so under uneven scaling this is the greatest factor along an
// axis.
double AcGeMatrix3d::scale() const {
  double s = 0.0;
  for (int i = 0; i < 3; ++i)
    s = std::max(s, AcGeVector3d(entry[0][i], entry[1][i], entry[2][i]).length());
  return s;
}

AcGeMatrix3d AcGeMatrix3d::translation(const AcGeVector3d& v) {
  AcGeMatrix3d m;
  return m.setToTranslation(v);
}

AcGeMatrix3d AcGeMatrix3d::rotation(double angle, const AcGeVector3d& axis,
                                    const AcGePoint3d& center) {
  AcGeMatrix3d m;
  return m.setToRotation(angle, axis, center);
}

AcGeMatrix3d AcGeMatrix3d::scaling(double factor, const AcGePoint3d& center) {
  AcGeMatrix3d m;
  return m.setToScaling(factor, center);
}

AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGePlanarEnt& plane) {
  AcGeMatrix3d m;
  return m.setToMirroring(plane);
}

AcGeMatrix3d AcGeMatrix3d::mirroring(const AcGePoint3d& pnt) {
  AcGeMatrix3d m;
  return m.setToMirroring(pnt);
}

AcGeMatrix3d AcGeMatrix3d::projection(const AcGePlanarEnt& plane, const AcGeVector3d& dir) {
  AcGeMatrix3d m;
  return m.setToProjection(plane, dir);
}

AcGeMatrix3d AcGeMatrix3d::alignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromX,
                                         const AcGeVector3d& fromY, const AcGeVector3d& fromZ,
                                         const AcGePoint3d& toOrigin, const AcGeVector3d& toX,
                                         const AcGeVector3d& toY, const AcGeVector3d& toZ) {
  AcGeMatrix3d m;
  return m.setToAlignCoordSys(fromOrigin, fromX, fromY, fromZ, toOrigin, toX, toY, toZ);
}

AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGeVector3d& normal) {
  AcGeMatrix3d m;
  return m.setToWorldToPlane(normal);
}

AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGePlanarEnt& plane) {
  AcGeMatrix3d m;
  return m.setToWorldToPlane(plane);
}

AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGeVector3d& normal) {
  AcGeMatrix3d m;
  return m.setToPlaneToWorld(normal);
}

AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGePlanarEnt& plane) {
  AcGeMatrix3d m;
  return m.setToPlaneToWorld(plane);
}

// ---- AcGeScale3d ----

bool AcGeScale3d::isProportional(const AcGeTol& tol) const {
  // Signs are dropped, so (2, -2, 2) counts as proportional although it mirrors.
  double a = std::fabs(sx), b = std::fabs(sy), c = std::fabs(sz);
  // The tolerance grows with the largest factor but never falls below equalPoint(): factors near
  // 100 may differ by 100 times that value, while factors below 1 get it unscaled.
  double e = tol.equalPoint() * std::max({1.0, a, b, c});
  // All three pairs are needed, since a and c can differ by more than e even when both lie within
  // e of b.
  return std::fabs(a - b) <= e && std::fabs(b - c) <= e && std::fabs(a - c) <= e;
}

// Signs matter here, unlike in isProportional, and the tolerance is absolute.
bool AcGeScale3d::isEqualTo(const AcGeScale3d& s, const AcGeTol& tol) const {
  double e = tol.equalVector();
  return std::fabs(sx - s.sx) <= e && std::fabs(sy - s.sy) <= e && std::fabs(sz - s.sz) <= e;
}

// Overwrites whatever m held, translation included, and returns the caller's own matrix.
AcGeMatrix3d& AcGeScale3d::getMatrix(AcGeMatrix3d& m) const {
  m.setToIdentity();
  m.entry[0][0] = sx;
  m.entry[1][1] = sy;
  m.entry[2][2] = sz;
  return m;
}
