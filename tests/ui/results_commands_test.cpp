// The region list's commands, driven as the results loop and the user drive
// them: picks that list and select regions, removal, renumbering, adding all
// regions, and merging selected regions on the merge thread.
#include <climits>

#include "engine/LoopMerge.h"
#include "ResultsFixture.h"

using namespace resultstest;

namespace {

class ResultsCommands : public ResultsTest {
 protected:
  // The polls of a merge of the selected rows that goes through, counted on
  // a merge of the same loops outside the dialog.
  long MergePolls() {
    Command(ID_SELECT_ALL);
    LoopIteratorDeque selection;
    dialog->m_wndGeometryList.GetSelectedItems(selection);
    CKvlElementList elements;
    CKvlClosedLoopList loops;
    engine_test::ResetPolls();
    MergeLoops(selection, elements, loops);
    const long polls = engine_test::PollsSeen();
    loops.clear();
    DeleteElements(elements);
    return polls;
  }
};

// Two picks list A and B with their measures; a second pick of A selects its
// row alone, a pick with Ctrl held toggles it, and "Selected:" follows.
TEST_F(ResultsCommands, PicksListAndSelect) {
  Draw(TwoRectangles());
  Open();
  Pick(5, 2);
  Pick(12, 2);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Area_1 50 30", L"Area_2 20 18"}));
  EXPECT_EQ(Status(), L"2 objects added to the list");
  EXPECT_EQ(Summary(0), L"Total: 70 48");
  EXPECT_EQ(Summary(1), L"Selected: 0 0");

  struct Step {
    double x;
    bool ctrl;
    std::set<int> rows;
    std::wstring selected;
  };
  const std::vector<Step> steps = {
      {5, false, {0}, L"Selected: 50 30"},
      {12, true, {0, 1}, L"Selected: 70 48"},
      {5, true, {1}, L"Selected: 20 18"},
      {5, false, {0}, L"Selected: 50 30"},
      {5, true, {}, L"Selected: 0 0"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.selected);
    Pick(s.x, 2, s.ctrl);
    EXPECT_EQ(SelectedRows(), s.rows);
    EXPECT_EQ(Summary(1), s.selected);
    EXPECT_EQ(Rows().size(), 2u);
  }
}

// Numbers are not reused until "Rebuild indexes"; after removing every row
// the next pick starts at the first index again; the settings' prefix and
// first index are used.
TEST_F(ResultsCommands, IndexNumbers) {
  Draw(Join({Box(0, 0, 1, 1), Box(2, 0, 3, 1), Box(4, 0, 5, 1)}));
  Open();
  Pick(0.5, 0.5);
  Pick(2.5, 0.5);
  Pick(2.5, 0.5);  // selects Area_2
  Command(ID_REMOVE_FROM_LIST);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Area_1 1 4"}));
  EXPECT_FALSE(RegionAt(2.5, 0.5)->m_Covered);
  Pick(2.5, 0.5);
  Pick(4.5, 0.5);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Area_1 1 4", L"Area_3 1 4", L"Area_4 1 4"}));
  Command(ID_REBUILD_INDEXES);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Area_1 1 4", L"Area_2 1 4", L"Area_3 1 4"}));

  // A sort by the index descending, then rebuilding: 1..n in row order.
  dialog->m_wndGeometryList.SortItems(0, FALSE);
  Command(ID_REBUILD_INDEXES);
  EXPECT_EQ(dialog->m_wndGeometryList.GetItemText(0, 0), L"Area_1");
  EXPECT_EQ(dialog->m_wndGeometryList.GetItemText(2, 0), L"Area_3");

  Command(ID_SELECT_ALL);
  Command(ID_REMOVE_FROM_LIST);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Summary(0), L"Total: 0 0");
  g_pSettings->m_IndexPrefix = L"R-";
  g_pSettings->m_InitialIndex = 7;
  Pick(4.5, 0.5);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"R-7 1 4"}));

  // A first index that a settings file holds beyond what the settings sheet
  // takes starts at the sheet's largest, so the rows after it count on.
  Command(ID_SELECT_ALL);
  Command(ID_REMOVE_FROM_LIST);
  g_pSettings->m_InitialIndex = INT_MAX;
  Pick(4.5, 0.5);
  Pick(2.5, 0.5);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"R-999999999 1 4", L"R-1000000000 1 4"}));
}

