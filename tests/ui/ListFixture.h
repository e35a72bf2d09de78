// A test list in a top-level window that records the list's notifications,
// and the user's mouse and keys on it, queued as real input and handled by
// the window's messages.
#pragma once

#include <win32/standin.h>
#include <wtl/atl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestListData.h"

extern CComModule _Module;

namespace listtest {

struct Notification {
  int code;
  int item;
  int subItem;
  UINT_PTR id;
};

constexpr int kListId = 1248;

// The width of `text` in the system message font (the list's font),
// measured apart from the list.
inline int MessageFontWidth(const std::wstring& text) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return size.cx;
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _Module.Init(nullptr, GetModuleHandleW(nullptr));
    // Timers run when a test moves the clock, and clicks are apart.
    w32sim::UseManualClock();
    w32sim::UseTestTheme(false);
    Drain();
  }
  void TearDown() override {
    if (m_Parent) DestroyWindow(m_Parent);
    m_Parent = nullptr;
    w32sim::UseRealClock();
    w32sim::UseTestTheme(false);
    SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
    Drain();
  }
  static void Drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // A window at (100, 100) whose client area holds the list at its origin,
  // `size` big, with `rows` rows named "Row 0" ... of counts 0, 10, 20 ...
  void Make(int rows, SIZE size = SIZE{260, 200}) {
    RegisterParent(size);
    ASSERT_NE(m_Parent, nullptr);
    RECT place{0, 0, size.cx, size.cy};
    ASSERT_NE(list.Create(m_Parent, place, L"", 0, 0, static_cast<UINT>(kListId)), nullptr);
    ASSERT_TRUE(list.SetupColumns());
    for (int i = 0; i < rows; ++i) list.AddItem(TestRow{L"Row " + std::to_wstring(i), i * 10, L"note"});
    w32sim::PumpMessages();
    notes.clear();
  }

  // The window alone, for a test that makes a list of its own in it.
  void RegisterParent(SIZE size = SIZE{260, 200}) {
    RegisterParentClass();
    m_Parent = CreateWindowExW(0, L"MrvtListTestParent", L"List test", WS_POPUP | WS_VISIBLE, 100, 100,
                               size.cx + 40, size.cy + 40, nullptr, nullptr, nullptr, this);
  }

  int Row() const { return list.RowHeight(); }
  int Header() const { return list.HeaderHeight(); }
  // The client point of row `row` (as shown now) in column `column`.
  POINT Cell(int row, int column, int dx = 10) const {
    RECT r{};
    list.GetColumnRect(column, r);
    int top = const_cast<CTestListData&>(list).GetTopItem();
    return POINT{r.left + dx, Header() + (row - top) * Row() + Row() / 2};
  }
  POINT Screen(POINT client) const {
    ClientToScreen(list.m_hWnd, &client);
    return client;
  }

  // Input, handled before the call returns.
  void Hold(int vk, bool down) { w32sim::KeyEvent(vk, down); }
  void Press(POINT client, int button = 0) {
    w32sim::MoveCursor(Screen(client));
    w32sim::MouseButton(Screen(client), button, true);
    w32sim::PumpMessages();
  }
  void MoveTo(POINT client) {
    w32sim::MoveCursor(Screen(client));
    w32sim::PumpMessages();
  }
  void Release(POINT client, int button = 0) {
    w32sim::MouseButton(Screen(client), button, false);
    w32sim::PumpMessages();
  }
  // A click a while after the one before, so that two are never taken for a
  // double click.
  void Click(POINT client, UINT keys = 0, int button = 0) {
    w32sim::AdvanceClock(GetDoubleClickTime() + 100);
    w32sim::PumpMessages();
    if (keys & MK_CONTROL) Hold(VK_CONTROL, true);
    if (keys & MK_SHIFT) Hold(VK_SHIFT, true);
    Press(client, button);
    Release(client, button);
    if (keys & MK_SHIFT) Hold(VK_SHIFT, false);
    if (keys & MK_CONTROL) Hold(VK_CONTROL, false);
    w32sim::PumpMessages();
  }
  void DoubleClick(POINT client) {
    w32sim::AdvanceClock(GetDoubleClickTime() + 100);
    for (int i = 0; i < 2; ++i) {
      Press(client);
      Release(client);
    }
  }
  void Keys(const std::wstring& combination) {
    list.SetFocus();
    w32sim::PressKeys(nullptr, combination);
    w32sim::PumpMessages();
  }
  // Presses the left button at a screen point and plays `steps` while it is
  // held: each runs from a thread timer of the manual clock, `afterMs` after
  // the one before (a loop of the platform, such as a scroll bar's, holds
  // the thread meanwhile).
  struct Step {
    UINT afterMs;
    POINT screen;
    bool release;
  };
  void PressAndPlay(POINT screen, std::vector<Step> steps) {
    Steps() = std::move(steps);
    w32sim::MoveCursor(screen);
    w32sim::MouseButton(screen, 0, true);
    SetTimer(nullptr, 0, Steps().front().afterMs, NextStep);
    w32sim::PumpMessages();
  }
  // The screen point `along` pixels down the list's vertical scroll bar.
  POINT VerticalBar(int along) const {
    RECT client;
    GetClientRect(list.m_hWnd, &client);
    return Screen(POINT{client.right + GetSystemMetrics(SM_CXVSCROLL) / 2, along});
  }

  std::vector<int> Codes() const {
    std::vector<int> out;
    for (const Notification& n : notes) out.push_back(n.code);
    return out;
  }
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> out;
    for (const TestRow& r : list.Rows()) out.push_back(r.name);
    return out;
  }

  CTestListData list;
  std::vector<Notification> notes;
  ListNotify lastNotify{};
  HWND m_Parent = nullptr;

 private:
  static std::vector<Step>& Steps() {
    static std::vector<Step> steps;
    return steps;
  }
  static void CALLBACK NextStep(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (Steps().empty()) return;
    Step step = Steps().front();
    Steps().erase(Steps().begin());
    if (step.release) w32sim::MouseButton(step.screen, 0, false);
    else w32sim::MoveCursor(step.screen);
    if (!Steps().empty()) SetTimer(nullptr, 0, Steps().front().afterMs, NextStep);
  }
  static LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCCREATE)
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<ListTest*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (m == WM_NOTIFY && self) {
      const auto* n = reinterpret_cast<const ListNotify*>(lp);
      self->lastNotify = *n;
      self->notes.push_back(Notification{static_cast<int>(n->m_Header.code), n->m_Item, n->m_SubItem, n->m_Header.idFrom});
      return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
  }
  static void RegisterParentClass() {
    static bool done = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = ParentProc;
      wc.lpszClassName = L"MrvtListTestParent";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      return RegisterClassExW(&wc) != 0;
    }();
    (void)done;
  }
};

}  // namespace listtest
