// ATL windows: the CWindow wrapper, window traits and classes, message maps
// with chaining, alternate maps and notification reflection, CWindowImpl,
// CDialogImpl and CContainedWindow. A window object reaches its window
// procedure through a thunk (win32/atlthunk.h) that passes the object in
// place of the window handle.
#pragma once

#include <wtl/atlbase.h>
#include <wtl/atltypes.h>

#include <string>

// Reflected messages: a parent sends its child's notification back to the
// child with the number raised by OCM__BASE.
#define OCM__BASE (WM_USER + 0x1c00)
// WM_USER is 0x0400, so the base is 0x2000 and OCM_COMMAND is 0x2000 + 0x0111 = 0x2111. A child
// can thus tell its own notification, sent back by the parent, from a WM_COMMAND that one of its
// own children sends it.
#define OCM_COMMAND (OCM__BASE + WM_COMMAND)
#define OCM_CTLCOLORBTN (OCM__BASE + WM_CTLCOLORBTN)
#define OCM_CTLCOLOREDIT (OCM__BASE + WM_CTLCOLOREDIT)
#define OCM_CTLCOLORDLG (OCM__BASE + WM_CTLCOLORDLG)
#define OCM_CTLCOLORLISTBOX (OCM__BASE + WM_CTLCOLORLISTBOX)
#define OCM_CTLCOLORMSGBOX (OCM__BASE + WM_CTLCOLORMSGBOX)
#define OCM_CTLCOLORSCROLLBAR (OCM__BASE + WM_CTLCOLORSCROLLBAR)
#define OCM_CTLCOLORSTATIC (OCM__BASE + WM_CTLCOLORSTATIC)
#define OCM_DRAWITEM (OCM__BASE + WM_DRAWITEM)
#define OCM_MEASUREITEM (OCM__BASE + WM_MEASUREITEM)
#define OCM_DELETEITEM (OCM__BASE + WM_DELETEITEM)
#define OCM_VKEYTOITEM (OCM__BASE + WM_VKEYTOITEM)
#define OCM_CHARTOITEM (OCM__BASE + WM_CHARTOITEM)
#define OCM_COMPAREITEM (OCM__BASE + WM_COMPAREITEM)
#define OCM_HSCROLL (OCM__BASE + WM_HSCROLL)
#define OCM_VSCROLL (OCM__BASE + WM_VSCROLL)
#define OCM_PARENTNOTIFY (OCM__BASE + WM_PARENTNOTIFY)
#define OCM_NOTIFY (OCM__BASE + WM_NOTIFY)
// Upper end of the range that DefaultReflectionHandler turns back into plain messages. The
// system's own messages lie below WM_USER (0x0400), so base + 0x0400 covers them.
#define OCM__LAST (OCM__BASE + 0x0400)

// Set in `m_dwState` at WM_NCDESTROY and cleared when the outermost message of the window has
// returned, which is when the object is let go.
#define WINSTATE_DESTROYED 0x00000001

// Arguments that take either a rectangle or nothing, a menu or an id, a
// string or a resource id.
class _U_RECT {
 public:
  // Only the address is kept, so the rectangle must live until the call that takes it returns. A
  // null pointer makes the Create functions use `rcDefault`.
  _U_RECT(LPRECT lpRect) : m_lpRect(lpRect) {}
  _U_RECT(RECT& rc) : m_lpRect(&rc) {}
  LPRECT m_lpRect;
};
class _U_MENUorID {
 public:
  _U_MENUorID(HMENU hMenu) : m_hMenu(hMenu) {}
  // CreateWindowExW takes a child's control id in its menu parameter. The id is widened to pointer
  // size first, so that the cast to a handle doesn't change its value.
  _U_MENUorID(UINT nID) : m_hMenu(reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID))) {}
  HMENU m_hMenu;
};
class _U_STRINGorID {
 public:
  _U_STRINGorID(LPCWSTR lpString) : m_lpstr(lpString) {}
  // MAKEINTRESOURCEW keeps the low 16 bits, so ids above 65535 don't survive.
  _U_STRINGorID(UINT nID) : m_lpstr(MAKEINTRESOURCEW(nID)) {}
  LPCWSTR m_lpstr;
};

// The message as a handler sees it through GetCurrentMessage. The window procedures build it on
// their stack from their four arguments; time and cursor position stay zero and can't be relied
// on.
struct _ATL_MSG : public MSG {
  BOOL bHandled;
  _ATL_MSG(HWND w, UINT m, WPARAM wp, LPARAM lp) : MSG{w, m, wp, lp, 0, {0, 0}}, bHandled(TRUE) {}
};

// --- CWindow -----------------------------------------------------------------

// Creates a window of the module with a rectangle given as edges. The
// default rectangle's left edge is CW_USEDEFAULT (the most negative int),
// which asks for the default size too: its width is not computed, since
// right - left would overflow.
inline HWND AtlCreateWindow(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT* rect,
                            HWND parent, HMENU menuOrId, LPVOID param) {
  // Turns two edges into a length: 100 and 350 give 250. The subtraction runs in 64 bits, so edges
  // far apart don't overflow a signed int before the cast.
  auto extent = [](LONG from, LONG to) {
    return from == CW_USEDEFAULT ? CW_USEDEFAULT : static_cast<int>(static_cast<int64_t>(to) - from);
  };
  return ::CreateWindowExW(exStyle, className, windowName, style, rect->left, rect->top,
                           extent(rect->left, rect->right), extent(rect->top, rect->bottom), parent, menuOrId,
                           _Module.GetModuleInstance(), param);
}

// A thin wrapper around a handle that it doesn't own: there is no destructor, and copies refer to
// the same window. Most methods pass `m_hWnd` straight to the Win32 function of the same name, so
// their results and failures are those of that function.
class CWindow {
 public:
  static RECT rcDefault;
  HWND m_hWnd;

  CWindow(HWND hWnd = nullptr) : m_hWnd(hWnd) {}
  CWindow& operator=(HWND hWnd) {
    m_hWnd = hWnd;
    return *this;
  }
  operator HWND() const { return m_hWnd; }
  // Null means there is no existing window class to build on. CWindowImpl::Create asks its base
  // for this name, so a base that returns one, such as a wrapper for a system control, makes the
  // new class a superclass of it.
  static LPCWSTR GetWndClassName() { return nullptr; }

