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

// One usable element end while the graph is built, and the node it joins.
struct EndRecord {
  AcGePoint2d point;
  std::uint32_t element;  // index into the element facts
  short end;              // 0 start point, 1 end point
  int node;
};

// What the build reads of each element that takes part, gathered in one pass
// over the list.
struct ElementFacts {
  CKvlElementList::const_iterator position;
  AcGePoint2d start, end;
  double length;
  std::int32_t id;
  ElementType type;
};

// The elements that take part, and their ends, two per element, end 0 first.
void CollectEnds(const CKvlElementList& elements, std::vector<ElementFacts>& facts, std::vector<EndRecord>& ends) {
  facts.reserve(elements.size());
  ends.reserve(2 * elements.size());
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
    const auto index = static_cast<std::uint32_t>(facts.size());
    facts.push_back({it, start, end, element->m_Length, element->m_Id, element->m_Type});
    ends.push_back({start, index, 0, -1});
    ends.push_back({end, index, 1, -1});
  }
}

// Sorts the ends in x-then-y order (equal points in list order, as a stable
// sort would leave them) and gives every end the id of its node, every node
// the point of its seed: each end that has none yet seeds a node of itself
// and the unassigned ends within m_ElementalFuzz of it. nodeOfEnd is by the
// ends' first order (2 x element + end).
void ClusterEnds(std::vector<EndRecord>& ends, std::vector<int>& nodeOfEnd, std::vector<AcGePoint2d>& nodePoints) {
  std::sort(ends.begin(), ends.end(), [](const EndRecord& a, const EndRecord& b) {
    if (a.point.x != b.point.x) return a.point.x < b.point.x;
    if (a.point.y != b.point.y) return a.point.y < b.point.y;
    return a.element != b.element ? a.element < b.element : a.end < b.end;
  });
  // The grid's vector in sorted order; the records carry no payload, a hit's
  // place in the vector says which end it is.
  GridPointVector points;
  points.reserve(ends.size());
  for (const EndRecord& r : ends) points.emplace_back(r.point, boost::any());
  PointGrid grid(points);
  if (grid.BuildStatus() != kStatusOk) ThrowInternalEngineError();
  int counter = 0;
  GridHits hits;
  for (std::size_t k = 0; k < ends.size(); ++k) {
    if (ends[k].node == -1) {
      FindNearRecord(grid, k, m_ElementalFuzz, hits);
      for (GridPoint* hit : hits) {
        int& node = ends[static_cast<std::size_t>(hit - points.data())].node;
        if (node == -1) node = counter;
      }
      ends[k].node = counter;
      nodePoints.push_back(ends[k].point);
      ++counter;
    }
    PollCancel();
  }
  nodeOfEnd.assign(ends.size(), -1);
  for (const EndRecord& r : ends) nodeOfEnd[2 * r.element + r.end] = r.node;
}

double Bearing(const CKvlBoundaryNode& record, ElementType type, double length, const AcGePoint2d& from,
               const AcGePoint2d& to, const AcGePoint2d& node);

