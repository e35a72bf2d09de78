#include "IntersectionStage.h"

#include "EngineFaults.h"
#include "EngineServices.h"
#include "Tolerances.h"

#include <boost/function_output_iterator.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

// Bisection on a spline ends when the bracket is shorter than the fuzz; it
// also ends after this many halvings (or when the bracket cannot shrink any
// more), whatever the coordinates and the fuzz.
constexpr int kMaxBisections = 200;
constexpr double kHalfPi = 1.57079632679489661923;

CKvlElementList::iterator PositionOf(const ElementEntryQueue& entries, const ElementTrait& trait) {
  return boost::get<0>(entries[trait.second]);
}

// Records a split parameter; one that is not a number never enters the set.
void Record(CKvlElement* element, double param) {
  if (std::isfinite(param)) element->m_SplitParams.insert(param);
}

// Records the parameter of a near point: the one it carries, else the
// element's parameter at the point when there is one.
void RecordNear(CKvlElement* element, const NearPoint& near) {
  if (const double* param = boost::any_cast<double>(&near.param)) {
    Record(element, *param);
    return;
  }
  double param = 0.0;
  if (element->GetParamAtPoint(near.point, param)) Record(element, param);
}

// Finds the element's near point and records it when it lies within
// m_MainFuzz of the point (strictly).
void RecordWhenNear(CKvlElement* element, const AcGePoint2d& point) {
  const NearPoint near = FindParamNearPoint(*element, point);
  if (near.point.distanceTo(point) < m_MainFuzz) RecordNear(element, near);
}

EngineBox PointBox(const AcGePoint2d& p, double d) {
  return EngineBox(EnginePoint(p.x - d, p.y - d), EnginePoint(p.x + d, p.y + d));
}

// Every hit of the box in the trees into the set (one per element).
template <class Trees>
void QueryTrees(const Trees& trees, typename Trees::const_iterator from, const EngineBox& box, TraitHitSet& hits) {
  for (auto tree = from; tree != trees.end(); ++tree)
    tree->query(bgi::intersects(box), boost::make_function_output_iterator(
                                          [&hits](const ElementTrait& trait) { hits.insert(trait); }));
}

double AngleBetween(const AcGeVector2d& v, const AcGeVector2d& w) {
  if (!(v.length() > 0.0) || !(w.length() > 0.0)) return 0.0;
  const double angle = v.angleTo(w);
  return std::isfinite(angle) ? angle : 0.0;
}

