#include "NodeGraph.h"

#include "EngineFaults.h"
#include "EngineServices.h"
#include "Tolerances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kHalfPi = 1.57079632679489661923;

bool IsFinite(const AcGePoint2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The angle in [0, 2 pi).
double Normalized(double angle) {
  if (!std::isfinite(angle)) return 0.0;
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0.0) angle += kTwoPi;
  return angle < kTwoPi ? angle : 0.0;
}

// One usable element end while the graph is built.
struct EndRecord {
  AcGePoint2d point;
  std::uint32_t element;  // index into the element positions
  short end;              // 0 start point, 1 end point
};

// The element ends of the list, two per element that takes part, end 0 first.
void CollectEnds(const CKvlElementList& elements, std::vector<CKvlElementList::const_iterator>& positions,
                 std::vector<EndRecord>& ends) {
  for (auto it = elements.begin(); it != elements.end(); ++it) {
    const CKvlElement* element = *it;
    AcGePoint2d start, end;
    // An invalid element, one without end points and one whose ends are not
    // finite take no part: no cluster and no ordering could place them.
    if (element->m_IsInvalid || element->GetEndPoints(start, end) != kStatusOk || !IsFinite(start) ||
        !IsFinite(end)) {
      TraceDebug("\n--- Element Type: %d", static_cast<int>(element->m_Type));
      continue;
    }
    const auto index = static_cast<std::uint32_t>(positions.size());
    positions.push_back(it);
    ends.push_back({start, index, 0});
    ends.push_back({end, index, 1});
  }
}

// Gives every end the id of its node, and every node the point of its seed:
// each end that has none yet, in x-then-y order, seeds a node of itself and
// the unassigned ends within m_ElementalFuzz of it. Returns the node count.
int ClusterEnds(const std::vector<EndRecord>& ends, std::vector<int>& nodeOfEnd,
                std::vector<AcGePoint2d>& nodePoints) {
  std::vector<std::uint32_t> order(ends.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Ties (equal points) keep the list order, as a stable sort would.
  std::sort(order.begin(), order.end(), [&ends](std::uint32_t a, std::uint32_t b) {
    const AcGePoint2d &p = ends[a].point, &q = ends[b].point;
    if (p.x != q.x) return p.x < q.x;
    if (p.y != q.y) return p.y < q.y;
    return a < b;
  });
  // The grid's vector in sorted order; the records carry no payload, a hit's
  // place in the vector says which end it is.
  GridPointVector points;
  points.reserve(order.size());
  for (std::uint32_t i : order) points.emplace_back(ends[i].point, boost::any());
  PointGrid grid(points);
  if (grid.BuildStatus() != kStatusOk) ThrowInternalEngineError();
  std::vector<int> nodeOfSorted(order.size(), -1);
  int counter = 0;
  GridHits hits;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (nodeOfSorted[k] == -1) {
      FindNearRecord(grid, k, m_ElementalFuzz, hits);
      for (GridPoint* hit : hits) {
        int& node = nodeOfSorted[static_cast<std::size_t>(hit - points.data())];
        if (node == -1) node = counter;
      }
      nodeOfSorted[k] = counter;
      nodePoints.push_back(ends[order[k]].point);
      ++counter;
    }
    PollCancel();
  }
  nodeOfEnd.assign(ends.size(), -1);
  for (std::size_t k = 0; k < order.size(); ++k) nodeOfEnd[order[k]] = nodeOfSorted[k];
  return counter;
}

// Links every element at its two nodes, in list order.
void LinkElements(const std::vector<CKvlElementList::const_iterator>& positions, const std::vector<int>& nodeOfEnd,
                  int nodeCount, CKvlNodeGraph& graph) {
  graph.Reset(nodeCount);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const int s = nodeOfEnd[2 * i], e = nodeOfEnd[2 * i + 1];
    if (s == e) {
      TraceDebug("\nCriticalNode Error1!");
      PollCancel();
      continue;
    }
    CKvlNodeRecords& start = graph.at(s);
    auto placed = start.insert(CKvlBoundaryNode(EdgeTuple(e, positions[i], 1), NodePosition(s)));
    if (placed.second) {
      if (!graph.at(e).insert(CKvlBoundaryNode(EdgeTuple(s, positions[i], 0), NodePosition(e))).second) {
        // Another element with the same id is linked there already; a record
        // without its mirror would break the graph, so neither stays.
        start.erase(placed.first);
        TraceDebug("\nCriticalNode Error2!");
      }
    } else {
      TraceDebug("\nCriticalNode Error2!");
    }
    PollCancel();
  }
}

