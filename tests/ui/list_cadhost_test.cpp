// The list control end to end: cadhost loads the list probe module, a script
// sorts by a header click, selects with clicks, drags a column divider and a
// rubber band with the pointer verbs, turns the wheel, and saves a picture
// after each step; each picture differs from the one before where the step
// changed the list, and nowhere else. Alt+F4 in the list closes its window.
#include <gtest/gtest.h>

#include <win32/windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PngFile.h"
#include "Scratch.h"
#include "TestPaths.h"

namespace {

using testsupport::Png;
Png Load(const std::string& path) { return testsupport::LoadPng(path); }

// Pixels that differ between two pictures within a rectangle.
int Differences(const Png& a, const Png& b, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0, rows = 0, row = 0, header = 0;
};

// Where the probe says its list's client area lies in its pictures.
bool ReadGeometry(const std::string& out, Geometry* g) {
  size_t at = out.find("list probe: client ");
  return at != std::string::npos &&
         std::sscanf(out.c_str() + at, "list probe: client %d,%d %dx%d, %d rows of %d, header %d", &g->x, &g->y,
                     &g->width, &g->height, &g->rows, &g->row, &g->header) == 7;
}

}  // namespace

TEST(ListEndToEnd, PointerVerbsSortSizeBandAndScrollAndThePicturesChangeWhereTheyShould) {
  const std::string dir = testsupport::ScratchDir();
  auto shot = [&](const std::string& name) { return ":shot \"List probe\" " + dir + "/" + name + ".png\n"; };
  // The list: Name 0..80, Count 80..160, Note 160..250 (client coordinates);
  // a 19-pixel header, then rows of 19.
  std::string script = "LISTPROBE\n" + shot("start") +
                       ":click \"List probe\" 1248 120 10\n" +          // sort by Count
                       ":click \"List probe\" 1248 120 50\n" +          // select row 1
                       ":click \"List probe\" 1248 120 92 shift\n" +    // ... to row 3
                       shot("sorted") +
                       ":drag \"List probe\" 1248 80 10 130 10\n" +     // Name 50 pixels wider
                       shot("sized") +
                       ":hover \"List probe\" 1248 150 142\n" +
                       ":press \"List probe\" 1248 150 142\n" +         // a band from row 6 ...
                       ":drag-to \"List probe\" 1248 160 180\n" +
                       ":drag-to \"List probe\" 1248 170 218\n" +       // ... to row 10
                       ":release\n" + shot("band") +
                       ":wheel \"List probe\" 1248 -2\n" +              // six rows down
                       shot("wheel") +
                       ":key alt+f4\n" + shot("closed") +                // the list has the focus
                       "QUIT\n";
  testsupport::HostRun run =
      testsupport::RunCadhost("--module " + testpaths::Lib("liblist_probe.so"), script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  Geometry g;
  ASSERT_TRUE(ReadGeometry(run.out, &g)) << run.out;
  EXPECT_EQ(g.rows, 30);
  // What the list told its window: the selection, the releases; the band
  // and the wheel tell nothing but the band's first row.
  for (const char* told : {"list: -1501 row 1 column 1", "list: -1501 row 3 column 0", "list: -1501 row 6 column 1"})
    EXPECT_NE(run.out.find(told), std::string::npos) << told << "\n" << run.out;
  EXPECT_EQ(run.out.find("list: -1502 row 10"), std::string::npos) << run.out;
  // Alt+F4 in the list closed its window.
  EXPECT_NE(run.out.find("there is no window \"List probe\""), std::string::npos) << run.out;

  Png start = Load(dir + "/start.png"), sorted = Load(dir + "/sorted.png"), sized = Load(dir + "/sized.png"),
      band = Load(dir + "/band.png"), wheel = Load(dir + "/wheel.png");
  for (const Png* p : {&start, &sorted, &sized, &band, &wheel}) ASSERT_GT(p->width, 0);
  int left = g.x, right = g.x + g.width, headerBottom = g.y + g.header, bottom = g.y + g.height;
  auto rowTop = [&](int row) { return headerBottom + row * g.row; };

  // Sorting and selecting changed the header and the rows.
  EXPECT_GT(Differences(start, sorted, left, g.y, right, headerBottom), 0);
  EXPECT_GT(Differences(start, sorted, left, headerBottom, right, bottom), 0);
  // Widening Name left its first 75 pixels alone and moved what lies right;
  // the columns no longer fit, so a horizontal bar took the bottom.
  bottom -= GetSystemMetrics(SM_CYHSCROLL);
  EXPECT_EQ(Differences(sorted, sized, left, g.y, left + 75, bottom), 0);
  EXPECT_GT(Differences(sorted, sized, left + 80, g.y, left + 130, headerBottom), 0);
  EXPECT_GT(Differences(sorted, sized, left + 80, headerBottom, right, bottom), 0);
  // The band selected rows 6 to 10 and took the older selection: rows 1 to
  // 3 and 6 to 10 changed, rows 4 and 5, 11 on and the header did not.
  EXPECT_EQ(Differences(sized, band, left, g.y, right, headerBottom), 0);
  EXPECT_GT(Differences(sized, band, left, rowTop(1), right, rowTop(4)), 0);
  EXPECT_EQ(Differences(sized, band, left, rowTop(4), right, rowTop(6)), 0);
  EXPECT_GT(Differences(sized, band, left, rowTop(6), right, rowTop(11)), 0);
  EXPECT_EQ(Differences(sized, band, left, rowTop(11), right, bottom), 0);
  // Two notches down: the rows moved up by six, pixel for pixel.
  for (int y = headerBottom; y + 6 * g.row < bottom; ++y)
    for (int x = left; x < right; ++x) ASSERT_EQ(wheel.At(x, y), band.At(x, y + 6 * g.row)) << x << "," << y;
  EXPECT_EQ(Differences(band, wheel, left, g.y, right, headerBottom), 0);
}

// :close clicks a window's close box: the probe's window closes as with the
// mouse on its caption; a window that is not there is told.
TEST(ListEndToEnd, CloseClicksTheCloseBox) {
  const std::string dir = testsupport::ScratchDir();
  testsupport::HostRun run = testsupport::RunCadhost(
      "--module " + testpaths::Lib("liblist_probe.so"),
      "LISTPROBE\n:close \"List probe\"\n:shot \"List probe\" " + dir + "/closed.png\n:close nowhere\nQUIT\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("list probe: client"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("there is no window \"List probe\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("there is no window \"nowhere\""), std::string::npos) << run.out;
}

