// Islands, small loops, the outer-outline selection and the two passes over
// a graph.
#include <algorithm>
#include <limits>

#include "engine/EngineFaults.h"
#include "engine/LoopIslands.h"
#include "loop_fixtures.h"

using namespace elementtest;
using namespace looptest;

namespace {

class LoopIslands : public LoopTest {
 protected:
  // The loop of the list whose raw area is the given one.
  CKvlClosedLoopList::iterator WithArea(double area) {
    return std::find_if(loops.begin(), loops.end(),
                        [area](const CKvlClosedLoop& loop) { return std::abs(loop.m_RawArea - area) < 1e-9; });
  }
  std::vector<double> IslandAreas(CKvlClosedLoopList::iterator loop) {
    std::vector<double> areas;
    for (const auto& island : loop->m_Islands) areas.push_back(island->m_RawArea);
    std::sort(areas.begin(), areas.end());
    return areas;
  }
};

// Islands are direct children: of three nested squares the middle one is the
// island of the outer one and the inner one of the middle one; two squares
// side by side inside a large one are both its islands.
TEST_F(LoopIslands, NestedAndSideBySide) {
  AddPolygon(elements, Square(0, 0, 10, 10));
  AddPolygon(elements, Square(2, 2, 8, 8));
  AddPolygon(elements, Square(4, 4, 6, 6));
  AddPolygon(elements, Square(20, 0, 30, 10));
  AddPolygon(elements, Square(21, 1, 24, 4));
  AddPolygon(elements, Square(26, 1, 29, 4));
  TraceFaces(elements, loops);
  ASSERT_EQ(loops.size(), 6u);
  EXPECT_EQ(AssignIslands(loops), 100);
  EXPECT_EQ(IslandAreas(WithArea(100)), std::vector<double>{36});
  EXPECT_EQ(IslandAreas(WithArea(36)), std::vector<double>{4});
  EXPECT_TRUE(IslandAreas(WithArea(4)).empty());
  int islands = 0;
  for (const CKvlClosedLoop& loop : loops) islands += loop.m_IsIsland ? 1 : 0;
  EXPECT_EQ(islands, 4);
  EXPECT_FALSE(WithArea(100)->m_IsIsland);
  // The list is left in ascending order of area.
  EXPECT_TRUE(std::is_sorted(loops.begin(), loops.end(), [](const CKvlClosedLoop& a, const CKvlClosedLoop& b) {
    return a.m_RawArea < b.m_RawArea;
  }));
  EXPECT_EQ(ClearIslands(loops), 100);
  for (const CKvlClosedLoop& loop : loops) EXPECT_TRUE(loop.m_Islands.empty());
  EXPECT_TRUE(WithArea(36)->m_IsIsland);
}

// The last check takes out a loop whose net measures are impossible (not a
// number, below the threshold, more area than a disc of its perimeter); the
// loop it was an island of takes its islands, with their outlines and its
// measures made again, and without such a loop its islands are islands no
// more. Three nested squares of 10, 6 and 2 (net areas 64, 32, 4).
TEST_F(LoopIslands, ImpossibleMeasuresGoLast) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double side;           // the square whose area is made impossible
    double area;           // its net area
    std::vector<double> left;  // the raw areas of the loops left
    double outerArea;      // the outer square's net area afterwards (0: gone)
    std::size_t outerOutlines;
  } cases[] = {
      {"the middle square with more area than its perimeter holds", 6, 1000, {4, 100}, 96, 1},
      {"the middle square not a number", 6, nan, {4, 100}, 96, 1},
      {"the middle square below the threshold", 6, 1e-6, {4, 100}, 96, 1},
      {"the outer square", 10, 1000, {4, 36}, 0, 0},
  };
  const double threshold = 1e-5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loops.clear();
    DeleteElements(elements);
    AddPolygon(elements, Square(0, 0, 10, 10));
    AddPolygon(elements, Square(2, 2, 8, 8));
    AddPolygon(elements, Square(4, 4, 6, 6));
    TraceFaces(elements, loops);
    AssignIslands(loops);
    for (CKvlClosedLoop& loop : loops) loop.BuildIslandOutlines();
    WithArea(c.side * c.side)->m_NetArea = c.area;
    EXPECT_EQ(RemoveUnmeasurableLoops(loops, &threshold), 1);
    std::vector<double> left;
    for (const CKvlClosedLoop& loop : loops) left.push_back(loop.m_RawArea);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
    if (c.outerArea > 0) {
      EXPECT_EQ(IslandAreas(WithArea(100)), std::vector<double>{4});
      EXPECT_NEAR(WithArea(100)->GetArea(), c.outerArea, 1e-9);
      EXPECT_EQ(WithArea(100)->m_IslandOutlines.size(), c.outerOutlines);
      EXPECT_TRUE(WithArea(4)->m_IsIsland);
    } else {
      EXPECT_FALSE(WithArea(36)->m_IsIsland);
      EXPECT_EQ(IslandAreas(WithArea(36)), std::vector<double>{4});
    }
    // What is left is possible, and a second look takes nothing more.
    EXPECT_EQ(RemoveUnmeasurableLoops(loops, &threshold), 0);
  }
}

