// Environment strings, the clipboard, menu texts, the module's version and
// the fitting of the results dialog to the monitor.
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>
#include <memory>
#include <regex>

#include "core/AppContext.h"
#include "core/ModuleVersion.h"
#include "core/SettingsFile.h"
#include "TestPaths.h"
#include "core/TextServices.h"

namespace {

// Text, clipboard, menu, version and dialog services run here against a simulated Windows layer.
// Each test gets a new AppContext, and the tests that need settings reach them through
// g_pSettings. The layer takes %APPDATA% from XDG_CONFIG_HOME, which is why tests change that
// variable to steer the data folder. Since the variable, the recorded message boxes and the
// monitor layout belong to the whole process, the fixture clears or restores them around each
// test.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, since a later setenv may invalidate the pointer from getenv. An unset
    // variable is kept as an empty string.
    savedConfig = config ? config : "";
    w32sim::ClearShownBoxes();
    app.reset(new AppContext);
  }
  void TearDown() override {
    app.reset();
    ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    w32sim::SetMonitorLayout({});
  }
  std::string savedConfig;
  std::unique_ptr<AppContext> app;
};

TEST_F(ServicesTest, EnvironmentStringsFailRatherThanGiveAHalfPath) {
  ::setenv("XDG_CONFIG_HOME", "/home/someone/.config", 1);
  EXPECT_EQ(ExpandEnvString(L"%APPDATA%"), L"/home/someone/.config");
  EXPECT_EQ(GetDataFolder(), L"/home/someone/.config/Morvantide");
  EXPECT_TRUE(w32sim::ShownBoxes().empty());

  ::unsetenv("MRVT_NOT_SET_ANYWHERE");
  // Windows leaves an unknown %NAME% standing in the text. Here the whole result must be empty,
  // the \x after it included.
  EXPECT_EQ(ExpandEnvString(L"%MRVT_NOT_SET_ANYWHERE%\\x"), L"");
  ::setenv("XDG_CONFIG_HOME", ("/" + std::string(300, 'd')).c_str(), 1);
  // The value has 301 characters, more than the 260 of MAX_PATH.
  EXPECT_EQ(ExpandEnvString(L"%APPDATA%"), L"");
  EXPECT_EQ(GetDataFolder(), L"");
  const auto boxes = w32sim::ShownBoxes();
  // One box each for the unset name, the long value and GetDataFolder, which must not add a second
  // one of its own.
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& b : boxes) EXPECT_EQ(b.text, L"Error 447-2-3");
}

TEST_F(ServicesTest, ARunWithoutAnAppDataFolderKeepsNoSettingsPath) {
  ::setenv("XDG_CONFIG_HOME", ("/" + std::string(300, 'd')).c_str(), 1);
  // A second context is needed because the fixture built its own before the variable changed.
  AppContext second;
  EXPECT_TRUE(second.m_SettingsPaths.empty());
  ASSERT_NE(g_pSettings, nullptr);
  EXPECT_TRUE(g_pSettings->IsSameAs(SettingsRecord()));
}

TEST_F(ServicesTest, ClipboardTakesTheTextOrReportsWhyNot) {
  const size_t blocks = w32sim::LiveGlobalBlocks();
  EXPECT_EQ(CopyTextToClipboard(L"1\tArea_1\t12.5\r\n"), kStatusOk);
  EXPECT_EQ(w32sim::ClipboardText(), L"1\tArea_1\t12.5\r\n");

  // Another program's thread holds the clipboard open: nothing changes and
  // the block that was not handed over is released.
  std::promise<void> opened, done;
  // The two promises fix the order: the copy is tried only once the holder has the clipboard, and
  // the holder keeps it until the result is in.
  std::thread holder([&] {
    OpenClipboard(nullptr);
    opened.set_value();
    done.get_future().wait();
    CloseClipboard();
  });
  opened.get_future().wait();
  // Counted after the first copy, whose block the clipboard still owns, so only a block left by
  // the failed call could change the number.
  const size_t before = w32sim::LiveGlobalBlocks();
  const int result = CopyTextToClipboard(L"other");
  EXPECT_EQ(result, static_cast<int>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), before);
  done.set_value();
  // A thread destroyed while still joinable ends the process. The checks before this are EXPECT,
  // not ASSERT, so that the join is always reached.
  holder.join();
  EXPECT_EQ(w32sim::ClipboardText(), L"1\tArea_1\t12.5\r\n");
  EXPECT_GE(w32sim::LiveGlobalBlocks(), blocks);
}

