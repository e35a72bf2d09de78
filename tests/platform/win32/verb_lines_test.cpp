// The ':' lines of the host's input: dispatch, failures and bad arguments.
#include <win32/standin.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Capture.h"

namespace {

// Registers a verb of its own, runs ':' lines through RunVerbLine and checks the result, the
// arguments handed over and the console text.
TEST(VerbLines, FailuresAndBadArgumentsAreReportedAndTheHostGoesOn) {
  std::wstring seen;
  w32sim::RegisterVerb(L"probe", [&](const std::wstring& arguments) {
    seen = arguments;
    if (arguments == L"fail") return std::wstring(L"cannot do that");
    if (arguments == L"#x") return std::to_wstring(std::stoi(std::wstring(L"x")));  // throws
    return std::wstring();
  }, L"a test verb");
  testsupport::ConsoleCapture console;

  // Outer blanks and the verb's case do not matter, but the two spaces inside the arguments are
  // kept.
  EXPECT_TRUE(w32sim::RunVerbLine(L"  :PROBE   some  words  "));
  EXPECT_EQ(seen, L"some  words");
  EXPECT_FALSE(w32sim::RunVerbLine(L":probe fail"));
  EXPECT_NE(console.Text().find(L":probe: cannot do that"), std::wstring::npos);
  EXPECT_FALSE(w32sim::RunVerbLine(L":probe #x"));
  EXPECT_NE(console.Text().find(L":probe: bad arguments"), std::wstring::npos);
  EXPECT_FALSE(w32sim::RunVerbLine(L":nosuchverb"));
  EXPECT_NE(console.Text().find(L"Unknown action \":nosuchverb\""), std::wstring::npos);
  // The handler refers to the local string seen, so it must not stay registered after the test.
  w32sim::UnregisterVerb(L"probe");
}

}  // namespace
