// The list control's core: hit testing, scroll ranges, column sizing and
// sorting by the header, auto-sizing, the notification record and what the
// control gives back when its window goes.
#include "ListFixture.h"

#include "ui/listctrl/ListWindowClasses.h"

#include <numeric>

using namespace listtest;

namespace {

// Where a client point lands: on the header (and which column, on a
// divider or not), or on a row and a column.
struct Hit {
  bool header = false;
  int headerColumn = -1;
  bool divider = false;
  bool row = false;
  int item = -1;
  int column = -1;
};

Hit HitAt(const CTestListData& list, POINT p) {
  Hit h;
  BOOL divider = FALSE;
  h.header = list.HitTestHeader(p, h.headerColumn, divider) != FALSE;
  h.divider = divider != FALSE;
  h.row = list.HitTest(p, h.item, h.column) != FALSE;
  return h;
}

}  // namespace

TEST_F(ListTest, EveryPixelHasOneAnswerAtTheHeaderRowAndColumnBoundaries) {
  Make(5);
  int header = Header(), row = Row();
  // Columns 80, 60 and 90 wide: right edges at 80, 140 and 230.
  struct Case {
    POINT at;
    bool header;
    bool row;
    int item;
    int column;
  } cases[] = {
      {{10, 0}, true, false, -1, -1},
      {{10, header - 1}, true, false, -1, -1},
      {{10, header}, false, true, 0, 0},
      {{10, header + row - 1}, false, true, 0, 0},
      {{10, header + row}, false, true, 1, 0},
      {{0, header + 2}, false, true, 0, 0},
      {{79, header + 2}, false, true, 0, 0},
      {{80, header + 2}, false, true, 0, 1},
      {{139, header + 2}, false, true, 0, 1},
      {{140, header + 2}, false, true, 0, 2},
      {{229, header + 2}, false, true, 0, 2},
      {{230, header + 2}, false, false, 0, -1},  // right of every column
      {{10, header + 5 * row}, false, false, -1, -1},  // below the last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x << "," << c.at.y);
    Hit h = HitAt(list, c.at);
    EXPECT_EQ(h.header, c.header);
    EXPECT_EQ(h.row, c.row);
    if (c.row) {
      EXPECT_EQ(h.item, c.item);
    }
    EXPECT_EQ(h.column, c.column);
  }
  // A sweep over every x: each pixel of the row and of the header hits
  // exactly one column, and each column as many pixels as it is wide.
  std::vector<int> rowPixels(3), headerPixels(3);
  for (int x = -5; x < list.TotalWidth() + 5; ++x) {
    Hit inRow = HitAt(list, POINT{x, header + 3});
    if (inRow.row) ++rowPixels.at(static_cast<size_t>(inRow.column));
    int position = -1;
    BOOL divider = FALSE;
    if (list.HitTestHeader(POINT{x, 3}, position, divider) && !divider) ++headerPixels.at(static_cast<size_t>(position));
  }
  EXPECT_EQ(rowPixels, (std::vector<int>{list.GetColumnWidth(0), list.GetColumnWidth(1), list.GetColumnWidth(2)}));
  // Off the dividers the header splits the same way.
  EXPECT_EQ(headerPixels, (std::vector<int>{80 - 5, 60 - 10, 90 - 10}));
}

TEST_F(ListTest, HeaderDividersReachFiveLeftAndFourRightOfAnEdgeAndReviveZeroWidthColumns) {
  Make(5);
  struct Case {
    const char* what;
    int widths[3];
    int x;
    bool divider;
    int position;
  } cases[] = {
      {"left end of the zone", {80, 60, 90}, 75, true, 0},
      {"just left of it", {80, 60, 90}, 74, false, 0},
      {"right end of the zone", {80, 60, 90}, 84, true, 0},
      {"just right of it", {80, 60, 90}, 85, false, 1},
      {"a zero-width middle column, left of the edge", {80, 0, 90}, 78, true, 0},
      {"a zero-width middle column, at the edge", {80, 0, 90}, 80, true, 1},
      {"a zero-width last column, at the edge", {80, 60, 0}, 140, true, 2},
      {"a zero-width last column, left of the edge", {80, 60, 0}, 137, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 3; ++i) list.SetColumnWidth(i, c.widths[i]);
    Hit h = HitAt(list, POINT{c.x, Header() / 2});
    EXPECT_TRUE(h.header);
    EXPECT_EQ(h.divider, c.divider);
    EXPECT_EQ(h.headerColumn, c.position);
  }
  // Dragged from there, a column of width 0 opens again, the last one too.
  for (int shut : {1, 2}) {
    SCOPED_TRACE(shut);
    for (int i = 0; i < 3; ++i) list.SetColumnWidth(i, i == shut ? 0 : 70);
    int edge = 70 * shut;
    Press(POINT{edge + 1, Header() / 2});
    MoveTo(POINT{edge + 31, Header() / 2});
    Release(POINT{edge + 31, Header() / 2});
    EXPECT_EQ(list.GetColumnWidth(shut), 30);
    EXPECT_EQ(list.GetColumnWidth(shut - 1), 70);
  }
}

