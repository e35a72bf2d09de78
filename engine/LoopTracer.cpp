#include "engine/LoopTracer.h"

#include "engine/EngineFaults.h"
#include "engine/EngineServices.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// A walk that cannot go on: nothing of it is kept, and the part of the graph
// it started in goes, so that the caller's loop over the graph makes
// progress.
void AbandonWalk(CKvlNodeGraph& graph, LoopBimap& bimap) {
  bimap.clear();
  TraceDebug("\nTrace abandoned");
  RemoveFirstComponent(graph);
}

// Takes every record out of a node, with its mirror at the far node; the far
// nodes that lost a record go into `touched`. False when a far node or a
// mirror was missing.
bool EmptyNode(CKvlNodeGraph& graph, CKvlNodeGraph::iterator node, NodeDeleteSet& touched) {
  bool whole = true;
  CKvlNodeRecords& records = node->second;
  while (!records.empty()) {
    const CKvlBoundaryNode record = *records.begin();
    records.erase(records.begin());
    auto far = graph.find(record.m_FarNodeId);
    if (far == graph.end()) {
      EngineWarning(L"Internal Error #334");
      whole = false;
    } else if (far != node) {
      auto mirror = far->second.find(record);
      if (mirror == far->second.end()) {
        EngineWarning(L"Internal Error #335");
        whole = false;
      } else {
        far->second.erase(mirror);
        touched.push_back(far->first);
      }
    }
  }
  return whole;
}

// How far counter-clockwise `rank` lies from `from` in a node's order, in
// (0, 2^30]; the same rank counts as a full turn.
long RankDistance(int rank, int from) {
  const long span = 1L << 30;
  long d = static_cast<long>(rank) - from;
  if (d <= 0) d += span;
  return d;
}

// The same for bearings, in (0, 2 pi].
double BearingDistance(double bearing, double from) {
  double d = bearing - from;
  while (d <= 0.0) d += kTwoPi;
  while (d > kTwoPi) d -= kTwoPi;
  return d;
}

}  // namespace

int ChooseStartEdges(CKvlNodeGraph& graph, int mode, CKvlBoundaryNode& arriving, CKvlBoundaryNode& first) {
  if (graph.empty()) {
    EngineWarning(L"Internal Error #107");
    return kStatusFailed;
  }
  const CKvlNodeRecords& records = graph.begin()->second;
  if (records.empty()) {
    EngineWarning(L"Internal Error #119-1");
    return kStatusFailed;
  }
  // Each record's angle from -x in [0, 2 pi), ties by the node's order.
  auto less = [](const CKvlBoundaryNode& a, const CKvlBoundaryNode& b) {
    const double angleA = BearingDistance(a.m_Bearing, kPi), angleB = BearingDistance(b.m_Bearing, kPi);
    return angleA != angleB ? angleA < angleB : a.m_Rank < b.m_Rank;
  };
  const CKvlBoundaryNode* largest = &*records.begin();
  const CKvlBoundaryNode* smallest = largest;
  for (const CKvlBoundaryNode& record : records) {
    if (less(*largest, record)) largest = &record;
    if (less(record, *smallest)) smallest = &record;
  }
  const CKvlBoundaryNode* second = smallest;
  if (mode != kTraceOuterOutline && records.size() > 1) {
    second = nullptr;
    for (const CKvlBoundaryNode& record : records)
      if (&record != largest && (second == nullptr || less(*second, record))) second = &record;
  }
  first = *largest;
  const CKvlBoundaryNode secondEdge = *second;
  auto far = graph.find(secondEdge.m_FarNodeId);
  if (far == graph.end()) {
    EngineWarning(L"Internal Error #131-1");
    return kStatusFailed;
  }
  auto mirror = far->second.find(secondEdge);
  if (mirror == far->second.end()) {
    EngineWarning(L"Internal Error #138-1");
    return kStatusFailed;
  }
  arriving = *mirror;
  return kStatusOk;
}

