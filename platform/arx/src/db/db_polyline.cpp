// Polylines: lightweight (2D vertices with bulges in the plane of the
// normal), old-style 2D, and 3D. Their parameter queries are closed forms
// over the segments: parameter i + f lies f of the way along segment i (for
// an arc, f of its sweep, which is also f of its length).
#include <arx/db.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "db_internal.h"

// Answers curve queries and edits for three polyline classes by reducing each to a plain vertex
// list. AcDbPolyline wraps its vertices in a short-lived Segments view, works in plane
// coordinates, and uses its normal and elevation to go to and from world space. AcDb2dPolyline has
// no segment arithmetic: its queries build a temporary AcDbPolyline, ask it and delete it.
// AcDb3dPolyline filters its points through curvePoints and walks them with the smaller Poly3d
// view. In all three the stored closed flag, not coincident end points, decides whether a closing
// segment exists.
ARX_DEFINE_CLASS(AcDbPolyline, AcDbCurve)
ARX_DEFINE_CLASS(AcDb2dPolyline, AcDbCurve)
ARX_DEFINE_CLASS(AcDb3dPolyline, AcDbCurve)

namespace {

// Allowed distance for calling a point "on" the curve. The relative term takes over for large
// coordinates, where rounding alone exceeds a fixed tolerance: at magnitude 1e6 it is 1e-8.
double PointTolerance(double magnitude) {
  return std::max(AcGeContext::gTol.equalPoint(), 1e-14 * std::fabs(magnitude));
}

// The segments of a vertex list in plane coordinates.
class Segments {
 public:
  // Keeps a reference, not a copy, so the vertex vector must outlive this object and stay
  // unchanged while it is in use.
  Segments(const std::vector<ArxPolyVertex>& vertices, bool closed) : m_V(vertices), m_Closed(closed) {}

  size_t vertexCount() const { return m_V.size(); }
  // An open list of n vertices has n - 1 segments, a closed one n, the last running back to vertex
  // 0. With fewer than two vertices there are none, and callers must check that before using
  // from() or to(), which take a modulo by the vertex count.
  size_t count() const {
    size_t n = m_V.size();
    if (n < 2) return 0;
    return m_Closed ? n : n - 1;
  }
  double endParam() const { return m_V.empty() ? 0.0 : static_cast<double>(m_Closed ? m_V.size() : m_V.size() - 1); }

  const AcGePoint2d& from(size_t i) const { return m_V[i % m_V.size()].point; }
  const AcGePoint2d& to(size_t i) const { return m_V[(i + 1) % m_V.size()].point; }
  double bulge(size_t i) const { return m_V[i % m_V.size()].bulge; }
  // The bulge that shapes segment i is stored on its first vertex. A false return sends every
  // caller here to its straight-line branch.
  bool arcAt(size_t i, arxdb::BulgeArc& arc) const { return arxdb::BulgeToArc(from(i), to(i), bulge(i), arc); }

  double length(size_t i) const {
    arxdb::BulgeArc arc;
    if (arcAt(i, arc)) return arc.radius * std::fabs(arc.sweep);
    return (to(i) - from(i)).length();
  }

  AcGePoint2d pointAt(size_t i, double f) const {
    arxdb::BulgeArc arc;
    if (arcAt(i, arc)) {
      double a = arc.startAngle + f * arc.sweep;
      return AcGePoint2d(arc.center.x + arc.radius * std::cos(a), arc.center.y + arc.radius * std::sin(a));
    }
    const AcGePoint2d& p = from(i);
    const AcGePoint2d& q = to(i);
    return AcGePoint2d(p.x + f * (q.x - p.x), p.y + f * (q.y - p.y));
  }

  // Derivative by the parameter, not a unit tangent: its length equals the segment's length. Since
  // arc.sweep is signed, the vector also turns round for a clockwise arc.
  AcGeVector2d derivAt(size_t i, double f) const {
    arxdb::BulgeArc arc;
    if (arcAt(i, arc)) {
      double a = arc.startAngle + f * arc.sweep;
      return AcGeVector2d(-std::sin(a), std::cos(a)) * (arc.radius * arc.sweep);
    }
    return to(i) - from(i);
  }

  // The fraction along segment i of the point nearest to p, and its distance.
  double closest(size_t i, const AcGePoint2d& p, double& distance) const {
    arxdb::BulgeArc arc;
    double f;
    if (arcAt(i, arc)) {
      double a = std::atan2(p.y - arc.center.y, p.x - arc.center.x);
      // rel is the angle travelled from the arc's start in the arc's own direction, so that one
      // comparison with the sweep serves both directions. For a start of 90 degrees, a sweep of
      // -90 and a point at 45 degrees, rel is 45 and f becomes 0.5.
      double rel = arc.sweep > 0 ? arxdb::NormalizeAngle(a - arc.startAngle)
                                 : arxdb::NormalizeAngle(arc.startAngle - a);
      double sweep = std::fabs(arc.sweep);
      if (rel <= sweep) {
        f = rel / sweep;
      } else {
        // Outside the sweep: the nearer end.
        f = (rel - sweep < arxdb::kTwoPi - rel) ? 1.0 : 0.0;
        // The end is chosen by the measured distances to both ends; a tie goes to the start.
        double d0 = (pointAt(i, 0.0) - p).length(), d1 = (pointAt(i, 1.0) - p).length();
        f = d0 <= d1 ? 0.0 : 1.0;
      }
    } else {
      AcGeVector2d d = to(i) - from(i);
      double len2 = d.dotProduct(d);
      // The foot of the perpendicular, held to the segment by clamping to 0..1. Coincident end
      // points would divide by zero, so they count as fraction 0.
      f = len2 > 0.0 ? std::min(1.0, std::max(0.0, (p - from(i)).dotProduct(d) / len2)) : 0.0;
    }
    distance = (pointAt(i, f) - p).length();
    return f;
  }

