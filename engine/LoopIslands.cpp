// Boost.Geometry first, with the warning GCC 12 misreports in it quieted.
#include "engine/BoostGeometry.h"

#include "engine/LoopIslands.h"

#include <boost/any.hpp>
#include <boost/geometry.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "engine/EngineFaults.h"
#include "engine/LoopPasses.h"
#include "engine/NodeGraph.h"

namespace {

// Stable sorts by raw area that relink nodes, as SortElementsById does.
void SortLoopsByArea(CKvlClosedLoopList& loops);
void SortLoopsByAreaDescending(CKvlClosedLoopList& loops);

// In a list sorted by id, unlinks every element whose id repeats the one
// before it; the element itself is not destroyed (the list does not own it).
void UniqueElementsById(CKvlElementList& list);

}  // namespace

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

// The second member is a position in the handle deque; it leads from a hit back to its loop and
// keeps entries with equal geometry apart, so that remove takes out just the one meant.
typedef std::pair<EnginePoint, size_t> IndexedPoint;
typedef std::pair<EngineBox, size_t> IndexedBox;

// The loops of a list as iterators held in boost::any values, in list order;
// the indexes store positions in this deque.
std::deque<boost::any> LoopHandles(CKvlClosedLoopList& loops) {
  std::deque<boost::any> handles;
  for (auto it = loops.begin(); it != loops.end(); ++it) handles.push_back(it);
  return handles;
}

// The cast must name exactly the stored iterator type, or any_cast throws.
CKvlClosedLoopList::iterator LoopOf(const std::deque<boost::any>& handles, size_t index) {
  return boost::any_cast<CKvlClosedLoopList::iterator>(handles[index]);
}

// These two codes must reach the caller; any other code merely ends the outline building of one
// loop.
bool IsCancelOrFault(const kvl_exception& e) {
  const int code = KvlErrorCode(e);
  return code == CancelledByUser || code == KvlInternalEngineError;
}

}  // namespace

// Erases loops below the threshold: with 5.0, an area of 4.9 goes and 5.0 stays. NaN needs its own
// test because comparing it with the threshold yields false.
int RemoveSmallLoops(CKvlClosedLoopList& loops, const double* threshold) {
  for (auto it = loops.begin(); it != loops.end();) {
    const double area = it->GetArea();
    if (std::isnan(area) || area < *threshold) {
      it = loops.erase(it);
    } else {
      it->ResetMeasures();
      ++it;
    }
  }
  return kStatusOk;
}

int AssignIslands(CKvlClosedLoopList& loops) {
  if (loops.empty()) return kStatusFailed;
  if (loops.size() > 1) SortLoopsByArea(loops);
  const std::deque<boost::any> handles = LoopHandles(loops);
  // The index holds the reference points of the loops visited so far that
  // are no island yet: only a smaller loop can be an island, and the loops
  // come smallest first, so a loop enters the index after its own turn. A
  // loop's box then meets no point of the larger loops around it, which
  // would make nested loops (concentric rings) cost every pair.
  bgi::rtree<IndexedPoint, bgi::rstar<16, 4, 4, 32>> tree;
  std::vector<IndexedPoint> hits;
  size_t index = 0;
  for (auto loop = loops.begin(); loop != loops.end(); ++loop, ++index) {
    hits.clear();
    tree.query(bgi::intersects(loop->m_Box), std::back_inserter(hits));
    // In list order, whatever order the index keeps.
    std::sort(hits.begin(), hits.end(), [](const IndexedPoint& a, const IndexedPoint& b) { return a.second < b.second; });
    std::vector<IndexedPoint> taken;
    for (const IndexedPoint& hit : hits) {
      const CKvlClosedLoopList::iterator candidate = LoopOf(handles, hit.second);
      if (candidate == loop || !(candidate->m_RawArea < loop->m_RawArea)) continue;
      if (!bg::within(candidate->m_RefPoint, loop->m_Polygon)) continue;
      loop->m_Islands.push_back(candidate);
      candidate->m_IsIsland = true;
      taken.push_back(hit);
    }
    for (const IndexedPoint& hit : taken) tree.remove(hit);
    const EnginePoint& ref = loop->m_RefPoint;
    if (std::isfinite(ref.get<0>()) && std::isfinite(ref.get<1>())) tree.insert(IndexedPoint(ref, index));
    PollCancel();
  }
  return kStatusOk;
}

