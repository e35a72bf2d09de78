// Point and keyword prompts, the cancel character and typing sent to the
// command line, system variables, coordinate systems and the view.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "ed_fixture.h"

namespace {

using InputTest = EdTest;

TEST_F(InputTest, PointPromptAnswers) {
  // Lines that are refused are followed by a good one, which shows that the prompt asks again:
  // nan, inf, one coordinate, four coordinates and plain text all fail before 2,2 is taken. With
  // eXit as the keyword, "x" is enough because it is the capital part, and "ex" because it reaches
  // the capital.
  struct Case {
    std::vector<std::wstring> lines;
    int bits;
    const wchar_t* keywords;
    int status;
    AcGePoint3d point;
  } cases[] = {
      {{L"3,4"}, 0, nullptr, RTNORM, {3, 4, 0}},
      {{L" 3, -4.5 , 5 "}, 0, nullptr, RTNORM, {3, -4.5, 5}},
      {{L"1e2,0"}, 0, nullptr, RTNORM, {100, 0, 0}},
      {{L""}, 0, nullptr, RTNONE, {}},
      {{L"", L"1,1"}, RSG_NONULL, nullptr, RTNORM, {1, 1, 0}},
      {{L"\x1b", L"1,1"}, 0, nullptr, RTCAN, {}},
      {{L"nan,1", L"1,inf", L"3", L"1,2,3,4", L"abc", L"2,2"}, 0, nullptr, RTNORM, {2, 2, 0}},
      {{L"ex"}, 0, L"eXit Undo", RTKWORD, {}},
      {{L"x"}, 0, L"eXit Undo", RTKWORD, {}},
      {{L"e", L"7,8"}, 0, L"eXit Undo", RTNORM, {7, 8, 0}},  // "e" falls short of the capital
      {{}, 0, nullptr, RTCAN, {}},  // the input has ended
  };
  for (const Case& c : cases) {
    Type(c.lines);
    // Set anew for each case, since the next prompt uses it up.
    acedInitGet(c.bits, c.keywords);
    // Starts from values that no case expects, so a point left unwritten would not pass for an
    // answer.
    ads_point p{-1, -1, -1};
    int status = acedGetPoint(nullptr, L"\nPick internal point:", p);
    EXPECT_EQ(status, c.status) << Narrow(c.lines.empty() ? L"(end)" : c.lines[0]);
    if (status == RTNORM) {
      EXPECT_EQ(AcGePoint3d(p[X], p[Y], p[Z]), c.point) << Narrow(c.lines[0]);
    }
    if (status == RTKWORD) {
      ACHAR keyword[32];
      // The prompt reports just that a keyword was given; acedGetInput fetches it, spelled as in
      // the list whatever was typed.
      EXPECT_EQ(acedGetInput(keyword), RTNORM);
      EXPECT_STREQ(keyword, L"eXit");
    }
    // A cancel must leave the line after it unread, so the escape case keeps 1. The case with no
    // lines also ends in RTCAN but has nothing left, and the other cases use up their whole
    // script.
    EXPECT_EQ(LinesLeft(), c.status == RTCAN && !c.lines.empty() ? 1u : 0u);
  }
  // The capture holds the output of all the cases together, so these checks look for each message
  // somewhere in it.
  std::wstring out = Console();
  EXPECT_NE(out.find(L"\nPick internal point: "), std::wstring::npos) << Narrow(out);
  EXPECT_NE(out.find(L"Invalid point."), std::wstring::npos);
  EXPECT_NE(out.find(L"Point or option keyword required."), std::wstring::npos);
  EXPECT_NE(out.find(L"*Cancel*"), std::wstring::npos);
}

// The empty line is the probe. If RSG_NONULL still held for the second call, that prompt would
// refuse it and ask again instead of returning RTNONE.
TEST_F(InputTest, InitGetAppliesToTheNextCallOnly) {
  acedInitGet(RSG_NONULL, L"Yes No");
  Type({L"y", L""});
  ads_point p;
  EXPECT_EQ(acedGetPoint(nullptr, L"First:", p), RTKWORD);
  EXPECT_EQ(acedGetPoint(nullptr, L"Second:", p), RTNONE);
}

TEST_F(InputTest, KeywordPromptAnswers) {
  // In a list with an underscore, the names before it are what the user types and those after it
  // are what the caller gets, paired by position: the first letter of the first name returns Yes.
  // An underscore before the typed word picks from the second half, so "_no" returns No.
  struct Case {
    std::vector<std::wstring> lines;
    const wchar_t* list;
    int status;
    const wchar_t* keyword;
  } cases[] = {
      {{L"se"}, L"SEttings ABout", RTNORM, L"SEttings"},
      {{L"SETTINGS"}, L"SEttings ABout", RTNORM, L"SEttings"},
      {{L"sett"}, L"SEttings ABout", RTNORM, L"SEttings"},
      {{L"s", L"a", L"ab"}, L"SEttings ABout", RTNORM, L"ABout"},  // short of the capitals: asked again
      {{L"settingsx", L""}, L"SEttings ABout", RTNONE, L""},
      {{L"д"}, L"Да Нет _ Yes No", RTNORM, L"Yes"},
      {{L"НЕТ"}, L"Да Нет _ Yes No", RTNORM, L"No"},
      {{L"_no"}, L"Да Нет _ Yes No", RTNORM, L"No"},
      {{L"\x03"}, L"Yes No", RTCAN, L""},
  };
  for (const Case& c : cases) {
    Type(c.lines);
    acedInitGet(0, c.list);
    // The question mark makes an empty result meaningful: for the RTNONE case the prompt itself
    // must have cleared the buffer.
    ACHAR result[64] = L"?";
    EXPECT_EQ(acedGetKword(L"\nChoose:", result), c.status) << Narrow(c.lines[0]);
    // After a cancel the buffer's content is not checked.
    if (c.status != RTCAN) {
      EXPECT_STREQ(result, c.keyword) << Narrow(c.lines[0]);
    }
  }
  EXPECT_NE(Console().find(L"Invalid option keyword."), std::wstring::npos);
  Type({L"yes"});
  acedInitGet(0, L"Yes No");
  // Room for two characters and the terminator, so "Yes" is cut to "Ye" and the status says so.
  ACHAR tiny[3];
  EXPECT_EQ(acedGetKword(L"Choose:", tiny, 3), RTINPUTTRUNCATED);
  EXPECT_STREQ(tiny, L"Ye");
}

// A window whose close sends the cancel character to the command line, as
// the results dialog does.
LRESULT CALLBACK CancellingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    acDocManager->sendStringToExecute(acDocManager->curDocument(), L"\x03", false, true, false);
    // Returning without DefWindowProcW keeps the window alive after WM_CLOSE; the test destroys it
    // itself.
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(InputTest, CancelCharacterSentFromAWindowEndsTheWaitingPrompt) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = CancellingProc;
  wc.lpszClassName = L"EdCancellingWindow";
  RegisterClassExW(&wc);
  HWND dialog = CreateWindowExW(0, L"EdCancellingWindow", L"results", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, m_Main,
                                nullptr, nullptr, nullptr);
  // A typed line that starts with a colon runs the verb of that name instead of answering the
  // prompt. The close is posted, not sent, so it is handled when the prompt runs the message queue
  // and not inside the verb.
  w32sim::RegisterVerb(L"closebox", [dialog](const std::wstring&) {
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    return std::wstring();
  }, L"");
  // The point after the verb is there to be left over: a prompt that missed the cancel would take
  // it and return RTNORM.
  Type({L":closebox", L"7,7"});
  ads_point p;
  EXPECT_EQ(acedGetPoint(nullptr, L"\nPick internal point:", p), RTCAN);
  EXPECT_EQ(LinesLeft(), 1u);  // the point was not used
  std::wstring out = Console();
  EXPECT_NE(out.find(L"*Cancel*"), std::wstring::npos);
  // The prompt is shown again after the action, before the cancel.
  EXPECT_EQ(out.find(L"Pick internal point:"), out.rfind(L"Pick internal point:"));
  // The verb holds the dialog's handle, so it goes before the window does.
  w32sim::UnregisterVerb(L"closebox");
  DestroyWindow(dialog);
}

