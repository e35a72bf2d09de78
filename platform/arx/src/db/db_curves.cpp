// Lines, circles, arcs, ellipses and splines: their data, transforms,
// planes, extents, areas and projections. The parameter and distance
// queries of the curves that the geometry library evaluates are in
// db_curve_eval.cpp.
#include <arx/db.h>

#include <algorithm>
#include <cmath>

#include "db_internal.h"

// Holds the state of the curve entities and answers questions about their shape: planes, boxes,
// areas, images under a matrix and projections onto a plane. The base class builds point and
// distance queries from the parameter queries that a concrete curve overrides, so the parameter
// range is what the rest hangs on. Circles, arcs and ellipses are handled as conics: shared
// helpers compute a new image entity, and transformBy copies its fields back into the object.
// Splines are handled through their control points. Setters check their input before they store it
// where a bad value would break a later formula, and results come back through output arguments
// beside a status.
ARX_DEFINE_CLASS(AcDbCurve, AcDbEntity)
ARX_DEFINE_CLASS(AcDbLine, AcDbCurve)
ARX_DEFINE_CLASS(AcDbCircle, AcDbCurve)
ARX_DEFINE_CLASS(AcDbArc, AcDbCurve)
ARX_DEFINE_CLASS(AcDbEllipse, AcDbCurve)
ARX_DEFINE_CLASS(AcDbSpline, AcDbCurve)

using arxdb::kPi;
using arxdb::kTwoPi;

namespace {

// The finite test runs first, so a NaN or infinite component is refused before the length is
// looked at. Callers normalise only after this passes, because a zero vector has no direction.
bool ValidNormal(const AcGeVector3d& n) { return arxdb::IsFinite(n) && !n.isZeroLength(); }

// The box of c + a cos t + b sin t over [t0, t1] (the whole conic when full).
void ConicExtents(const AcGePoint3d& c, const AcGeVector3d& a, const AcGeVector3d& b, double t0, double t1,
                  bool full, AcDbExtents& box) {
  // Here t is the parameter of the conic, not a distance. For a circle a and b are perpendicular
  // radii; for an ellipse they are the major and minor axis vectors.
  auto at = [&](double t) { return c + a * std::cos(t) + b * std::sin(t); };
  // A partial arc can have its extreme at an end, so both ends go in. A whole conic has no ends
  // and is bounded by its turning points alone.
  if (!full) {
    box.addPoint(at(t0));
    box.addPoint(at(t1));
  }
  // Along one axis the coordinate is a constant plus a[k] cos t + b[k] sin t, which peaks at
  // atan2(b[k], a[k]) and is lowest half a turn later. Two candidates for each of three axes
  // therefore give the exact box without sampling the curve.
  for (int k = 0; k < 3; ++k) {
    double base = std::atan2(b[k], a[k]);
    for (int j = 0; j < 2; ++j) {
      double t = base + j * kPi;
      if (!full) {
        // Measures the candidate forward from the start, so arcs that run across 0 need no special
        // case. For a unit quarter circle from 0 to pi/2, x peaks at 0 and is kept, its low at pi
        // is beyond the sweep and skipped, y peaks at pi/2 and is kept, which gives a box from
        // (0,0) to (1,1).
        double rel = arxdb::NormalizeAngle(t - t0);
        if (rel > t1 - t0) continue;
        t = t0 + rel;
      }
      box.addPoint(at(t));
    }
  }
}

// A plane that holds the segment from p to q, tilted least from the
// normal's plane.
AcGePlane PlaneHoldingLine(const AcGePoint3d& p, const AcGePoint3d& q, const AcGeVector3d& normal) {
  // A segment lies in many planes, so the normal chooses one. If the segment is already at right
  // angles to it, or has no length, the normal is used as it is.
  AcGeVector3d d = q - p;
  if (d.isZeroLength() || d.isPerpendicularTo(normal)) return AcGePlane(p, normal);
  AcGeVector3d side = d.crossProduct(normal);
  // A segment parallel to the normal gives a zero cross product, so any perpendicular serves
  // instead. Otherwise d = (1,0,1) with normal (0,0,1) gives side (0,-1,0) and a plane normal
  // along (1,0,-1), which is perpendicular to d.
  if (side.isZeroLength()) side = d.perpVector();
  return AcGePlane(p, d.crossProduct(side).normal());
}

// Projects along the plane's own normal, which makes the general projection an orthogonal one.
AcGeMatrix3d OrthoProjection(const AcGePlane& plane) { return AcGeMatrix3d::projection(plane, plane.normal()); }

}  // namespace

// ---- AcDbCurve defaults ----

bool AcDbCurve::isClosed() const { return false; }
bool AcDbCurve::isPeriodic() const { return false; }
// The base class has no parameter range. The derived queries below pass this status on, so a curve
// type that overrides neither range query reports the error instead of a made-up point.
Acad::ErrorStatus AcDbCurve::getStartParam(double&) const { return Acad::eNotImplementedYet; }
Acad::ErrorStatus AcDbCurve::getEndParam(double&) const { return Acad::eNotImplementedYet; }

