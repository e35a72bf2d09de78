/*
 * Lets the user pick found regions in the drawing while a results dialog and a cursor panel stay
 * open. RunResultsLoop puts a ResultsStage on its stack, has it build the windows, index, monitor
 * and outline hatches, and then stays in a point prompt until an answer ends the stage. Meanwhile
 * a window timer fits the highlight to the zoom and moves the focus between dialog and drawing,
 * reaching the stage through g_pStage and the run through g_Session. A pick reaches the dialog as
 * a value in g_PickedRegion plus a posted message. TakeDown undoes the set-up once, however the
 * stage ends.
 */
#include "core/ResultsLoop.h"

#include <arx/ads.h>
#include <arx/ap.h>
#include <arx/db.h>
#include <arx/ed.h>
#include <arx/gi.h>
#include <win32/base.h>
#include <win32/user.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <cmath>
#include <ctime>
#include <deque>
#include <exception>
#include <memory>
#include <string>

#include "core/AppContext.h"
#include "core/DatabaseServices.h"
#include "core/DialogHandOver.h"
#include "core/InputPointMonitor.h"
#include "core/MessageBoxes.h"
#include "core/MessageIds.h"
#include "core/RegionIndex.h"
#include "core/SettingsFile.h"
#include "core/TableJig.h"
#include "core/WorkingPlane.h"

// Holds one of two types, told apart by the message posted with it: a loop iterator for
// kAddPickedRegion, an int serial for kSelectPickedRegion.
boost::any g_PickedRegion;
// Both flags start false, so the first timer tick settles the focus wherever the cursor is; after
// that they keep the focus from being set again on every tick.
bool g_FocusInResults = false;
bool g_FocusInDrawing = false;

// Each channel is drawn from low to 255, both included. The seed is the time in whole seconds, so
// generators made within one second yield the same colours.
struct RegionColorGenerator::State {
  boost::random::mt19937 engine;
  boost::random::uniform_int_distribution<int> channel;
  explicit State(int low) : channel(low, 255) { engine.seed(static_cast<uint32_t>(std::time(nullptr))); }
};

RegionColorGenerator::RegionColorGenerator(int low) : m_State(std::make_shared<State>(low)) {}

// The draws are separate statements because the order in which function arguments are evaluated is
// not fixed; written inside the setRGB call, the same seed could give different colours.
AcCmColor RegionColorGenerator::Next() {
  const int blue = m_State->channel(m_State->engine);
  const int green = m_State->channel(m_State->engine);
  const int red = m_State->channel(m_State->engine);
  AcCmColor color;
  color.setRGB(static_cast<Adesk::UInt8>(red), static_cast<Adesk::UInt8>(green), static_cast<Adesk::UInt8>(blue));
  return color;
}

namespace {

// The channels of a picked region's colour lie in this range.
constexpr int kPickedRegionColorLow = 100;
// The outer outlines: faint hatches in colour 4.
constexpr Adesk::UInt16 kOutlineHatchColor = 4;
constexpr double kOutlineHatchAlpha = 0.2;
// The highlight's outlines are this many pixels wide.
constexpr double kHighlightPixels = 3.0 * 0.8;
// A change of the width below this is no change.
constexpr double kWidthChange = 1e-6;
// The margin around the results dialog inside which the cursor counts as
// being on it, in pixels.
constexpr int kDialogMargin = 10;

// The type is checked before resval is read, since resval is a union. On failure the value is left
// as it was.
bool ReadShort(const wchar_t* name, short& value) {
  resbuf result;
  if (acedGetVar(name, &result) != RTNORM || result.restype != RTSHORT) return false;
  value = result.resval.rint;
  return true;
}

void WriteShort(const wchar_t* name, short value) {
  resbuf setting;
  setting.restype = RTSHORT;
  setting.resval.rint = value;
  acedSetVar(name, &setting);
}

// Null when no document is current, so callers test the result.
AcDbDatabase* DocumentDatabase() {
  AcApDocument* document = curDoc();
  return document ? document->database() : nullptr;
}

AcEdInputPointManager* PointManager() {
  AcApDocument* document = curDoc();
  return document ? document->inputPointManager() : nullptr;
}

// One run of the stage. The constructor only records; SetUp builds the
// stage, and the destructor takes down whatever SetUp built, so that every
// way out of RunResultsLoop ends the same.
class ResultsStage {
 public:
  explicit ResultsStage(CDivData& run) : m_Run(run), m_Colors(kPickedRegionColorLow) {}
  ~ResultsStage() { TakeDown(); }
  ResultsStage(const ResultsStage&) = delete;
  ResultsStage& operator=(const ResultsStage&) = delete;

