// Lines, circular arcs, elliptical arcs and NURBS curves of space.
#include <arx/ge_circarc3d.h>
#include <arx/ge_ellipsarc3d.h>
#include <arx/ge_line3d.h>
#include <arx/ge_nurbcurve3d.h>

#include "ge_access.h"

using acge::Eval;
using acge::Linear;
using acge::kTwoPi;
using acge::ToV;

namespace {

// Expands the upper-left 3x3 block along its first row; the translation column is not read.
// AcGeCircArc3d::transformBy takes the cube root of its size as a mean scale.
double LinearDet(const AcGeMatrix3d& m) {
  const auto& e = m.entry;
  return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
         e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
         e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

// Projecting along the plane's own normal is what makes the parallel projection orthogonal. The
// callers test plane.isValid() first.
AcGeMatrix3d OrthoProjection(const AcGePlane& plane) {
  return AcGeMatrix3d::projection(plane, plane.normal());
}

// A finite bound keeps sums of the two ends defined: -1e300 + 1e300 is 0, where two infinities
// would give NaN.
constexpr double kUnbounded = 1e300;

// An ellipse whose minor radius is at most this fraction of its major
// radius is flat: its minor direction is taken perpendicular to the major.
constexpr double kFlatEllipse = 1e-15;

}  // namespace

// ---- AcGeLinearEnt3d ----

double AcGeLinearEnt3d::lineDistance(const AcGePoint3d& p) const {
  // Uses |r x d| / |d|, so m_Dir need not be a unit vector. With r = (3,4,0) and d = (2,0,0) the
  // cross product has length 8 and the distance is 4.
  AcGeVector3d r = p - m_Base;
  double len = m_Dir.length();
  // A zero direction stands for a point, and the test keeps it out of the division below. Written
  // as a negation, it catches NaN too.
  if (!(len > 0.0)) return r.length();
  return r.crossProduct(m_Dir).length() / len;
}

bool AcGeLinearEnt3d::isColinearTo(const AcGeLinearEnt3d& line, const AcGeTol& tol) const {
  bool thisPoint = m_Dir.isZeroLength(), otherPoint = line.m_Dir.isZeroLength();
  // A zero direction has no angle to compare, so degenerate lines are settled by distance before
  // the parallel test: two points against each other, one point against the other line.
  if (thisPoint && otherPoint) return m_Base.isEqualTo(line.m_Base, tol);
  if (thisPoint) return line.lineDistance(m_Base) <= tol.equalPoint();
  if (otherPoint) return lineDistance(line.m_Base) <= tol.equalPoint();
  // Parallel lines keep a constant distance, so measuring from one base point is enough to tell
  // coincident lines from separate ones.
  return m_Dir.isParallelTo(line.m_Dir, tol) && lineDistance(line.m_Base) <= tol.equalPoint();
}

bool AcGeLinearEnt3d::isParallelTo(const AcGeLinearEnt3d& line, const AcGeTol& tol) const {
  return m_Dir.isParallelTo(line.m_Dir, tol);
}

bool AcGeLinearEnt3d::isPerpendicularTo(const AcGeLinearEnt3d& line, const AcGeTol& tol) const {
  return m_Dir.isPerpendicularTo(line.m_Dir, tol);
}

// A line lies in infinitely many planes, so none is reported and the argument is left as it was.
bool AcGeLinearEnt3d::isPlanar(AcGePlane&, const AcGeTol&) const { return false; }

bool AcGeLinearEnt3d::isLinear(AcGeLine3d& line, const AcGeTol&) const {
  // The range is not passed on: a segment reports the unbounded line that carries it.
  line.set(m_Base, m_Dir);
  return true;
}

AcGeEntity3d& AcGeLinearEnt3d::transformBy(const AcGeMatrix3d& m) {
  m_Base.transformBy(m);
  // The mapped direction is not normalized and m_Lo and m_Hi stay, so a parameter still names the
  // image of the same point.
  m_Dir = Linear(m, m_Dir);
  return *this;
}

void AcGeLinearEnt3d::getEval(Eval<3>& e) const {
  e.kind = acge::Kind::kLine;
  e.lo = m_Lo;
  e.hi = m_Hi;
  e.a = ToV(m_Base);
  // The direction goes out with its full length: one unit of parameter covers |m_Dir|, and lo and
  // hi count in that unit.
  e.d = ToV(m_Dir);
}

// ---- AcGeLine3d ----

AcGeLine3d::AcGeLine3d(const AcGePoint3d& point, const AcGeVector3d& vec) { set(point, vec); }

AcGeLine3d::AcGeLine3d(const AcGePoint3d& point1, const AcGePoint3d& point2) { set(point1, point2); }

AcGeLine3d& AcGeLine3d::set(const AcGePoint3d& point, const AcGeVector3d& vec) {
  m_Base = point;
  m_Dir = vec;
  m_Lo = -kUnbounded;
  m_Hi = kUnbounded;
  return *this;
}

AcGeLine3d& AcGeLine3d::set(const AcGePoint3d& point1, const AcGePoint3d& point2) {
  // Parameter 0 falls on point1 and parameter 1 on point2, because the vector between them keeps
  // its length.
  return set(point1, point2 - point1);
}

bool AcGeLine3d::isOn(const AcGePoint3d& point, const AcGeTol& tol) const {
  // Subtracting large coordinates loses absolute precision, so the rounding allowance is taken
  // from the largest coordinate of either point.
  double slack = acge::Slack(std::max(acge::MaxAbs(ToV(point)), acge::MaxAbs(ToV(m_Base))));
  return lineDistance(point) <= tol.equalPoint() + slack;
}

void AcGeLine3d::getInterval(AcGeInterval& interval) const {
  // An interval made from a tolerance alone is unbounded, so callers do not see the finite
  // kUnbounded held inside. Their own tolerance is carried over.
  interval = AcGeInterval(interval.tolerance());
}

bool AcGeLine3d::setInterval(const AcGeInterval&) { return false; }

AcGeCurve3d* AcGeLine3d::orthoProject(const AcGePlane& plane, const AcGeTol& tol) const {
  AcGeVector3d dir = m_Dir.orthoProject(plane.normal());
  // The projected length over the full length is the sine of the angle to the plane's normal, so
  // the test does not depend on the vector's size. A line running along the normal would shrink to
  // a point and gives null.
  if (!plane.isValid() || dir.length() <= tol.equalVector() * m_Dir.length() || dir.isZeroLength())
    return nullptr;
  return new AcGeLine3d(m_Base.orthoProject(plane), dir);
}

AcGeCurve3d* AcGeLine3d::piece(double lo, double hi) const {
  // Base and direction are shared with the line, so parameters mean the same on both: with base x
  // = 0 and direction 2 along x, piece(1, 3) runs from x = 2 to x = 6. The caller owns the result.
  AcGeLineSeg3d* c = new AcGeLineSeg3d(m_Base, m_Dir);
  c->setInterval(AcGeInterval(lo, hi));
  return c;
}

// ---- AcGeLineSeg3d ----

AcGeLineSeg3d::AcGeLineSeg3d(const AcGePoint3d& start, const AcGePoint3d& end) { set(start, end); }

AcGeLineSeg3d::AcGeLineSeg3d(const AcGePoint3d& start, const AcGeVector3d& vec) { set(start, vec); }

AcGeLineSeg3d& AcGeLineSeg3d::set(const AcGePoint3d& start, const AcGePoint3d& end) {
  return set(start, end - start);
}

AcGeLineSeg3d& AcGeLineSeg3d::set(const AcGePoint3d& start, const AcGeVector3d& vec) {
  m_Base = start;
  m_Dir = vec;
  m_Lo = 0.0;
  m_Hi = 1.0;
  return *this;
}

bool AcGeLineSeg3d::setInterval(const AcGeInterval& interval) {
  // Both ends must be finite; on refusal the old range stays. Base and direction do not move, so
  // the range trims or extends: a segment from x = 0 to 10 set to [0.5, 2] runs from 5 to 20.
  if (!std::isfinite(interval.lowerBound()) || !std::isfinite(interval.upperBound())) return false;
  m_Lo = interval.lowerBound();
  m_Hi = interval.upperBound();
  return true;
}

AcGeCurve3d* AcGeLineSeg3d::orthoProject(const AcGePlane& plane, const AcGeTol& tol) const {
  if (!plane.isValid()) return nullptr;
  AcGeVector3d dir = m_Dir.orthoProject(plane.normal());
  // Null is for a segment of real length that shrinks to a point. One that was already shorter
  // than the tolerance is still projected.
  if (length() > tol.equalPoint() && dir.length() * (m_Hi - m_Lo) <= tol.equalPoint())
    return nullptr;
  AcGeLineSeg3d* c = new AcGeLineSeg3d(m_Base.orthoProject(plane), dir);
  c->m_Lo = m_Lo;
  c->m_Hi = m_Hi;
  return c;
}

// m_Dir covers one unit of parameter: (3,4,0) over [0, 2] has length 10.
double AcGeLineSeg3d::length() const { return m_Dir.length() * (m_Hi - m_Lo); }

AcGePoint3d AcGeLineSeg3d::midPoint() const { return evalPoint(0.5 * (m_Lo + m_Hi)); }

AcGeCurve3d* AcGeLineSeg3d::piece(double lo, double hi) const {
  AcGeLineSeg3d* c = new AcGeLineSeg3d(*this);
  c->m_Lo = lo;
  c->m_Hi = hi;
  return c;
}

// ---- AcGeCircArc3d ----

AcGeCircArc3d::AcGeCircArc3d() = default;

AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, double radius) {
  set(center, normal, radius);
}

AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal,
                             const AcGeVector3d& refVec, double radius, double startAng,
                             double endAng) {
  set(center, normal, refVec, radius, startAng, endAng);
}

AcGeCircArc3d::AcGeCircArc3d(const AcGePoint3d& startPoint, const AcGePoint3d& point,
                             const AcGePoint3d& endPoint) {
  set(startPoint, point, endPoint);
}

AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& center, const AcGeVector3d& normal,
                                  double radius) {
  // The zero normal must be replaced before perpVector is asked for a start direction, since a
  // full circle is given none by the caller.
  AcGeVector3d n = normal.isZeroLength() ? AcGeVector3d::kZAxis : normal.normal();
  return set(center, n, n.perpVector(), radius, 0.0, kTwoPi);
}

AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& center, const AcGeVector3d& normal,
                                  const AcGeVector3d& refVec, double radius, double startAng,
                                  double endAng) {
  m_Center = center;
  setAxes(normal, refVec);
  // The sign is dropped without turning the arc: -5 gives radius 5 and the same reference
  // direction.
  m_Radius = std::fabs(radius);
  return setAngles(startAng, endAng);
}

AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& startPoint, const AcGePoint3d& point,
                                  const AcGePoint3d& endPoint) {
  // Circumcentre relative to endPoint. For start (1,0,0), point (0,1,0), end (-1,0,0): a =
  // (2,0,0), b = (1,1,0), axb = (0,0,2), n2 = 4. The bracket is (0,4,0), its cross product with
  // axb is (8,0,0), and dividing by 8 gives off = (1,0,0), so the centre is the origin.
  AcGeVector3d a = startPoint - endPoint, b = point - endPoint;
  AcGeVector3d axb = a.crossProduct(b);
  double n2 = axb.lengthSqrd();
  // Compares the sine of the angle at endPoint, so it works at any scale. Collinear or coincident
  // points have no circumcircle and become a zero-radius arc at startPoint; this also keeps n2
  // from being a zero divisor.
  if (!(axb.length() > 1e-14 * a.length() * b.length())) {
    return set(startPoint, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, 0.0, 0.0, 0.0);
  }
  AcGeVector3d off = (b * a.lengthSqrd() - a * b.lengthSqrd()).crossProduct(axb) / (2.0 * n2);
  AcGePoint3d center = endPoint + off;
  // (point - start) x (end - start) orients the arc from start through
  // point to end.
  AcGeVector3d normal = (point - startPoint).crossProduct(endPoint - startPoint).normal();
  // Measuring angles from startPoint makes the start angle 0 and the end angle the sweep itself. A
  // sweep of zero cannot hold three distinct points, so it is read as a full turn.
  AcGeVector3d ref = startPoint - center;
  double sweep = ref.angleTo(endPoint - center, normal);
  if (sweep <= 0.0) sweep = kTwoPi;
  return set(center, normal, ref, ref.length(), 0.0, sweep);
}

