// Invalidation and painting requests: update regions (kept as a bounding
// rectangle), WM_PAINT retrieval order, BeginPaint with WM_ERASEBKGND,
// EndPaint, UpdateWindow and RedrawWindow, and the device contexts that the
// painting layer backs.
#include <cmath>

#include "paint_seam.h"
#include "wm.h"

namespace w32sim {
namespace detail {

namespace paint {
namespace {

// An empty entry means the built-in fallback below is used for that operation.
Hooks g_hooks;
// Guards the two fallback tables and is separate from the window manager's lock.
std::mutex g_tableMutex;
std::map<HDC, HWND> g_dcs;
std::map<HFONT, LOGFONTW> g_fonts;

}  // namespace

// Merges instead of replacing: an empty entry leaves the installed hook alone, so a painting layer
// can install its hooks in several calls.
void SetHooks(const Hooks& hooks) {
  auto take = [](auto& to, auto from) {
    if (from) to = from;
  };
  take(g_hooks.acquireDC, hooks.acquireDC);
  take(g_hooks.releaseDC, hooks.releaseDC);
  take(g_hooks.fillBackground, hooks.fillBackground);
  take(g_hooks.drawControl, hooks.drawControl);
  take(g_hooks.sysColorBrush, hooks.sysColorBrush);
  take(g_hooks.createFont, hooks.createFont);
  take(g_hooks.deleteFont, hooks.deleteFont);
  take(g_hooks.getFont, hooks.getFont);
  take(g_hooks.fontMetrics, hooks.fontMetrics);
  take(g_hooks.loadCursor, hooks.loadCursor);
  take(g_hooks.loadIcon, hooks.loadIcon);
}

// Without a hook the context is a unique handle that remembers its window, enough for WindowOfDC
// to answer, with no drawing surface behind it.
HDC AcquireDC(const DcRequest& request) {
  if (g_hooks.acquireDC) return g_hooks.acquireDC(request);
  HDC dc = MrvtHandleFromValue<HDC>(NewHandleValue());
  std::lock_guard<std::mutex> lock(g_tableMutex);
  g_dcs[dc] = request.window;
  return dc;
}

void ReleaseDC(HDC dc) {
  if (g_hooks.releaseDC) return g_hooks.releaseDC(dc);
  std::lock_guard<std::mutex> lock(g_tableMutex);
  g_dcs.erase(dc);
}

HWND WindowOfDC(HDC dc) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  auto it = g_dcs.find(dc);
  return it == g_dcs.end() ? nullptr : it->second;
}

// Without a hook nothing is drawn, and the same holds for DrawControl.
void FillBackground(HDC dc, const RECT& rect, HBRUSH brush) {
  if (g_hooks.fillBackground) g_hooks.fillBackground(dc, rect, brush);
}

void DrawControl(HWND window, HDC dc, const RECT& clip) {
  if (g_hooks.drawControl) g_hooks.drawControl(window, dc, clip);
}

HBRUSH SysColorBrush(int index) {
  if (g_hooks.sysColorBrush) return g_hooks.sysColorBrush(index);
  // Follows the Win32 convention of a color index plus one in place of a brush: COLOR_WINDOW, 5,
  // becomes 6.
  return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(index + 1));
}

// The fallback keeps the description under the new handle, so GetDialogFont can return it until
// DeleteDialogFont drops it.
HFONT CreateDialogFont(const LOGFONTW& font) {
  if (g_hooks.createFont) return g_hooks.createFont(font);
  HFONT f = MrvtHandleFromValue<HFONT>(NewHandleValue());
  std::lock_guard<std::mutex> lock(g_tableMutex);
  g_fonts[f] = font;
  return f;
}

void DeleteDialogFont(HFONT font) {
  if (g_hooks.deleteFont) return g_hooks.deleteFont(font);
  std::lock_guard<std::mutex> lock(g_tableMutex);
  g_fonts.erase(font);
}

bool GetDialogFont(HFONT font, LOGFONTW* out) {
  if (g_hooks.getFont) return g_hooks.getFont(font, out);
  std::lock_guard<std::mutex> lock(g_tableMutex);
  auto it = g_fonts.find(font);
  // For an unknown font the output is left untouched.
  if (it == g_fonts.end()) return false;
  *out = it->second;
  return true;
}

HCURSOR LoadModuleCursor(HINSTANCE instance, LPCWSTR name) {
  return g_hooks.loadCursor ? g_hooks.loadCursor(instance, name) : nullptr;
}

HICON LoadModuleIcon(HINSTANCE instance, LPCWSTR name) {
  return g_hooks.loadIcon ? g_hooks.loadIcon(instance, name) : nullptr;
}

void DialogFontMetrics(HFONT font, const LOGFONTW& face, int* aveCharWidth, int* height) {
  if (g_hooks.fontMetrics && font && g_hooks.fontMetrics(font, aveCharWidth, height)) return;
  // Estimates the metrics when no hook supplies them. A negative height is the em size, a positive
  // one is a cell height scaled by 0.8, and 0 stands for 8 points at 96 dpi. For -11 the em is 11,
  // the height 11 * 39 / 32 = 13.4, so 13, and the width 11 * 9 / 16 = 6.2, so 6.
  double em = face.lfHeight < 0 ? -face.lfHeight : (face.lfHeight > 0 ? face.lfHeight * 0.8 : 8.0 * 96 / 72);
  *height = static_cast<int>(std::lround(em * 39.0 / 32.0));
  *aveCharWidth = static_cast<int>(std::lround(em * 9.0 / 16.0));
}

}  // namespace paint

