// Window classes and windows: creation and destruction (owned windows first,
// then WM_DESTROY from the parent down and WM_NCDESTROY from the children up),
// styles and window longs, text, properties, rectangles and coordinate
// mapping, z-order, showing and moving.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "wm.h"

namespace w32sim {
namespace detail {

namespace {

DWORD Me() { return GetCurrentThreadId(); }

// A class can be asked for by name or by atom: a pointer that IS_INTRESOURCE accepts carries the
// atom in its low word and is compared as a number. Otherwise both names pass through LowerText,
// so "Button" and "BUTTON" meet if it folds case. A null name counts as atom 0 here, so callers
// rule it out first.
bool NameMatches(const ClassInfo& c, LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  return LowerText(c.name) == LowerText(name);
}

// Places the window in its z-order list: a parent's children, or the
// top-level list where topmost windows stay above the others.
void InsertZOrderLocked(Window& w, uint32_t after, bool bottom) {
  Manager& m = WM();
  std::vector<uint32_t>* list = nullptr;
  if (w.parent) {
    Window* p = FindWindowLocked(w.parent);
    if (!p) return;
    list = &p->children;
  } else {
    list = &m.topLevel;
  }
  // Dropping the handle first lets the same function both add a new window and move an existing
  // one, without leaving it in the list twice.
  list->erase(std::remove(list->begin(), list->end(), w.handle), list->end());
  if (bottom) {
    list->push_back(w.handle);
    return;
  }
  // An `after` handle that isn't in this list, such as a window with another parent, isn't an
  // error: control falls through and the window goes to the top of its band.
  if (after) {
    auto it = std::find(list->begin(), list->end(), after);
    if (it != list->end()) {
      list->insert(it + 1, w.handle);
      return;
    }
  }
  auto pos = list->begin();
  // Index 0 is the top. A non-topmost top-level window steps over the leading topmost ones: with
  // the list [T1, T2, A], where T1 and T2 are topmost, a new B lands at index 2 and gives [T1, T2,
  // B, A]. Children and topmost windows go straight to index 0.
  if (!w.parent && !(w.exStyle & WS_EX_TOPMOST)) {
    while (pos != list->end()) {
      Window* o = FindWindowLocked(*pos);
      if (!o || !(o->exStyle & WS_EX_TOPMOST)) break;
      ++pos;
    }
  }
  list->insert(pos, w.handle);
}

// Finds the sibling list through w.parent, so it has to run while that field still names the old
// parent; SetParent relies on this order. Erasing from the top-level list as well is harmless for
// a child, which isn't found there.
void RemoveFromZOrderLocked(Window& w) {
  Manager& m = WM();
  if (Window* p = FindWindowLocked(w.parent))
    p->children.erase(std::remove(p->children.begin(), p->children.end(), w.handle), p->children.end());
  m.topLevel.erase(std::remove(m.topLevel.begin(), m.topLevel.end(), w.handle), m.topLevel.end());
}

// Builds the desktop window on first use and then keeps returning its handle. It lives in the
// window map but not in the top-level list, and has no class, which is why GetClassNameW has a
// fallback name and LiveWindowCount and DestroyWindow treat it apart. The caller holds the manager
// lock.
uint32_t DesktopLocked() {
  Manager& m = WM();
  if (m.desktop) return m.desktop;
  auto w = std::make_unique<Window>();
  w->handle = NewHandleValue();
  w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  w->rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  w->text = L"";
  w->created = true;
  m.desktop = w->handle;
  m.windows[w->handle] = std::move(w);
  return m.desktop;
}

// Flags the whole subtree before any destroy message goes out. DestroyWindow returns at once for a
// flagged window, so a WM_DESTROY handler that destroys its own window or a child doesn't start a
// second teardown.
void MarkDestroyingLocked(Window& w) {
  w.destroying = true;
  for (uint32_t c : w.children)
    if (Window* cw = FindWindowLocked(c)) MarkDestroyingLocked(*cw);
}

void SendDestroyMessages(HWND window) {
  CallProc(window, WM_DESTROY, 0, 0);
  // The children are read only after the parent has handled WM_DESTROY, so changes its handler
  // made to them count. The list is copied because the lock can't be held while window procedures
  // run, and those may alter it.
  std::vector<uint32_t> children;
  {
    Lock lock(WM().mutex);
    if (Window* w = FindWindowLocked(window)) children = w->children;
  }
  for (uint32_t c : children) SendDestroyMessages(H(c));
}

// Second half of the teardown: frees the children first, sends WM_NCDESTROY while the window can
// still be looked up, and then removes what refers to it. CreateWindowExW also calls it directly
// when WM_NCCREATE fails. The lock is released and retaken on the way, so the window is looked up
// again each time.
void FreeWindow(HWND window) {
  std::vector<uint32_t> children;
  {
    Lock lock(WM().mutex);
    if (Window* w = FindWindowLocked(window)) children = w->children;
  }
  for (uint32_t c : children) FreeWindow(H(c));
  CallProc(window, WM_NCDESTROY, 0, 0);
  Manager& m = WM();
  Lock lock(m.mutex);
  Window* w = FindWindowLocked(window);
  if (!w) return;
  // Timers and queued messages that name this window are purged from its thread's queue, so that
  // none of them is delivered later for a handle that no longer exists.
  if (ThreadQueue* q = QueueLocked(w->thread, false)) {
    uint32_t handle = w->handle;
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.window == handle; }),
                    q->timers.end());
    for (auto* list : {&q->posted, &q->input})
      list->erase(std::remove_if(list->begin(), list->end(), [&](const MSG& msg) { return msg.hwnd == window; }),
                  list->end());
  }
  lock.unlock();
  ForgetWindowInput(w->handle);
  lock.lock();
  // The lock was released around ForgetWindowInput, so the earlier pointer can't be relied on; if
  // the window went away meanwhile, there is nothing left to do.
  w = FindWindowLocked(window);
  if (!w) return;
  RemoveFromZOrderLocked(*w);
  // Windows that still name this one as owner become unowned, so that walks along the owner chain,
  // as in GetAncestor, don't meet a dead handle.
  for (auto& [h, other] : m.windows)
    if (other->owner == w->handle) other->owner = 0;
  if (m.foreground == w->handle) m.foreground = 0;
  HMENU menu = w->parent ? nullptr : w->menu;  // a menu bar goes with its window
  // The map holds the window by unique_ptr, so this deletes it and `w` must not be used
  // afterwards. That is why the menu handle was copied beforehand; the menu itself is destroyed
  // once the lock is released.
  m.windows.erase(w->handle);
  lock.unlock();
  if (menu) DestroyMenu(menu);
}

