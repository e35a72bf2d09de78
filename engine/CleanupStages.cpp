/*
 * Tidies a list of elements in place: duplicates go, tiny elements shrink to points, and curves
 * are cut where they cross or reach furthest left. RunCleanupStages fixes the order of the passes;
 * splitting nearly closed curves, moving closed ones and removing short ones stand outside that
 * sequence. The list owns its raw pointers, so dropping an element means deleting it and erasing
 * its node. The passes here that make new elements gather them apart, remove the invalid ones and
 * splice the rest onto the end. Near points are found through a PointGrid whose payloads index a
 * side vector, so marking comes first and deletion follows.
 */
#include "CleanupStages.h"

#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "EngineFaults.h"
#include "IntersectionStage.h"
#include "PointGrid.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

bool IsFinite(const AcGePoint2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// NaN stands for an element without a circular arc. A test of the form radius <= tolerance is
// false for it, so it never passes as a small arc.
double ArcRadius(const CKvlElement& element) {
  if (!element.m_pCurve || !element.m_pCurve->isKindOf(AcGe::kCircArc2d)) return std::nan("");
  return static_cast<const AcGeCircArc2d*>(element.m_pCurve)->radius();
}

// Point elements at the points, appended to out in order.
void AppendPointElements(const std::list<AcGePoint2d>& points, CKvlElementList& out) {
  for (const AcGePoint2d& p : points) AppendElement(out, std::unique_ptr<CKvlElement>(new CKvlElement(p)));
}

// The points of a curve element spaced for a collapse.
void SampleForCollapse(const CKvlElement& element, std::list<AcGePoint2d>& out) {
  element.SamplePointsBySpacing(0.5 * m_MainFuzz, out);
}

// The property of one point of the redundant-point pass.
struct RedundantPoint {
  // A list iterator stays valid while other nodes are erased or spliced, so it can name the
  // element until the marks are used.
  CKvlElementList::iterator position;
  unsigned char kind;
  bool marked;
};

// The five samples of a closed element for the duplicate test: start and four
// inner points at fifths of the interval (the end repeats the start).
std::vector<AcGePoint2d> DuplicateSamples(const CKvlElement& element) {
  std::list<AcGePoint2d> samples;
  element.SamplePointsByCount(5, samples);
  if (!samples.empty()) samples.pop_back();
  // Points that are not finite are left out, so the result may hold fewer than five, or none.
  // Callers have to go by its size.
  std::vector<AcGePoint2d> finite;
  for (const AcGePoint2d& p : samples)
    if (IsFinite(p)) finite.push_back(p);
  return finite;
}

// True when every sample lies on the element's curve within m_ElementalFuzz.
bool SamplesOnCurve(const std::vector<AcGePoint2d>& samples, const CKvlElement& element) {
  // Without this test an element whose samples were all dropped would match any curve.
  if (samples.empty() || !element.m_pCurve) return false;
  for (const AcGePoint2d& p : samples) {
    const AcGePoint2d q = element.m_pCurve->closestPointTo(p, AcGeContext::gTol);
    // The negated <= makes a NaN distance count as off the curve.
    if (!(p.distanceTo(q) <= m_ElementalFuzz)) return false;
  }
  return true;
}

// Compares corner by corner, so place and size must both agree; overlap is not enough. With d =
// 0.1, boxes from (0, 0) to (2, 2) and from (0, 0) to (2, 2.3) differ by 0.3 at the top and fail.
bool BoxesWithin(const EngineBox& a, const EngineBox& b, double d) {
  return std::fabs(a.min_corner().get<0>() - b.min_corner().get<0>()) <= d &&
         std::fabs(a.min_corner().get<1>() - b.min_corner().get<1>()) <= d &&
         std::fabs(a.max_corner().get<0>() - b.max_corner().get<0>()) <= d &&
         std::fabs(a.max_corner().get<1>() - b.max_corner().get<1>()) <= d;
}

// Keeps boxes with NaN or infinite corners out of the R-tree, which needs coordinates it can
// compare.
bool BoxIsFinite(const EngineBox& box) {
  return std::isfinite(box.min_corner().get<0>()) && std::isfinite(box.min_corner().get<1>()) &&
         std::isfinite(box.max_corner().get<0>()) && std::isfinite(box.max_corner().get<1>());
}

// Destroys the elements of the entries marked as duplicates (each entry has
// the element's `position` and its `duplicate` mark); their number.
template <class Entries>
int DestroyDuplicates(CKvlElementList& list, const Entries& entries) {
  int removed = 0;
  for (const auto& entry : entries) {
    if (!entry.duplicate) continue;
    delete *entry.position;
    // Erasing a std::list node leaves the other iterators valid, so the remaining entries still
    // reach their elements. A position may occur only once among the entries, or its element would
    // be deleted twice.
    list.erase(entry.position);
    ++removed;
  }
  return removed;
}

}  // namespace

