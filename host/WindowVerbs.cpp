// The script verbs that act on the user interface. WINDOW names a window:
// "main" or "document", a dialog's template id, or a caption; CONTROL is a
// control id or its text. A verb whose window is not there yet (or is
// disabled) waits, while a dialog runs, until it can act (standin.h).
#include <win32/standin.h>

#include <cwctype>
#include <vector>

#include "HostWindows.h"
#include "VerbText.h"

namespace {

bool Usable(HWND w) {
  return w && IsWindowVisible(w) && IsWindowEnabled(GetAncestor(w, GA_ROOT));
}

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
  return words.size() >= 3 && IsNumber(words[1]) && IsNumber(words[2]) && (words.size() == 3 || !IsNumber(words[3]));
}

bool WindowReady(const std::vector<std::wstring>& words, size_t count) {
  if (words.size() < count) return true;  // a usage error is reported at once
  HWND w = w32sim::FindUiWindow(words[0]);
  if (!Usable(w)) return false;
  return count < 2 || w32sim::FindControl(w, words[1]) != nullptr;
}

std::wstring Click(const std::wstring& arguments) {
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
  if (tab >= 0) return w32sim::ClickTabItem(control, tab);
  return w32sim::ClickControl(control, hasPoint ? &point : nullptr, button, twice, keys);
}

std::wstring Menu(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  if (words.size() < 2) return L"usage: :menu WINDOW COMMAND";
  std::wstring why;
  HWND window = Window(words[0], &why);
  if (!window) return why;
  return w32sim::ChooseMenuCommand(window, RestAfter(arguments, 1));
}

std::wstring Type(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  if (words.size() < 2) return L"usage: :type WINDOW CONTROL TEXT";
  std::wstring why;
  HWND window = Window(words[0], &why);
  if (!window) return why;
  HWND control = Control(window, words[1], &why);
  if (!control) return why;
  return w32sim::TypeText(control, RestAfter(arguments, 2));
}

std::wstring Key(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  if (words.empty() || words.size() > 3) return L"usage: :key [WINDOW [CONTROL]] KEYS";
  if (words.size() == 1) return w32sim::PressKeys(nullptr, words[0]);
  std::wstring why;
  HWND window = Window(words[0], &why);
  if (!window) return why;
  HWND target = window;
  if (words.size() == 3) {
    target = Control(window, words[1], &why);
    if (!target) return why;
  } else if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE)) {
    target = first;
  }
  return w32sim::PressKeys(target, words.back());
}

std::wstring Wait(const std::wstring& arguments) {
  wchar_t* end = nullptr;
  long ms = std::wcstol(arguments.c_str(), &end, 10);
  if (arguments.empty() || !end || *end || ms < 0) return L"usage: :wait MILLISECONDS";
  w32sim::RunMessagesFor(static_cast<DWORD>(ms));
  return L"";
}

std::wstring HoldKey(const std::wstring& arguments, bool down) {
  int vk = w32sim::VirtualKeyOf(arguments);
  if (!vk) return L"unknown key \"" + arguments + L"\"";
  w32sim::SetKeyDown(vk, down);
  return L"";
}

}  // namespace

void RegisterWindowVerbs() {
  w32sim::RegisterVerb(L"click", Click,
                       L"WINDOW CONTROL [X Y] [#TAB] [double] [right] [ctrl] [shift]: click a control; "
                       L"WINDOW X Y [...]: click the window at a client point",
                       [](const std::wstring& a) {
                         auto words = SplitWords(a);
                         return WindowReady(words, ClicksWindowPoint(words) ? 1 : 2);
                       });
  w32sim::RegisterVerb(L"menu", Menu, L"WINDOW COMMAND: choose a menu command by id or text",
                       [](const std::wstring& a) { return WindowReady(SplitWords(a), 1); });
  w32sim::RegisterVerb(L"type", Type, L"WINDOW CONTROL TEXT: replace a control's text by typing",
                       [](const std::wstring& a) { return WindowReady(SplitWords(a), 2); });
  w32sim::RegisterVerb(L"key", Key, L"[WINDOW [CONTROL]] KEYS: press keys (ctrl+a, escape, enter, tab ...)",
                       [](const std::wstring& a) {
                         auto words = SplitWords(a);
                         return words.size() < 2 || WindowReady(words, words.size() == 3 ? 2 : 1);
                       });
  w32sim::RegisterVerb(L"answer", [](const std::wstring& a) {
    w32sim::QueueAnswer(a);
    return std::wstring();
  }, L"TEXT: the answer of the next box or dialog that asks");
  w32sim::RegisterVerb(L"wait", Wait, L"MILLISECONDS: let windows and timers run");
  w32sim::RegisterVerb(L"hold", [](const std::wstring& a) { return HoldKey(a, true); }, L"KEY: hold a key or button down");
}
