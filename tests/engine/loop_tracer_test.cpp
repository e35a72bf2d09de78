// Loop tracing: walks on squares, grids and joined squares, angle ties, the
// graph reductions, walks that cannot be made, and cancellation.
#include <cmath>
#include <random>
#include <set>

#include "graph_fixtures.h"
#include "engine/EngineFaults.h"

using namespace elementtest;
using namespace graphtest;

namespace {

class LoopTracerTest : public ElementTest {
 protected:
  void TearDown() override {
    engine_test::ResetPolls();
    ElementTest::TearDown();
  }
  CKvlElement* Line(AcGePoint2d a, AcGePoint2d b) { return Keep(MakeLine(a, b)); }
  // A k x k grid of unit cells made of unit lines.
  void Grid(int k) {
    for (int i = 0; i <= k; ++i)
      for (int j = 0; j < k; ++j) {
        Line(P(j, i), P(j + 1, i));
        Line(P(i, j), P(i, j + 1));
      }
  }
  void Square(double x, double y, double side) {
    Line(P(x, y), P(x + side, y));
    Line(P(x + side, y), P(x + side, y + side));
    Line(P(x + side, y + side), P(x, y + side));
    Line(P(x, y + side), P(x, y));
  }
  static std::vector<AcGePoint3d> FromPoints(const LoopBimap& walk) {
    std::vector<AcGePoint3d> points;
    for (const auto& entry : walk.left) points.push_back(entry.second.GetFromPoint());
    return points;
  }
  static bool Same(const AcGePoint3d& a, const AcGePoint3d& b) { return a.distanceTo(b) < 1e-12; }
};

AcGePoint3d Q(double x, double y) { return AcGePoint3d(x, y, 0.0); }

}  // namespace

TEST_F(LoopTracerTest, ASquareInBothModes) {
  Square(0, 0, 2);
  for (int mode : {kTraceOuterOutline, kTraceFace}) {
    SCOPED_TRACE(mode);
    CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
    LoopBimap walk;
    bool tailCut = true;
    CKvlBoundaryNode repeated;
    EXPECT_EQ(TraceLoop(graph, walk, mode, tailCut, repeated), 100);
    EXPECT_FALSE(tailCut);
    ASSERT_EQ(walk.size(), 4u);
    // Order 0: the bottom side walked leftward into the start corner; then
    // up the left side, along the top, down the right side: clockwise.
    const std::vector<AcGePoint3d> from = FromPoints(walk);
    EXPECT_TRUE(Same(from[0], Q(2, 0)));
    EXPECT_TRUE(Same(from[1], Q(0, 0)));
    EXPECT_TRUE(Same(from[2], Q(0, 2)));
    EXPECT_TRUE(Same(from[3], Q(2, 2)));
    EXPECT_EQ(walk.left.begin()->first, 0.0f);
    if (mode == kTraceFace) {
      // Removing the first edge (the left side) leaves nothing.
      const CKvlBoundaryNode first = walk.left.find(1.0f)->second;
      RemoveClosingEdge(first.m_Payload, graph, first);
      EXPECT_TRUE(graph.empty());
    }
  }
}

TEST_F(LoopTracerTest, AGridGivesOneOutlineAndOneFacePerCell) {
  for (int k : {1, 2, 3, 6}) {
    SCOPED_TRACE(k);
    DeleteElements(m_Owned);
    Grid(k);
    CKvlNodeGraph faces = BuildNodeGraph(m_Owned);
    CKvlNodeGraph outlines = CopyNodeGraph(faces);

    const PassResult outline = RunOutlinePass(outlines);
    ASSERT_TRUE(outline.ended);
    ASSERT_EQ(outline.areas.size(), 1u);
    EXPECT_NEAR(outline.areas[0], k * k, 1e-9);

    const PassResult face = RunFacePass(faces);
    ASSERT_TRUE(face.ended);
    int positive = 0;
    for (double area : face.areas) {
      if (area < 0) continue;
      ++positive;
      EXPECT_NEAR(area, 1.0, 1e-9);
    }
    EXPECT_EQ(positive, k * k);
  }
}

