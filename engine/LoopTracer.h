// Walks the closed loops of a node graph, one loop per walk, and reduces the
// graph after each walk so that the next walk finds the next loop.
//
// Mode 1 (outer outline) takes the leftmost turn at every node: started at
// the leftmost node of a connected part it goes around the part's outside,
// clockwise. Mode 2 (face) takes the rightmost turn: it goes around the face
// to the right of the first edge, clockwise. A turn reads the directions the
// graph's build ordered at each node (NodeGraph.h): the rightmost turn from
// an edge is the record that follows the way back counter-clockwise, the
// leftmost the one that precedes it.
#pragma once

#include "NodeGraph.h"

#include <arx/ge_point3d.h>

#include <boost/bimap.hpp>
#include <boost/bimap/set_of.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <utility>
#include <vector>

// A traced walk: the edge records (copies from the graph, payloads naming the
// traced graph's nodes) one to one with their order. The left view is ordered
// by the order (0.0 for the record that arrives at the start node, 1.0 for the
// first edge, +1.0 for each further one), the right view by element id, so a
// walk holds every element at most once.
typedef boost::bimap<boost::bimaps::set_of<float>, boost::bimaps::set_of<CKvlBoundaryNode, IterSetNodeComp>>
    LoopBimap;

// The boundaries of the outlines found so far (LoopPointMap: Element.h).
typedef std::list<LoopPointMap> LoopPointMapList;

// The same for a pass that finds many outlines, some of them long: an R-tree
// of the outlines' boxes finds the outlines whose box holds a point, and each
// long outline keeps its sides in rows by height, so that a point is tested
// against the sides that reach its height only. The answers are those of
// PointInPointMap: a point outside an outline's box is outside the outline,
// and a side that does not reach the point's height does not count.
class PointLoopIndex {
 public:
  void Add(const LoopPointMap& map);
  bool empty() const { return m_Outlines.empty(); }
  std::size_t size() const { return m_Outlines.size(); }
  // True when the point lies inside one of the outlines (PointInPointMap).
  bool Contains(const AcGePoint3d& point) const;

 private:
  struct Outline {
    std::vector<AcGePoint2d> points;  // in index order
    // Rows of equal height from `bottom` up; each lists the sides (by the
    // index of their second point) whose heights reach into it. Empty for a
    // short outline, which is tested side by side.
    double bottom = 0.0, rowHeight = 0.0;
    std::vector<std::vector<std::uint32_t>> rows;
    bool Contains(double px, double py) const;
  };
  typedef std::pair<EngineBox, std::size_t> BoxEntry;
  std::deque<Outline> m_Outlines;
  boost::geometry::index::rtree<BoxEntry, boost::geometry::index::rstar<16>> m_Boxes;
};

// The engine's polygon: counter-clockwise and closed, rings in std::vector
// (a ring is filled once, from the traced points, and an empty one costs
// nothing).
typedef boost::geometry::model::polygon<EnginePoint, false, true, std::vector, std::vector> LoopPolygon;

// Trace modes.
constexpr int kTraceOuterOutline = 1;
constexpr int kTraceFace = 2;

// One walk into the bimap (emptied first). After a tail cut the bimap holds
// the walk from the repeated edge on, `tailCut` is set and `repeated` is that
// edge. A walk that cannot be made (a graph whose records break the graph's
// invariants) leaves the bimap empty, removes the first component of the
// graph, so that a caller's loop over the graph always ends, and returns
// 700. Throws 755 on cancel, with the bimap emptied.
int TraceLoop(CKvlNodeGraph& graph, LoopBimap& bimap, const int& mode, bool& tailCut,
              CKvlBoundaryNode& repeated);

// The two start records at the node with the smallest id: `first`, the edge
// the walk starts along, and `arriving`, the edge along which it comes back.
// Seen from -x (the node is the leftmost), `first` leaves at the largest
// angle, and the edge whose mirror is `arriving` at the smallest (mode 1) or
// the second largest (mode 2). 700 after a warning when the graph gives none
// (left unchanged).
int ChooseStartEdges(CKvlNodeGraph& graph, int mode, CKvlBoundaryNode& arriving, CKvlBoundaryNode& first);

// One turn at the node where `previous` arrives: mode 2 takes the record that
// follows the way back (the mirror of `previous`) counter-clockwise, mode 1
// the one that precedes it. Where a caller's removals left the node without
// that mirror, the turn is judged from the direction `previous` arrives in.
// kStatusNothingToWorkOn when the node is missing or empty (`next`
// untouched).
int NextEdgeByAngle(CKvlNodeGraph& graph, const CKvlBoundaryNode& previous, int mode, CKvlBoundaryNode& next);

// After an outline: empties every node of the walk and prunes what dangles.
// 700 for an empty walk (nothing removed), for a graph whose records break
// its invariants (a warning each; what can be removed is) and when memory
// ran out ("Internal Error #336").
int RemoveLoopNodes(CKvlNodeGraph& graph, const LoopBimap& bimap);

// After a face: removes the edge in both directions (`node` names the edge's
// own node; callers pass the edge's own payload) and prunes what dangles.
// 700 when the edge's far node or its own record was missing (a warning
// each; the rest is removed).
int RemoveClosingEdge(const NodePosition& node, CKvlNodeGraph& graph, const CKvlBoundaryNode& edge);

// Drops connected parts whose first node lies inside one of the point maps;
// stops at the first part that lies inside none.
int PruneComponentsInsidePointLoops(CKvlNodeGraph& graph, const LoopPointMapList& maps);
int PruneComponentsInsidePointLoops(CKvlNodeGraph& graph, const PointLoopIndex& outlines);

// Even-odd test of a point against the closed polygon of a point map.
bool PointInPointMap(const LoopPointMap& map, const AcGePoint3d& point);

// Removes the connected part of the node with the smallest id; true when the
// graph lost a node.
bool RemoveFirstComponent(CKvlNodeGraph& graph);
