// The working plane: which plane is chosen, and that the curves come out on
// the XY plane with their shapes kept.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/KvlException.h"
#include "core/RunContext.h"
#include "core/WorkingPlane.h"
#include "run_fixture.h"

namespace {

// Exercises the choice of a working plane for a set of curves and their projection onto XY. The
// fixture gives a test a fresh run, Collect fills it with curves, and Place takes it through
// filtering, plane choice and projection in that order. The flattened curves are then sampled or
// measured and compared with the geometry that went in. Some tests call a single step directly, to
// look at the filter, the tie between planes, the turning of an arc or a cancel. Run state sits in
// the fixture's CDivData, while the plane and the cancel flag also have globals that tests read or
// set.
constexpr double kPi = 3.14159265358979323846;

class WorkingPlaneTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    run.reset(new CDivData);
  }
  void TearDown() override {
    // The run is released before the base fixture is torn down, the reverse of SetUp, so it never
    // outlives what the base set up.
    run.reset();
    RunTest::TearDown();
  }

  // The curves enter in this order (one source each, ids ascending).
  void Collect(std::vector<AcDbEntity*> curves) {
    for (AcDbEntity* curve : curves) {
      // The source is only a point that supplies an id; its position plays no part. The id is what
      // later orders the curves, so the order of the vector matters to tests that depend on it.
      const AcDbObjectId source = Add(new AcDbPoint(AcGePoint3d::kOrigin));
      run->m_Curves.insert(CollectedCurve{source, curve});
    }
  }

  // The three steps of the driver; false when no plane was found.
  bool Place(AcGePlane& plane, RunCurveList& out) {
    FilterCollectedCurves(*run);
    CurvePositionList work;
    // On failure `out` is left as the caller passed it. On success `work` carries the result of
    // the choice into the projection, so both calls need the same list.
    if (!ChooseWorkingPlane(*run, plane, work)) return false;
    ProjectCurvesToWorkingPlane(*run, plane, work, out);
    return true;
  }

  // The object must be an AcDbCurve, since the result of the cast is used unchecked. Steps are
  // even in the parameter, not in length.
  static std::vector<AcGePoint3d> Samples(const AcRxObject* object, int count = 16) {
    const AcDbCurve* curve = AcDbCurve::cast(object);
    std::vector<AcGePoint3d> points;
    double s = 0, e = 0;
    curve->getStartParam(s);
    curve->getEndParam(e);
    // Both ends are included, giving count + 1 points. Tests rely on front() and back() being the
    // curve's start and end.
    for (int i = 0; i <= count; ++i) {
      AcGePoint3d p;
      curve->getPointAtParam(s + (e - s) * i / count, p);
      points.push_back(p);
    }
    return points;
  }
  // The distance at the end parameter is the whole length; for a closed circle of radius 1 that is
  // the circumference, 2 * pi.
  static double Length(const AcRxObject* object) {
    const AcDbCurve* curve = AcDbCurve::cast(object);
    double e = 0, length = 0;
    curve->getEndParam(e);
    curve->getDistAtParam(e, length);
    return length;
  }
  static void ExpectFlat(const RunCurveList& curves) {
    for (const AcRxObject* curve : curves)
      for (const AcGePoint3d& p : Samples(curve)) EXPECT_NEAR(p.z, 0.0, 1e-9) << curve->isA()->name();
  }

  // Tests that place several selections replace this with a new CDivData each time, so that curves
  // of an earlier selection are not counted again.
  std::unique_ptr<CDivData> run;
};

// A square of side 4 and a circle of radius 1, in the plane through `origin`
// spanned by x and y.
std::vector<AcDbEntity*> SquareAndCircle(const AcGePoint3d& origin, const AcGeVector3d& x, const AcGeVector3d& y) {
  // x and y must be perpendicular unit vectors for the sides to measure 4. The modulo closes the
  // square: the fourth line runs from corner 3 back to corner 0.
  std::vector<AcDbEntity*> out;
  const AcGePoint3d corners[] = {origin, origin + x * 4, origin + x * 4 + y * 4, origin + y * 4};
  for (int i = 0; i < 4; ++i) out.push_back(new AcDbLine(corners[i], corners[(i + 1) % 4]));
  out.push_back(new AcDbCircle(origin + x * 2 + y * 2, x.crossProduct(y).normal(), 1.0));
  return out;
}

