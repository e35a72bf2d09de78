// The settings file across runs of the command in the host.
#include <win32/standin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/SettingsFile.h"
#include "Scratch.h"
#include "SettingsFiles.h"
#include "TestPaths.h"

namespace {

class SettingsAcrossRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    config = testsupport::ScratchDir("settings_runs");
    file = w32sim::FromUtf8(config + "/Morvantide/settings.dat");
  }
  int RunHost(const std::string& input) {
    return testsupport::RunCadhost("", input, "XDG_CONFIG_HOME='" + config + "'").status;
  }
  std::string config;
  std::wstring file;
};

TEST_F(SettingsAcrossRuns, TheFirstRunCreatesTheFileAndLaterRunsKeepItsValues) {
  ASSERT_EQ(RunHost("MRVT\n\nQUIT\n"), 0);
  SettingsRecord loaded;
  loaded.m_IndexPrefix = L"not loaded";
  LoadSettingsFile(file, loaded);
  EXPECT_TRUE(loaded.IsSameAs(SettingsRecord()));

  SettingsRecord changed;
  changed.m_IndexPrefix = L"Room_";
  changed.m_DecimalPlaces = 5;
  changed.m_CustomTolerance = 0.0;  // saved again with its floor
  ASSERT_EQ(SaveSettingsFile(changed, file), kStatusOk);
  ASSERT_EQ(RunHost("MRVT\nMRVT\nQUIT\n"), 0);
  SettingsRecord again;
  LoadSettingsFile(file, again);
  EXPECT_EQ(again.m_IndexPrefix, L"Room_");
  EXPECT_EQ(again.m_DecimalPlaces, 5);
  EXPECT_EQ(again.m_CustomTolerance, 0.0001);
}

TEST_F(SettingsAcrossRuns, AnOutdatedFileIsReplacedByTheDefaults) {
  std::filesystem::create_directories(config + "/Morvantide");
  SettingsRecord old;
  old.m_IndexPrefix = L"Old_";
  ASSERT_EQ(SaveSettingsFile(old, file), kStatusOk);
  // Patch the version to 1.4: the first field after the archive's header.
  std::fstream f(w32sim::ToUtf8(file), std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&kSettingsVersion), sizeof(double)));
  ASSERT_NE(at, std::string::npos);
  const double outdated = 1.4;
  f.seekp(static_cast<std::streamoff>(at));
  f.write(reinterpret_cast<const char*>(&outdated), sizeof outdated);
  f.close();

  ASSERT_EQ(RunHost("MRVT\nQUIT\n"), 0);
  SettingsRecord loaded;
  LoadSettingsFile(file, loaded);
  EXPECT_EQ(loaded.m_IndexPrefix, L"Area_");
  EXPECT_EQ(loaded.m_Version, 1.5);
}

// A folder where the settings file should be: nothing can be saved there,
// which the trace says at each run of the command and the user is told
// once in the session.
TEST_F(SettingsAcrossRuns, SettingsThatCannotBeSavedAreToldOnce) {
  std::filesystem::create_directories(w32sim::ToUtf8(file));
  testsupport::HostRun run =
      testsupport::RunCadhost("--trace", "MRVT\n\nMRVT\n\nQUIT\n", "XDG_CONFIG_HOME='" + config + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string told = "Morvantide: the settings cannot be saved to " + w32sim::ToUtf8(file) + ".";
  EXPECT_EQ(run.out.find(told), run.out.rfind(told)) << run.out;
  EXPECT_NE(run.out.find(told), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("cannot write " + w32sim::ToUtf8(file) + " (Is a directory)"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(w32sim::ToUtf8(file)));
}

// A settings file that holds the custom tolerance 0 (written by another
// program, say): the run uses the tolerance on its floor, finds the rooms of
// the sample plan without the fuzz warning, and the file is saved back with
// the floor.
TEST_F(SettingsAcrossRuns, ACustomToleranceOfZeroInTheFileRunsOnTheFloor) {
  ASSERT_TRUE(testsupport::WriteCustomToleranceSettings(config, 0.0));
  const testsupport::HostRun run = testsupport::RunCadhost(
      "'" + testpaths::SourceDir() + "/samples/plan.dxf'",
      "MRVT\nALL\n\n1,2.5\n10.5,1.5\n:menu 208 1350\nrooms.csv\n:close 208\nQUIT\n",
      "XDG_CONFIG_HOME='" + config + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("Critical FUZZ error."), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("A closed boundary cannot be determined"), std::string::npos) << run.out;
  const std::string csv = testsupport::Slurp(testsupport::ScratchDir("cadhost") + "/rooms.csv");
  // The left and the right room, net of their furniture (whose curved
  // outlines the finer tolerance follows more closely than the automatic one).
  EXPECT_EQ(csv.rfind("Area_1,27.4", 0), 0u) << csv;
  EXPECT_NE(csv.find(",23.571\r\nArea_2,27.6"), std::string::npos) << csv;
  SettingsRecord saved;
  ASSERT_EQ(LoadSettingsFile(file, saved), kStatusOk);
  EXPECT_EQ(saved.m_CustomTolerance, kMinCustomTolerance);
}

}  // namespace