TEST_F(LoopTracerTest, TwoSquaresJoinedByALine) {
  Square(0, 0, 1);
  Square(3, 0, 1);
  CKvlElement* joint = Line(P(1, 1), P(3, 1));
  {
    // Faces: the first is the left square, without a tail cut.
    CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
    LoopBimap walk;
    bool tailCut = true;
    CKvlBoundaryNode repeated;
    TraceLoop(graph, walk, kTraceFace, tailCut, repeated);
    EXPECT_FALSE(tailCut);
    EXPECT_EQ(walk.size(), 4u);
    EXPECT_NEAR(-WalkArea(walk), 1.0, 1e-12);
    for (const auto& entry : walk.left) EXPECT_LT(entry.second.GetFromPoint().x, 1.5);
  }
  {
    // Outline: up the left side, over the joining line, around the right
    // square and back to the joining line: a tail cut that keeps the joining
    // line and the four sides of the right square.
    CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
    LoopBimap walk;
    bool tailCut = false;
    CKvlBoundaryNode repeated;
    TraceLoop(graph, walk, kTraceOuterOutline, tailCut, repeated);
    EXPECT_TRUE(tailCut);
    ASSERT_EQ(walk.size(), 5u);
    EXPECT_EQ(*walk.left.begin()->second.m_Element, joint);
    EXPECT_EQ(*repeated.m_Element, joint);
    int right = 0;
    for (const auto& entry : walk.left) right += entry.second.GetFromPoint().x > 2.0;
    EXPECT_EQ(right, 4);
    // Emptying the walk's nodes takes the corner where the joining line
    // starts; the pruning eats the rest of the left square.
    RemoveLoopNodes(graph, walk);
    EXPECT_TRUE(graph.empty());
  }
}

TEST_F(LoopTracerTest, EqualAnglesAreBrokenByElementId) {
  // Two edges leave O = (0, 0) in exactly the same direction (+x). Coming
  // into O from A = (-1, 0), the leftmost turn takes the one with the higher
  // element id, the rightmost the one with the lower.
  Line(P(-1, 0), P(0, 0));
  CKvlElement* lower = Line(P(0, 0), P(1, 0));
  CKvlElement* higher = Line(P(0, 0), P(2, 0));
  Line(P(1, 0), P(0, -2));
  Line(P(0, -2), P(-1, 0));
  Line(P(2, 0), P(0, 2));
  Line(P(0, 2), P(-1, 0));
  ASSERT_LT(lower->m_Id, higher->m_Id);
  CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
  ASSERT_EQ(GraphProblems(graph), std::vector<std::string>());
  // The record at A = node 0 that leads to O.
  const CKvlBoundaryNode* intoO = nullptr;
  for (const CKvlBoundaryNode& r : graph.begin()->second)
    if (*r.m_Element == m_Owned.front()) intoO = &r;
  ASSERT_NE(intoO, nullptr);
  CKvlBoundaryNode next;
  ASSERT_EQ(NextEdgeByAngle(graph, *intoO, kTraceOuterOutline, next), 100);
  EXPECT_EQ(*next.m_Element, higher);
  ASSERT_EQ(NextEdgeByAngle(graph, *intoO, kTraceFace, next), 100);
  EXPECT_EQ(*next.m_Element, lower);
}

TEST_F(LoopTracerTest, RemoveFirstComponentTakesThePartOfNodeZero) {
  CKvlNodeGraph empty;
  EXPECT_FALSE(RemoveFirstComponent(empty));
  Line(P(0, 0), P(2, 0));
  Line(P(2, 0), P(1, 1));
  Line(P(1, 1), P(0, 0));
  Line(P(5, 0), P(7, 0));
  Line(P(7, 0), P(6, 1));
  Line(P(6, 1), P(5, 0));
  CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
  ASSERT_EQ(graph.size(), 6u);
  EXPECT_TRUE(RemoveFirstComponent(graph));
  ASSERT_EQ(graph.size(), 3u);
  EXPECT_EQ(GraphProblems(graph), std::vector<std::string>());
  for (const auto& node : graph) EXPECT_GE(node.second.begin()->GetFromPoint().x, 5.0);
}

