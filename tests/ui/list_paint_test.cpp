// What the list control paints, read through WM_PRINTCLIENT into a 32-bit
// image: the selection across the columns, the focus cell, the text places,
// the rubber band's blend, the header with its sort arrow and states, and
// GDI objects that do not pile up.
#include "ListFixture.h"

using namespace listtest;

namespace {

// The list's client area as WM_PRINTCLIENT paints it into a bitmap.
w32sim::Picture Print(CTestListData& list) {
  RECT client;
  list.GetClientRect(&client);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  HGDIOBJ old = SelectObject(dc, bitmap);
  list.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  w32sim::Picture p = w32sim::PictureOfBitmap(bitmap);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return p;
}

int Count(const w32sim::Picture& p, RECT area, COLORREF colour) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) n += p.ColorAt(x, y) == colour;
  return n;
}

int Blend(int over, int under) { return (over * 180 + under * (255 - 180) + 127) / 255; }

}  // namespace

TEST_F(ListTest, SelectedRowsFillTheColumnsWithTheHighlightAlsoWhenScrolled) {
  Make(6);
  Click(Cell(2, 1));
  Click(Cell(3, 1), MK_SHIFT);
  w32sim::Picture p = Print(list);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
  int total = list.TotalWidth();
  for (int row : {2, 3}) {
    int y = Header() + row * Row() + 1;  // above the text
    for (int x = 0; x < total - 1; ++x) ASSERT_EQ(p.ColorAt(x, y), highlight) << x << "," << y;
    EXPECT_EQ(p.ColorAt(total - 1, y), window);
  }
  for (int x = 0; x < total + 5; ++x) ASSERT_EQ(p.ColorAt(x, Header() + 1 * Row() + 1), window) << x;
  // Scrolled sideways, every row shows what it showed, moved left.
  list.SetColumnWidth(2, 400);
  w32sim::Picture before = Print(list);
  list.SendMessage(WM_HSCROLL, SB_LINERIGHT);
  list.SendMessage(WM_HSCROLL, SB_LINERIGHT);
  ASSERT_EQ(list.GetScrollPos(SB_HORZ), 10);
  w32sim::Picture after = Print(list);
  for (int y = Header(); y < Header() + 6 * Row(); ++y)
    for (int x = 0; x + 10 < after.width; ++x) ASSERT_EQ(after.ColorAt(x, y), before.ColorAt(x + 10, y)) << x << "," << y;
}

TEST_F(ListTest, TheFocusCellHasItsOwnFillAndKeepsTheItemTextColour) {
  Make(6);
  list.SetFocusCellMode(TRUE);
  Click(Cell(2, 1));
  w32sim::Picture p = Print(list);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), focusFill = list.Colour(ListColourFocusCellFlat);
  int top = Header() + 2 * Row();
  // The cell is a pixel narrower than its column (80 .. 139).
  EXPECT_EQ(p.ColorAt(79, top + 1), highlight);
  EXPECT_EQ(p.ColorAt(80, top + 1), focusFill);
  EXPECT_EQ(p.ColorAt(138, top + 1), focusFill);
  EXPECT_EQ(p.ColorAt(139, top + 1), highlight);
  RECT firstCell{0, top, 79, top + Row()}, focusCell{80, top, 139, top + Row()};
  COLORREF selectedText = GetSysColor(COLOR_HIGHLIGHTTEXT), itemText = GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_GT(Count(p, firstCell, selectedText), 0);
  EXPECT_GT(Count(p, focusCell, itemText), 0);
  EXPECT_EQ(Count(p, focusCell, selectedText), 0);
  // A focus column one pixel wide, or none, draws nothing of its own.
  for (int width : {1, 0}) {
    SCOPED_TRACE(width);
    list.SetColumnWidth(1, width);
    w32sim::Picture q = Print(list);
    RECT row{0, top, list.TotalWidth() + 5, top + Row()};
    EXPECT_EQ(Count(q, row, focusFill), 0);
  }
}

