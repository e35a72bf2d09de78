// Line segments, circular arcs, elliptical arcs and NURBS curves of the
// plane.
#include <arx/ge_circarc2d.h>
#include <arx/ge_ellipsarc2d.h>
#include <arx/ge_lineseg2d.h>
#include <arx/ge_nurbcurve2d.h>

#include "ge_access.h"

using acge::Eval;
using acge::Linear;
using acge::kTwoPi;
using acge::ToV;

namespace {

// Determinant of the matrix's linear part; the translation column is left out. Its sign tells
// whether the map mirrors and its size is the area scale: scaling x by 2 and y by -3 gives -6.
double LinearDet(const AcGeMatrix2d& m) {
  return m.entry[0][0] * m.entry[1][1] - m.entry[0][1] * m.entry[1][0];
}

}  // namespace

// ---- AcGeLineSeg2d ----

AcGeLineSeg2d::AcGeLineSeg2d() : m_Base(0, 0), m_Dir(1, 0) {}

AcGeLineSeg2d::AcGeLineSeg2d(const AcGePoint2d& start, const AcGePoint2d& end) { set(start, end); }

AcGeLineSeg2d::AcGeLineSeg2d(const AcGePoint2d& start, const AcGeVector2d& vec) { set(start, vec); }

AcGeLineSeg2d& AcGeLineSeg2d::set(const AcGePoint2d& start, const AcGePoint2d& end) {
  // The end is stored as an offset from the start, so it is reached at parameter 1.
  return set(start, end - start);
}

AcGeLineSeg2d& AcGeLineSeg2d::set(const AcGePoint2d& start, const AcGeVector2d& vec) {
  m_Base = start;
  // The vector is kept at full length, not normalised: parameters 0 and 1 are then the start and
  // the end. Resetting the range discards any earlier setInterval.
  m_Dir = vec;
  m_Lo = 0.0;
  m_Hi = 1.0;
  return *this;
}

AcGeEntity2d& AcGeLineSeg2d::transformBy(const AcGeMatrix2d& m) {
  m_Base.transformBy(m);
  // The parameter range stays as it is, because an affine map takes base + t * dir to the mapped
  // base plus t times the mapped direction.
  m_Dir = Linear(m, m_Dir);
  return *this;
}

bool AcGeLineSeg2d::setInterval(const AcGeInterval& interval) {
  // A segment needs two finite ends for its length and midpoint, so unbounded intervals are
  // refused and the old range is kept.
  if (!std::isfinite(interval.lowerBound()) || !std::isfinite(interval.upperBound())) return false;
  m_Lo = interval.lowerBound();
  m_Hi = interval.upperBound();
  return true;
}

// The stored direction spans one unit of parameter, so it is scaled by the range: direction (3, 4)
// over 0 to 0.5 has length 2.5.
double AcGeLineSeg2d::length() const { return m_Dir.length() * (m_Hi - m_Lo); }

AcGePoint2d AcGeLineSeg2d::midPoint() const { return evalPoint(0.5 * (m_Lo + m_Hi)); }

// Runs from the start to the end of the current range and is not a unit vector.
AcGeVector2d AcGeLineSeg2d::direction() const { return m_Dir * (m_Hi - m_Lo); }

void AcGeLineSeg2d::getEval(Eval<2>& e) const {
  e.kind = acge::Kind::kLine;
  e.lo = m_Lo;
  e.hi = m_Hi;
  e.a = ToV(m_Base);
  e.d = ToV(m_Dir);
}

AcGeCurve2d* AcGeLineSeg2d::piece(double lo, double hi) const {
  // Base and direction are copied unchanged and only the range narrows, so parameters of the
  // original stay valid on the piece. The caller owns it.
  AcGeLineSeg2d* c = new AcGeLineSeg2d(*this);
  c->m_Lo = lo;
  c->m_Hi = hi;
  return c;
}

// ---- AcGeCircArc2d ----

AcGeCircArc2d::AcGeCircArc2d() = default;

AcGeCircArc2d::AcGeCircArc2d(const AcGePoint2d& center, double radius) { set(center, radius); }