AcGeEntity3d& AcGeCircArc3d::transformBy(const AcGeMatrix3d& m) {
  // Both radius vectors are mapped before any member they depend on is overwritten.
  AcGeVector3d u = Linear(m, m_Ref * m_Radius);
  AcGeVector3d v = Linear(m, m_Normal.crossProduct(m_Ref) * m_Radius);
  m_Center.transformBy(m);
  // The result has to stay a circle. Under uneven scaling the radius takes the mean factor: scales
  // 1, 2 and 4 have determinant 8, so radius 3 becomes 6.
  double r = m.isUniScaledOrtho() ? u.length() : m_Radius * std::cbrt(std::fabs(LinearDet(m)));
  AcGeVector3d n = u.crossProduct(v);
  // Rebuilding the normal from the mapped vectors lets a mirror flip it while the angles still
  // name the same points: x to -x turns axes X, Y into -X, Y and the normal Z into -Z. Where no
  // direction is left, the old unit axes stay.
  if (!n.isZeroLength() && !u.isZeroLength()) {
    m_Normal = n.normal();
    m_Ref = u.normal();
  }
  m_Radius = r;
  return *this;
}

bool AcGeCircArc3d::isPlanar(AcGePlane& plane, const AcGeTol&) const {
  getPlane(plane);
  return true;
}

