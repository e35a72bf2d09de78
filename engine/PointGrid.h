// A uniform grid over a vector of points that answers "which points lie within
// this distance of that point" many times over.
//
// The grid is built for one job and thrown away afterwards. While it is built
// it moves the caller's points, in the caller's own vector, into local
// coordinates whose (0, 0) is the grid's lower-left corner, and records that
// corner for the calling thread (GetThreadOrigin) so that the caller can move
// its points back.
#pragma once

#include <arx/ge_point2d.h>

#include "engine/EngineServices.h"

#include <boost/any.hpp>
#include <boost/container/deque.hpp>
#include <boost/container/vector.hpp>

#include <cstdint>
#include <utility>

// One indexed point and the caller's reference to what it stands for; the grid
// never reads the payload.
struct GridPoint {
  GridPoint() = default;
  GridPoint(const AcGePoint2d& p, const boost::any& value) : point(p), payload(value) {}

  AcGePoint2d point;
  boost::any payload;
};

// The caller owns the vector; it must not be resized while a grid uses it,
// since the grid hands out pointers to its records.
typedef boost::container::vector<GridPoint> GridPointVector;

// The records a query found, as pointers into the grid's own vector.
typedef boost::container::deque<GridPoint*> GridHits;

// A cell with more entries than this is indexed on its own.
constexpr int kCrowdedCell = 32;

// Build result of a grid that indexes nothing: an empty vector, or a point or
// a bound that is not finite. Such a grid leaves the vector untouched, records
// (0, 0) as the thread's origin and answers every query with nothing.
constexpr int kGridNotIndexed = kStatusNothingToWorkOn;

class PointGrid {
 public:
  // Builds the grid over the vector (see BuildStatus for the outcome).
  explicit PointGrid(GridPointVector& points);
  ~PointGrid() { Clear(); }
  PointGrid(const PointGrid&) = delete;
  PointGrid& operator=(const PointGrid&) = delete;

  // 100 when the grid is built; kGridNotIndexed when there was nothing it could
  // index; 700 when the build failed part way (the grid then holds no cells).
  int BuildStatus() const { return m_BuildStatus; }

  // Runs QueryPoint for every query point in turn; since each query empties
  // the result first, it holds the hits of the last query point.
  int FindWithinRadius(const double& radius, GridHits& result);
  // Every record within the radius of query point `queryIndex` (inclusive):
  // its own cell first, then as many rings of cells as the radius reaches.
  uint32_t QueryPoint(uint32_t queryIndex, const double& radius, GridHits& result);

  uint32_t CellIndex(const AcGePoint2d& local) const;
  int CellSize(uint32_t cell) const;
  uint32_t CollectInCell(uint32_t cell, uint32_t queryIndex, const double& radius, GridHits& result);
  int CollectInRing(uint32_t ring, uint32_t cell, uint32_t queryIndex, const double& radius,
                    GridHits& result);
  int BuildCells();
  void Clear();

  static int ShiftToLocal(GridPointVector& points, const AcGePoint2d& origin);
  static int ShiftToWorld(GridPointVector& points, const AcGePoint2d& origin);
  // The same on the grid's own vector.
  int ShiftToWorld(const AcGePoint2d& origin) { return ShiftToWorld(*m_Points, origin); }

  uint32_t m_CellsPerSide;
  uint32_t m_CellCount;
  GridPointVector* m_Points;
  // Set by the caller before every query: the points to query from, in local
  // coordinates (copies of records of the grid's own vector).
  GridPointVector* m_QueryPoints;
  boost::container::deque<int> m_CellOffsets;
  boost::container::deque<GridPoint*> m_CellEntries;
  // The cells that hold more than kCrowdedCell entries (the points of a
  // drawing cluster where a few others lie far away) keep their entries in a
  // spatial index as well, so that a query there reads only its neighbours
  // instead of the whole cell. Owned; null when no cell is crowded.
  struct CrowdedCells;
  CrowdedCells* m_Crowded = nullptr;
  AcGePoint2d m_Extent;
  AcGePoint2d m_Origin;

 private:
  friend uint32_t FindNearRecord(PointGrid& grid, size_t index, double radius, GridHits& result);
  // How many rings of cells a query of this radius must look at.
  uint32_t RingsFor(double radius) const;
  // Appends the records of the cell within the radius of q.
  void AppendInCell(uint32_t cell, const AcGePoint2d& q, double radius, GridHits& result) const;
  // True when no point of the cell can lie within the radius of q.
  bool CellOutOfReach(long column, long row, const AcGePoint2d& q, double radius) const;

  // The query vector of FindNearRecord, one record kept from query to query.
  GridPointVector m_OwnQuery;

  int m_BuildStatus;
};

// The usual query: the records within the radius of record `index` of the
// grid's own vector (the record itself included). Returns the number found.
uint32_t FindNearRecord(PointGrid& grid, size_t index, double radius, GridHits& result);

// Moves the point by (to - from).
int TranslatePoint(AcGePoint2d& point, const AcGePoint2d& from, const AcGePoint2d& to);
// The origin of the last grid built on the calling thread, (0, 0) when the
// thread never built one.
AcGePoint2d GetThreadOrigin();