  void Attach(HWND hWnd) { m_hWnd = hWnd; }
  HWND Detach() {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    return h;
  }
  // The default id is `0U` because a plain 0 would convert equally well to a menu handle and to a
  // number, and the call would be ambiguous.
  HWND Create(LPCWSTR lpstrWndClass, HWND hWndParent, _U_RECT rect = nullptr, LPCWSTR szWindowName = nullptr,
              DWORD dwStyle = 0, DWORD dwExStyle = 0, _U_MENUorID MenuOrID = 0U, LPVOID lpCreateParam = nullptr) {
    m_hWnd = AtlCreateWindow(dwExStyle, lpstrWndClass, szWindowName, dwStyle, rect.m_lpRect ? rect.m_lpRect : &rcDefault,
                             hWndParent, MenuOrID.m_hMenu, lpCreateParam);
    return m_hWnd;
  }
  // The handle is cleared only on success; after a failure, for example a call from another
  // thread, the object still refers to the window.
  BOOL DestroyWindow() {
    if (!::DestroyWindow(m_hWnd)) return FALSE;
    m_hWnd = nullptr;
    return TRUE;
  }
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
  BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
  BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
  BOOL IsChild(HWND hWnd) const { return ::IsChild(m_hWnd, hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }

  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0) { return Modify(GWL_STYLE, dwRemove, dwAdd, nFlags); }
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0) { return Modify(GWL_EXSTYLE, dwRemove, dwAdd, nFlags); }
  LONG GetWindowLong(int nIndex) const { return ::GetWindowLongW(m_hWnd, nIndex); }
  LONG SetWindowLong(int nIndex, LONG dwNewLong) { return ::SetWindowLongW(m_hWnd, nIndex, dwNewLong); }
  LONG_PTR GetWindowLongPtr(int nIndex) const { return ::GetWindowLongPtrW(m_hWnd, nIndex); }
  LONG_PTR SetWindowLongPtr(int nIndex, LONG_PTR dwNewLong) { return ::SetWindowLongPtrW(m_hWnd, nIndex, dwNewLong); }

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
  }

  BOOL SetWindowText(LPCWSTR lpszString) { return ::SetWindowTextW(m_hWnd, lpszString); }
  int GetWindowText(LPWSTR lpszStringBuf, int nMaxCount) const { return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount); }
  // One extra character is asked for because the count passed to GetWindowTextW includes the
  // terminator: for a length of 5 the buffer holds 6. The second call's result is used for the
  // copy, since the reported length may be larger than the text really copied.
  int GetWindowText(std::wstring& text) const {
    int n = GetWindowTextLength();
    std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
    n = ::GetWindowTextW(m_hWnd, &buffer[0], n + 1);
    text.assign(buffer.c_str(), static_cast<size_t>(n));
    return n;
  }
  int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
  void SetFont(HFONT hFont, BOOL bRedraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), bRedraw); }
  HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
  HICON SetIcon(HICON hIcon, BOOL bBigIcon = TRUE) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon, reinterpret_cast<LPARAM>(hIcon)));
  }
  HICON GetIcon(BOOL bBigIcon = TRUE) const { return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBigIcon)); }
  HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
  BOOL SetMenu(HMENU hMenu) { return ::SetMenu(m_hWnd, hMenu); }
  BOOL DrawMenuBar() { return ::DrawMenuBar(m_hWnd); }

  BOOL GetWindowRect(LPRECT lpRect) const { return ::GetWindowRect(m_hWnd, lpRect); }
  BOOL GetClientRect(LPRECT lpRect) const { return ::GetClientRect(m_hWnd, lpRect); }
  BOOL ClientToScreen(LPPOINT lpPoint) const { return ::ClientToScreen(m_hWnd, lpPoint); }
  // A RECT is laid out as two POINTs, left/top and right/bottom, so `+ 1` on the point pointer
  // reaches the second corner. If that second conversion fails, the first corner has already been
  // changed.
  BOOL ClientToScreen(LPRECT lpRect) const {
    return ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect)) &&
           ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
  }
  BOOL ScreenToClient(LPPOINT lpPoint) const { return ::ScreenToClient(m_hWnd, lpPoint); }
  BOOL ScreenToClient(LPRECT lpRect) const {
    return ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect)) &&
           ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
  }
  int MapWindowPoints(HWND hWndTo, LPPOINT lpPoint, UINT nCount) const {
    return ::MapWindowPoints(m_hWnd, hWndTo, lpPoint, nCount);
  }
  // The count of 2 tells the system that the points are the corners of one rectangle.
  int MapWindowPoints(HWND hWndTo, LPRECT lpRect) const {
    return ::MapWindowPoints(m_hWnd, hWndTo, reinterpret_cast<LPPOINT>(lpRect), 2);
  }
  BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags);
  }
  // Win32 wants a position and a size, so the edges are converted: 10, 20, 110, 70 becomes
  // position 10, 20 and size 100 by 50. `lpRect` must not be null.
  BOOL SetWindowPos(HWND hWndInsertAfter, LPCRECT lpRect, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, hWndInsertAfter, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                          lpRect->bottom - lpRect->top, nFlags);
  }
  BOOL MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
    return ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
  }
  BOOL MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) {
    return ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                        lpRect->bottom - lpRect->top, bRepaint);
  }
  BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
  // Centres the window on `hWndCenter` (for a child its parent, else its
  // owner), kept within the work area (or the parent's client area).
  BOOL CenterWindow(HWND hWndCenter = nullptr) {
    DWORD style = GetStyle();
    // A top-level window may have no owner, in which case this stays null and the work area itself
    // is used as the centre below.
    if (!hWndCenter) hWndCenter = (style & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    RECT dlg, area, center;
    ::GetWindowRect(m_hWnd, &dlg);
    // The two branches use different coordinates: a top-level window is placed in screen
    // coordinates, a child in the client coordinates of its parent. `area`, `center` and the final
    // position must agree on them.
    if (!(style & WS_CHILD)) {
      if (hWndCenter) {
        DWORD cs = static_cast<DWORD>(::GetWindowLongW(hWndCenter, GWL_STYLE));
        // A hidden or minimized owner has no useful place on the screen, so it is dropped and the
        // window is centred on the work area instead.
        if (!(cs & WS_VISIBLE) || (cs & WS_MINIMIZE)) hWndCenter = nullptr;
      }
      // GetMonitorInfoW needs the size field filled in beforehand. The monitor is that of the
      // owner if there is a usable one, so the window appears on the same screen as its owner.
      MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
      ::GetMonitorInfoW(::MonitorFromWindow(hWndCenter ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
      area = mi.rcWork;
      if (hWndCenter) ::GetWindowRect(hWndCenter, &center);
      else center = area;
    } else {
      // `center` starts in the client coordinates of `hWndCenter` and is mapped to those of the
      // parent. If they are the same window the mapping changes nothing.
      HWND parent = ::GetParent(m_hWnd);
      ::GetClientRect(parent, &area);
      ::GetClientRect(hWndCenter, &center);
      ::MapWindowPoints(hWndCenter, parent, reinterpret_cast<POINT*>(&center), 2);
    }
    // For a centre window from 100 to 900 and a width of 300, x is 1000 / 2 - 150 = 350.
    int w = dlg.right - dlg.left, h = dlg.bottom - dlg.top;
    int x = (center.left + center.right) / 2 - w / 2;
    int y = (center.top + center.bottom) / 2 - h / 2;
    // The right limit is applied before the left one, and bottom before top, so a window larger
    // than the area keeps its top left corner in view. With an area of 0..800 and a width of 1000,
    // x becomes -200 and then 0.
    if (x + w > area.right) x = area.right - w;
    if (x < area.left) x = area.left;
    if (y + h > area.bottom) y = area.bottom - h;
    if (y < area.top) y = area.top;
    // The size of -1 by -1 is ignored because of SWP_NOSIZE; only the position changes.
    return ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  HWND GetParent() const { return ::GetParent(m_hWnd); }
  HWND SetParent(HWND hWndNewParent) { return ::SetParent(m_hWnd, hWndNewParent); }
  HWND GetWindow(UINT nCmd) const { return ::GetWindow(m_hWnd, nCmd); }
  // GetParent returns the owner for an owned popup, so this climbs through owners as well as
  // parents. GetTopLevelWindow follows parents only: for a control in an owned dialog it gives the
  // dialog, while this goes on to the dialog's owner.
  HWND GetTopLevelParent() const {
    HWND h = m_hWnd, p;
    while ((p = ::GetParent(h)) != nullptr) h = p;
    return h;
  }
  HWND GetTopLevelWindow() const { return ::GetAncestor(m_hWnd, GA_ROOT); }
  HWND GetDlgItem(int nID) const { return ::GetDlgItem(m_hWnd, nID); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  int SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongW(m_hWnd, GWL_ID, nID)); }
  BOOL SetDlgItemText(int nID, LPCWSTR lpszString) { return ::SetDlgItemTextW(m_hWnd, nID, lpszString); }
  UINT GetDlgItemText(int nID, LPWSTR lpStr, int nMaxCount) const { return ::GetDlgItemTextW(m_hWnd, nID, lpStr, nMaxCount); }
  // A result of 0 may be a real zero or a failed conversion; pass `lpTrans` to tell them apart.
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
  }
  BOOL SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { return ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
  BOOL CheckDlgButton(int nIDButton, UINT nCheck) { return ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
  UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
  BOOL CheckRadioButton(int nIDFirst, int nIDLast, int nIDCheck) {
    return ::CheckRadioButton(m_hWnd, nIDFirst, nIDLast, nIDCheck);
  }
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
  }
  HWND GetNextDlgTabItem(HWND hWndCtl, BOOL bPrevious = FALSE) const { return ::GetNextDlgTabItem(m_hWnd, hWndCtl, bPrevious); }
  HWND GetNextDlgGroupItem(HWND hWndCtl, BOOL bPrevious = FALSE) const {
    return ::GetNextDlgGroupItem(m_hWnd, hWndCtl, bPrevious);
  }
  // With lParam 0, wParam is a direction: 0 for the next control, nonzero for the previous one.
  // With lParam 1, as in GotoDlgCtrl, wParam is the handle of the control. Sending the message,
  // unlike a bare SetFocus, also lets the dialog update its default button.
  void NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
  void GotoDlgCtrl(HWND hWndCtrl) const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hWndCtrl), 1); }

  HWND SetFocus() { return ::SetFocus(m_hWnd); }
  static HWND GetFocus() { return ::GetFocus(); }
  HWND SetCapture() { return ::SetCapture(m_hWnd); }
  HWND SetActiveWindow() { return ::SetActiveWindow(m_hWnd); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }

  BOOL Invalidate(BOOL bErase = TRUE) { return ::InvalidateRect(m_hWnd, nullptr, bErase); }
  BOOL InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { return ::InvalidateRect(m_hWnd, lpRect, bErase); }
  BOOL ValidateRect(LPCRECT lpRect) { return ::ValidateRect(m_hWnd, lpRect); }
  // RDW_UPDATENOW in the defaults makes the window paint before the call returns, whereas
  // Invalidate only marks the area for a later WM_PAINT.
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hRgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, hRgnUpdate, flags);
  }
  void SetRedraw(BOOL bRedraw = TRUE) { SendMessage(WM_SETREDRAW, bRedraw); }
  // A context from here or from GetWindowDC must be handed back with ReleaseDC; one from
  // BeginPaint belongs to EndPaint instead.
  HDC GetDC() { return ::GetDC(m_hWnd); }
  HDC GetWindowDC() { return ::GetWindowDC(m_hWnd); }
  int ReleaseDC(HDC hDC) { return ::ReleaseDC(m_hWnd, hDC); }
  HDC BeginPaint(LPPAINTSTRUCT lpPaint) { return ::BeginPaint(m_hWnd, lpPaint); }
  void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }

  // Without a callback the ticks arrive as WM_TIMER with the id in wParam. Using an id that is
  // already running on this window replaces that timer.
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
  }
  BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
  int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
  BOOL SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
    return ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
  }
  int SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
    return ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
  }
  BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo) const { return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo); }
  BOOL ShowScrollBar(UINT nBar, BOOL bShow = TRUE) { return ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }
  DWORD GetWindowThreadID() const { return ::GetWindowThreadProcessId(m_hWnd, nullptr); }

 private:
  // Shared by ModifyStyle and ModifyStyleEx, with `index` choosing the style word. Bits are
  // removed before others are added, so a bit named in both ends up set. FALSE means that the
  // style already had the wanted value, and then `nFlags` has no effect either.
  BOOL Modify(int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = static_cast<DWORD>(::GetWindowLongW(m_hWnd, index));
    DWORD changed = (style & ~dwRemove) | dwAdd;
    if (style == changed) return FALSE;
    ::SetWindowLongW(m_hWnd, index, static_cast<LONG>(changed));
    // The window keeps its old frame until SetWindowPos is told otherwise, so a change of border
    // or caption needs SWP_FRAMECHANGED in `nFlags`. The zero position and size are ignored
    // because of the fixed flags.
    if (nFlags)
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
  }
};

