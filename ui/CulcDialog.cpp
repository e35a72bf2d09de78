/*
 * Runs the results window of an area calculation: it lists regions, draws them as transient
 * entities over the drawing, merges selected ones and keeps the total and selection rows current.
 * A loop's serial number ties a list row to its record in m_RegionTransients and to the set of
 * highlighted ids. A timer compares the list's selection with that set and switches highlights and
 * menu commands. The merge computes on its own thread while the main thread sits in a modal
 * dialog; its results enter the region index and the list afterwards, on the main thread.
 */
#include "ui/CulcDialog.h"

#include <arx/ads.h>
#include <arx/gi.h>

#include <algorithm>
#include <memory>

#include "core/AppContext.h"
#include "ui/DataDialog.h"
#include "engine/Engine.h"
#include "core/MessageBoxes.h"
#include "core/MessageIds.h"
#include "core/SettingsFile.h"
#include "core/TextServices.h"
#include "core/ResultsLoop.h"
#include "core/WorkingPlane.h"
#include "ui/listctrl/ListWindowClasses.h"

// Set by the constructor and cleared by the destructor. The message filter is a plain function
// without a context argument, so it finds the dialog through this pointer.
CCulcDialog* g_pCulcDialog = nullptr;
// Lives shorter than g_pCulcDialog: set in OnInitDialog and cleared in OnDestroy, so it is null
// while the object exists without a window.
HWND g_hCulcDialog = nullptr;
// The number the next listed region gets. It starts again from the settings when a picked region
// enters an empty list and when the indexes are rebuilt.
int g_NextAreaIndex = 1;

namespace {

// Colours of regions that a command adds (all regions, merged regions).
constexpr int kAddedRegionColorLow = 60;
// Transparency of a listed region's hatch, and of the selection entities.
constexpr double kListedAlpha = 0.75;
constexpr double kOpaqueAlpha = 1.0;
// Colour indexes of the selection highlight: red fill, yellow outline.
constexpr Adesk::UInt16 kSelectionFillColor = 1;
constexpr Adesk::UInt16 kSelectionOutlineColor = 2;
// The main thread's pause after the merge dialog, before it lists.
constexpr DWORD kAfterMergeMs = 150;
// The short code of a merge that failed for another reason than a cancel.
const wchar_t* const kMergeFaultCode = L"Error 64-12";
// The cancel character that ends the pick prompt.
const ACHAR kCancelString[] = {3, 0};

int InitialIndex() { return SettingsInForce().EffectiveInitialIndex(); }

// Used when the dialog was given no viewport numbers. The list is static because the function
// returns a reference to it.
const AcArray<int>& NoViewports() {
  static const AcArray<int> none;
  return none;
}

// False for null. The cast asks the object's runtime class, so the pointer's static type alone is
// not enough to pass.
bool IsEntity(AcDbEntity* entity) { return entity && AcDbEntity::cast(static_cast<AcRxObject*>(entity)); }

// The host's loop shows its messages to the open results dialog first, so
// that its accelerators and dialog keys work while the pick prompt waits.
bool ResultsDialogFilter(MSG* msg) {
  CCulcDialog* dialog = g_pCulcDialog;
  if (!dialog || !msg || !dialog->m_hWnd || !::IsWindow(dialog->m_hWnd)) return false;
  // Messages for other windows go back to the host untouched, so keys typed in the drawing are not
  // taken as dialog keys.
  if (msg->hwnd != dialog->m_hWnd && !::IsChild(dialog->m_hWnd, msg->hwnd)) return false;
  return dialog->PreTranslateMessage(msg) != FALSE;
}

// Engine warnings raised on the merge thread wait for the main thread: a box
// over the host's main window shown from the worker while the main thread
// waits for it would never return.
std::mutex g_DeferredMutex;
std::deque<std::wstring> g_DeferredWarnings;
// Installed as the engine's warning sink only while a merge runs. The lock is needed because the
// merge thread writes here and the main thread empties the queue.
void DeferWarning(const std::wstring& text) {
  std::lock_guard<std::mutex> lock(g_DeferredMutex);
  g_DeferredWarnings.push_back(text);
}

// The processing dialog in its merge mode: its worker starts the merge
// thread and joins it while the main thread runs the modal dialog, which a
// cancel ends with kDataDialogCancelled.
INT_PTR RunMergeProcessing() {
  CDataDialog processing(kDataDialogMerge);
  return processing.DoModal(::GetActiveWindow());
}

// A plain function for boost::thread to start. The thread works on the dialog's own members, so
// the dialog must outlive it; the destructor joins it for that reason.
int MergeThreadProc(CCulcDialog* dialog) { return dialog->MergeWorker(); }

// Holds a flag set for the length of a scope, on every way out.
class FlagWhile {
 public:
  explicit FlagWhile(bool& flag) : m_Flag(flag) { m_Flag = true; }
  // Clears the flag rather than restoring its earlier value, so two nested scopes on one flag
  // would end it at the inner one.
  ~FlagWhile() { m_Flag = false; }
  FlagWhile(const FlagWhile&) = delete;
  FlagWhile& operator=(const FlagWhile&) = delete;

 private:
  bool& m_Flag;
};

}  // namespace

// --- The view and the plane ---------------------------------------------------------