std::once_flag g_systemClasses;

}  // namespace

// Handle 0 means "no window" and gives null, so callers can pass a parent or owner field without
// testing it first. The returned pointer belongs to the map: use it only under the manager lock,
// and look it up again after releasing the lock or calling a window procedure.
Window* FindWindowLocked(uint32_t handle) {
  if (!handle) return nullptr;
  auto& windows = WM().windows;
  auto it = windows.find(handle);
  return it == windows.end() ? nullptr : it->second.get();
}

Window* FindWindowLocked(HWND window) { return FindWindowLocked(V(window)); }

// An exact instance match wins at once. Failing that, the first class with the right name is kept
// as a fallback, and a later system or CS_GLOBALCLASS match replaces it. So a class registered by
// instance 1 is still found when instance 2 asks, unless instance 2 has its own or a global one
// comes later in the list.
std::shared_ptr<ClassInfo> FindClassLocked(LPCWSTR name, HINSTANCE instance) {
  if (!name) return nullptr;
  std::shared_ptr<ClassInfo> any;
  for (auto& c : WM().classes) {
    if (!NameMatches(*c, name)) continue;
    if (c->instance == instance) return c;
    if (!any || c->system || (c->style & CS_GLOBALCLASS)) any = c;
  }
  return any;
}

// Computes how much the frame, caption, menu and scroll bars take from each side. One base frame
// is chosen, with thick frame before dialog frame before plain border, and the client and static
// edges are then added to it. With a frame of 8 and a caption of 23, the result is left 8, top 31,
// right 8, bottom 8.
RECT ClientInsets(DWORD style, DWORD exStyle, bool menu, bool scrollBars) {
  int frame = 0;
  if (style & WS_THICKFRAME) {
    frame = GetSystemMetrics(SM_CXFRAME);
  } else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME)) {
    frame = GetSystemMetrics(SM_CXDLGFRAME);
  } else if (style & WS_BORDER) {
    frame = GetSystemMetrics(SM_CXBORDER);
  }
  if (exStyle & WS_EX_CLIENTEDGE) frame += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) frame += GetSystemMetrics(SM_CXBORDER);
  RECT r{frame, frame, frame, frame};
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain non-zero
  // test would give a caption to a window that has only a border.
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (menu) r.top += GetSystemMetrics(SM_CYMENU);
  if (scrollBars) {
    if (style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
  }
  return r;
}

namespace {
// Only a top-level window gives up space for a menu bar. Scroll bar styles are counted here,
// unlike in AdjustWindowRectEx.
RECT InsetsOf(const Window& w) { return ClientInsets(w.style, w.exStyle, !w.parent && w.menu, true); }
}  // namespace

// Returns the screen position of the client area's top left corner. A window's rect is relative to
// its parent's client area, so the origins are added up the parent chain. A parent at (100, 100)
// with insets 8 and 31 has origin (108, 131), and a frameless child at (10, 20) in it gets (118,
// 151).
POINT ClientOriginLocked(const Window& w) {
  RECT in = InsetsOf(w);
  POINT origin{w.rect.left + in.left, w.rect.top + in.top};
  if (w.parent) {
    if (Window* p = FindWindowLocked(w.parent)) {
      POINT po = ClientOriginLocked(*p);
      origin.x += po.x;
      origin.y += po.y;
    }
  }
  return origin;
}

// A top-level rect is already in screen coordinates; a child's is shifted by the client origin of
// its parent.
RECT ScreenRectLocked(const Window& w) {
  RECT r = w.rect;
  if (w.parent) {
    if (Window* p = FindWindowLocked(w.parent)) {
      POINT po = ClientOriginLocked(*p);
      OffsetRect(&r, po.x, po.y);
    }
  }
  return r;
}

// The result starts at (0, 0), and its size is clamped: a window 10 wide with 8 of frame on either
// side would come to -6 and yields 0 instead.
RECT ClientRectLocked(const Window& w) {
  RECT in = InsetsOf(w);
  LONG width = std::max<LONG>(0, w.rect.right - w.rect.left - in.left - in.right);
  LONG height = std::max<LONG>(0, w.rect.bottom - w.rect.top - in.top - in.bottom);
  return RECT{0, 0, width, height};
}

// The window and its whole parent chain must have WS_VISIBLE, so a child of a hidden parent counts
// as hidden though its own bit is set. A parent that can't be found also makes it hidden.
bool IsVisibleLocked(const Window& w) {
  if (!(w.style & WS_VISIBLE)) return false;
  if (!w.parent) return true;
  Window* p = FindWindowLocked(w.parent);
  return p && IsVisibleLocked(*p);
}

// Follows parent links only, not owners, and starts at the parent, so a window isn't its own
// descendant.
bool IsDescendantLocked(uint32_t ancestor, uint32_t window) {
  Window* w = FindWindowLocked(window);
  while (w && w->parent) {
    if (w->parent == ancestor) return true;
    w = FindWindowLocked(w->parent);
  }
  return false;
}

// Climbs parent links to the window that has none. A top-level window returns itself and an
// unknown handle returns 0, which also lets SetWindowLongPtrW clear an owner by passing 0.
uint32_t TopLevelOfLocked(uint32_t window) {
  Window* w = FindWindowLocked(window);
  while (w && w->parent) w = FindWindowLocked(w->parent);
  return w ? w->handle : 0;
}

