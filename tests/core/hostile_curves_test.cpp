// Curves a hostile or unlucky drawing holds, through the processing driver:
// a control point whose squares overflow, a coordinate of -1e300 in a plan,
// a spline in a block inserted at 3e16, a small spline and small ellipses
// far from the origin (alone and beside a square at the origin), a square
// drawn as one degree-1 spline, closed splines of degree 20 and 25 shaped as
// a circle. Each run ends within its bound with the figures worked out
// outside the program, the curves that cannot be worked left out; never
// with an impossible figure. And a cancel three seconds into a slow run ends
// it within a second.
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "DrawingSupport.h"
#include "engine/EngineFaults.h"
#include "engine/Tolerances.h"
#include "driver_fixtures.h"

using namespace drivertest;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// How much longer a run may take under the thread sanitizer, which runs
// these tests in a tree of its own.
#if defined(__SANITIZE_THREAD__)
constexpr double kSlowdown = 20.0;
#else
constexpr double kSlowdown = 1.0;
#endif

struct Expected {
  double area;
  double perimeter;
};

struct HostileCase {
  const char* drawing;
  int splineMode;
  std::vector<Expected> regions;  // ascending area; none: "Closed area was not found!"
  double tolerance;               // of each figure, as a part of the perimeter
};

// The splines' figures are ezdxf's: its own B-spline evaluation sampled at
// 200 000 points, the polygon's area and length; the ellipse's perimeter is
// the integral of its speed by the midpoint rule at 2 000 000 points. The
// sampled curves' figures may be off by the run's main tolerance (its
// longest curve / 1800) times the perimeter; lines are exact.
const double kTenPointsArea = 0.006724719057460253, kTenPointsPerimeter = 0.40064156375863746;
const double kEllipseArea = kPi * 5 * 2.5, kEllipsePerimeter = 24.22112055136751;

const HostileCase kCases[] = {
    // The spline is of no finite length: the square alone.
    {"spline_far_control_point.dxf", 0, {{100, 40}}, 1e-9},
    {"spline_far_control_point.dxf", 1, {{100, 40}}, 1e-9},
    // The spline edge of the upper room reaches -1e300: the two rooms.
    {"spline_far_coordinate_plan.dxf", 0, {{100, 40}, {100, 40}}, 1e-9},
    {"spline_far_coordinate_plan.dxf", 1, {{100, 40}, {100, 40}}, 1e-9},
    // At 3e16 doubles lie 4 apart: the block's cap cannot be worked, the
    // square at the origin is found.
    {"spline_block_far.dxf", 0, {{100, 40}}, 1e-9},
    {"spline_block_far.dxf", 1, {{100, 40}}, 1e-9},
    // A spline 0.2 wide over its chord, at the origin and at (1e5, -3e4).
    {"spline_ten_points.dxf", 0, {{kTenPointsArea, kTenPointsPerimeter}}, 0.22 / 1800},
    {"spline_ten_points_far.dxf", 0, {{kTenPointsArea, kTenPointsPerimeter}}, 0.22 / 1800},
    {"spline_ten_points_far.dxf", 1, {{kTenPointsArea, kTenPointsPerimeter}}, 0.22 / 1800},
    // An ellipse of size 5 at (1e5, -3e4), at 1e20 and at 1e100 is measured
    // as at home: the run works from the selection's middle. Beside a
    // square at the origin, at 1e20 its points cannot be placed: the square
    // alone, never an impossible region.
    {"ellipse_far_1e5.dxf", 0, {{kEllipseArea, kEllipsePerimeter}}, kEllipsePerimeter / 1800},
    {"ellipse_far_1e20.dxf", 0, {{kEllipseArea, kEllipsePerimeter}}, kEllipsePerimeter / 1800},
    {"ellipse_far_1e100.dxf", 0, {{kEllipseArea, kEllipsePerimeter}}, kEllipsePerimeter / 1800},
    {"ellipse_far_beside_square.dxf", 0, {{100, 40}}, 1e-9},
    // A square drawn as one closed degree-1 spline keeps its corners.
    {"spline_square_degree_1.dxf", 0, {{100, 40}}, 1e-9},
    {"spline_square_degree_1.dxf", 1, {{100, 40}}, 1e-9},
    // Closed splines of degree 20 and 25 with their control points on a
    // circle of radius 10.
    {"spline_circle_degree_20.dxf", 0, {{290.928814179407, 60.4739312322337}}, 60.5 / 1800},
    {"spline_circle_degree_20.dxf", 1, {{290.928814179407, 60.4739312322337}}, 60.5 / 1800},
    {"spline_circle_degree_25.dxf", 0, {{291.8616905664768, 60.56780682826367}}, 60.6 / 1800},
    {"spline_circle_degree_25.dxf", 1, {{291.8616905664768, 60.56780682826367}}, 60.6 / 1800},
};