namespace {

// An explicit flag decides before the style, and RDW_ALLCHILDREN wins if both are given. Otherwise
// a parent without WS_CLIPCHILDREN takes its children along, since its painting can cover them.
bool IncludesChildren(const Window& w, UINT flags) {
  if (flags & RDW_ALLCHILDREN) return true;
  if (flags & RDW_NOCHILDREN) return false;
  return !(w.style & WS_CLIPCHILDREN);
}

// With a paint structure it erases through that context and leaves fErase set if the procedure
// returned 0, which tells the painter that the background is still to be drawn. Without one it
// borrows a context for the call. Callers release their lock first, because the window procedure
// runs here.
void SendErase(HWND window, PAINTSTRUCT* ps) {
  paint::DcRequest request;
  request.window = window;
  HDC dc = ps ? ps->hdc : paint::AcquireDC(request);
  LRESULT erased = CallProc(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if (ps) ps->fErase = erased ? FALSE : TRUE;
  else paint::ReleaseDC(dc);
}

// Gathers handles, parents before children, so that RedrawWindow can send WM_PAINT after it has
// released the lock.
void CollectPainted(uint32_t window, bool children, std::vector<uint32_t>& out) {
  Window* w = FindWindowLocked(window);
  if (!w) return;
  if (w->updatePending || w->internalPaint) out.push_back(window);
  if (!children) return;
  for (uint32_t c : w->children) CollectPainted(c, children, out);
}

}  // namespace

// The rectangle is in client coordinates, and null means the whole client area. A window that is
// not visible is skipped together with its children.
void InvalidateLocked(Window& w, const RECT* rect, bool erase, bool children) {
  if (!IsVisibleLocked(w)) return;
  RECT client = ClientRectLocked(w);
  RECT r = client;
  if (rect && !IntersectRect(&r, rect, &client)) r = RECT{};
  if (!IsRectEmpty(&r)) {
    // The region is one bounding box: (0,0,10,10) joined with (20,20,30,30) becomes (0,0,30,30),
    // including the space between.
    if (w.updatePending) UnionRect(&w.update, &w.update, &r);
    else w.update = r;
    w.updatePending = true;
    // A later request without erase does not cancel an erase that is still owed.
    w.erasePending = w.erasePending || erase;
    // Wakes the owner, whose wait then finds the WM_PAINT.
    NotifyQueueLocked(QueueLocked(w.thread, false));
  }
  if (!children) return;
  for (uint32_t c : w.children) {
    Window* cw = FindWindowLocked(c);
    if (!cw) continue;
    RECT inChild = rect ? *rect : client;
    RECT crect = cw->rect;
    RECT part;
    if (!IntersectRect(&part, &inChild, &crect)) continue;
    RECT cin = ClientInsets(cw->style, cw->exStyle, false, true);
    // Moves the part into the child's client coordinates. For a child at (50,20) with insets of 2,
    // the part (60,30,80,40) shifts by (-52,-22) to (8,8,28,18).
    OffsetRect(&part, -(crect.left + cin.left), -(crect.top + cin.top));
    InvalidateLocked(*cw, &part, erase, IncludesChildren(*cw, 0));
  }
}

void ValidateLocked(Window& w) {
  w.updatePending = false;
  w.erasePending = false;
  w.internalPaint = false;
  w.update = RECT{};
}

// Walks the window tree depth first, parents before children, and reports the first window that
// needs painting. A window without WS_VISIBLE hides its whole subtree. One that fails the filter
// or belongs to another thread is still searched, as a descendant may qualify.
bool FindPaintLocked(DWORD thread, uint32_t filter, uint32_t* out) {
  if (filter == UINT32_MAX) return false;
  std::function<bool(uint32_t)> visit = [&](uint32_t handle) -> bool {
    Window* w = FindWindowLocked(handle);
    if (!w || !(w->style & WS_VISIBLE)) return false;
    bool matches = !filter || handle == filter || IsDescendantLocked(filter, handle);
    if (w->thread == thread && matches && (w->updatePending || w->internalPaint)) {
      *out = handle;
      return true;
    }
    for (uint32_t c : w->children)
      if (visit(c)) return true;
    return false;
  };
  for (uint32_t t : WM().topLevel)
    if (visit(t)) return true;
  return false;
}

}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail;

