// The processing driver end to end: the curves of small drawings in, the
// regions with their net areas and perimeters out, checked against figures
// computed independently (closed forms, exact curve integrals).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "DrawingSupport.h"
#include "engine/EngineFaults.h"
#include "engine/Workers.h"
#include "Scratch.h"
#include "engine/Tolerances.h"
#include "driver_fixtures.h"

using namespace drivertest;

namespace {

const double kSqrt3 = std::sqrt(3.0);
const double kLens = 2 * kPi / 3 - kSqrt3 / 2;

// How far off a figure may be: kExact for regions measured from their
// curves (lines, arcs, ellipses, and splines in either spline mode: the
// standard one measures the pieces of a spline that its lines and arcs
// stand for); kNearlyExact for the arc whose ends are 1e-6 apart (the gap
// is closed within the elemental tolerance).
enum Accuracy { kExact, kNearlyExact };

// The tolerances of a region's area and perimeter.
struct Tolerance {
  double area;
  double perimeter;
};

Tolerance ToleranceOf(Accuracy accuracy) {
  return accuracy == kExact ? Tolerance{1e-6, 1e-6} : Tolerance{1e-5, 1e-5};
}

struct Expected {
  double area;
  double perimeter;
};

struct DriverCase {
  const char* drawing;
  int islandDetection;
  int splineMode;
  Accuracy accuracy;
  std::vector<Expected> regions;  // in ascending order of area
  int outlines;                   // -1: not checked
};

const DriverCase kCases[] = {
    {"concentric_squares.dxf", 1, 0, kExact, {{4, 8}, {32, 24}, {64, 40}}, 1},
    {"concentric_squares.dxf", 0, 0, kExact, {{100, 40}}, 1},
    {"two_circles.dxf", 1, 0, kExact, {{kLens, 4 * kPi / 3}, {kPi - kLens, 2 * kPi}, {kPi - kLens, 2 * kPi}}, 1},
    {"joined_squares.dxf", 1, 0, kExact, {{1, 4}, {1, 4}}, 2},
    {"ellipse_normal_up.dxf", 1, 0, kExact, {{6 * kPi, 15.865439589}}, 1},
    {"ellipse_normal_down.dxf", 1, 0, kExact, {{6 * kPi, 15.865439589}}, 1},
    {"nearly_full_arc.dxf", 1, 0, kNearlyExact, {{kPi, 2 * kPi}}, 1},
    {"tiny_square.dxf", 1, 0, kExact, {}, -1},
    {"c_shape.dxf", 1, 0, kExact, {{72, 54}}, 1},
    {"arrowhead.dxf", 1, 0, kExact, {{29, 4 + 2 * std::sqrt(125.0) + 2 * std::sqrt(58.0)}}, 1},
    {"frame_circle_squares.dxf", 1, 0, kExact, {{4, 8}, {4, 8}, {4 * kPi, 4 * kPi}, {192 - 4 * kPi, 60}}, 1},
    {"spline_cap.dxf", 1, 0, kExact, {{30.6, 24.121749836}}, 1},
    {"spline_cap.dxf", 1, 1, kExact, {{30.6, 24.121749836}}, 1},
    {"closed_spline.dxf", 1, 0, kExact, {{104.858333316, 37.060955865}}, 1},
    {"closed_spline.dxf", 1, 1, kExact, {{104.858333316, 37.060955865}}, 1},
};

class RegionOracles : public DriverTest {};

TEST_F(RegionOracles, EveryDrawingGivesItsRegions) {
  for (const DriverCase& c : kCases) {
    SCOPED_TRACE(std::string(c.drawing) + " islands " + std::to_string(c.islandDetection) + " spline mode " +
                 std::to_string(c.splineMode));
    SetUp();
    g_pSettings->m_IslandDetection = c.islandDetection;
    g_pSettings->m_SplineMode = c.splineMode;
    int result = 0;
    std::unique_ptr<CDivData> run = Run(RegionCase(c.drawing), &result);
    EXPECT_EQ(result, 100);
    EXPECT_TRUE(run->m_Curves.empty());
    EXPECT_EQ(g_ProcessState, c.regions.empty() ? 1 : 2);

    std::vector<Region> regions = RegionsOf(run->m_Loops);
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.area < b.area; });
    ASSERT_EQ(regions.size(), c.regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
      const Expected& want = c.regions[i];
      const Tolerance tol = ToleranceOf(c.accuracy);
      EXPECT_NEAR(regions[i].area, want.area, tol.area) << "region " << i;
      EXPECT_NEAR(regions[i].perimeter, want.perimeter, tol.perimeter) << "region " << i;
      EXPECT_TRUE(regions[i].refInside) << "region " << i;
    }
    if (c.outlines >= 0) {
      EXPECT_EQ(static_cast<int>(run->m_OutlineLoops.size()), c.outlines);
    }

