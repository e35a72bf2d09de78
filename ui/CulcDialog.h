// The modeless results dialog of the interactive stage.
//
// The results loop makes it after processing, sets the members that tie it to
// the run, creates its window beside the drawing and keeps it open while the
// user picks points; at the end it takes the window rectangle and the column
// widths for the settings, destroys the window and deletes the object.
//
// The dialog lists picked regions (the region list) with the summary rows
// "Total:" and "Selected:" (the summary list), shows every listed region as a
// translucent hatch in its own colour and every selected one with an opaque
// red copy and a yellow outline, and carries the list commands on its menu.
// Everything runs on the host's main thread, inside the host's message loop,
// except the merge computation, which runs on m_MergeThread while the main
// thread runs the processing dialog modally.
//
// Messages (the results loop posts them; g_PickedRegion is set just before):
//   WM_USER+1  list the region whose loop iterator is in g_PickedRegion
//   WM_USER+2  select the listed region whose serial (an int) is in
//              g_PickedRegion; wParam 1 (Ctrl held) toggles its row
//   WM_USER+3  the cursor came onto the dialog: track the list's selection
//              with timer 1 (50 ms), which also refreshes the menu states
//   WM_USER+4  the cursor left it: stop tracking, refresh the view
//   WM_USER+5  (posted by the merge) add row wParam to the selection
//
// Closing the dialog (its close box, or Escape) sends the cancel character to
// the run's command line, so that the pick prompt and the stage end; the
// results loop then destroys the window.
//
// Region transients: per loop serial, the entities shown while the region is
// listed and while it is selected. The dialog owns them; a transient is added
// only when it is not shown and erased only when it is, and every one is
// erased and deleted when the window is destroyed. The view is set again
// (acedSetCurrentView with m_SavedView) once at the end of each batch of
// transient changes and once per 500 regions handled.
#pragma once

#include <arx/acarray.h>
#include <arx/ap.h>
#include <arx/cm_color.h>
#include <arx/db.h>
#include <arx/ge_plane.h>
#include <win32/imagelist.h>
#include <win32/windows.h>
#include <wtl/atl.h>
#include <wtl/atlapp.h>
#include <wtl/atlctrlx.h>
#include <wtl/atlframe.h>

#include <boost/any.hpp>
#include <boost/thread/thread.hpp>

#include <deque>
#include <map>
#include <set>
#include <vector>

#include "ClosedLoop.h"
#include "ElementList.h"
#include "ListData.h"
#include "RegionIndex.h"
#include "resource.h"

// The messages of the results dialog.
constexpr UINT kAddPickedRegion = WM_USER + 1;
constexpr UINT kSelectPickedRegion = WM_USER + 2;
constexpr UINT kStartTracking = WM_USER + 3;
constexpr UINT kStopTracking = WM_USER + 4;
constexpr UINT kAddRowToSelection = WM_USER + 5;

// The dialog's tracking timer.
constexpr UINT_PTR kTrackingTimer = 1;
constexpr UINT kTrackingTimerMs = 50;

// The summary rows.
constexpr int kTotalRowId = 0;
constexpr int kSelectedRowId = 1;

// Transients are handled in batches: the view is set again after this many
// regions and at the end of the batch.
constexpr int kRegionsPerRefresh = 500;

// The transient entities of one region.
struct RegionTransients {
  std::vector<AcDbEntity*> m_ListedEntities;     // solid hatches in the region's colour
  std::vector<AcDbEntity*> m_SelectionEntities;  // red hatch copies and yellow outlines
  bool m_Highlighted = false;                   // the selection entities are shown
  bool m_ListedShown = false;                   // the listed entities are shown
};

// The labels and boundaries written into the drawing for one region.
struct InsertedObjects {
  std::deque<AcDbObjectId> m_Labels;
  std::deque<AcDbObjectId> m_Boundaries;
};

// The kinds of a recorded object.
constexpr int kInsertedLabel = 0;
constexpr int kInsertedBoundary = 1;

