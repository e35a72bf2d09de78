#include "engine/ClosedLoop.h"

#include <arx/db.h>

#include <boost/container/small_vector.hpp>
#include <boost/geometry.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "engine/CurveMeasures.h"
#include "engine/EngineFaults.h"
#include "engine/EngineServices.h"

namespace {

// Appends the points to the ring in ascending or descending key order, then
// the first point again; an empty map leaves the ring as it is. Returns 100.
int FillRingFromPointMap(LoopRing& ring, bool ascending, const LoopPointMap& points);

}  // namespace

namespace bg = boost::geometry;

std::int32_t g_LoopSerialCounter = 0;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The heights, as fractions of the box, of the lines that look for an inner
// point: the middle first, then halves of what is left.
constexpr double kProbeFractions[] = {0.5, 0.25, 0.75, 0.125, 0.375, 0.625, 0.875};

// The most points a thread keeps room for between the loops it makes.
constexpr std::size_t kKeptLoopPoints = 1 << 16;

bool IsFinite(const EnginePoint& p) { return std::isfinite(p.get<0>()) && std::isfinite(p.get<1>()); }

// The x of every crossing of the ring with the horizontal line at y, sorted,
// each once. A vertex on the line counts for the sides that pass it (the
// half-open rule), so a pass through a vertex gives one crossing.
std::vector<double> RingCrossings(const LoopRing& ring, double y) {
  std::vector<double> xs;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    const EnginePoint& a = ring[i];
    const EnginePoint& b = ring[i + 1];
    const double ay = a.get<1>(), by = b.get<1>();
    if ((ay > y) == (by > y)) continue;
    const double x = a.get<0>() + (y - ay) * (b.get<0>() - a.get<0>()) / (by - ay);
    if (std::isfinite(x)) xs.push_back(x);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  return xs;
}

// Calls visit(point) for the boundary points of a traced loop in order: per
// edge its from point and its inner points, never its arrival point (the
// next edge starts there).
template <class Visit>
void VisitLoopPoints(const LoopBimap& edges, Visit visit) {
  std::vector<double> params;
  for (const auto& entry : edges.left) {
    const CKvlBoundaryNode& edge = entry.second;
    if (!edge.HasElement()) continue;
    CKvlElement* element = *edge.m_Element;
    const AcGePoint3d from = edge.GetFromPoint();
    switch (element->m_Type) {
      case kLineElement:
        visit(from);
        break;
      case kArcElement: {
        // The points at the division parameters, from the first one in the
        // direction the edge runs, each worked out once.
        element->OrderedDivisionParams(PolygonDivisionLength(*element), params);
        if (params.empty()) break;
        const AcGePoint3d first = ToPoint3d(element->GetPointAtParam(params.front()));
        if (from.distanceTo(first) < m_SubFuzz) {
          if (params.size() > 1) visit(first);
          for (size_t i = 1; i + 1 < params.size(); ++i) visit(ToPoint3d(element->GetPointAtParam(params[i])));
        } else {
          for (size_t i = params.size() - 1; i >= 1; --i) visit(ToPoint3d(element->GetPointAtParam(params[i])));
        }
        break;
      }
      case kSplineElement:
      case kEllipseElement: {
        boost::container::deque<AcGePoint2d> points;
        element->GetDivisionPointList(points);
        if (points.size() < 2) {
          TraceDebug("\nPointDeque Size: %d, Type: %d", static_cast<int>(points.size()),
                     static_cast<int>(element->m_Type));
          EngineWarning(L"Error 182-12");
          break;
        }
        const AcGePoint2d from2d = ToPoint2d(from);
        const AcGePoint2d arrival = ToPoint2d(edge.GetEndPoint(edge.m_ArrivalEnd));
        if (from2d.distanceTo(points.front()) < m_SubFuzz) {
          for (size_t i = 0; i + 1 < points.size(); ++i) visit(ToPoint3d(points[i]));
        } else if (arrival.distanceTo(points.front()) < m_SubFuzz) {
          for (size_t i = points.size() - 1; i >= 1; --i) visit(ToPoint3d(points[i]));
        } else {
          EngineWarning(L"Error 182-11");
        }
        break;
      }
      default:
        break;
    }
  }
}