inline RECT CWindow::rcDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

// --- Traits and classes --------------------------------------------------------

template <DWORD t_dwStyle = 0, DWORD t_dwExStyle = 0>
class CWinTraits {
 public:
  // A nonzero style replaces the default rather than adding to it.
  // CControlWinTraits::GetWndStyle(WS_BORDER) is WS_BORDER alone, without WS_CHILD or WS_VISIBLE,
  // so a caller that passes a style must pass all of it.
  static DWORD GetWndStyle(DWORD dwStyle) { return dwStyle == 0 ? t_dwStyle : dwStyle; }
  static DWORD GetWndExStyle(DWORD dwExStyle) { return dwExStyle == 0 ? t_dwExStyle : dwExStyle; }
};
template <DWORD t_dwStyle = 0, DWORD t_dwExStyle = 0, class TWinTraits = CWinTraits<0, 0>>
class CWinTraitsOR {
 public:
  // This class's own bits are added in every case, but the inherited defaults only count when
  // `dwStyle` is 0. Over CControlWinTraits with t_dwStyle WS_TABSTOP, 0 gives WS_TABSTOP plus the
  // control defaults, while WS_BORDER gives just WS_BORDER | WS_TABSTOP.
  static DWORD GetWndStyle(DWORD dwStyle) { return dwStyle | t_dwStyle | TWinTraits::GetWndStyle(dwStyle); }
  static DWORD GetWndExStyle(DWORD dwExStyle) {
    return dwExStyle | t_dwExStyle | TWinTraits::GetWndExStyle(dwExStyle);
  }
};
typedef CWinTraits<0, 0> CNullTraits;
typedef CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0> CControlWinTraits;
typedef CWinTraits<WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE>
    CFrameWinTraits;

// A window class registered on first use; `m_lpszOrigName` set makes it a
// superclass of that class.
struct CWndClassInfo {
  WNDCLASSEXW m_wc;
  LPCWSTR m_lpszOrigName;
  // The window procedure of the original class, kept for handing to each object of a superclass;
  // it stays null for an ordinary class.
  WNDPROC pWndProc;
  LPCWSTR m_lpszCursorID;
  BOOL m_bSystemCursor;
  ATOM m_atom;
  // Holds the generated class name. `m_wc.lpszClassName` points into this array, so the structure
  // must stay where it is; the macros below make it a static.
  WCHAR m_szAutoName[40];

