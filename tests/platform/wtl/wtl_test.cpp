// The ATL/WTL subset: window objects with message maps, chaining, alternate
// maps and reflection; dialogs with resizing, update UI and data exchange;
// property sheets; the common dialog classes.
#include <Capture.h>
#include <wtl/atl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/wtl_test.h"

// Small window, dialog and sheet classes built on the ATL/WTL macros are driven much as a user
// would drive them, with clicks, keys and console lines. Message maps lead each message to a
// handler or to a chained base, and the handlers leave counts, values and logs in public members
// that the tests read, partly after the window is gone. DoModal holds up its caller, so the form
// is worked from a posted message and the sheet from a timer. ATL code refers to the module object
// by the name _Module.
CComModule _Module;

namespace {

// A control class registered before a template makes windows of it, later
// attached to its object with SubclassWindow, as the results dialog's lists.
class TestList : public CWindowImpl<TestList> {
 public:
  DECLARE_WND_CLASS(L"WtlTestList")
  std::vector<UINT> seen;
  bool finalMessage = false;

  BEGIN_MSG_MAP(TestList)
  MESSAGE_HANDLER(WM_SIZE, OnSize)
  MESSAGE_HANDLER(WM_APP, OnApp)
  END_MSG_MAP()

  LRESULT OnSize(UINT m, WPARAM, LPARAM, BOOL& bHandled) {
    seen.push_back(m);
    bHandled = FALSE;  // the default handling goes on
    return 0;
  }
  LRESULT OnApp(UINT, WPARAM wParam, LPARAM, BOOL&) { return static_cast<LRESULT>(wParam) * 2; }
  // Called once the window has had its last message, so the flag shows that the object was let go
  // properly.
  void OnFinalMessage(HWND) override { finalMessage = true; }
};

// The own WM_INITDIALOG handler sets up the resizing; the chained CDialogResize then handles the
// size messages by the map, which says for each control which edges follow the dialog.
class ResizeDialog : public CDialogImpl<ResizeDialog>, public CDialogResize<ResizeDialog> {
 public:
  enum { IDD = IDD_RESIZE };
  TestList list, report;

  BEGIN_DLGRESIZE_MAP(ResizeDialog)
  DLGRESIZE_CONTROL(IDC_LIST, DLSZ_SIZE_X | DLSZ_SIZE_Y)
  DLGRESIZE_CONTROL(IDC_TOTAL, DLSZ_SIZE_X | DLSZ_MOVE_Y)
  DLGRESIZE_CONTROL(IDC_REPORT, DLSZ_SIZE_X | DLSZ_MOVE_Y)
  DLGRESIZE_CONTROL(32800, DLSZ_SIZE_X | DLSZ_MOVE_Y)
  END_DLGRESIZE_MAP()

  BEGIN_MSG_MAP(ResizeDialog)
  MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
  CHAIN_MSG_MAP(CDialogResize<ResizeDialog>)
  END_MSG_MAP()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    // No size grip, the opening size as the minimum, and WS_CLIPCHILDREN added. The call records
    // the controls' places as the base for later moves, so it belongs before any resizing.
    DlgResize_Init(false, true, WS_CLIPCHILDREN);
    list.SubclassWindow(GetDlgItem(IDC_LIST));
    report.SubclassWindow(GetDlgItem(IDC_REPORT));
    return TRUE;
  }
};

