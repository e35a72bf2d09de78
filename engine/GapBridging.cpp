#include "engine/GapBridging.h"

#include <boost/container/deque.hpp>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <list>
#include <vector>

#include "engine/CleanupStages.h"
#include "engine/ConvexHull.h"
#include "engine/ElementPoints.h"
#include "engine/EngineFaults.h"
#include "engine/HullRelations.h"
#include "engine/IntersectionStage.h"
#include "engine/ElementGrouping.h"
#include "common/KvlException.h"
#include "engine/PointGrid.h"
#include "engine/Tolerances.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

bool IsFinite(const AcGePoint2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A gap point in the cluster index: its position and its place in the store.
typedef std::pair<EnginePoint, std::size_t> GapPointValue;
typedef bgi::rtree<GapPointValue, bgi::rstar<16, 4, 4, 32>> GapPointTree;

// Removes whatever hulls the calling thread holds when the pass is left, on
// a cancel as on a normal end.
struct ThreadHullsGuard {
  ~ThreadHullsGuard() { ClearThreadHulls(); }
};

// The end points of every element in list order; a coordinate that is not a
// number is traced with the element, and the point stays among the entries
// (the fix-point pass leaves it out).
void CollectEndPoints(CKvlElementList& list, EndPointEntries& entries) {
  boost::container::deque<AcGePoint2d> ends;
  for (auto it = list.begin(); it != list.end(); ++it) {
    ends.clear();
    (*it)->GetEndPoints(ends);
    for (const AcGePoint2d& p : ends) {
      for (const double coordinate : {p.x, p.y}) {
        if (std::isfinite(coordinate)) continue;
        TraceDebug("\n---Type: <%d>, Id: <%d>, DequeSize: <%d>", (*it)->m_Type, (*it)->m_Id,
                   static_cast<int>(ends.size()));
        if ((*it)->m_Type == kArcElement) {
          const AcGeInterval interval = (*it)->GetInterval();
          TraceDebug("\n---Interval1: <%f>, Interval2: <%f>", interval.lowerBound(), interval.upperBound());
        }
      }
      EndPointEntry entry;
      entry.point = p;
      entry.position = it;
      entries.push_back(entry);
    }
  }
}

// The gap points within m_MainFuzz of each seed become hulls. Seeds are the
// gap points no hull has used yet, in store order; a cluster lists its points
// in store order as well, so the hulls do not depend on how the tree stores
// its values.
//
// The points of elements too small for the tolerance (point elements) carry
// curves across the place those elements stood, and along a row of them (a
// wall drawn in steps shorter than the tolerance) a linear hull draws the row
// again. They never span an area of their own: a hull of them would be a
// region that the drawing does not have (tiny squares a little apart, or
// tiny things at a corner, joined into one polygon). A cluster that spans an
// area is bridged between the ends of curves it holds only, when there are
// two or more (its small points are then taken, as the inner points of a
// hull are), and makes no hull otherwise.
void MakeHulls(GapPointStore& store, const std::vector<char>& curveEnds, std::list<CKvlConvexHull*>& hulls) {
  std::vector<GapPointValue> values;
  values.reserve(store.size());
  for (std::size_t k = 0; k < store.size(); ++k) values.emplace_back(ToEnginePoint(store[k].point), k);
  const GapPointTree tree(values.begin(), values.end());
  const double reach = m_MainFuzz, reach2 = std::pow(m_MainFuzz, 2);
  std::vector<GapPointValue> found;
  std::vector<std::size_t> members;
  std::list<GapPointRef> cluster;
  for (std::size_t seed = 0; seed < store.size(); ++seed) {
    if (store[seed].property.empty()) {
      const AcGePoint2d& s = store[seed].point;
      const EngineBox window(EnginePoint(s.x - reach, s.y - reach), EnginePoint(s.x + reach, s.y + reach));
      found.clear();
      tree.query(bgi::intersects(window), std::back_inserter(found));
      members.clear();
      for (const GapPointValue& value : found) {
        const AcGePoint2d& p = store[value.second].point;
        const double dx = p.x - s.x, dy = p.y - s.y;
        if (dx * dx + dy * dy <= reach2) members.push_back(value.second);
      }
      std::sort(members.begin(), members.end());
      cluster.clear();
      for (std::size_t k : members) cluster.emplace_back(store[k]);
      const auto ends = std::count_if(members.begin(), members.end(), [&](std::size_t k) { return curveEnds[k] != 0; });
      AcGePoint2d centre;
      if (ends < static_cast<long>(members.size()) && members.size() > 2 &&
          CKvlConvexHull::Classify(cluster, centre) == kArealHull) {
        cluster.clear();
        if (ends >= 2) {
          for (std::size_t k : members) {
            if (curveEnds[k])
              cluster.emplace_back(store[k]);
            else if (store[k].property.empty())
              store[k].property = true;
          }
        }
      }
      if (cluster.size() > 1) hulls.push_back(new CKvlConvexHull(cluster));
    }
    PollCancel();
  }
}

// Splits the elements that crossed hull outlines at the recorded
// parameters; the pieces go to out and the split elements are destroyed.
void SplitCrossedElements(CKvlElementList& list, SplitParamMap& splitParams, CKvlElementList& out) {
  for (auto entry = splitParams.begin(); entry != splitParams.end(); entry = splitParams.erase(entry)) {
    const CKvlElementList::iterator position = entry->first;
    std::list<double>* params = boost::any_cast<std::list<double>>(&entry->second);
    if (!params || !(*position)->HasCurve()) continue;
    if ((*position)->SplitAtParams(*params, out) != kStatusOk) continue;
    delete *position;
    list.erase(position);
  }
}

// Records on `element` the parameter where the point lies on it, within
// m_ElementalFuzz and inside it.
void RecordEndOn(const CKvlElement& element, const AcGePoint2d& point, std::list<double>& params) {
  const NearPoint near = FindParamNearPoint(element, point);
  if (!(near.point.distanceTo(point) <= m_ElementalFuzz)) return;
  double t = 0.0;
  if (const double* param = boost::any_cast<double>(&near.param)) {
    t = *param;
  } else if (!element.GetParamAtPoint(near.point, t)) {
    return;
  }
  if (element.IsInnerParam(t)) params.push_back(t);
}

// Cuts the elements of the list where two of them cross, and where an end of
// one lies on the other (a bridge along the outline of another hull), so
// that no two meet without a common end and no two lie on one another but
// piece for piece; the pieces replace the cut elements at the end of the
// list. Only true crossings and ends on the other count: the outline
// segments of a hull lie within the main tolerance of one another's ends by
// their nature.
void SplitAtMutualCrossings(CKvlElementList& list) {
  typedef std::pair<EngineBox, std::size_t> ElementBox;
  std::vector<CKvlElementList::iterator> positions;
  std::vector<ElementBox> boxes;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!(*it)->HasCurve()) continue;
    boxes.emplace_back(GrowBox((*it)->m_Box, m_ElementalFuzz), positions.size());
    positions.push_back(it);
  }
  const bgi::rtree<ElementBox, bgi::quadratic<16, 4>> tree(boxes.begin(), boxes.end());
  std::vector<std::list<double>> params(positions.size());
  std::vector<ElementBox> near;
  std::list<double> onThis, onOther;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    near.clear();
    tree.query(bgi::intersects(boxes[k].first), std::back_inserter(near));
    for (const ElementBox& hit : near) {
      if (hit.second <= k) continue;
      onThis.clear();
      onOther.clear();
      if (!(*positions[k])->IntersectWith(**positions[hit.second], onThis, onOther)) continue;
      // Segments that only share an end need no cut.
      for (double t : onThis)
        if ((*positions[k])->IsInnerParam(t)) params[k].push_back(t);
      for (double t : onOther)
        if ((*positions[hit.second])->IsInnerParam(t)) params[hit.second].push_back(t);
    }
    // Ends on the other element, both ways.
    for (const ElementBox& hit : near) {
      if (hit.second <= k) continue;
      CKvlElement& one = **positions[k];
      CKvlElement& other = **positions[hit.second];
      AcGePoint2d start, end;
      if (other.GetEndPoints(start, end) == kStatusOk) {
        RecordEndOn(one, start, params[k]);
        RecordEndOn(one, end, params[k]);
      }
      if (one.GetEndPoints(start, end) == kStatusOk) {
        RecordEndOn(other, start, params[hit.second]);
        RecordEndOn(other, end, params[hit.second]);
      }
    }
    PollCancel();
  }
  OwnedElementList pieces;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    if (params[k].empty()) continue;
    if ((*positions[k])->SplitAtParams(params[k], *pieces) != kStatusOk) continue;
    delete *positions[k];
    list.erase(positions[k]);
  }
  list.splice(list.end(), *pieces);
}

