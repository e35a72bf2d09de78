// The list control and the mouse: presses and releases on rows and on the
// header, the rubber band, lost capture, the wheel, the column-resize timer
// and the scrolling animation.
#include "ListFixture.h"

using namespace listtest;

namespace {

// Both ends belong to the span: Span(2, 5) is rows 2, 3, 4 and 5, Span(2, 2) is row 2 alone, and a
// last row below the first gives an empty set.
std::set<int> Span(int first, int last) {
  std::set<int> rows;
  for (int r = first; r <= last; ++r) rows.insert(r);
  return rows;
}

POINT Offset(POINT p, int dx, int dy) { return POINT{p.x + dx, p.y + dy}; }

}  // namespace

TEST_F(ListTest, ABandStartsBeyondThreePixelsAndNeverFromTheFirstColumn) {
  Make(10);
  struct Case {
    const char* what;
    int column;
    int dx, dy;
    bool band;
  } cases[] = {
      {"three pixels right", 1, 3, 0, false},
      {"four pixels right", 1, 4, 0, true},
      {"three pixels up and left", 1, -3, -3, false},
      {"four pixels down", 1, 0, 4, true},
      {"from the first column", 0, 10, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A second of simulated time keeps this press from pairing with the one before it into a
    // double click.
    w32sim::AdvanceClock(1000);
    POINT from = Cell(4, c.column);
    Press(from);
    // Each axis is measured by itself: three pixels up and three left lie over 4.2 pixels from the
    // press in a straight line, yet start no band, while four along one axis do.
    MoveTo(Offset(from, c.dx, c.dy));
    EXPECT_EQ(list.BandActive() != FALSE, c.band);
    Release(Offset(from, c.dx, c.dy));
    EXPECT_FALSE(list.BandActive());
  }
}

// The columns end at x 230, so a band from 240 to 250 touches no cell and selects nothing,
// although it passes the heights of rows 1 to 4. With six rows, a band pulled down to the height
// of row 9 stops at row 5.
TEST_F(ListTest, ABandSelectsTheRowsItSpansAndOnlyRowsThatExist) {
  Make(6, SIZE{260, 300});
  struct Case {
    const char* what;
    POINT from, to;
    std::set<int> rows;
  } cases[] = {
      {"down over rows 2 to 5", Cell(2, 1), Cell(5, 1, 40), Span(2, 5)},
      {"up over rows 4 to 1", Cell(4, 2, 30), Cell(1, 1), Span(1, 4)},
      {"straight down", Cell(1, 1), Cell(3, 1), Span(1, 3)},
      {"past the last row", Cell(3, 1), POINT{120, Header() + 9 * Row()}, Span(3, 5)},
      {"from right of every column", POINT{240, Cell(1, 0).y}, POINT{250, Cell(4, 0).y}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.ResetSelected();
    w32sim::AdvanceClock(1000);
    Press(c.from);
    // Whatever the press itself reported is dropped here, so the check after the release sees only
    // what the band and its end send.
    notes.clear();
    MoveTo(c.to);
    ASSERT_TRUE(list.BandActive());
    EXPECT_EQ(list.Selection(), c.rows);
    if (!c.rows.empty()) {
      // The anchor is the lowest row and the focus the highest, whichever way the band was pulled:
      // from row 4 up to row 1 the anchor is still 1 and the focus 4.
      EXPECT_EQ(list.Anchor(), *c.rows.begin());
      EXPECT_EQ(list.FocusRow(), *c.rows.rbegin());
    } else {
      EXPECT_EQ(list.Anchor(), -1);
    }
    Release(c.to);
    EXPECT_EQ(list.Selection(), c.rows);
    EXPECT_TRUE(notes.empty());  // the band tells nothing, its release neither
  }
}

TEST_F(ListTest, ABandHeldBelowTheListScrollsOnTheClockToTheLastRowShown) {
  Make(40);
  // Without the animation the scroll position is final as soon as a scroll is handled, so it can
  // be compared after each step.
  list.SetSmoothScroll(FALSE);
  RECT client;
  list.GetClientRect(&client);
  POINT from = Cell(2, 1);
  Press(from);
  MoveTo(POINT{from.x, client.bottom + 10});
  int first = list.GetScrollPos(SB_VERT);
  EXPECT_EQ(first, Row());  // one line at once
  for (int tick = 0; tick < 4; ++tick) {
    w32sim::AdvanceClock(20);
    w32sim::PumpMessages();
  }
  // One line came with the move and one with each of the four 20 ms ticks, though the mouse stood
  // still: 1 + 4 = 5 rows.
  EXPECT_EQ(list.GetScrollPos(SB_VERT), 5 * Row());
  std::set<int> rows = list.Selection();
  ASSERT_FALSE(rows.empty());
  // Row 2 has scrolled out above the view by now. It stays selected because the band's start moves
  // with the rows and is not tied to a point of the window.
  EXPECT_EQ(*rows.begin(), 2);
  EXPECT_EQ(*rows.rbegin(), list.GetTopItem() + list.GetCountPerPage(TRUE) - 1);
  Release(POINT{from.x, client.bottom + 10});
}

TEST_F(ListTest, ABandPulledAboveTheRowsScrollsUpAndReachesIntoTheRowAbove) {
  Make(40);
  list.SetSmoothScroll(FALSE);
  list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  int top = list.GetTopItem();
  // The page down must really have moved the view, or there would be no hidden row above the first
  // one for the band to reach.
  ASSERT_GT(top, 2);
  POINT from = Cell(top + 2, 1);
  Press(from);
  // Over the header the band reaches into the row above the first one
  // shown, which it takes too, and the view scrolls a line towards it.
  MoveTo(POINT{from.x, Header() / 2});
  EXPECT_EQ(list.Selection(), Span(top - 1, top + 2));
  EXPECT_EQ(list.GetTopItem(), top - 1);
  Release(POINT{from.x, Header() / 2});
}

// Each way of losing the mouse is tried on a band and then on a column sizing. The loss must end
// the action without undoing it, and leave the list ready for an ordinary header click.
TEST_F(ListTest, LostCaptureEndsABandAndAColumnSizingButKeepsTheSelection) {
  Make(10);
  HWND other = CreateWindowExW(0, L"MrvtListTestParent", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  struct Loss {
    const char* what;
    std::function<void()> happen;
  } losses[] = {
      {"cancel mode", [&] { list.SendMessage(WM_CANCELMODE); }},
      {"another window takes the mouse", [&] {
         // Taking the capture sends the list WM_CAPTURECHANGED; giving it up again at once leaves
         // the mouse free for the next press.
         SetCapture(other);
         ReleaseCapture();
       }},
      {"a move without the button", [&] {
         // Only the key state changes, with no button-up message, so the list can find out only
         // from the next move. That move goes to row 6, yet the selection must stay at rows 2 to
         // 4: it ends the band and does not stretch it.
         w32sim::SetKeyDown(VK_LBUTTON, false);
         MoveTo(Cell(6, 1));
       }},
  };
  POINT header{40, Header() / 2};
  for (const Loss& loss : losses) {
    SCOPED_TRACE(loss.what);
    // A band over rows 2 to 4.
    w32sim::AdvanceClock(1000);
    list.ResetSelected();
    Press(Cell(2, 1));
    MoveTo(Cell(4, 1));
    ASSERT_TRUE(list.BandActive());
    loss.happen();
    w32sim::PumpMessages();
    EXPECT_FALSE(list.BandActive());
    EXPECT_EQ(list.Selection(), Span(2, 4));
    // The release arrives after the action has already ended; it brings the simulated button up
    // again before the next press.
    w32sim::MouseButton(Screen(Cell(4, 1)), 0, false);
    w32sim::PumpMessages();
    // A column sizing.
    w32sim::AdvanceClock(1000);
    // With the view not scrolled sideways, the first column's width is also the x of its right
    // edge. It is read anew each time because every loss leaves the column 20 pixels wider: 80,
    // then 100, then 120.
    int edge = list.GetColumnWidth(0);
    Press(POINT{edge, Header() / 2});
    MoveTo(POINT{edge + 20, Header() / 2});
    ASSERT_TRUE(list.ColumnSizing());
    loss.happen();
    w32sim::PumpMessages();
    EXPECT_FALSE(list.ColumnSizing());
    EXPECT_EQ(list.GetColumnWidth(0), edge + 20);  // it ends where it was
    w32sim::MouseButton(Screen(POINT{edge + 20, Header() / 2}), 0, false);
    w32sim::PumpMessages();
    // The next header click sorts.
    Click(header);
    EXPECT_EQ(list.SortedColumn(), 0);
    EXPECT_TRUE(list.SortedAscending());
    // If column 0 stayed sorted, the next round's check could pass without its click having sorted
    // anything. The added row goes again at once, so each round has ten rows.
    list.AddItem(TestRow{L"extra", 0, L""});  // unsorted again
    list.DeleteItem(list.GetItemCount() - 1);
  }
  DestroyWindow(other);
}

// Pressing a row that is already one of several selected changes and reports nothing yet. The
// release narrows the selection to that row, and reports the new selection before the button.
TEST_F(ListTest, APressOnARowOfAMultipleSelectionDecidesAtTheRelease) {
  Make(8);
  Click(Cell(1, 1));
  Click(Cell(3, 1), MK_SHIFT);
  ASSERT_EQ(list.Selection(), Span(1, 3));
  notes.clear();
  w32sim::AdvanceClock(1000);
  Press(Cell(2, 1));
  EXPECT_EQ(list.Selection(), Span(1, 3));
  EXPECT_TRUE(notes.empty());
  Release(Cell(2, 1));
  EXPECT_EQ(list.Selection(), Span(2, 2));
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].code, ListSelectionChanged);
  EXPECT_EQ(notes[1].code, ListLeftButtonUp);
  EXPECT_EQ(notes[1].item, 2);
  EXPECT_EQ(notes[1].subItem, 1);
}

TEST_F(ListTest, TheRightButtonSelectsAnUnselectedRowAndClearsOnEmptySpace) {
  Make(8, SIZE{260, 300});
  Click(Cell(1, 1));
  Click(Cell(3, 1), MK_SHIFT);
  Click(Cell(2, 1), 0, 1);  // on a selected row: the selection stays
  EXPECT_EQ(list.Selection(), Span(1, 3));
  Click(Cell(5, 0), 0, 1);  // on another row: that row alone
  EXPECT_EQ(list.Selection(), Span(5, 5));
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().code, ListRightButtonUp);
  EXPECT_EQ(notes.back().item, 5);
  notes.clear();
  Click(POINT{40, Header() + 9 * Row()}, 0, 1);  // below the rows
  EXPECT_TRUE(list.Selection().empty());
  EXPECT_EQ(list.FocusRow(), -1);
  // The single note shows that clearing the selection this way is not reported as a selection
  // change.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].code, ListRightButtonUp);
  EXPECT_EQ(notes[0].item, -1);
  EXPECT_EQ(notes[0].subItem, 0);
}

