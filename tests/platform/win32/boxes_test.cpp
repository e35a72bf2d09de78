// Message boxes, task dialogs and the common dialogs answered by the user's
// lines; the clipboard with global memory; shell requests and environment
// expansion.
#include <Capture.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "WindowFixture.h"

using namespace wintest;
using testsupport::ConsoleCapture;
using testsupport::ScriptedInput;

// Plays the user against modal boxes, which read their answers from a queue first and then from
// scripted input lines, and checks both the returned value and the record the simulation keeps of
// the box. The same pattern covers task dialogs, the save dialog and the colour dialog. The
// remaining tests call the clipboard, shell, environment and monitor functions directly and
// compare return values, error codes and block counts. State that the fixture does not reset, such
// as the monitor layout, is put back by the test that changes it.
TEST_F(WindowTest, AMessageBoxTakesItsAnswerFromTheNextLine) {
  struct Case {
    const char* name;
    UINT type;
    std::vector<std::wstring> lines;
    int result;
    // Lines the box consumed, refused ones included: "maybe" then "yes" gives 2, while the end of
    // input gives 0.
    size_t answers;
  } cases[] = {
      {"a button by name", MB_YESNO, {L"No"}, IDNO, 1},
      {"a wrong answer is asked again", MB_YESNO | MB_ICONWARNING, {L"maybe", L"yes"}, IDYES, 2},
      {"an empty line takes the default button", MB_OKCANCEL | MB_DEFBUTTON2, {L""}, IDCANCEL, 1},
      {"a button by id", MB_ABORTRETRYIGNORE, {L"4"}, IDRETRY, 1},
      {"cancel", MB_YESNOCANCEL, {L"cancel"}, IDCANCEL, 1},
      {"the end of input closes an OK box with OK", MB_OK, {}, IDOK, 0},
      {"the end of input cancels a box that can be cancelled", MB_RETRYCANCEL, {}, IDCANCEL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture clears the record per test, not per case, and the size check below expects a
    // single box.
    w32sim::ClearShownBoxes();
    ConsoleCapture console;
    ScriptedInput input(c.lines);
    EXPECT_EQ(MessageBoxW(nullptr, L"Closed area was not found!", L"Morvantide Message", c.type), c.result);
    auto boxes = w32sim::ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, L"MessageBox");
    EXPECT_EQ(boxes[0].caption, L"Morvantide Message");
    EXPECT_EQ(boxes[0].text, L"Closed area was not found!");
    EXPECT_EQ(boxes[0].answers.size(), c.answers);
    EXPECT_EQ(boxes[0].result, c.result);
    EXPECT_NE(console.Text().find(L"[Morvantide Message] Closed area was not found!"), std::wstring::npos);
  }
}

TEST_F(WindowTest, AQueuedAnswerComesBeforeTheScriptAndABoxWithoutInputIsCancelled) {
  ScriptedInput input({L"Yes"});
  w32sim::QueueAnswer(L"no");
  EXPECT_EQ(MessageBoxW(nullptr, L"Replace?", L"Q", MB_YESNOCANCEL), IDNO);
  // The queued "no" answered the box, so the scripted "Yes" is still unread.
  EXPECT_EQ(input.Remaining(), 1u);
  // With the source detached the unread "Yes" is out of reach, so the box falls back to cancel.
  w32sim::SetInputSource(nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, L"Replace?", L"Q", MB_YESNOCANCEL), IDCANCEL);
}

