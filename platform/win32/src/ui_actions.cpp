// The user's actions on windows, for the host's verbs and for tests: finding
// a window by name, template id, caption or class, and clicking, typing, pressing
// keys and choosing menu commands the way a user's input would arrive (queued
// input messages, the menu's WM_INITMENU and WM_INITMENUPOPUP first).
#include <cwctype>

#include "menu.h"
#include "wm.h"

namespace w32sim {

namespace {

// Guards g_names, whose keys are lower-cased on the way in and on every lookup. An entry may
// outlive its window, so a handle taken from the map has to be checked before use.
std::mutex g_namesMutex;
std::map<std::wstring, HWND> g_names;

// Brings a caption or menu text to the form in which two are compared: "&Open\tCtrl+O" becomes
// "open". Callers clean both sides, so a mnemonic mark or a shortcut in either one makes no
// difference.
std::wstring Clean(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s)
    if (c != L'&') out += c;
  size_t tab = out.find(L'\t');
  if (tab != std::wstring::npos) out.resize(tab);
  return detail::LowerText(out);
}

// Base 0 lets the prefix choose the radix: "0x10" gives 16 and "010" gives 8. The whole string
// must parse, so "12a" is text, and *value is left untouched on failure.
bool Number(const std::wstring& s, long* value) {
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  long v = std::wcstol(s.c_str(), &end, 0);
  if (!end || *end) return false;
  *value = v;
  return true;
}

std::wstring Unquote(std::wstring s) {
  if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') s = s.substr(1, s.size() - 2);
  return s;
}

// Reads the stored text under the manager's mutex rather than sending a message, so a busy window
// thread cannot hold up a search. The mutex is not recursive: never call this with it held. A
// window that is gone gives an empty text.
std::wstring TextOf(HWND w) {
  wchar_t buffer[512] = L"";
  detail::Lock lock(detail::WM().mutex);
  if (detail::Window* win = detail::FindWindowLocked(w)) return win->text;
  return buffer;
}

void Descendants(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    out.push_back(c);
    Descendants(c, out);
  }
}

// Each top-level window is followed by its whole subtree, in z-order, so the first of several
// equal matches is the topmost.
std::vector<HWND> AllWindows() {
  std::vector<HWND> top, out;
  for (HWND t = GetTopWindow(nullptr); t; t = GetWindow(t, GW_HWNDNEXT)) top.push_back(t);
  for (HWND t : top) {
    out.push_back(t);
    Descendants(t, out);
  }
  return out;
}

// A visible, enabled match wins over a hidden or disabled one.
HWND Best(const std::vector<HWND>& candidates) {
  // The enabled test is made on the root window: a disabled control in an enabled window still
  // ranks first here, and Usable refuses it later.
  for (HWND w : candidates)
    if (IsWindowVisible(w) && IsWindowEnabled(GetAncestor(w, GA_ROOT))) return w;
  for (HWND w : candidates)
    if (IsWindowVisible(w)) return w;
  // A hidden match is still returned, so that the action can answer "the window is hidden" instead
  // of finding nothing.
  return candidates.empty() ? nullptr : candidates.front();
}

// An empty result means the window can take input; otherwise it is the reason for the user. The
// root is tested too, because a modal dialog disables its owner but not the controls inside it.
std::wstring Usable(HWND w) {
  if (!w || !IsWindow(w)) return L"the window is gone";
  if (!IsWindowVisible(w)) return L"the window is hidden";
  if (!IsWindowEnabled(w) || !IsWindowEnabled(GetAncestor(w, GA_ROOT))) return L"the window is disabled";
  return L"";
}

// The active window belongs to a thread's input state, so the change has to run on the window's
// own thread.
void ActivateForClick(HWND top) {
  if (top && GetActiveWindow() != top)
    detail::RunOnWindowThread(top, [top]() -> LRESULT { return reinterpret_cast<LRESULT>(SetActiveWindow(top)); });
}

void FocusOnItsThread(HWND w) {
  detail::RunOnWindowThread(w, [w]() -> LRESULT { return reinterpret_cast<LRESULT>(SetFocus(w)); });
}

struct KeyName {
  const wchar_t* name;
  int vk;
};

