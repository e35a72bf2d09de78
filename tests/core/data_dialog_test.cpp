// The processing dialog: its statuses as the user sees them, the elapsed
// time, closing by itself, and Escape at any moment of a long run (also
// while a worker's warning box is open) without ever hanging.
#include <gtest/gtest.h>

#include <arx/db_doclock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "core/BlockReader.h"
#include "ui/DataDialog.h"
#include "core/MessageIds.h"
#include "core/RunContext.h"
#include "Capture.h"
#include "Scratch.h"
#include "run_fixture.h"

namespace {

TEST(ElapsedTimeTest, ProcessorTimeIsShownAsMinutesSecondsAndHundredths) {
  AppContext app;
  struct Case {
    int64_t nanoseconds;
    const wchar_t* text;
  } cases[] = {
      {0, L"Elapsed time: 00:00.00"},
      {1600000000, L"Elapsed time: 00:01.60"},
      {61250000000, L"Elapsed time: 01:01.25"},
      {290000000, L"Elapsed time: 00:00.29"},
      {3599990000000, L"Elapsed time: 59:59.99"},
      {3600000000000, L"Elapsed time: 00:00.00"},  // minutes wrap at an hour
  };
  for (const Case& c : cases) EXPECT_EQ(FormatElapsedTime(c.nanoseconds), c.text) << c.nanoseconds;
}

HWND Dialog() { return w32sim::FindUiWindow(L"206"); }

std::wstring StatusText() {
  wchar_t text[128] = {0};
  GetWindowTextW(GetDlgItem(Dialog(), IDC_DATA_STATUS), text, 128);
  return text;
}

class DataDialogTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // The host's main window, on this thread as in the host: the warning
    // boxes of the worker threads are its owned windows.
    mainWindow = CreateWindowExW(0, L"Static", L"Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
    w32sim::NameWindow(L"main", mainWindow);
    // ":status N": waits (as a line the dialog keeps back) until the status
    // shows message N, then runs the test's action for it.
    w32sim::RegisterVerb(
        L"status",
        [this](const std::wstring& id) {
          if (onStatus) onStatus(std::stoi(id));
          return std::wstring();
        },
        L"acts when the processing dialog shows a status",
        [](const std::wstring& id) { return Dialog() && StatusText() == GetText(std::stoi(id)); });
    // ":hold MS": the thread that reads the line waits (a box stays open).
    w32sim::RegisterVerb(
        L"hold",
        [](const std::wstring& ms) {
          std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(ms)));
          return std::wstring();
        },
        L"waits");
  }
  void TearDown() override {
    w32sim::NameWindow(L"main", nullptr);
    DestroyWindow(mainWindow);
    w32sim::UnregisterVerb(L"status");
    w32sim::UnregisterVerb(L"hold");
    RunTest::TearDown();
  }

  // `count` references of a block of four lines with a nested block.
  std::vector<AcDbObjectId> MakeBlocks(int count) {
    const AcDbObjectId bolt = AddBlock(L"Bolt");
    Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 0.1), bolt);
    const AcDbObjectId plate = AddBlock(L"Plate");
    const AcGePoint3d c[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i) Add(new AcDbLine(c[i], c[(i + 1) % 4]), plate);
    Add(new AcDbBlockReference(AcGePoint3d(0.5, 0.5, 0), bolt), plate);
    std::vector<AcDbObjectId> ids;
    for (int i = 0; i < count; ++i) ids.push_back(Add(new AcDbBlockReference(AcGePoint3d(2.0 * i, 0, 0), plate)));
    return ids;
  }

  std::function<void(int)> onStatus;
  HWND mainWindow = nullptr;
};

TEST_F(DataDialogTest, TheStatusesFollowTheWorkAndTheDialogClosesByItself) {
  std::vector<AcDbObjectId> ids = MakeBlocks(1);
  ids.push_back(Add(new AcDbLine(AcGePoint3d(0, 5, 0), AcGePoint3d(5, 5, 0))));
  arxsim::SetPickFirst(ids);
  CDivData run;
  // The block road waits for the document while the test holds it, so the
  // first status stays until the test has looked at it.
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, release = false;
  std::thread holder([&] {
    AcAxDocLock lock;
    std::unique_lock<std::mutex> guard(mutex);
    held = true;
    changed.notify_all();
    changed.wait(guard, [&] { return release; });
  });
  {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait(guard, [&] { return held; });
  }
  const std::string folder = testsupport::ScratchDir();
  std::vector<w32sim::Picture> pictures;
  std::vector<std::wstring> shown;
  onStatus = [&](int id) {
    shown.push_back(StatusText());
    pictures.push_back(w32sim::PictureOfWindow(Dialog()));
    w32sim::SaveWindowPicture(Dialog(), w32sim::FromUtf8(folder + "/status" + std::to_string(id) + ".png"));
    if (id == kMsgDataPreparation) {
      std::lock_guard<std::mutex> guard(mutex);
      release = true;
      changed.notify_all();
    }
  };
  testsupport::ScriptedInput input({L":status 115", L":status 120"});
  CDataDialog dialog(kDataDialogProcessing);
  const INT_PTR result = dialog.DoModal(nullptr);
  holder.join();
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(input.Remaining(), 0u);
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"Data preparation in progress...", L"Processing in progress..."}));
  ASSERT_EQ(pictures.size(), 2u);
  // The two pictures differ only where the status is written.
  int differing = 0;
  for (size_t i = 0; i < pictures[0].pixels.size(); ++i) differing += pictures[0].pixels[i] != pictures[1].pixels[i];
  EXPECT_GT(differing, 0);
  EXPECT_FALSE(dialog.m_Running);
}