int GetCurrentView(AcDbViewTableRecord& view) {
  // Fills the view from the host's system variables. A variable that cannot be read makes the
  // result kStatusFailed, but the others are still read and the failed part of the view keeps its
  // old value.
  resbuf value;
  resbuf world, user, display;
  // acedTrans takes its coordinate systems as short result buffers: 0 is the world, 1 the user and
  // 2 the display system.
  world.restype = user.restype = display.restype = RTSHORT;
  world.resval.rint = 0;
  user.resval.rint = 1;
  display.resval.rint = 2;
  int status = kStatusOk;
  auto read = [&](const ACHAR* name) {
    if (acedGetVar(name, &value) != RTNORM) {
      status = kStatusFailed;
      return false;
    }
    return true;
  };
  if (read(L"VIEWMODE")) {
    // VIEWMODE is a bit field. A value of 19 (1 + 2 + 16) turns perspective and front clipping on,
    // leaves back clipping off and puts the front clip at its FRONTZ distance, because bit 16
    // means "not at the eye" and is therefore tested inverted.
    const int mode = value.resval.rint;
    view.setPerspectiveEnabled((mode & 1) != 0);
    view.setFrontClipEnabled((mode & 2) != 0);
    view.setBackClipEnabled((mode & 4) != 0);
    view.setFrontClipAtEye((mode & 16) == 0);
  }
  if (read(L"BACKZ")) view.setBackClipDistance(value.resval.rreal);
  if (read(L"VIEWCTR")) {
    ads_point center;
    // The variable is in user coordinates, while a view record keeps its centre in display
    // coordinates and its target in world coordinates.
    if (acedTrans(value.resval.rpoint, &user, &display, 0, center) == RTNORM)
      view.setCenterPoint(AcGePoint2d(center[X], center[Y]));
  }
  if (read(L"FRONTZ")) view.setFrontClipDistance(value.resval.rreal);
  if (read(L"LENSLENGTH")) view.setLensLength(value.resval.rreal);
  if (read(L"TARGET")) {
    ads_point target;
    if (acedTrans(value.resval.rpoint, &user, &world, 0, target) == RTNORM)
      view.setTarget(AcGePoint3d(target[X], target[Y], target[Z]));
  }
  if (read(L"VIEWDIR")) {
    ads_point direction;
    // The 1 marks a displacement, so the user system's origin is not added. With that origin at
    // (10,0,0) and parallel axes, (0,0,1) stays (0,0,1); as a point it would become (10,0,1).
    if (acedTrans(value.resval.rpoint, &user, &world, 1, direction) == RTNORM)
      view.setViewDirection(AcGeVector3d(direction[X], direction[Y], direction[Z]));
  }
  if (read(L"VIEWSIZE")) {
    // VIEWSIZE gives the height only; the width is a fixed 1.0 and not the viewport's real width.
    view.setHeight(value.resval.rreal);
    view.setWidth(1.0);
  }
  if (read(L"VIEWTWIST")) view.setViewTwist(value.resval.rreal);
  return status;
}

int TransformEntityFromPlane(AcDbEntity* entity, const AcGePlane& plane) {
  // A null pointer or an object that is no entity is skipped and still reported as success, so
  // callers need no check of their own.
  if (!IsEntity(entity)) return kStatusOk;
  entity->transformBy(XYToPlaneMatrix(plane));
  return kStatusOk;
}

// --- Construction and the window --------------------------------------------------------

std::unique_ptr<ResultsDialog> OpenResultsDialog(const ResultsDialogInputs& inputs, HWND parent) {
  // The members are filled before Create, because handlers can run as soon as the window exists.
  // The lists behind the pointers stay the caller's and must outlive the dialog. The object is
  // returned even when no window came; its m_hWnd is then null.
  std::unique_ptr<CCulcDialog> dialog(new CCulcDialog);
  dialog->m_WorkPlane = inputs.workPlane;
  dialog->m_pViewportNumbers = inputs.viewportNumbers;
  dialog->m_pRegionIndex = inputs.regionIndex;
  dialog->m_pResultLoops = inputs.resultLoops;
  dialog->m_pRegionHandles = inputs.regionHandles;
  dialog->m_pMergeElements = inputs.mergeElements;
  dialog->m_OwnerBlockId = inputs.ownerBlockId;
  dialog->m_LayerId = inputs.layerId;
  dialog->Create(parent);
  return dialog;
}

void UnregisterDialogWindowClasses() { UnregisterWindowClasses(); }

CCulcDialog::CCulcDialog() {
  // Window classes must be registered before a dialog template can create controls of them, so
  // this is done here and not in OnInitDialog.
  CListAreaData::RegisterWindowClass();
  CListReportData::RegisterWindowClass();
  GetCurrentView(m_SavedView);
  // Remembered so that the cancel goes to the document the run began in, even when another one has
  // become current.
  m_pRunDocument = acDocManager->curDocument();
  g_pCulcDialog = this;
}

void CCulcDialog::RefreshSavedView() { GetCurrentView(m_SavedView); }

CCulcDialog::~CCulcDialog() {
  // The thread uses members of this object, so it has to end before any of them is torn down.
  if (m_MergeThread.joinable()) m_MergeThread.join();
  // Destroying the window runs OnDestroy, which still walks m_RegionTransients; the records are
  // therefore cleared only afterwards. Dropping them a second time does nothing, since the first
  // pass left their lists empty.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  // Transients made for a dialog whose window never came (or is gone
  // without its destruction running) must not stay on the screen.
  for (auto& entry : m_RegionTransients) DropEntities(entry.second);
  m_RegionTransients.clear();
  delete m_pPendingTable;
  m_pPendingTable = nullptr;
  m_MergedLoops.clear();
  // The pointer is left alone when a newer dialog has already taken it over.
  if (g_pCulcDialog == this) g_pCulcDialog = nullptr;
}

