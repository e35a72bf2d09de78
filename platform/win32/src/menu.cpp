// Menus (menu bars and popups, from resources or built at run time), the
// item functions, accelerator tables with TranslateAccelerator, and string
// tables with LoadString.
#include <algorithm>

#include "menu.h"
#include "resource_layouts.h"
#include "wm.h"

namespace w32sim {
namespace detail {

namespace {

// Recursive because functions that hold it call MenuOf, FindMenuItem and each other, which lock it
// again. It guards both the map and the items of the menus.
std::recursive_mutex g_menuMutex;
std::map<HMENU, std::shared_ptr<Menu>> g_menus;
std::mutex g_accelMutex;
std::map<HACCEL, std::vector<ACCEL>> g_accels;

// Registers an empty menu under a fresh handle. The map holds shared pointers, so a Menu in use by
// another thread outlives its removal from the map.
HMENU NewMenu(bool popup) {
  HMENU h = MrvtHandleFromValue<HMENU>(NewHandleValue());
  auto m = std::make_shared<Menu>();
  m->popup = popup;
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  g_menus[h] = m;
  return h;
}

// Reads an item count and then that many items, recursing where an item is a popup. The reader's
// bad flag ends the loop on truncated data, so a huge count does not run on; the depth limit of 16
// bounds the recursion.
void BuildItems(layout::Reader& r, HMENU menu, int depth) {
  uint32_t count = r.U32();
  for (uint32_t i = 0; i < count && !r.bad && depth < 16; ++i) {
    MenuItem item;
    item.type = r.U32();
    item.state = r.U32();
    item.id = r.U32();
    // This field is not used, but it must be consumed to bring the reader to the popup flag.
    r.U32();
    bool popup = r.U32() != 0;
    item.text = r.Text();
    if (popup) {
      item.sub = NewMenu(true);
      BuildItems(r, item.sub, depth + 1);
    }
    // The item is added even when its nested items turned out bad. That keeps the submenu
    // reachable from its parent, so LoadMenuW can destroy the whole partial tree.
    if (auto m = MenuOf(menu)) m->items.push_back(item);
  }
}

UINT StateFlags(UINT flags) { return flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT); }

}  // namespace

std::shared_ptr<Menu> MenuOf(HMENU menu) {
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  auto it = g_menus.find(menu);
  return it == g_menus.end() ? nullptr : it->second;
}

// Finds an item by position in this menu alone, or by command id through the whole tree, depth
// first, with the first match winning. The container is the menu that directly holds the item: if
// the bar's first popup has the command at position 1, the result is that popup and index 1, not
// the bar. The index is good only while g_menuMutex stays held, so callers that use it lock first.
bool FindMenuItem(HMENU menu, UINT item, bool byPosition, HMENU* container, size_t* index) {
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  auto m = MenuOf(menu);
  if (!m) return false;
  if (byPosition) {
    if (item >= m->items.size()) return false;
    *container = menu;
    *index = item;
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    // Popups and separators do not match by id; a popup is only searched for what it contains. A
    // popup item itself can therefore be reached by position only.
    if (!it.sub && it.id == item && !(it.type & MFT_SEPARATOR)) {
      *container = menu;
      *index = i;
      return true;
    }
    if (it.sub && FindMenuItem(it.sub, item, false, container, index)) return true;
  }
  return false;
}

// Finds which menu holds the given popup and at what position, searching the tree below root.
// TranslateAcceleratorW needs the position for WM_INITMENUPOPUP.
bool FindPopupOf(HMENU root, HMENU popup, HMENU* parent, size_t* index) {
  auto m = MenuOf(root);
  if (!m) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (m->items[i].sub == popup) {
      *parent = root;
      *index = i;
      return true;
    }
    if (m->items[i].sub && FindPopupOf(m->items[i].sub, popup, parent, index)) return true;
  }
  return false;
}

}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail;

extern "C" {

HMENU WINAPI CreateMenu() { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu() { return NewMenu(true); }

BOOL WINAPI IsMenu(HMENU menu) { return MenuOf(menu) != nullptr; }

// Destroys a menu and its submenus. The handles of the submenus are collected first, because the
// items may go away with the map entry. The entry is erased before the recursion, so a menu met a
// second time is simply not found.
BOOL WINAPI DestroyMenu(HMENU menu) {
  std::vector<HMENU> subs;
  {
    std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    for (auto& item : it->second->items)
      if (item.sub) subs.push_back(item.sub);
    g_menus.erase(it);
  }
  for (HMENU s : subs) DestroyMenu(s);
  return TRUE;
}

HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, RT_MENU);
  if (!res) return nullptr;
  const void* data = LockResource(LoadResource(instance, res));
  w32sim::layout::Reader r(data, SizeofResource(instance, res));
  // The marker is checked before a menu is created, so foreign data leaves nothing to clean up.
  if (r.U32() != w32sim::layout::kMenuMagic) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HMENU menu = NewMenu(false);
  BuildItems(r, menu, 0);
  // Truncated data is noticed only after building, so the partial menu and the submenus it already
  // has are destroyed.
  if (r.bad) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

// Only top-level windows take a menu bar, so a window with a parent is refused. A null menu
// removes the bar. The previous menu is not destroyed and remains the caller's to free.
BOOL WINAPI SetMenu(HWND window, HMENU menu) {
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(window);
    if (!w || w->parent) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (menu && !MenuOf(menu)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    w->menu = menu;
  }
  // The frame change makes the window lay out its non-client area again for the new bar. It is
  // sent after the lock is released, because it can call into window procedures.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

HMENU WINAPI GetMenu(HWND window) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  return w && !w->parent ? w->menu : nullptr;
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
  auto m = MenuOf(menu);
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(position)].sub;
}