// The parameter of the spline point nearest to q, starting from the nearest
// division point and bisecting towards q on the side that comes closer.
NearPoint NearOnSpline(const CKvlElement& element, const AcGePoint2d& q) {
  const AcGeCurve2d* curve = element.m_pCurve;
  const DivisionEntryQueue& entries = element.m_DivisionPoints;
  std::vector<DivisionPoint> nearest;
  element.m_DivisionTree.query(bgi::nearest(ToEnginePoint(q), 1), std::back_inserter(nearest));
  NearPoint result;
  if (nearest.empty() || nearest.front().second >= entries.size()) {
    result.point = AcGePoint2d::kOrigin;
    return result;
  }
  const std::size_t index = nearest.front().second;
  const double p = entries[index].first;
  const double d0 = bg::comparable_distance(ToEnginePoint(q), nearest.front().first);
  const bool hasPrevious = index > 0;
  const bool hasNext = index + 1 < entries.size();
  const double pPrevious = hasPrevious ? entries[index - 1].first : p;
  const double pNext = hasNext ? entries[index + 1].first : p;
  if (pNext == pPrevious) EngineWarning(L"Critical Param Error!");
  const double tol = element.m_ParamTol;
  auto squared = [&q](const AcGePoint2d& a) { return (a - q).lengthSqrd(); };
  const double dMinus = squared(curve->evalPoint(p - tol));
  const double dPlus = squared(curve->evalPoint(p + tol));
  // -1 the previous side, +1 the next side, 0 none.
  int side = 0;
  if (hasPrevious && hasNext) {
    side = dPlus > dMinus ? -1 : 1;
  } else if (hasPrevious) {
    side = -1;
  } else if (hasNext) {
    side = 1;
  }
  if ((side == -1 && dMinus > d0) || (side == 1 && dPlus > d0)) side = 0;
  double param = p;
  if (side != 0) {
    double lo = side < 0 ? pPrevious : p;
    double hi = side < 0 ? p : pNext;
    for (int k = 0; k < kMaxBisections && curve->evalPoint(hi).distanceTo(curve->evalPoint(lo)) > m_ElementalFuzz;
         ++k) {
      const double mid = (lo + hi) / 2.0;
      if (!(mid > lo && mid < hi)) break;
      const AcGePoint2d pm = curve->evalPoint(mid);
      if (AngleBetween(curve->evalPoint(hi) - pm, q - pm) < kHalfPi) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    param = (lo + hi) / 2.0;
  }
  result.point = curve->evalPoint(param);
  result.param = param;
  return result;
}

// Everything the stage holds between its phases. The point elements and the
// pieces have left the caller's list and not yet joined it again: whatever
// way the stage ends early (a cancel, memory exhausted, an internal fault),
// the state destroys them with everything else it holds.
struct StageState {
  explicit StageState(CKvlElementList& l) : list(l), hitOrder(entryIds), hits(hitOrder) {}
  ~StageState() {
    DeleteElements(points);
    DeleteElements(pieces);
  }
  StageState(const StageState&) = delete;
  StageState& operator=(const StageState&) = delete;

  CKvlElementList& list;
  CKvlElementList points;
  CKvlElementList pieces;
  MainTreeList trees;
  ElementEntryQueue entries;
  // The id of each entry's element, in one array for the ordering of hits.
  std::vector<std::int32_t> entryIds;
  GridPointVector crossings;
  TraitHitLess hitOrder;
  // The elements whose pairs the pair search has examined, by entry.
  std::vector<char> worked;
  // The parameters at which each entry's element crosses another, so that
  // the split keeps them where a near neighbour would displace them.
  std::vector<std::vector<double>> crossingParams;
  // The tracks of lines that lie on one another, as a union-find forest over
  // the entries (empty while no two such lines were met).
  std::vector<std::size_t> trackParent;

  std::size_t TrackOf(std::size_t entry) {
    if (trackParent.empty()) return entry;
    while (trackParent[entry] != entry) entry = trackParent[entry] = trackParent[trackParent[entry]];
    return entry;
  }
  void JoinTracks(std::size_t a, std::size_t b) {
    if (trackParent.empty()) {
      trackParent.resize(entries.size());
      for (std::size_t k = 0; k < trackParent.size(); ++k) trackParent[k] = k;
    }
    a = TrackOf(a);
    b = TrackOf(b);
    if (a != b) trackParent[std::max(a, b)] = std::min(a, b);
  }
  // Scratch containers of the queries, reused from one to the next.
  TraitHitSet hits;
  boost::container::deque<AcGePoint2d> ends;
};

// Runs one phase. A cancel and an internal fault go on to the caller (the
// state frees what it holds on the way); any other code of the program's
// exception ends the phase early, with a trace, and the stage goes on with
// the next phase.
template <class Phase>
void RunPhase(const char* name, Phase phase) {
  try {
    phase();
  } catch (const kvl_exception& e) {
    const int code = KvlErrorCode(e);
    if (code == CancelledByUser || code == KvlInternalEngineError) throw;
    TraceDebug("\nIntersection stage: %s ended early (code %d)", name, code);
  }
}

// Lines that lie on one another. Two lines on one track that share a
// stretch are not cut at each other's ends pair by pair: k such lines would
// give about k squared pieces, most of them lying on each other. They join
// one track instead, and the split cuts the stretch the track's lines cover
// once, at every end and split point of them, into pieces that lie on
// nothing else.

// How far the ends of one line may lie from the other line for the two to
// be on one track, as a share of m_ElementalFuzz: little enough that every
// point of one lies where the node graph finds the other's.
constexpr double kTrackReach = 0.01;

bool OnOneTrack(const CKvlElement& a, const CKvlElement& b) {
  AcGePoint2d a0, a1, b0, b1;
  if (a.GetEndPoints(a0, a1) != kStatusOk || b.GetEndPoints(b0, b1) != kStatusOk) return false;
  const AcGeVector2d da = a1 - a0, db = b1 - b0;
  const double la = da.length(), lb = db.length();
  if (!(la > 0.0) || !(lb > 0.0)) return false;
  const double reach = kTrackReach * m_ElementalFuzz;
  auto off = [](const AcGePoint2d& o, const AcGeVector2d& d, double l, const AcGePoint2d& p) {
    return std::fabs(d.crossProduct(p - o)) / l;
  };
  if (!(off(a0, da, la, b0) <= reach && off(a0, da, la, b1) <= reach && off(b0, db, lb, a0) <= reach &&
        off(b0, db, lb, a1) <= reach))
    return false;
  // A shared stretch longer than the split keeps apart; lines that only
  // meet end to end stay as they are.
  const AcGeVector2d u = da / la;
  const double s0 = u.dotProduct(b0 - a0), s1 = u.dotProduct(b1 - a0);
  const double shared = std::min(la, std::max(s0, s1)) - std::max(0.0, std::min(s0, s1));
  return shared > kParamTolShare * m_ElementalFuzz;
}

// Cuts the stretch that the lines of one track cover at every end and split
// point of its lines (points closer along the track than the split keeps
// apart are one, an end taking the place of a split point), appends the
// pieces and destroys the lines.
void SplitTrack(StageState& state, const std::vector<std::size_t>& members) {
  const double spacing = kParamTolShare * m_ElementalFuzz;
  AcGePoint2d origin, far;
  double longest = -1.0;
  for (std::size_t k : members) {
    const CKvlElement* line = *boost::get<0>(state.entries[k]);
    if (line->m_Length > longest) {
      longest = line->m_Length;
      line->GetEndPoints(origin, far);
    }
  }
  const AcGeVector2d along = (far - origin).normal();
  struct Mark {
    double s;
    AcGePoint2d point;
    bool end;
  };
  std::vector<Mark> marks;
  std::vector<std::pair<double, double>> spans;
  for (std::size_t k : members) {
    CKvlElement* line = *boost::get<0>(state.entries[k]);
    AcGePoint2d a, b;
    line->GetEndPoints(a, b);
    const double sa = along.dotProduct(a - origin), sb = along.dotProduct(b - origin);
    marks.push_back({sa, a, true});
    marks.push_back({sb, b, true});
    spans.emplace_back(std::min(sa, sb), std::max(sa, sb));
    for (double param : line->m_SplitParams) {
      const AcGePoint2d p = line->GetPointAtParam(param);
      marks.push_back({along.dotProduct(p - origin), p, false});
    }
    line->m_SplitParams.clear();
  }
  std::sort(marks.begin(), marks.end(), [](const Mark& x, const Mark& y) { return x.s < y.s; });
  std::vector<double> from;      // where each cut begins along the track
  std::vector<AcGePoint2d> cuts;  // and its point
  std::vector<char> isEnd;
  for (const Mark& mark : marks) {
    if (from.empty() || !(mark.s - from.back() < spacing)) {
      from.push_back(mark.s);
      cuts.push_back(mark.point);
      isEnd.push_back(mark.end);
    } else if (mark.end && !isEnd.back()) {
      cuts.back() = mark.point;
      isEnd.back() = 1;
    }
  }
  // How many lines cover the stretch after each cut.
  auto cutAt = [&from](double s) {
    return static_cast<std::size_t>(std::upper_bound(from.begin(), from.end(), s) - from.begin()) - 1;
  };
  std::vector<int> cover(cuts.size() + 1, 0);
  for (const auto& span : spans) {
    ++cover[cutAt(span.first)];
    --cover[cutAt(span.second)];
  }
  int covering = 0;
  for (std::size_t g = 0; g + 1 < cuts.size(); ++g) {
    covering += cover[g];
    if (covering > 0)
      AppendElement(state.pieces, std::make_unique<CKvlElement>(std::vector<AcGePoint2d>{cuts[g], cuts[g + 1]}));
  }
  for (std::size_t k : members) {
    const CKvlElementList::iterator position = boost::get<0>(state.entries[k]);
    CKvlElement* line = *position;
    state.list.erase(position);
    delete line;
  }
}

// Rules a to c for one pair of elements; two lines on one track join it
// instead.
void ExaminePair(StageState& state, std::size_t firstEntry, std::size_t secondEntry) {
  const CKvlElementList::iterator first = boost::get<0>(state.entries[firstEntry]);
  const CKvlElementList::iterator second = boost::get<0>(state.entries[secondEntry]);
  CKvlElement* e1 = *first;
  CKvlElement* e2 = *second;
  if (e1->m_Type == kLineElement && e2->m_Type == kLineElement && OnOneTrack(*e1, *e2)) {
    state.JoinTracks(firstEntry, secondEntry);
    return;
  }
  // a: crossings away from the ends of open elements.
  std::list<double> on1, on2;
  const bool met = e1->IntersectWith(*e2, on1, on2);
  if (met && on1.size() == on2.size()) {
    for (auto t1 = on1.begin(), t2 = on2.begin(); t1 != on1.end(); ++t1, ++t2) {
      if (!e1->IsInnerParam(*t1) || !e2->IsInnerParam(*t2)) continue;
      Record(e1, *t1);
      Record(e2, *t2);
      state.crossingParams[firstEntry].push_back(*t1);
      state.crossingParams[secondEntry].push_back(*t2);
      ElementGroup pair;
      pair.insert(first);
      pair.insert(second);
      state.crossings.emplace_back(e1->GetPointAtParam(*t1), boost::any(pair));
    }
  }
  // b: near misses of closed elements.
  const bool closed1 = e1->IsClosed(), closed2 = e2->IsClosed();
  if (!met && (closed1 || closed2) && e1->m_pCurve && e2->m_pCurve) {
    AcGePoint2d onSecond;
    const AcGePoint2d onFirst = e1->m_pCurve->closestPointTo(*e2->m_pCurve, onSecond, AcGeContext::gTol);
    if (onFirst.distanceTo(onSecond) <= m_MainFuzz) {
      double t = 0.0;
      if (e1->GetParamAtPoint(onFirst, t)) Record(e1, t);
      if (e2->GetParamAtPoint(onSecond, t)) Record(e2, t);
    }
  }
  // c: ends of one near the other.
  boost::container::deque<AcGePoint2d>& ends = state.ends;
  ends.clear();
  if (!closed1 && e1->GetEndPoints(ends) == kStatusOk)
    for (const AcGePoint2d& q : ends) RecordWhenNear(e2, q);
  ends.clear();
  if (!closed2 && e2->GetEndPoints(ends) == kStatusOk)
    for (const AcGePoint2d& q : ends) RecordWhenNear(e1, q);
}

// Step 3: point elements on or near curves.
void PointsOnCurves(StageState& state) {
  for (CKvlElement* point : state.points) {
    const AcGePoint2d p = *point->m_pPoint;
    TraitHitSet& hits = state.hits;
    hits.clear();
    QueryTrees(state.trees, state.trees.begin(), PointBox(p, m_MainFuzz), hits);
    for (const ElementTrait& hit : hits) RecordWhenNear(*PositionOf(state.entries, hit), p);
    PollCancel();
  }
}

// Step 4: every pair of elements whose traits meet, examined once, by the
// element whose band comes first. The bands are worked in order and each
// band's elements in the order of their first trait in its tree; a worked
// element is marked instead of having its traits taken out of the tree, so
// the trees stay whole (they serve step 5 as they are) and a query simply
// passes over the traits of worked elements.
void ExamineAllPairs(StageState& state) {
  std::vector<char>& worked = state.worked;
  worked.assign(state.entries.size(), 0);
  for (auto tree = state.trees.begin(); tree != state.trees.end(); ++tree) {
    for (const ElementTrait& trait : *tree) {
      const std::size_t own = trait.second;
      if (worked[own]) continue;
      worked[own] = 1;
      const CKvlElementList::iterator first = boost::get<0>(state.entries[own]);
      TraitHitSet& hits = state.hits;
      hits.clear();
      bool selfHit = false;
      const EngineBox box = GrowBox((*first)->m_Box, m_MainFuzz);
      for (auto other = tree; other != state.trees.end(); ++other) {
        other->query(bgi::intersects(box), boost::make_function_output_iterator([&](const ElementTrait& hit) {
                       if (hit.second == own) {
                         selfHit = true;
                       } else if (!worked[hit.second]) {
                         hits.insert(hit);
                       }
                     }));
      }
      if (!selfHit) EngineWarning(L"Critical Error #3367");
      for (const ElementTrait& hit : hits) ExaminePair(state, own, hit.second);
      PollCancel();
    }
    PollCancel();
  }
}

// Step 5: curves that pass near a crossing of two others.
void CrossingsNearThirdElements(StageState& state) {
  MergeIntersectionPoints(state.crossings);
  for (const GridPoint& crossing : state.crossings) {
    const ElementGroup* through = boost::any_cast<ElementGroup>(&crossing.payload);
    if (through == nullptr) continue;
    TraitHitSet& hits = state.hits;
    hits.clear();
    QueryTrees(state.trees, state.trees.begin(), PointBox(crossing.point, m_MainFuzz), hits);
    for (const ElementTrait& hit : hits) {
      const CKvlElementList::iterator position = PositionOf(state.entries, hit);
      if (through->count(position) == 0) RecordWhenNear(*position, crossing.point);
    }
    PollCancel();
  }
}

}  // namespace

