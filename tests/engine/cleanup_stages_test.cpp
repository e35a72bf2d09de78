// The cleanup stages of a work list and the passes on closed elements.
#include <cmath>

#include "engine/CleanupStages.h"
#include "engine/EngineFaults.h"
#include "element_fixtures.h"

using namespace elementtest;

namespace {

class CleanupStages : public ElementTest {
 protected:
  static std::vector<std::int32_t> Ids(const CKvlElementList& list) {
    std::vector<std::int32_t> ids;
    for (const CKvlElement* e : list) ids.push_back(e->m_Id);
    return ids;
  }
  static int CountOfType(const CKvlElementList& list, ElementType type) {
    int n = 0;
    for (const CKvlElement* e : list) n += e->m_Type == type ? 1 : 0;
    return n;
  }
  // A closed periodic cubic through the control loop, its points taken from
  // `shift` on: every shift is the same curve started at another point.
  static CKvlElement* PeriodicSpline(int shift) {
    const std::vector<AcGePoint2d> loop{P(0, 0), P(3, -1), P(5, 2), P(2, 4), P(-1, 2)};
    AcGePoint2dArray controls;
    for (size_t i = 0; i < loop.size(); ++i) controls.append(loop[(i + shift) % loop.size()]);
    AcGeDoubleArray knots;
    for (int k = 0; k <= 5; ++k) knots.append(k);
    return new CKvlElement(new AcGeNurbCurve2d(3, AcGeKnotVector(knots), controls, true), kSplineElement);
  }
};

// The points that replace each kind of element too small for the tolerances
// (main 0.01, sub 0.001, elemental 1e-5), or none.
TEST_F(CleanupStages, CollapsePoints) {
  const double e = m_ElementalFuzz, m = m_MainFuzz, s = m_SubFuzz;
  struct Case {
    const char* name;
    CKvlElement* element;
    std::vector<AcGePoint2d> points;
  } cases[] = {
      {"line of the elemental length", MakeLine(P(0, 1), P(e, 1)), {P(e / 2, 1)}},
      {"line of the main length", MakeLine(P(0, 1), P(m, 1)), {P(0, 1), P(m / 2, 1), P(m, 1)}},
      {"longer line", MakeLine(P(0, 1), P(1.01 * m, 1)), {}},
      {"circle of the elemental radius", MakeCircle(P(2, 3), e), {P(2, 3)}},
      {"circle whose square fits the main tolerance",
       MakeCircle(P(2, 3), m / std::sqrt(2.0)),
       {P(2 + m / std::sqrt(2.0), 3), P(2, 3 + m / std::sqrt(2.0)), P(2 - m / std::sqrt(2.0), 3),
        P(2, 3 - m / std::sqrt(2.0))}},
      {"larger circle", MakeCircle(P(2, 3), m), {}},
      {"arc shorter than sub", MakeArc(P(0, 0), 1, 0, 0.9 * s), {P(std::cos(0.45 * s), std::sin(0.45 * s))}},
      {"arc of a tiny radius", MakeArc(P(0, 0), 0.9 * s, 0, kPi), {P(0, 0.9 * s)}},
      {"arc that turns back within main",
       MakeArc(P(0, 0), 0.004, 0, 1.9 * kPi),
       {P(0.004 * std::cos(0.95 * kPi), 0.004 * std::sin(0.95 * kPi)), P(0.004, 0),
        P(0.004 * std::cos(1.9 * kPi), 0.004 * std::sin(1.9 * kPi))}},
      {"large arc", MakeArc(P(0, 0), 1, 0, kPi), {}},
      {"point", new CKvlElement(P(4, 5)), {P(4, 5)}},
  };
  for (const Case& c : cases) {
    Keep(c.element);
    std::list<AcGePoint2d> points{P(99, 99)};
    EXPECT_EQ(GetCollapsePoints(*c.element, points), 100) << c.name;
    ASSERT_EQ(points.size(), c.points.size()) << c.name;
    auto want = c.points.begin();
    for (const AcGePoint2d& p : points) EXPECT_LT(p.distanceTo(*want++), 1e-12) << c.name;
  }
}

// A closed spline collapses when a fifth of its length fits the main
// tolerance, and stays when it is clearly longer.
TEST_F(CleanupStages, ClosedSplinesCollapseByAFifthOfTheirLength) {
  std::list<AcGePoint2d> points;
  CKvlElement* small = Keep(new CKvlElement(MakeNurbsCurve({P(0, 0), P(0.02, -0.01), P(0.03, 0.02), P(0, 0)}),
                                            kSplineElement));
  ASSERT_TRUE(small->IsClosed());
  ASSERT_LE(0.2 * small->m_Length, m_MainFuzz);
  GetCollapsePoints(*small, points);
  EXPECT_GE(points.size(), 2u);
  CKvlElement* large = Keep(PeriodicSpline(0));
  ASSERT_GT(large->m_Length, 5 * m_MainFuzz);
  GetCollapsePoints(*large, points);
  EXPECT_TRUE(points.empty());
}

// Collapsed elements leave the list; their points come at its end, in the
// order of their sources, and are counted.
TEST_F(CleanupStages, CollapseAppendsThePointsInOrder) {
  CKvlElementList list;
  list.push_back(MakeLine(P(0, 0), P(5e-6, 0)));
  list.push_back(MakeLine(P(0, 0), P(1, 0)));
  list.push_back(new CKvlElement(P(3, 3)));
  list.push_back(MakeCircle(P(0, 0), 1));
  const std::int32_t line = list.front()->m_Id;
  const std::int32_t kept = (*std::next(list.begin()))->m_Id;
  EXPECT_EQ(CollapseSmallElements(list), 2);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.front()->m_Id, kept);
  auto it = std::next(list.begin(), 2);
  EXPECT_EQ((*it)->m_Type, kPointElement);
  EXPECT_LT((*it)->m_pPoint->distanceTo(P(2.5e-6, 0)), 1e-15);
  EXPECT_GT((*it)->m_Id, line);
  EXPECT_LT((*std::next(it))->m_pPoint->distanceTo(P(3, 3)), 1e-15);
  DeleteElements(list);
}

