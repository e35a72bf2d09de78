// The node graph: its invariants after random arrangements, checked against
// an independent clustering and pruning, its edge cases, copies, pruning of
// broken graphs and cancellation.
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "graph_fixtures.h"
#include "engine/EngineFaults.h"

using namespace elementtest;
using namespace graphtest;

namespace {

// Fixture for the graph build, where each test fills m_Owned with elements and passes that list to
// BuildNodeGraph. Two helpers serve the comparisons: Records flattens a graph into plain ids, and
// ExpectedRecords yields the same form from the elements alone.
class NodeGraphTest : public ElementTest {
 protected:
  // The poll hook lives outside the fixture object, so a cancel armed by one test would still be
  // armed in the next. Clearing it here also covers tests that stop early at an ASSERT.
  void TearDown() override {
    engine_test::ResetPolls();
    ElementTest::TearDown();
  }
  CKvlElement* Line(AcGePoint2d a, AcGePoint2d b) { return Keep(MakeLine(a, b)); }
  // Records of the graph as (node, far node, element id, arrival end).
  static std::set<std::tuple<int, int, int, int>> Records(const CKvlNodeGraph& graph) {
    // Ids stand in for iterators and payloads, so a graph, its copy and the brute-force result
    // compare as equal sets. A payload that points at the wrong node does not show here;
    // GraphProblems is called beside this check.
    std::set<std::tuple<int, int, int, int>> records;
    for (const auto& node : graph)
      for (const CKvlBoundaryNode& r : node.second)
        records.emplace(node.first, r.m_FarNodeId, (*r.m_Element)->m_Id, r.m_ArrivalEnd);
    return records;
  }
};

// The graph the build should give, worked out without the point grid: seed
// clustering in x-then-y order by brute force, then the 2-core of the
// multigraph by removing nodes of degree one until none is left.
std::set<std::tuple<int, int, int, int>> ExpectedRecords(const CKvlElementList& elements, double fuzz) {
  // One end of an element: end is 0 for its start point and 1 for its end point, and node stays -1
  // until a cluster takes it.
  struct End {
    AcGePoint2d p;
    const CKvlElement* e;
    int end;
    int node = -1;
  };
  std::vector<End> ends;
  for (const CKvlElement* e : elements) {
    ends.push_back({e->GetStartPoint(), e, 0});
    ends.push_back({e->GetEndPoint(), e, 1});
  }
  // Seeds are taken in this order and numbered as they come, so the order fixes both the clusters
  // and the node ids. Coordinates are compared exactly, without the fuzz.
  std::stable_sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
    return a.p.x < b.p.x || (a.p.x == b.p.x && a.p.y < b.p.y);
  });
  int counter = 0;
  // Only the distance to the seed counts, and a distance equal to the fuzz still joins. The seed
  // is at distance 0 from itself, so the inner loop has already numbered it; the last statement
  // writes the same number again and moves the counter on.
  for (End& seed : ends) {
    if (seed.node != -1) continue;
    for (End& other : ends)
      if (other.node == -1 && seed.p.distanceTo(other.p) <= fuzz) other.node = counter;
    seed.node = counter++;
  }
  std::map<const CKvlElement*, std::pair<int, int>> edges;
  // The conditional picks which half of the pair is assigned, so each element ends up with its
  // start node first and its end node second, in whatever order the sort left its ends.
  for (const End& end : ends) (end.end == 0 ? edges[end.e].first : edges[end.e].second) = end.node;
  // An element with both ends in one cluster joins no two nodes and is dropped before degrees are
  // counted; otherwise it would add 2 to its node's degree and keep a dead end alive.
  for (auto it = edges.begin(); it != edges.end();)
    it = it->second.first == it->second.second ? edges.erase(it) : std::next(it);
  // Degrees are counted once per round and not lowered while edges are erased, so a dangling chain
  // can take several rounds. With a triangle and a two-line tail, the first round takes the outer
  // line, the second the inner one, and the third finds nothing and ends the loop. The order of
  // erasing does not matter, because the 2-core is unique.
  for (bool pruned = true; pruned;) {
    pruned = false;
    std::map<int, int> degree;
    for (const auto& edge : edges) {
      ++degree[edge.second.first];
      ++degree[edge.second.second];
    }
    for (auto it = edges.begin(); it != edges.end();) {
      if (degree[it->second.first] < 2 || degree[it->second.second] < 2) {
        it = edges.erase(it);
        pruned = true;
      } else {
        ++it;
      }
    }
  }
  // Each surviving edge gives two mirrored records: leaving its start node it arrives at end 1,
  // leaving its end node it arrives at end 0.
  std::set<std::tuple<int, int, int, int>> records;
  for (const auto& edge : edges) {
    records.emplace(edge.second.first, edge.second.second, edge.first->m_Id, 1);
    records.emplace(edge.second.second, edge.second.first, edge.first->m_Id, 0);
  }
  return records;
}

}  // namespace