// A junction of two pieces of a chain is moved to where their curves cross
// when it lies within this many main tolerances of both ends...
constexpr double kJunctionReach = 8.0;
// ... and the curves cross there at a sine of at least this: a shallower
// crossing is no well-defined point.
constexpr double kMinJunctionSine = 1e-3;
// Newton's steps towards a crossing, and the residual that ends them, in
// spacings of doubles at the coordinates.
constexpr int kMaxJunctionSteps = 16;
constexpr double kJunctionResidual = 16.0;

// The lines and arcs that stand for a spline lie within this many main
// tolerances of it.
constexpr double kSplineFollow = 2.5;

// One piece of a chain: a curve run from one parameter to another, with its
// points there; `spline` when a line or arc stands for it.
struct ChainPiece {
  const AcGeCurve2d* curve;
  double from, to;
  AcGePoint2d start, end;
  bool spline;
  bool dropped;
};
typedef boost::container::small_vector<ChainPiece, 16> ChainPieces;

// True when the points of the pieces [first, last) of the chain (cyclic)
// lie within kSplineFollow main tolerances of the curve between lo and hi;
// the search for each goes out from as far along the curve as the point is
// along the pieces.
bool RunFollowsCurve(const ChainPieces& pieces, std::size_t first, std::size_t last, double runLength,
                     const AcGeCurve2d& curve, double lo, double hi) {
  const double near = kSplineFollow * m_MainFuzz;
  double along = 0.0;
  auto follows = [&](const AcGePoint2d& p) {
    const double share = runLength > 0.0 ? along / runLength : 0.0;
    return curve.evalPoint(NearestCurveParam(curve, p, lo + (hi - lo) * share, lo, hi)).distanceTo(p) <= near;
  };
  for (std::size_t k = first; k != last; k = (k + 1) % pieces.size()) {
    const ChainPiece& piece = pieces[k];
    if (!follows(piece.start)) return false;
    const double length = piece.start.distanceTo(piece.end);
    along += 0.5 * length;
    if (!follows(piece.curve->evalPoint(0.5 * (piece.from + piece.to)))) return false;
    along += 0.5 * length;
    if (!follows(piece.end)) return false;
  }
  return true;
}

// A piece of a spline shorter than the run's tolerance becomes points, and
// the lines the gap bridging draws through them stand in for it; the pieces
// on either side meet across the gap it leaves. Where a run of pieces that
// stand for no spline (or none at all) lies between two pieces of one
// spline that runs on from one to the other, within a few tolerances along
// it and within tolerance of the run, the spline between the two is
// measured instead of the run.
void BridgeSplineRuns(ChainPieces& pieces) {
  const std::size_t n = pieces.size();
  const double reach = kJunctionReach * m_MainFuzz;
  bool dropped = false;
  for (std::size_t i = 0; i < n; ++i) {
    ChainPiece& a = pieces[i];
    if (!a.spline) continue;
    std::size_t j = (i + 1) % n;
    double runLength = 0.0;
    for (; j != i && !pieces[j].spline; j = (j + 1) % n) runLength += pieces[j].start.distanceTo(pieces[j].end);
    const ChainPiece& b = pieces[j];
    if (j == i || b.curve != a.curve || (a.end.x == b.start.x && a.end.y == b.start.y)) continue;
    const double way = a.to - a.from;
    if (!(runLength <= 2.0 * reach) || !((b.from - a.to) * way >= 0.0) || !((b.to - b.from) * way > 0.0)) continue;
    if (!(CurveArcLength(*a.curve, a.to, b.from) <= reach)) continue;
    if (!RunFollowsCurve(pieces, (i + 1) % n, j, runLength, *a.curve, a.to, b.from)) continue;
    for (std::size_t k = (i + 1) % n; k != j; k = (k + 1) % n) pieces[k].dropped = dropped = true;
    a.to = b.from;
    a.end = b.start;
  }
  if (dropped)
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [](const ChainPiece& p) { return p.dropped; }),
                 pieces.end());
}

