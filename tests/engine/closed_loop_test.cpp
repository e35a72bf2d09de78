// Closed loops: construction from traced edges and from one element, their
// measures, and their output as polylines and hatches.
#include <boost/geometry.hpp>

#include <cmath>

#include "engine/EngineFaults.h"
#include "engine/LoopIslands.h"
#include "loop_fixtures.h"

using namespace elementtest;
using namespace looptest;

namespace {

const double kQuarterBulge = std::tan(kPi / 8);

// A walk over the elements in list order, each run from its start to its
// end (arrival end 1); the far node ids are not read by the loop.
LoopBimap WalkAlong(const CKvlElementList& elements) {
  LoopBimap walk;
  float order = 0.0f;
  for (auto it = elements.begin(); it != elements.end(); ++it)
    walk.insert(LoopBimap::value_type(order++, CKvlBoundaryNode(EdgeTuple(-1, it, 1), NodePosition())));
  return walk;
}

// The same walk against every element (arrival end 0), in reverse order.
LoopBimap WalkAgainst(const CKvlElementList& elements) {
  LoopBimap walk;
  float order = 0.0f;
  for (auto it = elements.end(); it != elements.begin();) {
    --it;
    walk.insert(LoopBimap::value_type(order++, CKvlBoundaryNode(EdgeTuple(-1, it, 0), NodePosition())));
  }
  return walk;
}

bool StrictlyInside(const CKvlClosedLoop& loop) { return boost::geometry::within(loop.m_RefPoint, loop.m_Polygon); }

class ClosedLoops : public LoopTest {};

// The ring runs against the walk: a clockwise walk gives a positive area, a
// counter-clockwise one a negative area.
TEST_F(ClosedLoops, TracedSquareInBothDirections) {
  AddPolygon(elements, Square(0, 0, 10, 10));  // counter-clockwise sides
  LoopBimap against = WalkAgainst(elements), along = WalkAlong(elements);
  CKvlClosedLoop clockwise(against), counterClockwise(along);
  EXPECT_TRUE(against.empty());
  EXPECT_DOUBLE_EQ(clockwise.m_RawArea, 100.0);
  EXPECT_DOUBLE_EQ(counterClockwise.m_RawArea, -100.0);
  EXPECT_DOUBLE_EQ(clockwise.m_RawPerimeter, 40.0);
  EXPECT_DOUBLE_EQ(clockwise.m_RefPoint.get<0>(), 5.0);
  EXPECT_DOUBLE_EQ(clockwise.m_RefPoint.get<1>(), 5.0);
  EXPECT_GT(clockwise.m_Serial, 0);
  EXPECT_EQ(counterClockwise.m_Serial, clockwise.m_Serial + 1);
  // The loop keeps no positions of the graph it was traced in.
  for (const auto& entry : clockwise.m_Edges.left) EXPECT_TRUE(entry.second.m_Payload.empty());
}

// Whatever the shape, the reference point lies strictly inside: the centroid
// when it does, else the middle of two crossings of a horizontal line, here
// one that passes through vertices.
TEST_F(ClosedLoops, ReferencePointsLieInside) {
  struct Case {
    const char* name;
    std::vector<AcGePoint2d> corners;  // counter-clockwise
    EnginePoint ref;
  } cases[] = {
      {"C-shape", {P(0, 0), P(10, 0), P(10, 3), P(3, 3), P(3, 7), P(10, 7), P(10, 10), P(0, 10)}, {1.5, 5}},
      {"arrowhead", {P(0, 5), P(10, 0), P(10, 2), P(3, 5), P(10, 8), P(10, 10)}, {1.5, 5}},
      {"triangle", {P(0, 0), P(6, 0), P(0, 6)}, {2, 2}},
  };
  for (const Case& c : cases) {
    CKvlElementList sides;
    AddPolygon(sides, c.corners);
    LoopBimap walk = WalkAgainst(sides);
    CKvlClosedLoop loop(walk);
    EXPECT_GT(loop.m_RawArea, 0.0) << c.name;
    EXPECT_TRUE(StrictlyInside(loop)) << c.name;
    EXPECT_NEAR(loop.m_RefPoint.get<0>(), c.ref.get<0>(), 1e-12) << c.name;
    EXPECT_NEAR(loop.m_RefPoint.get<1>(), c.ref.get<1>(), 1e-12) << c.name;
    DeleteElements(sides);
  }
}

// Loops made from one element: a circle and an ellipse measured in closed
// form, their rings counter-clockwise also when the ellipse is mirrored.
TEST_F(ClosedLoops, FromOneElement) {
  CKvlElement* circle = Keep(MakeCircle(P(1, 1), 2));
  CKvlClosedLoop round(circle);
  EXPECT_DOUBLE_EQ(round.m_RawArea, 4 * kPi);
  EXPECT_DOUBLE_EQ(round.m_RawPerimeter, 4 * kPi);
  EXPECT_DOUBLE_EQ(round.m_RefPoint.get<0>(), 1.0);
  EXPECT_DOUBLE_EQ(round.m_RefPoint.get<1>(), 1.0);
  EXPECT_EQ(round.m_pSourceElement, circle);
  const LoopRing& ring = round.m_Polygon.outer();
  ASSERT_GE(ring.size(), 4u);
  EXPECT_TRUE(boost::geometry::equals(ring.front(), ring.back()));
  EXPECT_GT(boost::geometry::area(round.m_Polygon), 0.0);

  for (double minorSign : {1.0, -1.0}) {
    CKvlElement* ellipse = Keep(new CKvlElement(
        new AcGeEllipArc2d(P(0, 0), AcGeVector2d::kXAxis, AcGeVector2d(0, minorSign), 3, 2, 0, 2 * kPi),
        kEllipseElement));
    CKvlClosedLoop oval(ellipse);
    EXPECT_NEAR(oval.m_RawArea, 6 * kPi, 1e-12) << minorSign;
    EXPECT_GT(boost::geometry::area(oval.m_Polygon), 0.0) << minorSign;
    EXPECT_TRUE(StrictlyInside(oval)) << minorSign;
  }
}

// An edge sequence of elements without ring points gives an empty ring:
// area 0, no exception.
TEST_F(ClosedLoops, EmptyRingHasNoArea) {
  elements.push_back(MakeCircle(P(0, 0), 1));
  elements.push_back(MakeCircle(P(5, 0), 1));
  LoopBimap walk = WalkAlong(elements);
  CKvlClosedLoop loop(walk);
  EXPECT_TRUE(loop.m_Polygon.outer().empty());
  EXPECT_EQ(loop.m_RawArea, 0.0);
  EXPECT_EQ(loop.GetArea(), -1.0);
}

// The net area is the geometric value when it is positive, else the value
// measured on the polylines; -1 when neither is positive.
TEST_F(ClosedLoops, NetAreaChoosesBetweenGeometricAndMeasured) {
  struct Case {
    double geometric;
    std::vector<AcGePoint2d> measured;  // the ring the polylines follow
    double area;
  } cases[] = {
      {100, Square(0, 0, 10, 6), 100},
      {79, Square(0, 0, 10, 8), 79},
      {-3, Square(0, 0, 10, 8), 80},
      {50, {P(0, 0), P(1, 0)}, 50},  // two sides on one segment: nothing measurable
      {0, {P(0, 0), P(1, 0)}, -1},
  };
  for (const Case& c : cases) {
    CKvlElementList sides;
    AddPolygon(sides, c.measured);
    LoopBimap walk = WalkAgainst(sides);
    CKvlClosedLoop loop(walk);
    loop.m_RawArea = c.geometric;
    EXPECT_DOUBLE_EQ(loop.GetArea(), c.area) << c.geometric;
    // Cached, unless nothing could be had.
    EXPECT_EQ(loop.m_NetArea, c.area);
    loops.clear();
    DeleteElements(sides);
  }
}

// A copy takes a new serial and starts without islands and measures.
TEST_F(ClosedLoops, CopyStartsAfresh) {
  AddPolygon(elements, Square(0, 0, 2, 2));
  AddPolygon(elements, Square(5, 5, 6, 6));
  TraceFaces(elements, loops);
  ASSERT_EQ(loops.size(), 2u);
  AssignIslands(loops);
  loops.back().GetArea();
  loops.back().m_Islands.push_back(loops.begin());
  CKvlClosedLoop copy(loops.back());
  EXPECT_EQ(copy.m_Serial, g_LoopSerialCounter);
  EXPECT_NE(copy.m_Serial, loops.back().m_Serial);
  EXPECT_TRUE(copy.m_Islands.empty());
  EXPECT_EQ(copy.m_NetArea, -1.0);
  EXPECT_EQ(copy.m_Edges.size(), loops.back().m_Edges.size());
  EXPECT_DOUBLE_EQ(copy.m_RawArea, loops.back().m_RawArea);
}

// Bulges of the output: the circle in two half turns, quarter arcs with and
// against their sense, mirrored (clockwise) arcs.
TEST_F(ClosedLoops, OutputBulges) {
  CKvlElement* circle = Keep(MakeCircle(P(0, 0), 1));
  CKvlClosedLoop round(circle);
  const auto polylines = PolylineVertices(round, kOutputPolylines);
  ASSERT_EQ(polylines.size(), 1u);
  ASSERT_EQ(polylines[0].size(), 2u);
  EXPECT_TRUE(polylines[0][0].m_Point.isEqualTo(P(-1, 0)));
  EXPECT_TRUE(polylines[0][1].m_Point.isEqualTo(P(1, 0)));
  EXPECT_DOUBLE_EQ(polylines[0][0].m_Bulge, 1.0);
  EXPECT_DOUBLE_EQ(polylines[0][1].m_Bulge, 1.0);

  struct Case {
    const char* name;
    bool clockwise;
    double bulge;
  } arcs[] = {{"counter-clockwise", false, kQuarterBulge}, {"clockwise", true, -kQuarterBulge}};
  for (const Case& c : arcs) {
    // From (1, 0) to (0, 1): counter-clockwise a quarter turn; the mirrored
    // arc runs from (0, 1) to (1, 0) clockwise.
    CKvlElement* arc = Keep(new CKvlElement(
        c.clockwise ? new AcGeCircArc2d(P(0, 0), 1, kPi / 2, kPi, AcGeVector2d(-1, 0), true)
                    : new AcGeCircArc2d(P(0, 0), 1, 0, kPi / 2),
        kArcElement));
    EXPECT_NEAR(arc->GetBulge(), c.bulge, 1e-12) << c.name;
  }
}

// A quarter arc traversed counter-clockwise, with or against its element,
// gives tan(22.5 degrees) in the vertex list; clockwise its negative.
TEST_F(ClosedLoops, QuarterArcBulgesFollowTheTraversal) {
  struct Case {
    const char* name;
    bool mirrored;
    bool counterClockwiseWalk;
    double bulge;
  } cases[] = {
      {"with the element", false, true, kQuarterBulge},
      {"against the element", false, false, -kQuarterBulge},
      {"against a mirrored element", true, true, kQuarterBulge},
      {"with a mirrored element", true, false, -kQuarterBulge},
  };
  for (const Case& c : cases) {
    // The quarter disc: (0, 0) to (1, 0), the arc to (0, 1), back to (0, 0);
    // the mirrored arc runs from (0, 1) to (1, 0).
    CKvlElementList sides;
    sides.push_back(MakeLine(P(0, 0), P(1, 0)));
    sides.push_back(new CKvlElement(c.mirrored ? new AcGeCircArc2d(P(0, 0), 1, kPi / 2, kPi, AcGeVector2d(-1, 0), true)
                                               : new AcGeCircArc2d(P(0, 0), 1, 0, kPi / 2),
                                    kArcElement));
    sides.push_back(MakeLine(P(0, 1), P(0, 0)));
    // Ends of each side in the walk's direction: counter-clockwise runs the
    // lines with their elements, and the arc with it unless mirrored.
    const short lineEnd = c.counterClockwiseWalk ? 1 : 0;
    const short arcEnd = (c.counterClockwiseWalk != c.mirrored) ? 1 : 0;
    LoopBimap walk;
    std::vector<CKvlElementList::iterator> order{sides.begin(), std::next(sides.begin()), std::prev(sides.end())};
    if (!c.counterClockwiseWalk) std::reverse(order.begin(), order.end());
    float rank = 0.0f;
    for (auto it : order)
      walk.insert(LoopBimap::value_type(
          rank++, CKvlBoundaryNode(EdgeTuple(-1, it, it == std::next(sides.begin()) ? arcEnd : lineEnd), NodePosition())));
    PolylineVertexList vertices;
    EdgesToVertices(walk, vertices);
    ASSERT_EQ(vertices.size(), 3u) << c.name;
    int arcs = 0;
    for (const PolylineVertex& v : vertices) {
      if (v.m_Bulge == 0.0) continue;
      ++arcs;
      EXPECT_NEAR(v.m_Bulge, c.bulge, 1e-12) << c.name;
    }
    EXPECT_EQ(arcs, 1) << c.name;
    DeleteElements(sides);
  }
}

// A quarter disc, its arc drawn counter-clockwise or mirrored: the measured
// area and perimeter are exact, the outline's bulges follow the traversal.
TEST_F(ClosedLoops, QuarterDiscMeasuresExactly) {
  for (bool mirrored : {false, true}) {
    CKvlElementList sides;
    sides.push_back(MakeLine(P(0, 0), P(1, 0)));
    sides.push_back(new CKvlElement(mirrored ? new AcGeCircArc2d(P(0, 0), 1, kPi / 2, kPi, AcGeVector2d(-1, 0), true)
                                             : new AcGeCircArc2d(P(0, 0), 1, 0, kPi / 2),
                                    kArcElement));
    sides.push_back(MakeLine(P(0, 1), P(0, 0)));
    CKvlClosedLoopList faces;
    TraceFaces(sides, faces);
    ASSERT_EQ(faces.size(), 1u) << mirrored;
    CKvlClosedLoop& disc = faces.front();
    EXPECT_NEAR(disc.GetArea(), kPi / 4, 1e-12) << mirrored;
    EXPECT_NEAR(disc.GetPerimeter(), 2 + kPi / 2, 1e-12) << mirrored;
    EXPECT_NEAR(disc.GetArea(), 0.785398, 5e-7);
    EXPECT_NEAR(disc.GetPerimeter(), 3.570796, 5e-7);
    // The walk is clockwise: the arc runs from (0, 1) to (1, 0).
    const auto polylines = PolylineVertices(disc, kOutputPolylines);
    ASSERT_EQ(polylines.size(), 1u);
    int arcs = 0;
    for (const PolylineVertex& v : polylines[0]) {
      if (v.m_Bulge == 0.0) continue;
      ++arcs;
      EXPECT_TRUE(v.m_Point.isEqualTo(P(0, 1))) << mirrored;
      EXPECT_NEAR(v.m_Bulge, -kQuarterBulge, 1e-12) << mirrored;
    }
    EXPECT_EQ(arcs, 1);
    faces.clear();
    DeleteElements(sides);
  }
}

// The last arc of a loop is fitted to the first vertex, in the sense in
// which the walk runs it: a circle of an upper half run along its sense and
// a mirrored lower half run against its (clockwise) sense.
TEST_F(ClosedLoops, LastArcIsFittedToTheFirstVertex) {
  elements.push_back(new CKvlElement(new AcGeCircArc2d(P(1, 0), P(-1, 0), 1.0), kArcElement));
  // The lower half, clockwise from (1, 0) to (-1, 0).
  elements.push_back(new CKvlElement(new AcGeCircArc2d(P(0, 0), 1, 0, kPi, AcGeVector2d(1, 0), true), kArcElement));
  LoopBimap walk;
  walk.insert(LoopBimap::value_type(0.0f, CKvlBoundaryNode(EdgeTuple(-1, elements.begin(), 1), NodePosition())));
  walk.insert(LoopBimap::value_type(1.0f, CKvlBoundaryNode(EdgeTuple(-1, std::next(elements.begin()), 0), NodePosition())));
  CKvlClosedLoop loop(walk);
  const auto polylines = PolylineVertices(loop, kOutputPolylines);
  ASSERT_EQ(polylines.size(), 1u);
  ASSERT_EQ(polylines[0].size(), 2u);
  EXPECT_DOUBLE_EQ(polylines[0][0].m_Bulge, 1.0);
  EXPECT_DOUBLE_EQ(polylines[0][1].m_Bulge, 1.0);
  EXPECT_NEAR(loop.GetArea(), kPi, 1e-12);
  EXPECT_NEAR(loop.GetPerimeter(), 2 * kPi, 1e-12);
}

// The modes: 0 the hatch, the outer polyline and the island polylines; 1
// the polylines; 2 the hatch alone, with one external and one default loop
// per island, each boundary closed by its first vertex; others nothing.
TEST_F(ClosedLoops, OutputModes) {
  AddFrameWithTouchingSquares(elements);
  elements.push_back(MakeCircle(P(14, 5), 2));
  CKvlElementList halves;
  SplitIntoHalfArcs(elements.back(), halves);
  delete elements.back();
  elements.pop_back();
  elements.splice(elements.end(), halves);
  TraceFaces(elements, loops);
  ASSERT_EQ(loops.size(), 4u);
  AssignIslands(loops);
  CKvlClosedLoop& frame = loops.back();
  ASSERT_EQ(frame.m_Islands.size(), 3u);
  frame.BuildIslandOutlines();
  ASSERT_EQ(frame.m_IslandOutlines.size(), 2u);  // the circle and the two squares' common outline

  struct Case {
    int mode;
    std::vector<const AcRxClass*> classes;
  } cases[] = {
      {kOutputHatchAndPolylines, {AcDbHatch::desc(), AcDbPolyline::desc(), AcDbPolyline::desc(), AcDbPolyline::desc()}},
      {kOutputPolylines, {AcDbPolyline::desc(), AcDbPolyline::desc(), AcDbPolyline::desc()}},
      {kOutputHatch, {AcDbHatch::desc()}},
      {5, {}},
  };
  for (const Case& c : cases) {
    OwnedEntityList entities;
    EXPECT_EQ(frame.MakeEntities(&c.mode, *entities), 100);
    std::vector<const AcRxClass*> classes;
    for (AcDbEntity* entity : *entities) classes.push_back(entity->isA());
    EXPECT_EQ(classes, c.classes) << c.mode;
    if (c.mode != kOutputHatch) continue;
    const AcDbHatch* hatch = AcDbHatch::cast(entities->front());
    EXPECT_TRUE(hatch->isSolidFill());
    ASSERT_EQ(hatch->numLoops(), 3);
    EXPECT_EQ(hatch->loopTypeAt(0), AcDbHatch::kExternal);
    EXPECT_EQ(hatch->loopTypeAt(1), AcDbHatch::kDefault);
    EXPECT_EQ(hatch->loopTypeAt(2), AcDbHatch::kDefault);
    Adesk::Int32 type = 0;
    AcGePoint2dArray points;
    AcGeDoubleArray bulges;
    hatch->getLoopAt(0, type, points, bulges);
    EXPECT_EQ(points.length(), 5);
    EXPECT_TRUE(points[0].isEqualTo(points[4]));
    double area = 0.0;
    ASSERT_EQ(hatch->getArea(area), Acad::eOk);
    EXPECT_NEAR(area, 192 - 4 * kPi, 1e-9);
  }
  EXPECT_NEAR(frame.GetArea(), 192 - 4 * kPi, 1e-9);
  EXPECT_DOUBLE_EQ(frame.GetPerimeter(), 60.0);
}

// A cancel during the vertex walk leaves the caller's list empty; other
// codes of the program's exception end the walk quietly.
TEST_F(ClosedLoops, CancelDuringTheVertexWalk) {
  AddPolygon(elements, Square(0, 0, 1, 1));
  LoopBimap walk = WalkAgainst(elements);
  PolylineVertexList vertices{PolylineVertex{P(9, 9), 0.0}};
  engine_test::CancelAtPoll(2);
  EXPECT_THROW(EdgesToVertices(walk, vertices), kvl_exception);
  engine_test::ResetPolls();
  g_CancelRequested = false;
  EXPECT_TRUE(vertices.empty());
  EXPECT_EQ(EdgesToVertices(walk, vertices), 100);
  EXPECT_EQ(vertices.size(), 4u);
}

}  // namespace
