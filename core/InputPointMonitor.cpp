/*
 * Turns each cursor point the editor reports into a highlight of the region under it and a pair of
 * measures for the cursor panel. monitorInputPoint looks the region up through RegionAt and
 * compares it with m_LastShown, so entities are rebuilt only when the region changes.
 * ClearRegionHighlight and DrawRegionHighlight then swap the contents of g_HoverEntities, the list
 * both share with the stage. Setup has to run first, because the lookup and the comparisons rest
 * on the pointers and the m_NoRegion mark it stores.
 */
#include "core/InputPointMonitor.h"

#include <arx/gi.h>

#include <boost/tuple/tuple.hpp>

#include <memory>

#include "common/KvlException.h"
#include "core/DialogHandOver.h"
#include "core/SettingsFile.h"
#include "engine/Engine.h"
#include "core/WorkingPlane.h"

boost::any g_HoverMeasures;
bool g_MonitorPaused = false;
std::list<AcDbEntity*>* g_HoverEntities = nullptr;
AcArray<int>* g_HighlightViewports = nullptr;

namespace {

// The highlight's colours and opacity.
constexpr Adesk::UInt16 kHoverHatchColor = 2;
constexpr Adesk::UInt16 kHoverOutlineColor = 10;
constexpr Adesk::UInt16 kHoverThinOutlineColor = 11;
constexpr double kHoverHatchAlpha = 0.45;

// The fallback is static because a reference is returned: it has to stay valid after the call.
const AcArray<int>& Viewports() {
  static const AcArray<int> none;
  return g_HighlightViewports ? *g_HighlightViewports : none;
}

}  // namespace

// The pointers are borrowed and never deleted here, so what they point to must outlive the
// monitor's use of them; the plane is copied. noRegion must come from the same list as the regions
// the index finds, since iterators of different lists can't be compared.
void AsdkInputPointMonitor::Setup(RegionIndex* index, RegionHandles* handles, const AcGePlane& plane,
                                  CKvlClosedLoopList::iterator noRegion, double* highlightWidth,
                                  double* appliedWidth, HWND resultsDialog, HWND infoDialog) {
  m_pRegionIndex = index;
  m_pRegionHandles = handles;
  m_Plane = plane;
  m_NoRegion = noRegion;
  m_CurrentRegion = noRegion;
  m_LastShown = noRegion;
  m_pHighlightWidth = highlightWidth;
  m_pAppliedWidth = appliedWidth;
  m_hResultsDialog = resultsDialog;
  m_hInfoDialog = infoDialog;
}

CKvlClosedLoopList::iterator AsdkInputPointMonitor::RegionAt(const AcGePoint3d& worldPoint) const {
  if (!m_pRegionIndex || !m_pRegionHandles) return m_NoRegion;
  // Works on a copy because PlaneToXY changes the point in place.
  AcGePoint3d point = worldPoint;
  PlaneToXY(point, m_Plane);
  return FindRegionAt(*m_pRegionIndex, *m_pRegionHandles, EnginePoint(point.x, point.y), m_ElementalFuzz,
                      m_NoRegion);
}

void AsdkInputPointMonitor::ClearHighlight() {
  ClearRegionHighlight();
  m_LastShown = m_NoRegion;
}

Acad::ErrorStatus AsdkInputPointMonitor::monitorInputPoint(const AcEdInputPoint& input,
                                                          AcEdInputPointMonitorResult&) {
  if (!input.pointComputed()) {
    if (input.history() & Acad::eCyclingPt) {
      const AcGePoint3d& snapped = input.osnappedPoint();
      acutPrintf(L"\nNo point computed, but new cycling osnap: %.2f, %.2f, %.2f", snapped.x, snapped.y, snapped.z);
    }
    return Acad::eOk;
  }
  // Returns before any message or lookup, so a highlight already shown stays as it is during the
  // pause.
  if (g_MonitorPaused) return Acad::eOk;
  if (m_hInfoDialog) PostMessageW(m_hInfoDialog, kFollowCursor, 0, 0);

  m_CurrentRegion = RegionAt(input.computedPoint());
  if (m_CurrentRegion != m_NoRegion && m_CurrentRegion != m_LastShown) {
    if (m_hResultsDialog) {
      const double s = ScaleFactorInForce();
      // Lengths scale by s and areas by its square: with s = 10, an area of 500 is reported as 5
      // and a perimeter of 90 as 9. The values are stored before the message is posted, so the
      // panel finds them when it handles it.
      g_HoverMeasures = boost::tuple<double, double>(m_CurrentRegion->GetArea() / (s * s),
                                                     m_CurrentRegion->GetPerimeter() / s);
      if (m_hInfoDialog) PostMessageW(m_hInfoDialog, kUpdateValues, 0, 0);
    }
    ClearRegionHighlight();
    DrawRegionHighlight(this, m_CurrentRegion);
    // Set only after the swap; further points in the same region then match neither branch and
    // leave the highlight alone.
    m_LastShown = m_CurrentRegion;
  } else if (m_CurrentRegion == m_NoRegion && m_LastShown != m_NoRegion) {
    if (m_hResultsDialog) {
      g_HoverMeasures = boost::tuple<double, double>(0.0, 0.0);
      if (m_hInfoDialog) PostMessageW(m_hInfoDialog, kUpdateValues, 0, 0);
    }
    m_LastShown = m_NoRegion;
    ClearRegionHighlight();
  }
  return Acad::eOk;
}