// A loop is no island of a loop of equal area, nor of one on whose boundary
// its reference point lies.
TEST_F(LoopIslands, NoIslandWithoutAStrictlyLargerContainer) {
  AddPolygon(elements, Square(0, 0, 4, 4));
  TraceFaces(elements, loops);
  CKvlClosedLoop twin(loops.front());
  loops.push_back(twin);
  AssignIslands(loops);
  for (const CKvlClosedLoop& loop : loops) EXPECT_FALSE(loop.m_IsIsland);
  loops.clear();
  DeleteElements(elements);

  AddPolygon(elements, Square(0, 0, 10, 10));
  AddPolygon(elements, Square(20, 0, 22, 2));
  TraceFaces(elements, loops);
  ASSERT_EQ(loops.size(), 2u);
  // Move the small square's reference point onto the large one's boundary.
  WithArea(4)->m_RefPoint = EnginePoint(10, 5);
  AssignIslands(loops);
  EXPECT_FALSE(WithArea(4)->m_IsIsland);

  CKvlClosedLoopList empty;
  EXPECT_EQ(AssignIslands(empty), 700);
  loops.pop_back();
  EXPECT_EQ(AssignIslands(loops), 100);
  EXPECT_TRUE(loops.front().m_Islands.empty());
}

// Loops below the threshold go, also those without a measurable area; one of
// exactly the threshold stays, with its measures reset.
TEST_F(LoopIslands, SmallLoops) {
  AddPolygon(elements, {P(0, 0), P(1, 0), P(1, 1e-5), P(0, 1e-5)});
  AddPolygon(elements, {P(5, 0), P(5.001, 0), P(5.001, 0.001), P(5, 0.001)});
  AddPolygon(elements, Square(10, 0, 12, 2));
  TraceFaces(elements, loops);
  ASSERT_EQ(loops.size(), 3u);
  CKvlElementList flat;
  flat.push_back(MakeLine(P(20, 0), P(21, 0)));
  flat.push_back(MakeLine(P(21, 0), P(20, 0)));
  LoopBimap walk;
  walk.insert(LoopBimap::value_type(0.0f, CKvlBoundaryNode(EdgeTuple(-1, flat.begin(), 1), NodePosition())));
  walk.insert(LoopBimap::value_type(1.0f, CKvlBoundaryNode(EdgeTuple(-1, std::next(flat.begin()), 1), NodePosition())));
  loops.emplace_back(walk);
  ASSERT_EQ(loops.back().GetArea(), -1.0);
  const double threshold = 1e-5;
  EXPECT_EQ(RemoveSmallLoops(loops, &threshold), 100);
  std::vector<double> areas;
  for (CKvlClosedLoop& loop : loops) {
    EXPECT_EQ(loop.m_NetArea, -1.0);
    areas.push_back(loop.GetArea());
  }
  std::sort(areas.begin(), areas.end());
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0], 1e-5);
  EXPECT_EQ(areas[1], 4.0);
  loops.clear();
  DeleteElements(flat);
}

// The outermost outlines: separate ones all stay, one inside or touching
// another goes; the kept ones come largest first and the covered marks are
// clear afterwards.
TEST_F(LoopIslands, OuterLoopSelection) {
  AddPolygon(elements, Square(0, 0, 10, 10));
  AddPolygon(elements, Square(2, 2, 4, 4));     // inside the first
  AddPolygon(elements, Square(10, 10, 12, 12));  // touching the first at a corner
  AddPolygon(elements, Square(30, 0, 35, 5));     // apart
  AddPolygon(elements, Square(50, 0, 51, 1));     // apart
  TraceFaces(elements, loops);
  ASSERT_EQ(loops.size(), 5u);
  LoopIteratorDeque kept;
  EXPECT_EQ(SelectOuterLoops(loops, kept), 100);
  std::vector<double> areas;
  for (const auto& loop : kept) areas.push_back(loop->m_RawArea);
  EXPECT_EQ(areas, (std::vector<double>{100, 25, 1}));
  for (const CKvlClosedLoop& loop : loops) EXPECT_FALSE(loop.m_Covered);
  CKvlClosedLoopList empty;
  LoopIteratorDeque none;
  EXPECT_EQ(SelectOuterLoops(empty, none), 700);
}

