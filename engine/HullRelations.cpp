// Boost.Geometry first, with the warning GCC 12 misreports in it quieted.
#include "engine/BoostGeometry.h"

#include "engine/HullRelations.h"

#include <boost/function_output_iterator.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

#include "engine/ClosedLoop.h"
#include "engine/ElementGrouping.h"
#include "engine/EngineFaults.h"
#include "engine/IntersectionStage.h"
#include "engine/OverlayScale.h"
#include "engine/PointGrid.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

typedef bg::model::linestring<EnginePoint> HullLine;
// An envelope with the index of its hull in the stage's store.
typedef std::pair<EngineBox, std::size_t> HullBox;
typedef bgi::rtree<HullBox, bgi::quadratic<16, 4>> AreaGroupTree;
// A vertex of an outline with its index in outline order.
typedef std::pair<EnginePoint, std::size_t> OutlineVertex;
typedef bgi::rtree<OutlineVertex, bgi::rstar<16, 4, 4, 32>> VertexTree;

// The outline of a hull as this stage sees it: the outer ring (closing point
// included) of an areal hull, the sequence of a linear one.
HullLine OutlineOf(const CKvlConvexHull& hull) {
  // Holes of an areal hull are left out, so a bridge matched on this outline ends on the outer
  // ring. A linear hull may give one point or none, and the callers test for both before they use
  // the line as a geometry.
  HullLine line;
  if (hull.IsAreal()) {
    line.assign(hull.m_Polygon.outer().begin(), hull.m_Polygon.outer().end());
  } else {
    for (const AcGePoint2d& p : hull.m_Points) line.push_back(ToEnginePoint(p));
  }
  return line;
}

// Sort order for the hulls: finite envelope areas ascending, then those that are not finite, which
// compare equal to one another. A plain x < y would be false both ways for a NaN against every
// number, which is no valid order for a sort.
bool EnvelopeAreaLess(const CKvlConvexHull* a, const CKvlConvexHull* b) {
  const double x = a->EnvelopeArea(), y = b->EnvelopeArea();
  const bool xFinite = std::isfinite(x), yFinite = std::isfinite(y);
  if (xFinite != yFinite) return xFinite;
  return xFinite && x < y;
}

// Inserts the crossings of the element with one ring into the ring, walking
// it by index: the points inserted into an edge are not examined again.
void SplitRing(LoopRing& ring, const CKvlElement& element, std::list<double>& params) {
  std::size_t i = 0;
  while (i + 1 < ring.size()) {
    const AcGePoint2d from = ToGePoint(ring[i]), to = ToGePoint(ring[i + 1]);
    // Keyed by the parameter on the edge, so the crossings are visited from `from` to `to`
    // whatever order the intersector reports them in. Crossings with equal parameters count once.
    std::map<double, AcGePoint2d> crossings;
    if (from.distanceTo(to) > 0.0) {
      const AcGeLineSeg2d edge(from, to);
      const AcGeCurveCurveInt2d meet(edge, *element.m_pCurve, AcGeContext::gTol);
      for (int k = 0; k < meet.numIntPoints(); ++k) {
        double t = 0.0, s = 0.0;
        meet.getIntParams(k, t, s);
        if (!std::isfinite(t) || !std::isfinite(s)) continue;
        // The element's parameter is recorded even when the point is later found too close to a
        // ring vertex to be inserted: the element is still to be cut there, while the ring already
        // has a vertex at that place.
        params.push_back(s);
        crossings.emplace(t, meet.intPoint(k));
      }
    }
    AcGePoint2d a = from;
    std::size_t inserted = 0;
    for (const auto& crossing : crossings) {
      const AcGePoint2d& q = crossing.second;
      // A new vertex must lie more than m_ElementalFuzz from the last one kept and from the end of
      // the edge, so that the ring gets no edge too short to survive.
      if (q.distanceTo(a) > m_ElementalFuzz && q.distanceTo(to) > m_ElementalFuzz) {
        ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(i + 1 + inserted), ToEnginePoint(q));
        ++inserted;
        a = q;
      }
    }
    // Steps to the old end of the edge. With i = 0 and two points inserted, they stand at 1 and 2,
    // and i becomes 3, where the old ring[1] now is.
    i += 1 + inserted;
  }
}