    // The only box a run may show is the one that says nothing was found.
    const std::vector<std::wstring> boxes = BoxTexts();
    if (c.regions.empty()) {
      EXPECT_EQ(boxes, std::vector<std::wstring>{L"Closed area was not found!"});
    } else {
      EXPECT_TRUE(boxes.empty()) << w32sim::ToUtf8(boxes.front());
    }
  }
}

// The two squares joined by a line are both outer outlines, and neither is
// lost with the bridge between them.
TEST_F(RegionOracles, JoinedSquaresAreTwoOutlines) {
  std::unique_ptr<CDivData> run = Run(RegionCase("joined_squares.dxf"));
  ASSERT_EQ(run->m_OutlineLoops.size(), 2u);
  std::vector<double> lows;
  for (CKvlClosedLoop& outline : run->m_OutlineLoops) {
    EXPECT_NEAR(outline.GetArea(), 1.0, 1e-9);
    lows.push_back(outline.m_Box.min_corner().get<0>());
  }
  // The squares lie 2 apart (in the working plane's coordinates).
  std::sort(lows.begin(), lows.end());
  EXPECT_NEAR(lows[1] - lows[0], 2.0, 1e-9);
}

// Islands: the frame's squares share an edge and give one island outline; the
// circle gives another.
TEST_F(RegionOracles, IslandsOfTheFrame) {
  std::unique_ptr<CDivData> run = Run(RegionCase("frame_circle_squares.dxf"));
  auto frame = std::max_element(run->m_Loops.begin(), run->m_Loops.end(),
                                [](const CKvlClosedLoop& a, const CKvlClosedLoop& b) { return a.m_RawArea < b.m_RawArea; });
  ASSERT_NE(frame, run->m_Loops.end());
  EXPECT_EQ(frame->m_Islands.size(), 3u);
  EXPECT_EQ(frame->m_IslandOutlines.size(), 2u);
  EXPECT_FALSE(frame->m_IsIsland);
  int islands = 0;
  for (const CKvlClosedLoop& loop : run->m_Loops) islands += loop.m_IsIsland ? 1 : 0;
  EXPECT_EQ(islands, 3);
}

// A run without curves ends at once with the not-found box and 700.
// The groups of a run are worked on several threads. What comes out must be
// what one thread gives, element for element (ids, kinds, ends) and region
// for region, bit for bit: here on 24 groups far apart whose stages all make
// new elements (lines split where they cross, a circle cut by a line, a
// corner gap bridged).
TEST_F(RegionOracles, ThreadsGiveWhatOneThreadGives) {
  using testsupport::AddEntity;
  typedef std::tuple<std::int32_t, int, double, double, double, double> ElementFacts;
  struct Outcome {
    std::vector<ElementFacts> elements;
    std::vector<std::pair<double, double>> regions;
  };
  auto runOn = [this](unsigned threads) {
    ScopedWorkerThreads scope(threads);
    arxsim::ResetWorkingDatabase();
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 4; ++j) {
        const double x = 100.0 * i, y = 100.0 * j, d = 0.1 * (i + j);
        // A hash sign: the square between its lines is a region.
        AddEntity(new AcDbLine(AcGePoint3d(x, y + 10, 0), AcGePoint3d(x + 40, y + 10 + d, 0)));
        AddEntity(new AcDbLine(AcGePoint3d(x, y + 30, 0), AcGePoint3d(x + 40, y + 30, 0)));
        AddEntity(new AcDbLine(AcGePoint3d(x + 10, y, 0), AcGePoint3d(x + 10 + d, y + 40, 0)));
        AddEntity(new AcDbLine(AcGePoint3d(x + 30, y, 0), AcGePoint3d(x + 30, y + 40, 0)));
        AddEntity(new AcDbCircle(AcGePoint3d(x + 30, y + 20, 0), AcGeVector3d::kZAxis, 4 + d));
        // A square whose last side stops short of the first corner.
        const double s = x + 50;
        AddEntity(new AcDbLine(AcGePoint3d(s, y, 0), AcGePoint3d(s + 20, y, 0)));
        AddEntity(new AcDbLine(AcGePoint3d(s + 20, y, 0), AcGePoint3d(s + 20, y + 20, 0)));
        AddEntity(new AcDbLine(AcGePoint3d(s + 20, y + 20, 0), AcGePoint3d(s, y + 20, 0)));
        AddEntity(new AcDbLine(AcGePoint3d(s, y + 20, 0), AcGePoint3d(s, y + 0.001, 0)));
      }
    const std::int32_t before = g_ElementIdCounter;
    std::unique_ptr<CDivData> run = RunOnWorkingDrawing();
    Outcome outcome;
    for (const CKvlElementList* list : {&run->m_OpenElements, &run->m_ClosedElements})
      for (const CKvlElement* e : *list)
        outcome.elements.emplace_back(e->m_Id - before, static_cast<int>(e->m_Type), e->GetStartPoint().x,
                                      e->GetStartPoint().y, e->GetEndPoint().x, e->GetEndPoint().y);
    for (CKvlClosedLoop& loop : run->m_Loops) outcome.regions.emplace_back(loop.GetArea(), loop.GetPerimeter());
    return outcome;
  };
  const Outcome one = runOn(1);
  const Outcome four = runOn(4);
  EXPECT_EQ(one.regions.size(), 24u * 4u);
  // Every element keeps an id of its own, as one counter would give them.
  std::vector<std::int32_t> ids;
  for (const ElementFacts& facts : four.elements) ids.push_back(std::get<0>(facts));
  std::sort(ids.begin(), ids.end());
  EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << "an id given twice";
  EXPECT_EQ(four.elements, one.elements);
  EXPECT_EQ(four.regions, one.regions);
}