  // False when the results dialog could not be opened.
  bool SetUp();
  void PickLoop();
  void TakeDown();

  // The timer's hooks.
  AsdkInputPointMonitor& Monitor() { return m_Monitor; }

 private:
  void SaveSystemVariables();
  void RestoreSystemVariables();
  void ShowOutlines();
  void EraseOutlines();
  void StartTimer();
  void StopTimer();
  void AddMonitor();
  void RemoveMonitor();
  // What a point answer does: list the region under it, or select its row.
  void Pick(const ads_point userPoint);
  // The hand-over of the results dialog's prepared table to the jig.
  void PlaceTable();

  CDivData& m_Run;
  RegionColorGenerator m_Colors;
  bool m_SnapSaved = false, m_OsSaved = false, m_FillSaved = false;
  short m_SnapMode = 0, m_OsMode = 0;
  bool m_FillMode = false;
  // The entries of m_RegionIndex are positions in this queue, so the two are filled and cleared
  // together.
  RegionHandles m_RegionRefs;
  RegionIndex m_RegionIndex;
  std::unique_ptr<ResultsDialog> m_Dialog;
  std::unique_ptr<ModelessDialog> m_Panel;
  AsdkInputPointMonitor m_Monitor;
  bool m_MonitorAdded = false;
  bool m_TimerRunning = false;
  bool m_TakenDown = false;
};

// A timer callback gets no pointer to its object, so the running stage is found here; it is null
// outside SetUp and TakeDown.
ResultsStage* g_pStage = nullptr;

void PostToPanel(UINT message) {
  if (g_hInfoDialog) PostMessageW(g_hInfoDialog, message, 0, 0);
}

// Both snap modes are switched off so that a pick lands where the cursor is, and fill is switched
// on so that hatches are drawn. A saved flag is set only after its value was read, so the restore
// never writes a value nobody read.
void ResultsStage::SaveSystemVariables() {
  if (ReadShort(L"SNAPMODE", m_SnapMode)) {
    m_SnapSaved = true;
    if (m_SnapMode != 0) WriteShort(L"SNAPMODE", 0);
  }
  if (ReadShort(L"OSMODE", m_OsMode)) {
    m_OsSaved = true;
    WriteShort(L"OSMODE", 0);
  }
  if (AcDbDatabase* database = DocumentDatabase()) {
    m_FillMode = database->fillmode();
    m_FillSaved = true;
    database->setFillmode(true);
  }
}

// Clearing the flags makes a second call do nothing.
void ResultsStage::RestoreSystemVariables() {
  if (m_OsSaved) WriteShort(L"OSMODE", m_OsMode);
  if (m_SnapSaved && m_SnapMode != 0) WriteShort(L"SNAPMODE", m_SnapMode);
  if (m_FillSaved && !m_FillMode)
    if (AcDbDatabase* database = DocumentDatabase()) database->setFillmode(false);
  m_OsSaved = m_SnapSaved = m_FillSaved = false;
}

void ResultsStage::StartTimer() {
  if (HWND main = adsw_acadMainWnd()) m_TimerRunning = SetTimer(main, kResultsTimerId, kResultsTimerMs, &ResultsTimerProc) != 0;
}

// The timer belongs to the main window, so it is ended with the same window and id that started
// it.
void ResultsStage::StopTimer() {
  if (m_TimerRunning) KillTimer(adsw_acadMainWnd(), kResultsTimerId);
  m_TimerRunning = false;
}

// The flag follows the host's answer, so RemoveMonitor takes away only a monitor that was really
// added. PlaceTable relies on this pair being repeatable.
void ResultsStage::AddMonitor() {
  if (AcEdInputPointManager* manager = PointManager()) m_MonitorAdded = manager->addPointMonitor(&m_Monitor) == Acad::eOk;
}

void ResultsStage::RemoveMonitor() {
  if (m_MonitorAdded)
    if (AcEdInputPointManager* manager = PointManager()) manager->removePointMonitor(&m_Monitor);
  m_MonitorAdded = false;
}

// The hatches never enter the database: the transient manager draws them, and m_OutlineHatches
// owns them until EraseOutlines.
void ResultsStage::ShowOutlines() {
  AcGiTransientManager* transients = acgiGetTransientManager();
  const int mode = kOutputHatch;
  for (const CKvlClosedLoop& outline : m_Run.m_OutlineLoops) {
    OwnedEntityList made;
    outline.MakeEntities(&mode, *made);
    while (!made->empty()) {
      std::unique_ptr<AcDbEntity> entity(made->front());
      made->pop_front();
      AcDbHatch* hatch = AcDbHatch::cast(entity.get());
      if (!hatch) continue;  // deleted with its holder
      // The normal is set before PlaneToWcs; set afterwards, it would override the orientation the
      // transform gives.
      hatch->setNormal(AcGeVector3d::kZAxis);
      hatch->setColorIndex(kOutlineHatchColor, true);
      hatch->setTransparency(AcCmTransparency(kOutlineHatchAlpha), true);
      PlaneToWcs(hatch);
      // Ownership passes to the list here; the raw pointer still names the same hatch for the
      // transient manager.
      m_Run.m_OutlineHatches.push_back(entity.release());
      if (transients) transients->addTransient(hatch, kAcGiMain, 0, m_Run.m_Viewports);
    }
  }
}

// Each hatch leaves the transient manager before it is deleted, as the manager would otherwise
// keep drawing a freed object. The viewports must be the ones it was added with.
void ResultsStage::EraseOutlines() {
  AcGiTransientManager* transients = acgiGetTransientManager();
  for (AcDbEntity* hatch : m_Run.m_OutlineHatches) {
    if (transients) transients->eraseTransient(hatch, m_Run.m_Viewports);
    delete hatch;
  }
  m_Run.m_OutlineHatches.clear();
}

// The order matters: the index is filled before the dialog and the monitor receive its address,
// and the viewport number is stored before the outlines are drawn in it. A false return cleans up
// nothing itself, since the destructor does.
bool ResultsStage::SetUp() {
  g_pStage = this;
  SaveSystemVariables();
  BuildRegionIndex(m_Run.m_Loops, m_RegionRefs, m_RegionIndex);
  short viewport = 0;
  if (ReadShort(L"CVPORT", viewport)) m_Run.m_Viewports.append(viewport);
  ReadHighlightWidth(m_Run.m_HighlightWidth);
  g_FocusInDrawing = false;
  g_FocusInResults = false;
  g_MonitorPaused = false;
  StartTimer();
  m_Run.m_HoverEntities.clear();
  // These globals point into the run, so TakeDown sets them back to null before the run can go
  // away.
  g_HoverEntities = &m_Run.m_HoverEntities;
  g_HighlightViewports = &m_Run.m_Viewports;
  ChooseOutputLayer(m_Run.m_OutputLayerId);

  // The inputs carry addresses of members of the stage and the run, so both must outlive the
  // dialog. The layer is read into them here, which is why ChooseOutputLayer comes first.
  ResultsDialogInputs inputs;
  inputs.workPlane = g_WorkingPlane;
  inputs.viewportNumbers = &m_Run.m_Viewports;
  inputs.regionIndex = &m_RegionIndex;
  inputs.resultLoops = &m_Run.m_Loops;
  inputs.regionHandles = &m_RegionRefs;
  inputs.mergeElements = &m_Run.m_OpenElements;
  inputs.ownerBlockId = m_Run.m_OwnerBlockId;
  inputs.layerId = m_Run.m_OutputLayerId;
  m_Dialog = OpenResultsDialog(inputs, adsw_acadDocWnd());
  if (!m_Dialog->Window()) {
    OutputDebugStringW(L"\nThe results dialog could not be created.");
    ShowWarningBox(L"Error 25-208");
    return false;
  }
  ShowWindow(m_Dialog->Window(), SW_SHOWNORMAL);

  // Unlike the dialog, the panel is optional: without its window the stage goes on, and the
  // monitor is given a null handle. SW_SHOWNA shows it without activating it.
  m_Panel = OpenCursorPanel(adsw_acadMainWnd());
  if (m_Panel->Window())
    ShowWindow(m_Panel->Window(), SW_SHOWNA);
  else
    OutputDebugStringW(L"\nThe cursor panel could not be created.");

  // This waits for both windows because the monitor takes their handles. The loops' end() is
  // passed as the "no region" value that Pick compares with.
  m_Monitor.Setup(&m_RegionIndex, &m_RegionRefs, g_WorkingPlane, m_Run.m_Loops.end(), &m_Run.m_HighlightWidth,
                  &m_Run.m_AppliedHighlightWidth, m_Dialog->Window(), m_Panel->Window());
  AddMonitor();
  ShowOutlines();
  return true;
}

void ResultsStage::Pick(const ads_point userPoint) {
  // The point the prompt gave, typed or clicked, in world coordinates.
  resbuf user, world;
  // Code 1 is the user coordinate system and 0 the world. With the user origin at world (10,0,0)
  // and parallel axes, an answer of (5,0,0) becomes (15,0,0); the 0 passed to acedTrans marks a
  // point rather than a displacement, so the origin counts.
  user.restype = world.restype = RTSHORT;
  user.resval.rint = 1;
  world.resval.rint = 0;
  ads_point worldPoint = {userPoint[X], userPoint[Y], userPoint[Z]};
  acedTrans(userPoint, &user, &world, 0, worldPoint);
  const CKvlClosedLoopList::iterator region =
      m_Monitor.RegionAt(AcGePoint3d(worldPoint[X], worldPoint[Y], worldPoint[Z]));
  if (region == m_Run.m_Loops.end()) {
    acutPrintf(L"\n%s\n", GetText(kMsgBoundaryNotDetermined).c_str());
    return;
  }
  // m_Covered records that the region is already listed: the first pick adds it with a new colour,
  // later ones only select its row.
  if (!region->m_Covered) {
    m_Dialog->CreateRegionTransients(m_Colors.Next(), region);
    g_PickedRegion = region;
    PostMessageW(m_Dialog->Window(), kAddPickedRegion, 0, 0);
    region->m_Covered = true;
  } else {
    // The cast fixes the stored type, because any_cast matches nothing but the exact type.
    g_PickedRegion = static_cast<int>(region->m_Serial);
    // Ctrl is read now and sent along as 1 or 0, since the key may be up again when the posted
    // message is handled.
    PostMessageW(m_Dialog->Window(), kSelectPickedRegion, GetKeyState(VK_CONTROL) < 0 ? 1 : 0, 0);
  }
}

// The timer stops first, so that no tick moves the focus or brings the panel back while the jig
// runs. Monitor, dialog, panel and timer return once the table's fate is settled.
void ResultsStage::PlaceTable() {
  StopTimer();
  PostToPanel(kHidePanel);
  // The hover highlight goes with the monitor, as at the stage's end: the
  // jig's clicks and Escape never reach the monitor to clear it.
  m_Monitor.ClearHighlight();
  RemoveMonitor();
  ShowWindow(m_Dialog->Window(), SW_HIDE);

  AcDbTable* table = m_Dialog->PendingTable();
  std::unique_ptr<CKvlTableJig> jig(new CKvlTableJig(table));
  const int status = RunTableJig(jig.get());
  // An object id means the drawing owns the table, so it is deleted below only when it has none.
  if (status == AcEdJig::kNormal && !jig->m_AppendedId.isNull()) {
    m_Dialog->AddInsertedTable(jig->m_AppendedId);
  } else if (table->objectId().isNull()) {
    // Not placed: the table never reached the drawing.
    delete table;
  }
  // Without this, PickLoop would take the next Escape for another hand-over, and TakeDown would
  // delete the table again.
  m_Dialog->ForgetPendingTable();
  jig.reset();
  AddMonitor();

  ShowWindow(m_Dialog->Window(), SW_SHOWNORMAL);
  m_Dialog->RefreshSavedView();
  PostToPanel(kShowAtCursor);
  StartTimer();
}

void ResultsStage::PickLoop() {
  const std::wstring prompt = GetText(kMsgPickInternalPoint);
  for (;;) {
    ads_point picked = {0.0, 0.0, 0.0};
    // The host keeps dispatching messages while it waits here, which is how the timer, the dialog
    // and the monitor work during the prompt.
    const int status = acedGetPoint(nullptr, prompt.c_str(), picked);
    if (status == RTNORM) {
      Pick(picked);
    } else if (status == RTCAN && m_Dialog->PendingTable()) {
      // A cancel with a table pending counts as the dialog's hand-over, and the prompt comes back
      // afterwards. A cancel without one ends the stage, as does any other answer that is not a
      // point.
      PlaceTable();
    } else {
      return;
    }
  }
}

void ResultsStage::TakeDown() {
  if (m_TakenDown) return;
  // Set before the work starts, so that the destructor does nothing after an explicit call.
  m_TakenDown = true;
  StopTimer();
  m_Monitor.ClearHighlight();
  RemoveMonitor();
  // This must come before the window is destroyed, because position and column widths are read
  // from the live window.
  if (m_Dialog) StoreResultsDialogPlacement(*m_Dialog);
  if (m_Dialog) {
    // A table the dialog prepared and nobody placed.
    delete m_Dialog->PendingTable();
    m_Dialog->ForgetPendingTable();
    // The windows are destroyed while their objects still exist; the objects follow at the end.
    // The test covers a window that is already gone.
    if (::IsWindow(m_Dialog->Window())) ::DestroyWindow(m_Dialog->Window());
  }
  if (m_Panel && ::IsWindow(m_Panel->Window())) ::DestroyWindow(m_Panel->Window());
  if (HWND main = adsw_acadMainWnd()) SetFocus(main);
  EraseOutlines();
  // Cleared only after the monitor is removed and the dialog window destroyed, as both were given
  // the address of the index.
  m_RegionIndex.clear();
  m_RegionRefs.clear();
  RestoreSystemVariables();
  m_Panel.reset();
  m_Dialog.reset();
  g_HoverEntities = nullptr;
  g_HighlightViewports = nullptr;
  g_MonitorPaused = false;
  if (g_pStage == this) g_pStage = nullptr;
}

}  // namespace

