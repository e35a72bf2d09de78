#include "NodeGraph.h"

#include "EngineFaults.h"
#include "EngineServices.h"
#include "Tolerances.h"

#include <boost/container/deque.hpp>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <utility>
#include <vector>

namespace {

typedef std::list<EdgeTuple> EdgeTupleList;
// Element ends keyed by element (id first, so that the linking runs in a
// reproducible order; the pointer tells copies with one id apart).
typedef std::map<std::pair<int, const CKvlElement*>, EdgeTupleList::iterator> EndsByElement;

bool IsFinite(const AcGePoint2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

EdgeTuple& TupleOf(const GridPoint& record) {
  return *boost::any_cast<EdgeTupleList::iterator>(record.payload);
}

// One record per element end, with the end points in a vector for the grid.
void CollectEnds(const CKvlElementList& elements, EdgeTupleList& tuples, GridPointVector& points) {
  for (auto it = elements.begin(); it != elements.end(); ++it) {
    CKvlElement* element = *it;
    boost::container::deque<AcGePoint2d> ends;
    // An invalid element, one without end points and one whose ends are not
    // finite take no part: no cluster and no ordering could place them.
    if (element->m_IsInvalid || element->GetEndPoints(ends) != kStatusOk || ends.empty() ||
        !IsFinite(ends.front()) || !IsFinite(ends.back())) {
      TraceDebug("\n--- Element Type: %d", static_cast<int>(element->m_Type));
      continue;
    }
    tuples.push_back(EdgeTuple(-1, it, 0));
    points.emplace_back(ends.front(), boost::any(std::prev(tuples.end())));
    tuples.push_back(EdgeTuple(-1, it, 1));
    points.emplace_back(ends.back(), boost::any(std::prev(tuples.end())));
  }
}

// Gives every end the id of its node: each end that has none yet seeds a node
// of itself and the unassigned ends within m_ElementalFuzz of it.
void ClusterEnds(GridPointVector& points) {
  PointGrid grid(points);
  if (grid.BuildStatus() != kStatusOk) ThrowInternalEngineError();
  int counter = 0;
  GridHits hits;
  for (size_t i = 0; i < points.size(); ++i) {
    EdgeTuple& seed = TupleOf(points[i]);
    if (boost::get<0>(seed) == -1) {
      FindNearRecord(grid, i, m_ElementalFuzz, hits);
      for (GridPoint* hit : hits) {
        EdgeTuple& tuple = TupleOf(*hit);
        if (boost::get<0>(tuple) == -1) boost::get<0>(tuple) = counter;
      }
      boost::get<0>(seed) = counter;
      ++counter;
    }
    PollCancel();
  }
}

CKvlNodeGraph::iterator NodeOf(CKvlNodeGraph& graph, int id) {
  return graph.emplace(id, CKvlNodeRecords()).first;
}

// Links every element at its two nodes.
void LinkElements(EdgeTupleList& tuples, CKvlNodeGraph& graph) {
  EndsByElement starts, ends;
  for (auto it = tuples.begin(); it != tuples.end(); ++it) {
    const CKvlElement* element = *boost::get<1>(*it);
    EndsByElement& side = boost::get<2>(*it) == 0 ? starts : ends;
    side.emplace(std::make_pair(element->m_Id, element), it);
    PollCancel();
  }
  for (auto& start : starts) {
    auto end = ends.find(start.first);
    if (end == ends.end()) {
      EngineWarning(L"Error 19.001");
      ThrowInternalEngineError();
    }
    const int s = boost::get<0>(*start.second);
    const int e = boost::get<0>(*end->second);
    const CKvlElementList::const_iterator element = boost::get<1>(*start.second);
    ends.erase(end);
    if (s == e) {
      TraceDebug("\nCriticalNode Error1!");
      PollCancel();
      continue;
    }
    auto startNode = NodeOf(graph, s);
    auto placed = startNode->second.insert(CKvlBoundaryNode(EdgeTuple(e, element, 1), boost::any(startNode)));
    if (placed.second) {
      auto endNode = NodeOf(graph, e);
      if (!endNode->second.insert(CKvlBoundaryNode(EdgeTuple(s, element, 0), boost::any(endNode))).second) {
        // Another element with the same id is linked there already; a record
        // without its mirror would break the graph, so neither stays.
        startNode->second.erase(placed.first);
        TraceDebug("\nCriticalNode Error2!");
      }
    } else {
      TraceDebug("\nCriticalNode Error2!");
    }
    PollCancel();
  }
  if (!ends.empty()) {
    EngineWarning(L"Error 19.002");
    ThrowInternalEngineError();
  }
}

}  // namespace

const CKvlNodeGraph::iterator* PayloadNode(const boost::any& payload) {
  return boost::any_cast<CKvlNodeGraph::iterator>(&payload);
}

bool PointLess(const GridPoint& a, const GridPoint& b) {
  return a.point.x < b.point.x || (a.point.x == b.point.x && a.point.y < b.point.y);
}

int BuildNodeGraph(const CKvlElementList& elements, CKvlNodeGraph& graph) {
  graph.clear();
  if (elements.empty()) return kStatusOk;
  try {
    EdgeTupleList tuples;
    GridPointVector points;
    CollectEnds(elements, tuples, points);
    if (points.empty()) return kStatusOk;
    std::stable_sort(points.begin(), points.end(), PointLess);
    ClusterEnds(points);
    LinkElements(tuples, graph);
    RemoveSelfLoopEdges(graph);
    PruneDeadEnds(graph);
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
  bool whole = true;
  copy = source;
  for (auto node = copy.begin(); node != copy.end(); ++node) {
    std::vector<CKvlBoundaryNode> records(node->second.begin(), node->second.end());
    node->second.clear();
    for (CKvlBoundaryNode& record : records) {
      const CKvlNodeGraph::iterator* named = PayloadNode(record.m_Payload);
      if (named == nullptr) {
        whole = false;
        continue;
      }
      auto target = copy.find((*named)->first);
      if (target == copy.end()) {
        EngineWarning(L"Critical Node Error!");
        whole = false;
        continue;
      }
      record.m_Payload = target;
      node->second.insert(record);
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
    for (auto node = graph.begin(); node != graph.end(); ++node) {
      for (auto record = node->second.begin(); record != node->second.end();) {
        if (record->m_FarNodeId == node->first) {
          record = node->second.erase(record);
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
      deleteSet.insert(node->first);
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
    deleteSet.insert(node->first);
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