// Duplicates go before the splitting, so that it gets one copy of coincident curves. The collapse
// runs again at the end because the splits can leave pieces small enough to shrink. No search for
// redundant points follows it, so points from the second collapse may lie close together.
int RunCleanupStages(CKvlElementList& list) {
  RemoveInvalidElements(list);
  RemoveDuplicateOpenElements(list);
  RemoveDuplicateClosedElements(list);
  CollapseSmallElements(list);
  RemoveRedundantPoints(list);
  FlattenShallowArcs(list);
  SplitElementsAtIntersections(list);
  SplitElementsAtLeftmostPoints(list);
  CollapseSmallElements(list);
  return kStatusOk;
}

// An empty result means the element is large enough to stay; otherwise the points are what may
// replace it. A point element yields its own point and so counts as collapsible. The status is
// kStatusOk either way.
int GetCollapsePoints(const CKvlElement& element, std::list<AcGePoint2d>& out) {
  out.clear();
  switch (element.m_Type) {
    case kArcElement: {
      if (!element.m_pCurve) break;
      const AcGePoint2d mid = element.GetMidPoint();
      if (element.m_Length <= m_SubFuzz || ArcRadius(element) <= m_SubFuzz) {
        out.push_back(mid);
        break;
      }
      boost::container::deque<AcGePoint2d> ends;
      if (element.GetEndPoints(ends) != kStatusOk || ends.size() < 2) break;
      // The middle is tested against an end because a nearly full arc has its ends close together
      // but its middle almost a diameter away. By symmetry the other end is equally far, so one
      // test is enough.
      if (mid.distanceTo(ends.front()) <= m_MainFuzz) out.insert(out.end(), {mid, ends.front(), ends.back()});
      break;
    }
    case kCircleElement: {
      if (!element.m_pCurve) break;
      const double r = ArcRadius(element);
      if (r <= m_ElementalFuzz) {
        out.push_back(element.GetCenter());
      } else if (std::sqrt(2.0) * r <= m_MainFuzz) {
        // Neighbouring quarter points of a circle are sqrt(2) * r apart. If m_MainFuzz were 0.01,
        // r = 0.007 would give 0.0099 and collapse, while r = 0.008 would give 0.0113 and stay.
        // The last sample repeats the first and is dropped.
        element.SamplePointsByCount(4, out);
        if (!out.empty()) out.pop_back();
      }
      break;
    }
    case kPointElement:
      if (element.m_pPoint) out.push_back(*element.m_pPoint);
      break;
    case kLineElement:
    case kSplineElement:
    case kEllipseElement: {
      if (!element.m_pCurve) break;
      // A closed curve turns back on itself and spans less than it runs, so only a fifth of its
      // length is compared. With m_MainFuzz at 0.01, a closed curve collapses up to length 0.05,
      // an open one up to 0.01.
      const bool closed = element.IsClosed();
      if (element.m_Length <= m_ElementalFuzz)
        out.push_back(element.GetMidPoint());
      else if ((closed ? 0.2 * element.m_Length : element.m_Length) <= m_MainFuzz)
        SampleForCollapse(element, out);
      break;
    }
    default:
      break;
  }
  return kStatusOk;
}

