// Helpers of the graph, tracer and stage tests: the graph's invariants, the
// processing driver's two passes over a graph, and the area of a walk.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "engine/LoopTracer.h"
#include "engine/NodeGraph.h"
#include "element_fixtures.h"

namespace graphtest {

using elementtest::P;

// Every broken invariant of a finished graph, one line each.
inline std::vector<std::string> GraphProblems(const CKvlNodeGraph& graph) {
  std::vector<std::string> problems;
  auto say = [&problems](int node, const std::string& what) {
    std::ostringstream line;
    line << "node " << node << ": " << what;
    problems.push_back(line.str());
  };
  for (auto node = graph.begin(); node != graph.end(); ++node) {
    if (node->second.size() < 2) say(node->first, "fewer than two records");
    for (const CKvlBoundaryNode& record : node->second) {
      if (record.m_Payload.m_Id != node->first) say(node->first, "payload does not name the record's own node");
      if (record.m_ElementId != (*record.m_Element)->m_Id) say(node->first, "record keeps another element's id");
      if (record.m_FarNodeId == node->first) say(node->first, "record leads back to its node");
      auto far = graph.find(record.m_FarNodeId);
      if (far == graph.end()) {
        say(node->first, "far node missing");
        continue;
      }
      auto mirror = far->second.find(record);
      if (mirror == far->second.end() || mirror->m_FarNodeId != node->first ||
          mirror->m_ArrivalEnd != 1 - record.m_ArrivalEnd || mirror->m_Element != record.m_Element)
        say(node->first, "record without its mirror");
    }
  }
  return problems;
}

// The signed area an edge adds to its walk, exactly: the integral of
// (x dy - y dx) / 2 along the element in the walk's direction (for an arc,
// the centre's share of the chord plus the sector its sweep covers).
inline double EdgeArea(const CKvlBoundaryNode& record) {
  const CKvlElement* e = *record.m_Element;
  const AcGePoint2d a = e->GetStartPoint(), b = e->GetEndPoint();
  double area = (a.x * b.y - b.x * a.y) / 2.0;
  if ((e->m_Type == kArcElement || e->m_Type == kCircleElement) && e->m_pCurve->isKindOf(AcGe::kCircArc2d)) {
    const auto* arc = static_cast<const AcGeCircArc2d*>(e->m_pCurve);
    const AcGePoint2d c = arc->center();
    const double sweep = (arc->endAng() - arc->startAng()) * (arc->isClockWise() ? -1.0 : 1.0);
    area = (c.x * (b.y - a.y) - c.y * (b.x - a.x) + arc->radius() * arc->radius() * sweep) / 2.0;
  }
  return record.m_ArrivalEnd == 1 ? area : -area;
}

// The signed area of a walk, counter-clockwise positive: its edges, and the
// straight steps between the ends that meet in one node (they lie up to the
// fuzz apart, which matters for a sliver face).
inline double WalkArea(const LoopBimap& walk) {
  double area = 0.0;
  for (auto entry = walk.left.begin(); entry != walk.left.end(); ++entry) {
    area += EdgeArea(entry->second);
    auto next = std::next(entry);
    if (next == walk.left.end()) next = walk.left.begin();
    const AcGePoint3d a = entry->second.GetEndPoint(entry->second.m_ArrivalEnd);
    const AcGePoint3d b = next->second.GetFromPoint();
    area += (a.x * b.y - b.x * a.y) / 2.0;
  }
  return area;
}

// What the two passes of the processing driver found.
struct PassResult {
  std::vector<double> areas;  // a walk's region area: positive for a clockwise walk
  int walks = 0;
  int tailCuts = 0;
  bool ended = true;  // false when the pass hit the iteration bound
};

// Pass 1 (outer outlines): trace, empty the walk's nodes, keep walks of more
// than one entry, drop the parts that lie inside an outline found so far.
// The bound turns a pass that would run for ever into a failure instead of a
// hang.
inline PassResult RunOutlinePass(CKvlNodeGraph& graph, int bound = 100000) {
  PassResult result;
  LoopBimap walk;
  CKvlBoundaryNode repeated;
  bool tailCut = false;
  LoopPointMapList outlines;
  while (!graph.empty()) {
    if (result.walks++ == bound) {
      result.ended = false;
      break;
    }
    TraceLoop(graph, walk, kTraceOuterOutline, tailCut, repeated);
    if (tailCut) ++result.tailCuts;
    RemoveLoopNodes(graph, walk);
    if (walk.size() > 1) {
      result.areas.push_back(-WalkArea(walk));
      outlines.emplace_back();
      int key = 0;
      for (const auto& entry : walk.left) outlines.back()[key++] = entry.second.GetFromPoint();
    }
    walk.clear();
    PruneComponentsInsidePointLoops(graph, outlines);
  }
  return result;
}

// Pass 2 (faces): trace; without a tail cut keep the walk and remove its first
// edge, after a tail cut remove the repeated edge.
inline PassResult RunFacePass(CKvlNodeGraph& graph, int bound = 100000) {
  PassResult result;
  LoopBimap walk;
  bool tailCut = false;
  while (!graph.empty()) {
    if (result.walks++ == bound) {
      result.ended = false;
      break;
    }
    CKvlBoundaryNode closing;
    NodePosition node;
    TraceLoop(graph, walk, kTraceFace, tailCut, closing);
    if (!tailCut && walk.size() > 1) {
      closing = walk.left.find(1.0f)->second;
      node = closing.m_Payload;
      result.areas.push_back(-WalkArea(walk));
    } else if (tailCut) {
      ++result.tailCuts;
      node = walk.left.begin()->second.m_Payload;
    }
    walk.clear();
    RemoveClosingEdge(node, graph, closing);
  }
  return result;
}

}  // namespace graphtest