// A piece may end at the parameter: inside a spline's interval, anywhere on
// the other curves, whose closed forms go on beyond their ends as the
// drawn line or arc does (a short piece of it that became points leaves a
// gap there).
bool MayEndAt(const AcGeCurve2d& curve, double param) {
  if (!curve.isKindOf(AcGe::kNurbCurve2d)) return true;
  AcGeInterval interval(1e-12);
  curve.getInterval(interval);
  return interval.lowerBound() <= param && param <= interval.upperBound();
}

// Where a piece of a spline meets a piece of another curve, the chain's
// pieces end where the lines and arcs that stand for the spline cross the
// other curve, within the run's tolerance of the spline. The junction moves
// to the crossing of the curves themselves: Newton's steps from the two
// ends, kept only when they converge to a point near both ends at a crossing
// that is not shallow, with each piece still running its way inside its
// curve's interval. Otherwise the ends stay, and a straight step joins them.
void MeetAtCrossing(ChainPiece& a, ChainPiece& b) {
  if (a.end.x == b.start.x && a.end.y == b.start.y) return;
  if (!(a.spline || b.spline) || a.curve == b.curve) return;
  const double reach = kJunctionReach * m_MainFuzz;
  double s = a.to, t = b.from;
  AcGeVector2dArray da, db;
  for (int step = 0;; ++step) {
    const AcGePoint2d pa = a.curve->evalPoint(s, 1, da), pb = b.curve->evalPoint(t, 1, db);
    if (da.length() < 1 || db.length() < 1) return;
    const AcGeVector2d gap = pa - pb;
    const double scale = std::max({std::fabs(pa.x), std::fabs(pa.y), std::fabs(pb.x), std::fabs(pb.y)});
    if (gap.length() <= kJunctionResidual * std::numeric_limits<double>::epsilon() * scale) {
      if (pa.distanceTo(a.end) > reach || pb.distanceTo(b.start) > reach) return;
      if (!((s - a.from) * (a.to - a.from) > 0.0) || !((b.to - t) * (b.to - b.from) > 0.0)) return;
      if (!MayEndAt(*a.curve, s) || !MayEndAt(*b.curve, t)) return;
      a.to = s;
      a.end = pa;
      b.from = t;
      b.start = pb;
      return;
    }
    const double cross = da[0].crossProduct(db[0]);
    if (step == kMaxJunctionSteps || !(std::fabs(cross) >= kMinJunctionSine * da[0].length() * db[0].length()))
      return;
    // a(s + ds) = b(t + dt) to first order.
    s -= gap.crossProduct(db[0]) / cross;
    t -= gap.crossProduct(da[0]) / cross;
    if (!std::isfinite(s) || !std::isfinite(t)) return;
  }
}