// Links every element at its two nodes, each record with the direction in
// which it leaves its node. The ends are visited in their sorted order, so
// the nodes fill one after the other. An element whose id another element at
// one of its nodes has already (a node holds one record per id) is left out
// altogether, since a record without its mirror would break the graph.
void LinkElements(const std::vector<ElementFacts>& facts, const std::vector<EndRecord>& ends,
                  const std::vector<int>& nodeOfEnd, const std::vector<AcGePoint2d>& nodePoints,
                  CKvlNodeGraph& graph) {
  graph.Reset(static_cast<int>(nodePoints.size()));
  std::vector<std::uint32_t> refused;
  for (const EndRecord& r : ends) {
    const ElementFacts& element = facts[r.element];
    const int far = nodeOfEnd[2 * r.element + 1 - r.end];
    if (far == r.node) {
      if (r.end == 0) TraceDebug("\nCriticalNode Error1!");
    } else {
      // Made field by field: the element's id comes from the facts, without
      // a visit to the element.
      CKvlBoundaryNode record;
      record.m_Payload = NodePosition(r.node);
      record.m_FarNodeId = far;
      record.m_Element = element.position;
      record.m_ArrivalEnd = static_cast<short>(1 - r.end);
      record.m_ElementId = element.id;
      const AcGePoint2d& node = nodePoints[r.node];
      record.m_Bearing = r.end == 0 ? Bearing(record, element.type, element.length, element.start, element.end, node)
                                    : Bearing(record, element.type, element.length, element.end, element.start, node);
      if (!graph.at(r.node).insert(record).second) refused.push_back(r.element);
    }
    PollCancel();
  }
  for (std::uint32_t i : refused) {
    TraceDebug("\nCriticalNode Error2!");
    const CKvlElementList::const_iterator position = facts[i].position;
    for (int side = 0; side < 2; ++side) {
      CKvlNodeRecords& records = graph.at(nodeOfEnd[2 * i + side]);
      CKvlBoundaryNode probe;
      probe.m_ElementId = facts[i].id;
      auto found = records.find(probe);
      if (found != records.end() && found->m_Element == position) records.erase(found);
    }
  }
}

// The unit tangent with which the element leaves one of its ends and the
// curvature it turns with (positive to the left); false when the curve has
// no usable derivative there.
bool LeavingTangent(const CKvlBoundaryNode& record, ElementType type, short end, const AcGePoint2d& from,
                    const AcGePoint2d& to, AcGeVector2d& tangent, double& curvature) {
  if (type == kLineElement) {
    tangent = to - from;
    curvature = 0.0;
  } else {
    const CKvlElement& element = **record.m_Element;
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

namespace {

// The direction in which the record's edge leaves a node at point `node`,
// the element's end there being `from` and its other end `to`.
double Bearing(const CKvlBoundaryNode& record, ElementType type, double length, const AcGePoint2d& from,
               const AcGePoint2d& to, const AcGePoint2d& node) {
  const short end = static_cast<short>(1 - record.m_ArrivalEnd);
  AcGeVector2d tangent;
  double curvature = 0.0;
  if (!LeavingTangent(record, type, end, from, to, tangent, curvature)) {
    const AcGeVector3d chord = record.GetLeavingVector();
    return Normalized(std::atan2(chord.y, chord.x));
  }
  // The offset of the element's end from the node's point, along and across
  // the tangent, seen a quarter of the element's length out.
  const AcGeVector2d offset = from - node;
  double reach = length / 4.0;
  if (!(reach > 0.0) || !std::isfinite(reach)) reach = from.distanceTo(to) / 4.0;
  const double along = tangent.dotProduct(offset) + reach;
  const double across = tangent.crossProduct(offset);
  const double seen = along > 0.0 ? std::atan2(across, along) : 0.0;
  const double bend = std::max(-kHalfPi, std::min(kHalfPi, 0.5 * curvature * m_ElementalFuzz));
  return Normalized(std::atan2(tangent.y, tangent.x) + seen + bend);
}

}  // namespace

double RecordBearing(const CKvlBoundaryNode& record, const AcGePoint2d& node) {
  const CKvlElement& element = **record.m_Element;
  AcGePoint2d start, end;
  if (element.GetEndPoints(start, end) != kStatusOk) return 0.0;
  const ElementType type = element.m_Type;
  const double length = element.m_Length;
  return record.m_ArrivalEnd == 1 ? Bearing(record, type, length, start, end, node)
                                  : Bearing(record, type, length, end, start, node);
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
  const long id = record.m_ElementId;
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

void CKvlNodeGraph::ThrowNoNode() { throw std::out_of_range("CKvlNodeGraph::at: no such node"); }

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
    std::vector<ElementFacts> facts;
    std::vector<EndRecord> ends;
    CollectEnds(elements, facts, ends);
    if (ends.empty()) return kStatusOk;
    std::vector<int> nodeOfEnd;
    std::vector<AcGePoint2d> nodePoints;
    ClusterEnds(ends, nodeOfEnd, nodePoints);
    LinkElements(facts, ends, nodeOfEnd, nodePoints, graph);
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
