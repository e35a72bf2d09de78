// The verbs that act on the user interface. WINDOW names a window:
// "main" or "document", a dialog's template id, or a caption; CONTROL is a
// control id or its text. A verb whose window is not there yet (or is
// disabled) waits, while a dialog runs, until it can act (standin.h).
#include "host/HostVerbs.h"

#include <win32/standin.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <vector>

#include "host/VerbText.h"

namespace {

// Where the pointer goes for a menu bar (this far right of the client
// area's left edge and above its top) and for a close box (this far from the
// window's top right corner).
constexpr int kMenuBarReach = 10;
constexpr int kCloseBoxReach = 10;

// Visibility is asked of the window itself but enabling of its root, since a modal dialog disables
// the top-level window and not its children.
bool Usable(HWND w) {
  return w && IsWindowVisible(w) && IsWindowEnabled(GetAncestor(w, GA_ROOT));
}

// Returns null with the reason in why, which callers hand back as the verb's result. It does not
// check that the window is usable.
HWND Window(const std::wstring& spec, std::wstring* why) {
  HWND w = w32sim::FindUiWindow(spec);
  if (!w) *why = L"there is no window \"" + spec + L"\"";
  return w;
}

HWND Control(HWND window, const std::wstring& spec, std::wstring* why) {
  HWND c = w32sim::FindControl(window, spec);
  if (!c) *why = L"the window has no control \"" + spec + L"\"";
  return c;
}

// Accepts an optional minus sign and at least one digit, so a lone "-" is no number.
bool IsNumber(const std::wstring& word) {
  size_t start = !word.empty() && word[0] == L'-' ? 1 : 0;
  if (word.size() <= start) return false;
  for (size_t i = start; i < word.size(); ++i)
    if (!std::iswdigit(word[i])) return false;
  return true;
}

// `:click WINDOW X Y ...` clicks the window itself at a client point (a
// popup without controls, such as a colour palette): two numbers after the
// window that are not followed by a third.
bool ClicksWindowPoint(const std::vector<std::wstring>& words) {
  // "main 10 20" and "main 10 20 double" click the window at (10, 20); "main 5 10 20" clicks
  // control 5 at (10, 20), because a third number follows.
  return words.size() >= 3 && IsNumber(words[1]) && IsNumber(words[2]) && (words.size() == 3 || !IsNumber(words[3]));
}

// count says how much must exist: 1 for the window alone, 2 for the window and the control in
// words[1]. An unusable window ends the test before its controls are searched.
bool WindowReady(const std::vector<std::wstring>& words, size_t count) {
  if (words.size() < count) return true;  // a usage error is reported at once
  HWND w = w32sim::FindUiWindow(words[0]);
  if (!Usable(w)) return false;
  return count < 2 || w32sim::FindControl(w, words[1]) != nullptr;
}

}  // namespace

std::wstring ClickVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  if (words.size() < 2)
    return L"usage: :click WINDOW CONTROL [X Y] [#TAB] [double] [right] [ctrl] [shift], or :click WINDOW X Y [...]";
  std::wstring why;
  HWND window = Window(words[0], &why);
  if (!window) return why;
  const bool windowPoint = ClicksWindowPoint(words);
  HWND control = windowPoint ? window : Control(window, words[1], &why);
  if (!control) return why;
  POINT point{};
  bool hasPoint = false, twice = false;
  int button = 0, tab = -1;
  WPARAM keys = 0;
  for (size_t i = windowPoint ? 1 : 2; i < words.size(); ++i) {
    std::wstring w = LowerText(words[i]);
    if (w == L"double") twice = true;
    else if (w == L"right") button = 1;
    else if (w == L"middle") button = 2;
    else if (w == L"ctrl") keys |= MK_CONTROL;
    else if (w == L"shift") keys |= MK_SHIFT;
    else if (w.size() > 1 && w[0] == L'#') tab = std::stoi(w.substr(1));
    else if (i + 1 < words.size() && IsNumber(w) && IsNumber(words[i + 1])) {
      point = POINT{std::stoi(w), std::stoi(words[i + 1])};
      hasPoint = true;
      ++i;
    } else {
      return L"unknown option \"" + words[i] + L"\"";
    }
  }
  if (Usable(control)) {
    RECT client{};
    GetClientRect(control, &client);
    POINT screen = hasPoint && tab < 0 ? point : POINT{client.right / 2, client.bottom / 2};
    ClientToScreen(control, &screen);
    ReachWindow(control, screen);
  }
  if (tab >= 0) return w32sim::ClickTabItem(control, tab);
  return w32sim::ClickControl(control, hasPoint ? &point : nullptr, button, twice, keys);
}

std::wstring MenuVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  if (words.size() < 2) return L"usage: :menu WINDOW COMMAND";
  std::wstring why;
  HWND window = Window(words[0], &why);
  if (!window) return why;
  // The pointer goes to the menu bar, just above the client area.
  HWND top = GetAncestor(window, GA_ROOT);
  if (Usable(top) && GetMenu(top)) {
    POINT bar{kMenuBarReach, -kMenuBarReach};
    ClientToScreen(top, &bar);
    ReachWindow(top, bar, true);
  }
  return w32sim::ChooseMenuCommand(window, RestAfter(arguments, 1));
}

