// Planes.
#include <arx/ge_plane.h>

#include <cmath>

// Holds a plane as an origin and a right-handed frame of unit vectors, in which the first axis
// crossed with the second gives the normal. Both setFrame versions build that frame or fall back
// to the invalid state when the directions span no plane. Distances and projections rely on the
// unit normal and do not divide by its length.
void AcGePlanarEnt::setInvalid(const AcGePoint3d& origin) {
  m_Origin = origin;
  m_Axis1 = AcGeVector3d();
  m_Axis2 = AcGeVector3d();
  m_Normal = AcGeVector3d();
  m_Valid = false;
}

void AcGePlanarEnt::setFrame(const AcGePoint3d& origin, const AcGeVector3d& normal) {
  double len = normal.length();
  // Negated so that a NaN length fails as well.
  if (!(len > 0.0) || !std::isfinite(len)) return setInvalid(origin);
  m_Origin = origin;
  m_Normal = normal / len;
  m_Axis1 = m_Normal.perpVector();
  m_Axis2 = m_Normal.crossProduct(m_Axis1);
  m_Valid = true;
}

// Keeps the direction of u; v only fixes the plane and its side. With u = (2,0,0) and v = (1,1,0)
// the second axis becomes (0,1,0).
void AcGePlanarEnt::setFrame(const AcGePoint3d& origin, const AcGeVector3d& u,
                             const AcGeVector3d& v) {
  double lu = u.length(), lv = v.length();
  AcGeVector3d n = u.crossProduct(v);
  double ln = n.length();
  // Directions closer than about 1e-12 rad span no plane.
  if (!(ln > 1e-12 * lu * lv) || !std::isfinite(ln)) return setInvalid(origin);
  m_Origin = origin;
  m_Normal = n / ln;
  m_Axis1 = u / lu;
  m_Axis2 = m_Normal.crossProduct(m_Axis1);
  m_Valid = true;
}

double AcGePlanarEnt::signedDistanceTo(const AcGePoint3d& p) const {
  return (p - m_Origin).dotProduct(m_Normal);
}

double AcGePlanarEnt::distanceTo(const AcGePoint3d& p) const { return std::fabs(signedDistanceTo(p)); }

bool AcGePlanarEnt::isOn(const AcGePoint3d& p, const AcGeTol& tol) const {
  return m_Valid && distanceTo(p) <= tol.equalPoint();
}

AcGePoint3d AcGePlanarEnt::closestPointTo(const AcGePoint3d& p) const {
  return p - m_Normal * signedDistanceTo(p);
}

// Opposite normals count as parallel.
bool AcGePlanarEnt::isParallelTo(const AcGePlanarEnt& other, const AcGeTol& tol) const {
  return m_Valid && other.m_Valid && m_Normal.isParallelTo(other.m_Normal, tol);
}

bool AcGePlanarEnt::isCoplanarTo(const AcGePlanarEnt& other, const AcGeTol& tol) const {
  return isParallelTo(other, tol) && isOn(other.m_Origin, tol);
}

// The second axis turns with the normal to keep the frame right-handed.
AcGePlane& AcGePlane::reverseNormal() {
  m_Normal.negate();
  m_Axis2.negate();
  return *this;
}

// The normal is rebuilt from the mapped axes, which stays right under uneven scaling. A matrix
// that flattens the axes onto one line makes the plane invalid.
AcGePlane& AcGePlane::transformBy(const AcGeMatrix3d& m) {
  if (!m_Valid) return *this;
  AcGePoint3d o = m_Origin;
  AcGeVector3d u = m_Axis1, v = m_Axis2;
  o.transformBy(m);
  u.transformBy(m);
  v.transformBy(m);
  setFrame(o, u, v);
  return *this;
}