// The unit tangent with which the element leaves one of its ends and the
// curvature it turns with (positive to the left); false when the curve has
// no usable derivative there.
bool LeavingTangent(const CKvlElement& element, short end, const AcGePoint2d& from, const AcGePoint2d& to,
                    AcGeVector2d& tangent, double& curvature) {
  if (element.m_Type == kLineElement) {
    tangent = to - from;
    curvature = 0.0;
  } else {
    const AcGeInterval interval = element.GetInterval();
    AcGeVector2dArray derivs;
    element.m_pCurve->evalPoint(end == 0 ? interval.lowerBound() : interval.upperBound(), 2, derivs);
    if (derivs.length() < 2) return false;
    const AcGeVector2d d1 = derivs[0], d2 = derivs[1];
    const double speed = d1.length();
    if (!(speed > 0.0) || !std::isfinite(speed)) return false;
    tangent = end == 0 ? d1 : -d1;
    curvature = d1.crossProduct(d2) / (speed * speed * speed);
    if (end == 1) curvature = -curvature;
  }
  const double length = tangent.length();
  if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(curvature)) return false;
  tangent /= length;
  return true;
}

}  // namespace

double RecordBearing(const CKvlBoundaryNode& record, const AcGePoint2d& node) {
  const CKvlElement& element = **record.m_Element;
  const short end = static_cast<short>(1 - record.m_ArrivalEnd);
  const AcGePoint2d from = end == 0 ? element.GetStartPoint() : element.GetEndPoint();
  const AcGePoint2d to = end == 0 ? element.GetEndPoint() : element.GetStartPoint();
  AcGeVector2d tangent;
  double curvature = 0.0;
  if (!LeavingTangent(element, end, from, to, tangent, curvature)) {
    const AcGeVector3d chord = record.GetLeavingVector();
    return Normalized(std::atan2(chord.y, chord.x));
  }
  // The offset of the element's end from the node's point, along and across
  // the tangent, seen a quarter of the element's length out.
  const AcGeVector2d offset = from - node;
  double reach = element.m_Length / 4.0;
  if (!(reach > 0.0) || !std::isfinite(reach)) reach = from.distanceTo(to) / 4.0;
  const double along = tangent.dotProduct(offset) + reach;
  const double across = tangent.crossProduct(offset);
  const double seen = along > 0.0 ? std::atan2(across, along) : 0.0;
  const double bend = std::max(-kHalfPi, std::min(kHalfPi, 0.5 * curvature * m_ElementalFuzz));
  return Normalized(std::atan2(tangent.y, tangent.x) + seen + bend);
}

namespace {

// The angle of the chord from the node's point to the point a quarter along
// the edge, relative to a bearing, in (-pi, pi].
double ChordAngle(const CKvlBoundaryNode& record, const AcGePoint2d& node, double bearing) {
  const AcGePoint3d from = record.GetFromPoint();
  const AcGeVector3d chord = record.GetLeavingVector();
  const double x = from.x + chord.x - node.x, y = from.y + chord.y - node.y;
  double angle = std::atan2(y, x) - bearing;
  while (angle > kTwoPi / 2) angle -= kTwoPi;
  while (angle <= -kTwoPi / 2) angle += kTwoPi;
  return std::isfinite(angle) ? angle : 0.0;
}

// The id with which coinciding edges are ordered: as if each element lay a
// hair to the left of itself.
long SideKey(const CKvlBoundaryNode& record) {
  const long id = (*record.m_Element)->m_Id;
  return record.m_ArrivalEnd == 1 ? id : -id;
}

// Sets the bearings and ranks of one node's records.
void OrderNode(CKvlNodeRecords& records, const AcGePoint2d& node) {
  struct Entry {
    double bearing;
    double chord;
    long side;
    CKvlBoundaryNode* record;
  };
  boost::container::small_vector<Entry, 4> entries;
  for (CKvlBoundaryNode& record : records) {
    record.m_Bearing = RecordBearing(record, node);
    entries.push_back({record.m_Bearing, 0.0, SideKey(record), &record});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.bearing < b.bearing; });
  // Runs of exactly equal bearings are ordered by their chords, then by side.
  for (auto run = entries.begin(); run != entries.end();) {
    auto last = std::find_if(run, entries.end(), [run](const Entry& e) { return e.bearing != run->bearing; });
    if (last - run > 1) {
      for (auto e = run; e != last; ++e) e->chord = ChordAngle(*e->record, node, e->bearing);
      std::sort(run, last, [](const Entry& a, const Entry& b) {
        return a.chord != b.chord ? a.chord < b.chord : a.side < b.side;
      });
    }
    run = last;
  }
  for (std::size_t k = 0; k < entries.size(); ++k) entries[k].record->m_Rank = static_cast<int>(k);
}

}  // namespace

