// Gap bridging on whole work lists, with a main tolerance of 1.0 (so the
// sub-tolerance is 0.1): which segments close which gaps, what is removed as
// redundant, and that no hull outlives the pass.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "engine/CleanupStages.h"
#include "engine/ConvexHull.h"
#include "engine/EngineFaults.h"
#include "engine/GapBridging.h"
#include "element_fixtures.h"

using namespace elementtest;

namespace {

// A segment as a pair of end points, the lexically smaller first, rounded
// to 1e-6 so that equal segments compare equal.
typedef std::pair<std::pair<double, double>, std::pair<double, double>> Segment;

double Round(double v) { return std::round(v * 1e6) / 1e6; }

Segment SegmentOf(AcGePoint2d a, AcGePoint2d b) {
  std::pair<double, double> p{Round(a.x), Round(a.y)}, q{Round(b.x), Round(b.y)};
  if (q < p) std::swap(p, q);
  return {p, q};
}

Segment S(double x0, double y0, double x1, double y1) { return SegmentOf(P(x0, y0), P(x1, y1)); }

std::multiset<Segment> SegmentsOf(const CKvlElementList& list) {
  std::multiset<Segment> segments;
  for (const CKvlElement* element : list) {
    AcGePoint2d a, b;
    if (element->GetEndPoints(a, b) == kStatusOk) segments.insert(SegmentOf(a, b));
  }
  return segments;
}

// What the pass added: the segments afterwards that were not there before.
std::multiset<Segment> Added(const std::multiset<Segment>& before, const std::multiset<Segment>& after) {
  std::multiset<Segment> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::inserter(added, added.end()));
  return added;
}

bool ThreadHasHulls() {
  return g_HullRegistry.count(boost::this_thread::get_id()) != 0;
}

class GapBridgingTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    SetRunTolerances(1.0);
  }
  void TearDown() override {
    ElementTest::TearDown();
    DeleteElements(m_List);
    engine_test::ResetPolls();
    ClearThreadHulls();
  }
  void AddLine(AcGePoint2d a, AcGePoint2d b) { m_List.push_back(MakeLine(a, b)); }
  CKvlElementList m_List;
};

struct LineCase {
  const char* name;
  std::vector<std::pair<AcGePoint2d, AcGePoint2d>> lines;
  std::multiset<Segment> added;
  std::size_t count;  // elements afterwards
};

TEST_F(GapBridgingTest, OpenEndsWithinTheToleranceAreJoined) {
  const double r = 0.3, c = std::cos(2 * kPi / 3), s = std::sin(2 * kPi / 3);
  const LineCase cases[] = {
      {"gap 0.5", {{P(0, 0), P(10, 0)}, {P(10.5, 0), P(20, 0)}}, {S(10, 0, 10.5, 0)}, 3},
      {"gap 0.9 at an angle", {{P(0, 0), P(10, 0)}, {P(10, 0.9), P(10, 10)}}, {S(10, 0, 10, 0.9)}, 3},
      {"gap 1.1", {{P(0, 0), P(10, 0)}, {P(11.1, 0), P(20, 0)}}, {}, 2},
      {"ends meet", {{P(0, 0), P(10, 0)}, {P(10, 0), P(20, 0)}}, {}, 2},
      {"identical", {{P(0, 0), P(10, 0)}, {P(0, 0), P(10, 0)}}, {}, 1},
      {"reversed", {{P(0, 0), P(10, 0)}, {P(10, 0), P(0, 0)}}, {}, 1},
      {"within the sub-tolerance", {{P(0, 0), P(10, 0)}, {P(0.05, 0.05), P(10, 0.05)}}, {}, 1},
      {"three ends 0.3 from the origin",
       {{P(r, 0), P(10, 0)}, {P(r * c, r * s), P(10 * c, 10 * s)}, {P(r * c, -r * s), P(10 * c, -10 * s)}},
       {S(r, 0, r * c, r * s), S(r, 0, r * c, -r * s), S(r * c, r * s, r * c, -r * s)},
       6},
  };
  for (const LineCase& t : cases) {
    SCOPED_TRACE(t.name);
    DeleteElements(m_List);
    for (const auto& line : t.lines) AddLine(line.first, line.second);
    const std::multiset<Segment> before = SegmentsOf(m_List);
    EXPECT_EQ(BridgeGaps(m_List), 100);
    EXPECT_EQ(Added(before, SegmentsOf(m_List)), t.added);
    EXPECT_EQ(m_List.size(), t.count);
    EXPECT_FALSE(ThreadHasHulls());
  }
}