// The exact signed area (counter-clockwise positive) and length of a closed
// chain of element pieces, each run from one end of its curve to the other,
// or of the piece of the spline it stands for where it has a span. Where a
// piece of a spline meets a piece of another curve the junction moves to
// where the curves cross (MeetAtCrossing), lines that stand in for a short
// piece of a spline give way to it (BridgeSplineRuns), and a straight step
// closes any gap left between where a piece ends and the next one starts
// (ends that the node graph took for one point); the last piece is joined
// back to the first. Pieces without a curve to run (points, full circles)
// are passed over, as the ring passes over them.
class ChainMeasure {
 public:
  explicit ChainMeasure(const AcGePoint2d& origin) : m_Origin(origin) {}
  void Add(const CKvlElement& element, bool forward) {
    if (!element.m_pCurve || element.m_Type == kCircleElement || element.m_Type == kPointElement) return;
    ChainPiece piece;
    if (const SplineSpan* span = element.GetSplineSpan()) {
      piece.curve = span->curve.get();
      piece.from = forward ? span->from : span->to;
      piece.to = forward ? span->to : span->from;
      piece.spline = true;
    } else {
      const AcGeInterval interval = element.GetInterval();
      piece.curve = element.m_pCurve;
      piece.from = forward ? interval.lowerBound() : interval.upperBound();
      piece.to = forward ? interval.upperBound() : interval.lowerBound();
      piece.spline = false;
    }
    piece.dropped = false;
    piece.start = piece.curve->evalPoint(piece.from);
    piece.end = piece.curve->evalPoint(piece.to);
    m_Pieces.push_back(piece);
  }
  // The measures of the closed chain; false when a piece could not be
  // measured or there was none.
  bool Close(double& area, double& length) {
    if (m_Pieces.empty()) return false;
    BridgeSplineRuns(m_Pieces);
    const std::size_t n = m_Pieces.size();
    if (n > 1)
      for (std::size_t i = 0; i < n; ++i) MeetAtCrossing(m_Pieces[i], m_Pieces[(i + 1) % n]);
    double sumArea = 0.0, sumLength = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const ChainPiece& piece = m_Pieces[i];
      sumArea += CurveAreaTerm(*piece.curve, piece.from, piece.to, m_Origin);
      sumLength += CurveArcLength(*piece.curve, piece.from, piece.to);
      const AcGePoint2d& next = m_Pieces[(i + 1) % n].start;
      if (piece.end.x != next.x || piece.end.y != next.y) {
        sumArea += SegmentAreaTerm(piece.end, next, m_Origin);
        sumLength += piece.end.distanceTo(next);
      }
    }
    if (!std::isfinite(sumArea) || !std::isfinite(sumLength)) return false;
    area = sumArea;
    length = sumLength;
    return true;
  }

 private:
  AcGePoint2d m_Origin;
  ChainPieces m_Pieces;
};

// The middle of a box: the origin of a loop's area terms, so that their
// rounding stays that of the loop's own size wherever the loop lies.
AcGePoint2d BoxCentre(const EngineBox& box) {
  return AcGePoint2d(0.5 * (box.min_corner().get<0>() + box.max_corner().get<0>()),
                     0.5 * (box.min_corner().get<1>() + box.max_corner().get<1>()));
}

// A point strictly inside the polygon: the guess when it is, else the middle
// of two neighbouring crossings of a horizontal line with the ring that lies
// inside (the line through the middle of the box first, then others). The
// guess stays when no such point is found (a ring without inside).
EnginePoint InnerReferencePoint(const LoopPolygon& polygon, const EngineBox& box, const EnginePoint& guess) {
  if (IsFinite(guess) && bg::within(guess, polygon)) return guess;
  const LoopRing& ring = polygon.outer();
  if (ring.empty()) {
    EngineWarning(L"Critical geometric error!");
    return guess;
  }
  const double minY = box.min_corner().get<1>(), maxY = box.max_corner().get<1>();
  for (double fraction : kProbeFractions) {
    const double y = minY + (maxY - minY) * fraction;
    const std::vector<double> xs = RingCrossings(ring, y);
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
      const EnginePoint middle(0.5 * (xs[k] + xs[k + 1]), y);
      if (bg::within(middle, polygon)) return middle;
    }
  }
  return guess;
}

}  // namespace

