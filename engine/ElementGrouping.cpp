// Boost.Geometry first, with the warning GCC 12 misreports in it quieted.
#include "engine/BoostGeometry.h"

#include "engine/ElementGrouping.h"

#include "engine/ElementPoints.h"
#include "engine/EngineFaults.h"
#include "engine/EngineServices.h"
#include "engine/Tolerances.h"

#include <algorithm>
#include <array>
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
constexpr double kPi = 3.14159265358979323846;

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

// The chain that an arc's or circle's box is the envelope of: n steps of
// its parameter range, each spanning at most m_DivCurveLength of the curve,
// on the circle enlarged by half the sagitta of one step.
struct ArcChain {
  const AcGeCircArc2d* arc = nullptr;
  AcGeCircArc2d enlarged;
  double n = 0.0, lower = 0.0, span = 0.0, halfSagitta = 0.0;
  long count = 0;
  bool circle = false;
  // The chain's k-th point (0 <= k <= count): an arc's ends are the
  // element's own end points; a circle's chain closes at its first point.
  AcGePoint2d Point(const CKvlElement* element, long k) const {
    if (circle && k == count) k = 0;
    if (!circle && k == 0) return element->GetStartPoint();
    if (!circle && k == count) return element->GetEndPoint();
    return enlarged.evalPoint(lower + span * k / n);
  }
};

ArcChain MakeArcChain(const CKvlElement* element, double minimum) {
  ArcChain chain;
  chain.arc = static_cast<const AcGeCircArc2d*>(element->m_pCurve);
  const double length = element->m_Length;
  const double r = chain.arc->radius();
  double n = std::ceil(length / m_DivCurveLength);
  if (!(n >= minimum)) n = minimum;
  if (!(n <= kMaxArcTraits)) n = kMaxArcTraits;
  const double step = length / n;
  const double s = r - std::sqrt(std::max(0.0, r * r - step * step / 4.0));
  chain.enlarged = *chain.arc;
  chain.enlarged.setRadius(r + s / 2.0);
  const AcGeInterval interval = element->GetInterval();
  chain.lower = interval.lowerBound();
  chain.span = interval.upperBound() - chain.lower;
  chain.n = n;
  chain.count = static_cast<long>(n);
  chain.halfSagitta = s / 2.0;
  chain.circle = element->m_Type == kCircleElement;
  return chain;
}

// The parameters of the arc's circle at which x or y is largest or smallest
// (the circle's points are c + u cos t + v sin t), each within one turn
// below `from`.
std::array<double, 4> TurnParams(const AcGeCircArc2d& arc, double from) {
  const AcGeVector2d u = arc.refVec();
  AcGeVector2d v = u.perpVector();
  if (arc.isClockWise()) v.negate();
  const double x = std::atan2(v.x, u.x), y = std::atan2(v.y, u.y);
  std::array<double, 4> turns = {x, x + kPi, y, y + kPi};
  for (double& t : turns) t -= 2.0 * kPi * std::ceil((t - from) / (2.0 * kPi));
  return turns;
}

// The envelope of the chain's points. The envelope's sides lie at chain
// points nearest to the parameters where the circle is widest, or at the
// chain's ends, so only those points are worked out: the result is the
// envelope of all of them, without the hundreds of points a long arc's
// chain has.
EngineBox ChainEnvelope(const CKvlElement* element, const ArcChain& chain) {
  EngineBox box(ToEnginePoint(chain.Point(element, 0)), ToEnginePoint(chain.Point(element, 0)));
  bg::expand(box, ToEnginePoint(chain.Point(element, chain.count)));
  if (!(chain.span > 0.0)) return box;
  const double upper = chain.lower + chain.span;
  for (double turn : TurnParams(chain.enlarged, chain.lower)) {
    for (double t = turn; t <= upper + 2.0 * kPi; t += 2.0 * kPi) {
      const double at = (t - chain.lower) / chain.span * chain.n;
      if (!std::isfinite(at)) continue;
      const long first = std::max(1L, static_cast<long>(std::floor(at)) - 1);
      const long last = std::min(chain.count - 1, static_cast<long>(std::ceil(at)) + 1);
      for (long k = first; k <= last; ++k) bg::expand(box, ToEnginePoint(chain.Point(element, k)));
    }
  }
  return box;
}