bool AcGeCircArc3d::isLinear(AcGeLine3d&, const AcGeTol&) const { return false; }

AcGeCurve3d* AcGeCircArc3d::orthoProject(const AcGePlane& plane, const AcGeTol& tol) const {
  if (!plane.isValid()) return nullptr;
  // Between parallel planes the projection is a pure shift, so radius, axes and angles carry over.
  // Otherwise the image is an ellipse, and the local e hands back a separately allocated curve
  // that outlives it.
  if (m_Normal.isParallelTo(plane.normal(), tol)) {
    AcGeCircArc3d* c = new AcGeCircArc3d(*this);
    c->m_Center = m_Center.orthoProject(plane);
    return c;
  }
  AcGeEllipArc3d e(*this);
  return e.orthoProject(plane, tol);
}

void AcGeCircArc3d::getPlane(AcGePlane& plane) const {
  plane.set(m_Center, m_Ref, m_Normal.crossProduct(m_Ref));
}

AcGeCircArc3d& AcGeCircArc3d::setCenter(const AcGePoint3d& center) {
  m_Center = center;
  return *this;
}

AcGeCircArc3d& AcGeCircArc3d::setAxes(const AcGeVector3d& normal, const AcGeVector3d& refVec) {
  // Keeps m_Normal and m_Ref unit and perpendicular, which getEval and getPlane rely on when they
  // cross them. The normal wins: normal (0,0,2) with refVec (3,0,4) gives Z and X. A refVec along
  // the normal leaves nothing and is replaced.
  m_Normal = normal.isZeroLength() ? AcGeVector3d::kZAxis : normal.normal();
  AcGeVector3d ref = refVec.orthoProject(m_Normal);
  m_Ref = ref.isZeroLength() ? m_Normal.perpVector() : ref.normal();
  return *this;
}

AcGeCircArc3d& AcGeCircArc3d::setRadius(double radius) {
  m_Radius = std::fabs(radius);
  return *this;
}

void AcGeCircArc3d::getEval(Eval<3>& e) const {
  e.kind = acge::Kind::kConic;
  e.lo = m_Start;
  e.hi = m_End;
  e.c = ToV(m_Center);
  // The point at angle t is c + u cos t + v sin t, so the radius is folded into both axes.
  e.u = ToV(m_Ref * m_Radius);
  e.v = ToV(m_Normal.crossProduct(m_Ref) * m_Radius);
}

// ---- AcGeEllipArc3d ----

AcGeEllipArc3d::AcGeEllipArc3d() = default;

AcGeEllipArc3d::AcGeEllipArc3d(const AcGeCircArc3d& arc) {
  set(arc.center(), arc.refVec(), arc.normal().crossProduct(arc.refVec()), arc.radius(),
      arc.radius(), arc.startAng(), arc.endAng());
}