  // Segment index and fraction of a parameter (clamped into the range).
  bool locate(double param, size_t& i, double& f) const {
    size_t segs = count();
    if (segs == 0) return false;
    double end = endParam();
    // A slip of up to 1e-9 past either end is accepted as rounding and then clamped; anything
    // further out is refused.
    if (param < -1e-9 || param > end + 1e-9) return false;
    param = std::min(std::max(param, 0.0), end);
    double whole = std::floor(param);
    i = static_cast<size_t>(whole);
    // The end parameter has no segment starting at it, so it is read as fraction 1 of the last
    // one. With three open vertices, param 2.0 gives i = 2, which becomes i = 1 and f = 1. An
    // inner whole number instead picks the segment that starts at that vertex.
    if (i >= segs) i = segs - 1;
    f = param - static_cast<double>(i);
    return true;
  }

  double distAt(double param) const {
    size_t i;
    double f;
    // A length cannot be negative, so -1 marks failure; getDistAtParam tests for it.
    if (!locate(param, i, f)) return -1.0;
    double d = 0.0;
    for (size_t k = 0; k < i; ++k) d += length(k);
    return d + f * length(i);
  }

  double paramAtDist(double dist) const {
    size_t segs = count();
    double total = 0.0;
    for (size_t k = 0; k < segs; ++k) total += length(k);
    // The margins grow with the total length, because a distance obtained by summing segments
    // carries a rounding error of that scale. Failure is -1, as in distAt.
    if (segs == 0 || dist < -1e-9 * std::max(1.0, total) || dist > total * (1 + 1e-12) + 1e-9) return -1.0;
    double walked = 0.0;
    for (size_t k = 0; k < segs; ++k) {
      double len = length(k);
      // The last segment takes whatever remains, so a distance a rounding error beyond the total
      // clamps to its end. For lengths 3 and 4, dist 5 stops at k = 1 with f = (5 - 3) / 4 and
      // returns 1.5.
      if (dist <= walked + len || k + 1 == segs) {
        double f = len > 0.0 ? (dist - walked) / len : 0.0;
        return static_cast<double>(k) + std::min(1.0, std::max(0.0, f));
      }
      walked += len;
    }
    return endParam();
  }

  // The parameter of the nearest point and its distance.
  double paramNearest(const AcGePoint2d& p, double& distance) const {
    distance = -1.0;
    double best = 0.0;
    for (size_t k = 0; k < count(); ++k) {
      double d;
      double f = closest(k, p, d);
      // The strict comparison keeps the earlier segment on a tie. A shared vertex therefore gets
      // the same whole number from either side, and the start of a closed polyline yields 0 rather
      // than the end parameter. A distance still at -1 means that there were no segments.
      if (distance < 0.0 || d < distance) {
        distance = d;
        best = static_cast<double>(k) + f;
      }
    }
    return best;
  }

  double signedArea() const {
    std::vector<AcGePoint2d> points;
    std::vector<double> bulges;
    for (size_t i = 0; i < m_V.size(); ++i) {
      points.push_back(m_V[i].point);
      bool closing = i + 1 == m_V.size();
      // The last vertex's bulge belongs to the closing segment. On an open list that segment does
      // not exist, so its bulge is dropped and the gap is treated as a straight chord.
      bulges.push_back(closing && !m_Closed ? 0.0 : m_V[i].bulge);
    }
    return arxdb::LoopSignedArea(points, bulges);
  }

  // The vertex list of the piece between parameters a < b (b may pass the
  // end on a closed list, wrapping round).
  std::vector<ArxPolyVertex> piece(double a, double b) const {
    std::vector<ArxPolyVertex> out;
    double n = static_cast<double>(m_V.size());
    // Unlike locate, this does not clamp, because on a closed list the parameter may run past the
    // end.
    auto segmentOf = [&](double p, size_t& i, double& f) {
      double w = std::floor(p);
      i = static_cast<size_t>(w);
      f = p - w;
    };
    double p = a;
    // Each pass emits the start vertex of one stretch and moves on to the next whole parameter or
    // to b. On a closed square, a = 3 and b = 5 emit vertex 3 and vertex 0, and the code after the
    // loop adds vertex 1. The 1e-12 margin prevents a sliver stretch when p lands just short of b.
    while (p < b - 1e-12) {
      size_t i;
      double f;
      segmentOf(p, i, f);
      double segEnd = std::min(b, static_cast<double>(i) + 1.0);
      double fb = segEnd - static_cast<double>(i);
      size_t index = m_Closed ? i % m_V.size() : i;
      ArxPolyVertex v;
      v.point = pointAt(index, f);
      arxdb::BulgeArc arc;
      // A bulge is the tangent of a quarter of the sweep, so a partial arc needs a new one;
      // scaling the old bulge by the fraction would be wrong. Half of a semicircle (bulge 1, sweep
      // pi) gets tan(pi / 8), about 0.414.
      v.bulge = arcAt(index, arc) ? std::tan((fb - f) * arc.sweep / 4.0) : 0.0;
      out.push_back(v);
      p = segEnd;
    }
    ArxPolyVertex last;
    double wb = b;
    // Brings an end that wrapped past the start back into range, such as 5 on four segments to 1.
    if (m_Closed && wb >= n) wb -= n;
    size_t i;
    double f;
    segmentOf(std::min(wb, endParam()), i, f);
    // At the end of an open list the whole part names a segment that does not exist, so the point
    // is taken from the end of the last real one.
    if (i >= count()) {
      i = count() - 1;
      f = 1.0;
    }
    last.point = pointAt(i, f);
    out.push_back(last);
    return out;
  }

