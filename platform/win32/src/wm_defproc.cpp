// The default window procedure.
#include <algorithm>
#include <cstring>

#include "paint_seam.h"
#include "wm.h"

using namespace w32sim::detail;

namespace {

// Sorts a screen point into a part of the window by elimination: outside, client area, caption,
// scroll bars, and border for what is left. The order matters, because the later tests assume the
// point lies in the window but not in its client area.
LRESULT HitTest(HWND window, POINT screen) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) return HTNOWHERE;
  RECT r = ScreenRectLocked(*w);
  if (!PtInRect(&r, screen)) return HTNOWHERE;
  POINT o = ClientOriginLocked(*w);
  RECT client = ClientRectLocked(*w);
  OffsetRect(&client, o.x, o.y);
  if (PtInRect(&client, screen)) return HTCLIENT;
  // WS_CAPTION is made of two style bits, so the whole mask is compared; a plain border has just
  // one of them. The top three pixel rows stay border: with r.top at 100, y 102 gives HTBORDER and
  // y 103 can be caption.
  if ((w->style & WS_CAPTION) == WS_CAPTION && screen.y < client.top && screen.y >= r.top + 3) return HTCAPTION;
  // Each bar spans only the client area's height or width. The corner where two bars meet
  // therefore matches neither test and ends as HTBORDER.
  if ((w->style & WS_VSCROLL) && screen.x >= client.right && screen.y >= client.top && screen.y < client.bottom)
    return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && screen.y >= client.bottom && screen.x >= client.left && screen.x < client.right)
    return HTHSCROLL;
  return HTBORDER;
}

}  // namespace