CKvlNodeGraph& CKvlNodeGraph::operator=(const CKvlNodeGraph& other) {
  if (this != &other) {
    CKvlNodeGraph copy(other);
    swap(copy);
  }
  return *this;
}

CKvlNodeGraph& CKvlNodeGraph::operator=(CKvlNodeGraph&& other) noexcept {
  CKvlNodeGraph taken(std::move(other));
  swap(taken);
  return *this;
}

void CKvlNodeGraph::swap(CKvlNodeGraph& other) noexcept {
  m_Slots.swap(other.m_Slots);
  std::swap(m_Live, other.m_Live);
  std::swap(m_First, other.m_First);
}

void CKvlNodeGraph::clear() {
  m_Slots.clear();
  m_Live = 0;
  m_First = 0;
}

std::size_t CKvlNodeGraph::FirstLive() const {
  while (m_First < m_Slots.size() && !m_Slots[m_First].live) ++m_First;
  return m_First;
}

CKvlNodeGraph::iterator CKvlNodeGraph::begin() { return iterator(&m_Slots, FirstLive()); }
CKvlNodeGraph::iterator CKvlNodeGraph::end() { return iterator(&m_Slots, m_Slots.size()); }
CKvlNodeGraph::const_iterator CKvlNodeGraph::begin() const { return const_iterator(&m_Slots, FirstLive()); }
CKvlNodeGraph::const_iterator CKvlNodeGraph::end() const { return const_iterator(&m_Slots, m_Slots.size()); }

CKvlNodeGraph::iterator CKvlNodeGraph::find(int id) { return Exists(id) ? iterator(&m_Slots, id) : end(); }
CKvlNodeGraph::const_iterator CKvlNodeGraph::find(int id) const {
  return Exists(id) ? const_iterator(&m_Slots, id) : end();
}

CKvlNodeRecords& CKvlNodeGraph::at(int id) {
  if (!Exists(id)) throw std::out_of_range("CKvlNodeGraph::at");
  return m_Slots[id].node.second;
}

const CKvlNodeRecords& CKvlNodeGraph::at(int id) const {
  if (!Exists(id)) throw std::out_of_range("CKvlNodeGraph::at");
  return m_Slots[id].node.second;
}

CKvlNodeGraph::iterator CKvlNodeGraph::erase(iterator node) {
  Slot& slot = m_Slots[node.m_Index];
  slot.live = false;
  CKvlNodeRecords().swap(slot.node.second);
  --m_Live;
  return iterator(&m_Slots, node.m_Index + 1);
}

std::size_t CKvlNodeGraph::erase(int id) {
  if (!Exists(id)) return 0;
  erase(iterator(&m_Slots, id));
  return 1;
}

void CKvlNodeGraph::Reset(int count) {
  clear();
  m_Slots.reserve(count > 0 ? count : 0);
  for (int id = 0; id < count; ++id) m_Slots.emplace_back(id);
  m_Live = m_Slots.size();
}

bool PointLess(const GridPoint& a, const GridPoint& b) {
  return a.point.x < b.point.x || (a.point.x == b.point.x && a.point.y < b.point.y);
}