// Which point elements the redundant-point pass removes.
TEST_F(CleanupStages, RedundantPoints) {
  const double e = m_ElementalFuzz;
  struct Case {
    const char* name;
    std::vector<CKvlElement*> elements;
    std::vector<size_t> kept;  // indexes into elements
  } cases[] = {
      {"two near points, the first stays", {new CKvlElement(P(0, 0)), new CKvlElement(P(2 * e, 0))}, {0}},
      {"point at a line's end", {MakeLine(P(0, 0), P(1, 0)), new CKvlElement(P(1 + 2.9 * e, 0))}, {0}},
      {"point farther from the end", {MakeLine(P(0, 0), P(1, 0)), new CKvlElement(P(1 + 4 * e, 0))}, {0, 1}},
      {"point on a circle's rim", {MakeCircle(P(0, 0), 1), new CKvlElement(P(1, 0))}, {0, 1}},
      {"a point that is not a number changes nothing for the others",
       {new CKvlElement(P(std::nan(""), 0)), new CKvlElement(P(5, 5)), new CKvlElement(P(5 + e, 5))},
       {0, 1}},
  };
  for (const Case& c : cases) {
    CKvlElementList list(c.elements.begin(), c.elements.end());
    EXPECT_EQ(RemoveRedundantPoints(list), 100) << c.name;
    std::vector<size_t> kept;
    for (const CKvlElement* element : list)
      kept.push_back(std::find(c.elements.begin(), c.elements.end(), element) - c.elements.begin());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.kept) << c.name;
    DeleteElements(list);
  }
}

// A cancel while the points are marked removes none of them.
TEST_F(CleanupStages, CancelWhileMarkingRemovesNoPoint) {
  CKvlElementList list{new CKvlElement(P(0, 0)), new CKvlElement(P(1e-6, 0)), new CKvlElement(P(2e-6, 0))};
  // The first three polls move the points behind the other elements.
  engine_test::CancelAtPoll(4);
  EXPECT_THROW(RemoveRedundantPoints(list), kvl_exception);
  engine_test::ResetPolls();
  EXPECT_EQ(list.size(), 3u);
  DeleteElements(list);
}

// Which elements the leftmost split cuts, and into how many pieces.
TEST_F(CleanupStages, LeftmostSplits) {
  // An open spline whose leftmost division point lies inside it, and one
  // whose leftmost point is its start.
  CKvlElement* bowed = MakeSpline({P(2, 0), P(0, 1), P(0, 3), P(2, 4)});
  CKvlElement* fromLeft = MakeSpline({P(0, 0), P(1, 1), P(2, 1), P(3, 0)});
  struct Case {
    const char* name;
    CKvlElement* element;
    size_t pieces;
  } cases[] = {
      {"arc through the leftmost point", MakeArc(P(0, 0), 1, kPi / 2, 3 * kPi / 2), 2},
      {"arc ending there", MakeArc(P(0, 0), 1, 0, kPi), 0},
      {"arc away from it", MakeArc(P(0, 0), 1, -kPi / 2, kPi / 2), 0},
      {"open spline bowed to the left", bowed, 2},
      {"open spline starting at its leftmost point", fromLeft, 0},
      {"closed spline", PeriodicSpline(0), 0},
      {"full ellipse", MakeEllipse(P(0, 0), 3, 2), 0},
      {"circle", MakeCircle(P(0, 0), 1), 0},
      {"line", MakeLine(P(0, 0), P(1, 1)), 0},
  };
  for (const Case& c : cases) {
    Keep(c.element);
    CKvlElementList pieces;
    EXPECT_EQ(SplitAtLeftmostPoint(*c.element, pieces), c.pieces > 0) << c.name;
    EXPECT_EQ(pieces.size(), c.pieces) << c.name;
    if (pieces.size() == 2) {
      // The cut lies at the element's leftmost point.
      const double cut = pieces.front()->GetEndPoint().x;
      EXPECT_NEAR(cut, c.element->m_Box.min_corner().get<0>(), 0.01) << c.name;
      EXPECT_LT(pieces.front()->GetEndPoint().distanceTo(pieces.back()->GetStartPoint()), 1e-9) << c.name;
    }
    DeleteElements(pieces);
  }
}

