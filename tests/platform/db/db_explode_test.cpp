// Explode as the host does it: each composite kind into its curves, in the
// reference's transform, with the entity's layer, colour and visibility.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using ExplodeTest = DbTest;

// The casts accept derived classes too. An AcDbMInsertBlock and an AcDbTable get through as kinds
// of AcDbBlockReference, so neither has a test of its own here. A new composite class that derives
// from none of these must be added, or ExplodeToCurves drops it without an error.
bool IsComposite(const AcDbEntity* e) {
  return AcDbPolyline::cast(e) || AcDb2dPolyline::cast(e) || AcDb3dPolyline::cast(e) || AcDbRegion::cast(e) ||
         AcDbMline::cast(e) || AcDbMPolygon::cast(e) || AcDbBlockReference::cast(e);
}

// Compares the exact class, because a cast to AcDbCurve would also accept polylines and end the
// walk before they were exploded.
bool IsCurve(const AcDbEntity* e) {
  return e->isA() == AcDbLine::desc() || e->isA() == AcDbArc::desc() || e->isA() == AcDbCircle::desc() ||
         e->isA() == AcDbEllipse::desc() || e->isA() == AcDbSpline::desc();
}

// Explodes breadth first until only curves are left (the reader's
// worklist); other pieces (text) are dropped.
std::vector<std::unique_ptr<AcDbEntity>> ExplodeToCurves(const AcDbEntity* entity) {
  std::vector<std::unique_ptr<AcDbEntity>> out;
  std::deque<std::unique_ptr<AcDbEntity>> work;
  // The walk starts from a clone, so the queue owns everything in it and the caller's entity is
  // left as it was.
  work.emplace_back(AcDbEntity::cast(entity->clone()));
  while (!work.empty()) {
    // Ownership is moved out before the pop. An entity that is neither a curve nor a composite is
    // freed when front goes out of scope at the end of the pass.
    std::unique_ptr<AcDbEntity> front = std::move(work.front());
    work.pop_front();
    if (IsCurve(front.get())) {
      out.push_back(std::move(front));
    } else if (IsComposite(front.get())) {
      AcDbVoidPtrArray pieces;
      // A failed explode is reported with the class name, and the walk goes on with whatever
      // pieces it was given.
      EXPECT_EQ(front->explode(pieces), Acad::eOk) << front->isA()->name();
      // explode hands over raw pointers to new entities, and the queue takes ownership of them
      // here. They go to the back, so pieces of one level are handled before the pieces made from
      // them.
      for (void* p : pieces) work.emplace_back(static_cast<AcDbEntity*>(p));
    }
  }
  return out;
}

// Counts by exact class name. The test compares the whole map, so an unexpected class fails it
// just as a wrong number does.
std::map<std::wstring, int> ClassCounts(const std::vector<std::unique_ptr<AcDbEntity>>& curves) {
  std::map<std::wstring, int> counts;
  for (const auto& c : curves) counts[c->isA()->name()] += 1;
  return counts;
}

// True if some line joins a and b in either direction, as explode may give an edge from either
// end. It says nothing of duplicates or extra lines; the class counts cover those.
bool HasLine(const std::vector<std::unique_ptr<AcDbEntity>>& curves, const AcGePoint3d& a, const AcGePoint3d& b) {
  for (const auto& c : curves) {
    const AcDbLine* line = AcDbLine::cast(c.get());
    if (!line) continue;
    AcGeTol tol;
    // Endpoints come out of rotations and scalings, so they are compared to within 1e-9 and not
    // exactly.
    tol.setEqualPoint(1e-9);
    if ((line->startPoint().isEqualTo(a, tol) && line->endPoint().isEqualTo(b, tol)) ||
        (line->startPoint().isEqualTo(b, tol) && line->endPoint().isEqualTo(a, tol)))
      return true;
  }
  return false;
}


using Curves = std::vector<std::unique_ptr<AcDbEntity>>;

// One composite to take apart. The expected class counts are compared first, then check looks at
// the geometry of the same curves.
struct Case {
  std::string name;
  // Builds the entity to explode (resident or not); the test owns a
  // non-resident one.
  std::function<AcDbEntity*(DbTest&)> build;
  std::map<std::wstring, int> classes;
  std::function<void(const Curves&)> check;
};