// At a terminal the prompt waits for typing with the windows running: a
// window's timer runs while nothing is typed, and when the window sends the
// cancel character meanwhile the prompt ends without a line.
int g_TimerTicks = 0;
// Stops its own timer on the third tick, before sending the cancel, so the test can expect a count
// of exactly 3.
void CALLBACK CancelOnThirdTick(HWND window, UINT, UINT_PTR id, DWORD) {
  if (++g_TimerTicks == 3) {
    KillTimer(window, id);
    acDocManager->sendStringToExecute(acDocManager->curDocument(), L"\x03", false, true, false);
  }
}

TEST_F(InputTest, AtATerminalTheWindowsRunWhileNothingIsTyped) {
  std::atomic<bool> typed{false};
  w32sim::InputOptions terminal;
  // The source below would always give 5,5 at once; this check alone holds the line back. While it
  // answers false, the first prompt can end through the cancel character and in no other way.
  terminal.ready = [&typed] { return typed.load(); };
  w32sim::SetInputSource([](std::wstring& line) {
    line = L"5,5";
    return true;
  }, terminal);
  g_TimerTicks = 0;
  // A timer on the main window, ticking about every 10 ms while the prompt waits.
  SetTimer(m_Main, 7, 10, &CancelOnThirdTick);
  ads_point p;
  EXPECT_EQ(acedGetPoint(nullptr, L"\nPick internal point:", p), RTCAN);
  EXPECT_EQ(g_TimerTicks, 3);

  // Typing comes when the person has typed a line; the timer runs until then.
  g_TimerTicks = 0;
  // Stops itself after four ticks. These need about 40 ms, well inside the 150 ms before the line
  // counts as typed, so the count is 4 when the prompt returns.
  SetTimer(m_Main, 8, 10, [](HWND window, UINT, UINT_PTR id, DWORD) {
    if (++g_TimerTicks == 4) KillTimer(window, id);
  });
  // Another thread plays the person while this one waits in the prompt, which is why the flag is
  // atomic.
  std::thread person([&typed] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    typed = true;
  });
  EXPECT_EQ(acedGetPoint(nullptr, L"\nPick internal point:", p), RTNORM);
  // The thread refers to the local flag and must end before the flag goes out of scope.
  person.join();
  EXPECT_EQ(p[X], 5.0);
  EXPECT_EQ(g_TimerTicks, 4);
  // The ready check also refers to the local flag, so the source is removed before the test
  // returns.
  w32sim::SetInputSource(nullptr);
}