// Moves a top-level window to the top of its band and then the windows it owns directly; a child
// window is ignored. With topmostBand the WS_EX_TOPMOST bit must be set before the insertion,
// since InsertZOrderLocked chooses the band from it.
void RaiseTopLevelLocked(uint32_t window, bool topmostBand) {
  Window* w = FindWindowLocked(window);
  if (!w || w->parent) return;
  if (topmostBand) w->exStyle |= WS_EX_TOPMOST;
  InsertZOrderLocked(*w, 0, false);
  // Owned windows stay above their owner.
  std::vector<uint32_t> owned;
  // The owned handles are gathered first because InsertZOrderLocked changes the top-level list and
  // would invalidate this iteration.
  for (uint32_t t : WM().topLevel)
    if (Window* o = FindWindowLocked(t); o && o->owner == window) owned.push_back(t);
  // Going backwards keeps their mutual order. For owned windows [A, B] in one band, B is put on
  // top and then A above it, which gives [A, B] again.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it)
    if (Window* o = FindWindowLocked(*it)) InsertZOrderLocked(*o, 0, false);
}

// Parent and id are read under the lock, but the message is sent after releasing it, since
// SendMessageW runs foreign window procedures. DestroyWindow has to call this before FreeWindow,
// while the child can still be looked up. Only the low 16 bits of the id fit into the message.
void ParentNotify(HWND child, UINT event) {
  HWND parent = nullptr;
  LONG_PTR id = 0;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(child);
    if (!w || !w->parent || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
    parent = H(w->parent);
    id = w->id;
  }
  SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(child));
}