// A line whose colour comes from the reference it is inserted by.
AcDbLine* ByBlockLine(const AcGePoint3d& a, const AcGePoint3d& b) {
  auto* line = new AcDbLine(a, b);
  // Colour index 0 means by block. The shared loop expects colour 3 on each curve, which a line in
  // a block can get only from its reference.
  line->setColorIndex(0);
  return line;
}

// Makes any entity by block and returns it with its own type, so the call can be nested in Add or
// the result set up further, as the nested references are with setRotation.
template <typename T>
T* ByBlock(T* entity) {
  entity->setColorIndex(0);
  return entity;
}

// All cases run through one loop: build, set layer, colour and visibility on the composite,
// explode down to curves, then compare counts, geometry and properties. The cases share one
// drawing, as the fixture resets it once per test, so their blocks have different names.
TEST_F(ExplodeTest, EachCompositeGivesItsCurves) {
  std::vector<Case> cases = {
      // A scale that is even in the curves' plane, whatever it is along
      // the normal, keeps circles and arcs; so does a mirror.
      {"scale even in the curves' plane",
       [](DbTest& t) -> AcDbEntity* {
         AcDbObjectId block = t.AddBlock(L"Seat");
         t.Add(ByBlock(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0)), block);
         t.Add(ByBlock(new AcDbArc(AcGePoint3d(3, 0, 0), 1.0, 0.0, kPi / 2)), block);
         auto* reference = new AcDbBlockReference(AcGePoint3d(5, 5, 0), block);
         // The factors along x and y agree, so the circle of radius 1 stays a circle, of radius
         // 0.8. The 3.0 acts along z, where these flat curves have no extent.
         reference->setScaleFactors(AcGeScale3d(0.8, 0.8, 3.0));
         return reference;
       },
       {{L"AcDbCircle", 1}, {L"AcDbArc", 1}},
       [](const Curves& c) {
         for (const auto& e : c) {
           if (const AcDbCircle* circle = AcDbCircle::cast(e.get())) {
             EXPECT_NEAR(circle->radius(), 0.8, 1e-12);
             EXPECT_TRUE(circle->center().isEqualTo(AcGePoint3d(5, 5, 0)));
           } else if (const AcDbArc* arc = AcDbArc::cast(e.get())) {
             AcGePoint3d s, t;
             arc->getStartPoint(s);
             arc->getEndPoint(t);
             EXPECT_NEAR(arc->radius(), 0.8, 1e-12);
             // The arc starts at (4,0) in the block: 4 * 0.8 + 5 = 8.2. Its end (3,1) goes to 3 *
             // 0.8 + 5 = 7.4 and 1 * 0.8 + 5 = 5.8.
             EXPECT_TRUE(s.isEqualTo(AcGePoint3d(8.2, 5, 0))) << s.x << " " << s.y;
             EXPECT_TRUE(t.isEqualTo(AcGePoint3d(7.4, 5.8, 0))) << t.x << " " << t.y;
           }
         }
       }},
      {"mirrored and turned",
       [](DbTest& t) -> AcDbEntity* {
         AcDbObjectId block = t.AddBlock(L"Mirrored");
         t.Add(ByBlock(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0)), block);
         t.Add(ByBlock(new AcDbArc(AcGePoint3d(3, 0, 0), 1.0, 0.0, kPi / 2)), block);
         auto* reference = new AcDbBlockReference(AcGePoint3d(5, 5, 0), block);
         // One negative factor makes this a mirror across the block's y axis. The magnitudes are
         // equal, so the curves stay circular.
         reference->setScaleFactors(AcGeScale3d(-0.8, 0.8, 1.0));
         reference->setRotation(kPi / 6);
         return reference;
       },
       {{L"AcDbCircle", 1}, {L"AcDbArc", 1}},
       [](const Curves& c) {
         // The expected transform is built independently of the reference. It acts from right to
         // left: mirror in x, scale, turn by 30 degrees, then move to (5,5). It scales z by 0.8
         // where the reference has 1.0, which makes no difference to points at z = 0.
         AcGeMatrix3d m = AcGeMatrix3d::translation(AcGeVector3d(5, 5, 0)) *
                          AcGeMatrix3d::rotation(kPi / 6, AcGeVector3d::kZAxis) * AcGeMatrix3d::scaling(0.8) *
                          AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis));
         auto image = [&m](double x, double y) { return AcGePoint3d(x, y, 0).transformBy(m); };
         for (const auto& e : c) {
           const AcDbCurve* curve = AcDbCurve::cast(e.get());
           AcGePoint3d on;
           if (const AcDbCircle* circle = AcDbCircle::cast(curve)) {
             EXPECT_NEAR(circle->radius(), 0.8, 1e-12);
             EXPECT_TRUE(circle->center().isEqualTo(image(0, 0)));
           } else if (AcDbArc::cast(curve)) {
             // The mirror turns the arc's normal round; its ends stay its ends.
             AcGePoint3d s, t;
             curve->getStartPoint(s);
             curve->getEndPoint(t);
             EXPECT_TRUE(s.isEqualTo(image(4, 0))) << s.x << " " << s.y;
             EXPECT_TRUE(t.isEqualTo(image(3, 1))) << t.x << " " << t.y;
             EXPECT_TRUE(AcDbArc::cast(curve)->normal().isEqualTo(-AcGeVector3d::kZAxis));
             // The ends and the radius would also fit the other part of the circle. The image of
             // the arc's middle, at 45 degrees, must lie on the curve, which shows that the short
             // quarter was kept.
             curve->getClosestPointTo(image(3 + std::sqrt(0.5), std::sqrt(0.5)), on);
             EXPECT_LT(on.distanceTo(image(3 + std::sqrt(0.5), std::sqrt(0.5))), 1e-9);
           }
         }
       }},
      {"array of inserts",
       [](DbTest& t) -> AcDbEntity* {
         AcDbObjectId block = t.AddBlock(L"Cell");
         t.Add(ByBlockLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), block);
         // Two columns 5 apart and three rows 4 apart give the six lines. Turned by 90 degrees,
         // the item in column 1 and row 2 moves from (5,8) to (-8,5), so its line runs from (-8,5)
         // to (-8,6).
         auto* array = new AcDbMInsertBlock(AcGePoint3d(0, 0, 0), block, 2, 3, 5.0, 4.0);
         array->setRotation(kPi / 2);
         return array;
       },
       {{L"AcDbLine", 6}},
       [](const Curves& c) {
         // Columns run along the turned x axis (up), rows along its y (left).
         for (int row = 0; row < 3; ++row)
           for (int column = 0; column < 2; ++column)
             EXPECT_TRUE(HasLine(c, AcGePoint3d(-4.0 * row, 5.0 * column, 0), AcGePoint3d(-4.0 * row, 5.0 * column + 1, 0)))
                 << row << " " << column;
       }},
      {"polyline with bulges",
       [](DbTest&) -> AcDbEntity* { return MakePolyline({{0, 0, 0}, {2, 0, 1}, {2, 2, 0}, {0, 2, 0}}, false); },
       {{L"AcDbLine", 2}, {L"AcDbArc", 1}},
       [](const Curves& c) {
         // A bulge belongs to the segment that starts at its vertex, so the 1 on (2,0) bends the
         // side to (2,2) and this first side stays straight.
         EXPECT_TRUE(HasLine(c, AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)));
         const AcDbArc* arc = nullptr;
         for (const auto& e : c)
           if (AcDbArc::cast(e.get())) arc = AcDbArc::cast(e.get());
         ASSERT_NE(arc, nullptr);
         EXPECT_TRUE(arc->center().isEqualTo(AcGePoint3d(2, 1, 0)));
         // A bulge is the tangent of a quarter of the arc's angle: 4 * atan(1) = pi, a half
         // circle. Its chord from (2,0) to (2,2) is then the diameter, which puts the centre at
         // (2,1) and the radius at 1.
         EXPECT_NEAR(arc->totalAngle(), kPi, 1e-12);
         AcGePoint3d mid;
         // The half circle on the left of the chord has the same centre and angle, so the point
         // halfway along decides the side: (3,1) on the right, where the left one would give
         // (1,1).
         arc->getPointAtParam(arc->startAngle() + kPi / 2, mid);
         EXPECT_TRUE(mid.isEqualTo(AcGePoint3d(3, 1, 0)));  // counter-clockwise from (2,0) to (2,2)
       }},
      {"closed polyline",
       [](DbTest&) -> AcDbEntity* { return MakePolyline({{0, 0, 0}, {4, 0, 0}, {4, 3, -0.5}, {0, 3, 0}}, true); },
       {{L"AcDbLine", 3}, {L"AcDbArc", 1}},
       [](const Curves& c) { EXPECT_TRUE(HasLine(c, AcGePoint3d(0, 3, 0), AcGePoint3d(0, 0, 0))); }},
      {"nested blocks three deep with base points",
       [](DbTest& t) -> AcDbEntity* {
         // Blocks are made from the innermost out, because a reference needs the id of its block.
         // Each level takes off the block's base point, then scales and turns, then adds the
         // reference's position.
         AcDbObjectId c = t.AddBlock(L"C", AcGePoint3d(1, 1, 0));
         t.Add(ByBlockLine(AcGePoint3d(1, 1, 0), AcGePoint3d(2, 1, 0)), c);
         AcDbObjectId b = t.AddBlock(L"B", AcGePoint3d(3, 0, 0));
         // The inner references are by block as well. The colour set on the outermost one has to
         // pass through refB and refC to reach the line in C.
         auto* refC = ByBlock(new AcDbBlockReference(AcGePoint3d(3, 0, 0), c));
         refC->setRotation(kPi / 2);
         t.Add(refC, b);
         t.Add(ByBlockLine(AcGePoint3d(3, 0, 0), AcGePoint3d(4, 0, 0)), b);
         AcDbObjectId a = t.AddBlock(L"A", AcGePoint3d(0, 2, 0));
         auto* refB = ByBlock(new AcDbBlockReference(AcGePoint3d(0, 2, 0), b));
         refB->setScaleFactors(AcGeScale3d(2.0));
         t.Add(refB, a);
         return new AcDbBlockReference(AcGePoint3d(10, 0, 0), a);
       },
       {{L"AcDbLine", 2}},
       [](const Curves& c) {
         // The line in C, less its base point, is (0,0) to (1,0). Turned and placed in B it is
         // (3,0) to (3,1); less B's base point, doubled and placed in A it is (0,2) to (0,4); less
         // A's base point and moved by 10 it is (10,0) to (10,2).
         EXPECT_TRUE(HasLine(c, AcGePoint3d(10, 0, 0), AcGePoint3d(10, 2, 0)));
         // The line in B skips the turn: (0,0) to (1,0) after the base point, (0,0) to (2,0) after
         // the scale, then moved by 10.
         EXPECT_TRUE(HasLine(c, AcGePoint3d(10, 0, 0), AcGePoint3d(12, 0, 0)));
       }},
      {"non-uniform scale",
       [](DbTest& t) -> AcDbEntity* {
         AcDbObjectId block = t.AddBlock(L"Round");
         t.Add(ByBlock(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0)), block);
         t.Add(ByBlock(new AcDbArc(AcGePoint3d(0, 0, 0), 1.0, 0.0, kPi / 2)), block);
         auto* reference = new AcDbBlockReference(AcGePoint3d(5, 5, 0), block);
         // Unequal factors in the curves' plane turn the circle and the arc into ellipses with
         // radii 2 and 1.
         reference->setScaleFactors(AcGeScale3d(2.0, 1.0, 1.0));
         return reference;
       },
       {{L"AcDbEllipse", 2}},
       [](const Curves& c) {
         for (const auto& e : c) {
           const AcDbEllipse* ellipse = AcDbEllipse::cast(e.get());
           EXPECT_NEAR(ellipse->majorRadius(), 2.0, 1e-12);
           EXPECT_NEAR(ellipse->minorRadius(), 1.0, 1e-12);
           EXPECT_TRUE(ellipse->center().isEqualTo(AcGePoint3d(5, 5, 0)));
           // Both results are ellipses, and the open one came from the arc. Its ends (1,0) and
           // (0,1) go to (2 + 5, 5) and (5, 1 + 5).
           if (!ellipse->isClosed()) {
             AcGePoint3d s, t;
             ellipse->getStartPoint(s);
             ellipse->getEndPoint(t);
             EXPECT_TRUE(s.isEqualTo(AcGePoint3d(7, 5, 0)));
             EXPECT_TRUE(t.isEqualTo(AcGePoint3d(5, 6, 0)));
           }
         }
       }},
      {"associative array",
       [](DbTest& t) -> AcDbEntity* {
         AcDbObjectId item = t.AddBlock(L"Item");
         t.Add(ByBlockLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), item);
         std::vector<AcGeMatrix3d> places;
         for (int i = 0; i < 3; ++i) places.push_back(AcGeMatrix3d::translation(AcGeVector3d(5.0 * i, 0, 0)));
         AcDbObjectId array;
         // The array is created in the drawing's current space and handed back by id, so it has to
         // be opened before it can be examined.
         EXPECT_EQ(arxsim::CreateAssociativeArray(t.Db()->currentSpaceId(), item, places, array), Acad::eOk);
         AcDbEntity* entity = nullptr;
         EXPECT_EQ(acdbOpenAcDbEntity(entity, array, AcDb::kForRead), Acad::eOk);
         EXPECT_TRUE(AcDbAssocArrayActionBody::isAssociativeArray(entity));
         // An associative array has the class of a plain block reference, so its class alone does
         // not tell it apart. That is why isAssociativeArray is asked as well.
         EXPECT_EQ(entity->isA(), AcDbBlockReference::desc());
         AcDbObjectIdArray items;
         // This explode works on the resident array and puts one reference per item into the
         // current space. The three curves checked later come from the other route, where
         // ExplodeToCurves explodes the clone returned below.
         EXPECT_EQ(AcDbAssocArrayActionBody::explode(entity, items), Acad::eOk);
         EXPECT_EQ(items.length(), 3);
         for (const AcDbObjectId& id : items) {
           AcDbObjectPointer<AcDbBlockReference> ref(id, AcDb::kForRead);
           EXPECT_FALSE(AcDbAssocArrayActionBody::isAssociativeArray(ref.object()));
           EXPECT_EQ(ref->blockId(), t.Db()->currentSpaceId());
         }
         // The loop deletes what build returns, and a resident entity belongs to the database, so
         // a clone is returned. The original is closed, or the fixture's count of open objects
         // would fail.
         AcDbEntity* copy = AcDbEntity::cast(entity->clone());
         entity->close();
         return copy;
       },
       {{L"AcDbLine", 3}},
       [](const Curves& c) {
         for (int i = 0; i < 3; ++i) EXPECT_TRUE(HasLine(c, AcGePoint3d(5.0 * i, 0, 0), AcGePoint3d(5.0 * i + 1, 0, 0)));
       }},
      {"table with a merged title row",
       [](DbTest&) -> AcDbEntity* {
         auto* table = new AcDbTable;
         table->setSize(2, 2);
         table->setColumnWidth(0, 3.0);
         table->setColumnWidth(1, 2.0);
         table->setRowHeight(1.0);
         // With -1 for the column the merge takes in the whole of row 0.
         table->enableMergeAll(0, -1, true);
         table->setTextString(0, 0, L"TABLE");
         table->setTextString(1, 1, L"12.5");
         table->setPosition(AcGePoint3d(0, 10, 0));
         return table;
       },
       {{L"AcDbLine", 11}},
       [](const Curves& c) {
         // Borders come cell by cell, so the top edge breaks at x = 3 even above the merged title.
         // Three horizontal borders of two pieces make 6, and the verticals make 2 + 1 + 2 = 5,
         // which gives the 11. The cell texts are neither curves nor composites and are dropped.
         EXPECT_TRUE(HasLine(c, AcGePoint3d(0, 10, 0), AcGePoint3d(3, 10, 0)));
         EXPECT_TRUE(HasLine(c, AcGePoint3d(3, 9, 0), AcGePoint3d(3, 8, 0)));
         EXPECT_FALSE(HasLine(c, AcGePoint3d(3, 10, 0), AcGePoint3d(3, 9, 0)));  // inside the merge
       }},
      {"region",
       [](DbTest&) -> AcDbEntity* {
         AcDbLine l1(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)), l2(AcGePoint3d(2, 0, 0), AcGePoint3d(2, 2, 0)),
             l3(AcGePoint3d(0, 2, 0), AcGePoint3d(2, 2, 0)), l4(AcGePoint3d(0, 2, 0), AcGePoint3d(0, 0, 0));
         AcDbCircle hole(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, 1.0);
         AcDbVoidPtrArray curves, regions;
         // The curves are given out of order, with the circle between the square's sides and the
         // top side running against the others, so the loops have to be found by matching ends.
         for (AcDbCurve* c : std::initializer_list<AcDbCurve*>{&l1, &hole, &l2, &l3, &l4}) curves.append(c);
         EXPECT_EQ(AcDbRegion::createFromCurves(curves, regions), Acad::eOk);
         EXPECT_EQ(regions.length(), 2);
         // The circle's region comes first although the circle was appended second. If that order
         // changed, the count of four lines would fail. The test owns both regions, so the one it
         // does not return is deleted here.
         delete static_cast<AcDbRegion*>(regions[0]);  // the circle's region
         return static_cast<AcDbRegion*>(regions[1]);
       },
       {{L"AcDbLine", 4}},
       [](const Curves& c) { EXPECT_TRUE(HasLine(c, AcGePoint3d(0, 2, 0), AcGePoint3d(2, 2, 0))); }},
      {"multiline",
       [](DbTest&) -> AcDbEntity* {
         auto* mline = new AcDbMline;
         mline->setJustification(Mline::kZero);
         for (auto p : {AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0), AcGePoint3d(4, 3, 0)}) mline->appendSeg(p);
         return mline;
       },
       {{L"AcDbLine", 4}},
       [](const Curves& c) {
         // The two elements run 0.5 to either side of the path and meet in a mitre at the corner
         // (4,0). The inner one turns at (3.5,0.5) and the outer one at (4.5,-0.5). Two elements
         // along two segments make four lines, with no caps at the ends.
         EXPECT_TRUE(HasLine(c, AcGePoint3d(0, 0.5, 0), AcGePoint3d(3.5, 0.5, 0)));
         EXPECT_TRUE(HasLine(c, AcGePoint3d(4.5, -0.5, 0), AcGePoint3d(4.5, 3, 0)));
       }},
      {"MPolygon",
       [](DbTest&) -> AcDbEntity* {
         auto* polygon = new AcDbMPolygon;
         AcGePoint2dArray points;
         AcGeDoubleArray bulges;
         for (auto p : {AcGePoint2d(0, 0), AcGePoint2d(3, 0), AcGePoint2d(3, 3)}) points.append(p);
         // The bulges are left empty, which makes the sides straight. Three points give three
         // lines, as the loop closes itself from (3,3) back to (0,0).
         polygon->appendMPolygonLoop(points, bulges);
         return polygon;
       },
       {{L"AcDbLine", 3}},
       [](const Curves& c) { EXPECT_TRUE(HasLine(c, AcGePoint3d(3, 3, 0), AcGePoint3d(0, 0, 0))); }},
  };
  AcDbObjectId layer = AddLayer(L"Pieces");
  for (Case& c : cases) {
    // The entity is deleted at the end of the pass, so build must return one that no database
    // owns.
    std::unique_ptr<AcDbEntity> entity(c.build(*this));
    // The properties are set before the explode, because the pieces take theirs from the composite
    // at that moment.
    entity->setLayer(layer);
    entity->setColorIndex(3);
    entity->setVisibility(AcDb::kInvisible);
    Curves curves = ExplodeToCurves(entity.get());
    EXPECT_EQ(ClassCounts(curves), c.classes) << c.name;
    c.check(curves);
    for (const auto& piece : curves) {
      // A null block id shows that the pieces were only handed back and not added to a record of
      // the drawing.
      EXPECT_TRUE(piece->blockId().isNull()) << c.name;
      EXPECT_EQ(piece->layerId(), layer) << c.name;
      EXPECT_EQ(piece->colorIndex(), 3) << c.name;
      EXPECT_EQ(piece->visibility(), AcDb::kInvisible) << c.name;
    }
  }
}