int NextEdgeByAngle(CKvlNodeGraph& graph, const CKvlBoundaryNode& previous, int mode, CKvlBoundaryNode& next) {
  auto node = graph.find(previous.m_FarNodeId);
  if (node == graph.end()) {
    TraceDebug("\nErr TrueNode: %i", previous.m_FarNodeId);
    EngineWarning(L"Internal Error #108");
    return kStatusNothingToWorkOn;
  }
  const CKvlNodeRecords& records = node->second;
  if (records.empty()) return kStatusNothingToWorkOn;
  const CKvlBoundaryNode* chosen = nullptr;
  auto wayBack = records.find(previous);
  if (wayBack != records.end()) {
    // Mode 2: the nearest rank counter-clockwise from the way back; mode 1:
    // the farthest, which is the nearest clockwise.
    long best = 0;
    for (const CKvlBoundaryNode& record : records) {
      if (&record == &*wayBack) continue;
      const long d = RankDistance(record.m_Rank, wayBack->m_Rank);
      if (chosen == nullptr || (mode == kTraceOuterOutline ? d > best : d < best)) {
        chosen = &record;
        best = d;
      }
    }
    if (chosen == nullptr) chosen = &*wayBack;
  } else {
    // The way back is gone: the turn is judged from the direction in which
    // the previous edge comes in, seen from its own arrival point.
    CKvlBoundaryNode mirror = previous;
    mirror.m_ArrivalEnd = static_cast<short>(1 - previous.m_ArrivalEnd);
    const AcGePoint3d at = previous.GetEndPoint(previous.m_ArrivalEnd);
    const double reference = RecordBearing(mirror, AcGePoint2d(at.x, at.y));
    double best = 0.0;
    for (const CKvlBoundaryNode& record : records) {
      const double d = BearingDistance(record.m_Bearing, reference);
      if (chosen == nullptr || (mode == kTraceOuterOutline ? d > best : d < best)) {
        chosen = &record;
        best = d;
      }
    }
  }
  next = *chosen;
  return kStatusOk;
}

int TraceLoop(CKvlNodeGraph& graph, LoopBimap& bimap, const int& mode, bool& tailCut,
              CKvlBoundaryNode& repeated) {
  bimap.clear();
  tailCut = false;
  try {
    CKvlBoundaryNode arriving, first;
    if (ChooseStartEdges(graph, mode, arriving, first) != kStatusOk || !arriving.HasElement() ||
        !first.HasElement() || !bimap.insert(LoopBimap::value_type(0.0f, arriving)).second ||
        !bimap.insert(LoopBimap::value_type(1.0f, first)).second) {
      AbandonWalk(graph, bimap);
      return kStatusFailed;
    }
    float order = 2.0f;
    CKvlBoundaryNode current = first;
    for (;;) {
      CKvlBoundaryNode next;
      if (NextEdgeByAngle(graph, current, mode, next) != kStatusOk) {
        AbandonWalk(graph, bimap);
        return kStatusFailed;
      }
      const bool placed = bimap.insert(LoopBimap::value_type(order, next)).second;
      PollCancel();
      if (placed) {
        current = next;
        order += 1.0f;
        continue;
      }
      auto met = bimap.right.find(next);
      if (met == bimap.right.end()) {
        // The order ran out of float precision: no walk this long can be
        // recorded.
        AbandonWalk(graph, bimap);
        return kStatusFailed;
      }
      if (met->second != 0.0f) {
        const float from = met->second;
        repeated = met->first;
        bimap.left.erase(bimap.left.begin(), bimap.left.lower_bound(from));
        tailCut = true;
      }
      return kStatusOk;
    }
  } catch (const kvl_exception&) {
    bimap.clear();
    throw;
  }
}

