// cadhost end to end: a script through the command line of the host.
#include <win32/standin.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Scratch.h"
#include "TestPaths.h"

namespace {

using testsupport::HostRun;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Cadhost, RunsTheCommandByEveryNameUntilQuit) {
  // Each run's selection prompt takes the empty line after it: nothing is
  // selected and the run ends.
  HostRun run =
      testsupport::RunCadhost("", "MRVT\n\nMORVANTIDE\n\n_MRVT\n\n_morvantide\n\n  mrvt  \n\nQUIT\nMRVT\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Count(run.out, "\nMorvantide v. "), 5u) << run.out;
  EXPECT_EQ(Count(run.out, " started..."), 5u);
  EXPECT_NE(run.out.find("\nCommand: MRVT\nMorvantide v. "), std::string::npos) << run.out;
}

TEST(Cadhost, ReadsAScriptFileAndEndsAtTheEndOfInput) {
  const std::string script = testsupport::ScratchDir() + "/script.scr";
  std::ofstream(script) << "FROB\nmrvt\n";
  HostRun run = testsupport::RunCadhost("--script " + script + " --lang ru", "");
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
    HostRun run = testsupport::RunCadhost(c.arguments, "MRVT\n");
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.out.find("started"), std::string::npos);
  }
}

}  // namespace
