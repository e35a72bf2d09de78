// DXF drawings: the sample plan's contents, a save and read-back that keeps
// every entity, bad files refused with their line, and cadhost opening and
// saving drawings.
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <win32/standin.h>

#include "Scratch.h"
#include "TestPaths.h"
#include "db_fixture.h"

namespace {

using DxfTest = DbTest;

// DXF gives angles in degrees while the objects hold radians, so expected angles are converted
// with this: a group 50 of 90.0 must read back as kPi / 2.
constexpr double kPi = 3.14159265358979323846;

std::wstring SamplePath() { return w32sim::FromUtf8(testpaths::SourceDir() + "/samples/plan.dxf"); }

using testsupport::ScratchDir;
using testsupport::Slurp;

// The buffer that layer() hands out belongs to the caller, so the name is copied before
// acutDelBuffer frees it. A null name becomes an empty string.
std::wstring LayerName(const AcDbEntity* e) {
  ACHAR* name = e->layer();
  std::wstring out = name ? name : L"";
  acutDelBuffer(name);
  return out;
}

// What an entity is, for comparing two drawings: a key of its class and
// properties, and the numbers of its geometry.
struct Signature {
  // Compared as one exact string, and printed in failure messages to tell which entity differs.
  std::wstring key;
  // Compared slot by slot within a tolerance, so Describe has to push the same quantities in the
  // same order for both drawings. The length varies with the entity, since knots, fit points and
  // hatch loops add their own slots.
  std::vector<double> numbers;
};

// A point takes three slots in a row, x, y, z, so a slot number in a failure message can be traced
// back to a coordinate.
void Add(std::vector<double>& n, const AcGePoint3d& p) { n.insert(n.end(), {p.x, p.y, p.z}); }
void Add(std::vector<double>& n, const AcGeVector3d& v) { n.insert(n.end(), {v.x, v.y, v.z}); }

// Works in two layers. Any curve is first sampled along its length, then the one matching class
// branch adds what the samples cannot show. A polyline or spline gets both layers; a line or an
// arc gets only the samples.
Signature Describe(const AcDbEntity* e) {
  Signature s;
  s.key = std::wstring(e->isA()->name()) + L" on " + LayerName(e) + L" colour " + std::to_wstring(e->colorIndex()) +
          (e->visibility() == AcDb::kInvisible ? L" invisible" : L"");
  std::vector<double>& n = s.numbers;
  if (const AcDbCurve* curve = AcDbCurve::cast(e)) {
    double lo = 0, hi = 0, length = 0, area = 0;
    curve->getStartParam(lo);
    curve->getEndParam(hi);
    curve->getDistAtParam(hi, length);
    curve->getArea(area);
    n.insert(n.end(), {lo, hi, length, area});
    // Nine evenly spaced parameters from start to end: with a range of 0 to 4 they are 0, 0.5, 1
    // and so on up to 4. Sampling by parameter catches a changed direction or parametrisation as
    // well as a changed shape.
    for (int i = 0; i <= 8; ++i) {
      AcGePoint3d p;
      curve->getPointAtParam(lo + (hi - lo) * i / 8.0, p);
      Add(n, p);
    }
  }
  // Different knots or weights can describe much the same shape, so the defining data goes in
  // beside the sampled points.
  if (const AcDbSpline* spline = AcDbSpline::cast(e)) {
    int degree;
    Adesk::Boolean rational, closed, periodic;
    AcGePoint3dArray points;
    AcGeDoubleArray knots, weights;
    double a, b;
    spline->getNurbsData(degree, rational, closed, periodic, points, knots, weights, a, b);
    n.push_back(degree);
    n.push_back(rational ? 1 : 0);
    for (double k : knots) n.push_back(k);
    for (double w : weights) n.push_back(w);
    AcGePoint3dArray fits;
    int fitDegree = 0;
    double fitTol = 0;
    Adesk::Boolean tangents = false;
    AcGeVector3d start, end;
    spline->getFitData(fits, fitDegree, fitTol, tangents, start, end);
    // The count comes before the points, and each fit point adds three slots, so a spline that
    // lost its fit points already fails at the size comparison.
    n.push_back(fits.length());
    for (const AcGePoint3d& f : fits) Add(n, f);
    Add(n, start);
    Add(n, end);
  } else if (const AcDbPolyline* p = AcDbPolyline::cast(e)) {
    // The samples follow the centre line and say nothing of the width, so it is recorded here with
    // the elevation and the vertex count.
    n.insert(n.end(), {p->constantWidth(), p->elevation(), static_cast<double>(p->numVerts())});
    Add(n, p->normal());
  } else if (const AcDbBlockReference* r = AcDbBlockReference::cast(e)) {
    const AcDbBlockTableRecord* block = nullptr;
    // An object id means something only within its own database, so the block is identified by its
    // name and base point. The record stays open until the end of this branch, and a block that
    // does not open is named "?".
    AcDbObjectPointer<AcDbBlockTableRecord> record(r->blockTableRecord(), AcDb::kForRead);
    block = record.object();
    s.key += L" of " + std::wstring(block ? block->getName() : L"?");
    Add(n, r->position());
    AcGeScale3d scale = r->scaleFactors();
    n.insert(n.end(), {scale.sx, scale.sy, scale.sz, r->rotation()});
    if (block) Add(n, block->origin());
  } else if (const AcDbText* t = AcDbText::cast(e)) {
    s.key += L" \"" + std::wstring(t->textStringConst()) + L"\"";
    Add(n, t->position());
    n.insert(n.end(), {t->height(), t->rotation()});
  } else if (const AcDbMText* m = AcDbMText::cast(e)) {
    s.key += L" \"" + std::wstring(m->contentsConst()) + L"\"";
    Add(n, m->location());
    n.insert(n.end(), {m->textHeight(), m->rotation(), static_cast<double>(m->attachment())});
  } else if (const AcDbHatch* h = AcDbHatch::cast(e)) {
    s.key += L" " + std::wstring(h->patternName());
    double area = 0;
    h->getArea(area);
    n.insert(n.end(), {area, static_cast<double>(h->numLoops()), h->elevation()});
    // The loop types follow the loop count in order, so an outer boundary and an island that
    // changed places would be noticed.
    for (int i = 0; i < h->numLoops(); ++i) n.push_back(h->loopTypeAt(i));
  } else if (const AcDbPoint* pt = AcDbPoint::cast(e)) {
    Add(n, pt->position());
  }
  return s;
}

// Every entity of every block of a drawing, model space first.
std::vector<Signature> DescribeDrawing(AcDbDatabase* db) {
  std::vector<Signature> out;
  AcDbBlockTable* table = nullptr;
  EXPECT_EQ(db->getBlockTable(table, AcDb::kForRead), Acad::eOk);
  // The ids are copied out so that the table can be closed before the block records are opened one
  // by one.
  std::vector<AcDbObjectId> blocks = table->recordIds();
  table->close();
  for (const AcDbObjectId& blockId : blocks) {
    AcDbObjectPointer<AcDbBlockTableRecord> block(blockId, AcDb::kForRead);
    for (const AcDbObjectId& id : block->entityIds()) {
      AcDbObjectPointer<AcDbEntity> entity(id, AcDb::kForRead);
      // An entity that does not open, such as an erased one, is passed over. If that happens in
      // only one of two drawings, the sizes differ and the comparison fails.
      if (entity.openStatus() != Acad::eOk) continue;
      Signature s = Describe(entity.object());
      // With the block's name in front, an entity that came back in another block no longer
      // matches.
      s.key = std::wstring(block->getName()) + L": " + s.key;
      out.push_back(s);
    }
  }
  return out;
}

// Pairs the entities by position, so a changed order fails as well as a changed entity. The size
// checks are ASSERTs because the loops index both lists by the length of the first; a failed one
// leaves this helper, but not the test that called it.
void ExpectSameDrawing(const std::vector<Signature>& a, const std::vector<Signature>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].key, b[i].key) << i;
    ASSERT_EQ(a[i].numbers.size(), b[i].numbers.size()) << w32sim::ToUtf8(a[i].key);
    // The tolerance is 1e-9 for values up to 1 and grows with larger ones: 0.5 may differ by 1e-9,
    // 200 by 2e-7. This leaves room for rounding in the file's decimal text and in recomputed
    // lengths and areas.
    for (size_t k = 0; k < a[i].numbers.size(); ++k)
      EXPECT_NEAR(a[i].numbers[k], b[i].numbers[k], 1e-9 * std::max(1.0, std::fabs(a[i].numbers[k])))
          << w32sim::ToUtf8(a[i].key) << " number " << k;
  }
}