// Contrasts with explode: explodeToOwnerSpace returns no pieces but appends them to the record
// that holds the reference, and leaves the reference in place for the caller to erase.
TEST_F(ExplodeTest, ExplodeToOwnerSpaceAddsThePiecesBesideTheReference) {
  AcDbObjectId block = AddBlock(L"Pair", AcGePoint3d(1, 0, 0));
  Add(new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(2, 0, 0)), block);
  Add(new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 0.5), block);
  // The reference is put in a record other than the current space, so pieces sent to model space
  // by mistake would be missed here.
  AcDbObjectId temp = AddBlock(L"Kvl_Tmp_Btr_1");
  AcDbObjectId reference = Add(new AcDbBlockReference(AcGePoint3d(10, 10, 0), block), temp);
  {
    // The inner scope closes the reference before the record is opened and read.
    AcDbObjectPointer<AcDbBlockReference> ref(reference, AcDb::kForRead);
    EXPECT_EQ(ref->explodeToOwnerSpace(), Acad::eOk);
  }
  AcDbObjectPointer<AcDbBlockTableRecord> record(temp, AcDb::kForRead);
  std::vector<AcDbObjectId> ids = record->entityIds();
  // Must stop the test on failure, as the ids are indexed below. The reference keeps its place at
  // the front and the pieces follow in the order of the block.
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], reference);
  AcDbObjectPointer<AcDbLine> line(ids[1], AcDb::kForRead);
  ASSERT_EQ(line.openStatus(), Acad::eOk);
  // The line starts at the block's base point (1,0), which lands on the reference's position.
  EXPECT_TRUE(line->startPoint().isEqualTo(AcGePoint3d(10, 10, 0)));
  EXPECT_EQ(line->blockId(), temp);
  // A reference outside any database has no owner space to receive the pieces, so the call reports
  // an error.
  AcDbBlockReference loose(AcGePoint3d(0, 0, 0), block);
  EXPECT_EQ(loose.explodeToOwnerSpace(), Acad::eNotInDatabase);
}

