// The settings sheet in the host, as a user meets it: opened from the
// selection prompt, edited by typing and by clicks in the colour palette,
// in force for the rest of that run (its export and boundaries), saved on OK
// and shown again by the next run.
#include <win32/standin.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "OtherReader.h"
#include "Scratch.h"
#include "SettingsFiles.h"
#include "core/SettingsFile.h"
#include "TestPaths.h"

namespace {

const std::string kDrawing = "'" + testpaths::SourceDir() + "/samples/plan.dxf'";

TEST(SettingsInTheHost, ChangesMadeInTheSheetAreSavedAndShownByTheNextRun) {
  const std::string config = testsupport::ScratchDir("config");
  const std::string environment = "XDG_CONFIG_HOME='" + config + "'";
  // The palette below the colour button: a 2-pixel edge, the Automatic row
  // (25 pixels in the host's message font), then 18-pixel cells; cell 13
  // (Blue) is column 5 of row 1.
  const testsupport::HostRun first = testsupport::RunCadhost(kDrawing,
                                                             "MRVT\n"
                                                             "se\n"
                                                             ":type 215 1020 5\n"
                                                             ":click \"Program Settings\" 12320 #1\n"
                                                             ":click 204 1058\n"
                                                             ":click ColorPicker 101 54\n"
                                                             ":click \"Program Settings\" OK\n"
                                                             "ALL\n\n"
                                                             "1,1\n10.5,1\n"          // rooms 1 and 2
                                                             ":menu 208 1350\nrooms.csv\n"  // Export to CSV
                                                             ":menu 208 32793\n"       // boundaries
                                                             ":save marked.dxf\n"
                                                             ":close 208\n"
                                                             "QUIT\n",
                                                             environment);
  ASSERT_EQ(first.status, 0) << first.out;
  ASSERT_NE(first.out.find("[SEttings/ABout]"), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("failed"), std::string::npos) << first.out;
  const std::wstring file = w32sim::FromUtf8(config + "/Morvantide/settings.dat");
  SettingsRecord saved;
  ASSERT_EQ(LoadSettingsFile(file, saved), kStatusOk);
  EXPECT_EQ(saved.m_DecimalPlaces, 5);
  EXPECT_EQ(saved.m_FavoriteColor, RGB(0, 0, 255));

  // The same run exports with five decimals (the rooms' 27.406 / 23.571 and
  // 27.6 / 23.142 at the default three, trailing zeros dropped) and draws
  // every boundary, the rooms' and their islands', in the palette's blue.
  const std::string folder = testsupport::ScratchDir("cadhost");
  EXPECT_EQ(testsupport::Slurp(folder + "/rooms.csv"),
            "Area_1,27.40637,23.5708\r\nArea_2,27.6,23.14159\r\nTOTAL:,55.00637,46.71239");
  const std::string drawing = testsupport::OtherReader(folder + "/marked.dxf");
  const std::string boundaries = "LWPOLYLINE on Morvantide: 15\n";
  EXPECT_NE(drawing.find(boundaries), std::string::npos) << drawing;
  size_t blue = 0;
  for (size_t at = drawing.find("width=0.1 #0000FF"); at != std::string::npos; at = drawing.find("width=0.1 #0000FF", at + 1))
    ++blue;
  EXPECT_EQ(blue, 15u) << drawing;

  // OK without a change saves what the sheet shows: the values of the file,
  // not the defaults.
  const testsupport::HostRun second = testsupport::RunCadhost(
      kDrawing, "MRVT\nse\n:click \"Program Settings\" 12320 #1\n:click \"Program Settings\" OK\n\nQUIT\n", environment);
  ASSERT_EQ(second.status, 0) << second.out;
  SettingsRecord again;
  ASSERT_EQ(LoadSettingsFile(file, again), kStatusOk);
  EXPECT_TRUE(again.IsSameAs(saved));
}

// The custom tolerance stays chosen as the user chose it until OK: across
// page switches, and when the page that shows it is merely opened. Its
// radio group is one tab stop, and the focus that a page gives its first
// stop goes to the group's checked button, which checks no other.
TEST(SettingsInTheHost, TheCustomToleranceStaysChosenUntilOK) {
  const std::string config = testsupport::ScratchDir("config");
  const std::string environment = "XDG_CONFIG_HOME='" + config + "'";
  const std::wstring file = testsupport::SettingsFileIn(config);
  const std::string page2 = ":click \"Program Settings\" 12320 #1\n";
  const std::string page1 = ":click \"Program Settings\" 12320 #0\n";
  const struct {
    const char* name;
    bool savedCustom;  // a file with the custom tolerance 0.002 comes first
    std::string edits;
  } cases[] = {
      {"chosen, then the pages switched", false, page2 + ":click 204 1124\n" + page1 + page2 + page1},
      {"saved, and its page opened", true, page2},
      {"saved, its page opened and left", true, page2 + page1 + page2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(config);
    if (c.savedCustom) {
      ASSERT_TRUE(testsupport::WriteCustomToleranceSettings(config, 0.002));
    }
    const testsupport::HostRun run = testsupport::RunCadhost(
        kDrawing, "MRVT\nse\n" + c.edits + ":click \"Program Settings\" OK\n\nQUIT\n", environment);
    ASSERT_EQ(run.status, 0) << run.out;
    SettingsRecord saved;
    ASSERT_EQ(LoadSettingsFile(file, saved), kStatusOk);
    EXPECT_EQ(saved.m_ToleranceMode, 1);
    EXPECT_EQ(saved.m_CustomTolerance, c.savedCustom ? 0.002 : 0.001);
  }
}

}  // namespace