std::wstring TypeVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  if (words.size() < 2) return L"usage: :type WINDOW CONTROL TEXT";
  std::wstring why;
  HWND window = Window(words[0], &why);
  if (!window) return why;
  HWND control = Control(window, words[1], &why);
  if (!control) return why;
  // Uses the raw line so that runs of blanks inside the text survive; splitting into words would
  // lose them.
  return w32sim::TypeText(control, RestAfter(arguments, 2));
}

std::wstring KeyVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  if (words.empty() || words.size() > 3) return L"usage: :key [WINDOW [CONTROL]] KEYS";
  // A single word is the keys, not a window, so no target is named.
  if (words.size() == 1) return w32sim::PressKeys(nullptr, words[0]);
  std::wstring why;
  HWND window = Window(words[0], &why);
  if (!window) return why;
  // Without a named control, the keys go to the window's first tab stop, or to the window itself
  // when it has none.
  HWND target = window;
  if (words.size() == 3) {
    target = Control(window, words[1], &why);
    if (!target) return why;
  } else if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE)) {
    target = first;
  }
  return w32sim::PressKeys(target, words.back());
}

std::wstring ClipboardVerb(const std::wstring& arguments) {
  if (!arguments.empty()) return L"usage: :clipboard";
  const std::vector<UINT> formats = w32sim::ClipboardFormats();
  if (std::find(formats.begin(), formats.end(), static_cast<UINT>(CF_UNICODETEXT)) == formats.end()) {
    w32sim::ConsoleWrite(L"The clipboard holds no text.\n");
    return L"";
  }
  // The text exactly as stored (line ends and tabs included), then a line end.
  w32sim::ConsoleWrite(w32sim::ClipboardText() + L"\n");
  return L"";
}

std::wstring WaitVerb(const std::wstring& arguments) {
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but does not clear it on success, so a stale value would reject
  // a good number.
  errno = 0;
  long long ms = std::wcstoll(arguments.c_str(), &end, 10);
  // Empty text needs its own test: it parses as 0 with end at the terminator. Trailing characters,
  // as in "5s", leave *end non-zero.
  if (arguments.empty() || !end || *end || errno != 0 || ms < 0 || ms > kMaxWaitMs)
    return L"usage: :wait MS (milliseconds, 0 to " + std::to_wstring(kMaxWaitMs) + L")";
  w32sim::RunMessagesFor(static_cast<DWORD>(ms));
  return L"";
}

// The whole argument is the key name. The key is still down when the verb returns, so it affects
// the verbs that follow.
std::wstring HoldVerb(const std::wstring& arguments) {
  int vk = w32sim::VirtualKeyOf(arguments);
  if (!vk) return L"unknown key \"" + arguments + L"\"";
  w32sim::SetKeyDown(vk, true);
  return L"";
}

// Clicks the close box of the window's top-level window: the window gets
// WM_SYSCOMMAND SC_CLOSE, as from a click on its caption.
std::wstring CloseVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  if (words.size() != 1) return L"usage: :close WINDOW";
  std::wstring why;
  HWND window = Window(words[0], &why);
  if (!window) return why;
  HWND top = GetAncestor(window, GA_ROOT);
  if (!Usable(top)) return L"the window cannot be used now";
  if (!(GetWindowLongW(top, GWL_STYLE) & WS_SYSMENU) || (GetClassLongPtrW(top, GCL_STYLE) & CS_NOCLOSE))
    return L"the window has no close box";
  // The close box is at the caption's right end; the click there activates
  // the window, as any click in it does.
  RECT frame{};
  GetWindowRect(top, &frame);
  ReachWindow(top, POINT{frame.right - kCloseBoxReach, frame.top + kCloseBoxReach}, true);
  SetForegroundWindow(top);
  PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
  return L"";
}

// Queues the argument unsplit, with its quotes and blanks.
std::wstring AnswerVerb(const std::wstring& arguments) {
  w32sim::QueueAnswer(arguments);
  return L"";
}

bool ClickReady(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  // Must choose the form as ClickVerb does; otherwise "main 10 20" would wait for a control named
  // 10.
  return WindowReady(words, ClicksWindowPoint(words) ? 1 : 2);
}
// Waits for the window only; whether the command exists is left to MenuVerb.
bool MenuReady(const std::wstring& arguments) { return WindowReady(SplitWords(arguments), 1); }
bool CloseReady(const std::wstring& arguments) { return WindowReady(SplitWords(arguments), 1); }
bool TypeReady(const std::wstring& arguments) { return WindowReady(SplitWords(arguments), 2); }
bool KeyReady(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  // One word names no window, so there is nothing to wait for. Two words need the window, three
  // the control as well, matching how KeyVerb reads them.
  return words.size() < 2 || WindowReady(words, words.size() == 3 ? 2 : 1);
}
