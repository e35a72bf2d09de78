// The results dialog as a window: what it shows when it opens, where it
// opens, its menus and their enable rules, its keys, and how it ends the
// stage.
#include <arx/ap.h>

#include <climits>

#include "core/MessageIds.h"
#include "ResultsFixture.h"

using namespace resultstest;

namespace {

class ResultsDialog : public ResultsTest {
 protected:
  RECT WindowRect() {
    RECT r{};
    dialog->GetWindowRect(&r);
    return r;
  }
  std::wstring MenuText(UINT item, UINT flags) {
    wchar_t text[256] = L"";
    GetMenuStringW(GetMenu(*dialog), item, text, 256, flags);
    return text;
  }
  bool Enabled(int id) { return (dialog->UIGetState(id) & UPDUI_DISABLED) == 0; }
  // What the pick prompt gets next: the cancel character ends it.
  bool PromptCancelled() {
    w32sim::PumpMessages();
    return arxsim::ReadAnswer(L"\nPick internal point:").kind == arxsim::PromptAnswer::kCancel;
  }
};

// Right after opening: the caption, the status text, the two summary rows at
// zero, the summary label and the three columns of both lists.
TEST_F(ResultsDialog, OpensEmpty) {
  Draw(TwoRectangles());
  Open();
  EXPECT_EQ(TextOf(*dialog), L"MORVANTIDE");
  EXPECT_EQ(Status(), L"0 objects added to the list");
  EXPECT_EQ(Summary(0), L"Total: 0 0");
  EXPECT_EQ(Summary(1), L"Selected: 0 0");
  EXPECT_EQ(TextOf(dialog->GetDlgItem(IDC_SUMMARY_LABEL)), L"Summary info:");
  EXPECT_EQ(dialog->m_wndGeometryList.GetColumnCount(), 3);
  EXPECT_EQ(dialog->m_wndReportList.GetColumnCount(), 3);
  EXPECT_EQ(g_hCulcDialog, dialog->m_hWnd);
  EXPECT_EQ(g_pCulcDialog, dialog.get());
  EXPECT_NE(dialog->m_ImageList, nullptr);
  std::deque<int> widths;
  dialog->GetColumnWidths(widths);
  EXPECT_EQ(widths, kDefaultColumnWidths);
}

// The menus in the host's language, and every item's text from the message
// table.
TEST_F(ResultsDialog, MenusInTheHostsLanguage) {
  struct Case {
    LCID language;
    std::vector<std::wstring> popups;
    std::wstring merge;
  };
  const std::vector<Case> cases = {
      {0x409, {L"Edit", L"Export", L"Mark"}, L"Merge selected areas"},
      {0x419, {L"Редактировать", L"Экспорт", L"Разметка"}, L"Объединить выделенные области"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    arxsim::SetProductLanguageId(c.language);
    app.reset(new AppContext);
    *g_pSettings = SettingsRecord();
    Open();
    for (UINT i = 0; i < 3; ++i) EXPECT_EQ(MenuText(i, MF_BYPOSITION), c.popups[i]);
    EXPECT_EQ(MenuText(ID_MERGE_SELECTED, MF_BYCOMMAND), c.merge);
    EXPECT_EQ(Summary(0).substr(0, GetText(kMsgSummaryTotal).size()), GetText(kMsgSummaryTotal));
    Close();
  }
  arxsim::SetProductLanguageId(0x409);
}

// Where it opens: centred on the main window when nothing is stored; a stored
// x beyond the main window's right edge ends at that edge, one left of it
// starts at its left edge; y as stored; a stored size of zero keeps the
// template's size at the stored place; a place on no monitor goes onto the
// nearest one.
TEST_F(ResultsDialog, OpensWhereItWasStored) {
  Open();
  const RECT first = WindowRect();
  const SIZE size{first.right - first.left, first.bottom - first.top};
  RECT mainRect{};
  GetWindowRect(main, &mainRect);
  EXPECT_NEAR((first.left + first.right) / 2, (mainRect.left + mainRect.right) / 2, 1);
  EXPECT_NEAR((first.top + first.bottom) / 2, (mainRect.top + mainRect.bottom) / 2, 1);
  Close();

  struct Case {
    const char* name;
    int x, y, width, height;
    RECT expected;
  };
  const std::vector<Case> cases = {
      {"stored", 300, 200, 400, 500, {300, 200, 700, 700}},
      {"beyond the right edge", 1500, 100, 400, 500, {1600 - 400, 100, 1600, 600}},
      {"left of the main window", -50, 100, 400, 500, {0, 100, 400, 600}},
      {"size zero", 300, 200, 0, 0, {300, 200, 300 + size.cx, 200 + size.cy}},
      // Corners a file may hold that no screen has: no sum of them overflows.
      {"corner at the lowest int", INT_MIN, INT_MIN, 400, 500, {0, 0, 400, 500}},
      {"corner at the largest int", INT_MAX, INT_MAX, 400, 500, {960, 346, 1360, 846}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_pSettings->m_ResultsDialogX = c.x;
    g_pSettings->m_ResultsDialogY = c.y;
    g_pSettings->m_ResultsDialogWidth = c.width;
    g_pSettings->m_ResultsDialogHeight = c.height;
    Open();
    const RECT r = WindowRect();
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    Close();
  }

  // A second monitor to the right, gone by the next run: the dialog comes
  // back onto the one that is left.
  w32sim::SetMonitorLayout({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, L"\\\\.\\DISPLAY1"},
                            {RECT{1920, 0, 3840, 1080}, RECT{1920, 0, 3840, 1040}, L"\\\\.\\DISPLAY2"}});
  MoveWindow(main, 0, 0, 3840, 1000, TRUE);
  g_pSettings->m_ResultsDialogX = 3000;
  g_pSettings->m_ResultsDialogY = 300;
  g_pSettings->m_ResultsDialogWidth = 400;
  g_pSettings->m_ResultsDialogHeight = 500;
  w32sim::SetMonitorLayout({});
  Open();
  const RECT r = WindowRect();
  EXPECT_NE(MonitorFromRect(&r, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.top, 300);
}

// The column widths of the settings, when there are exactly six; the
// results loop's end stores them again with the rectangle, and the next
// dialog opens with both.
TEST_F(ResultsDialog, ColumnWidthsComeAndGoWithTheSettings) {
  g_pSettings->m_ColumnWidths = {50, 90, 100, 40, 95, 105};
  Open();
  std::deque<int> widths;
  dialog->GetColumnWidths(widths);
  EXPECT_EQ(widths, (std::deque<int>{50, 90, 100, 40, 95, 105}));
  dialog->m_wndGeometryList.SetColumnWidth(1, 120);
  dialog->SetWindowPos(nullptr, 250, 150, 380, 460, SWP_NOZORDER);
  Close();
  EXPECT_EQ(g_pSettings->m_ColumnWidths, (std::deque<int>{50, 120, 100, 40, 95, 105}));
  Open();
  dialog->GetColumnWidths(widths);
  EXPECT_EQ(widths, (std::deque<int>{50, 120, 100, 40, 95, 105}));
  const RECT r = WindowRect();
  EXPECT_EQ(r.left, 250);
  EXPECT_EQ(r.top, 150);
  EXPECT_EQ(r.right - r.left, 380);
  EXPECT_EQ(r.bottom - r.top, 460);
  Close();

  g_pSettings->m_ColumnWidths = {50, 90, 100};
  Open();
  dialog->GetColumnWidths(widths);
  EXPECT_EQ(widths, (std::deque<int>{60, 70, 70, 60, 70, 70}));
}

// Resized, the region list grows both ways; the label, the summary list and
// the status bar keep to the bottom and grow in width; it is never made
// smaller than it opened.
TEST_F(ResultsDialog, ResizingMovesTheControls) {
  Open();
  auto place = [&](int id) {
    RECT r{};
    ::GetWindowRect(dialog->GetDlgItem(id), &r);
    ::MapWindowPoints(nullptr, *dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT list = place(IDC_GEOMETRY_LIST), report = place(IDC_REPORT_LIST), bar = place(IDC_RESULTS_STATUS);
  RECT client{};
  dialog->GetClientRect(&client);
  EXPECT_EQ(bar.bottom, client.bottom);
  const RECT first = WindowRect();
  dialog->SetWindowPos(nullptr, 0, 0, first.right - first.left + 100, first.bottom - first.top + 60,
                       SWP_NOMOVE | SWP_NOZORDER);
  const RECT list2 = place(IDC_GEOMETRY_LIST), report2 = place(IDC_REPORT_LIST), bar2 = place(IDC_RESULTS_STATUS);
  EXPECT_EQ(list2.right - list.right, 100);
  EXPECT_EQ(list2.bottom - list.bottom, 60);
  EXPECT_EQ(report2.top - report.top, 60);
  EXPECT_EQ(report2.right - report.right, 100);
  EXPECT_EQ(bar2.top - bar.top, 60);
  EXPECT_EQ(bar2.right - bar.right, 100);
  MINMAXINFO limits{};
  dialog->SendMessageW(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, first.right - first.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, first.bottom - first.top);
}

// Without its image list the dialog still gets its widths, its summary
// values and its status bar.
TEST_F(ResultsDialog, MissingImageListStopsNothing) {
  g_pSettings->m_ColumnWidths = {50, 90, 100, 40, 95, 105};
  w32sim::HideResource(2 /* RT_BITMAP */, IDB_RESULTS_IMAGES, true);
  Open();
  w32sim::HideResource(2, IDB_RESULTS_IMAGES, false);
  EXPECT_EQ(dialog->m_ImageList, nullptr);
  std::deque<int> widths;
  dialog->GetColumnWidths(widths);
  EXPECT_EQ(widths, (std::deque<int>{50, 90, 100, 40, 95, 105}));
  EXPECT_EQ(Status(), L"0 objects added to the list");
  EXPECT_EQ(Summary(0), L"Total: 0 0");
}

// The enable rules, applied while the cursor is over the dialog: an empty
// list enables only "Add all to the list"; one selected row enables Remove
// but not Merge; two enable Merge. A command that is disabled cannot be
// chosen from the menu.
TEST_F(ResultsDialog, MenuEnableRules) {
  Draw(TwoRectangles());
  Open();
  Track();
  for (int id : {ID_SELECT_ALL, ID_REMOVE_FROM_LIST, ID_MERGE_SELECTED, ID_REBUILD_INDEXES, ID_COPY_TO_CLIPBOARD,
                 ID_EXPORT_TXT, ID_EXPORT_CSV, ID_INSERT_INDEXES, ID_INSERT_TABLE, ID_INSERT_BOUNDARIES,
                 ID_DELETE_INSERTED})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(ID_ADD_ALL));
  EXPECT_EQ(w32sim::ChooseMenuCommand(*dialog, L"Merge selected areas"), L"the command is disabled");

  PostMessageW(*dialog, kStopTracking, 0, 0);
  Pick(5, 2);
  Pick(12, 2);
  Pick(5, 2);  // selects Area_1
  Track();
  EXPECT_TRUE(Enabled(ID_SELECT_ALL));
  EXPECT_TRUE(Enabled(ID_REMOVE_FROM_LIST));
  EXPECT_FALSE(Enabled(ID_MERGE_SELECTED));
  EXPECT_TRUE(Enabled(ID_INSERT_TABLE));
  EXPECT_FALSE(Enabled(ID_DELETE_INSERTED));
  dialog->m_wndGeometryList.SelectItem(1, -1, MK_CONTROL);
  Wait(60);
  EXPECT_TRUE(Enabled(ID_MERGE_SELECTED));
  dialog->m_InsertedTables.push_back(AcDbObjectId());
  Wait(60);
  EXPECT_TRUE(Enabled(ID_DELETE_INSERTED));
  // Outside the dialog the states stay as they were.
  PostMessageW(*dialog, kStopTracking, 0, 0);
  Wait(10);
  dialog->m_wndGeometryList.ResetSelected();
  Wait(100);
  EXPECT_TRUE(Enabled(ID_MERGE_SELECTED));
}

// The accelerators and the dialog's keys reach it through the host's loop:
// Ctrl+A selects every row, Delete removes the selected ones; keys pressed
// in the drawing are not the dialog's.
TEST_F(ResultsDialog, AcceleratorsThroughTheHostsLoop) {
  Draw(Join({Box(0, 0, 1, 1), Box(2, 0, 3, 1), Box(4, 0, 5, 1)}));
  Open();
  Pick(0.5, 0.5);
  Pick(2.5, 0.5);
  Pick(4.5, 0.5);
  dialog->m_wndGeometryList.SetFocus();
  Press(dialog->m_wndGeometryList, L"ctrl+a");
  Wait(10);
  EXPECT_EQ(SelectedRows(), (std::set<int>{0, 1, 2}));
  SetFocus(document);
  Press(document, L"delete");
  Wait(10);
  EXPECT_EQ(Rows().size(), 3u);
  dialog->m_wndGeometryList.SetFocus();
  Press(dialog->m_wndGeometryList, L"delete");
  Wait(10);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Status(), L"0 objects added to the list");
}

// Escape in the dialog and its close box each end the pick prompt (the
// cancel character goes to the run's command line) and hide the dialog; the
// close box sends it once.
TEST_F(ResultsDialog, EscapeAndCloseBoxEndThePrompt) {
  Open();
  dialog->m_wndGeometryList.SetFocus();
  Press(dialog->m_wndGeometryList, L"escape");
  Wait(10);
  EXPECT_FALSE(dialog->IsWindowVisible());
  EXPECT_TRUE(PromptCancelled());
  Close();

  Open();
  PostMessageW(*dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  Wait(10);
  EXPECT_FALSE(dialog->IsWindowVisible());
  EXPECT_TRUE(PromptCancelled());
  // Only one cancel was sent: the next prompt waits for the user.
  w32sim::SetInputSource([](std::wstring& line) {
    line = L"1,1";
    return true;
  });
  EXPECT_EQ(arxsim::ReadAnswer(L"\nPick internal point:").kind, arxsim::PromptAnswer::kLine);
}

}  // namespace