// One exported row: the texts of the list's three columns (no unit names).
struct ExportRow {
  std::wstring m_IndexText;
  std::wstring m_AreaText;
  std::wstring m_PerimeterText;
  const std::wstring& Text(int column) const {
    return column == 0 ? m_IndexText : column == 1 ? m_AreaText : m_PerimeterText;
  }
};
typedef std::deque<ExportRow> ExportRowDeque;
// Per column (index, area, perimeter) the position of the first row whose
// text in that column has the most characters.
typedef std::deque<size_t> LongestTextRows;

// The label commands' modes: index, area, perimeter as single-line text;
// index and area, index and perimeter, all three as multi-line text.
constexpr int kLabelIndex = 0;
constexpr int kLabelArea = 1;
constexpr int kLabelPerimeter = 2;
constexpr int kLabelIndexArea = 3;
constexpr int kLabelIndexPerimeter = 4;
constexpr int kLabelIndexAreaPerimeter = 5;

class CCulcDialog : public CDialogImpl<CCulcDialog>,
                    public CUpdateUI<CCulcDialog>,
                    public CDialogResize<CCulcDialog>,
                    public CMessageFilter,
                    public CIdleHandler {
 public:
  enum { IDD = IDD_RESULTS_DIALOG };

  // Registers the two lists' window classes, captures the current view and
  // makes the object the open results dialog (g_pCulcDialog).
  CCulcDialog();
  ~CCulcDialog() override;
  CCulcDialog(const CCulcDialog&) = delete;
  CCulcDialog& operator=(const CCulcDialog&) = delete;

  BEGIN_UPDATE_UI_MAP(CCulcDialog)
    UPDATE_ELEMENT(ID_SELECT_ALL, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_REMOVE_FROM_LIST, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_MERGE_SELECTED, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_REBUILD_INDEXES, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_COPY_TO_CLIPBOARD, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_EXPORT_CSV, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_EXPORT_TXT, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_INSERT_INDEXES, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_INSERT_AREAS, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_INSERT_PERIMETERS, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_INSERT_INDEXES_AREAS, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_INSERT_INDEXES_PERIMETERS, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_INSERT_INDEXES_AREAS_PERIMETERS, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_INSERT_TABLE, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_INSERT_BOUNDARIES, UPDUI_MENUPOPUP)
    UPDATE_ELEMENT(ID_DELETE_INSERTED, UPDUI_MENUPOPUP)
  END_UPDATE_UI_MAP()

  BEGIN_DLGRESIZE_MAP(CCulcDialog)
    DLGRESIZE_CONTROL(IDC_GEOMETRY_LIST, DLSZ_SIZE_X | DLSZ_SIZE_Y)
    DLGRESIZE_CONTROL(IDC_SUMMARY_LABEL, DLSZ_SIZE_X | DLSZ_MOVE_Y)
    DLGRESIZE_CONTROL(IDC_REPORT_LIST, DLSZ_SIZE_X | DLSZ_MOVE_Y)
    DLGRESIZE_CONTROL(IDC_RESULTS_STATUS, DLSZ_SIZE_X | DLSZ_MOVE_Y)
  END_DLGRESIZE_MAP()

  BEGIN_MSG_MAP(CCulcDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(kAddPickedRegion, OnAddPickedRegion)
    MESSAGE_HANDLER(kSelectPickedRegion, OnSelectPickedRegion)
    MESSAGE_HANDLER(kStartTracking, OnStartTracking)
    MESSAGE_HANDLER(kStopTracking, OnStopTracking)
    MESSAGE_HANDLER(kAddRowToSelection, OnAddRowToSelection)
    MESSAGE_HANDLER(WM_TIMER, OnTimerMessage)
    MESSAGE_HANDLER(WM_COMMAND, OnCommandDuringMerge)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancelCommand)
    COMMAND_ID_HANDLER(ID_ADD_ALL, OnAddAll)
    COMMAND_ID_HANDLER(ID_SELECT_ALL, OnSelectAll)
    COMMAND_ID_HANDLER(ID_REMOVE_FROM_LIST, OnRemoveFromList)
    COMMAND_ID_HANDLER(ID_MERGE_SELECTED, OnMergeSelected)
    COMMAND_ID_HANDLER(ID_REBUILD_INDEXES, OnRebuildIndexesCommand)
    COMMAND_ID_HANDLER(ID_COPY_TO_CLIPBOARD, OnCopyToClipboard)
    COMMAND_ID_HANDLER(ID_EXPORT_TXT, OnExportTxt)
    COMMAND_ID_HANDLER(ID_EXPORT_CSV, OnExportCsv)
    COMMAND_ID_HANDLER(ID_INSERT_INDEXES, OnInsertLabelsCommand)
    COMMAND_ID_HANDLER(ID_INSERT_AREAS, OnInsertLabelsCommand)
    COMMAND_ID_HANDLER(ID_INSERT_PERIMETERS, OnInsertLabelsCommand)
    COMMAND_ID_HANDLER(ID_INSERT_INDEXES_AREAS, OnInsertLabelsCommand)
    COMMAND_ID_HANDLER(ID_INSERT_INDEXES_PERIMETERS, OnInsertLabelsCommand)
    COMMAND_ID_HANDLER(ID_INSERT_INDEXES_AREAS_PERIMETERS, OnInsertLabelsCommand)
    COMMAND_ID_HANDLER(ID_INSERT_BOUNDARIES, OnInsertBoundaries)
    COMMAND_ID_HANDLER(ID_INSERT_TABLE, OnInsertTable)
    COMMAND_ID_HANDLER(ID_DELETE_INSERTED, OnRemoveInserted)
    CHAIN_MSG_MAP(CUpdateUI<CCulcDialog>)
    CHAIN_MSG_MAP(CDialogResize<CCulcDialog>)
    REFLECT_NOTIFICATIONS()
  END_MSG_MAP()

  // Accelerators first, then the dialog's keys (Tab, Enter, Escape).
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnIdle() override { return FALSE; }

  // --- Set-up and the window ------------------------------------------------
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
  LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled);
  LRESULT OnCancelCommand(WORD, WORD, HWND, BOOL&);
  LRESULT OnTimerMessage(UINT, WPARAM wParam, LPARAM, BOOL&) { return OnTimer(static_cast<UINT_PTR>(wParam)); }
  // Timer 1: the menu states and the selection highlight. Returns 0.
  LRESULT OnTimer(UINT_PTR id);
  LRESULT OnAddRowToSelection(UINT, WPARAM wParam, LPARAM, BOOL&);
  // While the merge runs, the list commands (menu and accelerators) are
  // taken and dropped: they would act on the list the merge is replacing.
  LRESULT OnCommandDuringMerge(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);

  // "%d objects added to the list".
  void UpdateStatusText();
  // The widths of the region list's three columns, then the summary list's.
  void GetColumnWidths(std::deque<int>& widths);
  // Enables the item when count > 0, disables it when count is 0.
  void UIEnableIfAny(int id, int count);
  // Sets the saved view again, which redraws the display.
  void RefreshView();

  // --- Region list commands -------------------------------------------------
  LRESULT OnAddPickedRegion(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnSelectPickedRegion(UINT, WPARAM wParam, LPARAM, BOOL&);
  LRESULT OnSelectAll(WORD, WORD, HWND, BOOL&);
  LRESULT OnAddAll(WORD, WORD, HWND, BOOL&);
  LRESULT OnRemoveFromList(WORD, WORD, HWND, BOOL&);
  LRESULT OnRebuildIndexesCommand(WORD, WORD, HWND, BOOL&) {
    OnRebuildIndexes();
    return 0;
  }
  void OnRebuildIndexes();
  LRESULT OnMergeSelected(WORD, WORD, HWND, BOOL&);
  // Summary row "Total:" := the region list's totals.
  void UpdateTotalRow();
  // Summary row "Selected:" := the sums over the loops.
  void UpdateSelectedRow(const LoopIteratorDeque& loops);

  // --- Export -------------------------------------------------------------------
  // The list's rows in list order, and with the flag the total row
  // ("TOTAL:", the scaled totals); the longest texts per column. Returns 100.
  int BuildExportRows(ExportRowDeque& rows, const bool& addTotal, LongestTextRows& longest);
  // All rows with the total row, tab-aligned for tab stops every 8
  // characters, the separator between rows (none after the last). 100.
  int BuildTabbedText(const std::wstring& separator, std::wostream& out);
  // Ctrl+C: the tabbed text on the clipboard, then the confirmation.
  LRESULT OnCopyToClipboard(WORD, WORD, HWND, BOOL&);
  // The tabbed text, or the rows as comma-separated fields, into a file the
  // user names.
  LRESULT OnExportTxt(WORD, WORD, HWND, BOOL&);
  LRESULT OnExportCsv(WORD, WORD, HWND, BOOL&);

  // --- Labels, boundaries, the table -------------------------------------------
  LRESULT OnInsertLabelsCommand(WORD, WORD id, HWND, BOOL&);
  // One label per row in the mode (kLabelIndex ...); the labels of earlier
  // runs go first. Returns 100.
  int OnInsertLabels(const int& mode);
  // The closed polylines of every row's region (outline and islands).
  LRESULT OnInsertBoundaries(WORD, WORD, HWND, BOOL&);
  // Builds the table of the rows into m_pPendingTable and ends the pick
  // prompt, whose loop places it.
  LRESULT OnInsertTable(WORD, WORD, HWND, BOOL&);
  // "Delete all inserted objects".
  LRESULT OnRemoveInserted(WORD, WORD, HWND, BOOL&);
  // Records a label (kInsertedLabel) or a boundary (kInsertedBoundary) of the
  // region; a null id records nothing.
  void RecordInsertedObject(const int& serial, const AcDbObjectId& id, const int& kind);
  // Erases the recorded labels, with the flag also the boundaries and the
  // tables. An object that is still in the drawing after a failed erase
  // stays recorded. Returns 100.
  int EraseInsertedObjects(const bool& all);
  // One group per region of its labels and boundaries, when two or more of
  // them are still in the drawing. Returns 100.
  int GroupAllInsertedObjects();

  // --- Merge ------------------------------------------------------------------
  // Starts MergeWorker on m_MergeThread at normal priority. Returns 100.
  int StartMergeThread();
  // The merge thread's body: MergeLoops on m_MergeInput into m_MergedLoops,
  // the new elements spliced onto *m_pMergeElements. 100; 700 after a cancel
  // or a failure, with m_MergeInput and m_MergedLoops emptied.
  int MergeWorker();

  // --- Region highlight -------------------------------------------------------
  // Makes the region's transients in the colour and shows its listed ones.
  // A region listed before loses its earlier entities first. Returns 100.
  int CreateRegionTransients(const AcCmColor& color, CKvlClosedLoopList::iterator loop);
  // Adds or erases one transient: hatches in the main mode, everything else
  // topmost. Null and non-entities are left alone. Return 100.
  int ShowTransient(AcDbEntity* entity);
  int HideTransient(AcDbEntity* entity);
  // Brings the selection highlight and "Selected:" up to the list's
  // selection; returns the number of distinct selected regions.
  int UpdateSelectionHighlight();
  LRESULT OnStartTracking(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnStopTracking(UINT, WPARAM, LPARAM, BOOL&);

  // --- Members ------------------------------------------------------------------
  std::map<int, RegionTransients> m_RegionTransients;
  AcGePlane m_WorkPlane;
  AcArray<int>* m_pViewportNumbers = nullptr;
  RegionIndex* m_pRegionIndex = nullptr;
  CKvlClosedLoopList* m_pResultLoops = nullptr;
  RegionHandles* m_pRegionHandles = nullptr;
  // The run's element list, onto which the elements of merged regions are
  // spliced, so that they live as long as the regions.
  CKvlElementList* m_pMergeElements = nullptr;
  HWND m_hSummaryLabel = nullptr;
  AcDbViewTableRecord m_SavedView;
  AcDbObjectId m_OwnerBlockId;
  AcDbObjectId m_LayerId;
  AcDbTable* m_pPendingTable = nullptr;
  std::deque<AcDbObjectId> m_InsertedTables;
  std::map<int, InsertedObjects> m_InsertedObjects;
  boost::thread m_MergeThread;
  LoopIteratorDeque m_MergeInput;
  LoopIteratorDeque m_MergeResults;
  CKvlClosedLoopList m_MergedLoops;
  CListAreaData m_wndGeometryList;
  CListReportData m_wndReportList;
  HIMAGELIST m_ImageList = nullptr;
  CMultiPaneStatusBarCtrl m_wndStatusBar;
  HACCEL m_hAccel = nullptr;
  std::set<int> m_HighlightedIds;
  HMENU m_hMenu = nullptr;
  // The document of the run, whose command line gets the cancel character.
  AcApDocument* m_pRunDocument = nullptr;

 private:
  // Sends the cancel character to the run's command line.
  void CancelPickPrompt();
  // Places the window from the stored geometry.
  void PlaceWindow();
  // Erases (when shown) and deletes every entity of a record.
  void DropEntities(RegionTransients& record);
  // Erases the listed entities of the regions whose rows went; they are
  // kept until the dialog goes or the region is listed again.
  void HideListedEntities(const std::deque<int>& serials);
  // Lists a new row for a region that has no row: flag, colour, transients,
  // row, next index. Returns the new row.
  int ListRegion(CKvlClosedLoopList::iterator loop, const AcCmColor& color);

  HICON m_hBigIcon = nullptr;
  HICON m_hSmallIcon = nullptr;
  // Set by the close box: the cancel character is sent already.
  bool m_CancelSent = false;
  // Set while the merge's result failed, for the warning after the join.
  bool m_MergeFailed = false;
  // Set while the merge's processing dialog runs.
  bool m_MergeRunning = false;
};

// The results dialog of the running stage, or null; its window.
extern CCulcDialog* g_pCulcDialog;
extern HWND g_hCulcDialog;
// The hand-over from the results loop: a loop iterator with WM_USER+1, an
// int serial with WM_USER+2.
extern boost::any g_PickedRegion;

// Fills the record with the current view, from the view's system variables.
// Returns 100, or 700 when a variable could not be read.
int GetCurrentView(AcDbViewTableRecord& view);
// Maps an entity built in the XY plane onto the plane: the XY origin to the
// plane's origin, X and Y to its axes, Z to its normal. Null and
// non-entities are left alone. Returns 100.
int TransformEntityFromPlane(AcDbEntity* entity, const AcGePlane& plane);
// Appends the entity to the owner block table record under a lock of the
// owner's document and closes it; id (also returned) is its new id. The
// entity is taken over: on any failure it is deleted, id is null and a
// warning is shown.
AcDbObjectId AppendInsertedEntity(AcDbEntity* entity, AcDbObjectId& id, const AcDbObjectId& owner);
// How an erase ended: the entity is gone (erased now, erased before, or no
// entity at all), or it is still in the drawing.
enum class EraseResult { kErased, kGone, kStillThere };
// Erases the entity under a lock of its document; failures are shown as
// warnings.
EraseResult EraseEntityById(const AcDbObjectId& id);
// An anonymous group of the ids that are still in the drawing, in order,
// when two or more are. Returns 100.
int GroupInsertedObjects(const std::vector<AcDbObjectId>& ids);
// The contents of a multi-line label of two or three lines, centred, with a
// line under the first or over the second, whichever is longer.
std::wstring FormatLabelText(const std::wstring& line1, const std::wstring& line2, const std::wstring& line3);
// The fixed height of the current text style, else the default text size.
double GetCurrentTextHeight();

// The colours of regions: each channel uniform over [low, 255], drawn blue,
// green, red, from a Mersenne twister seeded with the time.
class RegionColorGenerator {
 public:
  explicit RegionColorGenerator(int low);
  AcCmColor Next();

 private:
  struct State;
  std::shared_ptr<State> m_State;
};