TEST_F(WorkingPlaneTest, CurvesOnAPlaneTiltedThirtyDegreesLieOnXYWithTheirLengthsKept) {
  // The cross product of x and y is (0, -0.5, 0.866), so the expected normal already points up.
  // The test accepts either sign as parallel and checks the upward sense separately.
  const AcGeVector3d x = AcGeVector3d::kXAxis, y = AcGeVector3d(0, std::cos(kPi / 6), std::sin(kPi / 6));
  Collect(SquareAndCircle(AcGePoint3d(3, -2, 7), x, y));
  AcGePlane plane;
  RunCurveList curves;
  ASSERT_TRUE(Place(plane, curves));
  EXPECT_TRUE(plane.normal().isParallelTo(x.crossProduct(y)));
  EXPECT_GE(plane.normal().z, 0.0);
  ASSERT_EQ(curves.size(), 5u);
  ExpectFlat(curves);
  int circles = 0;
  for (const AcRxObject* curve : curves) {
    if (AcDbCircle::cast(curve)) {
      ++circles;
      // The circle lies in the chosen plane, so it has to remain a circle with its full
      // circumference; a distorted one would arrive as another type and fail the count below.
      EXPECT_NEAR(Length(curve), 2 * kPi, 1e-9);
    } else {
      EXPECT_NEAR(Length(curve), 4.0, 1e-9);
    }
  }
  EXPECT_EQ(circles, 1);
  EXPECT_TRUE(g_WorkingPlane.normal().isEqualTo(run->m_WorkingPlane.normal()));
}

TEST_F(WorkingPlaneTest, ThePlaneOfTheMostCurvesWinsAndACircleOfAnotherPlaneBecomesAnEllipse) {
  // Three lines of a triangle in the plane z = 1, and a circle tilted 45
  // degrees about X somewhere above it; the circle is counted first.
  Collect({new AcDbLine(AcGePoint3d(0, 0, 1), AcGePoint3d(6, 0, 1)),
           new AcDbLine(AcGePoint3d(6, 0, 1), AcGePoint3d(0, 5, 1)),
           new AcDbLine(AcGePoint3d(0, 5, 1), AcGePoint3d(0, 0, 1)),
           new AcDbCircle(AcGePoint3d(2, 2, 6), AcGeVector3d(0, -1, 1).normal(), 2.0)});
  AcGePlane plane;
  RunCurveList curves;
  ASSERT_TRUE(Place(plane, curves));
  EXPECT_TRUE(run->m_WorkingPlane.normal().isCodirectionalTo(AcGeVector3d::kZAxis));
  // The normal alone does not fix the height. Any point with z = 1 would do here, and one far from
  // the triangle shows that the plane is unbounded.
  EXPECT_TRUE(run->m_WorkingPlane.isOn(AcGePoint3d(17, -3, 1)));
  ASSERT_EQ(curves.size(), 4u);
  ExpectFlat(curves);
  const AcDbEllipse* ellipse = nullptr;
  for (const AcRxObject* curve : curves)
    if (AcDbEllipse::cast(curve)) ellipse = AcDbEllipse::cast(curve);
  ASSERT_NE(ellipse, nullptr);
  // Seen along Z, the diameter along X keeps its radius of 2, while the one across it shrinks by
  // cos 45 degrees to about 1.414.
  EXPECT_NEAR(ellipse->majorAxis().length(), 2.0, 1e-9);
  EXPECT_NEAR(ellipse->minorRadius(), 2.0 * std::cos(kPi / 4), 1e-9);
}