// The core of moving, sizing, ordering, showing and hiding. It notes the old state, lets
// WM_WINDOWPOSCHANGING adjust the request, applies it under the lock, and then does activation and
// WM_WINDOWPOSCHANGED without the lock. It sends messages directly through CallProc, so it must
// run on the window's own thread: SetWindowPos and ShowWindow get there through RunOnWindowThread,
// and DestroyWindow checks the thread itself.
BOOL SetWindowPosHere(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Manager& m = WM();
  WINDOWPOS pos{window, insertAfter, x, y, cx, cy, flags};
  RECT old;
  bool wasVisible;
  {
    Lock lock(m.mutex);
    Window* w = FindWindowLocked(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    old = w->rect;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    // Parts that are not to change are filled with the current values. The WM_WINDOWPOSCHANGING
    // handler then sees real coordinates, and the comparison with `old` below finds no change
    // unless the handler made one.
    if (flags & SWP_NOMOVE) pos.x = old.left, pos.y = old.top;
    if (flags & SWP_NOSIZE) pos.cx = old.right - old.left, pos.cy = old.bottom - old.top;
  }
  if (!(flags & SWP_NOSENDCHANGING)) CallProc(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  bool activate = false;
  bool hidden = false;
  {
    Lock lock(m.mutex);
    // The handler may have destroyed the window, hence the second lookup. Position, size and
    // insert-after are taken from `pos` as the handler left them, while the choices below test the
    // original `flags` argument.
    Window* w = FindWindowLocked(window);
    if (!w) return FALSE;
    pos.cx = std::max(0, pos.cx);
    pos.cy = std::max(0, pos.cy);
    bool moved = pos.x != old.left || pos.y != old.top;
    bool sized = pos.cx != old.right - old.left || pos.cy != old.bottom - old.top;
    if (moved || sized) {
      // The area a visible child leaves has to be repainted by its parent. The old rect is already
      // in the parent's client coordinates, so it can be passed as it is.
      if (w->parent && wasVisible && !(flags & SWP_NOREDRAW))
        if (Window* p = FindWindowLocked(w->parent)) InvalidateLocked(*p, &old, true, false);
      w->rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
      if (!(flags & SWP_NOREDRAW)) InvalidateLocked(*w, nullptr, true, true);
    }
    if (!(flags & SWP_NOZORDER)) {
      HWND after = pos.hwndInsertAfter;
      // The topmost and non-topmost requests apply to top-level windows only. The first sets
      // WS_EX_TOPMOST inside RaiseTopLevelLocked; the second clears the bit before inserting, so
      // that the window lands below the topmost band.
      if (!w->parent && after == HWND_TOPMOST) {
        RaiseTopLevelLocked(w->handle, true);
      } else if (!w->parent && after == HWND_NOTOPMOST) {
        w->exStyle &= ~WS_EX_TOPMOST;
        InsertZOrderLocked(*w, 0, false);
      } else if (after == HWND_BOTTOM) {
        InsertZOrderLocked(*w, 0, true);
      } else if (after == HWND_TOP || !after) {
        // A child only moves within its siblings, while a top-level window goes through
        // RaiseTopLevelLocked so that its owned windows move along.
        if (w->parent) InsertZOrderLocked(*w, 0, false);
        else RaiseTopLevelLocked(w->handle, false);
      } else {
        InsertZOrderLocked(*w, V(after), false);
      }
    }
    if ((flags & SWP_SHOWWINDOW) && !wasVisible) {
      w->style |= WS_VISIBLE;
      InvalidateLocked(*w, nullptr, true, true);
    }
    if ((flags & SWP_HIDEWINDOW) && wasVisible) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
      if (Window* p = FindWindowLocked(w->parent)) InvalidateLocked(*p, &w->rect, true, false);
    }
    // Tested after the show and hide steps have updated the style, so a window that was just
    // hidden isn't activated. The call itself waits until the lock is released.
    if (!w->parent && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && !(w->exStyle & WS_EX_NOACTIVATE))
      activate = true;
    // Tells WM_WINDOWPOSCHANGED what really changed: a move to the position the window already has
    // arrives with SWP_NOMOVE set.
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;
  }
  // If the window just hidden was the active one of this thread, activation is passed on. The
  // queue is read under the lock, but ActivateOtherWindow is called outside it.
  if (hidden) {
    Lock lock(m.mutex);
    ThreadQueue* q = QueueLocked(Me(), false);
    bool wasActive = q && q->active == V(window);
    lock.unlock();
    if (wasActive) ActivateOtherWindow(V(window));
  }
  if (activate) SetActiveWindow(window);
  CallProc(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

// Registers the built-in controls once per process, even if several threads arrive together.
// Callers invoke it before taking the manager lock, which RegisterSystemClass takes for itself.
void EnsureSystemClasses() {
  std::call_once(g_systemClasses, [] {
    extern void RegisterBuiltInControls();
    RegisterBuiltInControls();
  });
}

// Adds a built-in class without checking for duplicates. The `system` mark keeps UnregisterClassW
// from removing it and lets a program register its own class under the same name; CS_GLOBALCLASS
// makes it a preferred fallback in FindClassLocked.
ATOM RegisterSystemClass(LPCWSTR name, WNDPROC proc, UINT style, int wndExtra, HCURSOR cursor, HBRUSH background) {
  Manager& m = WM();
  Lock lock(m.mutex);
  auto c = std::make_shared<ClassInfo>();
  c->name = name;
  c->atom = m.nextAtom++;
  c->style = style | CS_GLOBALCLASS;
  c->proc = proc;
  c->wndExtra = wndExtra;
  c->cursor = cursor;
  c->background = background;
  c->system = true;
  m.classes.push_back(c);
  return c->atom;
}

}  // namespace detail

// Counts child and hidden windows too; only the desktop is left out, as it is made on demand and
// not by a CreateWindowExW call.
size_t LiveWindowCount() {
  using namespace detail;
  Lock lock(WM().mutex);
  size_t n = 0;
  for (auto& [h, w] : WM().windows)
    if (h != WM().desktop) ++n;
  return n;
}

}  // namespace w32sim

using namespace w32sim::detail;

extern "C" {

// --- Classes ---------------------------------------------------------------

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureSystemClasses();
  Manager& m = WM();
  Lock lock(m.mutex);
  // Global classes are stored under a null instance, so two modules registering the same global
  // name collide, while ordinary classes collide only within one instance.
  HINSTANCE key = (wc->style & CS_GLOBALCLASS) ? nullptr : wc->hInstance;
  for (auto& c : m.classes) {
    if (!c->system && NameMatches(*c, wc->lpszClassName) && c->instance == key) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_shared<ClassInfo>();
  c->name = IS_INTRESOURCE(wc->lpszClassName) ? NameKey(wc->lpszClassName) : std::wstring(wc->lpszClassName);
  c->atom = m.nextAtom++;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  // Negative sizes become 0, since they are later cast to size_t to allocate the extra bytes,
  // where -1 would turn into a huge number.
  c->clsExtra = std::max(0, wc->cbClsExtra);
  c->wndExtra = std::max(0, wc->cbWndExtra);
  c->instance = key;
  c->icon = wc->hIcon;
  c->iconSmall = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  if (wc->lpszMenuName) c->menuName = NameKey(wc->lpszMenuName);
  c->extra.assign(static_cast<size_t>(c->clsExtra), 0);
  m.classes.push_back(c);
  return c->atom;
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The initializer is positional and must follow the field order of WNDCLASSEXW; the final null
  // is the small icon, which the older structure lacks.
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

// Removes a class of the given instance, or a global one whatever instance is passed. A null name
// matches nothing and ends in ERROR_CLASS_DOES_NOT_EXIST.
BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
  Manager& m = WM();
  Lock lock(m.mutex);
  for (auto it = m.classes.begin(); it != m.classes.end(); ++it) {
    auto& c = *it;
    if (c->system || !name || !NameMatches(*c, name) || (c->instance != instance && !(c->style & CS_GLOBALCLASS)))
      continue;
    // Windows share the ClassInfo object, so comparing pointers is enough to find one that still
    // uses the class; a single such window blocks the removal.
    for (auto& [h, w] : m.windows) {
      if (w->cls == c) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
      }
    }
    m.classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

// Returns the atom as the success value. The structure's lpszClassName is the caller's own pointer
// and not a copy, and a class without an instance reports the one passed in. The internal
// CS_GLOBALCLASS bit is masked out of the style.
BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW wc) {
  EnsureSystemClasses();
  Lock lock(WM().mutex);
  auto c = FindClassLocked(name, instance);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  wc->cbSize = sizeof(WNDCLASSEXW);
  wc->style = c->style & ~CS_GLOBALCLASS;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->clsExtra;
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->instance ? c->instance : instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = nullptr;
  wc->lpszClassName = name;
  wc->hIconSm = c->iconSmall;
  return c->atom;
}

BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSW wc) {
  WNDCLASSEXW ex{};
  if (!wc || !GetClassInfoExW(instance, name, &ex)) return FALSE;
  *wc = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
                  ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

int WINAPI GetClassNameW(HWND window, LPWSTR buffer, int size) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || !buffer || size <= 0) return 0;
  std::wstring name = w->cls ? w->cls->name : L"#32769";
  // One place is kept for the terminator: with size 5, "Button" is cut to "Butt" and 4 is
  // returned.
  int n = std::min<int>(size - 1, static_cast<int>(name.size()));
  std::wmemcpy(buffer, name.c_str(), n);
  buffer[n] = 0;
  return n;
}