TEST_F(ExplodeTest, EntitiesOnLayerZeroAndByBlockTakeTheReferencesProperties) {
  AcDbObjectId own = AddLayer(L"Own");
  AcDbObjectId refLayer = AddLayer(L"Reference");
  AcDbObjectId block = AddBlock(L"Mixed");
  // No layer is set, so this line is on layer 0, whose entities take the layer of the reference.
  // The other line has a layer and a colour of its own and must keep both.
  auto* onZero = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  onZero->setColorIndex(0);  // by block
  Add(onZero, block);
  auto* onOwn = new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0));
  onOwn->setLayer(own);
  onOwn->setColorIndex(5);
  Add(onOwn, block);
  AcDbBlockReference reference(AcGePoint3d(0, 0, 0), block);
  reference.setLayer(refLayer);
  reference.setColorIndex(1);
  // Frees the exploded entities when the test ends, also when an ASSERT leaves it early.
  Pieces pieces;
  ASSERT_EQ(reference.explode(pieces.items), Acad::eOk);
  ASSERT_EQ(pieces.count(), 2);
  EXPECT_EQ(pieces.at(0)->layerId(), refLayer);
  EXPECT_EQ(pieces.at(0)->colorIndex(), 1);
  EXPECT_EQ(pieces.at(1)->layerId(), own);
  EXPECT_EQ(pieces.at(1)->colorIndex(), 5);
}

}  // namespace

