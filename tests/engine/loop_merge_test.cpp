// Merging selected regions: groups of loops that share elements become the
// faces of what is left when their shared elements cancel.
#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "engine/ElementPoints.h"
#include "engine/EngineFaults.h"
#include "engine/LoopIslands.h"
#include "engine/LoopMerge.h"
#include "NurbsOracle.h"
#include "loop_fixtures.h"

using namespace elementtest;
using namespace looptest;

namespace {

struct Segment {
  double x0, y0, x1, y1;
};

// A planar drawing as the driver leaves it: every side once, as one line
// element, and its regions with their islands.
class LoopMerge : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    settings.m_IslandDetection = 1;
    g_pSettings = &settings;
  }
  void TearDown() override {
    merged.clear();
    DeleteElements(newElements);
    engine_test::CancelAtPoll(0);
    g_pSettings = nullptr;
    LoopTest::TearDown();
  }
  void Draw(const std::vector<Segment>& segments) {
    for (const Segment& s : segments) elements.push_back(MakeLine(P(s.x0, s.y0), P(s.x1, s.y1)));
  }
  // The faces, the loops of the closed elements, small loops dropped, islands
  // assigned with their outlines.
  void FindRegions() {
    open.clear();
    for (CKvlElement* e : elements)
      if (!e->IsClosed()) open.push_back(e);
    TraceFaces(open, loops);
    for (CKvlElement* e : elements)
      if (e->IsClosed()) loops.emplace_back(e);
    const double small = 1e-5;
    RemoveSmallLoops(loops, &small);
    AssignIslands(loops);
    for (CKvlClosedLoop& loop : loops) loop.BuildIslandOutlines();
  }
  // The smallest loop around the point.
  CKvlClosedLoopList::iterator At(double x, double y) {
    auto best = loops.end();
    for (auto it = loops.begin(); it != loops.end(); ++it) {
      if (!boost::geometry::within(EnginePoint(x, y), it->m_Polygon)) continue;
      if (best == loops.end() || it->m_RawArea < best->m_RawArea) best = it;
    }
    EXPECT_NE(best, loops.end()) << "no region at " << x << ", " << y;
    return best;
  }
  LoopIteratorDeque Select(std::vector<std::pair<double, double>> points) {
    LoopIteratorDeque input;
    for (auto& p : points) input.push_back(At(p.first, p.second));
    return input;
  }
  std::set<int> Serials(const LoopIteratorDeque& loops) {
    std::set<int> s;
    for (auto& l : loops) s.insert(l->m_Serial);
    return s;
  }
  // Net area and perimeter of the merged loops that are not islands.
  std::vector<std::pair<double, double>> Outer() {
    std::vector<std::pair<double, double>> out;
    for (CKvlClosedLoop& loop : merged)
      if (!loop.m_IsIsland) out.emplace_back(loop.GetArea(), loop.GetPerimeter());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Two pairs of rectangles 100 apart, drawn, and each pair selected.
  static std::vector<Segment> TwoPairsDrawing();
  LoopIteratorDeque TwoPairs() {
    Draw(TwoPairsDrawing());
    FindRegions();
    return Select({{5, 2}, {12, 2}, {105, 2}, {112, 2}});
  }

  SettingsRecord settings;
  CKvlElementList open;  // the open elements the loops' edges refer to; owned by `elements`
  CKvlElementList newElements;
  CKvlClosedLoopList merged;
};

// A (0,0)-(10,5) and B (10,0)-(14,5) share the side x = 10.
const std::vector<Segment> kTwoRectangles = {{0, 0, 10, 0},  {10, 0, 14, 0}, {14, 0, 14, 5}, {14, 5, 10, 5},
                                             {10, 5, 0, 5},  {0, 5, 0, 0},   {10, 0, 10, 5}};
std::vector<Segment> LoopMerge::TwoPairsDrawing() {
  std::vector<Segment> pairs = kTwoRectangles;
  for (Segment s : kTwoRectangles) pairs.push_back({s.x0 + 100, s.y0, s.x1 + 100, s.y1});
  return pairs;
}
// Three unit squares in a row.
const std::vector<Segment> kThreeSquares = {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}, {3, 0, 3, 1}, {3, 1, 2, 1},
                                            {2, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}, {1, 0, 1, 1}, {2, 0, 2, 1}};