CKvlClosedLoop::CKvlClosedLoop(LoopBimap& edges) {
  if (edges.size() < 2) {
    EngineWarning(L"Error 222-13");
    return;
  }
  m_Serial = ++g_LoopSerialCounter;
  // The records come over without their graph positions: the graph they
  // were traced in does not outlive the pass.
  m_Edges.left.swap(edges.left);
  for (auto it = m_Edges.left.begin(); it != m_Edges.left.end(); ++it)
    m_Edges.left.modify_data(it, [](CKvlBoundaryNode& record) { record.m_Payload = NodePosition(); });
  // The ring of the points of BuildLoopPointMap in descending order (the
  // ring runs against the traced direction), closed by its first point.
  // The points are gathered in one array that the thread keeps from one loop
  // to the next, so that the ring is allocated once, at its size.
  static thread_local std::vector<EnginePoint> points;
  points.clear();
  VisitLoopPoints(m_Edges, [](const AcGePoint3d& p) { points.emplace_back(p.x, p.y); });
  LoopRing& ring = m_Polygon.outer();
  ring.reserve(points.size() + 1);
  ring.assign(points.rbegin(), points.rend());
  if (!ring.empty()) ring.push_back(ring.front());
  // A very long outline's points are not kept for the next loop.
  if (points.capacity() > kKeptLoopPoints) std::vector<EnginePoint>().swap(points);
  MeasureRing();
  // The area and perimeter of the curves themselves, of which the ring's
  // are only the chords; the ring runs against the traced direction, and so
  // does the sign of the area.
  ChainMeasure chain(BoxCentre(m_Box));
  for (const auto& entry : m_Edges.left) {
    const CKvlBoundaryNode& edge = entry.second;
    if (edge.HasElement()) chain.Add(**edge.m_Element, edge.m_ArrivalEnd == 1);
  }
  double area = 0.0, length = 0.0;
  if (chain.Close(area, length)) {
    m_RawArea = -area;
    m_RawPerimeter = length;
  }
}

CKvlClosedLoop::CKvlClosedLoop(CKvlElement* element) {
  m_Serial = ++g_LoopSerialCounter;
  if (element && element->m_Type == kCircleElement && element->m_pCurve &&
      element->m_pCurve->isKindOf(AcGe::kCircArc2d)) {
    m_pSourceElement = element;
    LoopPointMap points;
    GetCirclePolygon(element, points);
    if (points.empty()) EngineTrace("\nCritical Error TmpPointMap!");
    FillRingFromPointMap(m_Polygon.outer(), true, points);
    const double r = static_cast<const AcGeCircArc2d*>(element->m_pCurve)->radius();
    m_RawArea = r * r * kPi;
    m_RawPerimeter = r * kPi * 2.0;
    m_RefPoint = ToEnginePoint(element->GetCenter());
    m_Box = element->m_Box;
    return;
  }
  if (!element || !element->IsClosed()) {
    EngineWarning(L"Error 222-14");
    return;
  }
  m_pSourceElement = element;
  boost::container::deque<AcGePoint2d> points;
  element->GetDivisionPointList(points);
  LoopRing& ring = m_Polygon.outer();
  ring.reserve(points.size() + 1);
  for (const AcGePoint2d& p : points) ring.push_back(ToEnginePoint(p));
  if (!ring.empty()) ring.push_back(ring.front());
  // A mirrored curve runs clockwise; its region is the same.
  if (bg::area(m_Polygon) < 0.0) std::reverse(ring.begin(), ring.end());
  MeasureRing();
  m_Box = element->m_Box;
  ChainMeasure chain(BoxCentre(m_Box));
  chain.Add(*element, true);
  double area = 0.0, length = 0.0;
  if (chain.Close(area, length)) {
    m_RawArea = std::fabs(area);
    m_RawPerimeter = length;
  }
}

CKvlClosedLoop::CKvlClosedLoop(const CKvlClosedLoop& other)
    : m_Polygon(other.m_Polygon),
      m_Edges(other.m_Edges),
      m_IslandOutlines(other.m_IslandOutlines),
      m_pSourceElement(other.m_pSourceElement),
      m_RawArea(other.m_RawArea),
      m_RefPoint(other.m_RefPoint),
      m_RawPerimeter(other.m_RawPerimeter),
      m_Box(other.m_Box),
      m_Covered(other.m_Covered),
      m_IsIsland(other.m_IsIsland),
      m_Serial(++g_LoopSerialCounter) {}