TEST_F(NodeGraphTest, RandomArrangementsKeepTheInvariantsAndMatchAnIndependentBuild) {
  std::mt19937 rng(7);
  // Only 36 lattice points are available for up to 122 elements, so shared corners, parallel edges
  // and dead ends all become likely.
  std::uniform_int_distribution<int> lattice(0, 5);
  std::uniform_int_distribution<int> jitterKind(0, 9);
  std::uniform_int_distribution<int> kind(0, 5);
  // Ends move off their lattice point along x by 0, +-0.3 or 0.8 times the
  // fuzz: copies of one point cluster, and 0.8 with -0.3 (1.1 apart) does
  // not, so clusters depend on the seed (the relation is not transitive).
  const double offsets[] = {0.0, 0.0, 0.0, 0.0, 0.3, -0.3, 0.3, -0.3, 0.8, 0.0};
  for (int arrangement = 0; arrangement < 40; ++arrangement) {
    SCOPED_TRACE(arrangement);
    DeleteElements(m_Owned);
    const int count = 5 + arrangement * 3;
    auto end = [&] {
      return P(lattice(rng) + offsets[jitterKind(rng)] * m_ElementalFuzz, static_cast<double>(lattice(rng)));
    };
    for (int i = 0; i < count; ++i) {
      AcGePoint2d a = end(), b = end();
      // Two ends on the same lattice point are at most 1.1 times the fuzz apart, while different
      // lattice points are about 1 or more apart. This skips the near-zero elements, so count is
      // an upper limit.
      if (a.distanceTo(b) < 0.5) continue;
      if (kind(rng) == 0) {
        // An arc bulging to one side of the chord.
        const AcGePoint2d mid((a.x + b.x) / 2 + (b.y - a.y) * 0.2, (a.y + b.y) / 2 - (b.x - a.x) * 0.2);
        // The middle point sits off the chord by a fifth of its length: from (0, 0) to (5, 0) it
        // is (2.5, -1). The expected graph reads only the end points, so the shape must not change
        // the result.
        Keep(new CKvlElement(std::vector<AcGePoint2d>{a, mid, b}));
      } else {
        Line(a, b);
      }
    }
    const CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
    EXPECT_EQ(GraphProblems(graph), std::vector<std::string>());
    EXPECT_EQ(Records(graph), ExpectedRecords(m_Owned, m_ElementalFuzz));
  }
}