// A module's message filter sees what the waiting prompt takes from the
// queue before it is dispatched, and keeps what it takes.
std::vector<UINT> g_Filtered;
bool TakeKeyDowns(MSG* msg) {
  g_Filtered.push_back(msg->message);
  return msg->message == WM_KEYDOWN;
}
std::vector<UINT> g_Dispatched;
// Records three kinds of message and no others, so ordinary window traffic cannot upset the exact
// comparisons below.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_USER) g_Dispatched.push_back(message);
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(InputTest, ModuleMessageFiltersRunInThePromptsLoop) {
  EXPECT_TRUE(acedRegisterFilterWinMsg(&TakeKeyDowns));
  // The same filter cannot be registered twice; the second call reports false and the first
  // registration stands.
  EXPECT_FALSE(acedRegisterFilterWinMsg(&TakeKeyDowns));
  // Swaps the procedure of the document window, which has the focus and so receives the keys. It
  // is put back at the end of the test.
  SetWindowLongPtrW(m_Document, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc));
  SetFocus(m_Document);
  g_Filtered.clear();
  g_Dispatched.clear();
  w32sim::RegisterVerb(L"press", [](const std::wstring&) {
    w32sim::KeyEvent('A', true);
    w32sim::KeyEvent('A', false);
    return std::wstring();
  }, L"");
  // Posted before the prompt starts, so it is dispatched ahead of the keys that the verb produces
  // later.
  PostMessageW(m_Document, WM_USER, 0, 0);
  Type({L":press", L"1,1"});
  ads_point p;
  EXPECT_EQ(acedGetPoint(nullptr, L"\nPick internal point:", p), RTNORM);
  // The filter may also see other messages, so the test asks whether these two are among them and
  // does not compare the whole list.
  EXPECT_NE(std::find(g_Filtered.begin(), g_Filtered.end(), static_cast<UINT>(WM_KEYDOWN)), g_Filtered.end());
  EXPECT_NE(std::find(g_Filtered.begin(), g_Filtered.end(), static_cast<UINT>(WM_USER)), g_Filtered.end());
  // The key-down is missing because the filter kept it; WM_USER and the key-up passed through the
  // filter and reached the window.
  EXPECT_EQ(g_Dispatched, (std::vector<UINT>{WM_USER, WM_KEYUP}));

  // Removal works once; the second call finds nothing to remove.
  EXPECT_TRUE(acedRemoveFilterWinMsg(&TakeKeyDowns));
  EXPECT_FALSE(acedRemoveFilterWinMsg(&TakeKeyDowns));
  g_Dispatched.clear();
  Type({L":press", L"1,1"});
  EXPECT_EQ(acedGetPoint(nullptr, L"\nPick internal point:", p), RTNORM);
  // With the filter gone, the same key press now delivers its key-down too.
  EXPECT_EQ(g_Dispatched, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
  w32sim::UnregisterVerb(L"press");
  SetWindowLongPtrW(m_Document, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
}

TEST_F(InputTest, TypingSentToTheCommandLineAnswersPrompts) {
  Type({L"9,9"});
  // A newline or a space ends an entry, so this makes two complete answers, 1,2 and 3,4, and an
  // unfinished "x". Sent typing is used before the scripted 9,9.
  EXPECT_EQ(acDocManager->sendStringToExecute(curDoc(), L"1,2\n3,4 x"), Acad::eOk);
  ads_point p;
  ASSERT_EQ(acedGetPoint(nullptr, L"A:", p), RTNORM);
  EXPECT_EQ(p[X], 1.0);
  ASSERT_EQ(acedGetPoint(nullptr, L"B:", p), RTNORM);
  EXPECT_EQ(p[Y], 4.0);
  // "x" waits for its end; the ETX drops it and cancels.
  acDocManager->sendStringToExecute(curDoc(), L"\x03");
  EXPECT_EQ(acedGetPoint(nullptr, L"C:", p), RTCAN);
  ASSERT_EQ(acedGetPoint(nullptr, L"D:", p), RTNORM);
  // The scripted line is still there for the fourth prompt: neither the sent typing nor the cancel
  // used it up.
  EXPECT_EQ(p[X], 9.0);
  EXPECT_EQ(acDocManager->sendStringToExecute(curDoc(), nullptr), Acad::eInvalidInput);
}

TEST_F(InputTest, EscapeAndEnterOnTheEditorsWindows) {
  // Hands the key names to the simulated keyboard without naming a window.
  w32sim::RegisterVerb(L"press", [](const std::wstring& keys) { return w32sim::PressKeys(nullptr, keys); }, L"");
  Type({L":press escape", L":press enter", L"1,1"});
  ads_point p;
  // Escape cancels the first prompt and Enter answers the second with an empty line, so 1,1 stays
  // unread.
  EXPECT_EQ(acedGetPoint(nullptr, L"A:", p), RTCAN);
  EXPECT_EQ(acedGetPoint(nullptr, L"B:", p), RTNONE);
  EXPECT_EQ(LinesLeft(), 1u);
  // Keys go to the focus window: with the focus elsewhere they do not reach
  // the command line.
  HWND other = CreateWindowExW(0, L"EdTestWindow", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
  SetFocus(other);
  // Replaces the script, dropping the leftover 1,1. The escape now goes to the other window, so
  // the prompt carries on and takes 2,2.
  Type({L":press escape", L"2,2"});
  EXPECT_EQ(acedGetPoint(nullptr, L"C:", p), RTNORM);
  DestroyWindow(other);
  w32sim::UnregisterVerb(L"press");
}

TEST_F(InputTest, SystemVariables) {
  // The type a variable must report when read. The lower-case "viewdir" shows that names are
  // matched without regard to case.
  struct Case {
    const wchar_t* name;
    short type;
  } readable[] = {
      {L"SNAPMODE", RTSHORT}, {L"OSMODE", RTSHORT},   {L"FILLMODE", RTSHORT},    {L"CVPORT", RTSHORT},
      {L"VIEWMODE", RTSHORT}, {L"VIEWSIZE", RTREAL},  {L"TEXTSIZE", RTREAL},     {L"BACKZ", RTREAL},
      {L"FRONTZ", RTREAL},    {L"LENSLENGTH", RTREAL}, {L"VIEWTWIST", RTREAL},   {L"SCREENSIZE", RTPOINT},
      {L"VIEWCTR", RT3DPOINT}, {L"TARGET", RT3DPOINT}, {L"viewdir", RT3DPOINT},
  };
  for (const Case& c : readable) {
    resbuf rb{};
    EXPECT_EQ(acedGetVar(c.name, &rb), RTNORM) << Narrow(c.name);
    EXPECT_EQ(rb.restype, c.type) << Narrow(c.name);
    // Just the short variables are written back, with the value just read, so the loop leaves the
    // settings as they were.
    if (rb.restype != RTSHORT) continue;
    // Read-only view variables refuse a new value; the others take their own.
    int expected = std::wstring(c.name) == L"VIEWMODE" ? RTERROR : RTNORM;
    EXPECT_EQ(acedSetVar(c.name, &rb), expected) << Narrow(c.name);
  }
  resbuf rb{};
  EXPECT_EQ(acedGetVar(L"SCREENSIZE", &rb), RTNORM);
  EXPECT_EQ(rb.resval.rpoint[X], 800.0);  // the document window
  EXPECT_EQ(rb.resval.rpoint[Y], 500.0);
  EXPECT_EQ(acedGetVar(L"VIEWSIZE", &rb), RTNORM);
  // The view height given by the fixture.
  EXPECT_EQ(rb.resval.rreal, 50.0);
  EXPECT_EQ(acedGetVar(L"NOSUCHVAR", &rb), RTERROR);
  EXPECT_EQ(acedGetVar(nullptr, &rb), RTERROR);

  // Returns the status of the set, so a refusal can be checked; getShort returns the value instead
  // and gives 0 if the read fails.
  auto setShort = [](const wchar_t* name, short value) {
    resbuf v{nullptr, RTSHORT, {}};
    v.resval.rint = value;
    return acedSetVar(name, &v);
  };
  auto getShort = [](const wchar_t* name) {
    resbuf v{};
    acedGetVar(name, &v);
    return v.resval.rint;
  };
  EXPECT_EQ(setShort(L"SNAPMODE", 1), RTNORM);
  EXPECT_EQ(getShort(L"SNAPMODE"), 1);
  EXPECT_EQ(setShort(L"SNAPMODE", 2), RTERROR);
  // The refused value did not replace the old one.
  EXPECT_EQ(getShort(L"SNAPMODE"), 1);
  EXPECT_EQ(setShort(L"OSMODE", 0), RTNORM);
  EXPECT_EQ(setShort(L"OSMODE", -1), RTERROR);
  EXPECT_EQ(setShort(L"FILLMODE", 0), RTNORM);
  EXPECT_FALSE(Db()->fillmode());  // the drawing's fill mode
  // The loop above could set CVPORT to its own value, but another viewport number is refused.
  EXPECT_EQ(setShort(L"CVPORT", 3), RTERROR);
  EXPECT_EQ(setShort(L"VIEWSIZE", 3), RTERROR);
  resbuf text{nullptr, RTREAL, {}};
  text.resval.rreal = 2.5;
  EXPECT_EQ(acedSetVar(L"TEXTSIZE", &text), RTNORM);
  EXPECT_EQ(Db()->textsize(), 2.5);
  // A number that is not finite is refused even though its type is right.
  text.resval.rreal = NAN;
  EXPECT_EQ(acedSetVar(L"TEXTSIZE", &text), RTERROR);
  // The type must fit the variable: a string is not accepted for a short.
  resbuf wrongType{nullptr, RTSTR, {}};
  EXPECT_EQ(acedSetVar(L"SNAPMODE", &wrongType), RTERROR);

  std::wstring shown;
  EXPECT_TRUE(arxsim::SystemVariableText(L"viewsize", shown));
  // The name is shown in capitals however it was asked for, and a whole number has no decimals.
  EXPECT_EQ(shown, L"VIEWSIZE = 50");
  EXPECT_TRUE(arxsim::SystemVariableText(L"VIEWCTR", shown));
  EXPECT_EQ(shown, L"VIEWCTR = 0,0,0");
  EXPECT_FALSE(arxsim::SystemVariableText(L"FROB", shown));
}

// Builds the argument by which acedTrans names a coordinate system: 0 is world, 1 is user and 2 is
// display.
resbuf Cs(short code) {
  resbuf rb{nullptr, RTSHORT, {}};
  rb.resval.rint = code;
  return rb;
}

TEST_F(InputTest, TransformationsBetweenWorldUserAndDisplayGoRoundTrip) {
  // A user system away from the world origin and turned by 90 degrees: its x axis runs along world
  // y and its y axis along world -x.
  arxsim::SetUserCoordinateSystem(AcGePoint3d(10, -2, 1), AcGeVector3d(0, 1, 0), AcGeVector3d(-1, 0, 0));
  AcDbViewTableRecord view;
  view.setCenterPoint(AcGePoint2d(5, 6));
  view.setHeight(40);
  view.setTarget(AcGePoint3d(2, 3, 4));
  // A slanted direction, a twist and a target off the origin make the display system differ from
  // the others in both rotation and position.
  view.setViewDirection(AcGeVector3d(1, -1, 1));
  view.setViewTwist(0.3);
  ASSERT_EQ(acedSetCurrentView(&view, nullptr), Acad::eOk);

  const ads_point points[] = {{0, 0, 0}, {1, 2, 3}, {-7.5, 1e3, 0.25}};
  for (const auto& p : points) {
    // Goes through the nine pairs of systems, each as a point and as a displacement; pairs with
    // equal ends must give the input back.
    for (short from = 0; from < 3; ++from) {
      for (short to = 0; to < 3; ++to) {
        for (int disp = 0; disp < 2; ++disp) {
          resbuf f = Cs(from), t = Cs(to);
          ads_point there, back;
          ASSERT_EQ(acedTrans(p, &f, &t, disp, there), RTNORM);
          ASSERT_EQ(acedTrans(there, &t, &f, disp, back), RTNORM);
          for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-9) << from << "->" << to << " disp " << disp;
        }
      }
    }
  }
  // Known values: the user origin, an axis as a displacement, lengths kept.
  resbuf wcs = Cs(0), ucs = Cs(1), dcs = Cs(2);
  ads_point origin{0, 0, 0}, r;
  acedTrans(origin, &ucs, &wcs, 0, r);
  EXPECT_NEAR(r[X], 10, 1e-12);
  EXPECT_NEAR(r[Y], -2, 1e-12);
  EXPECT_NEAR(r[Z], 1, 1e-12);
  ads_point xAxis{1, 0, 0};
  // As a displacement the user x axis becomes (0, 1, 0). Taken as a point it would also get the
  // user origin added and come out at (10, -1, 1).
  acedTrans(xAxis, &ucs, &wcs, 1, r);
  EXPECT_NEAR(r[X], 0, 1e-12);
  EXPECT_NEAR(r[Y], 1, 1e-12);
  ads_point target{2, 3, 4};
  acedTrans(target, &wcs, &dcs, 0, r);  // the target is the display origin
  // Neither term can be negative, so a sum of zero means that all three coordinates are zero.
  EXPECT_NEAR(std::hypot(r[X], r[Y]) + std::fabs(r[Z]), 0.0, 1e-12);
  // (2, 3, 4) + (1, -1, 1) = (3, 2, 5). Its distance from the target is the length of the
  // direction, the square root of 3, which shows that lengths are not scaled.
  ads_point eye{3, 2, 5};  // target + direction: on the display z axis
  acedTrans(eye, &wcs, &dcs, 0, r);
  EXPECT_NEAR(r[X], 0, 1e-12);
  EXPECT_NEAR(r[Y], 0, 1e-12);
  EXPECT_NEAR(r[Z], std::sqrt(3.0), 1e-12);

  // An unsupported code, a value of the wrong type and a null pointer are each refused.
  resbuf bad = Cs(3), name{nullptr, RTSTR, {}};
  EXPECT_EQ(acedTrans(origin, &bad, &wcs, 0, r), RTERROR);
  EXPECT_EQ(acedTrans(origin, &name, &wcs, 0, r), RTERROR);
  EXPECT_EQ(acedTrans(origin, nullptr, &wcs, 0, r), RTERROR);
}

// The view read from its variables and set again, as the results dialog
// captures and restores it, is the same view.
TEST_F(InputTest, CapturedViewSetsTheSameViewAgain) {
  // Axes at 45 degrees and a shifted origin, so leaving out a conversion below would change the
  // view.
  arxsim::SetUserCoordinateSystem(AcGePoint3d(3, 1, 0), AcGeVector3d(1, 1, 0), AcGeVector3d(-1, 1, 0));
  arxsim::SetViewCenter(AcGePoint3d(12, -4, 0), 33);
  auto read = [](const wchar_t* name) {
    resbuf rb{};
    EXPECT_EQ(acedGetVar(name, &rb), RTNORM);
    return rb;
  };
  resbuf ucs = Cs(1), dcs = Cs(2), wcs = Cs(0);
  AcDbViewTableRecord view;
  resbuf ctr = read(L"VIEWCTR");
  ads_point center;
  // VIEWCTR is in user coordinates while the view record wants its centre in display coordinates.
  acedTrans(ctr.resval.rpoint, &ucs, &dcs, 0, center);
  view.setCenterPoint(AcGePoint2d(center[X], center[Y]));
  resbuf target = read(L"TARGET"), dir = read(L"VIEWDIR");
  ads_point t, d;
  acedTrans(target.resval.rpoint, &ucs, &wcs, 0, t);
  // The direction is converted as a displacement (the 1), the target as a point (the 0). Otherwise
  // the user origin (3, 1, 0) would be added to the direction and tilt the view.
  acedTrans(dir.resval.rpoint, &ucs, &wcs, 1, d);
  view.setTarget(AcGePoint3d(t[X], t[Y], t[Z]));
  view.setViewDirection(AcGeVector3d(d[X], d[Y], d[Z]));
  view.setHeight(read(L"VIEWSIZE").resval.rreal);
  // Much narrower than the window's shape calls for at this height, so the height of 33 decides
  // the size.
  view.setWidth(1.0);
  view.setViewTwist(read(L"VIEWTWIST").resval.rreal);

  int before = arxsim::ViewRefreshCount();
  ASSERT_EQ(acedSetCurrentView(&view, nullptr), Acad::eOk);
  // Setting the view refreshes it exactly once.
  EXPECT_EQ(arxsim::ViewRefreshCount(), before + 1);
  resbuf again = read(L"VIEWCTR");
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(again.resval.rpoint[i], ctr.resval.rpoint[i], 1e-9);
  EXPECT_DOUBLE_EQ(read(L"VIEWSIZE").resval.rreal, 33.0);
  // The view's width counts when it is the wider side of the window.
  view.setWidth(160.0);  // 800 x 500 pixels: 100 high
  ASSERT_EQ(acedSetCurrentView(&view, nullptr), Acad::eOk);
  EXPECT_DOUBLE_EQ(read(L"VIEWSIZE").resval.rreal, 100.0);
  EXPECT_EQ(acedSetCurrentView(nullptr, nullptr), Acad::eNullObjectPointer);
  // A height below zero is refused, while the null view above gets its own status.
  view.setHeight(-1);
  EXPECT_EQ(acedSetCurrentView(&view, nullptr), Acad::eInvalidInput);
}

}  // namespace
