// Transient graphics and the view picture.
#include <cairo.h>

#include <fstream>
#include <memory>
#include <vector>

#include "TestPaths.h"
#include "ed_fixture.h"

namespace {

// Pixels are packed as 0xRRGGBB, so each helper shifts its channel down and masks off the rest:
// 0xFF8000 gives red 255, green 128, blue 0.
uint32_t Red(uint32_t c) { return (c >> 16) & 0xFF; }
uint32_t Green(uint32_t c) { return (c >> 8) & 0xFF; }
uint32_t Blue(uint32_t c) { return c & 0xFF; }

// The picture is 800 x 500 of a view 50 high around the origin: 10 pixels
// a unit, the origin at (400, 250).
class ViewTest : public EdTest {
 protected:
  // Each call renders anew, so a test can compare pictures taken before and after a change. An
  // image held in a variable does not follow later edits.
  static arxsim::ViewImage Picture() { return arxsim::RenderView(800, 500); }
  static int Px(double x) { return static_cast<int>(400 + 10 * x); }
  // Image rows count downwards, hence the minus sign: Py(10) is row 150 and Py(-10) is row 350.
  static int Py(double y) { return static_cast<int>(250 - 10 * y); }

  // The corners run counterclockwise from the lower left one at (x0, y0). The hatch belongs to no
  // database, so the caller owns it and deletes it once it is no longer shown.
  static AcDbHatch* Square(double x0, double y0, double size, Adesk::UInt16 colorIndex, double alpha = 1.0) {
    auto* hatch = new AcDbHatch;
    hatch->setPattern(AcDbHatch::kPreDefined, L"SOLID");
    AcGePoint2dArray v;
    v.append(AcGePoint2d(x0, y0));
    v.append(AcGePoint2d(x0 + size, y0));
    v.append(AcGePoint2d(x0 + size, y0 + size));
    v.append(AcGePoint2d(x0, y0 + size));
    // Left empty, as no side of the square is an arc.
    AcGeDoubleArray bulges;
    hatch->appendLoop(AcDbHatch::kExternal, v, bulges);
    hatch->setColorIndex(colorIndex);
    hatch->setTransparency(AcCmTransparency(alpha));
    return hatch;
  }