const KeyName kKeys[] = {
    {L"enter", VK_RETURN},    {L"return", VK_RETURN}, {L"escape", VK_ESCAPE},  {L"esc", VK_ESCAPE},
    {L"tab", VK_TAB},         {L"space", VK_SPACE},   {L"backspace", VK_BACK}, {L"back", VK_BACK},
    {L"delete", VK_DELETE},   {L"del", VK_DELETE},    {L"insert", VK_INSERT},  {L"home", VK_HOME},
    {L"end", VK_END},         {L"pageup", VK_PRIOR},  {L"prior", VK_PRIOR},    {L"pagedown", VK_NEXT},
    {L"next", VK_NEXT},       {L"up", VK_UP},         {L"down", VK_DOWN},      {L"left", VK_LEFT},
    {L"right", VK_RIGHT},     {L"ctrl", VK_CONTROL},  {L"control", VK_CONTROL}, {L"shift", VK_SHIFT},
    {L"alt", VK_MENU},        {L"lbutton", VK_LBUTTON}, {L"rbutton", VK_RBUTTON}, {L"mbutton", VK_MBUTTON},
};

// Filled by FindCommand: the popups that lead to the command, outermost first, and the command's
// id.
struct MenuPath {
  std::vector<std::pair<HMENU, size_t>> popups;  // each popup and its position in its parent
  UINT id = 0;
};

// Searches depth first, and the first match in menu order wins. A numeric spec is compared with
// ids only, never with texts. An item that opens a popup is searched but cannot itself be the
// match.
bool FindCommand(HMENU menu, const std::wstring& spec, MenuPath* path) {
  auto m = detail::MenuOf(menu);
  if (!m) return false;
  long number;
  bool byId = Number(spec, &number);
  for (size_t i = 0; i < m->items.size(); ++i) {
    const detail::MenuItem item = m->items[i];
    if (item.sub) {
      path->popups.push_back({item.sub, i});
      if (FindCommand(item.sub, spec, path)) return true;
      // Nothing found below this popup: it leaves the path, which on success then holds only the
      // command's real ancestors.
      path->popups.pop_back();
      continue;
    }
    if (item.type & MFT_SEPARATOR) continue;
    if ((byId && item.id == static_cast<UINT>(number)) || (!byId && Clean(item.text) == Clean(spec))) {
      path->id = item.id;
      return true;
    }
  }
  return false;
}

}  // namespace

int VirtualKeyOf(const std::wstring& name) {
  std::wstring n = detail::LowerText(name);
  for (const KeyName& k : kKeys)
    if (n == k.name) return k.vk;
  // Virtual key codes of letters and digits equal their upper-case ASCII codes. A lone "f" is
  // caught here as the letter, before the function keys: "f5" gives VK_F1 + 5 - 1, which is VK_F5.
  if (n.size() == 1 && std::iswalnum(n[0])) return static_cast<int>(std::towupper(n[0]));
  if (n.size() >= 2 && n[0] == L'f') {
    long f;
    if (Number(n.substr(1), &f) && f >= 1 && f <= 12) return VK_F1 + static_cast<int>(f) - 1;
  }
  return 0;
}

// A name given again moves to the new window; a null window removes the name.
void NameWindow(const std::wstring& name, HWND window) {
  std::lock_guard<std::mutex> lock(g_namesMutex);
  if (window) g_names[detail::LowerText(name)] = window;
  else g_names.erase(detail::LowerText(name));
}

HWND NamedWindow(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(g_namesMutex);
  auto it = g_names.find(detail::LowerText(name));
  return it != g_names.end() && IsWindow(it->second) ? it->second : nullptr;
}

// Tries a registered name, then a template id, a caption and a class name; a later kind counts
// only when the earlier ones gave nothing.
HWND FindUiWindow(const std::wstring& spec) {
  std::wstring s = Unquote(spec);
  if (HWND named = NamedWindow(s)) return named;
  std::vector<HWND> all = AllWindows(), hits;
  long id;
  if (Number(s, &id)) {
    for (HWND w : all)
      if (DialogTemplateOf(w) == id) hits.push_back(w);
    // A number is final: without a dialog of that id the result is null, and captions are not
    // tried.
    return Best(hits);
  }
  std::wstring wanted = detail::LowerText(s);
  for (HWND w : all)
    if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD) && detail::LowerText(TextOf(w)) == wanted) hits.push_back(w);
  // Dialogs that are child windows were passed over above and get their turn here.
  if (hits.empty())
    for (HWND w : all)
      if (detail::IsDialogWindow(w) && detail::LowerText(TextOf(w)) == wanted) hits.push_back(w);
  // A popup without a caption (a drop-down palette, say) by its class.
  if (hits.empty())
    for (HWND w : all) {
      wchar_t name[256] = L"";
      if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD) && GetClassNameW(w, name, 256) &&
          detail::LowerText(name) == wanted)
        hits.push_back(w);
    }
  return Best(hits);
}