// Calls virtual methods, so a curve type that supplies its range and getPointAtParam gets its end
// points with no further code. On failure the point is not written here.
Acad::ErrorStatus AcDbCurve::getStartPoint(AcGePoint3d& point) const {
  double p;
  Acad::ErrorStatus es = getStartParam(p);
  return es == Acad::eOk ? getPointAtParam(p, point) : es;
}

Acad::ErrorStatus AcDbCurve::getEndPoint(AcGePoint3d& point) const {
  double p;
  Acad::ErrorStatus es = getEndParam(p);
  return es == Acad::eOk ? getPointAtParam(p, point) : es;
}

// Distance and point are linked only through the parameter: point to parameter, then parameter to
// distance. getPointAtDist goes the opposite way, and in both the first failing step decides the
// status.
Acad::ErrorStatus AcDbCurve::getDistAtPoint(const AcGePoint3d& point, double& dist) const {
  double param;
  Acad::ErrorStatus es = getParamAtPoint(point, param);
  return es == Acad::eOk ? getDistAtParam(param, dist) : es;
}

Acad::ErrorStatus AcDbCurve::getPointAtDist(double dist, AcGePoint3d& point) const {
  double param;
  Acad::ErrorStatus es = getParamAtDist(dist, param);
  return es == Acad::eOk ? getPointAtParam(param, point) : es;
}

Acad::ErrorStatus AcDbCurve::getArea(double&) const { return Acad::eNotApplicable; }

// The output is cleared even though the call fails, so a caller that tests the pointer does not
// see a stale one. The overrides below keep the same rule.
Acad::ErrorStatus AcDbCurve::getOrthoProjectedCurve(const AcGePlane&, AcDbCurve*& projectedCurve) const {
  projectedCurve = nullptr;
  return Acad::eNotApplicable;
}

// ---- lines ----

