#include "engine/LoopPasses.h"

#include <boost/geometry.hpp>

#include <iterator>
#include <vector>

#include "engine/EngineFaults.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

// What a step can change: the number of nodes, and the records of the first
// node and of the node of the edge the step removes.
struct GraphMark {
  size_t nodes = 0;
  int firstId = -1;
  size_t firstRecords = 0;
};

size_t RecordsAt(const CKvlNodeGraph& graph, int id) {
  auto node = graph.find(id);
  return node == graph.end() ? 0 : node->second.size();
}

GraphMark MarkOf(const CKvlNodeGraph& graph) {
  GraphMark mark;
  mark.nodes = graph.size();
  if (!graph.empty()) {
    mark.firstId = graph.begin()->first;
    mark.firstRecords = graph.begin()->second.size();
  }
  return mark;
}

// The id of the node that a record's payload names, or -1.
int NodeIdOf(const NodePosition& payload) { return payload.empty() ? -1 : payload.m_Id; }

// After a step that changed nothing, the first part goes, so that the pass
// ends whatever the graph holds.
void EnsureProgress(CKvlNodeGraph& graph, const GraphMark& before, int edgeNode, size_t edgeRecords) {
  if (graph.empty()) return;
  if (graph.size() != before.nodes || RecordsAt(graph, before.firstId) != before.firstRecords) return;
  if (edgeNode >= 0 && RecordsAt(graph, edgeNode) != edgeRecords) return;
  TraceDebug("\nPass made no progress");
  RemoveFirstComponent(graph);
}

// Removes an edge from both its nodes and prunes what dangles; the edge's own
// payload names its node.
void RemoveEdge(CKvlNodeGraph& graph, const CKvlBoundaryNode& edge, const GraphMark& before) {
  const NodePosition node = edge.m_Payload;
  const int id = NodeIdOf(node);
  const size_t records = id >= 0 ? RecordsAt(graph, id) : 0;
  RemoveClosingEdge(node, graph, edge);
  EnsureProgress(graph, before, id, records);
}

}  // namespace

bool TraceNextOutline(CKvlNodeGraph& graph, LoopBimap& outline) {
  const GraphMark before = MarkOf(graph);
  bool tailCut = false;
  CKvlBoundaryNode repeated;
  TraceLoop(graph, outline, kTraceOuterOutline, tailCut, repeated);
  if (tailCut) {
    outline.clear();
    RemoveEdge(graph, repeated, before);
    return false;
  }
  // An abandoned walk has already taken its part out of the graph.
  if (!outline.empty()) RemoveLoopNodes(graph, outline);
  EnsureProgress(graph, before, -1, 0);
  return outline.size() > 1;
}

bool TraceNextFace(CKvlNodeGraph& graph, LoopBimap& face) {
  const GraphMark before = MarkOf(graph);
  bool tailCut = false;
  CKvlBoundaryNode closing;
  TraceLoop(graph, face, kTraceFace, tailCut, closing);
  bool found = false;
  if (!tailCut && face.size() > 1) {
    closing.Assign(face.left.find(1.0f)->second);
    found = true;
  } else if (tailCut) {
    face.clear();
  } else {
    face.clear();
    closing = CKvlBoundaryNode();
  }
  RemoveEdge(graph, closing, before);
  return found;
}

void TraceFaces(CKvlNodeGraph& graph, CKvlClosedLoopList& loops) {
  LoopBimap face;
  while (!graph.empty()) {
    if (TraceNextFace(graph, face)) {
      loops.emplace_back(face);
      if (loops.back().m_RawArea < 0.0) loops.pop_back();
    }
    face.clear();
    PollCancel();
  }
}

OutlineIndex::OutlineIndex(const CKvlClosedLoopList& loops) {
  std::vector<Entry> entries;
  for (const CKvlClosedLoop& loop : loops) entries.emplace_back(loop.m_Box, &loop);
  m_Tree = decltype(m_Tree)(entries.begin(), entries.end());
}

void OutlineIndex::Insert(const CKvlClosedLoop& loop) { m_Tree.insert(Entry(loop.m_Box, &loop)); }

bool OutlineIndex::Contains(const EnginePoint& point) const {
  std::vector<Entry> hits;
  m_Tree.query(bgi::intersects(point), std::back_inserter(hits));
  for (const Entry& hit : hits)
    if (bg::within(point, hit.second->m_Polygon)) return true;
  return false;
}

int PruneComponentsInsideLoops(CKvlNodeGraph& graph, const OutlineIndex& outlines) {
  while (!graph.empty() && !outlines.Empty()) {
    const CKvlNodeRecords& records = graph.begin()->second;
    if (records.empty()) return kStatusOk;
    const AcGePoint3d from = records.begin()->GetFromPoint();
    if (!outlines.Contains(EnginePoint(from.x, from.y))) return kStatusOk;
    RemoveFirstComponent(graph);
  }
  return kStatusOk;
}

int PruneComponentsInsideLoops(CKvlNodeGraph& graph, const CKvlClosedLoopList& loops) {
  if (graph.empty()) return kStatusOk;
  return PruneComponentsInsideLoops(graph, OutlineIndex(loops));
}
