// What the run hands the dialogs. The core opens the processing dialog, the
// settings sheet, the results dialog and the cursor panel, posts them their
// messages and shares a few values with them through this header only; the
// user interface (ui/) implements the functions declared here. Everything
// here runs on the host's main thread, except the processing dialog's worker.
#pragma once

#include <arx/cm_color.h>
#include <arx/db.h>
#include <arx/ge_plane.h>
#include <win32/windows.h>

#include <boost/any.hpp>

#include <memory>

#include "common/Settings.h"
#include "core/RegionIndex.h"
#include "engine/Engine.h"

// --- The processing dialog ------------------------------------------------------
// The modal dialog that stands over the drawing while the reader and the
// processing run (kDataDialogProcessing) or a merge of the results dialog
// runs (kDataDialogMerge); its modal result is kDataDialogCancelled when the
// user cancelled the work.
constexpr int kDataDialogProcessing = 100;
constexpr int kDataDialogMerge = 150;
constexpr INT_PTR kDataDialogCancelled = 333;

class ProcessingDialog {
 public:
  virtual ~ProcessingDialog() = default;
  // Runs the dialog modally over `owner` and returns its modal result.
  virtual INT_PTR RunModal(HWND owner) = 0;
};
std::unique_ptr<ProcessingDialog> MakeProcessingDialog(int mode);

// --- The settings sheet ---------------------------------------------------------
// Runs the settings sheet, captioned `title`, on a working copy of the
// settings in force; true when the user chose OK, with the working copy in
// `chosen`. The sheet never changes the settings in force itself.
bool RunSettingsSheet(const wchar_t* title, HWND parent, HWND owner, SettingsRecord& chosen);

// --- The modeless windows of the interactive stage --------------------------------
class ModelessDialog {
 public:
  virtual ~ModelessDialog() = default;
  // The dialog's window; null before it is created, after it is destroyed
  // and when it could not be created.
  virtual HWND Window() const = 0;
};

// What ties the results dialog to the run; the pointers outlive the dialog.
struct ResultsDialogInputs {
  AcGePlane workPlane;
  AcArray<int>* viewportNumbers = nullptr;
  RegionIndex* regionIndex = nullptr;
  CKvlClosedLoopList* resultLoops = nullptr;
  RegionHandles* regionHandles = nullptr;
  // The run's element list, onto which a merge splices the new elements.
  CKvlElementList* mergeElements = nullptr;
  AcDbObjectId ownerBlockId;
  AcDbObjectId layerId;
};

class ResultsDialog : public ModelessDialog {
 public:
  // Makes the region's transients in the colour and shows its listed ones.
  virtual int CreateRegionTransients(const AcCmColor& color, CKvlClosedLoopList::iterator loop) = 0;
  // The six column widths: the region list's three, then the summary's.
  virtual void GetColumnWidths(std::deque<int>& widths) = 0;
  // The table the dialog's table command built for the table jig, or null.
  virtual AcDbTable* PendingTable() const = 0;
  virtual void ForgetPendingTable() = 0;
  // A table the jig placed, for the dialog's list of inserted tables.
  virtual void AddInsertedTable(const AcDbObjectId& id) = 0;
  // Captures the current view again (after the jig moved it).
  virtual void RefreshSavedView() = 0;
};

// The results dialog made with the inputs and created as a child of
// `parent`; its Window() is null when the window could not be created.
std::unique_ptr<ResultsDialog> OpenResultsDialog(const ResultsDialogInputs& inputs, HWND parent);
// The cursor panel, created as an owned window of `parent`.
std::unique_ptr<ModelessDialog> OpenCursorPanel(HWND parent);

// The dialogs' window classes point into the module; unregistered when the
// module unloads.
void UnregisterDialogWindowClasses();

// The messages of the results dialog, posted by the results loop.
constexpr UINT kAddPickedRegion = WM_USER + 1;     // list the region in g_PickedRegion
constexpr UINT kSelectPickedRegion = WM_USER + 2;  // select it; wParam 1 toggles its row
constexpr UINT kStartTracking = WM_USER + 3;       // the cursor came onto the dialog
constexpr UINT kStopTracking = WM_USER + 4;        // the cursor left it

// The messages of the cursor panel, posted by the results loop and the input
// point monitor (see ui/InfoDialog.h for what the panel does with each).
constexpr UINT kFollowCursor = WM_USER;
constexpr UINT kShowAtCursor = WM_USER + 1;
constexpr UINT kHidePanel = WM_USER + 2;
constexpr UINT kUpdateValues = WM_USER + 3;

// --- Shared values, all on the host's main thread ---------------------------------
// Written by the results loop just before it posts kAddPickedRegion (a loop
// iterator) or kSelectPickedRegion (an int serial); read by the results
// dialog.
extern boost::any g_PickedRegion;
// Written by the input point monitor just before it posts kUpdateValues
// (boost::tuple<double, double>: area, perimeter, scaled for display); read
// by the cursor panel.
extern boost::any g_HoverMeasures;
// Written by the results dialog when its window is created and destroyed;
// read by the results loop's timer.
extern HWND g_hCulcDialog;
// Written by the cursor panel: its window, whether it is shown, and whether
// the cursor is outside the drawing area; read by the results loop's timer.
extern HWND g_hInfoDialog;
extern bool g_InfoPanelVisible;
extern bool g_CursorOutsideDrawing;