// Moving columns by dragging header items: a press, moves and a release as
// separate lines with a picture while the button is held, then a whole drag
// in one line. The model's rows keep their data and their column order
// while the list shows the columns in the new order.
TEST(ListEndToEnd, HeaderItemsDraggedWithThePointerMoveTheirColumnsAndTheArrowsShowMidDrag) {
  const std::string dir = testsupport::ScratchDir();
  auto shot = [&](const std::string& name) { return ":shot \"List probe\" " + dir + "/" + name + ".png\n"; };
  // The list: Name 0..80, Count 80..160, Note 160..250 (client coordinates).
  std::string script = "LISTPROBE\nLISTPROBEDUMP\n" + shot("start") +
                       ":press \"List probe\" 1248 40 10\n" +    // Name ...
                       ":drag-to \"List probe\" 1248 48 10\n" +  // ... dragged ...
                       ":drag-to \"List probe\" 1248 130 10\n" + // ... over Count's right half
                       shot("mid") + ":release\n" + shot("after") + "LISTPROBEDUMP\n" +
                       ":drag \"List probe\" 1248 200 10 10 10\n" +  // Note before Count
                       shot("last") + "LISTPROBEDUMP\nQUIT\n";
  testsupport::HostRun run = testsupport::RunCadhost("--module " + testpaths::Lib("liblist_probe.so"), script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  Geometry g;
  ASSERT_TRUE(ReadGeometry(run.out, &g)) << run.out;

  // Three dumps: the columns as shown, and the rows unchanged each time.
  const char* shown[] = {"list columns: Name | Count | Note", "list columns: Count | Name | Note",
                         "list columns: Note | Count | Name"};
  size_t from = 0;
  for (const char* columns : shown) {
    from = run.out.find(columns, from);
    ASSERT_NE(from, std::string::npos) << columns << "\n" << run.out;
    size_t rows = run.out.find("list row 0: Area_1,0,outer wall\nlist row 1: Area_2,37,hall\nlist row 2: Area_3,74,kitchen",
                               from);
    EXPECT_EQ(rows, run.out.find('\n', from) + 1) << run.out;
  }

  Png start = Load(dir + "/start.png"), mid = Load(dir + "/mid.png"), after = Load(dir + "/after.png"),
      last = Load(dir + "/last.png");
  for (const Png* p : {&start, &mid, &after, &last}) ASSERT_GT(p->width, 0);
  ASSERT_EQ(mid.width, start.width);  // the arrows lie inside the window here
  auto red = [](const Png& p, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(p.height, bottom); ++y)
      for (int x = std::max(0, left); x < std::min(p.width, right); ++x) n += p.At(x, y) == 0xFF0000;
    return n;
  };
  // Mid-drag: red arrows above and below the header at the boundary after
  // Count (x 160), nowhere else; none before or after the drag.
  int boundary = g.x + 160, headerBottom = g.y + g.header;
  EXPECT_GT(red(mid, boundary - 7, g.y - 10, boundary + 6, g.y), 15);
  EXPECT_GT(red(mid, boundary - 7, headerBottom, boundary + 6, headerBottom + 10), 15);
  EXPECT_EQ(red(mid, 0, 0, mid.width, mid.height),
            red(mid, boundary - 7, g.y - 10, boundary + 6, g.y) +
                red(mid, boundary - 7, headerBottom, boundary + 6, headerBottom + 10));
  for (const Png* p : {&start, &after, &last}) EXPECT_EQ(red(*p, 0, 0, p->width, p->height), 0);
  // After the drop Count's cells stand where Name's stood, pixel for pixel
  // (their text one pixel further in, as the first column's is).
  for (int y = headerBottom; y < g.y + g.height; ++y)
    for (int x = g.x + 8; x < g.x + 70; ++x) ASSERT_EQ(after.At(x, y), start.At(x + 79, y)) << x << "," << y;
}