class HostileCurves : public DriverTest {};

TEST_F(HostileCurves, EveryDrawingEndsWithPossibleFigures) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(std::string(c.drawing) + " spline mode " + std::to_string(c.splineMode));
    SetUp();
    g_pSettings->m_SplineMode = c.splineMode;
    const Clock::time_point start = Clock::now();
    int result = 0;
    std::unique_ptr<CDivData> run = Run(RegionCase(c.drawing), &result);
    // A hang, or the minutes these drawings once took, not a speed goal.
    EXPECT_LT(SecondsSince(start), 5.0 * kSlowdown);
    EXPECT_EQ(result, 100);
    std::vector<Region> regions = RegionsOf(run->m_Loops);
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.area < b.area; });
    ASSERT_EQ(regions.size(), c.regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
      const Expected& want = c.regions[i];
      EXPECT_NEAR(regions[i].area, want.area, c.tolerance * want.perimeter) << "region " << i;
      EXPECT_NEAR(regions[i].perimeter, want.perimeter, c.tolerance * want.perimeter) << "region " << i;
      EXPECT_LE(regions[i].area, regions[i].perimeter * regions[i].perimeter / (4 * kPi)) << "region " << i;
      EXPECT_TRUE(regions[i].refInside) << "region " << i;
    }
    if (c.regions.empty())
      EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"Closed area was not found!"});
    else
      EXPECT_TRUE(BoxTexts().empty());
  }
}

// The small spline measures the same wherever it lies.
TEST_F(HostileCurves, AFarSplineMeasuresAsAtHome) {
  const std::vector<Region> atHome = RegionsOf(Run(RegionCase("spline_ten_points.dxf"))->m_Loops);
  SetUp();
  const std::vector<Region> farOut = RegionsOf(Run(RegionCase("spline_ten_points_far.dxf"))->m_Loops);
  ASSERT_EQ(atHome.size(), 1u);
  ASSERT_EQ(farOut.size(), 1u);
  EXPECT_NEAR(farOut[0].area, atHome[0].area, 1e-9 * atHome[0].perimeter);
  EXPECT_NEAR(farOut[0].perimeter, atHome[0].perimeter, 1e-9 * atHome[0].perimeter);
  EXPECT_TRUE(BoxTexts().empty());
}

// Three hundred wiggly splines crossing each other, sampled at a custom
// tolerance of 0.001: a run of many seconds. Three seconds into it the user
// cancels from the dialog's thread; the run ends within a second, without
// regions.
TEST_F(HostileCurves, ACancelThreeSecondsIntoASlowRunEndsItWithinASecond) {
  g_pSettings->m_ToleranceMode = kToleranceCustom;
  g_pSettings->m_CustomTolerance = 0.001;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> across(0.0, 100.0), wiggle(-3.0, 3.0);
  for (int i = 0; i < 300; ++i) {
    const bool horizontal = i % 2 == 0;
    const double base = across(rng);
    AcGePoint3dArray points;
    AcGeDoubleArray knots;
    const int n = 40;
    for (int j = 0; j < n; ++j) {
      const double along = 100.0 * j / (n - 1), off = base + wiggle(rng);
      points.append(horizontal ? AcGePoint3d(along, off, 0) : AcGePoint3d(off, along, 0));
    }
    for (int k = 0; k < 4; ++k) knots.append(0);
    for (int k = 1; k < n - 3; ++k) knots.append(k);
    for (int k = 0; k < 4; ++k) knots.append(n - 3);
    testsupport::AddEntity(new AcDbSpline(3, false, false, false, points, knots, AcGeDoubleArray()));
  }
  AcDbObjectPointer<AcDbBlockTableRecord> space(
      acdbHostApplicationServices()->workingDatabase()->currentSpaceId(), AcDb::kForRead);
  arxsim::SetPickFirst(space->entityIds());
  space.close();
  std::unique_ptr<CDivData> run(new CDivData);
  ASSERT_EQ(ReaderThreadBody(*run), 100);
  ASSERT_EQ(g_ProcessState, 1);

  std::atomic<bool> ended{false};
  int result = 0;
  boost::thread processing([&] {
    result = RunProcessing(*run);
    ended = true;
  });
  const Clock::time_point start = Clock::now();
  while (!ended && SecondsSince(start) < 3.0) boost::this_thread::sleep_for(boost::chrono::milliseconds(10));
  ASSERT_FALSE(ended) << "the run ended before the cancel: no slow case";
  const Clock::time_point cancelled = Clock::now();
  g_CancelRequested = true;
  processing.join();
  EXPECT_LT(SecondsSince(cancelled), 1.0 * kSlowdown);
  EXPECT_EQ(result, 100);
  EXPECT_EQ(g_ProcessState, 1);
  EXPECT_TRUE(run->m_Loops.empty());
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