int BuildNodeGraph(const CKvlElementList& elements, CKvlNodeGraph& graph) {
  graph.clear();
  if (elements.empty()) return kStatusOk;
  try {
    std::vector<CKvlElementList::const_iterator> positions;
    std::vector<EndRecord> ends;
    CollectEnds(elements, positions, ends);
    if (ends.empty()) return kStatusOk;
    std::vector<int> nodeOfEnd;
    std::vector<AcGePoint2d> nodePoints;
    const int nodes = ClusterEnds(ends, nodeOfEnd, nodePoints);
    LinkElements(positions, nodeOfEnd, nodes, graph);
    RemoveSelfLoopEdges(graph);
    PruneDeadEnds(graph);
    for (auto& node : graph) OrderNode(node.second, nodePoints[node.first]);
  } catch (const kvl_exception&) {
    graph.clear();
    throw;
  } catch (const std::exception&) {
    graph.clear();
    ThrowInternalEngineError();
  }
  return kStatusOk;
}

CKvlNodeGraph BuildNodeGraph(const CKvlElementList& elements) {
  CKvlNodeGraph graph;
  BuildNodeGraph(elements, graph);
  return graph;
}

int CopyNodeGraph(const CKvlNodeGraph& source, CKvlNodeGraph& copy) {
  // Payloads are node positions by id, so the copied records name the copy's
  // own nodes already; only records whose payload names no node are dropped.
  copy = source;
  bool whole = true;
  for (auto& node : copy) {
    CKvlNodeRecords& records = node.second;
    for (auto record = records.begin(); record != records.end();) {
      const bool named = !record->m_Payload.empty();
      if (named && copy.count(record->m_Payload.m_Id)) {
        ++record;
        continue;
      }
      if (named) EngineWarning(L"Critical Node Error!");
      whole = false;
      record = records.erase(record);
    }
  }
  return whole ? kStatusOk : kStatusFailed;
}

CKvlNodeGraph CopyNodeGraph(const CKvlNodeGraph& source) {
  CKvlNodeGraph copy;
  CopyNodeGraph(source, copy);
  return copy;
}

int RemoveSelfLoopEdges(CKvlNodeGraph& graph) {
  try {
    for (auto& node : graph) {
      CKvlNodeRecords& records = node.second;
      for (auto record = records.begin(); record != records.end();) {
        if (record->m_FarNodeId == node.first) {
          record = records.erase(record);
        } else {
          ++record;
        }
      }
      PollCancel();
    }
  } catch (const kvl_exception&) {
    graph.clear();
    throw;
  }
  return kStatusOk;
}

int PruneDeadEndChain(CKvlNodeGraph& graph, CKvlNodeGraph::iterator start, NodeDeleteSet& deleteSet) {
  if (graph.empty()) return kStatusOk;
  CKvlNodeGraph::iterator node = start;
  for (;;) {
    CKvlNodeRecords& records = node->second;
    if (records.empty()) {
      deleteSet.push_back(node->first);
      return kStatusOk;
    }
    if (records.size() >= 2) return kStatusOk;
    const CKvlBoundaryNode record = *records.begin();
    auto far = graph.find(record.m_FarNodeId);
    if (far == graph.end()) {
      EngineWarning(L"Internal Error #116-1");
      return kStatusFailed;
    }
    if (far == node) {
      // A record that leads back to its own node is its own mirror.
      records.clear();
      continue;
    }
    auto mirror = far->second.find(record);
    if (mirror == far->second.end()) {
      TraceDebug("\nNode size: <%d>", static_cast<int>(far->second.size()));
      EngineWarning(L"Internal Error #115-1");
      return kStatusFailed;
    }
    records.clear();
    deleteSet.push_back(node->first);
    far->second.erase(mirror);
    node = far;
  }
}

int PruneDeadEnds(CKvlNodeGraph& graph) {
  NodeDeleteSet deleteSet;
  bool whole = true;
  try {
    for (auto node = graph.begin(); node != graph.end(); ++node) {
      if (PruneDeadEndChain(graph, node, deleteSet) != kStatusOk) whole = false;
      PollCancel();
    }
  } catch (const kvl_exception&) {
    graph.clear();
    throw;
  } catch (...) {
    EngineWarning(L"Internal Error #122");
    return kStatusFailed;
  }
  EraseEmptiedNodes(graph, deleteSet);
  return whole ? kStatusOk : kStatusFailed;
}

void EraseEmptiedNodes(CKvlNodeGraph& graph, const NodeDeleteSet& deleteSet) {
  for (int id : deleteSet) {
    auto node = graph.find(id);
    if (node != graph.end() && node->second.empty()) graph.erase(node);
  }
}