// The pieces of the leftmost split stand at the end of the list.
TEST_F(CleanupStages, LeftmostPiecesGoToTheEnd) {
  CKvlElementList list{MakeArc(P(0, 0), 1, kPi / 2, 3 * kPi / 2), MakeLine(P(5, 5), P(6, 6))};
  const std::int32_t line = list.back()->m_Id;
  EXPECT_EQ(SplitElementsAtLeftmostPoints(list), 100);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.front()->m_Id, line);
  EXPECT_EQ(CountOfType(list, kArcElement), 2);
  DeleteElements(list);
}

// An open element whose ends meet within the elemental tolerance, but not
// within the closed test's, is cut in two; a closed or clearly open one is
// not.
TEST_F(CleanupStages, NearlyClosedElementsAreCutInTwo) {
  CKvlElementList list{MakeArc(P(0, 0), 1, kPi, 3 * kPi - 1e-6), MakeArc(P(0, 0), 1, 0, 2 * kPi - 1e-3),
                       MakeCircle(P(5, 5), 1)};
  ASSERT_FALSE(list.front()->IsClosed());
  EXPECT_EQ(SplitNearlyClosedElements(list), 1);
  ASSERT_EQ(list.size(), 4u);
  double length = 0.0;
  for (auto it = std::next(list.begin(), 2); it != list.end(); ++it) length += (*it)->m_Length;
  EXPECT_NEAR(length, 2 * kPi - 1e-6, 1e-9);
  DeleteElements(list);
}

// Which closed elements repeat an earlier one.
TEST_F(CleanupStages, DuplicateClosedElements) {
  struct Case {
    const char* name;
    std::vector<CKvlElement*> elements;
    std::vector<size_t> kept;
  } cases[] = {
      {"two equal circles", {MakeCircle(P(0, 0), 1), MakeCircle(P(0, 0), 1)}, {0}},
      {"circles of other radii", {MakeCircle(P(0, 0), 1), MakeCircle(P(0, 0), 1.1)}, {0, 1}},
      {"two equal closed splines", {PeriodicSpline(0), PeriodicSpline(0)}, {0}},
      {"a closed spline started elsewhere", {PeriodicSpline(0), PeriodicSpline(2)}, {0}},
      {"an ellipse started elsewhere",
       {MakeEllipse(P(0, 0), 3, 2), MakeEllipse(P(0, 0), 3, 2, kPi / 3, kPi / 3 + 2 * kPi)},
       {0}},
      {"three equal circles", {MakeCircle(P(1, 1), 2), MakeCircle(P(1, 1), 2), MakeCircle(P(1, 1), 2)}, {0}},
      {"a circle and the ellipse around it", {MakeCircle(P(0, 0), 2), MakeEllipse(P(0, 0), 3, 2)}, {0, 1}},
  };
  for (const Case& c : cases) {
    CKvlElementList list(c.elements.begin(), c.elements.end());
    EXPECT_EQ(RemoveDuplicateClosedElements(list), static_cast<int>(c.elements.size() - c.kept.size())) << c.name;
    std::vector<size_t> kept;
    for (const CKvlElement* element : list)
      kept.push_back(std::find(c.elements.begin(), c.elements.end(), element) - c.elements.begin());
    EXPECT_EQ(kept, c.kept) << c.name;
    DeleteElements(list);
  }
  CKvlElementList empty;
  EXPECT_EQ(RemoveDuplicateClosedElements(empty), 0);
}

TEST_F(CleanupStages, ShortElementsAndEmptyLists) {
  CKvlElementList list{new CKvlElement(P(0, 0)), MakeLine(P(0, 0), P(5e-6, 0)), MakeLine(P(0, 0), P(1, 0))};
  EXPECT_EQ(RemoveShortElements(list), 1);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(CountOfType(list, kPointElement), 1);
  DeleteElements(list);
  EXPECT_EQ(RemoveShortElements(list), 700);
  EXPECT_EQ(RunCleanupStages(list), 100);
  EXPECT_TRUE(list.empty());
}

// The whole pipeline on a square drawn with overshooting corners and a point
// on one of its corners: the sides cut where they cross, the length kept,
// the point gone.
TEST_F(CleanupStages, PipelineLeavesElementsThatMeetAtTheirEnds) {
  CKvlElementList list{MakeLine(P(-0.1, 0), P(1.1, 0)), MakeLine(P(1, -0.1), P(1, 1.1)),
                       MakeLine(P(1.1, 1), P(-0.1, 1)), MakeLine(P(0, 1.1), P(0, -0.1)),
                       new CKvlElement(P(1.1 + 1e-5, 1))};
  EXPECT_EQ(RunCleanupStages(list), 100);
  EXPECT_EQ(CountOfType(list, kPointElement), 0);
  EXPECT_EQ(CountOfType(list, kLineElement), 12);
  double length = 0.0;
  for (const CKvlElement* e : list) length += e->m_Length;
  EXPECT_NEAR(length, 4.8, 1e-9);
  DeleteElements(list);
}

}  // namespace