// Four pixels still count as a click here, whereas a band over the rows already starts at four.
// Both moves, to x 114 and 115, stay inside the pressed column, so only the distance decides.
TEST_F(ListTest, AHeaderPressBecomesAColumnDragBeyondFourPixelsAndThenDoesNotSort) {
  Make(5);
  struct Case {
    int dx;
    bool sorts;
  } cases[] = {{4, true}, {5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    list.AddItem(TestRow{L"a", 1, L""});  // unsorted
    w32sim::AdvanceClock(1000);
    POINT on{110, Header() / 2};
    // A drag runs the drag loop until the release: the moves come from
    // timers that it serves.
    PressAndPlay(Screen(on), {{10, Screen(Offset(on, c.dx, 0)), false}, {10, Screen(Offset(on, c.dx, 0)), true}});
    w32sim::RunMessagesFor(50);
    EXPECT_EQ(list.SortedColumn(), c.sorts ? 1 : -1);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(ListTest, TheWheelScrollsThreeRowsANotchOrAPageWithThePageSetting) {
  Make(60);
  Click(Cell(0, 1));  // the focus window gets the wheel
  struct Case {
    int delta;
    int rows;  // rows from the top afterwards
  } cases[] = {{-WHEEL_DELTA, 3}, {-2 * WHEEL_DELTA, 9}, {WHEEL_DELTA, 6}, {3 * WHEEL_DELTA, 0}, {WHEEL_DELTA, 0}};
  // The cases build on each other: 3 rows down, 6 more to 9, back 3 to 6, then 9 up from 6, which
  // stops at 0, where a further notch up changes nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    w32sim::MouseWheel(c.delta);
    w32sim::PumpMessages();
    EXPECT_EQ(list.GetScrollPos(SB_VERT), c.rows * Row());
  }
  SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, WHEEL_PAGESCROLL, nullptr, 0);
  // The call above changes the setting without broadcasting it, so the test sends the list the
  // message itself.
  list.SendMessage(WM_SETTINGCHANGE, SPI_SETWHEELSCROLLLINES);
  int page = list.GetCountPerPage(FALSE);
  w32sim::MouseWheel(-WHEEL_DELTA);
  w32sim::PumpMessages();
  EXPECT_EQ(list.GetScrollPos(SB_VERT), page * Row());
  w32sim::MouseWheel(WHEEL_DELTA);
  w32sim::PumpMessages();
  EXPECT_EQ(list.GetScrollPos(SB_VERT), 0);
}

TEST_F(ListTest, TheResizeTimerShrinksAColumnWhileTheViewStaysAtItsRightEnd) {
  Make(4);
  list.SetColumnWidth(2, 500);
  list.SendMessage(WM_HSCROLL, SB_RIGHT);
  RECT client;
  list.GetClientRect(&client);
  // This is the furthest the view can scroll: the columns' total width less what the client area
  // shows.
  int end = list.TotalWidth() - client.right;
  ASSERT_EQ(list.GetScrollPos(SB_HORZ), end);
  // The last column's edge lies at the client's right edge.
  POINT edge{list.TotalWidth() - end - 2, Header() / 2};
  Press(edge);
  ASSERT_TRUE(list.ColumnSizing());
  MoveTo(Offset(edge, -10, 0));  // shrinking at the end: the timer takes over
  // The move that hands over to the timer does not resize by itself.
  EXPECT_EQ(list.GetColumnWidth(2), 500);
  MoveTo(Offset(edge, -15, 0));  // now 5 pixels left of where the timer began
  for (int tick = 0; tick < 3; ++tick) {
    w32sim::AdvanceClock(20);
    w32sim::PumpMessages();
  }
  // Each tick takes off the distance between the mouse and the point where the timer began: 15 -
  // 10 = 5 pixels, so three ticks bring 500 down to 485.
  EXPECT_EQ(list.GetColumnWidth(2), 500 - 3 * 5);
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), list.TotalWidth() - client.right);
  // Back right of the press: the mouse sizes again, from the width reached.
  MoveTo(Offset(edge, 5, 0));
  w32sim::AdvanceClock(20);
  w32sim::PumpMessages();
  MoveTo(Offset(edge, 25, 0));
  // The mouse went from 5 to 25 pixels right of the press, which adds 20 to the 485 reached: 505.
  // The tick in between took nothing more off.
  EXPECT_EQ(list.GetColumnWidth(2), 500 - 15 + 20);
  Release(Offset(edge, 25, 0));
}

