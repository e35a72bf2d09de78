// Input: keyboard focus, activation and the foreground window, mouse capture
// and its loss, leave tracking, key states and the cursor. The host and tests
// drive the mouse and the keyboard through w32sim (MoveCursor, PressKey ...),
// which queue input messages the way the platform's input would.
#include <algorithm>

#include "paint_seam.h"
#include "wm.h"

namespace w32sim {
namespace detail {

namespace {

DWORD Me() { return GetCurrentThreadId(); }

// The last button press, kept to recognise a double click; window 0 means that none is remembered.
// It is read and written with the manager's mutex held.
struct ClickMemory {
  uint32_t window = 0;
  UINT message = 0;
  uint64_t time = 0;
  POINT point{};
};
ClickMemory g_lastClick;

// Finds the window that holds the mouse. The foreground window's thread comes first, then the
// first other thread with a capture; 0 means that nobody has one.
uint32_t CaptureLocked() {
  Manager& m = WM();
  Window* fg = FindWindowLocked(m.foreground);
  if (fg)
    if (ThreadQueue* q = QueueLocked(fg->thread, false); q && q->capture) return q->capture;
  for (auto& [t, q] : m.queues)
    if (q->capture) return q->capture;
  return 0;
}

// The thread whose focus window receives keyboard input: the foreground
// window's thread.
ThreadQueue* KeyboardQueueLocked() {
  Manager& m = WM();
  if (Window* fg = FindWindowLocked(m.foreground)) return QueueLocked(fg->thread, false);
  return nullptr;
}

}  // namespace

HCURSOR SystemCursor(LPCWSTR id) {
  // One shared handle per standard cursor, as the platform gives them.
  static std::mutex mutex;
  static std::map<uintptr_t, HCURSOR> cursors;
  std::lock_guard<std::mutex> lock(mutex);
  // The pointer value itself is the key and is never read as text, so this is only for integer
  // resource ids.
  uintptr_t key = reinterpret_cast<uintptr_t>(id);
  auto it = cursors.find(key);
  if (it != cursors.end()) return it->second;
  HCURSOR c = MrvtHandleFromValue<HCURSOR>(NewHandleValue());
  cursors[key] = c;
  return c;
}

// Drops a window from the input state without sending messages. Focus is also cleared when it sits
// on a descendant, while the active window and the capture must be the window itself.
void ForgetWindowInput(uint32_t window) {
  Manager& m = WM();
  Lock lock(m.mutex);
  for (auto& [t, q] : m.queues) {
    if (q->focus && (q->focus == window || IsDescendantLocked(window, q->focus))) q->focus = 0;
    if (q->active == window) q->active = 0;
    if (q->capture == window) q->capture = 0;
  }
  if (m.foreground == window) m.foreground = 0;
  if (g_lastClick.window == window) g_lastClick = ClickMemory{};
}

// Picks the window that takes over when one leaves: its owner if usable, otherwise the topmost
// usable window. Usable means visible, enabled and of this thread, because SetActiveWindow refuses
// windows of other threads. With none left, activation is cleared.
void ActivateOtherWindow(uint32_t leaving) {
  uint32_t next = 0;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(leaving);
    if (w && w->owner) {
      Window* o = FindWindowLocked(w->owner);
      if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && o->thread == Me()) next = o->handle;
    }
    if (!next) {
      for (uint32_t t : WM().topLevel) {
        Window* o = FindWindowLocked(t);
        if (t != leaving && o && o->thread == Me() && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) &&
            t != WM().desktop) {
          next = t;
          break;
        }
      }
    }
  }
  SetActiveWindow(next ? H(next) : nullptr);
}

