// The mouse on a window's standard scroll bars. A press on an arrow or on
// the page area scrolls by a line or a page at once and again while the
// button is held (after a first delay, at a steady rate, on the clock); a
// press on the thumb drags it, reporting each new track position with
// SB_THUMBTRACK; the release sends SB_THUMBPOSITION after a thumb drag and
// SB_ENDSCROLL always. Like the platform's, the tracking runs its own message
// loop with the capture on the window, so the window sees no mouse messages
// of the press, the moves or the release.
#include "scroll_layout.h"
#include "wm.h"

namespace w32sim {
namespace detail {
namespace {

constexpr UINT kFirstRepeatMs = 250;
constexpr UINT kRepeatMs = 50;
// A system timer of the window; ids of applications are far smaller.
constexpr UINT_PTR kRepeatTimer = 0xFFFA;

struct Tracking {
  HWND window = nullptr;
  int bar = SB_VERT;
  bool vertical = true;
  ScrollPart part = ScrollPart::None;
  POINT cursor{};    // screen
  int grab = 0;      // the cursor's distance from the thumb's start when it was pressed
  bool repeating = false;
};

thread_local Tracking* t_tracking = nullptr;

// The bar's rectangle in screen coordinates, beside or below the client area.
RECT BarRect(HWND window, bool vertical) {
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  if (vertical) return RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
  return RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

bool ReadInfo(const Tracking& t, SCROLLINFO* info) {
  *info = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  return GetScrollInfo(t.window, t.bar, info) != FALSE;
}

ScrollBarLayout LayoutNow(const Tracking& t, SCROLLINFO* info) {
  if (!ReadInfo(t, info)) return ScrollBarLayout{};
  return LayOutScrollBar(BarRect(t.window, t.vertical), t.vertical, *info, info->nTrackPos,
                         IsWindowEnabled(t.window) != FALSE);
}

void Send(const Tracking& t, int code, int pos = 0) {
  SendMessageW(t.window, t.vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

int CodeOf(ScrollPart part) {
  switch (part) {
    case ScrollPart::ArrowBefore: return SB_LINEUP;
    case ScrollPart::ArrowAfter: return SB_LINEDOWN;
    case ScrollPart::PageBefore: return SB_PAGEUP;
    default: return SB_PAGEDOWN;
  }
}

void SetTracking(HWND window, int bar, bool tracking, const int* trackPos) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) return;
  ScrollState& s = w->scroll[bar == SB_VERT ? 1 : 0];
  s.tracking = tracking;
  s.trackPos = trackPos ? *trackPos : s.pos;
}

// Whoever dispatches the timer, the held part acts again, but only while the
// cursor is still on it: a page press stops once the thumb reaches the cursor.
void CALLBACK RepeatProc(HWND window, UINT, UINT_PTR id, DWORD) {
  Tracking* t = t_tracking;
  if (!t || t->window != window) {
    KillTimer(window, id);
    return;
  }
  if (!t->repeating) {
    t->repeating = true;
    SetTimer(window, kRepeatTimer, kRepeatMs, RepeatProc);
  }
  SCROLLINFO info;
  if (ScrollPartAt(LayoutNow(*t, &info), t->vertical, t->cursor) == t->part) Send(*t, CodeOf(t->part));
}

// The thumb follows the cursor along the track; each new position is sent.
void DragThumb(Tracking& t) {
  SCROLLINFO info;
  ScrollBarLayout l = LayoutNow(t, &info);
  int trackStart = t.vertical ? l.track.top : l.track.left;
  int trackLength = t.vertical ? l.track.bottom - l.track.top : l.track.right - l.track.left;
  int room = trackLength - l.thumbLength;
  int along = t.vertical ? t.cursor.y : t.cursor.x;
  int offset = std::clamp(along - t.grab - trackStart, 0, std::max(room, 0));
  int pos = info.nMin + (room > 0 ? MulDiv(offset, l.travel, room) : 0);
  if (pos == info.nTrackPos) return;
  SetTracking(t.window, t.bar, true, &pos);
  Send(t, SB_THUMBTRACK, pos);
}

bool IsMouse(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}
bool IsKey(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

// The button is up and its release is not waiting in the queue: someone
// else's message loop took it.
bool ReleaseTakenElsewhere() {
  if (GetAsyncKeyState(VK_LBUTTON) < 0) return false;
  MSG probe;
  return !PeekMessageW(&probe, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE) &&
         !PeekMessageW(&probe, nullptr, WM_NCLBUTTONUP, WM_NCLBUTTONUP, PM_NOREMOVE);
}

}  // namespace

void TrackScrollBar(HWND window, int bar, POINT screen) {
  if (t_tracking) return;  // one press at a time
  Tracking t;
  t.window = window;
  t.bar = bar;
  t.vertical = bar == SB_VERT;
  t.cursor = screen;
  SCROLLINFO info;
  ScrollBarLayout l = LayoutNow(t, &info);
  t.part = ScrollPartAt(l, t.vertical, screen);
  if (!l.active || t.part == ScrollPart::None) return;
  t_tracking = &t;
  SetCapture(window);
  if (t.part == ScrollPart::Thumb) {
    t.grab = t.vertical ? screen.y - l.thumb.top : screen.x - l.thumb.left;
    SetTracking(window, bar, true, &info.nPos);
  } else {
    Send(t, CodeOf(t.part));
    SetTimer(window, kRepeatTimer, kFirstRepeatMs, RepeatProc);
  }
  MSG msg;
  for (;;) {
    if (GetCapture() != window || !IsWindow(window) || ReleaseTakenElsewhere()) break;
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      break;
    }
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      t.cursor = msg.pt;
      if (t.part == ScrollPart::Thumb) DragThumb(t);
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      t.cursor = msg.pt;
      if (t.part == ScrollPart::Thumb) DragThumb(t);
      continue;
    }
    if (IsMouse(msg.message)) continue;
    if (IsKey(msg.message)) {
      if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(window, kRepeatTimer);
  t_tracking = nullptr;
  if (GetCapture() == window) ReleaseCapture();
  if (!IsWindow(window)) return;
  if (t.part == ScrollPart::Thumb) {
    SCROLLINFO last;
    int pos = ReadInfo(t, &last) ? last.nTrackPos : 0;
    Send(t, SB_THUMBPOSITION, pos);
    SetTracking(window, bar, false, nullptr);
  }
  Send(t, SB_ENDSCROLL);
}

}  // namespace detail
}  // namespace w32sim