// With no window left, the stored placement stays as it was. The rectangle is in screen
// coordinates: left 100 and right 740 store x 100 and width 640. The column widths are stored even
// when the rectangle or the settings are not available.
void StoreResultsDialogPlacement(ResultsDialog& dialog) {
  if (!::IsWindow(dialog.Window())) return;
  RECT rect{};
  if (::GetWindowRect(dialog.Window(), &rect) && g_pSettings) {
    g_pSettings->m_ResultsDialogX = rect.left;
    g_pSettings->m_ResultsDialogY = rect.top;
    g_pSettings->m_ResultsDialogWidth = rect.right - rect.left;
    g_pSettings->m_ResultsDialogHeight = rect.bottom - rect.top;
  }
  std::deque<int> widths;
  dialog.GetColumnWidths(widths);
  StoreColumnWidths(widths);
}

bool ReadHighlightWidth(double& width) {
  resbuf size, screen;
  if (acedGetVar(L"VIEWSIZE", &size) != RTNORM || acedGetVar(L"SCREENSIZE", &screen) != RTNORM) return false;
  const double height = screen.resval.rpoint[Y];
  if (!(height > 0.0)) return false;
  // VIEWSIZE is the view's height in drawing units and SCREENSIZE the viewport in pixels, so the
  // quotient is units per pixel. A view 1000 units high on 800 pixels gives 1.25, and times 2.4
  // pixels a width of 3.0.
  width = size.resval.rreal / height * kHighlightPixels;
  return true;
}