// The outlines of a loop's islands: a circle gives its own, two squares that
// share a side give their common outer outline.
TEST_F(LoopIslands, IslandOutlinesOfTouchingIslands) {
  AddFrameWithTouchingSquares(elements);
  CKvlElement* circle = Keep(MakeCircle(P(14, 5), 2));
  TraceFaces(elements, loops);
  loops.emplace_back(circle);
  ASSERT_EQ(loops.size(), 4u);
  AssignIslands(loops);
  CKvlClosedLoop& frame = loops.back();
  ASSERT_EQ(frame.m_Islands.size(), 3u);
  EXPECT_EQ(frame.BuildIslandOutlines(), 100);
  ASSERT_EQ(frame.m_IslandOutlines.size(), 2u);
  // The circle's outline comes first, as two half turns.
  EXPECT_EQ(frame.m_IslandOutlines[0].size(), 2u);
  const PolylineVertexList& joined = frame.m_IslandOutlines[1];
  double minX = 1e9, maxX = -1e9;
  for (const PolylineVertex& v : joined) {
    minX = std::min(minX, v.m_Point.x);
    maxX = std::max(maxX, v.m_Point.x);
  }
  EXPECT_EQ(minX, 2.0);
  EXPECT_EQ(maxX, 6.0);
  EXPECT_NEAR(frame.GetArea(), 200 - 8 - 4 * kPi, 1e-9);
}

// The outline pass on two squares joined by a line: the walk comes back over
// the bridge, which is removed, and each square gives its outline.
TEST_F(LoopIslands, OutlinePassOverABridge) {
  AddPolygon(elements, Square(0, 0, 1, 1));
  AddPolygon(elements, Square(2, 0, 3, 1));
  elements.push_back(MakeLine(P(1, 1), P(2, 1)));
  CKvlNodeGraph graph;
  BuildNodeGraph(elements, graph);
  LoopBimap outline;
  std::vector<double> areas;
  int steps = 0;
  while (!graph.empty() && steps++ < 10) {
    if (TraceNextOutline(graph, outline)) {
      loops.emplace_back(outline);
      areas.push_back(loops.back().m_RawArea);
    }
    PruneComponentsInsideLoops(graph, loops);
  }
  EXPECT_TRUE(graph.empty());
  EXPECT_EQ(areas, (std::vector<double>{1, 1}));
}

// The outline pass drops a part inside an outline found before, and keeps a
// part beside it.
TEST_F(LoopIslands, PartsInsideOutlinesArePruned) {
  AddPolygon(elements, Square(0, 0, 10, 10));
  AddPolygon(elements, Square(2, 2, 4, 4));
  AddPolygon(elements, Square(20, 0, 22, 2));
  CKvlNodeGraph graph;
  BuildNodeGraph(elements, graph);
  OutlineIndex outlines;
  LoopBimap outline;
  while (!graph.empty()) {
    if (TraceNextOutline(graph, outline)) {
      loops.emplace_back(outline);
      outlines.Insert(loops.back());
    }
    PruneComponentsInsideLoops(graph, outlines);
  }
  std::vector<double> areas;
  for (const CKvlClosedLoop& loop : loops) areas.push_back(loop.m_RawArea);
  EXPECT_EQ(areas, (std::vector<double>{100, 4}));
}

// A graph whose records break its rules (a record without its mirror) still
// empties: a step that changes nothing removes the first part.
TEST_F(LoopIslands, PassesEndOnABrokenGraph) {
  AddPolygon(elements, Square(0, 0, 1, 1));
  AddPolygon(elements, Square(5, 0, 6, 1));
  for (bool faces : {false, true}) {
    CKvlNodeGraph graph;
    BuildNodeGraph(elements, graph);
    // Take the mirror of the first record of the first node away.
    const CKvlBoundaryNode first = *graph.begin()->second.begin();
    graph.find(first.m_FarNodeId)->second.erase(first);
    LoopBimap walk;
    int steps = 0;
    while (!graph.empty() && steps < 20) {
      ++steps;
      faces ? TraceNextFace(graph, walk) : TraceNextOutline(graph, walk);
    }
    EXPECT_TRUE(graph.empty()) << faces;
    EXPECT_LT(steps, 20) << faces;
  }
}

// A cancel in the island outlines goes on to the caller.
TEST_F(LoopIslands, CancelInIslandOutlines) {
  AddPolygon(elements, Square(0, 0, 10, 10));
  AddPolygon(elements, Square(2, 2, 4, 4));
  TraceFaces(elements, loops);
  AssignIslands(loops);
  engine_test::CancelAtPoll(1);
  EXPECT_THROW(loops.back().BuildIslandOutlines(), kvl_exception);
  engine_test::ResetPolls();
  g_CancelRequested = false;
}

}  // namespace