// Point elements collapse too: they are deleted, made anew at the end of the list and counted. New
// points wait in their own list until the loop is done; appended directly, they would be visited,
// collapsed and appended again without end. The result counts points before the invalid ones are
// removed, and leaves out closed curves that vanish.
int CollapseSmallElements(CKvlElementList& list) {
  OwnedElementList points;
  std::list<AcGePoint2d> collapse;
  int made = 0;
  for (auto it = list.begin(); it != list.end();) {
    GetCollapsePoints(**it, collapse);
    if (!collapse.empty()) {
      // A closed curve that small bounds nothing the run can tell apart from
      // a point: it goes without points. Its points would stand for a blob,
      // split the curves around it where they pass within the tolerance, and
      // lie in rows with the points of its neighbours (the quarter points of
      // small concentric circles) that the gap bridging would draw as lines.
      const CKvlElement& element = **it;
      const bool closed =
          element.m_Type == kCircleElement || (element.m_Type != kPointElement && element.m_pCurve && element.IsClosed());
      if (!closed) {
        AppendPointElements(collapse, *points);
        made += static_cast<int>(collapse.size());
      }
      delete *it;
      it = list.erase(it);
    } else {
      ++it;
    }
    PollCancel();
  }
  if (!points->empty()) {
    RemoveInvalidElements(*points);
    list.splice(list.end(), *points);
  }
  return made;
}

// Adds to out the curve ends and point elements that lie within the radius of an unmarked one
// belonging to another element. Circles take no part. If the grid cannot be built, out stays as it
// was.
void FindRedundantPoints(CKvlElementList& list, double radius, RedundantPointSet& out) {
  {
    // Puts the point elements behind the curves, so that curve ends are handled first and a point
    // beside one is the one to be marked.
    OwnedElementList moved;
    MoveElementsOfType(list, kPointElement, *moved);
    list.splice(list.end(), *moved);
  }
  std::vector<RedundantPoint> properties;
  GridPointVector points;
  auto add = [&](const AcGePoint2d& p, CKvlElementList::iterator position, unsigned char kind) {
    // A point that is not finite stands for nothing any other point could
    // be near; leaving it out keeps the grid usable for the rest.
    if (!IsFinite(p)) return;
    // The payload is the index the property is about to get, so it is read before the push_back.
    points.emplace_back(p, boost::any(properties.size()));
    properties.push_back({position, kind, false});
  };
  boost::container::deque<AcGePoint2d> ends;
  for (auto it = list.begin(); it != list.end(); ++it) {
    const CKvlElement* element = *it;
    if (element->m_Type == kPointElement) {
      if (element->m_pPoint) add(*element->m_pPoint, it, kPointElementKind);
    } else if (element->m_Type != kCircleElement) {
      if (element->GetEndPoints(ends) == kStatusOk && ends.size() >= 2) {
        add(ends.front(), it, kStartPointKind);
        add(ends.back(), it, kEndPointKind);
      }
    }
  }
  if (points.empty()) return;
  PointGrid grid(points);
  if (grid.BuildStatus() != kStatusOk) return;
  GridHits hits;
  for (size_t i = 0; i < points.size(); ++i) {
    RedundantPoint& own = properties[boost::any_cast<size_t>(points[i].payload)];
    // A marked point marks no others, so marks do not spread along a row. With radius 3 and
    // separate point elements at 0, 2 and 4, the first marks the second, the second is passed over
    // and the third stays.
    if (!own.marked) {
      FindNearRecord(grid, i, radius, hits);
      for (const GridPoint* hit : hits) {
        RedundantPoint& other = properties[boost::any_cast<size_t>(hit->payload)];
        // Both ends of a curve share its position, so a short or closed curve does not mark its
        // own ends.
        if (other.position != own.position) other.marked = true;
      }
    }
    PollCancel();
  }
  for (const RedundantPoint& property : properties)
    if (property.marked) out.insert(PositionKind(property.position, property.kind));
}