// The oracle figures of each merge: the outer regions it makes (area,
// perimeter), and which selected loops it reports as merged.
TEST_F(LoopMerge, OracleCases) {
  struct Case {
    const char* name;
    std::vector<Segment> drawing;
    std::vector<std::pair<double, double>> picks;
    std::vector<std::pair<double, double>> expected;  // area, perimeter
    size_t mergedInputs;
  };
  std::vector<Segment> hole = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0},
                               {3, 3, 7, 3},  {7, 3, 7, 7},    {7, 7, 3, 7},    {3, 7, 3, 3}};
  std::vector<Segment> holeInA = kTwoRectangles;
  for (Segment s : {Segment{2, 1, 4, 1}, {4, 1, 4, 3}, {4, 3, 2, 3}, {2, 3, 2, 1}}) holeInA.push_back(s);
  const std::vector<Case> cases = {
      {"two rectangles sharing a side", kTwoRectangles, {{5, 2}, {12, 2}}, {{70, 38}}, 2},
      {"a region with a hole and the region filling it", hole, {{1, 1}, {5, 5}}, {{100, 40}}, 2},
      {"a chain A-B-C", kThreeSquares, {{0.5, 0.5}, {1.5, 0.5}, {2.5, 0.5}}, {{3, 8}}, 3},
      {"the chain in another order", kThreeSquares, {{2.5, 0.5}, {0.5, 0.5}, {1.5, 0.5}}, {{3, 8}}, 3},
      {"a region with a hole, merged with its neighbour, keeps the hole", holeInA, {{1, 4}, {12, 2}}, {{66, 38}}, 2},
      {"two pairs at once", TwoPairsDrawing(), {{5, 2}, {112, 2}, {12, 2}, {105, 2}}, {{70, 38}, {70, 38}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loops.clear();
    DeleteElements(elements);
    merged.clear();
    DeleteElements(newElements);
    Draw(c.drawing);
    FindRegions();
    LoopIteratorDeque input = Select(c.picks);
    const std::set<int> selected = Serials(input);
    EXPECT_EQ(MergeLoops(input, newElements, merged), 100);
    EXPECT_EQ(Outer().size(), c.expected.size());
    for (size_t i = 0; i < std::min(Outer().size(), c.expected.size()); ++i) {
      EXPECT_NEAR(Outer()[i].first, c.expected[i].first, 1e-9);
      EXPECT_NEAR(Outer()[i].second, c.expected[i].second, 1e-9);
    }
    EXPECT_EQ(input.size(), c.mergedInputs);
    EXPECT_EQ(Serials(input), selected);
    // The new loops are new: serials of their own, listed nowhere yet.
    for (const CKvlClosedLoop& loop : merged) {
      EXPECT_FALSE(selected.count(loop.m_Serial));
      EXPECT_FALSE(loop.m_Covered);
    }
  }
}

// Selected regions that share nothing, directly or through the selection,
// are left alone: nothing is made and the input stays as it was.
TEST_F(LoopMerge, RegionsThatShareNothingAreLeftAlone) {
  Draw(kThreeSquares);
  FindRegions();
  LoopIteratorDeque input = Select({{0.5, 0.5}, {2.5, 0.5}});
  const LoopIteratorDeque before = input;
  EXPECT_EQ(MergeLoops(input, newElements, merged), 700);
  EXPECT_EQ(input, before);
  EXPECT_TRUE(merged.empty());
  EXPECT_TRUE(newElements.empty());

  // Of three selected loops, the pair that shares a side merges and the
  // third is not reported as merged.
  loops.clear();
  DeleteElements(elements);
  std::vector<Segment> apart = kTwoRectangles;
  for (Segment s : {Segment{50, 0, 51, 0}, {51, 0, 51, 1}, {51, 1, 50, 1}, {50, 1, 50, 0}}) apart.push_back(s);
  Draw(apart);
  FindRegions();
  input = Select({{50.5, 0.5}, {5, 2}, {12, 2}});
  EXPECT_EQ(MergeLoops(input, newElements, merged), 100);
  EXPECT_EQ(Serials(input), Serials(Select({{5, 2}, {12, 2}})));
}

// A closed element inside a merged region stays its hole: the ellipse inside
// A is neither cancelled nor lost when A and B merge.
TEST_F(LoopMerge, ClosedElementInsideStaysAHole) {
  Draw(kTwoRectangles);
  elements.push_back(MakeEllipse(P(5, 2.5), 2, 1));
  FindRegions();
  const double ellipse = At(5, 2.5)->GetArea();
  ASSERT_NEAR(ellipse, kPi * 2 * 1, 1e-12);
  ASSERT_NEAR(At(1, 1)->GetArea(), 50 - ellipse, 1e-12);
  LoopIteratorDeque input = Select({{1, 1}, {12, 2}});
  ASSERT_EQ(MergeLoops(input, newElements, merged), 100);
  auto outer = Outer();
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_NEAR(outer[0].first, 70 - ellipse, 1e-12);
  int islands = 0;
  for (const CKvlClosedLoop& loop : merged) islands += loop.m_IsIsland;
  EXPECT_EQ(islands, 1);

  // Merged with the region that fills it, the ellipse cancels.
  merged.clear();
  DeleteElements(newElements);
  input = Select({{1, 1}, {5, 2.5}});
  ASSERT_EQ(MergeLoops(input, newElements, merged), 100);
  outer = Outer();
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_NEAR(outer[0].first, 50, 1e-9);
  EXPECT_NEAR(outer[0].second, 30, 1e-9);
}

// Regions bounded by elliptical arcs merge into a region measured from the
// same curves: the halves of an ellipse cut along its major axis give pi a b
// and the ellipse's perimeter (from a million of its points).
TEST_F(LoopMerge, MergedCurvedRegionsKeepExactMeasures) {
  elements.push_back(MakeEllipse(P(5, 2), 4, 1.5, 0, kPi));
  elements.push_back(MakeEllipse(P(5, 2), 4, 1.5, kPi, 2 * kPi));
  elements.push_back(MakeLine(P(1, 2), P(9, 2)));
  FindRegions();
  const testsupport::CurvePiece ellipse{[](double t) { return P(5 + 4 * std::cos(t), 2 + 1.5 * std::sin(t)); }, 0.0,
                                        2 * kPi, false};
  double area = 0.0, perimeter = 0.0;
  testsupport::PolygonMeasures(testsupport::DensePoints({ellipse}, 1000000), area, perimeter);
  EXPECT_NEAR(At(5, 3)->GetArea(), kPi * 3, 1e-12);
  LoopIteratorDeque input = Select({{5, 3}, {5, 1}});
  ASSERT_EQ(MergeLoops(input, newElements, merged), 100);
  const auto outer = Outer();
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_NEAR(outer[0].first, kPi * 6, 1e-12);
  EXPECT_NEAR(outer[0].second, perimeter, 1e-9 * perimeter);
}

// Regions bounded by the lines and arcs that stand for a spline are measured
// on the spline, before and after they merge: a cubic arch over [0, 10]
// (area 30.6 under it), cut at its top by a vertical line, each half
// followed by the elements made from three of its points.
TEST_F(LoopMerge, MergedSplineRegionsAreMeasuredOnTheSpline) {
  const std::shared_ptr<const AcGeCurve2d> arch(MakeNurbsCurve({P(0, 0), P(3, 6), P(7, 6), P(10, 0)}));
  for (double from : {0.0, 0.5}) {
    std::list<SplineSample> samples;
    for (double t : {from, from + 0.25, from + 0.5}) samples.push_back({arch->evalPoint(t), t});
    ASSERT_EQ(SplineSamplesToElements(samples, arch, elements), 100);
  }
  const AcGePoint2d top = arch->evalPoint(0.5);
  elements.push_back(MakeLine(top, P(top.x, 0)));
  elements.push_back(MakeLine(P(0, 0), P(top.x, 0)));
  elements.push_back(MakeLine(P(top.x, 0), P(10, 0)));
  FindRegions();
  const testsupport::CurvePiece bezier{[](double t) {
                                         const double u = 1 - t;
                                         return P(9 * t * u * u + 21 * t * t * u + 10 * t * t * t, 18 * t * u);
                                       },
                                       0.0, 1.0, false};
  const testsupport::CurvePiece base{[](double t) { return P(10 - 10 * t, 0); }, 0.0, 1.0, true};
  double area = 0.0, perimeter = 0.0;
  testsupport::PolygonMeasures(testsupport::DensePoints({bezier, base}, 1000000), area, perimeter);
  EXPECT_NEAR(std::fabs(area), 30.6, 1e-9);
  EXPECT_NEAR(At(2, 1)->GetArea(), 15.3, 1e-9);
  EXPECT_NEAR(At(8, 1)->GetArea(), 15.3, 1e-9);
  LoopIteratorDeque input = Select({{2, 1}, {8, 1}});
  ASSERT_EQ(MergeLoops(input, newElements, merged), 100);
  const auto outer = Outer();
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_NEAR(outer[0].first, 30.6, 1e-9);
  EXPECT_NEAR(outer[0].second, perimeter, 1e-9 * perimeter);
}

// The copies carry their originals' ids, the elements the new loops refer
// to are those handed out, and a shared element is not among them.
TEST_F(LoopMerge, CopiesKeepTheIdsAndTheLoopsReferToThem) {
  Draw(kTwoRectangles);
  FindRegions();
  std::map<int, const CKvlElement*> originals;
  for (CKvlElement* e : elements) originals[e->m_Id] = e;
  const int shared = elements.back()->m_Id;  // the side x = 10
  LoopIteratorDeque input = Select({{5, 2}, {12, 2}});
  ASSERT_EQ(MergeLoops(input, newElements, merged), 100);
  ASSERT_EQ(newElements.size(), 6u);
  std::set<const CKvlElement*> handedOut(newElements.begin(), newElements.end());
  for (CKvlElement* e : newElements) {
    EXPECT_TRUE(originals.count(e->m_Id));
    EXPECT_NE(e->m_Id, shared);
    EXPECT_EQ(handedOut.count(originals[e->m_Id]), 0u);
  }
  for (const CKvlClosedLoop& loop : merged)
    for (const auto& entry : loop.m_Edges.left) EXPECT_TRUE(handedOut.count(*entry.second.m_Element));
}

TEST_F(LoopMerge, RemoveSharedElementsDropsEveryCopy) {
  CKvlElement* a = Keep(MakeLine(P(0, 0), P(1, 0)));
  CKvlElement* b = Keep(MakeLine(P(1, 0), P(1, 1)));
  CKvlElement* c = Keep(MakeLine(P(1, 1), P(0, 0)));
  CKvlElementList list = {c, a, b, a, c, a};
  EXPECT_EQ(RemoveSharedElements(list), 100);
  EXPECT_EQ(list, (CKvlElementList{b}));
  CKvlElementList one = {a};
  EXPECT_EQ(RemoveSharedElements(one), 100);
  EXPECT_EQ(one.size(), 1u);
}

// A cancel at any poll of the merge leaves the outputs as they were and
// frees what the merge made; an internal fault at any poll leaves every
// region either merged (its replacement in the output) or untouched.
TEST_F(LoopMerge, CancelAndFaultAtEveryPoll) {
  const LoopIteratorDeque selection = TwoPairs();
  LoopIteratorDeque input = selection;
  engine_test::ResetPolls();
  ASSERT_EQ(MergeLoops(input, newElements, merged), 100);
  const long polls = engine_test::PollsSeen();
  ASSERT_GT(polls, 4);
  merged.clear();
  DeleteElements(newElements);

  for (long n = 1; n <= polls; ++n) {
    SCOPED_TRACE("poll " + std::to_string(n));
    input = selection;
    engine_test::CancelAtPoll(n);
    EXPECT_THROW(MergeLoops(input, newElements, merged), kvl_exception);
    g_CancelRequested = false;
    EXPECT_TRUE(merged.empty());
    EXPECT_TRUE(newElements.empty());

    input = selection;
    engine_test::FailAtPoll(n, engine_test::PollFault::kInternalError);
    const int status = MergeLoops(input, newElements, merged);
    engine_test::CancelAtPoll(0);
    // Each pair is either reported merged with one rectangle made for it,
    // or left out of the input; with nothing made the caller changes nothing.
    const size_t outer = Outer().size();
    EXPECT_EQ(status, outer ? 100 : 700);
    if (status == 700) continue;
    EXPECT_EQ(input.size(), 2 * outer);
    const std::set<int> mergedSerials = Serials(input);
    for (size_t pair = 0; pair < 2; ++pair)
      EXPECT_EQ(mergedSerials.count(selection[2 * pair]->m_Serial),
                mergedSerials.count(selection[2 * pair + 1]->m_Serial));
    for (auto& m : Outer()) EXPECT_NEAR(m.first, 70, 1e-9);
    merged.clear();
    DeleteElements(newElements);
  }
}

// A fault in the second of two groups leaves its loops as they were while
// the first group merges.
TEST_F(LoopMerge, FaultInOneGroupLeavesItsRegions) {
  const LoopIteratorDeque selection = TwoPairs();
  // The polls of the first group end with the one after its tracing; fail
  // the last poll, which belongs to the second group.
  LoopIteratorDeque input = selection;
  engine_test::ResetPolls();
  MergeLoops(input, newElements, merged);
  const long polls = engine_test::PollsSeen();
  merged.clear();
  DeleteElements(newElements);

  input = selection;
  engine_test::FailAtPoll(polls - 1, engine_test::PollFault::kInternalError);
  EXPECT_EQ(MergeLoops(input, newElements, merged), 100);
  EXPECT_EQ(Outer().size(), 1u);
  EXPECT_EQ(Serials(input), Serials(Select({{5, 2}, {12, 2}})));
  EXPECT_TRUE(Traced(L"\nWarning: Internal Error #641"));
}

}  // namespace