  // The atom doubles as the mark that registration is done. When it fails, the atom stays 0 and
  // the next call tries again.
  ATOM Register(WNDPROC* pProc) {
    if (m_atom == 0) {
      HINSTANCE instance = _Module.GetModuleInstance();
      if (m_lpszOrigName) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // System-wide classes are searched first, then those of this module. If neither has the
        // name, 0 is returned and `m_wc` is left as it was.
        if (!::GetClassInfoExW(nullptr, m_lpszOrigName, &wc) && !::GetClassInfoExW(instance, m_lpszOrigName, &wc))
          return 0;
        // The assignment of `wc` overwrites the whole structure, so the new class's name and
        // procedure are saved before it and put back after. Without that, messages would go to the
        // original procedure and never reach the object.
        LPCWSTR name = m_wc.lpszClassName;
        WNDPROC proc = m_wc.lpfnWndProc;
        m_wc = wc;
        pWndProc = wc.lpfnWndProc;
        m_wc.lpszClassName = name;
        m_wc.lpfnWndProc = proc;
      } else if (m_lpszCursorID) {
        // System cursors are loaded with a null instance, others from the module. A superclass
        // skips this, as it has copied the cursor of the original class.
        m_wc.hCursor = ::LoadCursorW(m_bSystemCursor ? nullptr : instance, m_lpszCursorID);
      }
      m_wc.cbSize = sizeof(WNDCLASSEXW);
      m_wc.hInstance = instance;
      // The copied style may mark the class as global to the process; the new one is to be private
      // to this module.
      m_wc.style &= ~CS_GLOBALCLASS;
      if (!m_wc.lpszClassName) {
        // The address of this structure makes the name unique among the classes alive in the
        // process. The 40 characters leave ample room for the prefix and a 64-bit pointer.
        std::swprintf(m_szAutoName, 40, L"ATL:%p", static_cast<void*>(this));
        m_wc.lpszClassName = m_szAutoName;
      }
      m_atom = ::RegisterClassExW(&m_wc);
      if (!m_atom) {
        // Registration also fails when the name is already taken in this module. In that case the
        // existing class is used, with the nonzero result of GetClassInfoExW serving as the atom;
        // 0 still means failure.
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof existing;
        m_atom = static_cast<ATOM>(::GetClassInfoExW(instance, m_wc.lpszClassName, &existing));
      }
    }
    // This runs on every call, not just the first: each new object needs the original procedure,
    // even when an earlier object has registered the class. For an ordinary class `*pProc` is left
    // alone.
    if (m_lpszOrigName && pProc) *pProc = pWndProc;
    return m_atom;
  }
};

// The static lives inside the function, so each class that uses the macro has its own registration
// data. StartWindowProc is looked up in the using class, and a null name makes Register generate
// one.
#define DECLARE_WND_CLASS(WndClassName)                                                                         \
  static CWndClassInfo& GetWndClassInfo() {                                                                     \
    static CWndClassInfo wc = {{sizeof(WNDCLASSEXW), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, StartWindowProc, 0, \
                                0, nullptr, nullptr, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),     \
                                nullptr, WndClassName, nullptr},                                               \
                               nullptr, nullptr, IDC_ARROW, TRUE, 0, L""};                                     \
    return wc;                                                                                                  \
  }

// Windows expects a system colour as its index plus one in place of a brush, and the macro adds
// the one. Passing -1 therefore gives a null brush, and the background is not erased by default.
#define DECLARE_WND_CLASS_EX(WndClassName, style, bkgnd)                                                      \
  static CWndClassInfo& GetWndClassInfo() {                                                                   \
    static CWndClassInfo wc = {{sizeof(WNDCLASSEXW), static_cast<UINT>(style), StartWindowProc, 0, 0, nullptr, \
                                nullptr, nullptr, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(bkgnd) + 1), \
                                nullptr, WndClassName, nullptr},                                             \
                               nullptr, nullptr, IDC_ARROW, TRUE, 0, L""};                                   \
    return wc;                                                                                                \
  }

// The zero style and null brush are placeholders: Register replaces everything but the name and
// the procedure with the values of the original class.
#define DECLARE_WND_SUPERCLASS(WndClassName, OrigWndClassName)                                              \
  static CWndClassInfo& GetWndClassInfo() {                                                                 \
    static CWndClassInfo wc = {{sizeof(WNDCLASSEXW), 0, StartWindowProc, 0, 0, nullptr, nullptr, nullptr,   \
                                nullptr, nullptr, WndClassName, nullptr},                                   \
                               OrigWndClassName, nullptr, nullptr, TRUE, 0, L""};                           \
    return wc;                                                                                              \
  }

// --- Message maps ----------------------------------------------------------------

class CMessageMap {
 public:
  // TRUE means the message is dealt with and `lResult` is the answer; FALSE asks the caller to do
  // the default handling. It is virtual so that a contained window can reach its owner's map
  // through a plain CMessageMap pointer.
  virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID) = 0;
};

// The call of a handler of each kind; a handler that clears bHandled lets
// the map go on.
#define MRVT_ATL_CALL_MESSAGE(func)                   \
  bHandled = TRUE;                                    \
  lResult = func(uMsg, wParam, lParam, bHandled);     \
  if (bHandled) return TRUE
// The notification code is in the high word of wParam and the id in the low word. The control
// handle is null if the command came from a menu or an accelerator.
#define MRVT_ATL_CALL_COMMAND(func)                                                          \
  bHandled = TRUE;                                                                           \
  lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled);  \
  if (bHandled) return TRUE
#define MRVT_ATL_CALL_NOTIFY(func)                                                           \
  bHandled = TRUE;                                                                           \
  lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);     \
  if (bHandled) return TRUE

// Opens a function and a switch that only END_MSG_MAP closes; the entries between them are plain
// statements, run from top to bottom. Map 0 is the window's own. The `public:` stays in force for
// members declared after the map.
#define BEGIN_MSG_MAP(theClass)                                                                                 \
 public:                                                                                                        \
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,               \
                            DWORD dwMsgMapID = 0) {                                                             \
    BOOL bHandled = TRUE;                                                                                       \
    (void)hWnd;                                                                                                 \
    (void)uMsg;                                                                                                 \
    (void)wParam;                                                                                               \
    (void)lParam;                                                                                               \
    (void)lResult;                                                                                              \
    (void)bHandled;                                                                                             \
    switch (dwMsgMapID) {                                                                                       \
      case 0:

// The `break` ends the map above, so a message that nobody handled there doesn't fall through into
// this one. Ids must be distinct constants other than 0.
#define ALT_MSG_MAP(msgMapID) \
  break;                      \
  case msgMapID:

// A handler that clears `bHandled` lets later entries see the message, so two entries for the same
// message can both run. The order of entries therefore matters.
#define MESSAGE_HANDLER(msg, func)                         \
  if (uMsg == (msg)) {                                     \
    MRVT_ATL_CALL_MESSAGE(func); \
  }

#define MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func)     \
  if (uMsg >= (msgFirst) && uMsg <= (msgLast)) {           \
    MRVT_ATL_CALL_MESSAGE(func); \
  }

// Menu commands carry code 0, which is also the value of BN_CLICKED, so an entry for a button
// click also catches a menu item with the same id.
#define COMMAND_HANDLER(id, code, func)                                                            \
  if (uMsg == WM_COMMAND && (id) == LOWORD(wParam) && (code) == HIWORD(wParam)) {                  \
    MRVT_ATL_CALL_COMMAND(func); \
  }

// Takes each notification code of the control: for an edit box that means EN_CHANGE as well as
// EN_SETFOCUS. Use COMMAND_HANDLER where only one of them is meant.
#define COMMAND_ID_HANDLER(id, func)                                                               \
  if (uMsg == WM_COMMAND && (id) == LOWORD(wParam)) {                                              \
    MRVT_ATL_CALL_COMMAND(func); \
  }

#define COMMAND_CODE_HANDLER(code, func)                                                           \
  if (uMsg == WM_COMMAND && (code) == HIWORD(wParam)) {                                            \
    MRVT_ATL_CALL_COMMAND(func); \
  }

#define COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                               \
  if (uMsg == WM_COMMAND && LOWORD(wParam) >= (idFirst) && LOWORD(wParam) <= (idLast)) {           \
    MRVT_ATL_CALL_COMMAND(func); \
  }

// lParam is a pointer only for WM_NOTIFY, so the message test has to come first; `&&` stops before
// the pointer is read for other messages.
#define NOTIFY_HANDLER(id, cd, func)                                                                        \
  if (uMsg == WM_NOTIFY && (id) == reinterpret_cast<LPNMHDR>(lParam)->idFrom &&                             \
      (cd) == reinterpret_cast<LPNMHDR>(lParam)->code) {                                                    \
    MRVT_ATL_CALL_NOTIFY(func); \
  }

#define NOTIFY_ID_HANDLER(id, func)                                                                         \
  if (uMsg == WM_NOTIFY && (id) == reinterpret_cast<LPNMHDR>(lParam)->idFrom) {                             \
    MRVT_ATL_CALL_NOTIFY(func); \
  }

#define NOTIFY_CODE_HANDLER(cd, func)                                                                       \
  if (uMsg == WM_NOTIFY && (cd) == reinterpret_cast<LPNMHDR>(lParam)->code) {                               \
    MRVT_ATL_CALL_NOTIFY(func); \
  }

// Both ends of the range belong to it, as in the other range entries.
#define NOTIFY_RANGE_HANDLER(idFirst, idLast, func)                                                         \
  if (uMsg == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->idFrom >= (idFirst) &&                        \
      reinterpret_cast<LPNMHDR>(lParam)->idFrom <= (idLast)) {                                              \
    MRVT_ATL_CALL_NOTIFY(func); \
  }

// The qualified name calls that class's map directly. A virtual call would come back to the map of
// the derived class and recurse without end. With no id given, map 0 of the chained class is used.
#define CHAIN_MSG_MAP(theChainClass)                                                      \
  {                                                                                       \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult)) return TRUE; \
  }