void CKvlClosedLoop::MeasureRing() {
  m_RawArea = 0.0;
  m_RawPerimeter = 0.0;
  const LoopRing& ring = m_Polygon.outer();
  if (ring.empty()) {
    m_Box = EngineBox(EnginePoint(0.0, 0.0), EnginePoint(0.0, 0.0));
    m_RefPoint = EnginePoint(0.0, 0.0);
    return;
  }
  const double area = bg::area(m_Polygon);
  const double perimeter = bg::perimeter(m_Polygon);
  m_RawArea = std::isfinite(area) ? area : 0.0;
  m_RawPerimeter = std::isfinite(perimeter) ? perimeter : 0.0;
  bg::envelope(m_Polygon, m_Box);
  EnginePoint guess = ring.front();
  if (m_RawArea != 0.0) {
    try {
      bg::centroid(m_Polygon, guess);
    } catch (const bg::centroid_exception&) {
      guess = ring.front();
    }
  }
  m_RefPoint = InnerReferencePoint(m_Polygon, m_Box, guess);
}

double CKvlClosedLoop::GetAreaWithoutIslands() const {
  double area = m_RawArea;
  for (const CKvlClosedLoopList::iterator& island : m_Islands) area -= island->m_RawArea;
  return area;
}

void CKvlClosedLoop::MeasureEntities(double* area, double* perimeter) const {
  *area = -1.0;
  *perimeter = -1.0;
  OwnedEntityList entities;
  const int mode = kOutputPolylines;
  MakeEntities(&mode, *entities);
  // Area to length; of equal areas the one recorded last counts.
  std::multimap<double, double> measured;
  for (AcDbEntity* entity : *entities) {
    if (!entity->isKindOf(AcDbPolyline::desc())) continue;
    const AcDbPolyline* polyline = static_cast<const AcDbPolyline*>(entity);
    double a = 0.0, endParam = 0.0, length = 0.0;
    if (polyline->getArea(a) == Acad::eOk && polyline->getEndParam(endParam) == Acad::eOk &&
        polyline->getDistAtParam(endParam, length) == Acad::eOk)
      measured.emplace(a, length);
  }
  if (measured.empty()) return;
  const auto largest = std::prev(measured.end());
  double others = 0.0;
  for (auto it = measured.begin(); it != largest; ++it) others += it->first;
  *perimeter = largest->second;
  *area = largest->first - others;
}

namespace {

bool IsUsable(double measure) { return std::isfinite(measure) && measure > 0.0; }

}  // namespace

// The geometric values come from the curves and are exact; the polylines,
// whose curved edges other than arcs are chords, are measured only when a
// geometric value is not usable. One measurement serves both net measures:
// they are computed and forgotten together.
void CKvlClosedLoop::ComputeNetMeasures() {
  const double geometricArea = GetAreaWithoutIslands();
  if (IsUsable(geometricArea) && IsUsable(m_RawPerimeter)) {
    m_NetArea = geometricArea;
    m_NetPerimeter = m_RawPerimeter;
    return;
  }
  double area = -1.0, perimeter = -1.0;
  MeasureEntities(&area, &perimeter);
  m_NetArea = IsUsable(geometricArea) ? geometricArea : IsUsable(area) ? area : -1.0;
  m_NetPerimeter = IsUsable(m_RawPerimeter) ? m_RawPerimeter : IsUsable(perimeter) ? perimeter : -1.0;
}

double CKvlClosedLoop::GetArea() {
  if (m_NetArea == -1.0) ComputeNetMeasures();
  return m_NetArea;
}

double CKvlClosedLoop::GetPerimeter() {
  if (m_NetPerimeter == -1.0) ComputeNetMeasures();
  return m_NetPerimeter;
}

int BuildLoopPointMap(const LoopBimap& edges, LoopPointMap& out) {
  int key = 0;
  VisitLoopPoints(edges, [&out, &key](const AcGePoint3d& p) { out.emplace(key++, p); });
  return kStatusOk;
}

namespace {

int FillRingFromPointMap(LoopRing& ring, bool ascending, const LoopPointMap& points) {
  if (points.empty()) return kStatusOk;
  ring.reserve(ring.size() + points.size() + 1);
  if (ascending) {
    for (const auto& entry : points) ring.push_back(EnginePoint(entry.second.x, entry.second.y));
  } else {
    for (auto it = points.rbegin(); it != points.rend(); ++it)
      ring.push_back(EnginePoint(it->second.x, it->second.y));
  }
  ring.push_back(ring.front());
  return kStatusOk;
}

}  // namespace
