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

// The search resumes one character after each match, so overlapping matches count separately: "aa"
// in "aaa" gives 2.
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
  // Six lines name the command, but the last follows QUIT. Exactly five banners therefore show two
  // things: the underscore, lower case and surrounding spaces are accepted, and nothing is read
  // after QUIT.
  EXPECT_EQ(Count(run.out, "\nMorvantide v. "), 5u) << run.out;
  EXPECT_EQ(Count(run.out, " started..."), 5u);
  // The leading "\nCommand: " pins the echoed input to the command prompt, with the banner
  // directly after it.
  EXPECT_NE(run.out.find("\nCommand: MRVT\nMorvantide v. "), std::string::npos) << run.out;
}

// Escape cancels the selection prompt right after a box or a dialog that
// the prompt's keywords opened: each gives the focus back to the editor's
// window that had it, whose Escape the prompt hears.
TEST(Cadhost, EscapeRightAfterABoxOrTheSettingsCancelsThePrompt) {
  // Each entry holds the input lines that open a window from the selection prompt and close it
  // again, so the Escape that follows must reach the prompt itself.
  const struct {
    const char* name;
    std::string opened;
  } cases[] = {
      {"the About box", "ab\n\n"},
      {"the settings sheet, OK", "se\n:click \"Program Settings\" OK\n"},
      {"the settings sheet, Cancel", "se\n:click \"Program Settings\" Cancel\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostRun run = testsupport::RunCadhost("", "MRVT\n" + c.opened + ":key escape\n:sysvar OSMODE\nQUIT\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // One unbroken match ties the steps together: Escape cancels, and the very next line is read
    // at the command prompt. Had the Escape been lost, :sysvar would be echoed at the selection
    // prompt and the match would fail.
    EXPECT_NE(run.out.find(":key escape\n*Cancel*\nCommand: :sysvar OSMODE"), std::string::npos) << run.out;
  }
}

TEST(Cadhost, ReadsAScriptFileAndEndsAtTheEndOfInput) {
  const std::string script = testsupport::ScratchDir() + "/script.scr";
  // The stream is a temporary, destroyed at the end of this statement, so the script is flushed
  // and closed before the host opens it.
  std::ofstream(script) << "FROB\nmrvt\n";
  HostRun run = testsupport::RunCadhost("--script " + script + " --lang ru", "");
  // Neither the script nor the empty standard input holds a QUIT. Running out of input, even with
  // mrvt's selection prompt open, must still end with status 0.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Unknown command \"FROB\"."), std::string::npos) << run.out;
  // The unknown FROB must not stop the script: mrvt on the next line still runs, once.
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
    // MRVT is waiting on the input, so a host that went on after reporting the error would print
    // "started" and fail the last check of the loop.
    HostRun run = testsupport::RunCadhost(c.arguments, "MRVT\n");
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.out.find("started"), std::string::npos);
  }
}

// Lines a person could mistype: each gets a message of its own on its own
// line, and nothing is written under a name that was not asked for.
TEST(Cadhost, MistypedActionsAreRefusedClearly) {
  // The expected texts are fragments, matched anywhere in the output. The name with a NUL is built
  // with an explicit length, because a string made from the literal alone would end at the NUL.
  struct Case {
    std::string name, input, expected;
  } cases[] = {
      {"a handle that is no number", ":select H zz\n", "\"zz\" is not a handle.\n0 selected\n"},
      {"a wait that does not fit", ":wait 99999999999999999999\n", ":wait: usage: :wait MS (milliseconds, 0 to 3600000)"},
      {"a negative wait", ":wait -5\n", ":wait: usage: :wait MS"},
      {"a key combination that ends in +", ":key ctrl+\n", ":key: \"ctrl+\" names no key before or after a +"},
      {"a file name with a NUL", std::string(":save a\0b.dxf\n", 15), ":save: a file name cannot hold a NUL character"},
      {"an unknown action", ":frob\n", "Unknown action \":frob\".\n\nActions (lines that start with ':'"},
  };
  for (const Case& c : cases) {
    HostRun run = testsupport::RunCadhost("", c.input + "QUIT\n");
    // A refused action is reported on the normal output and leaves the exit status at 0, unlike a
    // bad start, which gives 2.
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.name << ": " << run.out;
  }
  HostRun unknown = testsupport::RunCadhost("", ":frob\n");
  EXPECT_NE(unknown.out.find("\n  :save FILE.dxf\n"), std::string::npos) << unknown.out;
  // A name cut at its NUL would have left a file called "a" here.
  EXPECT_FALSE(std::ifstream(testsupport::ScratchDir("cadhost") + "/a").good());
}

TEST(Cadhost, SavesUnderAQuotedNameWithoutItsQuotes) {
  // The quotes let the name hold a space. Both spellings are looked up afterwards, so a file saved
  // with the quotes in its name fails the test even if the right one exists too.
  HostRun run = testsupport::RunCadhost("", ":save \"plan copy.dxf\"\nQUIT\n");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string dir = testsupport::ScratchDir("cadhost");
  EXPECT_TRUE(std::ifstream(dir + "/plan copy.dxf").good()) << run.out;
  EXPECT_FALSE(std::ifstream(dir + "/\"plan copy.dxf\"").good());
}

TEST(Cadhost, HelpPointsToTheActionsAndAFolderIsNoDrawing) {
  HostRun help = testsupport::RunCadhost("--help", "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("type :help at the prompt"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("host/VERBS.md"), std::string::npos) << help.out;
  // A folder can be opened as a path but not read as a drawing, so it gets a message of its own
  // and the same status 2 as the other bad starts.
  HostRun folder = testsupport::RunCadhost(testsupport::ScratchDir(), "QUIT\n");
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.err.find(testsupport::ScratchDir() + ": is a folder, not a drawing"), std::string::npos) << folder.err;
}

}  // namespace

