// The list control's selection: clicks with Ctrl and Shift, the anchor and
// the focus column, the navigation keys, Ctrl+A, Tab and type-ahead on the
// manual clock.
#include "ListFixture.h"

using namespace listtest;

namespace {

std::set<int> Rows(std::initializer_list<int> rows) { return std::set<int>(rows); }

}  // namespace

TEST_F(ListTest, ClicksWithCtrlAndShiftSelectAsTheAnchorSays) {
  Make(12, SIZE{260, 300});
  struct Step {
    const char* what;
    int row;
    UINT keys;
    std::set<int> selection;
    int anchor;
    int focusColumn;  // the click is in column 1
    bool notified;
  } steps[] = {
      {"shift without an anchor selects the row alone", 4, MK_SHIFT, Rows({4}), 4, 1, true},
      {"shift down to row 7", 7, MK_SHIFT, Rows({4, 5, 6, 7}), 4, -1, true},
      {"shift back up past the anchor", 1, MK_SHIFT, Rows({1, 2, 3, 4}), 4, -1, true},
      {"ctrl adds a row", 9, MK_CONTROL, Rows({1, 2, 3, 4, 9}), 9, -1, true},
      {"ctrl takes it away again, without telling", 9, MK_CONTROL, Rows({1, 2, 3, 4}), 9, -1, false},
      {"a plain click selects one row", 6, 0, Rows({6}), 6, 1, true},
      {"a click on the only selected row tells nothing", 6, 0, Rows({6}), 6, 1, false},
      {"ctrl on the only selected row empties the selection", 6, MK_CONTROL, Rows({}), 6, 1, false},
      {"ctrl on a row of an empty selection", 2, MK_CONTROL, Rows({2}), 2, 1, true},
      {"ctrl and shift together extend from the anchor", 5, MK_CONTROL | MK_SHIFT, Rows({2, 3, 4, 5}), 2, -1, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    notes.clear();
    Click(Cell(s.row, 1), s.keys);
    EXPECT_EQ(list.Selection(), s.selection);
    EXPECT_EQ(list.Anchor(), s.anchor);
    EXPECT_EQ(list.FocusColumn(), s.focusColumn);
    EXPECT_EQ(list.FocusRow(), s.row);
    std::vector<int> changes;
    for (const Notification& n : notes)
      if (n.code == ListSelectionChanged) changes.push_back(n.item);
    EXPECT_EQ(changes, s.notified ? std::vector<int>{s.row} : std::vector<int>{});
  }
}

TEST_F(ListTest, ASelectionChangeNamesTheFocusColumnsDataIndex) {
  Make(5);
  list.MoveColumn(2, 0);  // display order: Note (data 2), Name (0), Count (1)
  Click(Cell(3, 0));
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.front().code, ListSelectionChanged);
  EXPECT_EQ(notes.front().subItem, 2);
  notes.clear();
  Click(Cell(1, 2));
  EXPECT_EQ(notes.front().subItem, 1);
  // With two rows selected there is no focus column: sub-item 0.
  notes.clear();
  Click(Cell(2, 2), MK_SHIFT);
  EXPECT_EQ(list.FocusColumn(), -1);
  EXPECT_EQ(notes.front().subItem, 0);
}

TEST_F(ListTest, NavigationKeysOnTwentyFiveRowsWithTenToAPage) {
  Make(25, SIZE{260, 0});
  RECT outer, inner;
  list.GetWindowRect(&outer);
  list.GetClientRect(&inner);
  int frame = (outer.bottom - outer.top) - inner.bottom;
  list.MoveWindow(0, 0, 260, Header() + 10 * Row() + Row() / 2 + frame);  // ten whole rows and a part
  ASSERT_EQ(list.GetCountPerPage(FALSE), 10);
  struct Case {
    int from;
    const wchar_t* keys;
    int to;
  } cases[] = {
      {0, L"pagedown", 9},  {20, L"pagedown", 24}, {9, L"pagedown", 18}, {24, L"pageup", 15},
      {5, L"pageup", 0},    {12, L"home", 0},      {3, L"end", 24},      {24, L"down", 24},
      {0, L"up", 0},        {7, L"down", 8},       {7, L"up", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.keys);
    list.SelectItem(c.from, -1, 0);
    Keys(c.keys);
    EXPECT_EQ(list.Selection(), Rows({c.to}));
    EXPECT_EQ(list.FocusRow(), c.to);
    EXPECT_TRUE(list.IsItemVisible(c.to, -1));  // and scrolled into view
  }
  // Shift extends from the anchor; Ctrl moves only the focus.
  list.SelectItem(10, -1, 0);
  Keys(L"shift+down");
  Keys(L"shift+down");
  EXPECT_EQ(list.Selection(), Rows({10, 11, 12}));
  EXPECT_EQ(list.Anchor(), 10);
  Keys(L"ctrl+down");
  EXPECT_EQ(list.FocusRow(), 13);
  EXPECT_EQ(list.Selection(), Rows({10, 11, 12}));
  // Ctrl+A takes every row and keeps the anchor; nothing is told.
  notes.clear();
  Keys(L"ctrl+a");
  EXPECT_EQ(list.Selection().size(), 25u);
  EXPECT_EQ(list.Anchor(), 10);
  EXPECT_TRUE(notes.empty());
}

