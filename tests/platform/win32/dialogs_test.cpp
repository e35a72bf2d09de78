// Dialogs from templates (layout in dialog units, controls, default button,
// Escape and WM_CLOSE), a property sheet with two pages, menus with
// accelerators, and string tables.
#include <Capture.h>

#include "WindowFixture.h"
#include "data/windows_test.h"

using namespace wintest;

namespace {

// Drives dialogs, a property sheet, menus, an edit, string tables and the mouse capture with
// simulated input and checks what they report. A modal test hands a DialogRun to TestDialogProc as
// the creation parameter; the procedure runs its act once the dialog is up, copies the control
// states into it when OK or Cancel arrives, and the test reads them after DialogBoxParamW returns.
// The property sheet test has no such parameter for its timer, so PageProc and SheetUser share a
// SheetRun through g_sheet, which has to be set before the sheet opens.
struct DialogRun {
  std::function<void(HWND)> act;  // what the user does once the dialog is up
  std::wstring typed;
  UINT checked = 0;
  UINT radio1 = 0, radio2 = 0;
  bool ownerDisabledWhileUp = false;
  HWND owner = nullptr;
  std::vector<std::wstring> problems;
};

// The run pointer is null until WM_INITDIALOG has stored it. Setting the edit's text there can
// already send WM_COMMAND, but with the id of the edit, so the branch that uses run is not
// entered.
INT_PTR CALLBACK TestDialogProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
  auto* run = reinterpret_cast<DialogRun*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (m) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      CheckRadioButton(dlg, IDC_RADIO1, IDC_RADIO2, IDC_RADIO1);
      SetDlgItemTextW(dlg, IDC_NAME, L"initial");
      // Posted, so that act runs from the modal message loop after WM_INITDIALOG has returned, not
      // in the middle of the dialog's creation.
      PostMessageW(dlg, WM_APP, 0, 0);
      return TRUE;
    case WM_APP:
      // Stays false for a run without an owner; only the test that passes one checks it.
      run->ownerDisabledWhileUp = run->owner && !IsWindowEnabled(run->owner);
      run->act(dlg);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        wchar_t text[64];
        // The controls have to be read before the dialog ends, because they no longer exist when
        // DialogBoxParamW returns.
        GetDlgItemTextW(dlg, IDC_NAME, text, 64);
        run->typed = text;
        run->checked = IsDlgButtonChecked(dlg, IDC_CHECK);
        run->radio1 = IsDlgButtonChecked(dlg, IDC_RADIO1);
        run->radio2 = IsDlgButtonChecked(dlg, IDC_RADIO2);
        // The command id becomes the result of DialogBoxParamW, so a caller can tell IDOK from
        // IDCANCEL.
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
  (void)lp;
}

}  // namespace