// The new elements and the old short ones near them are cut where they
// cross one another, and the ones that repeat others go; what stays joins
// the end of the work list.
void AppendNewElements(CKvlElementList& list, CKvlElementList& made) {
  RemoveInvalidElements(made);
  if (made.empty()) return;
  OwnedElementList local;
  const double shortLength = 2.0 * m_MainFuzz;
  for (auto it = list.begin(); it != list.end();) {
    const auto next = std::next(it);
    if ((*it)->HasCurve() && (*it)->m_Length <= shortLength) local->splice(local->end(), list, it);
    it = next;
  }
  local->splice(local->end(), made);
  SplitAtMutualCrossings(*local);
  RemoveRedundantElements(*local, m_ElementalFuzz);
  list.splice(list.end(), *local);
}

}  // namespace

int RemoveRedundantElements(CKvlElementList& list, double tolerance) {
  std::vector<CKvlElementList::iterator> positions;
  GridPointVector entries;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->m_Type == kPointElement) continue;
    const AcGePoint2d mid = (*it)->GetMidPoint();
    // A midpoint that is not finite would leave the whole grid unbuilt.
    if (!IsFinite(mid)) continue;
    entries.emplace_back(mid, boost::any(positions.size()));
    positions.push_back(it);
  }
  if (entries.empty()) return 0;
  std::vector<char> removed(positions.size(), 0);
  {
    PointGrid grid(entries);
    GridHits hits;
    boost::container::deque<AcGePoint2d> a, b;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (!removed[k]) {
        FindNearRecord(grid, k, tolerance, hits);
        a.clear();
        (*positions[k])->GetEndPoints(a);
        for (const GridPoint* hit : hits) {
          const std::size_t other = boost::any_cast<std::size_t>(hit->payload);
          if (other == k || a.empty()) continue;
          b.clear();
          (*positions[other])->GetEndPoints(b);
          if (b.empty()) continue;
          SortPointsByDistance(b.begin(), b.end(), a.front());
          if (a.front().distanceTo(b.front()) < tolerance && a.back().distanceTo(b.back()) < tolerance)
            removed[other] = 1;
        }
      }
      PollCancel();
    }
  }
  int count = 0;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    if (!removed[k]) continue;
    delete *positions[k];
    list.erase(positions[k]);
    ++count;
  }
  return count;
}

