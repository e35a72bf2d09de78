// Test windows whose procedure is a lambda, and a clock reset between tests.
#pragma once

#include <win32/commctrl.h>
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace wintest {

// Routes the messages of simulated windows to lambdas. MakeWindow parks its handler in a
// thread-local slot; the first message LambdaProc receives for the new window, while
// CreateWindowExW is still running, moves it into a mutex-guarded map under the window's handle,
// where later messages find it until WM_NCDESTROY removes it. WindowTest puts the simulated clock,
// answers, boxes, clipboard and message queue back before and after a test.
typedef std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> Handler;

inline std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}
inline std::map<HWND, Handler>& Handlers() {
  static std::map<HWND, Handler> h;
  return h;
}
inline thread_local Handler t_pending;

inline LRESULT CALLBACK LambdaProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Handler h;
  {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    auto it = Handlers().find(w);
    if (it == Handlers().end() && t_pending) it = Handlers().emplace(w, std::move(t_pending)).first;
    // Copied so that the handler runs without the lock: it may send messages or create windows,
    // which re-enters this procedure, and the mutex is not recursive.
    if (it != Handlers().end()) h = it->second;
  }
  LRESULT r = h ? h(w, m, wp, lp) : DefWindowProcW(w, m, wp, lp);
  // Erased after the handler has run, so it still sees this last message.
  if (m == WM_NCDESTROY) {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    Handlers().erase(w);
  }
  return r;
}

inline void RegisterLambdaClass() {
  static bool done = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = LambdaProc;
    wc.lpszClassName = L"LambdaWindow";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    return RegisterClassExW(&wc) != 0;
  }();
  (void)done;
}

// A window whose messages go to `handler` (which falls back to DefWindowProc
// by calling it).
inline HWND MakeWindow(Handler handler, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr,
                       RECT rect = RECT{100, 100, 500, 400}, const wchar_t* title = L"test") {
  RegisterLambdaClass();
  t_pending = handler ? std::move(handler) : [](HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); };
  HWND w = CreateWindowExW(0, L"LambdaWindow", title, style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
  // Drops a handler that no message claimed, as when creation fails; otherwise the thread's next
  // window would take it.
  t_pending = nullptr;
  return w;
}

inline LRESULT Default(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// Every test starts on the real clock with no answers, boxes or clipboard.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    w32sim::UseRealClock();
    w32sim::ClearAnswers();
    w32sim::ClearShownBoxes();
    w32sim::ResetClipboard();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
};

}  // namespace wintest