BOOL CCulcDialog::PreTranslateMessage(MSG* pMsg) {
  // Accelerators come first, because IsDialogMessageW would otherwise consume keys that it uses
  // for navigation.
  if (m_hAccel && ::TranslateAcceleratorW(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

LRESULT CCulcDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  // The dialog never gets smaller than it opens.
  DlgResize_Init(false, true, WS_CLIPCHILDREN);

  HINSTANCE resources = _Module.GetResourceInstance();
  m_hBigIcon = static_cast<HICON>(::LoadImageW(resources, MAKEINTRESOURCEW(IDI_MORVANTIDE), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
  m_hSmallIcon = static_cast<HICON>(::LoadImageW(resources, MAKEINTRESOURCEW(IDI_MORVANTIDE), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
  if (m_hBigIcon) SendMessageW(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hBigIcon));
  if (m_hSmallIcon) SendMessageW(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));

  m_hMenu = ::LoadMenuW(resources, MAKEINTRESOURCEW(IDR_RESULTS_MENU));
  if (m_hMenu) {
    // The three top menus are addressed by position, the items below them by command id; the third
    // argument chooses between the two.
    SetMenuItemText(m_hMenu, 0, TRUE, kMsgMenuEdit);
    SetMenuItemText(m_hMenu, 1, TRUE, kMsgMenuExport);
    SetMenuItemText(m_hMenu, 2, TRUE, kMsgMenuMark);
    static const std::pair<UINT, int> kItems[] = {
        {ID_ADD_ALL, kMsgMenuAddAll},
        {ID_SELECT_ALL, kMsgMenuSelectAll},
        {ID_REMOVE_FROM_LIST, kMsgMenuRemove},
        {ID_MERGE_SELECTED, kMsgMenuMerge},
        {ID_REBUILD_INDEXES, kMsgMenuRebuildIndexes},
        {ID_COPY_TO_CLIPBOARD, kMsgMenuCopyToClipboard},
        {ID_EXPORT_TXT, kMsgMenuExportTxt},
        {ID_EXPORT_CSV, kMsgMenuExportCsv},
        {ID_INSERT_INDEXES, kMsgMenuInsertIndexes},
        {ID_INSERT_AREAS, kMsgMenuInsertAreas},
        {ID_INSERT_PERIMETERS, kMsgMenuInsertPerimeters},
        {ID_INSERT_INDEXES_AREAS, kMsgMenuInsertIndexesAreas},
        {ID_INSERT_INDEXES_PERIMETERS, kMsgMenuInsertIndexesPerimeters},
        {ID_INSERT_INDEXES_AREAS_PERIMETERS, kMsgMenuInsertIndexesAreasPerimeters},
        {ID_INSERT_TABLE, kMsgMenuInsertTable},
        {ID_INSERT_BOUNDARIES, kMsgMenuInsertBoundaries},
        {ID_DELETE_INSERTED, kMsgMenuDeleteInserted},
    };
    for (const auto& item : kItems) SetMenuItemText(m_hMenu, item.first, FALSE, item.second);
    ::SetMenu(m_hWnd, m_hMenu);
  }
  m_hAccel = ::LoadAcceleratorsW(resources, MAKEINTRESOURCEW(IDR_RESULTS_ACCELERATORS));

  // The layout was recorded at the template's size above, and this may resize the window. The
  // status bar code further down has to make up for that difference.
  PlaceWindow();
  SetWindowTextW(GetText(kMsgProductNameUpper).c_str());
  m_hSummaryLabel = GetDlgItem(IDC_SUMMARY_LABEL);
  ::SetWindowTextW(m_hSummaryLabel, GetText(kMsgSummaryInfo).c_str());
  g_hCulcDialog = m_hWnd;

  if (m_wndGeometryList.SubclassWindow(GetDlgItem(IDC_GEOMETRY_LIST))) {
    m_wndGeometryList.SetupColumns();
    m_wndGeometryList.RefreshSystemSettings();
    m_wndGeometryList.Invalidate();
  }
  if (m_wndReportList.SubclassWindow(GetDlgItem(IDC_REPORT_LIST))) {
    m_wndReportList.SetupColumns();
    // Both summary rows are added once here. Later updates only set values by row id and add no
    // rows.
    m_wndReportList.AddItem(ReportListItem(kTotalRowId, GetText(kMsgSummaryTotal), 0.0, 0.0));
    m_wndReportList.AddItem(ReportListItem(kSelectedRowId, GetText(kMsgSummarySelected), 0.0, 0.0));
    m_wndReportList.RefreshSystemSettings();
    m_wndReportList.Invalidate();
  }

  // The image list is not needed for the rest: without it the dialog still
  // gets its column widths, its summary values and its status bar.
  m_ImageList = ImageList_LoadImageW(resources, MAKEINTRESOURCEW(IDB_RESULTS_IMAGES), 16, 0, RGB(255, 0, 255),
                                     IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (!m_ImageList) OutputDebugStringW(L"\nThe results dialog's images could not be loaded.");

  // Six widths are expected, three for the geometry list and then three for the report list, the
  // order GetColumnWidths writes: widths[3] is the report list's first column. With another count
  // both lists keep the widths they have.
  if (SettingsInForce().m_ColumnWidths.size() == 6) {
    const std::deque<int> widths = SettingsInForce().m_ColumnWidths;
    for (int i = 0; i < 3; ++i) {
      m_wndGeometryList.SetColumnWidth(i, widths[static_cast<size_t>(i)]);
      m_wndReportList.SetColumnWidth(i, widths[static_cast<size_t>(i) + 3]);
    }
  }
  UpdateTotalRow();
  UpdateSelectedRow(LoopIteratorDeque());

  m_wndStatusBar.Create(m_hWnd, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_SIZEGRIP, IDC_RESULTS_STATUS);
  // The bar came after the layout was recorded: it joins it now, at its
  // place in the dialog's first size.
  RECT client{};
  GetClientRect(&client);
  RECT bar{};
  if (m_wndStatusBar.m_hWnd && ::GetWindowRect(m_wndStatusBar.m_hWnd, &bar)) {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&bar), 2);
    // Shifts the bar back to where it would stand in the recorded size. With a recorded client
    // area of 400 x 300 and a present one of 500 x 380, dx is 100 and dy is 80, so a bar at
    // 360..380 is recorded at 280..300 and its right edge 500 as 400.
    const int dx = client.right - m_sizeDialog.cx, dy = client.bottom - m_sizeDialog.cy;
    for (Data& d : m_arrData)
      if (d.id == IDC_RESULTS_STATUS) d = Data{d.id, d.flags, RECT{bar.left, bar.top - dy, bar.right - dx, bar.bottom - dy}, true};
  }
  UpdateStatusText();
  // Comes last, so the filter passes messages only to a dialog that is fully set up. OnDestroy
  // takes it out again.
  acedRegisterFilterWinMsg(&ResultsDialogFilter);
  return TRUE;
}

void CCulcDialog::PlaceWindow() {
  // Holds x, y, width and height. Without settings it stays empty, and the dialog is centred on
  // the host's main window; four zeros count as nothing stored too.
  std::deque<int> stored;
  if (g_pSettings) FitResultsDialogToMonitor(stored);
  HWND main = adsw_acadMainWnd();
  const bool nothingStored = stored.size() != 4 || std::all_of(stored.begin(), stored.end(), [](int v) { return v == 0; });
  if (nothingStored) {
    CenterWindow(main);
    return;
  }
  RECT now{};
  GetWindowRect(&now);
  // A size of zero or below keeps the template's size.
  const int width = stored[2] > 0 ? stored[2] : now.right - now.left;
  const int height = stored[3] > 0 ? stored[3] : now.bottom - now.top;
  int x = stored[0];
  int y = stored[1];
  RECT mainRect{};
  if (main && ::GetWindowRect(main, &mainRect)) {
    // The right edge is fitted before the left, so the left wins when the window is too wide. With
    // the host at 100..900 and a width of 1000, x becomes -100 and then 100.
    if (x > mainRect.right - width) x = mainRect.right - width;
    if (x < mainRect.left) x = mainRect.left;
  }
  // A place on no monitor (one that was unplugged) goes onto the nearest.
  RECT wanted{x, y, x + width, y + height};
  if (!::MonitorFromRect(&wanted, MONITOR_DEFAULTTONULL)) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (::GetMonitorInfoW(::MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &info)) {
      const RECT& work = info.rcWork;
      // Here too the near edge wins over the far one: a window larger than the work area starts at
      // its left or top edge. In a work area of 0..1920, a window 600 wide wanted at 3000 goes to
      // 1320.
      x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
      y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
    }
  }
  SetWindowPos(HWND_TOP, x, y, width, height, SWP_SHOWWINDOW);
}

LRESULT CCulcDialog::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  // Goes first, so the host stops handing messages to a window that is being destroyed.
  acedRemoveFilterWinMsg(&ResultsDialogFilter);
  // RefreshView sets m_SavedView as the current view, so the copy is renewed before the refreshes
  // below; an old one would undo the user's latest zoom or pan.
  GetCurrentView(m_SavedView);
  // The objects stay in the drawing, each region's in a group of its own.
  GroupAllInsertedObjects();
  m_InsertedObjects.clear();
  int counter = 0;
  for (auto& entry : m_RegionTransients) {
    DropEntities(entry.second);
    // Refreshing once per batch rather than per region limits the redraws; the call after the loop
    // covers the last, incomplete batch.
    if (++counter == kRegionsPerRefresh) {
      RefreshView();
      counter = 0;
    }
  }
  m_HighlightedIds.clear();
  RefreshView();
  KillTimer(kTrackingTimer);
  if (m_ImageList) {
    ImageList_Destroy(m_ImageList);
    m_ImageList = nullptr;
  }
  if (g_hCulcDialog == m_hWnd) g_hCulcDialog = nullptr;
  // Lets the remaining processing of the message run as well.
  bHandled = FALSE;
  return 0;
}

void CCulcDialog::CancelPickPrompt() {
  AcApDocument* document = m_pRunDocument ? m_pRunDocument : acDocManager->curDocument();
  // The string is queued for the document, not run inside this call. The flags keep the document
  // from being activated and the text from being echoed.
  acDocManager->sendStringToExecute(document, kCancelString, false, true, false);
}

LRESULT CCulcDialog::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  CancelPickPrompt();
  // The unhandled WM_CLOSE makes the default dialog procedure issue IDCANCEL. This flag tells
  // OnCancelCommand that the prompt was already cancelled, so no second cancel is sent.
  m_CancelSent = true;
  bHandled = FALSE;
  return 0;
}

