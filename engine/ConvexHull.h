// Convex hulls of clusters of gap points, and the per-thread registry that
// owns them.
//
// The gap bridging of a group gathers the distinct end locations of its
// elements (the gap points) into clusters of points that lie within
// m_MainFuzz of a seed, and makes one hull of every cluster of two or more:
//   - an areal hull, when the points span an area: its outline is the convex
//     polygon of the points (counter-clockwise, closed), possibly united with
//     other areal hulls that share points with it, holes included;
//   - a linear hull, when every point lies within 0.05 x the chord length of
//     one chord: its outline is the sequence of the points along the chord.
// While a hull is built it writes into the property of every gap point it
// uses what became of that point, so that later clusters see which points
// are taken:
//   - empty: no hull uses the point yet (only such points seed clusters);
//   - InnerOfHull: the point lies inside that areal hull's outline;
//   - HullRef: the point is a vertex (areal) or a sequence point (linear) of
//     that hull.
// Invariants of a finished hull: an areal hull has a closed outer ring whose
// last point repeats its first, a linear hull at least one point; every hull
// in a hull's m_AbsorbedHulls is merged and names that hull in m_MergedInto,
// and a merged hull is listed by exactly one other hull and absorbs none
// itself; the working containers are empty.
//
// A hull belongs to the thread that made it: its constructor enters it into
// that thread's map in g_HullRegistry, which owns it from then on, and it is
// deleted through RemoveHull or ClearThreadHulls on the same thread. The
// registry's mutex guards the id counter and every change of the maps; the
// hulls themselves are touched by their own thread only.
#pragma once

#include <boost/any.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "engine/ElementList.h"
#include "engine/LoopTracer.h"

// The kind of a hull.
typedef int HullKind;
enum : HullKind {
  kLinearHull = 0,
  kArealHull = 1,
  kUndecidedHull = 2,  // only while Classify runs
};

// Every point of a linear hull lies within this share of the chord length of
// the chord.
constexpr double kLinearHullShare = 0.05;
// A right turn of the outline walk whose angle between the two edges is at
// least this (in radians) is slight enough to keep its vertex.
constexpr double kKeptTurnAngle = 3.1;

// One gap point: its position and what became of it (see above). The store
// of a bridging pass keeps them at fixed addresses.
struct GapPoint {
  AcGePoint2d point;
  boost::any property;
};
typedef std::deque<GapPoint> GapPointStore;

// A copyable handle to one gap point of the store.
class GapPointRef {
 public:
  explicit GapPointRef(GapPoint& entry) : m_Entry(&entry) {}
  const AcGePoint2d& Point() const { return m_Entry->point; }
  boost::any& Property() const { return m_Entry->property; }

 private:
  GapPoint* m_Entry;
};

class CKvlConvexHull;
// One thread's hulls by id. The map owns its hulls: erasing an entry deletes
// its hull.
typedef std::map<int, std::unique_ptr<CKvlConvexHull>> HullMap;
// Names a hull by its entry in its thread's map; valid until the hull is
// erased.
typedef HullMap::iterator HullRef;

// The property of a gap point inside an areal hull's outline.
struct InnerOfHull {
  HullRef hull;
};

// Orders hull references by the id of their hull.
struct HullIdLess {
  bool operator()(const HullRef& a, const HullRef& b) const;
};
// Order gap points by x (or y); a coordinate that is not a number compares
// false both ways.
struct LessByPointX {
  bool operator()(const GapPointRef& a, const GapPointRef& b) const { return a.Point().x < b.Point().x; }
};
struct LessByPointY {
  bool operator()(const GapPointRef& a, const GapPointRef& b) const { return a.Point().y < b.Point().y; }
};

// Each thread's hulls under its id, written and read by the thread that
// builds them (processing, merge) under g_HullRegistryMutex, as is the
// counter.
extern std::map<boost::thread::id, HullMap> g_HullRegistry;
extern boost::mutex g_HullRegistryMutex;
extern std::int32_t g_HullIdCounter;  // the last id given; 0 at load, never reset