int FlattenShallowArcs(CKvlElementList& list) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    CKvlElement* arc = *it;
    if (arc->m_Type != kArcElement || arc->m_pCurve == nullptr) continue;
    AcGeInterval interval;
    arc->m_pCurve->getInterval(interval);
    const AcGePoint2d a = arc->m_pCurve->evalPoint(interval.lowerBound());
    const AcGePoint2d b = arc->m_pCurve->evalPoint(interval.upperBound());
    const AcGePoint2d m = arc->m_pCurve->evalPoint((interval.lowerBound() + interval.upperBound()) / 2.0);
    const double d = m.distanceTo(AcGeLineSeg2d(a, b).closestPointTo(m, AcGeContext::gTol));
    if (d <= m_SubFuzz) {
      *it = new CKvlElement(std::vector<AcGePoint2d>{a, b});
      delete arc;
    }
  }
  return kStatusOk;
}

NearPoint FindParamNearPoint(const CKvlElement& element, const AcGePoint2d& point) {
  NearPoint near;
  if (element.m_Type == kPointElement) {
    near.point = element.m_pPoint ? *element.m_pPoint : AcGePoint2d::kOrigin;
  } else if (element.m_pCurve == nullptr) {
    // No curve, no near point: a point that is not a number is near nothing.
    near.point = AcGePoint2d(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
  } else if (element.m_Type == kSplineElement) {
    if (element.m_DivisionPoints.empty()) {
      near.point = AcGePoint2d::kOrigin;
    } else {
      near = NearOnSpline(element, point);
    }
  } else {
    near.point = element.m_pCurve->closestPointTo(point, g_ElementTol);
  }
  return near;
}

int BuildElementTraitTrees(CKvlElementList& list, MainTreeList& trees, ElementEntryQueue& entries) {
  if (list.empty()) {
    EngineWarning(L"Error 35-76");
    return kStatusFailed;
  }
  if (list.size() >= 2) SortElementsByBoxArea(list);
  TraitQueue traits;
  double limit = PlainBoxArea(list.front()) * 1.2;
  for (auto it = list.begin(); it != list.end(); ++it) {
    CKvlElement* element = *it;
    if (element->m_Type == kPointElement || element->m_IsInvalid) continue;
    const double area = PlainBoxArea(element);
    if (limit < area) {
      // The element opens the next band.
      if (!traits.empty()) trees.emplace_back(traits.begin(), traits.end());
      traits.clear();
      limit = area * 1.2;
    }
    entries.push_back(ElementEntry(it, boost::any()));
    CollectElementTraits(10.0, 6.0, it, traits, entries.size() - 1);
  }
  if (!traits.empty()) {
    trees.emplace_back(traits.begin(), traits.end());
  } else {
    TraceDebug("\nError!");
  }
  return kStatusOk;
}

int MergeIntersectionPoints(GridPointVector& points) {
  if (points.size() < 2) return kStatusOk;
  PointGrid grid(points);
  const int status = grid.BuildStatus();
  if (status == kStatusOk) {
    GridHits hits;
    for (size_t i = 0; i < points.size(); ++i) {
      ElementGroup* own = boost::any_cast<ElementGroup>(&points[i].payload);
      if (own != nullptr && !own->empty() && FindNearRecord(grid, i, m_ElementalFuzz, hits) > 1) {
        for (GridPoint* hit : hits) {
          if (hit == &points[i]) continue;
          if (const ElementGroup* other = boost::any_cast<ElementGroup>(&hit->payload)) {
            own->insert(other->begin(), other->end());
            hit->payload = boost::any();
          }
        }
      }
      PollCancel();
    }
  }
  // The crossings are used again where they are: back to world coordinates.
  PointGrid::ShiftToWorld(points, GetThreadOrigin());
  // A grid that could not be built merged nothing.
  return status == kStatusOk ? kStatusOk : kStatusFailed;
}

int SplitElementsAtIntersections(CKvlElementList& list) {
  StageState state(list);
  MoveElementsOfType(list, kPointElement, state.points);
  if (list.empty()) {
    list.splice(list.end(), state.points);
    return kStatusFailed;
  }
  if (BuildElementTraitTrees(list, state.trees, state.entries) != kStatusOk) {
    // Nothing could be indexed: the list is left as it came, point elements
    // at its end.
    list.splice(list.end(), state.points);
    return kStatusFailed;
  }
  state.crossingParams.resize(state.entries.size());
  state.entryIds.reserve(state.entries.size());
  for (const ElementEntry& entry : state.entries) state.entryIds.push_back((*boost::get<0>(entry))->m_Id);

  RunPhase("points on curves", [&state] { PointsOnCurves(state); });
  RunPhase("pairs", [&state] { ExamineAllPairs(state); });
  RunPhase("crossings near third elements", [&state] { CrossingsNearThirdElements(state); });

  state.crossings.clear();
  state.trees.clear();
  // The lines of each track, by the track's first entry.
  std::map<std::size_t, std::vector<std::size_t>> tracks;
  for (std::size_t k = 0; k < state.trackParent.size(); ++k) tracks[state.TrackOf(k)].push_back(k);
  // Every element with split parameters has an entry, and the entries are in
  // list order: the split runs over them. A track is cut where its first line
  // stands.
  for (std::size_t k = 0; k < state.entries.size(); ++k) {
    if (!state.trackParent.empty()) {
      const auto track = tracks.find(state.TrackOf(k));
      if (track->second.size() > 1) {
        if (track->first == k) SplitTrack(state, track->second);
        continue;
      }
    }
    const CKvlElementList::iterator position = boost::get<0>(state.entries[k]);
    CKvlElement* element = *position;
    std::vector<double>& crossings = state.crossingParams[k];
    std::sort(crossings.begin(), crossings.end());
    if (element->SplitAtCollectedParams(state.pieces, &crossings) == kStatusOk) {
      list.erase(position);
      delete element;
    }
  }
  state.entries.clear();
  state.entryIds.clear();
  if (!state.pieces.empty()) RemoveInvalidElements(state.pieces);
  list.splice(list.end(), state.pieces);
  list.splice(list.end(), state.points);
  return kStatusOk;
}