ULONG_PTR WINAPI GetClassLongPtrW(HWND window, int index) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || !w->cls) return 0;
  ClassInfo& c = *w->cls;
  switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_STYLE: return c.style & ~CS_GLOBALCLASS;
    case GCW_ATOM: return c.atom;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    default:
      // A non-negative index is a byte offset into the class's extra bytes, and a whole LONG_PTR
      // must fit behind it. With 16 extra bytes and an 8-byte LONG_PTR, index 8 is accepted and 9
      // is refused. memcpy is used because the offset need not be aligned.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= c.extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, c.extra.data() + index, sizeof v);
        return static_cast<ULONG_PTR>(v);
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Writes to the ClassInfo shared by the windows of the class, so the change reaches them all and
// not just the window passed in. The window procedure, atom and extra sizes can't be set here and
// end in ERROR_INVALID_INDEX.
ULONG_PTR WINAPI SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || !w->cls) return 0;
  ClassInfo& c = *w->cls;
  ULONG_PTR old = 0;
  switch (index) {
    case GCLP_HCURSOR: old = reinterpret_cast<ULONG_PTR>(c.cursor); c.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HBRBACKGROUND: old = reinterpret_cast<ULONG_PTR>(c.background); c.background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HICON: old = reinterpret_cast<ULONG_PTR>(c.icon); c.icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: old = reinterpret_cast<ULONG_PTR>(c.iconSmall); c.iconSmall = reinterpret_cast<HICON>(value); break;
    case GCL_STYLE: old = c.style; c.style = static_cast<UINT>(value); break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= c.extra.size()) {
        std::memcpy(&old, c.extra.data() + index, sizeof old);
        std::memcpy(c.extra.data() + index, &value, sizeof value);
        break;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}