// Counts only the entities directly in the drawing's current space; what sits inside a block
// definition is not counted. The map has no entry for an absent class, so comparing whole maps
// also exposes a class nobody expected.
std::map<std::wstring, int> CountByClass(AcDbDatabase* db) {
  std::map<std::wstring, int> counts;
  AcDbObjectPointer<AcDbBlockTableRecord> space(db->currentSpaceId(), AcDb::kForRead);
  for (const AcDbObjectId& id : space->entityIds()) {
    AcDbObjectPointer<AcDbEntity> e(id, AcDb::kForRead);
    counts[e->isA()->name()] += 1;
  }
  return counts;
}

TEST_F(DxfTest, TheSamplePlanHoldsWhatThePlanNeeds) {
  arxsim::DrawingError error;
  ASSERT_TRUE(arxsim::LoadDrawing(SamplePath(), error)) << w32sim::ToUtf8(error.Text());
  std::map<std::wstring, int> counts = CountByClass(Db());
  // Looking up an absent class with [] gives 0, so a missing kind of entity fails as a wrong
  // count.
  EXPECT_EQ(counts[L"AcDbLine"], 9);
  EXPECT_EQ(counts[L"AcDbArc"], 2);
  EXPECT_EQ(counts[L"AcDbCircle"], 1);
  EXPECT_EQ(counts[L"AcDbEllipse"], 1);
  EXPECT_EQ(counts[L"AcDbSpline"], 1);
  EXPECT_EQ(counts[L"AcDbBlockReference"], 2);
  EXPECT_EQ(counts[L"AcDbPolyline"], 1);
  EXPECT_EQ(counts[L"AcDb2dPolyline"], 1);
  EXPECT_EQ(counts[L"AcDbHatch"], 1);
  EXPECT_EQ(counts[L"AcDbText"], 1);
  EXPECT_EQ(counts[L"AcDbMText"], 1);
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(Db()->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
  AcDbLayerTableRecord* fixtures = nullptr;
  ASSERT_EQ(layers->getAt(L"Fixtures", fixtures, AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(fixtures->isLocked());
  // Objects opened through plain pointers have to be closed by hand, the record before its table
  // here. AcDbObjectPointer does this by itself at the end of its scope.
  fixtures->close();
  layers->close();
  AcDbObjectPointer<AcDbLayerTableRecord> current(Db()->clayer(), AcDb::kForRead);
  EXPECT_STREQ(current->getName(), L"Walls");
  current.close();
  // The furniture block has a base point away from its origin.
  AcDbBlockTable* blocks = nullptr;
  Db()->getBlockTable(blocks, AcDb::kForRead);
  AcDbBlockTableRecord* furniture = nullptr;
  ASSERT_EQ(blocks->getAt(L"TABLE4", furniture, AcDb::kForRead), Acad::eOk);
  // An insert puts the block's base point, not its origin, on the insertion point. If this point
  // were lost on reading, an unscaled, unrotated table would land off by (0.6, 0.4).
  EXPECT_TRUE(furniture->origin().isEqualTo(AcGePoint3d(0.6, 0.4, 0)));
  EXPECT_EQ(furniture->entityIds().size(), 5u);
  furniture->close();
  blocks->close();
}

// Adds to the sample the kinds of entity it may lack, takes signatures of the whole drawing, then
// writes it and reads it into a second database for comparison. Each new entity is fully set up
// before Add, and its pointer is not used afterwards.
TEST_F(DxfTest, SaveAndReadBackKeepsEveryEntity) {
  arxsim::DrawingError error;
  ASSERT_TRUE(arxsim::LoadDrawing(SamplePath(), error)) << w32sim::ToUtf8(error.Text());
  // What the module writes: a label, a boundary with width and a solid
  // hatch with an island, on a layer of its own, in colour.
  AcDbObjectId output = AddLayer(L"Morvantide");
  auto* boundary = new AcDbPolyline;
  boundary->addVertexAt(0, AcGePoint2d(7, 2), 0.0);
  // A bulge is the tangent of a quarter of the arc's angle, and it belongs to the segment that
  // starts at the vertex. So 0.5 turns the edge from (8, 2) to (8, 3) into an arc of about 106
  // degrees, while the other two edges stay straight.
  boundary->addVertexAt(1, AcGePoint2d(8, 2), 0.5);
  boundary->addVertexAt(2, AcGePoint2d(8, 3), 0.0);
  boundary->setClosed(true);
  boundary->setConstantWidth(0.05);
  boundary->setLayer(output);
  AcCmColor rgb;
  rgb.setRGB(200, 120, 40);
  boundary->setColor(rgb);
  Add(boundary);
  auto* label = new AcDbMText;
  // The format codes, braces and backslashes are part of the contents. The signature quotes them,
  // so they must come back character for character.
  label->setContents(L"\\pxqc;{\\LArea_1}\\P12.5 m2");
  label->setAttachment(AcDbMText::kMiddleCenter);
  label->setLocation(AcGePoint3d(7.5, 2.5, 0));
  label->setTextHeight(0.2);
  label->setLayer(output);
  Add(label);
  auto* hatch = new AcDbHatch;
  hatch->setPattern(AcDbHatch::kPreDefined, L"SOLID");
  AcGePoint2dArray outer, inner;
  AcGeDoubleArray outerBulges, innerBulges;
  for (auto p : {AcGePoint2d(0, 0), AcGePoint2d(4, 0), AcGePoint2d(4, 4), AcGePoint2d(0, 4)}) {
    outer.append(p);
    outerBulges.append(0.0);
  }
  // Two vertices are enough for a full circle: a bulge of 1 is a half circle, so the pair runs
  // around (2, 2) with radius 1, well inside the 4 by 4 square.
  for (auto p : {AcGePoint2d(1, 2), AcGePoint2d(3, 2)}) {
    inner.append(p);
    innerBulges.append(1.0);
  }
  // Each vertex has its own bulge at the same index, so both arrays of a loop are filled together.
  hatch->appendLoop(AcDbHatch::kExternal, outer, outerBulges);
  hatch->appendLoop(AcDbHatch::kDefault, inner, innerBulges);
  // The hatch is evaluated once both loops are in, so that the island counts in the result.
  hatch->evaluateHatch();
  hatch->setLayer(output);
  Add(hatch);
  // A rational spline that carries fit data.
  AcGePoint3dArray points, fits;
  AcGeDoubleArray knots, weights;
  for (auto p : {AcGePoint3d(0, 0, 0), AcGePoint3d(1, 2, 0), AcGePoint3d(3, 2, 0), AcGePoint3d(4, 0, 0)}) {
    points.append(p);
    fits.append(p);
  }
  // A cubic with 4 control points needs 4 + 3 + 1 = 8 knots. Repeating each end value four times
  // makes the curve start and end on its outer control points.
  for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) knots.append(k);
  // The weights differ from one another on purpose: with equal weights the curve would be the same
  // as a plain spline, and losing them would not show in its shape.
  for (double w : {1.0, 0.5, 2.0, 1.0}) weights.append(w);
  auto* spline = new AcDbSpline(3, true, false, false, points, knots, weights);
  // These fit points are the control points, and the curve does not pass through the middle two.
  // The fit data must therefore be carried along as stored; a reader that rebuilt the curve from
  // it would produce another shape and fail the comparison.
  spline->setFitData(fits, 3, 0.0, AcGeVector3d(1, 0, 0), AcGeVector3d(0, -1, 0));
  Add(spline);
  // Taken after the last addition and before the write, so it covers the sample's entities and the
  // new ones alike.
  std::vector<Signature> before = DescribeDrawing(Db());

  std::wstring saved = w32sim::FromUtf8(ScratchDir() + "/roundtrip.dxf");
  ASSERT_TRUE(arxsim::WriteDxf(Db(), saved, error)) << w32sim::ToUtf8(error.Text());
  // ReadDxf returns a database of its own that the caller must delete, hence the unique_ptr.
  // LoadDrawing instead replaces the working drawing behind Db(), which would leave nothing to
  // compare side by side.
  std::unique_ptr<AcDbDatabase> back(arxsim::ReadDxf(saved, error));
  ASSERT_TRUE(back) << w32sim::ToUtf8(error.Text());
  ExpectSameDrawing(before, DescribeDrawing(back.get()));
  // Layer states and the current layer come back too.
  AcDbObjectPointer<AcDbLayerTableRecord> current(back->clayer(), AcDb::kForRead);
  EXPECT_STREQ(current->getName(), L"Walls");
}

// A multiline is written as its pieces; a table as an insert of an
// anonymous block that holds its grid and cell texts, placed where the
// table is.
TEST_F(DxfTest, CompositesDxfCannotCarryAreWrittenAsTheirPieces) {
  auto* table = new AcDbTable;
  table->setSize(2, 2);
  // Only one of the four cells gets a text, which is why a single AcDbMText is expected among the
  // table's pieces.
  table->setTextString(1, 0, L"1");
  table->setPosition(AcGePoint3d(10, 20, 0));
  Add(table);
  auto* mline = new AcDbMline;
  mline->appendSeg(AcGePoint3d(0, 0, 0));
  // The second point makes one segment, and that comes back as two parallel lines, one for each
  // element of the multiline.
  mline->appendSeg(AcGePoint3d(5, 0, 0));
  Add(mline);
  std::wstring saved = w32sim::FromUtf8(ScratchDir() + "/composites.dxf");
  arxsim::DrawingError error;
  ASSERT_TRUE(arxsim::WriteDxf(Db(), saved, error));
  std::map<std::wstring, int> skipped;
  for (const auto& s : arxsim::LastSkippedOnWrite()) skipped[s.first] = s.second;
  // Only the multiline is reported. The table is not in the list, because it still arrives as one
  // object, an insert.
  EXPECT_EQ(skipped, (std::map<std::wstring, int>{{L"AcDbMline", 1}}));
  std::unique_ptr<AcDbDatabase> back(arxsim::ReadDxf(saved, error));
  ASSERT_TRUE(back);
  std::map<std::wstring, int> counts = CountByClass(back.get());
  // The two lines are the multiline's. The table's own lines are inside its block and do not show
  // up in this count.
  EXPECT_EQ(counts, (std::map<std::wstring, int>{{L"AcDbLine", 2}, {L"AcDbBlockReference", 1}}));
  AcDbObjectPointer<AcDbBlockTableRecord> space(back->currentSpaceId(), AcDb::kForRead);
  AcDbBlockReference* reference = nullptr;
  std::vector<AcDbObjectId> ids = space->entityIds();
  for (const AcDbObjectId& id : ids) {
    AcDbObjectPointer<AcDbBlockReference> r(id, AcDb::kForRead);
    // Opening one of the two plain lines as a block reference fails, which is how the loop finds
    // its way to the insert.
    if (r.openStatus() != Acad::eOk) continue;
    EXPECT_EQ(r->position(), AcGePoint3d(10, 20, 0));
    AcDbObjectPointer<AcDbBlockTableRecord> block(r->blockTableRecord(), AcDb::kForRead);
    ASSERT_EQ(block.openStatus(), Acad::eOk);
    EXPECT_STREQ(block->getName(), L"*T1");
    std::map<std::wstring, int> pieces;
    AcDbExtents extents;
    for (const AcDbObjectId& piece : block->entityIds()) {
      AcDbObjectPointer<AcDbEntity> e(piece, AcDb::kForRead);
      pieces[e->isA()->name()] += 1;
      AcDbExtents one;
      e->getGeomExtents(one);
      extents.addExt(one);
    }
    // A 2 by 2 grid has three horizontal and three vertical rules, each drawn in two cell-long
    // pieces: 6 + 6 = 12 lines. The text is the one filled cell.
    EXPECT_EQ(pieces, (std::map<std::wstring, int>{{L"AcDbLine", 12}, {L"AcDbMText", 1}}));
    // The grid starts at the block's origin and grows down and right.
    EXPECT_NEAR(extents.minPoint().x, 0.0, 1e-9);
    // The extents include the cell text too, so it also has to stay below the top edge and right
    // of the left one.
    EXPECT_NEAR(extents.maxPoint().y, 0.0, 1e-9);
    // Kept only to show that an insert was found. The object is closed when r goes out of scope,
    // so the pointer must not be followed after the loop.
    reference = r.object();
  }
  EXPECT_NE(reference, nullptr);
}

// Entities off the XY plane carry their normal through the file.
TEST_F(DxfTest, TiltedEntitiesKeepTheirPlane) {
  // A unit vector leaning 45 degrees from the z axis towards negative y, so a normal that is
  // dropped or replaced by the default moves the geometry visibly.
  AcGeVector3d tilted = AcGeVector3d(0, -1, 1).normal();
  // Arcs, circles and ellipses have no branch of their own in Describe. Their sampled points are
  // what reveals a lost plane.
  Add(new AcDbArc(AcGePoint3d(1, 2, 3), tilted, 2.0, 0.5, 2.0));
  Add(new AcDbCircle(AcGePoint3d(-1, 0, 4), AcGeVector3d::kXAxis, 1.5));
  Add(new AcDbEllipse(AcGePoint3d(0, 0, 1), tilted, AcGeVector3d(1, 0, 0), 0.5, 0.25, 3.0));
  AcDbPolyline* polyline = MakePolyline({{0, 0, 0.5}, {3, 0, 0}, {3, 2, 0}}, true);
  polyline->setNormal(tilted);
  // Elevation is measured along the normal, not along world z: 1.25 here shifts the polyline by
  // about (0, -0.88, 0.88). Both values have to survive for it to stay in place.
  polyline->setElevation(1.25);
  Add(polyline);
  auto* text = new AcDbText(AcGePoint3d(2, 2, 2), L"tilted", AcDbObjectId::kNull, 0.5, 0.3);
  text->setNormal(tilted);
  Add(text);
  AcDbObjectId block = AddBlock(L"Mark", AcGePoint3d(0.5, 0, 0));
  // The second argument puts the line into the block instead of the drawing's current space.
  Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), block);
  auto* reference = new AcDbBlockReference(AcGePoint3d(4, 5, 6), block);
  reference->setNormal(tilted);
  reference->setRotation(0.7);
  // The negative y factor mirrors the block. The signature holds the factors and the rotation
  // separately, so a mirror that came back as some other mix of signs and angle would fail.
  reference->setScaleFactors(AcGeScale3d(2.0, -1.0, 1.0));
  Add(reference);
  std::vector<Signature> before = DescribeDrawing(Db());
  std::wstring saved = w32sim::FromUtf8(ScratchDir() + "/tilted.dxf");
  arxsim::DrawingError error;
  ASSERT_TRUE(arxsim::WriteDxf(Db(), saved, error)) << w32sim::ToUtf8(error.Text());
  std::unique_ptr<AcDbDatabase> back(arxsim::ReadDxf(saved, error));
  ASSERT_TRUE(back) << w32sim::ToUtf8(error.Text());
  ExpectSameDrawing(before, DescribeDrawing(back.get()));
}

// A number that is not finite is never written: the save fails and the file
// that was there stays as it was.
TEST_F(DxfTest, SavingANonFiniteNumberFailsAndKeepsTheOldFile) {
  std::string path = ScratchDir() + "/kept.dxf";
  // The temporary stream closes at the end of the statement, so the old contents are on disk
  // before the save is tried.
  std::ofstream(path, std::ios::binary) << "old contents";
  Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(std::nan(""), 1, 0)));
  arxsim::DrawingError error;
  EXPECT_FALSE(arxsim::WriteDxf(Db(), w32sim::FromUtf8(path), error));
  EXPECT_NE(w32sim::ToUtf8(error.Text()).find("not finite"), std::string::npos) << w32sim::ToUtf8(error.Text());
  // The error alone is not enough: a writer that had opened the target first and then failed would
  // leave it cut short or empty.
  EXPECT_EQ(Slurp(path), "old contents");
}

// A bad file names itself and the line, and leaves the open drawing alone.
TEST_F(DxfTest, BadFilesAreRefusedWithTheirLine) {
  const std::string good = Slurp(testpaths::SourceDir() + "/samples/plan.dxf");
  ASSERT_FALSE(good.empty());
  // Gives the line, counted from 1, on which the needle starts, by counting the newlines before
  // it. A needle that begins with a newline starts on the line before its text, so "\nSPLINE\n"
  // needs + 1 to reach the word itself. The needle must occur in the sample.
  auto lineOf = [&](const std::string& needle) {
    size_t at = good.find(needle);
    return 1 + static_cast<int>(std::count(good.begin(), good.begin() + static_cast<long>(at), '\n'));
  };
  // Damages a copy of the sample at the first match, the same place lineOf reports for the same
  // text. If the sample no longer holds the text, replace throws std::out_of_range, so an edit
  // cannot silently do nothing.
  auto replaceFirst = [&](const std::string& what, const std::string& with) {
    std::string s = good;
    s.replace(s.find(what), what.size(), with);
    return s;
  };
  struct Case {
    std::string name;
    std::string content;
    // A positive number is the exact line expected. -1 stands for the last line of the content, -2
    // for the one before it, and -3 accepts any line above 0.
    int line;
    // Only a part of the message, looked for anywhere in it.
    std::string message;
  } cases[] = {
      {"empty", "", 1, "the file is empty"},
      {"truncated", good.substr(0, good.size() / 2), -1, "truncated"},
      {"group code that is no number", replaceFirst("\n  0\nEOF", "\nzero\nEOF"), -2, "expected a group code"},
      {"value that is no number", replaceFirst(" 40\n1.0\n", " 40\none\n"), lineOf(" 40\n1.0\n") + 1,
       "\"one\" is not a number"},
      {"not a number coordinate", replaceFirst(" 10\n6.0\n", " 10\nnan\n"), lineOf(" 10\n6.0\n") + 1,
       "is not a finite number"},
      {"infinite coordinate", replaceFirst(" 10\n6.0\n", " 10\n1e999\n"), lineOf(" 10\n6.0\n") + 1,
       "is not a finite number"},
      {"section not closed", replaceFirst("  0\nENDSEC\n  0\nEOF", "  0\nEOF"), -1, "is not closed"},
      {"spline that does not fit", replaceFirst("AcDbSpline\n 70\n8\n 71\n3\n", "AcDbSpline\n 70\n8\n 71\n5\n"),
       lineOf("\nSPLINE\n") + 1, "do not fit together"},
      {"spline with a knot more than it claims", replaceFirst(" 73\n4\n", " 73\n4\n 40\n2\n"),
       lineOf("\nSPLINE\n") + 23, "the SPLINE claims 8 knots (group code 72) but holds 9"},
      {"undefined block", replaceFirst("\nTABLE4\n 10\n3.0", "\nNOSUCH\n 10\n3.0"), -3, "block \"NOSUCH\" is not defined"},
  };
  // A marker in the open drawing. Its id stays valid only as long as that drawing is not replaced,
  // which is checked after each refused file.
  AcDbObjectId keep = Add(new AcDbPoint(AcGePoint3d(1, 1, 1)));
  for (Case& c : cases) {
    std::string path = ScratchDir() + "/bad.dxf";
    std::ofstream(path, std::ios::binary) << c.content;
    // Counts a last line even when no newline ends it: "a\nb" has one newline but two lines. The
    // truncated case needs this, since its cut can fall in the middle of a line.
    int lines = static_cast<int>(std::count(c.content.begin(), c.content.end(), '\n')) +
                (!c.content.empty() && c.content.back() != '\n' ? 1 : 0);
    int expectedLine = c.line == -1 ? lines : c.line == -2 ? lines - 1 : c.line;
    arxsim::DrawingError error;
    EXPECT_FALSE(arxsim::LoadDrawing(w32sim::FromUtf8(path), error)) << c.name;
    if (c.line != -3) {
      EXPECT_EQ(error.line, expectedLine) << c.name << ": " << w32sim::ToUtf8(error.Text());
    } else {
      EXPECT_GT(error.line, 0) << c.name;
    }
    EXPECT_NE(w32sim::ToUtf8(error.message).find(c.message), std::string::npos)
        << c.name << ": " << w32sim::ToUtf8(error.Text());
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with the path and a colon.
    EXPECT_EQ(w32sim::ToUtf8(error.Text()).rfind(path + ":", 0), 0u) << c.name;
    EXPECT_TRUE(keep.isValid()) << c.name << ": the open drawing was replaced";
  }
  arxsim::DrawingError missing;
  EXPECT_FALSE(arxsim::LoadDrawing(L"/no/such/plan.dxf", missing));
  // A file that cannot be opened has no line to blame, so the text goes straight from the path to
  // the message.
  EXPECT_EQ(missing.Text(), L"/no/such/plan.dxf: cannot open the drawing");
}