TEST_F(ListTest, APageScrollAnimatesInShrinkingStepsAndEndsOnTheFinalRows) {
  Make(60);
  w32sim::PictureOfWindow(list.m_hWnd);
  int page = list.GetCountPerPage(FALSE);
  list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  ASSERT_TRUE(list.Animating());
  std::vector<int> remaining{list.ScrollRemaining()};
  w32sim::Picture last;
  // The limit of 100 ticks makes an animation that never stops fail the test instead of hanging
  // it.
  for (int tick = 0; tick < 100 && list.Animating(); ++tick) {
    w32sim::AdvanceClock(20);
    w32sim::PumpMessages();
    // Recorded only while the animation still runs, so a final 0 in the list means that the last
    // pixel was reached before the animation ended.
    if (list.Animating()) remaining.push_back(list.ScrollRemaining());
    if (list.ScrollRemaining() == 0) last = w32sim::PictureOfWindow(list.m_hWnd);
  }
  EXPECT_FALSE(list.Animating());
  // Equal steps, then the last pixels one by one down to 0.
  int distance = page * Row();
  // Less than the whole page remains already, since the first step is taken while the scroll
  // message is handled.
  EXPECT_LT(remaining.front(), distance);
  for (size_t i = 1; i < remaining.size(); ++i) EXPECT_LT(remaining[i], remaining[i - 1]);
  ASSERT_GE(remaining.size(), 3u);
  EXPECT_EQ(remaining.back(), 0);
  EXPECT_EQ(remaining[remaining.size() - 2], 1);
  // The animation's last picture is the list as it paints itself there.
  ASSERT_FALSE(last.Empty());
  w32sim::Picture painted = w32sim::PictureOfWindow(list.m_hWnd);
  // The loop below uses one index for both pictures, so their sizes must agree first.
  ASSERT_EQ(painted.pixels.size(), last.pixels.size());
  int differing = 0;
  for (size_t i = 0; i < painted.pixels.size(); ++i) differing += painted.pixels[i] != last.pixels[i];
  EXPECT_EQ(differing, 0);
  // A key or a press ends an animation at once.
  list.SendMessage(WM_VSCROLL, SB_ENDSCROLL);
  list.SendMessage(WM_VSCROLL, SB_LINEDOWN);
  ASSERT_TRUE(list.Animating());
  Keys(L"home");
  EXPECT_FALSE(list.Animating());
}