extern "C" LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // Window creation goes on only when this message is answered with TRUE.
      return TRUE;
    case WM_SETTEXT: {
      Lock lock(WM().mutex);
      Window* w = FindWindowLocked(window);
      if (!w) return FALSE;
      w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      return TRUE;
    }
    case WM_GETTEXT: {
      Lock lock(WM().mutex);
      Window* w = FindWindowLocked(window);
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      // A zero size must be turned away here, since wParam - 1 below would wrap round to a huge
      // count.
      if (!w || !out || wParam == 0) return 0;
      // One place is kept for the terminating zero: a buffer of 5 and the text "Window" give 4
      // characters, the zero, and a result of 4.
      size_t n = std::min<size_t>(wParam - 1, w->text.size());
      std::wmemcpy(out, w->text.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      Lock lock(WM().mutex);
      Window* w = FindWindowLocked(window);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      // The platform uses the low four bits of the command itself, so they are masked off: 0xF063
      // still matches SC_CLOSE, 0xF060.
      switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE instead of destroying at once, so the window's own procedure can
        // refuse to close.
        case SC_CLOSE: SendMessageW(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window, also when a control has the focus.
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        HWND top = GetAncestor(window, GA_ROOT);
        if (top && !(GetClassLongPtrW(top, GCL_STYLE) & CS_NOCLOSE)) SendMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL)
        TrackScrollBar(window, wParam == HTVSCROLL ? SB_VERT : SB_HORZ, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      bool resizable;
      {
        // The lock ends with this block because CallProc below runs window code, which may take
        // the same non-recursive mutex. Only top-level windows with a sizing frame have their size
        // limited.
        Lock lock(WM().mutex);
        Window* w = FindWindowLocked(window);
        resizable = w && !w->parent && (w->style & WS_THICKFRAME);
      }
      if (!pos || (pos->flags & SWP_NOSIZE) || !resizable) return 0;
      MINMAXINFO mmi{};
      mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
      mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
      // The system's limits are only a starting point; the window may change them in its answer
      // before they are applied.
      CallProc(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
      // The minimum is applied last, so it wins when the limits cross: a minimum of 200 and a
      // maximum of 150 give 200.
      pos->cx = std::max<int>(mmi.ptMinTrackSize.x, std::min<int>(pos->cx, mmi.ptMaxTrackSize.x));
      pos->cy = std::max<int>(mmi.ptMinTrackSize.y, std::min<int>(pos->cy, mmi.ptMaxTrackSize.y));
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!pos) return 0;
      RECT client;
      POINT origin;
      UINT type = SIZE_RESTORED;
      {
        Lock lock(WM().mutex);
        Window* w = FindWindowLocked(window);
        if (!w) return 0;
        client = ClientRectLocked(*w);
        origin = ClientOriginLocked(*w);
        // A child's position is reported relative to its parent's client area: a screen x of 150
        // under a parent origin of 100 becomes 50. A top-level window keeps screen coordinates.
        if (Window* p = FindWindowLocked(w->parent)) {
          POINT po = ClientOriginLocked(*p);
          origin.x -= po.x;
          origin.y -= po.y;
        }
        if (w->style & WS_MAXIMIZE) type = SIZE_MAXIMIZED;
        // Tested after WS_MAXIMIZE, so a window with both styles reports itself as minimized.
        if (w->style & WS_MINIMIZE) type = SIZE_MINIMIZED;
      }
      if (!(pos->flags & SWP_NOMOVE)) CallProc(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
      // A frame change can alter the client area while the outer size stays the same, so it sends
      // WM_SIZE even with SWP_NOSIZE.
      if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED))
        CallProc(window, WM_SIZE, type, MAKELPARAM(client.right, client.bottom));
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(window)) {
        HWND focus = GetFocus();
        // Focus already inside the window is left where it is, so activation does not pull it away
        // from a child control.
        if (focus != window && !IsChild(window, focus)) SetFocus(window);
      }
      return 0;
    case WM_MOUSEACTIVATE:
      return 1;
    case WM_SETCURSOR: {
      HWND parent = nullptr;
      HCURSOR cursor = nullptr;
      {
        Lock lock(WM().mutex);
        Window* w = FindWindowLocked(window);
        if (!w) return FALSE;
        if (w->parent) parent = H(w->parent);
        if (w->cls) cursor = w->cls->cursor;
      }
      // The parent is asked first and can settle the cursor by answering TRUE. A parent that uses
      // this default asks its own parent in turn, so the outermost window decides first.
      if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (LOWORD(lParam) == HTCLIENT) {
        if (cursor) SetCursor(cursor);
        return cursor != nullptr;
      }
      SetCursor(SystemCursor(IDC_ARROW));
      return FALSE;
    }
    case WM_NCHITTEST:
      return HitTest(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_ERASEBKGND: {
      HBRUSH brush = nullptr;
      RECT client{};
      {
        Lock lock(WM().mutex);
        Window* w = FindWindowLocked(window);
        // Zero tells the sender that the background was not erased.
        if (!w || !w->cls || !w->cls->background) return 0;
        brush = w->cls->background;
        client = ClientRectLocked(*w);
      }
      paint::FillBackground(reinterpret_cast<HDC>(wParam), client, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair marks the window as painted even though nothing is drawn; without it WM_PAINT
      // would keep coming back.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_PRINT:
      if (lParam & PRF_ERASEBKGND) SendMessageW(window, WM_ERASEBKGND, wParam, 0);
      if (lParam & PRF_CLIENT) SendMessageW(window, WM_PRINTCLIENT, wParam, lParam);
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
      return reinterpret_cast<LRESULT>(paint::SysColorBrush(COLOR_3DFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return reinterpret_cast<LRESULT>(paint::SysColorBrush(COLOR_WINDOW));
    case WM_CANCELMODE:
      if (GetCapture() == window) ReleaseCapture();
      return 0;
    case WM_SETICON: {
      Lock lock(WM().mutex);
      Window* w = FindWindowLocked(window);
      if (!w) return 0;
      // Any wParam other than ICON_BIG selects the small icon. The previous handle is returned to
      // the caller and is not destroyed here.
      HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      Lock lock(WM().mutex);
      Window* w = FindWindowLocked(window);
      if (!w) return 0;
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      // An unhandled wheel message climbs from parent to parent. The desktop test ends the climb
      // at the top-level window.
      HWND parent = GetAncestor(window, GA_PARENT);
      if (parent && parent != GetDesktopWindow()) return SendMessageW(parent, message, wParam, lParam);
      return 0;
    }
    default:
      return 0;
  }
}