int RemoveLoopNodes(CKvlNodeGraph& graph, const LoopBimap& bimap) {
  if (bimap.empty()) {
    EngineWarning(L"Internal Error #338");
    return kStatusFailed;
  }
  bool whole = true;
  try {
    // The walk's nodes are emptied; what can dangle afterwards starts at
    // them or at the far nodes that lost a record, so the pruning begins
    // there (the rest of the graph has no dead ends).
    NodeDeleteSet touched;
    for (const auto& entry : bimap.left) {
      if (entry.second.m_Payload.empty()) {
        TraceDebug("\nNode Error 112");
      } else {
        auto node = graph.find(entry.second.m_Payload.m_Id);
        if (node != graph.end()) {
          if (!EmptyNode(graph, node, touched)) whole = false;
          touched.push_back(node->first);
        }
      }
      PollCancel();
    }
    NodeDeleteSet deleteSet;
    for (int id : touched) {
      auto node = graph.find(id);
      if (node != graph.end() && PruneDeadEndChain(graph, node, deleteSet) != kStatusOk) whole = false;
      PollCancel();
    }
    EraseEmptiedNodes(graph, deleteSet);
  } catch (const kvl_exception&) {
    graph.clear();
    throw;
  } catch (...) {
    EngineWarning(L"Internal Error #336");
    return kStatusFailed;
  }
  return whole ? kStatusOk : kStatusFailed;
}

int RemoveClosingEdge(const NodePosition& node, CKvlNodeGraph& graph, const CKvlBoundaryNode& edge) {
  if (graph.empty() || !edge.HasElement() || node.empty() || edge.m_Payload.empty()) return kStatusOk;
  CKvlNodeGraph::iterator x = graph.find(node.m_Id);
  if (x == graph.end()) return kStatusOk;
  bool whole = true;
  CKvlNodeGraph::iterator far = graph.find(edge.m_FarNodeId);
  if (far == graph.end()) {
    EngineWarning(L"Internal Error #131-2");
    whole = false;
  } else if (far != x) {
    far->second.erase(edge);
  }
  if (x->second.erase(edge) == 0) {
    EngineWarning(L"Internal Error #131-3");
    whole = false;
  }
  NodeDeleteSet deleteSet;
  if (PruneDeadEndChain(graph, x, deleteSet) != kStatusOk) whole = false;
  if (far != graph.end() && PruneDeadEndChain(graph, far, deleteSet) != kStatusOk) whole = false;
  EraseEmptiedNodes(graph, deleteSet);
  return whole ? kStatusOk : kStatusFailed;
}

namespace {

// Outlines with more points than this keep their sides in rows.
constexpr std::size_t kRowedOutline = 64;

// The crossing test of PointInPointMap for the side from (xj, yj) to
// (xi, yi).
bool SideCounts(double xi, double yi, double xj, double yj, double px, double py) {
  return (yi > py) != (yj > py) && px < xi + (py - yi) * (xj - xi) / (yj - yi);
}

}  // namespace

bool PointInPointMap(const LoopPointMap& map, const AcGePoint3d& point) {
  if (map.empty()) return false;
  const double px = point.x, py = point.y;
  bool inside = false;
  auto previous = std::prev(map.end());
  for (auto current = map.begin(); current != map.end(); previous = current, ++current) {
    if (SideCounts(current->second.x, current->second.y, previous->second.x, previous->second.y, px, py))
      inside = !inside;
  }
  return inside;
}