// The member's map receives this window's handle, not a handle of its own, so its handlers should
// use `hWnd` or the arguments unless the member has been told about the window.
#define CHAIN_MSG_MAP_MEMBER(theChainMember)                                                      \
  {                                                                                               \
    if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult)) return TRUE;  \
  }

#define CHAIN_MSG_MAP_ALT(theChainClass, msgMapID)                                                       \
  {                                                                                                      \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID)) return TRUE; \
  }

#define CHAIN_MSG_MAP_ALT_MEMBER(theChainMember, msgMapID)                                                     \
  {                                                                                                            \
    if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID)) return TRUE;     \
  }

// Once a child has been found, the message counts as handled, whatever the child did with it. The
// parent's own handlers for the same notification must therefore come before this entry.
#define REFLECT_NOTIFICATIONS()                                    \
  {                                                                \
    bHandled = TRUE;                                               \
    lResult = this->ReflectNotifications(uMsg, wParam, lParam, bHandled); \
    if (bHandled) return TRUE;                                     \
  }

// Belongs at the end of a child's map: it takes each message in the reflected range, so reflected
// handlers placed after it would not run.
#define DEFAULT_REFLECTION_HANDLER()                                                   \
  if (this->DefaultReflectionHandler(hWnd, uMsg, wParam, lParam, lResult)) return TRUE;

// Reflection keeps wParam and lParam as they were, so the same unpacking works as for a plain
// WM_COMMAND.
#define REFLECTED_COMMAND_HANDLER(id, code, func)                                                  \
  if (uMsg == OCM_COMMAND && (id) == LOWORD(wParam) && (code) == HIWORD(wParam)) {                 \
    MRVT_ATL_CALL_COMMAND(func); \
  }

#define REFLECTED_COMMAND_CODE_HANDLER(code, func)                                                 \
  if (uMsg == OCM_COMMAND && (code) == HIWORD(wParam)) {                                           \
    MRVT_ATL_CALL_COMMAND(func); \
  }

#define REFLECTED_NOTIFY_CODE_HANDLER(cd, func)                                                             \
  if (uMsg == OCM_NOTIFY && (cd) == reinterpret_cast<LPNMHDR>(lParam)->code) {                              \
    MRVT_ATL_CALL_NOTIFY(func); \
  }

// An unknown map id ends up at `default`, and so, like an unhandled message, returns FALSE and
// gets the default handling.
#define END_MSG_MAP() \
  break;              \
  default:            \
    break;            \
    }                 \
    return FALSE;     \
    }

// --- Window implementations ------------------------------------------------------------

// The thunk that hands a window's messages to its object.
class CWndProcThunk {
 public:
  // The record through which _Module finds the object when the first message arrives. It is part
  // of the object, so the object must stay in place while the record is registered.
  _AtlCreateWndData cd{};
  CWndProcThunk() = default;
  // Two copies would free the same thunk twice.
  CWndProcThunk(const CWndProcThunk&) = delete;
  CWndProcThunk& operator=(const CWndProcThunk&) = delete;
  // Frees the code that a window may still have as its procedure. The window must be destroyed or
  // unsubclassed before its object goes away.
  ~CWndProcThunk() {
    if (m_pThunk) AtlThunk_FreeData(m_pThunk);
  }
  // The thunk is allocated once and then set up afresh, so an object can be attached to one window
  // after another. FALSE means that the allocation failed.
  BOOL Init(WNDPROC proc, void* pThis) {
    if (!m_pThunk) m_pThunk = AtlThunk_AllocateData();
    if (!m_pThunk) return FALSE;
    AtlThunk_InitData(m_pThunk, reinterpret_cast<PVOID>(proc), reinterpret_cast<SIZE_T>(pThis));
    return TRUE;
  }
  // Valid only after Init has succeeded, since before that there is no thunk to convert.
  WNDPROC GetWNDPROC() const { return AtlThunk_DataToCode(m_pThunk); }

 private:
  PVOID m_pThunk = nullptr;
};

template <class TBase = CWindow>
class CWindowImplRoot : public TBase, public CMessageMap {
 public:
  CWndProcThunk m_thunk;
  // Points into the stack frame of the running window procedure and is null between messages. It
  // must not be kept beyond the handler; nested messages save and restore it.
  const _ATL_MSG* m_pCurrentMsg = nullptr;
  DWORD m_dwState = 0;

  CWindowImplRoot() = default;
  virtual ~CWindowImplRoot() {}

  const _ATL_MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

