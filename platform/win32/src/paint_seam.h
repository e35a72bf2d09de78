// The seam between the window manager and the painting layer.
//
// The window manager decides when and what to paint (invalidation, WM_PAINT
// and WM_ERASEBKGND order, BeginPaint and EndPaint, GetDC); the painting layer
// decides what a device context is and draws into it. Until a painting layer
// installs its hooks, device contexts are bare handles that draw nothing,
// fonts are records of their LOGFONT, and a dialog font measures with the
// fixed average character size of DialogFontMetrics.
#pragma once

#include <win32/windows.h>

namespace w32sim {
namespace detail {
namespace paint {

struct DcRequest {
  HWND window = nullptr;    // null: the whole screen
  bool clientArea = true;   // false: the whole window, frame included
  bool forPaint = false;    // made by BeginPaint
  RECT clip{};              // in the DC's coordinates; empty: all of it
};

struct Hooks {
  HDC (*acquireDC)(const DcRequest& request) = nullptr;
  void (*releaseDC)(HDC dc) = nullptr;
  // WM_ERASEBKGND of DefWindowProc: `brush` is a brush handle or a system
  // colour index + 1, as a window class gives it.
  void (*fillBackground)(HDC dc, const RECT& rect, HBRUSH brush) = nullptr;
  // WM_PAINT and WM_PRINTCLIENT of the built-in controls.
  void (*drawControl)(HWND window, HDC dc, const RECT& clip) = nullptr;
  // The default brushes of WM_CTLCOLOR*.
  HBRUSH (*sysColorBrush)(int index) = nullptr;
  // Dialog fonts: made from the template, deleted with the dialog.
  HFONT (*createFont)(const LOGFONTW& font) = nullptr;
  void (*deleteFont)(HFONT font) = nullptr;
  bool (*getFont)(HFONT font, LOGFONTW* out) = nullptr;
  // Average character width and height of a font, in pixels.
  bool (*fontMetrics)(HFONT font, int* aveCharWidth, int* height) = nullptr;
  // Cursors and icons of a module's resources.
  HCURSOR (*loadCursor)(HINSTANCE instance, LPCWSTR name) = nullptr;
  HICON (*loadIcon)(HINSTANCE instance, LPCWSTR name) = nullptr;
};

// Members left null keep the built-in behaviour.
void SetHooks(const Hooks& hooks);

HDC AcquireDC(const DcRequest& request);
void ReleaseDC(HDC dc);
HWND WindowOfDC(HDC dc);
void FillBackground(HDC dc, const RECT& rect, HBRUSH brush);
void DrawControl(HWND window, HDC dc, const RECT& clip);
HBRUSH SysColorBrush(int index);
HFONT CreateDialogFont(const LOGFONTW& font);
void DeleteDialogFont(HFONT font);
bool GetDialogFont(HFONT font, LOGFONTW* out);
HCURSOR LoadModuleCursor(HINSTANCE instance, LPCWSTR name);
HICON LoadModuleIcon(HINSTANCE instance, LPCWSTR name);

// The size of a dialog's font, which maps dialog units to pixels. The fixed
// average character size stands in for real metrics until a painting layer
// measures the font: for a font of p points at 96 dots per inch, the em is
// e = p * 96 / 72 pixels, the height round(e * 39 / 32) and the average width
// round(e * 9 / 16); "MS Shell Dlg" at 8 points gives 6 x 13.
void DialogFontMetrics(HFONT font, const LOGFONTW& face, int* aveCharWidth, int* height);

}  // namespace paint
}  // namespace detail
}  // namespace w32sim
