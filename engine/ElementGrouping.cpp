// Removing values from an R*-tree reinserts the rest through a heap that GCC
// 12 takes for uninitialised (a false report inside Boost.Geometry).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "ElementGrouping.h"

#include "ElementPoints.h"
#include "EngineFaults.h"
#include "EngineServices.h"
#include "Tolerances.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

// The most segments one arc or circle gets: a tolerance that is tiny against
// the curve covers it in this many longer segments instead of exhausting
// memory.
constexpr double kMaxArcTraits = 1 << 16;

double Width(const EngineBox& box) { return box.max_corner().get<0>() - box.min_corner().get<0>(); }
double Height(const EngineBox& box) { return box.max_corner().get<1>() - box.min_corner().get<1>(); }

double AreaKey(double area) {
  if (area < 0.0) {
    TraceDebug("\nArea Error");
    area = -area;
  }
  return std::isnan(area) ? std::numeric_limits<double>::infinity() : area;
}

EnginePoint Shifted(const AcGePoint2d& p, const AcGeVector2d& d) { return EnginePoint(p.x + d.x, p.y + d.y); }

// The chord a-b and the chord moved 1.4 times the deviation of the curve
// point m from it.
void AppendBracket(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& m,
                   std::deque<EngineSegment>& segments) {
  const AcGePoint2d c = AcGeLineSeg2d(a, b).closestPointTo(m, AcGeContext::gTol);
  const AcGeVector2d d = (m - c) * 1.4;
  segments.emplace_back(ToEnginePoint(a), ToEnginePoint(b));
  segments.emplace_back(Shifted(a, d), Shifted(b, d));
}

// The chords of an arc or circle: n steps of its parameter range on the circle
// enlarged by half the sagitta of one step, so that every chord crosses the
// curve. An arc's chain starts and ends at the element's own end points; a
// circle's closes at its first point.
void ArcSegments(const CKvlElement* element, double minimum, std::deque<EngineSegment>& segments) {
  const AcGeCircArc2d* arc = static_cast<const AcGeCircArc2d*>(element->m_pCurve);
  const double length = element->m_Length;
  const double r = arc->radius();
  double n = std::ceil(length / m_DivCurveLength);
  if (!(n >= minimum)) n = minimum;
  if (!(n <= kMaxArcTraits)) n = kMaxArcTraits;
  const double step = length / n;
  const double s = r - std::sqrt(std::max(0.0, r * r - step * step / 4.0));
  AcGeCircArc2d enlarged(*arc);
  enlarged.setRadius(r + s / 2.0);
  const AcGeInterval interval = element->GetInterval();
  const double lower = interval.lowerBound();
  const double span = interval.upperBound() - lower;
  const long count = static_cast<long>(n);
  const bool circle = element->m_Type == kCircleElement;
  std::vector<AcGePoint2d> points;
  points.reserve(count + 1);
  for (long k = 0; k <= count; ++k) points.push_back(enlarged.evalPoint(lower + span * k / n));
  if (circle) {
    points.back() = points.front();
  } else {
    points.front() = element->GetStartPoint();
    points.back() = element->GetEndPoint();
  }
  for (size_t k = 0; k + 1 < points.size(); ++k)
    segments.emplace_back(ToEnginePoint(points[k]), ToEnginePoint(points[k + 1]));
}

}  // namespace

double GrownBoxArea(const CKvlElement* element) {
  const double grow = 2.0 * m_ElementalFuzz;
  return AreaKey((Width(element->m_Box) + grow) * (Height(element->m_Box) + grow));
}

double PlainBoxArea(const CKvlElement* element) {
  return AreaKey(Width(element->m_Box) * Height(element->m_Box));
}

bool BoxAreaLess(const CKvlElement* a, const CKvlElement* b) { return GrownBoxArea(a) < GrownBoxArea(b); }

void SortElementsByBoxArea(CKvlElementList& list) {
  // The keys are worked out once and sorted in one array (stable, as the
  // list's own merge sort would be); the cells are then relinked in that
  // order, so every element keeps its list position.
  std::vector<std::pair<double, CKvlElementList::iterator>> keyed;
  keyed.reserve(list.size());
  for (auto it = list.begin(); it != list.end(); ++it) keyed.emplace_back(GrownBoxArea(*it), it);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& entry : keyed) list.splice(list.end(), list, entry.second);
}

