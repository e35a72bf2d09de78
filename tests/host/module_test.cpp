// The built module, loaded the way the host loads it: its DLL entry, the
// registration of its commands, unload, and one run of the command.
#include <arx/arx.h>
#include <arx/standin.h>
#include <win32/commctrl.h>
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "Capture.h"
#include "TestPaths.h"

namespace {

typedef AcRx::AppRetCode (*EntryPoint)(AcRx::AppMsgCode, void*);

// The FileVersion that the module's resource script declares.
std::wstring ScriptFileVersion() {
  std::ifstream rc(testpaths::SourceDir() + "/resources/morvantide.rc");
  std::string text((std::istreambuf_iterator<char>(rc)), std::istreambuf_iterator<char>());
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("VALUE \"FileVersion\", \"([^\"\\\\]*)"))) return L"<none>";
  return w32sim::FromUtf8(m[1]);
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the library is loaded, so that a start made during attach would show as a
    // difference.
    gdiplusBefore = w32sim::GdiplusActiveStarts();
    module = LoadLibraryW(w32sim::FromUtf8(testpaths::Lib("libmorvantide.so")).c_str());
    ASSERT_NE(module, nullptr);
    entry = reinterpret_cast<EntryPoint>(GetProcAddress(module, "acrxEntryPoint"));
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override {
    // The unload message has to go out before FreeLibrary, because entry points into the library's
    // own code.
    if (initialised) entry(AcRx::kUnloadAppMsg, &packet);
    FreeLibrary(module);
    // A later fixture object may sit at the same address and must not inherit this one's unlocked
    // and MDI-aware marks.
    arxsim::ForgetApplication(&packet);
  }
  void Init() {
    ASSERT_EQ(entry(AcRx::kInitAppMsg, &packet), AcRx::kRetOK);
    // Reached only when the assertion holds; a failed init returns from here early, and TearDown
    // then sends no unload.
    initialised = true;
  }

  HMODULE module = nullptr;
  EntryPoint entry = nullptr;
  int packet = 0;
  bool initialised = false;
  int gdiplusBefore = 0;
};

TEST_F(ModuleTest, AttachPreparesControlsButLeavesGdiplusForInitialisation) {
  EXPECT_TRUE(w32sim::InitializedControlClasses() & ICC_BAR_CLASSES);
  EXPECT_EQ(w32sim::GdiplusActiveStarts(), gdiplusBefore);
  EXPECT_TRUE(arxsim::RegisteredCommands().empty());
  Init();
  EXPECT_EQ(w32sim::GdiplusActiveStarts(), gdiplusBefore + 1);
  EXPECT_TRUE(arxsim::IsApplicationUnlocked(&packet));
  EXPECT_TRUE(arxsim::IsApplicationMdiAware(&packet));
}

TEST_F(ModuleTest, InitialisationRegistersBothCommandsInOrder) {
  Init();
  auto commands = arxsim::RegisteredCommands();
  ASSERT_EQ(commands.size(), 2u);
  const wchar_t* names[2][2] = {{L"_MORVANTIDE", L"MORVANTIDE"}, {L"_MRVT", L"MRVT"}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(commands[i].group, L"KVLD_MORVANTIDE");
    EXPECT_EQ(commands[i].globalName, names[i][0]);
    EXPECT_EQ(commands[i].localName, names[i][1]);
    EXPECT_EQ(commands[i].flags, ACRX_CMD_USEPICKSET | ACRX_CMD_REDRAW);
    // Checking the number as well as the names pins the values of the two flag constants.
    EXPECT_EQ(commands[i].flags, 6);
    EXPECT_EQ(commands[i].functionCode, -1);
    EXPECT_EQ(commands[i].resourceHandle, module);
  }
  EXPECT_EQ(commands[0].function, commands[1].function);
}

TEST_F(ModuleTest, UnloadRemovesTheGroupAndStopsGdiplus) {
  Init();
  EXPECT_EQ(entry(AcRx::kUnloadAppMsg, &packet), AcRx::kRetOK);
  // The module has already been unloaded by hand, so TearDown must not send the message a second
  // time.
  initialised = false;
  EXPECT_TRUE(arxsim::CommandGroups().empty());
  EXPECT_EQ(w32sim::GdiplusActiveStarts(), gdiplusBefore);
}

TEST_F(ModuleTest, OtherHostMessagesChangeNothing) {
  Init();
  auto before = arxsim::RegisteredCommands();
  for (AcRx::AppMsgCode m : {AcRx::kNullMsg, AcRx::kLoadDwgMsg, AcRx::kUnloadDwgMsg, AcRx::kInvkSubrMsg, AcRx::kCfgMsg,
                             AcRx::kEndMsg, AcRx::kQuitMsg, AcRx::kSaveMsg, AcRx::kPreQuitMsg,
                             AcRx::kDependencyMsg, AcRx::kNoDependencyMsg}) {
    EXPECT_EQ(entry(m, &packet), AcRx::kRetOK);
  }
  // Compared with the list taken before the loop, so a message that added, dropped or reordered
  // commands would be noticed.
  auto after = arxsim::RegisteredCommands();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].globalName, before[i].globalName);
  EXPECT_EQ(w32sim::GdiplusActiveStarts(), gdiplusBefore + 1);
}

TEST_F(ModuleTest, EachRunPrintsTheBannerWithTheResourceVersion) {
  Init();
  testsupport::ConsoleCapture console;
  ASSERT_TRUE(arxsim::RunCommand(L"MRVT"));
  ASSERT_TRUE(arxsim::RunCommand(L"_MORVANTIDE"));
  // Without input the selection prompt ends at once, and so does the run.
  const std::wstring run = L"\nMorvantide v. " + ScriptFileVersion() + L" started...\nSelect objects or [SEttings/ABout]: ";
  // The run by local name and the run by global name must print the same text, one directly after
  // the other with nothing between.
  EXPECT_EQ(console.Text(), run + run);
}

}  // namespace