// "Add all to the list" lists every region that is not listed, largest
// first, numbered from the first index, with the selection cleared.
TEST_F(ResultsCommands, AddAllListsLargestFirst) {
  // Regions of areas 5, 50 and 20.
  Draw(Join({Box(0, 0, 5, 1), Box(10, 0, 20, 5), Box(30, 0, 34, 5)}));
  Open();
  Pick(32, 2);
  Pick(32, 2);  // selected
  Command(ID_ADD_ALL);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Area_1 50 30", L"Area_2 20 18", L"Area_3 5 12"}));
  EXPECT_TRUE(SelectedRows().empty());
  EXPECT_EQ(Status(), L"3 objects added to the list");
  EXPECT_EQ(Summary(0), L"Total: 75 60");
  for (const CKvlClosedLoop& loop : run->m_Loops) EXPECT_TRUE(loop.m_Covered);
  // Again: nothing more to add.
  Command(ID_ADD_ALL);
  EXPECT_EQ(Rows().size(), 3u);
}

// A region whose measure cannot be determined (-1) counts for nothing in the
// totals, instead of taking 1 off them.
TEST_F(ResultsCommands, UndeterminedMeasuresAreLeftOutOfTheTotals) {
  Draw(TwoRectangles());
  Open();
  Pick(5, 2);
  Pick(12, 2);
  CKvlClosedLoopList::iterator b = RegionAt(12, 2);
  b->m_NetArea = -1.0;
  b->m_NetPerimeter = -1.0;
  b->m_Polygon.clear();
  b->m_Edges.clear();
  b->m_RawArea = 0.0;
  b->m_RawPerimeter = 0.0;
  ASSERT_LT(b->GetArea(), 0.0);
  dialog->UpdateTotalRow();
  EXPECT_EQ(Summary(0), L"Total: 50 30");
  Command(ID_SELECT_ALL);
  dialog->UpdateSelectionHighlight();
  EXPECT_EQ(Summary(1), L"Selected: 50 30");
}

// Merging A and B gives one row of the summed area and the outer perimeter,
// new, numbered after the last one, and selected; a pick inside the old A
// then selects that row. The region index answers everywhere after two
// merges in a row.
TEST_F(ResultsCommands, MergeReplacesTheRows) {
  Draw(Join({TwoRectangles(), Box(14, 0, 20, 5)}));
  Open();
  Pick(5, 2);
  Pick(12, 2);
  Command(ID_SELECT_ALL);
  Command(ID_MERGE_SELECTED);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Area_3 70 38"}));
  EXPECT_EQ(SelectedRows(), (std::set<int>{0}));
  EXPECT_EQ(Status(), L"1 objects added to the list");
  EXPECT_EQ(Summary(0), L"Total: 70 38");
  Pick(5, 2);
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_EQ(SelectedRows(), (std::set<int>{0}));
  EXPECT_EQ(dialog->m_wndGeometryList.SortColumn(), -1);

  // The merged region with the third rectangle: the index holds entries of
  // handles appended by both merges.
  Pick(17, 2);
  Command(ID_SELECT_ALL);
  Command(ID_MERGE_SELECTED);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Area_5 100 50"}));
  for (double x : {1.0, 5.0, 9.0, 11.0, 13.0, 15.0, 19.0}) {
    CKvlClosedLoopList::iterator region = RegionAt(x, 2);
    ASSERT_NE(region, run->m_Loops.end()) << x;
    EXPECT_NEAR(region->GetArea(), 100, 1e-9) << x;
  }
  EXPECT_EQ(index.size(), 1u);
  // The merged regions' elements are the run's: they go with the run.
  size_t edges = 0;
  for (const RegionIndexEntry& entry : index) {
    CKvlClosedLoopList::iterator region;
    ASSERT_TRUE(RegionOfEntry(entry, handles, region));
    for (const auto& edge : region->m_Edges.left) {
      ++edges;
      EXPECT_NE(std::find(run->m_OpenElements.begin(), run->m_OpenElements.end(), *edge.second.m_Element),
                run->m_OpenElements.end());
    }
  }
  EXPECT_GT(edges, 0u);
}