EngineBox GrowBox(const EngineBox& box, double d) {
  return EngineBox(EnginePoint(box.min_corner().get<0>() - d, box.min_corner().get<1>() - d),
                   EnginePoint(box.max_corner().get<0>() + d, box.max_corner().get<1>() + d));
}

void UpdateBoxFromTraits(const std::deque<EngineSegment>& segments, CKvlElement* element) {
  if (segments.empty()) return;
  EngineBox box;
  bg::assign_inverse(box);
  for (const EngineSegment& s : segments) {
    bg::expand(box, s.first);
    bg::expand(box, s.second);
  }
  element->m_Box = box;
}

int CollectTraitsHelper(const CKvlElement* element, std::deque<EngineSegment>& segments) {
  const DivisionEntryQueue& entries = element->m_DivisionPoints;
  if (element->m_pCurve == nullptr) return kStatusOk;
  if (element->m_Type == kSplineElement) {
    // A fine tolerance gives a spline up to 2^20 division points, each
    // evaluated here twice: the walks poll the cancel every few thousand.
    constexpr std::size_t kPointsPerPoll = 4096;
    LinkedPointList points;
    for (const DivisionEntry& entry : entries) {
      if (points.size() % kPointsPerPoll == kPointsPerPoll - 1) PollCancel();
      points.emplace_back(element->m_pCurve->evalPoint(entry.first), boost::any(entry.first));
    }
    ThinPointList(points, 0.7 * m_MainFuzz);
    std::size_t walked = 0;
    for (auto a = points.begin(); a != points.end() && std::next(a) != points.end(); ++a) {
      if (++walked % kPointsPerPoll == 0) PollCancel();
      const auto b = std::next(a);
      const double mid = (boost::any_cast<double>(a->second) + boost::any_cast<double>(b->second)) / 2.0;
      AppendBracket(a->first, b->first, element->m_pCurve->evalPoint(mid), segments);
    }
    return kStatusOk;
  }
  for (size_t k = 0; k + 1 < entries.size(); ++k) {
    const DivisionPoint* a = CKvlElement::DivisionRecord(entries[k]);
    const DivisionPoint* b = CKvlElement::DivisionRecord(entries[k + 1]);
    if (a == nullptr || b == nullptr) {
      TraceDebug("\nEmpty!");
      continue;
    }
    const double mid = (entries[k].first + entries[k + 1].first) / 2.0;
    AppendBracket(ToGePoint(a->first), ToGePoint(b->first), element->m_pCurve->evalPoint(mid), segments);
  }
  return kStatusOk;
}

int CollectElementTraits(const double& circleMinimum, const double& arcMinimum,
                         CKvlElementList::iterator position, TraitQueue& traits, std::size_t entry) {
  CKvlElement* element = *position;
  if (element->m_Type == kLineElement) {
    // A line is its own trait; its box is the envelope of its ends.
    AcGePoint2d a, b;
    if (element->GetEndPoints(a, b) == kStatusOk) {
      EngineBox box(ToEnginePoint(a), ToEnginePoint(a));
      bg::expand(box, ToEnginePoint(b));
      element->m_Box = box;
      traits.emplace_back(EngineSegment(ToEnginePoint(a), ToEnginePoint(b)), entry);
    }
    return kStatusOk;
  }
  std::deque<EngineSegment> segments;
  switch (element->m_Type) {
    case kArcElement:
      if (element->m_pCurve) ArcSegments(element, arcMinimum, segments);
      break;
    case kCircleElement:
      if (element->m_pCurve) ArcSegments(element, circleMinimum, segments);
      break;
    case kPointElement:
      EngineWarning(L"Error 32-46");
      return kStatusOk;
    default:
      CollectTraitsHelper(element, segments);
      break;
  }
  UpdateBoxFromTraits(segments, element);
  for (const EngineSegment& s : segments) traits.emplace_back(s, entry);
  return kStatusOk;
}

int CollectPointsInBox(PointTree& points, const PointLinks& links, const EngineBox& box, ElementGroup& group) {
  if (points.empty()) return kStatusOk;
  std::vector<LinkedPoint> hits;
  points.query(bgi::within(box), std::back_inserter(hits));
  for (const LinkedPoint& hit : hits) {
    const auto* position = boost::any_cast<CKvlElementList::iterator>(&links[hit.second]);
    if (position != nullptr) group.insert(*position);
  }
  points.remove(hits.begin(), hits.end());
  return kStatusOk;
}

