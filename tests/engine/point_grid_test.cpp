// The point grid against brute force, its cell layout and its refusals.
#include <gtest/gtest.h>

#include "engine_traces.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "engine/PointGrid.h"
#include "engine/Tolerances.h"

namespace {

class PointGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_SavedMargin = m_PointGridMargin;
    m_PointGridMargin = 0.5;
    enginetest::ClearTraces();
  }
  void TearDown() override { m_PointGridMargin = m_SavedMargin; }

  double m_SavedMargin = 0.0;
};

GridPointVector MakePoints(const std::vector<AcGePoint2d>& points) {
  GridPointVector v;
  for (size_t i = 0; i < points.size(); ++i) v.emplace_back(points[i], boost::any(static_cast<int>(i)));
  return v;
}

int IndexOf(const GridPoint* p) { return boost::any_cast<int>(p->payload); }

std::set<int> Found(PointGrid& grid, size_t i, double radius) {
  GridHits hits;
  FindNearRecord(grid, i, radius, hits);
  std::set<int> found;
  for (const GridPoint* p : hits) EXPECT_TRUE(found.insert(IndexOf(p)).second) << "record twice";
  EXPECT_EQ(found.size(), hits.size());
  return found;
}

std::set<int> BruteForce(const GridPointVector& v, size_t i, double radius) {
  std::set<int> found;
  for (size_t j = 0; j < v.size(); ++j)
    if (v[i].point.distanceTo(v[j].point) <= radius) found.insert(static_cast<int>(j));
  return found;
}

// Uniform points in a rectangle, or tight clusters of points with a few
// outliers (long cells next to empty ones).
std::vector<AcGePoint2d> RandomPoints(std::mt19937& rng, size_t count, bool clustered) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<AcGePoint2d> points;
  std::vector<AcGePoint2d> centres;
  for (int c = 0; c < 5; ++c) centres.emplace_back(unit(rng) * 1000.0 - 300.0, unit(rng) * 400.0 + 7.0);
  for (size_t i = 0; i < count; ++i) {
    if (!clustered || i % 50 == 0) {
      points.emplace_back(unit(rng) * 1000.0 - 300.0, unit(rng) * 400.0 + 7.0);
    } else {
      const AcGePoint2d& c = centres[i % centres.size()];
      points.emplace_back(c.x + unit(rng) * 0.3, c.y + unit(rng) * 0.3);
    }
  }
  return points;
}

TEST_F(PointGridTest, MatchesBruteForceOnRandomAndClusteredPoints) {
  std::mt19937 rng(20240611);
  struct Case {
    size_t count;
    bool clustered;
  };
  const Case cases[] = {{1, false}, {2, false}, {5, false}, {17, true}, {400, false}, {2500, true},
                        {3000, false}};
  for (const Case& c : cases) {
    GridPointVector v = MakePoints(RandomPoints(rng, c.count, c.clustered));
    PointGrid grid(v);
    ASSERT_EQ(grid.BuildStatus(), 100);
    const double cell = std::min(grid.m_Extent.x, grid.m_Extent.y) / grid.m_CellsPerSide;
    // Radii below a cell, at a cell, and reaching several cells away.
    for (double radius : {0.05, 0.31 * cell, cell, 2.5 * cell, 7.0 * cell}) {
      for (size_t i = 0; i < v.size(); i += std::max<size_t>(1, v.size() / 300)) {
        std::set<int> expected = BruteForce(v, i, radius);
        ASSERT_EQ(Found(grid, i, radius), expected)
            << "count " << c.count << (c.clustered ? " clustered" : "") << " radius " << radius
            << " record " << i;
        ASSERT_TRUE(expected.count(static_cast<int>(i)));
      }
    }
  }
}

// A drawing whose points crowd one place while one lies far away puts them
// all into one cell, which the grid indexes on its own; the answers stay
// those of brute force.
TEST_F(PointGridTest, CrowdedCellsAnswerLikeTheOthers) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<AcGePoint2d> points;
  for (int i = 0; i < 3000; ++i) points.emplace_back(unit(rng), unit(rng));
  for (int i = 0; i < 40; ++i) points.emplace_back(0.5, 0.001 * i);  // a column of coincident x
  points.emplace_back(0.5, 0.0);
  points.emplace_back(1e6, 1e6);
  GridPointVector v = MakePoints(points);
  PointGrid grid(v);
  ASSERT_EQ(grid.BuildStatus(), 100);
  ASSERT_NE(grid.m_Crowded, nullptr);
  for (double radius : {1e-5, 0.002, 0.05}) {
    for (size_t i = 0; i < v.size(); i += 7) {
      ASSERT_EQ(Found(grid, i, radius), BruteForce(v, i, radius)) << "radius " << radius << " record " << i;
    }
  }
}

