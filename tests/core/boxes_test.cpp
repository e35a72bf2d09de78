// Warning boxes, task dialogs, the About box and their links, as the host's
// user sees and answers them.
#include <arx/db_standin.h>
#include <arx/standin.h>
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/AppContext.h"
#include "DrawingSupport.h"
#include "engine/EngineServices.h"
#include "core/MessageBoxes.h"
#include "core/ModuleEntry.h"
#include "Scratch.h"

namespace {

// Shows the module's boxes against a simulated desktop and reads back what was recorded: the
// boxes, the debugger traces and the requests to the shell. These records outlive a single test,
// so the fixture clears them before each one. A test that needs the application context builds it
// with MakeApp in a chosen language, queues the user's answers if the box needs some, makes the
// call and inspects the last box. Links are tested both through the About box and by calling the
// link callback directly.
class BoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w32sim::ClearShownBoxes();
    w32sim::ClearShellRequests();
    w32sim::ClearAnswers();
    w32sim::ClearTraces();
    // Resources such as the About box's icon are looked up in this module.
    g_hModuleInstance = GetModuleHandleW(nullptr);
  }
  // An answer left in the queue would otherwise be taken by a box of a later test.
  void TearDown() override { w32sim::ClearAnswers(); }
  // The product language is set only around the construction of the context, which therefore has
  // to pick it up there. It then goes back to US English (0x409), so the choice does not leak into
  // other tests.
  void MakeApp(LCID language) {
    arxsim::SetProductLanguageId(language);
    app.reset(new AppContext);
    arxsim::SetProductLanguageId(0x409);
  }
  // Without any box this gives a default record, so the caller's comparisons fail cleanly instead
  // of calling back() on an empty list.
  static w32sim::BoxRecord LastBox() {
    auto boxes = w32sim::ShownBoxes();
    return boxes.empty() ? w32sim::BoxRecord() : boxes.back();
  }
  // Null until MakeApp is called; the tests of OpenUrl and of the link callback run without it.
  std::unique_ptr<AppContext> app;
};

TEST_F(BoxesTest, WarningBoxesCarryTheModuleCaptionInTheHostLanguage) {
  struct Case {
    LCID language;
    const wchar_t* caption;
  } cases[] = {{0x409, L"Morvantide Message"}, {0x419, L"Morvantide Сообщение"}};
  for (const Case& c : cases) {
    // A new context for each language, as the caption follows the context and not a later change
    // of the host's language.
    MakeApp(c.language);
    ShowWarningBox(L"Error 33-456");
    const w32sim::BoxRecord box = LastBox();
    EXPECT_EQ(box.kind, L"MessageBox");
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, L"Error 33-456");
    // The style packs icon and buttons into one number; the masks compare each part alone.
    EXPECT_EQ(box.style & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(box.style & MB_TYPEMASK, static_cast<UINT>(MB_OK));
  }
  // The loop's last context, the Russian one (0x419), is still in use, so the text is Russian
  // while the prefix of the trace stays English.
  ShowAreaNotFound();
  EXPECT_EQ(LastBox().text, L"Невозможно определить замкнутый контур!");
  EXPECT_EQ(w32sim::Traces().back(), L"\nWarning: Невозможно определить замкнутый контур!");
}

// The engine's warnings, as the module passes them on: one box per code in
// a command run, however often the engine meets its cause and from which
// thread; the repeats go to the debugger output; a new run shows it again.
TEST_F(BoxesTest, EachEngineCodeIsOneBoxInARun) {
  MakeApp(0x409);
  // The sink is shared by the whole process. It is put back at the end, which is reached even
  // after a failed check because only EXPECT is used in between.
  const EngineTextSink before = GetEngineWarningSink();
  SetEngineWarningSink(&ShowEngineWarning);
  // Codes remembered from earlier tests would suppress the first box here.
  ForgetEngineWarnings();
  const auto texts = [] {
    std::vector<std::wstring> shown;
    for (const w32sim::BoxRecord& box : w32sim::ShownBoxes()) shown.push_back(box.text);
    return shown;
  };
  // Nine warnings with one code from a second thread must come to a single box.
  std::thread processing([] {
    for (int k = 0; k < 9; ++k) EngineWarning(L"Error 22-11-09");
  });
  // Joined before the next warning, so the order of the boxes is fixed.
  processing.join();
  EngineWarning(L"Critical Param Error!");
  // The same code again, now from the main thread: it counts as a repeat, adds no box and only
  // leaves the trace checked below.
  EngineWarning(L"Error 22-11-09");
  EXPECT_EQ(texts(), (std::vector<std::wstring>{L"Error 22-11-09", L"Critical Param Error!"}));
  EXPECT_EQ(w32sim::Traces().back(), L"\nWarning again: Error 22-11-09");
  ForgetEngineWarnings();
  EngineWarning(L"Error 22-11-09");
  // Two boxes from the first run and one from the second, since the list of shown boxes was not
  // cleared in between.
  EXPECT_EQ(texts().size(), 3u);
  SetEngineWarningSink(before);
}

