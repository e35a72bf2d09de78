#include "Scratch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "TestPaths.h"

namespace testsupport {
namespace {

// A slash would add folder levels, so "Sizes/Fit.Draws/0" becomes "Sizes_Fit.Draws_0". Outside a
// running test the name is "no_test".
std::string CurrentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return "no_test";
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';  // parameterised names
  return name;
}

std::string TestRoot() { return testpaths::BinaryDir() + "/tests/scratch/" + CurrentTestName(); }

// Gives each test its own settings folder, in this process and in every
// cadhost it starts, so that tests running side by side never share a file,
// and a working folder of its own: a file name that reaches a save dialog
// without a folder (a stray answer, say) is written there, never into the
// folder the tests were started from, which may be the sources.
class ConfigPerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    const std::string config = TestRoot() + "/config";
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string current = TestRoot() + "/current";
    std::filesystem::remove_all(current);
    std::filesystem::create_directories(current);
    if (m_Started.empty()) m_Started = std::filesystem::current_path();
    std::filesystem::current_path(current);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (!m_Started.empty()) std::filesystem::current_path(m_Started);
  }
  std::filesystem::path m_Started;
};

// The initialiser runs for its side effect; googletest takes ownership of the listener.
const bool g_ListenerInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ConfigPerTest);
  return true;
}();

}  // namespace

std::string ScratchDir(const std::string& sub) {
  // Keyed by the full path, which includes the test name, so a later call in the same test keeps
  // the files already there.
  static std::set<std::string> made;
  const std::string dir = TestRoot() + (sub.empty() ? "/work" : "/" + sub);
  if (made.insert(dir).second) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  return dir;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

HostRun RunCadhost(const std::string& arguments, const std::string& input, const std::string& environment) {
  const std::string dir = ScratchDir("cadhost");
  WriteFile(dir + "/in.txt", input);
  // The variables come after the cd and directly before the program, so they apply to cadhost
  // alone and override the exported ones.
  const std::string command = "cd '" + dir + "' && " + environment + " " + testpaths::Bin("cadhost") + " " +
                              arguments + " <in.txt >out.txt 2>err.txt";
  HostRun run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(dir + "/out.txt");
  run.err = Slurp(dir + "/err.txt");
  return run;
}

}  // namespace testsupport