// Gives the rectangle in the dialog's client coordinates, so that before and after can be compared
// wherever the dialog stands.
RECT ChildRect(HWND dialog, int id) {
  RECT r;
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

TEST(Wtl, DialogResizeMovesAndGrowsControlsAndKeepsTheOpeningSizeAsMinimum) {
  // The dialog template names this class, so creating the dialog would fail if the class were not
  // registered first.
  ASSERT_NE(TestList::GetWndClassInfo().Register(nullptr), 0);
  ResizeDialog dialog;
  ASSERT_NE(dialog.Create(nullptr), nullptr);
  EXPECT_TRUE(dialog.GetStyle() & WS_CLIPCHILDREN);
  ASSERT_EQ(dialog.list.m_hWnd, dialog.GetDlgItem(IDC_LIST));
  EXPECT_EQ(dialog.list.SendMessage(WM_APP, 21), 42);  // the list's own map runs
  RECT list0 = ChildRect(dialog, IDC_LIST), total0 = ChildRect(dialog, IDC_TOTAL), report0 = ChildRect(dialog, IDC_REPORT);
  RECT window0;
  dialog.GetWindowRect(&window0);
  int w = window0.right - window0.left, h = window0.bottom - window0.top;
  dialog.SetWindowPos(nullptr, 0, 0, w + 40, h + 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  struct Case {
    int id;
    RECT before;
    // Expected shift of each edge. Sizing in x moves only the right edge by 40, sizing in y only
    // the bottom by 30, while moving in y shifts top and bottom alike by 30.
    int dLeft, dTop, dRight, dBottom;
  } cases[] = {
      {IDC_LIST, list0, 0, 0, 40, 30},
      {IDC_TOTAL, total0, 0, 30, 40, 30},
      {IDC_REPORT, report0, 0, 30, 40, 30},
  };
  for (const auto& c : cases) {
    RECT r = ChildRect(dialog, c.id);
    EXPECT_EQ(r.left, c.before.left + c.dLeft) << c.id;
    EXPECT_EQ(r.top, c.before.top + c.dTop) << c.id;
    EXPECT_EQ(r.right, c.before.right + c.dRight) << c.id;
    EXPECT_EQ(r.bottom, c.before.bottom + c.dBottom) << c.id;
  }
  // The resize reached the list's own handler, so the subclassing sees messages sent by the system
  // too.
  EXPECT_FALSE(dialog.list.seen.empty());
  // The dialog cannot be made smaller than it opened.
  dialog.SetWindowPos(nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT small;
  dialog.GetWindowRect(&small);
  EXPECT_EQ(small.right - small.left, w);
  EXPECT_EQ(small.bottom - small.top, h);
  // Back at the minimum size, the list must have exactly its opening rectangle, with no drift from
  // growing and shrinking.
  RECT listAfter = ChildRect(dialog, IDC_LIST);
  EXPECT_TRUE(::EqualRect(&list0, &listAfter));
  // Kept aside because destroying the window clears m_hWnd.
  HWND listWindow = dialog.list.m_hWnd;
  dialog.DestroyWindow();
  EXPECT_FALSE(::IsWindow(listWindow));
  EXPECT_TRUE(dialog.list.finalMessage);
  EXPECT_EQ(dialog.list.m_hWnd, nullptr);
}

namespace {

// An owner-drawn button that handles its own click and drawing through the
// parent's reflection, and a contained window whose messages go to map 1.
class ReflectingButton : public CWindowImpl<ReflectingButton, CButton> {
 public:
  int clicks = 0;
  int draws = 0;
  int containedMessages = 0;
  // Messages of this window go to the map of the button object, in the section marked 1, so a
  // WM_APP here does not reach the button's main section.
  CContainedWindow popup{L"Static", this, 1};

  BEGIN_MSG_MAP(ReflectingButton)
  REFLECTED_COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked)
  MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
  ALT_MSG_MAP(1)
  MESSAGE_HANDLER(WM_APP, OnPopupApp)
  END_MSG_MAP()

  LRESULT OnClicked(WORD, WORD, HWND, BOOL&) {
    ++clicks;
    return 0;
  }
  LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&) {
    auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    if (dis->hwndItem == m_hWnd && dis->CtlType == ODT_BUTTON) ++draws;
    return TRUE;
  }
  // The new count is also the message's result, so the first send returns 1.
  LRESULT OnPopupApp(UINT, WPARAM, LPARAM, BOOL&) { return ++containedMessages; }
};

// Loading copies the members into the controls and saving copies them back. Notifications that the
// form does not handle are reflected to the control that sent them, which is how the button gets
// its own clicks and draw requests.
class FormDialog : public CDialogImpl<FormDialog>, public CWinDataExchange<FormDialog> {
 public:
  enum { IDD = IDD_FORM };
  ReflectingButton color;
  std::wstring text = L"first";
  int flag = 1;
  // A radio value is the zero-based position in the group that starts at IDC_RADIO_A, so 2 selects
  // IDC_RADIO_C.
  int radio = 2;
  int commands = 0;
  // Must be set before DoModal: calling an empty std::function throws.
  std::function<void(FormDialog&)> act;

  BEGIN_DDX_MAP(FormDialog)
  DDX_TEXT(IDC_TEXT, text)
  DDX_CHECK(IDC_FLAG, flag)
  DDX_RADIO(IDC_RADIO_A, radio)
  END_DDX_MAP()

  BEGIN_MSG_MAP(FormDialog)
  MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
  MESSAGE_HANDLER(WM_APP, OnAct)
  COMMAND_ID_HANDLER(IDOK, OnOk)
  REFLECT_NOTIFICATIONS()
  END_MSG_MAP()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    color.SubclassWindow(GetDlgItem(IDC_COLOR));
    // Only an owner-drawn button makes its parent receive WM_DRAWITEM, which is then reflected as
    // OCM_DRAWITEM.
    color.ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    DoDataExchange(DDX_LOAD);
    // Posted, so that act runs from the modal loop once the initialisation is finished.
    PostMessage(WM_APP);
    return TRUE;
  }
  LRESULT OnAct(UINT, WPARAM, LPARAM, BOOL&) {
    act(*this);
    return 0;
  }
  LRESULT OnOk(WORD, WORD, HWND, BOOL&) {
    ++commands;
    // The values are read while the controls still exist; after EndDialog the caller sees only the
    // members.
    DoDataExchange(DDX_SAVE);
    EndDialog(IDOK);
    return 0;
  }
};

}  // namespace

