// Transient graphics: entities drawn over the drawing without being part of
// it (highlights, previews).
#pragma once

#include <arx/acarray.h>
#include <arx/rx.h>

class AcGiViewportDraw;

// What the transient manager draws. Entities are drawn; other objects are
// kept and recorded but have nothing to draw.
typedef AcRxObject AcGiDrawable;

enum AcGiTransientDrawingMode {
  kAcGiMain = 0,          // with the drawing's own graphics
  kAcGiSprite = 1,
  kAcGiDirectShortTerm = 2,
  kAcGiHighlight = 3,
  kAcGiDirectTopmost = 4,  // over everything else
  kAcGiContrast = 5,
  kAcGiDrawingModeCount = 6,
};

// The editor draws a transient as it was when it was added or last updated:
// changes to the drawable show after updateTransient. The viewport numbers
// say where it is drawn (CVPORT is the current one; an empty array means
// every viewport). Within one mode, transients are drawn by sub-drawing mode
// and then in the order they were added; the main mode is drawn first and
// the topmost mode last.
class AcGiTransientManager {
 public:
  virtual ~AcGiTransientManager() = default;
  // False for null, for a drawing mode out of range and for a drawable that
  // is shown already (it stays shown once, where it was).
  virtual bool addTransient(AcGiDrawable* drawable, AcGiTransientDrawingMode mode, int subDrawingMode,
                            const AcArray<int>& viewportNumbers);
  // False for a drawable that is not shown.
  virtual bool eraseTransient(AcGiDrawable* drawable, const AcArray<int>& viewportNumbers);
  // Erases every transient of the mode and sub-drawing mode.
  virtual bool eraseTransients(AcGiTransientDrawingMode mode, int subDrawingMode,
                               const AcArray<int>& viewportNumbers);
  // Redraws a shown drawable as it is now.
  virtual void updateTransient(AcGiDrawable* drawable, const AcArray<int>& viewportNumbers);
};

AcGiTransientManager* acgiGetTransientManager();