using testsupport::HostRun;

TEST_F(DxfTest, CadhostOpensTheDrawingAndSavesOnlyWhereTold) {
  std::string copy = ScratchDir() + "/plan-copy.dxf";
  std::string saved = ScratchDir() + "/plan-saved.dxf";
  // Removes a file left by an earlier run, which could otherwise pass for the one saved now.
  std::remove(saved.c_str());
  // The host works on a copy, so even a wrong save could not change the sample in the source tree.
  std::ofstream(copy, std::ios::binary) << Slurp(testpaths::SourceDir() + "/samples/plan.dxf");
  const std::string original = Slurp(copy);
  // The first command saves to a named file. The bare :save must answer with its usage line and
  // not fall back to the opened file.
  HostRun run = testsupport::RunCadhost(copy, ":save " + saved + "\n:save\nQUIT\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Saved " + saved + "."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("usage: :save FILE.dxf"), std::string::npos) << run.out;
  // Proves that neither command wrote to the drawing that was opened.
  EXPECT_EQ(Slurp(copy), original);
  arxsim::DrawingError error;
  std::unique_ptr<AcDbDatabase> back(arxsim::ReadDxf(w32sim::FromUtf8(saved), error));
  ASSERT_TRUE(back) << w32sim::ToUtf8(error.Text());
  EXPECT_EQ(CountByClass(back.get())[L"AcDbLine"], 9);

  std::string bad = ScratchDir() + "/broken.dxf";
  // The first 200 bytes end long before the drawing is complete.
  std::ofstream(bad, std::ios::binary) << original.substr(0, 200);
  HostRun refused = testsupport::RunCadhost(bad, "QUIT\n");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find(bad + ":"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("the file ends"), std::string::npos) << refused.err;
  // The refusal has to come before the host announces that it has started, not partway through a
  // session.
  EXPECT_EQ(refused.out.find("started"), std::string::npos);
}

}  // namespace