int RemoveRedundantPoints(CKvlElementList& list) {
  RedundantPointSet redundant;
  FindRedundantPoints(list, 3.0 * m_ElementalFuzz, redundant);
  for (const PositionKind& entry : redundant) {
    // Curve ends can be marked as well, but they belong to their curve and stay. A point element
    // has a single entry in the set, so no later entry refers to the erased node.
    if ((*entry.first)->m_Type == kPointElement) {
      delete *entry.first;
      list.erase(entry.first);
    }
    PollCancel();
  }
  return kStatusOk;
}

// Makes the leftmost point of an open curve an end of its pieces. True means out has received the
// pieces and the caller must drop the original; on false out is unchanged. Lines are not cut,
// since their leftmost point is already an end.
bool SplitAtLeftmostPoint(const CKvlElement& element, CKvlElementList& out) {
  if (!element.m_pCurve) return false;
  std::list<double> params;
  switch (element.m_Type) {
    case kArcElement: {
      const double r = ArcRadius(element);
      const AcGePoint2d c = element.GetCenter();
      // For centre (5, 0) and radius 2 this is (3, 0). An arc from 90 to 270 degrees passes
      // through it and is cut there; one from 0 to 90 degrees does not and stays whole.
      const AcGePoint2d leftmost(c.x - r, c.y);
      if (!element.m_pCurve->isOn(leftmost, g_ElementTol)) return false;
      const double t = element.m_pCurve->paramOf(leftmost, g_ElementTol);
      if (!element.IsInnerParam(t)) return false;
      params.push_back(t);
      break;
    }
    case kSplineElement:
    case kEllipseElement: {
      if (element.IsClosed() || element.DivisionIndex().empty()) return false;
      const EngineBox& box = element.m_Box;
      // The division point nearest to the left edge of the box stands in for the leftmost point,
      // so the cut is only as exact as the division. The index gives a position in
      // DivisionEntries, where the parameter is found.
      const EngineSegment leftEdge(EnginePoint(box.min_corner().get<0>(), box.min_corner().get<1>()),
                                   EnginePoint(box.min_corner().get<0>(), box.max_corner().get<1>()));
      std::vector<DivisionPoint> nearest;
      element.DivisionIndex().query(bgi::nearest(leftEdge, 1), std::back_inserter(nearest));
      if (nearest.empty() || nearest.front().second >= element.DivisionEntries().size()) return false;
      // Only a division point inside the element cuts it: one at an end
      // would make a piece of no length.
      const double t = element.DivisionEntries()[nearest.front().second].first;
      if (!element.IsInnerParam(t)) return false;
      params.push_back(t);
      break;
    }
    default:
      return false;
  }
  OwnedElementList pieces;
  if (element.SplitAtParams(params, *pieces) != kStatusOk) return false;
  out.splice(out.end(), *pieces);
  return true;
}

int SplitElementsAtLeftmostPoints(CKvlElementList& list) {
  OwnedElementList pieces;
  for (auto it = list.begin(); it != list.end();) {
    if (SplitAtLeftmostPoint(**it, *pieces)) {
      delete *it;
      it = list.erase(it);
    } else {
      ++it;
    }
    PollCancel();
  }
  if (!pieces->empty()) {
    RemoveInvalidElements(*pieces);
    list.splice(list.end(), *pieces);
  }
  return kStatusOk;
}

// Cuts an open curve whose ends lie within m_ElementalFuzz of each other, so that the two ends no
// longer belong to one element. The cut is at the middle parameter, 4 for an interval from 0 to 8.
// A curve that does not split into at least two pieces stays. Returns the number of curves cut,
// not of pieces.
int SplitNearlyClosedElements(CKvlElementList& list) {
  OwnedElementList pieces;
  int cut = 0;
  boost::container::deque<AcGePoint2d> ends;
  for (auto it = list.begin(); it != list.end();) {
    CKvlElement* element = *it;
    bool replaced = false;
    if (element->m_pCurve && element->m_Type != kCircleElement && !element->IsClosed() &&
        element->GetEndPoints(ends) == kStatusOk && ends.size() >= 2 &&
        ends.front().distanceTo(ends.back()) <= m_ElementalFuzz) {
      const AcGeInterval interval = element->GetInterval();
      std::list<double> params{0.5 * (interval.lowerBound() + interval.upperBound())};
      OwnedElementList halves;
      if (element->SplitAtParams(params, *halves) == kStatusOk && halves->size() >= 2) {
        pieces->splice(pieces->end(), *halves);
        delete element;
        it = list.erase(it);
        replaced = true;
        ++cut;
      }
    }
    if (!replaced) ++it;
    PollCancel();
  }
  if (!pieces->empty()) {
    RemoveInvalidElements(*pieces);
    list.splice(list.end(), *pieces);
  }
  return cut;
}