// The dialog procedure handles nothing, so what is measured comes from the template and the dialog
// manager alone.
TEST_F(WindowTest, ATemplateLaysOutItsControlsInDialogUnitsOfItsFont) {
  HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
    return FALSE;
  }, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(w32sim::DialogTemplateOf(dlg), IDD_TEST);
  wchar_t caption[64];
  GetWindowTextW(dlg, caption, 64);
  EXPECT_STREQ(caption, L"Test Dialog");
  // "MS Shell Dlg" at 8 points is drawn with Tahoma at 11 pixels: 6 x 13
  // pixels per average character, the platform's own dialog units.
  const int cx = 6, cy = 13;
  // Four horizontal or eight vertical units make one average character, so this rectangle maps to
  // exactly 6 x 13 pixels.
  RECT units{0, 0, 4, 8};
  MapDialogRect(dlg, &units);
  EXPECT_EQ(units.right, cx);
  EXPECT_EQ(units.bottom, cy);
  RECT client;
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, MulDiv(200, cx, 4));
  // MulDiv rounds to nearest: 100 * 13 / 8 = 162.5 gives 163, where plain integer division would
  // give 162.
  EXPECT_EQ(client.bottom, MulDiv(100, cy, 8));
  struct Expected {
    int id;
    // Left, top, width and height as a template writes them; right and bottom hold sizes, not
    // edges.
    RECT du;
    const wchar_t* cls;
    bool visible;
  } cases[] = {
      {IDC_LABEL, {7, 7, 40, 8}, L"Static", true},   {IDC_NAME, {50, 5, 100, 12}, L"Edit", true},
      {IDC_CHECK, {7, 25, 80, 10}, L"Button", true}, {IDC_HIDDEN, {120, 40, 20, 20}, L"Static", false},
      {IDOK, {90, 80, 50, 14}, L"Button", true},
  };
  for (const auto& c : cases) {
    HWND control = GetDlgItem(dlg, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    RECT r;
    GetWindowRect(control, &r);
    // Two points are the whole rectangle, moved from screen coordinates to the dialog's client
    // area, which the template's positions refer to.
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    // For IDC_NAME, {50, 5, 100, 12} becomes left 75, top 8 (from 8.125), width 150 and height 20
    // (from 19.5).
    EXPECT_EQ(r.left, MulDiv(c.du.left, cx, 4)) << c.id;
    EXPECT_EQ(r.top, MulDiv(c.du.top, cy, 8)) << c.id;
    EXPECT_EQ(r.right - r.left, MulDiv(c.du.right, cx, 4)) << c.id;
    EXPECT_EQ(r.bottom - r.top, MulDiv(c.du.bottom, cy, 8)) << c.id;
    wchar_t cls[32];
    GetClassNameW(control, cls, 32);
    EXPECT_STREQ(cls, c.cls);
    // The style bit is the control's own; IsWindowVisible would also depend on whether the dialog
    // is shown.
    EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0, c.visible) << c.id;
    EXPECT_EQ(SendMessageW(control, WM_GETFONT, 0, 0), SendMessageW(dlg, WM_GETFONT, 0, 0));
  }
  EXPECT_EQ(GetWindowLongW(GetDlgItem(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  // The low word is the id; the high word only flags that there is a default button.
  EXPECT_EQ(LOWORD(SendMessageW(dlg, DM_GETDEFID, 0, 0)), IDOK);
  // Tab order is the template's order of tab stops.
  EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, FALSE), GetDlgItem(dlg, IDC_NAME));
  EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, IDC_NAME), FALSE), GetDlgItem(dlg, IDC_CHECK));
  // Going back from the first tab stop wraps round to the last one, Cancel.
  EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, IDC_NAME), TRUE), GetDlgItem(dlg, IDCANCEL));
  DestroyWindow(dlg);
}

// Each case runs a whole modal dialog over the same owner, which must be disabled while the dialog
// is up and enabled again afterwards, whichever way it ended.
TEST_F(WindowTest, AModalDialogEndsByItsDefaultButtonEscapeOrClose) {
  HWND owner = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    INT_PTR result;
    std::wstring typed;
    UINT checked;
  } cases[] = {
      {"typing, a click, then Enter presses the default button",
       [](HWND dlg) {
         // The expected result is "abc" alone: typing must replace the "initial" set in
         // WM_INITDIALOG, not add to it.
         EXPECT_EQ(w32sim::TypeText(GetDlgItem(dlg, IDC_NAME), L"abc"), L"");
         EXPECT_EQ(w32sim::ClickControl(GetDlgItem(dlg, IDC_CHECK), nullptr, 0, false, 0), L"");
         EXPECT_EQ(w32sim::ClickControl(GetDlgItem(dlg, IDC_RADIO2), nullptr, 0, false, 0), L"");
         // Enter goes to the edit, not to a button; the dialog manager turns it into the default
         // button's command.
         EXPECT_EQ(w32sim::PressKeys(GetDlgItem(dlg, IDC_NAME), L"enter"), L"");
       },
       IDOK, L"abc", BST_CHECKED},
      {"Escape cancels",
       [](HWND dlg) { EXPECT_EQ(w32sim::PressKeys(GetDlgItem(dlg, IDC_NAME), L"escape"), L""); }, IDCANCEL,
       L"initial", BST_UNCHECKED},
      {"WM_CLOSE becomes IDCANCEL", [](HWND dlg) { PostMessageW(dlg, WM_CLOSE, 0, 0); }, IDCANCEL, L"initial",
       BST_UNCHECKED},
      {"Space on the focused check box, then a click on OK",
       [](HWND dlg) {
         w32sim::PressKeys(GetDlgItem(dlg, IDC_CHECK), L"space");
         w32sim::ClickControl(GetDlgItem(dlg, IDOK), nullptr, 0, false, 0);
       },
       IDOK, L"initial", BST_CHECKED},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh run for each case keeps results from carrying over; it outlives the dialog because
    // DialogBoxParamW blocks until the end.
    DialogRun run;
    run.act = c.act;
    run.owner = owner;
    INT_PTR result = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST), owner, TestDialogProc,
                                     reinterpret_cast<LPARAM>(&run));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(run.typed, c.typed);
    EXPECT_EQ(run.checked, c.checked);
    EXPECT_TRUE(run.ownerDisabledWhileUp);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
  DestroyWindow(owner);
}

