// Hostile and unusual drawings: each is refused with its line and a reason,
// or loads and saves whole; neither crashes, hangs nor takes all memory.
// The small drawings are in tests/platform/db/hostile; the big ones are
// made here.
#include <sys/stat.h>
#include <win32/standin.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Scratch.h"
#include "TestPaths.h"
#include "db_fixture.h"

namespace {

using HostileTest = DbTest;
using testsupport::ScratchDir;
using testsupport::Slurp;

std::string Fixture(const std::string& name) { return testpaths::SourceDir() + "/tests/platform/db/hostile/" + name; }

// One DXF group: the code on a line and the value on the next. The other builders are made of
// these, so a body must consist of whole groups.
std::string Group(int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; }
// Wraps a body in its section. The closing EOF group is not added here, as a drawing may join
// several sections.
std::string Section(const std::string& name, const std::string& body) {
  return Group(0, "SECTION") + Group(2, name) + body + Group(0, "ENDSEC");
}
std::string Line(double x1, double y1, double x2, double y2) {
  std::ostringstream out;
  out << Group(0, "LINE") << Group(8, "0") << Group(10, std::to_string(x1)) << Group(20, std::to_string(y1))
      << Group(11, std::to_string(x2)) << Group(21, std::to_string(y2));
  return out.str();
}
// Places the block at the origin without scale or turn, so what the block holds keeps its
// coordinates.
std::string Insert(const std::string& block) {
  return Group(0, "INSERT") + Group(8, "0") + Group(2, block) + Group(10, "0") + Group(20, "0");
}
// The base point is the origin, so it shifts nothing. The body goes between the header and ENDBLK
// and may hold inserts of other blocks.
std::string Block(const std::string& name, const std::string& body) {
  return Group(0, "BLOCK") + Group(8, "0") + Group(2, name) + Group(70, "0") + Group(10, "0") + Group(20, "0") +
         body + Group(0, "ENDBLK");
}

// Gives null when the drawing is refused, with the line and message in error. Otherwise the caller
// owns the database.
std::unique_ptr<AcDbDatabase> Read(const std::string& path, arxsim::DrawingError& error) {
  return arxsim::ReadDxf(w32sim::FromUtf8(path), error);
}

// Writes the text to the scratch folder and returns its path for Read. Cases that share a name
// reuse one file, so each is read before the next is written.
std::string Written(const std::string& name, const std::string& text) {
  std::string path = ScratchDir() + "/" + name;
  testsupport::WriteFile(path, text);
  return path;
}

// The entities of a database's model space, open for read (closed by the
// caller through Close).
std::vector<AcDbEntity*> Entities(AcDbDatabase* db) {
  AcDbBlockTableRecord* space = nullptr;
  EXPECT_EQ(acdbOpenObject(space, db->currentSpaceId(), AcDb::kForRead), Acad::eOk);
  std::vector<AcDbEntity*> out;
  // An entity that cannot be opened is left out, so the tests check the size of the list before
  // they index it.
  for (const AcDbObjectId& id : space->entityIds()) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) == Acad::eOk) out.push_back(e);
  }
  space->close();
  return out;
}
// Must run before the database is freed, as the pointers are to objects inside it. The fixture
// also fails a test that leaves an object open.
void Close(const std::vector<AcDbEntity*>& entities) {
  for (AcDbEntity* e : entities) e->close();
}