TEST(Wtl, DataExchangeReflectionAndContainedWindowsWorkInAModalDialog) {
  FormDialog form;
  form.act = [](FormDialog& f) {
    HWND dlg = f.m_hWnd;
    EXPECT_EQ(f.IsDlgButtonChecked(IDC_FLAG), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(f.IsDlgButtonChecked(IDC_RADIO_C), static_cast<UINT>(BST_CHECKED));
    RECT r{0, 0, 10, 10};
    ASSERT_NE(f.color.popup.Create(dlg, r, nullptr, WS_CHILD), nullptr);
    EXPECT_EQ(f.color.popup.SendMessage(WM_APP), 1);
    f.color.popup.DestroyWindow();
    w32sim::ClickControl(f.color, nullptr, 0, false, 0);
    ::UpdateWindow(f.color);
    w32sim::TypeText(::GetDlgItem(dlg, IDC_TEXT), L"second");
    w32sim::ClickControl(::GetDlgItem(dlg, IDC_FLAG), nullptr, 0, false, 0);
    w32sim::ClickControl(::GetDlgItem(dlg, IDC_RADIO_A), nullptr, 0, false, 0);
    // Enter in the edit field presses the default button, which leads to OnOk and so to the save
    // and the end of DoModal.
    w32sim::PressKeys(::GetDlgItem(dlg, IDC_TEXT), L"enter");
  };
  EXPECT_EQ(form.DoModal(nullptr), IDOK);
  EXPECT_EQ(form.commands, 1);
  EXPECT_EQ(form.text, L"second");
  // The click cleared the box that was loaded as 1, and choosing the first radio button saves
  // position 0.
  EXPECT_EQ(form.flag, 0);
  EXPECT_EQ(form.radio, 0);
  EXPECT_EQ(form.color.clicks, 1);
  // Only a lower bound, because the number of repaints depends on when the button is invalidated.
  EXPECT_GE(form.color.draws, 1);
  EXPECT_EQ(form.color.containedMessages, 1);
}

namespace {

class TestPage : public CPropertyPageImpl<TestPage> {
 public:
  enum { IDD = IDD_PAGE_A };
  std::vector<std::string>* log;
  std::string name;
  TestPage(std::vector<std::string>* l, const char* n, int templateId) : log(l), name(n) {
    // Replaces the template that the base took from IDD, so one class can serve both pages.
    m_psp.pszTemplate = MAKEINTRESOURCEW(templateId);
  }
  BEGIN_MSG_MAP(TestPage)
  MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
  CHAIN_MSG_MAP(CPropertyPageImpl<TestPage>)
  END_MSG_MAP()
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    // Logged before the message is sent to the sheet, which fixes the order of the first two
    // entries the test expects.
    log->push_back("init " + name);
    ::SendMessageW(GetParent(), WM_APP, 0, 0);
    return TRUE;
  }
  // TRUE accepts the page's values and lets the sheet close.
  BOOL OnApply() {
    log->push_back("apply " + name);
    return TRUE;
  }
};

class TestSheet : public CPropertySheetImpl<TestSheet> {
 public:
  std::vector<std::string> log;
  // Both pages write through a pointer to log, which is declared before them and therefore
  // outlives them.
  TestPage a{&log, "A", IDD_PAGE_A}, b{&log, "B", IDD_PAGE_B};
  HWND tab = nullptr;
  TestSheet() : CPropertySheetImpl<TestSheet>(L"Program Settings") {
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
    AddPage(a);
    AddPage(b);
  }
  BEGIN_MSG_MAP(TestSheet)
  MESSAGE_HANDLER(WM_APP, OnPageInit)
  CHAIN_MSG_MAP(CPropertySheetImpl<TestSheet>)
  END_MSG_MAP()
  LRESULT OnPageInit(UINT, WPARAM, LPARAM, BOOL&) {
    log.push_back("sheet sees the page");
    // Getting here during the first page's initialisation shows that the sheet object was attached
    // to its window before that page was made.
    tab = GetTabControl();
    return 0;
  }
};

TestSheet* g_sheet = nullptr;
void CALLBACK PressOk(HWND, UINT, UINT_PTR id, DWORD) {
  // The timer would go on repeating, and a later tick would use g_sheet after the test has cleared
  // it.
  KillTimer(nullptr, id);
  w32sim::ClickControl(w32sim::FindControl(g_sheet->m_hWnd, L"OK"), nullptr, 0, false, 0);
}

}  // namespace