// QUIT given to a box in the host ends the input there: the box returns as
// at the end of the input, the run ends, and the host with it, reading no
// line after QUIT (the script's next line, a verb, is not carried out).
TEST(BoxesInTheHost, QuitAtABoxEndsTheHost) {
  arxsim::ResetWorkingDatabase();
  for (int k = 0; k < 3; ++k) testsupport::AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  arxsim::DrawingError error;
  // The host reads the drawing from this file, so a failed write stops the test before the host is
  // started.
  ASSERT_TRUE(arxsim::WriteDxf(acdbHostApplicationServices()->workingDatabase(),
                               w32sim::FromUtf8(testsupport::ScratchDir("cadhost") + "/lines.dxf"), error))
      << w32sim::ToUtf8(error.Text());
  // The verb, the selection and the empty line that ends it start the run; QUIT is then read by
  // the box, and the last line must stay unread.
  const testsupport::HostRun host = testsupport::RunCadhost("lines.dxf", "MRVT\nALL\n\nQUIT\n:sysvar VIEWSIZE\n");
  EXPECT_EQ(host.status, 0) << host.err;
  // Three copies of one line span no plane: the run shows its one box.
  EXPECT_NE(host.out.find("[Morvantide Message] Closed area was not found!"), std::string::npos) << host.out;
  // QUIT has to be taken at once, without the box asking for a valid answer.
  EXPECT_EQ(host.out.find("Answer with one of"), std::string::npos) << host.out;
  EXPECT_EQ(host.out.find("VIEWSIZE"), std::string::npos) << host.out;
}

TEST_F(BoxesTest, InfoMessagesShowTheirTextWithACloseButton) {
  MakeApp(0x409);
  ShowInfoMessage(kMsgCopiedToClipboard, nullptr);
  w32sim::BoxRecord box = LastBox();
  EXPECT_EQ(box.kind, L"TaskDialog");
  EXPECT_EQ(box.caption, L"Morvantide Message");
  EXPECT_EQ(box.text, L"The data from the list has been copied to the clipboard.");
  EXPECT_EQ(box.content, L"");
  EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"Close"});
  // Only part of the icon's name is compared, so its exact wording is free.
  EXPECT_NE(box.icon.find(L"information"), std::wstring::npos) << w32sim::ToUtf8(box.icon);
  // Allowing cancellation lets Escape close the box as well as the button.
  EXPECT_EQ(box.style, static_cast<UINT>(TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION));

  // The arguments can hold values of any type. The number is no text and leaves the main line
  // empty, while the wide string appears as content.
  ShowInfoTaskDialog(boost::any(2.5), boost::any(std::wstring(L"content")), nullptr);
  box = LastBox();
  EXPECT_EQ(box.text, L"");
  EXPECT_EQ(box.content, L"content");
}