TEST_F(RegionOracles, NoCurvesGiveNoPlane) {
  CDivData run;
  g_ProcessState = 1;
  EXPECT_EQ(RunProcessing(run), 700);
  EXPECT_EQ(g_ProcessState, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"Closed area was not found!"});
}

}  // namespace

// The sample plan, read as the command reads the whole drawing: three rooms
// with their furniture as islands. The figures are worked out from the
// drawing itself: the left room is 6 x 5 less the door's quarter disc of
// radius 1, with an ellipse of 0.6 x 0.3, a table of 1.2 x 0.8 and four
// chairs of radius 0.15 as islands; the right room is 6 x 5 less a corner
// rounded to radius 1, with the door's quarter disc, around a column of
// radius 0.3, a basin of 1.5 x 1 with a half disc and a table scaled by 0.8
// with its four chairs; the top room lies under a cubic arch whose area is
// 7.875 and whose length Simpson's rule gives as 7.405993986042666.
// The chairs of the scaled table come through as ellipses (the block is
// scaled in x and y only), and ellipses are sampled.
TEST_F(RegionOracles, SamplePlanGivesThreeRooms) {
  std::unique_ptr<CDivData> run = Run(w32sim::FromUtf8(testpaths::SourceDir() + "/samples/plan.dxf"));
  EXPECT_EQ(g_ProcessState, 2);
  std::vector<Region> rooms;
  int furniture = 0;
  for (CKvlClosedLoop& loop : run->m_Loops) {
    if (loop.m_IsIsland)
      ++furniture;
    else
      rooms.push_back({loop.GetArea(), loop.GetPerimeter(), boost::geometry::within(loop.m_RefPoint, loop.m_Polygon)});
  }
  EXPECT_EQ(furniture, 13);
  std::sort(rooms.begin(), rooms.end(), [](const Region& a, const Region& b) { return a.area < b.area; });
  const double chair = kPi * 0.15 * 0.15, scaledChair = kPi * 0.12 * 0.12;
  const Expected expected[] = {
      {7.875, 6 + 7.405993986042666},
      {30 - kPi / 4 - kPi * 0.6 * 0.3 - 0.96 - 4 * chair, 22 + kPi / 2},
      {30 - 1 + kPi / 2 - kPi * 0.09 - (1.5 + kPi / 8) - 0.96 * 0.64 - 4 * scaledChair, 20 + kPi},
  };
  ASSERT_EQ(rooms.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(rooms[i].area, expected[i].area, 1e-9) << "room " << i;
    EXPECT_NEAR(rooms[i].perimeter, expected[i].perimeter, 1e-9) << "room " << i;
    EXPECT_TRUE(rooms[i].refInside) << "room " << i;
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// The command in the host on the sample plan, the whole plan selected: the
// processing dialog closes by itself when the regions are found, and no box
// is shown.
TEST(RegionsInTheHost, TheSamplePlanRunsToTheEnd) {
  const testsupport::HostRun host = testsupport::RunCadhost(
      "--trace '" + testpaths::SourceDir() + "/samples/plan.dxf'", "MRVT\nALL\n\nQUIT\n");
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_NE(host.out.find("22 found"), std::string::npos) << host.out;
  EXPECT_NE(host.err.find("--D OnClose---"), std::string::npos) << host.err;
  EXPECT_EQ(host.out.find("Message]"), std::string::npos) << host.out;
}

// A run that is cancelled or fails inside the engine at any of its polls ends
// with result 100, state 1 and no region, lets no exception out and keeps
// nothing (the sanitizer run sees every leak); only a failure is told, with
// one short code. Memory that runs out is told too; where a step of the
// engine handles that itself (the pruning of the graph) the run goes on from
// there, else it ends like a failure.
class DriverFaults : public DriverTest {
 protected:
  // The drawing touches every stage: lines, a circle, an arc, an ellipse, a
  // spline, islands.
  static std::wstring Drawing() { return RegionCase("every_stage.dxf"); }
  void TearDown() override {
    engine_test::ResetPolls();
    DriverTest::TearDown();
  }
  // The number of polls of a whole run.
  long PollsOfARun() {
    SelectWholeDrawing(Drawing());
    CDivData run;
    EXPECT_EQ(ReaderThreadBody(run), 100);
    engine_test::ResetPolls();
    EXPECT_EQ(RunProcessing(run), 100);
    EXPECT_EQ(g_ProcessState, 2);
    return engine_test::PollsSeen();
  }
  struct Outcome {
    int result = 0;
    bool threw = false;
    bool empty = false;  // no region, no element, no curve left
    std::vector<std::wstring> boxes;
  };
  Outcome FailAt(long poll, engine_test::PollFault fault) {
    w32sim::ClearShownBoxes();
    Outcome outcome;
    CDivData run;
    EXPECT_EQ(ReaderThreadBody(run), 100);
    engine_test::FailAtPoll(poll, fault);
    try {
      outcome.result = RunProcessing(run);
    } catch (...) {
      outcome.threw = true;
    }
    engine_test::ResetPolls();
    g_CancelRequested = false;
    outcome.empty = run.m_Loops.empty() && run.m_OutlineLoops.empty() && run.m_OpenElements.empty() &&
                    run.m_ClosedElements.empty() && run.m_Curves.empty();
    outcome.boxes = BoxTexts();
    return outcome;
  }
};

TEST_F(DriverFaults, CancelAndInternalFaultAtEveryPoll) {
  const long polls = PollsOfARun();
  ASSERT_GT(polls, 100);
  struct Fault {
    engine_test::PollFault fault;
    std::vector<std::wstring> boxes;
  } faults[] = {
      {engine_test::PollFault::kCancel, {}},
      {engine_test::PollFault::kInternalError, {kEngineFaultCode}},
  };
  for (const Fault& f : faults) {
    for (long n = 1; n <= polls; ++n) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(f.fault)) + " at poll " + std::to_string(n));
      const Outcome outcome = FailAt(n, f.fault);
      EXPECT_FALSE(outcome.threw);
      EXPECT_EQ(outcome.result, 100);
      EXPECT_EQ(g_ProcessState, 1);
      EXPECT_TRUE(outcome.empty);
      EXPECT_EQ(outcome.boxes, f.boxes);
      if (HasFailure()) return;
    }
  }
}