TEST_F(WorkingPlaneTest, VerticalCurvesAmongTheSelectionChangeNothing) {
  // The same square with and without vertical lines and a vertical circle
  // that crosses its plane (its start and middle points lie on it).
  RunCurveList plain, mixed;
  std::vector<std::vector<AcGePoint3d>> plainSamples;
  {
    Collect(SquareAndCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis));
    AcGePlane plane;
    ASSERT_TRUE(Place(plane, plain));
    // The points are copied out now, so the comparison at the end does not touch curves of the
    // first run after it is replaced.
    for (const AcRxObject* curve : plain) plainSamples.push_back(Samples(curve));
  }
  run.reset(new CDivData);
  std::vector<AcDbEntity*> curves = SquareAndCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis);
  // Inserted between the sides of the square, so a vertical curve also gets an id in the middle of
  // the order and not just at the end.
  curves.insert(curves.begin() + 2, new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(1, 1, 3)));
  curves.push_back(new AcDbLine(AcGePoint3d(3, 1, -2), AcGePoint3d(3, 1, 2)));
  curves.push_back(new AcDbCircle(AcGePoint3d(2, 2, 0), AcGeVector3d::kXAxis, 1.5));
  Collect(curves);
  AcGePlane plane;
  ASSERT_TRUE(Place(plane, mixed));
  EXPECT_TRUE(run->m_WorkingPlane.normal().isCodirectionalTo(AcGeVector3d::kZAxis));
  ExpectFlat(mixed);
  std::vector<std::vector<AcGePoint3d>> mixedSamples;
  // The vertical curves cannot be projected onto the plane: they are left
  // out, and the square and its circle come out as they did alone.
  for (const AcRxObject* curve : mixed) mixedSamples.push_back(Samples(curve));
  EXPECT_EQ(mixedSamples.size(), plainSamples.size());
  for (const auto& samples : plainSamples) {
    // Curves are matched in any order, by their first and last samples only, so a reversed curve
    // would not match.
    bool found = false;
    for (const auto& other : mixedSamples)
      found = found || (other.front().distanceTo(samples.front()) < 1e-9 && other.back().distanceTo(samples.back()) < 1e-9);
    EXPECT_TRUE(found);
  }
}

TEST_F(WorkingPlaneTest, AMirroredCopyWithTheNormalDownMapsToTheSameShape) {
  // A half disc: an arc and its chord, and its copy mirrored in its own
  // plane: the same points, the arc's normal down (its angles measured the
  // other way round from the other reference direction).
  auto shape = [](bool mirrored) -> std::vector<AcDbEntity*> {
    // With the normal down the reference direction is -X, so angles 0 to pi run from (2, 5) over
    // (5, 8) to (8, 5). With the normal up they run from (8, 5) over the same top to (2, 5), so
    // one chord fits both.
    AcDbArc* arc = new AcDbArc(AcGePoint3d(5, 5, 2), mirrored ? -AcGeVector3d::kZAxis : AcGeVector3d::kZAxis, 3.0,
                               0.0, kPi);
    return {arc, new AcDbLine(AcGePoint3d(2, 5, 2), AcGePoint3d(8, 5, 2))};
  };
  std::vector<std::vector<AcGePoint3d>> results[2];
  for (int down = 0; down < 2; ++down) {
    run.reset(new CDivData);
    Collect(shape(down != 0));
    AcGePlane plane;
    RunCurveList curves;
    ASSERT_TRUE(Place(plane, curves));
    EXPECT_GE(run->m_WorkingPlane.normal().z, 0.0);
    ExpectFlat(curves);
    for (const AcRxObject* curve : curves) results[down].push_back(Samples(curve, 32));
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  // Every point of the one lies on the other (direction may differ).
  for (size_t i = 0; i < results[0].size(); ++i)
    for (const AcGePoint3d& p : results[0][i]) {
      // With 32 steps the samples of the arc are 3 * pi / 32, about 0.295, apart and those of the
      // chord 6 / 32, about 0.19. A point on the same shape therefore has a sample within 0.3.
      double best = 1e300;
      for (const auto& other : results[1])
        for (const AcGePoint3d& q : other) best = std::min(best, p.distanceTo(q));
      EXPECT_LT(best, 0.3);  // between samples of the other curve
    }
}

TEST_F(WorkingPlaneTest, AnArcTurnedUpCoversTheSamePoints) {
  AcDbArc arc(AcGePoint3d(0, 0, 0), -AcGeVector3d::kZAxis, 1.0, 0.0, kPi / 2);
  const std::vector<AcGePoint3d> before = Samples(&arc);
  // Measured from -X, the arc runs from (-1, 0) to (0, 1). Measured from +X about the upward
  // normal, those points lie at pi and pi / 2, so each angle a becomes pi - a and start and end
  // change places. That is why the samples are compared crosswise.
  AlignNormals(&arc, AcGeVector3d::kZAxis);
  EXPECT_NEAR(arc.startAngle(), kPi / 2, 1e-12);
  EXPECT_NEAR(arc.endAngle(), kPi, 1e-12);
  const std::vector<AcGePoint3d> after = Samples(&arc);
  EXPECT_LT(before.front().distanceTo(after.back()), 1e-12);
  EXPECT_LT(before.back().distanceTo(after.front()), 1e-12);
}

TEST_F(WorkingPlaneTest, CurvesThatSpanNoPlaneGiveNone) {
  struct Case {
    const char* name;
    // A function, so that the curves of a case are created only when its turn comes and go
    // straight into that turn's run.
    std::function<std::vector<AcDbEntity*>()> make;
  } cases[] = {
      {"one line", [] { return std::vector<AcDbEntity*>{new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 2, 3))}; }},
      {"collinear lines",
       [] {
         return std::vector<AcDbEntity*>{new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)),
                                         new AcDbLine(AcGePoint3d(2, 2, 0), AcGePoint3d(5, 5, 0))};
       }},
      {"skew lines",
       [] {
         return std::vector<AcDbEntity*>{new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)),
                                         new AcDbLine(AcGePoint3d(0, 1, 1), AcGePoint3d(0, 2, 5))};
       }},
      {"too short", [] { return std::vector<AcDbEntity*>{new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1e-6)}; }},
  };
  // The last case fails for its size, not its shape: a radius of 1e-6 gives a circumference of
  // about 6.3e-6, under the minimum length of 1e-5, so the filter leaves nothing to choose from.
  for (const Case& c : cases) {
    run.reset(new CDivData);
    Collect(c.make());
    AcGePlane plane;
    RunCurveList curves;
    EXPECT_FALSE(Place(plane, curves)) << c.name;
  }
}

