// Helpers of the processing driver's tests: a run context filled with the
// curves of a drawing, the driver run on it, and what it found.
#pragma once

#include <arx/db.h>
#include <arx/db_standin.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include <gtest/gtest.h>

#include <boost/geometry.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "engine/EngineServices.h"
#include "core/MessageBoxes.h"
#include "core/ProcessingDriver.h"
#include "core/RunContext.h"
#include "core/SelectionReader.h"
#include "common/Settings.h"
#include "TestPaths.h"

namespace drivertest {

constexpr double kPi = 3.14159265358979323846;

inline std::wstring RegionCase(const std::string& name) {
  return w32sim::FromUtf8(testpaths::SourceDir() + "/tests/core/data/regions/" + name);
}

// Selects every entity of the working drawing's current space, as the
// pick-first set of the command.
inline void SelectCurrentSpace() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbObjectPointer<AcDbBlockTableRecord> space(db->currentSpaceId(), AcDb::kForRead);
  arxsim::SetPickFirst(space->entityIds());
}

// Loads the drawing and selects every entity of its model space.
inline void SelectWholeDrawing(const std::wstring& path) {
  arxsim::DrawingError error;
  ASSERT_TRUE(arxsim::LoadDrawing(path, error)) << w32sim::ToUtf8(error.Text());
  SelectCurrentSpace();
}

// One region as the user sees it.
struct Region {
  double area;
  double perimeter;
  bool refInside;  // the reference point lies strictly inside the outer ring
};

inline std::vector<Region> RegionsOf(CKvlClosedLoopList& loops) {
  std::vector<Region> regions;
  for (CKvlClosedLoop& loop : loops)
    regions.push_back({loop.GetArea(), loop.GetPerimeter(), boost::geometry::within(loop.m_RefPoint, loop.m_Polygon)});
  return regions;
}

// The texts of the boxes shown since the last clear.
inline std::vector<std::wstring> BoxTexts() {
  std::vector<std::wstring> texts;
  for (const w32sim::BoxRecord& box : w32sim::ShownBoxes()) texts.push_back(box.text);
  return texts;
}

// Every test starts with a command's application object, the default
// settings, the engine's warnings connected to the warning box, and no box
// shown.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.reset(new AppContext);
    *g_pSettings = SettingsRecord();
    SetEngineWarningSink(&ShowWarningBox);
    w32sim::ClearShownBoxes();
    w32sim::ClearAnswers();
    arxsim::ResetWorkingDatabase();
    arxsim::SetPickFirst({});
  }
  void TearDown() override {
    SetEngineWarningSink(nullptr);
    arxsim::SetPickFirst({});
    g_CancelRequested = false;
  }
  // A new run context on the whole drawing, read as the command reads its
  // selection and processed. The context is made after the drawing is
  // loaded: it takes the pick-first set from the working drawing.
  std::unique_ptr<CDivData> Run(const std::wstring& drawing, int* result = nullptr) {
    SelectWholeDrawing(drawing);
    return RunOnWorkingDrawing(result);
  }
  // The same on the entities of the working drawing as it stands.
  std::unique_ptr<CDivData> RunOnWorkingDrawing(int* result = nullptr) {
    SelectCurrentSpace();
    std::unique_ptr<CDivData> run(new CDivData);
    EXPECT_EQ(ReaderThreadBody(*run), 100);
    EXPECT_EQ(g_ProcessState, 1);
    const int status = RunProcessing(*run);
    if (result) *result = status;
    return run;
  }
  std::unique_ptr<AppContext> app;
};

}  // namespace drivertest