TEST_F(DriverFaults, OutOfMemoryAtEveryPoll) {
  const long polls = PollsOfARun();
  for (long n = 1; n <= polls; ++n) {
    SCOPED_TRACE("out of memory at poll " + std::to_string(n));
    const Outcome outcome = FailAt(n, engine_test::PollFault::kOutOfMemory);
    EXPECT_FALSE(outcome.threw);
    EXPECT_EQ(outcome.result, 100);
    EXPECT_FALSE(outcome.boxes.empty());
    if (g_ProcessState == 1) {
      EXPECT_TRUE(outcome.empty);
    }
    if (HasFailure()) return;
  }
  // In the cleanup stages and in the island outlines, the first and the last
  // poll, nothing handles it before the driver: the run ends as a failure.
  for (long n : {1L, polls}) {
    SCOPED_TRACE("out of memory at poll " + std::to_string(n));
    const Outcome outcome = FailAt(n, engine_test::PollFault::kOutOfMemory);
    EXPECT_EQ(g_ProcessState, 1);
    EXPECT_TRUE(outcome.empty);
    EXPECT_EQ(outcome.boxes, std::vector<std::wstring>{kOutOfMemoryCode});
  }
}

// A closed arc made a circle answers with the circle's own ends, which lie
// at angle 0 whatever angle the arc started at.
TEST(ArcToCircle, TheElementTakesTheCirclesEnds) {
  CKvlElement element(new AcGeCircArc2d(AcGePoint2d(1, 2), 3.0, 1.0, 1.0 + 2 * kPi), kArcElement);
  ArcToCircleElement(&element);
  ASSERT_EQ(element.m_Type, kCircleElement);
  for (const AcGePoint2d& end : {element.GetStartPoint(), element.GetEndPoint()})
    EXPECT_TRUE(end.isEqualTo(AcGePoint2d(4, 2), AcGeTol())) << end.x << "," << end.y;
  AcGePoint2d start, finish;
  ASSERT_EQ(element.GetEndPoints(start, finish), kStatusOk);
  EXPECT_TRUE(start.isEqualTo(AcGePoint2d(4, 2), AcGeTol()));
}
