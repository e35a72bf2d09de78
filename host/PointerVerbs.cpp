// The script verbs of the pointer: moving it without a click, pressing,
// dragging and releasing a button as separate steps, a whole drag in one
// line, the wheel, and clicks at a screen point (for popups that have no
// name). Points are client coordinates of the window or its control, as
// :click takes them; like every input of the host they are queued and
// handled by the windows' own loops.
#include "host/HostVerbs.h"

#include <win32/standin.h>

#include <cwchar>
#include <cwctype>
#include <vector>

#include "host/VerbText.h"

namespace {

// How far outside a window the pointer is seen before it enters, and how
// long it is seen there and at its point: longer than the 50 ms timers that
// poll it.
constexpr int kOutsideEdge = 20;
constexpr DWORD kPointerMomentMs = 60;

// The button :press holds until :release.
struct Pressed {
  bool down = false;
  int button = 0;
  WPARAM keys = 0;
};
Pressed g_pressed;

bool Number(const std::wstring& text, int* value) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  long v = std::wcstol(text.c_str(), &end, 10);
  if (!end || *end) return false;
  *value = static_cast<int>(v);
  return true;
}

// The words after WINDOW: the options taken out, the rest left in order.
struct Options {
  int button = 0;
  WPARAM keys = 0;
  bool twice = false;
  std::vector<std::wstring> rest;
};

Options TakeOptions(const std::vector<std::wstring>& words, size_t from) {
  Options o;
  for (size_t i = from; i < words.size(); ++i) {
    std::wstring w = LowerText(words[i]);
    if (w == L"right") o.button = 1;
    else if (w == L"middle") o.button = 2;
    else if (w == L"ctrl") o.keys |= MK_CONTROL;
    else if (w == L"shift") o.keys |= MK_SHIFT;
    else if (w == L"double") o.twice = true;
    else o.rest.push_back(words[i]);
  }
  return o;
}

// WINDOW [CONTROL] [X Y]: the screen point meant, and the window it is in.
// `points` numbers follow the optional CONTROL (1 for X Y, 2 for two
// points); `trailing` numbers after them belong to the verb (the notches).
std::wstring Locate(const std::wstring& windowSpec, const std::vector<std::wstring>& rest, size_t points,
                    std::vector<POINT>* screen, HWND* target) {
  HWND window = w32sim::FindUiWindow(windowSpec);
  if (!window) return L"there is no window \"" + windowSpec + L"\"";
  HWND control = window;
  size_t first = 0;
  if (rest.size() == 2 * points + 1 || (points == 0 && rest.size() == 1)) {
    control = w32sim::FindControl(window, rest[0]);
    if (!control) return L"the window has no control \"" + rest[0] + L"\"";
    first = 1;
  } else if (rest.size() != 2 * points && !(points == 0 && rest.empty())) {
    return L"wrong number of words";
  }
  if (!IsWindowVisible(control)) return L"the window is hidden";
  screen->clear();
  if (points == 0) {
    RECT client;
    GetClientRect(control, &client);
    POINT p{client.right / 2, client.bottom / 2};
    ClientToScreen(control, &p);
    screen->push_back(p);
  }
  for (size_t i = 0; i < points; ++i) {
    POINT p;
    int x, y;
    if (!Number(rest[first + 2 * i], &x) || !Number(rest[first + 2 * i + 1], &y))
      return L"\"" + rest[first + 2 * i] + L" " + rest[first + 2 * i + 1] + L"\" is no point";
    p = POINT{x, y};
    ClientToScreen(control, &p);
    screen->push_back(p);
  }
  *target = control;
  return L"";
}

// WINDOW [CONTROL] [X Y]: one point, the control's centre without X Y.
std::wstring LocateOne(const std::vector<std::wstring>& words, const Options& o, POINT* at) {
  if (words.empty()) return L"no window given";
  std::vector<POINT> points;
  HWND target = nullptr;
  bool hasPoint = o.rest.size() >= 2 && Number(o.rest[o.rest.size() - 1], &at->x) && Number(o.rest[o.rest.size() - 2], &at->y);
  std::wstring why = Locate(words[0], o.rest, hasPoint ? 1 : 0, &points, &target);
  if (!why.empty()) return why;
  *at = points.front();
  return L"";
}

void HoldKeys(WPARAM keys, bool down) {
  if (keys & MK_CONTROL) w32sim::KeyEvent(VK_CONTROL, down);
  if (keys & MK_SHIFT) w32sim::KeyEvent(VK_SHIFT, down);
}

void PressAt(POINT p, int button, WPARAM keys) {
  HoldKeys(keys, true);
  w32sim::MoveCursor(p);
  w32sim::MouseButton(p, button, true);
  g_pressed = Pressed{true, button, keys};
}

void ReleaseAt(POINT p) {
  w32sim::MoveCursor(p);
  w32sim::MouseButton(p, g_pressed.button, false);
  HoldKeys(g_pressed.keys, false);
  g_pressed = Pressed{};
}

// The window that a screen point of WINDOW lies in, for ReachWindow.
HWND WindowOf(const std::vector<std::wstring>& words) {
  return words.empty() ? nullptr : w32sim::FindUiWindow(words[0]);
}

}  // namespace

