// The data models of the results dialog's lists: cell texts in the settings'
// units and scale, column titles, sort orders, and the row operations with
// rows outside the list.
#include "ResultsFixture.h"

using namespace resultstest;

namespace {

class ResultsLists : public ResultsTest {
 protected:
  CListAreaData& Regions() { return dialog->m_wndGeometryList; }
  CListReportData& Summaries() { return dialog->m_wndReportList; }
  int Add(double x, double y) {
    CKvlClosedLoopList::iterator loop = RegionAt(x, y);
    loop->m_Covered = true;
    const int row = Regions().AddItem(AreaListItem{g_NextAreaIndex++, loop});
    return row;
  }
  std::vector<std::wstring> Column(int column) {
    std::vector<std::wstring> texts;
    for (int r = 0; r < Regions().GetItemCount(); ++r) texts.push_back(Regions().GetItemText(r, column));
    return texts;
  }
};

// Measures are scaled when the text is made: 1 / s^2 for areas, 1 / s for
// perimeters, with the settings' decimals; a factor of 0 is used through its
// floor, never as a division by zero.
TEST_F(ResultsLists, CellTextsInTheSettingsScale) {
  Draw(Box(0, 0, 2000, 1000));
  Open();
  Add(1, 1);
  struct Case {
    double scale;
    int decimals;
    int suppress;
    std::wstring area, perimeter;
  };
  const std::vector<Case> cases = {
      {1.0, 3, 1, L"2000000", L"6000"},
      {1000.0, 3, 1, L"2", L"6"},
      {1000.0, 3, 0, L"2.000", L"6.000"},
      {3.0, 2, 1, L"222222.22", L"2000"},
      {0.0, 0, 1, L"2000000000000000000", L"6000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    g_pSettings->m_ScaleFactor = c.scale;
    g_pSettings->m_DecimalPlaces = c.decimals;
    g_pSettings->m_SuppressTrailingZeros = c.suppress;
    EXPECT_EQ(Regions().GetItemText(0, 1), c.area);
    EXPECT_EQ(Regions().GetItemText(0, 2), c.perimeter);
    Summaries().SetItemValues(kTotalRowId, 2e6, 6000);
    EXPECT_EQ(Summaries().GetItemText(0, 1), c.area);
    EXPECT_EQ(Summaries().GetItemText(0, 2), c.perimeter);
  }
  // Totals are kept in drawing units.
  std::deque<double> scaled;
  g_pSettings->m_ScaleFactor = 10.0;
  Regions().CollectScaledAreas(scaled);
  EXPECT_EQ(scaled, std::deque<double>{20000.0});
  EXPECT_DOUBLE_EQ(Regions().TotalArea(), 2e6);
}

// Column titles with and without unit names; the summary list's first
// column has none.
TEST_F(ResultsLists, ColumnTitles) {
  struct Case {
    std::wstring areaUnit, perimeterUnit, area, perimeter;
  };
  for (const Case& c : std::vector<Case>{{L"", L"", L"Area", L"Perimeter"}, {L"m2", L"m", L"Area (m2)", L"Perimeter (m)"}}) {
    g_pSettings->m_AreaUnitName = c.areaUnit;
    g_pSettings->m_PerimeterUnitName = c.perimeterUnit;
    Open();
    EXPECT_EQ(MeasureColumnTitle(kMsgColumnArea, c.areaUnit), c.area);
    EXPECT_EQ(MeasureColumnTitle(kMsgColumnPerimeter, c.perimeterUnit), c.perimeter);
    Close();
  }
}

// Sorting descending gives exactly the reverse of sorting ascending, rows of
// equal keys included; other columns keep no order.
TEST_F(ResultsLists, DescendingIsTheReverseOfAscending) {
  // Areas 2, 1, 2, 3, 1 in pick order.
  Draw(Join({Box(0, 0, 2, 1), Box(3, 0, 4, 1), Box(5, 0, 6, 2), Box(7, 0, 10, 1), Box(11, 0, 12, 1)}));
  Open();
  for (double x : {1.0, 3.5, 5.5, 8.0, 11.5}) Add(x, 0.5);
  for (int column : {0, 1, 2}) {
    SCOPED_TRACE(column);
    // From one starting order (by the unique index), ascending, then from
    // the same start descending; rows are named by their index.
    Regions().SortItems(0, TRUE);
    Regions().SortItems(column, TRUE);
    std::vector<std::wstring> ascending = Column(0);
    Regions().SortItems(0, TRUE);
    Regions().SortItems(column, FALSE);
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(Column(0), ascending);
  }
  Regions().SortItems(kListColumnArea, TRUE);
  EXPECT_EQ(Column(1), (std::vector<std::wstring>{L"1", L"1", L"2", L"2", L"3"}));
  Regions().SortItems(kListColumnArea, FALSE);
  EXPECT_EQ(Column(1), (std::vector<std::wstring>{L"3", L"2", L"2", L"1", L"1"}));
  Regions().SortItems(0, TRUE);
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"Area_1", L"Area_2", L"Area_3", L"Area_4", L"Area_5"}));
  AreaListItem a, b;
  Regions().GetItem(0, a);
  Regions().GetItem(1, b);
  EXPECT_FALSE(CListAreaData::CompareItems(3, a, b));
  EXPECT_FALSE(CListAreaData::CompareItems(3, b, a));
}

