#include "LoopTracer.h"

#include "EngineFaults.h"
#include "EngineServices.h"

#include <cmath>
#include <deque>
#include <iterator>
#include <map>
#include <set>

namespace {

// The records of one node by angle; equal angles keep the node's order
// (ascending element id).
typedef std::multimap<double, const CKvlBoundaryNode*> TurnCandidates;

void CollectCandidates(const CKvlNodeRecords& records, const AcGeVector3d& reference,
                       TurnCandidates& candidates) {
  for (const CKvlBoundaryNode& record : records)
    candidates.emplace(AngleAboutZ(reference, record.GetLeavingVector()), &record);
}

bool SameElement(const CKvlBoundaryNode& a, const CKvlBoundaryNode& b) {
  return (*a.m_Element)->m_Id == (*b.m_Element)->m_Id;
}

// A walk that cannot go on: nothing of it is kept, and the part of the graph
// it started in goes, so that the caller's loop over the graph makes
// progress.
void AbandonWalk(CKvlNodeGraph& graph, LoopBimap& bimap) {
  bimap.clear();
  TraceDebug("\nTrace abandoned");
  RemoveFirstComponent(graph);
}

// Takes every record out of a node, with its mirror at the far node; false
// when a far node or a mirror was missing.
bool EmptyNode(CKvlNodeGraph& graph, CKvlNodeGraph::iterator node) {
  bool whole = true;
  CKvlNodeRecords& records = node->second;
  while (!records.empty()) {
    const CKvlBoundaryNode record = *records.begin();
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
      }
    }
    records.erase(records.begin());
  }
  return whole;
}

}  // namespace

double AngleAboutZ(const AcGeVector3d& reference, const AcGeVector3d& direction) {
  const double a = reference.length(), b = direction.length();
  if (!(a > 0.0) || !(b > 0.0) || !std::isfinite(a) || !std::isfinite(b)) return 0.0;
  const double angle = reference.angleTo(direction, AcGeVector3d::kZAxis);
  return std::isfinite(angle) ? angle : 0.0;
}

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
  TurnCandidates candidates;
  CollectCandidates(records, AcGeVector3d(-1.0, 0.0, 0.0), candidates);
  auto largest = std::prev(candidates.end());
  auto second = candidates.begin();
  if (mode != kTraceOuterOutline && candidates.size() > 1) second = std::prev(largest);
  first = *largest->second;
  const CKvlBoundaryNode& secondEdge = *second->second;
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
  if (node->second.empty()) return kStatusNothingToWorkOn;
  TurnCandidates candidates;
  CollectCandidates(node->second, previous.GetEndVector(previous.m_ArrivalEnd), candidates);
  TurnCandidates::iterator chosen;
  if (mode == kTraceOuterOutline) {
    chosen = std::prev(candidates.end());
    if (SameElement(*chosen->second, previous) && candidates.size() > 1) chosen = std::prev(chosen);
  } else {
    chosen = candidates.begin();
    if (SameElement(*chosen->second, previous)) {
      if (candidates.size() > 1) chosen = std::next(chosen);
    } else {
      TraceDebug("\nError-55-01");
    }
  }
  next = *chosen->second;
  return kStatusOk;
}

int TraceLoop(CKvlNodeGraph& graph, LoopBimap& bimap, const int& mode, bool& tailCut,
              CKvlBoundaryNode& repeated) {
  bimap.clear();
  tailCut = false;
  try {
    CKvlBoundaryNode arriving, first;
    ChooseStartEdges(graph, mode, arriving, first);
    if (!arriving.HasElement() || !first.HasElement() ||
        !bimap.insert(LoopBimap::value_type(0.0f, arriving)).second ||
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
    for (const auto& entry : bimap.left) {
      const CKvlNodeGraph::iterator* node = PayloadNode(entry.second.m_Payload);
      if (node == nullptr) {
        TraceDebug("\nNode Error 112");
      } else {
        if (!EmptyNode(graph, *node)) whole = false;
      }
      PollCancel();
    }
    if (PruneDeadEnds(graph) != kStatusOk) whole = false;
  } catch (const kvl_exception&) {
    graph.clear();
    throw;
  } catch (...) {
    EngineWarning(L"Internal Error #336");
    return kStatusFailed;
  }
  return whole ? kStatusOk : kStatusFailed;
}

int RemoveClosingEdge(const boost::any& node, CKvlNodeGraph& graph, const CKvlBoundaryNode& edge) {
  if (graph.empty() || !edge.HasElement()) return kStatusOk;
  const CKvlNodeGraph::iterator* own = PayloadNode(node);
  if (own == nullptr || PayloadNode(edge.m_Payload) == nullptr) return kStatusOk;
  CKvlNodeGraph::iterator x = *own;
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

bool PointInPointMap(const LoopPointMap& map, const AcGePoint3d& point) {
  if (map.empty()) return false;
  const double px = point.x, py = point.y;
  bool inside = false;
  auto previous = std::prev(map.end());
  for (auto current = map.begin(); current != map.end(); previous = current, ++current) {
    const double xi = current->second.x, yi = current->second.y;
    const double xj = previous->second.x, yj = previous->second.y;
    if ((yi > py) != (yj > py) && px < xi + (py - yi) * (xj - xi) / (yj - yi)) inside = !inside;
  }
  return inside;
}

int PruneComponentsInsidePointLoops(CKvlNodeGraph& graph, const LoopPointMapList& maps) {
  while (!graph.empty()) {
    const CKvlNodeRecords& records = graph.begin()->second;
    if (records.empty()) return kStatusOk;
    const AcGePoint3d p = records.begin()->GetFromPoint();
    bool removed = false;
    for (const LoopPointMap& map : maps) {
      if (PointInPointMap(map, p)) {
        RemoveFirstComponent(graph);
        removed = true;
        break;
      }
    }
    if (!removed) return kStatusOk;
  }
  return kStatusOk;
}

bool RemoveFirstComponent(CKvlNodeGraph& graph) {
  if (graph.empty()) return false;
  const size_t before = graph.size();
  std::deque<int> queue{graph.begin()->first};
  std::set<int> finished;
  while (!queue.empty() && !graph.empty()) {
    const int id = queue.front();
    auto node = graph.find(id);
    if (node != graph.end()) {
      for (const CKvlBoundaryNode& record : node->second)
        if (!finished.count(record.m_FarNodeId)) queue.push_back(record.m_FarNodeId);
      graph.erase(node);
      finished.insert(id);
    }
    queue.pop_front();
  }
  return graph.size() < before;
}