namespace {

// The window under a screen point, as the mouse finds it: the deepest visible
// child, passing over windows that answer WM_NCHITTEST with HTTRANSPARENT
// (group boxes, static text) to the ones below them.
HWND HitWindow(POINT screen, LRESULT* hit) {
  HWND top = WindowFromPoint(screen);
  if (top) top = GetAncestor(top, GA_ROOT);
  if (!top) return nullptr;
  HWND current = top;
  *hit = SendMessageW(current, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  for (;;) {
    // Only a client area can lead on to children; a hit on the frame, caption or scroll bars ends
    // the search here.
    if (*hit != HTCLIENT) return current;
    HWND next = nullptr;
    LRESULT nextHit = HTNOWHERE;
    for (HWND c = GetWindow(current, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      RECT r;
      if (!IsWindowVisible(c) || !GetWindowRect(c, &r) || !PtInRect(&r, screen)) continue;
      LRESULT h = SendMessageW(c, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
      // The loop goes on to the next sibling in z-order, so a button under a group box can still
      // be found.
      if (h == HTTRANSPARENT) continue;
      next = c;
      nextHit = h;
      break;
    }
    // A disabled child leaves the mouse to its parent, and *hit still holds the parent's own
    // answer, HTCLIENT.
    if (!next || !IsWindowEnabled(next)) return current;
    current = next;
    *hit = nextHit;
  }
}

}  // namespace

// Routes one mouse event. The capture window gets it if there is one, otherwise HitWindow finds
// the target. Then come leave notices, activation on a press, WM_SETCURSOR, and last the mouse
// message itself, queued or sent as `post` says. Window code runs in between, so the mutex is
// taken only for short stretches.
void DeliverMouse(UINT message, WPARAM keyFlags, POINT screen, bool post) {
  Manager& m = WM();
  HWND target = nullptr;
  bool captured = false;
  {
    Lock lock(m.mutex);
    m.cursor = screen;
    uint32_t capture = CaptureLocked();
    if (capture) {
      target = H(capture);
      captured = true;
    }
  }
  LRESULT hit = HTCLIENT;
  if (!target) target = HitWindow(screen, &hit);
  // Leave notifications for windows the cursor is no longer over.
  std::vector<HWND> left;
  {
    Lock lock(m.mutex);
    for (auto& [h, w] : m.windows) {
      if (!(w->trackFlags & TME_LEAVE)) continue;
      // Only the target's client area counts as inside, so moving onto a window's own scroll bar
      // is a leave. Under capture `hit` stays HTCLIENT, and the capture window is not left.
      bool inside = H(h) == target && hit == HTCLIENT;
      if (!inside) {
        // One request gives one WM_MOUSELEAVE; the window has to ask again for the next.
        w->trackFlags &= ~TME_LEAVE;
        left.push_back(H(h));
      }
    }
  }
  for (HWND h : left) PostInput(h, WM_MOUSELEAVE, 0, 0);
  // Checked only after the leave notices, which are also due when the cursor is over no window at
  // all.
  if (!target) return;
  if (!captured && !IsWindowEnabled(target)) return;
  bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
  // A click on a window that holds the capture goes to it without changing
  // the active window (a popup that runs its own loop stays inactive).
  if (down && !captured) {
    HWND top = GetAncestor(target, GA_ROOT);
    if (top && top != GetActiveWindow() && IsWindowEnabled(top)) {
      // Runs on the window's own thread because SetActiveWindow does nothing for a window of
      // another thread.
      RunOnWindowThread(top, [top]() -> LRESULT { return reinterpret_cast<LRESULT>(SetActiveWindow(top)); });
    }
  }
  SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));
  if (hit != HTCLIENT && !captured) {
    if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) {
      // The non-client messages follow the same order as the client ones, so one offset converts
      // them: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 gives 0xA1, WM_NCLBUTTONDOWN. They carry the hit
      // code and screen coordinates.
      UINT nc = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
      if (post) PostInput(target, nc, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
      else SendMessageW(target, nc, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
    }
    return;
  }
  POINT client = screen;
  ScreenToClient(target, &client);
  if (down) {
    Lock lock(m.mutex);
    Window* w = FindWindowLocked(target);
    uint64_t now = NowMs();
    // A double click needs a class that asks for it, the same window and button, and a second
    // press in time and close by. The metric is the full width of the area, so half is allowed on
    // either side: a metric of 4 permits 2 pixels.
    bool dbl = w && w->cls && (w->cls->style & CS_DBLCLKS) && g_lastClick.window == V(target) &&
               g_lastClick.message == message && now - g_lastClick.time <= GetDoubleClickTime() &&
               std::abs(g_lastClick.point.x - screen.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(g_lastClick.point.y - screen.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl) {
      // Down and double-click messages are 2 apart for each button, so the left button's distance
      // serves the others too: 0x204 becomes 0x206.
      message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
      // Forgetting the click makes a third quick press a plain one, not a second double click.
      g_lastClick = ClickMemory{};
    } else {
      g_lastClick = ClickMemory{V(target), message, now, screen};
    }
  }
  // Under capture the point may lie left of or above the client area. A coordinate of -5 is packed
  // as 0xFFFB, and the receiver must read it as signed.
  LPARAM lp = MAKELPARAM(static_cast<SHORT>(client.x), static_cast<SHORT>(client.y));
  if (message == WM_MOUSEWHEEL) lp = MAKELPARAM(screen.x, screen.y);
  if (post) PostInput(target, message, keyFlags, lp);
  else SendMessageW(target, message, keyFlags, lp);
}

}  // namespace detail

using namespace detail;

// Updates one key in the global state and in each thread's queue. Bit 0x80 means down; bit 0x01 is
// the toggle and flips only when the key was up, so auto-repeat leaves it alone. From 0x00, press
// gives 0x81, a repeat 0x81, release 0x01, and the next press 0x80.
void SetKeyDown(int vk, bool down) {
  Manager& m = WM();
  Lock lock(m.mutex);
  auto set = [&](BYTE& k) {
    if (down) {
      if (!(k & 0x80)) k ^= 0x01;
      k |= 0x80;
    } else {
      k &= static_cast<BYTE>(~0x80);
    }
  };
  set(m.asyncKeys[vk & 0xFF]);
  for (auto& [t, q] : m.queues) set(q->keys[vk & 0xFF]);
}

// Builds the flags from the global key state. GetAsyncKeyState takes the mutex on each call, so
// the caller must not hold it.
WPARAM MouseKeyFlags() {
  WPARAM flags = 0;
  if (GetAsyncKeyState(VK_LBUTTON) < 0) flags |= MK_LBUTTON;
  if (GetAsyncKeyState(VK_RBUTTON) < 0) flags |= MK_RBUTTON;
  if (GetAsyncKeyState(VK_MBUTTON) < 0) flags |= MK_MBUTTON;
  if (GetAsyncKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
  if (GetAsyncKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
  return flags;
}

void MoveCursor(POINT screen) { DeliverMouse(WM_MOUSEMOVE, MouseKeyFlags(), screen, true); }

void MouseButton(POINT screen, int button, bool down) {
  static const UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const int kVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  if (button < 0 || button > 2) return;
  {
    Lock lock(WM().mutex);
    WM().cursor = screen;
  }
  // The key state changes before the flags are read: a press of the left button carries MK_LBUTTON
  // and its release does not.
  SetKeyDown(kVk[button], down);
  DeliverMouse(down ? kDown[button] : kUp[button], MouseKeyFlags(), screen, true);
}

void MouseWheel(int delta) {
  Manager& m = WM();
  HWND target = nullptr;
  POINT at;
  {
    Lock lock(m.mutex);
    ThreadQueue* q = KeyboardQueueLocked();
    // The wheel follows the keyboard focus, or the active window without one, not the window under
    // the cursor.
    target = H(q ? (q->focus ? q->focus : q->active) : 0);
    at = m.cursor;
  }
  if (!target) return;
  // The delta is a signed value in the high word: -120 is stored as 0xFF88.
  WPARAM wParam = MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()), static_cast<WORD>(static_cast<SHORT>(delta)));
  PostInput(target, WM_MOUSEWHEEL, wParam, MAKELPARAM(at.x, at.y));
}

// Records the key and queues a message to the focus window, falling back to the active and then
// the foreground window.
void KeyEvent(int vk, bool down) {
  Manager& m = WM();
  HWND target = nullptr;
  {
    Lock lock(m.mutex);
    ThreadQueue* q = KeyboardQueueLocked();
    uint32_t focus = q ? (q->focus ? q->focus : q->active) : 0;
    if (!focus) focus = m.foreground;
    target = H(focus);
  }
  // The modifiers are read before SetKeyDown changes them. The test for VK_MENU itself makes both
  // press and release of Alt count as Alt keys.
  bool alt = GetAsyncKeyState(VK_MENU) < 0 || vk == VK_MENU;
  bool ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
  SetKeyDown(vk, down);
  // Comes after SetKeyDown, so key states stay right even when no window can receive the message.
  if (!target) return;
  // Ctrl together with Alt gives ordinary key messages, not system ones.
  bool sys = alt && !ctrl;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Holds a repeat count of 1, the key code in bits 16 to 23, and bit 29 for Alt. Alt+F4, code
  // 0x73, gives 0x20730001, which DefWindowProcW recognises.
  LPARAM lp = 1 | (static_cast<LPARAM>(vk & 0xFF) << 16) | (alt ? (1 << 29) : 0);
  // Bits 30 and 31 mark a key that was down and is now being released.
  if (!down) lp |= static_cast<LPARAM>(0xC0000000u);
  PostInput(target, message, static_cast<WPARAM>(vk), lp);
}

void TypeCharacter(wchar_t c) {
  Manager& m = WM();
  HWND target = nullptr;
  {
    Lock lock(m.mutex);
    ThreadQueue* q = KeyboardQueueLocked();
    target = H(q ? (q->focus ? q->focus : q->active) : m.foreground);
  }
  // Only WM_CHAR is queued, with a repeat count of 1; key states are not touched.
  if (target) PostInput(target, WM_CHAR, static_cast<WPARAM>(c), 1);
}

}  // namespace w32sim

using namespace w32sim::detail;

extern "C" {

// Moves the focus within the calling thread and returns the window that had it. A window of
// another thread is refused. The top-level window is activated first, then the focus is stored,
// and only then are the two windows told.
HWND WINAPI SetFocus(HWND window) {
  uint32_t old;
  {
    Lock lock(WM().mutex);
    ThreadQueue* q = QueueLocked(Me(), true);
    old = q->focus;
    if (window) {
      Window* w = FindWindowLocked(window);
      if (!w || w->thread != Me()) {
        SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    if (old == V(window)) return H(old);
  }
  if (window) {
    HWND top = GetAncestor(window, GA_ROOT);
    if (top && GetActiveWindow() != top) SetActiveWindow(top);
  }
  {
    Lock lock(WM().mutex);
    ThreadQueue* q = QueueLocked(Me(), true);
    // Read again because activation may have moved the focus meanwhile: the default WM_ACTIVATE
    // handling calls SetFocus itself. If it already chose this window, there is nothing left to
    // send.
    old = q->focus;
    if (old == V(window)) return H(old);
    q->focus = V(window);
  }
  if (old) CallProc(H(old), WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have set the focus elsewhere; then this window must not be told
  // that it has it.
  if (window && GetFocus() == window) CallProc(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(H(old)), 0);
  return H(old);
}

HWND WINAPI GetFocus() {
  Lock lock(WM().mutex);
  ThreadQueue* q = QueueLocked(Me(), false);
  return q ? H(q->focus) : nullptr;
}

// Activates the top-level window that contains `window`, or none for null, and returns the
// previous one. The new state is stored before any message goes out, so handlers that ask for the
// active window already see the new one.
HWND WINAPI SetActiveWindow(HWND window) {
  Manager& m = WM();
  uint32_t old, target = 0;
  {
    Lock lock(m.mutex);
    if (window) {
      Window* w = FindWindowLocked(window);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      target = TopLevelOfLocked(w->handle);
      if (FindWindowLocked(target)->thread != Me()) return nullptr;
    }
    ThreadQueue* q = QueueLocked(Me(), true);
    old = q->active;
    if (old == target) {
      // The window may be active in its thread while another thread's window is in front, so the
      // foreground is still claimed.
      if (target) m.foreground = target;
      return H(old);
    }
    q->active = target;
    if (target) {
      m.foreground = target;
      RaiseTopLevelLocked(target, false);
    } else if (m.foreground == old) {
      m.foreground = 0;
    }
  }
  if (old && IsWindow(H(old))) {
    CallProc(H(old), WM_NCACTIVATE, FALSE, 0);
    CallProc(H(old), WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(H(target)));
    // The focus leaves with the window that loses activation.
    uint32_t focus = 0;
    {
      // Looked up only after the deactivation messages, whose handlers may have moved the focus.
      // It is cleared before WM_KILLFOCUS is sent, so GetFocus no longer returns the old window
      // there.
      Lock lock(m.mutex);
      ThreadQueue* q = QueueLocked(Me(), false);
      if (q && q->focus && (q->focus == old || IsDescendantLocked(old, q->focus))) {
        focus = q->focus;
        q->focus = 0;
      }
    }
    if (focus) CallProc(H(focus), WM_KILLFOCUS, 0, 0);
  }
  if (target) {
    CallProc(H(target), WM_NCACTIVATE, TRUE, 0);
    // The default handling of this message gives the window the focus, unless one of its children
    // already has it.
    CallProc(H(target), WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(H(old)));
  } else {
    Lock lock(m.mutex);
    if (ThreadQueue* q = QueueLocked(Me(), false)) q->focus = 0;
  }
  return H(old);
}

HWND WINAPI GetActiveWindow() {
  Lock lock(WM().mutex);
  ThreadQueue* q = QueueLocked(Me(), false);
  return q ? H(q->active) : nullptr;
}

HWND WINAPI GetForegroundWindow() {
  Lock lock(WM().mutex);
  return H(WM().foreground);
}

BOOL WINAPI SetForegroundWindow(HWND window) {
  HWND top = GetAncestor(window, GA_ROOT);
  if (!top) return FALSE;
  // The activation must run on the window's own thread, so the call waits for that thread when it
  // is another one.
  RunOnWindowThread(top, [top]() -> LRESULT { return reinterpret_cast<LRESULT>(SetActiveWindow(top)); });
  Lock lock(WM().mutex);
  // Set whatever SetActiveWindow returned, since its result is not looked at here.
  WM().foreground = V(top);
  return TRUE;
}

HWND WINAPI SetCapture(HWND window) {
  uint32_t old;
  {
    Lock lock(WM().mutex);
    ThreadQueue* q = QueueLocked(Me(), true);
    old = q->capture;
    // An unknown window leaves the present capture in place, and no message is sent.
    if (window && !FindWindowLocked(window)) return H(old);
    q->capture = V(window);
  }
  // The loser is told after the change and without the mutex, so its handler sees the new capture.
  // Setting the same window again sends nothing.
  if (old && old != V(window)) CallProc(H(old), WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return H(old);
}

BOOL WINAPI ReleaseCapture() {
  uint32_t old;
  {
    Lock lock(WM().mutex);
    ThreadQueue* q = QueueLocked(Me(), false);
    if (!q) return TRUE;
    old = q->capture;
    // Cleared before WM_CAPTURECHANGED, so a handler that calls ReleaseCapture again finds nothing
    // to release and does not loop.
    q->capture = 0;
  }
  if (old) CallProc(H(old), WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture() {
  Lock lock(WM().mutex);
  ThreadQueue* q = QueueLocked(Me(), false);
  return q ? H(q->capture) : nullptr;
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT event) {
  if (!event || event->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A query reports the first tracked window in handle order. If there is none, dwFlags comes back
  // 0 and hwndTrack keeps the caller's value.
  if (event->dwFlags & TME_QUERY) {
    Lock lock(WM().mutex);
    event->dwFlags = 0;
    for (auto& [h, w] : WM().windows) {
      if (w->trackFlags) {
        event->dwFlags = w->trackFlags;
        event->hwndTrack = H(h);
        break;
      }
    }
    return TRUE;
  }
  bool leaveNow = false;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(event->hwndTrack);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (event->dwFlags & TME_CANCEL) {
      w->trackFlags &= ~(event->dwFlags & (TME_LEAVE | TME_HOVER));
      return TRUE;
    }
    w->trackFlags |= event->dwFlags & (TME_LEAVE | TME_HOVER);
  }
  // A request made while the cursor is already outside the client area is answered at once, since
  // no later crossing would trigger it.
  if (event->dwFlags & TME_LEAVE) {
    POINT p;
    GetCursorPos(&p);
    HWND under = WindowFromPoint(p);
    RECT client;
    GetClientRect(event->hwndTrack, &client);
    POINT local = p;
    ScreenToClient(event->hwndTrack, &local);
    leaveNow = under != event->hwndTrack || !PtInRect(&client, local);
  }
  if (leaveNow) {
    {
      Lock lock(WM().mutex);
      // Taken back before the message is queued, or the next mouse move would post a second
      // WM_MOUSELEAVE.
      if (Window* w = FindWindowLocked(event->hwndTrack)) w->trackFlags &= ~TME_LEAVE;
    }
    PostInput(event->hwndTrack, WM_MOUSELEAVE, 0, 0);
  }
  return TRUE;
}

BOOL WINAPI _TrackMouseEvent(LPTRACKMOUSEEVENT event) { return TrackMouseEvent(event); }

SHORT WINAPI GetKeyState(int key) {
  Lock lock(WM().mutex);
  ThreadQueue* q = QueueLocked(Me(), false);
  // A thread without a queue falls back to the global key state.
  BYTE k = q ? q->keys[key & 0xFF] : WM().asyncKeys[key & 0xFF];
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) {
    static const int kSides[][2] = {{VK_LSHIFT, VK_RSHIFT}, {VK_LCONTROL, VK_RCONTROL}, {VK_LMENU, VK_RMENU}};
    const int* sides = kSides[key == VK_SHIFT ? 0 : key == VK_CONTROL ? 1 : 2];
    const BYTE* keys = q ? q->keys : WM().asyncKeys;
    // Left and right modifiers have entries of their own, so VK_SHIFT also counts as down when
    // only VK_LSHIFT was pressed. The toggle bit still comes from the general key alone.
    if ((keys[sides[0]] | keys[sides[1]]) & 0x80) k |= 0x80;
  }
  // A held key must make the result negative, as callers test for < 0. Down and toggled gives
  // 0xFF81, toggled alone 0x0001.
  return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int key) {
  Lock lock(WM().mutex);
  return (WM().asyncKeys[key & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  Lock lock(WM().mutex);
  *point = WM().cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  // Takes the same path as a user's move, so hit testing, leave notices and WM_MOUSEMOVE follow.
  w32sim::MoveCursor(POINT{x, y});
  return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  Lock lock(WM().mutex);
  HCURSOR old = WM().cursorShape;
  WM().cursorShape = cursor;
  return old;
}

HCURSOR WINAPI GetCursor() {
  Lock lock(WM().mutex);
  return WM().cursorShape;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // Without a module, an integer id names a standard cursor; anything else is loaded from the
  // module's resources.
  if (!instance && IS_INTRESOURCE(name)) return SystemCursor(name);
  HCURSOR c = paint::LoadModuleCursor(instance, name);
  if (!c) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return c;
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  // Standard icons share SystemCursor's table. The added 0x1000 keeps them apart from cursors with
  // the same number: icon 0x7F00 is stored under 0x8F00, while the arrow cursor is 0x7F00.
  if (!instance && IS_INTRESOURCE(name))
    return reinterpret_cast<HICON>(SystemCursor(MAKEINTRESOURCEW(0x1000 + LOWORD(reinterpret_cast<ULONG_PTR>(name)))));
  HICON i = paint::LoadModuleIcon(instance, name);
  if (!i) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return i;
}

BOOL WINAPI DestroyCursor(HCURSOR cursor) { return paint::DestroyModuleIcon(cursor); }
BOOL WINAPI DestroyIcon(HICON icon) { return paint::DestroyModuleIcon(icon); }
UINT WINAPI GetDoubleClickTime() { return 500; }

}  // extern "C"