void RemoveRedundantFixPoints(EndPointEntries& entries) {
  GridPointVector points;
  for (std::size_t k = 0; k < entries.size(); ++k)
    if (IsFinite(entries[k].point)) points.emplace_back(entries[k].point, boost::any(k));
  if (points.size() < 2) return;
  PointGrid grid(points);
  GridHits hits;
  for (std::size_t r = 0; r < points.size(); ++r) {
    EndPointEntry& e = entries[boost::any_cast<std::size_t>(points[r].payload)];
    if (!e.flagged) {
      FindNearRecord(grid, r, m_ElementalFuzz, hits);
      const bool ePoint = (*e.position)->m_Type == kPointElement;
      for (const GridPoint* hit : hits) {
        EndPointEntry& f = entries[boost::any_cast<std::size_t>(hit->payload)];
        if (f.position == e.position) continue;
        const bool fPoint = (*f.position)->m_Type == kPointElement;
        if (!ePoint && !fPoint) {
          if (e.point.distanceTo(f.point) < m_SubFuzz) f.flagged = true;
        } else if (fPoint) {
          f.flagged = true;
        } else if (!f.flagged) {
          // End points of curves come before point elements and would have
          // flagged this point already.
          TraceDebug("\n---Type: %d ", (*f.position)->m_Type);
        }
      }
    }
    PollCancel();
  }
}

int BridgeGaps(CKvlElementList& list) {
  if (list.empty()) return kStatusFailed;
  {
    OwnedElementList points;
    MoveElementsOfType(list, kPointElement, *points);
    RemoveRedundantElements(list, m_SubFuzz);
    list.splice(list.end(), *points);
  }

  ThreadHullsGuard clearHulls;
  ClearThreadHulls();
  GapPointStore store;
  // For each gap point: whether it is the end of a curve (not a point
  // element).
  std::vector<char> curveEnds;
  {
    EndPointEntries entries;
    CollectEndPoints(list, entries);
    RemoveRedundantFixPoints(entries);
    // A point that is not finite cannot be placed in a cluster; the other
    // gaps are bridged all the same.
    for (const EndPointEntry& entry : entries) {
      if (entry.flagged || !IsFinite(entry.point)) continue;
      store.push_back(GapPoint{entry.point, boost::any()});
      curveEnds.push_back((*entry.position)->m_Type != kPointElement);
    }
  }

  std::list<CKvlConvexHull*> hulls;
  MakeHulls(store, curveEnds, hulls);
  if (!hulls.empty()) {
    for (auto it = hulls.begin(); it != hulls.end();) {
      if ((*it)->m_IsMerged) {
        RemoveHull(*it);
        it = hulls.erase(it);
      } else {
        ++it;
      }
    }
    const double holeSize = m_MainFuzz + m_ElementalFuzz;
    for (CKvlConvexHull* hull : hulls) hull->RemoveSmallHoles(holeSize);

    OwnedElementList made;
    SplitParamMap splitParams;
    ResolveHullRelations(hulls, list, *made, splitParams);
    SplitCrossedElements(list, splitParams, *made);
    GapPointStore().swap(store);
    for (CKvlConvexHull* hull : hulls) {
      if (!hull->m_IsMerged) hull->OutlineToElements(*made);
      RemoveHull(hull);
    }
    hulls.clear();
    AppendNewElements(list, *made);
  }

  {
    OwnedElementList points;
    MoveElementsOfType(list, kPointElement, *points);
  }
  RemoveShortElements(list);
  return kStatusOk;
}
