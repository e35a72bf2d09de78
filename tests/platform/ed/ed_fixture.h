// A fresh drawing and a fresh editor for each test, with the editor's main
// and document windows, the command line captured and the user's lines
// given by the test.
#pragma once

#include <arx/arx.h>
#include <arx/db_standin.h>
#include <arx/standin.h>
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Capture.h"

// A test hands lines to Type, runs a prompt, then looks at the status, LinesLeft and Console. The
// static helpers close what they open, because TearDown fails the test if an object is still open.
class EdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resets come before the windows are named and the view is set, so the state built below
    // is what the test sees.
    arxsim::ResetWorkingDatabase();
    arxsim::ResetEditor();
    // Registering a window class name twice fails, so the static runs the lambda for the first
    // test in the process and later tests reuse its result.
    static bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = L"EdTestWindow";
      return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    m_Main = CreateWindowExW(0, L"EdTestWindow", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 1000, 700, nullptr, nullptr,
                             nullptr, nullptr);
    // The 500-pixel height and the view height of 50 set below give 500 / 50 = 10 pixels a unit.
    m_Document = CreateWindowExW(0, L"EdTestWindow", L"document", WS_CHILD | WS_VISIBLE, 0, 0, 800, 500, m_Main,
                                 nullptr, nullptr, nullptr);
    ShowWindow(m_Main, SW_SHOWNORMAL);
    // Keys go to the focus window, and from this one they reach the command line.
    SetFocus(m_Document);
    w32sim::NameWindow(L"main", m_Main);
    w32sim::NameWindow(L"document", m_Document);
    arxsim::SetViewCenter(AcGePoint3d(0.0, 0.0, 0.0), 50.0);  // 10 pixels a unit
  }
  void TearDown() override {
    // Ends the input source here rather than when the fixture is destroyed, which happens after
    // TearDown.
    m_Input.reset();
    arxsim::ResetEditor();
    w32sim::NameWindow(L"main", nullptr);
    w32sim::NameWindow(L"document", nullptr);
    // Destroying the main window also destroys its child, the document window. Both names were
    // cleared first, so neither refers to a dead window.
    DestroyWindow(m_Main);
    w32sim::PumpMessages();
    EXPECT_EQ(arxsim::OpenObjectCount(), 0) << "an object was left open";
  }

 public:
  // The user's next lines.
  void Type(std::vector<std::wstring> lines) {
    m_Input.reset();  // the old source goes first: its end clears the source
    // A single reset(new ...) would build the new source before deleting the old one, whose end
    // would then clear the source just installed.
    m_Input.reset(new testsupport::ScriptedInput(std::move(lines)));
  }
  size_t LinesLeft() const { return m_Input ? m_Input->Remaining() : 0; }
  std::wstring Console() const { return m_Console.Text(); }

  static AcDbDatabase* Db() { return acdbHostApplicationServices()->workingDatabase(); }

  // Takes over a new entity, appends it to the current space and returns its id with both objects
  // closed. A null layer id leaves the entity's layer alone. The checks are EXPECTs because ASSERT
  // cannot be used in a function that returns a value.
  static AcDbObjectId Add(AcDbEntity* entity, AcDbObjectId layer = AcDbObjectId::kNull) {
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(acdbOpenObject(space, Db()->currentSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, entity), Acad::eOk);
    if (!layer.isNull()) {
      EXPECT_EQ(entity->setLayer(layer), Acad::eOk);
    }
    entity->close();
    space->close();
    return id;
  }

  static AcDbObjectId AddLayer(const wchar_t* name, bool off = false, bool frozen = false, bool locked = false) {
    AcDbLayerTable* table = nullptr;
    EXPECT_EQ(Db()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    auto* layer = new AcDbLayerTableRecord;
    layer->setName(name);
    layer->setIsOff(off);
    layer->setIsFrozen(frozen);
    layer->setIsLocked(locked);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, layer), Acad::eOk);
    layer->close();
    table->close();
    return id;
  }

  static AcDbObjectId AddLine(double x0, double y0, double x1, double y1, AcDbObjectId layer = AcDbObjectId::kNull) {
    return Add(new AcDbLine(AcGePoint3d(x0, y0, 0.0), AcGePoint3d(x1, y1, 0.0)), layer);
  }

  HWND m_Main = nullptr;
  HWND m_Document = nullptr;

 private:
  testsupport::ConsoleCapture m_Console;
  std::unique_ptr<testsupport::ScriptedInput> m_Input;
};

// The ids of a selection set, in its order.
inline std::vector<AcDbObjectId> IdsOf(const ads_name ss) {
  std::vector<AcDbObjectId> out;
  Adesk::Int32 n = 0;
  if (acedSSLength(ss, &n) != RTNORM) return out;
  for (Adesk::Int32 i = 0; i < n; ++i) {
    ads_name e;
    AcDbObjectId id;
    if (acedSSName(ss, i, e) == RTNORM && acdbGetObjectId(id, e) == Acad::eOk) out.push_back(id);
  }
  return out;
}

inline std::string Narrow(const std::wstring& s) { return w32sim::ToUtf8(s); }