TEST_F(DataDialogTest, TextsAndPointsOnlyNeverShowTheSecondStatus) {
  arxsim::SetPickFirst({Add(new AcDbText(AcGePoint3d(0, 0, 0), L"Hall", AcDbObjectId::kNull, 1.0)),
                        Add(new AcDbPoint(AcGePoint3d(1, 1, 0)))});
  CDivData run;
  // Every status the label shows, read by a watcher while the dialog runs.
  std::set<std::wstring> seen;
  std::atomic<bool> stop{false}, watcherDone{false};
  std::thread watcher([&] {
    while (!stop) {
      if (HWND dialog = Dialog()) {
        wchar_t text[128] = {0};
        GetWindowTextW(GetDlgItem(dialog, IDC_DATA_STATUS), text, 128);
        if (text[0]) seen.insert(text);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    watcherDone = true;
  });
  CDataDialog dialog(kDataDialogProcessing);
  const INT_PTR result = dialog.DoModal(nullptr);
  stop = true;
  // The watcher's GetWindowTextW is a message sent to this thread; it may be
  // waiting for this thread right now, so this thread serves sent messages
  // until the watcher has seen the stop.
  while (!watcherDone) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::yield();
  }
  watcher.join();
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(g_ProcessState.load(), 0);
  EXPECT_EQ(seen, (std::set<std::wstring>{L"Data preparation in progress..."}));
}

// Escape at random moments of a long run, ten times plainly and ten times
// while the reader shows a warning box (the temporary block is held open by
// someone else, so every reference gives one); a watchdog ends the process
// with the stalled sends if the dialog does not close in time.
TEST_F(DataDialogTest, EscapeAtAnyMomentClosesTheDialogWithinASecondOrTwo) {
  const std::vector<AcDbObjectId> ids = MakeBlocks(1500);
  std::mt19937 random(20261226);
  std::uniform_int_distribution<int> moment(0, 600);
  for (int round = 0; round < 20; ++round) {
    const bool withBoxes = round >= 10;
    arxsim::SetPickFirst(ids);
    w32sim::ClearShownBoxes();
    std::unique_ptr<CDivData> run(new CDivData);
    AcDbObjectPointer<AcDbBlockTableRecord> heldOpen;
    std::atomic<bool> answering{true};
    if (withBoxes) {
      ASSERT_EQ(heldOpen.open(g_TempBlockId, AcDb::kForWrite), Acad::eOk);
      // The boxes' answers come from a source of another thread than the
      // dialog's, so only the boxes read them: each stays open a while.
      std::thread([&answering] {
        auto next = std::make_shared<int>(0);
        w32sim::SetInputSource([next, &answering](std::wstring& line) {
          if (!answering) return false;
          line = (*next)++ % 2 == 0 ? L":hold 150" : L"OK";
          return true;
        });
      }).join();
    }
    const int delay = moment(random);
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::chrono::steady_clock::time_point pressed;
    std::thread user([&] {
      while (!Dialog()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      {
        std::lock_guard<std::mutex> guard(mutex);
        pressed = std::chrono::steady_clock::now();
      }
      w32sim::PressKeys(Dialog(), L"escape");
      std::unique_lock<std::mutex> guard(mutex);
      if (!ended.wait_for(guard, std::chrono::seconds(5), [&] { return done; })) {
        for (const auto& s : w32sim::StalledSends(1000))
          std::fprintf(stderr, "stalled send: thread %u to %u, message 0x%x\n", s.sender, s.receiver, s.message);
        std::fprintf(stderr, "round %d: the dialog did not close after Escape\n", round);
        std::abort();
      }
    });
    CDataDialog dialog(kDataDialogProcessing);
    const INT_PTR result = dialog.DoModal(nullptr);
    const auto closed = std::chrono::steady_clock::now();
    {
      std::lock_guard<std::mutex> guard(mutex);
      done = true;
      ended.notify_all();
    }
    user.join();
    answering = false;
    heldOpen.close();
    if (withBoxes) w32sim::SetInputSource(nullptr);
    EXPECT_TRUE(result == kDataDialogCancelled || result == IDCANCEL) << round;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(closed - pressed).count();
    EXPECT_LT(waited, 2000) << "round " << round << " with Escape after " << delay << " ms";
    if (withBoxes) {
      EXPECT_FALSE(w32sim::ShownBoxes().empty()) << round;
    }
    EXPECT_TRUE(w32sim::StalledSends(0).empty()) << round;
    run.reset();
  }
}

TEST_F(DataDialogTest, TheSecondDialogOfARunOpensWhereTheFirstWasClosed) {
  arxsim::SetPickFirst({Add(new AcDbPoint(AcGePoint3d(1, 1, 0)))});
  RECT first = {0, 0, 0, 0}, second = {0, 0, 0, 0};
  RECT* into = &first;
  onStatus = [&](int) { GetWindowRect(Dialog(), into); };
  for (RECT* rect : {&first, &second}) {
    into = rect;
    if (rect == &second) {
      // The user moved the first one before it closed.
      g_pAppContext->m_DataDialogRect = RECT{300, 200, 300 + first.right - first.left, 200 + first.bottom - first.top};
    }
    CDivData run;
    testsupport::ScriptedInput input({L":status 115"});
    CDataDialog dialog(kDataDialogProcessing);
    dialog.DoModal(nullptr);
  }
  // The first is centred on the host's main window, the second at the place.
  RECT main;
  GetWindowRect(mainWindow, &main);
  EXPECT_NEAR((first.left + first.right) / 2, (main.left + main.right) / 2, 1);
  EXPECT_EQ(second.left, 300);
  EXPECT_EQ(second.top, 200);
  EXPECT_EQ(second.right - second.left, first.right - first.left);
}

}  // namespace