// --- Creation and destruction ----------------------------------------------------

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  EnsureSystemClasses();
  Manager& m = WM();
  HWND handle;
  // Visibility is held back: WS_VISIBLE is stripped from the stored style, and ShowWindow runs at
  // the very end, after the creation messages, so the window isn't shown before WM_CREATE has
  // succeeded.
  bool visible = (style & WS_VISIBLE) != 0;
  {
    Lock lock(m.mutex);
    auto cls = FindClassLocked(className, instance);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // A message-only request is treated as a window without parent or owner.
    if (parent == HWND_MESSAGE) parent = nullptr;
    Window* pw = parent ? FindWindowLocked(parent) : nullptr;
    if (parent && !pw) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if ((style & WS_CHILD) && !pw) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->handle = NewHandleValue();
    w->cls = cls;
    // The procedure is copied per window, so replacing it through GWLP_WNDPROC affects this window
    // alone.
    w->proc = cls->proc;
    w->instance = instance;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    if (!(style & (WS_CHILD | WS_POPUP))) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
    // The `menu` argument has two meanings: for a child it carries the control id, otherwise it is
    // the menu bar. The `parent` argument likewise becomes the parent of a child but the owner of
    // other windows, lifted to its top-level window, so passing a button makes the button's
    // top-level window the owner.
    if (style & WS_CHILD) {
      w->parent = pw->handle;
      w->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
      w->owner = pw ? TopLevelOfLocked(pw->handle) : 0;
      w->menu = menu;
    }
    bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    // CW_USEDEFAULT in x decides for y as well, whatever y holds; width decides for height in the
    // same way. Only overlapped windows get a real default, others get 0.
    if (x == CW_USEDEFAULT) {
      x = overlapped ? 120 : 0;
      y = overlapped ? 80 : 0;
    }
    if (width == CW_USEDEFAULT) {
      width = overlapped ? 1024 : 0;
      height = overlapped ? 768 : 0;
    }
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->thread = GetCurrentThreadId();
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->text = windowName ? windowName : L"";
    QueueLocked(w->thread, true);
    handle = H(w->handle);
    // The pointer stays valid after the move below, because only ownership passes to the map and
    // the object itself doesn't change its address.
    Window* raw = w.get();
    m.windows[w->handle] = std::move(w);
    // New child windows go below their siblings, so that a dialog's controls
    // stand in the order they were made (its tab order); top-level windows
    // go on top.
    InsertZOrderLocked(*raw, 0, raw->parent != 0);
  }
  // CREATESTRUCTW lists height before width and y before x. The handlers get the resolved default
  // position and size, and the style as requested, still with WS_VISIBLE.
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName, className, exStyle};
  // The two failures are undone differently. A zero from WM_NCCREATE goes straight to FreeWindow,
  // so the window gets WM_NCDESTROY but no WM_DESTROY; a -1 from WM_CREATE takes the full
  // DestroyWindow path.
  if (!CallProc(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    FreeWindow(handle);
    return nullptr;
  }
  if (CallProc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  RECT client;
  POINT origin;
  {
    Lock lock(m.mutex);
    Window* w = FindWindowLocked(handle);
    // Handlers may have destroyed the window during WM_CREATE, so it is looked up again here and
    // tested with IsWindow after the later messages. The caller gets null instead of a dead
    // handle.
    if (!w) return nullptr;
    w->created = true;
    client = ClientRectLocked(*w);
    origin = ClientOriginLocked(*w);
    // WM_MOVE reports a child's position relative to its parent's client area, so the parent's
    // origin is taken off again: (118, 151) less (108, 131) gives (10, 20).
    if (Window* p = FindWindowLocked(w->parent)) {
      POINT po = ClientOriginLocked(*p);
      origin.x -= po.x;
      origin.y -= po.y;
    }
  }
  CallProc(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  CallProc(handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (!IsWindow(handle)) return nullptr;
  ParentNotify(handle, WM_CREATE);
  if (visible && IsWindow(handle)) ShowWindow(handle, SW_SHOW);
  return IsWindow(handle) ? handle : nullptr;
}

// Runs the teardown in a fixed order: owned windows, hiding, flagging the subtree, notifying the
// parent, WM_DESTROY downwards, and then FreeWindow upwards. Only the thread that created the
// window may do this, and the desktop is refused.
BOOL WINAPI DestroyWindow(HWND window) {
  Manager& m = WM();
  std::vector<uint32_t> owned;
  {
    Lock lock(m.mutex);
    Window* w = FindWindowLocked(window);
    if (!w || w->handle == m.desktop) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->thread != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // Teardown is already under way, so a repeated call from a handler succeeds without doing
    // anything.
    if (w->destroying) return TRUE;
    // Handles are collected first, because destroying the owned windows erases entries from the
    // map being walked here.
    for (auto& [h, o] : m.windows)
      if (o->owner == w->handle && !o->destroying) owned.push_back(h);
  }
  // Owned windows go first, completely.
  for (uint32_t o : owned) DestroyWindow(H(o));
  {
    Lock lock(m.mutex);
    Window* w = FindWindowLocked(window);
    if (!w) return TRUE;
    bool visible = (w->style & WS_VISIBLE) != 0;
    lock.unlock();
    // Hiding comes before the flagging, so the window still gets its position messages and passes
    // on activation as a normal live window. Those handlers may destroy it, hence the new lookup
    // afterwards.
    if (visible)
      SetWindowPosHere(window, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    lock.lock();
    w = FindWindowLocked(window);
    if (!w) return TRUE;
    MarkDestroyingLocked(*w);
  }
  ParentNotify(window, WM_DESTROY);
  SendDestroyMessages(window);
  FreeWindow(window);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND window) {
  Lock lock(WM().mutex);
  return FindWindowLocked(window) != nullptr;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  return w && IsVisibleLocked(*w);
}

// Looks only at the window's own WS_DISABLED bit; a child of a disabled parent still reports
// enabled.
BOOL WINAPI IsWindowEnabled(HWND window) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI IsWindowUnicode(HWND window) { return IsWindow(window); }

BOOL WINAPI IsIconic(HWND window) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  return w && (w->style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND window) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  return w && (w->style & WS_MAXIMIZE);
}

// Does its work on the window's thread and returns whether the window was disabled before, not
// whether the call succeeded. The lock is dropped around each message, so the window is looked up
// again before its style is changed.
BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  if (!IsWindow(window)) return FALSE;
  return static_cast<BOOL>(RunOnWindowThread(window, [=]() -> LRESULT {
    bool wasDisabled;
    {
      Lock lock(WM().mutex);
      Window* w = FindWindowLocked(window);
      if (!w) return FALSE;
      wasDisabled = (w->style & WS_DISABLED) != 0;
      // The window is already in the wanted state, so no messages are sent: enabling an enabled
      // window compares false with false and returns 0.
      if (wasDisabled == !enable) return wasDisabled;
    }
    if (!enable) CallProc(window, WM_CANCELMODE, 0, 0);
    {
      Lock lock(WM().mutex);
      Window* w = FindWindowLocked(window);
      if (!w) return wasDisabled;
      if (enable) w->style &= ~WS_DISABLED;
      else w->style |= WS_DISABLED;
    }
    // A disabled window must not keep the keyboard focus, and neither may a descendant of it.
    if (!enable) {
      HWND focus = GetFocus();
      if (focus && (focus == window || IsChild(window, focus))) SetFocus(nullptr);
    }
    CallProc(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(window, nullptr, TRUE);
    return wasDisabled;
  }));
}

// Translates the show command into style bits and SetWindowPosHere flags, on the window's thread.
// The result is the window's earlier WS_VISIBLE bit, so FALSE is also the normal answer when a
// hidden window is shown.
BOOL WINAPI ShowWindow(HWND window, int command) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(RunOnWindowThread(window, [=]() -> LRESULT {
    bool wasVisible, child;
    {
      Lock lock(WM().mutex);
      Window* w = FindWindowLocked(window);
      if (!w) return FALSE;
      wasVisible = (w->style & WS_VISIBLE) != 0;
      child = w->parent != 0;
    }
    bool show = command != SW_HIDE;
    // Showing a child neither activates it nor changes its place among its siblings, whatever the
    // command.
    bool noActivate = command == SW_SHOWNA || command == SW_SHOWNOACTIVATE || command == SW_SHOWMINNOACTIVE ||
                      command == SW_HIDE || child;
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | (noActivate ? SWP_NOACTIVATE | SWP_NOZORDER : 0) |
                 (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT sizeType = SIZE_RESTORED;
    {
      Lock lock(WM().mutex);
      Window* w = FindWindowLocked(window);
      if (!w) return FALSE;
      if ((command == SW_MAXIMIZE) && !child) {
        w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
        MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
        // The monitor is queried without the lock. `w` isn't used after this point; the work area
        // goes into local variables, and clearing the two flags makes SetWindowPosHere apply it.
        lock.unlock();
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi);
        x = mi.rcWork.left, y = mi.rcWork.top, cx = mi.rcWork.right - mi.rcWork.left, cy = mi.rcWork.bottom - mi.rcWork.top;
        flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
        sizeType = SIZE_MAXIMIZED;
      } else if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE) {
        w->style |= WS_MINIMIZE;
        sizeType = SIZE_MINIMIZED;
      } else if (command == SW_RESTORE || command == SW_SHOWNORMAL) {
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
      }
    }
    if (show != wasVisible) CallProc(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // Nothing about visibility or size changes, so the position messages are skipped. SW_SHOW on a
    // visible top-level window therefore only activates it.
    if (show == wasVisible && sizeType == SIZE_RESTORED && (flags & SWP_NOSIZE)) {
      if (show && !noActivate) SetActiveWindow(window);
      return wasVisible;
    }
    SetWindowPosHere(window, HWND_TOP, x, y, cx, cy, flags);
    if (sizeType != SIZE_RESTORED) {
      RECT client{};
      GetClientRect(window, &client);
      CallProc(window, WM_SIZE, sizeType, MAKELPARAM(client.right, client.bottom));
    }
    return wasVisible;
  }));
}

// Runs the change on the window's own thread, because its procedure must receive the position
// messages there. The arguments are captured by value.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(
      RunOnWindowThread(window, [=]() -> LRESULT { return SetWindowPosHere(window, insertAfter, x, y, cx, cy, flags); }));
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND window) {
  return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// --- Geometry --------------------------------------------------------------------

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = ScreenRectLocked(*w);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = ClientRectLocked(*w);
  return TRUE;
}

