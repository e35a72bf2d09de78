// The whole command's fuzz target: one input, as the bytes of a drawing file.
//
// The drawing is read as cadhost reads it, every entity of its model space
// is selected, and the run goes as the command's does without its dialogs:
// the reader collects the curves, the processing driver finds the regions,
// and every region is measured. A drawing that does not load is no finding
// (the DXF reader's own target covers reading). The findings: a crash or a
// sanitizer report, a run that does not end (the driver's watchdog), and
// what RunRegionsCase reports: a driver result other than 100 or 700, a
// cancelled run that leaves regions, a run that leaves its curves, and an
// impossible measure: an area or a perimeter that is not a finite number, a
// negative area, or an area larger than any curve of the perimeter's length
// can enclose (perimeter squared over 4 pi). The entry point has
// libFuzzer's name and signature.
#include "regions_fuzz_target.h"

#include <arx/db.h>
#include <arx/db_standin.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/AppContext.h"
#include "engine/EngineFaults.h"
#include "engine/EngineServices.h"
#include "common/KvlException.h"
#include "core/MessageBoxes.h"
#include "core/ProcessingDriver.h"
#include "core/RunContext.h"
#include "core/SelectionReader.h"
#include "common/Settings.h"

const char* const kRunLinePrefix = "fuzz-run";

namespace {

constexpr double kPi = 3.14159265358979323846;
// Rounding slack of the isoperimetric bound: the area and the perimeter are
// measured on polygons and polylines, each to about this part of itself.
constexpr double kMeasureSlack = 1e-6;

std::string g_Folder = "/tmp";


// The run line's settings and fault.
struct RunLine {
  int splineMode = 0;
  int islands = 1;
  double tolerance = 0.0;  // 0: automatic
  long faultAt = 0;        // 0: no fault
  engine_test::PollFault fault = engine_test::PollFault::kCancel;
};

RunLine ReadRunLine(const std::string& text) {
  RunLine line;
  std::istringstream in(text);
  std::string code, value;
  if (!std::getline(in, code) || code.find("999") == std::string::npos || !std::getline(in, value)) return line;
  std::istringstream words(value);
  std::string word;
  if (!(words >> word) || word != kRunLinePrefix) return line;
  while (words >> word) {
    if (word == "spline-mode")
      words >> line.splineMode;
    else if (word == "islands")
      words >> line.islands;
    else if (word == "tolerance")
      words >> line.tolerance;
    else if (word == "fault-at") {
      std::string kind;
      words >> line.faultAt >> kind;
      line.fault = kind == "internal" ? engine_test::PollFault::kInternalError
                   : kind == "memory" ? engine_test::PollFault::kOutOfMemory
                                      : engine_test::PollFault::kCancel;
    }
  }
  return line;
}

// The measures of every region; the first impossible one is the finding.
void Measure(CKvlClosedLoopList& loops, RegionsCase& result) {
  for (CKvlClosedLoop& loop : loops) {
    const double area = loop.GetArea(), perimeter = loop.GetPerimeter();
    result.regions.emplace_back(area, perimeter);
    const bool impossible = !std::isfinite(area) || !std::isfinite(perimeter) || area < 0.0 || perimeter < 0.0 ||
                            area > perimeter * perimeter / (4.0 * kPi) * (1.0 + kMeasureSlack);
    if (impossible && result.finding.empty()) {
      char text[200];
      std::snprintf(text, sizeof text, "a region of area %.17g and perimeter %.17g", area, perimeter);
      result.finding = text;
    }
  }
}

// What every case starts from: the application object of a command, the
// default settings, the engine's warnings going to the warning box, no box
// or trace kept from the case before.
void StartCase(const RunLine& line) {
  static SettingsRecord settings;
  settings = SettingsRecord();
  settings.m_SplineMode = line.splineMode;
  settings.m_IslandDetection = line.islands;
  if (line.tolerance > 0.0) {
    settings.m_ToleranceMode = kToleranceCustom;
    settings.m_CustomTolerance = line.tolerance;
  }
  g_pSettings = &settings;
  SetEngineWarningSink(&ShowWarningBox);
  w32sim::ClearShownBoxes();
  w32sim::ClearAnswers();
  w32sim::ClearTraces();
  g_CancelRequested = false;
  engine_test::ResetPolls();
  if (line.faultAt > 0) engine_test::FailAtPoll(line.faultAt, line.fault);
}

}  // namespace

void SetRegionsFuzzFolder(const std::string& folder) { g_Folder = folder; }

void CancelRunningCase() { g_CancelRequested = true; }

RegionsCase RunRegionsCase(const std::string& text) {
  RegionsCase result;
  const std::string input = g_Folder + "/regions-input-" + std::to_string(::getpid()) + ".dxf";
  std::ofstream(input, std::ios::binary | std::ios::trunc) << text;
  arxsim::ResetWorkingDatabase();
  arxsim::SetPickFirst({});
  arxsim::DrawingError error;
  result.loaded = arxsim::LoadDrawing(w32sim::FromUtf8(input), error);
  std::remove(input.c_str());
  if (!result.loaded) return result;

  const RunLine line = ReadRunLine(text);
  AppContext app;
  StartCase(line);
  {
    AcDbObjectPointer<AcDbBlockTableRecord> space(acdbHostApplicationServices()->workingDatabase()->currentSpaceId(),
                                                  AcDb::kForRead);
    if (space.openStatus() == Acad::eOk) arxsim::SetPickFirst(space->entityIds());
  }
  std::unique_ptr<CDivData> run(new CDivData);
  g_ProcessState = 0;
  ReaderThreadBody(*run);
  if (g_ProcessState == 1) {
    const int status = RunProcessing(*run);
    const bool cancelled = g_CancelRequested;
    // The fault is one of the processing; the measures run without it.
    engine_test::ResetPolls();
    g_CancelRequested = false;
    if (status != kStatusOk && status != kStatusFailed)
      result.finding = "the driver answered " + std::to_string(status);
    else if (cancelled && !run->m_Loops.empty())
      result.finding = "a cancelled run left regions";
    else if (!run->m_Curves.empty())
      result.finding = "the run left its curves";
    Measure(run->m_Loops, result);
  }
  run.reset();
  engine_test::ResetPolls();
  g_CancelRequested = false;
  SetEngineWarningSink(nullptr);
  arxsim::SetPickFirst({});
  arxsim::ResetWorkingDatabase();
  return result;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RegionsCase result = RunRegionsCase(std::string(reinterpret_cast<const char*>(data), size));
  if (!result.finding.empty()) {
    std::fprintf(stderr, "regions fuzz target: %s\n", result.finding.c_str());
    std::abort();
  }
  return 0;
}
