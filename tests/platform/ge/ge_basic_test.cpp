// Points, vectors, matrices, planes, intervals, knots and arrays.
#include <arx/ge.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(GeVector, AngleToAboutZIsCounterClockwiseFullTurn) {
  // The last row is the demanding one: cross and dot products of vectors of size 1e-200 underflow
  // to zero and would give angle 0, so a right answer needs the vectors scaled first. A zero
  // vector on either side counts as no turn.
  struct Case {
    AcGeVector3d from, to;
    double expected;
  } cases[] = {
      {{1, 0, 0}, {1, 0, 0}, 0.0},
      {{1, 0, 0}, {5, 0, 0}, 0.0},
      {{1, 0, 0}, {0, 1, 0}, kPi / 2},
      {{1, 0, 0}, {-1, 0, 0}, kPi},
      {{1, 0, 0}, {0, -1, 0}, 3 * kPi / 2},
      {{0, 1, 0}, {1, 0, 0}, 3 * kPi / 2},
      {{1, 1, 0}, {-1, 1, 0}, kPi / 2},
      {{1, 0, 0}, {1, -1e-300, 0}, 0.0},  // below a rounding unit of 2 pi
      {{0, 0, 0}, {1, 0, 0}, 0.0},
      {{1, 0, 0}, {0, 0, 0}, 0.0},
      {{1e-200, 0, 0}, {0, 1e-200, 0}, kPi / 2},
  };
  for (const Case& c : cases) {
    double a = c.from.angleTo(c.to, AcGeVector3d::kZAxis);
    // Doubles near 3 pi / 2 lie about 9e-16 apart, so 1e-15 allows roughly one rounding step.
    EXPECT_NEAR(a, c.expected, 1e-15) << c.to.x << "," << c.to.y;
    EXPECT_GE(a, 0.0);
    // The upper bound is strict. For the -1e-300 row, adding 2 pi to the tiny negative angle
    // rounds to 2 pi itself, which has to be folded back to 0.
    EXPECT_LT(a, 2 * kPi);
  }
  // Equal directions give exactly zero, and a turn just short of a full
  // one stays below 2 pi.
  AcGeVector3d v(0.3, 0.7, 0);
  EXPECT_EQ(v.angleTo(v, AcGeVector3d::kZAxis), 0.0);
  double nearFull = AcGeVector3d::kXAxis.angleTo(AcGeVector3d(1, -1e-17, 0), AcGeVector3d::kZAxis);
  EXPECT_TRUE(nearFull == 0.0 || nearFull < 2 * kPi);
  // Seen from below the turn is the other way round.
  EXPECT_NEAR(AcGeVector3d::kXAxis.angleTo(AcGeVector3d::kYAxis, -AcGeVector3d::kZAxis),
              3 * kPi / 2, 1e-15);
}

TEST(GeVector, TwoDimensionalAngles) {
  // The angle runs from 0 up to 2 pi, so straight down is 3 pi / 2 and not -pi / 2.
  EXPECT_NEAR(AcGeVector2d(0, -2).angle(), 3 * kPi / 2, 1e-15);
  EXPECT_EQ(AcGeVector2d(0, 0).angle(), 0.0);
  // -0.0 compares equal to 0.0, so only the sign bit can show a negative zero here.
  EXPECT_FALSE(std::signbit(AcGeVector2d(1, -0.0).angle()));
  // Without a reference axis the angle between two vectors is unsigned: the counter-clockwise turn
  // here is 3 pi / 2, but the smaller one, pi / 2, is expected.
  EXPECT_NEAR(AcGeVector2d(1, 0).angleTo(AcGeVector2d(0, -1)), kPi / 2, 1e-15);
  EXPECT_NEAR(AcGeVector2d(1, 0).angleTo(AcGeVector2d(-1, 1e-20)), kPi, 1e-15);
  EXPECT_EQ(AcGeVector2d(0, 0).angleTo(AcGeVector2d(1, 0)), 0.0);
}

