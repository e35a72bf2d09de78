// Another DXF library (Debian's python3-ezdxf, which scripts/setup installs)
// run on the tests' drawings through a script of tests/.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "TestPaths.h"

namespace testsupport {

// Runs tests/SCRIPT with the arguments (already quoted for the shell); its
// exit status (-1 when it did not exit normally), what it printed (standard
// output and error) appended to output.
inline int RunOtherLibrary(const std::string& script, const std::string& arguments, std::string& output) {
  const std::string command =
      "/usr/bin/python3 '" + testpaths::SourceDir() + "/tests/" + script + "' " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