  // Sends a child's notification back to the child, as OCM__BASE + message.
  LRESULT ReflectNotifications(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    HWND hWndChild = nullptr;
    switch (uMsg) {
      case WM_COMMAND:
        // Menu and accelerator commands have no control handle, so there is no child to send them
        // to.
        if (lParam) hWndChild = reinterpret_cast<HWND>(lParam);
        break;
      case WM_NOTIFY:
        hWndChild = reinterpret_cast<LPNMHDR>(lParam)->hwndFrom;
        break;
      case WM_PARENTNOTIFY:
        // Only for creation and destruction is lParam the child's handle. For other events it is
        // not a handle, so the child is looked up by the id in the high word.
        if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY) hWndChild = reinterpret_cast<HWND>(lParam);
        else hWndChild = ::GetDlgItem(this->m_hWnd, HIWORD(wParam));
        break;
      case WM_DRAWITEM:
        // wParam is 0 when the item belongs to a menu, and then `hwndItem` is not a window.
        if (wParam) hWndChild = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
        break;
      case WM_MEASUREITEM:
        if (wParam) hWndChild = ::GetDlgItem(this->m_hWnd, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlID);
        break;
      case WM_COMPAREITEM:
      case WM_DELETEITEM:
        if (wParam) hWndChild = ::GetDlgItem(this->m_hWnd, static_cast<int>(wParam));
        break;
      case WM_VKEYTOITEM:
      case WM_CHARTOITEM:
      case WM_HSCROLL:
      case WM_VSCROLL:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC:
        // These messages bring the control's handle in lParam. For the window's own scroll bars,
        // made by WS_HSCROLL or WS_VSCROLL, it is null and nothing is reflected.
        hWndChild = reinterpret_cast<HWND>(lParam);
        break;
      default:
        break;
    }
    // Clearing `bHandled` lets the entries after REFLECT_NOTIFICATIONS and the default handling
    // have the message.
    if (!hWndChild) {
      bHandled = FALSE;
      return 1;
    }
    // The child's answer becomes the parent's. For WM_CTLCOLOREDIT, for example, a brush returned
    // by the edit control's own handler is what the system paints with.
    return ::SendMessageW(hWndChild, OCM__BASE + uMsg, wParam, lParam);
  }

  // A reflected message nobody handled gets the default handling of the
  // original message.
  BOOL DefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    // 0x2111 lies in the range and becomes 0x2111 - 0x2000 = 0x0111, WM_COMMAND again. The default
    // answer matters for messages such as WM_CTLCOLOREDIT, where a plain 0 would give no brush.
    if (uMsg >= OCM__BASE && uMsg <= OCM__LAST) {
      lResult = ::DefWindowProcW(hWnd, uMsg - OCM__BASE, wParam, lParam);
      return TRUE;
    }
    return FALSE;
  }
};

template <class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImplBaseT : public CWindowImplRoot<TBase> {
 public:
  // Where unhandled messages go. The default value also serves as a mark that no earlier procedure
  // has to be put back when the window dies.
  WNDPROC m_pfnSuperWindowProc = ::DefWindowProcW;

  static DWORD GetWndStyle(DWORD dwStyle) { return TWinTraits::GetWndStyle(dwStyle); }
  static DWORD GetWndExStyle(DWORD dwExStyle) { return TWinTraits::GetWndExStyle(dwExStyle); }

  // Asked for when the thunk is set up. A replacement receives the object's address in its `hWnd`
  // argument, as WindowProc does.
  virtual WNDPROC GetWindowProc() { return WindowProc; }
  // Called when no message of the window is running any more and `m_hWnd` is already null; the
  // argument is the old handle. WindowProc doesn't touch the object afterwards, so an override may
  // delete it.
  virtual void OnFinalMessage(HWND) {}

  // Procedure of the registered class, which serves only until the object is found. The first
  // message arrives inside CreateWindowExW; this stores the handle, puts the thunk in place of
  // itself and passes that same message on, so that the object misses none.
  static LRESULT CALLBACK StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pThis = static_cast<CWindowImplBaseT*>(_Module.ExtractCreateWndData());
    // A window of this class made outside Create (by a dialog template)
    // stays a plain window until SubclassWindow attaches its object.
    if (!pThis) return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    pThis->m_hWnd = hWnd;
    if (!pThis->m_thunk.Init(pThis->GetWindowProc(), pThis)) return 0;
    WNDPROC proc = pThis->m_thunk.GetWNDPROC();
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    return proc(hWnd, uMsg, wParam, lParam);
  }

  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pThis = reinterpret_cast<CWindowImplBaseT*>(hWnd);  // the thunk passes the object
    _ATL_MSG msg(pThis->m_hWnd, uMsg, wParam, lParam);
    // A handler can send messages to its own window and so enter this function again. The previous
    // message is restored on the way out, and a null `pOldMsg` marks the outermost call.
    const _ATL_MSG* pOldMsg = pThis->m_pCurrentMsg;
    pThis->m_pCurrentMsg = &msg;
    LRESULT lRes = 0;
    BOOL bRet = pThis->ProcessWindowMessage(pThis->m_hWnd, uMsg, wParam, lParam, lRes, 0);
    pThis->m_pCurrentMsg = pOldMsg;
    if (!bRet && uMsg != WM_NCDESTROY) lRes = pThis->DefWindowProc(uMsg, wParam, lParam);
    if (uMsg == WM_NCDESTROY) {
      // The procedure is noted before the default handling and compared after it. The earlier
      // procedure is put back only if nobody changed it meanwhile, so that later messages no
      // longer reach the object.
      LONG_PTR current = ::GetWindowLongPtrW(pThis->m_hWnd, GWLP_WNDPROC);
      if (!bRet) lRes = pThis->DefWindowProc(uMsg, wParam, lParam);
      if (pThis->m_pfnSuperWindowProc != ::DefWindowProcW && ::IsWindow(pThis->m_hWnd) &&
          ::GetWindowLongPtrW(pThis->m_hWnd, GWLP_WNDPROC) == current)
        ::SetWindowLongPtrW(pThis->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pThis->m_pfnSuperWindowProc));
      pThis->m_dwState |= WINSTATE_DESTROYED;
    }
    // If a WM_CLOSE handler destroys the window, WM_NCDESTROY arrives while WM_CLOSE is still
    // running. `pOldMsg` is then set, so only the flag is raised; OnFinalMessage runs when the
    // WM_CLOSE call gets here. Calling it earlier could delete the object under the outer call.
    if ((pThis->m_dwState & WINSTATE_DESTROYED) && !pOldMsg) {
      // Handle and state are reset before the callback, because the object may be gone after it.
      // If it remains, it is ready for another Create.
      HWND hWndThis = pThis->m_hWnd;
      pThis->m_hWnd = nullptr;
      pThis->m_dwState &= ~WINSTATE_DESTROYED;
      pThis->OnFinalMessage(hWndThis);
    }
    return lRes;
  }

  HWND Create(HWND hWndParent, _U_RECT rect, LPCWSTR szWindowName, DWORD dwStyle, DWORD dwExStyle,
              _U_MENUorID MenuOrID, ATOM atom, LPVOID lpCreateParam = nullptr) {
    if (atom == 0) return nullptr;
    // Must come before the window is created, as StartWindowProc runs inside that call and asks
    // for the object. The same pointer type must go in as is cast back there, because a void
    // pointer carries no type.
    _Module.AddCreateWndData(&this->m_thunk.cd, this);
    HWND hWnd = AtlCreateWindow(dwExStyle, MAKEINTATOM(atom), szWindowName, dwStyle,
                                rect.m_lpRect ? rect.m_lpRect : &TBase::rcDefault, hWndParent, MenuOrID.m_hMenu,
                                lpCreateParam);
    // A record left behind would be handed to a later window, which would then be tied to the
    // wrong object.
    if (!hWnd) _Module.RemoveCreateWndData(&this->m_thunk.cd);
    return hWnd;
  }

  BOOL SubclassWindow(HWND hWnd) {
    // An object serves one window at a time, so one that is already attached is refused.
    if (this->m_hWnd || !::IsWindow(hWnd)) return FALSE;
    // The thunk must be complete before it is installed, since the window may get messages through
    // it from then on.
    if (!this->m_thunk.Init(GetWindowProc(), this)) return FALSE;
    WNDPROC proc = this->m_thunk.GetWNDPROC();
    auto old = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    // The object is still unattached here, so a failed call can simply be repeated.
    if (!old) return FALSE;
    m_pfnSuperWindowProc = old;
    this->m_hWnd = hWnd;
    return TRUE;
  }

  HWND UnsubclassWindow(BOOL bForce = FALSE) {
    WNDPROC ours = this->m_thunk.GetWNDPROC();
    auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(this->m_hWnd, GWLP_WNDPROC));
    // If another subclass was installed on top of ours, restoring our predecessor would cut it off
    // as well. That is refused with null unless `bForce` is set.
    if (!bForce && current != ours) return nullptr;
    ::SetWindowLongPtrW(this->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
    m_pfnSuperWindowProc = ::DefWindowProcW;
    HWND h = this->m_hWnd;
    this->m_hWnd = nullptr;
    return h;
  }

  // Gives the message being handled to the earlier procedure with its original arguments. A
  // handler can call this first and then add to the result; outside a message it returns 0.
  LRESULT DefWindowProc() {
    const _ATL_MSG* msg = this->m_pCurrentMsg;
    return msg ? DefWindowProc(msg->message, msg->wParam, msg->lParam) : 0;
  }
  LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // CallWindowProcW is required here: the value that SetWindowLongPtrW returned may be a special
    // handle rather than the address of a function.
    return ::CallWindowProcW(m_pfnSuperWindowProc, this->m_hWnd, uMsg, wParam, lParam);
  }
};