// Lists whichever space is current, in the order its entities are stored, so tests can take ids[0]
// for the first entity of a file. If the space does not open the list is empty, and the callers'
// size checks fail.
std::vector<AcDbObjectId> ModelSpaceIds() {
  AcDbBlockTableRecord* space = nullptr;
  std::vector<AcDbObjectId> ids;
  if (acdbOpenObject(space, DbTest::Db()->currentSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
  ids = space->entityIds();
  space->close();
  return ids;
}

// Other programs often write a spline by its fit points only; reading makes
// the cubic through them, and a save keeps the fit points.
TEST_F(DxfTest, ASplineGivenByFitPointsOnlyPassesThroughThemAndKeepsThemWhenSaved) {
  const std::vector<AcGePoint3d> fits = {AcGePoint3d(0, 0, 0), AcGePoint3d(2, 3, 0), AcGePoint3d(5, 3.5, 0),
                                         AcGePoint3d(9, 0, 0), AcGePoint3d(12, 1, 0)};
  struct Case {
    const char* name;
    std::string tangents;  // group codes 12/22/32 and 13/23/33, or none
    // A zero vector means the case gives no tangents, and the direction check is skipped.
    AcGeVector3d start;
  } cases[] = {
      {"without tangents", "", AcGeVector3d()},
      {"with tangents", " 12\n0.0\n 22\n1.0\n 32\n0.0\n 13\n1.0\n 23\n0.0\n 33\n0.0\n", AcGeVector3d(0, 1, 0)},
  };
  for (const Case& c : cases) {
    std::ostringstream dxf;
    // The header claims 0 knots (72) and 0 control points (73) but five fit points (74), so the
    // reader has to work out the curve by itself.
    dxf << "  0\nSECTION\n  2\nENTITIES\n  0\nSPLINE\n  8\n0\n 70\n8\n 71\n3\n 72\n0\n 73\n0\n 74\n"
        << fits.size() << "\n" << c.tangents;
    for (const AcGePoint3d& p : fits) dxf << " 11\n" << p.x << "\n 21\n" << p.y << "\n 31\n" << p.z << "\n";
    dxf << "  0\nENDSEC\n  0\nEOF\n";
    const std::string path = ScratchDir() + "/fit.dxf";
    std::ofstream(path, std::ios::binary) << dxf.str();
    arxsim::DrawingError error;
    ASSERT_TRUE(arxsim::LoadDrawing(w32sim::FromUtf8(path), error)) << c.name << ": " << w32sim::ToUtf8(error.Text());
    std::vector<AcDbObjectId> ids = ModelSpaceIds();
    ASSERT_EQ(ids.size(), 1u) << c.name;
    // Declared outside the inner scope because the control points are needed again after the save,
    // when the first spline is gone.
    AcGePoint3dArray controls;
    {
      // The inner scope closes this spline before the drawing is written and then replaced.
      AcDbObjectPointer<AcDbSpline> spline(ids[0], AcDb::kForRead);
      ASSERT_EQ(spline.openStatus(), Acad::eOk) << c.name;
      int degree = 0;
      Adesk::Boolean rational, closed, periodic;
      AcGeDoubleArray knots, weights;
      double a, b;
      ASSERT_EQ(spline->getNurbsData(degree, rational, closed, periodic, controls, knots, weights, a, b), Acad::eOk);
      EXPECT_EQ(degree, 3) << c.name;
      // Five fit points make four cubic spans, and those need 4 + 3 = 7 control points, two more
      // than there are fit points.
      EXPECT_EQ(controls.length(), static_cast<int>(fits.size()) + 2) << c.name;
      // Every fit point lies on the curve.
      for (const AcGePoint3d& p : fits) {
        AcGePoint3d closest;
        ASSERT_EQ(spline->getClosestPointTo(p, closest), Acad::eOk);
        EXPECT_LT(closest.distanceTo(p), 1e-9) << c.name;
      }
      if (!c.start.isZeroLength()) {
        AcGeVector3d d;
        double start;
        spline->getStartParam(start);
        spline->getFirstDeriv(start, d);
        // Only the direction is compared, since the length of the derivative depends on how the
        // curve is parametrised.
        EXPECT_TRUE(d.isCodirectionalTo(c.start)) << c.name;
      }
    }
    const std::string saved = ScratchDir() + "/fit-saved.dxf";
    ASSERT_TRUE(arxsim::WriteDxf(Db(), w32sim::FromUtf8(saved), error)) << w32sim::ToUtf8(error.Text());
    ASSERT_TRUE(arxsim::LoadDrawing(w32sim::FromUtf8(saved), error)) << w32sim::ToUtf8(error.Text());
    // Loading the saved file replaced the working drawing, so the earlier ids no longer apply and
    // are fetched again.
    ids = ModelSpaceIds();
    ASSERT_EQ(ids.size(), 1u);
    AcDbObjectPointer<AcDbSpline> again(ids[0], AcDb::kForRead);
    ASSERT_EQ(again.openStatus(), Acad::eOk);
    AcGePoint3dArray keptFits;
    int fitDegree;
    double fitTol;
    Adesk::Boolean hasTangents;
    AcGeVector3d start, end;
    ASSERT_EQ(again->getFitData(keptFits, fitDegree, fitTol, hasTangents, start, end), Acad::eOk);
    ASSERT_EQ(keptFits.length(), static_cast<int>(fits.size())) << c.name;
    for (int i = 0; i < keptFits.length(); ++i) EXPECT_TRUE(keptFits[i].isEqualTo(fits[i])) << c.name;
    ASSERT_EQ(again->numControlPoints(), controls.length());
    for (int i = 0; i < controls.length(); ++i) {
      AcGePoint3d p;
      again->getControlPointAt(i, p);
      // The curve has to stay the same too: refitting it with other end conditions would keep the
      // fit points but move these.
      EXPECT_LT(p.distanceTo(controls[i]), 1e-9) << c.name;
    }
  }
}

// A drawing's texts and names in any script: saved in the code page that
// holds them (what it lacks as \U+XXXX), read back as they were.
TEST_F(DxfTest, TextsAndNamesInAnyScriptReadBackAsTheyWere) {
  struct Case {
    const wchar_t* text;
    const char* codePage;
    // True when the chosen code page lacks at least one character of the text. One is enough: 1251
    // holds the Cyrillic letters of its case but not the superscript two.
    bool escaped;
  } cases[] = {
      {L"Küche Nr. 2", "ANSI_1252", false},  {L"Комната 1", "ANSI_1251", false},
      {L"Łódź", "ANSI_1250", false},          {L"Γραφείο", "ANSI_1253", false},
      {L"Площадь м²", "ANSI_1251", true},     {L"会议室", "ANSI_1252", true},
      {L"Plan \U0001F600", "ANSI_1252", true},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty drawing, because a layer or text left from another script
    // could change the code page chosen for the file.
    arxsim::ResetWorkingDatabase();
    AcDbObjectId layer = AddLayer(c.text);
    auto* text = new AcDbText(AcGePoint3d(1, 1, 0), c.text, AcDbObjectId::kNull, 0.5, 0.0);
    text->setLayer(layer);
    Add(text);
    auto* mtext = new AcDbMText;
    mtext->setContents(c.text);
    Add(mtext);
    const std::string saved = ScratchDir() + "/script.dxf";
    arxsim::DrawingError error;
    ASSERT_TRUE(arxsim::WriteDxf(Db(), w32sim::FromUtf8(saved), error)) << w32sim::ToUtf8(error.Text());
    const std::string bytes = Slurp(saved);
    EXPECT_NE(bytes.find(std::string("$DWGCODEPAGE\n  3\n") + c.codePage + "\n"), std::string::npos)
        << w32sim::ToUtf8(c.text);
    // Checks both directions: a text that fits its code page must be written without any escape,
    // and one that does not fit must have at least one.
    EXPECT_EQ(bytes.find("\\U+") != std::string::npos, c.escaped) << w32sim::ToUtf8(c.text);
    std::unique_ptr<AcDbDatabase> back(arxsim::ReadDxf(w32sim::FromUtf8(saved), error));
    ASSERT_TRUE(back) << w32sim::ToUtf8(error.Text());
    std::vector<Signature> read = DescribeDrawing(back.get());
    ASSERT_EQ(read.size(), 2u);
    // The text was added first, so it is read[0]. Its key covers the layer name and the contents
    // together, and colour 256 is ByLayer, the default.
    EXPECT_EQ(read[0].key, std::wstring(L"*Model_Space: AcDbText on ") + c.text + L" colour 256 \"" + c.text + L"\"");
    EXPECT_NE(read[1].key.find(std::wstring(L"\"") + c.text + L"\""), std::wstring::npos) << w32sim::ToUtf8(read[1].key);
  }
}

// Old-style polylines read and save with every vertex and flag: a spline
// fitted one runs through its fitted vertices (flag 8), not through the
// control points of its frame (flag 16); a curve-fitted one keeps its
// tangents (flag 2, group 50); widths and the line type flag (128) stay.
TEST_F(DxfTest, OldStylePolylinesKeepEveryVertexAndFlag) {
  // Extra groups, such as a width or a tangent, go between the coordinates and the flags, each
  // written as a code line and a value line.
  auto vertex = [](double x, double y, int flags, const std::string& more = std::string()) {
    std::ostringstream out;
    out << "  0\nVERTEX\n  8\n0\n 10\n" << x << "\n 20\n" << y << "\n 30\n0.0\n" << more << " 70\n" << flags << "\n";
    return out.str();
  };
  // The first polyline's flags of 133 are 128 + 4 + 1: line type generation, spline fitted and
  // closed, and 75 = 6 makes it cubic. Its 40 and 41 are default widths for vertices that name
  // none. The second has flag 2, curve fitted.
  const std::string drawing =
      "  0\nSECTION\n  2\nENTITIES\n"
      "  0\nPOLYLINE\n  8\n0\n 66\n1\n 10\n0\n 20\n0\n 30\n2.5\n 70\n133\n 75\n6\n 40\n0.5\n 41\n0.25\n" +
      vertex(0, 0, 16) + vertex(10, 0, 16) + vertex(10, 10, 16) + vertex(0, 10, 16) + vertex(1, 1, 8, " 40\n0.3\n") +
      vertex(9, 1, 8) + vertex(5, 9, 8) + "  0\nSEQEND\n  8\n0\n" +
      "  0\nPOLYLINE\n  8\n0\n 66\n1\n 10\n0\n 20\n0\n 30\n0\n 70\n2\n" + vertex(20, 0, 2, " 50\n90.0\n") +
      vertex(24, 2, 1, " 42\n0.5\n") + vertex(28, 0, 0) + "  0\nSEQEND\n  8\n0\n" +
      "  0\nENDSEC\n  0\nEOF\n";
  const std::string path = ScratchDir() + "/old.dxf";
  testsupport::WriteFile(path, drawing);
  // The same checks run on the drawing as read and again after a save, so a value lost by the
  // writer fails under "saved" while "read" passes. An ASSERT here ends only the lambda.
  auto check = [&](AcDbDatabase* db, const char* what) {
    AcDbObjectPointer<AcDbBlockTableRecord> space(db->currentSpaceId(), AcDb::kForRead);
    std::vector<AcDbObjectId> ids = space->entityIds();
    ASSERT_EQ(ids.size(), 2u) << what;
    AcDbObjectPointer<AcDb2dPolyline> spline(ids[0], AcDb::kForRead), fitted(ids[1], AcDb::kForRead);
    ASSERT_EQ(spline.openStatus(), Acad::eOk) << what;
    EXPECT_EQ(spline->polyType(), AcDb::k2dCubicSplinePoly) << what;
    EXPECT_TRUE(spline->isClosed() && spline->isLinetypeGenerationOn()) << what;
    EXPECT_EQ(spline->elevation(), 2.5) << what;
    EXPECT_EQ(spline->defaultStartWidth(), 0.5) << what;
    EXPECT_EQ(spline->defaultEndWidth(), 0.25) << what;
    // Four frame vertices and three fitted ones: all are kept, although the curve uses only the
    // fitted ones.
    ASSERT_EQ(spline->numVertices(), 7) << what;
    EXPECT_EQ(spline->vertices()[0].flags, 16) << what;
    EXPECT_EQ(spline->vertices()[4].flags, 8) << what;
    EXPECT_EQ(spline->vertices()[4].startWidth, 0.3) << what;
    // This vertex names no width. -1 records that, which keeps it distinct from a real width of 0.
    EXPECT_EQ(spline->vertices()[5].startWidth, -1.0) << what;
    AcGePoint3d start;
    spline->getStartPoint(start);
    // The first fitted vertex is the start, not the frame's corner at (0, 0), and z is the
    // polyline's elevation.
    EXPECT_EQ(start, AcGePoint3d(1, 1, 2.5)) << what;
    double area = 0.0;
    spline->getArea(area);
    // The fitted vertices (1, 1), (9, 1) and (5, 9) give 32. Running along the frame instead would
    // give its 10 by 10 square, 100.
    EXPECT_NEAR(area, 0.5 * 8 * 8, 1e-9) << what;  // the triangle of the fitted vertices
    ASSERT_EQ(fitted.openStatus(), Acad::eOk) << what;
    EXPECT_EQ(fitted->polyType(), AcDb::k2dFitCurvePoly) << what;
    ASSERT_EQ(fitted->numVertices(), 3) << what;
    EXPECT_EQ(fitted->vertices()[0].flags, 2) << what;
    EXPECT_NEAR(fitted->vertices()[0].tangent, kPi / 2, 1e-12) << what;
    EXPECT_EQ(fitted->vertices()[1].flags, 1) << what;
    EXPECT_EQ(fitted->vertices()[1].bulge, 0.5) << what;
  };
  arxsim::DrawingError error;
  std::unique_ptr<AcDbDatabase> read(arxsim::ReadDxf(w32sim::FromUtf8(path), error));
  ASSERT_TRUE(read) << w32sim::ToUtf8(error.Text());
  check(read.get(), "read");
  const std::string saved = ScratchDir() + "/old-saved.dxf";
  ASSERT_TRUE(arxsim::WriteDxf(read.get(), w32sim::FromUtf8(saved), error)) << w32sim::ToUtf8(error.Text());
  std::unique_ptr<AcDbDatabase> back(arxsim::ReadDxf(w32sim::FromUtf8(saved), error));
  ASSERT_TRUE(back) << w32sim::ToUtf8(error.Text());
  check(back.get(), "saved");
}

// Groups save and read back with their names, descriptions, flags and
// members, wherever the members are; a member that was erased is left out.
TEST_F(DxfTest, GroupsSaveAndReadBackWithTheirMembers) {
  AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  AcDbObjectId circle = Add(new AcDbCircle(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, 1.0));
  AcDbObjectId gone = Add(new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0)));
  // A member in paper space, to show that a group can reach outside model space.
  AcDbObjectId paper = Add(new AcDbPoint(AcGePoint3d(2, 2, 0)), testsupport::PaperSpaceId());
  AcDbDictionary* groups = nullptr;
  ASSERT_EQ(Db()->getGroupDictionary(groups, AcDb::kForWrite), Acad::eOk);
  auto* named = new AcDbGroup(L"walls and a column", false);
  AcDbObjectId id;
  // The group gets its place in the dictionary before members are appended to it.
  groups->setAt(L"Walls/Column", named, id);
  named->append(line);
  named->append(circle);
  named->append(gone);
  named->close();
  auto* anonymous = new AcDbGroup;
  // The name "*" asks for a generated one, which reads back as *A1.
  groups->setAt(L"*", anonymous, id);
  anonymous->setAnonymous();
  anonymous->append(paper);
  anonymous->close();
  groups->close();
  {
    // Erased after the groups are closed and before the save, so the group still lists three
    // members while only two may reach the file.
    AcDbObjectPointer<AcDbEntity> erased(gone, AcDb::kForWrite);
    erased->erase();
  }
  const std::string saved = ScratchDir() + "/groups.dxf";
  arxsim::DrawingError error;
  ASSERT_TRUE(arxsim::WriteDxf(Db(), w32sim::FromUtf8(saved), error)) << w32sim::ToUtf8(error.Text());
  ASSERT_TRUE(arxsim::LoadDrawing(w32sim::FromUtf8(saved), error)) << w32sim::ToUtf8(error.Text());
  ASSERT_EQ(Db()->getGroupDictionary(groups, AcDb::kForRead), Acad::eOk);
  // The ids from before belong to the replaced drawing, so members are compared by class name and
  // order.
  std::map<std::wstring, std::vector<std::wstring>> members;
  std::map<std::wstring, std::wstring> descriptions;
  AcDbDictionaryIterator* it = groups->newIterator();
  for (; !it->done(); it->next()) {
    AcDbObjectPointer<AcDbGroup> group(it->objectId(), AcDb::kForRead);
    ASSERT_EQ(group.openStatus(), Acad::eOk);
    // The flags are added to the description as words, so a single map comparison checks names,
    // descriptions and flags together.
    descriptions[it->name()] = std::wstring(group->description()) + (group->isSelectable() ? L"" : L" (not selectable)") +
                               (group->isAnonymous() ? L" (anonymous)" : L"");
    AcDbObjectIdArray ids;
    group->allEntityIds(ids);
    for (const AcDbObjectId& member : ids) {
      AcDbObjectPointer<AcDbEntity> entity(member, AcDb::kForRead);
      members[it->name()].push_back(entity->isA()->name());
    }
  }
  // The caller owns the iterator that newIterator returns.
  delete it;
  groups->close();
  EXPECT_EQ(descriptions, (std::map<std::wstring, std::wstring>{{L"Walls/Column", L"walls and a column (not selectable)"},
                                                                {L"*A1", L" (anonymous)"}}));
  EXPECT_EQ(members, (std::map<std::wstring, std::vector<std::wstring>>{{L"Walls/Column", {L"AcDbLine", L"AcDbCircle"}},
                                                                        {L"*A1", {L"AcDbPoint"}}}));
}

