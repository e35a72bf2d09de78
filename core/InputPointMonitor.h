// The input point monitor of the interactive stage and the hover highlight.
//
// While the results loop waits for a point, the editor calls the monitor
// whenever the cursor's point changes. The monitor moves the point into the
// engine's XY plane, finds the smallest region under it (FindRegionAt) and,
// only when that region differs from the one shown, replaces the highlight
// and hands the region's measures to the cursor panel. Every call with a
// computed point (and the hover not paused) also tells the panel to follow
// the cursor. With no computed point nothing is looked up; while the object
// snap cycles, the snapped point is printed on the command line.
//
// The highlight of one region, all of it in g_HoverEntities while shown:
//   - a solid hatch, colour 2, 45 % opaque, drawn with the drawing;
//   - per outline (outer and islands) a wide polyline, colour 10, of the
//     highlight width (which the results loop keeps in step with the zoom),
//     and over it a thin copy, colour 11, of width 0; both topmost.
// The hover list owns its entities: clearing erases each from the transient
// manager and deletes it.
//
// Everything here runs on the host's main thread; the only traffic to the
// windows is posted messages, so the monitor never waits for a window.
#pragma once

#include <arx/acarray.h>
#include <arx/db.h>
#include <arx/ed.h>
#include <arx/ge.h>
#include <win32/windows.h>

#include <list>

#include "engine/Engine.h"
#include "core/RegionIndex.h"

// The stage's values for the monitor, all on the host's main thread.
// Written by the results loop's timer while the middle button is held
// (panning); read by the monitor, which then does nothing.
extern bool g_MonitorPaused;
// The stage's hover entities (CDivData::m_HoverEntities) and the viewports
// its transients are drawn in (CDivData::m_Viewports): set by the results
// loop when the stage starts and cleared when it ends; read by the monitor
// and RebuildHighlight.
extern std::list<AcDbEntity*>* g_HoverEntities;
extern AcArray<int>* g_HighlightViewports;

class AsdkInputPointMonitor : public AcEdInputPointMonitor {
 public:
  AsdkInputPointMonitor() = default;
  ~AsdkInputPointMonitor() override = default;

  // Always eOk; the result is not changed.
  Acad::ErrorStatus monitorInputPoint(const AcEdInputPoint& input, AcEdInputPointMonitorResult& output) override;
  // The older form of the callback (nothing done, eOk) and the object snap
  // exclusion (false) are the host's own.
  using AcEdInputPointMonitor::monitorInputPoint;

  // Ties the monitor to the stage: the index and its handles, the working
  // plane, the mark of no region (the end of the regions' list), the widths
  // and the two windows. Every region member starts as the mark.
  void Setup(RegionIndex* index, RegionHandles* handles, const AcGePlane& plane,
             CKvlClosedLoopList::iterator noRegion, double* highlightWidth, double* appliedWidth,
             HWND resultsDialog, HWND infoDialog);
  // The region under a world point, moved into the XY plane along the
  // working plane's normal; m_NoRegion when there is none.
  CKvlClosedLoopList::iterator RegionAt(const AcGePoint3d& worldPoint) const;
  // Clears the highlight and forgets the region shown, so that the cursor
  // coming back into the same region shows it again.
  void ClearHighlight();

  RegionIndex* m_pRegionIndex = nullptr;
  // The handles the index entries name (beside the tree, as the index
  // keeps them).
  RegionHandles* m_pRegionHandles = nullptr;
  AcGePlane m_Plane;
  CKvlClosedLoopList::iterator m_NoRegion;
  CKvlClosedLoopList::iterator m_CurrentRegion;
  CKvlClosedLoopList::iterator m_LastShown;
  double* m_pHighlightWidth = nullptr;
  double* m_pAppliedWidth = nullptr;
  HWND m_hResultsDialog = nullptr;  // null: no values are reported
  HWND m_hInfoDialog = nullptr;
};

// Draws the region's highlight (see above) into g_HoverEntities and shows
// it. Returns 100.
int DrawRegionHighlight(AsdkInputPointMonitor* monitor, const CKvlClosedLoopList::iterator& region);
// Erases every hover entity from the transient manager, deletes it and
// empties the list.
void ClearRegionHighlight();
