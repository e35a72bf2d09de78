// The interactive stage end to end in cadhost: the command on a drawing,
// "Pick internal point:" answered by the script, the hover and the picks
// seen in pictures of the view, a merge between picks, the ways the stage
// ends, and the results dialog's column widths carried to the next run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PngFile.h"
#include "Scratch.h"
#include "TestPaths.h"

namespace {

struct Segment {
  double x0, y0, x1, y1;
};

// A drawing of lines, as a DXF file of its entities alone.
std::string Dxf(const std::vector<Segment>& segments) {
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  for (const Segment& s : segments)
    text += "0\nLINE\n8\n0\n10\n" + std::to_string(s.x0) + "\n20\n" + std::to_string(s.y0) + "\n30\n0\n11\n" +
            std::to_string(s.x1) + "\n21\n" + std::to_string(s.y1) + "\n31\n0\n";
  return text + "0\nENDSEC\n0\nEOF\n";
}

std::vector<Segment> Box(double x0, double y0, double x1, double y1) {
  return {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
}

// A (0,0)-(10,5) and B (10,0)-(14,5), written into the case's folder.
std::string TwoRectangles() {
  std::vector<Segment> lines = Box(0, 0, 10, 5);
  for (const Segment& s : Box(10, 0, 14, 5)) lines.push_back(s);
  const std::string path = testsupport::ScratchDir("cadhost") + "/two.dxf";
  testsupport::WriteFile(path, Dxf(lines));
  return path;
}

// The selection's red across the middle row of a view picture, and the
// drawing's span on that row (from its first to its last lit pixel): the
// share of the drawing that is selected.
double SelectedShare(const testsupport::Png& view) {
  const int y = view.height / 2;
  int red = 0, first = -1, last = -1;
  for (int x = 0; x < view.width; ++x) {
    const uint32_t p = view.At(x, y);
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    if (r > 200 && g < 80 && b < 80) ++red;
    if (p != 0x212830) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return first < 0 ? 0.0 : static_cast<double>(red) / (last - first + 1);
}

int Differences(const testsupport::Png& a, const testsupport::Png& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

// A grid of n x n unit squares from (0,0), written into the case's folder.
std::string Grid(int n) {
  std::vector<Segment> lines;
  for (int i = 0; i <= n; ++i) {
    lines.push_back({static_cast<double>(i), 0, static_cast<double>(i), static_cast<double>(n)});
    lines.push_back({0, static_cast<double>(i), static_cast<double>(n), static_cast<double>(i)});
  }
  const std::string path = testsupport::ScratchDir("cadhost") + "/grid.dxf";
  testsupport::WriteFile(path, Dxf(lines));
  return path;
}

// Pixels that differ between two pictures of one size, in the rows from
// `top` to `bottom` (fractions of the height).
int DifferencesInRows(const testsupport::Png& a, const testsupport::Png& b, double top, double bottom) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = static_cast<int>(top * a.height); y < static_cast<int>(bottom * a.height); ++y)
    for (int x = 0; x < a.width; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// Picks of A and B, both selected with Ctrl held, merged; a pick in the old
// A then selects the merged region, which covers the whole drawing's width
// in the view; Escape ends the stage with the system variables as before.
TEST(StageInTheHost, PicksAMergeAndAPickInTheMergedRegion) {
  const std::string drawing = TwoRectangles();
  const std::string dir = testsupport::ScratchDir("cadhost");
  const std::string script =
      ":sysvar OSMODE\nMRVT\nALL\n\n"
      "5,2\n12,2\n"
      "5,2\n:view a_selected.png\n"  // A alone selected
      ":hold ctrl\n12,2\n:release ctrl\n"
      ":menu 208 \"Merge selected areas\"\n:wait 300\n"
      "3,3\n:view merged_selected.png\n"
      "20,20\n"
      "\x1b\n:sysvar OSMODE\n:sysvar SNAPMODE\nQUIT\n";
  const testsupport::HostRun run = testsupport::RunCadhost("'" + drawing + "'", script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Count(run.out, "OSMODE = 4133"), 2) << run.out;
  EXPECT_NE(run.out.find("SNAPMODE = 0"), std::string::npos) << run.out;
  EXPECT_EQ(Count(run.out, "A closed boundary cannot be determined"), 1) << run.out;
  EXPECT_NE(run.out.find("*Cancel*\nCommand:"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("unexpected error"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("Message]"), std::string::npos) << run.out;

  const double before = SelectedShare(testsupport::LoadPng(dir + "/a_selected.png"));
  const double after = SelectedShare(testsupport::LoadPng(dir + "/merged_selected.png"));
  EXPECT_NEAR(before, 10.0 / 14, 0.03);
  EXPECT_NEAR(after, 1.0, 0.03);
}

// The stage ends on Escape, on an empty line, on the dialog's close box and
// at the end of the input; each time the command prompt comes back and
// nothing is left behind on the command line.
TEST(StageInTheHost, TheWaysTheStageEnds) {
  const std::string drawing = TwoRectangles();
  const struct {
    const char* name;
    std::string ending;
  } cases[] = {
      {"escape", "\x1b\n"}, {"empty line", "\n"}, {"close box", ":close 208\n"}, {"end of input", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::HostRun run =
        testsupport::RunCadhost("'" + drawing + "'", "MRVT\nALL\n\n5,2\n" + c.ending + (c.ending.empty() ? "" : ":sysvar OSMODE\n"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.out, "Pick internal point:"), 2) << run.out;
    if (!c.ending.empty()) {
      EXPECT_NE(run.out.find("OSMODE = 4133"), std::string::npos) << run.out;
    }
    EXPECT_EQ(run.err.find("unexpected error"), std::string::npos) << run.err;
  }
}

// A column of the results dialog made wider in one run opens as wide in the
// next: the dialog's picture at the start of the second run is the first
// run's picture after the drag.
TEST(StageInTheHost, ColumnWidthsComeBackInTheNextRun) {
  const std::string drawing = TwoRectangles();
  const std::string dir = testsupport::ScratchDir("cadhost");
  const testsupport::HostRun first = testsupport::RunCadhost(
      "'" + drawing + "'", "MRVT\nALL\n\n:shot 208 start.png\n:drag 208 1248 70 10 120 10\n:shot 208 dragged.png\n\x1b\nQUIT\n");
  ASSERT_EQ(first.status, 0) << first.err;
  const testsupport::HostRun second =
      testsupport::RunCadhost("'" + drawing + "'", "MRVT\nALL\n\n:shot 208 next.png\n\x1b\nQUIT\n");
  ASSERT_EQ(second.status, 0) << second.err;
  const testsupport::Png start = testsupport::LoadPng(dir + "/start.png"),
                         dragged = testsupport::LoadPng(dir + "/dragged.png"),
                         next = testsupport::LoadPng(dir + "/next.png");
  EXPECT_GT(Differences(start, dragged), 0);
  EXPECT_EQ(Differences(dragged, next), 0);
}

// The sample plan: the hover over each of its three rooms, picks of two of
// them and a merge. Every hover picture differs from the others and from
// the view with the cursor outside the rooms; after the merge a pick in the
// first room selects both rooms.
TEST(StageInTheHost, TheSamplePlan) {
  const std::string dir = testsupport::ScratchDir("cadhost");
  const std::string script =
      "MRVT\nALL\n\n"
      ":move -2,-2\n:view outside.png\n"
      ":move 1,1\n:view room1.png\n"
      ":move 10.5,1\n:view room2.png\n"
      ":move 3,6\n:view room3.png\n"
      "1,1\n10.5,1\n1,1\n:view room1_selected.png\n:hold ctrl\n10.5,1\n:release ctrl\n"
      ":menu 208 \"Merge selected areas\"\n:wait 300\n"
      "1,1\n:view merged.png\n:shot 208 dialog.png\n"
      "\x1b\nQUIT\n";
  const testsupport::HostRun run =
      testsupport::RunCadhost("'" + testpaths::SourceDir() + "/samples/plan.dxf'", script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("A closed boundary cannot be determined"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Message]"), std::string::npos) << run.out;
  std::vector<testsupport::Png> views;
  for (const char* name : {"outside", "room1", "room2", "room3"}) views.push_back(testsupport::LoadPng(dir + "/" + name + ".png"));
  for (size_t i = 0; i < views.size(); ++i)
    for (size_t j = i + 1; j < views.size(); ++j) EXPECT_GT(Differences(views[i], views[j]), 1000) << i << " " << j;
  // The middle row crosses both rooms, about half of it in each.
  const double one = SelectedShare(testsupport::LoadPng(dir + "/room1_selected.png"));
  const double both = SelectedShare(testsupport::LoadPng(dir + "/merged.png"));
  EXPECT_GT(one, 0.3);
  EXPECT_GT(both, one + 0.3);
}

// The merge of a 120 x 120 grid runs for a while behind its processing
// dialog, which holds the results dialog disabled: a list command typed at
// once waits for the merge and then acts on the list the merge made. The
// export writes the one merged row; the removal takes that row (the merge
// selects it), and the merged region, still a region of the drawing, is
// listed again by a pick, first in the emptied list. Under ThreadSanitizer,
// whose cadhost merges some thirty times slower, the grid is 30 x 30: the
// processing dialog stays up for its pause after the merge all the same, and
// the typed line comes inside it.
#if defined(__SANITIZE_THREAD__)
constexpr int kMergedGridSide = 30;
#else
constexpr int kMergedGridSide = 120;
#endif

TEST(StageInTheHost, ACommandRightAfterAMergeActsOnTheMergedList) {
  const int n = kMergedGridSide;
  const std::string drawing = Grid(n);
  const std::string dir = testsupport::ScratchDir("cadhost");
  const std::string measures = std::to_string(n * n) + "," + std::to_string(4 * n);
  const struct {
    const char* name;
    std::string after;
    std::string csv;
  } cases[] = {
      {"export", ":menu 208 1350\n", "Area_" + std::to_string(n * n + 1) + "," + measures + "\r\nTOTAL:," + measures},
      {"remove", ":menu 208 1310\n" + std::to_string(n / 2) + ".5," + std::to_string(n / 2) + ".5\n:menu 208 1350\n",
       "Area_1," + measures + "\r\nTOTAL:," + measures},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string csv = std::string(c.name) + ".csv";
    const testsupport::HostRun run = testsupport::RunCadhost(
        "'" + drawing + "'",
        "MRVT\nALL\n\n:menu 208 32777\n:menu 208 1325\n:menu 208 1320\n" + c.after + csv + "\n:close 208\nQUIT\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("the command is disabled"), std::string::npos) << run.out;
    EXPECT_EQ(testsupport::Slurp(dir + "/" + csv), c.csv);
  }
}

// "Selected:" and the red selection follow a row clicked in the list, as
// they do for a person: whose typed points brought the editor forward, and
// whose pointer crosses the dialog's edge before it clicks, so that the
// stage hands the dialog the focus and tracks its selection. Whether the
// row is clicked at once, after the pointer rested on it, or after a point
// typed where the dialog lies.
TEST(StageInTheHost, TheSelectionFollowsARowClickedInTheList) {
  const std::string drawing = TwoRectangles();
  const std::string dir = testsupport::ScratchDir("cadhost");
  const struct {
    const char* name;
    std::string picks, beforeClick;
  } cases[] = {
      {"clicked at once", "5,2\n12,2\n", ""},
      {"the pointer in first", "5,2\n12,2\n", ":hover 208 1248 40 30\n:wait 300\n"},
      {"a point typed under the dialog", "7,2.5\n", ":wait 200\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::HostRun run = testsupport::RunCadhost(
        "'" + drawing + "'", "MRVT\nALL\n\n" + c.picks + c.beforeClick + ":shot 208 before.png\n" +
                                 ":click 208 1248 40 30\n:wait 200\n:shot 208 after.png\n:view view.png\n\x1b\nQUIT\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // Row 0 is A: its red covers A's share of the drawing's width.
    EXPECT_NEAR(SelectedShare(testsupport::LoadPng(dir + "/view.png")), 10.0 / 14, 0.03);
    // The summary below the region list changed: "Selected:" shows A.
    EXPECT_GT(DifferencesInRows(testsupport::LoadPng(dir + "/before.png"), testsupport::LoadPng(dir + "/after.png"),
                                0.7, 0.95),
              0);
  }
}

// The hover highlight of the region under the cursor goes when a table is
// placed, whether the placement ends with Escape or with a click outside
// every region (the table lands off the view): the view afterwards is the
// view before the cursor came onto the region.
TEST(StageInTheHost, TheTablePlacementLeavesNoHoverHighlight) {
  const std::string drawing = TwoRectangles();
  const std::string dir = testsupport::ScratchDir("cadhost");
  const struct {
    const char* name;
    std::string ending;
  } cases[] = {{"escape", "\x1b\n"}, {"a click outside every region", "200,200\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::HostRun run = testsupport::RunCadhost(
        "'" + drawing + "'", "MRVT\nALL\n\n5,2\n:move 30,30\n:view clean.png\n:move 5,2\n:view hover.png\n"
                             ":menu 208 32784\n" + c.ending + ":view after.png\n\x1b\nQUIT\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("Specify insertion point of the table:"), std::string::npos) << run.out;
    const testsupport::Png clean = testsupport::LoadPng(dir + "/clean.png");
    EXPECT_GT(Differences(clean, testsupport::LoadPng(dir + "/hover.png")), 1000);
    EXPECT_EQ(Differences(clean, testsupport::LoadPng(dir + "/after.png")), 0);
  }
}