LRESULT CCulcDialog::OnCancelCommand(WORD, WORD, HWND, BOOL&) {
  // Escape ends the stage as the close box does: the dialog is never left
  // hidden while the prompt goes on.
  if (!m_CancelSent) CancelPickPrompt();
  // Reset so that a later Escape sends its own cancel again.
  m_CancelSent = false;
  EndDialog(2);
  return 0;
}

LRESULT CCulcDialog::OnTimer(UINT_PTR id) {
  if (id != kTrackingTimer) return 0;
  // Commands that work on the whole list are enabled while it has rows. Polling here means the
  // commands that change the list need not update the menu themselves.
  const int rows = m_wndGeometryList.GetItemCount();
  static const int kNeedRows[] = {ID_SELECT_ALL,
                                  ID_REBUILD_INDEXES,
                                  ID_COPY_TO_CLIPBOARD,
                                  ID_EXPORT_CSV,
                                  ID_EXPORT_TXT,
                                  ID_INSERT_INDEXES,
                                  ID_INSERT_AREAS,
                                  ID_INSERT_PERIMETERS,
                                  ID_INSERT_INDEXES_AREAS,
                                  ID_INSERT_INDEXES_PERIMETERS,
                                  ID_INSERT_INDEXES_AREAS_PERIMETERS,
                                  ID_INSERT_TABLE,
                                  ID_INSERT_BOUNDARIES};
  for (int item : kNeedRows) UIEnableIfAny(item, rows);
  UIEnableIfAny(ID_DELETE_INSERTED, static_cast<int>(m_InsertedTables.size() + m_InsertedObjects.size()));
  // Returns the number of distinct selected regions and brings the highlight and the summary row
  // up to date on the way.
  const int selected = UpdateSelectionHighlight();
  UIEnableIfAny(ID_REMOVE_FROM_LIST, selected);
  // A merge needs two regions: one selected gives 0 and disables the command, two give 1 and
  // enable it.
  UIEnableIfAny(ID_MERGE_SELECTED, selected > 0 ? selected - 1 : 0);
  return 0;
}