int RemoveUnmeasurableLoops(CKvlClosedLoopList& loops, const double* threshold) {
  constexpr double kPi = 3.14159265358979323846;
  // A disc of the perimeter holds the most area; the share allows for the
  // rounding of two measures of a disc.
  constexpr double kDiscShare = 1.0 + 1e-9;
  std::vector<CKvlClosedLoopList::iterator> gone;
  for (auto loop = loops.begin(); loop != loops.end(); ++loop) {
    const double area = loop->GetArea(), perimeter = loop->GetPerimeter();
    if (!std::isfinite(area) || !std::isfinite(perimeter) || area < *threshold ||
        area > perimeter * perimeter / (4.0 * kPi) * kDiscShare) {
      TraceDebug("\nRegion without a possible measure: area %g, perimeter %g", area, perimeter);
      gone.push_back(loop);
    }
  }
  if (gone.empty()) return 0;
  // Who holds each loop as an island.
  std::map<const CKvlClosedLoop*, CKvlClosedLoopList::iterator> holder;
  for (auto loop = loops.begin(); loop != loops.end(); ++loop)
    for (const CKvlClosedLoopList::iterator& island : loop->m_Islands) holder[&*island] = loop;
  for (const CKvlClosedLoopList::iterator& loop : gone) {
    const auto held = holder.find(&*loop);
    if (held != holder.end()) {
      CKvlClosedLoop& parent = *held->second;
      parent.m_Islands.erase(std::find(parent.m_Islands.begin(), parent.m_Islands.end(), loop));
      for (const CKvlClosedLoopList::iterator& island : loop->m_Islands) {
        parent.m_Islands.push_back(island);
        holder[&*island] = held->second;
      }
      // Its outlines and measures follow its islands.
      if (!parent.m_IslandOutlines.empty()) {
        parent.m_IslandOutlines.clear();
        parent.BuildIslandOutlines();
      }
      parent.ResetMeasures();
      holder.erase(held);
    } else {
      for (const CKvlClosedLoopList::iterator& island : loop->m_Islands) {
        island->m_IsIsland = false;
        holder.erase(&*island);
      }
    }
    loops.erase(loop);
  }
  return static_cast<int>(gone.size());
}

int ClearIslands(CKvlClosedLoopList& loops) {
  for (CKvlClosedLoop& loop : loops) {
    loop.m_Islands.clear();
    loop.ResetMeasures();
  }
  return kStatusOk;
}

// Appends to m_IslandOutlines, single-element islands first, then the outlines traced from the
// edges of the others. If a step fails with an ordinary code, the outlines gathered so far stay
// and the result is still kStatusOk.
int CKvlClosedLoop::BuildIslandOutlines() {
  try {
    // A: the edge elements of the traced islands; B: the elements of the
    // islands made from one element. The lists own nothing.
    CKvlElementList traced;
    std::list<CKvlElement*> single;
    for (const CKvlClosedLoopList::iterator& island : m_Islands) {
      if (island->m_pSourceElement) {
        single.push_back(island->m_pSourceElement);
      } else {
        for (const auto& entry : island->m_Edges.left)
          if (entry.second.HasElement()) traced.push_back(*entry.second.m_Element);
      }
      PollCancel();
    }
    for (CKvlElement* element : single) {
      m_IslandOutlines.emplace_back();
      element->GetOutlineVertices(m_IslandOutlines.back());
    }
    if (traced.empty()) return kStatusOk;
    // Islands may share an edge element, which must enter the graph once. Sorting brings equal ids
    // together for the unique pass: 7, 3, 7 becomes 3, 7, 7 and then 3, 7.
    if (traced.size() > 1) SortElementsById(traced);
    UniqueElementsById(traced);
    CKvlNodeGraph graph;
    BuildNodeGraph(traced, graph);
    LoopPointMapList outlines;
    LoopBimap edges;
    // An empty graph is the only normal way out, so the calls in the body have to keep shrinking
    // it.
    while (!graph.empty()) {
      TraceNextOutline(graph, edges);
      PolylineVertexList vertices;
      if (edges.size() >= 2) {
        outlines.emplace_back();
        BuildLoopPointMap(edges, outlines.back());
        EdgesToVertices(edges, vertices);
      } else if (edges.size() == 1) {
        // A lone edge is an element that forms the outline by itself, so its points come from the
        // element and not from joined edges.
        CKvlElement* element = *edges.left.begin()->second.m_Element;
        outlines.emplace_back();
        GetCirclePolygon(element, outlines.back());
        element->GetOutlineVertices(vertices);
      }
      if (!vertices.empty()) m_IslandOutlines.push_back(std::move(vertices));
      edges.clear();
      PruneComponentsInsidePointLoops(graph, outlines);
      PollCancel();
    }
  } catch (const kvl_exception& e) {
    if (IsCancelOrFault(e)) throw;
  }
  return kStatusOk;
}