TEST(GeVector, DirectionTestsAndNormalize) {
  AcGeTol loose;
  loose.setEqualVector(1e-3);
  // Lengths 2 and 1 do not matter. As unit vectors the two differ by about 1e-4, inside the 1e-3
  // tolerance.
  EXPECT_TRUE(AcGeVector3d(0, 0, 2).isCodirectionalTo(AcGeVector3d(1e-4, 0, 1), loose));
  EXPECT_FALSE(AcGeVector3d(0, 0, 2).isCodirectionalTo(AcGeVector3d(0, 0, -1), loose));
  EXPECT_TRUE(AcGeVector3d(0, 0, 2).isParallelTo(AcGeVector3d(0, 0, -1)));
  EXPECT_TRUE(AcGeVector3d(1, 2, 0).isPerpendicularTo(AcGeVector3d(0, 0, 7)));
  // A zero vector has no direction, so it fails the test even against itself.
  EXPECT_FALSE(AcGeVector3d(0, 0, 0).isCodirectionalTo(AcGeVector3d(0, 0, 0)));
  EXPECT_TRUE(AcGeVector2d(3, 0).isCodirectionalTo(AcGeVector2d(1, 0)));

  AcGeVector3d zero;
  // Normalizing a zero vector leaves it zero. Dividing by its length would give NaN, which the
  // length check would catch.
  zero.normalize();
  EXPECT_EQ(zero.length(), 0.0);
  AcGeVector3d v(3, 4, 12);
  EXPECT_NEAR(v.normalize().length(), 1.0, 1e-15);
  // The squares, 1e-340 here and 1e340 in the next check, fall outside the range of a double. A
  // plain root of the sum of squares would return 0 and infinity.
  EXPECT_NEAR(AcGeVector3d(1e-170, 1e-170, 0).length(), std::sqrt(2.0) * 1e-170, 1e-184);
  EXPECT_NEAR(AcGeVector3d(1e170, 1e170, 0).length(), std::sqrt(2.0) * 1e170, 1e156);
}

TEST(GeVector, PerpVectorFollowsTheArbitraryAxisRule) {
  // For n along -Z the rule crosses world Y with n, which gives -X. For n along X it crosses world
  // Z with n, which gives Y. A zero normal falls back to the X axis.
  struct Case {
    AcGeVector3d n, expected;
  } cases[] = {
      {{0, 0, 1}, {1, 0, 0}},
      {{0, 0, -1}, {-1, 0, 0}},
      {{1, 0, 0}, {0, 1, 0}},
      {{0, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.n.perpVector().isEqualTo(c.expected));
  AcGeVector3d n(0.3, -0.5, 0.8);
  AcGeVector3d p = n.perpVector();
  EXPECT_NEAR(p.length(), 1.0, 1e-15);
  EXPECT_NEAR(p.dotProduct(n), 0.0, 1e-15);
}

TEST(GeMatrix, AlignCoordSysMapsFrameOntoFrame) {
  AcGePlane plane(AcGePoint3d(10, -4, 7), AcGeVector3d(0.2, -0.9, 0.4));
  AcGePoint3d o;
  AcGeVector3d a1, a2;
  plane.getCoordSystem(o, a1, a2);
  AcGeMatrix3d toXY;
  // The first four arguments are the source frame and the last four the target, so a point's
  // coordinates in the plane's frame become its world coordinates.
  toXY.setToAlignCoordSys(o, a1, a2, plane.normal(), AcGePoint3d::kOrigin, AcGeVector3d::kXAxis,
                          AcGeVector3d::kYAxis, AcGeVector3d::kZAxis);
  AcGeMatrix3d back = AcGeMatrix3d::alignCoordSys(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis,
                                                  AcGeVector3d::kYAxis, AcGeVector3d::kZAxis, o,
                                                  a1, a2, plane.normal());
  AcGePoint3d onPlane = o + a1 * 3.5 - a2 * 1.25;
  AcGePoint3d flat = onPlane;
  flat.transformBy(toXY);
  EXPECT_NEAR(flat.x, 3.5, 1e-12);
  EXPECT_NEAR(flat.y, -1.25, 1e-12);
  EXPECT_NEAR(flat.z, 0.0, 1e-12);
  for (const AcGePoint3d& p : {AcGePoint3d(1, 2, 3), AcGePoint3d(-1e5, 3e5, 2e4)}) {
    AcGePoint3d q = p;
    q.transformBy(toXY).transformBy(back);
    // The allowance grows with distance from the origin: the second point is about 3.2e5 out, so
    // it may be off by about 3e-4.
    EXPECT_LT(q.distanceTo(p), 1e-9 * (1 + p.asVector().length()));
  }
  EXPECT_TRUE((back * toXY).isEqualTo(AcGeMatrix3d::kIdentity, AcGeTol()));
  // The XY plane aligned with itself is the identity.
  AcGeMatrix3d id;
  AcGePlane::kXYPlane.getCoordSystem(o, a1, a2);
  id.setToAlignCoordSys(o, a1, a2, AcGePlane::kXYPlane.normal(), o, a1, a2,
                        AcGePlane::kXYPlane.normal());
  EXPECT_TRUE(id.isEqualTo(AcGeMatrix3d::kIdentity));
}

// A frame far from the origin inverts like any other: its own origin maps
// onto the origin, points beside it keep their offsets exactly.
TEST(GeMatrix, FramesFarFromTheOriginInvert) {
  for (double far : {1e7, 1e15}) {
    SCOPED_TRACE(far);
    const AcGePoint3d o(far, far, 0);
    AcGeMatrix3d toXY;
    // Both source axes are reversed, so the offset (4, -2) from the frame's origin comes out as
    // (-4, 2). Doubles near 1e15 are 0.125 apart, so far + 4 and far - 2 are exact and the checks
    // can ask for equality.
    toXY.setToAlignCoordSys(o, -AcGeVector3d::kXAxis, -AcGeVector3d::kYAxis, AcGeVector3d::kZAxis,
                            AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, AcGeVector3d::kZAxis);
    AcGePoint3d p(far + 4, far - 2, 0);
    p.transformBy(toXY);
    EXPECT_EQ(p.x, -4);
    EXPECT_EQ(p.y, 2);
    AcGeMatrix2d flat;
    flat.setToAlignCoordSys(AcGePoint2d(far, far), AcGeVector2d::kXAxis, AcGeVector2d::kYAxis, AcGePoint2d::kOrigin,
                            AcGeVector2d::kXAxis, AcGeVector2d::kYAxis);
    AcGePoint2d q(far + 4, far - 2);
    q.transformBy(flat);
    EXPECT_EQ(q.x, 4);
    EXPECT_EQ(q.y, -2);
    // An inverse that fell back to the identity, as it does for a singular matrix, would leave the
    // shift by far in this product.
    EXPECT_TRUE((AcGeMatrix3d::translation(AcGeVector3d(far, 0, 0)).inverse() *
                 AcGeMatrix3d::translation(AcGeVector3d(far, 0, 0)))
                    .isEqualTo(AcGeMatrix3d::kIdentity));
  }
}

TEST(GeMatrix, TwoDimensionalAlignIsATranslationForEqualAxes) {
  AcGeMatrix2d m;
  // (10, 10) lies (9, 8) from the source origin (1, 2). Added to the target origin (-3, 5), that
  // gives (6, 13).
  m.setToAlignCoordSys(AcGePoint2d(1, 2), AcGeVector2d::kXAxis, AcGeVector2d::kYAxis,
                       AcGePoint2d(-3, 5), AcGeVector2d::kXAxis, AcGeVector2d::kYAxis);
  AcGePoint2d p(10, 10);
  p.transformBy(m);
  EXPECT_DOUBLE_EQ(p.x, 6);
  EXPECT_DOUBLE_EQ(p.y, 13);
  AcGeMatrix2d r = AcGeMatrix2d::rotation(kPi / 2, AcGePoint2d(1, 1));
  AcGePoint2d q(2, 1);
  q.transformBy(r);
  EXPECT_NEAR(q.x, 1, 1e-15);
  EXPECT_NEAR(q.y, 2, 1e-15);
  EXPECT_TRUE((r.inverse() * r).isEqualTo(AcGeMatrix2d::kIdentity));
}

TEST(GeMatrix, TransformsAndQueries) {
  AcGeMatrix3d t = AcGeMatrix3d::translation(AcGeVector3d(1, 2, 3));
  EXPECT_TRUE(t.translation().isEqualTo(AcGeVector3d(1, 2, 3)));
  // Setting the translation replaces the old one instead of adding to it, so a zero vector brings
  // back the identity.
  t.setTranslation(AcGeVector3d(0, 0, 0));
  EXPECT_TRUE(t.isEqualTo(AcGeMatrix3d::kIdentity));

  // The axis passes through (1, 0, 0): the point's offset (1, 0, 5) turns to (0, 1, 5), which
  // lands on (1, 1, 5).
  AcGeMatrix3d r = AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis, AcGePoint3d(1, 0, 0));
  AcGePoint3d p(2, 0, 5);
  p.transformBy(r);
  EXPECT_TRUE(p.isEqualTo(AcGePoint3d(1, 1, 5), AcGeTol()));
  EXPECT_TRUE(r.isUniScaledOrtho());
  EXPECT_TRUE((r * AcGeMatrix3d::scaling(3)).isUniScaledOrtho());
  AcGeMatrix3d squash;
  AcGeScale3d(1, 2, 1).getMatrix(squash);
  EXPECT_FALSE(squash.isUniScaledOrtho());
  // With factors 1, 2 and 1 the reported scale is the largest, not an average.
  EXPECT_DOUBLE_EQ(squash.scale(), 2.0);

  // Mirroring in the plane z = 2 takes z = 5 to 2 * 2 - 5 = -1.
  AcGeMatrix3d mirror = AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d(0, 0, 2), AcGeVector3d::kZAxis));
  AcGePoint3d m(1, 1, 5);
  m.transformBy(mirror);
  EXPECT_TRUE(m.isEqualTo(AcGePoint3d(1, 1, -1)));
  EXPECT_TRUE(mirror.isMirroring());

  AcGeMatrix3d singular;
  AcGeScale3d(1, 0, 1).getMatrix(singular);
  EXPECT_TRUE(singular.isSingular());
  // Inverting a singular matrix yields the identity with no error, so a caller who needs to know
  // must ask isSingular().
  EXPECT_TRUE(singular.inverse().isEqualTo(AcGeMatrix3d::kIdentity));
  EXPECT_FALSE(r.isSingular());
  EXPECT_TRUE((r.inverse() * r).isEqualTo(AcGeMatrix3d::kIdentity));

  // The point (3, 4, 5) is 8 / sqrt(2) from this plane along its normal. Taking off (0, 4, 4)
  // leaves (3, 0, 1), by either route.
  AcGePlane tilted(AcGePoint3d(0, 0, 1), AcGeVector3d(0, 1, 1));
  AcGePoint3d q(3, 4, 5);
  AcGePoint3d viaMatrix = q;
  viaMatrix.transformBy(AcGeMatrix3d::projection(tilted, tilted.normal()));
  EXPECT_TRUE(viaMatrix.isEqualTo(q.orthoProject(tilted), AcGeTol()));
  EXPECT_TRUE(tilted.isOn(viaMatrix));
}