TEST_F(ListTest, AnAnimationAlwaysEndsWhateverTheRowHeight) {
  Make(60);
  for (int height : {5, 7, 9}) {
    SCOPED_TRACE(height);
    list.SetRowHeight(height);
    list.ResetScrollBars();
    list.SendMessage(WM_VSCROLL, SB_ENDSCROLL);
    list.SendMessage(WM_VSCROLL, SB_TOP);
    list.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    // A step of 0 pixels would leave the remaining distance as it is on every tick, and the
    // animation would never end.
    EXPECT_GE(list.ScrollStep(), 1);
    int ticks = 0;
    while (list.Animating() && ticks < 50) {
      w32sim::AdvanceClock(20);
      w32sim::PumpMessages();
      ++ticks;
    }
    EXPECT_FALSE(list.Animating());
    // One row at a pixel or more a tick takes at most as many ticks as the row has pixels; five
    // are spare, so a 7-pixel row may take 12.
    EXPECT_LE(ticks, height + 5);
  }
}

TEST_F(ListTest, MouseMessagesAreRelayedToTheToolTip) {
  Make(5);
  // Messages the tooltip got while the list was being made must not count as relayed mouse moves.
  w32sim::ClearToolTipMessages();
  MoveTo(Cell(2, 1));
  bool relayed = false;
  for (const w32sim::ToolTipMessage& m : w32sim::ToolTipMessages()) relayed |= m.message == TTM_RELAYEVENT;
  EXPECT_TRUE(relayed);
}