Acad::ErrorStatus AcDbLine::setStartPoint(const AcGePoint3d& point) {
  m_Start = point;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::setEndPoint(const AcGePoint3d& point) {
  m_End = point;
  return Acad::eOk;
}

// The normal is stored at unit length, whatever length the caller passes.
Acad::ErrorStatus AcDbLine::setNormal(const AcGeVector3d& normal) {
  if (!ValidNormal(normal)) return Acad::eInvalidInput;
  m_Normal = normal.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::setThickness(double thickness) {
  m_Thickness = thickness;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getStartParam(double& param) const {
  param = 0.0;
  return Acad::eOk;
}

// A line's parameter is the distance from its start, so the range runs from 0 to the length and
// the parameter and distance queries below can share their checks.
Acad::ErrorStatus AcDbLine::getEndParam(double& param) const {
  param = m_Start.distanceTo(m_End);
  return Acad::eOk;
}

// Overrides the base version to return the stored point itself, with no trip through a parameter
// and its rounding.
Acad::ErrorStatus AcDbLine::getStartPoint(AcGePoint3d& point) const {
  point = m_Start;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getEndPoint(AcGePoint3d& point) const {
  point = m_End;
  return Acad::eOk;
}

namespace {
// An absolute tolerance is too tight far from the origin, where neighbouring doubles lie further
// apart. The relative part grows with the largest coordinate: at 1e6 units it is 1e-8, and the
// larger of the two counts.
double LineTolerance(const AcGePoint3d& p) {
  return std::max(AcGeContext::gTol.equalPoint(), 1e-14 * std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}));
}
}  // namespace

Acad::ErrorStatus AcDbLine::getPointAtParam(double param, AcGePoint3d& point) const {
  double length = m_Start.distanceTo(m_End);
  double slack = 1e-9 * std::max(1.0, length);
  if (!std::isfinite(param) || param < -slack || param > length + slack) return Acad::eInvalidInput;
  // The parameter is not clamped, so the point may lie beyond an end by up to the slack. A line of
  // no length always gives its start, which avoids dividing by zero.
  point = length > 0.0 ? m_Start + (m_End - m_Start) * (param / length) : m_Start;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  AcGeVector3d d = m_End - m_Start;
  double length = d.length();
  // Clamping t to the segment before measuring makes a point on the line's extension fail. On a
  // line from (0,0,0) to (10,0,0), the point (12,0,0) clamps to t = 10, its foot is 2 away, and
  // the call returns eInvalidInput with param untouched.
  double t = length > 0.0 ? std::min(length, std::max(0.0, (point - m_Start).dotProduct(d / length))) : 0.0;
  AcGePoint3d foot = length > 0.0 ? m_Start + d * (t / length) : m_Start;
  if (foot.distanceTo(point) > LineTolerance(point)) return Acad::eInvalidInput;
  param = t;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getDistAtParam(double param, double& dist) const {
  AcGePoint3d p;
  Acad::ErrorStatus es = getPointAtParam(param, p);
  // getPointAtParam is called just for its range check. The clamp then removes the slack, so the
  // distance reported is never negative nor above the length.
  if (es == Acad::eOk) dist = std::min(std::max(param, 0.0), m_Start.distanceTo(m_End));
  return es;
}

Acad::ErrorStatus AcDbLine::getParamAtDist(double dist, double& param) const {
  AcGePoint3d p;
  Acad::ErrorStatus es = getPointAtParam(dist, p);
  if (es == Acad::eOk) param = std::min(std::max(dist, 0.0), m_Start.distanceTo(m_End));
  return es;
}

Acad::ErrorStatus AcDbLine::getFirstDeriv(double param, AcGeVector3d& firstDeriv) const {
  AcGePoint3d p;
  Acad::ErrorStatus es = getPointAtParam(param, p);
  // Of unit length because the parameter itself is a distance: one unit of parameter moves one
  // unit along the line.
  if (es == Acad::eOk) firstDeriv = (m_End - m_Start).normal();
  return es;
}

Acad::ErrorStatus AcDbLine::getClosestPointTo(const AcGePoint3d& givenPoint, AcGePoint3d& pointOnCurve,
                                              bool extend) const {
  AcGeVector3d d = m_End - m_Start;
  double len2 = d.lengthSqrd();
  // Here t is a fraction of the line, 0 at the start and 1 at the end, unlike the distance used as
  // the parameter elsewhere. Without extend it is clamped, so a point past an end gives that end.
  double t = len2 > 0.0 ? (givenPoint - m_Start).dotProduct(d) / len2 : 0.0;
  if (!extend) t = std::min(1.0, std::max(0.0, t));
  pointOnCurve = m_Start + d * t;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& curveSegments) const {
  double length = m_Start.distanceTo(m_End);
  std::vector<double> cuts;
  for (double p : params)
    if (std::isfinite(p) && p > 1e-12 * std::max(1.0, length) && p < length * (1 - 1e-12)) cuts.push_back(p);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  // With no usable cut the call fails before anything is appended. After this test the full length
  // is added as a last cut, so the loop also makes the final piece: cuts 3 and 7 on a length of 10
  // give 0 to 3, 3 to 7 and 7 to 10.
  if (cuts.empty()) return Acad::eInvalidInput;
  cuts.push_back(length);
  AcGePoint3d from = m_Start;
  for (double c : cuts) {
    // The last piece ends at the stored end point rather than a computed one, so the chain
    // finishes exactly where the line does.
    AcGePoint3d to = c >= length ? m_End : m_Start + (m_End - m_Start) * (c / length);
    // Each piece starts as a clone and so keeps the line's other data; only its two ends are
    // replaced. The raw pointers go to the caller's array and are not freed here.
    auto* piece = static_cast<AcDbLine*>(clone());
    piece->m_Start = from;
    piece->m_End = to;
    curveSegments.append(piece);
    from = to;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getArea(double& area) const {
  area = 0.0;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::transformBy(const AcGeMatrix3d& xform) {
  m_Start.transformBy(xform);
  m_End.transformBy(xform);
  AcGeVector3d n = m_Normal;
  n.transformBy(xform);
  // A matrix that flattens space along the normal, such as a projection, turns it into a zero
  // vector. The old normal is kept then, since it must stay a unit vector.
  if (!n.isZeroLength()) m_Normal = n.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents(m_Start, m_End);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  // Reported as linear, not planar: the plane returned is one of many that hold the line.
  planarity = AcDb::kLinear;
  plane = PlaneHoldingLine(m_Start, m_End, m_Normal);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const {
  projectedCurve = nullptr;
  if (!plane.isValid()) return Acad::eInvalidPlane;
  AcGePoint3d s = m_Start.orthoProject(plane), e = m_End.orthoProject(plane);
  // A line perpendicular to the plane would shrink to a point, so it has no projected curve. A
  // line that had no length to begin with is let through.
  if (s.isEqualTo(e) && !m_Start.isEqualTo(m_End)) return Acad::eNotApplicable;
  auto* line = new AcDbLine(s, e);
  line->setNormal(plane.normal());
  arxdb::InheritProperties(this, line);
  projectedCurve = line;
  return Acad::eOk;
}

// ---- circles ----

AcDbCircle::AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius) : m_Center(center) {
  if (ValidNormal(normal)) m_Normal = normal.normal();
  // A constructor returns no status, so an unusable normal or a finite radius of zero or less
  // leaves the member's default in place. A radius that is NaN or infinite is stored as given.
  if (radius > 0.0 || !std::isfinite(radius)) m_Radius = radius;
}

Acad::ErrorStatus AcDbCircle::setCenter(const AcGePoint3d& center) {
  m_Center = center;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::setRadius(double radius) {
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // along with zero and negative values.
  if (!(radius > 0.0)) return Acad::eInvalidInput;
  m_Radius = radius;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::setNormal(const AcGeVector3d& normal) {
  if (!ValidNormal(normal)) return Acad::eInvalidInput;
  m_Normal = normal.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::setThickness(double thickness) {
  m_Thickness = thickness;
  return Acad::eOk;
}

double AcDbCircle::circumference() const { return kTwoPi * m_Radius; }

Acad::ErrorStatus AcDbCircle::getStartParam(double& param) const {
  param = 0.0;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getEndParam(double& param) const {
  param = kTwoPi;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getArea(double& area) const {
  area = kPi * m_Radius * m_Radius;
  return Acad::eOk;
}

namespace {

// Circles and arcs under a matrix: the image curve (an ellipse when the
// matrix scales unevenly, unless keepCircular and it stays round).
template <typename C>
AcDbCurve* CircularImage(const C& curve, double start, double end, bool full, const AcGeMatrix3d& m,
                         bool keepCircular) {
  // The image's normal comes from the two transformed in-plane axes, not from transforming the
  // normal. Mirroring x turns (1,0,0) and (0,1,0) into (-1,0,0) and (0,1,0), whose cross product
  // is (0,0,-1): the normal turns over, so the sweep still runs counter-clockwise about it. The
  // new entity belongs to the caller, who must also expect null.
  AcGeVector3d x, y;
  arxdb::PlaneAxes(curve.normal(), x, y);
  AcGeVector3d mx = x, my = y;
  mx.transformBy(m);
  my.transformBy(m);
  return arxdb::ImageOfCircularArc(curve.center(), x, y, curve.radius(), start, end, full, m,
                                   mx.crossProduct(my), keepCircular);
}

// The image lies in the target plane, so that plane's normal is passed on rather than one worked
// out from the axes.
template <typename C>
AcDbCurve* CircularProjection(const C& curve, double start, double end, bool full, const AcGePlane& plane) {
  AcGeVector3d x, y;
  arxdb::PlaneAxes(curve.normal(), x, y);
  return arxdb::ImageOfCircularArc(curve.center(), x, y, curve.radius(), start, end, full, OrthoProjection(plane),
                                   plane.normal(), true);
}

}  // namespace

Acad::ErrorStatus AcDbCircle::transformBy(const AcGeMatrix3d& xform) {
  // A circle object cannot hold an ellipse, so uneven matrices are refused here;
  // getTransformedCopy deals with them by making a new entity.
  if (!xform.isUniScaledOrtho()) return Acad::eCannotScaleNonUniformly;
  // The image only carries the new values and is deleted after they are copied. Nothing is written
  // to this circle before the image is known to exist, so a refused matrix leaves it unchanged.
  AcDbCircle* image = AcDbCircle::cast(CircularImage(*this, 0.0, kTwoPi, true, xform, true));
  if (!image) return Acad::eInvalidInput;
  m_Center = image->center();
  m_Normal = image->normal();
  m_Radius = image->radius();
  // Thickness is a length too and must grow with the radius: at scale 3, radius 2 and thickness 1
  // become 6 and 3.
  m_Thickness *= xform.scale();
  delete image;
  return Acad::eOk;
}

// A matrix that scales the circle's plane evenly (whatever it does along
// the normal) keeps it a circle; any other gives an ellipse.
Acad::ErrorStatus AcDbCircle::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& entity) const {
  if (xform.isUniScaledOrtho()) return AcDbEntity::getTransformedCopy(xform, entity);
  // For a circle in the XY plane, scaling by (2,1,1) gives an ellipse, while scaling by (1,1,5)
  // leaves the outline round and gives a circle. The caller must therefore not assume the type of
  // the entity it receives.
  entity = CircularImage(*this, 0.0, kTwoPi, true, xform, true);
  if (!entity) return Acad::eInvalidInput;
  arxdb::InheritProperties(this, entity);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getGeomExtents(AcDbExtents& extents) const {
  AcGeVector3d x, y;
  arxdb::PlaneAxes(m_Normal, x, y);
  extents = AcDbExtents();
  // The two axes scaled to the radius are the a and b vectors of the conic, so a tilted circle
  // gets its exact box and not that of a sphere around it.
  ConicExtents(m_Center, x * m_Radius, y * m_Radius, 0.0, kTwoPi, true, extents);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  planarity = AcDb::kPlanar;
  plane = AcGePlane(m_Center, m_Normal);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const {
  projectedCurve = nullptr;
  if (!plane.isValid()) return Acad::eInvalidPlane;
  projectedCurve = CircularProjection(*this, 0.0, kTwoPi, true, plane);
  if (!projectedCurve) return Acad::eNotApplicable;
  arxdb::InheritProperties(this, projectedCurve);
  return Acad::eOk;
}

// ---- arcs ----

AcDbArc::AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle)
    : AcDbArc(center, AcGeVector3d::kZAxis, radius, startAngle, endAngle) {}

// Both angles are brought into one turn, so the stored end may be smaller than the start. Code
// that needs the sweep must use totalAngle rather than subtract the two.
AcDbArc::AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle,
                 double endAngle)
    : m_Center(center),
      m_StartAngle(arxdb::NormalizeAngle(startAngle)),
      m_EndAngle(arxdb::NormalizeAngle(endAngle)) {
  if (ValidNormal(normal)) m_Normal = normal.normal();
  if (radius > 0.0 || !std::isfinite(radius)) m_Radius = radius;
}

Acad::ErrorStatus AcDbArc::setCenter(const AcGePoint3d& center) {
  m_Center = center;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::setRadius(double radius) {
  if (!(radius > 0.0)) return Acad::eInvalidInput;
  m_Radius = radius;
  return Acad::eOk;
}

// The angles keep their numbers but are measured from axes that PlaneAxes derives from the normal,
// so a new normal also moves the arc's end points.
Acad::ErrorStatus AcDbArc::setNormal(const AcGeVector3d& normal) {
  if (!ValidNormal(normal)) return Acad::eInvalidInput;
  m_Normal = normal.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::setThickness(double thickness) {
  m_Thickness = thickness;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::setStartAngle(double angle) {
  if (!std::isfinite(angle)) return Acad::eInvalidInput;
  m_StartAngle = arxdb::NormalizeAngle(angle);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::setEndAngle(double angle) {
  if (!std::isfinite(angle)) return Acad::eInvalidInput;
  m_EndAngle = arxdb::NormalizeAngle(angle);
  return Acad::eOk;
}

double AcDbArc::totalAngle() const {
  // An end below the start means that the arc crosses 0: start 6 and end 1 give -5 + 2 pi, about
  // 1.283. Equal angles give a full turn, never an empty arc.
  double sweep = m_EndAngle - m_StartAngle;
  return sweep > 0.0 ? sweep : sweep + kTwoPi;
}

Acad::ErrorStatus AcDbArc::getStartParam(double& param) const {
  param = m_StartAngle;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getEndParam(double& param) const {
  // Not the stored end angle: this one may pass 2 pi, so that the range always rises. Start 6 and
  // end 1 give a range from 6 to about 7.283.
  param = m_StartAngle + totalAngle();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getArea(double& area) const {
  double t = totalAngle();
  // The area between the arc and its chord: the sector less the triangle to the centre. A half
  // circle of radius 2 gives 0.5 * 4 * (pi - 0), or 2 pi; beyond half a turn the sine is negative
  // and the triangle is added.
  area = 0.5 * m_Radius * m_Radius * (t - std::sin(t));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::transformBy(const AcGeMatrix3d& xform) {
  if (!xform.isUniScaledOrtho()) return Acad::eCannotScaleNonUniformly;
  double end = m_StartAngle + totalAngle();
  AcDbArc* image = AcDbArc::cast(CircularImage(*this, m_StartAngle, end, false, xform, true));
  if (!image) return Acad::eInvalidInput;
  m_Center = image->center();
  m_Normal = image->normal();
  m_Radius = image->radius();
  // The angles must be taken together with the normal, because they are measured from axes that
  // depend on it. Keeping the old ones would turn the arc within its new plane.
  m_StartAngle = image->startAngle();
  m_EndAngle = image->endAngle();
  m_Thickness *= xform.scale();
  delete image;
  return Acad::eOk;
}

// As for circles: an arc stays an arc where its plane is scaled evenly.
Acad::ErrorStatus AcDbArc::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& entity) const {
  if (xform.isUniScaledOrtho()) return AcDbEntity::getTransformedCopy(xform, entity);
  entity = CircularImage(*this, m_StartAngle, m_StartAngle + totalAngle(), false, xform, true);
  if (!entity) return Acad::eInvalidInput;
  arxdb::InheritProperties(this, entity);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getGeomExtents(AcDbExtents& extents) const {
  AcGeVector3d x, y;
  arxdb::PlaneAxes(m_Normal, x, y);
  extents = AcDbExtents();
  ConicExtents(m_Center, x * m_Radius, y * m_Radius, m_StartAngle, m_StartAngle + totalAngle(), false, extents);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  planarity = AcDb::kPlanar;
  plane = AcGePlane(m_Center, m_Normal);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const {
  projectedCurve = nullptr;
  if (!plane.isValid()) return Acad::eInvalidPlane;
  projectedCurve = CircularProjection(*this, m_StartAngle, m_StartAngle + totalAngle(), false, plane);
  if (!projectedCurve) return Acad::eNotApplicable;
  arxdb::InheritProperties(this, projectedCurve);
  return Acad::eOk;
}

// ---- ellipses ----

namespace {
// Hands the geometry library unit directions and separate radii, since the stored major axis
// carries its length within it. The end parameter may be above 2 pi.
AcGeEllipArc3d geEllipse(const AcDbEllipse& e) {
  double s0 = 0.0, s1 = kTwoPi;
  e.getStartParam(s0);
  e.getEndParam(s1);
  return AcGeEllipArc3d(e.center(), e.majorAxis().normal(), e.minorAxis().normal(), e.majorRadius(),
                        e.minorRadius(), s0, s1);
}
}  // namespace

// The status of set is dropped, so refused input leaves the members at their defaults.
AcDbEllipse::AcDbEllipse(const AcGePoint3d& center, const AcGeVector3d& unitNormal, const AcGeVector3d& majorAxis,
                         double radiusRatio, double startParam, double endParam) {
  set(center, unitNormal, majorAxis, radiusRatio, startParam, endParam);
}

Acad::ErrorStatus AcDbEllipse::set(const AcGePoint3d& center, const AcGeVector3d& unitNormal,
                                   const AcGeVector3d& majorAxis, double radiusRatio, double startParam,
                                   double endParam) {
  // All the checks come before the first assignment, so a failed call leaves the ellipse as it
  // was.
  if (!ValidNormal(unitNormal) || !arxdb::IsFinite(majorAxis) || majorAxis.isZeroLength()) return Acad::eInvalidInput;
  AcGeVector3d n = unitNormal.normal();
  if (std::fabs(n.dotProduct(majorAxis.normal())) > 1e-6) return Acad::eInvalidInput;
  if (!(radiusRatio > 0.0 && radiusRatio <= 1.0 + 1e-12)) return Acad::eInvalidInput;
  if (!std::isfinite(startParam) || !std::isfinite(endParam)) return Acad::eInvalidInput;
  m_Center = center;
  m_Normal = n;
  // The test above lets the major axis lean slightly out of the plane. Removing that remainder
  // makes it truly perpendicular to the normal, which minorAxis relies on for its length and
  // direction.
  m_Major = majorAxis.orthoProject(n);
  // The check admits a ratio a hair above 1 from rounding; it is cut back here so that the minor
  // radius never exceeds the major.
  m_Ratio = std::min(radiusRatio, 1.0);
  // The start must be set first, because setting it carries the end along. From the range 0 to 2
  // pi, start 1 and then end 3 gives 1 to 3; in the opposite order the span of 3 would be kept and
  // the end would land on 4.
  setStartParam(startParam);
  setEndParam(endParam);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::setCenter(const AcGePoint3d& center) {
  m_Center = center;
  return Acad::eOk;
}

// The normal is a unit vector perpendicular to the major axis, so the product has the major length
// and the ratio scales it down. The order of the product makes parameters run counter-clockwise
// about the normal.
AcGeVector3d AcDbEllipse::minorAxis() const { return m_Normal.crossProduct(m_Major) * m_Ratio; }

Acad::ErrorStatus AcDbEllipse::setRadiusRatio(double ratio) {
  if (!(ratio > 0.0 && ratio <= 1.0)) return Acad::eInvalidInput;
  m_Ratio = ratio;
  return Acad::eOk;
}

// The start is kept in [0, 2 pi); the end above it, at most 2 pi further:
// the arc runs counter-clockwise from the start to the end, across 0 when
// the end is below the start. An end a whole turn from the start (to
// rounding) gives the whole ellipse.
Acad::ErrorStatus AcDbEllipse::setStartParam(double param) {
  if (!std::isfinite(param)) return Acad::eInvalidInput;
  // The span is kept, so a whole ellipse stays whole: 0 to 2 pi with a new start of 1 becomes 1 to
  // 1 + 2 pi.
  double span = m_EndParam - m_StartParam;
  m_StartParam = arxdb::NormalizeAngle(param);
  m_EndParam = m_StartParam + span;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::setEndParam(double param) {
  if (!std::isfinite(param)) return Acad::eInvalidInput;
  const double turn = param - m_StartParam;
  double span = arxdb::NormalizeAngle(turn);
  constexpr double kRounding = 1e-12;
  // The size of the unreduced turn tells a whole ellipse from a tiny arc. A turn just over 2 pi
  // and one of 1e-13 both reduce to almost nothing, but only the first is above pi and becomes a
  // full span. In the ordinary case start 5 and end 1 give a turn of -4, a span of about 2.283 and
  // an end of about 7.283.
  if (span == 0.0 || kTwoPi - span <= kRounding || (std::fabs(turn) > kPi && span <= kRounding)) span = kTwoPi;
  m_EndParam = m_StartParam + span;
  return Acad::eOk;
}

double AcDbEllipse::paramAtAngle(double angle) const {
  // tan(angle) = ratio tan(param), in the same quadrant.
  double p = std::atan2(std::sin(angle) / m_Ratio, std::cos(angle));
  // atan2 forgets whole turns, so they are counted from the input and added back; an angle of 7
  // stays in the second turn. With ratio 0.5, an angle of pi/4 gives atan(2), about 1.107.
  double turns = std::floor(angle / kTwoPi);
  p = arxdb::NormalizeAngle(p) + turns * kTwoPi;
  return p;
}

// The inverse of paramAtAngle: with ratio 0.5, parameter 1.107 leads back to atan(0.5 * 2), or
// pi/4.
double AcDbEllipse::angleAtParam(double param) const {
  double a = std::atan2(m_Ratio * std::sin(param), std::cos(param));
  double turns = std::floor(param / kTwoPi);
  return arxdb::NormalizeAngle(a) + turns * kTwoPi;
}

// Compares with a tolerance because adding 2 pi to the start and subtracting the start again need
// not return 2 pi exactly.
bool AcDbEllipse::isClosed() const { return std::fabs(m_EndParam - m_StartParam - kTwoPi) <= 1e-12; }

Acad::ErrorStatus AcDbEllipse::getStartParam(double& param) const {
  param = m_StartParam;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getEndParam(double& param) const {
  param = m_EndParam;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getArea(double& area) const {
  double t = m_EndParam - m_StartParam;
  double ab = majorRadius() * minorRadius();
  // An ellipse is a stretched circle, so the circular segment formula holds with the product of
  // the radii in place of the squared radius. Radii 2 and 1 over a quarter turn of parameter give
  // pi/2 - 1, about 0.571.
  area = isClosed() ? kPi * ab : 0.5 * ab * (t - std::sin(t));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::transformBy(const AcGeMatrix3d& xform) {
  AcGeVector3d a = m_Major, b = minorAxis();
  a.transformBy(xform);
  b.transformBy(xform);
  // Any matrix may be tried here, since an ellipse can take uneven scaling. The transformed axes
  // need not stay perpendicular, so they serve only to give the new normal, and the helper finds
  // the ellipse.
  AcDbEllipse* image = arxdb::EllipseImage(geEllipse(*this), xform, a.crossProduct(b));
  if (!image) return Acad::eInvalidInput;
  m_Center = image->m_Center;
  m_Normal = image->m_Normal;
  m_Major = image->m_Major;
  m_Ratio = image->m_Ratio;
  // The parameters are measured from the image's own major axis, so they are valid only together
  // with the axis and ratio copied above.
  m_StartParam = image->m_StartParam;
  m_EndParam = image->m_EndParam;
  delete image;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  ConicExtents(m_Center, m_Major, minorAxis(), m_StartParam, m_EndParam, isClosed(), extents);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  planarity = AcDb::kPlanar;
  plane = AcGePlane(m_Center, m_Normal);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const {
  projectedCurve = nullptr;
  if (!plane.isValid()) return Acad::eInvalidPlane;
  AcDbEllipse* image = arxdb::EllipseImage(geEllipse(*this), OrthoProjection(plane), plane.normal());
  if (!image) return Acad::eNotApplicable;
  arxdb::InheritProperties(this, image);
  projectedCurve = image;
  return Acad::eOk;
}

// ---- splines ----

AcDbSpline::AcDbSpline(int degree, bool rational, bool closed, bool periodic, const AcGePoint3dArray& controlPoints,
                       const AcGeDoubleArray& knots, const AcGeDoubleArray& weights, double controlPtTol,
                       double knotTol) {
  setNurbsData(degree, rational, closed, periodic, controlPoints, knots, weights, controlPtTol, knotTol);
}

Acad::ErrorStatus AcDbSpline::setNurbsData(int degree, bool rational, bool closed, bool periodic,
                                           const AcGePoint3dArray& controlPoints, const AcGeDoubleArray& knots,
                                           const AcGeDoubleArray& weights, double controlPtTol, double knotTol) {
  int n = controlPoints.length();
  // A curve with n control points needs n + degree + 1 knots and at least degree + 1 points: a
  // cubic with 4 points needs 8 knots. The index arithmetic in the other spline methods depends on
  // this.
  if (degree < 1 || degree > n - 1 || knots.length() != n + degree + 1) return Acad::eInvalidInput;
  for (int i = 1; i < knots.length(); ++i)
    if (!(knots[i] >= knots[i - 1])) return Acad::eInvalidInput;
  // The curve is defined between these two knots, so they must differ. For the cubic knots
  // 0,0,0,0,1,1,1,1 they are knots 3 and 4, with values 0 and 1.
  if (!(knots[n] > knots[degree])) return Acad::eInvalidInput;
  if (rational) {
    if (weights.length() != n) return Acad::eInvalidInput;
    for (double w : weights)
      if (!(w > 0.0)) return Acad::eInvalidInput;
  }
  m_Degree = degree;
  m_Rational = rational;
  m_Closed = closed;
  m_Periodic = periodic;
  m_Points = controlPoints;
  m_Knots = knots;
  // Weights passed for a spline that is not rational are dropped without being checked.
  m_Weights = rational ? weights : AcGeDoubleArray();
  m_PointTol = controlPtTol;
  m_KnotTol = knotTol;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getNurbsData(int& degree, Adesk::Boolean& rational, Adesk::Boolean& closed,
                                           Adesk::Boolean& periodic, AcGePoint3dArray& controlPoints,
                                           AcGeDoubleArray& knots, AcGeDoubleArray& weights, double& controlPtTol,
                                           double& knotTol) const {
  if (isNull()) return Acad::eNotApplicable;
  degree = m_Degree;
  rational = m_Rational;
  // Reports the computed state, not the stored flag, so a clamped spline whose ends meet is given
  // as closed even if it was not set so.
  closed = isClosed();
  periodic = m_Periodic;
  controlPoints = m_Points;
  knots = m_Knots;
  weights = m_Weights;
  controlPtTol = m_PointTol;
  knotTol = m_KnotTol;
  return Acad::eOk;
}

// Fit data is stored beside the control points and does not change them; the plane, extents and
// parameter range here are read from the control points and knots.
Acad::ErrorStatus AcDbSpline::setFitData(const AcGePoint3dArray& fitPoints, int degree, double fitTolerance,
                                         const AcGeVector3d& startTangent, const AcGeVector3d& endTangent) {
  m_FitPoints = fitPoints;
  m_FitDegree = degree;
  m_FitTol = fitTolerance;
  m_StartTangent = startTangent;
  m_EndTangent = endTangent;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getFitData(AcGePoint3dArray& fitPoints, int& degree, double& fitTolerance,
                                         Adesk::Boolean& tangentsExist, AcGeVector3d& startTangent,
                                         AcGeVector3d& endTangent) const {
  if (!hasFitData()) return Acad::eNotApplicable;
  fitPoints = m_FitPoints;
  degree = m_FitDegree;
  fitTolerance = m_FitTol;
  // True when either tangent is set, so a caller may still receive one zero vector.
  tangentsExist = !m_StartTangent.isZeroLength() || !m_EndTangent.isZeroLength();
  startTangent = m_StartTangent;
  endTangent = m_EndTangent;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::purgeFitData() {
  m_FitPoints.removeAll();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getControlPointAt(int index, AcGePoint3d& point) const {
  if (index < 0 || index >= m_Points.length()) return Acad::eInvalidIndex;
  point = m_Points[index];
  return Acad::eOk;
}

bool AcDbSpline::isClosed() const {
  if (m_Closed || m_Periodic) return true;
  // Must come before the knots and points are indexed below.
  if (isNull()) return false;
  // A clamped spline starts and ends at its end control points.
  int n = m_Points.length(), d = m_Degree;
  // Knots never decrease, so equal first and last values in a run make the whole run equal. For a
  // cubic with 4 points this compares knot 0 with 3 and knot 4 with 7.
  bool clamped = m_Knots[0] == m_Knots[d] && m_Knots[n] == m_Knots[n + d];
  return clamped && m_Points[0].isEqualTo(m_Points[n - 1]);
}

Acad::ErrorStatus AcDbSpline::getStartParam(double& param) const {
  if (isNull()) return Acad::eNotApplicable;
  // The range starts at the knot numbered by the degree and ends at the one numbered by the point
  // count, not at the outer knots. A cubic with 6 points has 10 knots and runs from knot 3 to knot
  // 6.
  param = m_Knots[m_Degree];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getEndParam(double& param) const {
  if (isNull()) return Acad::eNotApplicable;
  param = m_Knots[m_Points.length()];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::transformBy(const AcGeMatrix3d& xform) {
  // Moving the control points by an affine matrix moves the whole curve, so knots and weights
  // stay. The fit data is moved along to keep matching the curve.
  for (AcGePoint3d& p : m_Points) p.transformBy(xform);
  for (AcGePoint3d& p : m_FitPoints) p.transformBy(xform);
  m_StartTangent.transformBy(xform);
  m_EndTangent.transformBy(xform);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getGeomExtents(AcDbExtents& extents) const {
  if (isNull()) return Acad::eInvalidExtents;
  extents = AcDbExtents();
  // With positive weights the curve stays within the hull of its control points, so this box holds
  // it but can be larger. A quadratic through control points (0,0), (1,2), (2,0) rises only to y =
  // 1, yet the box reaches 2.
  for (const AcGePoint3d& p : m_Points) extents.addPoint(p);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  // Set first as the answer for when no plane fits. That case still returns eOk and leaves plane
  // unwritten, so callers must look at planarity and not just the status.
  planarity = AcDb::kNonPlanar;
  if (isNull()) return Acad::eNotApplicable;
  const AcGePoint3d p0 = m_Points[0];
  double scale = 1.0;
  for (const AcGePoint3d& p : m_Points) scale = std::max(scale, (p - p0).length());
  // The tolerance grows with the spread of the points, since rounding in their coordinates does
  // too.
  const double tol = std::max(AcGeContext::gTol.equalPoint(), 1e-12 * scale);
  // Takes the point farthest from the first as the base line, then below the one farthest off that
  // line. Wide spacing keeps small errors in the points from tilting the normal.
  int far = 0;
  for (int i = 1; i < m_Points.length(); ++i)
    if ((m_Points[i] - p0).length() > (m_Points[far] - p0).length()) far = i;
  AcGeVector3d axis = m_Points[far] - p0;
  // All points fall together, so any plane through them will do and the Z axis is used. This must
  // precede the normalising below, which needs a length.
  if (axis.length() <= tol) {
    planarity = AcDb::kLinear;
    plane = AcGePlane(p0, AcGeVector3d::kZAxis);
    return Acad::eOk;
  }
  AcGeVector3d dir = axis.normal();
  int off = -1;
  double offDistance = tol;
  for (int i = 0; i < m_Points.length(); ++i) {
    // Crossing with a unit direction gives the distance from the base line. For (0,0,0), (1,2,0),
    // (4,0,0) the line runs along x and the second point is 2 off it.
    double d = (m_Points[i] - p0).crossProduct(dir).length();
    if (d > offDistance) {
      offDistance = d;
      off = i;
    }
  }
  if (off < 0) {
    planarity = AcDb::kLinear;
    plane = PlaneHoldingLine(p0, m_Points[far], AcGeVector3d::kZAxis);
    return Acad::eOk;
  }
  AcGeVector3d normal = axis.crossProduct(m_Points[off] - p0).normal();
  // Either sign describes the same plane. Making the first nonzero of z, y and x positive gives a
  // result that does not turn over with the order of the control points: (0,0,-1) becomes (0,0,1).
  if (normal.z < 0.0 || (normal.z == 0.0 && (normal.y < 0.0 || (normal.y == 0.0 && normal.x < 0.0))))
    normal = -normal;
  AcGePlane candidate(p0, normal);
  // Three points always share a plane, so every control point is tested against it; one beyond the
  // tolerance leaves the answer non-planar.
  for (const AcGePoint3d& p : m_Points)
    if (candidate.distanceTo(p) > tol) return Acad::eOk;
  planarity = AcDb::kPlanar;
  plane = candidate;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSpline::getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const {
  projectedCurve = nullptr;
  if (!plane.isValid()) return Acad::eInvalidPlane;
  if (isNull()) return Acad::eNotApplicable;
  // Projection is affine, so projecting the control points of a copy projects the curve, and this
  // spline stays unchanged. The copy belongs to the caller.
  auto* copy = static_cast<AcDbSpline*>(clone());
  copy->transformBy(OrthoProjection(plane));
  arxdb::InheritProperties(this, copy);
  projectedCurve = copy;
  return Acad::eOk;
}