TEST_F(HostileTest, HostileDrawingsAreRefusedWithTheirLineAndReason) {
  struct Case {
    std::string file;
    // Compared exactly, so moving a line in a fixture file means changing the number here.
    int line;
    // Only has to occur in the reader's message, so a case may give just the part that matters, as
    // double_self_insert.dxf does without the path of blocks.
    std::string message;
  } cases[] = {
      {"self_insert.dxf", 36, "block \"A\" is inserted inside itself (\"A\" > \"A\")"},
      {"double_self_insert.dxf", 36, "block \"A\" is inserted inside itself"},
      {"mutual_insert.dxf", 66, "block \"A\" is inserted inside itself (\"A\" > \"B\" > \"A\")"},
      {"minsert_billions.dxf", 46, "the inserts of blocks make more than 1000000 entities"},
      {"lwpolyline_claims_2e9.dxf", 10, "the LWPOLYLINE claims 2000000000 vertices (group code 90) but holds 2"},
      {"lwpolyline_claims_5e8.dxf", 10, "the LWPOLYLINE claims 500000000 vertices (group code 90) but holds 2"},
      {"spline_knots_int_min.dxf", 14, "the SPLINE claims -2147483648 knots (group code 72) but holds 8"},
      {"spline_knots_million.dxf", 14, "the SPLINE claims 1000000 knots (group code 72) but holds 8"},
      {"stray_bad_arc.dxf", 6, "an arc's radius cannot be negative"},
      {"polyface_claims_3_vertices.dxf", 6,
       "the POLYLINE (a polyface mesh) claims 3 vertices and 1 faces (group codes 71 and 72) but holds 2 and 1"},
      {"mesh_claims_60000_vertices.dxf", 6,
       "the POLYLINE (a polygon mesh) claims 2 by 30000 vertices (group codes 71 and 72) but holds 2"},
      {"spline_without_points.dxf", 6, "a spline needs control points or fit points"},
      {"text_justification_65536.dxf", 6, "justification (group codes 72 and 73) is 65536 and 0"},
      {"text_vertical_justification_9.dxf", 6, "justification (group codes 72 and 73) is 0 and 9"},
  };
  // The error is new for each case, so a line or message from the one before cannot make a case
  // pass.
  for (const Case& c : cases) {
    arxsim::DrawingError error;
    EXPECT_FALSE(Read(Fixture(c.file), error)) << c.file;
    EXPECT_EQ(error.line, c.line) << c.file << ": " << w32sim::ToUtf8(error.Text());
    EXPECT_NE(w32sim::ToUtf8(error.message).find(c.message), std::string::npos)
        << c.file << ": " << w32sim::ToUtf8(error.Text());
  }
}

// Counts are held to what the object holds, and given once, before the
// entries they count.
TEST_F(HostileTest, ListCountsMustMatchTheirEntries) {
  // Builds a whole drawing around one polyline. The cases differ only in the groups they pass, so
  // what is refused is the count, its place or its value.
  auto polyline = [](const std::string& groups) {
    return Section("ENTITIES", Group(0, "LWPOLYLINE") + Group(8, "0") + groups) + Group(0, "EOF");
  };
  // Two vertices, (0,0) and (1,1), without their count. Each case puts group code 90 before them,
  // after them or nowhere.
  const std::string vertices = Group(10, "0") + Group(20, "0") + Group(10, "1") + Group(20, "1");
  struct Case {
    std::string name, text, message;
  } cases[] = {
      {"no count", polyline(vertices), "holds 2 vertices but does not give their number (group code 90)"},
      {"count after the entries", polyline(vertices + Group(90, "2")), "gives vertices before their number"},
      {"count twice", polyline(Group(90, "2") + Group(90, "2") + vertices), "gives group code 90 (the number of its vertices) twice"},
      {"negative count", polyline(Group(90, "-1") + vertices), "claims -1 vertices"},
      {"count beyond 64 bits", polyline(Group(90, "99999999999999999999") + vertices), "is not an integer"},
  };
  for (const Case& c : cases) {
    arxsim::DrawingError error;
    EXPECT_FALSE(Read(Written("count.dxf", c.text), error)) << c.name;
    EXPECT_NE(w32sim::ToUtf8(error.message).find(c.message), std::string::npos)
        << c.name << ": " << w32sim::ToUtf8(error.Text());
  }
  // The same polyline with a correct count in front must load. This shows that the refusals above
  // come from the count and not from the rest of the drawing.
  arxsim::DrawingError error;
  auto db = Read(Written("good.dxf", polyline(Group(90, "2") + vertices)), error);
  ASSERT_TRUE(db) << w32sim::ToUtf8(error.Text());
  std::vector<AcDbEntity*> entities = Entities(db.get());
  ASSERT_EQ(entities.size(), 1u);
  EXPECT_EQ(AcDbPolyline::cast(entities[0])->numVerts(), 2u);
  Close(entities);
}