// Goes the opposite way to ClientRectLocked: it grows a wanted client rect to the full window
// rect. With insets 8, 31, 8 and 8, {0, 0, 640, 480} becomes {-8, -31, 648, 488}. Space for scroll
// bars isn't added, even if the style has them.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  RECT in = ClientInsets(style, exStyle, menu != FALSE, false);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginLocked(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginLocked(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

// Shifts points by the difference of the two client origins; a null window stands for the screen,
// with origin (0, 0). From (108, 131) to (50, 40) each point moves by (58, 91). With null points
// only the shift is returned.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  Lock lock(WM().mutex);
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Window* w = FindWindowLocked(from);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    a = ClientOriginLocked(*w);
  }
  if (to) {
    Window* w = FindWindowLocked(to);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    b = ClientOriginLocked(*w);
  }
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Two windows with the same origin give a shift of 0, which looks like the failure result.
  // Clearing the last error lets a caller tell them apart.
  SetLastError(0);
  return MAKELONG(static_cast<SHORT>(dx), static_cast<SHORT>(dy));
}

// Takes the first visible top-level window from the top that contains the point, then descends
// through visible children. In each round the point is converted to the client coordinates of the
// current window, because child rects are relative to them. A point on the frame stops the
// descent.
HWND WINAPI WindowFromPoint(POINT point) {
  Lock lock(WM().mutex);
  for (uint32_t t : WM().topLevel) {
    Window* w = FindWindowLocked(t);
    if (!w || !(w->style & WS_VISIBLE) || !PtInRect(&w->rect, point)) continue;
    for (;;) {
      Window* hit = nullptr;
      POINT o = ClientOriginLocked(*w);
      RECT client = ClientRectLocked(*w);
      POINT local{point.x - o.x, point.y - o.y};
      if (!PtInRect(&client, local)) break;
      for (uint32_t c : w->children) {
        Window* cw = FindWindowLocked(c);
        if (cw && (cw->style & WS_VISIBLE) && PtInRect(&cw->rect, local)) {
          hit = cw;
          break;
        }
      }
      // A disabled child isn't returned: its parent gets the point, and siblings beneath it aren't
      // tried.
      if (!hit || (hit->style & WS_DISABLED)) break;
      w = hit;
    }
    return H(w->handle);
  }
  return nullptr;
}

// Checks direct children only and, unlike WindowFromPoint, also returns hidden and disabled ones.
// The point is in the parent's client coordinates; outside the client area the result is null, and
// between children it is the parent.
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(parent);
  if (!w) return nullptr;
  RECT client = ClientRectLocked(*w);
  if (!PtInRect(&client, point)) return nullptr;
  for (uint32_t c : w->children) {
    Window* cw = FindWindowLocked(c);
    if (cw && PtInRect(&cw->rect, point)) return H(c);
  }
  return parent;
}

// --- Relations -------------------------------------------------------------------

HWND WINAPI GetParent(HWND window) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The style bits decide which link is reported: the parent for a child, the owner for a popup.
  // An overlapped window gives null even if it has an owner.
  if (w->style & WS_CHILD) return H(w->parent);
  if (w->style & WS_POPUP) return H(w->owner);
  return nullptr;
}

HWND WINAPI SetParent(HWND window, HWND parent) {
  Manager& m = WM();
  Lock lock(m.mutex);
  Window* w = FindWindowLocked(window);
  Window* p = parent ? FindWindowLocked(parent) : nullptr;
  if (!w || (parent && !p)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A top-level window reports the desktop as its old parent, so that null is left to mean
  // failure.
  uint32_t old = w->parent ? w->parent : DesktopLocked();
  // The order matters: the removal finds the old sibling list through w->parent, and the insertion
  // finds the new one the same way. A null parent turns the window into a top-level one. The style
  // bits aren't touched.
  RemoveFromZOrderLocked(*w);
  w->parent = p ? p->handle : 0;
  InsertZOrderLocked(*w, 0, false);
  InvalidateLocked(*w, nullptr, true, true);
  return H(old);
}

HWND WINAPI GetAncestor(HWND window, UINT flags) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return H(w->parent ? w->parent : DesktopLocked());
  uint32_t root = TopLevelOfLocked(w->handle);
  // The root owner is found by first climbing parents to the top-level window and then following
  // owners from there; the other remaining flags stop at that top-level window.
  if (flags == GA_ROOTOWNER) {
    Window* r = FindWindowLocked(root);
    while (r && r->owner) r = FindWindowLocked(r->owner);
    return r ? H(r->handle) : nullptr;
  }
  return H(root);
}

HWND WINAPI GetWindow(HWND window, UINT relation) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : H(w->children.front());
  if (relation == GW_OWNER) return w->parent ? nullptr : H(w->owner);
  const std::vector<uint32_t>* list = &WM().topLevel;
  if (w->parent) {
    Window* p = FindWindowLocked(w->parent);
    if (!p) return nullptr;
    list = &p->children;
  }
  // The lists run from top to bottom, so "next" is the window beneath and "previous" the one
  // above. The desktop isn't in the top-level list; for it the search ends at end(), and both
  // neighbours are null.
  auto it = std::find(list->begin(), list->end(), w->handle);
  switch (relation) {
    case GW_HWNDFIRST: return list->empty() ? nullptr : H(list->front());
    case GW_HWNDLAST: return list->empty() ? nullptr : H(list->back());
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? nullptr : H(*(it + 1));
    case GW_HWNDPREV: return (it == list->end() || it == list->begin()) ? nullptr : H(*(it - 1));
    default: return nullptr;
  }
}

HWND WINAPI GetTopWindow(HWND window) {
  if (!window) {
    Lock lock(WM().mutex);
    return WM().topLevel.empty() ? nullptr : H(WM().topLevel.front());
  }
  return GetWindow(window, GW_CHILD);
}

HWND WINAPI GetDesktopWindow() {
  Lock lock(WM().mutex);
  return H(DesktopLocked());
}

BOOL WINAPI IsChild(HWND parent, HWND window) {
  Lock lock(WM().mutex);
  return IsDescendantLocked(V(parent), V(window));
}

