// A drawing of the test's own, an application object, and the checks every
// test of a run ends with: no object left open, no selection set left.
#pragma once

#include <arx/db.h>
#include <arx/db_standin.h>
#include <arx/standin.h>
#include <win32/gdiplus.h>
#include <win32/standin.h>
#include <wtl/atl.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "DrawingSupport.h"
#include "core/ModuleEntry.h"

// Gives each test a fresh working database, empty simulated selection, traces, boxes and answers,
// and an application object that lives from SetUp to TearDown. The static helpers fill and read
// that database, and close what they open before returning. TearDown then counts open objects and
// selection sets, so a missing close in a helper, a test or the tested code fails the test.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    arxsim::ResetWorkingDatabase();
    arxsim::SetPickFirst({});
    w32sim::ClearTraces();
    w32sim::ClearShownBoxes();
    w32sim::ClearAnswers();
    g_hModuleInstance = GetModuleHandleW(nullptr);
    _Module.Init(nullptr, g_hModuleInstance);
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_GdiplusToken, &input, nullptr);
    // Created last, once the module handle is set and GDI+ is started.
    m_App.reset(new AppContext);
  }
  void TearDown() override {
    // Destroyed before GDI+ shuts down, the reverse of SetUp, and before the counts, so that
    // objects its destructor closes are not reported as left open.
    m_App.reset();
    Gdiplus::GdiplusShutdown(m_GdiplusToken);
    EXPECT_EQ(arxsim::OpenObjectCount(), 0) << "an object was left open";
    EXPECT_EQ(arxsim::OpenSelectionSetCount(), 0) << "a selection set was left";
  }

 public:
  // Looked up on every call, because SetUp resets the working database for each test.
  static AcDbDatabase* Db() { return acdbHostApplicationServices()->workingDatabase(); }

  // Appends the entity to model space (or the record) and closes it.
  static AcDbObjectId Add(AcDbEntity* entity, AcDbObjectId owner = AcDbObjectId::kNull) {
    return testsupport::AddEntity(entity, owner);
  }

  static AcDbObjectId AddBlock(const wchar_t* name, const AcGePoint3d& origin = AcGePoint3d::kOrigin,
                               const wchar_t* externalPath = nullptr) {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(Db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* record = new AcDbBlockTableRecord;
    record->setName(name);
    record->setOrigin(origin);
    if (externalPath) record->setPathName(externalPath);
    AcDbObjectId id;
    // Adding fills in the id but leaves the record open, so both it and the table are closed
    // explicitly below.
    EXPECT_EQ(table->add(id, record), Acad::eOk);
    record->close();
    table->close();
    return id;
  }

  struct LayerState {
    bool locked = false, off = false, frozen = false;
  };
  static AcDbObjectId AddLayer(const wchar_t* name, LayerState state) {
    AcDbLayerTable* table = nullptr;
    EXPECT_EQ(Db()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    auto* layer = new AcDbLayerTableRecord;
    layer->setName(name);
    layer->setIsLocked(state.locked);
    layer->setIsOff(state.off);
    layer->setIsFrozen(state.frozen);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, layer), Acad::eOk);
    layer->close();
    table->close();
    return id;
  }
  static LayerState StateOf(AcDbObjectId layer) {
    AcDbObjectPointer<AcDbLayerTableRecord> record(layer, AcDb::kForRead);
    LayerState state;
    // A layer that can't be opened reads as unlocked, on and thawed, the same as an ordinary
    // layer.
    if (record.openStatus() != Acad::eOk) return state;
    state.locked = record->isLocked();
    state.off = record->isOff();
    state.frozen = record->isFrozen();
    return state;
  }

  // Returns the same pointer, so the call can be nested inside Add.
  static AcDbEntity* OnLayer(AcDbEntity* entity, AcDbObjectId layer) {
    entity->setLayer(layer);
    return entity;
  }

  // The names of every block record that is not erased, and for each the
  // class names of its live entities with their counts.
  static std::map<std::wstring, std::map<std::wstring, int>> Contents() {
    std::map<std::wstring, std::map<std::wstring, int>> out;
    AcDbBlockTable* table = nullptr;
    if (Db()->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return out;
    // The ids are copied out so that the table can be closed before any record is opened.
    const std::vector<AcDbObjectId> records = table->recordIds();
    table->close();
    for (const AcDbObjectId& id : records) {
      AcDbObjectPointer<AcDbBlockTableRecord> record(id, AcDb::kForRead);
      if (record.openStatus() != Acad::eOk) continue;
      // Indexing creates the entry at once, so a block without entities still appears, with an
      // empty map.
      auto& counts = out[record->getName()];
      for (const AcDbObjectId& entityId : record->entityIds()) {
        AcDbObjectPointer<AcDbEntity> entity(entityId, AcDb::kForRead);
        // Entities that fail to open are skipped; two lines and a circle give AcDbLine 2 and
        // AcDbCircle 1.
        if (entity.openStatus() == Acad::eOk) ++counts[entity->isA()->name()];
      }
    }
    return out;
  }

 private:
  ULONG_PTR m_GdiplusToken = 0;
  std::unique_ptr<AppContext> m_App;
};