class CKvlConvexHull {
 public:
  // Builds the hull of a cluster of two or more gap points (in the order the
  // cluster was found) and enters it into the calling thread's map. The
  // caller keeps the pointer; the registry owns the object. A hull whose
  // construction throws leaves no entry behind.
  explicit CKvlConvexHull(const std::list<GapPointRef>& cluster);
  ~CKvlConvexHull() = default;
  CKvlConvexHull(const CKvlConvexHull&) = delete;
  CKvlConvexHull& operator=(const CKvlConvexHull&) = delete;

  // The kind of a cluster; writes the centre: the first end of the chord for
  // a linear cluster, the centroid of the convex hull for an areal one.
  static HullKind Classify(const std::list<GapPointRef>& cluster, AcGePoint2d& centre);
  // Puts a point into the working order of the hull's kind. A point at the
  // centre of an areal hull has no direction from it: it is an inner point
  // at once. Returns 100.
  int InsertOrderedEntry(const GapPointRef& point);

  // The box of the outer ring (areal) or of the point sequence (linear).
  EngineBox GetEnvelope() const;
  // Width times height of the envelope.
  double EnvelopeArea() const;
  // Appends the outline as line elements: each pair of consecutive points of
  // the outer ring, then of each inner ring (areal), or of the sequence
  // (linear). Returns 100.
  int OutlineToElements(CKvlElementList& list) const;
  // Erases the inner rings whose largest distance from their centroid is at
  // most the tolerance. Returns 100.
  int RemoveSmallHoles(const double& tolerance);
  // Inserts the points where the element's curve crosses the areal hull's
  // rings into them, and appends the element's parameters at every crossing
  // to params. A linear hull is left as it is. Returns 100.
  int SplitAtIntersections(const CKvlElement& element, std::list<double>& params);

  bool IsAreal() const { return m_Kind == kArealHull; }

  // Members, in this order.
  std::set<HullRef, HullIdLess> m_AbsorbedHulls;
  bool m_IsMerged = false;
  LoopPolygon m_Polygon;  // areal: the outline with its holes
  std::deque<AcGePoint2d> m_Points;  // linear: the sequence along the chord
  AcGePoint2d m_Centre;
  // Working orders of construction: by angle about the centre, with the
  // squared distance (areal), and by squared distance (linear).
  std::multimap<double, std::pair<double, GapPointRef>> m_AngleEntries;
  std::multimap<double, GapPointRef> m_DistanceEntries;
  std::int32_t m_Id = 0;
  HullRef m_Self;
  HullRef m_MergedInto;  // meaningful only while m_IsMerged is set
  HullKind m_Kind = kLinearHull;
  // The areal hulls that share gap points with this one, while it is built.
  std::set<HullRef, HullIdLess> m_UnionCandidates;

 private:
  void Register();
  void Unregister();
  // The outline walk: drops the points that make a right turn sharper than
  // kKeptTurnAngle allows, so that the convex outline remains.
  void WalkTurns();
  // Makes the outer ring of the remaining points and claims them.
  void TakeVertices();
  // Unites the polygons of the union candidates into this hull's.
  void UniteCandidates();
  // Keeps the points along the chord, less the taken ones at either end
  // that lie beyond another taken one, and claims them.
  void TrimEnds();
  // What an inner point of the walk tells: a point of no hull yet now lies
  // inside this one; a point of another areal hull makes that hull a union
  // candidate.
  void NoteInnerPoint(const GapPointRef& point);
  // Adds the areal hull that a property names (or the hull it was merged
  // into) to the union candidates.
  void NoteAreal(const boost::any& property);
};

// Erases the hull from the calling thread's map, which deletes it; nothing
// when the thread has no map.
void RemoveHull(CKvlConvexHull* hull);
// Deletes every hull of the calling thread and its entry in the registry.
void ClearThreadHulls();

// The keep test of the outline walk at mid: a left turn or straight on, or a
// right turn whose angle between the edges is at least kKeptTurnAngle.
bool TurnTest(const AcGePoint2d& prev, const AcGePoint2d& mid, const AcGePoint2d& next);