template <class T, class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImpl : public CWindowImplBaseT<TBase, TWinTraits> {
 public:
  using CWindowImplBaseT<TBase, TWinTraits>::StartWindowProc;
  // The base depends on template parameters, so the `using` above is needed for the macro to find
  // StartWindowProc. A derived class replaces this registration by using one of the macros itself.
  DECLARE_WND_CLASS(nullptr)

  HWND Create(HWND hWndParent, _U_RECT rect = nullptr, LPCWSTR szWindowName = nullptr, DWORD dwStyle = 0,
              DWORD dwExStyle = 0, _U_MENUorID MenuOrID = 0U, LPVOID lpCreateParam = nullptr) {
    // A base that names a window class turns the new class into a superclass, unless the macro has
    // already named one. For plain CWindow the name is null and nothing changes.
    if (!T::GetWndClassInfo().m_lpszOrigName) T::GetWndClassInfo().m_lpszOrigName = TBase::GetWndClassName();
    ATOM atom = T::GetWndClassInfo().Register(&this->m_pfnSuperWindowProc);
    // Calling through `T` lets the derived class hide these functions and decide on its styles
    // without a virtual call.
    dwStyle = T::GetWndStyle(dwStyle);
    dwExStyle = T::GetWndExStyle(dwExStyle);
    return CWindowImplBaseT<TBase, TWinTraits>::Create(hWndParent, rect, szWindowName, dwStyle, dwExStyle,
                                                        MenuOrID, atom, lpCreateParam);
  }
};

// --- Dialogs ------------------------------------------------------------------------

template <class TBase = CWindow>
class CDialogImplBaseT : public CWindowImplRoot<TBase> {
 public:
  virtual DLGPROC GetDialogProc() { return DialogProc; }
  virtual void OnFinalMessage(HWND) {}

  // The dialog's counterpart of StartWindowProc. It replaces DWLP_DLGPROC, not the window
  // procedure, because the system's dialog procedure must stay in charge and call ours.
  static INT_PTR CALLBACK StartDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pThis = static_cast<CDialogImplBaseT*>(_Module.ExtractCreateWndData());
    if (!pThis) return FALSE;
    pThis->m_hWnd = hWnd;
    if (!pThis->m_thunk.Init(reinterpret_cast<WNDPROC>(pThis->GetDialogProc()), pThis)) return FALSE;
    auto proc = reinterpret_cast<DLGPROC>(pThis->m_thunk.GetWNDPROC());
    ::SetWindowLongPtrW(hWnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    return proc(hWnd, uMsg, wParam, lParam);
  }

  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pThis = reinterpret_cast<CDialogImplBaseT*>(hWnd);  // the thunk passes the object
    _ATL_MSG msg(pThis->m_hWnd, uMsg, wParam, lParam);
    const _ATL_MSG* pOldMsg = pThis->m_pCurrentMsg;
    pThis->m_pCurrentMsg = &msg;
    LRESULT lRes = 0;
    BOOL bRet = pThis->ProcessWindowMessage(pThis->m_hWnd, uMsg, wParam, lParam, lRes, 0);
    pThis->m_pCurrentMsg = pOldMsg;
    // A dialog procedure returns whether it handled the message, and the real answer goes to
    // DWLP_MSGRESULT. The messages listed are exceptions whose value is returned directly: a
    // WM_INITDIALOG handler that returns 0 thus keeps the focus it has set.
    if (bRet) {
      switch (uMsg) {
        case WM_COMPAREITEM: case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_INITDIALOG: case WM_QUERYDRAGICON:
        case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
          bRet = static_cast<BOOL>(lRes);
          break;
        default:
          // After destruction the handle is no longer valid, so no result is stored.
          if (!(pThis->m_dwState & WINSTATE_DESTROYED)) ::SetWindowLongPtrW(pThis->m_hWnd, DWLP_MSGRESULT, lRes);
          break;
      }
    }
    if (uMsg == WM_NCDESTROY) pThis->m_dwState |= WINSTATE_DESTROYED;
    // As in WindowProc, the object is let go only by the outermost call.
    if ((pThis->m_dwState & WINSTATE_DESTROYED) && !pOldMsg) {
      HWND hWndThis = pThis->m_hWnd;
      pThis->m_hWnd = nullptr;
      pThis->m_dwState &= ~WINSTATE_DESTROYED;
      pThis->OnFinalMessage(hWndThis);
    }
    return bRet;
  }

  BOOL MapDialogRect(LPRECT lpRect) { return ::MapDialogRect(this->m_hWnd, lpRect); }
  // Dialogs have no procedure underneath: DefDlgProc does the default.
  LRESULT DefWindowProc() { return 0; }
};

// `T` is the derived class and must have a member IDD, the id of its dialog template.
template <class T, class TBase = CWindow>
class CDialogImpl : public CDialogImplBaseT<TBase> {
 public:
  BOOL m_bModal = FALSE;

  // Returns only after the dialog has ended, with the value given to EndDialog. The cast to the
  // base class matters: StartDialogProc turns the void pointer back into exactly that type.
  INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow(), LPARAM dwInitParam = 0) {
    _Module.AddCreateWndData(&this->m_thunk.cd, static_cast<CDialogImplBaseT<TBase>*>(this));
    m_bModal = TRUE;
    INT_PTR result = ::DialogBoxParamW(_Module.GetResourceInstance(), MAKEINTRESOURCEW(static_cast<T*>(this)->IDD),
                                       hWndParent, T::StartDialogProc, dwInitParam);
    // -1 is how DialogBoxParamW reports failure, so a dialog should not use it as its own result.
    if (result == -1) _Module.RemoveCreateWndData(&this->m_thunk.cd);
    return result;
  }
  // For dialogs opened with DoModal. The dialog is only marked here and goes away after its
  // procedure has returned, so the handler can finish its work.
  BOOL EndDialog(INT_PTR nRetCode) { return ::EndDialog(this->m_hWnd, nRetCode); }
  // Returns at once, leaving the dialog open. The caller's message loop has to serve it, with
  // IsDialogMessage for keyboard navigation, and it is closed with DestroyWindow.
  HWND Create(HWND hWndParent, LPARAM dwInitParam = 0) {
    _Module.AddCreateWndData(&this->m_thunk.cd, static_cast<CDialogImplBaseT<TBase>*>(this));
    m_bModal = FALSE;
    HWND hWnd = ::CreateDialogParamW(_Module.GetResourceInstance(), MAKEINTRESOURCEW(static_cast<T*>(this)->IDD),
                                     hWndParent, T::StartDialogProc, dwInitParam);
    if (!hWnd) _Module.RemoveCreateWndData(&this->m_thunk.cd);
    return hWnd;
  }
  // Accepts a rectangle so that calls written for ordinary windows compile; it is ignored, and the
  // template decides the position.
  HWND Create(HWND hWndParent, RECT&, LPARAM dwInitParam = 0) { return Create(hWndParent, dwInitParam); }
  // Hides the version in CWindow, which writes to `m_hWnd` after the window is gone. Here
  // DialogProc clears the handle, and OnFinalMessage may already have deleted the object when this
  // call returns.
  BOOL DestroyWindow() { return ::DestroyWindow(this->m_hWnd); }
};