HWND FindControl(HWND window, const std::wstring& spec) {
  std::wstring s = Unquote(spec);
  std::vector<HWND> all, hits;
  Descendants(window, all);
  long id;
  if (Number(s, &id)) {
    for (HWND c : all)
      if (GetDlgCtrlID(c) == id) hits.push_back(c);
  } else {
    for (HWND c : all)
      if (Clean(TextOf(c)) == Clean(s)) hits.push_back(c);
  }
  return Best(hits);
}

std::wstring ClickControl(HWND control, const POINT* clientPoint, int button, bool doubleClick, WPARAM keys) {
  std::wstring why = Usable(control);
  if (!why.empty()) return why;
  RECT client;
  GetClientRect(control, &client);
  // Without a point the click lands in the middle: a client area of 80 by 24 gives (40, 12).
  POINT p = clientPoint ? *clientPoint : POINT{client.right / 2, client.bottom / 2};
  ClientToScreen(control, &p);
  if (keys & MK_CONTROL) KeyEvent(VK_CONTROL, true);
  if (keys & MK_SHIFT) KeyEvent(VK_SHIFT, true);
  MoveCursor(p);
  for (int i = 0; i < (doubleClick ? 2 : 1); ++i) {
    MouseButton(p, button, true);
    MouseButton(p, button, false);
  }
  // The modifiers stay down around all the button events and come up in reverse order.
  if (keys & MK_SHIFT) KeyEvent(VK_SHIFT, false);
  if (keys & MK_CONTROL) KeyEvent(VK_CONTROL, false);
  return L"";
}

std::wstring ClickTabItem(HWND tabControl, int index) {
  RECT item;
  if (!SendMessageW(tabControl, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    return L"there is no tab " + std::to_wstring(index);
  POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  return ClickControl(tabControl, &p, 0, false, 0);
}

std::wstring TypeText(HWND control, const std::wstring& text) {
  std::wstring why = Usable(control);
  if (!why.empty()) return why;
  FocusOnItsThread(control);
  // With all the old text selected, the first character typed replaces it.
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  // With nothing to type, a backspace deletes the selection and so clears the field.
  if (text.empty()) TypeCharacter(L'\b');
  for (wchar_t c : text) TypeCharacter(c);
  return L"";
}

std::wstring PressKeys(HWND target, const std::wstring& combination) {
  if (target) {
    std::wstring why = Usable(target);
    if (!why.empty()) return why;
    FocusOnItsThread(target);
  }
  std::vector<int> keys;
  std::wstring part;
  // The added + closes the last key name too. An empty name, as in "ctrl++", is an error.
  std::wstring combo = combination + L"+";
  for (wchar_t c : combo) {
    if (c == L'+') {
      if (part.empty()) return L"\"" + combination + L"\" names no key before or after a +";
      int vk = VirtualKeyOf(part);
      if (!vk) return L"unknown key \"" + part + L"\"";
      keys.push_back(vk);
      part.clear();
    } else if (c != L' ') {
      part += c;
    }
  }
  // Keys go down only after every name has parsed, so an unknown one leaves nothing held.
  for (int vk : keys) KeyEvent(vk, true);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) KeyEvent(*it, false);
  return L"";
}

std::wstring ChooseMenuCommand(HWND window, const std::wstring& command) {
  HWND top = GetAncestor(window, GA_ROOT);
  std::wstring why = Usable(top);
  if (!why.empty()) return why;
  HMENU bar = GetMenu(top);
  if (!bar) return L"the window has no menu";
  MenuPath path;
  if (!FindCommand(bar, Unquote(command), &path)) return L"the menu has no command \"" + command + L"\"";
  // A click on the menu bar activates its window, as a click anywhere in a
  // window does: what the command opens takes that window as its owner.
  ActivateForClick(top);
  SendMessageW(top, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  for (auto& [popup, position] : path.popups)
    SendMessageW(top, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, FALSE));
  // Read after the init messages, in whose handlers a program usually enables or greys its
  // commands.
  UINT state = GetMenuState(bar, path.id, MF_BYCOMMAND);
  // The popups close innermost first, also when the command turns out to be disabled.
  for (auto it = path.popups.rbegin(); it != path.popups.rend(); ++it)
    SendMessageW(top, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(it->first), 0);
  if (state != 0xFFFFFFFF && (state & (MF_GRAYED | MF_DISABLED))) return L"the command is disabled";
  // Posted, not sent: a command that opens a modal dialog would otherwise keep the caller here
  // until it closes.
  PostMessageW(top, WM_COMMAND, MAKEWPARAM(path.id, 0), 0);
  return L"";
}

}  // namespace w32sim