AcGeCircArc2d::AcGeCircArc2d(const AcGePoint2d& center, double radius, double startAng,
                             double endAng, const AcGeVector2d& refVec, bool isClockWise) {
  set(center, radius, startAng, endAng, refVec, isClockWise);
}

AcGeCircArc2d::AcGeCircArc2d(const AcGePoint2d& startPoint, const AcGePoint2d& point,
                             const AcGePoint2d& endPoint) {
  set(startPoint, point, endPoint);
}

AcGeCircArc2d::AcGeCircArc2d(const AcGePoint2d& startPoint, const AcGePoint2d& endPoint,
                             double bulge, bool bulgeFlag) {
  set(startPoint, endPoint, bulge, bulgeFlag);
}

AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& center, double radius) {
  return set(center, radius, 0.0, kTwoPi);
}

AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& center, double radius, double startAng,
                                  double endAng, const AcGeVector2d& refVec, bool isClockWise) {
  m_Center = center;
  // A negative radius is taken by its size; the sense of the arc comes only from isClockWise.
  m_Radius = std::fabs(radius);
  m_Ref = refVec.normal();
  // A zero refVec has no direction, so +X stands in and the angles are measured from there.
  if (m_Ref.isZeroLength()) m_Ref = AcGeVector2d::kXAxis;
  m_Clockwise = isClockWise;
  return setAngles(startAng, endAng);
}

namespace {

// The angle of v measured from +X in the arc's sense.
double SenseAngle(const AcGeVector2d& v, bool clockwise) {
  // Flipping y makes clockwise angles grow as the arc advances: for a clockwise arc, (0, -1) is
  // treated as (0, 1), a quarter turn from +X. This matches getEval, which negates the
  // perpendicular for such arcs.
  return acge::FullAngle(clockwise ? -v.y : v.y, v.x);
}

}  // namespace

AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& startPoint, const AcGePoint2d& point,
                                  const AcGePoint2d& endPoint) {
  AcGeVector2d b = point - startPoint, c = endPoint - startPoint;
  double cross = b.crossProduct(c);
  double scale = b.length() * c.length();
  // Dividing cross by scale would give the sine of the angle between b and c, so the limit does
  // not depend on the size of the arc. Collinear or coincident points, and NaN, fail the test and
  // give an arc of zero radius at startPoint.
  if (!(std::fabs(cross) > 1e-14 * scale)) {
    return set(startPoint, 0.0, 0.0, 0.0);
  }
  double d = 2.0 * cross;
  double bb = b.lengthSqrd(), cc = c.lengthSqrd();
  // Offset from startPoint to the centre of the circle through all three points. For b = (1, 1)
  // and c = (2, 0), cross is -2 and d is -4, giving (1, 0) and a radius of 1. The negative cross
  // also makes that arc clockwise.
  AcGeVector2d off((c.y * bb - b.y * cc) / d, (b.x * cc - c.x * bb) / d);
  AcGePoint2d center = startPoint + off;
  bool clockwise = cross < 0.0;
  AcGeVector2d rs = startPoint - center, re = endPoint - center;
  double start = SenseAngle(rs, clockwise);
  double sweep = SenseAngle(re, clockwise) - start;
  // Both angles lie within one turn, so an end that comes before the start needs a turn added:
  // start 5 and end 1 give -4, which becomes about 2.28.
  if (sweep <= 0.0) sweep += kTwoPi;
  return set(center, off.length(), start, start + sweep, AcGeVector2d::kXAxis, clockwise);
}

AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& startPoint, const AcGePoint2d& endPoint,
                                  double bulge, bool bulgeFlag) {
  // With the flag set, bulge is the tangent of a quarter of the sweep, so 1 means a half circle.
  // Without it, bulge is the sweep itself in radians. A negative value means clockwise either way.
  double sweep = bulgeFlag ? 4.0 * std::atan(bulge) : bulge;
  AcGeVector2d chord = endPoint - startPoint;
  double len = chord.length();
  // A zero sweep or coincident ends would divide by zero below, so these, like a non-finite sweep,
  // become a zero-radius arc at startPoint.
  if (!(sweep != 0.0) || !(len > 0.0) || !std::isfinite(sweep)) return set(startPoint, 0.0, 0.0, 0.0);
  bool clockwise = sweep < 0.0;
  double half = 0.5 * std::fabs(sweep);
  // Distance of the centre from the chord's midpoint, to its left for a
  // counter-clockwise arc of less than half a turn.
  double offset = 0.5 * len * std::cos(half) / std::sin(half);
  // For a chord of length 2, a quarter-turn sweep gives an offset of 1 and a radius of about
  // 1.414. A three-quarter sweep has a negative cosine and gives -1, which puts the centre on the
  // other side of the chord.
  AcGeVector2d left = chord.perpVector() / len;
  AcGePoint2d center = startPoint + chord * 0.5 + left * (clockwise ? -offset : offset);
  double radius = 0.5 * len / std::sin(half);
  double start = SenseAngle(startPoint - center, clockwise);
  // The angles were measured from +X in the arc's sense, so that axis and the same clockwise flag
  // must be passed along with them.
  return set(center, radius, start, start + std::fabs(sweep), AcGeVector2d::kXAxis, clockwise);
}

AcGeEntity2d& AcGeCircArc2d::transformBy(const AcGeMatrix2d& m) {
  AcGeVector2d ref = Linear(m, m_Ref);
  double det = LinearDet(m);
  // m_Ref has unit length, so under a uniform map its image's length is the scale. Other maps
  // would turn the circle into an ellipse, which this class cannot hold; the radius then follows
  // the area scale, so factors 4 and 1 double it.
  double scale = m.isUniScaledOrtho() ? ref.length() : std::sqrt(std::fabs(det));
  m_Center.transformBy(m);
  m_Radius *= scale;
  if (!ref.isZeroLength()) m_Ref = ref.normal();
  // A mirroring map reverses the direction of travel. The angles need no change, since they are
  // counted from the reference vector in the arc's own sense.
  if (det < 0.0) m_Clockwise = !m_Clockwise;
  return *this;
}

AcGeCircArc2d& AcGeCircArc2d::setCenter(const AcGePoint2d& center) {
  m_Center = center;
  return *this;
}

AcGeCircArc2d& AcGeCircArc2d::setRadius(double radius) {
  m_Radius = std::fabs(radius);
  return *this;
}

AcGeCircArc2d& AcGeCircArc2d::setRefVec(const AcGeVector2d& vec) {
  // A zero vector is ignored and the old reference kept, unlike in set, which falls back to +X.
  if (!vec.isZeroLength()) m_Ref = vec.normal();
  return *this;
}

void AcGeCircArc2d::getEval(Eval<2>& e) const {
  e.kind = acge::Kind::kConic;
  e.lo = m_Start;
  e.hi = m_End;
  e.c = ToV(m_Center);
  AcGeVector2d perp = m_Ref.perpVector();
  // u and v span the circle, with v a quarter turn from u in the arc's sense. Turning v round for
  // a clockwise arc lets the parameter still increase from m_Start to m_End.
  if (m_Clockwise) perp.negate();
  e.u = ToV(m_Ref * m_Radius);
  e.v = ToV(perp * m_Radius);
  e.ru = e.rv = m_Radius;
}

// ---- AcGeEllipArc2d ----

AcGeEllipArc2d::AcGeEllipArc2d() = default;

AcGeEllipArc2d::AcGeEllipArc2d(const AcGePoint2d& center, const AcGeVector2d& majorAxis,
                               const AcGeVector2d& minorAxis, double majorRadius,
                               double minorRadius) {
  set(center, majorAxis, minorAxis, majorRadius, minorRadius);
}

AcGeEllipArc2d::AcGeEllipArc2d(const AcGePoint2d& center, const AcGeVector2d& majorAxis,
                               const AcGeVector2d& minorAxis, double majorRadius,
                               double minorRadius, double startAng, double endAng) {
  set(center, majorAxis, minorAxis, majorRadius, minorRadius, startAng, endAng);
}

AcGeEllipArc2d& AcGeEllipArc2d::set(const AcGePoint2d& center, const AcGeVector2d& majorAxis,
                                    const AcGeVector2d& minorAxis, double majorRadius,
                                    double minorRadius) {
  return set(center, majorAxis, minorAxis, majorRadius, minorRadius, 0.0, kTwoPi);
}

