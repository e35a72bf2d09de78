// Helpers of the processing driver's tests: a run context filled with the
// curves of a drawing, the driver run on it, and what it found.
#pragma once

#include <arx/db.h>
#include <arx/db_standin.h>
#include <win32/standin.h>

#include <gtest/gtest.h>

#include <boost/geometry.hpp>

#include <memory>
#include <string>
#include <vector>

#include "AppContext.h"
#include "EngineServices.h"
#include "MessageBoxes.h"
#include "ProcessingDriver.h"
#include "RunContext.h"
#include "Settings.h"
#include "TestPaths.h"

namespace drivertest {

constexpr double kPi = 3.14159265358979323846;

inline std::wstring RegionCase(const std::string& name) {
  return w32sim::FromUtf8(testpaths::SourceDir() + "/tests/core/data/regions/" + name);
}

// Adds the curves of an entity to the run as the reader would: curves as
// copies, polylines and block references through their pieces.
inline void CollectEntity(const AcDbEntity* entity, AcDbObjectId source, CDivData& run) {
  const AcRxClass* kind = entity->isA();
  if (kind == AcDbLine::desc() || kind == AcDbArc::desc() || kind == AcDbCircle::desc() ||
      kind == AcDbEllipse::desc() || kind == AcDbSpline::desc()) {
    AcDbCurve* copy = AcDbCurve::cast(static_cast<AcRxObject*>(entity->clone()));
    if (copy) run.m_Curves.insert(CollectedCurve{source, copy});
    return;
  }
  if (kind == AcDbPolyline::desc() || kind == AcDb2dPolyline::desc() || kind == AcDbBlockReference::desc()) {
    AcDbVoidPtrArray pieces;
    if (entity->explode(pieces) != Acad::eOk) return;
    for (void* p : pieces) {
      std::unique_ptr<AcDbEntity> piece(static_cast<AcDbEntity*>(p));
      CollectEntity(piece.get(), source, run);
    }
  }
}

// Every curve of the drawing's model space.
inline void CollectDrawing(const std::wstring& path, CDivData& run) {
  arxsim::DrawingError error;
  ASSERT_TRUE(arxsim::LoadDrawing(path, error)) << w32sim::ToUtf8(error.Text());
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbObjectPointer<AcDbBlockTableRecord> space(db->currentSpaceId(), AcDb::kForRead);
  for (const AcDbObjectId& id : space->entityIds()) {
    AcDbObjectPointer<AcDbEntity> entity(id, AcDb::kForRead);
    if (entity.openStatus() == Acad::eOk) CollectEntity(entity.object(), id, run);
  }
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
  }
  void TearDown() override {
    SetEngineWarningSink(nullptr);
    g_CancelRequested = false;
  }
  // Runs the driver on a new run context with the curves of the drawing.
  int Run(const std::wstring& drawing, CDivData& run) {
    CollectDrawing(drawing, run);
    g_ProcessState = 1;
    return RunProcessing(run);
  }
  std::unique_ptr<AppContext> app;
};

}  // namespace drivertest