// Inserts keep their scale factors as written: a z factor, a mirror as a
// negative x factor, and a factor of 0, which shows nothing of the block.
TEST_F(DxfTest, InsertsKeepTheirScalesAsWritten) {
  // The angle is in degrees, as group 50 expects, and x only spreads the inserts apart.
  auto insert = [](double x, double sx, double sy, double sz, double angle) {
    std::ostringstream out;
    out << "  0\nINSERT\n  8\n0\n  2\nBox\n 10\n" << x << "\n 20\n0\n 30\n0\n 41\n" << sx << "\n 42\n" << sy
        << "\n 43\n" << sz << "\n 50\n" << angle << "\n";
    return out.str();
  };
  const std::string drawing =
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nBox\n 70\n0\n 10\n0\n 20\n0\n 30\n0\n"
      "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n  0\nENDBLK\n  8\n0\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n" +
      insert(0, 1, 1, 2, 0) + insert(10, -0.8, 0.8, 1, 30) + insert(20, 0, 1, 1, 30) + insert(30, 0, 0, 0, 0) +
      "  0\nENDSEC\n  0\nEOF\n";
  const std::string path = ScratchDir() + "/inserts.dxf";
  testsupport::WriteFile(path, drawing);
  // Scale factors and angle of each insert, in the order the file lists them. The checks go by
  // index, so this table and the calls above must stay in step.
  const std::vector<std::array<double, 4>> written = {{1, 1, 2, 0}, {-0.8, 0.8, 1, 30}, {0, 1, 1, 30}, {0, 0, 0, 0}};
  for (const char* pass : {"read", "saved"}) {
    arxsim::DrawingError error;
    ASSERT_TRUE(arxsim::LoadDrawing(w32sim::FromUtf8(path), error)) << w32sim::ToUtf8(error.Text());
    std::vector<AcDbObjectId> ids = ModelSpaceIds();
    ASSERT_EQ(ids.size(), written.size()) << pass;
    for (size_t i = 0; i < ids.size(); ++i) {
      AcDbObjectPointer<AcDbBlockReference> reference(ids[i], AcDb::kForRead);
      const AcGeScale3d s = reference->scaleFactors();
      // Compared exactly, without a tolerance, so -0.8 has to survive the decimal text unchanged.
      EXPECT_EQ(std::vector<double>({s.sx, s.sy, s.sz}), std::vector<double>(written[i].begin(), written[i].begin() + 3))
          << pass << " " << i;
      EXPECT_NEAR(reference->rotation(), written[i][3] * kPi / 180.0, 1e-12) << pass << " " << i;
      Pieces pieces;
      EXPECT_EQ(reference->explode(pieces.items), Acad::eOk);
      // The block holds one line, so an insert yields one piece, or none if any factor is 0. The
      // third insert, with 0, 1, 1, has a product of 0 and yields none; the mirrored one, with a
      // product of -0.64, still yields its line.
      EXPECT_EQ(pieces.count(), s.sx * s.sy * s.sz == 0.0 ? 0 : 1) << pass << " " << i;
    }
    const std::string saved = ScratchDir() + "/inserts-saved.dxf";
    ASSERT_TRUE(arxsim::WriteDxf(Db(), w32sim::FromUtf8(saved), error)) << w32sim::ToUtf8(error.Text());
    // Puts the saved drawing in place of the hand-written one, so the second pass loads what
    // WriteDxf produced and repeats the same checks on it.
    testsupport::WriteFile(path, Slurp(saved));
  }
}