AcGeEllipArc2d& AcGeEllipArc2d::set(const AcGePoint2d& center, const AcGeVector2d& majorAxis,
                                    const AcGeVector2d& minorAxis, double majorRadius,
                                    double minorRadius, double startAng, double endAng) {
  m_Center = center;
  setAxes(majorAxis, minorAxis);
  m_MajorRadius = std::fabs(majorRadius);
  m_MinorRadius = std::fabs(minorRadius);
  return setAngles(startAng, endAng);
}

// The product below is negative when just one of the map and the axis pair reverses orientation;
// two reversals cancel. The sign is taken before TransformEllipse runs, and the lambda uses it to
// choose the side of the major axis for a perpendicular.
AcGeEntity2d& AcGeEllipArc2d::transformBy(const AcGeMatrix2d& m) {
  // An image flattened to a segment keeps the sense of the mapped arc.
  const bool mirrored = LinearDet(m) * m_Major.crossProduct(m_Minor) < 0.0;
  acge::TransformEllipse(m, acge::EllipseFrame<AcGePoint2d, AcGeVector2d>{m_Center, m_Major, m_Minor, m_MajorRadius,
                                                                         m_MinorRadius, m_Start, m_End},
                         0.0, [&] { return mirrored ? -m_Major.perpVector() : m_Major.perpVector(); });
  return *this;
}

bool AcGeEllipArc2d::isCircular(const AcGeTol& tol) const {
  // Compares the radii by absolute difference, not by ratio, so the same proportions may pass on a
  // small ellipse and fail on a large one.
  return std::fabs(m_MajorRadius - m_MinorRadius) <= tol.equalPoint();
}

AcGeEllipArc2d& AcGeEllipArc2d::setCenter(const AcGePoint2d& center) {
  m_Center = center;
  return *this;
}

AcGeEllipArc2d& AcGeEllipArc2d::setAxes(const AcGeVector2d& majorAxis,
                                        const AcGeVector2d& minorAxis) {
  m_Major = majorAxis.isZeroLength() ? AcGeVector2d::kXAxis : majorAxis.normal();
  // Must follow the line above, since the fallback is perpendicular to the new major axis. A
  // nonzero minor axis is only normalised, not made perpendicular, and its side sets the direction
  // in which the parameter runs.
  m_Minor = minorAxis.isZeroLength() ? m_Major.perpVector() : minorAxis.normal();
  return *this;
}

AcGeEllipArc2d& AcGeEllipArc2d::setMajorRadius(double radius) {
  m_MajorRadius = std::fabs(radius);
  return *this;
}

AcGeEllipArc2d& AcGeEllipArc2d::setMinorRadius(double radius) {
  m_MinorRadius = std::fabs(radius);
  return *this;
}

void AcGeEllipArc2d::getEval(Eval<2>& e) const {
  e.kind = acge::Kind::kConic;
  e.lo = m_Start;
  e.hi = m_End;
  e.c = ToV(m_Center);
  // The radii are built into u and v. There is no clockwise flag as on the circular arc: the sense
  // follows from the stored minor axis.
  e.u = ToV(m_Major * m_MajorRadius);
  e.v = ToV(m_Minor * m_MinorRadius);
  e.ru = m_MajorRadius;
  e.rv = m_MinorRadius;
}

// ---- AcGeNurbCurve2d ----

AcGeNurbCurve2d::AcGeNurbCurve2d() = default;

// Passes an empty weight array, so curves with and without weights are set up through the same
// NurbCurve::set.
AcGeNurbCurve2d::AcGeNurbCurve2d(int degree, const AcGeKnotVector& knots,
                                 const AcGePoint2dArray& controlPoints, bool isPeriodic) {
  set(degree, knots, controlPoints, AcGeDoubleArray(), isPeriodic);
}

AcGeNurbCurve2d::AcGeNurbCurve2d(int degree, const AcGeKnotVector& knots,
                                 const AcGePoint2dArray& controlPoints,
                                 const AcGeDoubleArray& weights, bool isPeriodic) {
  set(degree, knots, controlPoints, weights, isPeriodic);
}

