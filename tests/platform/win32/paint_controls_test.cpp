// Painting requests (what gets WM_PAINT, in which order, with WM_ERASEBKGND
// inside BeginPaint), and the common controls: status bar, tab control and
// the recorded tooltip messages.
#include "WindowFixture.h"

using namespace wintest;

namespace {

// The returned handler keeps the log pointer, so the vector must outlive the window. It logs
// "paint" before BeginPaint and the erase state after it; an erase logged between the two
// therefore happened inside BeginPaint.
Handler Painter(std::vector<std::wstring>* log, const wchar_t* name) {
  return [log, name](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_PAINT) {
      log->push_back(std::wstring(name) + L" paint");
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region. Without it the window would stay invalid and
      // WM_PAINT would keep coming.
      BeginPaint(w, &ps);
      // fErase stays set only when an erase was asked for and WM_ERASEBKGND returned zero. The
      // handler returns 1, so "no erase needed" is expected with or without an erase.
      log->push_back(std::wstring(name) + (ps.fErase ? L" must erase" : L" no erase needed"));
      EndPaint(w, &ps);
      return 0;
    }
    if (m == WM_ERASEBKGND) {
      log->push_back(std::wstring(name) + L" erasebkgnd");
      return 1;
    }
    if (m == WM_APP) log->push_back(std::wstring(name) + L" posted");
    return Default(w, m, wp, lp);
  };
}

}  // namespace

TEST_F(WindowTest, PaintingComesAfterPostedMessagesParentFirstWithTheEraseInsideBeginPaint) {
  std::vector<std::wstring> log;
  HWND parent = MakeWindow(Painter(&log, L"parent"), WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 200, 200});
  HWND child = MakeWindow(Painter(&log, L"child"), WS_CHILD | WS_VISIBLE, parent, RECT{10, 10, 50, 50});
  HWND hidden = MakeWindow(Painter(&log, L"hidden"), WS_CHILD, parent, RECT{60, 60, 90, 90});
  // Uses up the paints caused by creating the windows, so that the log holds only what follows.
  w32sim::PumpMessages();
  log.clear();
  InvalidateRect(parent, nullptr, TRUE);  // no WS_CLIPCHILDREN: the children repaint too
  InvalidateRect(hidden, nullptr, TRUE);
  // Posted last but expected first, since WM_PAINT is held back until the posted messages are
  // handled. The hidden child is invalidated too, yet has no entry in the expected list because an
  // invisible window is not painted.
  PostMessageW(child, WM_APP, 0, 0);
  w32sim::PumpMessages();
  EXPECT_EQ(log, (std::vector<std::wstring>{L"child posted", L"parent paint", L"parent erasebkgnd", L"parent no erase needed",
                                            L"child paint", L"child erasebkgnd", L"child no erase needed"}));
  // Nothing is left to paint, and WS_CLIPCHILDREN keeps the children out.
  log.clear();
  w32sim::PumpMessages();
  EXPECT_TRUE(log.empty());
  SetWindowLongW(parent, GWL_STYLE, GetWindowLongW(parent, GWL_STYLE) | WS_CLIPCHILDREN);
  InvalidateRect(parent, nullptr, FALSE);
  RECT update;
  // A nonzero result means there is something to paint. The last argument FALSE keeps the query
  // from sending an erase, which would add to the log.
  EXPECT_TRUE(GetUpdateRect(parent, &update, FALSE));
  EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
  // UpdateWindow paints at once, without the queue.
  UpdateWindow(parent);
  // Invalidated with FALSE for the erase, so there is no erasebkgnd entry this time.
  EXPECT_EQ(log, (std::vector<std::wstring>{L"parent paint", L"parent no erase needed"}));
  log.clear();
  // RDW_ALLCHILDREN brings the child back in although the parent still has WS_CLIPCHILDREN, and
  // RDW_UPDATENOW paints before the call returns, so no pump is needed.
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_EQ(log, (std::vector<std::wstring>{L"parent paint", L"parent erasebkgnd", L"parent no erase needed", L"child paint",
                                            L"child erasebkgnd", L"child no erase needed"}));
  DestroyWindow(parent);
}