int WINAPI GetMenuItemCount(HMENU menu) {
  auto m = MenuOf(menu);
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
  auto m = MenuOf(menu);
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0xFFFFFFFF;
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  // A popup has no command id of its own, so it gives the same value as a bad position.
  return it.sub ? 0xFFFFFFFF : it.id;
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  HMENU container;
  size_t index;
  if (!FindMenuItem(menu, item, (flags & MF_BYPOSITION) != 0, &container, &index)) return 0xFFFFFFFF;
  const MenuItem& it = MenuOf(container)->items[index];
  // For a popup the item count goes into the second byte and the low byte carries the state. A
  // grayed popup with three items gives 0x10 | 0x300 | 0x01 = 0x311.
  if (it.sub) return MF_POPUP | (static_cast<UINT>(MenuOf(it.sub)->items.size()) << 8) | (it.state & 0xFF);
  return it.state | it.type;
}

// Copies an item's text, cut to fit and terminated. The size includes the terminator: with size 5,
// "Save As" becomes "Save" and 4 is returned. Without a buffer or with no room the full length is
// returned, and an item not found gives 0.
int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  HMENU container;
  size_t index;
  if (!FindMenuItem(menu, item, (flags & MF_BYPOSITION) != 0, &container, &index)) return 0;
  const std::wstring& text = MenuOf(container)->items[index].text;
  if (!buffer || size <= 0) return static_cast<int>(text.size());
  int n = std::min<int>(size - 1, static_cast<int>(text.size()));
  std::wmemcpy(buffer, text.c_str(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

// Replaces only the grayed and disabled bits and returns their old value, so 0 means that the item
// was enabled and -1 that it was not found. Graying a checked item turns state 8 into 9 and
// returns 0.
BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  HMENU container;
  size_t index;
  if (!FindMenuItem(menu, item, (enable & MF_BYPOSITION) != 0, &container, &index)) return -1;
  MenuItem& it = MenuOf(container)->items[index];
  UINT old = it.state & (MF_GRAYED | MF_DISABLED);
  it.state = (it.state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check) {
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  HMENU container;
  size_t index;
  if (!FindMenuItem(menu, item, (check & MF_BYPOSITION) != 0, &container, &index)) return 0xFFFFFFFF;
  MenuItem& it = MenuOf(container)->items[index];
  DWORD old = it.state & MF_CHECKED;
  // Only the checked bit changes. An item not found returns 0xFFFFFFFF, which cannot be confused
  // with the old bit.
  it.state = (it.state & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  auto m = MenuOf(menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  MenuItem item;
  item.type = flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
  item.state = StateFlags(flags);
  // With MF_POPUP the id argument carries the submenu's handle instead of a command. The item then
  // refers to that menu, and destroying this one destroys it too.
  if (flags & MF_POPUP) item.sub = reinterpret_cast<HMENU>(id);
  else item.id = static_cast<UINT>(id);
  if (!(flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP)) && text) item.text = text;
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  m->items.push_back(item);
  return TRUE;
}

BOOL WINAPI InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  auto m = MenuOf(menu);
  if (!m || !info) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  // The default place is the end, used when the id is not found. A position beyond the end is cut
  // to it as well.
  size_t at = m->items.size();
  if (byPosition) {
    at = std::min<size_t>(item, m->items.size());
  } else {
    for (size_t i = 0; i < m->items.size(); ++i)
      if (m->items[i].id == item) at = i;
  }
  // An empty item is inserted first and then filled by position, so SetMenuItemInfoW does the mask
  // handling for both functions. The lock is held across both steps, so the position still names
  // the new item.
  m->items.insert(m->items.begin() + static_cast<long>(at), MenuItem{});
  return SetMenuItemInfoW(menu, static_cast<UINT>(at), TRUE, info);
}

// Changes just the fields named in the mask and leaves the others as they were. Assigning a new
// submenu does not destroy the one it replaces.
BOOL WINAPI SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!info || info->cbSize != sizeof(MENUITEMINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  HMENU container;
  size_t index;
  if (!FindMenuItem(menu, item, byPosition != FALSE, &container, &index)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  MenuItem& it = MenuOf(container)->items[index];
  UINT mask = info->fMask;
  // MIIM_TYPE sets type and text together, and a null text clears the old one. MIIM_STRING below
  // differs: there a null text leaves the old one in place.
  if (mask & MIIM_TYPE) {
    it.type = info->fType;
    if (!(info->fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)))
      it.text = info->dwTypeData ? info->dwTypeData : L"";
  }
  if (mask & MIIM_FTYPE) it.type = info->fType;
  if ((mask & MIIM_STRING) && info->dwTypeData) it.text = info->dwTypeData;
  if (mask & MIIM_STATE) it.state = info->fState;
  if (mask & MIIM_ID) it.id = info->wID;
  if (mask & MIIM_SUBMENU) it.sub = info->hSubMenu;
  if (mask & MIIM_DATA) it.data = info->dwItemData;
  return TRUE;
}

BOOL WINAPI GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  if (!info || info->cbSize != sizeof(MENUITEMINFOW)) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  HMENU container;
  size_t index;
  if (!FindMenuItem(menu, item, byPosition != FALSE, &container, &index)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  const MenuItem& it = MenuOf(container)->items[index];
  UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.type;
  if (mask & (MIIM_TYPE | MIIM_STRING)) {
    // On input cch is the buffer's size with its terminator; on output it is the number of
    // characters without it. A caller can ask with a null buffer, get 7 for "Save As", and call
    // again with a cch of 8.
    if (info->dwTypeData && info->cch > 0) {
      size_t n = std::min<size_t>(info->cch - 1, it.text.size());
      std::wmemcpy(info->dwTypeData, it.text.c_str(), n);
      info->dwTypeData[n] = 0;
      info->cch = static_cast<UINT>(n);
    } else {
      info->cch = static_cast<UINT>(it.text.size());
    }
  }
  if (mask & MIIM_STATE) info->fState = it.state;
  if (mask & MIIM_ID) info->wID = it.id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = it.sub;
  if (mask & MIIM_DATA) info->dwItemData = it.data;
  return TRUE;
}

// Takes the item out of its menu but does not destroy a submenu it had; that handle remains valid
// and can be attached elsewhere. DeleteMenu is the variant that destroys it.
BOOL WINAPI RemoveMenu(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
  HMENU container;
  size_t index;
  if (!FindMenuItem(menu, item, (flags & MF_BYPOSITION) != 0, &container, &index)) return FALSE;
  auto m = MenuOf(container);
  m->items.erase(m->items.begin() + static_cast<long>(index));
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU menu, UINT item, UINT flags) {
  HMENU sub = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(g_menuMutex);
    HMENU container;
    size_t index;
    if (!FindMenuItem(menu, item, (flags & MF_BYPOSITION) != 0, &container, &index)) return FALSE;
    // The submenu must be noted before RemoveMenu erases the item that refers to it.
    sub = MenuOf(container)->items[index].sub;
  }
  if (!RemoveMenu(menu, item, flags)) return FALSE;
  if (sub) DestroyMenu(sub);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND window) { return IsWindow(window); }

// --- Accelerators --------------------------------------------------------------------

HACCEL WINAPI CreateAcceleratorTableW(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HACCEL h = MrvtHandleFromValue<HACCEL>(NewHandleValue());
  std::lock_guard<std::mutex> lock(g_accelMutex);
  g_accels[h].assign(entries, entries + count);
  return h;
}

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, RT_ACCELERATOR);
  if (!res) return nullptr;
  w32sim::layout::Reader r(LockResource(LoadResource(instance, res)), SizeofResource(instance, res));
  if (r.U32() != w32sim::layout::kAccelMagic) return nullptr;
  std::vector<ACCEL> entries;
  uint32_t count = r.U32();
  // Each entry is three 32-bit values, narrowed to the sizes ACCEL has. A short resource sets the
  // reader's bad flag, and then the whole table is rejected rather than loaded in part.
  for (uint32_t i = 0; i < count && !r.bad; ++i) {
    ACCEL a;
    a.fVirt = static_cast<BYTE>(r.U32());
    a.key = static_cast<WORD>(r.U32());
    a.cmd = static_cast<WORD>(r.U32());
    entries.push_back(a);
  }
  if (r.bad || entries.empty()) return nullptr;
  return CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL table) {
  std::lock_guard<std::mutex> lock(g_accelMutex);
  return g_accels.erase(table) > 0;
}