  // A new block definition holding the entities; `self` references to the
  // block itself (at those positions) are added after them.
  static AcDbObjectId NewBlock(const wchar_t* name, std::initializer_list<AcDbEntity*> entities,
                               std::initializer_list<AcGePoint3d> self = {}) {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(Db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* block = new AcDbBlockTableRecord;
    block->setName(name);
    AcDbObjectId blockId;
    // Adding the record gives it its id. This has to come before the loop over `self`, whose
    // references need the id of the block they are put into.
    EXPECT_EQ(table->add(blockId, block), Acad::eOk);
    for (AcDbEntity* entity : entities) {
      block->appendAcDbEntity(entity);
      // Appending hands the entity to the database but leaves it open. It is closed here and never
      // deleted by the test.
      entity->close();
    }
    for (const AcGePoint3d& at : self) {
      auto* reference = new AcDbBlockReference(at, blockId);
      block->appendAcDbEntity(reference);
      reference->close();
    }
    block->close();
    table->close();
    return blockId;
  }

  // In these tests a transient for viewport 2 appears in the picture and one for viewport 3 does
  // not. An empty list puts it in the picture as well.
  static AcArray<int> Viewports(std::initializer_list<int> numbers) {
    AcArray<int> a;
    for (int n : numbers) a.append(n);
    return a;
  }
};

TEST_F(ViewTest, EntitiesAreDrawnInTheirColoursOverTheDarkBackground) {
  AcDbObjectId blue = AddLayer(L"Blue");
  {
    AcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(acdbOpenObject(layer, blue, AcDb::kForWrite), Acad::eOk);
    AcCmColor c;
    c.setColorIndex(5);
    layer->setColor(c);
    // Closed before a picture is made, since ObjectARX does not open for reading an object that is
    // still open for writing.
    layer->close();
  }
  AcDbObjectId off = AddLayer(L"Off", true), frozen = AddLayer(L"Frozen", false, true);
  auto* red = new AcDbLine(AcGePoint3d(-20, 10, 0), AcGePoint3d(20, 10, 0));
  red->setColorIndex(1);
  Add(red);
  AddLine(-20, 5, 20, 5, blue);  // by layer: blue
  // This line and the next one have a bright colour of their own, so a renderer that ignored the
  // layer's state would leave a visible mark on the background.
  auto* hidden = new AcDbLine(AcGePoint3d(-20, 0, 0), AcGePoint3d(20, 0, 0));
  hidden->setColorIndex(2);
  Add(hidden, off);
  auto* cold = new AcDbLine(AcGePoint3d(-20, -2, 0), AcGePoint3d(20, -2, 0));
  cold->setColorIndex(2);
  Add(cold, frozen);
  auto* wide = new AcDbPolyline;
  wide->addVertexAt(0, AcGePoint2d(-20, -8));
  wide->addVertexAt(1, AcGePoint2d(20, -8));
  wide->setConstantWidth(2.0);
  wide->setColorIndex(3);
  Add(wide);
  auto* text = new AcDbText(AcGePoint3d(25, -15, 0), L"ROOM", AcDbObjectId::kNull, 3.0);
  text->setColorIndex(7);
  Add(text);

  arxsim::ViewImage image = Picture();
  EXPECT_EQ(image.At(Px(0), Py(10)) & 0xFFFFFF, 0xFF0000u);
  // The background has a blue value of only 0x30 (48), so a value above 200 shows that the line
  // was drawn, and in the layer's colour.
  uint32_t byLayer = image.At(Px(0), Py(5));
  EXPECT_GT(Blue(byLayer), 200u);
  EXPECT_LT(Red(byLayer), 60u);
  EXPECT_EQ(image.At(Px(0), Py(0)), arxsim::kViewBackground);   // layer off
  EXPECT_EQ(image.At(Px(0), Py(-2)), arxsim::kViewBackground);  // layer frozen
  // The wide polyline covers a unit on either side of its line.
  EXPECT_GT(Green(image.At(Px(0), Py(-8.8))), 200u);
  // With width 2 around y = -8 the band fills rows 320 to 340. Row 338 above lies inside it, row
  // 344 here just below it.
  EXPECT_EQ(image.At(Px(0), Py(-9.4)), arxsim::kViewBackground);
  // The text fills part of its box (4 characters of 0.6 x 3 by 3).
  int lit = 0;
  // The box runs over columns 650 to 721 and rows 370 to 399, 2160 pixels in all. Only a good 200
  // of them must be lit, so the test does not depend on the exact glyph shapes.
  for (int y = Py(-12); y < Py(-15); ++y)
    for (int x = Px(25); x < Px(32.2); ++x) lit += image.At(x, y) != arxsim::kViewBackground;
  EXPECT_GT(lit, 200);
  // Column 730 lies past the end of the box at 25 + 7.2 = 32.2 units, so text drawn too wide would
  // be caught here.
  EXPECT_EQ(image.At(Px(33), Py(-13)), arxsim::kViewBackground);
}

TEST_F(ViewTest, BlocksGiveByBlockTheirReferencesColour) {
  auto* inner = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0));
  inner->setColorIndex(0);  // by block
  AcDbObjectId blockId = NewBlock(L"MARK", {inner});
  auto* ref = new AcDbBlockReference(AcGePoint3d(-10, -10, 0), blockId);
  ref->setColorIndex(6);
  Add(ref);
  arxsim::ViewImage image = Picture();
  // The reference moves the line to x -10..-6 at y = -10, and the sample is its midpoint.
  uint32_t c = image.At(Px(-8), Py(-10));
  EXPECT_GT(Red(c), 200u);  // magenta
  EXPECT_GT(Blue(c), 200u);
  EXPECT_LT(Green(c), 60u);
}

// A block that inserts itself (twice) is drawn once along each path: the
// picture is made at once and shows the block's own line, not the copies
// its inner references would make.
TEST_F(ViewTest, ABlockThatInsertsItselfIsDrawnOnce) {
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0));
  line->setColorIndex(2);
  // Inserted at y = -10, the inner references would put copies of the line at y = -5 and y = 0,
  // the two places checked below. The drawing has to stop at a block it is already inside, or the
  // recursion would not end.
  AcDbObjectId blockId = NewBlock(L"LOOP", {line}, {AcGePoint3d(0, 5, 0), AcGePoint3d(0, 10, 0)});
  Add(new AcDbBlockReference(AcGePoint3d(-10, -10, 0), blockId));
  arxsim::ViewImage image = Picture();
  EXPECT_NE(image.At(Px(-8), Py(-10)), arxsim::kViewBackground);
  EXPECT_EQ(image.At(Px(-8), Py(-5)), arxsim::kViewBackground);
  EXPECT_EQ(image.At(Px(-8), Py(0)), arxsim::kViewBackground);
}

TEST_F(ViewTest, TransientsAreShownInDrawingOrderAndRecorded) {
  AcGiTransientManager* tm = acgiGetTransientManager();
  AcDbHatch* under = Square(0, 0, 4, 1);
  AcDbHatch* later = Square(2, 0, 4, 3);
  AcDbPolyline* top = new AcDbPolyline;
  top->addVertexAt(0, AcGePoint2d(-1, 1));
  top->addVertexAt(1, AcGePoint2d(7, 1));
  top->setConstantWidth(0.6);
  top->setColorIndex(2);
  AcArray<int> vp = Viewports({2});

  // The three are added in the reverse of their drawing order, so a list kept merely in order of
  // arrival would fail the checks below.
  EXPECT_TRUE(tm->addTransient(top, kAcGiDirectTopmost, 0, vp));
  EXPECT_TRUE(tm->addTransient(later, kAcGiMain, 1, vp));
  EXPECT_TRUE(tm->addTransient(under, kAcGiMain, 0, vp));
  EXPECT_FALSE(tm->addTransient(under, kAcGiMain, 0, vp));  // shown already: once
  EXPECT_FALSE(tm->addTransient(nullptr, kAcGiMain, 0, vp));
  auto shown = arxsim::ShownTransients();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].drawable, under);  // main, sub-mode 0
  EXPECT_EQ(shown[1].drawable, later);  // main, sub-mode 1
  EXPECT_EQ(shown[2].drawable, top);    // topmost
  EXPECT_EQ(shown[2].className, L"AcDbPolyline");
  EXPECT_EQ(shown[2].viewports, std::vector<int>{2});

  arxsim::ViewImage image = Picture();
  // The red square spans x 0..4 and the green one x 2..6, so x = 1 is red alone and x = 3 is in
  // both. The polyline covers y 0.7..1.3, which takes in y = 1 but not y = 3.
  EXPECT_EQ(image.At(Px(1), Py(3)), 0xFF0000u);  // only the red one
  EXPECT_EQ(image.At(Px(3), Py(3)), 0x00FF00u);  // green drawn after red
  EXPECT_EQ(image.At(Px(3), Py(1)), 0xFFFF00u);  // the topmost polyline over both

  // Changes show only after an update.
  under->setColorIndex(5);
  // The view draws what it took from the entity when it was added or last updated, so the new
  // colour alone leaves the picture as it was.
  EXPECT_EQ(Picture().At(Px(1), Py(3)), 0xFF0000u);
  tm->updateTransient(under, vp);
  EXPECT_EQ(Picture().At(Px(1), Py(3)), 0x0000FFu);

  EXPECT_TRUE(tm->eraseTransient(later, vp));
  EXPECT_FALSE(tm->eraseTransient(later, vp));
  // At x = 5 only the green square was shown, so its erasure brings back the background.
  EXPECT_EQ(Picture().At(Px(5), Py(3)), arxsim::kViewBackground);
  delete later;  // the picture keeps nothing of an erased transient

  // Refused calls are logged too, with a false result. The whole list is compared, so the log must
  // be empty when the test starts.
  std::vector<std::pair<arxsim::TransientEvent::Kind, bool>> kinds;
  for (const auto& e : arxsim::TransientLog()) kinds.emplace_back(e.kind, e.result);
  using E = arxsim::TransientEvent;
  EXPECT_EQ(kinds, (std::vector<std::pair<E::Kind, bool>>{{E::kAdd, true},
                                                          {E::kAdd, true},
                                                          {E::kAdd, true},
                                                          {E::kAdd, false},
                                                          {E::kAdd, false},
                                                          {E::kUpdate, true},
                                                          {E::kErase, true},
                                                          {E::kErase, false}}));
  // Entry 1 is the second call, the one that added the green square with sub-mode 1.
  EXPECT_EQ(arxsim::TransientLog()[1].mode, kAcGiMain);
  EXPECT_EQ(arxsim::TransientLog()[1].subMode, 1);

  // Only the red square still has this mode and sub-mode, so the polyline remains and is erased by
  // its pointer. Both must be out of the view before they are deleted.
  EXPECT_TRUE(tm->eraseTransients(kAcGiMain, 0, vp));
  EXPECT_EQ(arxsim::ShownTransients().size(), 1u);
  tm->eraseTransient(top, vp);
  delete under;
  delete top;
}