// Goes from the largest loop down and appends to kept each loop not yet covered; touching or
// overlapping a kept loop is enough to be covered. A covered loop covers nothing itself: if 100
// overlaps 40 and 30 touches only 40, then 100 and 30 are kept.
int SelectOuterLoops(CKvlClosedLoopList& loops, LoopIteratorDeque& kept) {
  if (loops.empty()) return kStatusFailed;
  if (loops.size() > 1) SortLoopsByAreaDescending(loops);
  for (CKvlClosedLoop& loop : loops) loop.m_Covered = false;
  const std::deque<boost::any> handles = LoopHandles(loops);
  std::vector<IndexedBox> boxes;
  boxes.reserve(handles.size());
  for (size_t i = 0; i < handles.size(); ++i) boxes.emplace_back(LoopOf(handles, i)->m_Box, i);
  bgi::rtree<IndexedBox, bgi::quadratic<16, 4>> tree(boxes.begin(), boxes.end());
  std::vector<IndexedBox> hits;
  // Loops leave the index as they are covered, so an empty index means that none is left to keep.
  for (auto loop = loops.begin(); loop != loops.end() && !tree.empty(); ++loop) {
    if (loop->m_Covered) continue;
    kept.push_back(loop);
    hits.clear();
    tree.query(bgi::intersects(loop->m_Box), std::back_inserter(hits));
    std::vector<IndexedBox> covered;
    for (const IndexedBox& hit : hits) {
      const CKvlClosedLoopList::iterator candidate = LoopOf(handles, hit.second);
      if (bg::disjoint(candidate->m_Polygon, loop->m_Polygon)) continue;
      // The query also returns the kept loop itself, which is marked and removed like the rest.
      candidate->m_Covered = true;
      covered.push_back(hit);
    }
    for (const IndexedBox& hit : covered) tree.remove(hit);
  }
  for (CKvlClosedLoop& loop : loops) loop.m_Covered = false;
  return kStatusOk;
}

void SortElementsById(CKvlElementList& list) {
  list.sort([](const CKvlElement* a, const CKvlElement* b) { return a->m_Id < b->m_Id; });
}

namespace {

// Sorting a std::list relinks its nodes, so iterators held elsewhere stay valid, and loops of
// equal area keep their order.
void SortLoopsByArea(CKvlClosedLoopList& loops) {
  loops.sort([](const CKvlClosedLoop& a, const CKvlClosedLoop& b) { return a.m_RawArea < b.m_RawArea; });
}

void SortLoopsByAreaDescending(CKvlClosedLoopList& loops) {
  loops.sort([](const CKvlClosedLoop& a, const CKvlClosedLoop& b) { return a.m_RawArea > b.m_RawArea; });
}

// Only neighbours are compared and the first of a run stays, so the list must already be sorted by
// id.
void UniqueElementsById(CKvlElementList& list) {
  list.unique([](const CKvlElement* a, const CKvlElement* b) { return a->m_Id == b->m_Id; });
}

}  // namespace