int WINAPI CopyAcceleratorTableW(HACCEL table, LPACCEL entries, int count) {
  std::lock_guard<std::mutex> lock(g_accelMutex);
  auto it = g_accels.find(table);
  if (it == g_accels.end()) return 0;
  // A null destination asks for the number of entries, so the caller can size its buffer for a
  // second call.
  if (!entries) return static_cast<int>(it->second.size());
  int n = std::min<int>(count, static_cast<int>(it->second.size()));
  std::copy(it->second.begin(), it->second.begin() + n, entries);
  return n;
}

// Matches a key message against the table and sends WM_COMMAND for the first entry that fits. It
// returns 1 when an entry matched, even if the command was then withheld, so the caller's message
// loop treats the key as used up. Other messages return 0 at once.
int WINAPI TranslateAcceleratorW(HWND window, HACCEL table, LPMSG msg) {
  if (!window || !msg) return 0;
  bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  std::vector<ACCEL> entries;
  {
    std::lock_guard<std::mutex> lock(g_accelMutex);
    auto it = g_accels.find(table);
    if (it == g_accels.end()) {
      SetLastError(ERROR_INVALID_ACCEL_HANDLE);
      return 0;
    }
    // The entries are copied so that the lock is free while messages are sent below; a handler may
    // itself create or destroy accelerator tables.
    entries = it->second;
  }
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  // The system key and character messages count as Alt being down, whatever GetKeyState reports.
  bool alt = GetKeyState(VK_MENU) < 0 || msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
  for (const ACCEL& a : entries) {
    bool match;
    if (a.fVirt & FVIRTKEY) {
      // The modifiers must match exactly, not just be present: an entry for Ctrl+S does not fire
      // on Ctrl+Shift+S.
      match = keyDown && msg->wParam == a.key && ctrl == ((a.fVirt & FCONTROL) != 0) &&
              shift == ((a.fVirt & FSHIFT) != 0) && alt == ((a.fVirt & FALT) != 0);
    } else {
      // Character entries ignore Ctrl and Shift, since those are already reflected in the
      // character that arrived.
      match = character && msg->wParam == a.key && alt == ((a.fVirt & FALT) != 0);
    }
    if (!match) continue;
    HMENU bar = GetMenu(window);
    HMENU container = nullptr;
    size_t index = 0;
    // A disabled window or a captured mouse withholds the command, and the menu messages with it.
    bool send = IsWindowEnabled(window) && !GetCapture();
    if (send && bar && FindMenuItem(bar, a.cmd, false, &container, &index)) {
      // The menu gets its chance to update the item's state first.
      SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
      HMENU parent;
      size_t position;
      // A command placed directly on the bar has no popup to announce, so this message is sent
      // only for items further down.
      if (container != bar && FindPopupOf(bar, container, &parent, &position))
        SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(container), MAKELPARAM(position, FALSE));
      // The state is read after the messages, because their handlers may have just grayed the
      // item. If a handler removed it, the 0xFFFFFFFF result has these bits set too and the
      // command is withheld. A command missing from the menu skips this block and is sent.
      send = !(GetMenuState(bar, a.cmd, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    }
    // The 1 in the high word tells the receiver that the command came from an accelerator, where a
    // menu choice has 0.
    if (send) SendMessageW(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

// --- Strings -----------------------------------------------------------------------

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  if (!buffer) return 0;
  // Strings are stored in blocks of 16, and block numbers start at 1. Id 100 is in block 100 / 16
  // + 1 = 7, behind the 100 % 16 = 4 strings that come first.
  HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW(id / 16 + 1), RT_STRING);
  if (!res) {
    if (size > 0) buffer[0] = 0;
    return 0;
  }
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(instance, res)));
  size_t total = SizeofResource(instance, res);
  size_t at = 0;
  // Each string is a 4-byte length followed by that many wchar_t, so the ones before it must be
  // walked one by one. An empty slot has length 0 and takes just its 4 bytes.
  for (UINT i = 0; i < id % 16; ++i) {
    uint32_t n;
    if (at + 4 > total) return 0;
    std::memcpy(&n, data + at, 4);
    at += 4 + static_cast<size_t>(n) * sizeof(wchar_t);
  }
  uint32_t n = 0;
  if (at + 4 > total) return 0;
  std::memcpy(&n, data + at, 4);
  const auto* text = reinterpret_cast<const wchar_t*>(data + at + 4);
  // With size 0 the buffer argument is really the address of a pointer, which receives the text's
  // place inside the resource. The returned length is then the only sign of where the text ends.
  if (size == 0) {
    *reinterpret_cast<const wchar_t**>(buffer) = text;  // read-only, not terminated
    return static_cast<int>(n);
  }
  // One place is kept for the terminator: a size of 10 and a string of 25 characters copies 9 and
  // returns 9.
  int copied = std::min<int>(size - 1, static_cast<int>(n));
  std::wmemcpy(buffer, text, static_cast<size_t>(copied));
  buffer[copied] = 0;
  return copied;
}

}  // extern "C"