TEST_F(ListTest, WithoutAMeasuredRowHeightNothingIsHitDrawnOrScrolled) {
  // A list whose settings were never read: no font, no row height.
  CTestListData bare;
  Make(0);
  RECT place{0, 0, 200, 100};
  ASSERT_NE(bare.Create(m_Parent, place, L"", 0, 0, 7u), nullptr);
  bare.AddColumn(L"Name", 100, -1);
  bare.AddItem(TestRow{L"a", 1, L""});
  bare.AddItem(TestRow{L"b", 2, L""});
  int item = -1, position = -1;
  EXPECT_FALSE(bare.HitTest(POINT{10, 5}, item, position));
  EXPECT_FALSE(bare.HitTest(POINT{10, 50}, item, position));
  for (int code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM}) bare.SendMessage(WM_VSCROLL, code);
  bare.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(bare.GetScrollPos(SB_VERT), 0);
  EXPECT_FALSE(bare.EnsureItemVisible(1, -1));
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 100);
  HGDIOBJ old = SelectObject(dc, bitmap);
  bare.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  w32sim::Picture p = w32sim::PictureOfBitmap(bitmap);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  for (int y = 0; y < 100; y += 3)
    for (int x = 0; x < 200; x += 3) ASSERT_EQ(p.ColorAt(x, y), p.ColorAt(0, 0)) << x << "," << y;
  bare.DestroyWindow();
}

TEST_F(ListTest, TheVerticalBarAppearsOnlyWhenRowsDoNotFitAndItsBottomShowsTheLastRowWhole) {
  Make(0);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_FALSE(list.VertBarVisible());
  EXPECT_FALSE(list.GetScrollInfo(SB_VERT, &si));
  // Eight rows and a client area exactly as tall as the header and them.
  for (int i = 0; i < 8; ++i) list.AddItem(TestRow{L"Row " + std::to_wstring(i), i, L""});
  int fits = Header() + 8 * Row();
  RECT outer, inner;
  list.GetWindowRect(&outer);
  list.GetClientRect(&inner);
  int frame = (outer.bottom - outer.top) - inner.bottom;  // the control's static edge
  list.MoveWindow(0, 0, 260, fits + frame);
  EXPECT_FALSE(list.VertBarVisible());
  EXPECT_FALSE(list.GetScrollInfo(SB_VERT, &si));
  list.MoveWindow(0, 0, 260, fits + frame - 1);
  EXPECT_TRUE(list.VertBarVisible());
  ASSERT_TRUE(list.GetScrollInfo(SB_VERT, &si));
  EXPECT_EQ(si.nMax, 8 * Row() + Header());
  EXPECT_EQ(static_cast<int>(si.nPage), fits - 1 - Header());
  list.SendMessage(WM_VSCROLL, SB_BOTTOM);
  EXPECT_TRUE(list.IsItemVisible(7, -1));
  RECT last{};
  ASSERT_TRUE(list.GetItemRect(7, -1, last));
  RECT client;
  list.GetClientRect(&client);
  EXPECT_LE(last.bottom, client.bottom);
  EXPECT_EQ(last.top, Header() + (7 - list.GetTopItem()) * Row());
}

TEST_F(ListTest, TheHorizontalBarNeedsColumnsTwoPixelsWiderThanTheClientArea) {
  Make(2);
  RECT client;
  list.GetClientRect(&client);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  list.SetColumnWidth(2, static_cast<int>(client.right) + 1 - 140);  // total = client + 1
  EXPECT_EQ(list.TotalWidth(), client.right + 1);
  EXPECT_FALSE(list.HorzBarVisible());
  EXPECT_FALSE(list.GetScrollInfo(SB_HORZ, &si));
  // The bar's own messages keep to the same rule: no range to scroll.
  list.SendMessage(WM_HSCROLL, SB_LINERIGHT);
  EXPECT_FALSE(list.HorzBarVisible());
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), 0);
  list.SetColumnWidth(2, static_cast<int>(client.right) + 2 - 140);
  EXPECT_TRUE(list.HorzBarVisible());
  ASSERT_TRUE(list.GetScrollInfo(SB_HORZ, &si));
  EXPECT_EQ(si.nMax, list.TotalWidth() - 1);
  // SB_RIGHT on 3000 pixels of columns in the client width ends at the last
  // page; the bar's arrows and the key stop where they should.
  list.SetColumnWidth(2, 3000 - 140);
  list.GetClientRect(&client);
  list.SendMessage(WM_HSCROLL, SB_RIGHT);
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), 3000 - client.right);
  list.SendMessage(WM_HSCROLL, SB_LEFT);
  list.SendMessage(WM_HSCROLL, SB_LINERIGHT);
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), 5);
}