// Expects an empty hover list, which is why the monitor clears first: the loop at the end
// registers every entity in the list, not just the new ones.
int DrawRegionHighlight(AsdkInputPointMonitor* monitor, const CKvlClosedLoopList::iterator& region) {
  if (!monitor || !g_HoverEntities || region == monitor->m_NoRegion) return kStatusOk;
  // Until they are in the hover list the entities belong to these holders.
  OwnedEntityList made, copies;
  const int mode = kOutputHatchAndPolylines;
  region->MakeEntities(&mode, *made);
  const double width = monitor->m_pHighlightWidth ? *monitor->m_pHighlightWidth : 0.0;
  for (AcDbEntity* entity : *made) {
    if (AcDbHatch* hatch = AcDbHatch::cast(entity)) {
      hatch->setNormal(AcGeVector3d::kZAxis);
      hatch->setColorIndex(kHoverHatchColor, true);
      hatch->setTransparency(AcCmTransparency(kHoverHatchAlpha), true);
      XYToPlane(hatch, monitor->m_Plane);
    } else if (AcDbPolyline* outline = AcDbPolyline::cast(entity)) {
      outline->setNormal(AcGeVector3d::kZAxis);
      outline->setColorIndex(kHoverOutlineColor, true);
      outline->setConstantWidth(width);
      if (monitor->m_pAppliedWidth) *monitor->m_pAppliedWidth = width;
      XYToPlane(outline, monitor->m_Plane);
      // Cloned after the move onto the working plane, so the thin copy already lies there and
      // needs only its own width and colour.
      std::unique_ptr<AcRxObject> copy(outline->clone());
      if (AcDbPolyline* thin = AcDbPolyline::cast(copy.get())) {
        thin->setConstantWidth(0.0);
        thin->setColorIndex(kHoverThinOutlineColor, true);
        copies->push_back(thin);
        // Released only once the list holds the pointer; if the cast or push_back fails, the
        // holder still frees the clone.
        copy.release();
      }
    }
  }
  // Splicing empties the holders, so from here ClearRegionHighlight is what frees the entities,
  // even if no transient manager is found below. The thin copies go in last and are registered
  // after the wide outlines: one hatch and three outlines give seven transients, the three thin
  // ones at the end.
  g_HoverEntities->splice(g_HoverEntities->end(), *made);
  g_HoverEntities->splice(g_HoverEntities->end(), *copies);

  AcGiTransientManager* transients = acgiGetTransientManager();
  if (!transients) return kStatusOk;
  for (AcDbEntity* entity : *g_HoverEntities) {
    const AcGiTransientDrawingMode drawingMode = AcDbHatch::cast(entity) ? kAcGiMain : kAcGiDirectTopmost;
    transients->addTransient(entity, drawingMode, 0, Viewports());
  }
  return kStatusOk;
}

void ClearRegionHighlight() {
  if (!g_HoverEntities) return;
  AcGiTransientManager* transients = acgiGetTransientManager();
  for (AcDbEntity* entity : *g_HoverEntities) {
    // Erased before the delete, as the manager would otherwise keep a pointer to a freed entity.
    if (transients) transients->eraseTransient(entity, Viewports());
    delete entity;
  }
  g_HoverEntities->clear();
}
