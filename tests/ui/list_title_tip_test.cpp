// The title tip over a clipped cell: when it shows (the text's width against
// the cell's text rectangle, measured apart with the same font), where (its
// text on the cell's text, pixel for pixel), what the mouse does on it (a
// click selects the row beneath, a move off it hides it and lets the mouse
// go), its two looks, its tooltip, and its GDI objects over many refreshes.
#include <cstdlib>

#include "ListFixture.h"

using namespace listtest;

namespace {

bool Ink(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110; }

class TitleTip : public ListTest {
 protected:
  HWND Tip() { return list.TitleTip().m_hWnd; }
  bool TipShown() { return IsWindowVisible(Tip()) != FALSE; }
  // The text rectangle of a cell, in client coordinates: the cell less its
  // text margins (4 pixels, and 4 more left of the first column's text, 3
  // of the others').
  RECT TextRect(int row, int column) const {
    RECT r{};
    list.GetItemRect(row, column, r);
    r.left += column == 0 ? 4 : 3;
    InflateRect(&r, -4, 0);
    return r;
  }
  // Makes the text rectangle of `column` `width` pixels wide.
  void SetTextWidth(int column, int width) {
    RECT r = TextRect(0, column);
    list.SetColumnWidth(column, list.GetColumnWidth(column) + width - (r.right - r.left));
    w32sim::PumpMessages();
  }
  // Moves the pointer off every cell, so that no tip shows or is recorded.
  void Away() {
    MoveTo(POINT{5, Header() / 2});
    MoveTo(POINT{6, Header() / 2});
  }
};

TEST_F(TitleTip, ATipShowsOnlyForTextWiderThanItsCellAndLiesOverTheCell) {
  Make(5);
  const int text = MessageFontWidth(L"Row 3");
  struct Case {
    const char* name;
    int rectWidth;
    bool shows;
  } cases[] = {
      {"text 1 pixel narrower", text + 1, false},
      {"text as wide", text, true},
      {"text 1 pixel wider", text - 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetTextWidth(0, c.rectWidth);
    RECT r = TextRect(3, 0);
    ASSERT_EQ(r.right - r.left, c.rectWidth);
    MoveTo(POINT{r.left + 2, (r.top + r.bottom) / 2});
    EXPECT_EQ(TipShown(), c.shows);
    EXPECT_EQ(GetCapture() == Tip(), c.shows);
    if (c.shows) {
      // 4 pixels left of the text and 7 right of it, the cell's height.
      RECT tip;
      GetWindowRect(Tip(), &tip);
      POINT corner = Screen(POINT{r.left, r.top});
      EXPECT_EQ(tip.left, corner.x - 4);
      EXPECT_EQ(tip.top, corner.y);
      EXPECT_EQ(tip.right - tip.left, text + 11);
      EXPECT_EQ(tip.bottom - tip.top, Row());
    }
    Away();
    EXPECT_FALSE(TipShown());
    EXPECT_NE(GetCapture(), Tip());
  }
}

TEST_F(TitleTip, TheTipsTextLandsOnTheCellsTextPixelForPixel) {
  Make(5);
  const int text = MessageFontWidth(L"Row 3");
  // The whole text drawn by the list in a cell wide enough ...
  SetTextWidth(0, text + 30);
  RECT cell = TextRect(3, 0);
  POINT origin{};
  w32sim::Picture wide = w32sim::PictureOfWindow(list.m_hWnd, &origin);
  // ... and by the tip over the cell that clips it.
  SetTextWidth(0, text - 10);
  MoveTo(POINT{cell.left + 2, (cell.top + cell.bottom) / 2});
  ASSERT_TRUE(TipShown());
  POINT tipOrigin{};
  w32sim::Picture tipped = w32sim::PictureOfWindow(list.m_hWnd, &tipOrigin);
  POINT at = Screen(POINT{cell.left, cell.top});
  // The same glyphs at the same pixels; only the edges of the glyphs, blended
  // with the two backgrounds (the list's white, the tip's light gradient),
  // may differ a little. The tip's frame takes its two outer rows.
  auto grey = [](COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3; };
  int inked = 0, differ = 0;
  for (int y = 2; y < Row() - 2; ++y) {
    for (int x = 0; x < text; ++x) {
      COLORREF a = wide.ColorAt(at.x + x - origin.x, at.y + y - origin.y);
      COLORREF b = tipped.ColorAt(at.x + x - tipOrigin.x, at.y + y - tipOrigin.y);
      inked += Ink(a);
      differ += std::abs(grey(a) - grey(b)) > 24;
    }
  }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(differ, 0);
}

TEST_F(TitleTip, AClickOnTheTipReachesTheListAndAMoveOffItHidesIt) {
  Make(5);
  list.AddItem(TestRow{L"Row 5", 50, L"a note much longer than its column and the list"});
  SetTextWidth(0, MessageFontWidth(L"Row 3") - 5);
  w32sim::PumpMessages();
  struct Case {
    const char* name;
    int row;
    int column;
    bool pastTheList;  // the click lands on the tip where it reaches past the list
    bool selects;
  } cases[] = {
      {"a click over the cell", 3, 0, false, true},
      {"a click where the tip reaches past the list", 5, 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.ResetSelected();
    notes.clear();
    RECT r = TextRect(c.row, c.column);
    MoveTo(POINT{r.left + 2, (r.top + r.bottom) / 2});
    ASSERT_TRUE(TipShown());
    RECT tip, window;
    GetWindowRect(Tip(), &tip);
    GetWindowRect(list.m_hWnd, &window);
    POINT click = Screen(POINT{r.left + 6, (r.top + r.bottom) / 2});
    if (c.pastTheList) {
      ASSERT_GT(tip.right, window.right + 10);
      click.x = window.right + 5;
    }
    w32sim::AdvanceClock(1000);
    w32sim::MouseButton(click, 0, true);
    w32sim::MouseButton(click, 0, false);
    w32sim::PumpMessages();
    EXPECT_EQ(list.Selection(), c.selects ? std::set<int>{c.row} : std::set<int>{});
    EXPECT_EQ(list.FocusRow(), c.selects ? c.row : -1);
    if (c.selects) {
      ASSERT_FALSE(notes.empty());
      EXPECT_EQ(notes.back().code, ListLeftButtonUp);
      EXPECT_EQ(notes.back().item, c.row);
    }
    // The list takes the click, and the tip goes; past the list the click
    // is the list's non-client one, and the tip stays until the mouse moves
    // off it.
    EXPECT_EQ(TipShown(), !c.selects);
    EXPECT_EQ(GetCapture() == Tip(), !c.selects);
    Away();
    EXPECT_FALSE(TipShown());
  }
  // A move within the tip keeps it; a move off it hides it and lets go.
  RECT r = TextRect(3, 0);
  MoveTo(POINT{r.left + 2, (r.top + r.bottom) / 2});
  ASSERT_TRUE(TipShown());
  MoveTo(POINT{r.right + 2, (r.top + r.bottom) / 2});  // past the cell, on the tip
  EXPECT_TRUE(TipShown());
  EXPECT_EQ(GetCapture(), Tip());
  MoveTo(POINT{r.left + 2, r.bottom + Row() / 2});
  EXPECT_FALSE(TipShown());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TitleTip, TheTipDrawsTheThemedOrTheFlatLook) {
  struct Case {
    const char* name;
    BOOL themed;
    COLORREF edge, inside, text;
  } cases[] = {
      {"themed", TRUE, 0xDCDCDC, 0xF5F5F5, GetSysColor(COLOR_WINDOWTEXT)},
      {"flat", FALSE, GetSysColor(COLOR_INFOTEXT), GetSysColor(COLOR_INFOBK), GetSysColor(COLOR_INFOTEXT)},
  };
  Make(5);
  SetTextWidth(0, MessageFontWidth(L"Row 3") - 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.SetThemedDrawing(c.themed);
    SendMessageW(list.m_hWnd, WM_SETTINGCHANGE, 0, 0);  // the tip is made anew
    RECT r = TextRect(3, 0);
    MoveTo(POINT{r.left + 2, (r.top + r.bottom) / 2});
    ASSERT_TRUE(TipShown());
    w32sim::Picture tip = w32sim::PictureOfWindow(Tip());
    // The middle of the top edge, the pixel below it, and the text's colour
    // somewhere in the text.
    EXPECT_EQ(tip.ColorAt(tip.width / 2, 0), c.edge);
    EXPECT_EQ(tip.ColorAt(tip.width / 2, 1), c.inside);
    bool textColour = false;
    for (int x = 4; x < tip.width - 4 && !textColour; ++x)
      for (int y = 2; y < tip.height - 2 && !textColour; ++y) textColour = tip.ColorAt(x, y) == c.text;
    EXPECT_TRUE(textColour);
    Away();
  }
}

TEST_F(TitleTip, TheTipsToolTipIsActiveOnlyWithATooltipText) {
  Make(5);
  RECT screen{100, 100, 110, 120};
  struct Case {
    const wchar_t* toolTip;
    WPARAM active;
  } cases[] = {{L"", FALSE}, {L"more", TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(w32sim::ToUtf8(c.toolTip));
    w32sim::ClearToolTipMessages();
    ASSERT_TRUE(list.TitleTip().Show(screen, L"a text wider than ten pixels", c.toolTip));
    bool activated = false, added = false;
    for (const w32sim::ToolTipMessage& m : w32sim::ToolTipMessages()) {
      if (m.message == TTM_ACTIVATE) activated = m.wParam == c.active;
      if (m.message == TTM_ADDTOOLW) added = m.text == c.toolTip;
    }
    EXPECT_TRUE(activated);
    EXPECT_EQ(added, c.active == TRUE);
    list.TitleTip().Hide();
    ReleaseCapture();
  }
}

// (The list's own GDI objects, the tip's among them, going with the list is
// the header drag's test.)
TEST_F(TitleTip, RefreshesMakeTheTipAnewAndLeaveNoGdiObjectBehind) {
  Make(5);
  SetTextWidth(0, MessageFontWidth(L"Row 3") - 5);
  size_t made = w32sim::LiveGdiObjects(), stale = w32sim::StaleGdiDeletes();
  for (int i = 0; i < 10; ++i) {
    SendMessageW(list.m_hWnd, WM_SETTINGCHANGE, 0, 0);
    RECT r = TextRect(i % 5, 0);
    MoveTo(POINT{r.left + 2, (r.top + r.bottom) / 2});
    EXPECT_TRUE(TipShown());
    w32sim::PictureOfWindow(list.m_hWnd);
    Away();
  }
  EXPECT_EQ(w32sim::LiveGdiObjects(), made);
  EXPECT_EQ(w32sim::StaleGdiDeletes(), stale) << "an object was deleted twice";
}

}  // namespace
