// Ground for the user interface's tests: the host's main and document
// windows, the application object with its message table and current
// settings, the manual clock, and a scripted user whose actions run while the
// windows wait for input (inside a modal sheet, inside the colour palette's
// loop), one action each time the waiting loop has nothing else to do.
#pragma once

#include <win32/standin.h>
#include <win32/windows.h>
#include <wtl/atl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/ModuleEntry.h"

namespace uitest {

typedef std::function<void()> Action;

class UiTest : public ::testing::Test {
 public:
  void SetUp() override {
    w32sim::UseManualClock();
    w32sim::ClearAnswers();
    w32sim::ClearShownBoxes();
    w32sim::ClearTraces();
    w32sim::ClearToolTipMessages();
    g_hModuleInstance = GetModuleHandleW(nullptr);
    _Module.Init(nullptr, g_hModuleInstance);
    app.reset(new AppContext);
    main = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1600, 1000, nullptr,
                           nullptr, nullptr, nullptr);
    RECT client;
    GetClientRect(main, &client);
    document = CreateWindowExW(0, L"STATIC", L"drawing", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, client.right, client.bottom,
                               main, nullptr, nullptr, nullptr);
    w32sim::NameWindow(L"main", main);
    w32sim::NameWindow(L"document", document);
    SetForegroundWindow(main);
    SetFocus(document);
  }
  void TearDown() override {
    w32sim::SetInputSource(w32sim::InputSource());
    w32sim::UnregisterVerb(L"uitest-step");
    w32sim::NameWindow(L"main", nullptr);
    w32sim::NameWindow(L"document", nullptr);
    if (IsWindow(main)) DestroyWindow(main);
    app.reset();
    // An answer that no box took would go to the next box that asks: a
    // save dialog would make a file of a "Yes" meant for a question.
    for (const std::wstring& answer : w32sim::QueuedAnswers())
      ADD_FAILURE() << "an answer no box took: " << w32sim::ToUtf8(answer);
    w32sim::ClearAnswers();
    w32sim::UseRealClock();
  }

  // The user's actions, each run when a loop of this thread waits for input
  // with nothing to do, in order. Input that an action queues (clicks, keys,
  // typing) reaches the windows through the waiting loop before the next
  // action runs; timers run only while an action waits (Wait).
  void Script(std::vector<Action> actions) {
    steps = std::move(actions);
    next = 0;
    w32sim::RegisterVerb(L"uitest-step", [this](const std::wstring&) {
      if (next < steps.size()) steps[next++]();
      return std::wstring();
    }, L"one action of the test's user");
    w32sim::SetInputSource([this](std::wstring& line) {
      if (asked >= steps.size()) return false;
      ++asked;
      line = L":uitest-step";
      return true;
    });
    asked = 0;
  }
  bool ScriptDone() const { return next == steps.size(); }

  static void Wait(DWORD ms) { w32sim::RunMessagesFor(ms); }
  static std::wstring TextOf(HWND window) {
    wchar_t buffer[512] = L"";
    GetWindowTextW(window, buffer, 512);
    return buffer;
  }
  static void Type(HWND control, const std::wstring& text) {
    ASSERT_EQ(w32sim::TypeText(control, text), L"");
  }
  static void Click(HWND control) { ASSERT_EQ(w32sim::ClickControl(control, nullptr, 0, false, 0), L""); }
  static void ClickAt(HWND window, POINT client, int button = 0) {
    ASSERT_EQ(w32sim::ClickControl(window, &client, button, false, 0), L"");
  }
  static void Press(HWND target, const std::wstring& keys) { ASSERT_EQ(w32sim::PressKeys(target, keys), L""); }

  std::unique_ptr<AppContext> app;
  HWND main = nullptr;
  HWND document = nullptr;
  std::vector<Action> steps;
  size_t next = 0;
  size_t asked = 0;
};

}  // namespace uitest