TEST_F(ListTest, CellTextStartsEightOrSevenPixelsInAndColumnsOfTwelveShowNone) {
  Make(6);
  w32sim::Picture p = Print(list);
  // The same text drawn apart with the system message font where the cell
  // puts it: from 8 pixels in (first column) or 7 (the others) to 4 before
  // the cell's right end, vertically centred.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, p.width, p.height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all{0, 0, p.width, p.height};
  HBRUSH white = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &all, white);
  DeleteObject(white);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  int top = Header() + 3 * Row();
  RECT cells[] = {{0, top, 79, top + Row()}, {80, top, 139, top + Row()}, {140, top, 229, top + Row()}};
  const wchar_t* texts[] = {L"Row 3", L"30", L"note"};
  for (int i = 0; i < 3; ++i) {
    RECT text{cells[i].left + (i == 0 ? 8 : 7), top, cells[i].right - 4, top + Row()};
    DrawTextW(dc, texts[i], -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  w32sim::Picture expected = w32sim::PictureOfBitmap(bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteObject(font);
  for (int y = top; y < top + Row(); ++y)
    for (int x = 0; x < 230; ++x) ASSERT_EQ(p.ColorAt(x, y), expected.ColorAt(x, y)) << x << "," << y;
  // A column of 12 pixels has no room left for text.
  list.SetColumnWidth(1, 12);
  w32sim::Picture narrow = Print(list);
  RECT cell{80, Header(), 92, Header() + 6 * Row()};
  EXPECT_EQ(Count(narrow, cell, GetSysColor(COLOR_WINDOW)), 12 * 6 * Row());
}

TEST_F(ListTest, TheRubberBandBlendsItsColourUnderThePaintedRowsAndFramesItself) {
  Make(6);
  POINT from = Cell(1, 1);
  Press(from);
  MoveTo(POINT{235, Cell(3, 1).y});
  ASSERT_TRUE(list.BandActive());
  w32sim::Picture p = Print(list);
  COLORREF band = list.Colour(ListColourFocusCellFlat);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
  struct Sample {
    const char* what;
    POINT at;
    COLORREF under;
  } samples[] = {
      {"right of the columns", {232, Cell(2, 1).y}, window},
      {"on a selected row", {150, Header() + 2 * Row() + 1}, highlight},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.what);
    COLORREF seen = p.ColorAt(s.at.x, s.at.y);
    EXPECT_NEAR(GetRValue(seen), Blend(GetRValue(s.under), GetRValue(band)), 1);
    EXPECT_NEAR(GetGValue(seen), Blend(GetGValue(s.under), GetGValue(band)), 1);
    EXPECT_NEAR(GetBValue(seen), Blend(GetBValue(s.under), GetBValue(band)), 1);
  }
  // The frame in the item text colour on the band's left edge; outside it
  // nothing is tinted.
  EXPECT_EQ(p.ColorAt(from.x, Header() + 2 * Row() + 1), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(p.ColorAt(from.x - 1, Header() + 2 * Row() + 1), highlight);
  EXPECT_EQ(p.ColorAt(232, Cell(5, 1).y), window);
  Release(POINT{235, Cell(3, 1).y});
  EXPECT_EQ(Print(list).ColorAt(232, Cell(2, 1).y), window);  // the band's picture goes
}

TEST_F(ListTest, TheSortedColumnShowsItsArrowDownwardAscendingAndUpwardDescending) {
  Make(6);
  RECT count;
  list.GetColumnRect(1, count);
  POINT header{(count.left + count.right) / 2 - 20, Header() / 2};
  COLORREF grey = RGB(110, 110, 110);
  // The arrow stands 15 + 5 + 4 pixels left of the item's right end, 3
  // above the middle; its image is a triangle in rows 1 to 5, nine pixels
  // wide at its base.
  int left = count.right - 15 - 5 + 4, top = Header() / 2 - 3;
  auto wide = [&](const w32sim::Picture& p, int imageRow) { return Count(p, RECT{left, top + imageRow, left + 16, top + imageRow + 1}, grey); };
  Click(header);
  w32sim::Picture ascending = Print(list);
  EXPECT_EQ(wide(ascending, 1), 9);
  EXPECT_EQ(wide(ascending, 5), 1);
  Click(header);
  w32sim::Picture descending = Print(list);
  EXPECT_EQ(wide(descending, 1), 1);
  EXPECT_EQ(wide(descending, 5), 9);
  // No other column has one, and neither has an item of 15 pixels or less.
  RECT name;
  list.GetColumnRect(0, name);
  EXPECT_EQ(Count(descending, RECT{name.right - 16, top, name.right, top + 7}, grey), 0);
  list.SetColumnWidth(1, 15);
  EXPECT_EQ(Count(Print(list), RECT{80, 0, 95, Header()}, grey), 0);
}

TEST_F(ListTest, TheThemedLookFollowsTheFocusAndTheHeaderItsStates) {
  w32sim::UseTestTheme(true);
  Make(6);
  Click(Cell(2, 1));
  int top = Header() + 2 * Row();
  struct Look {
    ListColour outer, inner, gradientTop;
  } focused{ListColourSelectionOuterFocused, ListColourSelectionInnerFocused, ListColourSelectionTopFocused},
      unfocused{ListColourSelectionOuterUnfocused, ListColourSelectionInnerUnfocused, ListColourSelectionTopUnfocused};
  for (const Look* look : {&focused, &unfocused}) {
    SCOPED_TRACE(look == &focused ? "focused" : "not focused");
    if (look == &unfocused) SetFocus(m_Parent);
    w32sim::Picture p = Print(list);
    EXPECT_EQ(p.ColorAt(150, top), list.Colour(look->outer));
    EXPECT_EQ(p.ColorAt(150, top + 1), list.Colour(look->inner));
    EXPECT_EQ(p.ColorAt(150, top + 2), list.Colour(look->gradientTop));
  }
  // The header: normal items, the hot one under the mouse, the pressed one,
  // and the strip beyond the columns as a normal item.
  MoveTo(POINT{100, Header() / 2});
  w32sim::Picture hot = Print(list);
  EXPECT_EQ(hot.ColorAt(100, 2), w32sim::TestThemeColor(L"HEADER", HP_HEADERITEM, HIS_HOT));
  EXPECT_EQ(hot.ColorAt(40, 2), w32sim::TestThemeColor(L"HEADER", HP_HEADERITEM, HIS_NORMAL));
  EXPECT_EQ(hot.ColorAt(235, 2), w32sim::TestThemeColor(L"HEADER", HP_HEADERITEM, HIS_NORMAL));
  Press(POINT{100, Header() / 2});
  EXPECT_EQ(Print(list).ColorAt(100, 2), w32sim::TestThemeColor(L"HEADER", HP_HEADERITEM, HIS_PRESSED));
  Release(POINT{100, Header() / 2});
  MoveTo(Cell(4, 1));
  EXPECT_EQ(Print(list).ColorAt(100, 2), w32sim::TestThemeColor(L"HEADER", HP_HEADERITEM, HIS_NORMAL));
}

TEST_F(ListTest, TheFlatHeaderShowsItsFacePressedColumnAndSeparators) {
  Make(6);
  w32sim::Picture p = Print(list);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(p.ColorAt(60, 3), face);
  EXPECT_EQ(p.ColorAt(79, Header() / 2), GetSysColor(COLOR_BTNSHADOW));    // right - 1 of the first item
  EXPECT_EQ(p.ColorAt(80, Header() / 2), GetSysColor(COLOR_BTNHIGHLIGHT)); // its right
  EXPECT_EQ(p.ColorAt(79, 2), face);  // the separators leave 4 pixels at either end
  Press(POINT{110, Header() / 2});
  EXPECT_EQ(Print(list).ColorAt(110, 3), list.Colour(ListColourHeaderPressed));
  Release(POINT{110, Header() / 2});
}

TEST_F(ListTest, GdiObjectsStayFlatOverAThousandPaints) {
  Make(30);
  Click(Cell(2, 1));
  Click(Cell(4, 1), MK_SHIFT);
  list.SetFocusCellMode(TRUE);
  Press(Cell(1, 1));
  MoveTo(Cell(5, 2));  // a band over the rows
  ASSERT_TRUE(list.BandActive());
  Print(list);
  size_t before = w32sim::LiveGdiObjects();
  for (int i = 0; i < 1000; ++i) {
    if (i == 500) w32sim::UseTestTheme(true);
    Print(list);
  }
  EXPECT_EQ(w32sim::LiveGdiObjects(), before);
  Release(Cell(5, 2));
}