// Row operations: removing rows keeps the others' numbers and clears the
// listed flags; nothing selected removes nothing; a loop without a row is
// skipped; rows outside the list give -1, 0 or the empty text.
TEST_F(ResultsLists, RowOperations) {
  Draw(Join({Box(0, 0, 1, 1), Box(2, 0, 3, 1), Box(4, 0, 5, 1), Box(6, 0, 7, 1)}));
  Open();
  g_NextAreaIndex = 1;
  for (double x : {0.5, 2.5, 4.5}) Add(x, 0.5);
  std::deque<int> serials;
  Regions().RemoveSelectedItems(serials);
  EXPECT_TRUE(serials.empty());
  EXPECT_EQ(Regions().GetItemCount(), 3);

  Regions().SelectItem(1, -1, 0);
  Regions().RemoveSelectedItems(serials);
  EXPECT_EQ(serials, std::deque<int>{RegionAt(2.5, 0.5)->m_Serial});
  EXPECT_FALSE(RegionAt(2.5, 0.5)->m_Covered);
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"Area_1", L"Area_3"}));

  // The loops of the first row, of one without a row, and of the last row.
  serials.clear();
  LoopIteratorDeque loops = {RegionAt(0.5, 0.5), RegionAt(6.5, 0.5), RegionAt(4.5, 0.5)};
  Regions().SelectItem(0, -1, 0);
  Regions().RemoveItemsOfLoops(loops, serials);
  EXPECT_EQ(serials, (std::deque<int>{RegionAt(0.5, 0.5)->m_Serial, RegionAt(4.5, 0.5)->m_Serial}));
  EXPECT_EQ(Regions().GetItemCount(), 0);
  EXPECT_FALSE(RegionAt(0.5, 0.5)->m_Covered);
  Regions().RemoveItemsOfLoops(LoopIteratorDeque(), serials);
  EXPECT_EQ(serials.size(), 2u);

  Add(0.5, 0.5);
  AreaListItem item{-7, RegionAt(6.5, 0.5)};
  for (int row : {-1, 1, 100}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Regions().GetItem(row, item), 0);
    EXPECT_EQ(item.m_Index, -7);
    EXPECT_EQ(Regions().GetItemText(row, 0), L"");
    EXPECT_EQ(Regions().SetItemIndex(row), -1);
    EXPECT_EQ(Regions().DeleteItem(row), -1);
    EXPECT_EQ(Summaries().RefreshItem(row < 0 ? row : row + 1), -1);
  }
  EXPECT_EQ(Regions().GetItemText(0, 3), L"");
  EXPECT_EQ(Regions().GetItemCount(), 1);
}

// The summary list: the upper of two rows with one id is found; values for
// an id that no row has change nothing.
TEST_F(ResultsLists, SummaryRows) {
  Open();
  Summaries().AddItem(ReportListItem(kTotalRowId, L"again", 5.0, 6.0));
  EXPECT_EQ(Summaries().FindItem(kTotalRowId), 0);
  EXPECT_EQ(Summaries().FindItem(9), -1);
  EXPECT_EQ(Summaries().SetItemValues(9, 1.0, 2.0), 100);
  for (int row = 0; row < 3; ++row) {
    ReportListItem r(0, L"", 0, 0);
    ASSERT_EQ(Summaries().GetItem(row, r), 1);
    EXPECT_NE(r.m_Area, 1.0);
  }
  EXPECT_EQ(Summaries().SetItemValues(kTotalRowId, 3.0, 4.0), 100);
  EXPECT_EQ(Summaries().GetItemText(0, 1), L"3");
  EXPECT_EQ(Summaries().GetItemText(2, 1), L"5");
}

}  // namespace