TEST(GeScale, Proportional) {
  // Only magnitudes count, so (-1, 1, 1) is proportional. In the 1e6 row the factors are about
  // 1e-8 apart, yet that is only 1e-14 of their size and is accepted.
  struct Case {
    AcGeScale3d s;
    bool proportional;
  } cases[] = {
      {AcGeScale3d(2), true},
      {AcGeScale3d(2, 2, 2 + 1e-12), true},
      {AcGeScale3d(2, 2, 2.001), false},
      {AcGeScale3d(-1, 1, 1), true},
      {AcGeScale3d(1e6, 1e6, 1e6 * (1 + 1e-14)), true},
      {AcGeScale3d(1, 1, 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.s.isProportional(), c.proportional) << c.s.sz;
}

TEST(GePlane, FramesAreOrthonormalAndDeterministic) {
  EXPECT_TRUE(AcGePlane::kXYPlane.normal().isEqualTo(AcGeVector3d::kZAxis));
  AcGePlane def;
  EXPECT_TRUE(def.normal().isEqualTo(AcGeVector3d::kZAxis));

  // Entries 0 and 2 are looked up by index further down, so their places in the array matter.
  AcGePlane planes[] = {
      AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 5)),
      AcGePlane(AcGePoint3d(1, 2, 3), AcGeVector3d(1, 1, 1)),
      AcGePlane(AcGePoint3d(1, 0, 0), AcGePoint3d(0, 0, 0), AcGePoint3d(3, 1, 0)),
      AcGePlane(AcGePoint3d(1e6, 1e6, 0), AcGeVector3d(1, 0, 0), AcGeVector3d(1, 1, 1)),
  };
  for (const AcGePlane& p : planes) {
    AcGePoint3d o;
    AcGeVector3d a1, a2;
    p.getCoordSystem(o, a1, a2);
    EXPECT_NEAR(a1.length(), 1, 1e-15);
    EXPECT_NEAR(a2.length(), 1, 1e-15);
    EXPECT_NEAR(a1.dotProduct(a2), 0, 1e-15);
    // The cross product fixes the handedness: axis 1, axis 2 and the normal form a right-handed
    // frame.
    EXPECT_TRUE(a1.crossProduct(a2).isEqualTo(p.normal()));
    EXPECT_TRUE(p.isOn(o));
  }
  // Point and normal along Z keeps the world axes.
  AcGePoint3d o;
  AcGeVector3d a1, a2;
  planes[0].getCoordSystem(o, a1, a2);
  EXPECT_TRUE(a1.isEqualTo(AcGeVector3d::kXAxis));
  EXPECT_TRUE(a2.isEqualTo(AcGeVector3d::kYAxis));
  // Three points: the middle one is the origin, the first gives axis 1.
  planes[2].getCoordSystem(o, a1, a2);
  EXPECT_TRUE(o.isEqualTo(AcGePoint3d::kOrigin));
  EXPECT_TRUE(a1.isEqualTo(AcGeVector3d::kXAxis));
  // The third point, (3, 1, 0), is not at right angles to axis 1. It only settles the plane and
  // the side: X cross (3, 1, 0) points along +Z.
  EXPECT_TRUE(planes[2].normal().isEqualTo(AcGeVector3d::kZAxis));
}