int MoveClosedElements(CKvlElementList& source, CKvlElementList& destination) {
  for (auto it = source.begin(); it != source.end();) {
    // Taken before the splice, because afterwards the iterator belongs to the destination and its
    // successor would no longer be in the source. The two lists must be different ones. Order is
    // kept.
    auto next = std::next(it);
    if ((*it)->IsClosed()) destination.splice(destination.end(), source, it);
    it = next;
  }
  return kStatusOk;
}

// Keeps the first of several open elements of one type whose five samples agree within
// m_ElementalFuzz in either direction, and returns how many were destroyed.
int RemoveDuplicateOpenElements(CKvlElementList& list) {
  // Five samples per open element with a curve: start, quarters, end.
  struct Copy {
    CKvlElementList::iterator position;
    std::vector<AcGePoint2d> samples;
    bool duplicate = false;
  };
  std::vector<Copy> copies;
  GridPointVector middles;
  std::list<AcGePoint2d> samples;
  for (auto it = list.begin(); it != list.end(); ++it) {
    const CKvlElement& element = **it;
    if (!element.m_pCurve || element.IsClosed()) continue;
    samples.clear();
    element.SamplePointsByCount(4, samples);
    if (samples.size() != 5) continue;
    std::vector<AcGePoint2d> points(samples.begin(), samples.end());
    if (!std::all_of(points.begin(), points.end(), IsFinite)) continue;
    // The middle sample is the same whichever way the curve runs, so one grid lookup finds
    // candidates in both directions. The payload is the index the copy gets just below.
    middles.emplace_back(points[2], boost::any(copies.size()));
    copies.push_back({it, std::move(points)});
  }
  if (copies.size() < 2) return 0;
  const auto sameSamples = [](const Copy& a, const Copy& b) {
    bool forward = true, backward = true;
    for (std::size_t k = 0; k < 5 && (forward || backward); ++k) {
      forward = forward && a.samples[k].distanceTo(b.samples[k]) <= m_ElementalFuzz;
      // For a curve run the other way, sample 0 is compared with sample 4, 1 with 3, and 2 with
      // itself.
      backward = backward && a.samples[k].distanceTo(b.samples[4 - k]) <= m_ElementalFuzz;
    }
    return forward || backward;
  };
  {
    PointGrid grid(middles);
    if (grid.BuildStatus() != kStatusOk) return 0;
    GridHits hits;
    for (std::size_t c = 0; c < copies.size(); ++c) {
      if (!copies[c].duplicate) {
        FindNearRecord(grid, c, m_ElementalFuzz, hits);
        for (const GridPoint* hit : hits) {
          const std::size_t other = boost::any_cast<std::size_t>(hit->payload);
          // Skips the element itself and earlier ones, so the copy that comes first in the list
          // survives.
          if (other <= c || copies[other].duplicate) continue;
          if ((*copies[other].position)->m_Type == (*copies[c].position)->m_Type && sameSamples(copies[c], copies[other]))
            copies[other].duplicate = true;
        }
      }
      PollCancel();
    }
  }
  return DestroyDuplicates(list, copies);
}

