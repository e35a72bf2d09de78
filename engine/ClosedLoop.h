// One closed region found by the engine, its measures and its output.
//
// A loop is made either from the edge sequence of one traced face or outline,
// or from one closed element (a closed spline, a full ellipse, a circle). Its
// outer ring is a polygon, counter-clockwise and closed; its holes are other
// loops of the same list, held as islands (iterators), with the outlines of
// the islands kept as vertex lists for drawing. Loops live by value in the
// nodes of a CKvlClosedLoopList and move between lists by splicing, so the
// iterators that islands, the region index and the results list hold stay
// valid.
//
// Raw measures come from the loop's curves themselves (islands not
// subtracted): lines, arcs and elliptical arcs in closed form, splines by
// quadrature over their spans (CurveMeasures.h), so they do not depend on the
// division points that the ring and the outlines follow; the ring's own
// measures stand in only where a curve cannot be measured. The net area and
// perimeter that the user sees (GetArea, GetPerimeter) are these values less
// the islands, or the values measured on the loop's own closed polylines when
// they are not usable, and are cached until the islands change (-1.0: not
// computed).
//
// A loop does not own the elements that its edges and its source element
// name; the element lists that hold them must outlive it. Its edge records
// carry no graph positions: the graphs they were traced in are gone by the
// time the loop is used.
#pragma once

#include <boost/container/deque.hpp>
#include <boost/container/list.hpp>

#include <cstdint>
#include <deque>
#include <list>
#include <vector>

#include "engine/Element.h"
#include "engine/LoopTracer.h"

class AcDbEntity;
class CKvlClosedLoop;

typedef boost::container::list<CKvlClosedLoop> CKvlClosedLoopList;
typedef boost::container::deque<CKvlClosedLoopList::iterator> LoopIteratorDeque;
typedef std::list<PolylineVertex> PolylineVertexList;
typedef std::vector<PolylineVertexList> IslandOutlineList;
typedef LoopPolygon::ring_type LoopRing;

// The serial of the last loop made; 0 when the module is loaded, never reset,
// not locked: written by whichever thread makes loops, one at a time (the
// processing thread, then the results dialog's merge thread).
extern std::int32_t g_LoopSerialCounter;

// Output modes of MakeEntities.
constexpr int kOutputHatchAndPolylines = 0;
constexpr int kOutputPolylines = 1;
constexpr int kOutputHatch = 2;

class CKvlClosedLoop {
 public:
  // From a traced edge sequence (at least two edges), whose entries are taken
  // over: the argument is left empty.
  explicit CKvlClosedLoop(LoopBimap& edges);
  // From one closed element.
  explicit CKvlClosedLoop(CKvlElement* element);
  // A copy with a new serial, no islands and measures not computed.
  CKvlClosedLoop(const CKvlClosedLoop& other);
  CKvlClosedLoop& operator=(const CKvlClosedLoop&) = delete;
  ~CKvlClosedLoop() = default;

  // Net area and perimeter (cached): the geometric value when it is
  // positive, else the one measured on the polylines; -1.0 when neither is.
  double GetArea();
  double GetPerimeter();
  // The raw area minus the raw area of every island.
  double GetAreaWithoutIslands() const;
  // Area and perimeter measured on the loop's closed polylines: the largest
  // one's length, and its area minus the others'; both -1.0 when nothing
  // could be measured.
  void MeasureEntities(double* area, double* perimeter) const;
  // Forgets the cached net measures.
  void ResetMeasures() {
    m_NetArea = -1.0;
    m_NetPerimeter = -1.0;
  }

  // Appends new entities (not in any database, owned by the caller) for the
  // mode: 0 the hatch, the outer polyline and one per island outline; 1 the
  // polylines only; 2 the hatch only; any other mode nothing. Returns 100.
  int MakeEntities(const int* mode, std::list<AcDbEntity*>& entities) const;

  // Fills m_IslandOutlines from the islands: one outline per island made
  // from an element, and the common outer outlines of the other islands
  // (touching islands share one). Returns 100; a cancel and an internal
  // fault go on to the caller.
  int BuildIslandOutlines();

  // Members, in this order.
  std::vector<CKvlClosedLoopList::iterator> m_Islands;
  LoopPolygon m_Polygon;
  LoopBimap m_Edges;
  IslandOutlineList m_IslandOutlines;
  CKvlElement* m_pSourceElement = nullptr;  // not owned
  double m_RawArea = 0.0;
  double m_NetArea = -1.0;
  EnginePoint m_RefPoint{0.0, 0.0};
  double m_RawPerimeter = 0.0;
  double m_NetPerimeter = -1.0;
  EngineBox m_Box{EnginePoint(0.0, 0.0), EnginePoint(0.0, 0.0)};
  bool m_Covered = false;
  bool m_IsIsland = false;
  std::int32_t m_Serial = 0;

 private:
  // Raw area, perimeter and box of the ring, and a reference point inside.
  void MeasureRing();
  // Both net measures from one measurement of the polylines.
  void ComputeNetMeasures();
  // The outer outline as vertices, in traversal order.
  void GetOuterVertices(PolylineVertexList& vertices) const;
};

// The boundary points of a traced loop (at least two edges), appended from
// key 0 on: per edge its from point and its inner points. Returns 100.
int BuildLoopPointMap(const LoopBimap& edges, LoopPointMap& out);

// Loop output.
// The vertex list of a traced edge sequence. Returns 100; on cancel the list
// is emptied and the exception goes on.
int EdgesToVertices(const LoopBimap& edges, PolylineVertexList& vertices);
// The bulge of the counter-clockwise arc about centre from the direction of
// p to the direction of q.
double ArcBulge(const AcGePoint3d& p, const AcGePoint3d& q, const AcGePoint3d& centre);
// A solid hatch with the outer vertices as its external loop and the loop's
// island outlines as its other loops, appended to entities. Returns 100.
int MakeSolidHatch(const CKvlClosedLoop& loop, const PolylineVertexList& outer, std::list<AcDbEntity*>& entities);
// A closed polyline through the vertices, appended to entities. Returns 100.
int MakeClosedPolyline(const PolylineVertexList& vertices, std::list<AcDbEntity*>& entities);

// Destroys the entities of a list that nobody took over.
class OwnedEntityList {
 public:
  OwnedEntityList() = default;
  ~OwnedEntityList();
  OwnedEntityList(const OwnedEntityList&) = delete;
  OwnedEntityList& operator=(const OwnedEntityList&) = delete;
  std::list<AcDbEntity*>& operator*() { return m_List; }
  std::list<AcDbEntity*>* operator->() { return &m_List; }

 private:
  std::list<AcDbEntity*> m_List;
};