TEST_F(ListTest, APressOnThePageAreaAndAThumbDragMoveTheListAsThePlatformScrolls) {
  Make(60);
  RECT client;
  list.GetClientRect(&client);
  int arrow = GetSystemMetrics(SM_CYVSCROLL);
  int page = client.bottom - Header();
  // Below the thumb: a page down at the press, nothing more once released.
  POINT below = VerticalBar(client.bottom - arrow - 4);
  w32sim::MouseButton(below, 0, true);
  w32sim::MouseButton(below, 0, false);
  w32sim::PumpMessages();
  EXPECT_EQ(list.GetScrollPos(SB_VERT), page);
  EXPECT_EQ(list.GetTopItem(), page / Row());
  // The thumb dragged to the middle of the track: the list follows the
  // track position as it moves, and stays there after the release.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  list.GetScrollInfo(SB_VERT, &si);
  int trackLength = client.bottom - 2 * arrow;
  int thumb = std::max(8, MulDiv(trackLength, static_cast<int>(si.nPage), si.nMax + 1));
  int travel = si.nMax + 1 - static_cast<int>(si.nPage);
  int thumbTop = arrow + MulDiv(trackLength - thumb, si.nPos, travel);
  int room = trackLength - thumb;
  POINT grab = VerticalBar(thumbTop + thumb / 2);
  int target = arrow + room / 2;
  POINT middle = VerticalBar(target + thumb / 2);
  PressAndPlay(grab, {{30, middle, false}, {30, middle, true}});
  int expected = MulDiv(room / 2, travel, room);
  EXPECT_EQ(list.GetScrollPos(SB_VERT), expected);
  EXPECT_EQ(list.GetTopItem(), expected / Row());
  // The list drew the rows of the new position: its first row shown is the
  // row under the header.
  int item = -1, position = -1;
  ASSERT_TRUE(list.HitTest(POINT{10, Header() + 1}, item, position));
  EXPECT_EQ(item, expected / Row());
}

TEST_F(ListTest, HeaderClicksSortAscendingThenReverseAndAnotherColumnAscending) {
  Make(0);
  const TestRow rows[] = {{L"delta", 3, L"x"}, {L"alpha", 7, L"y"}, {L"charlie", 1, L"z"}, {L"bravo", 5, L"w"}};
  for (const TestRow& r : rows) list.AddItem(r);
  list.SelectItem(1, 0, 0);
  auto header = [&](int column) {
    RECT r;
    list.GetColumnRect(column, r);
    return POINT{(r.left + r.right) / 2, Header() / 2};
  };
  auto counts = [&] {
    std::vector<int> out;
    for (const TestRow& r : list.Rows()) out.push_back(r.count);
    return out;
  };
  Click(header(1));
  EXPECT_EQ(counts(), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_EQ(list.SortedColumn(), 1);
  EXPECT_TRUE(list.SortedAscending());
  EXPECT_TRUE(list.Selection().empty());  // a sort clears the selection
  EXPECT_EQ(list.FocusRow(), -1);
  Click(header(1));
  EXPECT_EQ(counts(), (std::vector<int>{7, 5, 3, 1}));
  EXPECT_FALSE(list.SortedAscending());
  Click(header(0));
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"alpha", L"bravo", L"charlie", L"delta"}));
  EXPECT_TRUE(list.SortedAscending());
  // A row added at the end leaves the list unsorted: the sort column goes,
  // and the next click on the column sorts instead of reversing.
  list.AddItem(TestRow{L"aardvark", 9, L""});
  EXPECT_EQ(list.SortedColumn(), -1);
  Click(header(0));
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"aardvark", L"alpha", L"bravo", L"charlie", L"delta"}));
  EXPECT_TRUE(list.SortedAscending());
  // Deleting rows keeps the order, and the sort column with it.
  list.DeleteItem(4);
  EXPECT_EQ(list.SortedColumn(), 0);
  // Sorting is refused while switched off by a hidden header.
  EXPECT_FALSE(list.SortColumn(-1));
}