TEST_F(PointGridTest, CellsPerSideIsTheTruncatedRoot) {
  const std::pair<size_t, uint32_t> cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 2}, {9, 3}, {15, 3},
                                               {16, 4}, {99, 9}, {100, 10}};
  for (auto [count, n] : cases) {
    std::vector<AcGePoint2d> points;
    for (size_t i = 0; i < count; ++i) points.emplace_back(static_cast<double>(i), 0.5 * i);
    GridPointVector v = MakePoints(points);
    PointGrid grid(v);
    EXPECT_EQ(grid.m_CellsPerSide, n) << count;
    EXPECT_EQ(grid.m_CellCount, n * n);
    ASSERT_EQ(grid.m_CellOffsets.size(), n * n + 1);
    EXPECT_EQ(grid.m_CellOffsets.front(), 0);
    EXPECT_EQ(grid.m_CellOffsets.back(), static_cast<int>(count));
    EXPECT_EQ(grid.m_CellEntries.size(), count);
  }
}

TEST_F(PointGridTest, BuildMovesThePointsToLocalCoordinatesAndRecordsTheOrigin) {
  GridPointVector v = MakePoints({{10.0, -4.0}, {13.0, 2.0}, {11.0, 0.0}, {12.5, -1.0}});
  PointGrid grid(v);
  EXPECT_DOUBLE_EQ(grid.m_Origin.x, 9.5);
  EXPECT_DOUBLE_EQ(grid.m_Origin.y, -4.5);
  EXPECT_DOUBLE_EQ(grid.m_Extent.x, 4.0);
  EXPECT_DOUBLE_EQ(grid.m_Extent.y, 7.0);
  EXPECT_DOUBLE_EQ(v[0].point.x, 0.5);
  EXPECT_DOUBLE_EQ(v[0].point.y, 0.5);
  EXPECT_EQ(GetThreadOrigin().x, 9.5);
  EXPECT_EQ(GetThreadOrigin().y, -4.5);
  // The far corner lies in the last column and row.
  EXPECT_EQ(grid.CellIndex(AcGePoint2d(4.0, 7.0)), 3u);
  grid.ShiftToWorld(GetThreadOrigin());
  EXPECT_DOUBLE_EQ(v[1].point.x, 13.0);
  EXPECT_DOUBLE_EQ(v[1].point.y, 2.0);

  // A later grid on the same thread overwrites the origin; another thread
  // that never built one reads (0, 0).
  GridPointVector w = MakePoints({{-1.0, -1.0}});
  PointGrid second(w);
  EXPECT_EQ(GetThreadOrigin().x, -1.5);
  AcGePoint2d other(7.0, 7.0);
  boost::thread([&] { other = GetThreadOrigin(); }).join();
  EXPECT_EQ(other.x, 0.0);
  EXPECT_EQ(other.y, 0.0);
}

TEST_F(PointGridTest, CoincidentPointsShareOneCell) {
  GridPointVector v = MakePoints({{3.0, 3.0}, {3.0, 3.0}, {3.0, 3.0}, {3.0, 3.0}, {3.0, 3.0}});
  PointGrid grid(v);
  EXPECT_DOUBLE_EQ(grid.m_Extent.x, 1.0);
  EXPECT_DOUBLE_EQ(grid.m_Extent.y, 1.0);
  EXPECT_EQ(grid.CellSize(grid.CellIndex(v[0].point)), 5);
  EXPECT_EQ(Found(grid, 2, 0.0).size(), 5u);
}