namespace {

// Returns a snapshot of the ids, skipping erased entities. Callers can add to the record or erase
// from it while they go through the list.
std::vector<AcDbObjectId> LiveEntities(const AcDbObjectId& record) {
  std::vector<AcDbObjectId> out;
  AcDbObjectPointer<AcDbBlockTableRecord> block(record, AcDb::kForRead);
  AcDbBlockTableRecordIterator* it = nullptr;
  block->newIterator(it, true, true);
  for (; !it->done(); it->step()) {
    AcDbObjectId id;
    it->getEntityId(id);
    out.push_back(id);
  }
  delete it;
  return out;
}

// Opens for read and then upgrades, as erasing needs write access. The caller must have closed the
// entity first. A failed ASSERT leaves this helper but not the test that called it.
void EraseById(const AcDbObjectId& id) {
  AcDbObject* object = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(object, id, AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(object->upgradeOpen(), Acad::eOk);
  AcDbEntity::cast(object)->recordGraphicsModified(false);
  EXPECT_EQ(object->erase(true), Acad::eOk);
  object->close();
}

// A reference is taken apart the way the reader does it: deep-cloned into a
// scratch record, nested references and arrays exploded there cycle by
// cycle, every other entity cloned out and erased, until the record is
// empty. The clones are the reference's curves in world coordinates.
TEST_F(ExplodeTest, ABlockIsTakenApartInAScratchRecord) {
  AcDbObjectId inner = AddBlock(L"Inner", AcGePoint3d(1, 0, 0));
  Add(new AcDbLine(AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 0)), inner);
  AcDbObjectId item = AddBlock(L"Item");
  Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 0.25), item);
  AcDbObjectId outer = AddBlock(L"Outer");
  // The line in Inner starts at its base point, so it lies at (4,0) to (4,1) in Outer, and at
  // (104,0) to (104,1) once the reference at (100,0) is applied.
  Add(new AcDbBlockReference(AcGePoint3d(4, 0, 0), inner), outer);
  Add(new AcDbArc(AcGePoint3d(0, 0, 0), 1.0, 0.0, kPi), outer);
  AcDbObjectId array;
  ASSERT_EQ(arxsim::CreateAssociativeArray(outer, item,
                                           {AcGeMatrix3d::translation(AcGeVector3d(0, 5, 0)),
                                            AcGeMatrix3d::translation(AcGeVector3d(2, 5, 0))},
                                           array),
            Acad::eOk);
  AcDbObjectId reference = Add(new AcDbBlockReference(AcGePoint3d(100, 0, 0), outer));
  AcDbObjectId scratch = AddBlock(L"Kvl_Tmp_Btr_1");

  AcAxDocLock lock;
  ASSERT_EQ(lock.lockStatus(), Acad::eOk);
  AcDbIdMapping map;
  AcDbObjectIdArray ids;
  ids.append(reference);
  // The work is done on a copy in the scratch record, so the reference in model space and the
  // block definitions can be checked for changes at the end.
  ASSERT_EQ(Db()->deepCloneObjects(ids, scratch, map, false), Acad::eOk);
  std::vector<std::unique_ptr<AcDbEntity>> clones;
  // Four cycles are enough here: the outer reference; then the inner reference, the arc and the
  // array; then the line and the two item references; then the two circles. The limit of 10 ends
  // the test if the record never empties.
  for (int cycle = 0; cycle < 10 && !LiveEntities(scratch).empty(); ++cycle) {
    // The list is taken once per cycle, so pieces added during the cycle wait for the next one.
    for (const AcDbObjectId& id : LiveEntities(scratch)) {
      AcDbEntity* entity = nullptr;
      ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForRead), Acad::eOk);
      if (entity->isA() != AcDbBlockReference::desc()) {
        // The clone belongs to no database, so it outlives the erasing of the original below.
        clones.emplace_back(AcDbEntity::cast(entity->clone()));
        entity->close();
      } else if (AcDbAssocArrayActionBody::isAssociativeArray(entity)) {
        AcDbObjectIdArray items;
        EXPECT_EQ(AcDbAssocArrayActionBody::explode(entity, items), Acad::eOk);
        entity->close();
      } else {
        EXPECT_EQ(AcDbBlockReference::cast(entity)->explodeToOwnerSpace(), Acad::eOk);
        entity->close();
      }
      // explodeToOwnerSpace leaves its reference in the record. Without this erase the same
      // reference would be exploded again in the next cycle and its curves counted twice.
      EraseById(id);
    }
  }
  EXPECT_TRUE(LiveEntities(scratch).empty());
  std::map<std::wstring, int> classes;
  for (const auto& c : clones) {
    classes[c->isA()->name()] += 1;
    EXPECT_TRUE(c->blockId().isNull());
  }
  // One line from Inner, the arc of Outer and one circle for each of the two array items.
  EXPECT_EQ(classes, (std::map<std::wstring, int>{{L"AcDbLine", 1}, {L"AcDbArc", 1}, {L"AcDbCircle", 2}}));
  for (const auto& c : clones) {
    if (const AcDbLine* line = AcDbLine::cast(c.get())) {
      EXPECT_TRUE(line->startPoint().isEqualTo(AcGePoint3d(104, 0, 0)));
      EXPECT_TRUE(line->endPoint().isEqualTo(AcGePoint3d(104, 1, 0)));
    }
    if (const AcDbCircle* circle = AcDbCircle::cast(c.get())) {
      EXPECT_TRUE(circle->center().isEqualTo(AcGePoint3d(100, 5, 0)) ||
                  circle->center().isEqualTo(AcGePoint3d(102, 5, 0)));
    }
  }
  // The drawing's own reference and definitions are untouched.
  EXPECT_EQ(LiveEntities(outer).size(), 3u);
  // Only the deep clone was erased, so the id of the reference in model space is still live.
  EXPECT_FALSE(reference.isErased());
}

}  // namespace
