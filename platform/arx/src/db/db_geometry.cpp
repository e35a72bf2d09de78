// Geometry of the entity classes that the geometry library has no call for:
// planes of normals, bulges, polygon areas with arcs, and conics under
// linear maps (a circle scaled unevenly or projected is an ellipse).
#include <cmath>

#include "db_internal.h"

namespace arxdb {

// Converts between plane and world coordinates, maps arcs and planes through matrices, and works
// out areas and pieces of bulged polylines. Both directions of conversion take their axes from
// PlaneAxes, so they agree on where x points for a given normal. Circular arcs are mapped as
// ellipses first and turned back into arcs or circles where the result allows it. Exploded pieces
// are heap objects whose ownership passes along with the array.
double NormalizeAngle(double angle) {
  if (!std::isfinite(angle)) return angle;
  double a = std::fmod(angle, kTwoPi);
  // fmod keeps the sign of its input, so -pi/2 has to be lifted to 3 pi/2.
  if (a < 0.0) a += kTwoPi;
  // A tiny negative such as -1e-20 rounds to exactly 2 pi when lifted, which lies outside the
  // half-open range.
  if (a >= kTwoPi) a = 0.0;
  return a;
}

bool IsFinite(const AcGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool IsFinite(const AcGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void PlaneAxes(const AcGeVector3d& normal, AcGeVector3d& xAxis, AcGeVector3d& yAxis) {
  AcGeVector3d n = normal.normal();
  xAxis = n.perpVector();
  yAxis = n.crossProduct(xAxis).normal();
}

AcGePoint3d PlaneToWorld(const AcGeVector3d& normal, const AcGePoint2d& p, double elevation) {
  AcGeVector3d x, y;
  PlaneAxes(normal, x, y);
  return AcGePoint3d::kOrigin + x * p.x + y * p.y + normal.normal() * elevation;
}

AcGePoint3d WorldToPlane(const AcGeVector3d& normal, const AcGePoint3d& p) {
  AcGeVector3d x, y;
  PlaneAxes(normal, x, y);
  AcGeVector3d v = p.asVector();
  return AcGePoint3d(v.dotProduct(x), v.dotProduct(y), v.dotProduct(normal.normal()));
}

AcDbEllipse* EllipseImage(const AcGeEllipArc3d& source, const AcGeMatrix3d& map, const AcGeVector3d& normalHint) {
  AcGeEllipArc3d image(source);
  image.transformBy(map);
  double major = image.majorRadius(), minor = image.minorRadius();
  // The flatness limit is relative: a major radius of 1000 needs a minor one above 1e-6. The
  // negated form also refuses NaN.
  if (!(major > 1e-300) || !(minor > 1e-9 * major)) return nullptr;
  double s0 = image.startAng(), s1 = image.endAng();
  AcGeVector3d normal = image.normal();
  if (normalHint.dotProduct(normal) < 0.0) {
    // The same points with the minor axis reversed: parameter s becomes -s.
    normal = -normal;
    // The ends swap as well as change sign, so that the range still ascends: 0 to pi/2 becomes
    // -pi/2 to 0.
    double n0 = -s1, n1 = -s0;
    s0 = n0;
    s1 = n1;
  }
  // Rounding may leave a full turn slightly off; exact limits keep the ellipse closed.
  if (std::fabs(s1 - s0 - kTwoPi) <= 1e-12 * kTwoPi) {
    s0 = 0.0;
    s1 = kTwoPi;
  }
  AcDbEllipse* ellipse = new AcDbEllipse;
  if (ellipse->set(image.center(), normal, image.majorAxis() * major, std::min(1.0, minor / major), s0, s1) !=
      Acad::eOk) {
    delete ellipse;
    return nullptr;
  }
  return ellipse;
}

AcDbCurve* ImageOfCircularArc(const AcGePoint3d& center, const AcGeVector3d& xAxis, const AcGeVector3d& yAxis,
                              double radius, double startAngle, double endAngle, bool fullCircle,
                              const AcGeMatrix3d& map, const AcGeVector3d& normalHint, bool keepCircular) {
  AcGeCircArc3d arc(center, xAxis.crossProduct(yAxis).normal(), xAxis, radius, fullCircle ? 0.0 : startAngle,
                    fullCircle ? kTwoPi : endAngle);
  AcDbEllipse* ellipse = EllipseImage(AcGeEllipArc3d(arc), map, normalHint);
  if (!ellipse) return nullptr;
  bool circular = ellipse->radiusRatio() >= 1.0 - 1e-9;
  if (!keepCircular || !circular) return ellipse;
  AcGeVector3d normal = ellipse->normal();
  double r = ellipse->majorRadius();
  AcDbCurve* result;
  if (fullCircle) {
    result = new AcDbCircle(ellipse->center(), normal, r);
  } else {
    double s0 = 0.0, s1 = 0.0;
    ellipse->getStartParam(s0);
    ellipse->getEndParam(s1);
    AcGeVector3d toStart = ellipse->majorAxis() * std::cos(s0) + ellipse->minorAxis() * std::sin(s0);
    // Ellipse parameters count from the major axis, but arc angles count from the normal's
    // perpVector(). The start is therefore measured anew and the sweep carried over: with the
    // major axis at pi/2, parameters 0 to pi/2 become angles pi/2 to pi.
    double start = normal.perpVector().angleTo(toStart, normal);
    result = new AcDbArc(ellipse->center(), normal, r, start, start + (s1 - s0));
  }
  delete ellipse;
  return result;
}

void InheritProperties(const AcDbEntity* from, AcDbEntity* piece) {
  if (from && piece) piece->setPropertiesFrom(from);
}

bool BulgeToArc(const AcGePoint2d& p1, const AcGePoint2d& p2, double bulge, BulgeArc& arc) {
  AcGeVector2d chord = p2 - p1;
  double d = chord.length();
  // False means a straight or zero-length segment and leaves arc untouched.
  if (std::fabs(bulge) < 1e-12 || d <= 0.0 || !std::isfinite(bulge)) return false;
  AcGeVector2d u = chord / d;
  AcGeVector2d left(-u.y, u.x);
  AcGePoint2d mid(0.5 * (p1.x + p2.x), 0.5 * (p1.y + p2.y));
  // The bulge is the tangent of a quarter of the sweep. For a chord of 4 and a bulge of 0.5 the
  // centre lies 1.5 to the left and the radius is 2.5; a negative bulge puts it on the right.
  arc.center = mid + left * (d * (1.0 - bulge * bulge) / (4.0 * bulge));
  arc.radius = d * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
  arc.startAngle = std::atan2(p1.y - arc.center.y, p1.x - arc.center.x);
  arc.sweep = 4.0 * std::atan(bulge);
  return true;
}

double BulgeSegmentArea(const AcGePoint2d& p1, const AcGePoint2d& p2, double bulge) {
  BulgeArc arc;
  if (!BulgeToArc(p1, p2, bulge, arc)) return 0.0;
  double t = std::fabs(arc.sweep);
  double area = 0.5 * arc.radius * arc.radius * (t - std::sin(t));
  return bulge > 0.0 ? area : -area;
}

double LoopSignedArea(const std::vector<AcGePoint2d>& points, const std::vector<double>& bulges) {
  size_t n = points.size();
  if (n == 0) return 0.0;
  double area = 0.0;
  // Relative to the first point, so that far-off coordinates lose nothing.
  const AcGePoint2d o = points[0];
  // The bulges alone can make up the area: two points 2 apart, both with bulge 1, have zero cross
  // products but two half discs of pi/2, giving pi.
  for (size_t i = 0; i < n; ++i) {
    const AcGePoint2d& p = points[i];
    const AcGePoint2d& q = points[(i + 1) % n];
    area += 0.5 * ((p.x - o.x) * (q.y - o.y) - (q.x - o.x) * (p.y - o.y));
    if (i < bulges.size()) area += BulgeSegmentArea(p, q, bulges[i]);
  }
  return area;
}

void ExplodeBulgedLoop(const std::vector<ArxPolyVertex>& vertices, bool closed, const AcGeVector3d& normal,
                       double elevation, const AcDbEntity* properties, AcDbVoidPtrArray& pieces) {
  size_t n = vertices.size();
  size_t segments = closed ? n : (n > 0 ? n - 1 : 0);
  // A closed loop of one vertex would otherwise get a segment from the vertex to itself.
  if (n < 2) segments = 0;
  AcGeVector3d unitNormal = normal.normal();
  for (size_t i = 0; i < segments; ++i) {
    const ArxPolyVertex& v1 = vertices[i];
    const ArxPolyVertex& v2 = vertices[(i + 1) % n];
    if (v1.point.isEqualTo(v2.point)) continue;
    AcDbEntity* piece = nullptr;
    BulgeArc arc;
    if (BulgeToArc(v1.point, v2.point, v1.bulge, arc)) {
      // Database arcs run counter-clockwise, so a clockwise segment starts at its far end: start 0
      // with sweep -pi/2 becomes -pi/2 to 0.
      double start = arc.sweep > 0.0 ? arc.startAngle : arc.startAngle + arc.sweep;
      AcGePoint3d center = PlaneToWorld(unitNormal, arc.center, elevation);
      piece = new AcDbArc(center, unitNormal, arc.radius, start, start + std::fabs(arc.sweep));
    } else {
      auto* line = new AcDbLine(PlaneToWorld(unitNormal, v1.point, elevation),
                                PlaneToWorld(unitNormal, v2.point, elevation));
      line->setNormal(unitNormal);
      piece = line;
    }
    InheritProperties(properties, piece);
    pieces.append(piece);
  }
}

void ConsumePieceExtents(AcDbVoidPtrArray& pieces, AcDbExtents& extents) {
  for (void* p : pieces) {
    AcDbExtents box;
    // A piece without extents is left out of the box but still deleted below.
    if (static_cast<AcDbEntity*>(p)->getGeomExtents(box) == Acad::eOk) extents.addExt(box);
  }
  DeletePieces(pieces);
}

PlaneMover::PlaneMover(const AcGeVector3d& normal, double elevation, const AcGeMatrix3d& m)
    : m_OldNormal(normal), m_OldElevation(elevation), m_M(m) {
  AcGeVector3d x, y;
  PlaneAxes(normal, x, y);
  x.transformBy(m);
  y.transformBy(m);
  // Mirroring x in the xy plane turns the normal from +z to -z.
  m_Normal = x.crossProduct(y).normal();
  // A matrix that collapses the plane leaves no normal, so callers must check valid() before using
  // move().
  if (!valid()) return;
  AcGePoint3d origin = PlaneToWorld(normal, AcGePoint2d(0, 0), elevation);
  origin.transformBy(m);
  m_Elevation = WorldToPlane(m_Normal, origin).z;
}

AcGePoint2d PlaneMover::move(const AcGePoint2d& p) const {
  AcGePoint3d world = PlaneToWorld(m_OldNormal, p, m_OldElevation);
  world.transformBy(m_M);
  AcGePoint3d local = WorldToPlane(m_Normal, world);
  return AcGePoint2d(local.x, local.y);
}

void DeletePieces(AcDbVoidPtrArray& pieces, int from) {
  // Going backwards keeps the remaining indices right while entries are removed; those before from
  // stay.
  for (int i = pieces.length() - 1; i >= from; --i) {
    delete static_cast<AcRxObject*>(pieces[i]);
    pieces.removeAt(i);
  }
}

}  // namespace arxdb