// TestDialogProc checks the first button at the start and never reacts to clicks, so clearing it
// is left to the buttons themselves.
TEST_F(WindowTest, AutomaticRadioButtonsKeepOneCheckPerGroup) {
  DialogRun run;
  run.act = [](HWND dlg) {
    w32sim::ClickControl(GetDlgItem(dlg, IDC_RADIO2), nullptr, 0, false, 0);
    w32sim::PressKeys(nullptr, L"enter");  // input keeps its order; a posted message would come first
  };
  DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST), nullptr, TestDialogProc, reinterpret_cast<LPARAM>(&run));
  EXPECT_EQ(run.radio1, static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(run.radio2, static_cast<UINT>(BST_CHECKED));
}

// A group of radio buttons is one tab stop whose checked button takes the
// focus, so that moving into the group checks no other button; moving on
// passes over the group's own stop. Here "Two" is checked: Tab from the
// check box lands on it, then goes on to OK, Shift+Tab comes back to "Two"
// and then to the check box.
TEST_F(WindowTest, TabLandsOnTheCheckedButtonOfARadioGroup) {
  DialogRun run;
  std::vector<HWND> focus;
  HWND two = nullptr, check = nullptr, ok = nullptr;
  // The handles are collected while the dialog exists; afterwards they serve only as values to
  // compare.
  run.act = [&](HWND dlg) {
    two = GetDlgItem(dlg, IDC_RADIO2);
    check = GetDlgItem(dlg, IDC_CHECK);
    ok = GetDlgItem(dlg, IDOK);
    CheckRadioButton(dlg, IDC_RADIO1, IDC_RADIO2, IDC_RADIO2);
    SetFocus(check);
    for (bool back : {false, false, true, true}) {
      // With lParam 0, wParam gives the direction: 0 for the next stop, nonzero for the previous.
      // It is sent, not posted, so that GetFocus already sees the move.
      SendMessageW(dlg, WM_NEXTDLGCTL, back ? 1 : 0, 0);
      focus.push_back(GetFocus());
    }
    w32sim::PressKeys(nullptr, L"escape");
  };
  DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST), nullptr, TestDialogProc, reinterpret_cast<LPARAM>(&run));
  EXPECT_EQ(focus, (std::vector<HWND>{two, ok, two, check}));
  EXPECT_EQ(run.radio1, static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(run.radio2, static_cast<UINT>(BST_CHECKED));
}

TEST_F(WindowTest, AnEditTakesTypedTextSelectionAndTheCaretAtTheEnd) {
  std::vector<WORD> notes;
  HWND parent = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) notes.push_back(HIWORD(wp));
    return Default(w, m, wp, lp);
  });
  // For a child window the menu argument is its control id.
  HWND edit = CreateWindowExW(0, L"Edit", L"12", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 80, 20, parent,
                              reinterpret_cast<HMENU>(5), nullptr, nullptr);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, 1);  // "1" selected
  // Drops what creation and focusing reported, leaving only the notifications of the typed
  // character.
  notes.clear();
  // Replaces the selected "1" of "12", giving "92" with the caret after the 9.
  SendMessageW(edit, WM_CHAR, L'9', 0);
  wchar_t text[16];
  GetWindowTextW(edit, text, 16);
  EXPECT_STREQ(text, L"92");
  EXPECT_EQ(notes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
  // Positions beyond the text are cut to its length, 2. Starting both variables at 1 makes an
  // answer that was never written show up.
  SendMessageW(edit, EM_SETSEL, 0xFFFF, 0xFFFF);
  DWORD start = 1, end = 1;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);
  EXPECT_TRUE(SendMessageW(edit, EM_SCROLLCARET, 0, 0));
  SendMessageW(edit, WM_CHAR, 8, 0);  // backspace
  GetWindowTextW(edit, text, 16);
  EXPECT_STREQ(text, L"9");
  DestroyWindow(parent);
}