// --- Contained windows -------------------------------------------------------------------

// A window whose messages go to an alternate message map of another object.
template <class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CContainedWindowT : public TBase {
 public:
  CWndProcThunk m_thunk;
  LPCWSTR m_lpszClassName;
  WNDPROC m_pfnSuperWindowProc = ::DefWindowProcW;
  // Not owned. It must outlive the attached window, since each of the window's messages goes
  // through it.
  CMessageMap* m_pObject;
  DWORD m_dwMsgMapID;
  const _ATL_MSG* m_pCurrentMsg = nullptr;

  // Only the pointer to the class name is kept, so the string must remain valid until Create has
  // used it.
  CContainedWindowT(LPCWSTR lpszClassName, CMessageMap* pObject, DWORD dwMsgMapID = 0)
      : m_lpszClassName(lpszClassName), m_pObject(pObject), m_dwMsgMapID(dwMsgMapID) {}
  explicit CContainedWindowT(CMessageMap* pObject, DWORD dwMsgMapID = 0)
      : m_lpszClassName(TBase::GetWndClassName()), m_pObject(pObject), m_dwMsgMapID(dwMsgMapID) {}

  // Takes effect with the next message, so an owner can change the behaviour of a control while it
  // is running.
  void SwitchMessageMap(DWORD dwMsgMapID) { m_dwMsgMapID = dwMsgMapID; }

  static LRESULT CALLBACK StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pThis = static_cast<CContainedWindowT*>(_Module.ExtractCreateWndData());
    if (!pThis) return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    pThis->m_hWnd = hWnd;
    if (!pThis->m_thunk.Init(WindowProc, pThis)) return 0;
    WNDPROC proc = pThis->m_thunk.GetWNDPROC();
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    return proc(hWnd, uMsg, wParam, lParam);
  }

  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pThis = reinterpret_cast<CContainedWindowT*>(hWnd);
    _ATL_MSG msg(pThis->m_hWnd, uMsg, wParam, lParam);
    const _ATL_MSG* pOldMsg = pThis->m_pCurrentMsg;
    pThis->m_pCurrentMsg = &msg;
    LRESULT lRes = 0;
    // The handlers run as members of the owner, but `hWnd` is the contained window. For the
    // default handling they must call DefWindowProc on the contained object, not on themselves.
    BOOL bRet = pThis->m_pObject->ProcessWindowMessage(pThis->m_hWnd, uMsg, wParam, lParam, lRes, pThis->m_dwMsgMapID);
    pThis->m_pCurrentMsg = pOldMsg;
    if (!bRet) lRes = pThis->DefWindowProc(uMsg, wParam, lParam);
    // There is no final callback and no wait for outer calls here: the handle is cleared as soon
    // as WM_NCDESTROY is done, and the object can then be attached again.
    if (uMsg == WM_NCDESTROY) {
      if (pThis->m_pfnSuperWindowProc != ::DefWindowProcW && ::IsWindow(pThis->m_hWnd))
        ::SetWindowLongPtrW(pThis->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pThis->m_pfnSuperWindowProc));
      pThis->m_hWnd = nullptr;
    }
    return lRes;
  }

  // A superclass of the contained class, "ATL:" and its name.
  ATOM RegisterWndSuperclass() {
    if (!m_lpszClassName) return 0;
    std::wstring name = std::wstring(L"ATL:") + m_lpszClassName;
    HINSTANCE instance = _Module.GetModuleInstance();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // This module's classes are searched before the system's, so a class registered by the program
    // takes precedence over a system class of the same name.
    if (!::GetClassInfoExW(instance, m_lpszClassName, &wc) && !::GetClassInfoExW(nullptr, m_lpszClassName, &wc))
      return 0;
    // Set before looking for an existing superclass, because each object needs the original
    // procedure even if the class was registered by another one.
    m_pfnSuperWindowProc = wc.lpfnWndProc;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // The name depends only on the original class, so contained windows of one kind share a
    // registration: "Edit" gives "ATL:Edit" for all of them.
    if (ATOM atom = static_cast<ATOM>(::GetClassInfoExW(instance, name.c_str(), &existing))) return atom;
    wc.lpszClassName = name.c_str();
    wc.lpfnWndProc = StartWindowProc;
    wc.hInstance = instance;
    wc.style &= ~CS_GLOBALCLASS;
    return ::RegisterClassExW(&wc);
  }

  HWND Create(HWND hWndParent, _U_RECT rect, LPCWSTR szWindowName = nullptr, DWORD dwStyle = 0, DWORD dwExStyle = 0,
              _U_MENUorID MenuOrID = 0U, LPVOID lpCreateParam = nullptr) {
    ATOM atom = RegisterWndSuperclass();
    if (!atom) return nullptr;
    // Registered before creation and withdrawn on failure, for the same reasons as in
    // CWindowImplBaseT::Create.
    _Module.AddCreateWndData(&m_thunk.cd, this);
    HWND hWnd = AtlCreateWindow(TWinTraits::GetWndExStyle(dwExStyle), MAKEINTATOM(atom), szWindowName,
                                TWinTraits::GetWndStyle(dwStyle), rect.m_lpRect ? rect.m_lpRect : &TBase::rcDefault,
                                hWndParent, MenuOrID.m_hMenu, lpCreateParam);
    if (!hWnd) _Module.RemoveCreateWndData(&m_thunk.cd);
    return hWnd;
  }

  BOOL SubclassWindow(HWND hWnd) {
    // The tests run from left to right, so the thunk is set up only for a free object and a live
    // window.
    if (this->m_hWnd || !::IsWindow(hWnd) || !m_thunk.Init(WindowProc, this)) return FALSE;
    auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_thunk.GetWNDPROC())));
    if (!old) return FALSE;
    m_pfnSuperWindowProc = old;
    this->m_hWnd = hWnd;
    return TRUE;
  }

  // Puts the earlier procedure back without checking who is on top, unlike CWindowImplBaseT. A
  // subclass installed after this one must be removed first.
  HWND UnsubclassWindow() {
    if (!this->m_hWnd) return nullptr;
    ::SetWindowLongPtrW(this->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
    m_pfnSuperWindowProc = ::DefWindowProcW;
    HWND h = this->m_hWnd;
    this->m_hWnd = nullptr;
    return h;
  }

  // Lets a handler in the owner pass the current message on to the control's original procedure,
  // for example to have a key typed before looking at the text.
  LRESULT DefWindowProc() {
    return m_pCurrentMsg ? DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam) : 0;
  }
  LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(m_pfnSuperWindowProc, this->m_hWnd, uMsg, wParam, lParam);
  }
};

typedef CContainedWindowT<CWindow> CContainedWindow;