namespace {

// The first shift within [from, to] by which the cells of the block
// [left, right) x [top, bottom) of `after` stand in `before`, or -1000.
int ShiftOfBlock(const Png& before, const Png& after, int left, int top, int right, int bottom, int from, int to) {
  for (int d = from; d <= to; ++d) {
    if (left + d < 0 || right + d > before.width) continue;
    bool same = true;
    for (int y = top; y < bottom && same; ++y)
      for (int x = left; x < right && same; ++x) same = after.At(x, y) == before.At(x + d, y);
    if (same) return d;
  }
  return -1000;
}

}  // namespace

// The results dialog's "Area" header item dragged before "Index" in the
// stage of a run on two rectangles: red arrows at the list's left edge while
// the button is held; afterwards Area's cells stand first and Index's second,
// and the CSV export keeps its data order.
TEST(ListEndToEnd, TheResultsDialogsAreaColumnDraggedBeforeIndex) {
  const std::string dir = testsupport::ScratchDir("cadhost");
  testsupport::WriteFile(dir + "/two.dxf",
                         testsupport::Slurp(testpaths::SourceDir() + "/tests/ui/data/two_rectangles.dxf"));
  auto shot = [&](const std::string& name) { return ":shot 208 " + dir + "/" + name + ".png\n"; };
  // Columns: Index 0..70, Area 70..155, Perimeter 155..240 (list client x).
  const std::string script = "MRVT\nW -1,-1 15,6\n\n5,2\n12,2\n" + shot("start") +
                             ":press 208 1248 110 10\n:drag-to 208 1248 100 10\n:drag-to 208 1248 10 10\n" +
                             shot("mid") + ":release\n" + shot("after") + ":menu 208 1350\nlist.csv\n:close 208\n";
  const testsupport::HostRun run = testsupport::RunCadhost("two.dxf", script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(testsupport::Slurp(dir + "/list.csv"), "Area_1,50,30\r\nArea_2,20,18\r\nTOTAL:,70,48");

  const Png start = Load(dir + "/start.png"), mid = Load(dir + "/mid.png"), after = Load(dir + "/after.png");
  ASSERT_GT(start.width, 0);
  ASSERT_EQ(after.width, start.width);
  ASSERT_EQ(after.height, start.height);
  auto red = [](const Png& p) {
    int n = 0;
    for (uint32_t pixel : p.pixels) n += pixel == 0xFF0000;
    return n;
  };
  EXPECT_GT(red(mid), 30);  // an arrow above and one below the header
  EXPECT_EQ(red(start), 0);
  EXPECT_EQ(red(after), 0);
  // The rows' cells (the band of the two rows under the header): Area's
  // "50"/"20" now in the first column's place, Index's "Area_1"/"Area_2"
  // in the second's, Perimeter's where they were.
  const int top = 64, bottom = 104;
  EXPECT_NE(Differences(start, after, 0, top, start.width, bottom), 0);
  EXPECT_NE(ShiftOfBlock(start, after, 12, top, 60, bottom, 55, 85), -1000);
  EXPECT_NE(ShiftOfBlock(start, after, 95, top, 150, bottom, -95, -70), -1000);
  EXPECT_EQ(ShiftOfBlock(start, after, 185, top, 240, bottom, 0, 0), 0);
  // Before the drag neither block is found at those shifts: they hold text.
  EXPECT_EQ(ShiftOfBlock(start, start, 12, top, 60, bottom, 55, 85), -1000);
  EXPECT_EQ(ShiftOfBlock(start, start, 95, top, 150, bottom, -95, -70), -1000);
}

namespace {

// The widths, top to bottom, of the rows of a picture that hold the sort
// arrow's grey (rows without it left out).
std::vector<int> ArrowRows(const Png& p) {
  std::vector<int> rows;
  for (int y = 0; y < p.height; ++y) {
    int n = 0;
    for (int x = 0; x < p.width; ++x) n += p.At(x, y) == 0x6E6E6E;
    if (n) rows.push_back(n);
  }
  return rows;
}

}  // namespace

// The results dialog's header after one click on "Area" (ascending) and
// after a second (descending): the ascending arrow is the downward triangle
// (its base on top) and the descending one the upward triangle; before a
// click there is none.
TEST(ListEndToEnd, TheSortArrowPointsDownAscendingAndUpDescending) {
  const std::string dir = testsupport::ScratchDir("cadhost");
  testsupport::WriteFile(dir + "/two.dxf",
                         testsupport::Slurp(testpaths::SourceDir() + "/tests/ui/data/two_rectangles.dxf"));
  const std::string script = "MRVT\nW -1,-1 15,6\n\n5,2\n12,2\n:shot 208 unsorted.png\n:click 208 1248 110 10\n"
                             ":shot 208 once.png\n:click 208 1248 110 10\n:shot 208 twice.png\n:close 208\n";
  const testsupport::HostRun run = testsupport::RunCadhost("two.dxf", script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(ArrowRows(Load(dir + "/unsorted.png")).empty());
  EXPECT_EQ(ArrowRows(Load(dir + "/once.png")), (std::vector<int>{9, 7, 5, 3, 1}));
  EXPECT_EQ(ArrowRows(Load(dir + "/twice.png")), (std::vector<int>{1, 3, 5, 7, 9}));
}