TEST_F(LoopTracerTest, PointInPointMapCountsLevelVerticesByTheHalfOpenRule) {
  LoopPointMap diamond;
  diamond[0] = Q(0, -1);
  diamond[1] = Q(1, 0);
  diamond[2] = Q(0, 1);
  diamond[3] = Q(-1, 0);
  const std::pair<AcGePoint3d, bool> cases[] = {
      {Q(0, 0), true},     {Q(-2, 0), false},  {Q(2, 0), false},    {Q(0.2, 0.7), true},
      {Q(0.4, 0.7), false}, {Q(0, -1.5), false}, {Q(-0.5, 0.0), true}, {Q(0, 1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(PointInPointMap(diamond, c.first), c.second) << c.first.x << " " << c.first.y;
  EXPECT_FALSE(PointInPointMap(LoopPointMap(), Q(0, 0)));
}

TEST_F(LoopTracerTest, PartsInsideAPointLoopGoUntilOneLiesOutside) {
  Square(0, 0, 10);
  Square(3, 3, 2);
  auto square = [](double x0, double y0, double x1, double y1) {
    LoopPointMap map;
    map[0] = Q(x0, y0);
    map[1] = Q(x1, y0);
    map[2] = Q(x1, y1);
    map[3] = Q(x0, y1);
    return map;
  };
  {
    CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
    PruneComponentsInsidePointLoops(graph, {square(-1, -1, 11, 11)});
    EXPECT_TRUE(graph.empty());
  }
  {
    // The outer square's first node lies outside the only map: nothing goes,
    // not even the inner square that the map holds.
    CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
    PruneComponentsInsidePointLoops(graph, {square(2, 2, 6, 6)});
    EXPECT_EQ(graph.size(), 8u);
  }
  {
    CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
    PruneComponentsInsidePointLoops(graph, {square(20, 20, 30, 30), square(-1, -1, 11, 11)});
    EXPECT_TRUE(graph.empty());
  }
}

// A graph that breaks the invariants (a node gone, a mirror gone) makes some
// walk fail; the walk then removes the first component, so both passes end.
TEST_F(LoopTracerTest, BothPassesEndOnAGraphWhoseWalksFail) {
  Grid(3);
  Square(10, 0, 1);
  struct Breakage {
    const char* name;
    void (*apply)(CKvlNodeGraph&);
  };
  const Breakage breakages[] = {
      {"a node erased with its mirrors left behind",
       [](CKvlNodeGraph& g) { g.erase(std::next(g.begin(), 5)); }},
      {"the start node's records lead nowhere",
       [](CKvlNodeGraph& g) {
         for (const CKvlBoundaryNode& r : g.begin()->second) g.erase(r.m_FarNodeId);
       }},
      {"mirrors taken out at one node",
       [](CKvlNodeGraph& g) {
         auto node = std::next(g.begin(), 2);
         for (const CKvlBoundaryNode& r : node->second) g.at(r.m_FarNodeId).erase(r);
       }},
      {"every node but the first emptied",
       [](CKvlNodeGraph& g) {
         for (auto n = std::next(g.begin()); n != g.end(); ++n) n->second.clear();
       }},
  };
  for (const Breakage& b : breakages) {
    SCOPED_TRACE(b.name);
    for (bool outline : {true, false}) {
      CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
      b.apply(graph);
      const PassResult result = outline ? RunOutlinePass(graph, 1000) : RunFacePass(graph, 1000);
      EXPECT_TRUE(result.ended);
      EXPECT_TRUE(graph.empty());
    }
  }
  // A walk that fails leaves nothing in the bimap.
  CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
  breakages[1].apply(graph);
  const size_t before = graph.size();
  LoopBimap walk;
  bool tailCut = true;
  CKvlBoundaryNode repeated;
  TraceLoop(graph, walk, kTraceFace, tailCut, repeated);
  EXPECT_TRUE(walk.empty());
  EXPECT_FALSE(tailCut);
  EXPECT_LT(graph.size(), before);
}

TEST_F(LoopTracerTest, ClosingEdgeWithoutANodeOrOnABrokenGraph) {
  Square(0, 0, 1);
  CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
  const CKvlBoundaryNode edge = *graph.begin()->second.begin();
  // No node reference, or the empty record: nothing happens.
  EXPECT_EQ(RemoveClosingEdge(NodePosition(), graph, edge), 100);
  EXPECT_EQ(RemoveClosingEdge(edge.m_Payload, graph, CKvlBoundaryNode()), 100);
  EXPECT_EQ(graph.size(), 4u);
  // The far node is gone: only the edge's own record goes, with the chains,
  // and the caller learns that the graph was broken.
  graph.erase(edge.m_FarNodeId);
  EXPECT_EQ(RemoveClosingEdge(edge.m_Payload, graph, edge), 700);
  EXPECT_TRUE(Traced(L"\nWarning: Internal Error #131-2"));
  EXPECT_EQ(graph.count(0), 0u);
}

TEST_F(LoopTracerTest, OperationsThatCannotDoTheirWorkSaySo) {
  Grid(2);
  const CKvlNodeGraph built = BuildNodeGraph(m_Owned);
  CKvlBoundaryNode arriving, first;
  CKvlNodeGraph empty;
  EXPECT_EQ(ChooseStartEdges(empty, kTraceFace, arriving, first), 700);
  EXPECT_TRUE(Traced(L"\nWarning: Internal Error #107"));
  EXPECT_FALSE(first.HasElement());
  CKvlNodeGraph graph = CopyNodeGraph(built);
  EXPECT_EQ(ChooseStartEdges(graph, kTraceFace, arriving, first), 100);
  // The node the walk comes back from is gone.
  graph.erase(arriving.m_Payload.m_Id);
  EXPECT_EQ(ChooseStartEdges(graph, kTraceFace, arriving, first), 700);
  // A walk that cannot be made.
  LoopBimap walk;
  bool tailCut = false;
  CKvlBoundaryNode repeated;
  EXPECT_EQ(TraceLoop(graph, walk, kTraceFace, tailCut, repeated), 700);
  EXPECT_TRUE(walk.empty());
  // Nothing to remove.
  graph = CopyNodeGraph(built);
  EXPECT_EQ(RemoveLoopNodes(graph, LoopBimap()), 700);
  EXPECT_TRUE(Traced(L"\nWarning: Internal Error #338"));
  EXPECT_EQ(graph.size(), built.size());
  // A record whose payload names a node the graph does not have cannot be
  // copied.
  graph = CopyNodeGraph(built);
  CKvlNodeRecords& records = graph.begin()->second;
  CKvlBoundaryNode stray = *records.begin();
  records.erase(records.begin());
  stray.m_Payload = NodePosition(9999);
  records.insert(stray);
  CKvlNodeGraph copy;
  EXPECT_EQ(CopyNodeGraph(graph, copy), 700);
  EXPECT_TRUE(Traced(L"\nWarning: Critical Node Error!"));
  EXPECT_EQ(copy.begin()->second.size() + 1, graph.begin()->second.size());
  EXPECT_EQ(CopyNodeGraph(built, copy), 100);
}

TEST_F(LoopTracerTest, ACancelAtAnyPollEmptiesTheWalkOrTheGraph) {
  Grid(3);
  const CKvlNodeGraph built = BuildNodeGraph(m_Owned);
  for (int mode : {kTraceOuterOutline, kTraceFace}) {
    // Count the polls of one walk and of the reduction after it.
    g_CancelRequested = false;
    engine_test::CancelAtPoll(0);
    CKvlNodeGraph graph = CopyNodeGraph(built);
    LoopBimap walk;
    bool tailCut = false;
    CKvlBoundaryNode repeated;
    TraceLoop(graph, walk, mode, tailCut, repeated);
    const long tracePolls = engine_test::PollsSeen();
    ASSERT_GT(tracePolls, 2);
    for (long k = 1; k <= tracePolls; ++k) {
      SCOPED_TRACE(k);
      g_CancelRequested = false;
      engine_test::CancelAtPoll(k);
      CKvlNodeGraph g = CopyNodeGraph(built);
      EXPECT_THROW(TraceLoop(g, walk, mode, tailCut, repeated), kvl_exception);
      EXPECT_TRUE(walk.empty());
    }
    g_CancelRequested = false;
    engine_test::CancelAtPoll(0);
    graph = CopyNodeGraph(built);
    TraceLoop(graph, walk, mode, tailCut, repeated);
    const LoopBimap traced = walk;
    engine_test::CancelAtPoll(0);
    RemoveLoopNodes(graph, traced);
    const long removePolls = engine_test::PollsSeen();
    for (long k = 1; k <= removePolls; ++k) {
      SCOPED_TRACE(k);
      g_CancelRequested = false;
      CKvlNodeGraph g = CopyNodeGraph(built);
      LoopBimap w;
      engine_test::CancelAtPoll(0);
      TraceLoop(g, w, mode, tailCut, repeated);
      engine_test::CancelAtPoll(k);
      try {
        RemoveLoopNodes(g, w);
        ADD_FAILURE() << "no cancel";
      } catch (const kvl_exception& e) {
        EXPECT_EQ(KvlErrorCode(e), CancelledByUser);
      }
      EXPECT_TRUE(g.empty());
    }
  }
}

TEST_F(LoopTracerTest, AnIndexOfOutlinesAnswersAsTheirPointMaps) {
  // Star-shaped outlines, short ones and long ones (whose sides the index
  // keeps in rows), queried at random points and at the heights of their
  // vertices, where the half-open rule decides.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  LoopPointMapList maps;
  PointLoopIndex index;
  std::vector<AcGePoint3d> queries;
  for (int k = 0; k < 12; ++k) {
    const int points = k % 3 == 0 ? 400 : 5 + k;
    const double cx = 10 * unit(rng), cy = 10 * unit(rng);
    LoopPointMap map;
    for (int i = 0; i < points; ++i) {
      const double a = 2 * kPi * i / points, r = 1 + 2 * unit(rng);
      map[i] = Q(cx + r * std::cos(a), cy + r * std::sin(a));
      if (i % 7 == 0) queries.push_back(Q(cx + (unit(rng) - 0.5) * 6, map[i].y));
    }
    maps.push_back(map);
    index.Add(map);
  }
  for (int i = 0; i < 4000; ++i) queries.push_back(Q(-2 + 16 * unit(rng), -2 + 16 * unit(rng)));
  int inside = 0;
  for (const AcGePoint3d& q : queries) {
    bool expected = false;
    for (const LoopPointMap& map : maps) expected = expected || PointInPointMap(map, q);
    inside += expected;
    ASSERT_EQ(index.Contains(q), expected) << q.x << " " << q.y;
  }
  EXPECT_GT(inside, 100);
}
