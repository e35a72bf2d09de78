// What a drawing saved by cadhost holds, as another DXF library reads it
// (tests/ui/data/read_outputs.py with Debian's python3-ezdxf): entity counts
// by type and layer, then each polyline, text and insert in full.
#pragma once

#include <cstdio>
#include <string>

#include "TestPaths.h"

namespace testsupport {

inline std::string OtherReader(const std::string& drawing) {
  const std::string command = "/usr/bin/python3 '" + testpaths::SourceDir() + "/tests/ui/data/read_outputs.py' '" +
                              drawing + "' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  ::pclose(pipe);
  return output;
}

}  // namespace testsupport