// The boxes of the arc's pieces, of at most an eighth of a turn each and cut
// where x or y turns, so that each piece's box is that of its two ends; each
// grown by the margin.
void AppendArcCover(const CKvlElement* element, const ArcChain& chain, TraitQueue& traits, std::size_t entry) {
  const double upper = chain.lower + chain.span;
  std::vector<double> cuts;
  const double pieces = std::min(kMaxArcTraits, std::max(1.0, std::ceil(chain.span / (kPi / 4.0))));
  for (long k = 0; k <= static_cast<long>(pieces); ++k) cuts.push_back(chain.lower + chain.span * k / pieces);
  for (double turn : TurnParams(*chain.arc, chain.lower))
    for (double t = turn; t < upper; t += 2.0 * kPi)
      if (t > chain.lower) cuts.push_back(t);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  const double margin = std::max(chain.halfSagitta, m_ElementalFuzz);
  auto pointAt = [&](std::size_t i) {
    if (!chain.circle && i == 0) return element->GetStartPoint();
    if (!chain.circle && i + 1 == cuts.size()) return element->GetEndPoint();
    return chain.arc->evalPoint(cuts[i]);
  };
  AcGePoint2d from = pointAt(0);
  for (std::size_t i = 1; i < cuts.size(); ++i) {
    const AcGePoint2d to = pointAt(i);
    EngineBox piece(ToEnginePoint(from), ToEnginePoint(from));
    bg::expand(piece, ToEnginePoint(to));
    traits.emplace_back(GrowBox(piece, margin), entry);
    from = to;
  }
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

namespace {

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

// The segments of a spline or elliptical-arc element: per pair of
// neighbouring division points their chord and the chord moved 1.4 times the
// curve's deviation towards the curve.
int CollectTraitsHelper(const CKvlElement* element, std::deque<EngineSegment>& segments) {
  const DivisionEntryQueue& entries = element->DivisionEntries();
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

}  // namespace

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
    case kCircleElement:
      if (element->m_pCurve) {
        const ArcChain chain =
            MakeArcChain(element, element->m_Type == kCircleElement ? circleMinimum : arcMinimum);
        element->m_Box = ChainEnvelope(element, chain);
        AppendArcCover(element, chain, traits, entry);
      }
      return kStatusOk;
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

EngineBox ElementTrait::Envelope() const {
  EngineBox envelope(piece.first, piece.first);
  bg::expand(envelope, piece.second);
  return envelope;
}

bool ElementTrait::Meets(const EngineBox& query) const {
  return isBox ? bg::intersects(Envelope(), query) : bg::intersects(piece, query);
}

bool TraitEqual::operator()(const ElementTrait& a, const ElementTrait& b) const {
  return a.entry == b.entry && a.isBox == b.isBox && bg::equals(a.piece.first, b.piece.first) &&
         bg::equals(a.piece.second, b.piece.second);
}

namespace {

// Adds the point elements strictly inside the box to the group and takes them
// out of the tree. 100.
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

}  // namespace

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
    auto& range = traitRange[traits[t].entry];
    if (range.first == range.second) range.first = t;
    range.second = t + 1;
  }
  std::vector<EntryBox> boxes;
  for (std::size_t k = 0; k < entries.size(); ++k)
    if (traitRange[k].first != traitRange[k].second) boxes.emplace_back((*boost::get<0>(entries[k]))->m_Box, k);
  bgi::rtree<EntryBox, bgi::quadratic<16, 4>> tree(boxes.begin(), boxes.end());
  auto meets = [&traits, &traitRange](std::size_t entry, const EngineBox& box) {
    for (std::size_t t = traitRange[entry].first; t < traitRange[entry].second; ++t)
      if (traits[t].Meets(box)) return true;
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
