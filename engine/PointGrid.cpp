#include "engine/PointGrid.h"

#include "engine/EngineServices.h"
#include "engine/Tolerances.h"

#include <arx/ge_matrix2d.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/function_output_iterator.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

// Records the origin of the last grid built on the calling thread.
void SetThreadOrigin(const AcGePoint2d& origin);

// The records with the smallest and the largest x (or y); (end, end) for an
// empty range.
std::pair<GridPointVector::iterator, GridPointVector::iterator> MinMaxByX(
    GridPointVector::iterator begin, GridPointVector::iterator end);
std::pair<GridPointVector::iterator, GridPointVector::iterator> MinMaxByY(
    GridPointVector::iterator begin, GridPointVector::iterator end);

}  // namespace

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

typedef bg::model::point<double, 2, bg::cs::cartesian> CellPoint;
typedef bg::model::box<CellPoint> CellBox;
typedef std::pair<CellPoint, GridPoint*> CellValue;
typedef bgi::rtree<CellValue, bgi::rstar<16, 4, 4, 32>> CellTree;

struct PointGrid::CrowdedCells {
  std::unordered_map<uint32_t, CellTree> trees;
};

namespace {

// The thread origins of the whole module. Grids may be built on several
// threads at once (the processing thread and a merge worker of a later run,
// tests), so the map is locked.
boost::mutex g_ThreadOriginMutex;
std::map<boost::thread::id, AcGePoint2d>& ThreadOrigins() {
  static std::map<boost::thread::id, AcGePoint2d> origins;
  return origins;
}

bool IsFinitePoint(const AcGePoint2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Writes the debugger lines for a record whose coordinates are not finite;
// true when it wrote one.
bool TraceNonFinite(const GridPoint& record) {
  bool found = false;
  if (!std::isfinite(record.point.x)) {
    EngineTrace("\nQNAN_1!");
    found = true;
  }
  if (!std::isfinite(record.point.y)) {
    EngineTrace("\nQNAN!_2");
    found = true;
  }
  return found;
}

// floor(n * v / extent) clamped to 0 .. n - 1; a value that is not finite
// (or an extent of zero) falls into cell 0 instead of an undefined index.
uint32_t AxisIndex(uint32_t n, double v, double extent) {
  double f = std::floor(static_cast<double>(n) * v / extent);
  if (!(f > 0.0)) return 0;
  if (f >= static_cast<double>(n - 1)) return n - 1;
  return static_cast<uint32_t>(f);
}

}  // namespace

PointGrid::PointGrid(GridPointVector& points)
    : m_CellsPerSide(0),
      m_CellCount(0),
      m_Points(&points),
      m_QueryPoints(nullptr),
      m_Extent(0.0, 0.0),
      m_Origin(0.0, 0.0),
      m_BuildStatus(kGridNotIndexed) {
  try {
    // Nothing to index, or a point that no cell can hold: the vector stays
    // as it is and the origin (0, 0) makes the caller's shift back a no-op.
    bool finite = !points.empty();
    for (const GridPoint& record : points) {
      if (TraceNonFinite(record)) finite = false;
    }
    if (!finite) {
      SetThreadOrigin(m_Origin);
      return;
    }
    const double margin = m_PointGridMargin;
    auto byX = MinMaxByX(points.begin(), points.end());
    auto byY = MinMaxByY(points.begin(), points.end());
    const AcGePoint2d origin(byX.first->point.x - margin, byY.first->point.y - margin);
    const AcGePoint2d extent(byX.second->point.x - origin.x + margin,
                             byY.second->point.y - origin.y + margin);
    if (!IsFinitePoint(origin) || !IsFinitePoint(extent)) {
      // The coordinates are finite but their span (or the margin) is not.
      SetThreadOrigin(m_Origin);
      return;
    }
    m_Origin = origin;
    m_Extent = extent;
    SetThreadOrigin(m_Origin);
    ShiftToLocal(points, m_Origin);
    m_BuildStatus = BuildCells();
  } catch (...) {
    EngineWarning(L"Error #PO01");
    Clear();
    m_BuildStatus = kStatusFailed;
  }
}

int PointGrid::BuildCells() {
  Clear();
  const size_t count = m_Points->size();
  if (count == 0) return kGridNotIndexed;
  try {
    m_CellsPerSide = static_cast<uint32_t>(std::sqrt(static_cast<double>(count)));
    if (m_CellsPerSide == 0) m_CellsPerSide = 1;
    m_CellCount = m_CellsPerSide * m_CellsPerSide;
    m_CellOffsets.assign(m_CellCount + 1, 0);
    boost::container::vector<int> fill(m_CellCount, 0);
    for (const GridPoint& record : *m_Points) ++fill[CellIndex(record.point)];
    for (uint32_t c = 0; c < m_CellCount; ++c) m_CellOffsets[c + 1] = m_CellOffsets[c] + fill[c];
    std::fill(fill.begin(), fill.end(), 0);
    m_CellEntries.assign(count, nullptr);
    for (GridPoint& record : *m_Points) {
      const uint32_t c = CellIndex(record.point);
      m_CellEntries[m_CellOffsets[c] + fill[c]] = &record;
      ++fill[c];
    }
    for (uint32_t c = 0; c < m_CellCount; ++c) {
      if (CellSize(c) <= kCrowdedCell) continue;
      if (!m_Crowded) m_Crowded = new CrowdedCells;
      std::vector<CellValue> values;
      values.reserve(CellSize(c));
      for (int k = m_CellOffsets[c]; k < m_CellOffsets[c + 1]; ++k)
        values.emplace_back(CellPoint(m_CellEntries[k]->point.x, m_CellEntries[k]->point.y), m_CellEntries[k]);
      m_Crowded->trees.emplace(c, CellTree(values.begin(), values.end()));
    }
    return kStatusOk;
  } catch (...) {
    // A half-filled index would answer wrongly: report the failure and keep
    // no cells, so that every later query finds nothing.
    EngineWarning(L"Error #PO03");
    Clear();
    return kStatusFailed;
  }
}

void PointGrid::Clear() {
  delete m_Crowded;
  m_Crowded = nullptr;
  m_CellOffsets.clear();
  m_CellOffsets.shrink_to_fit();
  m_CellEntries.clear();
  m_CellEntries.shrink_to_fit();
  m_CellCount = 0;
  m_CellsPerSide = 0;
}

uint32_t PointGrid::CellIndex(const AcGePoint2d& local) const {
  const uint32_t n = m_CellsPerSide;
  if (n == 0) return 0;
  return n * AxisIndex(n, local.x, m_Extent.x) + AxisIndex(n, local.y, m_Extent.y);
}

int PointGrid::CellSize(uint32_t cell) const {
  if (cell >= m_CellCount) return 0;
  return m_CellOffsets[cell + 1] - m_CellOffsets[cell];
}

int PointGrid::FindWithinRadius(const double& radius, GridHits& result) {
  result.clear();
  if (m_QueryPoints == nullptr) return kStatusOk;
  for (uint32_t i = 0; i < m_QueryPoints->size(); ++i) QueryPoint(i, radius, result);
  return kStatusOk;
}

uint32_t PointGrid::RingsFor(double radius) const {
  // Ring k reaches every point within k cell widths of the query cell. A
  // radius at (or within rounding of) a whole number of cells takes one ring
  // more, so that a point exactly at the radius is never lost to rounding in
  // the cell index.
  const double cell = std::min(m_Extent.x, m_Extent.y) / static_cast<double>(m_CellsPerSide);
  const double reach = radius / cell;
  const uint32_t widest = m_CellsPerSide > 1 ? m_CellsPerSide - 1 : 1;
  if (!(reach < 1.0 - 1e-9)) {
    if (!(reach < static_cast<double>(widest))) return widest;
    return std::min(widest, static_cast<uint32_t>(std::ceil(reach * (1.0 + 1e-9))));
  }
  return 1;
}

uint32_t PointGrid::QueryPoint(uint32_t queryIndex, const double& radius, GridHits& result) {
  result.clear();
  if (m_CellCount == 0 || m_QueryPoints == nullptr || queryIndex >= m_QueryPoints->size()) return 0;
  const AcGePoint2d q = (*m_QueryPoints)[queryIndex].point;
  try {
    const uint32_t cell = CellIndex(q);
    CollectInCell(cell, queryIndex, radius, result);
    const uint32_t rings = RingsFor(radius);
    for (uint32_t k = 1; k <= rings; ++k) CollectInRing(k, cell, queryIndex, radius, result);
  } catch (...) {
    EngineWarning(L"Error #PO05");
    return static_cast<uint32_t>(result.size());
  }
  if (result.empty()) {
    wchar_t text[160];
    std::swprintf(text, sizeof text / sizeof text[0],
                  L"ERROR: querying out in rings found no points at all. Point: (%f, %f).", q.x, q.y);
    EngineWarning(text);
  }
  return static_cast<uint32_t>(result.size());
}

uint32_t PointGrid::CollectInCell(uint32_t cell, uint32_t queryIndex, const double& radius,
                                  GridHits& result) {
  result.clear();
  if (cell >= m_CellCount || m_QueryPoints == nullptr || queryIndex >= m_QueryPoints->size()) return 0;
  try {
    AppendInCell(cell, (*m_QueryPoints)[queryIndex].point, radius, result);
  } catch (...) {
    EngineWarning(L"Error #PO04");
  }
  return static_cast<uint32_t>(result.size());
}

void PointGrid::AppendInCell(uint32_t cell, const AcGePoint2d& q, double radius, GridHits& result) const {
  if (m_Crowded) {
    auto crowded = m_Crowded->trees.find(cell);
    if (crowded != m_Crowded->trees.end()) {
      const CellBox near(CellPoint(q.x - radius, q.y - radius), CellPoint(q.x + radius, q.y + radius));
      crowded->second.query(bgi::intersects(near), boost::make_function_output_iterator([&](const CellValue& v) {
                              if (q.distanceTo(v.second->point) <= radius) result.push_back(v.second);
                            }));
      return;
    }
  }
  for (int k = m_CellOffsets[cell]; k < m_CellOffsets[cell + 1]; ++k) {
    GridPoint* record = m_CellEntries[k];
    // A distance that is not finite is never within the radius.
    if (q.distanceTo(record->point) <= radius) result.push_back(record);
  }
}

bool PointGrid::CellOutOfReach(long column, long row, const AcGePoint2d& q, double radius) const {
  // The cell's rectangle, widened by a hair of a cell so that a point whose
  // index rounding put into the cell is never left out.
  const double n = static_cast<double>(m_CellsPerSide);
  const double w = m_Extent.x / n, h = m_Extent.y / n;
  const double slackX = 1e-9 * w, slackY = 1e-9 * h;
  const double x0 = column * w - slackX, x1 = (column + 1) * w + slackX;
  const double y0 = row * h - slackY, y1 = (row + 1) * h + slackY;
  const double dx = q.x < x0 ? x0 - q.x : (q.x > x1 ? q.x - x1 : 0.0);
  const double dy = q.y < y0 ? y0 - q.y : (q.y > y1 ? q.y - y1 : 0.0);
  return dx > radius || dy > radius;
}

int PointGrid::CollectInRing(uint32_t ring, uint32_t cell, uint32_t queryIndex, const double& radius,
                             GridHits& result) {
  if (ring == 0 || m_CellsPerSide == 0) return kStatusOk;
  if (m_QueryPoints == nullptr || queryIndex >= m_QueryPoints->size()) return kStatusOk;
  try {
    const long n = m_CellsPerSide;
    const long k = ring;
    const long cx = cell / m_CellsPerSide;
    const long cy = cell % m_CellsPerSide;
    const AcGePoint2d q = (*m_QueryPoints)[queryIndex].point;
    // Cells that lie farther than the radius hold no hit; passing over them
    // leaves the hits and their order as they are.
    auto visit = [&](long x, long y) {
      if (x < 0 || x >= n || y < 0 || y >= n || CellOutOfReach(x, y, q, radius)) return;
      AppendInCell(static_cast<uint32_t>(n * x + y), q, radius, result);
    };
    for (long dx = -k; dx <= k; ++dx) {
      visit(cx + dx, cy - k);
      visit(cx + dx, cy + k);
    }
    for (long dy = -k + 1; dy <= k - 1; ++dy) visit(cx - k, cy + dy);
    for (long dy = -k + 1; dy <= k - 1; ++dy) visit(cx + k, cy + dy);
  } catch (...) {
    EngineWarning(L"Error #PO06");
  }
  return kStatusOk;
}

int PointGrid::ShiftToLocal(GridPointVector& points, const AcGePoint2d& origin) {
  for (GridPoint& record : points) {
    record.point.x -= origin.x;
    record.point.y -= origin.y;
  }
  return kStatusOk;
}

int PointGrid::ShiftToWorld(GridPointVector& points, const AcGePoint2d& origin) {
  for (GridPoint& record : points) {
    record.point.x += origin.x;
    record.point.y += origin.y;
  }
  return kStatusOk;
}

uint32_t FindNearRecord(PointGrid& grid, size_t index, double radius, GridHits& result) {
  result.clear();
  if (index >= grid.m_Points->size()) return 0;
  // The query point is all a query reads of its record: the payload stays
  // behind.
  if (grid.m_OwnQuery.empty()) grid.m_OwnQuery.resize(1);
  grid.m_OwnQuery.front().point = (*grid.m_Points)[index].point;
  GridPointVector* const caller = grid.m_QueryPoints;
  grid.m_QueryPoints = &grid.m_OwnQuery;
  grid.FindWithinRadius(radius, result);
  grid.m_QueryPoints = caller;
  return static_cast<uint32_t>(result.size());
}

int TranslatePoint(AcGePoint2d& point, const AcGePoint2d& from, const AcGePoint2d& to) {
  AcGeMatrix2d move;
  move.setToAlignCoordSys(from, AcGeVector2d::kXAxis, AcGeVector2d::kYAxis, to, AcGeVector2d::kXAxis,
                          AcGeVector2d::kYAxis);
  point.transformBy(move);
  return kStatusOk;
}

namespace {

void SetThreadOrigin(const AcGePoint2d& origin) {
  boost::lock_guard<boost::mutex> lock(g_ThreadOriginMutex);
  ThreadOrigins()[boost::this_thread::get_id()] = origin;
}

}  // namespace

AcGePoint2d GetThreadOrigin() {
  boost::lock_guard<boost::mutex> lock(g_ThreadOriginMutex);
  auto& origins = ThreadOrigins();
  auto found = origins.find(boost::this_thread::get_id());
  return found == origins.end() ? AcGePoint2d(0.0, 0.0) : found->second;
}

namespace {

std::pair<GridPointVector::iterator, GridPointVector::iterator> MinMaxByX(
    GridPointVector::iterator begin, GridPointVector::iterator end) {
  if (begin == end) return {end, end};
  auto found = std::minmax_element(
      begin, end, [](const GridPoint& a, const GridPoint& b) { return a.point.x < b.point.x; });
  return {found.first, found.second};
}

std::pair<GridPointVector::iterator, GridPointVector::iterator> MinMaxByY(
    GridPointVector::iterator begin, GridPointVector::iterator end) {
  if (begin == end) return {end, end};
  auto found = std::minmax_element(
      begin, end, [](const GridPoint& a, const GridPoint& b) { return a.point.y < b.point.y; });
  return {found.first, found.second};
}

}  // namespace
