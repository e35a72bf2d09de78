// UxTheme: without visual styles (the default) no theme opens and controls
// keep their flat look. The test theme opens the classes "HEADER" and
// "PROGRESS" and paints each part's rectangle in one colour per state, so
// that tests can tell the themed look from the flat one by its pixels.
#include <win32/standin.h>
#include <win32/uxtheme.h>

#include "wm.h"

#include <atomic>
#include <cwctype>
#include <map>
#include <mutex>
#include <vector>

namespace w32sim {
namespace detail {
uint32_t NewHandleValue();
}

namespace {

std::atomic<bool> g_themeOn{false};
std::mutex g_mutex;
std::map<HTHEME, std::wstring>& Themes() {
  static auto* themes = new std::map<HTHEME, std::wstring>();
  return *themes;
}


void CollectWindows(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    out.push_back(c);
    CollectWindows(c, out);
  }
}

}  // namespace

void UseTestTheme(bool on) {
  if (g_themeOn.exchange(on) == on) return;
  std::vector<HWND> windows;
  EnumWindows([](HWND w, LPARAM data) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(w);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&windows));
  std::vector<HWND> all;
  for (HWND w : windows) {
    all.push_back(w);
    CollectWindows(w, all);
  }
  // Windows of this thread hear of it at once, the others when they pump.
  for (HWND w : all) {
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) SendMessageW(w, WM_THEMECHANGED, 0, 0);
    else PostMessageW(w, WM_THEMECHANGED, 0, 0);
  }
}

bool TestThemeOn() { return g_themeOn; }

COLORREF TestThemeColor(const std::wstring& themeClass, int part, int state) {
  std::wstring c = w32sim::detail::UpperText(themeClass);
  if (c == L"HEADER" && part == HP_HEADERITEM) {
    switch (state) {
      case HIS_HOT: return RGB(217, 235, 249);
      case HIS_PRESSED: return RGB(188, 220, 244);
      default: return RGB(246, 247, 249);
    }
  }
  if (c == L"PROGRESS") {
    if (part == PP_CHUNK || part == PP_CHUNKVERT || part == PP_FILL || part == PP_FILLVERT)
      return state == PBFS_ERROR ? RGB(218, 38, 38) : state == PBFS_PAUSED ? RGB(218, 203, 38) : RGB(6, 176, 37);
    return RGB(230, 230, 230);
  }
  // Any other part: a grey that differs by part and state.
  int v = 200 + (part * 7 + state * 5) % 50;
  return RGB(v, v, v + 5 > 255 ? 255 : v + 5);
}

}  // namespace w32sim

extern "C" {

HTHEME WINAPI OpenThemeData(HWND, LPCWSTR classList) {
  if (!w32sim::g_themeOn || !classList) return nullptr;
  std::wstring list = w32sim::detail::UpperText(classList);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(L';', start);
    std::wstring name = list.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (name == L"HEADER" || name == L"PROGRESS") {
      HTHEME theme = MrvtHandleFromValue<HTHEME>(w32sim::detail::NewHandleValue());
      std::lock_guard<std::mutex> lock(w32sim::g_mutex);
      w32sim::Themes()[theme] = name;
      return theme;
    }
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return nullptr;
}

HRESULT WINAPI CloseThemeData(HTHEME theme) {
  std::lock_guard<std::mutex> lock(w32sim::g_mutex);
  return w32sim::Themes().erase(theme) ? S_OK : E_HANDLE;
}

HRESULT WINAPI DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
  if (!rect || !dc) return E_INVALIDARG;
  std::wstring name;
  {
    std::lock_guard<std::mutex> lock(w32sim::g_mutex);
    auto it = w32sim::Themes().find(theme);
    if (it == w32sim::Themes().end()) return E_HANDLE;
    name = it->second;
  }
  RECT r = *rect;
  if (clip && !IntersectRect(&r, rect, clip)) return S_OK;
  HBRUSH brush = CreateSolidBrush(w32sim::TestThemeColor(name, part, state));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  return S_OK;
}

BOOL WINAPI IsThemeActive() { return w32sim::g_themeOn; }
BOOL WINAPI IsAppThemed() { return w32sim::g_themeOn; }

}  // extern "C"