// Erases from the front and the middle, re-adds and erases by mode leave the
// others in their drawing order, and every one still found by its pointer.
TEST_F(ViewTest, TransientsKeepTheirOrderThroughErasesAndReAdds) {
  AcGiTransientManager* tm = acgiGetTransientManager();
  // The lines are owned here, not by the manager, so all of them must be erased before this vector
  // goes out of scope.
  std::vector<std::unique_ptr<AcDbLine>> lines;
  for (int i = 0; i < 7; ++i) lines.emplace_back(new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0)));
  auto at = [&lines](int i) { return lines[static_cast<size_t>(i)].get(); };
  AcArray<int> vp = Viewports({});
  const int modes[7] = {kAcGiMain, kAcGiDirectTopmost, kAcGiMain, kAcGiSprite, kAcGiMain, kAcGiSprite, kAcGiMain};
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(tm->addTransient(at(i), static_cast<AcGiTransientDrawingMode>(modes[i]), 0, vp));
  // Turns the shown transients back into indices of `lines` by comparing pointers, so the expected
  // orders can be written as plain numbers.
  auto order = [&at]() {
    std::vector<int> out;
    for (const auto& shown : arxsim::ShownTransients())
      for (int i = 0; i < 7; ++i)
        if (shown.drawable == at(i)) out.push_back(i);
    return out;
  };
  // Main comes first, then sprite, then topmost. Within a mode the order of adding holds: 0, 2, 4,
  // 6, then 3, 5, then 1.
  EXPECT_EQ(order(), (std::vector<int>{0, 2, 4, 6, 3, 5, 1}));
  EXPECT_TRUE(tm->eraseTransient(at(0), vp));  // the first one added
  EXPECT_TRUE(tm->eraseTransient(at(4), vp));  // one in the middle
  EXPECT_EQ(order(), (std::vector<int>{2, 6, 3, 5, 1}));
  EXPECT_TRUE(tm->addTransient(at(0), kAcGiMain, 0, vp));  // back, now the last one of its mode
  // A refused add must not move the line either: 6 keeps its place ahead of 0.
  EXPECT_FALSE(tm->addTransient(at(6), kAcGiMain, 0, vp));
  EXPECT_EQ(order(), (std::vector<int>{2, 6, 0, 3, 5, 1}));
  EXPECT_TRUE(tm->eraseTransients(kAcGiSprite, 0, vp));
  EXPECT_EQ(order(), (std::vector<int>{2, 6, 0, 1}));
  EXPECT_FALSE(tm->eraseTransient(at(3), vp));
  arxsim::ClearTransientLog();
  tm->updateTransient(at(6), vp);
  tm->updateTransient(at(5), vp);
  ASSERT_EQ(arxsim::TransientLog().size(), 2u);
  EXPECT_TRUE(arxsim::TransientLog()[0].result);
  EXPECT_FALSE(arxsim::TransientLog()[1].result);
  // Erased in an order that is neither that of drawing nor that of adding, to test the lookup by
  // pointer once more.
  for (int i : {6, 1, 2, 0}) EXPECT_TRUE(tm->eraseTransient(at(i), vp)) << i;
  EXPECT_TRUE(arxsim::ShownTransients().empty());
}

TEST_F(ViewTest, TransparencyAndViewportsOfTransients) {
  AcGiTransientManager* tm = acgiGetTransientManager();
  AcDbHatch* half = Square(0, 0, 4, 7, 0.5);
  AcDbHatch* elsewhere = Square(-10, 0, 4, 7);
  AcDbHatch* everywhere = Square(-20, 0, 4, 7);
  tm->addTransient(half, kAcGiMain, 0, Viewports({2}));
  tm->addTransient(elsewhere, kAcGiMain, 0, Viewports({3}));
  tm->addTransient(everywhere, kAcGiMain, 0, Viewports({}));
  arxsim::ViewImage image = Picture();
  uint32_t c = image.At(Px(2), Py(2));
  // Red should be (33 + 255) / 2 = 144 and blue (48 + 255) / 2 = 151. The tolerance of 2 leaves
  // room for rounding in the blending.
  EXPECT_NEAR(static_cast<int>(Red(c)), (0x21 + 0xFF) / 2, 2);  // white at half alpha over the background
  EXPECT_NEAR(static_cast<int>(Blue(c)), (0x30 + 0xFF) / 2, 2);
  EXPECT_EQ(image.At(Px(-8), Py(2)), arxsim::kViewBackground);  // another viewport
  EXPECT_EQ(image.At(Px(-18), Py(2)), 0xFFFFFFu);
  for (AcDbHatch* h : {half, elsewhere, everywhere}) {
    tm->eraseTransient(h, Viewports({}));
    delete h;
  }
}

