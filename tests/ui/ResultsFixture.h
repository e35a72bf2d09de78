// Ground for the results dialog's tests: the regions that the processing
// driver finds among a few lines, the region index, and the dialog made,
// fed and taken down as the results loop does it (picks post WM_USER+1 and
// WM_USER+2 after g_PickedRegion is set; the cursor onto the dialog posts
// WM_USER+3, away from it WM_USER+4).
#pragma once

#include <arx/db_standin.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include <boost/geometry.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/CulcDialog.h"
#include "engine/EngineFaults.h"
#include "engine/EngineServices.h"
#include "core/MessageBoxes.h"
#include "core/ProcessingDriver.h"
#include "core/RegionIndex.h"
#include "core/ResultsLoop.h"
#include "core/RunContext.h"
#include "core/SelectionReader.h"
#include "core/SettingsFile.h"
#include "UiFixture.h"
#include "core/WorkingPlane.h"

namespace resultstest {

struct Segment {
  double x0, y0, x1, y1;
};

// Rectangles as their sides.
inline std::vector<Segment> Box(double x0, double y0, double x1, double y1) {
  return {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
}
inline std::vector<Segment> Join(std::vector<std::vector<Segment>> parts) {
  std::vector<Segment> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// A (0,0)-(10,5) and B (10,0)-(14,5), side by side.
inline std::vector<Segment> TwoRectangles() { return Join({Box(0, 0, 10, 5), Box(10, 0, 14, 5)}); }

class ResultsTest : public uitest::UiTest {
 public:
  void SetUp() override {
    UiTest::SetUp();
    arxsim::ResetWorkingDatabase();
    arxsim::ResetEditor();
    arxsim::ClearTransientLog();
    *g_pSettings = SettingsRecord();
    SetEngineWarningSink(&ShowWarningBox);
    g_CancelRequested = false;
    g_PickedRegion = boost::any();
    g_NextAreaIndex = 1;
    liveBefore = arxsim::LiveObjectCount();
  }
  void TearDown() override {
    Close();
    handles.clear();
    index.clear();
    run.reset();
    SetEngineWarningSink(nullptr);
    engine_test::CancelAtPoll(0);
    g_CancelRequested = false;
    w32sim::SetMonitorLayout({});
    UiTest::TearDown();
  }

  // The regions among the lines, found by the driver, and their index.
  void Draw(const std::vector<Segment>& segments) {
    run.reset(new CDivData);
    for (const Segment& s : segments)
      run->m_Curves.insert(CollectedCurve{AcDbObjectId(), new AcDbLine(AcGePoint3d(s.x0, s.y0, 0), AcGePoint3d(s.x1, s.y1, 0))});
    g_ProcessState = 1;
    Process();
  }
  // The regions of a drawing file, its whole model space selected and read
  // as the command reads it.
  void DrawFile(const std::string& path) {
    arxsim::DrawingError error;
    ASSERT_TRUE(arxsim::LoadDrawing(w32sim::FromUtf8(path), error)) << w32sim::ToUtf8(error.Text());
    {
      AcDbObjectPointer<AcDbBlockTableRecord> space(acdbHostApplicationServices()->workingDatabase()->currentSpaceId(),
                                                    AcDb::kForRead);
      arxsim::SetPickFirst(space->entityIds());
    }
    run.reset(new CDivData);
    const int read = ReaderThreadBody(*run);
    arxsim::SetPickFirst({});
    ASSERT_EQ(read, 100);
    Process();
  }
  // The driver on the run's curves, and the index of the regions found.
  void Process() {
    ASSERT_EQ(RunProcessing(*run), 100);
    ASSERT_FALSE(run->m_Loops.empty());
    BuildRegionIndex(run->m_Loops, handles, index);
    resbuf cvport;
    ASSERT_EQ(acedGetVar(L"CVPORT", &cvport), RTNORM);
    viewports.append(cvport.resval.rint);
  }

  // The dialog as the results loop makes it.
  void Open() {
    dialog.reset(new CCulcDialog);
    dialog->m_WorkPlane = g_WorkingPlane;
    dialog->m_pViewportNumbers = &viewports;
    dialog->m_pRegionIndex = &index;
    dialog->m_pResultLoops = run ? &run->m_Loops : nullptr;
    dialog->m_pRegionHandles = &handles;
    dialog->m_pMergeElements = run ? &run->m_OpenElements : nullptr;
    ASSERT_NE(dialog->Create(document), nullptr);
    dialog->ShowWindow(SW_SHOWNORMAL);
    w32sim::PumpMessages();
  }
  // The results loop's end: the geometry and the widths into the settings,
  // the window destroyed, the object deleted.
  void Close() {
    if (!dialog) return;
    StoreResultsDialogPlacement(*dialog);
    if (dialog->IsWindow()) dialog->DestroyWindow();
    dialog.reset();
  }

  // The smallest indexed region strictly around the point, as the monitor
  // finds it; the end of the list when there is none.
  CKvlClosedLoopList::iterator RegionAt(double x, double y) {
    // The regions are in the working plane's coordinates.
    AcGePoint3d origin;
    AcGeVector3d u, v;
    g_WorkingPlane.getCoordSystem(origin, u, v);
    const AcGeVector3d d = AcGePoint3d(x, y, 0) - origin;
    const EnginePoint p(d.dotProduct(u), d.dotProduct(v));
    std::vector<RegionIndexEntry> hits;
    index.query(boost::geometry::index::intersects(p), std::back_inserter(hits));
    CKvlClosedLoopList::iterator best = run->m_Loops.end();
    for (const RegionIndexEntry& hit : hits) {
      CKvlClosedLoopList::iterator loop;
      if (!RegionOfEntry(hit, handles, loop) || !boost::geometry::within(p, loop->m_Polygon)) continue;
      if (best == run->m_Loops.end() || loop->m_RawArea < best->m_RawArea) best = loop;
    }
    return best;
  }
  // A pick as the results loop handles it.
  void Pick(double x, double y, bool ctrl = false) {
    CKvlClosedLoopList::iterator loop = RegionAt(x, y);
    ASSERT_NE(loop, run->m_Loops.end()) << "no region at " << x << ", " << y;
    PickLoop(loop, ctrl);
  }
  // A pick of the region of that loop.
  void PickLoop(CKvlClosedLoopList::iterator loop, bool ctrl = false) {
    if (!loop->m_Covered) {
      AcCmColor color;
      color.setRGB(200, 150, 100);
      dialog->CreateRegionTransients(color, loop);
      g_PickedRegion = loop;
      PostMessageW(*dialog, kAddPickedRegion, 0, 0);
      loop->m_Covered = true;
    } else {
      g_PickedRegion = loop->m_Serial;
      PostMessageW(*dialog, kSelectPickedRegion, ctrl ? 1 : 0, 0);
    }
    w32sim::PumpMessages();
  }
  // The cursor onto the dialog: tracking, and `ms` of its timer.
  void Track(DWORD ms = 60) {
    PostMessageW(*dialog, kStartTracking, 0, 0);
    Wait(ms);
  }
  void Command(int id) {
    SendMessageW(*dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    w32sim::PumpMessages();
  }

  // The region list's rows as "Area_1 50 30".
  std::vector<std::wstring> Rows() {
    std::vector<std::wstring> rows;
    CListAreaData& list = dialog->m_wndGeometryList;
    for (int r = 0; r < list.GetItemCount(); ++r)
      rows.push_back(list.GetItemText(r, 0) + L" " + list.GetItemText(r, 1) + L" " + list.GetItemText(r, 2));
    return rows;
  }
  // A summary row as "Total: 70 48".
  std::wstring Summary(int row) {
    CListReportData& list = dialog->m_wndReportList;
    return list.GetItemText(row, 0) + L" " + list.GetItemText(row, 1) + L" " + list.GetItemText(row, 2);
  }
  std::set<int> SelectedRows() {
    std::set<int> rows;
    for (int r = 0; r < dialog->m_wndGeometryList.GetItemCount(); ++r)
      if (dialog->m_wndGeometryList.IsSelected(r)) rows.insert(r);
    return rows;
  }
  std::wstring Status() {
    wchar_t text[256] = L"";
    dialog->m_wndStatusBar.GetPaneText(ID_DEFAULT_PANE, text);
    return text;
  }

  std::unique_ptr<CDivData> run;
  RegionHandles handles;
  RegionIndex index;
  AcArray<int> viewports;
  std::unique_ptr<CCulcDialog> dialog;
  long liveBefore = 0;
};

}  // namespace resultstest