namespace {

struct SheetRun {
  std::vector<std::string> events;
  int step = 0;
  HWND sheet = nullptr;
};
// PageProc and SheetUser use it unchecked, so it must stay set until PropertySheetW has returned,
// the destroy events included.
SheetRun* g_sheet = nullptr;

INT_PTR CALLBACK PageProc(HWND page, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lp);
    // A page gets its own PROPSHEETPAGEW in lParam; the tag inside is kept so that later messages,
    // up to WM_DESTROY, can name the page.
    SetWindowLongPtrW(page, DWLP_USER, psp->lParam);
    g_sheet->events.push_back("init " + std::to_string(psp->lParam));
    g_sheet->sheet = GetParent(page);
    return TRUE;
  }
  if (m == WM_NOTIFY) {
    auto* n = reinterpret_cast<NMHDR*>(lp);
    std::string page_id = std::to_string(GetWindowLongPtrW(page, DWLP_USER));
    if (n->code == PSN_SETACTIVE) g_sheet->events.push_back("setactive " + page_id);
    if (n->code == PSN_APPLY) g_sheet->events.push_back("apply " + page_id);
    if (n->code == PSN_RESET) g_sheet->events.push_back("reset " + page_id);
    if (n->code == PSN_KILLACTIVE) g_sheet->events.push_back("killactive " + page_id);
    // Zero lets the page be left and accepts the apply; returning TRUE makes the sheet use this
    // value.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  if (m == WM_DESTROY) g_sheet->events.push_back("destroy " + std::to_string(GetWindowLongPtrW(page, DWLP_USER)));
  return FALSE;
}

// The user, one step per tick: look at the sheet, open page 2, tick its
// check box, press OK.
void CALLBACK SheetUser(HWND, UINT, UINT_PTR id, DWORD) {
  HWND sheet = g_sheet->sheet;
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  // The step advances before the click is made, and each effect is checked one tick later, when
  // the sheet's loop has handled the input.
  switch (g_sheet->step++) {
    case 0:
      EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 2);
      EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
      EXPECT_EQ(w32sim::ClickTabItem(tab, 1), L"");
      break;
    case 1:
      EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
      EXPECT_EQ(w32sim::ClickControl(w32sim::FindControl(sheet, L"Flag"), nullptr, 0, false, 0), L"");
      break;
    case 2:
      EXPECT_EQ(w32sim::ClickControl(w32sim::FindControl(sheet, L"OK"), nullptr, 0, false, 0), L"");
      // A timer without a window is known only by the id passed in here, not by the 0 given to
      // SetTimer.
      KillTimer(nullptr, id);
      break;
  }
}

HPROPSHEETPAGE MakePage(int templateId, LPARAM tag) {
  PROPSHEETPAGEW psp{};
  psp.dwSize = sizeof psp;
  psp.pszTemplate = MAKEINTRESOURCEW(templateId);
  psp.pfnDlgProc = PageProc;
  psp.lParam = tag;
  return CreatePropertySheetPageW(&psp);
}

}  // namespace

TEST_F(WindowTest, APropertySheetCreatesPagesWhenFirstShownAndAppliesThemOnOk) {
  w32sim::UseManualClock();
  SheetRun run;
  g_sheet = &run;
  HPROPSHEETPAGE pages[] = {MakePage(IDD_PAGE1, 1), MakePage(IDD_PAGE2, 2)};
  PROPSHEETHEADERW psh{};
  psh.dwSize = sizeof psh;
  psh.dwFlags = PSH_NOAPPLYNOW;
  psh.pszCaption = L"Program Settings";
  psh.nPages = 2;
  psh.phpage = pages;
  // Has to start first, since PropertySheetW blocks and its message loop is what delivers the
  // ticks.
  SetTimer(nullptr, 0, 100, SheetUser);
  INT_PTR result = PropertySheetW(&psh);
  g_sheet = nullptr;
  EXPECT_EQ(result, 1);
  // Page 2 is initialised only after page 1 is left. OK deactivates the current page, then applies
  // both.
  std::vector<std::string> expected = {"init 1",       "setactive 1", "killactive 1", "init 2",  "setactive 2",
                                       "killactive 2", "apply 1",     "apply 2",      "destroy 2", "destroy 1"};
  EXPECT_EQ(run.events, expected);
}

