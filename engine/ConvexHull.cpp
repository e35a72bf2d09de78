// Boost.Geometry first, with the warning GCC 12 misreports in it quieted.
#include "engine/BoostGeometry.h"

#include "engine/ConvexHull.h"

#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/thread/lock_guard.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "engine/EngineFaults.h"
#include "engine/OverlayScale.h"

namespace bg = boost::geometry;

std::map<boost::thread::id, HullMap> g_HullRegistry;
boost::mutex g_HullRegistryMutex;
std::int32_t g_HullIdCounter = 0;

namespace {

// The parameter t is clamped to 0..1, so a point beyond an end is measured to that end: p (3,4)
// against (0,0)-(2,0) has t = 1.5, cut to 1, and its distance is taken to (2,0). A segment of zero
// length gives t = 0, the distance to a.
double DistanceToSegment(const AcGePoint2d& p, const AcGePoint2d& a, const AcGePoint2d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = std::min(1.0, std::max(0.0, t));
  return p.distanceTo(AcGePoint2d(a.x + t * dx, a.y + t * dy));
}

// The centroid of a polygon or ring, or its first point when the geometry
// has no centroid (no area, no points).
template <class Geometry, class Ring>
AcGePoint2d CentroidOr(const Geometry& geometry, const Ring& ring) {
  EnginePoint c(0.0, 0.0);
  try {
    bg::centroid(geometry, c);
    return ToGePoint(c);
  } catch (const bg::centroid_exception&) {
    // An empty ring has no first point either. The result that is not a number lets
    // RemoveSmallHoles recognise the case through IsFinite.
    if (ring.empty()) return AcGePoint2d(std::nan(""), std::nan(""));
    return ToGePoint(ring.front());
  }
}

bool IsFinite(const AcGePoint2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

template <class Points, class PointOf>
EngineBox EnvelopeOf(const Points& points, PointOf pointOf) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (points.empty()) return EngineBox(EnginePoint(nan, nan), EnginePoint(nan, nan));
  double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
  for (const auto& item : points) {
    const AcGePoint2d p = pointOf(item);
    // A coordinate that is not finite leaves the hull without a usable box.
    if (!IsFinite(p)) return EngineBox(EnginePoint(nan, nan), EnginePoint(nan, nan));
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  return EngineBox(EnginePoint(minX, minY), EnginePoint(maxX, maxY));
}

}  // namespace

// Ids grow as hulls are made, so a set of references runs from the oldest hull to the newest. The
// comparison reads the hull itself, so a reference in such a set must name a hull that still
// exists.
bool HullIdLess::operator()(const HullRef& a, const HullRef& b) const {
  return a->second->m_Id < b->second->m_Id;
}

// The order matters: Register sets m_Self, which is written into the points the hull claims, and
// Classify sets the kind and the centre that InsertOrderedEntry sorts by.
CKvlConvexHull::CKvlConvexHull(const std::list<GapPointRef>& cluster) {
  Register();
  try {
    m_Kind = Classify(cluster, m_Centre);
    for (const GapPointRef& point : cluster) InsertOrderedEntry(point);
    if (m_Kind == kArealHull) {
      WalkTurns();
      TakeVertices();
      UniteCandidates();
    } else {
      TrimEnds();
    }
  } catch (...) {
    Unregister();
    throw;
  }
}

void CKvlConvexHull::Register() {
  boost::lock_guard<boost::mutex> lock(g_HullRegistryMutex);
  HullMap& hulls = g_HullRegistry[boost::this_thread::get_id()];
  // The entry is made empty first: should making it fail, the hull is not
  // owned by anything yet and is freed by its new-expression alone.
  const auto placed = hulls.emplace(g_HullIdCounter + 1, nullptr);
  // The counter moves only after the entry exists, so a failed insertion uses up no id. The
  // iterator kept in m_Self stays valid while other hulls enter or leave, because map insertion
  // and erasure leave other entries in place.
  m_Id = ++g_HullIdCounter;
  placed.first->second.reset(this);
  m_Self = placed.first;
}

void CKvlConvexHull::Unregister() {
  boost::lock_guard<boost::mutex> lock(g_HullRegistryMutex);
  const auto thread = g_HullRegistry.find(boost::this_thread::get_id());
  if (thread == g_HullRegistry.end()) return;
  const auto entry = thread->second.find(m_Id);
  if (entry == thread->second.end()) return;
  // The object is being destroyed by the failed construction itself.
  entry->second.release();
  thread->second.erase(entry);
}

// The chord joins the two extreme points in y or in x, whichever pair lies farther apart; a tie
// goes to y. One point farther from it than 0.05 x its length makes the cluster areal. With (0,0),
// (10,0) and (5,0.4) the chord is 10 long and the tolerance 0.5, so the cluster is linear; with
// (5,0.6) it is areal.
HullKind CKvlConvexHull::Classify(const std::list<GapPointRef>& cluster, AcGePoint2d& centre) {
  HullKind kind = kUndecidedHull;
  if (cluster.empty()) {
    centre = AcGePoint2d::kOrigin;
    return kLinearHull;
  }
  const auto minX = std::min_element(cluster.begin(), cluster.end(), LessByPointX());
  const auto maxX = std::max_element(cluster.begin(), cluster.end(), LessByPointX());
  const auto minY = std::min_element(cluster.begin(), cluster.end(), LessByPointY());
  const auto maxY = std::max_element(cluster.begin(), cluster.end(), LessByPointY());
  const double dx2 = minX->Point().distanceTo(maxX->Point()) * minX->Point().distanceTo(maxX->Point());
  const double dy2 = minY->Point().distanceTo(maxY->Point()) * minY->Point().distanceTo(maxY->Point());
  const bool alongY = dy2 >= dx2;
  const AcGePoint2d first = alongY ? minY->Point() : minX->Point();
  const AcGePoint2d last = alongY ? maxY->Point() : maxX->Point();
  const double tolerance = kLinearHullShare * std::sqrt(alongY ? dy2 : dx2);
  for (const GapPointRef& point : cluster) {
    if (DistanceToSegment(point.Point(), first, last) > tolerance) {
      kind = kArealHull;
      break;
    }
  }
  if (kind == kUndecidedHull) kind = kLinearHull;

  // A linear hull sorts its points by distance from the centre, so the centre has to be an end of
  // the chord; a point in the middle would mix the two sides.
  if (kind == kLinearHull) {
    centre = first;
  } else {
    bg::model::multi_point<EnginePoint> points;
    for (const GapPointRef& point : cluster) points.push_back(ToEnginePoint(point.Point()));
    LoopPolygon hull;
    bg::convex_hull(points, hull);
    centre = CentroidOr(hull, hull.outer());
  }
  return kind;
}

// With the centre at the origin, (0,2) is entered under the angle pi/2 with d2 = 4. Squared
// distances sort like distances, so no root is taken. Multimaps keep points that share an angle or
// a distance.
int CKvlConvexHull::InsertOrderedEntry(const GapPointRef& point) {
  const double dx = point.Point().x - m_Centre.x, dy = point.Point().y - m_Centre.y;
  const double d2 = dx * dx + dy * dy;
  if (m_Kind == kArealHull) {
    if (d2 == 0.0) {
      NoteInnerPoint(point);
    } else {
      const double angle = AcGeVector3d::kXAxis.angleTo(AcGeVector3d(dx, dy, 0.0), AcGeVector3d::kZAxis);
      m_AngleEntries.emplace(angle, std::make_pair(d2, point));
    }
  } else {
    m_DistanceEntries.emplace(d2, point);
  }
  return kStatusOk;
}

// A property naming a linear hull, this hull, or nothing adds no candidate.
void CKvlConvexHull::NoteAreal(const boost::any& property) {
  HullRef named;
  if (const HullRef* vertexOf = boost::any_cast<HullRef>(&property)) {
    named = *vertexOf;
  } else if (const InnerOfHull* inner = boost::any_cast<InnerOfHull>(&property)) {
    named = inner->hull;
  } else {
    return;
  }
  const CKvlConvexHull* other = named->second.get();
  if (other == this || !other->IsAreal()) return;
  // A merged hull's area already belongs to the hull that absorbed it, so that one is united
  // instead.
  const HullRef candidate = other->m_IsMerged ? other->m_MergedInto : named;
  if (candidate->second.get() != this) m_UnionCandidates.insert(candidate);
}

void CKvlConvexHull::NoteInnerPoint(const GapPointRef& point) {
  boost::any& property = point.Property();
  // A point that is already taken keeps its property; it serves here only to find a neighbouring
  // hull.
  if (property.empty()) {
    property = InnerOfHull{m_Self};
  } else {
    NoteAreal(property);
  }
}

// Walks the points by rising angle, with a, b and c consecutive, and tests b. Fewer than three
// points leave nothing to test, and all of them stay.
void CKvlConvexHull::WalkTurns() {
  typedef decltype(m_AngleEntries)::iterator Entry;
  if (m_AngleEntries.size() < 3) return;
  const Entry begin = m_AngleEntries.begin();
  auto next = [this](Entry it) {
    ++it;
    return it == m_AngleEntries.end() ? m_AngleEntries.begin() : it;
  };
  auto previous = [this](Entry it) {
    if (it == m_AngleEntries.begin()) it = m_AngleEntries.end();
    return --it;
  };
  // The point farthest from the centre is certainly a corner of the convex outline, so the walk
  // can start and end there without testing it.
  Entry start = begin;
  for (Entry it = begin; it != m_AngleEntries.end(); ++it)
    if (it->second.first > start->second.first) start = it;
  Entry a = start, b = next(a), c = next(b);
  while (b != start) {
    if (TurnTest(a->second.second.Point(), b->second.second.Point(), c->second.second.Point())) {
      a = b;
      b = c;
      c = next(c);
      continue;
    }
    // The point is noted before its entry goes, since the entry holds the handle.
    NoteInnerPoint(b->second.second);
    m_AngleEntries.erase(b);
    // Dropping b changes the turn at a, so the walk steps back to test a again. The start is
    // exempt from the test, so there it moves forward instead.
    if (a == start) {
      b = c;
      c = next(c);
    } else {
      b = a;
      a = previous(a);
    }
  }
}

void CKvlConvexHull::TakeVertices() {
  auto& ring = m_Polygon.outer();
  // Rising angles give the ring its counter-clockwise order.
  for (auto& entry : m_AngleEntries) {
    const GapPointRef& point = entry.second.second;
    ring.push_back(ToEnginePoint(point.Point()));
    // The old property must be read before it is overwritten with this hull; otherwise the link to
    // another areal hull sharing this vertex would be lost.
    NoteAreal(point.Property());
    point.Property() = m_Self;
  }
  if (!ring.empty()) ring.push_back(ring.front());
}

void CKvlConvexHull::UniteCandidates() {
  for (const HullRef& candidate : m_UnionCandidates) {
    CKvlConvexHull* other = candidate->second.get();
    if (other == this) continue;
    std::vector<LoopPolygon> united;
    try {
      int halvings = 0;
      AtOverlayScale(
          m_Polygon, other->m_Polygon,
          [&united](const LoopPolygon& a, const LoopPolygon& b) { return bg::union_(a, b, united); }, &halvings);
      // The union is computed on reduced coordinates, so the result is scaled back by 2 to the
      // power of halvings: 3 halvings multiply by 8.
      for (LoopPolygon& polygon : united) polygon = overlay_scale::Scaled(polygon, std::ldexp(1.0, halvings));
    } catch (const bg::overlay_invalid_input_exception& e) {
      EngineTrace(e.what());
      continue;
    }
    // Polygons that do not meet come back as two. Both hulls then stay separate, and m_Polygon is
    // unchanged for the next candidate.
    if (united.size() != 1) continue;
    m_Polygon = std::move(united.front());
    // Taking over the other hull's list keeps merging one level deep. If hull 5 absorbs 3, which
    // had absorbed 1, hull 5 lists 1 and 3, hull 3 lists none, and the loop below points both at
    // 5.
    m_AbsorbedHulls.insert(other->m_AbsorbedHulls.begin(), other->m_AbsorbedHulls.end());
    m_AbsorbedHulls.insert(candidate);
    other->m_AbsorbedHulls.clear();
  }
  for (const HullRef& absorbed : m_AbsorbedHulls) {
    absorbed->second->m_MergedInto = m_Self;
    absorbed->second->m_IsMerged = true;
  }
  m_UnionCandidates.clear();
  m_AngleEntries.clear();
}

void CKvlConvexHull::TrimEnds() {
  std::vector<GapPointRef> along;
  along.reserve(m_DistanceEntries.size());
  for (const auto& entry : m_DistanceEntries) along.push_back(entry.second);
  m_DistanceEntries.clear();
  // A taken point at an end stays when it is the innermost taken one there:
  // the stretch from it to the first free point is a gap no hull has closed
  // yet. Only what lies beyond it, between points that are both taken, goes.
  auto taken = [](const GapPointRef& point) { return !point.Property().empty(); };
  // With T for taken and F for free, T T F F T loses just its first point. The limit of two
  // remaining points means a sequence that is taken throughout still keeps one.
  std::size_t first = 0, last = along.size();
  while (last - first >= 2 && taken(along[first]) && taken(along[first + 1])) ++first;
  while (last - first >= 2 && taken(along[last - 1]) && taken(along[last - 2])) --last;
  for (std::size_t k = first; k < last; ++k) {
    m_Points.push_back(along[k].Point());
    along[k].Property() = m_Self;
  }
}

EngineBox CKvlConvexHull::GetEnvelope() const {
  if (IsAreal()) return EnvelopeOf(m_Polygon.outer(), [](const EnginePoint& p) { return ToGePoint(p); });
  return EnvelopeOf(m_Points, [](const AcGePoint2d& p) { return p; });
}

// For an empty outline or one with a coordinate that is not finite, the box is not a number and
// neither is the area, so ordered comparisons with it are false.
double CKvlConvexHull::EnvelopeArea() const {
  const EngineBox box = GetEnvelope();
  return (box.max_corner().get<0>() - box.min_corner().get<0>()) *
         (box.max_corner().get<1>() - box.min_corner().get<1>());
}

int CKvlConvexHull::OutlineToElements(CKvlElementList& list) const {
  auto segments = [&list](const auto& points, auto pointOf) {
    // The rings already repeat their first point, so no closing segment is added: five ring points
    // give four elements. Writing k + 1 < size keeps an empty list from wrapping the unsigned
    // count, and a single point gives no element.
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
      AppendElement(list, std::make_unique<CKvlElement>(
                              std::vector<AcGePoint2d>{pointOf(points[k]), pointOf(points[k + 1])}));
  };
  if (IsAreal()) {
    auto pointOf = [](const EnginePoint& p) { return ToGePoint(p); };
    segments(m_Polygon.outer(), pointOf);
    for (const auto& inner : m_Polygon.inners()) segments(inner, pointOf);
  } else {
    segments(m_Points, [](const AcGePoint2d& p) { return p; });
  }
  return kStatusOk;
}

int CKvlConvexHull::RemoveSmallHoles(const double& tolerance) {
  if (!IsAreal()) return kStatusOk;
  auto& inners = m_Polygon.inners();
  for (auto ring = inners.begin(); ring != inners.end();) {
    const AcGePoint2d c = CentroidOr(*ring, *ring);
    double radius = 0.0;
    bool unknown = !IsFinite(c);
    for (const EnginePoint& p : *ring) {
      const double d = c.distanceTo(ToGePoint(p));
      // std::max would pass over a distance that is not a number and leave the radius too small,
      // so the flag keeps such a hole.
      if (std::isnan(d)) unknown = true;
      radius = std::max(radius, d);
    }
    if (!unknown && radius <= tolerance)
      ring = inners.erase(ring);
    else
      ++ring;
  }
  return kStatusOk;
}

// The hull must still exist when this is called, as its id is read through the pointer. References
// to it in other hulls or in gap points are not reset here.
void RemoveHull(CKvlConvexHull* hull) {
  if (!hull) return;
  // Declared outside the locked block, so the hull is destroyed after the mutex is released.
  std::unique_ptr<CKvlConvexHull> doomed;
  {
    boost::lock_guard<boost::mutex> lock(g_HullRegistryMutex);
    const auto thread = g_HullRegistry.find(boost::this_thread::get_id());
    if (thread == g_HullRegistry.end()) return;
    const auto entry = thread->second.find(hull->m_Id);
    if (entry == thread->second.end() || entry->second.get() != hull) return;
    doomed = std::move(entry->second);
    thread->second.erase(entry);
  }
}

void ClearThreadHulls() {
  HullMap doomed;
  {
    boost::lock_guard<boost::mutex> lock(g_HullRegistryMutex);
    const auto thread = g_HullRegistry.find(boost::this_thread::get_id());
    if (thread == g_HullRegistry.end()) return;
    // The swap takes the hulls out under the lock, and they are destroyed after it is released.
    // References to them, including those in gap points, must not be followed afterwards.
    doomed.swap(thread->second);
    g_HullRegistry.erase(thread);
  }
}

// The cross product of the edges leaving mid is positive for a left turn and zero on a straight
// line or a full reversal. For a right turn the angle lies below pi: from (0,0) over (1,0) to
// (2,-0.02) it is about 3.12, so mid stays; to (2,-0.1) it is about 3.04, so mid goes.
bool TurnTest(const AcGePoint2d& prev, const AcGePoint2d& mid, const AcGePoint2d& next) {
  const AcGeVector3d u(next.x - mid.x, next.y - mid.y, 0.0);
  const AcGeVector3d w(prev.x - mid.x, prev.y - mid.y, 0.0);
  if (u.crossProduct(w).z >= 0.0) return true;
  return w.angleTo(u, AcGeVector3d::kZAxis) >= kKeptTurnAngle;
}
