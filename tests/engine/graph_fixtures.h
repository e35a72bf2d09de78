// Helpers of the graph, tracer and stage tests: the graph's invariants, the
// processing driver's two passes over a graph, and the area of a walk.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "LoopTracer.h"
#include "NodeGraph.h"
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

// The signed area of a walk's polygon, the from points in walk order (line
// edges only).
inline double WalkArea(const LoopBimap& walk) {
  std::vector<AcGePoint3d> points;
  for (const auto& entry : walk.left) points.push_back(entry.second.GetFromPoint());
  double twice = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const AcGePoint3d& a = points[i];
    const AcGePoint3d& b = points[(i + 1) % points.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2.0;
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