void CCulcDialog::UIEnableIfAny(int id, int count) {
  // The state is changed only when it differs, so a timer tick with nothing new causes no
  // interface update.
  const bool disabled = (UIGetState(id) & UPDUI_DISABLED) != 0;
  if (count > 0 && disabled)
    UIEnable(id, TRUE);
  else if (count <= 0 && !disabled)
    UIEnable(id, FALSE);
}

LRESULT CCulcDialog::OnCommandDuringMerge(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // While a merge runs, marking the message handled swallows the command before it can change the
  // list or the loops being merged. Only IDCANCEL passes.
  bHandled = m_MergeRunning && LOWORD(wParam) != IDCANCEL;
  return 0;
}

LRESULT CCulcDialog::OnAddRowToSelection(UINT, WPARAM wParam, LPARAM, BOOL&) {
  // The row was cast to WPARAM by the sender. Going back through INT_PTR keeps a -1 negative, so
  // it is ignored instead of becoming a huge row number.
  const int row = static_cast<int>(static_cast<INT_PTR>(wParam));
  if (row >= 0) m_wndGeometryList.SelectItem(row, -1, MK_CONTROL);
  return 0;
}

void CCulcDialog::UpdateStatusText() {
  // Without a status bar there is nothing to update, as when its creation failed.
  if (!m_wndStatusBar.m_hWnd) return;
  const std::wstring text = IntToText(m_wndGeometryList.GetItemCount()) + L" " + GetText(kMsgObjectsAddedToList);
  m_wndStatusBar.SetPaneText(ID_DEFAULT_PANE, text.c_str());
}

void CCulcDialog::GetColumnWidths(std::deque<int>& widths) {
  widths.clear();
  for (int i = 0; i < 3; ++i) widths.push_back(m_wndGeometryList.GetColumnWidth(i));
  for (int i = 0; i < 3; ++i) widths.push_back(m_wndReportList.GetColumnWidth(i));
}

// Setting the view again makes the host show changed transients. It applies m_SavedView, so code
// that runs after the user may have zoomed or panned has to call GetCurrentView first.
void CCulcDialog::RefreshView() { acedSetCurrentView(&m_SavedView, nullptr); }

// --- Region list commands -----------------------------------------------------------

LRESULT CCulcDialog::OnAddPickedRegion(UINT, WPARAM, LPARAM, BOOL&) {
  // g_PickedRegion carries a loop iterator for this message and an int serial for
  // OnSelectPickedRegion. The pointer form of any_cast gives null for another type, so a mismatch
  // adds no row.
  if (const auto* loop = boost::any_cast<CKvlClosedLoopList::iterator>(&g_PickedRegion)) {
    // An emptied list starts numbering afresh: with an initial index of 1, the first region after
    // three were listed and removed gets 1, not 4.
    if (m_wndGeometryList.GetItemCount() == 0) g_NextAreaIndex = InitialIndex();
    m_wndGeometryList.AddItem(AreaListItem{g_NextAreaIndex, *loop});
    ++g_NextAreaIndex;
  }
  UpdateTotalRow();
  UpdateStatusText();
  return 0;
}

LRESULT CCulcDialog::OnSelectPickedRegion(UINT, WPARAM wParam, LPARAM, BOOL&) {
  const int* serial = boost::any_cast<int>(&g_PickedRegion);
  if (m_wndGeometryList.GetItemCount() == 0 || !serial) return 0;
  GetCurrentView(m_SavedView);
  AreaListItem item;
  // GetItem also ends the loop, by failing past the last row. A serial that is not listed leaves
  // the selection as it is.
  for (int row = 0; m_wndGeometryList.GetItem(row, item); ++row) {
    if (item.m_Loop->m_Serial != *serial) continue;
    // A wParam of 1 adds the row to the selection, as a Ctrl click would; other values replace the
    // selection.
    m_wndGeometryList.SelectItem(row, -1, wParam == 1 ? MK_CONTROL : 0);
    break;
  }
  // Shows the highlight at once instead of at the next timer tick.
  UpdateSelectionHighlight();
  return 0;
}

LRESULT CCulcDialog::OnSelectAll(WORD, WORD, HWND, BOOL&) {
  const int rows = m_wndGeometryList.GetItemCount();
  // Works like a click on the first row and a Shift click on the last. One row needs only the
  // click, and an empty list neither.
  if (rows >= 1) m_wndGeometryList.SelectItem(0, -1, 0);
  if (rows > 1) m_wndGeometryList.SelectItem(rows - 1, -1, MK_SHIFT);
  return 0;
}

int CCulcDialog::ListRegion(CKvlClosedLoopList::iterator loop, const AcCmColor& color) {
  // Marks the region as listed. OnAddAll and OnMergeSelected skip loops with this flag, which
  // prevents a second row for the same region.
  loop->m_Covered = true;
  CreateRegionTransients(color, loop);
  const int row = m_wndGeometryList.AddItem(AreaListItem{g_NextAreaIndex, loop});
  ++g_NextAreaIndex;
  return row;
}