void PointLoopIndex::Add(const LoopPointMap& map) {
  if (map.empty()) return;
  Outline outline;
  outline.points.reserve(map.size());
  EngineBox box;
  boost::geometry::assign_inverse(box);
  for (const auto& entry : map) {
    outline.points.emplace_back(entry.second.x, entry.second.y);
    boost::geometry::expand(box, EnginePoint(entry.second.x, entry.second.y));
  }
  const std::size_t n = outline.points.size();
  const double bottom = box.min_corner().get<1>(), top = box.max_corner().get<1>();
  if (n > kRowedOutline && top > bottom) {
    const std::size_t rows = n / 4;
    outline.bottom = bottom;
    outline.rowHeight = (top - bottom) / static_cast<double>(rows);
    outline.rows.resize(rows);
    auto rowOf = [&outline, rows](double y) {
      const double r = std::floor((y - outline.bottom) / outline.rowHeight);
      return r < 0.0 ? std::size_t(0) : std::min(rows - 1, static_cast<std::size_t>(r));
    };
    for (std::size_t i = 0; i < n; ++i) {
      const double yi = outline.points[i].y, yj = outline.points[i == 0 ? n - 1 : i - 1].y;
      for (std::size_t r = rowOf(std::min(yi, yj)), last = rowOf(std::max(yi, yj)); r <= last; ++r)
        outline.rows[r].push_back(static_cast<std::uint32_t>(i));
    }
  }
  m_Outlines.push_back(std::move(outline));
  m_Boxes.insert(BoxEntry(box, m_Outlines.size() - 1));
}

bool PointLoopIndex::Outline::Contains(double px, double py) const {
  const std::size_t n = points.size();
  bool inside = false;
  auto side = [&](std::size_t i) {
    const AcGePoint2d& a = points[i];
    const AcGePoint2d& b = points[i == 0 ? n - 1 : i - 1];
    if (SideCounts(a.x, a.y, b.x, b.y, px, py)) inside = !inside;
  };
  if (rows.empty()) {
    for (std::size_t i = 0; i < n; ++i) side(i);
  } else {
    const double r = std::floor((py - bottom) / rowHeight);
    const std::size_t row = r < 0.0 ? 0 : std::min(rows.size() - 1, static_cast<std::size_t>(r));
    for (std::uint32_t i : rows[row]) side(i);
  }
  return inside;
}

bool PointLoopIndex::Contains(const AcGePoint3d& point) const {
  const EnginePoint p(point.x, point.y);
  for (auto hit = m_Boxes.qbegin(boost::geometry::index::covers(p)); hit != m_Boxes.qend(); ++hit)
    if (m_Outlines[hit->second].Contains(point.x, point.y)) return true;
  return false;
}

namespace {

// Drops the first part of the graph while its first node lies inside one of
// the outlines.
template <class Inside>
int PruneWhileInside(CKvlNodeGraph& graph, Inside inside) {
  while (!graph.empty()) {
    const CKvlNodeRecords& records = graph.begin()->second;
    if (records.empty() || !inside(records.begin()->GetFromPoint())) return kStatusOk;
    RemoveFirstComponent(graph);
  }
  return kStatusOk;
}

}  // namespace

int PruneComponentsInsidePointLoops(CKvlNodeGraph& graph, const LoopPointMapList& maps) {
  return PruneWhileInside(graph, [&maps](const AcGePoint3d& p) {
    for (const LoopPointMap& map : maps)
      if (PointInPointMap(map, p)) return true;
    return false;
  });
}

int PruneComponentsInsidePointLoops(CKvlNodeGraph& graph, const PointLoopIndex& outlines) {
  return PruneWhileInside(graph, [&outlines](const AcGePoint3d& p) { return outlines.Contains(p); });
}

bool RemoveFirstComponent(CKvlNodeGraph& graph) {
  if (graph.empty()) return false;
  const size_t before = graph.size();
  // A node is finished once it is erased, so the ids still in the graph are
  // the ones left to visit.
  std::deque<int> queue{graph.begin()->first};
  while (!queue.empty() && !graph.empty()) {
    auto node = graph.find(queue.front());
    if (node != graph.end()) {
      for (const CKvlBoundaryNode& record : node->second)
        if (graph.count(record.m_FarNodeId)) queue.push_back(record.m_FarNodeId);
      graph.erase(node);
    }
    queue.pop_front();
  }
  return graph.size() < before;
}
