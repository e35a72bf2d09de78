// The interactive stage of a run: after processing found regions, the user
// hovers over the drawing (the region under the cursor is highlighted and
// measured in the cursor panel) and picks points, each of which lists the
// region under it in the results dialog, or selects its row when it is
// listed already.
//
// RunResultsLoop sets the stage up (SNAPMODE and OSMODE off, the fill mode
// on, the region index, the outer outlines as faint hatches, the results
// dialog, the cursor panel, the input point monitor and timer 25 of the
// host's main window), asks "Pick internal point:" until the user ends the
// prompt, and takes everything down again. The take-down runs on every way
// out, an unexpected error too: the system variables are as they were, the
// timer is killed, the monitor removed, every transient erased and every
// entity the stage made deleted, a table still waiting for placement too.
//
// A cancelled prompt while the results dialog holds a prepared table
// (m_pPendingTable) is the table's hand-over: the table is placed with the
// table jig and the prompt comes back.
//
// Timer 25 (every 50 ms) keeps the highlight's width at 2.4 pixels of the
// current zoom, and hands the keyboard focus between the drawing and the
// results dialog as the cursor crosses the edge of the dialog grown by 10
// pixels: once per crossing, with the panel hidden over the dialog. While
// the middle button is held (panning) it pauses the monitor and hides the
// panel. Everything runs on the host's main thread.
#pragma once

#include <arx/cm_color.h>
#include <win32/windows.h>

#include <memory>

#include "core/RunContext.h"

// Which way the timer last handed the focus: written and read by the results
// loop (set up, timer 25) on the host's main thread.
extern bool g_FocusInResults;
extern bool g_FocusInDrawing;

constexpr UINT_PTR kResultsTimerId = 25;
constexpr UINT kResultsTimerMs = 50;

// Runs the stage on the run's found regions. 100; 700 when the stage could
// not open its dialog or ended on an unexpected error (taken down all the
// same).
int RunResultsLoop(CDivData* context);

class ResultsDialog;

// The results dialog's rectangle and column widths into the settings in
// force, for the next run's dialog; nothing when its window is gone.
void StoreResultsDialogPlacement(ResultsDialog& dialog);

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

// The procedure of timer 25 on the host's main window.
void CALLBACK ResultsTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

// Gives the wide outlines of the hover highlight the run's highlight width
// and redraws them; the thin copies keep width 0. Returns 100.
int RebuildHighlight();

// The highlight width for the current zoom: VIEWSIZE / the height of
// SCREENSIZE x 3 x 0.8. False (and `width` unchanged) when a variable cannot
// be read or the screen's height is 0 or below.
bool ReadHighlightWidth(double& width);
