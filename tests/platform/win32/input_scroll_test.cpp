// Input the host drives (leave tracking, key states, activation by a click,
// focus), and scroll bars with the platform's clamping.
#include "WindowFixture.h"

using namespace wintest;

TEST_F(WindowTest, TheMouseLeavingATrackedWindowQueuesWmMouseLeaveOnce) {
  int leaves = 0;
  HWND window = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_MOUSELEAVE) ++leaves;
    return Default(w, m, wp, lp);
  }, WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 100, 300, 300});
  w32sim::MoveCursor(POINT{150, 150});
  w32sim::PumpMessages();
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, window, 0};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  w32sim::MoveCursor(POINT{160, 160});
  w32sim::PumpMessages();
  EXPECT_EQ(leaves, 0);
  w32sim::MoveCursor(POINT{500, 500});
  w32sim::MoveCursor(POINT{600, 600});
  w32sim::PumpMessages();
  EXPECT_EQ(leaves, 1);
  // Asking while the cursor is already outside answers at once.
  ASSERT_TRUE(TrackMouseEvent(&tme));
  w32sim::PumpMessages();
  EXPECT_EQ(leaves, 2);
  DestroyWindow(window);
}

TEST_F(WindowTest, KeyStatesFollowTheMessagesRetrievedAndHeldKeysAtOnce) {
  std::vector<bool> ctrlSeen;
  HWND window = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_KEYDOWN && wp == 'C') ctrlSeen.push_back(GetKeyState(VK_CONTROL) < 0);
    return Default(w, m, wp, lp);
  }, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetFocus(window);
  w32sim::PressKeys(nullptr, L"ctrl+c");
  EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0);  // not yet retrieved
  EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) < 0);  // already released
  w32sim::PumpMessages();
  EXPECT_EQ(ctrlSeen, (std::vector<bool>{true}));
  EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0);
  w32sim::SetKeyDown(VK_MBUTTON, true);
  EXPECT_TRUE(GetKeyState(VK_MBUTTON) < 0);
  EXPECT_TRUE(GetAsyncKeyState(VK_MBUTTON) < 0);
  w32sim::SetKeyDown(VK_MBUTTON, false);
  EXPECT_FALSE(GetKeyState(VK_MBUTTON) < 0);
  DestroyWindow(window);
}

TEST_F(WindowTest, AClickActivatesItsWindowAndFocusMovesWithKillAndSetFocus) {
  std::vector<std::wstring> log;
  auto logger = [&log](const wchar_t* name) {
    return [&log, name](HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_SETFOCUS) log.push_back(std::wstring(name) + L" setfocus");
      if (m == WM_KILLFOCUS) log.push_back(std::wstring(name) + L" killfocus");
      if (m == WM_ACTIVATE) log.push_back(std::wstring(name) + (LOWORD(wp) ? L" active" : L" inactive"));
      return Default(w, m, wp, lp);
    };
  };
  HWND first = MakeWindow(logger(L"first"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{0, 0, 200, 200});
  HWND second = MakeWindow(logger(L"second"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{300, 0, 500, 200});
  EXPECT_EQ(GetForegroundWindow(), second);
  log.clear();
  w32sim::MouseButton(POINT{100, 100}, 0, true);
  w32sim::MouseButton(POINT{100, 100}, 0, false);
  w32sim::PumpMessages();
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(GetFocus(), first);
  EXPECT_EQ(log, (std::vector<std::wstring>{L"second inactive", L"second killfocus", L"first active",
                                            L"first setfocus"}));
  DestroyWindow(first);
  EXPECT_EQ(GetActiveWindow(), second);  // another window takes over
  DestroyWindow(second);
}

TEST_F(WindowTest, ScrollBarsClampThePositionAndShowOnlyWhenTheRangeExceedsAPage) {
  std::vector<LPARAM> sizes;
  HWND window = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_SIZE) sizes.push_back(lp);
    return Default(w, m, wp, lp);
  }, WS_CHILD | WS_VISIBLE, MakeWindow(nullptr), RECT{0, 0, 200, 100});
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200);
  sizes.clear();
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 950, 0};
  EXPECT_EQ(SetScrollInfo(window, SB_VERT, &si, TRUE), 900);  // at most max - page + 1
  EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(sizes, (std::vector<LPARAM>{MAKELPARAM(200 - GetSystemMetrics(SM_CXVSCROLL), 100)}));
  SCROLLINFO track{sizeof track, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &track));
  EXPECT_EQ(track.nPos, 900);
  EXPECT_EQ(track.nTrackPos, 900);
  EXPECT_EQ(SetScrollPos(window, SB_VERT, -5, TRUE), 900);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
  // Everything fits: the bar goes and the client area grows back.
  si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 100, 0, 0};
  SetScrollInfo(window, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(GetScrollInfo(window, SB_VERT, &track));
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200);
  DestroyWindow(GetParent(window));
}
