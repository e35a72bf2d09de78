// Folders and files of one test, and cadhost run as a child process.
//
// Every test gets folders of its own (named after the suite and the test),
// because CTest runs the tests of one executable side by side: two tests that
// wrote the same scratch file or settings folder would see each other's bytes.
#pragma once

#include <string>

namespace testsupport {

// <build>/tests/scratch/<Suite>.<Test>/<sub>, emptied and made anew on the
// first call of the test with that sub-folder name.
std::string ScratchDir(const std::string& sub = "");

std::string Slurp(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

struct HostRun {
  int status = -1;  // exit status, or -1 when cadhost did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs cadhost with the arguments (already quoted for the shell as needed),
// `input` on standard input, from the test's scratch folder. The settings
// folder is the test's own unless `environment` sets XDG_CONFIG_HOME itself;
// `environment` is prepended to the command as NAME=value words.
HostRun RunCadhost(const std::string& arguments, const std::string& input = "",
                   const std::string& environment = "");

}  // namespace testsupport