extern "C" {

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  Lock lock(WM().mutex);
  // A null window invalidates every top-level window with its children and ignores the rectangle.
  if (!window) {
    for (uint32_t t : WM().topLevel)
      if (Window* w = FindWindowLocked(t)) InvalidateLocked(*w, nullptr, erase != FALSE, true);
    return TRUE;
  }
  Window* w = FindWindowLocked(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  InvalidateLocked(*w, rect, erase != FALSE, IncludesChildren(*w, 0));
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) return FALSE;
  RECT covered;
  // A bounding box cannot lose a part, so the update is cleared when the rectangle covers it
  // whole. With an update of (0,0,10,10), validating (0,0,20,20) clears it, while (0,0,5,20)
  // leaves it unchanged.
  if (!rect || (UnionRect(&covered, rect, &w->update) && EqualRect(&covered, rect))) ValidateLocked(*w);
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase) {
  bool pending, erasePending;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(window);
    if (!w) return FALSE;
    pending = w->updatePending;
    erasePending = w->erasePending;
    if (rect) *rect = pending ? w->update : RECT{};
    // Clearing the flag here, before the erase is sent, keeps a later BeginPaint from erasing a
    // second time.
    if (erase && erasePending) w->erasePending = false;
  }
  if (erase && erasePending) SendErase(window, nullptr);
  return pending;
}

BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN, UINT flags) {
  if (!window) window = GetDesktopWindow();
  std::vector<uint32_t> paintNow;
  bool eraseNow = false;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(window);
    if (!w) return FALSE;
    bool children = IncludesChildren(*w, flags);
    if (w->handle == WM().desktop) {
      for (uint32_t t : WM().topLevel)
        if (Window* tw = FindWindowLocked(t))
          if (flags & RDW_INVALIDATE) InvalidateLocked(*tw, nullptr, (flags & RDW_ERASE) != 0, true);
    } else {
      // The order matters when flags are combined: validation comes after invalidation and wins,
      // and the immediate erase and paint act on what is still pending at the end.
      if (flags & RDW_INVALIDATE) InvalidateLocked(*w, rect, (flags & RDW_ERASE) != 0, children);
      if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
      if (flags & RDW_VALIDATE) ValidateLocked(*w);
      if (flags & RDW_NOERASE) w->erasePending = false;
      if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
      eraseNow = (flags & RDW_ERASENOW) && w->erasePending;
      if (eraseNow) w->erasePending = false;
      if (flags & RDW_UPDATENOW) CollectPainted(w->handle, children, paintNow);
    }
  }
  if (eraseNow) SendErase(window, nullptr);
  // Each send looks its window up again and runs on the owner's thread, so a window destroyed by
  // an earlier paint is passed over.
  for (uint32_t p : paintNow) SendMessageW(H(p), WM_PAINT, 0, 0);
  return TRUE;
}

// Sends WM_PAINT directly, ahead of the queue, when the visible window has something pending;
// otherwise it does nothing and still returns TRUE.
BOOL WINAPI UpdateWindow(HWND window) {
  bool pending;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(window);
    if (!w) return FALSE;
    pending = (w->updatePending || w->internalPaint) && IsVisibleLocked(*w);
    if (pending) w->inPaint = false;
  }
  if (pending) SendMessageW(window, WM_PAINT, 0, 0);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  bool erase;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(window);
    if (!w) return nullptr;
    // The rectangle and the erase flag must be read before ValidateLocked resets them.
    ps->rcPaint = w->updatePending ? w->update : RECT{};
    erase = w->erasePending;
    // Validating at the start means that an invalidation made while painting counts as a new
    // request and brings another WM_PAINT.
    ValidateLocked(*w);
    w->inPaint = true;
  }
  paint::DcRequest request;
  request.window = window;
  request.forPaint = true;
  request.clip = ps->rcPaint;
  ps->hdc = paint::AcquireDC(request);
  if (erase) SendErase(window, ps);
  return ps->hdc;
}

// Just returns the context; the update region was already cleared in BeginPaint.
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) paint::ReleaseDC(ps->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND window) {
  // A null window is allowed and passed on in the request; a handle that names no window gives
  // null.
  if (window && !IsWindow(window)) return nullptr;
  paint::DcRequest request;
  request.window = window;
  return paint::AcquireDC(request);
}

HDC WINAPI GetWindowDC(HWND window) {
  if (window && !IsWindow(window)) return nullptr;
  paint::DcRequest request;
  request.window = window;
  // Asks for the whole window, frame included, where GetDC keeps the default.
  request.clientArea = false;
  return paint::AcquireDC(request);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  paint::ReleaseDC(dc);
  return 1;
}

HWND WINAPI WindowFromDC(HDC dc) { return paint::WindowOfDC(dc); }

BOOL WINAPI LockWindowUpdate(HWND) { return TRUE; }

}  // extern "C"
