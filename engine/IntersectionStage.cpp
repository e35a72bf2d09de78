#include "engine/IntersectionStage.h"

#include "engine/EngineFaults.h"
#include "engine/EngineServices.h"
#include "engine/Tolerances.h"

#include <boost/container/small_vector.hpp>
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

// Records a split parameter; one that is not a number never enters the set.
void Record(CKvlElement* element, double param) {
  if (std::isfinite(param)) element->AddSplitParam(param);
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

// Two circular curves about one centre (within m_ElementalFuzz) lie the same
// distance apart all the way round: they have no point of closest approach
// at which a near miss could be bridged, and stay whole, as the rings between
// concentric circles do.
bool SameCentre(const AcGeCurve2d& a, const AcGeCurve2d& b) {
  if (!a.isKindOf(AcGe::kCircArc2d) || !b.isKindOf(AcGe::kCircArc2d)) return false;
  const AcGePoint2d ca = static_cast<const AcGeCircArc2d&>(a).center();
  const AcGePoint2d cb = static_cast<const AcGeCircArc2d&>(b).center();
  return ca.distanceTo(cb) <= m_ElementalFuzz;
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
  const DivisionEntryQueue& entries = element.DivisionEntries();
  std::vector<DivisionPoint> nearest;
  element.DivisionIndex().query(bgi::nearest(ToEnginePoint(q), 1), std::back_inserter(nearest));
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


// Sorts the list by box area and gathers the traits of its elements, point
// and invalid elements skipped, band by band: a band begins with the element
// of smallest area not yet placed and holds every following element whose
// plain area is at most 1.2 times that first area; bandEnds receives the
// number of traits gathered by the end of each band that has any, and
// eachEntry sees every element that got an entry, in order, once its traits
// are gathered. 700 for an empty list (after the warning "Error 35-76").
template <class EachEntry>
int CollectBandTraits(CKvlElementList& list, TraitQueue& traits, std::vector<std::size_t>& bandEnds,
                      ElementEntryQueue& entries, EachEntry eachEntry) {
  if (list.empty()) {
    EngineWarning(L"Error 35-76");
    return kStatusFailed;
  }
  if (list.size() >= 2) SortElementsByBoxArea(list);
  std::size_t bandStart = traits.size();
  double limit = PlainBoxArea(list.front()) * 1.2;
  for (auto it = list.begin(); it != list.end(); ++it) {
    CKvlElement* element = *it;
    if (element->m_Type == kPointElement || element->m_IsInvalid) continue;
    const double area = PlainBoxArea(element);
    if (limit < area) {
      // The element opens the next band.
      if (traits.size() > bandStart) bandEnds.push_back(traits.size());
      bandStart = traits.size();
      limit = area * 1.2;
    }
    entries.push_back(ElementEntry(it, boost::any()));
    CollectElementTraits(10.0, 6.0, it, traits, entries.size() - 1);
    eachEntry(element);
  }
  if (traits.size() > bandStart) {
    bandEnds.push_back(traits.size());
  } else {
    TraceDebug("\nError!");
  }
  return kStatusOk;
}

// Unites, for each point whose set is still held, the sets of every point
// within m_ElementalFuzz of it into its own and lets the others go; the
// points are back in world coordinates afterwards. `sets` tells whether
// point i holds a set (Held) and moves the set of j into that of i (Unite).
template <class Sets>
int MergeNearPoints(GridPointVector& points, Sets& sets) {
  if (points.size() < 2) return kStatusOk;
  PointGrid grid(points);
  const int status = grid.BuildStatus();
  if (status == kStatusOk) {
    GridHits hits;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (sets.Held(i) && FindNearRecord(grid, i, m_ElementalFuzz, hits) > 1) {
        for (GridPoint* hit : hits) {
          const auto j = static_cast<std::size_t>(hit - points.data());
          if (j != i) sets.Unite(i, j);
        }
      }
      PollCancel();
    }
  }
  PointGrid::ShiftToWorld(points, GetThreadOrigin());
  // A grid that could not be built merged nothing.
  return status == kStatusOk ? kStatusOk : kStatusFailed;
}

// What the stage knows of each entry's element from the start, so that no
// pair asks the curve again: its end points, its parameter bounds and
// whether it is closed.
struct EntryFacts {
  CKvlElement* element = nullptr;
  EngineBox box;  // the traits' envelope (the element's box after the collection)
  AcGePoint2d start, end;
  double lower = 0.0, upper = 0.0;
  ElementType type = kEmptyElement;
  bool hasEnds = false;
  bool closed = false;
};

EntryFacts FactsOf(CKvlElement* element) {
  EntryFacts facts;
  facts.element = element;
  facts.box = element->m_Box;
  facts.type = element->m_Type;
  facts.hasEnds = element->GetEndPoints(facts.start, facts.end) == kStatusOk;
  const AcGeInterval interval = element->GetInterval();
  facts.lower = interval.lowerBound();
  facts.upper = interval.upperBound();
  facts.closed = element->IsClosed();
  return facts;
}

// A crossing of two elements: the point (on the first) and the entries of
// the elements through it; emptied when it merges into another crossing.
struct StageCrossing {
  AcGePoint2d point;
  boost::container::small_vector<std::uint32_t, 2> through;
};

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
  ElementEntryQueue entries;
  // The traits of every band in one tree: a query meets each trait once,
  // however many bands there are.
  TraitTree tree;
  // The id of each entry's element, in one array for the ordering of hits.
  std::vector<std::int32_t> entryIds;
  std::vector<EntryFacts> facts;
  std::vector<StageCrossing> crossings;
  // The parameters at which an entry's element crosses another, so that the
  // split keeps them where a near neighbour would displace them.
  std::vector<std::pair<std::uint32_t, double>> crossingParams;
  // The tracks of lines that lie on one another, as a union-find forest over
  // the entries (empty while no two such lines were met).
  std::vector<std::size_t> trackParent;
  TraitHitLess hitOrder;
  // Scratch containers, reused from one query or pair to the next.
  TraitHitSet hits;
  // A query's traits before they enter `hits` in one sorted insertion: one
  // by one, a query that meets the traits of many elements would move the
  // set's array for each of them.
  std::vector<ElementTrait> found;
  std::vector<double> on1, on2;
  // The traits of every entry, entry by entry: entry k's are traits
  // [traitStart[k], traitStart[k + 1]). While every curve of the list is a
  // line, an arc or a circle, traitSlack[k] bounds how far entry k's curve
  // lies from its traits (exactly known for these kinds) and slackAll is the
  // largest of them; a curve of another kind clears circularOnly.
  TraitQueue traits;
  std::vector<std::size_t> traitStart;
  std::vector<double> traitSlack;
  double slackAll = 0.0;
  bool circularOnly = true;
  // The entry whose partners last took each entry's trait.
  std::vector<std::size_t> takenBy;

  CKvlElement* ElementOf(std::size_t entry) const { return facts[entry].element; }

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

// Every element whose traits meet the box into the set (one hit per
// element).
void QueryTree(StageState& state, const EngineBox& box) {
  state.hits.clear();
  state.found.clear();
  QueryTraits(state.tree, box, [&state](const ElementTrait& trait) { state.found.push_back(trait); });
  state.hits.insert(state.found.begin(), state.found.end());
}

// True for a parameter inside the element as CKvlElement::IsInnerParam has
// it: every parameter of a closed element, else one more than the parameter
// tolerance inside both bounds.
bool IsInner(const EntryFacts& facts, const CKvlElement& element, double t) {
  return facts.closed || (facts.lower + element.m_ParamTol < t && facts.upper - element.m_ParamTol > t);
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

bool OnOneTrack(const EntryFacts& a, const EntryFacts& b) {
  const AcGeVector2d da = a.end - a.start, db = b.end - b.start;
  const double la = da.length(), lb = db.length();
  if (!(la > 0.0) || !(lb > 0.0)) return false;
  const double reach = kTrackReach * m_ElementalFuzz;
  auto off = [](const AcGePoint2d& o, const AcGeVector2d& d, double l, const AcGePoint2d& p) {
    return std::fabs(d.crossProduct(p - o)) / l;
  };
  if (!(off(a.start, da, la, b.start) <= reach && off(a.start, da, la, b.end) <= reach &&
        off(b.start, db, lb, a.start) <= reach && off(b.start, db, lb, a.end) <= reach))
    return false;
  // A shared stretch longer than the split keeps apart; lines that only
  // meet end to end stay as they are.
  const AcGeVector2d u = da / la;
  const double s0 = u.dotProduct(b.start - a.start), s1 = u.dotProduct(b.end - a.start);
  const double shared = std::min(la, std::max(s0, s1)) - std::max(0.0, std::min(s0, s1));
  return shared > kParamTolShare * m_ElementalFuzz;
}

// Gives the piece from p to q of a line from a to b that stands for a
// spline the span between the spline's points nearest p and q.
void TakeSpanAlongLine(const SplineSpan& span, const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& p,
                       const AcGePoint2d& q, CKvlElement& piece) {
  const AcGeVector2d ab = b - a;
  const double squared = ab.lengthSqrd();
  auto param = [&](const AcGePoint2d& x) {
    const double share = squared > 0.0 ? std::min(1.0, std::max(0.0, ab.dotProduct(x - a) / squared)) : 0.0;
    return span.ParamNear(x, share, span.from, span.to);
  };
  piece.SetSplineSpan(span.curve, param(p), param(q));
}

// Cuts the stretch that the lines of one track cover at every end and split
// point of its lines (points closer along the track than the split keeps
// apart are one, an end taking the place of a split point), appends the
// pieces and destroys the lines. A piece that only lines standing for
// splines cover stands for the spline of the first of them; one that a
// drawn line covers is that line.
void SplitTrack(StageState& state, const std::vector<std::size_t>& members) {
  const double spacing = kParamTolShare * m_ElementalFuzz;
  std::size_t longest = members.front();
  for (std::size_t k : members)
    if (state.ElementOf(k)->m_Length > state.ElementOf(longest)->m_Length) longest = k;
  const AcGePoint2d origin = state.facts[longest].start;
  const AcGeVector2d along = (state.facts[longest].end - origin).normal();
  struct Mark {
    double s;
    AcGePoint2d point;
    bool end;
  };
  std::vector<Mark> marks;
  std::vector<std::pair<double, double>> spans;
  for (std::size_t k : members) {
    CKvlElement* line = state.ElementOf(k);
    const AcGePoint2d a = state.facts[k].start, b = state.facts[k].end;
    const double sa = along.dotProduct(a - origin), sb = along.dotProduct(b - origin);
    marks.push_back({sa, a, true});
    marks.push_back({sb, b, true});
    spans.emplace_back(std::min(sa, sb), std::max(sa, sb));
    for (double param : line->SplitParams()) {
      const AcGePoint2d p = line->GetPointAtParam(param);
      marks.push_back({along.dotProduct(p - origin), p, false});
    }
    line->ClearSplitParams();
  }
  std::sort(marks.begin(), marks.end(), [](const Mark& x, const Mark& y) { return x.s < y.s; });
  std::vector<double> from;       // where each cut begins along the track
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
  std::vector<int> cover(cuts.size() + 1, 0), splineCover(cuts.size() + 1, 0);
  std::vector<std::size_t> splineLines;  // the members' indexes
  for (std::size_t m = 0; m < members.size(); ++m) {
    ++cover[cutAt(spans[m].first)];
    --cover[cutAt(spans[m].second)];
    if (!state.ElementOf(members[m])->GetSplineSpan()) continue;
    splineLines.push_back(m);
    ++splineCover[cutAt(spans[m].first)];
    --splineCover[cutAt(spans[m].second)];
  }
  int covering = 0, splineCovering = 0;
  for (std::size_t g = 0; g + 1 < cuts.size(); ++g) {
    covering += cover[g];
    splineCovering += splineCover[g];
    if (covering == 0) continue;
    auto piece = std::make_unique<CKvlElement>(std::vector<AcGePoint2d>{cuts[g], cuts[g + 1]});
    const double middle = 0.5 * (from[g] + from[g + 1]);
    for (std::size_t m : splineLines) {
      if (splineCovering < covering) break;  // a drawn line covers the piece
      if (!(spans[m].first <= middle && middle <= spans[m].second)) continue;
      const EntryFacts& line = state.facts[members[m]];
      TakeSpanAlongLine(*state.ElementOf(members[m])->GetSplineSpan(), line.start, line.end, cuts[g], cuts[g + 1],
                        *piece);
      break;
    }
    AppendElement(state.pieces, std::move(piece));
  }
  for (std::size_t k : members) {
    const CKvlElementList::iterator position = boost::get<0>(state.entries[k]);
    CKvlElement* line = *position;
    state.list.erase(position);
    delete line;
  }
}

// The three tests of one pair of elements, in this order: where they cross,
// where a closed one nearly meets the other, and where an end of one lies
// near the other; two lines on one track join it instead.
void ExaminePair(StageState& state, std::size_t firstEntry, std::size_t secondEntry) {
  CKvlElement* e1 = state.ElementOf(firstEntry);
  CKvlElement* e2 = state.ElementOf(secondEntry);
  const EntryFacts& f1 = state.facts[firstEntry];
  const EntryFacts& f2 = state.facts[secondEntry];
  if (f1.type == kLineElement && f2.type == kLineElement && OnOneTrack(f1, f2)) {
    state.JoinTracks(firstEntry, secondEntry);
    return;
  }
  // Crossings away from the ends of open elements.
  std::vector<double>& on1 = state.on1;
  std::vector<double>& on2 = state.on2;
  on1.clear();
  on2.clear();
  const bool met = e1->IntersectWith(*e2, on1, on2);
  if (met && on1.size() == on2.size()) {
    for (std::size_t k = 0; k < on1.size(); ++k) {
      const double t1 = on1[k], t2 = on2[k];
      if (!IsInner(f1, *e1, t1) || !IsInner(f2, *e2, t2)) continue;
      Record(e1, t1);
      Record(e2, t2);
      state.crossingParams.emplace_back(static_cast<std::uint32_t>(firstEntry), t1);
      state.crossingParams.emplace_back(static_cast<std::uint32_t>(secondEntry), t2);
      StageCrossing crossing;
      crossing.point = e1->GetPointAtParam(t1);
      crossing.through.push_back(static_cast<std::uint32_t>(firstEntry));
      crossing.through.push_back(static_cast<std::uint32_t>(secondEntry));
      state.crossings.push_back(crossing);
    }
  }
  // Near misses of closed elements.
  if (!met && (f1.closed || f2.closed) && e1->m_pCurve && e2->m_pCurve && !SameCentre(*e1->m_pCurve, *e2->m_pCurve)) {
    AcGePoint2d onSecond;
    const AcGePoint2d onFirst = e1->m_pCurve->closestPointTo(*e2->m_pCurve, onSecond, AcGeContext::gTol);
    if (onFirst.distanceTo(onSecond) <= m_MainFuzz) {
      double t = 0.0;
      if (e1->GetParamAtPoint(onFirst, t)) Record(e1, t);
      if (e2->GetParamAtPoint(onSecond, t)) Record(e2, t);
    }
  }
  // Ends of one near the other.
  if (!f1.closed && f1.hasEnds) {
    RecordWhenNear(e2, f1.start);
    RecordWhenNear(e2, f1.end);
  }
  if (!f2.closed && f2.hasEnds) {
    RecordWhenNear(e1, f2.start);
    RecordWhenNear(e1, f2.end);
  }
}

// Point elements on or near curves.
void PointsOnCurves(StageState& state) {
  for (CKvlElement* point : state.points) {
    const AcGePoint2d p = *point->m_pPoint;
    QueryTree(state, PointBox(p, m_MainFuzz));
    for (const ElementTrait& hit : state.hits) RecordWhenNear(state.ElementOf(hit.entry), p);
    PollCancel();
  }
}

// How far an element's curve may lie from its traits: 0 for a line, whose
// trait is its segment, and for an arc or a circle, whose curve lies inside
// its boxes; -1 for the other kinds, whose distance from their traits is not
// known.
double TraitSlack(const CKvlElement& element) {
  if (element.m_Type == kLineElement) return 0.0;
  if ((element.m_Type != kArcElement && element.m_Type != kCircleElement) || !element.m_pCurve ||
      !element.m_pCurve->isKindOf(AcGe::kCircArc2d))
    return -1.0;
  return 0.0;
}

// Notes where each entry's traits stand and how far its curve may lie from
// them (see StageState).
void NoteTraitSlack(StageState& state) {
  const TraitQueue& traits = state.traits;
  state.traitStart.assign(state.entries.size() + 1, traits.size());
  for (std::size_t k = traits.size(); k-- > 0;) state.traitStart[traits[k].entry] = k;
  for (std::size_t e = state.entries.size(); e-- > 0;)
    state.traitStart[e] = std::min(state.traitStart[e], state.traitStart[e + 1]);
  state.traitSlack.assign(state.entries.size(), 0.0);
  for (std::size_t e = 0; e < state.entries.size() && state.circularOnly; ++e) {
    const double slack = TraitSlack(*state.ElementOf(e));
    if (slack < 0.0) state.circularOnly = false;
    state.traitSlack[e] = slack;
    state.slackAll = std::max(state.slackAll, slack);
  }
}

// The traits of the entries after `own` that come within the main tolerance
// of own's curve, into state.found, with `selfHit` set when own's own traits
// were met. An arc's or a circle's box holds much that lies nowhere near it
// (all the larger rings about the same centre pass through its corners): its
// traits ask one by one, each with its box grown by the tolerance and by how
// far the two curves may lie from their traits, so that only the neighbours
// of its curve answer. Other elements ask with their box grown by the
// tolerance.
void FindPartners(StageState& state, std::size_t own, bool& selfHit) {
  state.found.clear();
  selfHit = false;
  // One trait per partner: the first met.
  std::vector<std::size_t>& takenBy = state.takenBy;
  if (takenBy.size() != state.entries.size()) takenBy.assign(state.entries.size(), state.entries.size());
  const auto take = [&](const ElementTrait& hit) {
    if (hit.entry == own) {
      selfHit = true;
    } else if (hit.entry > own && takenBy[hit.entry] != own) {
      takenBy[hit.entry] = own;
      state.found.push_back(hit);
    }
  };
  const std::size_t from = state.traitStart[own], to = state.traitStart[own + 1];
  if (!state.circularOnly || to - from < 2) {
    QueryTraits(state.tree, GrowBox(state.facts[own].box, m_MainFuzz), take);
    return;
  }
  const double grow = m_MainFuzz + state.traitSlack[own] + state.slackAll;
  for (std::size_t k = from; k < to; ++k) {
    QueryTraits(state.tree, GrowBox(state.traits[k].Envelope(), grow), take);
  }
}

// Every pair of elements whose traits meet, examined once, by the element
// that comes first in the order of box areas (the entries' order): each
// element queries the tree with its box and pairs with the elements after
// it, so that a large element is found through its short traits by the small
// ones before it rather than through its whole box. Which element examines a
// pair does not depend on the order in which the elements take their turn,
// so they take it in the tree's own order, where neighbours follow each other
// and the queries walk the same few branches.
void ExamineAllPairs(StageState& state) {
  std::vector<char> done(state.entries.size(), 0);
  for (const ElementTrait& trait : state.tree) {
    const std::size_t own = trait.entry;
    if (done[own]) continue;
    done[own] = 1;
    TraitHitSet& hits = state.hits;
    hits.clear();
    bool selfHit = false;
    FindPartners(state, own, selfHit);
    hits.insert(state.found.begin(), state.found.end());
    if (!selfHit) EngineWarning(L"Critical Error #3367");
    for (const ElementTrait& hit : hits) ExaminePair(state, own, hit.entry);
    PollCancel();
  }
}

// The crossings merged, then the curves that pass near a crossing of two
// others.
void CrossingsNearThirdElements(StageState& state) {
  std::vector<StageCrossing>& crossings = state.crossings;
  GridPointVector points;
  points.reserve(crossings.size());
  for (const StageCrossing& crossing : crossings) points.emplace_back(crossing.point, boost::any());
  struct Sets {
    std::vector<StageCrossing>& crossings;
    bool Held(std::size_t i) const { return !crossings[i].through.empty(); }
    void Unite(std::size_t i, std::size_t j) {
      auto& into = crossings[i].through;
      for (std::uint32_t entry : crossings[j].through)
        if (std::find(into.begin(), into.end(), entry) == into.end()) into.push_back(entry);
      crossings[j].through.clear();
    }
  } sets{crossings};
  MergeNearPoints(points, sets);
  for (const StageCrossing& crossing : crossings) {
    if (crossing.through.empty()) continue;
    QueryTree(state, PointBox(crossing.point, m_MainFuzz));
    for (const ElementTrait& hit : state.hits) {
      const auto entry = static_cast<std::uint32_t>(hit.entry);
      if (std::find(crossing.through.begin(), crossing.through.end(), entry) == crossing.through.end())
        RecordWhenNear(state.ElementOf(entry), crossing.point);
    }
    PollCancel();
  }
}

// Replaces every element that has split parameters by its pieces.
void SplitElements(StageState& state) {
  std::sort(state.crossingParams.begin(), state.crossingParams.end());
  // The lines of each track, by the track's first entry.
  std::map<std::size_t, std::vector<std::size_t>> tracks;
  for (std::size_t k = 0; k < state.trackParent.size(); ++k) tracks[state.TrackOf(k)].push_back(k);
  std::vector<double> preferred;
  auto crossing = state.crossingParams.begin();
  // Every element with split parameters has an entry, and the entries are in
  // list order: the split runs over them. A track is cut where its first line
  // stands.
  for (std::size_t k = 0; k < state.entries.size(); ++k) {
    preferred.clear();
    for (; crossing != state.crossingParams.end() && crossing->first == k; ++crossing)
      preferred.push_back(crossing->second);
    if (!state.trackParent.empty()) {
      const auto track = tracks.find(state.TrackOf(k));
      if (track->second.size() > 1) {
        if (track->first == k) SplitTrack(state, track->second);
        continue;
      }
    }
    const CKvlElementList::iterator position = boost::get<0>(state.entries[k]);
    CKvlElement* element = *position;
    if (element->SplitAtCollectedParams(state.pieces, &preferred) == kStatusOk) {
      state.list.erase(position);
      delete element;
    }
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
      std::unique_ptr<CKvlElement> chord(new CKvlElement(std::vector<AcGePoint2d>{a, b}));
      chord->CopySplineSpan(*arc);
      *it = chord.release();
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
    if (element.DivisionEntries().empty()) {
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
  TraitQueue traits;
  std::vector<std::size_t> bandEnds;
  if (CollectBandTraits(list, traits, bandEnds, entries, [](CKvlElement*) {}) != kStatusOk) return kStatusFailed;
  std::size_t from = 0;
  for (std::size_t end : bandEnds) {
    trees.emplace_back(traits.begin() + from, traits.begin() + end);
    from = end;
  }
  return kStatusOk;
}

int MergeIntersectionPoints(GridPointVector& points) {
  struct Sets {
    GridPointVector& points;
    bool Held(std::size_t i) const {
      const ElementGroup* own = boost::any_cast<ElementGroup>(&points[i].payload);
      return own != nullptr && !own->empty();
    }
    void Unite(std::size_t i, std::size_t j) {
      if (const ElementGroup* other = boost::any_cast<ElementGroup>(&points[j].payload)) {
        boost::any_cast<ElementGroup&>(points[i].payload).insert(other->begin(), other->end());
        points[j].payload = boost::any();
      }
    }
  } sets{points};
  return MergeNearPoints(points, sets);
}

int SplitElementsAtIntersections(CKvlElementList& list) {
  StageState state(list);
  MoveElementsOfType(list, kPointElement, state.points);
  if (list.empty()) {
    list.splice(list.end(), state.points);
    return kStatusFailed;
  }
  {
    TraitQueue traits;
    std::vector<std::size_t> bandEnds;
    auto facts = [&state](CKvlElement* element) {
      state.facts.push_back(FactsOf(element));
      state.entryIds.push_back(element->m_Id);
    };
    if (CollectBandTraits(list, traits, bandEnds, state.entries, facts) != kStatusOk) {
      // Nothing could be indexed: the list is left as it came, point
      // elements at its end.
      list.splice(list.end(), state.points);
      return kStatusFailed;
    }
    state.tree = TraitTree(traits.begin(), traits.end());
    state.traits.swap(traits);
    NoteTraitSlack(state);
  }
  RunPhase("points on curves", [&state] { PointsOnCurves(state); });
  RunPhase("pairs", [&state] { ExamineAllPairs(state); });
  RunPhase("crossings near third elements", [&state] { CrossingsNearThirdElements(state); });

  state.crossings.clear();
  state.tree.clear();
  SplitElements(state);
  if (!state.pieces.empty()) RemoveInvalidElements(state.pieces);
  list.splice(list.end(), state.pieces);
  list.splice(list.end(), state.points);
  return kStatusOk;
}