TEST_F(ServicesTest, MenuItemsTakeTheirTextsFromTheTable) {
  HMENU menu = CreateMenu();
  AppendMenuW(menu, MF_STRING, 501, L"placeholder");
  AppendMenuW(menu, MF_STRING, 502, L"placeholder");
  EXPECT_EQ(SetMenuItemText(menu, 501, FALSE, kMsgMenuCopyToClipboard), kStatusOk);
  // With TRUE the number is a position counted from 0, so 1 means the item with id 502.
  EXPECT_EQ(SetMenuItemText(menu, 1, TRUE, kMsgMenuExportCsv), kStatusOk);
  wchar_t text[64];
  GetMenuStringW(menu, 501, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"Copy to the clipboard");
  GetMenuStringW(menu, 1, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Export to *.CSV");
  // An item the menu does not have is reported, not passed off as set.
  EXPECT_EQ(SetMenuItemText(menu, 777, FALSE, kMsgMenuExportTxt), kStatusFailed);
  EXPECT_EQ(SetMenuItemText(menu, 5, TRUE, kMsgMenuExportTxt), kStatusFailed);
  DestroyMenu(menu);
}

TEST_F(ServicesTest, ModuleVersionComesFromTheVersionResource) {
  std::ifstream rc(testpaths::SourceDir() + "/resources/morvantide.rc");
  std::string script((std::istreambuf_iterator<char>(rc)), std::istreambuf_iterator<char>());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(script, m, std::regex("VALUE \"FileVersion\", \"([^\"]*)\"")));
  // The version is appended, so the text already in the string must stay in front. The expected
  // number is read from the resource script, and a new version needs no change here.
  std::wstring version = L"kept ";
  GetModuleFileVersion(version);
  EXPECT_EQ(version, L"kept " + w32sim::FromUtf8(m[1]));
}

TEST_F(ServicesTest, ResultsDialogGeometryIsFittedToTheMonitorUnderTheCursor) {
  w32sim::SetMonitorLayout({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, L"one"},
                            {RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 1000}, L"two"}});
  // Work areas count, not whole monitors: 1920 x 1040 and 1280 x 1000. A corner beyond that size
  // moves to half the width and a third of the height, so 2500, 1200 becomes 960, 346 on the first
  // and 1300, 1200 becomes 640, 333 on the second. If either side is too long, as 1041 is against
  // 1040, both sides become 0; equal sizes stay.
  struct Case {
    POINT cursor;
    int x, y, width, height;
    std::deque<int> fitted;
  } cases[] = {
      {{100, 100}, 2500, 1200, 600, 400, {960, 346, 600, 400}},
      {{100, 100}, 2500, 1200, 2000, 400, {960, 346, 0, 0}},
      {{100, 100}, 10, 20, 600, 1041, {10, 20, 0, 0}},
      {{100, 100}, 1920, 1040, 1920, 1040, {1920, 1040, 1920, 1040}},
      {{2000, 10}, 1300, 1200, 600, 400, {640, 333, 600, 400}},
      // Corners no screen has come within 2^20 pixels of the origin first.
      {{100, 100}, INT_MIN, INT_MIN, 600, 400, {-(1 << 20), -(1 << 20), 600, 400}},
      {{100, 100}, INT_MAX, INT_MAX, 600, 400, {960, 346, 600, 400}},
  };
  for (const Case& c : cases) {
    w32sim::MoveCursor(c.cursor);
    g_pSettings->m_ResultsDialogX = c.x;
    g_pSettings->m_ResultsDialogY = c.y;
    g_pSettings->m_ResultsDialogWidth = c.width;
    g_pSettings->m_ResultsDialogHeight = c.height;
    // The 99 shows whether the function replaces the content or adds to it.
    std::deque<int> size = {99};
    EXPECT_EQ(GetCursorMonitorSize(size), kStatusOk);
    EXPECT_EQ(size.size(), 2u);
    std::deque<int> out = {99};
    FitResultsDialogToMonitor(out);
    EXPECT_EQ(out, c.fitted);
    // The fitted values must also be written back to the settings, not only returned.
    EXPECT_EQ(g_pSettings->m_ResultsDialogX, c.fitted[0]);
    EXPECT_EQ(g_pSettings->m_ResultsDialogWidth, c.fitted[2]);
  }
}

}  // namespace