TEST_F(ListTest, DraggingADividerSizesTheColumnAndADoubleClickFitsItsWidestText) {
  Make(12);
  POINT edge{80, Header() / 2};
  Press(edge);
  EXPECT_TRUE(list.ColumnSizing());
  MoveTo(POINT{110, Header() / 2});
  EXPECT_EQ(list.GetColumnWidth(0), 110);
  MoveTo(POINT{-40, Header() / 2});  // never below zero
  EXPECT_EQ(list.GetColumnWidth(0), 0);
  Release(POINT{-40, Header() / 2});
  EXPECT_FALSE(list.ColumnSizing());
  EXPECT_EQ(list.SortedColumn(), -1);  // sizing is no click on the column
  // The widest text in the system message font, measured apart.
  list.SetColumnWidth(0, 30);
  int widest = 0;
  for (const std::wstring& text : Names()) widest = std::max(widest, MessageFontWidth(text));
  notes.clear();
  POINT divider{30, Header() / 2};
  DoubleClick(divider);
  EXPECT_EQ(list.GetColumnWidth(0), widest + 20);
  auto doubleClick = std::find_if(notes.begin(), notes.end(), [](const Notification& n) { return n.code == ListDoubleClick; });
  ASSERT_NE(doubleClick, notes.end());
  EXPECT_EQ(doubleClick->item, -1);
  EXPECT_EQ(doubleClick->subItem, 0);
}

TEST_F(ListTest, NotificationsCarryTheControlItsIdTheRowAndTheColumnsDataIndex) {
  Make(4);
  list.NotifyParent(2, -1, ListSelectionChanged);
  list.MoveColumn(2, 0);  // the "Note" column (data index 2) now shows first
  list.NotifyParent(3, 0, ListLeftButtonUp);
  list.NotifyParent(1, 7, ListRightButtonUp);  // no such column: sub-item 0
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].code, ListSelectionChanged);
  EXPECT_EQ(notes[0].item, 2);
  EXPECT_EQ(notes[0].subItem, 0);
  EXPECT_EQ(notes[0].id, static_cast<UINT_PTR>(kListId));
  EXPECT_EQ(notes[1].subItem, 2);
  EXPECT_EQ(notes[2].subItem, 0);
  // The rest of the record is zero.
  list.NotifyParent(1, 1, ListDoubleClick);
  EXPECT_EQ(lastNotify.m_Header.hwndFrom, list.m_hWnd);
  EXPECT_EQ(lastNotify.m_Item, 1);
  EXPECT_EQ(lastNotify.m_SubItem, 0);  // display position 1 holds data index 0 now
  EXPECT_EQ(lastNotify.m_ExitChar, 0);
  EXPECT_EQ(lastNotify.m_Text, nullptr);
  EXPECT_EQ(lastNotify.m_Date, nullptr);
}

TEST_F(ListTest, TheWindowGivesBackItsImagesAndThemesAndTheClassesGoAtUnload) {
  w32sim::UseTestTheme(true);
  Make(3);
  EXPECT_NE(list.ImageList(), nullptr);
  EXPECT_NE(list.HeaderTheme(), nullptr);
  list.DestroyWindow();
  EXPECT_EQ(list.ImageList(), nullptr);
  EXPECT_EQ(list.HeaderTheme(), nullptr);
  // A class a dialog template names is registered and goes at unload, and
  // so do the classes of the drop arrows and the title tip the list made; a
  // module loaded again registers them anew.
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(CTestListData::RegisterWindowClass(), 0);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), CTestListData::kListClassName, &wc));
    EXPECT_EQ(UnregisterWindowClasses(), round == 0 ? 3 : 1);
    for (const wchar_t* name : {CTestListData::kListClassName, L"DropArrows", L"TitleTip"})
      EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), name, &wc)) << w32sim::ToUtf8(name);
  }
}

TEST_F(ListTest, GdiObjectsStayFlatOverCreateAndDestroyCycles) {
  Make(0);
  DestroyWindow(m_Parent);
  m_Parent = nullptr;
  size_t before = w32sim::LiveGdiObjects();
  size_t windows = w32sim::LiveWindowCount();
  for (int i = 0; i < 50; ++i) {
    CTestListData cycle;
    RECT place{0, 0, 200, 120};
    ASSERT_NE(cycle.Create(nullptr, place, L"", WS_POPUP | WS_VISIBLE), nullptr);
    ASSERT_TRUE(cycle.SetupColumns());
    for (int r = 0; r < 20; ++r) cycle.AddItem(TestRow{L"Row", r, L"n"});
    cycle.SelectItem(3, 1, 0);
    w32sim::PictureOfWindow(cycle.m_hWnd);
    cycle.DestroyWindow();
  }
  EXPECT_EQ(w32sim::LiveGdiObjects(), before);
  EXPECT_EQ(w32sim::LiveWindowCount(), windows);
}