TEST_F(WindowTest, AMenuCommandArrivesThroughAnAcceleratorUnlessItsItemIsGrayed) {
  std::vector<WPARAM> commands;
  int popups = 0;
  HWND window = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) commands.push_back(wp);
    if (m == WM_INITMENUPOPUP) ++popups;
    return Default(w, m, wp, lp);
  }, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDM_MAIN));
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(SetMenu(window, menu));
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), static_cast<UINT>(ID_SELECTALL));
  EXPECT_TRUE(GetMenuState(menu, ID_REMOVE, MF_BYCOMMAND) & MF_GRAYED);
  // Texts replaced at run time, by position for a popup and by command for an item.
  std::wstring edit = L"Bearbeiten";
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof mii;
  // MIIM_TYPE sets type and text together; MIIM_DATA also writes the item's data, here 0.
  mii.fMask = MIIM_TYPE | MIIM_DATA;
  mii.fType = MFT_STRING;
  mii.dwTypeData = edit.data();
  EXPECT_TRUE(SetMenuItemInfoW(menu, 0, TRUE, &mii));
  EXPECT_NE(GetSubMenu(menu, 0), nullptr);  // the popup keeps its items
  wchar_t text[32];
  GetMenuStringW(menu, 0, text, 32, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Bearbeiten");
  HACCEL accel = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(IDA_MAIN));
  ASSERT_NE(accel, nullptr);
  // Empties the queue and returns. A message that became a command must not be dispatched as well.
  auto loop = [&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!TranslateAcceleratorW(window, accel, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  };
  SetFocus(window);
  w32sim::PressKeys(nullptr, L"ctrl+c");
  loop();
  // The high word is 1 for an accelerator and 0 for a menu choice, as below.
  EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(ID_COPY, 1)}));
  // No menu was opened: the accelerator itself announces the popup, so that a window can update
  // its items first.
  EXPECT_EQ(popups, 1);
  commands.clear();
  w32sim::PressKeys(nullptr, L"delete");  // its item is grayed
  loop();
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(w32sim::ChooseMenuCommand(window, L"Remove"), L"the command is disabled");
  EXPECT_EQ(w32sim::ChooseMenuCommand(window, L"Select all"), L"");
  loop();
  EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(ID_SELECTALL, 0)}));
  DestroyAcceleratorTable(accel);
  DestroyWindow(window);
  EXPECT_FALSE(IsMenu(menu));  // a menu bar goes with its window
}

TEST_F(WindowTest, StringTablesLoadByIdInBlocksOfSixteen) {
  wchar_t text[64];
  // 117 = 7 * 16 + 5 is slot 5 of block 8. 118 shares that block, but its slot is empty and loads
  // as 0.
  EXPECT_EQ(LoadStringW(nullptr, 117, text, 64), 21);
  EXPECT_STREQ(text, L"Hundred and seventeen");
  // Room for four characters includes the terminator, so three remain.
  EXPECT_EQ(LoadStringW(nullptr, 100, text, 4), 3);
  EXPECT_STREQ(text, L"Hun");
  EXPECT_EQ(LoadStringW(nullptr, 118, text, 64), 0);
  const wchar_t* direct = nullptr;
  // With size 0 the call stores a pointer to the resource's own text, which need not be
  // terminated; hence the explicit length 7.
  EXPECT_EQ(LoadStringW(nullptr, 100, reinterpret_cast<LPWSTR>(&direct), 0), 7);
  EXPECT_EQ(std::wstring(direct, 7), L"Hundred");
}

// Disabling the window cancels its mode first, and the capture goes as a consequence, so the order
// of the two messages matters.
TEST_F(WindowTest, CaptureIsLostToWmCancelModeWhenAWindowIsDisabled) {
  std::vector<UINT> seen;
  HWND window = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CANCELMODE || m == WM_CAPTURECHANGED) seen.push_back(m);
    return Default(w, m, wp, lp);
  }, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetCapture(window);
  EXPECT_EQ(GetCapture(), window);
  EnableWindow(window, FALSE);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_CANCELMODE, WM_CAPTURECHANGED}));
  DestroyWindow(window);
}
