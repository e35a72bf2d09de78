// The whole command's fuzz target (regions_fuzz_target.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Where the target writes the input (/tmp unless set).
void SetRegionsFuzzFolder(const std::string& folder);

// The first line of a case that sets the run's settings and faults:
//   999
//   fuzz-run spline-mode M islands I tolerance T fault-at N KIND
// (every part optional; KIND is cancel, internal or memory). A drawing
// without it runs with the default settings and no fault.
extern const char* const kRunLinePrefix;

// Asks the running case to stop, as the user's cancel does.
void CancelRunningCase();

// What one case gave: whether the drawing loaded, the regions' measures
// (area, perimeter) in the run's order, and the finding, if any, other
// than a crash: a wrong answer of the driver or an impossible measure.
struct RegionsCase {
  bool loaded = false;
  std::vector<std::pair<double, double>> regions;
  std::string finding;
};
RegionsCase RunRegionsCase(const std::string& text);

// Runs the case; a finding ends the process (abort), as libFuzzer expects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