LRESULT CCulcDialog::OnAddAll(WORD, WORD, HWND, BOOL&) {
  RegionColorGenerator colors(kAddedRegionColorLow);
  m_wndGeometryList.ResetSelected();
  if (m_pRegionIndex && m_pRegionHandles) {
    int counter = 0;
    for (const RegionIndexEntry& entry : *m_pRegionIndex) {
      CKvlClosedLoopList::iterator loop;
      // Passes over entries whose region cannot be found and regions that already have a row.
      if (!RegionOfEntry(entry, *m_pRegionHandles, loop) || loop->m_Covered) continue;
      ListRegion(loop, colors.Next());
      if (++counter == kRegionsPerRefresh) {
        RefreshView();
        counter = 0;
      }
    }
  }
  // Largest first: the ascending order reversed.
  m_wndGeometryList.SortItems(kListColumnArea, FALSE);
  m_wndGeometryList.Invalidate();
  // Numbers are given after the sort so that they follow the size: areas 5, 20 and 10 get the
  // third, first and second number.
  OnRebuildIndexes();
  RefreshView();
  UpdateTotalRow();
  UpdateStatusText();
  return 0;
}

LRESULT CCulcDialog::OnRemoveFromList(WORD, WORD, HWND, BOOL&) {
  std::deque<int> serials;
  m_wndGeometryList.RemoveSelectedItems(serials);
  // The rows are gone by now, so the serials collected during the removal are the only link left
  // to the transients.
  HideListedEntities(serials);
  RefreshView();
  UpdateTotalRow();
  UpdateStatusText();
  return 0;
}

// Only hides the listed hatches; the entities stay in their records until the region is listed
// again or the dialog goes. A shown highlight is left to UpdateSelectionHighlight, which removes
// it once the region is no longer selected.
void CCulcDialog::HideListedEntities(const std::deque<int>& serials) {
  int counter = 0;
  for (int serial : serials) {
    auto record = m_RegionTransients.find(serial);
    if (record == m_RegionTransients.end()) continue;
    if (record->second.m_ListedShown)
      for (AcDbEntity* entity : record->second.m_ListedEntities) HideTransient(entity);
    record->second.m_ListedShown = false;
    if (++counter == kRegionsPerRefresh) {
      RefreshView();
      counter = 0;
    }
  }
}

void CCulcDialog::OnRebuildIndexes() {
  // The counter moves along with the rows and ends ready for the next region: starting at 5 with
  // three rows, it stops at 8.
  g_NextAreaIndex = InitialIndex();
  const int rows = m_wndGeometryList.GetItemCount();
  for (int row = 0; row < rows; ++row) {
    m_wndGeometryList.SetItemIndex(row);
    ++g_NextAreaIndex;
  }
}

void CCulcDialog::UpdateTotalRow() {
  m_wndReportList.SetItemValues(kTotalRowId, m_wndGeometryList.TotalArea(), m_wndGeometryList.TotalPerimeter());
}

void CCulcDialog::UpdateSelectedRow(const LoopIteratorDeque& loops) {
  double area = 0.0, perimeter = 0.0;
  for (const CKvlClosedLoopList::iterator& loop : loops) {
    // A measure that could not be determined is left out, not counted as -1.
    const double a = loop->GetArea();
    const double p = loop->GetPerimeter();
    // Each measure is tested by itself, so a loop with area 12 and perimeter -1 still adds its 12
    // to the area.
    if (a >= 0.0) area += a;
    if (p >= 0.0) perimeter += p;
  }
  m_wndReportList.SetItemValues(kSelectedRowId, area, perimeter);
}

// --- Merge --------------------------------------------------------------------------------

