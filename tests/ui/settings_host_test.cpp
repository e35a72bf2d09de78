// The settings sheet in the host, as a user meets it: opened from the
// selection prompt, edited by typing and by clicks in the colour palette,
// saved on OK and shown again by the next run.
#include <win32/standin.h>

#include <gtest/gtest.h>

#include <string>

#include "Scratch.h"
#include "SettingsRecord.h"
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
                                                             "\n"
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

  // OK without a change saves what the sheet shows: the values of the file,
  // not the defaults.
  const testsupport::HostRun second = testsupport::RunCadhost(
      kDrawing, "MRVT\nse\n:click \"Program Settings\" 12320 #1\n:click \"Program Settings\" OK\n\nQUIT\n", environment);
  ASSERT_EQ(second.status, 0) << second.out;
  SettingsRecord again;
  ASSERT_EQ(LoadSettingsFile(file, again), kStatusOk);
  EXPECT_TRUE(again.IsSameAs(saved));
}

}  // namespace
