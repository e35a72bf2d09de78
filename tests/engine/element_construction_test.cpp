// Element construction, copy, ids, length, boxes and division points.
#include <boost/thread/thread.hpp>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "element_fixtures.h"

using namespace elementtest;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// Checks what the constructors leave behind: type, id, validity, length, box and, for ellipses and
// splines, the division entries with their spatial index. A test does not delete an element it has
// handed to Keep; the original in CopyIsSelfContained is deleted by hand and so must stay out of
// Keep. Expected ids are offsets from the shared g_ElementIdCounter, so the counter has to be read
// just before the construction under test.
class ElementConstruction : public ElementTest {};

TEST_F(ElementConstruction, PointVectorsByCount) {
  struct Case {
    std::vector<AcGePoint2d> points;
    ElementType type;
    bool curve, id, invalid;
    double length;
  };
  // The number of points picks the type: two make a line, three an arc through them, and none, one
  // or four make an empty, invalid element without an id. The arc row is half of the unit circle,
  // hence the length pi. A coordinate that is not finite leaves type, curve and id as the count
  // gives them, but sets the invalid flag and a length of 0.
  const Case cases[] = {
      {{P(0, 0), P(3, 4)}, kLineElement, true, true, false, 5.0},
      {{P(1, 0), P(0, 1), P(-1, 0)}, kArcElement, true, true, false, kPi},
      {{}, kEmptyElement, false, false, true, 0.0},
      {{P(0, 0)}, kEmptyElement, false, false, true, 0.0},
      {{P(0, 0), P(1, 0), P(2, 0), P(3, 0)}, kEmptyElement, false, false, true, 0.0},
      {{P(0, 0), P(kNaN, 1)}, kLineElement, true, true, true, 0.0},
      {{P(0, 0), P(1, 1), P(kInf, 0)}, kArcElement, true, true, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "points: " << c.points.size());
    // Read anew for each case, because a case that gets an id moves the counter. With the counter
    // at 7 the next valid element must have the id 8, while an empty one keeps 0.
    const std::int32_t before = g_ElementIdCounter;
    CKvlElement* e = Keep(new CKvlElement(c.points));
    EXPECT_EQ(c.type, e->m_Type);
    EXPECT_EQ(c.curve, e->HasCurve());
    EXPECT_EQ(nullptr, e->m_pPoint);
    EXPECT_EQ(c.id ? before + 1 : 0, e->m_Id);
    EXPECT_EQ(c.invalid, e->m_IsInvalid);
    // This also rules out a length that is not a number, since EXPECT_NEAR fails on one.
    EXPECT_NEAR(c.length, e->m_Length, 1e-12);
    EXPECT_TRUE(e->m_Source.empty());
    // No value that is not a number is left in the box.
    EXPECT_TRUE(std::isfinite(e->m_Box.min_corner().get<0>()) && std::isfinite(e->m_Box.max_corner().get<1>()));
  }
}

TEST_F(ElementConstruction, ThreeDimensionalPointsUseXAndY) {
  // The z values differ by 6, so a length taken in space would be about 6.32; the expected 2.0
  // shows that z is dropped.
  CKvlElement* e = Keep(new CKvlElement(std::vector<AcGePoint3d>{AcGePoint3d(0, 0, 5), AcGePoint3d(2, 0, -1)}));
  EXPECT_EQ(kLineElement, e->m_Type);
  EXPECT_DOUBLE_EQ(2.0, e->m_Length);
  EXPECT_TRUE(e->GetEndPoint().isEqualTo(P(2, 0)));
}

TEST_F(ElementConstruction, PointElementHasItsPointAsBox) {
  CKvlElement* e = Keep(new CKvlElement(P(2.5, -1)));
  EXPECT_EQ(kPointElement, e->m_Type);
  ASSERT_NE(nullptr, e->m_pPoint);
  EXPECT_FALSE(e->HasCurve());
  EXPECT_GT(e->m_Id, 0);
  EXPECT_FALSE(e->m_IsInvalid);
  EXPECT_EQ(0.0, e->m_Length);
  // The box is a single point, its lower and upper corners equal. Both coordinates are exact in
  // binary, so plain equality is enough.
  EXPECT_EQ(2.5, e->m_Box.min_corner().get<0>());
  EXPECT_EQ(2.5, e->m_Box.max_corner().get<0>());
  EXPECT_EQ(-1.0, e->m_Box.min_corner().get<1>());
  EXPECT_EQ(-1.0, e->m_Box.max_corner().get<1>());

  // An invalid point still takes an id, unlike an element made from too few points.
  CKvlElement* bad = Keep(new CKvlElement(P(kNaN, 0)));
  EXPECT_TRUE(bad->m_IsInvalid);
  EXPECT_GT(bad->m_Id, 0);
}