// The triangle the three bridges close: its area from the end points.
TEST_F(GapBridgingTest, ThreeEndsCloseATriangle) {
  const double r = 0.3;
  for (int k = 0; k < 3; ++k) {
    const double a = 2 * kPi / 3 * k;
    AddLine(P(r * std::cos(a), r * std::sin(a)), P(10 * std::cos(a), 10 * std::sin(a)));
  }
  ASSERT_EQ(BridgeGaps(m_List), 100);
  double twiceArea = 0.0;
  int bridges = 0;
  for (const CKvlElement* element : m_List) {
    AcGePoint2d a, b;
    ASSERT_EQ(element->GetEndPoints(a, b), kStatusOk);
    if (element->m_Length > 1.0) continue;
    ++bridges;
    // Each bridge is one edge of the triangle about the origin; the
    // triangle (origin, a, b) has the same area whichever way it turns.
    twiceArea += std::fabs(a.x * b.y - a.y * b.x);
  }
  EXPECT_EQ(bridges, 3);
  EXPECT_NEAR(twiceArea / 2, 0.116913, 1e-6);
}

// Three verticals 0.6 apart, their tops joined and their bottoms free: the
// middle bottom closes both gaps, whichever end the clusters start from.
TEST_F(GapBridgingTest, APointOfOneBridgeClosesTheNextGap) {
  std::vector<std::pair<AcGePoint2d, AcGePoint2d>> lines = {
      {P(0, 0), P(0, 10)}, {P(0.6, 0), P(0.6, 10)}, {P(1.2, 0), P(1.2, 10)}, {P(0, 10), P(1.2, 10)}};
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first.x < b.first.x; });
  int orders = 0;
  do {
    SCOPED_TRACE("order " + std::to_string(orders));
    DeleteElements(m_List);
    for (const auto& line : lines) AddLine(line.first, line.second);
    RunCleanupStages(m_List);
    ASSERT_EQ(BridgeGaps(m_List), 100);
    const std::multiset<Segment> after = SegmentsOf(m_List);
    EXPECT_EQ(after.count(S(0, 0, 0.6, 0)), 1u);
    EXPECT_EQ(after.count(S(0.6, 0, 1.2, 0)), 1u);
    EXPECT_EQ(after.count(S(0, 0, 1.2, 0)), 0u);
    // The top is in two pieces, each once: the outline segments over them
    // were found redundant.
    EXPECT_EQ(after.count(S(0, 10, 0.6, 10)), 1u);
    EXPECT_EQ(after.count(S(0.6, 10, 1.2, 10)), 1u);
    EXPECT_EQ(after.size(), 7u);
    ++orders;
  } while (std::next_permutation(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
    return a.first.x < b.first.x || (a.first.x == b.first.x && a.second.x < b.second.x);
  }));
  EXPECT_EQ(orders, 24);
}

TEST_F(GapBridgingTest, ANonFiniteEndLeavesTheOtherGapsBridged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  AddLine(P(0, 0), P(10, 0));
  AddLine(P(10.5, 0), P(20, 0));
  m_List.push_back(new CKvlElement(new AcGeLineSeg2d(P(30, 0), P(nan, 0)), kLineElement));
  const std::multiset<Segment> before = SegmentsOf(m_List);
  EXPECT_EQ(BridgeGaps(m_List), 100);
  EXPECT_EQ(Added(before, SegmentsOf(m_List)).count(S(10, 0, 10.5, 0)), 1u);
  EXPECT_FALSE(ThreadHasHulls());
}

TEST_F(GapBridgingTest, PointElementsAreGoneAfterwards) {
  AddLine(P(0, 0), P(10, 0));
  m_List.push_back(new CKvlElement(P(5, 5)));
  m_List.push_back(new CKvlElement(P(10, 0)));
  EXPECT_EQ(BridgeGaps(m_List), 100);
  ASSERT_EQ(m_List.size(), 1u);
  EXPECT_EQ(m_List.front()->m_Type, kLineElement);
}

TEST_F(GapBridgingTest, AnEmptyListIsAFailure) { EXPECT_EQ(BridgeGaps(m_List), 700); }

