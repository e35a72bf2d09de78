// What the DXF reader's check pass hands to the builder.
#pragma once

#include <arx/db_standin.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace arxdxf {

// One entity (or block) of the file: its type, the line of its type name,
// and the codes the DXF library does not pass on.
struct ScanRecord {
  std::string type;
  int line = 0;
  std::vector<std::pair<int, std::string>> codes;
  std::string value(int code) const {
    for (const auto& c : codes)
      if (c.first == code) return c.second;
    return std::string();
  }
};

// The records in file order, per type (POLYLINE and LWPOLYLINE together
// under "POLY", since the library reports both the same way).
struct Scan {
  std::map<std::string, std::deque<ScanRecord>> byType;
};

// Checks the group structure: integer group codes, a value for each,
// numbers where the code wants one (finite), sections closed, the end
// marker present.
bool ScanDxf(const std::string& text, const std::wstring& path, Scan& scan, arxsim::DrawingError& error);

}  // namespace arxdxf