// Gives the current width to those hover polylines that have a constant, non-zero width; outlines
// of width zero or varying width keep theirs. The transients are then updated so that the change
// shows on screen.
int RebuildHighlight() {
  if (!g_Session) return kStatusOk;
  AcGiTransientManager* transients = acgiGetTransientManager();
  for (AcDbEntity* entity : g_Session->m_HoverEntities) {
    AcDbPolyline* outline = AcDbPolyline::cast(entity);
    if (!outline) continue;
    double width = 0.0;
    if (outline->getConstantWidth(width) == Acad::eOk && width != 0.0)
      outline->setConstantWidth(g_Session->m_HighlightWidth);
  }
  for (AcDbEntity* entity : g_Session->m_HoverEntities)
    if (AcDbPolyline::cast(entity) && transients) transients->updateTransient(entity, g_Session->m_Viewports);
  return kStatusOk;
}

void CALLBACK ResultsTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (g_Session) {
    double width = 0.0;
    if (ReadHighlightWidth(width)) {
      g_Session->m_HighlightWidth = width;
      // The comparison is with the width last applied, not the last one read, so that many tiny
      // zoom steps still add up to a rebuild.
      if (std::fabs(width - g_Session->m_AppliedHighlightWidth) > kWidthChange) {
        RebuildHighlight();
        g_Session->m_AppliedHighlightWidth = width;
      }
    }
  }

  HWND dialog = g_hCulcDialog;
  POINT cursor{};
  RECT around{};
  // The timer starts before the dialog is opened, so a tick may find no dialog; the width above is
  // handled even then.
  if (!dialog || !GetCursorPos(&cursor) || !GetWindowRect(dialog, &around)) return;
  // A dialog from x 100 to 400 is thus entered from 90 to 409, as PtInRect leaves out the right
  // and bottom edges.
  InflateRect(&around, kDialogMargin, kDialogMargin);
  if (PtInRect(&around, cursor)) {
    // The focus moves once per entry, and only while the host's main window is in front, so it is
    // not taken from another application. Either way the tick ends here, and the drawing's branch
    // cannot pull the focus back.
    if (GetForegroundWindow() == adsw_acadMainWnd() && !g_FocusInResults) {
      SetFocus(dialog);
      if (g_pStage) g_pStage->Monitor().ClearHighlight();
      g_FocusInDrawing = false;
      g_FocusInResults = true;
      PostToPanel(kHidePanel);
      PostMessageW(dialog, kStartTracking, 0, 0);
    }
    return;
  }
  if (!g_FocusInDrawing) {
    SetFocus(adsw_acadDocWnd());
    g_FocusInDrawing = true;
    g_FocusInResults = false;
    PostToPanel(kShowAtCursor);
    PostMessageW(dialog, kStopTracking, 0, 0);
    // The panel has not seen the show yet; the middle button waits for the
    // next tick, so that the panel is not shown twice.
    return;
  }
  // Holding the middle button pauses the monitor and hides the panel; releasing it reverses both.
  // Testing the panel's visibility as well keeps a tick from posting again once the panel has
  // followed.
  if (!g_CursorOutsideDrawing) {
    const bool middleDown = GetKeyState(VK_MBUTTON) < 0;
    if (middleDown && g_InfoPanelVisible) {
      g_MonitorPaused = true;
      PostToPanel(kHidePanel);
    } else if (!middleDown && !g_InfoPanelVisible) {
      g_MonitorPaused = false;
      PostToPanel(kShowAtCursor);
    }
  }
}

int RunResultsLoop(CDivData* context) {
  if (!context) return kStatusFailed;
  // Declared outside the try block, so the stage still exists in the handler, and its destructor
  // covers the returns that do not call TakeDown.
  ResultsStage stage(*context);
  try {
    if (!stage.SetUp()) return kStatusFailed;
    stage.PickLoop();
  } catch (const std::exception& e) {
    stage.TakeDown();
    OutputDebugStringA((std::string("\nThe interactive stage ended on an unexpected error: ") + e.what()).c_str());
    return kStatusFailed;
  }
  return kStatusOk;
}