HWND WINAPI FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR windowName) {
  Lock lock(WM().mutex);
  const std::vector<uint32_t>* list = &WM().topLevel;
  // A null parent and the desktop both mean the top-level list, since top-level windows aren't
  // kept as children of the desktop.
  if (parent && parent != GetDesktopWindow()) {
    Window* p = FindWindowLocked(parent);
    if (!p) return nullptr;
    list = &p->children;
  }
  bool started = after == nullptr;
  for (uint32_t c : *list) {
    // The search starts behind `after`, so passing the last result continues it. If `after` isn't
    // in this list, the search never starts and null is returned.
    if (!started) {
      started = c == V(after);
      continue;
    }
    Window* w = FindWindowLocked(c);
    if (!w) continue;
    if (className && !(w->cls && NameMatches(*w->cls, className))) continue;
    // Compares the stored text exactly, including case, without sending WM_GETTEXT. A null class
    // or window name matches anything.
    if (windowName && w->text != windowName) continue;
    return H(c);
  }
  return nullptr;
}

namespace {
// Lists a child, then its whole subtree, then the next sibling. The caller must hold the manager
// lock.
void CollectDescendants(uint32_t window, std::vector<uint32_t>& out) {
  Window* w = FindWindowLocked(window);
  if (!w) return;
  for (uint32_t c : w->children) {
    out.push_back(c);
    CollectDescendants(c, out);
  }
}
}  // namespace

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data) {
  std::vector<uint32_t> all;
  {
    Lock lock(WM().mutex);
    CollectDescendants(V(parent), all);
  }
  // The callback runs without the lock on a copied list and may create or destroy windows. Those
  // destroyed meanwhile are skipped, new ones aren't seen, and a FALSE from the callback ends the
  // walk and becomes the result.
  for (uint32_t c : all)
    if (IsWindow(H(c)) && !proc(H(c), data)) return FALSE;
  return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM data) {
  std::vector<uint32_t> all;
  {
    Lock lock(WM().mutex);
    all = WM().topLevel;
  }
  for (uint32_t c : all)
    if (IsWindow(H(c)) && !proc(H(c), data)) return FALSE;
  return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) return 0;
  if (processId) *processId = GetCurrentProcessId();
  return w->thread;
}

// --- Window longs, text, properties ------------------------------------------------

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // One index serves both links: a child reports its parent, a top-level window its owner.
    case GWLP_HWNDPARENT: return static_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->parent ? w->id : reinterpret_cast<LONG_PTR>(w->menu);
    case GWLP_USERDATA: return w->userData;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  // Style changes take a different path from the other indexes: they run on the window's thread,
  // because the window is asked before the change and told after it. The rest are stored directly
  // under the lock without a message.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    if (!IsWindow(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    return RunOnWindowThread(window, [=]() -> LRESULT {
      STYLESTRUCT ss{};
      {
        Lock lock(WM().mutex);
        Window* w = FindWindowLocked(window);
        if (!w) return 0;
        ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
      }
      ss.styleNew = static_cast<DWORD>(value);
      // The handler gets a pointer to `ss` and may alter styleNew; what it leaves there is stored
      // below and then reported by WM_STYLECHANGED.
      CallProc(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      {
        Lock lock(WM().mutex);
        Window* w = FindWindowLocked(window);
        if (!w) return 0;
        (index == GWL_STYLE ? w->style : w->exStyle) = ss.styleNew;
      }
      CallProc(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      return static_cast<LRESULT>(ss.styleOld);
    });
  }
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    // Subclassing: the old procedure is returned so that the new one can pass messages on to it.
    // The class and its other windows keep theirs.
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      old = static_cast<LONG_PTR>(w->owner);
      // The owner is lifted to its top-level window, as in CreateWindowExW, and 0 or an unknown
      // handle clears it. A child's parent isn't changed here; that is SetParent's work.
      if (!w->parent) w->owner = TopLevelOfLocked(static_cast<uint32_t>(value));
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG WINAPI GetWindowLongW(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrW(window, index)); }
LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
  // Styles are widened through DWORD, so WS_POPUP, 0x80000000, stays that number instead of
  // becoming a negative LONG_PTR. Other values keep their sign.
  return static_cast<LONG>(SetWindowLongPtrW(window, index, index == GWL_STYLE || index == GWL_EXSTYLE
                                                                ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                                                                : value));
}

int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Leaves a terminated buffer even if the window procedure writes nothing. The text comes through
  // WM_GETTEXT, so a control can supply its own.
  buffer[0] = 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND window) { return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text is set by message and not in the Window directly, so the window procedure can react
  // to it or handle it itself.
  return static_cast<BOOL>(SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")));
}

int WINAPI GetDlgCtrlID(HWND window) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return w->parent ? static_cast<int>(w->id) : 0;
}

BOOL WINAPI SetPropW(HWND window, LPCWSTR name, HANDLE data) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || !name) return FALSE;
  // Setting a name again replaces the old value. The three property functions must build the key
  // with NameKey alike, or a stored entry wouldn't be found again. The handle is only stored:
  // removing the entry hands it back without closing it.
  w->props[NameKey(name)] = data;
  return TRUE;
}

HANDLE WINAPI GetPropW(HWND window, LPCWSTR name) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || !name) return nullptr;
  auto it = w->props.find(NameKey(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE WINAPI RemovePropW(HWND window, LPCWSTR name) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || !name) return nullptr;
  auto it = w->props.find(NameKey(name));
  if (it == w->props.end()) return nullptr;
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

int WINAPI SetWindowRgn(HWND window, HRGN region, BOOL redraw) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) return 0;
  w->region = region;  // the window owns the region from now on
  if (redraw) InvalidateLocked(*w, nullptr, true, true);
  return 1;
}

int WINAPI GetWindowRgn(HWND window, HRGN) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  return w && w->region ? 1 : 0;
}

}  // extern "C"