int GroupElements(CKvlElementList& list, std::list<ElementGroup>& groups, std::list<LoopPolygon>& groupBoxes) {
  if (list.size() >= 2) SortElementsByBoxArea(list);

  // Point elements go into a point tree, the others give traits.
  PointLinks links;
  std::vector<LinkedPoint> linkedPoints;
  ElementEntryQueue entries;
  TraitQueue traits;
  for (auto it = list.begin(); it != list.end(); ++it) {
    CKvlElement* element = *it;
    if (element->m_IsInvalid) continue;
    if (element->m_Type == kPointElement) {
      links.push_back(boost::any(it));
      linkedPoints.emplace_back(ToEnginePoint(*element->m_pPoint), links.size() - 1);
      continue;
    }
    entries.push_back(ElementEntry(it, boost::any()));
    CollectElementTraits(8.0, 4.0, it, traits, entries.size() - 1);
  }
  PointTree points(linkedPoints.begin(), linkedPoints.end());
  if (traits.empty()) TraceDebug("\nError!");

  // The elements that have traits, by the box of their traits, and where
  // each one's traits stand in the queue (an element's traits are appended
  // together). An element joins a group when one of its traits meets the
  // grown group box; the tree of the element boxes finds the candidates, and
  // an element leaves it when it joins, so that no query meets it again.
  typedef std::pair<EngineBox, std::size_t> EntryBox;
  std::vector<std::pair<std::size_t, std::size_t>> traitRange(entries.size(), {0, 0});
  for (std::size_t t = 0; t < traits.size(); ++t) {
    auto& range = traitRange[traits[t].second];
    if (range.first == range.second) range.first = t;
    range.second = t + 1;
  }
  std::vector<EntryBox> boxes;
  for (std::size_t k = 0; k < entries.size(); ++k)
    if (traitRange[k].first != traitRange[k].second) boxes.emplace_back((*boost::get<0>(entries[k]))->m_Box, k);
  bgi::rtree<EntryBox, bgi::quadratic<16, 4>> tree(boxes.begin(), boxes.end());
  auto meets = [&traits, &traitRange](std::size_t entry, const EngineBox& box) {
    for (std::size_t t = traitRange[entry].first; t < traitRange[entry].second; ++t)
      if (bg::intersects(traits[t].first, box)) return true;
    return false;
  };

  std::vector<EntryBox> candidates, joined;
  for (ElementEntry& seed : entries) {
    if (tree.empty()) break;
    if (!boost::get<1>(seed).empty()) continue;
    ElementGroup group;
    EngineBox groupBox = (*boost::get<0>(seed))->m_Box;
    for (;;) {
      const EngineBox reach = GrowBox(groupBox, m_MainFuzz);
      candidates.clear();
      joined.clear();
      tree.query(bgi::intersects(reach), std::back_inserter(candidates));
      for (const EntryBox& candidate : candidates)
        if (meets(candidate.second, reach)) joined.push_back(candidate);
      if (joined.empty()) break;
      for (const EntryBox& member : joined) {
        ElementEntry& entry = entries[member.second];
        // The group box holds every element already in the group, so the
        // new members' boxes are all it has to take in.
        if (group.insert(boost::get<0>(entry)).second) bg::expand(groupBox, (*boost::get<0>(entry))->m_Box);
        boost::get<1>(entry) = true;
      }
      // Equal boxes (copies of one element) all meet each other, so the tree
      // finds each one's value only after looking at all of them: when many
      // join at once the rest make a new tree instead.
      if (4 * joined.size() >= tree.size()) {
        std::vector<EntryBox> rest;
        for (const EntryBox& value : tree)
          if (boost::get<1>(entries[value.second]).empty()) rest.push_back(value);
        tree = bgi::rtree<EntryBox, bgi::quadratic<16, 4>>(rest.begin(), rest.end());
      } else {
        tree.remove(joined.begin(), joined.end());
      }
      if (tree.empty()) break;
    }
    CollectPointsInBox(points, links, groupBox, group);
    LoopPolygon rectangle;
    bg::convert(groupBox, rectangle);
    groupBoxes.push_back(rectangle);
    groups.push_back(group);
  }

  if (!points.empty()) {
    ElementGroup leftover;
    for (const LinkedPoint& value : points) {
      const auto* position = boost::any_cast<CKvlElementList::iterator>(&links[value.second]);
      if (position != nullptr) leftover.insert(*position);
    }
    if (!leftover.empty()) groups.push_back(leftover);
  }
  return kStatusOk;
}