// Works in two passes: the first matches samples with samples, the second catches copies that
// start elsewhere on the same curve. If the grid fails, the second still runs. Returns the number
// destroyed.
int RemoveDuplicateClosedElements(CKvlElementList& list) {
  // One run of samples per closed element, in list order.
  struct Run {
    CKvlElementList::iterator position;
    std::vector<AcGePoint2d> samples;
    size_t first = 0;  // index of the run's first sample in the point vector
    bool duplicate = false;
  };
  std::vector<Run> runs;
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it)->IsClosed()) runs.push_back({it, DuplicateSamples(**it)});
  if (runs.empty()) return 0;

  GridPointVector points;
  for (size_t r = 0; r < runs.size(); ++r) {
    runs[r].first = points.size();
    for (const AcGePoint2d& p : runs[r].samples) points.emplace_back(p, boost::any(r));
  }
  if (!points.empty()) {
    PointGrid grid(points);
    if (grid.BuildStatus() == kStatusOk) {
      GridHits hits;
      // Pairs (run of another element, its sample) by element id.
      std::multimap<std::int32_t, size_t> pairs;
      for (size_t r = 0; r < runs.size(); ++r) {
        Run& run = runs[r];
        if (!run.duplicate) {
          for (size_t k = 0; k < run.samples.size(); ++k) {
            FindNearRecord(grid, run.first + k, m_ElementalFuzz, hits);
            for (const GridPoint* hit : hits) {
              const size_t other = boost::any_cast<size_t>(hit->payload);
              if (other != r) pairs.emplace((*runs[other].position)->m_Id, other);
            }
          }
          for (auto p = pairs.begin(); p != pairs.end();) {
            const auto range = pairs.equal_range(p->first);
            // Each hit added one pair, so another element with as many pairs as this run has
            // samples is taken for a copy: five hits for five samples, but not four. Only the
            // count matters, not the order of the samples. Grouping by id relies on the ids in the
            // list being distinct.
            if (static_cast<size_t>(std::distance(range.first, range.second)) == run.samples.size())
              runs[p->second].duplicate = true;
            p = range.second;
          }
          pairs.clear();
        }
        PollCancel();
      }
    }
  }

  // The same curve started at another point: its samples lie elsewhere on
  // the curve, so they match no sample of the first; its box and its points
  // still do.
  typedef std::pair<EngineBox, size_t> RunBox;
  std::vector<RunBox> boxes;
  for (size_t r = 0; r < runs.size(); ++r)
    if (!runs[r].duplicate && BoxIsFinite((*runs[r].position)->m_Box)) boxes.emplace_back((*runs[r].position)->m_Box, r);
  bgi::rtree<RunBox, bgi::quadratic<16, 4>> tree(boxes.begin(), boxes.end());
  std::vector<RunBox> hits;
  for (size_t r = 0; r < runs.size(); ++r) {
    Run& run = runs[r];
    const CKvlElement& element = **run.position;
    if (!run.duplicate && BoxIsFinite(element.m_Box)) {
      hits.clear();
      tree.query(bgi::intersects(GrowBox(element.m_Box, m_MainFuzz)), std::back_inserter(hits));
      for (const RunBox& hit : hits) {
        Run& other = runs[hit.second];
        // The tree was filled before this pass began marking, so it may still return runs marked
        // since. Two equal circles started at 0 and 30 degrees show what is caught here: their
        // samples lie 30 degrees apart or more, yet each set lies on the other circle.
        if (hit.second <= r || other.duplicate) continue;
        const CKvlElement& candidate = **other.position;
        // The boxes of curves come from their division points, which lie
        // within m_MainFuzz of the curve: they agree only that closely.
        if (BoxesWithin(element.m_Box, candidate.m_Box, m_MainFuzz) &&
            SamplesOnCurve(run.samples, candidate) && SamplesOnCurve(other.samples, element))
          other.duplicate = true;
      }
    }
    PollCancel();
  }

  return DestroyDuplicates(list, runs);
}

// Returns the number removed, which may be 0, but kStatusFailed for an empty list. Point elements
// are kept whatever their length, and an element whose length is NaN also stays, since the
// comparison is false.
int RemoveShortElements(CKvlElementList& list) {
  if (list.empty()) return kStatusFailed;
  int removed = 0;
  for (auto it = list.begin(); it != list.end();) {
    if ((*it)->m_Type != kPointElement && (*it)->m_Length <= m_ElementalFuzz) {
      delete *it;
      it = list.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}
