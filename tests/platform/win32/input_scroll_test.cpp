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

namespace {

// A popup window with a vertical and a horizontal scroll bar that records the
// scroll messages it gets and moves its positions as an application would.
struct ScrollProbe {
  std::vector<std::pair<UINT, int>> codes;  // message, SB_ code
  std::vector<int> trackPositions;          // GetScrollInfo(SIF_TRACKPOS) at each SB_THUMBTRACK
  int mouseMessages = 0;
  HWND window = nullptr;

  explicit ScrollProbe(RECT place = RECT{100, 100, 320, 320}) {
    window = MakeWindow([this](HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ++mouseMessages;
      if (m == WM_VSCROLL || m == WM_HSCROLL) {
        int bar = m == WM_VSCROLL ? SB_VERT : SB_HORZ;
        int code = LOWORD(wp);
        codes.push_back({m, code});
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(w, bar, &si);
        int pos = si.nPos;
        if (code == SB_LINEDOWN) pos += 1;
        if (code == SB_LINEUP) pos -= 1;
        if (code == SB_PAGEDOWN) pos += static_cast<int>(si.nPage);
        if (code == SB_PAGEUP) pos -= static_cast<int>(si.nPage);
        if (code == SB_THUMBTRACK) trackPositions.push_back(si.nTrackPos);
        if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) pos = si.nTrackPos;
        SetScrollPos(w, bar, pos, TRUE);
        return LRESULT(0);
      }
      return Default(w, m, wp, lp);
    }, WS_POPUP | WS_VISIBLE, nullptr, place);
    // 0..999 with a page of 100: positions 0 .. 900.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 0, 0};
    SetScrollInfo(window, SB_VERT, &si, TRUE);
    SetScrollInfo(window, SB_HORZ, &si, TRUE);
  }
  ~ScrollProbe() { DestroyWindow(window); }

  // Screen point of the vertical bar at `fromTop` pixels below the client top.
  POINT VerticalBar(int fromTop) const {
    RECT client;
    GetClientRect(window, &client);
    POINT p{client.right + GetSystemMetrics(SM_CXVSCROLL) / 2, fromTop};
    ClientToScreen(window, &p);
    return p;
  }
  std::vector<int> Codes(UINT message) const {
    std::vector<int> out;
    for (auto& [m, c] : codes)
      if (m == message) out.push_back(c);
    return out;
  }
};

// Mouse input given while a loop of the platform holds the thread (the
// scroll bar's tracking): each step runs from a thread timer of the manual
// clock, `afterMs` after the one before.
struct Step {
  UINT afterMs;
  POINT at;
  bool release;  // else a move
};
std::vector<Step> g_steps;

void CALLBACK NextStep(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_steps.empty()) return;
  Step step = g_steps.front();
  g_steps.erase(g_steps.begin());
  if (step.release) w32sim::MouseButton(step.at, 0, false);
  else w32sim::MoveCursor(step.at);
  if (!g_steps.empty()) SetTimer(nullptr, 0, g_steps.front().afterMs, NextStep);
}

// Presses the left button at `press` and plays `steps` while it is held.
void PressAndPlay(POINT press, std::vector<Step> steps) {
  g_steps = std::move(steps);
  w32sim::MouseButton(press, 0, true);
  SetTimer(nullptr, 0, g_steps.front().afterMs, NextStep);
  w32sim::PumpMessages();
}

}  // namespace

TEST_F(WindowTest, APressOnAScrollBarScrollsByLineOrPageAndEndsAtTheRelease) {
  ScrollProbe probe;
  RECT client;
  GetClientRect(probe.window, &client);
  int arrow = GetSystemMetrics(SM_CYVSCROLL);
  struct Case {
    const char* what;
    int fromTop;
    int startPos;
    std::vector<int> codes;
    int endPos;
  } cases[] = {
      {"down arrow", client.bottom - arrow / 2, 0, {SB_LINEDOWN, SB_ENDSCROLL}, 1},
      {"up arrow", arrow / 2, 10, {SB_LINEUP, SB_ENDSCROLL}, 9},
      {"page below the thumb", client.bottom - arrow - 3, 0, {SB_PAGEDOWN, SB_ENDSCROLL}, 100},
      {"page above the thumb", arrow + 3, 500, {SB_PAGEUP, SB_ENDSCROLL}, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetScrollPos(probe.window, SB_VERT, c.startPos, TRUE);
    probe.codes.clear();
    probe.mouseMessages = 0;
    POINT p = probe.VerticalBar(c.fromTop);
    w32sim::MouseButton(p, 0, true);
    w32sim::MouseButton(p, 0, false);
    w32sim::PumpMessages();
    EXPECT_EQ(probe.Codes(WM_VSCROLL), c.codes);
    EXPECT_EQ(GetScrollPos(probe.window, SB_VERT), c.endPos);
    EXPECT_EQ(probe.mouseMessages, 0);  // the bar's loop took the press and the release
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(WindowTest, AHeldArrowRepeatsOnTheClockAndAHeldPageStopsAtTheCursor) {
  w32sim::UseManualClock();
  ScrollProbe probe;
  RECT client;
  GetClientRect(probe.window, &client);
  int arrow = GetSystemMetrics(SM_CYVSCROLL);
  // Held for 610 ms: the press at once, then repeats at 250, 300, ... 600 ms.
  POINT arrowDown = probe.VerticalBar(client.bottom - arrow / 2);
  PressAndPlay(arrowDown, {{610, arrowDown, true}});
  std::vector<int> codes = probe.Codes(WM_VSCROLL);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), SB_LINEDOWN), 1 + 8);
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  EXPECT_EQ(GetScrollPos(probe.window, SB_VERT), 9);
  // A page press a little below the thumb pages down until the thumb lies
  // under the cursor, then waits however long the button stays down.
  probe.codes.clear();
  SetScrollPos(probe.window, SB_VERT, 0, TRUE);
  int trackLength = client.bottom - 2 * arrow;
  int halfway = arrow + trackLength / 2;
  PressAndPlay(probe.VerticalBar(halfway), {{5000, probe.VerticalBar(halfway), true}});
  codes = probe.Codes(WM_VSCROLL);
  int pages = static_cast<int>(std::count(codes.begin(), codes.end(), SB_PAGEDOWN));
  EXPECT_GE(pages, 3);
  EXPECT_LE(pages, 5);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(probe.window, SB_VERT, &si);
  // The thumb (a tenth of the track) now covers the cursor.
  int thumb = MulDiv(trackLength, 100, 1000);
  int thumbTop = arrow + MulDiv(trackLength - thumb, si.nPos, 900);
  EXPECT_LE(thumbTop, halfway);
  EXPECT_GT(thumbTop + thumb, halfway);
}