TEST(GePlane, OnProjectionAndDegenerateInput) {
  AcGeTol planeTol;
  planeTol.setEqualPoint(0.001);
  planeTol.setEqualVector(0.001);
  AcGePlane p(AcGePoint3d(0, 0, 10), AcGeVector3d(0, 0, -1));
  EXPECT_TRUE(p.isOn(AcGePoint3d(5, 5, 10.0009), planeTol));
  EXPECT_FALSE(p.isOn(AcGePoint3d(5, 5, 10.0011), planeTol));
  // The normal points down, so a point below the plane has a positive distance: (4 - 10) * -1 = 6.
  EXPECT_DOUBLE_EQ(p.signedDistanceTo(AcGePoint3d(0, 0, 4)), 6.0);
  EXPECT_TRUE(AcGePoint3d(3, 4, -2).orthoProject(p).isEqualTo(AcGePoint3d(3, 4, 10)));
  // Along (1, 0, 1), climbing 10 to reach the plane also moves the point 10 in x.
  EXPECT_TRUE(AcGePoint3d(0, 0, 0).project(p, AcGeVector3d(1, 0, 1)).isEqualTo(AcGePoint3d(10, 0, 10)));

  AcGePlane collinear(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 1), AcGePoint3d(2, 2, 2));
  EXPECT_FALSE(collinear.isValid());
  EXPECT_TRUE(collinear.normal().isZeroLength());
  // With a zero normal every point would measure distance 0, so an invalid plane has to refuse
  // even a point it was built from.
  EXPECT_FALSE(collinear.isOn(AcGePoint3d(0, 0, 0)));
  AcGePlane zeroNormal(AcGePoint3d(1, 2, 3), AcGeVector3d(0, 0, 0));
  EXPECT_FALSE(zeroNormal.isOn(AcGePoint3d(1, 2, 3)));

  AcGePoint3d u = AcGePoint3d(p, AcGePoint2d(2, 3));
  EXPECT_TRUE(p.isOn(u));
  AcGePoint2d back = u.convert2d(p);
  EXPECT_NEAR(back.x, 2, 1e-15);
  EXPECT_NEAR(back.y, 3, 1e-15);
}

