// Cleaning split parameters and cutting elements into pieces.
#include <cmath>
#include <limits>
#include <random>

#include "element_fixtures.h"

using namespace elementtest;

// Each test hands the pieces it gets to DeleteElements before it reuses the list, so a new case
// that produces pieces must do the same.
class ElementSplit : public ElementTest {
 protected:
  static double TotalLength(const CKvlElementList& list) {
    double total = 0.0;
    for (const CKvlElement* e : list) total += e->m_Length;
    return total;
  }
  // The pieces follow each other: each starts where the one before ended.
  static void ExpectChained(const CKvlElementList& pieces, double tol = 1e-9) {
    // The first piece has nothing before it, so an empty or one-piece list passes unchecked; the
    // callers test the piece count separately.
    const CKvlElement* before = nullptr;
    for (const CKvlElement* e : pieces) {
      if (before) {
        EXPECT_LT(before->GetEndPoint().distanceTo(e->GetStartPoint()), tol);
      }
      before = e;
    }
  }
};

TEST_F(ElementSplit, PrepareSplitParams) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::list<double> in;
    std::list<double> out;
  };
  // With a tolerance of 0.1, a value goes only when its gap is strictly smaller: 0.05 after 0.0 is
  // dropped, while 0.1 after 0.0 stays. The upper bound wins over its neighbour, so 0.95 goes and
  // 1.0 stays.
  const Case cases[] = {
      {"unsorted, far apart", {0.7, 0.0, 1.0, 0.3}, {0.0, 0.3, 0.7, 1.0}},
      {"near the lower bound: the bound stays", {0.0, 0.05, 0.5, 1.0}, {0.0, 0.5, 1.0}},
      {"near the upper bound: the last stays, the one before goes", {0.0, 0.5, 0.95, 1.0}, {0.0, 0.5, 1.0}},
      {"two close ones: the smaller stays", {0.0, 0.4, 0.45, 1.0}, {0.0, 0.4, 1.0}},
      {"the first and the last close: both stay", {0.0, 0.05}, {0.0, 0.05}},
      {"values that are not numbers are dropped", {0.0, nan, 0.5, 1.0}, {0.0, 0.5, 1.0}},
      {"exactly the tolerance apart: kept", {0.0, 0.1, 0.2}, {0.0, 0.1, 0.2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The call sorts and thins the list in place, so each case works on a copy.
    std::list<double> params = c.in;
    EXPECT_EQ(kStatusOk, CKvlElement::PrepareSplitParams(params, nullptr, 0.1));
    // This has to stop the test on a mismatch, because the loop below advances the iterator once
    // per expected value without checking for the end.
    ASSERT_EQ(c.out.size(), params.size());
    auto it = params.begin();
    for (double expected : c.out) EXPECT_NEAR(expected, *it++, 1e-15);
  }
  std::list<double> empty;
  EXPECT_EQ(kStatusFailed, CKvlElement::PrepareSplitParams(empty, nullptr, 0.1));
}

TEST_F(ElementSplit, PrepareSplitParamsByLengthOnAnOpenCurve) {
  // A line of length 10 over [0, 1]: a length of 0.5 is 0.05 in parameter.
  std::unique_ptr<AcGeLineSeg2d> line(new AcGeLineSeg2d(P(0, 0), P(10, 0)));
  // Sorted, this is 0.1, 0.12, 0.5, 0.54, 0.56, 0.9. The gap is measured from the last value kept:
  // 0.12 lies 0.2 of length after 0.1 and goes, 0.54 lies 0.4 after 0.5 and goes, but 0.56 lies
  // 0.6 after 0.5 and stays, although it is close to the dropped 0.54.
  std::list<double> params = {0.9, 0.1, 0.12, 0.5, 0.54, 0.56};
  EXPECT_EQ(kStatusOk, CKvlElement::PrepareSplitParamsByLength(params, line.get(), 0.5));
  EXPECT_EQ((std::list<double>{0.1, 0.5, 0.56, 0.9}), params);
}

TEST_F(ElementSplit, PreferredParamsDisplaceTheirNearNeighbours) {
  // Of two parameters closer than the tolerance, a preferred one stays in
  // place of the other; the bounds of a line's list stay all the same.
  std::unique_ptr<AcGeCircArc2d> unit(new AcGeCircArc2d(P(0, 0), 1.0));
  struct Case {
    const char* name;
    bool byLength;  // the circle's thinning by length (0.1 of length is 0.1 in angle)
    std::list<double> in;
    std::vector<double> preferred;
    std::list<double> out;
  };
  // In the chain, 0.45 displaces 0.4, and then 0.52 goes because it is only 0.07 after 0.45;
  // measured from 0.4 it would have been 0.12 away and stayed. Across the seam, 6.25 is about
  // 0.033 short of a full turn, so 0.02 lies about 0.053 after it and gives way.
  const Case cases[] = {
      {"the later of two is preferred", false, {0.0, 0.4, 0.45, 1.0}, {0.45}, {0.0, 0.45, 1.0}},
      {"the earlier is preferred, as the plain rule keeps it", false, {0.0, 0.4, 0.45, 1.0}, {0.4}, {0.0, 0.4, 1.0}},
      {"both preferred: the plain rule", false, {0.0, 0.4, 0.45, 1.0}, {0.4, 0.45}, {0.0, 0.4, 1.0}},
      {"the lower bound is not displaced", false, {0.0, 0.05, 0.5, 1.0}, {0.05}, {0.0, 0.5, 1.0}},
      {"a chain: the preferred one stays, then the rule goes on from it", false, {0.0, 0.4, 0.45, 0.52, 1.0},
       {0.45}, {0.0, 0.45, 1.0}},
      {"on a circle", true, {1.0, 1.05, 3.0}, {1.05}, {1.05, 3.0}},
      {"across a circle's seam", true, {0.02, 3.0, 6.25}, {6.25}, {3.0, 6.25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::list<double> params = c.in;
    if (c.byLength) {
      EXPECT_EQ(kStatusOk, CKvlElement::PrepareSplitParamsByLength(params, unit.get(), 0.1, &c.preferred));
    } else {
      EXPECT_EQ(kStatusOk, CKvlElement::PrepareSplitParams(params, nullptr, 0.1, &c.preferred));
    }
    // Exact comparison works here because surviving parameters come through unchanged, not
    // recomputed.
    EXPECT_EQ(c.out, params);
  }
}

TEST_F(ElementSplit, LinePieces) {
  CKvlElement* line = Keep(MakeLine(P(0, 0), P(8, 0)));
  CKvlElementList pieces;
  // Given out of order on purpose: the cuts fall at x = 2 and x = 6, so the pieces are 2, 4 and 2
  // long and must still come back from start to end.
  std::list<double> params = {0.75, 0.25};
  EXPECT_EQ(kStatusOk, line->SplitAtParams(params, pieces));
  EXPECT_TRUE(params.empty());
  ASSERT_EQ(3u, pieces.size());
  for (const CKvlElement* e : pieces) EXPECT_EQ(kLineElement, e->m_Type);
  EXPECT_TRUE(pieces.front()->GetStartPoint().isEqualTo(P(0, 0)));
  EXPECT_TRUE(pieces.back()->GetEndPoint().isEqualTo(P(8, 0)));
  EXPECT_DOUBLE_EQ(8.0, TotalLength(pieces));
  ExpectChained(pieces);
  DeleteElements(pieces);

  // Parameters all within the tolerance of the ends: one new line like it.
  params = {line->m_ParamTol / 2, 1.0 - line->m_ParamTol / 2};
  EXPECT_EQ(kStatusOk, line->SplitAtParams(params, pieces));
  ASSERT_EQ(1u, pieces.size());
  EXPECT_NE(line->m_Id, pieces.front()->m_Id);
  EXPECT_DOUBLE_EQ(8.0, pieces.front()->m_Length);
  DeleteElements(pieces);

  params.clear();
  // No parameters at all is a failure, unlike parameters that were given and then dropped.
  EXPECT_EQ(kStatusFailed, line->SplitAtParams(params, pieces));
  EXPECT_TRUE(pieces.empty());
}

TEST_F(ElementSplit, CurvedPiecesKeepTheirKind) {
  struct Case {
    const char* name;
    CKvlElement* element;
    std::list<double> params;
    std::size_t pieces;
  };
  CKvlElement* arc = Keep(MakeArc(P(1, 1), 2, 0.0, 3.0));
  CKvlElement* spline = Keep(MakeSpline({P(0, 0), P(1, 3), P(2, -3), P(3, 3), P(4, 0)}));
  CKvlElement* ellipse = Keep(MakeEllipse(P(0, 0), 3, 1, 0.5, 2.5));
  // A count of 0 marks a case that must fail. An arc whose parameters all fall near its ends
  // yields nothing, where a line in the same situation yields a copy of itself.
  const Case cases[] = {
      {"arc", arc, {1.0, 2.0}, 3},
      {"arc, parameters near the ends only", arc, {arc->m_ParamTol / 3, 3.0 - arc->m_ParamTol / 3}, 0},
      {"spline", spline, {0.5, 1.2}, 3},
      {"ellipse", ellipse, {1.5}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKvlElement* e = c.element;
    CKvlElementList pieces;
    std::list<double> params = c.params;
    const int status = e->SplitAtParams(params, pieces);
    // Checked before the status, since the parameters are used up on failure as well.
    EXPECT_TRUE(params.empty());
    ASSERT_EQ(c.pieces, pieces.size());
    if (c.pieces == 0) {
      EXPECT_EQ(kStatusFailed, status);
      continue;
    }
    EXPECT_EQ(kStatusOk, status);
    for (const CKvlElement* piece : pieces) {
      EXPECT_EQ(e->m_Type, piece->m_Type);
      EXPECT_FALSE(piece->m_IsInvalid);
    }
    EXPECT_NEAR(e->m_Length, TotalLength(pieces), 1e-8);
    EXPECT_TRUE(pieces.front()->GetStartPoint().isEqualTo(e->GetStartPoint()));
    EXPECT_TRUE(pieces.back()->GetEndPoint().isEqualTo(e->GetEndPoint(), AcGeTol()));
    ExpectChained(pieces);
    DeleteElements(pieces);
  }
}

TEST_F(ElementSplit, ClosedElements) {
  CKvlElement* circle = Keep(MakeCircle(P(0, 0), 1));
  CKvlElementList pieces;
  // One cut cannot divide a closed curve into two pieces, so a circle needs at least two
  // parameters.
  std::list<double> one = {1.0};
  EXPECT_EQ(kStatusFailed, circle->SplitAtParams(one, pieces));
  EXPECT_TRUE(pieces.empty());

  // Two parameters: two arcs, one across the parameter seam.
  std::list<double> two = {1.0, 4.0};
  EXPECT_EQ(kStatusOk, circle->SplitAtParams(two, pieces));
  ASSERT_EQ(2u, pieces.size());
  EXPECT_EQ(kArcElement, pieces.front()->m_Type);
  EXPECT_NEAR(3.0, pieces.front()->m_Length, 1e-9);
  EXPECT_NEAR(2 * kPi - 3.0, pieces.back()->m_Length, 1e-9);
  EXPECT_TRUE(pieces.back()->GetStartPoint().isEqualTo(P(std::cos(4.0), std::sin(4.0))));
  // The seam piece passes through the circle's start point.
  double param = 0.0;
  EXPECT_TRUE(pieces.back()->GetParamAtPoint(P(1, 0), param));
  DeleteElements(pieces);

  // A piece whose sagitta is not above m_SubFuzz becomes a line.
  std::list<double> flat = {0.0, 0.05, kPi};
  EXPECT_EQ(kStatusOk, circle->SplitAtParams(flat, pieces));
  ASSERT_EQ(3u, pieces.size());
  EXPECT_EQ(kLineElement, pieces.front()->m_Type);
  EXPECT_NEAR(2 * std::sin(0.025), pieces.front()->m_Length, 1e-12);
  EXPECT_EQ(kArcElement, pieces.back()->m_Type);
  // The chord keeps the end points of the arc it replaces, so the chain stays unbroken.
  ExpectChained(pieces);
  DeleteElements(pieces);
}

TEST_F(ElementSplit, NoNearZeroPieceAtTheCircleSeam) {
  CKvlElement* circle = Keep(MakeCircle(P(0, 0), 1));
  // The first and the last parameter lie 0.0007 apart across the seam,
  // less than m_SubFuzz (0.001).
  std::list<double> params = {0.0005, kPi, 2 * kPi - 0.0002};
  CKvlElementList pieces;
  EXPECT_EQ(kStatusOk, circle->SplitAtParams(params, pieces));
  ASSERT_EQ(2u, pieces.size());
  for (const CKvlElement* e : pieces) EXPECT_GT(e->m_Length, m_SubFuzz);
  EXPECT_NEAR(2 * kPi, TotalLength(pieces), 1e-9);
  ExpectChained(pieces);
  // ExpectChained does not compare the last piece with the first, so the closing of the loop is
  // checked here.
  EXPECT_LT(pieces.back()->GetEndPoint().distanceTo(pieces.front()->GetStartPoint()), 1e-9);
  DeleteElements(pieces);
}

TEST_F(ElementSplit, CollectedParamsAreConsumedWhateverTheResult) {
  CKvlElement* arc = Keep(MakeArc(P(0, 0), 1, 0.0, 2.0));
  CKvlElementList pieces;
  EXPECT_EQ(kStatusFailed, arc->SplitAtCollectedParams(pieces));
  arc->SetSplitParams({1e-15});
  EXPECT_EQ(kStatusFailed, arc->SplitAtCollectedParams(pieces));
  EXPECT_TRUE(arc->SplitParams().empty());
  arc->SetSplitParams({0.5, 1.5});
  EXPECT_EQ(kStatusOk, arc->SplitAtCollectedParams(pieces));
  EXPECT_TRUE(arc->SplitParams().empty());
  EXPECT_EQ(3u, pieces.size());
  DeleteElements(pieces);
  CKvlElement* point = Keep(new CKvlElement(P(0, 0)));
  point->SetSplitParams({0.5});
  EXPECT_EQ(kStatusFailed, point->SplitAtCollectedParams(pieces));
}

TEST_F(ElementSplit, GeCurvePieces) {
  std::unique_ptr<AcGeCurve2d> arc(new AcGeCircArc2d(P(0, 0), 1.0, 0.0, 3.0));
  std::vector<std::unique_ptr<AcGeCurve2d>> pieces;
  // A first parameter exactly at the lower bound is dropped, one outside
  // the curve skipped.
  std::list<double> params = {0.0, 1.0, 2.0, 5.0};
  EXPECT_EQ(kStatusOk, SplitGeCurve(arc.get(), params, pieces));
  ASSERT_EQ(3u, pieces.size());
  double total = 0.0;
  for (const auto& piece : pieces) {
    AcGeInterval interval;
    piece->getInterval(interval);
    total += piece->length(interval.lowerBound(), interval.upperBound());
  }
  EXPECT_NEAR(3.0, total, 1e-12);
  pieces.clear();
  // With both values on the bounds no cut is left inside the curve, which is reported as a failure
  // and not as a single whole piece.
  std::list<double> bounds = {0.0, 3.0};
  EXPECT_EQ(kStatusFailed, SplitGeCurve(arc.get(), bounds, pieces));
  EXPECT_TRUE(pieces.empty());
}

// Random cuts of every kind of curve: the pieces follow each other from the
// element's start to its end, lie on its curve and keep its length.
TEST_F(ElementSplit, RandomCutsKeepTheCurve) {
  // The fixed seed repeats the same cuts on each run, so a failing round can be reproduced.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  CKvlElement* elements[] = {
      Keep(MakeLine(P(-3, 2), P(5, -1))),
      Keep(MakeArc(P(1, 1), 2, 0.5, 5.5)),
      Keep(MakeCircle(P(-1, 0), 1.5)),
      Keep(MakeSpline({P(0, 0), P(1, 3), P(2, -3), P(3, 3), P(4, 0), P(6, 1)})),
      Keep(MakeEllipse(P(0, 0), 3, 1, 0.2, 6.0)),
      Keep(MakeEllipse(P(2, 2), 2, 1)),
  };
  for (int round = 0; round < 20; ++round) {
    for (CKvlElement* e : elements) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", type " << e->m_Type);
      const AcGeInterval interval = e->GetInterval();
      std::list<double> params;
      // Runs from 2 to 6 cuts; the lower limit matters because a circle cannot be split at a
      // single parameter.
      const int count = 2 + round % 5;
      for (int i = 0; i < count; ++i) params.push_back(interval.lowerBound() + unit(random) * interval.length());
      CKvlElementList pieces;
      ASSERT_EQ(kStatusOk, e->SplitAtParams(params, pieces));
      ASSERT_FALSE(pieces.empty());
      EXPECT_NEAR(e->m_Length, TotalLength(pieces), 1e-7 * e->m_Length);
      // The pieces of a closed element may begin at a cut and not at its start point, so only the
      // closing of the loop is checked.
      if (e->IsClosed()) {
        EXPECT_LT(pieces.back()->GetEndPoint().distanceTo(pieces.front()->GetStartPoint()), 1e-9);
      } else {
        EXPECT_LT(pieces.front()->GetStartPoint().distanceTo(e->GetStartPoint()), 1e-9);
        EXPECT_LT(pieces.back()->GetEndPoint().distanceTo(e->GetEndPoint()), 1e-9);
      }
      ExpectChained(pieces);
      for (const CKvlElement* piece : pieces) {
        EXPECT_FALSE(piece->m_IsInvalid);
        // A flattened circle piece is a chord, whose midpoint lies off the circle by its sagitta,
        // far more than the 1e-7 allowed below.
        if (piece->m_Type == kLineElement && e->m_Type == kCircleElement) continue;
        EXPECT_LT(e->m_pCurve->distanceTo(piece->GetMidPoint()), 1e-7);
      }
      DeleteElements(pieces);
    }
  }
}