TEST_F(WindowTest, ADraggedThumbReportsTrackPositionsThenThePositionAtTheRelease) {
  w32sim::UseManualClock();
  ScrollProbe probe;
  RECT client;
  GetClientRect(probe.window, &client);
  int arrow = GetSystemMetrics(SM_CYVSCROLL);
  int trackLength = client.bottom - 2 * arrow;
  int thumb = MulDiv(trackLength, 100, 1000);
  int room = trackLength - thumb;
  // Grabbed at its middle and moved down by a quarter and then half of the
  // room: the positions follow the thumb's offset in the track.
  POINT grab = probe.VerticalBar(arrow + thumb / 2);
  POINT quarter = probe.VerticalBar(arrow + thumb / 2 + room / 4);
  POINT half = probe.VerticalBar(arrow + thumb / 2 + room / 2);
  PressAndPlay(grab, {{50, quarter, false}, {50, half, false}, {50, half, true}});
  int atQuarter = MulDiv(room / 4, 900, room), atHalf = MulDiv(room / 2, 900, room);
  EXPECT_EQ(probe.trackPositions, (std::vector<int>{atQuarter, atHalf}));
  EXPECT_EQ(probe.Codes(WM_VSCROLL), (std::vector<int>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(GetScrollPos(probe.window, SB_VERT), atHalf);
  // Past the end of the track the thumb stops at the last position.
  probe.codes.clear();
  probe.trackPositions.clear();
  POINT now = probe.VerticalBar(arrow + thumb / 2 + room / 2);
  PressAndPlay(now, {{50, probe.VerticalBar(client.bottom + 80), false}, {50, now, false},
                     {50, probe.VerticalBar(client.bottom + 80), true}});
  ASSERT_EQ(probe.trackPositions.size(), 3u);
  EXPECT_EQ(probe.trackPositions[0], 900);
  EXPECT_NEAR(probe.trackPositions[1], atHalf, 2);  // where it was grabbed, to the track's rounding
  EXPECT_EQ(probe.trackPositions[2], 900);
  EXPECT_EQ(GetScrollPos(probe.window, SB_VERT), 900);
  EXPECT_EQ(probe.mouseMessages, 0);
}

TEST_F(WindowTest, TheWheelGoesToTheFocusWindowWithItsDeltaAndTheCursor) {
  std::vector<std::pair<HWND, WPARAM>> wheels;
  LPARAM where = 0;
  auto record = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_MOUSEWHEEL) wheels.push_back({w, wp}), where = lp;
    return m == WM_MOUSEWHEEL ? LRESULT(0) : Default(w, m, wp, lp);
  };
  HWND top = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300});
  HWND focused = MakeWindow(record, WS_CHILD | WS_VISIBLE, top, RECT{0, 0, 100, 100});
  HWND under = MakeWindow(record, WS_CHILD | WS_VISIBLE, top, RECT{200, 100, 300, 200});
  SetFocus(focused);
  POINT over{0, 0};
  ClientToScreen(under, &over);
  over.x += 10, over.y += 10;
  w32sim::MoveCursor(over);
  w32sim::MouseWheel(-2 * WHEEL_DELTA);
  w32sim::PumpMessages();
  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_EQ(wheels[0].first, focused);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].second), -2 * WHEEL_DELTA);
  EXPECT_EQ(GET_X_LPARAM(where), over.x);
  EXPECT_EQ(GET_Y_LPARAM(where), over.y);
  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);
  DestroyWindow(top);
}

TEST_F(WindowTest, AltF4InAChildControlClosesItsTopLevelWindow) {
  bool closed = false;
  HWND top = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CLOSE) closed = true;
    return Default(w, m, wp, lp);
  }, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300});
  HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, top, RECT{0, 0, 100, 100});
  SetFocus(child);
  w32sim::PressKeys(nullptr, L"alt+f4");
  w32sim::PumpMessages();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
}
