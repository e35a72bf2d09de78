// The user's lines while windows wait: a modal dialog carries out the verbs
// it can, keeps back a plain line or a verb for a window that is not there
// yet, and is closed with Escape once the input has ended.
#include <Capture.h>

#include "WindowFixture.h"
#include "data/windows_test.h"

using namespace wintest;
using testsupport::ConsoleCapture;
using testsupport::ScriptedInput;

namespace {

// Scripted console lines are fed to windows that wait for the user, and the tests check which
// lines a wait uses up and which it leaves. Verbs registers three ':' verbs that note their runs
// in ran; the last function given with each tells whether the verb's time has come. RecordingProc
// turns a button or a timer into the dialog's result, so the value of DialogBoxParamW shows how
// the wait ended. The closing test uses no script and clicks a captionless popup directly.
struct Verbs {
  std::vector<std::wstring> ran;
  Verbs() {
    w32sim::RegisterVerb(L"tick", [this](const std::wstring&) {
      ran.push_back(L"tick");
      return w32sim::ClickControl(w32sim::FindControl(w32sim::FindUiWindow(L"300"), L"1003"), nullptr, 0, false, 0);
    }, L"", [](const std::wstring&) { return w32sim::FindUiWindow(L"300") != nullptr; });
    w32sim::RegisterVerb(L"ok", [this](const std::wstring&) {
      ran.push_back(L"ok");
      return w32sim::PressKeys(nullptr, L"enter");
    }, L"", [](const std::wstring&) { return w32sim::FindUiWindow(L"300") != nullptr; });
    w32sim::RegisterVerb(L"later", [this](const std::wstring&) {
      // If the verb ran too early, the longer text would land in ran and the comparison in the
      // test would fail.
      ran.push_back(w32sim::FindUiWindow(L"300") ? L"later while the dialog is up" : L"later");
      return std::wstring();
    }, L"", [](const std::wstring&) { return w32sim::FindUiWindow(L"300") == nullptr; });
  }
  ~Verbs() {
    // The handlers hold this object's address, so they have to be gone before ran is.
    for (const wchar_t* v : {L"tick", L"ok", L"later"}) w32sim::UnregisterVerb(v);
  }
};

INT_PTR CALLBACK RecordingProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
  // lp is the last argument of DialogBoxParamW: 0 sets no timer, 200 ends the dialog with 77 after
  // 200 ms.
  if (m == WM_INITDIALOG && lp) SetTimer(dlg, 1, static_cast<UINT>(lp), nullptr);
  if (m == WM_TIMER) EndDialog(dlg, 77);
  if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    // A ticked box adds 100, so OK gives 101 with the tick and 1 without it.
    EndDialog(dlg, IsDlgButtonChecked(dlg, IDC_CHECK) ? 100 + LOWORD(wp) : LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

TEST_F(WindowTest, AModalDialogTakesTheVerbsForItAndLeavesThePlainLineToThePrompt) {
  ConsoleCapture console;
  Verbs verbs;
  ScriptedInput input({L":tick", L":ok", L"for the prompt"});
  // The added 100 proves that the tick took effect before Enter closed the dialog.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST), nullptr, RecordingProc, 0), 100 + IDOK);
  EXPECT_EQ(verbs.ran, (std::vector<std::wstring>{L"tick", L"ok"}));
  std::wstring line;
  ASSERT_TRUE(w32sim::ReadUserLine(line));
  EXPECT_EQ(line, L"for the prompt");
}

TEST_F(WindowTest, AVerbForAWindowThatIsNotThereYetWaitsItsTurn) {
  w32sim::UseManualClock();
  ConsoleCapture console;
  Verbs verbs;
  ScriptedInput input({L":later", L"next"});
  // The verb refuses to run while window 300 exists, so nothing but the timer can end this dialog.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST), nullptr, RecordingProc, 200), 77);
  EXPECT_TRUE(verbs.ran.empty());
  std::wstring line;
  ASSERT_TRUE(w32sim::ReadUserLine(line));
  // One read carries out the verb that was held back, then returns the plain line behind it.
  EXPECT_EQ(line, L"next");
  EXPECT_EQ(verbs.ran, (std::vector<std::wstring>{L"later"}));
}

TEST_F(WindowTest, AtTheEndOfInputAWaitingDialogGetsEscape) {
  ConsoleCapture console;
  ScriptedInput input({});
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST), nullptr, RecordingProc, 0), IDCANCEL);
  EXPECT_TRUE(w32sim::InputHasEnded());
}

namespace {

int g_PaletteUps = 0;
LRESULT CALLBACK PaletteProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONUP) ++g_PaletteUps;
  return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

TEST_F(WindowTest, APopupWithoutACaptionIsFoundByItsClassAndAClickWhileItHoldsTheCaptureLeavesItInactive) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PaletteProc;
  wc.lpszClassName = L"TestPalette";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND owner = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND popup = CreateWindowExW(0, L"TestPalette", L"", WS_POPUP, 150, 150, 80, 60, owner, nullptr, nullptr, nullptr);
  // Shown without being activated, so the popup does not take the active state by appearing.
  ShowWindow(popup, SW_SHOWNA);
  EXPECT_EQ(w32sim::FindUiWindow(L"testpalette"), popup);
  EXPECT_EQ(w32sim::FindUiWindow(L"LambdaWindow"), owner);  // a top-level window by class too

  SetActiveWindow(owner);
  SetCapture(popup);
  POINT inside{10, 10};
  EXPECT_EQ(w32sim::ClickControl(popup, &inside, 0, false, 0), L"");
  w32sim::PumpMessages();
  EXPECT_EQ(g_PaletteUps, 1);
  EXPECT_EQ(GetActiveWindow(), owner);
  ReleaseCapture();
  DestroyWindow(popup);
  DestroyWindow(owner);
  // A class can be unregistered only once its windows are destroyed.
  UnregisterClassW(L"TestPalette", nullptr);
}