LRESULT CCulcDialog::OnMergeSelected(WORD, WORD, HWND, BOOL&) {
  // A cancel request left from an earlier run would otherwise stop this merge too.
  g_CancelRequested = false;
  m_MergeInput.clear();
  m_MergedLoops.clear();
  m_wndGeometryList.GetSelectedItems(m_MergeInput);
  m_MergeFailed = false;
  {
    std::lock_guard<std::mutex> lock(g_DeferredMutex);
    g_DeferredWarnings.clear();
  }
  const EngineTextSink warnings = GetEngineWarningSink();
  // The earlier sink is kept and put back right after the processing dialog ends, so warnings
  // outside a merge are shown in the usual way.
  SetEngineWarningSink(&DeferWarning);
  INT_PTR result;
  {
    // The modal dialog keeps dispatching messages, so commands can still arrive here; the flag
    // makes OnCommandDuringMerge swallow them.
    FlagWhile merging(m_MergeRunning);
    result = RunMergeProcessing();
  }
  SetEngineWarningSink(warnings);

  // What the merge thread could not show is shown now: at most one box.
  std::deque<std::wstring> deferred;
  {
    std::lock_guard<std::mutex> lock(g_DeferredMutex);
    // Swapped out under the lock, so that the message box below is shown with the lock free.
    deferred.swap(g_DeferredWarnings);
  }
  if (!deferred.empty())
    ShowWarningBox(deferred.front());
  else if (m_MergeFailed)
    ShowWarningBox(kMergeFaultCode);
  // The sources have not been touched at this point, so leaving here keeps the list and the region
  // index as they were.
  if (result == kDataDialogCancelled || m_MergeFailed) {
    m_MergedLoops.clear();
    m_MergeInput.clear();
    return 0;
  }
  ::Sleep(kAfterMergeMs);

  // The sources are replaced only by regions that can be listed: a result of
  // island loops only changes nothing.
  const bool replaced = std::any_of(m_MergedLoops.begin(), m_MergedLoops.end(),
                                    [](const CKvlClosedLoop& loop) { return !loop.m_IsIsland; });
  if (!replaced || !m_pResultLoops || !m_pRegionIndex || !m_pRegionHandles) {
    m_MergedLoops.clear();
    return 0;
  }

  // The sources leave only the index; their loops remain in the result list, so the iterators in
  // m_MergeInput stay valid for removing the rows below.
  for (const CKvlClosedLoopList::iterator& source : m_MergeInput)
    if (!m_pRegionIndex->empty()) RemoveFromRegionIndex(source, *m_pRegionHandles, *m_pRegionIndex);
  m_MergeResults.clear();
  // Taken before the splice, which empties m_MergedLoops.
  const size_t made = m_MergedLoops.size();
  // Splicing moves the list nodes without copying, so iterators to the loops stay valid. The new
  // loops are then the last ones, and the loop below walks back over exactly that many: three made
  // means the final three.
  m_pResultLoops->splice(m_pResultLoops->end(), m_MergedLoops);
  auto loop = m_pResultLoops->end();
  for (size_t i = 0; i < made; ++i) {
    --loop;
    // Islands stay among the result loops but get neither an index entry nor a row.
    if (loop->m_IsIsland) continue;
    AddToRegionIndex(loop, *m_pRegionHandles, *m_pRegionIndex);
    m_MergeResults.push_back(loop);
  }

  std::deque<int> serials;
  m_wndGeometryList.RemoveItemsOfLoops(m_MergeInput, serials);
  HideListedEntities(serials);
  RegionColorGenerator colors(kAddedRegionColorLow);
  int counter = 0;
  for (const CKvlClosedLoopList::iterator& result : m_MergeResults) {
    if (result->m_Covered) continue;
    ListRegion(result, colors.Next());
    // Posted rather than sent, so the rows are selected after this handler has finished its
    // changes to the list.
    PostMessageW(kAddRowToSelection, static_cast<WPARAM>(m_wndGeometryList.GetItemCount() - 1), 0);
    if (++counter == kRegionsPerRefresh) {
      RefreshView();
      counter = 0;
    }
  }
  m_MergeResults.clear();
  RefreshView();
  UpdateTotalRow();
  UpdateStatusText();
  // The merged regions were added behind the existing rows, so an earlier sort no longer describes
  // the list.
  m_wndGeometryList.ForgetSortColumn();
  m_MergeInput.clear();
  return 0;
}

int CCulcDialog::StartMergeThread() {
  boost::thread worker(&MergeThreadProc, this);
  // Kept in a member so that the destructor can join it. A priority that cannot be set is only
  // logged, and the merge goes on.
  m_MergeThread = std::move(worker);
  if (!SetThreadPriority(m_MergeThread.native_handle(), THREAD_PRIORITY_NORMAL))
    OutputDebugStringW(L"\nThe merge thread's priority could not be set.");
  return kStatusOk;
}

// Runs on the merge thread and leaves its outcome in members. It does not touch the list or the
// region index, which OnMergeSelected changes on the main thread.
int CCulcDialog::MergeWorker() {
  OwnedElementList elements;
  const int status = EndAtThreadTop(
      [&] {
        MergeLoops(m_MergeInput, *elements, m_MergedLoops);
        return kStatusOk;
      },
      kStatusFailed,
      [&](const std::string& what) {
        // Tells OnMergeSelected to show the fault code when no engine warning is waiting to be
        // shown instead.
        m_MergeFailed = true;
        OutputDebugStringA(("\nThe merge failed: " + what).c_str());
      });
  // A missing list for the elements counts as a failure as well. The emptied m_MergedLoops then
  // makes OnMergeSelected leave the listed regions alone.
  if (status != kStatusOk || !m_pMergeElements) {
    // A cancel or a failure: nothing of the merge is kept. The loops go
    // before the elements they were traced from.
    m_MergedLoops.clear();
    m_MergeInput.clear();
    return kStatusFailed;
  }
  // The merged loops still refer to these elements, so they move to the run's own list instead of
  // ending with this function.
  m_pMergeElements->splice(m_pMergeElements->end(), *elements);
  return kStatusOk;
}

// --- Region highlight -------------------------------------------------------------------

int CCulcDialog::ShowTransient(AcDbEntity* entity) {
  if (!IsEntity(entity)) return kStatusOk;
  // Hatches are drawn with the ordinary graphics and other entities directly on top, so an outline
  // is not hidden by the fill.
  const AcGiTransientDrawingMode mode = AcDbHatch::cast(static_cast<AcRxObject*>(entity)) ? kAcGiMain : kAcGiDirectTopmost;
  acgiGetTransientManager()->addTransient(entity, mode, 0, m_pViewportNumbers ? *m_pViewportNumbers : NoViewports());
  return kStatusOk;
}

int CCulcDialog::HideTransient(AcDbEntity* entity) {
  if (!IsEntity(entity)) return kStatusOk;
  // Must name the same viewports as the addTransient call, so the list behind m_pViewportNumbers
  // has to stay unchanged while transients are shown.
  acgiGetTransientManager()->eraseTransient(entity, m_pViewportNumbers ? *m_pViewportNumbers : NoViewports());
  return kStatusOk;
}

void CCulcDialog::DropEntities(RegionTransients& record) {
  // The transient manager keeps pointers to shown entities, so they are taken off the screen
  // before they are deleted. The two flags tell which group is shown; afterwards the record is
  // empty and can be filled again.
  if (record.m_Highlighted)
    for (AcDbEntity* entity : record.m_SelectionEntities) HideTransient(entity);
  if (record.m_ListedShown)
    for (AcDbEntity* entity : record.m_ListedEntities) HideTransient(entity);
  for (AcDbEntity* entity : record.m_SelectionEntities) delete entity;
  for (AcDbEntity* entity : record.m_ListedEntities) delete entity;
  record.m_SelectionEntities.clear();
  record.m_ListedEntities.clear();
  record.m_Highlighted = false;
  record.m_ListedShown = false;
}

