// cadhost end to end: a script through the command line of the host.
#include <win32/standin.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "TestPaths.h"

namespace {

struct HostRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs cadhost with the arguments, feeding `input` on standard input.
HostRun RunHost(const std::string& arguments, const std::string& input) {
  const std::string dir = testpaths::BinaryDir() + "/tests/cadhost_runs";
  std::system(("mkdir -p " + dir).c_str());
  std::ofstream(dir + "/in.txt", std::ios::binary) << input;
  const std::string command = testpaths::Bin("cadhost") + " " + arguments + " <" + dir + "/in.txt >" + dir +
                              "/out.txt 2>" + dir + "/err.txt";
  HostRun run;
  int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  run.out = slurp(dir + "/out.txt");
  run.err = slurp(dir + "/err.txt");
  return run;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Cadhost, RunsTheCommandByEveryNameUntilQuit) {
  HostRun run = RunHost("", "MRVT\nMORVANTIDE\n_MRVT\n_morvantide\n  mrvt  \nQUIT\nMRVT\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Count(run.out, "\nMorvantide v. "), 5u) << run.out;
  EXPECT_EQ(Count(run.out, " started..."), 5u);
  EXPECT_NE(run.out.find("\nCommand: MRVT\nMorvantide v. "), std::string::npos) << run.out;
}

TEST(Cadhost, ReadsAScriptFileAndEndsAtTheEndOfInput) {
  const std::string script = testpaths::BinaryDir() + "/tests/cadhost_runs/script.scr";
  std::system(("mkdir -p " + testpaths::BinaryDir() + "/tests/cadhost_runs").c_str());
  std::ofstream(script) << "FROB\nmrvt\n";
  HostRun run = RunHost("--script " + script + " --lang ru", "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Unknown command \"FROB\"."), std::string::npos) << run.out;
  EXPECT_EQ(Count(run.out, " started..."), 1u);
}

TEST(Cadhost, RefusesBadStartsWithStatusTwo) {
  struct Case {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--module /no/such/module.so", "cannot find the module /no/such/module.so"},
      {"--module " + testpaths::Lib("libdllmain_probe.so"), "is not a module of this host"},
      {"--script /no/such/script.scr", "cannot open the script"},
      {"--lang klingon", "--lang takes en, ru or a language id"},
      {"--frobnicate", "unknown option --frobnicate"},
  };
  for (const Case& c : cases) {
    HostRun run = RunHost(c.arguments, "MRVT\n");
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.out.find("started"), std::string::npos);
  }
}

}  // namespace