TEST_F(ElementConstruction, OwnedCurvesByType) {
  // A length of 0.0 means that the length is not checked, and boxTol is the slack allowed on each
  // side of the box. The divided flag tells whether the constructor must have filled the division
  // entries.
  struct Case {
    const char* name;
    CKvlElement* element;
    ElementType type;
    double length;
    double minX, minY, maxX, maxY, boxTol;
    bool divided;
  };
  // The elements are all made while the table is filled, and each reaches Keep in its own turn of
  // the loop. The arc's ends lie at y = 1 + sqrt(2), about 2.41, so a box from the ends alone
  // would miss its top at 3. The spline stays below its inner points: its highest y is 1.5, not 2,
  // and the slack of 0.01 covers a top that falls between two division points.
  const Case cases[] = {
      {"line", new CKvlElement(new AcGeLineSeg2d(P(1, 1), P(4, 5)), kLineElement), kLineElement, 5.0, 1, 1, 4, 5,
       0.0, false},
      // Through the top of its circle only: the box reaches y = 3.
      {"arc", MakeArc(P(0, 1), 2.0, kPi / 4, 3 * kPi / 4), kArcElement, kPi, -std::sqrt(2.0),
       1 + std::sqrt(2.0), std::sqrt(2.0), 3.0, 1e-12, false},
      {"circle", MakeCircle(P(1, 2), 3.0), kCircleElement, 6 * kPi, -2, -1, 4, 5, 1e-12, false},
      // The box of a curved element is that of its division points.
      {"ellipse", MakeEllipse(P(0, 0), 4.0, 2.0), kEllipseElement, 19.376896567, -4, -2, 4, 2, 0.02, true},
      {"spline", MakeSpline({P(0, 0), P(1, 2), P(3, 2), P(4, 0)}), kSplineElement, 0.0, 0, 0, 4, 1.5, 0.01,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKvlElement* e = Keep(c.element);
    EXPECT_EQ(c.type, e->m_Type);
    EXPECT_FALSE(e->m_IsInvalid);
    EXPECT_GT(e->m_Id, 0);
    if (c.length > 0.0) {
      EXPECT_NEAR(c.length, e->m_Length, 1e-6);
    }
    EXPECT_NEAR(c.minX, e->m_Box.min_corner().get<0>(), c.boxTol);
    EXPECT_NEAR(c.minY, e->m_Box.min_corner().get<1>(), c.boxTol);
    EXPECT_NEAR(c.maxX, e->m_Box.max_corner().get<0>(), c.boxTol);
    EXPECT_NEAR(c.maxY, e->m_Box.max_corner().get<1>(), c.boxTol);
    EXPECT_EQ(c.divided, !e->DivisionEntries().empty());
    // Entries and spatial index are two views of the same points, so they must agree in size for
    // an index found in one to be usable in the other.
    EXPECT_EQ(e->DivisionEntries().size(), e->DivisionIndex().size());
    // The parameter tolerance spans 0.45 x m_ElementalFuzz of length.
    const AcGeInterval interval = e->GetInterval();
    // Worked example: an interval 1 wide over a length of 5 gives 1 / 5 x 0.45 = 0.09 times
    // m_ElementalFuzz.
    EXPECT_NEAR(interval.length() * m_ElementalFuzz / e->m_Length * 0.45, e->m_ParamTol, 1e-18);
  }
}

// An arc's box holds its ends and each point of its circle at an axis
// direction that the arc passes through (as the curve's own isOn says):
// random arcs of every orientation and size, and arcs that end on such a
// point or just short of it.
TEST_F(ElementConstruction, ArcBoxHoldsTheAxisPointsTheArcPasses) {
  // The fixed seed gives the same sequence on each run, so an arc that fails can be produced
  // again.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<AcGeCircArc2d> arcs;
  for (int i = 0; i < 400; ++i) {
    // The exponent runs from -3 to 3, so the radii spread evenly over the magnitudes from 0.001 to
    // 1000 instead of crowding near the top.
    const double r = std::pow(10.0, -3.0 + 6.0 * unit(rng));
    // Start and sweep each go up to a full turn, so the end angle can pass 2 pi and the arc can
    // run across the angle 0.
    const double start = 2 * kPi * unit(rng), sweep = 2 * kPi * unit(rng);
    const AcGeVector2d ref(std::cos(7.0 * unit(rng)), std::sin(7.0 * unit(rng)));
    // Odd rounds give clockwise arcs, which makes half of the 400.
    arcs.emplace_back(P(200 * unit(rng) - 100, 200 * unit(rng) - 100), r, start, start + sweep, ref, i % 2 == 1);
  }
  // Fifteen arcs from angle 0 whose ends lie on an axis direction or close to it. The same angle
  // means different distances: 1e-7 is 1e-3 along the arc at radius 1e4 but 1e-11 at radius 1e-4,
  // so the point tolerance is met from both sides.
  for (double end : {kPi / 2, kPi / 2 - 1e-7, kPi / 2 + 1e-7, kPi, 3 * kPi / 2 + 1e-12})
    for (double r : {1e-4, 1.0, 1e4}) arcs.emplace_back(P(3, 4), r, 0.0, end);
  for (const AcGeCircArc2d& arc : arcs) {
    // The element gets a copy of its own, so that arc stays usable below as the independent
    // reference.
    CKvlElement* e = Keep(new CKvlElement(new AcGeCircArc2d(arc), kArcElement));
    ASSERT_FALSE(e->m_IsInvalid);
    // The expected box starts as the start point alone and then grows by the end point and by
    // those of the four axis points that lie on the arc. For a counterclockwise arc from 0 to pi /
    // 2 the right and top points count and the box is one quadrant.
    EngineBox box(ToEnginePoint(e->GetStartPoint()), ToEnginePoint(e->GetStartPoint()));
    boost::geometry::expand(box, ToEnginePoint(e->GetEndPoint()));
    const AcGePoint2d c = arc.center();
    const double r = arc.radius();
    for (const AcGePoint2d& q : {P(c.x - r, c.y), P(c.x + r, c.y), P(c.x, c.y - r), P(c.x, c.y + r)})
      if (arc.isOn(q, g_ElementTol)) boost::geometry::expand(box, ToEnginePoint(q));
    ASSERT_TRUE(boost::geometry::equals(box, e->m_Box))
        << "r " << r << " from " << arc.startAng() << " to " << arc.endAng() << (arc.isClockWise() ? " clockwise" : "");
  }
}

TEST_F(ElementConstruction, NonFiniteCurveIsInvalidButHasAnId) {
  CKvlElement* circle = Keep(MakeCircle(P(kNaN, 0), 1.0));
  EXPECT_TRUE(circle->m_IsInvalid);
  EXPECT_GT(circle->m_Id, 0);
  CKvlElement* arc = Keep(new CKvlElement(new AcGeCircArc2d(P(0, 0), kInf, 0.0, 1.0), kArcElement));
  EXPECT_TRUE(arc->m_IsInvalid);
  // The cast selects the constructor that takes a curve pointer. Without a curve the type passed
  // in is not kept: the element turns out empty rather than a line.
  CKvlElement* none = Keep(new CKvlElement(static_cast<AcGeCurve2d*>(nullptr), kLineElement));
  EXPECT_TRUE(none->m_IsInvalid);
  EXPECT_EQ(kEmptyElement, none->m_Type);
}

TEST_F(ElementConstruction, SplineDivisionEntriesFollowTheStep) {
  CKvlElement* e = Keep(MakeSpline({P(0, 0), P(1, 3), P(2, -3), P(3, 3), P(4, 0)}));
  const AcGeInterval interval = e->GetInterval();
  // The step is 3 x m_MainFuzz of length turned into parameter width at the curve's mean speed. An
  // interval 2 wide with length 12 and m_MainFuzz 0.01 would give 2 x 0.03 / 12 = 0.005. Equal
  // parameter steps are therefore not equal lengths where the speed varies.
  const double step = interval.length() * 3.0 * m_MainFuzz / e->m_Length;
  const std::vector<double> params = EntryParams(*e);
  // Stops the test on a short list, since the code below reads the last but one entry and needs
  // inner entries to compare.
  ASSERT_GT(params.size(), 10u);
  EXPECT_EQ(interval.lowerBound(), params.front());
  EXPECT_EQ(interval.upperBound(), params.back());
  // The first and last entries are the interval's bounds and were checked above; the ones between
  // lie on an even grid from the lower bound.
  for (std::size_t k = 1; k + 1 < params.size(); ++k) EXPECT_NEAR(interval.lowerBound() + k * step, params[k], 1e-9);
  // The last piece is between 0.9 and 1.9 steps long.
  const double last = params.back() - params[params.size() - 2];
  // With 10.5 steps in the interval the last inner entry is at 9, leaving 1.5 steps, because one
  // at 10 would leave only 0.5. With 10.95 steps the entry at 10 stays and leaves 0.95.
  EXPECT_GE(last, 0.9 * step - 1e-12);
  EXPECT_LT(last, 1.9 * step);
  // Every entry is linked to its own record, which lies on the curve.
  for (std::size_t i = 0; i < e->DivisionEntries().size(); ++i) {
    const DivisionPoint* record = CKvlElement::DivisionRecord(e->DivisionEntries()[i]);
    ASSERT_NE(nullptr, record);
    // A record holds the point and the position of its entry, which is how a hit in the spatial
    // index leads back to a parameter.
    EXPECT_EQ(i, record->second);
    EXPECT_TRUE(ToGePoint(record->first).isEqualTo(e->m_pCurve->evalPoint(params[i])));
  }
}

TEST_F(ElementConstruction, EllipseDivisionIsThinnedAndClosedWithoutRepeat) {
  CKvlElement* e = Keep(MakeEllipse(P(0, 0), 4.0, 2.0));
  const std::vector<double> params = EntryParams(*e);
  // A closed curve's upper bound is left out; thinning keeps far fewer
  // than the 3 x m_MainFuzz steps would give.
  const double full = e->m_Length / (3.0 * m_MainFuzz);
  ASSERT_GE(params.size(), 3u);
  EXPECT_LT(params.size(), full / 2);
  EXPECT_EQ(0.0, params.front());
  // An entry at 2 pi would be the start point a second time.
  EXPECT_LT(params.back(), 2 * kPi - 1e-6);
}

TEST_F(ElementConstruction, CopyIsSelfContained) {
  CKvlElement* original = MakeSpline({P(0, 0), P(1, 3), P(2, -3), P(3, 3), P(4, 0)});
  // The split parameter here and the source link below give the original something that a plain
  // member copy would carry over; without them the checks for emptiness would prove nothing.
  original->AddSplitParam(0.5);
  RunCurveList curves(1, nullptr);
  // The link counts as set although the list's one curve is null: it refers to a place in the
  // list, not to the curve.
  original->m_Source = curves.begin();
  CKvlElement* copy = Keep(new CKvlElement(*original));
  EXPECT_GT(copy->m_Id, original->m_Id);
  EXPECT_TRUE(copy->SplitParams().empty());
  EXPECT_TRUE(copy->m_Source.empty());
  EXPECT_NE(original->m_pCurve, copy->m_pCurve);
  EXPECT_EQ(original->m_Type, copy->m_Type);
  EXPECT_EQ(original->m_Length, copy->m_Length);
  EXPECT_EQ(original->m_ParamTol, copy->m_ParamTol);
  EXPECT_TRUE(boost::geometry::equals(original->m_Box, copy->m_Box));
  boost::container::deque<AcGePoint2d> before;
  original->GetDivisionPointList(before);
  // Deleted before the copy is queried, so that entries or index records still pointing into the
  // original would show. The points to compare with were gathered beforehand.
  delete original;

  // The copy answers from its own entries and tree alone.
  boost::container::deque<AcGePoint2d> after;
  copy->GetDivisionPointList(after);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(before[i].isEqualTo(after[i]));
  std::vector<DivisionPoint> nearest;
  // Follows the path a caller takes: the index gives the nearest record, its second member selects
  // the entry, and that entry's parameter evaluated on the copy's curve must give the record's
  // point again.
  copy->DivisionIndex().query(boost::geometry::index::nearest(EnginePoint(2, 0), 1), std::back_inserter(nearest));
  ASSERT_EQ(1u, nearest.size());
  ASSERT_LT(nearest[0].second, copy->DivisionEntries().size());
  const DivisionEntry& entry = copy->DivisionEntries()[nearest[0].second];
  EXPECT_TRUE(copy->m_pCurve->evalPoint(entry.first).isEqualTo(ToGePoint(nearest[0].first)));

  // A point element owns its point through m_pPoint, so the copy must have one as well.
  CKvlElement* pointCopy = Keep(new CKvlElement(*Keep(new CKvlElement(P(1, 1)))));
  ASSERT_NE(nullptr, pointCopy->m_pPoint);
  EXPECT_TRUE(pointCopy->m_pPoint->isEqualTo(P(1, 1)));
}

TEST_F(ElementConstruction, IdsAreUniqueAndConsecutiveAcrossThreads) {
  constexpr int kThreads = 4, kPerThread = 500;
  // Sized before the threads start and not resized afterwards; each thread appends only to its own
  // inner vector, so no lock is needed here.
  std::vector<std::vector<std::int32_t>> ids(kThreads);
  const std::int32_t before = g_ElementIdCounter;
  boost::thread_group threads;
  for (int t = 0; t < kThreads; ++t)
    threads.create_thread([&ids, t] {
      for (int i = 0; i < kPerThread; ++i) {
        CKvlElement e(P(i, t));
        ids[t].push_back(e.m_Id);
      }
    });
  threads.join_all();
  std::set<std::int32_t> all;
  for (const auto& list : ids) all.insert(list.begin(), list.end());
  // The set drops duplicates, so its size of 2000 proves the ids unique. With the smallest at
  // before + 1 and the largest at before + 2000, that many distinct integers leave no gap.
  ASSERT_EQ(static_cast<std::size_t>(kThreads * kPerThread), all.size());
  EXPECT_EQ(before + 1, *all.begin());
  EXPECT_EQ(before + kThreads * kPerThread, *all.rbegin());
}

TEST_F(ElementConstruction, ZeroLengthCurveHasAFiniteParameterTolerance) {
  CKvlElement* e = Keep(MakeLine(P(1, 1), P(1, 1)));
  EXPECT_EQ(0.0, e->m_Length);
  // Every parameter of a curve without length is at its one point: the
  // tolerance spans the interval rather than being infinite.
  EXPECT_EQ(1.0, e->m_ParamTol);
}

// Checks the walk that turns a step length into parameters, and the lists built from such
// parameters: the entries with their index and the point queues given to callers.
class ElementDivision : public ElementTest {};

TEST_F(ElementDivision, ParametersByLength) {
  CKvlElement* line = Keep(MakeLine(P(0, 0), P(10, 0)));
  CKvlElement* circle = Keep(MakeCircle(P(0, 0), 1.0));
  struct Case {
    const char* name;
    CKvlElement* element;
    double divisionLength;
    std::vector<double> expected;
  };
  // The line is 10 long over the parameters 0 to 1, so a step of 3 is 0.3. The value 0.9 is
  // missing in the first row because it would leave a piece of a third of a step; the last piece
  // runs from 0.6 to 1.0 instead. A step that is zero, not a number or no shorter than the line
  // leaves just the two ends.
  const Case cases[] = {
      {"line, step 3", line, 3.0, {0.0, 0.3, 0.6, 1.0}},
      {"line, step 2.5: the last piece is a whole step", line, 2.5, {0.0, 0.25, 0.5, 0.75, 1.0}},
      {"line, not longer than the step", line, 10.0, {0.0, 1.0}},
      {"line, zero step", line, 0.0, {0.0, 1.0}},
      {"line, step not a number", line, kNaN, {0.0, 1.0}},
      {"circle: no upper bound", circle, kPi / 2, {0.0, kPi / 2, kPi, 3 * kPi / 2}},
      {"circle, longer step", circle, 10.0, {0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boost::container::set<double> params;
    EXPECT_EQ(kStatusOk, c.element->GetDivisionParams(c.divisionLength, params));
    ASSERT_EQ(c.expected.size(), params.size());
    auto it = params.begin();
    // The set iterates in ascending order, so it can be compared with the expected list one by
    // one.
    for (double expected : c.expected) EXPECT_NEAR(expected, *it++, 1e-12);
  }
}

TEST_F(ElementDivision, TinyStepsAreCountedAndBounded) {
  CKvlElement* line = Keep(MakeLine(P(0, 0), P(1e12, 0)));
  boost::container::set<double> params;
  // Taken literally this asks for 1e18 steps.
  line->GetDivisionParams(1e-6, params);
  // The step count is bounded, and the steps still cover the whole line.
  EXPECT_LE(params.size(), (1u << 20) + 2);
  EXPECT_GT(params.size(), 1000u);
  // The last but one parameter must lie near the end. With 2^20 steps each is about 1e-6 wide, so
  // a walk that merely stopped at the limit without widening its steps would fail here.
  EXPECT_LT(1.0 - *std::prev(params.end(), 2), 1e-5);
}

TEST_F(ElementDivision, SplineWithOneParameterIsTraced) {
  CKvlElement* e = Keep(MakeSpline({P(0, 0), P(2, 2), P(4, 0), P(2, -2), P(0, 0)}));
  ASSERT_TRUE(e->IsClosed());
  boost::container::set<double> params;
  // The step is far longer than the curve, which leaves only the start, as the upper bound of a
  // closed curve is left out.
  e->GetDivisionParams(1e6, params);
  EXPECT_EQ(1u, params.size());
  EXPECT_TRUE(Traced(L"\nClosed"));
}

TEST_F(ElementDivision, BuildTracesShortSetsAndReplacesEverything) {
  CKvlElement* e = Keep(MakeSpline({P(0, 0), P(1, 3), P(2, -3), P(3, 3), P(4, 0)}));
  // The constructor has already filled the entries, so finding them empty shows that the old ones
  // were dropped.
  e->BuildDivisionPoints({});
  EXPECT_TRUE(e->DivisionEntries().empty());
  EXPECT_TRUE(e->DivisionIndex().empty());
  EXPECT_TRUE(Traced(L"\nIncorrect Set Length 1!"));
  // A single parameter is still stored and indexed although it is traced. The number in the
  // message tells the two cases apart and is not the size of the set: 1 stands with the empty set,
  // 2 with the set of one.
  e->BuildDivisionPoints({0.5});
  EXPECT_EQ(1u, e->DivisionIndex().size());
  EXPECT_TRUE(Traced(L"\nIncorrect Set Length 2!"));
}

TEST_F(ElementDivision, DivisionPointsInParameterOrder) {
  CKvlElement* arc = Keep(MakeArc(P(0, 0), 2.0, 0.0, kPi));
  // Filled with as many points as the result has, so appending would give six and be noticed.
  boost::container::deque<AcGePoint3d> points(3, AcGePoint3d(9, 9, 9));
  // The step is pi along a half circle of radius 2 and length 2 pi, which gives the parameters 0,
  // pi / 2 and pi.
  arc->GetDivisionPoints(kPi / 2 * 2.0, points);
  ASSERT_EQ(3u, points.size());
  EXPECT_TRUE(points[0].isEqualTo(AcGePoint3d(2, 0, 0)));
  EXPECT_TRUE(points[1].isEqualTo(AcGePoint3d(0, 2, 0), AcGeTol()));
  EXPECT_TRUE(points[2].isEqualTo(AcGePoint3d(-2, 0, 0)));
}

TEST_F(ElementDivision, PointListReplacesTheCallersQueue) {
  CKvlElement* spline = Keep(MakeSpline({P(0, 0), P(1, 3), P(2, -3), P(3, 3), P(4, 0)}));
  boost::container::deque<AcGePoint2d> points(5, P(9, 9));
  EXPECT_EQ(kStatusOk, spline->GetDivisionPointList(points));
  ASSERT_EQ(spline->DivisionEntries().size(), points.size());
  EXPECT_TRUE(points.front().isEqualTo(P(0, 0)));
  EXPECT_TRUE(points.back().isEqualTo(P(4, 0)));
  // Entries without a link are skipped; no entries leave the queue alone.
  spline->EditDivisionEntries()->front().second = boost::any();
  spline->GetDivisionPointList(points);
  EXPECT_EQ(spline->DivisionEntries().size() - 1, points.size());
  CKvlElement* line = Keep(MakeLine(P(0, 0), P(1, 0)));
  // A line has no division entries, so a caller must not take an unchanged queue for a result.
  boost::container::deque<AcGePoint2d> kept(2, P(9, 9));
  line->GetDivisionPointList(kept);
  EXPECT_EQ(2u, kept.size());
}