TEST_F(ViewTest, SamplePlanIsVisibleAndATransientChangesItsPixels) {
  arxsim::DrawingError error;
  ASSERT_TRUE(arxsim::LoadDrawing(w32sim::FromUtf8(testpaths::SourceDir() + "/samples/plan.dxf"), error))
      << Narrow(error.Text());
  arxsim::ResetEditor();  // the view on the new drawing's extents
  arxsim::ViewImage plan = arxsim::RenderView(800, 500);
  size_t drawn = 0;
  for (uint32_t p : plan.pixels) drawn += p != arxsim::kViewBackground;
  // Of 400000 pixels, more than 1 percent but less than half must differ from the background:
  // neither an empty picture nor a flooded one passes.
  EXPECT_GT(drawn, 4000u);
  EXPECT_LT(drawn, plan.pixels.size() / 2);

  // A highlight where the plan has nothing yet (its top right corner).
  double x, y;
  arxsim::PixelOf(AcGePoint3d(0, 0, 0), 800, 500, x, y);
  int empty = 0;
  AcGePoint3d spot;
  // Tries points half a unit apart, starting at the origin, and takes the first whose pixel is
  // background. `empty` ends both loops.
  for (double wx = 0; wx < 40 && !empty; wx += 0.5)
    for (double wy = 0; wy < 40 && !empty; wy += 0.5) {
      arxsim::PixelOf(AcGePoint3d(wx, wy, 0), 800, 500, x, y);
      // The bounds are tested first, so At is asked only for pixels inside the picture.
      if (x > 0 && y > 0 && x < 800 && y < 500 && plan.At(static_cast<int>(x), static_cast<int>(y)) == arxsim::kViewBackground) {
        spot.set(wx, wy, 0);
        empty = 1;
      }
    }
  ASSERT_TRUE(empty);
  // The square is centred on the spot, so the pixel read back lies well inside it and not on an
  // edge.
  AcDbHatch* mark = Square(spot.x - 0.2, spot.y - 0.2, 0.4, 1);
  AcArray<int> vp = Viewports({2});
  acgiGetTransientManager()->addTransient(mark, kAcGiMain, 0, vp);
  arxsim::ViewImage marked = arxsim::RenderView(800, 500);
  arxsim::PixelOf(spot, 800, 500, x, y);
  EXPECT_EQ(marked.At(static_cast<int>(x), static_cast<int>(y)), 0xFF0000u);
  acgiGetTransientManager()->eraseTransient(mark, vp);
  delete mark;
  // Every pixel is compared, so an erased transient must leave no trace, not even at its edges.
  EXPECT_EQ(arxsim::RenderView(800, 500).pixels, plan.pixels);
}

TEST_F(ViewTest, PictureFilesAreWrittenOrRefused) {
  AddLine(-10, 0, 10, 0);
  const std::string path = testpaths::BinaryDir() + "/tests/ed_view.png";
  std::wstring error;
  ASSERT_TRUE(arxsim::SaveViewPicture(w32sim::FromUtf8(path), 320, 200, error)) << Narrow(error);
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  // Cairo returns a surface object even when reading fails, so the status, not the pointer, tells
  // whether the file is a readable PNG.
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 320);
  EXPECT_EQ(cairo_image_surface_get_height(png), 200);
  cairo_surface_destroy(png);
  // The folder does not exist, so saving must fail, and the message must name the path.
  EXPECT_FALSE(arxsim::SaveViewPicture(L"/no/such/folder/view.png", 0, 0, error));
  EXPECT_NE(error.find(L"/no/such/folder/view.png"), std::wstring::npos);
  // Without a size the picture has the document window's.
  EXPECT_EQ(arxsim::RenderView().width, 800);
  EXPECT_EQ(arxsim::RenderView().height, 500);
}

}  // namespace