TEST(Wtl, APropertySheetObjectSubclassesItsSheetAndOnlyShownPagesAreMade) {
  w32sim::UseManualClock();
  TestSheet sheet;
  g_sheet = &sheet;
  // Set before DoModal, which does not return until the sheet closes; its message loop runs the
  // callback at 100 ms of manual time.
  SetTimer(nullptr, 0, 100, PressOk);
  EXPECT_EQ(sheet.DoModal(nullptr), 1);
  g_sheet = nullptr;
  w32sim::UseRealClock();
  // Page B was never shown, so it was neither initialised nor applied.
  EXPECT_EQ(sheet.log, (std::vector<std::string>{"init A", "sheet sees the page", "apply A"}));
  EXPECT_NE(sheet.tab, nullptr);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
}

namespace {

// Commands are recorded by the range handler; other messages go on to CUpdateUI, which updates the
// menu items when a popup opens.
class MenuWindow : public CWindowImpl<MenuWindow, CWindow, CFrameWinTraits>, public CUpdateUI<MenuWindow> {
 public:
  DECLARE_WND_CLASS(L"WtlTestMenuWindow")
  std::vector<WORD> commands;
  BEGIN_UPDATE_UI_MAP(MenuWindow)
  UPDATE_ELEMENT(ID_SELECT_ALL, UPDUI_MENUPOPUP)
  UPDATE_ELEMENT(ID_REMOVE_ITEM, UPDUI_MENUPOPUP)
  END_UPDATE_UI_MAP()
  BEGIN_MSG_MAP(MenuWindow)
  COMMAND_RANGE_HANDLER(1, 0xFFFF, OnCommand)
  CHAIN_MSG_MAP(CUpdateUI<MenuWindow>)
  END_MSG_MAP()
  LRESULT OnCommand(WORD, WORD id, HWND, BOOL&) {
    commands.push_back(id);
    return 0;
  }
};

}  // namespace

