// OLE drag and drop: the drop targets registered for windows, and the modal
// drag loop. DoDragDrop takes the mouse capture for a hidden tracking
// window and waits for input as any message loop does (so timers, paints
// and the host's input lines go on); on every mouse or key message it asks
// the source whether to go on, tracks the registered window under the
// cursor with DragEnter, DragOver and DragLeave, and gives the effect back
// as feedback. A drop over a target whose last effect was DROPEFFECT_NONE
// is a DragLeave, not a Drop. A target is called on its window's thread.
#include <win32/ole2.h>
#include <win32/standin.h>

#include <functional>

#include "wm.h"

namespace {

std::mutex& RegistryMutex() {
  static auto* m = new std::mutex();
  return *m;
}

std::map<HWND, IDropTarget*>& Registry() {
  static auto* r = new std::map<HWND, IDropTarget*>();
  return *r;
}

IDropTarget* TargetOf(HWND window) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(window);
  return it == Registry().end() ? nullptr : it->second;
}

HRESULT OnThreadOf(HWND window, const std::function<HRESULT()>& call) {
  return static_cast<HRESULT>(w32sim::detail::RunOnWindowThread(window, [&]() -> LRESULT { return call(); }));
}

DWORD KeyState() {
  DWORD keys = 0;
  if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) keys |= MK_ALT;
  return keys;
}

bool IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

HWND MakeTracker() {
  static bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"OleDragTracker";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, L"OleDragTracker", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// The state of one drag: the registered window under the cursor, its
// target (with a reference held) and the effect it last gave.
struct Drag {
  IDataObject* data;
  IDropSource* source;
  DWORD allowed;
  HWND window = nullptr;
  IDropTarget* target = nullptr;
  DWORD effect = DROPEFFECT_NONE;

  void Leave() {
    if (!target) return;
    IDropTarget* t = target;
    OnThreadOf(window, [t] { return t->DragLeave(); });
    t->Release();
    target = nullptr;
    window = nullptr;
    effect = DROPEFFECT_NONE;
  }

  void Track(POINT point, DWORD keys) {
    HWND under = WindowFromPoint(point), found = nullptr;
    IDropTarget* t = nullptr;
    for (HWND w = under; w && !t; w = GetAncestor(w, GA_PARENT)) {
      if (w == GetDesktopWindow()) break;
      if ((t = TargetOf(w))) found = w;
    }
    POINTL at{point.x, point.y};
    if (found != window || t != target) {
      Leave();
      if (!t) return;
      t->AddRef();
      window = found;
      target = t;
      DWORD e = allowed;
      IDataObject* d = data;
      HRESULT hr = OnThreadOf(window, [&] { return t->DragEnter(d, keys, at, &e); });
      effect = SUCCEEDED(hr) ? e & allowed : DROPEFFECT_NONE;
      return;
    }
    if (!target) return;
    DWORD e = allowed;
    IDropTarget* current = target;
    HRESULT hr = OnThreadOf(window, [&] { return current->DragOver(keys, at, &e); });
    effect = SUCCEEDED(hr) ? e & allowed : DROPEFFECT_NONE;
  }

  void Feedback() {
    HRESULT hr = source->GiveFeedback(target ? effect : DROPEFFECT_NONE);
    if (hr == DRAGDROP_S_USEDEFAULTCURSORS)
      SetCursor(LoadCursorW(nullptr, target && effect ? IDC_ARROW : IDC_NO));
  }
};

}  // namespace

namespace w32sim {
size_t RegisteredDropTargets() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return Registry().size();
}
}  // namespace w32sim

extern "C" {

HRESULT WINAPI RegisterDragDrop(HWND window, LPDROPTARGET target) {
  if (!target) return E_INVALIDARG;
  if (!IsWindow(window)) return DRAGDROP_E_INVALIDHWND;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (Registry().count(window)) return DRAGDROP_E_ALREADYREGISTERED;
    Registry()[window] = target;
  }
  target->AddRef();
  return S_OK;
}

HRESULT WINAPI RevokeDragDrop(HWND window) {
  IDropTarget* target = nullptr;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(window);
    if (it == Registry().end()) return IsWindow(window) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
    target = it->second;
    Registry().erase(it);
  }
  target->Release();
  return S_OK;
}

HRESULT WINAPI DoDragDrop(LPDATAOBJECT data, LPDROPSOURCE source, DWORD allowedEffects, LPDWORD effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  data->AddRef();
  source->AddRef();
  HWND tracker = MakeTracker();
  SetCapture(tracker);
  HCURSOR cursor = GetCursor();
  Drag drag{data, source, allowedEffects};
  POINT point;
  GetCursorPos(&point);
  DWORD keys = KeyState();
  BOOL escape = FALSE;
  HRESULT hr;
  for (;;) {
    hr = source->QueryContinueDrag(escape, keys);
    if (hr != S_OK) break;
    drag.Track(point, keys);
    drag.Feedback();
    MSG msg;
    bool input = false;
    while (!input) {
      if (!GetMessageW(&msg, nullptr, 0, 0)) {
        PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
        hr = DRAGDROP_S_CANCEL;
        break;
      }
      if (IsMouseMessage(msg.message)) {
        point = msg.pt;
        input = true;
      } else if (IsKeyMessage(msg.message)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) escape = TRUE;
        input = msg.message != WM_CHAR && msg.message != WM_SYSCHAR && msg.message != WM_DEADCHAR;
      } else {
        DispatchMessageW(&msg);
        if (GetCapture() != tracker) escape = TRUE, input = true;  // losing the mouse ends the drag
      }
    }
    if (!input) break;
    keys = KeyState();
  }
  if (hr == DRAGDROP_S_DROP && drag.target && drag.effect != DROPEFFECT_NONE) {
    DWORD e = allowedEffects;
    IDropTarget* t = drag.target;
    POINTL at{point.x, point.y};
    HRESULT dropped = OnThreadOf(drag.window, [&] { return t->Drop(data, keys, at, &e); });
    *effect = e & allowedEffects;
    if (FAILED(dropped)) hr = dropped;
    t->Release();
    drag.target = nullptr;
  } else {
    drag.Leave();
    if (hr == DRAGDROP_S_DROP) *effect = DROPEFFECT_NONE;
  }
  if (GetCapture() == tracker) ReleaseCapture();
  DestroyWindow(tracker);
  SetCursor(cursor);
  source->Release();
  data->Release();
  return hr;
}

}  // extern "C"