TEST_F(ListTest, KeysOnAnEmptyListSelectAndScrollNothing) {
  Make(0);
  for (const wchar_t* keys : {L"down", L"end", L"up", L"home", L"pagedown", L"pageup", L"tab", L"ctrl+a", L"b"}) {
    SCOPED_TRACE(keys);
    Keys(keys);
    EXPECT_TRUE(list.Selection().empty());
    EXPECT_EQ(list.GetScrollPos(SB_VERT), 0);
  }
  EXPECT_TRUE(notes.empty());
}

TEST_F(ListTest, SidewaysKeysMoveTheFocusColumnOrScrollTheColumns) {
  Make(3);
  // Per cell: Left, Right and Tab move the focus column and keep it in view.
  list.SetFocusCellMode(TRUE);
  Click(Cell(1, 0));
  struct Case {
    const wchar_t* keys;
    int column;
  } cellCases[] = {{L"right", 1}, {L"right", 2}, {L"right", 2}, {L"left", 1}, {L"tab", 2}, {L"shift+tab", 1}};
  for (const Case& c : cellCases) {
    SCOPED_TRACE(c.keys);
    Keys(c.keys);
    EXPECT_EQ(list.FocusColumn(), c.column);
    EXPECT_EQ(list.Selection(), Rows({1}));
  }
  // Per row: the columns scroll by 5 pixels, 50 with Ctrl, no further left
  // than 0 and no further right than the client width.
  list.SetFocusCellMode(FALSE);
  list.SetColumnWidth(2, 3000);
  RECT client;
  list.GetClientRect(&client);
  Keys(L"right");
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), 5);
  Keys(L"ctrl+right");
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), 55);
  Keys(L"left");
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), 50);
  Keys(L"ctrl+left");
  Keys(L"ctrl+left");
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), 0);
  for (int i = 0; i < 30; ++i) Keys(L"ctrl+right");
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), client.right);
}

TEST_F(ListTest, TypeAheadFindsRowsOfTheSortedColumnOnTheClock) {
  Make(0);
  const TestRow rows[] = {{L"apple", 5, L"zeta"},  {L"Bolt", 1, L"bolt-note"}, {L"banana", 3, L"yak"},
                          {L"Brace", 2, L"xray"}, {L"cherry", 4, L"brace-note"}, {L"bridge", 6, L"wolf"}};
  for (const TestRow& r : rows) list.AddItem(r);
  auto selected = [&] { return list.Selection().empty() ? std::wstring() : list.GetItemText(*list.Selection().begin(), 0); };
  struct Step {
    DWORD waitMs;
    const wchar_t* key;
    const wchar_t* expected;
  } steps[] = {
      {1000, L"b", L"Bolt"},     // before any sort: the first data column, from the top
      {100, L"r", L"Brace"},     // "br" within 800 ms
      {100, L"i", L"bridge"},    // "bri"
      {900, L"b", L"Bolt"},      // a pause, the same first letter: on from the focus, round the end
      {100, L"b", L"banana"},    // repeated first letters step through the b rows
      {100, L"b", L"Brace"},
      {100, L"b", L"bridge"},
      {100, L"b", L"Bolt"},
      {900, L"c", L"cherry"},    // a pause and another letter: from the top
      {900, L"q", L"cherry"},    // nothing begins with q: nothing changes
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.key << " after " << s.waitMs);
    w32sim::AdvanceClock(s.waitMs);
    Keys(s.key);
    EXPECT_EQ(selected(), s.expected);
  }
  // Sorted by name, then the name column dragged to the end: the search
  // still reads names, not whatever column stands first now.
  RECT name;
  list.GetColumnRect(0, name);
  Click(POINT{name.left + 20, Header() / 2});
  list.MoveColumn(0, 2);
  w32sim::AdvanceClock(1000);
  Keys(L"c");
  EXPECT_EQ(selected(), L"cherry");
  w32sim::AdvanceClock(1000);
  Keys(L"a");
  EXPECT_EQ(selected(), L"apple");
}

TEST_F(ListTest, AClickOnAPartlyHiddenRowScrollsItIntoViewAQuarterSecondLater) {
  Make(20);
  RECT client;
  list.GetClientRect(&client);
  int partial = (client.bottom - Header()) / Row();  // the row cut by the bottom edge
  POINT at{Cell(partial, 1).x, client.bottom - 2};
  Click(at);
  EXPECT_EQ(list.Selection(), Rows({partial}));
  EXPECT_EQ(list.GetTopItem(), 0);
  w32sim::RunMessagesFor(200);
  EXPECT_EQ(list.GetTopItem(), 0);
  w32sim::RunMessagesFor(100);
  EXPECT_TRUE(list.IsItemVisible(partial, -1));
  EXPECT_EQ(list.GetTopItem(), 1);
}