// One more level than a walk through blocks goes is refused; a chain of
// twenty thousand blocks is refused as quickly.
TEST_F(HostileTest, BlocksNestAtMostAsDeepAsAWalkGoes) {
  // Makes B0 to B(depth - 1), each with a line at x equal to its number and an insert of the next
  // block, except the last. chain(3) nests B0, B1 and B2 and draws lines at x = 0, 1 and 2.
  auto chain = [](int depth) {
    std::string blocks;
    for (int i = 0; i < depth; ++i)
      blocks += Block("B" + std::to_string(i), Line(i, 0, i, 1) + (i + 1 < depth ? Insert("B" + std::to_string(i + 1)) : ""));
    return Section("BLOCKS", blocks) + Section("ENTITIES", Insert("B0")) + Group(0, "EOF");
  };
  arxsim::DrawingError error;
  auto deepest = Read(Written("deep32.dxf", chain(32)), error);
  ASSERT_TRUE(deepest) << w32sim::ToUtf8(error.Text());
  std::vector<AcDbEntity*> entities = Entities(deepest.get());
  AcDbExtents extents;
  ASSERT_EQ(entities[0]->getGeomExtents(extents), Acad::eOk);
  // The 32nd block is B31, whose line is at x = 31. A walk that stopped a level early would give
  // 30.
  EXPECT_EQ(extents.maxPoint().x, 31.0);  // every level is walked
  Close(entities);
  // 33 is the first depth past the limit. 20000 shows that the check itself copes with a chain far
  // longer than it accepts.
  for (int depth : {33, 20000}) {
    EXPECT_FALSE(Read(Written("deep.dxf", chain(depth)), error)) << depth;
    EXPECT_NE(w32sim::ToUtf8(error.message).find("blocks are nested more than 32 deep here"), std::string::npos)
        << w32sim::ToUtf8(error.Text());
    EXPECT_GT(error.line, 0);
  }
}