TEST_F(WindowTest, AMessageBoxOfAWorkerThreadDisablesItsOwnerOnTheMainThread) {
  // The owner records each change of its state as it is told (WM_ENABLE),
  // on its own thread: a disable and enable between two looks would
  // otherwise go unseen.
  std::mutex mutex;
  // The thread that received WM_ENABLE, and its wParam: FALSE on disabling, TRUE on enabling.
  std::vector<std::pair<DWORD, WPARAM>> changes;
  HWND owner = MakeWindow(
      [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_ENABLE) {
          std::lock_guard<std::mutex> lock(mutex);
          changes.emplace_back(GetCurrentThreadId(), wp);
        }
        return DefWindowProcW(w, m, wp, lp);
      },
      WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  const DWORD mainThread = GetCurrentThreadId();
  // Zero means the box is still open, since button ids start at 1; the pumping loop below ends on
  // the first other value.
  std::atomic<int> result{0};
  w32sim::QueueAnswer(L"OK");
  std::thread worker([&] { result = MessageBoxW(owner, L"Error 33-456", L"M", MB_OK | MB_ICONWARNING); });
  // The main thread keeps pumping, as a modal loop does, so the box can
  // disable and enable its owner.
  while (result == 0) {
    w32sim::PumpMessages();
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(result, IDOK);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(changes, (std::vector<std::pair<DWORD, WPARAM>>{{mainThread, FALSE}, {mainThread, TRUE}}));
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

namespace {

struct TaskRun {
  std::vector<std::wstring> events;
};

HRESULT CALLBACK TaskCallback(HWND window, UINT note, WPARAM wp, LPARAM lp, LONG_PTR data) {
  // The pointer comes from lpCallbackData in AboutConfig, so the TaskRun has to outlive the
  // dialog.
  auto* run = reinterpret_cast<TaskRun*>(data);
  EXPECT_TRUE(IsWindow(window));
  if (note == TDN_HYPERLINK_CLICKED) run->events.push_back(L"link " + std::wstring(reinterpret_cast<LPCWSTR>(lp)));
  if (note == TDN_BUTTON_CLICKED) run->events.push_back(L"button " + std::to_wstring(wp));
  if (note == TDN_CREATED) run->events.push_back(L"created");
  if (note == TDN_DESTROYED) run->events.push_back(L"destroyed");
  // For TDN_BUTTON_CLICKED, S_OK lets the dialog close; S_FALSE would keep it open.
  return S_OK;
}

TASKDIALOGCONFIG AboutConfig(TaskRun* run) {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_CLOSE_BUTTON;
  config.pszWindowTitle = L"About Program";
  config.pszMainIcon = TD_INFORMATION_ICON;
  config.pszMainInstruction = L"Morvantide";
  config.pszContent = L"Web site: <a href=\"101*https://example.org/index\">example.org</a>";
  config.pfCallback = TaskCallback;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(run);
  return config;
}

}  // namespace

TEST_F(WindowTest, ATaskDialogFollowsItsLinksThroughTheCallbackAndStaysOpen) {
  ScriptedInput input({L"link 1", L"close"});
  TaskRun run;
  TASKDIALOGCONFIG config = AboutConfig(&run);
  int button = 0;
  EXPECT_EQ(TaskDialogIndirect(&config, &button, nullptr, nullptr), S_OK);
  EXPECT_EQ(button, IDCLOSE);
  // Button 8 is IDCLOSE. The link event carries the whole href, including the "101*" in front of
  // the address, and comes before the button event because following a link does not end the
  // dialog.
  EXPECT_EQ(run.events, (std::vector<std::wstring>{L"created", L"link 101*https://example.org/index",
                                                   L"button 8", L"destroyed"}));
  auto box = w32sim::ShownBoxes().back();
  EXPECT_EQ(box.kind, L"TaskDialog");
  EXPECT_EQ(box.icon, L"information");
  // The markup is replaced by the link's text and a number, and that number is what the scripted
  // line "link 1" refers to.
  EXPECT_EQ(box.content, L"Web site: example.org[1]");
  EXPECT_EQ(box.links, (std::vector<std::wstring>{L"101*https://example.org/index"}));
  EXPECT_EQ(box.buttons, (std::vector<std::wstring>{L"Close"}));
  EXPECT_EQ(TaskDialogIndirect(nullptr, &button, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(WindowTest, ATaskDialogWithoutAnAnswerIsCancelled) {
  ScriptedInput input({});
  TaskRun run;
  TASKDIALOGCONFIG config = AboutConfig(&run);
  int button = 0;
  TaskDialogIndirect(&config, &button, nullptr, nullptr);
  // The only button is Close, yet the end of input yields IDCANCEL, which
  // TDF_ALLOW_DIALOG_CANCELLATION permits.
  EXPECT_EQ(button, IDCANCEL);
}

TEST_F(WindowTest, TheSaveFileDialogTakesAPathAndAddsTheDefaultExtension) {
  auto dir = std::filesystem::temp_directory_path() / ("mrvt_save_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::wstring folder = w32sim::FromUtf8(dir.string());
  wchar_t file[MAX_PATH] = L"";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  // Pairs of description and pattern, each ended by a NUL. The list ends with an empty string,
  // which the literal's own terminator supplies after the last \0.
  ofn.lpstrFilter = L"Spreadsheet (*.csv)\0*.csv\0All files (*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrDefExt = L"csv";
  ofn.lpstrTitle = L"Save data as *.CSV";
  ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER;
  {
    ScriptedInput input({L"regions"});
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    // "regions" has neither folder nor extension, so lpstrInitialDir goes in front and lpstrDefExt
    // behind. nFileExtension is the index just after the dot, which makes file + nFileExtension
    // read "csv".
    EXPECT_EQ(std::wstring(file), folder + L"/regions.csv");
    EXPECT_EQ(std::wstring(file + ofn.nFileExtension), L"csv");
    auto box = w32sim::ShownBoxes().back();
    EXPECT_EQ(box.caption, L"Save data as *.CSV");
    EXPECT_EQ(box.text, L"Spreadsheet (*.csv); All files (*.*)");
  }
  {
    ScriptedInput input({L"cancel"});
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    // Zero tells a cancelled dialog from a failed one; both return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
  }
  {
    ScriptedInput input({L"/no/such/folder/x.csv", L"short"});
    // Room for seven characters and the terminator. "/short.csv" alone has ten, so the completed
    // path cannot fit.
    wchar_t tiny[8] = L"";
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = 8;
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  }
  std::filesystem::remove_all(dir);
}

TEST_F(WindowTest, TheColourDialogTakesRgbOrHexAndKeepsTheColourOnAnEmptyLine) {
  COLORREF custom[16] = {};
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.lpCustColors = custom;
  cc.rgbResult = RGB(1, 2, 3);
  cc.Flags = CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT;
  struct Case {
    std::vector<std::wstring> lines;
    BOOL ok;
    COLORREF color;
  } cases[] = {
      {{L"10, 20, 30"}, TRUE, RGB(10, 20, 30)},
      {{L"#FF8000"}, TRUE, RGB(255, 128, 0)},
      {{L"300,0,0", L"0 0 255"}, TRUE, RGB(0, 0, 255)},
      {{L""}, TRUE, RGB(0, 0, 255)},
      {{L"escape"}, FALSE, RGB(0, 0, 255)},
  };
  // The cases share cc and depend on their order: the colour one leaves in rgbResult is the start
  // of the next. The empty line therefore keeps the blue of the third case, and "escape" leaves it
  // unchanged too. In that third case 300 exceeds 255, so the second line is the one that counts.
  for (const auto& c : cases) {
    ScriptedInput input(c.lines);
    EXPECT_EQ(ChooseColorW(&cc), c.ok);
    EXPECT_EQ(cc.rgbResult, c.color);
  }
}

TEST_F(WindowTest, TextGoesToTheClipboardAndBackAndTheClipboardOwnsItsBlock) {
  // Baseline for the leak checks: one block more while the clipboard holds the text, and the same
  // number again once it is emptied.
  size_t blocks = w32sim::LiveGlobalBlocks();
  std::wstring text = L"Area_1\t12.5\r\nTOTAL:\t12.5";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, (text.size() + 1) * sizeof(wchar_t));
  ASSERT_NE(block, nullptr);
  std::wmemcpy(static_cast<wchar_t*>(GlobalLock(block)), text.c_str(), text.size() + 1);
  // FALSE is the success result here: the lock count has dropped to zero, and NO_ERROR in the next
  // check tells this from a real failure.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr);  // not open
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Starts as TRUE so that the check passes only if the other thread's attempt really failed while
  // this thread holds the clipboard open.
  BOOL otherOpened = TRUE;
  std::thread([&] { otherOpened = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_TRUE(EmptyClipboard());
  // From here on the clipboard owns the block, so the test must not free it.
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(w32sim::ClipboardText(), text);
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks + 1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE back = GetClipboardData(CF_UNICODETEXT);
  // The handle still belongs to the clipboard: lock it, copy the text and unlock it, but do not
  // free it or use it after EmptyClipboard.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(back))), text);
  GlobalUnlock(back);
  EXPECT_TRUE(EmptyClipboard());  // frees the block it owned
  CloseClipboard();
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks);
  EXPECT_EQ(RegisterClipboardFormatW(L"HEADERCLIPBOARDFORMAT"), RegisterClipboardFormatW(L"headerclipboardformat"));
  // Registered formats have ids from 0xC000 to 0xFFFF, clear of the predefined ones such as
  // CF_UNICODETEXT.
  EXPECT_GE(RegisterClipboardFormatW(L"HEADERCLIPBOARDFORMAT"), 0xC000u);
}

TEST_F(WindowTest, ShellRequestsAreRecordedAndEnvironmentVariablesExpand) {
  // The fixture's Reset does not call this, and a request left by another test would upset the
  // count below.
  w32sim::ClearShellRequests();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = L"https://example.org/";
  info.nShow = SW_SHOWMAXIMIZED;
  EXPECT_TRUE(ShellExecuteExW(&info));
  auto requests = w32sim::ShellRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].verb, L"open");
  EXPECT_EQ(requests[0].file, L"https://example.org/");
  EXPECT_EQ(requests[0].show, SW_SHOWMAXIMIZED);
  // ShellExecute reports success as a value above 32; smaller ones are error codes.
  EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);

  ::setenv("APPDATA", "/tmp/appdata", 1);
  wchar_t out[260];
  // The count includes the terminator: 12 characters for /tmp/appdata, 4 for \Kvl and 1 make 17.
  EXPECT_EQ(ExpandEnvironmentStringsW(L"%APPDATA%\\Kvl", out, 260), 17u);
  EXPECT_STREQ(out, L"/tmp/appdata\\Kvl");
  // An unset variable stays as written, percent signs included: 16 characters and the terminator.
  EXPECT_EQ(ExpandEnvironmentStringsW(L"%MRVT_NOT_SET%/x", out, 260), 17u);
  EXPECT_STREQ(out, L"%MRVT_NOT_SET%/x");
  EXPECT_EQ(ExpandEnvironmentStringsW(L"%APPDATA%", out, 4), 13u);  // too small: the size it needs
  ::unsetenv("APPDATA");
}

TEST_F(WindowTest, MonitorFunctionsAreFoundInTheSystemLibraryByName) {
  HMODULE user32 = GetModuleHandleW(L"USER32.DLL");
  ASSERT_NE(user32, nullptr);
  typedef BOOL(WINAPI * GetInfo)(HMONITOR, LPMONITORINFO);
  auto getInfo = reinterpret_cast<GetInfo>(GetProcAddress(user32, "GetMonitorInfoA"));
  ASSERT_NE(getInfo, nullptr);
  w32sim::SetMonitorLayout({{RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984}, L"\\\\.\\DISPLAY1"},
                            {RECT{1280, 0, 3200, 1080}, RECT{1280, 0, 3200, 1080}, L"\\\\.\\DISPLAY2"}});
  // The size must be set before the call, because it tells the function which structure it was
  // given.
  MONITORINFO mi{sizeof mi, {}, {}, 0};
  // x = 2000 lies between 1280 and 3200, so this is the second monitor. It is not the primary one,
  // hence the zero flags below.
  ASSERT_TRUE(getInfo(MonitorFromPoint(POINT{2000, 500}, MONITOR_DEFAULTTONULL), &mi));
  EXPECT_EQ(mi.rcWork.left, 1280);
  EXPECT_EQ(mi.dwFlags, 0u);
  EXPECT_EQ(MonitorFromPoint(POINT{-50, 500}, MONITOR_DEFAULTTONULL), nullptr);
  // The point is left of both monitors, so the nearest is the first, whose work area ends at 984,
  // 40 above its bottom edge.
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{-50, 500}, MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ(mi.rcWork.bottom, 984);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
  // An empty layout brings back the default screen, 1920 wide. The fixture does not do this, so
  // later tests would otherwise see two monitors.
  w32sim::SetMonitorLayout({});
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}