int CCulcDialog::CreateRegionTransients(const AcCmColor& color, CKvlClosedLoopList::iterator loop) {
  const int serial = loop->m_Serial;
  // Creates an empty record when the region is new; for a known one this is the record being
  // replaced.
  RegionTransients& record = m_RegionTransients[serial];
  // A region listed again shows only its new colour.
  DropEntities(record);
  // The new selection entities are not on the screen yet. Without this, a region that is still
  // selected would look already highlighted, and UpdateSelectionHighlight would return early.
  m_HighlightedIds.erase(serial);

  OwnedEntityList hatches;
  const int hatchMode = kOutputHatch;
  loop->MakeEntities(&hatchMode, *hatches);
  while (!hatches->empty()) {
    // Ownership passes from the list to the holder before the list entry goes, so the entity has
    // one owner at each step.
    std::unique_ptr<AcDbEntity> entity(hatches->front());
    hatches->pop_front();
    AcDbHatch* hatch = AcDbHatch::cast(static_cast<AcRxObject*>(entity.get()));
    if (!hatch) continue;  // deleted with its holder
    // The entity is first set flat with its normal along Z and only then moved onto the working
    // plane; the opposite order would overwrite the orientation the move gave it.
    hatch->setNormal(AcGeVector3d::kZAxis);
    hatch->setColor(color);
    TransformEntityFromPlane(hatch, m_WorkPlane);
    hatch->setTransparency(AcCmTransparency(kListedAlpha));
    // The record owns the entity from here on. The raw pointer stays valid and serves as the
    // pattern for the copy below.
    record.m_ListedEntities.push_back(entity.release());

    // Cloned after the move, so the copy already lies in the working plane and only its colour and
    // transparency change.
    std::unique_ptr<AcRxObject> copy(hatch->clone());
    if (AcDbHatch* red = AcDbHatch::cast(copy.get())) {
      red->setTransparency(AcCmTransparency(kOpaqueAlpha));
      red->setColorIndex(kSelectionFillColor);
      copy.release();
      record.m_SelectionEntities.push_back(red);
    }
  }

  OwnedEntityList outlines;
  const int outlineMode = kOutputPolylines;
  loop->MakeEntities(&outlineMode, *outlines);
  while (!outlines->empty()) {
    std::unique_ptr<AcDbEntity> entity(outlines->front());
    outlines->pop_front();
    AcDbPolyline* outline = AcDbPolyline::cast(static_cast<AcRxObject*>(entity.get()));
    if (!outline) continue;
    outline->setNormal(AcGeVector3d::kZAxis);
    outline->setColorIndex(kSelectionOutlineColor);
    TransformEntityFromPlane(outline, m_WorkPlane);
    outline->setTransparency(AcCmTransparency(kOpaqueAlpha));
    // Outlines go only into the selection group: a region that is listed but not selected shows
    // just its hatch.
    record.m_SelectionEntities.push_back(entity.release());
  }

  // The selection entities stay hidden here; UpdateSelectionHighlight shows them when the region's
  // row is selected.
  for (AcDbEntity* entity : record.m_ListedEntities) ShowTransient(entity);
  record.m_ListedShown = true;
  return kStatusOk;
}

int CCulcDialog::UpdateSelectionHighlight() {
  LoopIteratorDeque selected;
  m_wndGeometryList.GetSelectedItems(selected);
  // A set, so several rows of one region count once, both in the comparison and in the returned
  // number.
  std::set<int> serials;
  for (const CKvlClosedLoopList::iterator& loop : selected) serials.insert(loop->m_Serial);
  const int count = static_cast<int>(serials.size());
  // The usual case on a timer tick: the selection has not changed, so there is no redraw and the
  // summary row stays as it is.
  if (serials == m_HighlightedIds) return count;
  UpdateSelectedRow(selected);

  int counter = 0;
  // New highlights are shown first and outdated ones removed afterwards. With 3 and 7 highlighted
  // and 7 and 9 selected, 9 is shown, 7 stays untouched and 3 is hidden.
  for (int serial : serials) {
    auto record = m_RegionTransients.find(serial);
    if (record == m_RegionTransients.end() || record->second.m_Highlighted) continue;
    for (AcDbEntity* entity : record->second.m_SelectionEntities) ShowTransient(entity);
    record->second.m_Highlighted = true;
    if (++counter == kRegionsPerRefresh) {
      RefreshView();
      counter = 0;
    }
  }
  RefreshView();
  // Every shown highlight of a region that is no longer selected goes, also
  // one shown before tracking started again.
  counter = 0;
  for (auto& entry : m_RegionTransients) {
    if (!entry.second.m_Highlighted || serials.count(entry.first)) continue;
    for (AcDbEntity* entity : entry.second.m_SelectionEntities) HideTransient(entity);
    entry.second.m_Highlighted = false;
    if (++counter == kRegionsPerRefresh) {
      RefreshView();
      counter = 0;
    }
  }
  RefreshView();
  m_HighlightedIds.swap(serials);
  return count;
}

LRESULT CCulcDialog::OnStartTracking(UINT, WPARAM, LPARAM, BOOL&) {
  GetCurrentView(m_SavedView);
  // Forgetting the ids makes the first tick with a selection do a full update, whatever was
  // highlighted before.
  m_HighlightedIds.clear();
  SetTimer(kTrackingTimer, kTrackingTimerMs, nullptr);
  return 0;
}

LRESULT CCulcDialog::OnStopTracking(UINT, WPARAM, LPARAM, BOOL&) {
  // Only the polling ends: highlights already shown stay on the screen, and the menu states stay
  // as the last tick left them.
  KillTimer(kTrackingTimer);
  RefreshView();
  return 0;
}