TEST_F(NodeGraphTest, SmallArrangements) {
  const double f = 1e-5;  // m_ElementalFuzz of the fixture
  struct Case {
    const char* name;
    std::vector<std::pair<AcGePoint2d, AcGePoint2d>> lines;
    size_t nodes;
    size_t records;
  };
  // A surviving line counts as two records, hence 6 for a triangle. The hanging line goes because
  // (3, 5) has degree one. In the last case the gaps of 0.6 and 0.4 times the fuzz both close, so
  // the three sides still meet in three nodes.
  const Case cases[] = {
      {"empty", {}, 0, 0},
      {"single line", {{P(0, 0), P(1, 0)}}, 0, 0},
      {"triangle", {{P(0, 0), P(2, 0)}, {P(2, 0), P(1, 1)}, {P(1, 1), P(0, 0)}}, 3, 6},
      {"triangle with a line hanging off a corner",
       {{P(0, 0), P(2, 0)}, {P(2, 0), P(1, 1)}, {P(1, 1), P(0, 0)}, {P(2, 0), P(3, 5)}},
       3, 6},
      {"a line shorter than the fuzz closes nothing", {{P(0, 0), P(0.5 * f, 0)}}, 0, 0},
      {"triangle whose third side ends within the fuzz",
       {{P(0, 0), P(2, 0)}, {P(2, 0), P(1, 1)}, {P(1, 1 + 0.6 * f), P(0.4 * f, 0)}},
       3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteElements(m_Owned);
    for (const auto& line : c.lines) Line(line.first, line.second);
    const CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
    EXPECT_EQ(graph.size(), c.nodes);
    size_t records = 0;
    for (const auto& node : graph) records += node.second.size();
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(GraphProblems(graph), std::vector<std::string>());
    if (c.nodes == 3) {
      // Node 0 is the corner with the smallest x.
      EXPECT_TRUE(graph.begin()->second.begin()->GetFromPoint().isEqualTo(AcGePoint3d(0, 0, 0), AcGeTol()));
    }
  }
}

TEST_F(NodeGraphTest, AnEndWithinTheFuzzOfAMemberButNotOfTheSeedStartsAnotherNode) {
  // End points at x = 0, 0.8 and 1.6 times the fuzz: the first two form node
  // 0 (the first point is the seed), the third starts node 1.
  const double f = m_ElementalFuzz;
  CKvlElement* l0 = Line(P(0, 0), P(5, 5));
  CKvlElement* l1 = Line(P(0.8 * f, 0), P(5, 5));
  CKvlElement* l2 = Line(P(1.6 * f, 0), P(5, 5));
  // This line is just 1.6 times the fuzz long, yet it stays because its ends fall in different
  // nodes. It also gives node 1 its second record; without it, l2 would be a dead end and be
  // pruned.
  CKvlElement* l3 = Line(P(1.6 * f, 0), P(0, 0));
  const CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
  ASSERT_EQ(GraphProblems(graph), std::vector<std::string>());
  auto ids = [&graph](int node) {
    std::set<int> found;
    for (const CKvlBoundaryNode& r : graph.at(node)) found.insert((*r.m_Element)->m_Id);
    return found;
  };
  // Must hold before ids runs, since at() throws for a node that is missing.
  ASSERT_EQ(graph.size(), 3u);
  EXPECT_EQ(ids(0), (std::set<int>{l0->m_Id, l1->m_Id, l3->m_Id}));
  EXPECT_EQ(ids(1), (std::set<int>{l2->m_Id, l3->m_Id}));
  EXPECT_EQ(ids(2), (std::set<int>{l0->m_Id, l1->m_Id, l2->m_Id}));
}

// Both arcs join the same two nodes, so their records at a node share the far node and differ by
// element. Each must be kept as a record of its own, which gives both nodes degree 2 and leaves
// pruning nothing to take.
TEST_F(NodeGraphTest, TwoArcsBetweenTwoNodesFormALens) {
  Keep(new CKvlElement(std::vector<AcGePoint2d>{P(0, 0), P(1, 0.5), P(2, 0)}));
  Keep(new CKvlElement(std::vector<AcGePoint2d>{P(0, 0), P(1, -0.5), P(2, 0)}));
  const CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
  EXPECT_EQ(graph.size(), 2u);
  for (const auto& node : graph) EXPECT_EQ(node.second.size(), 2u);
  EXPECT_EQ(GraphProblems(graph), std::vector<std::string>());
}

TEST_F(NodeGraphTest, ElementsWithoutUsableEndsTakeNoPart) {
  Keep(new CKvlElement(P(1, 1)));                      // a point element
  Keep(new CKvlElement(std::vector<AcGePoint2d>{}));  // neither curve nor point
  // NaN compares false with every number, so such an end can be neither sorted nor clustered by
  // distance.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Keep(new CKvlElement(std::vector<AcGePoint2d>{P(0, 0), P(nan, 1)}));  // invalid
  EXPECT_TRUE(BuildNodeGraph(m_Owned).empty());
  EXPECT_TRUE(Traced(L"\n--- Element Type: 3"));
}

TEST_F(NodeGraphTest, ACopyNamesItsOwnNodesAndLeavesTheSourceAlone) {
  Line(P(0, 0), P(2, 0));
  Line(P(2, 0), P(2, 2));
  Line(P(2, 2), P(0, 2));
  Line(P(0, 2), P(0, 0));
  CKvlNodeGraph source = BuildNodeGraph(m_Owned);
  const auto before = Records(source);
  CKvlNodeGraph copy;
  CopyNodeGraph(source, copy);
  EXPECT_EQ(GraphProblems(copy), std::vector<std::string>());
  EXPECT_EQ(Records(copy), before);
  // The square is a single component, so this empties the copy. If the copy's payloads still led
  // to the source's nodes, the checks on the source below could show the damage.
  RemoveFirstComponent(copy);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(Records(source), before);
  EXPECT_EQ(GraphProblems(source), std::vector<std::string>());
}

TEST_F(NodeGraphTest, PruningABrokenGraphReportsAndStops) {
  Line(P(0, 0), P(2, 0));
  Line(P(2, 0), P(1, 1));
  Line(P(1, 1), P(0, 0));
  {
    // A node whose only record leads to a node that is gone.
    CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
    // In a triangle each node has two records. Erasing one makes node 0 a dead end, and the record
    // left then names the far node to erase.
    auto node = graph.begin();
    node->second.erase(node->second.begin());
    graph.erase(node->second.begin()->m_FarNodeId);
    NodeDeleteSet deleteSet;
    EXPECT_EQ(PruneDeadEndChain(graph, node, deleteSet), 700);
    EXPECT_TRUE(Traced(L"\nWarning: Internal Error #116-1"));
    EXPECT_TRUE(deleteSet.empty());
  }
  {
    // A node whose only record has no mirror.
    CKvlNodeGraph graph = BuildNodeGraph(m_Owned);
    auto node = graph.begin();
    // Taken by value, since it serves as the key for erasing the mirror at the far node while the
    // original record stays in place at node 0.
    const CKvlBoundaryNode kept = *std::next(node->second.begin());
    node->second.erase(node->second.begin());
    graph.at(kept.m_FarNodeId).erase(kept);
    NodeDeleteSet deleteSet;
    EXPECT_EQ(PruneDeadEndChain(graph, node, deleteSet), 700);
    EXPECT_TRUE(Traced(L"\nWarning: Internal Error #115-1"));
    // The failed pruning must leave the record whose mirror was not found.
    EXPECT_EQ(node->second.size(), 1u);
  }
}

TEST_F(NodeGraphTest, ACancelAtAnyPollLeavesAnEmptyGraph) {
  for (int i = 0; i < 6; ++i) {
    Line(P(i, 0), P(i + 1, 0));
    Line(P(i + 1, 0), P(i + 1, 1));
    Line(P(i + 1, 1), P(i, 0));
    Line(P(i + 1, 1), P(i + 2, 3));  // pruned away
  }
  // With 0 no cancel is triggered, so this run counts the polls of a full build. The loop then
  // cancels at each of them in turn.
  engine_test::CancelAtPoll(0);
  const size_t nodes = BuildNodeGraph(m_Owned).size();
  const long polls = engine_test::PollsSeen();
  ASSERT_GT(polls, static_cast<long>(m_Owned.size()));
  for (long k = 1; k <= polls; ++k) {
    SCOPED_TRACE(k);
    // Cleared every round, or the request left by the round before could stop this build ahead of
    // poll k.
    g_CancelRequested = false;
    engine_test::CancelAtPoll(k);
    // Declared outside the try block and filled through the two-argument form, so what the build
    // left in it can be inspected after the throw.
    CKvlNodeGraph graph;
    try {
      BuildNodeGraph(m_Owned, graph);
      ADD_FAILURE() << "no cancel";
    } catch (const kvl_exception& e) {
      EXPECT_EQ(KvlErrorCode(e), CancelledByUser);
    }
    EXPECT_TRUE(graph.empty());
  }
  g_CancelRequested = false;
  engine_test::ResetPolls();
  // A full build after all the cancelled ones must give the same node count, so they left nothing
  // behind that affects it.
  EXPECT_EQ(BuildNodeGraph(m_Owned).size(), nodes);
}

TEST_F(NodeGraphTest, RecordPointsVectorsAndBulges) {
  // A record holds an iterator into the element list, so the elements are inserted directly here
  // to get one, instead of going through Line.
  CKvlElementList::const_iterator line = m_Owned.insert(m_Owned.end(), MakeLine(P(0, 0), P(4, 0)));
  CKvlElementList::const_iterator arc = m_Owned.insert(m_Owned.end(), MakeArc(P(0, 0), 1.0, 0.0, kPi / 2));
  const AcGeTol tight;
  // The tuple is far node, element, arrival end. Arriving at end 1 means leaving from end 0, so
  // forward runs from (0, 0) to (4, 0) and backward the other way.
  const CKvlBoundaryNode forward(EdgeTuple(1, line, 1), NodePosition());
  const CKvlBoundaryNode backward(EdgeTuple(0, line, 0), NodePosition());
  EXPECT_TRUE(forward.GetFromPoint().isEqualTo(AcGePoint3d(0, 0, 0), tight));
  EXPECT_TRUE(forward.GetEndPoint(forward.m_ArrivalEnd).isEqualTo(AcGePoint3d(4, 0, 0), tight));
  EXPECT_TRUE(forward.GetLeavingVector().isEqualTo(AcGeVector3d(4, 0, 0), tight));
  EXPECT_TRUE(backward.GetLeavingVector().isEqualTo(AcGeVector3d(-4, 0, 0), tight));
  EXPECT_EQ(forward.GetBulge(), 0.0);

  const CKvlBoundaryNode withArc(EdgeTuple(1, arc, 1), NodePosition());
  const CKvlBoundaryNode againstArc(EdgeTuple(0, arc, 0), NodePosition());
  // The end vectors of the arc are chords to the point a quarter of the sweep away: from (1, 0) to
  // the point at 22.5 degrees, about (-0.076, 0.383), and from (0, 1) to the point at 67.5
  // degrees. The bulge has the size tan(90 / 4 degrees), about 0.414, and is negative when the arc
  // is walked counter-clockwise, positive on the way back.
  const double c8 = std::cos(kPi / 8), s8 = std::sin(kPi / 8);
  EXPECT_TRUE(withArc.GetEndVector(0).isEqualTo(AcGeVector3d(c8 - 1, s8, 0), tight));
  EXPECT_TRUE(withArc.GetEndVector(1).isEqualTo(AcGeVector3d(s8, c8 - 1, 0), tight));
  EXPECT_NEAR(withArc.GetBulge(), -std::tan(kPi / 8), 1e-12);
  EXPECT_NEAR(againstArc.GetBulge(), std::tan(kPi / 8), 1e-12);

  // Ends other than 0 and 1, and the empty record, give the origin and the
  // zero vector.
  EXPECT_TRUE(forward.GetEndPoint(2).isEqualTo(AcGePoint3d(0, 0, 0), tight));
  EXPECT_TRUE(forward.GetEndVector(-1).isZeroLength());
  const CKvlBoundaryNode empty;
  EXPECT_FALSE(empty.HasElement());
  EXPECT_EQ(empty.m_FarNodeId, -1);
  EXPECT_TRUE(empty.GetLeavingVector().isZeroLength());
}

TEST_F(NodeGraphTest, AnAssignedRecordTakesEveryField) {
  CKvlElementList::const_iterator line = m_Owned.insert(m_Owned.end(), MakeLine(P(0, 0), P(4, 0)));
  // The far node (3) and the payload's node (7) differ on purpose here, so a mix-up of the two
  // would show. Bearing and rank are not constructor arguments and are set afterwards to values of
  // their own.
  CKvlBoundaryNode original(EdgeTuple(3, line, 1), NodePosition(7));
  original.m_Bearing = 1.5;
  original.m_Rank = 2;
  CKvlBoundaryNode assigned;
  assigned.Assign(original);
  EXPECT_EQ(assigned.m_Payload, NodePosition(7));
  EXPECT_EQ(assigned.m_FarNodeId, 3);
  EXPECT_EQ(assigned.m_Element, line);
  EXPECT_EQ(assigned.m_ArrivalEnd, 1);
  EXPECT_EQ(assigned.m_Bearing, 1.5);
  EXPECT_EQ(assigned.m_Rank, 2);
  EXPECT_TRUE(CKvlBoundaryNode().m_Payload.empty());
}
