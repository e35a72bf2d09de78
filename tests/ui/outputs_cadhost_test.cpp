// What the results dialog writes, end to end in cadhost on the drawing of
// two rectangles (A 50/30 beside B 20/18, as another program wrote it):
// picks, the exports' bytes, the clipboard, labels, boundaries, the table
// placed with a click, and "Delete all inserted objects"; the saved drawings
// read back by another DXF library.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "OtherReader.h"
#include "Scratch.h"
#include "TestPaths.h"

namespace {

using testsupport::OtherReader;

// The scratch folder of cadhost with the drawing copied in.
std::string HostFolder() {
  const std::string dir = testsupport::ScratchDir("cadhost");
  testsupport::WriteFile(dir + "/two.dxf",
                         testsupport::Slurp(testpaths::SourceDir() + "/tests/ui/data/two_rectangles.dxf"));
  return dir;
}

const char kPicks[] = "MRVT\nW -1,-1 15,6\n\n5,2\n12,2\n";
const char kUserLines[] = "LINE on 0: 7\n";

}  // namespace

TEST(OutputsEndToEnd, ExportsLabelsBoundariesAndTheTablePlacedWithAClick) {
  const std::string dir = HostFolder();
  const std::string script = std::string(kPicks) +
                             ":menu 208 1350\nlist.csv\n"   // Export to CSV
                             ":menu 208 1352\nlist.txt\n"   // Export to text
                             ":key 208 ctrl+c\n\n"         // the confirmation's Close
                             ":clipboard\n"
                             ":menu 208 32790\n"           // labels: index and area
                             ":menu 208 32793\n"           // boundaries
                             ":menu 208 32784\n"           // the table ...
                             ":move 20,10\n20,10\n"        // ... placed with a click
                             ":view view.png\n:shot main main.png\n"
                             ":save placed.dxf\n"
                             ":close 208\n"
                             ":save closed.dxf\n";
  const testsupport::HostRun run = testsupport::RunCadhost("two.dxf", script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(testsupport::Slurp(dir + "/list.csv"), "Area_1,50,30\r\nArea_2,20,18\r\nTOTAL:,70,48");
  EXPECT_EQ(testsupport::Slurp(dir + "/list.txt"), "Area_1\t50\t30\r\nArea_2\t20\t18\r\nTOTAL:\t70\t48");
  // The prompt that waits on comes back on a line of its own after a box.
  EXPECT_NE(run.out.find("list.csv\nPick internal point:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[Morvantide Message] The data from the list has been copied to the clipboard."),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(":clipboard\nArea_1\t50\t30\r\nArea_2\t20\t18\r\nTOTAL:\t70\t48\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Specify insertion point of the table:"), std::string::npos) << run.out;
  EXPECT_EQ(testsupport::Slurp(dir + "/view.png").substr(1, 3), "PNG");
  EXPECT_EQ(testsupport::Slurp(dir + "/main.png").substr(1, 3), "PNG");

  const std::string expected = "INSERT on Morvantide: 1\n" + std::string(kUserLines) +
                               "LWPOLYLINE on Morvantide: 2\n"
                               "MTEXT on Morvantide: 2\n"
                               "MTEXT '\\\\pxqc;{\\\\LArea_1}\\\\P50' at (5,2.5,0) attachment 5\n"
                               "MTEXT '\\\\pxqc;{\\\\LArea_2}\\\\P20' at (12,2.5,0) attachment 5\n"
                               "LWPOLYLINE closed=True width=0.1 #FF0000 (0,0,0) (0,5,0) (10,0,0) (10,5,0)\n"
                               "LWPOLYLINE closed=True width=0.1 #FF0000 (10,0,0) (10,5,0) (14,0,0) (14,5,0)\n"
                               "INSERT *T1 at (20,10,0): LINE 29, MTEXT 10: TABLE Area_1 50 30 Area_2 20 18 TOTAL: "
                               "70 48\n";
  EXPECT_EQ(OtherReader(dir + "/placed.dxf"), expected);
  // Closing the dialog groups but erases nothing.
  EXPECT_EQ(OtherReader(dir + "/closed.dxf"), expected);
}

// Escape in the table's drag leaves no table; "Delete all inserted objects"
// leaves the drawing as it was.
TEST(OutputsEndToEnd, EscapeInTheDragAndDeleteAllInsertedObjects) {
  const std::string dir = HostFolder();
  const std::string script = std::string(kPicks) +
                             ":menu 208 32784\n\x1b\n"  // the table, and Escape in its drag
                             ":menu 208 32790\n"
                             ":menu 208 32793\n"
                             ":save before.dxf\n"
                             ":menu 208 32802\n"  // Delete all inserted objects
                             ":save after.dxf\n"
                             ":close 208\n";
  const testsupport::HostRun run = testsupport::RunCadhost("two.dxf", script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string before = OtherReader(dir + "/before.dxf");
  EXPECT_EQ(before.find("INSERT"), std::string::npos) << before;
  EXPECT_NE(before.find("LWPOLYLINE on Morvantide: 2\nMTEXT on Morvantide: 2\n"), std::string::npos) << before;
  EXPECT_EQ(OtherReader(dir + "/after.dxf"), kUserLines);
}

// The Russian host: the total row's label in UTF-8.
TEST(OutputsEndToEnd, RussianHostWritesItsTotalLabelInUtf8) {
  const std::string dir = HostFolder();
  const testsupport::HostRun run =
      testsupport::RunCadhost("--lang ru two.dxf", std::string(kPicks) + ":menu 208 1350\nплощади.csv\n:close 208\n",
                              "LANG=C LC_ALL=C");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Электронная таблица (*.csv); Все файлы (*.*)"), std::string::npos) << run.out;
  EXPECT_EQ(testsupport::Slurp(dir + "/площади.csv"),
            "Area_1,50,30\r\nArea_2,20,18\r\n\xD0\xA1\xD0\xA3\xD0\x9C\xD0\x9C\xD0\x90:,70,48");
}

// The main job's script on the sample plan: the three rooms picked, all
// regions added, the list exported, labels and boundaries written, the
// pictures and the marked drawing saved where the script names them.
TEST(OutputsEndToEnd, TheMainJobsScriptOnTheSamplePlan) {
  const std::string dir = testsupport::ScratchDir("cadhost");
  const std::string src = testpaths::SourceDir();
  const testsupport::HostRun run =
      testsupport::RunCadhost("--script '" + src + "/samples/plan.scr' '" + src + "/samples/plan.dxf'");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // Each of the script's three picks lies inside a room.
  EXPECT_EQ(run.out.find("A closed boundary cannot be determined"), std::string::npos) << run.out;
  const std::string csv = testsupport::Slurp(dir + "/rooms.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\nArea_3")), "Area_1,27.6,23.142\r\nArea_2,27.406,23.571") << csv;
  EXPECT_EQ(csv.substr(csv.rfind("\r\n") + 2), "TOTAL:,67.66,84.467");
  const std::string txt = testsupport::Slurp(dir + "/rooms.txt");
  EXPECT_EQ(txt.substr(0, txt.find("\r\n")), "Area_1\t27.6\t23.142");
  EXPECT_EQ(std::count(txt.begin(), txt.end(), '\n'), 16);
  EXPECT_EQ(testsupport::Slurp(dir + "/plan-view.png").substr(1, 3), "PNG");
  EXPECT_EQ(testsupport::Slurp(dir + "/plan-editor.png").substr(1, 3), "PNG");
  const std::string marked = OtherReader(dir + "/plan-marked.dxf");
  // 16 regions: three rooms and their 13 pieces of furniture, which are
  // also the rooms' islands.
  EXPECT_NE(marked.find("LWPOLYLINE on Morvantide: 29\nMTEXT on Morvantide: 16\n"), std::string::npos) << marked;
  EXPECT_NE(marked.find("LINE on Walls: 8\n"), std::string::npos) << marked;
}