TEST_F(PointGridTest, ThePointAtTheRadiusIsFoundAndOneAHairFartherIsNot) {
  // Nine points so that the grid has 3 x 3 cells of width 4; the pairs sit on
  // either side of cell borders, in the first and the last column.
  const double r = 1.0;
  GridPointVector v = MakePoints({{0.0, 0.0}, {11.0, 11.0}, {3.0, 0.0}, {3.0 + r, 0.0},
                                  {7.0, 5.0}, {8.0 + 1e-9, 5.0}, {11.0, 3.0}, {11.0, 3.0 + r},
                                  {0.0, 11.0}});
  PointGrid grid(v);
  ASSERT_EQ(grid.m_CellsPerSide, 3u);
  EXPECT_NE(grid.CellIndex(v[2].point), grid.CellIndex(v[3].point));
  EXPECT_NE(grid.CellIndex(v[4].point), grid.CellIndex(v[5].point));
  EXPECT_NE(grid.CellIndex(v[6].point), grid.CellIndex(v[7].point));
  EXPECT_EQ(Found(grid, 2, r), (std::set<int>{2, 3}));
  EXPECT_EQ(Found(grid, 3, r), (std::set<int>{2, 3}));
  EXPECT_EQ(Found(grid, 4, r), (std::set<int>{4}));
  EXPECT_EQ(Found(grid, 6, r), (std::set<int>{6, 7}));
  EXPECT_EQ(Found(grid, 7, r), (std::set<int>{6, 7}));
}

TEST_F(PointGridTest, HitsComeInCellOrderOwnCellFirstThenTheRing) {
  // 3 x 3 cells of 4 x 4 (margin 0.5, points spanning 11 x 11). The query
  // point sits in the middle cell; its cell mates come first in vector order,
  // then the ring: for each column the row below and the row above, then the
  // left column's middle row, then the right one's.
  GridPointVector v = MakePoints({
      {-0.5, -0.5}, {10.5, 10.5},               // 0, 1: corners that fix the extent
      {5.5, 5.0},                               // 2: the query, middle cell
      {4.0, 2.0},                               // 3: column 1, row 0
      {6.0, 5.5},                               // 4: middle cell
      {2.5, 4.0},                               // 5: column 0, row 1
      {5.0, 7.6},                               // 6: column 1, row 2
      {7.6, 5.0},                               // 7: column 2, row 1
      {2.5, 2.5},                               // 8: column 0, row 0
  });
  PointGrid grid(v);
  ASSERT_EQ(grid.m_CellsPerSide, 3u);
  GridHits hits;
  FindNearRecord(grid, 2, 4.0, hits);
  std::vector<int> order;
  for (const GridPoint* p : hits) order.push_back(IndexOf(p));
  EXPECT_EQ(order, (std::vector<int>{2, 4, 8, 3, 6, 5, 7}));
}

TEST_F(PointGridTest, RefusesEmptyAndNonFiniteInputWithoutTouchingIt) {
  GridPointVector empty;
  PointGrid none(empty);
  EXPECT_EQ(none.BuildStatus(), kGridNotIndexed);
  EXPECT_EQ(none.m_CellCount, 0u);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<AcGePoint2d>> inputs = {
      {{1.0, 1.0}, {nan, 2.0}, {3.0, 3.0}},
      {{1.0, inf}, {2.0, 2.0}},
      {{-1e308, 0.0}, {1e308, 0.0}},  // finite points whose span is not
  };
  for (const auto& points : inputs) {
    GridPointVector v = MakePoints(points);
    GridPointVector before = v;
    PointGrid grid(v);
    EXPECT_EQ(grid.BuildStatus(), kGridNotIndexed);
    EXPECT_EQ(grid.m_CellCount, 0u);
    EXPECT_EQ(GetThreadOrigin().x, 0.0);
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_TRUE(v[i].point.x == before[i].point.x || (std::isnan(v[i].point.x) && std::isnan(before[i].point.x)));
      EXPECT_TRUE(v[i].point.y == before[i].point.y || (std::isnan(v[i].point.y) && std::isnan(before[i].point.y)));
    }
    GridHits hits;
    EXPECT_EQ(FindNearRecord(grid, 0, 10.0, hits), 0u);
  }
  std::vector<std::wstring> traces = enginetest::Traces();
  EXPECT_NE(std::find(traces.begin(), traces.end(), L"\nQNAN_1!"), traces.end());
  EXPECT_NE(std::find(traces.begin(), traces.end(), L"\nQNAN!_2"), traces.end());
}

}  // namespace