TEST(Wtl, UpdateUiAppliesEnableStatesWhenAPopupOpens) {
  MenuWindow window;
  ASSERT_NE(window.Create(nullptr, nullptr, L"menus"), nullptr);
  RECT placed{};
  ::GetWindowRect(window, &placed);  // the default rectangle: the host's default size
  EXPECT_EQ(placed.right - placed.left, 1024);
  EXPECT_EQ(placed.bottom - placed.top, 768);
  window.SetMenu(::LoadMenuW(nullptr, MAKEINTRESOURCEW(IDM_BAR)));
  window.ShowWindow(SW_SHOW);
  // This only records the state. The menu item itself is changed when its popup opens, as
  // UPDUI_MENUPOPUP asks.
  window.UIEnable(ID_REMOVE_ITEM, FALSE);
  EXPECT_TRUE(window.UIGetState(ID_REMOVE_ITEM) & UPDUI_DISABLED);
  EXPECT_EQ(w32sim::ChooseMenuCommand(window, L"Remove"), L"the command is disabled");
  window.UIEnable(ID_REMOVE_ITEM, TRUE);
  EXPECT_EQ(w32sim::ChooseMenuCommand(window, L"Remove"), L"");
  w32sim::PumpMessages();
  // A single entry: the attempt on the disabled item delivered no command.
  EXPECT_EQ(window.commands, (std::vector<WORD>{ID_REMOVE_ITEM}));
  window.DestroyWindow();
}

TEST(Wtl, CommonDialogClassesAskTheUser) {
  testsupport::ConsoleCapture console;
  // The answers are used in order, the first by the colour dialog and the second by the file
  // dialog.
  testsupport::ScriptedInput input({L"#102030", L"cancel"});
  CColorDialog color(RGB(255, 0, 0), CC_FULLOPEN | CC_ANYCOLOR);
  // The caller did not pass CC_RGBINIT; the class adds it so that the given colour is the one
  // first selected.
  EXPECT_TRUE(color.m_cc.Flags & CC_RGBINIT);
  EXPECT_EQ(color.m_cc.lpCustColors[15], RGB(255, 255, 255));
  EXPECT_EQ(color.DoModal(nullptr), IDOK);
  // The typed digits are red, green and blue in that order, while a COLORREF keeps red in its
  // lowest byte, so the value is 0x302010.
  EXPECT_EQ(color.GetColor(), RGB(0x10, 0x20, 0x30));
  // FALSE makes this a save dialog. The filter is a list of null-separated pairs, and the
  // literal's own terminator supplies the second null that ends it.
  CFileDialog save(FALSE, L"txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                   L"Normal text file (*.txt)\0*.txt\0All files (*.*)\0*.*\0", nullptr);
  EXPECT_EQ(save.DoModal(nullptr), IDCANCEL);
  EXPECT_TRUE(save.m_ofn.Flags & OFN_EXPLORER);
}

TEST(Wtl, CenterWindowCentresOnTheGivenWindowWithinTheWorkArea) {
  CWindow owner;
  CRect ownerRect(100, 100, 900, 700), boxRect(0, 0, 200, 100);
  owner.Create(L"Static", nullptr, ownerRect, L"owner", WS_POPUP | WS_VISIBLE);
  ASSERT_TRUE(owner.IsWindow());
  CWindow box;
  box.Create(L"Static", owner, boxRect, L"box", WS_POPUP | WS_VISIBLE);
  ASSERT_TRUE(box.CenterWindow(owner));
  CRect r;
  box.GetWindowRect(&r);
  // The owner's centre is (500, 400). Half the box is 100 by 50, which gives 400 to 600 across and
  // 350 to 450 down.
  EXPECT_EQ(r, CRect(400, 350, 600, 450));
  // Centred on a window that reaches past the work area, it is pulled inside.
  owner.SetWindowPos(nullptr, 1700, 900, 400, 400, SWP_NOZORDER);
  box.CenterWindow(owner);
  box.GetWindowRect(&r);
  // The owner now spans 1700 to 2100 and 900 to 1300, so plain centring would end the box at 2000
  // and 1150. It is moved back to the work area's edges at 1920 and 1040.
  EXPECT_EQ(r.right, 1920);
  EXPECT_EQ(r.bottom, 1040);
  box.DestroyWindow();
  owner.DestroyWindow();
}