 private:
  const std::vector<ArxPolyVertex>& m_V;
  bool m_Closed;
};

}  // namespace

// ---- AcDbPolyline ----

AcDbPolyline::AcDbPolyline(unsigned int reservedVertices) { m_Vertices.reserve(reservedVertices); }

Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& point, double bulge,
                                            double startWidth, double endWidth, Adesk::Int32) {
  // An index equal to the vertex count is allowed and appends. The new vertex's bulge shapes the
  // segment leaving it, while the segment arriving keeps the bulge of the vertex before.
  if (index > m_Vertices.size()) return Acad::eInvalidIndex;
  ArxPolyVertex v;
  v.point = point;
  v.bulge = bulge;
  v.startWidth = startWidth;
  v.endWidth = endWidth;
  m_Vertices.insert(m_Vertices.begin() + index, v);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index) {
  if (index >= m_Vertices.size()) return Acad::eInvalidIndex;
  m_Vertices.erase(m_Vertices.begin() + index);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint2d& point) const {
  if (index >= m_Vertices.size()) return Acad::eInvalidIndex;
  point = m_Vertices[index].point;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint3d& point) const {
  if (index >= m_Vertices.size()) return Acad::eInvalidIndex;
  // The stored point is in plane coordinates; the normal and the elevation together place it in
  // the world. The 2D overload returns it untouched.
  point = arxdb::PlaneToWorld(m_Normal, m_Vertices[index].point, m_Elevation);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int index, const AcGePoint2d& point) {
  if (index >= m_Vertices.size()) return Acad::eInvalidIndex;
  m_Vertices[index].point = point;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int index, double& bulge) const {
  if (index >= m_Vertices.size()) return Acad::eInvalidIndex;
  bulge = m_Vertices[index].bulge;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int index, double bulge) {
  if (index >= m_Vertices.size()) return Acad::eInvalidIndex;
  m_Vertices[index].bulge = bulge;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getStartWidthAt(unsigned int index, double& width) const {
  double end;
  return getWidthsAt(index, width, end);
}

Acad::ErrorStatus AcDbPolyline::getEndWidthAt(unsigned int index, double& width) const {
  double start;
  return getWidthsAt(index, start, width);
}

Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const {
  if (index >= m_Vertices.size()) return Acad::eInvalidIndex;
  const ArxPolyVertex& v = m_Vertices[index];
  // A negative stored width means that the vertex has none of its own and follows the polyline's
  // constant width. An explicit 0 is a real width and is returned as such.
  startWidth = v.startWidth < 0.0 ? m_ConstantWidth : v.startWidth;
  endWidth = v.endWidth < 0.0 ? m_ConstantWidth : v.endWidth;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int index, double startWidth, double endWidth) {
  if (index >= m_Vertices.size()) return Acad::eInvalidIndex;
  m_Vertices[index].startWidth = startWidth;
  m_Vertices[index].endWidth = endWidth;
  return Acad::eOk;
}

AcDbPolyline::SegType AcDbPolyline::segType(unsigned int index) const {
  Segments s(m_Vertices, m_Closed);
  // A lone vertex has no segments and would otherwise come out as kEmpty. That is also the answer
  // for the last vertex of an open polyline, from which no segment starts.
  if (m_Vertices.size() == 1 && index == 0) return kPoint;
  if (index >= s.count()) return kEmpty;
  // Tested before the bulge, since coincident ends span no chord for an arc to stand on.
  if (s.from(index).isEqualTo(s.to(index))) return kCoincident;
  return std::fabs(s.bulge(index)) < 1e-12 ? kLine : kArc;
}

bool AcDbPolyline::isOnlyLines() const {
  Segments s(m_Vertices, m_Closed);
  // Looks at real segments only, so a bulge left on the last vertex of an open polyline does not
  // count. A polyline without segments passes.
  for (size_t i = 0; i < s.count(); ++i)
    if (std::fabs(s.bulge(i)) >= 1e-12) return false;
  return true;
}

Acad::ErrorStatus AcDbPolyline::getConstantWidth(double& width) const {
  width = m_ConstantWidth;
  // Vertices without a width of their own agree by definition, and an explicit width passes if it
  // equals the constant one. The output is written even when the result is eNotApplicable.
  for (const ArxPolyVertex& v : m_Vertices)
    if ((v.startWidth >= 0.0 && v.startWidth != m_ConstantWidth) || (v.endWidth >= 0.0 && v.endWidth != m_ConstantWidth))
      return Acad::eNotApplicable;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setConstantWidth(double width) {
  // Written as a negated comparison so that NaN is refused along with negative widths.
  if (!(width >= 0.0)) return Acad::eInvalidInput;
  m_ConstantWidth = width;
  // Resets the vertices to the "no own width" mark; otherwise earlier explicit widths would go on
  // hiding the new constant.
  for (ArxPolyVertex& v : m_Vertices) v.startWidth = v.endWidth = -1.0;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setNormal(const AcGeVector3d& normal) {
  if (!arxdb::IsFinite(normal) || normal.isZeroLength()) return Acad::eInvalidInput;
  // Only the plane turns: the vertices keep their plane coordinates, so the polyline's place in
  // the world changes. Storing a unit vector keeps distances along the normal true to scale.
  m_Normal = normal.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setThickness(double thickness) {
  m_Thickness = thickness;
  return Acad::eOk;
}

bool AcDbPolyline::isClosed() const {
  if (m_Closed) return true;
  // A polyline whose ends meet counts as closed here even without the flag, but it gains no
  // closing segment: getEndParam and the length queries go by m_Closed alone. More than two
  // vertices are required, so a line drawn out and back on two points does not qualify.
  return m_Vertices.size() > 2 && m_Vertices.front().point.isEqualTo(m_Vertices.back().point);
}

Acad::ErrorStatus AcDbPolyline::getStartParam(double& param) const {
  param = 0.0;
  return m_Vertices.empty() ? Acad::eDegenerateGeometry : Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getEndParam(double& param) const {
  if (m_Vertices.empty()) return Acad::eDegenerateGeometry;
  param = Segments(m_Vertices, m_Closed).endParam();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getStartPoint(AcGePoint3d& point) const {
  if (m_Vertices.empty()) return Acad::eDegenerateGeometry;
  return getPointAt(0, point);
}

Acad::ErrorStatus AcDbPolyline::getEndPoint(AcGePoint3d& point) const {
  if (m_Vertices.empty()) return Acad::eDegenerateGeometry;
  // With the flag set, the curve ends where it began, at vertex 0, not at the last stored vertex.
  return getPointAt(m_Closed ? 0 : numVerts() - 1, point);
}

Acad::ErrorStatus AcDbPolyline::getPointAtParam(double param, AcGePoint3d& point) const {
  Segments s(m_Vertices, m_Closed);
  // One vertex makes no segment, so locate would refuse it; parameter 0 still has an obvious
  // answer.
  if (m_Vertices.size() == 1 && std::fabs(param) <= 1e-9) return getPointAt(0, point);
  size_t i;
  double f;
  if (!std::isfinite(param) || !s.locate(param, i, f)) return Acad::eInvalidInput;
  point = arxdb::PlaneToWorld(m_Normal, s.pointAt(i, f), m_Elevation);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  Segments s(m_Vertices, m_Closed);
  if (s.count() == 0) return Acad::eDegenerateGeometry;
  AcGePoint3d local = arxdb::WorldToPlane(m_Normal, point);
  double tol = PointTolerance(std::max({std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)}));
  // The distance from the plane is checked on its own because paramNearest sees only the x and y
  // of the local point. param is written only after both checks pass.
  if (std::fabs(local.z - m_Elevation) > tol) return Acad::eInvalidInput;
  double distance;
  double p = s.paramNearest(AcGePoint2d(local.x, local.y), distance);
  if (distance > tol) return Acad::eInvalidInput;
  param = p;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getDistAtParam(double param, double& dist) const {
  double d = Segments(m_Vertices, m_Closed).distAt(param);
  if (d < 0.0 || !std::isfinite(param)) return Acad::eInvalidInput;
  dist = d;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getParamAtDist(double dist, double& param) const {
  double p = Segments(m_Vertices, m_Closed).paramAtDist(dist);
  // The check on dist catches NaN, which passes the range tests in paramAtDist because comparisons
  // with NaN are false.
  if (p < 0.0 || !std::isfinite(dist)) return Acad::eInvalidInput;
  param = p;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getFirstDeriv(double param, AcGeVector3d& firstDeriv) const {
  Segments s(m_Vertices, m_Closed);
  size_t i;
  double f;
  if (!s.locate(param, i, f)) return Acad::eInvalidInput;
  AcGeVector2d d = s.derivAt(i, f);
  AcGeVector3d x, y;
  arxdb::PlaneAxes(m_Normal, x, y);
  // A derivative is a direction, so it goes through the plane's axes only; adding the elevation,
  // as for a point, would falsify it. At an inner vertex the result belongs to the segment that
  // leaves it.
  firstDeriv = x * d.x + y * d.y;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getClosestPointTo(const AcGePoint3d& givenPoint, AcGePoint3d& pointOnCurve,
                                                  bool) const {
  Segments s(m_Vertices, m_Closed);
  if (s.count() == 0) return getStartPoint(pointOnCurve);
  AcGePoint3d local = arxdb::WorldToPlane(m_Normal, givenPoint);
  double distance;
  // Dropping local.z is enough to find the nearest point, since every point of the curve has the
  // same offset along the normal. With no segments the code above falls back on the single vertex,
  // or fails if there is none.
  double p = s.paramNearest(AcGePoint2d(local.x, local.y), distance);
  return getPointAtParam(p, pointOnCurve);
}

Acad::ErrorStatus AcDbPolyline::getArea(double& area) const {
  // The signed area depends on the direction of drawing; the absolute value removes that.
  area = std::fabs(Segments(m_Vertices, m_Closed).signedArea());
  return Acad::eOk;
}

namespace {

// Sorted inner split parameters of a curve with parameter range [0, end].
std::vector<double> InnerParams(const AcGeDoubleArray& params, double end) {
  // The set sorts the cuts, and non-finite ones and those at either end are dropped. The second
  // pass merges cuts closer than 1e-12, which would enclose an empty piece. With end 3, the input
  // {2, 0, 1, 1} becomes {1, 2}.
  std::set<double> sorted;
  for (double p : params)
    if (std::isfinite(p) && p > 1e-12 && p < end - 1e-12) sorted.insert(p);
  std::vector<double> out;
  for (double p : sorted)
    if (out.empty() || p - out.back() > 1e-12) out.push_back(p);
  return out;
}

}  // namespace

Acad::ErrorStatus AcDbPolyline::getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& curveSegments) const {
  Segments s(m_Vertices, m_Closed);
  if (s.count() == 0) return Acad::eDegenerateGeometry;
  double end = s.endParam();
  std::vector<double> cuts = InnerParams(params, end);
  if (cuts.empty()) return Acad::eInvalidInput;
  std::vector<std::pair<double, double>> ranges;
  // A closed curve has no natural ends, so the last piece runs from the last cut through the start
  // to the first one. Cuts 1 and 3 on four segments give the ranges (1, 3) and (3, 5). A single
  // cut c gives (c, c + 4), the whole loop opened at c.
  if (m_Closed) {
    for (size_t k = 0; k + 1 < cuts.size(); ++k) ranges.emplace_back(cuts[k], cuts[k + 1]);
    ranges.emplace_back(cuts.back(), cuts.front() + end);
  } else {
    // An open curve with k cuts gives k + 1 pieces, the first from 0 and the last to the end
    // parameter.
    double from = 0.0;
    for (double c : cuts) {
      ranges.emplace_back(from, c);
      from = c;
    }
    ranges.emplace_back(from, end);
  }
  for (const auto& range : ranges) {
    auto* piece = new AcDbPolyline;
    std::vector<ArxPolyVertex> vertices = s.piece(range.first, range.second);
    for (size_t k = 0; k < vertices.size(); ++k)
      piece->addVertexAt(static_cast<unsigned>(k), vertices[k].point, vertices[k].bulge);
    piece->m_Normal = m_Normal;
    piece->m_Elevation = m_Elevation;
    piece->m_ConstantWidth = m_ConstantWidth;
    piece->m_Thickness = m_Thickness;
    arxdb::InheritProperties(this, piece);
    // The array receives a raw pointer to a new object, which the caller must take over.
    curveSegments.append(piece);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const {
  projectedCurve = nullptr;
  if (!plane.isValid()) return Acad::eInvalidPlane;
  bool parallel = plane.normal().isParallelTo(m_Normal);
  // Seen at a slant, a circular arc becomes elliptical, which a bulge cannot express. Straight
  // segments project onto any plane as segments.
  if (!parallel && !isOnlyLines()) return Acad::eNotApplicable;
  AcGeMatrix3d projection = AcGeMatrix3d::projection(plane, plane.normal());
  AcGeVector3d normal = plane.normal();
  // With opposite normals the projected curve is described from the other side, where a
  // counterclockwise arc appears clockwise, so each bulge has to change sign.
  bool flip = parallel && normal.dotProduct(m_Normal) < 0.0;
  auto* copy = static_cast<AcDbPolyline*>(clone());
  copy->m_Normal = normal;
  for (size_t i = 0; i < m_Vertices.size(); ++i) {
    AcGePoint3d world = arxdb::PlaneToWorld(m_Normal, m_Vertices[i].point, m_Elevation);
    world.transformBy(projection);
    AcGePoint3d local = arxdb::WorldToPlane(normal, world);
    copy->m_Vertices[i].point.set(local.x, local.y);
    // Set again for each vertex, but every projected point lies in the target plane, so they agree
    // on local.z up to rounding.
    copy->m_Elevation = local.z;
    if (flip) copy->m_Vertices[i].bulge = -m_Vertices[i].bulge;
  }
  projectedCurve = copy;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::transformBy(const AcGeMatrix3d& xform) {
  // Uneven scaling would turn arcs into ellipses. Under a uniform scale the sweep angles stay the
  // same, so the loop below leaves the bulges alone.
  if (!xform.isUniScaledOrtho()) return Acad::eCannotScaleNonUniformly;
  arxdb::PlaneMover mover(m_Normal, m_Elevation, xform);
  if (!mover.valid()) return Acad::eInvalidInput;
  double scale = xform.scale();
  for (ArxPolyVertex& v : m_Vertices) {
    v.point = mover.move(v.point);
    // Only positive widths scale: a negative one is a mark, not a length.
    if (v.startWidth > 0.0) v.startWidth *= scale;
    if (v.endWidth > 0.0) v.endWidth *= scale;
  }
  // The mover was built from the old plane, so normal and elevation are replaced only after all
  // vertices have moved.
  m_Elevation = mover.elevation();
  m_Normal = mover.normal();
  m_ConstantWidth *= scale;
  m_Thickness *= scale;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::explode(AcDbVoidPtrArray& entitySet) const {
  arxdb::ExplodeBulgedLoop(m_Vertices, m_Closed, m_Normal, m_Elevation, this, entitySet);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  AcDbVoidPtrArray pieces;
  // Arcs can reach beyond their end points, so the pieces are measured as well as the vertices.
  // Adding the vertices covers a lone one, which has no segment.
  explode(pieces);
  arxdb::ConsumePieceExtents(pieces, extents);
  for (unsigned i = 0; i < numVerts(); ++i) {
    AcGePoint3d p;
    getPointAt(i, p);
    extents.addPoint(p);
  }
  return m_Vertices.empty() ? Acad::eInvalidExtents : Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  planarity = AcDb::kPlanar;
  plane = AcGePlane(arxdb::PlaneToWorld(m_Normal, AcGePoint2d(0, 0), m_Elevation), m_Normal);
  return Acad::eOk;
}

// ---- AcDb2dPolyline: the lightweight polyline's geometry ----

AcDb2dPolyline::AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation,
                               bool closed, double defaultStartWidth, double defaultEndWidth,
                               const AcGeDoubleArray* bulges)
    : m_Type(type), m_Closed(closed), m_Elevation(elevation), m_StartWidth(defaultStartWidth),
      m_EndWidth(defaultEndWidth) {
  // The bulge array may be null or shorter than the vertex list; vertices without an entry start
  // straight segments.
  for (int i = 0; i < vertices.length(); ++i)
    appendVertex(vertices[i], bulges && i < bulges->length() ? (*bulges)[i] : 0.0);
}

Acad::ErrorStatus AcDb2dPolyline::setPolyType(AcDb::Poly2dType type) {
  m_Type = type;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::makeClosed() {
  m_Closed = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::makeOpen() {
  m_Closed = false;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::setElevation(double elevation) {
  m_Elevation = elevation;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::setNormal(const AcGeVector3d& normal) {
  if (!arxdb::IsFinite(normal) || normal.isZeroLength()) return Acad::eInvalidInput;
  m_Normal = normal.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::setDefaultStartWidth(double width) {
  m_StartWidth = width;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::setDefaultEndWidth(double width) {
  m_EndWidth = width;
  return Acad::eOk;
}

AcGePoint3d AcDb2dPolyline::vertexPosition(int index) const {
  // The at() call throws std::out_of_range for a bad index; a negative one turns into a huge
  // unsigned value and is caught too. The result is in plane coordinates with the elevation as z,
  // not turned into world space by the normal.
  const AcGePoint2d& p = m_Vertices.at(static_cast<size_t>(index)).point;
  return AcGePoint3d(p.x, p.y, m_Elevation);
}

double AcDb2dPolyline::vertexBulge(int index) const { return m_Vertices.at(static_cast<size_t>(index)).bulge; }

Acad::ErrorStatus AcDb2dPolyline::appendVertex(const AcGePoint3d& position, double bulge) {
  ArxPolyVertex v;
  // The z of the position is dropped, because one elevation holds for the whole polyline.
  v.point.set(position.x, position.y);
  v.bulge = bulge;
  m_Vertices.push_back(v);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::appendVertex(const ArxPolyVertex& vertex) {
  m_Vertices.push_back(vertex);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::setLinetypeGenerationOn() {
  m_LinetypeGeneration = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::setLinetypeGenerationOff() {
  m_LinetypeGeneration = false;
  return Acad::eOk;
}

std::vector<ArxPolyVertex> AcDb2dPolyline::curveVertices() const {
  std::vector<ArxPolyVertex> out;
  out.reserve(m_Vertices.size());
  for (const ArxPolyVertex& v : m_Vertices)
    if (!(v.flags & kArxFrameVertex)) out.push_back(v);
  return out;
}

AcDbPolyline* AcDb2dPolyline::asLightweight() const {
  // Builds a new object that the caller must delete. The lightweight class holds a single constant
  // width, so the defaults carry over only when start and end are equal.
  const std::vector<ArxPolyVertex> vertices = curveVertices();
  auto* lw = new AcDbPolyline(static_cast<unsigned>(vertices.size()));
  for (size_t i = 0; i < vertices.size(); ++i)
    lw->addVertexAt(static_cast<unsigned>(i), vertices[i].point, vertices[i].bulge);
  lw->setClosed(m_Closed);
  lw->setElevation(m_Elevation);
  lw->setNormal(m_Normal);
  if (m_StartWidth == m_EndWidth) lw->setConstantWidth(m_StartWidth);
  lw->setPropertiesFrom(this);
  return lw;
}

namespace {
// Runs a query on the lightweight twin of an old-style polyline.
template <typename F>
Acad::ErrorStatus OnLightweight(const AcDb2dPolyline& polyline, F query) {
  // The twin lives for one query only, so a query must not keep a pointer into it. Each call
  // copies the vertices again, which matters when many queries run in a loop.
  AcDbPolyline* lw = polyline.asLightweight();
  Acad::ErrorStatus es = query(*lw);
  delete lw;
  return es;
}
}  // namespace

bool AcDb2dPolyline::isClosed() const {
  AcDbPolyline* lw = asLightweight();
  bool closed = lw->isClosed();
  delete lw;
  return closed;
}

Acad::ErrorStatus AcDb2dPolyline::getStartParam(double& param) const {
  return OnLightweight(*this, [&](const AcDbPolyline& lw) { return lw.getStartParam(param); });
}
Acad::ErrorStatus AcDb2dPolyline::getEndParam(double& param) const {
  return OnLightweight(*this, [&](const AcDbPolyline& lw) { return lw.getEndParam(param); });
}
Acad::ErrorStatus AcDb2dPolyline::getStartPoint(AcGePoint3d& point) const {
  return OnLightweight(*this, [&](const AcDbPolyline& lw) { return lw.getStartPoint(point); });
}
Acad::ErrorStatus AcDb2dPolyline::getEndPoint(AcGePoint3d& point) const {
  return OnLightweight(*this, [&](const AcDbPolyline& lw) { return lw.getEndPoint(point); });
}
Acad::ErrorStatus AcDb2dPolyline::getPointAtParam(double param, AcGePoint3d& point) const {
  return OnLightweight(*this, [&](const AcDbPolyline& lw) { return lw.getPointAtParam(param, point); });
}
Acad::ErrorStatus AcDb2dPolyline::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  return OnLightweight(*this, [&](const AcDbPolyline& lw) { return lw.getParamAtPoint(point, param); });
}
Acad::ErrorStatus AcDb2dPolyline::getDistAtParam(double param, double& dist) const {
  return OnLightweight(*this, [&](const AcDbPolyline& lw) { return lw.getDistAtParam(param, dist); });
}
Acad::ErrorStatus AcDb2dPolyline::getParamAtDist(double dist, double& param) const {
  return OnLightweight(*this, [&](const AcDbPolyline& lw) { return lw.getParamAtDist(dist, param); });
}
Acad::ErrorStatus AcDb2dPolyline::getArea(double& area) const {
  return OnLightweight(*this, [&](const AcDbPolyline& lw) { return lw.getArea(area); });
}
Acad::ErrorStatus AcDb2dPolyline::getGeomExtents(AcDbExtents& extents) const {
  return OnLightweight(*this, [&](const AcDbPolyline& lw) { return lw.getGeomExtents(extents); });
}
Acad::ErrorStatus AcDb2dPolyline::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  return OnLightweight(*this, [&](const AcDbPolyline& lw) { return lw.getPlane(plane, planarity); });
}

Acad::ErrorStatus AcDb2dPolyline::transformBy(const AcGeMatrix3d& xform) {
  // Every vertex moves, the frame's control points too.
  auto* lw = new AcDbPolyline(static_cast<unsigned>(m_Vertices.size()));
  // Copies the full list instead of calling asLightweight, which drops frame vertices; the
  // write-back below needs index i to mean the same vertex in both lists.
  for (size_t i = 0; i < m_Vertices.size(); ++i)
    lw->addVertexAt(static_cast<unsigned>(i), m_Vertices[i].point, m_Vertices[i].bulge);
  lw->setElevation(m_Elevation);
  lw->setNormal(m_Normal);
  Acad::ErrorStatus es = lw->transformBy(xform);
  // Members change only on success, so a refused transform leaves the polyline as it was.
  if (es == Acad::eOk) {
    const double scale = xform.scale();
    for (size_t i = 0; i < m_Vertices.size(); ++i) {
      ArxPolyVertex& v = m_Vertices[i];
      lw->getPointAt(static_cast<unsigned>(i), v.point);
      if (v.startWidth > 0.0) v.startWidth *= scale;
      if (v.endWidth > 0.0) v.endWidth *= scale;
    }
    m_Normal = lw->normal();
    m_Elevation = lw->elevation();
    m_StartWidth *= scale;
    m_EndWidth *= scale;
  }
  delete lw;
  return es;
}

Acad::ErrorStatus AcDb2dPolyline::explode(AcDbVoidPtrArray& entitySet) const {
  // Works from the filtered list, so frame vertices produce no pieces.
  arxdb::ExplodeBulgedLoop(curveVertices(), m_Closed, m_Normal, m_Elevation, this, entitySet);
  return Acad::eOk;
}

// ---- AcDb3dPolyline ----

AcDb3dPolyline::AcDb3dPolyline(AcDb::Poly3dType type, const AcGePoint3dArray& vertices, bool closed)
    : m_Type(type), m_Points(vertices), m_Closed(closed) {}

Acad::ErrorStatus AcDb3dPolyline::makeClosed() {
  m_Closed = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::makeOpen() {
  m_Closed = false;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::setPolyType(AcDb::Poly3dType type) {
  m_Type = type;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::appendVertex(const AcGePoint3d& position, int flags) {
  // Flags are stored only once some vertex needs them; an empty list means that all are zero. The
  // first non-zero flag fills in zeros for the existing points, before the new point is appended,
  // so both lists keep equal length. With three points stored, this gives three zeros and then the
  // new flag.
  if (flags != 0 && m_Flags.empty()) m_Flags.assign(static_cast<size_t>(m_Points.length()), 0);
  m_Points.append(position);
  if (!m_Flags.empty()) m_Flags.push_back(flags);
  return Acad::eOk;
}

int AcDb3dPolyline::vertexFlags(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_Flags.size() ? m_Flags[static_cast<size_t>(index)] : 0;
}

AcGePoint3dArray AcDb3dPolyline::curvePoints() const {
  // Without flags there can be no frame vertices, so the points go out unfiltered.
  if (m_Flags.empty()) return m_Points;
  AcGePoint3dArray out;
  for (int i = 0; i < m_Points.length(); ++i)
    if (!(vertexFlags(i) & kArxFrameVertex)) out.append(m_Points[i]);
  return out;
}

namespace {
// Segment i of a 3D polyline.
struct Poly3d {
  // A reference, which is why the callers hold the result of curvePoints in a named local for as
  // long as they use this struct.
  const AcGePoint3dArray& p;
  bool closed;
  int count() const {
    int n = p.length();
    return n < 2 ? 0 : (closed ? n : n - 1);
  }
  AcGePoint3d from(int i) const { return p[i % p.length()]; }
  AcGePoint3d to(int i) const { return p[(i + 1) % p.length()]; }
  double length(int i) const { return from(i).distanceTo(to(i)); }
  bool locate(double param, int& i, double& f) const {
    int segs = count();
    // The negated range test also refuses NaN, which must not reach the conversion to int below.
    if (segs == 0 || !(param >= -1e-9 && param <= segs + 1e-9)) return false;
    param = std::min(std::max(param, 0.0), static_cast<double>(segs));
    i = std::min(static_cast<int>(std::floor(param)), segs - 1);
    f = param - i;
    return true;
  }
};
}  // namespace

bool AcDb3dPolyline::isClosed() const {
  const AcGePoint3dArray pts = curvePoints();
  return m_Closed || (pts.length() > 2 && pts.first().isEqualTo(pts.last()));
}

Acad::ErrorStatus AcDb3dPolyline::getStartParam(double& param) const {
  const AcGePoint3dArray pts = curvePoints();
  param = 0.0;
  return pts.isEmpty() ? Acad::eDegenerateGeometry : Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getEndParam(double& param) const {
  const AcGePoint3dArray pts = curvePoints();
  if (pts.isEmpty()) return Acad::eDegenerateGeometry;
  // Equals the number of segments: four points give 3 when open and 4 when closed, and a single
  // point gives 0.
  param = Poly3d{pts, m_Closed}.count();
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getStartPoint(AcGePoint3d& point) const {
  const AcGePoint3dArray pts = curvePoints();
  if (pts.isEmpty()) return Acad::eDegenerateGeometry;
  point = pts.first();
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getEndPoint(AcGePoint3d& point) const {
  const AcGePoint3dArray pts = curvePoints();
  if (pts.isEmpty()) return Acad::eDegenerateGeometry;
  point = m_Closed ? pts.first() : pts.last();
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getPointAtParam(double param, AcGePoint3d& point) const {
  const AcGePoint3dArray pts = curvePoints();
  Poly3d s{pts, m_Closed};
  int i;
  double f;
  if (!s.locate(param, i, f)) return Acad::eInvalidInput;
  point = s.from(i) + (s.to(i) - s.from(i)) * f;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getParamAtPoint(const AcGePoint3d& point, double& param) const {
  const AcGePoint3dArray pts = curvePoints();
  Poly3d s{pts, m_Closed};
  double tol = PointTolerance(std::max({std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)}));
  for (int i = 0; i < s.count(); ++i) {
    AcGeVector3d d = s.to(i) - s.from(i);
    double len2 = d.lengthSqrd();
    double f = len2 > 0 ? std::min(1.0, std::max(0.0, (point - s.from(i)).dotProduct(d) / len2)) : 0.0;
    // Takes the first segment within tolerance, not the nearest of all, so a point where the curve
    // crosses itself gets the lower parameter. The start of a closed polyline gives 0.
    if ((s.from(i) + d * f).distanceTo(point) <= tol) {
      param = i + f;
      return Acad::eOk;
    }
  }
  return Acad::eInvalidInput;
}

Acad::ErrorStatus AcDb3dPolyline::getDistAtParam(double param, double& dist) const {
  const AcGePoint3dArray pts = curvePoints();
  Poly3d s{pts, m_Closed};
  int i;
  double f;
  if (!s.locate(param, i, f)) return Acad::eInvalidInput;
  dist = 0.0;
  for (int k = 0; k < i; ++k) dist += s.length(k);
  dist += f * s.length(i);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getParamAtDist(double dist, double& param) const {
  const AcGePoint3dArray pts = curvePoints();
  Poly3d s{pts, m_Closed};
  double walked = 0.0;
  for (int k = 0; k < s.count(); ++k) {
    double len = s.length(k);
    // The small margin lets a distance equal to the total length succeed despite rounding.
    // Distances beyond it leave the loop and fail, as does NaN, for which the test never holds.
    if (dist <= walked + len * (1 + 1e-12) + 1e-12) {
      if (dist < -1e-9) break;
      param = k + (len > 0 ? std::min(1.0, std::max(0.0, (dist - walked) / len)) : 0.0);
      return Acad::eOk;
    }
    walked += len;
  }
  return Acad::eInvalidInput;
}

Acad::ErrorStatus AcDb3dPolyline::getArea(double& area) const {
  const AcGePoint3dArray pts = curvePoints();
  AcGePlane plane;
  AcDb::Planarity planarity;
  // The vertices are flattened onto their common plane before the area is taken. For a non-planar
  // polyline the figure is still written, but the status is eNotApplicable.
  getPlane(plane, planarity);
  std::vector<AcGePoint2d> points;
  for (const AcGePoint3d& p : pts) points.push_back(p.convert2d(plane));
  area = std::fabs(arxdb::LoopSignedArea(points, {}));
  return planarity == AcDb::kNonPlanar ? Acad::eNotApplicable : Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::transformBy(const AcGeMatrix3d& xform) {
  // No condition on the matrix is needed, because straight segments stay straight under uneven
  // scaling and even under a flattening projection, which getOrthoProjectedCurve relies on. Frame
  // vertices move along with the rest.
  for (AcGePoint3d& p : m_Points) p.transformBy(xform);
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const {
  projectedCurve = nullptr;
  if (!plane.isValid()) return Acad::eInvalidPlane;
  auto* copy = static_cast<AcDb3dPolyline*>(clone());
  copy->transformBy(AcGeMatrix3d::projection(plane, plane.normal()));
  projectedCurve = copy;
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::explode(AcDbVoidPtrArray& entitySet) const {
  const AcGePoint3dArray pts = curvePoints();
  Poly3d s{pts, m_Closed};
  for (int i = 0; i < s.count(); ++i) {
    // Coincident neighbours would give a line of zero length, so they are skipped; the number of
    // lines can be smaller than the segment count.
    if (s.from(i).isEqualTo(s.to(i))) continue;
    auto* line = new AcDbLine(s.from(i), s.to(i));
    arxdb::InheritProperties(this, line);
    entitySet.append(line);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getGeomExtents(AcDbExtents& extents) const {
  const AcGePoint3dArray pts = curvePoints();
  extents = AcDbExtents();
  for (const AcGePoint3d& p : pts) extents.addPoint(p);
  return pts.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  const AcGePoint3dArray pts = curvePoints();
  // The plane of the vertices, as a spline of degree 1 through them has it.
  if (pts.length() < 2) {
    // No points or a single one fix no plane, so a horizontal one through the point, or through
    // the origin, stands in and the call succeeds.
    planarity = AcDb::kLinear;
    plane = AcGePlane(pts.isEmpty() ? AcGePoint3d::kOrigin : pts.first(), AcGeVector3d::kZAxis);
    return Acad::eOk;
  }
  AcGeDoubleArray knots;
  int n = pts.length();
  // A degree 1 spline needs two more knots than control points, so the first and last values are
  // doubled. Three points give 0, 0, 1, 2, 2. The closing segment is left out, since it joins two
  // points already in the list and cannot change the plane.
  knots.append(0.0);
  for (int i = 0; i < n; ++i) knots.append(static_cast<double>(i));
  knots.append(static_cast<double>(n - 1));
  AcDbSpline frame(1, false, false, false, pts, knots, AcGeDoubleArray());
  return frame.getPlane(plane, planarity);
}