void ReachWindow(HWND window, POINT screen, bool rest) {
  HWND top = window ? GetAncestor(window, GA_ROOT) : nullptr;
  if (!top || GetCapture() || g_pressed.down) return;
  for (int vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON})
    if (GetAsyncKeyState(vk) < 0) return;
  POINT now{};
  GetCursorPos(&now);
  HWND under = WindowFromPoint(now);
  if (under && GetAncestor(under, GA_ROOT) == top) {
    if (rest) {
      w32sim::MoveCursor(screen);
      w32sim::RunMessagesFor(kPointerMomentMs);
    }
    return;
  }
  RECT edge{};
  if (!GetWindowRect(top, &edge)) return;
  // Across the left edge, or the right one when the left lies off the screen.
  POINT outside{edge.left - kOutsideEdge, screen.y};
  if (outside.x < 0) outside.x = edge.right + kOutsideEdge;
  w32sim::MoveCursor(outside);
  w32sim::RunMessagesFor(kPointerMomentMs);
  w32sim::MoveCursor(screen);
  w32sim::RunMessagesFor(kPointerMomentMs);
}

std::wstring HoverVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  Options o = TakeOptions(words, 1);
  POINT at;
  std::wstring why = LocateOne(words, o, &at);
  if (!why.empty()) return L"usage: :hover WINDOW [CONTROL] [X Y] (" + why + L")";
  ReachWindow(WindowOf(words), at);
  w32sim::MoveCursor(at);
  return L"";
}

std::wstring PressVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  Options o = TakeOptions(words, 1);
  POINT at;
  std::wstring why = LocateOne(words, o, &at);
  if (!why.empty()) return L"usage: :press WINDOW [CONTROL] [X Y] [right] [middle] [ctrl] [shift] (" + why + L")";
  if (g_pressed.down) return L"a button is pressed already: :release it first";
  ReachWindow(WindowOf(words), at);
  PressAt(at, o.button, o.keys);
  return L"";
}

std::wstring DragToVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  Options o = TakeOptions(words, 1);
  std::vector<POINT> points;
  HWND target = nullptr;
  std::wstring why = words.empty() ? L"no window given" : Locate(words[0], o.rest, 1, &points, &target);
  if (!why.empty()) return L"usage: :drag-to WINDOW [CONTROL] X Y (" + why + L")";
  if (!g_pressed.down) return L"no button is pressed: :press one first";
  w32sim::MoveCursor(points.front());
  return L"";
}

std::wstring ReleaseVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  // A key or button held with :hold.
  if (words.size() == 1 && w32sim::VirtualKeyOf(words[0]) && !w32sim::FindUiWindow(words[0])) {
    w32sim::SetKeyDown(w32sim::VirtualKeyOf(words[0]), false);
    return L"";
  }
  if (!g_pressed.down) return L"no button is pressed (usage: :release [WINDOW [CONTROL] [X Y]], :release KEY)";
  POINT at;
  if (words.empty()) {
    GetCursorPos(&at);
  } else {
    std::wstring why = LocateOne(words, TakeOptions(words, 1), &at);
    if (!why.empty()) return L"usage: :release [WINDOW [CONTROL] [X Y]] (" + why + L")";
  }
  ReleaseAt(at);
  return L"";
}

std::wstring DragVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  Options o = TakeOptions(words, 1);
  std::vector<POINT> points;
  HWND target = nullptr;
  std::wstring why = words.empty() ? L"no window given" : Locate(words[0], o.rest, 2, &points, &target);
  if (!why.empty()) return L"usage: :drag WINDOW [CONTROL] X1 Y1 X2 Y2 [right] [ctrl] [shift] (" + why + L")";
  if (g_pressed.down) return L"a button is pressed already: :release it first";
  ReachWindow(WindowOf(words), points[0]);
  PressAt(points[0], o.button, o.keys);
  w32sim::MoveCursor(points[1]);
  ReleaseAt(points[1]);
  return L"";
}

std::wstring WheelVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  Options o = TakeOptions(words, 1);
  int notches = 0;
  if (words.empty() || o.rest.empty() || !Number(o.rest.back(), &notches))
    return L"usage: :wheel WINDOW [CONTROL] NOTCHES";
  o.rest.pop_back();
  std::vector<POINT> points;
  HWND target = nullptr;
  std::wstring why = Locate(words[0], o.rest, 0, &points, &target);
  if (!why.empty()) return L"usage: :wheel WINDOW [CONTROL] NOTCHES (" + why + L")";
  ReachWindow(WindowOf(words), points.front());
  w32sim::MoveCursor(points.front());
  w32sim::MouseWheel(notches * WHEEL_DELTA);
  return L"";
}

std::wstring ClickAtVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  Options o = TakeOptions(words, 0);
  POINT p;
  int x, y;
  if (o.rest.size() != 2 || !Number(o.rest[0], &x) || !Number(o.rest[1], &y))
    return L"usage: :click-at X Y [double] [right] [middle] [ctrl] [shift]";
  p = POINT{x, y};
  if (!WindowFromPoint(p)) return L"there is no window at " + o.rest[0] + L"," + o.rest[1];
  HoldKeys(o.keys, true);
  w32sim::MoveCursor(p);
  for (int i = 0; i < (o.twice ? 2 : 1); ++i) {
    w32sim::MouseButton(p, o.button, true);
    w32sim::MouseButton(p, o.button, false);
  }
  HoldKeys(o.keys, false);
  return L"";
}

bool WindowThere(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  if (words.empty()) return true;  // a usage error is reported at once
  HWND w = w32sim::FindUiWindow(words[0]);
  return w && IsWindowVisible(w) && IsWindowEnabled(GetAncestor(w, GA_ROOT));
}

// A key's name alone (or nothing) needs no window.
bool ReleaseReady(const std::wstring& arguments) { return SplitWords(arguments).size() < 2 || WindowThere(arguments); }