TEST_F(WorkingPlaneTest, TheFilterKeepsFiniteFlatCurvesOfAtLeastTheMinimumLength) {
  AcGePoint3dArray flat, bent, broken;
  for (const AcGePoint3d& p : {AcGePoint3d(0, 0, 0), AcGePoint3d(1, 2, 0), AcGePoint3d(3, 2, 0), AcGePoint3d(4, 0, 0)})
    flat.append(p);
  bent = flat;
  // The other three control points stay in z = 0 and are not collinear, so lifting this one leaves
  // no plane that holds all four.
  bent[2].z = 3.0;
  broken = flat;
  broken[1].y = std::numeric_limits<double>::quiet_NaN();
  AcGeDoubleArray knots;
  // Four control points of degree 3 need 4 + 3 + 1 = 8 knots; fourfold ends make the curve start
  // and end on its outer control points.
  for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) knots.append(k);
  // Exactly the minimum length, which still passes; the next line falls just below it and is
  // dropped.
  AcDbLine* exact = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1e-5, 0, 0));
  AcDbLine* shorter = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0.99999e-5, 0, 0));
  AcDbSpline* kept = new AcDbSpline(3, false, false, false, flat, knots, AcGeDoubleArray());
  Collect({exact, shorter, kept, new AcDbSpline(3, false, false, false, bent, knots, AcGeDoubleArray()),
           new AcDbSpline(3, false, false, false, broken, knots, AcGeDoubleArray())});
  FilterCollectedCurves(*run);
  std::vector<AcDbEntity*> left;
  // Reading by source id gives the order of Collect, so the comparison checks both which curves
  // remain and their order.
  for (const CollectedCurve& entry : run->m_Curves.get<BySourceId>()) left.push_back(entry.m_Curve);
  EXPECT_EQ(left, (std::vector<AcDbEntity*>{exact, kept}));
}

TEST_F(WorkingPlaneTest, OfTwoEqualPlanesTheLaterCircleIsCountedFirstAndTheOtherWins) {
  Collect({new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0),
           new AcDbCircle(AcGePoint3d(0, 0, 5), AcGeVector3d::kZAxis, 1.0)});
  FilterCollectedCurves(*run);
  CurvePositionList work;
  AcGePlane plane;
  ASSERT_TRUE(ChooseWorkingPlane(*run, plane, work));
  // Both circles have the same normal, so only the height tells them apart: z = 0 belongs to the
  // circle collected first.
  EXPECT_TRUE(plane.isOn(AcGePoint3d(3, 3, 0)));
}

TEST_F(WorkingPlaneTest, ACancelWhileCountingPlanesIsPassedOn) {
  Collect(SquareAndCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis));
  CurvePositionList work;
  AcGePlane plane;
  g_CancelRequested = true;
  // EXPECT and not ASSERT, so the test goes on after a failure and still clears the global flag,
  // which would otherwise stay set for later tests.
  EXPECT_THROW(ChooseWorkingPlane(*run, plane, work), kvl_exception);
  g_CancelRequested = false;
}

}  // namespace
