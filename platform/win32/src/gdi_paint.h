// The painting layer's own pieces between the GDI and the window manager:
// window geometry for device contexts, the drawing of the built-in controls
// and of non-client areas, and module cursors and icons.
#pragma once

#include "gdi_core.h"

namespace w32sim {
namespace detail {
namespace gdi {

// Where a window's device context lies in its top-level window's surface.
struct Geometry {
  bool ok = false;
  bool visible = false;
  HWND top = nullptr;
  int topWidth = 0;
  int topHeight = 0;
  POINT origin{};  // the DC's (0, 0) in the surface
  Region area;     // what it may touch before window regions
  RECT client{};   // a window DC: the client area in the surface
  std::vector<std::pair<HRGN, POINT>> regions;  // window regions and their windows' corners
};
// Reads the window manager (takes its mutex; call without the GDI's).
Geometry WindowGeometry(HWND window, bool clientArea);
Region VisiblePart(const Geometry& geometry);

// WM_PAINT and WM_PRINTCLIENT of the built-in controls (gdi_controls.cpp).
void DrawBuiltInControl(HWND window, HDC dc, const RECT& clip, const wchar_t* kind);
// A scroll bar's arrows, track and thumb in a rectangle of a DC.
void DrawScrollBar(HDC dc, const RECT& rect, bool vertical, const SCROLLINFO& info, bool enabled);
// The frame, caption, menu bar, borders and scroll bars of a window, drawn
// into its window DC (gdi_frames.cpp).
void PaintNonClient(HWND window);

// Module cursors and icons (gdi_images.cpp).
HCURSOR LoadModuleCursor(HINSTANCE instance, LPCWSTR name);
HICON LoadModuleIcon(HINSTANCE instance, LPCWSTR name);
bool DestroyModuleIcon(HICON icon);

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim
