// The built-in controls' shared helpers.
#pragma once

#include "paint_seam.h"
#include "wm.h"

namespace w32sim {
namespace detail {

// Finds the control's state, creating it on first use, so no creation message has to set it up.
// State of another type is replaced by a fresh T. Null means the window does not exist. The lock
// covers only the lookup, not later use of the state.
template <class T>
std::shared_ptr<T> StateOf(HWND window) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) return nullptr;
  auto s = std::dynamic_pointer_cast<T>(w->control);
  if (!s) {
    s = std::make_shared<T>();
    w->control = s;
  }
  return s;
}

inline void NotifyParentCommand(HWND control, UINT code) {
  HWND parent = GetParent(control);
  // Sent synchronously, so the parent has finished when this returns. The ID is the low word and
  // the code the high one: ID 5 with code 1 gives 0x10005.
  if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

// WM_PAINT and WM_PRINTCLIENT through the painting layer.
inline void PaintControl(HWND window, UINT message, WPARAM wParam) {
  // The sender supplies the DC here, so the whole client area is drawn and no BeginPaint is
  // involved.
  if (message == WM_PRINTCLIENT) {
    RECT r;
    GetClientRect(window, &r);
    paint::DrawControl(window, reinterpret_cast<HDC>(wParam), r);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  paint::DrawControl(window, dc, ps.rcPaint);
  EndPaint(window, &ps);
}

// Asks the parent to draw an owner-drawn control.
inline void OwnerDraw(HWND window, UINT message, WPARAM wParam, UINT type, UINT state) {
  PAINTSTRUCT ps{};
  HDC dc = message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : BeginPaint(window, &ps);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = type;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state | (IsWindowEnabled(window) ? 0 : ODS_DISABLED);
  dis.hwndItem = window;
  dis.hDC = dc;
  GetClientRect(window, &dis.rcItem);
  if (HWND parent = GetParent(window)) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  // Runs even without a parent to draw, since each BeginPaint needs its EndPaint.
  if (message != WM_PRINTCLIENT) EndPaint(window, &ps);
}

// The messages every built-in control answers alike: its font, a repaint
// when it is enabled or disabled, and painting through the painting layer.
// True when `message` was one of them.
inline bool CommonControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font,
                                 LRESULT* result) {
  *result = 0;
  // `font` is the caller's own variable, read and written in place. Callers pass on to
  // DefWindowProcW whatever gets false here.
  switch (message) {
    case WM_SETFONT:
      font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return true;
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(font);
      return true;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, TRUE);
      return true;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintControl(window, message, wParam);
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StatusBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace detail
}  // namespace w32sim