AcGeEllipArc3d::AcGeEllipArc3d(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                               const AcGeVector3d& minorAxis, double majorRadius,
                               double minorRadius) {
  set(center, majorAxis, minorAxis, majorRadius, minorRadius);
}

AcGeEllipArc3d::AcGeEllipArc3d(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                               const AcGeVector3d& minorAxis, double majorRadius,
                               double minorRadius, double startAng, double endAng) {
  set(center, majorAxis, minorAxis, majorRadius, minorRadius, startAng, endAng);
}

AcGeEllipArc3d& AcGeEllipArc3d::set(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                                    const AcGeVector3d& minorAxis, double majorRadius,
                                    double minorRadius) {
  return set(center, majorAxis, minorAxis, majorRadius, minorRadius, 0.0, kTwoPi);
}

AcGeEllipArc3d& AcGeEllipArc3d::set(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                                    const AcGeVector3d& minorAxis, double majorRadius,
                                    double minorRadius, double startAng, double endAng) {
  m_Center = center;
  // The major axis must be a unit vector before the next line, where the dot product removes its
  // share of minorAxis. Major X with minor (1,1,0) leaves Y; a minor axis along the major leaves
  // nothing and is replaced.
  m_Major = majorAxis.isZeroLength() ? AcGeVector3d::kXAxis : majorAxis.normal();
  AcGeVector3d minor = minorAxis - m_Major * minorAxis.dotProduct(m_Major);
  m_Minor = minor.isZeroLength() ? m_Major.perpVector() : minor.normal();
  m_MajorRadius = std::fabs(majorRadius);
  m_MinorRadius = std::fabs(minorRadius);
  return setAngles(startAng, endAng);
}

AcGeEntity3d& AcGeEllipArc3d::transformBy(const AcGeMatrix3d& m) {
  acge::TransformEllipse(m, acge::EllipseFrame<AcGePoint3d, AcGeVector3d>{m_Center, m_Major, m_Minor, m_MajorRadius,
                                                                         m_MinorRadius, m_Start, m_End},
                         kFlatEllipse, [&] { return m_Major.perpVector(); });
  return *this;
}

bool AcGeEllipArc3d::isPlanar(AcGePlane& plane, const AcGeTol& tol) const {
  // isLinear splits on the same comparison, so with one tolerance an ellipse counts as either
  // planar or linear.
  if (m_MinorRadius <= tol.equalPoint()) return false;
  getPlane(plane);
  return true;
}

bool AcGeEllipArc3d::isLinear(AcGeLine3d& line, const AcGeTol& tol) const {
  if (m_MinorRadius > tol.equalPoint()) return false;
  line.set(m_Center, m_Major);
  return true;
}

AcGeCurve3d* AcGeEllipArc3d::orthoProject(const AcGePlane& plane, const AcGeTol& tol) const {
  if (!plane.isValid()) return nullptr;
  AcGeEllipArc3d* e = new AcGeEllipArc3d(*this);
  if (normal().isParallelTo(plane.normal(), tol)) {
    // Parallel planes: a translation, the parameters stay.
    e->m_Center = m_Center.orthoProject(plane);
    return e;
  }
  e->transformBy(OrthoProjection(plane));
  // Seen edge-on, the ellipse flattens to a segment, which is reported as null. The copy is owned
  // here until it is returned, so it must be freed first.
  if (e->m_MinorRadius <= tol.equalPoint()) {
    delete e;
    return nullptr;
  }
  return e;
}

void AcGeEllipArc3d::getPlane(AcGePlane& plane) const { plane.set(m_Center, m_Major, m_Minor); }

void AcGeEllipArc3d::getEval(Eval<3>& e) const {
  e.kind = acge::Kind::kConic;
  e.lo = m_Start;
  e.hi = m_End;
  e.c = ToV(m_Center);
  e.u = ToV(m_Major * m_MajorRadius);
  e.v = ToV(m_Minor * m_MinorRadius);
}

// ---- AcGeNurbCurve3d ----

AcGeNurbCurve3d::AcGeNurbCurve3d() = default;

AcGeNurbCurve3d::AcGeNurbCurve3d(int degree, const AcGeKnotVector& knots,
                                 const AcGePoint3dArray& controlPoints, bool isPeriodic) {
  set(degree, knots, controlPoints, AcGeDoubleArray(), isPeriodic);
}

AcGeNurbCurve3d::AcGeNurbCurve3d(int degree, const AcGeKnotVector& knots,
                                 const AcGePoint3dArray& controlPoints,
                                 const AcGeDoubleArray& weights, bool isPeriodic) {
  set(degree, knots, controlPoints, weights, isPeriodic);
}

namespace {

// The point of pts farthest from a, and the one farthest from the line
// through a and that point.
void SpanningPoints(const AcGePoint3dArray& pts, int& far1, int& far2, double& lineDist) {
  // pts must not be empty, since pts[0] is read after the loop. For (0,0,0), (4,0,0), (1,3,0),
  // far1 is 1 and len is 4; the third point gives 12 / 4 = 3, so far2 is 2. If all points
  // coincide, both indices and the distance stay 0.
  far1 = far2 = 0;
  lineDist = 0.0;
  double best = -1.0;
  for (int i = 0; i < pts.length(); ++i) {
    double d = pts[i].distanceTo(pts[0]);
    if (d > best) {
      best = d;
      far1 = i;
    }
  }
  AcGeVector3d dir = pts[far1] - pts[0];
  double len = dir.length();
  for (int i = 0; i < pts.length(); ++i) {
    AcGeVector3d r = pts[i] - pts[0];
    double d = len > 0.0 ? r.crossProduct(dir).length() / len : r.length();
    if (d > lineDist) {
      lineDist = d;
      far2 = i;
    }
  }
}

}  // namespace

bool AcGeNurbCurve3d::isPlanar(AcGePlane& plane, const AcGeTol& tol) const {
  if (m_Def.points().isEmpty()) return false;
  int a, b;
  double lineDist;
  SpanningPoints(m_Def.points(), a, b, lineDist);
  // Collinear control points fix no single plane, and their cross product would give no usable
  // normal.
  if (lineDist <= tol.equalPoint()) return false;
  AcGePlane p(m_Def.points()[0], (m_Def.points()[a] - m_Def.points()[0]).crossProduct(m_Def.points()[b] - m_Def.points()[0]));
  // Each curve point is a weighted average of control points, so a plane holding them all holds
  // the curve. The caller's plane is written after every point has passed.
  for (const AcGePoint3d& q : m_Def.points())
    if (!p.isOn(q, tol)) return false;
  plane = p;
  return true;
}

bool AcGeNurbCurve3d::isLinear(AcGeLine3d& line, const AcGeTol& tol) const {
  if (m_Def.points().isEmpty()) return false;
  int a, b;
  double lineDist;
  SpanningPoints(m_Def.points(), a, b, lineDist);
  if (lineDist > tol.equalPoint()) return false;
  AcGeVector3d dir = m_Def.points()[a] - m_Def.points()[0];
  // Coincident points also count as linear; the X axis then gives the line a direction.
  line.set(m_Def.points()[0], dir.isZeroLength() ? AcGeVector3d::kXAxis : dir);
  return true;
}

AcGeCurve3d* AcGeNurbCurve3d::orthoProject(const AcGePlane& plane, const AcGeTol& tol) const {
  if (!plane.isValid()) return nullptr;
  AcGeNurbCurve3d* c = new AcGeNurbCurve3d(*this);
  c->transformBy(OrthoProjection(plane));
  const AcGePoint3dArray& pts = c->m_Def.points();
  // The curve shrinks to a point when its control points all meet within tol. One that merely
  // flattens to a line is still returned, unlike an ellipse.
  bool allOne = true;
  for (const AcGePoint3d& p : pts)
    if (!p.isEqualTo(pts.first(), tol)) allOne = false;
  if (allOne) {
    delete c;
    return nullptr;
  }
  return c;
}

bool AcGeNurbCurve3d::hardTrimByParams(double newStartParam, double newEndParam) {
  return m_Def.hardTrim(newStartParam, newEndParam);
}