TEST(GeInterval, BoundsAndTolerance) {
  AcGeInterval i(1e-12);
  EXPECT_FALSE(i.isBounded());
  // Bounds given in reverse are put in order, and the tolerance from the constructor stays.
  i.set(2.0, -1.0);
  EXPECT_DOUBLE_EQ(i.lowerBound(), -1.0);
  EXPECT_DOUBLE_EQ(i.upperBound(), 2.0);
  EXPECT_DOUBLE_EQ(i.length(), 3.0);
  EXPECT_DOUBLE_EQ(i.tolerance(), 1e-12);
  EXPECT_TRUE(i.contains(2.0 + 5e-13));
  EXPECT_FALSE(i.contains(2.0 + 5e-12));
  EXPECT_TRUE(i.contains(-1.0));
  // Every ordered comparison with NaN is false, so a test written as "not below and not above"
  // would wrongly accept it.
  EXPECT_FALSE(i.contains(std::nan("")));
}

TEST(GeKnots, MultiplicityAndIntervals) {
  // Within the 1e-9 tolerance, 2 and 2 + 1e-10 are one knot of multiplicity 2. The distinct values
  // 0, 1, 2, 3 leave three intervals.
  const double k[] = {0, 0, 0, 1, 2, 2 + 1e-10, 3, 3, 3};
  AcGeKnotVector kv(9, k, 1e-9);
  EXPECT_EQ(kv.length(), 9);
  EXPECT_EQ(kv.multiplicityAt(1), 3);
  EXPECT_EQ(kv.multiplicityAt(4), 2);
  EXPECT_EQ(kv.numIntervals(), 3);
  EXPECT_TRUE(kv.isValid());
  EXPECT_DOUBLE_EQ(kv.startParam(), 0);
  EXPECT_DOUBLE_EQ(kv.endParam(), 3);
  // A 1 after the final 3 breaks the non-decreasing order that a valid knot vector needs.
  kv.append(1.0);
  EXPECT_FALSE(kv.isValid());
}

// Appending one element at a time grows the array by half its size once it
// is past its grow length, so n appends move the elements O(log n) times
// (a fixed grow length of 8 would make it n / 8 times).
TEST(GeArray, AppendingGrowsGeometrically) {
  AcArray<double> a;
  int growths = 0;
  for (int i = 0; i < 300000; ++i) {
    const int before = a.physicalLength();
    a.append(i);
    if (a.physicalLength() != before) ++growths;
  }
  EXPECT_EQ(a.length(), 300000);
  EXPECT_EQ(a.last(), 299999.0);
  // Growing by half from 8 elements reaches 300000 in about 26 steps, which leaves room below 40.
  EXPECT_LT(growths, 40);
}

TEST(GeArray, GrowInsertRemoveFind) {
  AcArray<int> a(0, 8);
  EXPECT_TRUE(a.isEmpty());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.append(i * 10), i);
  EXPECT_EQ(a.length(), 20);
  EXPECT_GE(a.physicalLength(), 20);
  // After the insertion the array starts -5, 0, 10, 20, so index 3 removes the 20 and 30 moves
  // into its place. The length is 20 again.
  a.insertAt(0, -5).removeAt(3);
  EXPECT_EQ(a.first(), -5);
  EXPECT_EQ(a[3], 30);
  int at = -1;
  EXPECT_TRUE(a.find(190, at));
  EXPECT_EQ(at, a.length() - 1);
  EXPECT_FALSE(a.contains(20));
  EXPECT_TRUE(a.remove(190));
  EXPECT_EQ(a.last(), 180);
  EXPECT_THROW(a.at(a.length()), std::out_of_range);
  EXPECT_THROW(a[-1], std::out_of_range);
  int sum = 0;
  for (int v : a) sum += v;
  // The values 30 to 180 in steps of 10 are 16 terms averaging 105.
  EXPECT_EQ(sum, -5 + 0 + 10 + (30 + 180) * 16 / 2);
  AcGePoint2dArray pts;
  pts.append(AcGePoint2d(1, 2));
  // Lengthening the array fills the new places with default points, which lie at the origin.
  pts.setLogicalLength(3);
  EXPECT_TRUE(pts[2].isEqualTo(AcGePoint2d::kOrigin));
}

}  // namespace
