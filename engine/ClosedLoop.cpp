#include "engine/ClosedLoop.h"

#include <arx/db.h>

#include <boost/geometry.hpp>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/CurveMeasures.h"
#include "engine/EngineFaults.h"
#include "engine/EngineServices.h"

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

}  // namespace

namespace {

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

}  // namespace

namespace {

// The exact signed area (counter-clockwise positive) and length of a closed
// chain of element pieces, each run from one end of its curve to the other;
// a straight step closes any gap between where a piece ends and the next
// one starts (ends that the node graph took for one point), and the last
// piece is joined back to the first. Pieces without a curve to run (points,
// full circles) are passed over, as the ring passes over them.
class ChainMeasure {
 public:
  explicit ChainMeasure(const AcGePoint2d& origin) : m_Origin(origin) {}
  void Add(const CKvlElement& element, bool forward) {
    if (!element.m_pCurve || element.m_Type == kCircleElement || element.m_Type == kPointElement) return;
    const AcGeCurve2d& curve = *element.m_pCurve;
    const AcGeInterval interval = element.GetInterval();
    const double from = forward ? interval.lowerBound() : interval.upperBound();
    const double to = forward ? interval.upperBound() : interval.lowerBound();
    const AcGePoint2d start = curve.evalPoint(from);
    if (m_Pieces == 0) m_First = start;
    else Step(m_Last, start);
    m_Area += CurveAreaTerm(curve, from, to, m_Origin);
    m_Length += CurveArcLength(curve, from, to);
    m_Last = curve.evalPoint(to);
    ++m_Pieces;
  }
  // The measures of the closed chain; false when a piece could not be
  // measured or there was none.
  bool Close(double& area, double& length) {
    if (m_Pieces == 0) return false;
    Step(m_Last, m_First);
    if (!std::isfinite(m_Area) || !std::isfinite(m_Length)) return false;
    area = m_Area;
    length = m_Length;
    return true;
  }

 private:
  void Step(const AcGePoint2d& p, const AcGePoint2d& q) {
    if (p.x == q.x && p.y == q.y) return;
    m_Area += SegmentAreaTerm(p, q, m_Origin);
    m_Length += p.distanceTo(q);
  }
  AcGePoint2d m_Origin, m_First, m_Last;
  double m_Area = 0.0, m_Length = 0.0;
  int m_Pieces = 0;
};

// The middle of a box: the origin of a loop's area terms, so that their
// rounding stays that of the loop's own size wherever the loop lies.
AcGePoint2d BoxCentre(const EngineBox& box) {
  return AcGePoint2d(0.5 * (box.min_corner().get<0>() + box.max_corner().get<0>()),
                     0.5 * (box.min_corner().get<1>() + box.max_corner().get<1>()));
}

}  // namespace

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
