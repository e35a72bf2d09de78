// The two passes over a node graph that turn it into loops, one walk at a
// time, and the index of the outlines found so far that the outline pass
// prunes against.
//
// An outline pass peels the outer outline of the graph's first connected part
// and then drops every part that lies inside an outline already found; a face
// pass walks the face to the right of the first edge and then removes that
// edge. Each step takes something out of the graph, so a pass ends when the
// graph is empty: a step that would change nothing (a graph that breaks its
// invariants) removes the first connected part instead.
#pragma once

#include <boost/geometry/index/rtree.hpp>

#include <utility>

#include "engine/ClosedLoop.h"
#include "engine/LoopTracer.h"

// One step of an outline pass: the next outer outline into `outline`
// (emptied first), taken out of the graph. A walk that ends in a tail cut
// (it came back over a bridge) yields no outline: its repeated edge is
// removed, so that the parts on both sides of the bridge give outlines of
// their own in the next steps. True when `outline` holds an outline (more
// than one edge). Throws 755 on cancel.
bool TraceNextOutline(CKvlNodeGraph& graph, LoopBimap& outline);

// One step of a face pass: the next face into `face` (emptied first), and the
// face's first edge (after a tail cut: the repeated edge) removed from the
// graph. True when `face` holds a face (more than one edge). Throws 755 on
// cancel.
bool TraceNextFace(CKvlNodeGraph& graph, LoopBimap& face);

// A whole face pass: steps until the graph is empty, each face of
// non-negative area appended to `loops` as a loop (the walk around the
// outside of a part has a negative area and is left out). Throws 755 on
// cancel.
void TraceFaces(CKvlNodeGraph& graph, CKvlClosedLoopList& loops);

// The boxes of the outlines of a list, for the test "does this point lie
// strictly inside one of them". The loops must stay where they are while the
// index is used.
class OutlineIndex {
 public:
  OutlineIndex() = default;
  explicit OutlineIndex(const CKvlClosedLoopList& loops);
  void Insert(const CKvlClosedLoop& loop);
  bool Contains(const EnginePoint& point) const;
  bool Empty() const { return m_Tree.empty(); }

 private:
  typedef std::pair<EngineBox, const CKvlClosedLoop*> Entry;
  boost::geometry::index::rtree<Entry, boost::geometry::index::quadratic<16, 4>> m_Tree;
};

// While the graph's first node lies strictly inside one of the loops, removes
// that node's connected part. Returns 100.
int PruneComponentsInsideLoops(CKvlNodeGraph& graph, const CKvlClosedLoopList& loops);
int PruneComponentsInsideLoops(CKvlNodeGraph& graph, const OutlineIndex& outlines);