TEST_F(BoxesTest, AboutBoxLinksOpenTheirAddressesAndKeepTheBoxOpen) {
  MakeApp(0x409);
  // Queued before the call, because the box takes its answers while ShowAboutBox is running. The
  // links must not close it; Escape does.
  w32sim::QueueAnswer(L"link 1");
  w32sim::QueueAnswer(L"link 2");
  w32sim::QueueAnswer(L"escape");
  ShowAboutBox(nullptr);
  const w32sim::BoxRecord box = LastBox();
  EXPECT_EQ(box.caption, L"About Program");
  EXPECT_EQ(box.icon, L"resource #128");
  // The recorded name alone would not show that the icon exists, so the resource is looked up as
  // well.
  EXPECT_NE(FindResourceW(g_hModuleInstance, MAKEINTRESOURCEW(128), RT_GROUP_ICON), nullptr);
  EXPECT_EQ(box.text, L"Morvantide for AutoCAD");
  EXPECT_EQ(box.content.substr(0, 9), L"Version: ");
  // The placeholder in the version text must have been replaced.
  EXPECT_EQ(box.content.find(L"$d1"), std::wstring::npos);
  // All three answers went to this one box, which shows that it stayed open after each link.
  EXPECT_EQ(box.answers.size(), 3u);
  const auto requests = w32sim::ShellRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].file, L"https://www.morvantide.example/index.html");
  EXPECT_EQ(requests[1].file, L"https://www.morvantide.example/contactus.php");
  for (const auto& r : requests) {
    EXPECT_EQ(r.verb, L"open");
    // The shell is told to show no error box of its own.
    EXPECT_EQ(r.mask, static_cast<ULONG>(SEE_MASK_FLAG_NO_UI));
    EXPECT_EQ(r.show, SW_SHOWMAXIMIZED);
  }
}

TEST_F(BoxesTest, OpenUrlSaysWhetherTheShellWasAsked) {
  struct Case {
    const wchar_t* target;
    int status;
  } cases[] = {
      {L"https://example.org/a", kStatusOk},
      {L"HTTP://example.org/b", kStatusOk},
      {L"file:///etc/passwd", kStatusFailed},
      {L"", kStatusFailed},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the count below is the case's own: one request or none.
    w32sim::ClearShellRequests();
    EXPECT_EQ(OpenUrl(c.target), c.status) << w32sim::ToUtf8(c.target);
    EXPECT_EQ(w32sim::ShellRequests().size(), c.status == kStatusOk ? 1u : 0u) << w32sim::ToUtf8(c.target);
  }
}

TEST_F(BoxesTest, OnlyCode101WithAWebAddressOpensAnything) {
  struct Case {
    const wchar_t* target;
    const wchar_t* opened;  // null: nothing
  } cases[] = {
      {L"101*https://example.org/a", L"https://example.org/a"},
      {L"101*ignored*http://example.org/b", L"http://example.org/b"},
      {L"**101**https://example.org/c", L"https://example.org/c"},
      {L"101*", nullptr},
      {L"101", nullptr},
      {L"102*https://example.org/d", nullptr},
      {L"abc*https://example.org/e", nullptr},
      {L"101*file:///etc/passwd", nullptr},
      {L"101*/bin/sh", nullptr},
      {L"101*javascript:alert(1)", nullptr},
      {L"999999999999999999999*x", nullptr},
  };
  for (const Case& c : cases) {
    w32sim::ClearShellRequests();
    // The target travels as a pointer in the LPARAM, as a task dialog passes it. The result is
    // S_OK whether or not something was opened.
    EXPECT_EQ(OnTaskDialogLinkClicked(nullptr, TDN_HYPERLINK_CLICKED, 0, reinterpret_cast<LPARAM>(c.target), 0), S_OK);
    const auto requests = w32sim::ShellRequests();
    if (c.opened) {
      // Stops here if the count is wrong, because the next line reads the first request.
      ASSERT_EQ(requests.size(), 1u) << w32sim::ToUtf8(c.target);
      EXPECT_EQ(requests[0].file, c.opened);
    } else {
      EXPECT_TRUE(requests.empty()) << w32sim::ToUtf8(c.target);
    }
  }
  // Other notifications are ignored.
  const wchar_t* target = L"101*https://example.org/f";
  w32sim::ClearShellRequests();
  // The target is one that would open on a click, so only the notification code can be the reason
  // that nothing happens.
  EXPECT_EQ(OnTaskDialogLinkClicked(nullptr, TDN_HYPERLINK_CLICKED + 1, 0, reinterpret_cast<LPARAM>(target), 0), S_OK);
  EXPECT_TRUE(w32sim::ShellRequests().empty());
}

}  // namespace