// A cancel at any poll of the pass: the exception goes on, no hull stays
// with the thread, and nothing is lost that the list does not hold.
TEST_F(GapBridgingTest, ACancelLeavesNoHull) {
  long polls = 0;
  {
    for (int k = 0; k < 6; ++k) AddLine(P(k * 20.0, 0), P(k * 20.0 + 19.5, 0));
    engine_test::ResetPolls();
    ASSERT_EQ(BridgeGaps(m_List), 100);
    polls = engine_test::PollsSeen();
  }
  ASSERT_GT(polls, 10);
  for (long n = 1; n <= polls; ++n) {
    SCOPED_TRACE("poll " + std::to_string(n));
    DeleteElements(m_List);
    for (int k = 0; k < 6; ++k) AddLine(P(k * 20.0, 0), P(k * 20.0 + 19.5, 0));
    engine_test::CancelAtPoll(n);
    EXPECT_THROW(BridgeGaps(m_List), kvl_exception);
    g_CancelRequested = false;
    EXPECT_FALSE(ThreadHasHulls());
  }
}

struct RedundantCase {
  const char* name;
  double tolerance;
  std::vector<std::pair<AcGePoint2d, AcGePoint2d>> lines;
  int removed;
};

TEST_F(GapBridgingTest, RedundantElements) {
  const RedundantCase cases[] = {
      {"the same line", 0.1, {{P(0, 0), P(10, 0)}, {P(0, 0), P(10, 0)}}, 1},
      {"reversed", 0.1, {{P(0, 0), P(10, 0)}, {P(10, 0), P(0, 0)}}, 1},
      {"three equal", 0.1, {{P(0, 0), P(10, 0)}, {P(0, 0), P(10, 0)}, {P(10, 0), P(0, 0)}}, 2},
      {"ends 0.09 apart", 0.1, {{P(0, 0), P(10, 0)}, {P(0, 0.09), P(10, 0.09)}}, 1},
      {"ends at the tolerance", 0.1, {{P(0, 0), P(10, 0)}, {P(0, 0.1), P(10, 0.1)}}, 0},
      {"one end apart", 0.1, {{P(0, 0), P(10, 0)}, {P(0, 0), P(10, 1)}}, 0},
      {"same midpoint, other ends", 0.1, {{P(0, 0), P(10, 0)}, {P(5, -5), P(5, 5)}}, 0},
  };
  for (const RedundantCase& t : cases) {
    SCOPED_TRACE(t.name);
    DeleteElements(m_List);
    for (const auto& line : t.lines) AddLine(line.first, line.second);
    m_List.push_back(new CKvlElement(P(5, 0)));
    const CKvlElement* first = m_List.front();
    EXPECT_EQ(RemoveRedundantElements(m_List, t.tolerance), t.removed);
    EXPECT_EQ(m_List.size(), t.lines.size() + 1 - t.removed);
    EXPECT_EQ(m_List.front(), first);  // the first of equal ones stays
  }
}

TEST_F(GapBridgingTest, RedundantFixPointsKeepTheFirstOfEachLocation) {
  AddLine(P(0, 0), P(10, 0));
  AddLine(P(10, 10), P(10, 10.000001));  // both ends of one element at one place
  AddLine(P(10, 0), P(10, 10));
  m_List.push_back(new CKvlElement(P(10, 0)));
  m_List.push_back(new CKvlElement(P(20, 0)));
  m_List.push_back(new CKvlElement(P(20, 0)));
  EndPointEntries entries;
  for (auto it = m_List.begin(); it != m_List.end(); ++it) {
    boost::container::deque<AcGePoint2d> ends;
    (*it)->GetEndPoints(ends);
    for (const AcGePoint2d& p : ends) entries.push_back({p, false, it});
  }
  ASSERT_EQ(entries.size(), 9u);
  RemoveRedundantFixPoints(entries);
  std::vector<bool> flagged;
  for (const EndPointEntry& e : entries) flagged.push_back(e.flagged);
  // (0,0) (10,0) | (10,10) (10,10) | (10,0)* (10,10)* | (10,0)* | (20,0) (20,0)*
  EXPECT_EQ(flagged, (std::vector<bool>{false, false, false, false, true, true, true, false, true}));
}

}  // namespace