TEST_F(WindowTest, AStatusBarKeepsItselfAtTheBottomWithItsPartsAndTexts) {
  HWND parent = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 300, 200});
  // Created with no size at all: the bar takes its width and place from the parent's client area,
  // here 300 by 200.
  HWND bar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(32800), nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  // GetWindowRect answers in screen coordinates. The rectangle is mapped to the parent's client
  // area as two points, its top left and bottom right corners.
  auto place = [&] {
    RECT r;
    GetWindowRect(bar, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  RECT r = place();
  EXPECT_EQ(r.bottom, 200);
  EXPECT_EQ(r.right, 300);
  // Moved anywhere, it goes back to the bottom of its parent.
  SetWindowPos(bar, nullptr, 5, 5, 10, 10, SWP_NOZORDER);
  EXPECT_EQ(place().bottom, 200);
  SetWindowPos(parent, nullptr, 0, 0, 400, 250, SWP_NOMOVE | SWP_NOZORDER);
  // Resizing the parent does not move the bar by itself; WM_SIZE makes it measure the parent
  // again. The zero size in the message is not used, as the bar ends up at 400 by 250.
  SendMessageW(bar, WM_SIZE, 0, 0);
  EXPECT_EQ(place().bottom, 250);
  EXPECT_EQ(place().right, 400);
  // These are right edges, not widths, and -1 means up to the end of the bar: part 0 covers 0 to
  // 100, part 1 covers 100 to 400.
  int edges[] = {100, -1};
  EXPECT_TRUE(SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges)));
  // The low byte holds the part and the bits above it the drawing style, so both travel in one
  // wParam.
  EXPECT_TRUE(SendMessageW(bar, SB_SETTEXTW, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(L"3 objects added")));
  wchar_t text[64];
  // The message carries no buffer size, so the buffer must be large enough beforehand. The result
  // packs the text length without its terminator, 15 here, in the low word and the style in the
  // high word.
  LRESULT got = SendMessageW(bar, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"3 objects added");
  EXPECT_EQ(LOWORD(got), 15);
  EXPECT_EQ(HIWORD(got), SBT_NOBORDERS);
  EXPECT_FALSE(SendMessageW(bar, SB_SETTEXTW, 5, reinterpret_cast<LPARAM>(L"no such part")));
  DestroyWindow(parent);
}

TEST_F(WindowTest, TabClicksAskBeforeChangingAndTooltipMessagesAreRecorded) {
  std::vector<UINT> codes;
  // Captured by reference, so clearing it later changes the answer of the window that already
  // exists.
  bool refuse = true;
  HWND parent = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_NOTIFY) {
      codes.push_back(reinterpret_cast<NMHDR*>(lp)->code);
      // A nonzero answer to TCN_SELCHANGING keeps the old tab. The code is stored first, so a
      // refused change is recorded as well.
      return reinterpret_cast<NMHDR*>(lp)->code == TCN_SELCHANGING && refuse;
    }
    return Default(w, m, wp, lp);
  }, WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 400, 300});
  HWND tab = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, parent,
                             reinterpret_cast<HMENU>(ID_PSTABCONTROL), nullptr, nullptr);
  for (const wchar_t* t : {L"General Settings", L"Accuracy and Boundary"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(t);
    // Inserting at the current count appends: the first tab gets index 0, the second index 1. The
    // first one inserted becomes the selected one.
    SendMessageW(tab, TCM_INSERTITEMW, SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  w32sim::ClickTabItem(tab, 1);
  w32sim::PumpMessages();
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);  // refused
  refuse = false;
  w32sim::ClickTabItem(tab, 1);
  w32sim::PumpMessages();
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  // The refused click leaves one TCN_SELCHANGING, the accepted one a TCN_SELCHANGING and then a
  // TCN_SELCHANGE. Inserting the tabs must not notify, or the list would be longer.
  EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGE}));

  // The indexes checked below count from here, so nothing recorded earlier may remain.
  w32sim::ClearToolTipMessages();
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr,
                             nullptr);
  // The result is the previous width, and -1 means that none was set.
  EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 32767), -1);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = parent;
  ti.uId = 1;
  ti.lpszText = const_cast<LPWSTR>(L"Pale green ");
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
  MSG relay{parent, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
  SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  auto recorded = w32sim::ToolTipMessages();
  // Five messages were sent to the tip: the width at 0, then the tool, the activation, the relayed
  // mouse move and the count query at 4. The assertion stops the test before a shorter list is
  // indexed.
  ASSERT_EQ(recorded.size(), 5u);
  EXPECT_EQ(recorded[1].message, static_cast<UINT>(TTM_ADDTOOLW));
  // The trailing space of the tip text must survive.
  EXPECT_EQ(recorded[1].text, L"Pale green ");
  EXPECT_EQ(recorded[2].message, static_cast<UINT>(TTM_ACTIVATE));
  EXPECT_EQ(recorded[3].message, static_cast<UINT>(TTM_RELAYEVENT));
  DestroyWindow(parent);
}