// Blocks the program itself makes cyclic (the reader refuses such files):
// walks enter a block once per path and stop at the nesting limit.
TEST_F(HostileTest, WalksThroughBlocksStopAtCyclesAndAtTheDepthLimit) {
  AcDbObjectId a = AddBlock(L"A");
  Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 1, 0)), a);
  // A holds two references to itself, so a walk that followed them without a check would not end.
  // The offsets differ in direction so that each shows up in its own coordinate of the extents.
  Add(new AcDbBlockReference(AcGePoint3d(5, 0, 0), a), a);
  Add(new AcDbBlockReference(AcGePoint3d(0, 7, 0), a), a);
  AcDbObjectId top = Add(new AcDbBlockReference(AcGePoint3d(0, 0, 0), a));
  std::vector<AcDbObjectId> chain;
  // The blocks are all made before they are filled, because each one refers to the next by its id.
  for (int i = 0; i < 40; ++i) chain.push_back(AddBlock((L"C" + std::to_wstring(i)).c_str()));
  for (int i = 0; i < 40; ++i) {
    Add(new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0)), chain[i]);
    if (i + 1 < 40) Add(new AcDbBlockReference(AcGePoint3d(0, 0, 0), chain[i + 1]), chain[i]);
  }
  AcDbObjectId deep = Add(new AcDbBlockReference(AcGePoint3d(0, 0, 0), chain[0]));

  AcDbEntity* reference = nullptr;
  ASSERT_EQ(acdbOpenObject(reference, top, AcDb::kForRead), Acad::eOk);
  AcDbExtents extents;
  EXPECT_EQ(reference->getGeomExtents(extents), Acad::eOk);
  // The line, and the line moved by each inner reference (which enters A a
  // second time on its path, and so adds only its position).
  EXPECT_EQ(extents.minPoint(), AcGePoint3d(0, 0, 0));
  // The line reaches (2,1), and the inner references add their positions (5,0) and (0,7). Had the
  // line been drawn again inside them, its end would have moved to (7,1) and (2,8), and the corner
  // would be (7,8).
  EXPECT_EQ(extents.maxPoint(), AcGePoint3d(5, 7, 0));
  Pieces pieces;
  EXPECT_EQ(reference->explode(pieces.items), Acad::eOk);
  // explode goes down one level only: the line and the two inner references, which are not opened
  // further.
  EXPECT_EQ(pieces.count(), 3);
  reference->close();

  ASSERT_EQ(acdbOpenObject(reference, deep, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(reference->getGeomExtents(extents), Acad::eOk);
  // The chain has 40 blocks, but the walk ends after 32 of them, C0 to C31. It still reports eOk,
  // so a chain that is too deep is cut short here and is not an error.
  EXPECT_EQ(extents.maxPoint().x, 31.0);
  reference->close();
}

TEST_F(HostileTest, UnusualDrawingsLoadAndSaveWhole) {
  arxsim::DrawingError error;
  auto big = Read(Fixture("large_coordinates.dxf"), error);
  ASSERT_TRUE(big) << w32sim::ToUtf8(error.Text());
  const std::string saved = ScratchDir() + "/large.dxf";
  ASSERT_TRUE(arxsim::WriteDxf(big.get(), w32sim::FromUtf8(saved), error)) << w32sim::ToUtf8(error.Text());
  // The number is written in scientific form on a line of its own, and not as some 300 digits.
  EXPECT_NE(Slurp(saved).find("\n1e+300\n"), std::string::npos);
  auto back = Read(saved, error);
  ASSERT_TRUE(back) << w32sim::ToUtf8(error.Text());
  std::vector<AcDbEntity*> lines = Entities(back.get());
  ASSERT_EQ(lines.size(), 2u);
  // Exact comparison is meant: a coordinate has to come back from the saved text as the same
  // double.
  EXPECT_EQ(AcDbLine::cast(lines[0])->startPoint().x, 1e300);
  // The x is the most negative finite double, so any rounding outwards on the way would overflow
  // to infinity.
  EXPECT_EQ(AcDbLine::cast(lines[1])->startPoint(), AcGePoint3d(-1.7976931348623157e308, 1e239, 0));
  // This value is below the smallest normal double, about 2.2e-308. It must not be turned into
  // zero or refused on the way.
  EXPECT_EQ(AcDbLine::cast(lines[1])->endPoint().x, 2.5e-310);
  Close(lines);

  // A layer colour of -2**31: a layer that is off.
  auto off = Read(Fixture("layer_colour_int_min.dxf"), error);
  ASSERT_TRUE(off) << w32sim::ToUtf8(error.Text());
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(off->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
  AcDbObjectId dim;
  ASSERT_EQ(layers->getAt(L"Dim", dim), Acad::eOk);
  layers->close();
  AcDbLayerTableRecord* layer = nullptr;
  ASSERT_EQ(acdbOpenObject(layer, dim, AcDb::kForRead), Acad::eOk);
  // A negative colour in a DXF layer means that it is off. This one has no positive counterpart in
  // 32 bits, so negating it to get the colour would overflow.
  EXPECT_TRUE(layer->isOff());
  layer->close();

  // A hatch arc edge that does not say its direction is counter-clockwise.
  auto hatched = Read(Fixture("hatch_arc_edge_without_direction.dxf"), error);
  ASSERT_TRUE(hatched) << w32sim::ToUtf8(error.Text());
  std::vector<AcDbEntity*> hatches = Entities(hatched.get());
  ASSERT_EQ(hatches.size(), 1u);
  AcDbHatch* hatch = AcDbHatch::cast(hatches[0]);
  ASSERT_EQ(hatch->numLoops(), 1);
  Adesk::Int32 type;
  AcGePoint2dArray vertices;
  AcGeDoubleArray bulges;
  hatch->getLoopAt(0, type, vertices, bulges);
  ASSERT_EQ(vertices.length(), 2);
  EXPECT_EQ(vertices[1], AcGePoint2d(2, 0));
  // The bulge at vertex 1 is for the segment back to vertex 0. A bulge of 1 is the tangent of a
  // quarter of 180 degrees, and its positive sign means counter-clockwise.
  EXPECT_NEAR(bulges[1], 1.0, 1e-12);  // a half circle, counter-clockwise
  Close(hatches);
}

// Entities outside the entities and blocks sections keep their own codes,
// and the ones after them theirs.
TEST_F(HostileTest, EntitiesInOtherSectionsKeepTheirOwnCodes) {
  arxsim::DrawingError error;
  auto db = Read(Fixture("stray_entities.dxf"), error);
  ASSERT_TRUE(db) << w32sim::ToUtf8(error.Text());
  std::vector<AcDbEntity*> entities = Entities(db.get());
  ASSERT_EQ(entities.size(), 3u);
  EXPECT_EQ(entities[0]->visibility(), AcDb::kInvisible);
  EXPECT_TRUE(entities[0]->transparency().isByAlpha());
  // The second entity has the defaults, which shows that the first one's invisibility and
  // transparency were not carried over to it.
  EXPECT_EQ(entities[1]->visibility(), AcDb::kVisible);
  EXPECT_FALSE(entities[1]->transparency().isByAlpha());
  EXPECT_EQ(entities[2]->visibility(), AcDb::kVisible);
  EXPECT_EQ(entities[2]->lineWeight(), AcDb::kLnWt050);
  Close(entities);
}

// Lines of any length: a text of 5000 characters, a layer name of 2000, a
// multiline text in chunks, a header variable of 3000.
TEST_F(HostileTest, LongTextsLoadAndSaveWhole) {
  const std::string text(5000, 't'), layer(2000, 'L'), style(3000, 's');
  // The halves use different letters, so chunks that were swapped, dropped or repeated change the
  // text.
  const std::string chunks = std::string(250, 'a') + std::string(250, 'b');
  // The MTEXT gives its content in two groups of code 3 and a last one of code 1, which the reader
  // must join in that order.
  const std::string drawing =
      Section("HEADER", Group(9, "$CLAYER") + Group(8, layer) + Group(9, "$TEXTSTYLE") + Group(7, style)) +
      Section("ENTITIES", Group(0, "TEXT") + Group(8, layer) + Group(10, "1") + Group(20, "2") + Group(40, "1") +
                              Group(1, text) + Group(0, "MTEXT") + Group(8, "0") + Group(10, "0") + Group(20, "0") +
                              Group(3, chunks.substr(0, 250)) + Group(3, chunks.substr(250)) + Group(1, "end")) +
      Group(0, "EOF");
  arxsim::DrawingError error;
  auto db = Read(Written("long.dxf", drawing), error);
  ASSERT_TRUE(db) << w32sim::ToUtf8(error.Text());
  const std::string saved = ScratchDir() + "/long-saved.dxf";
  ASSERT_TRUE(arxsim::WriteDxf(db.get(), w32sim::FromUtf8(saved), error)) << w32sim::ToUtf8(error.Text());
  // Runs the same checks on the drawing as loaded and on the copy read back from the save, so loss
  // on reading and loss on writing both show. The second database is released to the loop, which
  // deletes it below; the first stays with db.
  for (AcDbDatabase* d : {db.get(), Read(saved, error).release()}) {
    ASSERT_TRUE(d) << w32sim::ToUtf8(error.Text());
    std::vector<AcDbEntity*> entities = Entities(d);
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(w32sim::ToUtf8(AcDbText::cast(entities[0])->textStringConst()), text);
    ACHAR* name = entities[0]->layer();
    EXPECT_EQ(w32sim::ToUtf8(name), layer);
    // layer() returns a buffer that the caller must free, unlike the const text getters used
    // beside it.
    acutDelBuffer(name);
    EXPECT_EQ(w32sim::ToUtf8(AcDbMText::cast(entities[1])->contentsConst()), chunks + "end");
    Close(entities);
    AcDbLayerTableRecord* current = nullptr;
    ASSERT_EQ(acdbOpenObject(current, d->clayer(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(w32sim::ToUtf8(current->getName()), layer);
    current->close();
    if (d != db.get()) delete d;
  }
}

// A spline of 300 000 knots loads (in well under a second: see the
// reader's benchmark).
TEST_F(HostileTest, ASplineOfThreeHundredThousandKnotsLoads) {
  // A spline has as many knots as control points plus its degree plus one. With degree 3, 300000
  // knots need 299996 control points.
  const int controls = 300000 - 4;
  std::string body = Group(0, "SPLINE") + Group(8, "0") + Group(70, "8") + Group(71, "3") +
                     Group(72, std::to_string(controls + 4)) + Group(73, std::to_string(controls)) + Group(74, "0");
  // The clamp gives a knot vector that never falls: i = 0 to 3 all give 0, the values then rise by
  // 1, and the last four all give controls - 3. So the counts and the order are valid, and only
  // the size is unusual.
  for (int i = 0; i < controls + 4; ++i) body += Group(40, std::to_string(std::clamp(i - 3, 0, controls - 3)));
  for (int i = 0; i < controls; ++i) body += Group(10, std::to_string(i)) + Group(20, std::to_string(i % 7)) + Group(30, "0");
  arxsim::DrawingError error;
  auto db = Read(Written("knots.dxf", Section("ENTITIES", body) + Group(0, "EOF")), error);
  ASSERT_TRUE(db) << w32sim::ToUtf8(error.Text());
  std::vector<AcDbEntity*> entities = Entities(db.get());
  ASSERT_EQ(entities.size(), 1u);
  EXPECT_EQ(AcDbSpline::cast(entities[0])->numControlPoints(), controls);
  Close(entities);
}

// A failed save removes its temporary file and names what it could not
// write.
TEST_F(HostileTest, AFailedSaveLeavesNothingBehind) {
  // A folder of its own, so that finding it empty shows that neither the drawing nor a temporary
  // file was left.
  const std::string folder = ScratchDir("save");
  // The NaN is the x of the end point, which a DXF line gives under group code 11. The start point
  // is valid, so the save fails in the middle of an entity.
  Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(std::nan(""), 1, 0)));
  arxsim::DrawingError error;
  EXPECT_FALSE(arxsim::WriteDxf(Db(), w32sim::FromUtf8(folder + "/plan.dxf"), error));
  EXPECT_NE(w32sim::ToUtf8(error.message).find("(group code 11 of an AcDbLine)"), std::string::npos)
      << w32sim::ToUtf8(error.Text());
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // The explicit length keeps the NUL in the name; built from the literal alone, the string would
  // end after "/a". The drawing still holds the NaN line, so the message below also shows that the
  // name is reported ahead of the entity.
  EXPECT_FALSE(arxsim::WriteDxf(Db(), w32sim::FromUtf8(folder + std::string("/a\0b.dxf", 7)), error));
  EXPECT_EQ(error.message, L"a file name cannot hold a NUL character");
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// What cannot be a drawing is refused at once: a folder, a pipe, a device.
TEST_F(HostileTest, OnlyRegularFilesAreRead) {
  const std::string fifo = ScratchDir() + "/pipe.dxf";
  // Opening a pipe to read normally waits for a writer, and there is none here. The reader has to
  // look at the kind of file first, or the test would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path, message;
  } cases[] = {
      {ScratchDir(), "is a folder, not a drawing"},
      {fifo, "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
  };
  for (const Case& c : cases) {
    arxsim::DrawingError error;
    EXPECT_FALSE(Read(c.path, error)) << c.path;
    // The whole message is compared here and not just a part of it. /dev/zero has no end, so
    // reading it before the check would never finish.
    EXPECT_EQ(w32sim::ToUtf8(error.message), c.message) << c.path;
  }
}

}  // namespace