// While its merge runs, the dialog takes no list command, whatever window
// owns the processing dialog: here the editor's main window is active when
// the merge starts, so the processing dialog leaves the results dialog
// enabled, and an export and a removal sent to it meanwhile are dropped.
// Afterwards the merged region is listed alone, and the commands work again.
// The real clock: the processing dialog then stays open for its pause after
// the merge thread ends, in which the user's action comes.
TEST_F(ResultsCommands, ListCommandsDuringTheMergeAreDropped) {
  w32sim::UseRealClock();
  std::vector<Segment> grid;
  for (int i = 0; i <= 10; ++i) {
    grid.push_back({static_cast<double>(i), 0, static_cast<double>(i), 10});
    grid.push_back({0, static_cast<double>(i), 10, static_cast<double>(i)});
  }
  Draw(grid);
  Open();
  Command(ID_ADD_ALL);
  Command(ID_SELECT_ALL);
  SetActiveWindow(main);
  bool duringMerge = false;
  Script({[&] {
    duringMerge = w32sim::FindUiWindow(L"206") != nullptr && IsWindowEnabled(*dialog);
    SendMessageW(*dialog, WM_COMMAND, MAKEWPARAM(ID_EXPORT_CSV, 0), 0);
    SendMessageW(*dialog, WM_COMMAND, MAKEWPARAM(ID_REMOVE_FROM_LIST, 0), 0);
  }});
  Command(ID_MERGE_SELECTED);
  ASSERT_TRUE(ScriptDone());
  EXPECT_TRUE(duringMerge);
  for (const auto& box : w32sim::ShownBoxes()) EXPECT_NE(box.kind, L"SaveFile");
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Area_101 100 40"}));
  Command(ID_REMOVE_FROM_LIST);
  EXPECT_TRUE(Rows().empty());
}

// Merges that change nothing: regions that share nothing, a cancel at any
// poll of the merge. Every row stays as it was and the region index still
// finds each region.
TEST_F(ResultsCommands, MergesThatChangeNothing) {
  Draw(Join({Box(0, 0, 1, 1), Box(1, 0, 2, 1), Box(2, 0, 3, 1)}));
  Open();
  Pick(0.5, 0.5);
  Pick(2.5, 0.5);
  Pick(1.5, 0.5);
  const std::vector<std::wstring> rows = Rows();
  auto unchanged = [&] {
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(index.size(), 3u);
    for (double x : {0.5, 1.5, 2.5}) EXPECT_NEAR(RegionAt(x, 0.5)->GetArea(), 1, 1e-9);
    EXPECT_TRUE(dialog->m_MergedLoops.empty());
  };

  // The outer two share nothing.
  dialog->m_wndGeometryList.SelectItem(0, -1, 0);
  dialog->m_wndGeometryList.SelectItem(1, -1, MK_CONTROL);
  Command(ID_MERGE_SELECTED);
  unchanged();
  EXPECT_TRUE(w32sim::ShownBoxes().empty());

  const long polls = MergePolls();
  ASSERT_GT(polls, 3);
  for (long n = 1; n <= polls; ++n) {
    SCOPED_TRACE("poll " + std::to_string(n));
    Command(ID_SELECT_ALL);
    engine_test::CancelAtPoll(n);
    Command(ID_MERGE_SELECTED);
    unchanged();
    EXPECT_TRUE(dialog->m_MergeInput.empty());
    EXPECT_TRUE(w32sim::ShownBoxes().empty());
  }
}

// Memory running out at any poll of the merge: one warning, and either the
// rows as they were or the one merged row (where the engine got over it);
// never a region gone without its replacement.
TEST_F(ResultsCommands, FailureAtEveryPollOfTheMerge) {
  const auto fresh = [this] {
    Close();
    handles.clear();
    index.clear();
    Draw(Join({Box(0, 0, 1, 1), Box(1, 0, 2, 1), Box(2, 0, 3, 1)}));
    Open();
    Pick(0.5, 0.5);
    Pick(2.5, 0.5);
    Pick(1.5, 0.5);
    Command(ID_SELECT_ALL);
  };
  fresh();
  const std::vector<std::wstring> rows = Rows();
  const long polls = MergePolls();
  int unchangedRuns = 0;
  for (long n = 1; n <= polls; ++n) {
    SCOPED_TRACE("poll " + std::to_string(n));
    fresh();
    w32sim::ClearShownBoxes();
    engine_test::FailAtPoll(n, engine_test::PollFault::kOutOfMemory);
    Command(ID_MERGE_SELECTED);
    engine_test::CancelAtPoll(0);
    // One warning, shown by the main thread once the merge thread is done.
    ASSERT_EQ(w32sim::ShownBoxes().size(), 1u);
    EXPECT_EQ(w32sim::ShownBoxes()[0].thread, GetCurrentThreadId());
    if (Rows() == rows) {
      ++unchangedRuns;
      EXPECT_EQ(index.size(), 3u);
      for (double x : {0.5, 1.5, 2.5}) EXPECT_NEAR(RegionAt(x, 0.5)->GetArea(), 1, 1e-9);
    } else {
      EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Area_4 3 8"}));
      for (double x : {0.5, 1.5, 2.5}) EXPECT_NEAR(RegionAt(x, 0.5)->GetArea(), 3, 1e-9);
    }
    EXPECT_TRUE(dialog->m_MergedLoops.empty());
  }
  EXPECT_GT(unchangedRuns, 0);
}

}  // namespace