// Phase 1: the elements that cross areal hulls, cut there.
void SplitAtHullOutlines(const std::vector<std::vector<CKvlConvexHull*>>& groups, CKvlElementList& elements,
                         SplitParamMap& splitParams) {
  // Points and circles take no part; they return to the end of the list
  // however the phase ends.
  struct SideList {
    CKvlElementList& list;
    CKvlElementList side;
    // Splicing relinks the nodes, so the iterators that splitParams uses as keys remain valid when
    // the side list rejoins the elements.
    ~SideList() { list.splice(list.end(), side); }
  } aside{elements, {}};
  if (!elements.empty()) MoveElementsOfType(elements, kPointElement, aside.side);
  if (!elements.empty()) MoveElementsOfType(elements, kCircleElement, aside.side);
  if (elements.empty()) return;

  MainTreeList trees;
  ElementEntryQueue entries;
  if (BuildElementTraitTrees(elements, trees, entries) != kStatusOk) return;
  // One flag per entry, shared by all hulls. It is set while the hits of one hull are gathered and
  // reset as they are worked through, so the next hull can be offered the same element without
  // clearing the whole vector.
  std::vector<char> offered(entries.size(), 0);
  std::vector<std::size_t> near;
  std::list<double> params;
  for (const auto& group : groups) {
    for (CKvlConvexHull* hull : group) {
      if (!hull->IsAreal()) continue;
      const EngineBox envelope = hull->GetEnvelope();
      // An element with several traits near the hull is offered once.
      near.clear();
      for (const TraitTree& tree : trees)
        QueryTraits(tree, envelope, [&](const ElementTrait& trait) {
          if (!offered[trait.entry]) {
            offered[trait.entry] = 1;
            near.push_back(trait.entry);
          }
        });
      for (std::size_t entry : near) {
        offered[entry] = 0;
        const CKvlElementList::iterator position = boost::get<0>(entries[entry]);
        if (!(*position)->m_pCurve) continue;
        // This also inserts the crossings into the hull's rings; params gets the matching places
        // on the element. The element itself is not cut here, the caller does that from
        // splitParams.
        hull->SplitAtIntersections(**position, params);
        if (!params.empty()) {
          // An element crossed by several hulls collects all its parameters in one list, in the
          // order the hulls were met and not sorted along the element. The held type must be
          // std::list<double>, since the code that cuts the elements casts to it.
          auto found = splitParams.find(position);
          if (found == splitParams.end()) {
            splitParams.emplace(position, boost::any(params));
          } else if (std::list<double>* held = boost::any_cast<std::list<double>>(&found->second)) {
            held->splice(held->end(), params);
          } else {
            EngineWarning(L"Critical Error 23");
          }
        }
        params.clear();
      }
    }
  }
}

// Phase 2: bridges between hulls that come close without touching, into
// bridges.
void BridgeNearHulls(const std::vector<std::vector<CKvlConvexHull*>>& groups, CKvlElementList& bridges) {
  // Used twice: to grow the envelope for the search, and as the exclusive limit on the length of a
  // bridge. The box test alone lets through hulls that are farther apart, diagonally for instance.
  const double reach = m_MainFuzz + m_ElementalFuzz;
  std::vector<CKvlConvexHull*> store;
  std::vector<AreaGroupTree> trees;
  std::vector<std::vector<HullBox>> members;
  for (const auto& group : groups) {
    members.emplace_back();
    for (CKvlConvexHull* hull : group) {
      // The index counts through all groups, not within one, so a hit from any tree leads straight
      // to its hull in store.
      members.back().emplace_back(hull->GetEnvelope(), store.size());
      store.push_back(hull);
    }
    trees.emplace_back(members.back().begin(), members.back().end());
  }
  std::vector<std::size_t> candidates;
  std::deque<AcGePoint2d> matched;
  for (std::size_t g = 0; g < trees.size(); ++g) {
    for (const HullBox& own : members[g]) {
      CKvlConvexHull* hull = store[own.second];
      const EngineBox grown = GrowBox(own.first, reach);
      candidates.clear();
      // Every group's tree is searched, because a small hull may lie next to one of a much larger
      // size.
      for (const AreaGroupTree& tree : trees)
        tree.query(bgi::intersects(grown), boost::make_function_output_iterator([&](const HullBox& hit) {
                     if (hit.second != own.second) candidates.push_back(hit.second);
                   }));
      for (std::size_t other : candidates) {
        const CKvlConvexHull* near = store[other];
        if (HullsTouch(*hull, *near)) continue;
        MatchHullOutlines(*hull, *near, matched);
        if (matched.size() == 2 && matched[0].distanceTo(matched[1]) < reach)
          AppendElement(bridges, std::make_unique<CKvlElement>(std::vector<AcGePoint2d>{matched[0], matched[1]}));
      }
      // Its pairs are examined: later hulls no longer find it.
      trees[g].remove(own);
    }
  }
}

// Phase 3: of the bridges that leave one point in one direction the
// shortest stays.
void RemoveCodirectionalBridges(CKvlElementList& bridges) {
  if (bridges.size() < 2) return;
  struct BridgeEnd {
    AcGeVector2d direction;  // the way the bridge leaves this end
    CKvlElementList::iterator bridge;
  };
  // ends and points grow together, so a payload is the index in both. A bridge from (0,0) to (3,4)
  // adds two entries, with direction (3,4) at its start and (-3,-4) at its end.
  std::vector<BridgeEnd> ends;
  GridPointVector points;
  AcGePoint2d start, end;
  for (auto it = bridges.begin(); it != bridges.end(); ++it) {
    if ((*it)->GetEndPoints(start, end) != kStatusOk) continue;
    points.emplace_back(start, boost::any(ends.size()));
    ends.push_back({end - start, it});
    points.emplace_back(end, boost::any(ends.size()));
    ends.push_back({start - end, it});
  }
  if (points.empty()) return;
  PointGrid grid(points);
  if (grid.BuildStatus() != kStatusOk) return;
  struct ByAngle {
    bool operator()(const AcGeVector2d& u, const AcGeVector2d& v) const { return AngleLess(u, v); }
  };
  std::vector<char> used(points.size(), 0), doomed(ends.size(), 0);
  // Deletion waits until all places are examined, because ends holds iterators to the bridges and
  // their lengths are still read for later places.
  std::vector<CKvlElementList::iterator> removed;
  std::multimap<AcGeVector2d, std::size_t, ByAngle> directions;
  GridHits hits;
  for (std::size_t r = 0; r < points.size(); ++r) {
    const std::size_t own = boost::any_cast<std::size_t>(points[r].payload);
    if (used[own]) continue;
    if (FindNearRecord(grid, r, m_ElementalFuzz, hits) > 1) {
      directions.clear();
      for (const GridPoint* hit : hits) {
        const std::size_t k = boost::any_cast<std::size_t>(hit->payload);
        directions.emplace(ends[k].direction, k);
      }
      // Each pass takes at least the entry with the smallest angle out of the map, so the loop
      // ends. An entry whose successor points another way has no rival and is dropped from the
      // map, not from the bridges.
      while (directions.size() >= 2) {
        const auto first = directions.begin();
        if (!first->first.isCodirectionalTo(std::next(first)->first, AcGeContext::gTol)) {
          directions.erase(first);
          continue;
        }
        std::vector<decltype(directions)::iterator> run{first};
        for (auto it = std::next(first); it != directions.end(); ++it)
          if (first->first.isCodirectionalTo(it->first, AcGeContext::gTol)) run.push_back(it);
        // Removing every bridge of the run would leave the hulls apart.
        auto shortest = run.front();
        // The comparison is strict, so among bridges of equal length the first in angle order
        // stays.
        for (auto it : run)
          if ((*ends[it->second].bridge)->m_Length < (*ends[shortest->second].bridge)->m_Length) shortest = it;
        for (auto it : run) {
          if (it != shortest && !doomed[it->second]) {
            const CKvlElementList::iterator bridge = ends[it->second].bridge;
            // Both ends of a bridge point to it; it goes once.
            bool already = std::find(removed.begin(), removed.end(), bridge) != removed.end();
            if (!already) removed.push_back(bridge);
          }
          doomed[it->second] = 1;
        }
        // Erasing from a multimap invalidates only the erased iterator, so the others in run can
        // still be used.
        for (auto it : run) directions.erase(it);
      }
    }
    for (const GridPoint* hit : hits) used[boost::any_cast<std::size_t>(hit->payload)] = 1;
  }
  for (const CKvlElementList::iterator& bridge : removed) {
    delete *bridge;
    bridges.erase(bridge);
  }
}

}  // namespace

// Sorts the caller's list in place, and the caller sees the new order. A group spans areas up to
// kAreaGroupGrowth times its smallest. If that factor were 4, areas 1, 3, 5 and 30 would give {1,
// 3}, {5} and {30}, as the limit goes from 4 to 20 to 120. Hulls of area 0 share a group of their
// own, since their limit stays 0.
void GroupHullsByArea(std::list<CKvlConvexHull*>& hulls, std::vector<std::vector<CKvlConvexHull*>>& groups) {
  groups.clear();
  hulls.sort(EnvelopeAreaLess);
  double limit = 0.0;
  for (CKvlConvexHull* hull : hulls) {
    const double area = hull->EnvelopeArea();
    // A hull without a finite box cannot be placed: it takes no part.
    if (!std::isfinite(area)) continue;
    if (groups.empty() || area > limit) {
      groups.emplace_back();
      limit = area * kAreaGroupGrowth;
    }
    groups.back().push_back(hull);
  }
}

int ResolveHullRelations(std::list<CKvlConvexHull*>& hulls, CKvlElementList& elements,
                         CKvlElementList& newElements, SplitParamMap& splitParams) {
  if (hulls.empty()) return kStatusFailed;
  std::vector<std::vector<CKvlConvexHull*>> groups;
  GroupHullsByArea(hulls, groups);
  // Comes before the bridges: the cuts add vertices to the outlines, and bridges run from vertex
  // to vertex, so a bridge can end where an element crosses a hull.
  SplitAtHullOutlines(groups, elements, splitParams);
  OwnedElementList bridges;
  BridgeNearHulls(groups, *bridges);
  RemoveCodirectionalBridges(*bridges);
  newElements.splice(newElements.end(), *bridges);
  return kStatusOk;
}

// Appends to params without clearing it, so the caller must empty it between elements. Linear
// hulls and elements without a curve leave both the hull and the list unchanged.
int CKvlConvexHull::SplitAtIntersections(const CKvlElement& element, std::list<double>& params) {
  if (!IsAreal() || !element.m_pCurve) return kStatusOk;
  // The inner rings become outline segments as well: an element crossing
  // one must be cut there too.
  SplitRing(m_Polygon.outer(), element, params);
  for (LoopRing& inner : m_Polygon.inners()) SplitRing(inner, element, params);
  return kStatusOk;
}

namespace {
// bg::touches at a scale its integer arithmetic does not overflow at.
template <class A, class B>
bool Touch(const A& a, const B& b) {
  // bg::touches holds when the boundaries meet but the interiors do not, so hulls that overlap
  // give false, like hulls that are apart.
  return AtOverlayScale(a, b, [](const auto& x, const auto& y) { return bg::touches(x, y); });
}
}  // namespace

bool HullsTouch(const CKvlConvexHull& a, const CKvlConvexHull& b) {
  if (a.IsAreal() && b.IsAreal()) return Touch(a.m_Polygon, b.m_Polygon);
  if (!a.IsAreal() && a.m_Points.empty()) return false;
  if (!b.IsAreal() && b.m_Points.empty()) return false;
  // A linear hull of one point is that point.
  auto point = [](const CKvlConvexHull& hull) { return ToEnginePoint(hull.m_Points.front()); };
  auto single = [](const CKvlConvexHull& hull) { return !hull.IsAreal() && hull.m_Points.size() == 1; };
  if (a.IsAreal()) {
    if (single(b)) return Touch(point(b), a.m_Polygon);
    return Touch(a.m_Polygon, OutlineOf(b));
  }
  if (b.IsAreal()) {
    if (single(a)) return Touch(point(a), b.m_Polygon);
    return Touch(OutlineOf(a), b.m_Polygon);
  }
  if (single(a) && single(b)) return false;  // points have no boundary to share
  if (single(a)) return Touch(point(a), OutlineOf(b));
  if (single(b)) return Touch(point(b), OutlineOf(a));
  return Touch(OutlineOf(a), OutlineOf(b));
}

// Gives two points, the one on b first, or none when an outline is empty; the status is the same,
// so callers test the size. The vertex of b nearest to a's outline is taken, then the vertex of a
// nearest to that. For a from (0,0) to (10,0) and b with vertices (4,1) and (4,5), this pairs
// (4,1) with (0,0), about 4.12 apart, although the outlines are only 1 apart.
int MatchHullOutlines(const CKvlConvexHull& a, const CKvlConvexHull& b, std::deque<AcGePoint2d>& out) {
  out.clear();
  const HullLine outlineA = OutlineOf(a), outlineB = OutlineOf(b);
  if (outlineA.empty() || outlineB.empty()) return kStatusOk;
  auto index = [](const HullLine& line) {
    std::vector<OutlineVertex> vertices;
    for (std::size_t k = 0; k < line.size(); ++k) vertices.emplace_back(line[k], k);
    return VertexTree(vertices.begin(), vertices.end());
  };
  std::vector<OutlineVertex> nearest;
  const VertexTree verticesB = index(outlineB);
  // A line of one point has no segment to measure from, so the search starts from the point
  // itself.
  if (outlineA.size() == 1)
    verticesB.query(bgi::nearest(outlineA.front(), 1), std::back_inserter(nearest));
  else
    verticesB.query(bgi::nearest(outlineA, 1), std::back_inserter(nearest));
  if (nearest.empty()) return kStatusOk;
  const EnginePoint pb = nearest.front().first;
  nearest.clear();
  index(outlineA).query(bgi::nearest(pb, 1), std::back_inserter(nearest));
  if (nearest.empty()) return kStatusOk;
  out.push_back(ToGePoint(pb));
  out.push_back(ToGePoint(nearest.front().first));
  return kStatusOk;
}

bool AngleLess(const AcGeVector2d& u, const AcGeVector2d& v) {
  const double fullTurn = 8.0 * std::atan(1.0);
  auto angle = [fullTurn](const AcGeVector2d& w) {
    const double a = w.angle();
    // A full turn and zero are the same direction. Without this, two bridges along the positive x
    // axis could land at opposite ends of the order, and the search for codirectional neighbours
    // would not see them side by side.
    return a == fullTurn ? 0.0 : a;
  };
  return angle(u) < angle(v);
}
