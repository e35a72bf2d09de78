// Message queues across threads: cross-thread sends served by a modal loop,
// the deadlock of a main thread that joins instead of pumping, and sends in
// both directions at once; posted messages, timers and the manual clock in a
// modal loop; destroy order.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "WindowFixture.h"
#include "data/windows_test.h"

using namespace wintest;

namespace {

// Windows and worker threads exchange messages here, and the checks show who must pump for whom. A
// send from another thread waits until the window's own thread serves it, in a modal loop, in
// PeekMessageW or during a send of its own; StalledSends lists sends still waiting. Run structures
// and atomics carry results from procedures and threads back to the tests. Tests about time set
// the manual clock before they make timers. A window is destroyed from the thread that made it,
// since another thread is refused.
struct ProcessingRun {
  HWND label = nullptr;
  std::thread worker;
  std::atomic<int> sent{0};
};

// Like a processing dialog: a worker sets a label's text many times (each a
// cross-thread send), then posts WM_CLOSE; the dialog ends on IDCANCEL.
INT_PTR CALLBACK ProcessingProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
  // The slot is null until WM_INITDIALOG fills it, so messages that come earlier must not use run.
  auto* run = reinterpret_cast<ProcessingRun*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (m == WM_INITDIALOG) {
    run = reinterpret_cast<ProcessingRun*>(lp);
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    run->label = GetDlgItem(dlg, IDC_LABEL);
    // Started after label is stored, because the worker reads it at once.
    run->worker = std::thread([run, dlg] {
      for (int i = 1; i <= 50; ++i) {
        SetWindowTextW(run->label, std::to_wstring(i).c_str());
        ++run->sent;
      }
      // Posted rather than sent: the dialog joins the worker while closing, and a worker still
      // waiting in a send of WM_CLOSE would never end.
      PostMessageW(dlg, WM_CLOSE, 0, 0);
    });
    return TRUE;
  }
  if (m == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
    // The worker posts the close after its last send, so a join caused by that close does not wait
    // for a send this thread would have to serve.
    run->worker.join();
    EndDialog(dlg, 333);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

TEST_F(WindowTest, WorkerSendsAreServedByTheModalLoop) {
  ProcessingRun run;
  INT_PTR result = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST), nullptr, ProcessingProc,
                                   reinterpret_cast<LPARAM>(&run));
  EXPECT_EQ(result, 333);
  EXPECT_EQ(run.sent.load(), 50);
  EXPECT_TRUE(w32sim::StalledSends(0).empty());
}

TEST_F(WindowTest, SendToAThreadThatJoinsInsteadOfPumpingDeadlocks) {
  std::atomic<bool> handled{false};
  HWND window = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_SETTEXT) handled = true;
    return Default(w, m, wp, lp);
  });
  ASSERT_NE(window, nullptr);
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread worker([&] {
    SetWindowTextW(window, L"from the worker");
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    done.notify_all();
  });
  // The watchdog: a join that does not pump would wait for ever.
  {
    std::unique_lock<std::mutex> lock(mutex);
    // The wait pumps nothing, so the worker stays in SetWindowTextW, finished stays false and the
    // predicate still fails after 400 ms.
    EXPECT_FALSE(done.wait_for(lock, std::chrono::milliseconds(400), [&] { return finished; }));
  }
  auto stalled = w32sim::StalledSends(200);
  ASSERT_EQ(stalled.size(), 1u);
  EXPECT_EQ(stalled[0].receiver, GetCurrentThreadId());
  EXPECT_EQ(stalled[0].window, window);
  EXPECT_EQ(stalled[0].message, static_cast<UINT>(WM_SETTEXT));
  // The procedure has not run on the worker's thread either: the text message waits for the thread
  // that owns the window.
  EXPECT_FALSE(handled);
  // Pumping once serves the send and frees the worker.
  w32sim::PumpMessages();
  worker.join();
  EXPECT_TRUE(handled);
  wchar_t text[64];
  GetWindowTextW(window, text, 64);
  EXPECT_STREQ(text, L"from the worker");
  DestroyWindow(window);
}

// A thread that waits for another may serve what that thread sends it
// without taking anything else off its queue.
TEST_F(WindowTest, PeekingForSentMessagesOnlyServesSendsAndLeavesThePostedOnes) {
  std::atomic<int> texts{0}, posted{0};
  HWND window = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_SETTEXT) ++texts;
    if (m == WM_APP) ++posted;
    return Default(w, m, wp, lp);
  });
  ASSERT_NE(window, nullptr);
  // Posted before the worker starts, so it is already in the queue during every peek of the loop
  // below.
  PostMessageW(window, WM_APP, 0, 0);
  std::thread worker([&] { SetWindowTextW(window, L"sent"); });
  MSG msg;
  while (texts == 0) {
    // A sent message goes straight to the window procedure inside this call and is never returned
    // in msg, so the result is false even when the send was served.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_EQ(posted.load(), 0);
  // The message is taken off the queue but not dispatched; finding it here shows that the earlier
  // peeks left it alone.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
  DestroyWindow(window);
}

TEST_F(WindowTest, ASenderServesSendsMadeToItWhileItWaits) {
  HWND mine = MakeWindow([](HWND w, UINT m, WPARAM wp, LPARAM lp) { return m == WM_APP ? 7 : Default(w, m, wp, lp); });
  std::atomic<HWND> theirs{nullptr};
  std::atomic<bool> stop{false};
  std::thread other([&] {
    theirs = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
      // Sends back to the main thread, which is waiting in its own send.
      if (m == WM_APP + 1) return SendMessageW(mine, WM_APP, 0, 0) * 10;
      return Default(w, m, wp, lp);
    });
    while (!stop) {
      MSG msg;
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    DestroyWindow(theirs);
  });
  while (!theirs) std::this_thread::yield();
  // The other thread's procedure sends WM_APP back; this thread serves it while it waits and
  // answers 7, and 7 * 10 gives 70. If a waiting sender served nothing, both threads would block.
  EXPECT_EQ(SendMessageW(theirs, WM_APP + 1, 0, 0), 70);
  stop = true;
  other.join();
  DestroyWindow(mine);
}

TEST_F(WindowTest, ASendToAThreadThatEndsReturnsZero) {
  std::atomic<HWND> theirs{nullptr};
  std::atomic<bool> go{false};
  std::thread other([&] {
    theirs = MakeWindow(nullptr);
    while (!go) std::this_thread::yield();
    // ends without pumping: its windows go with it
  });
  while (!theirs) std::this_thread::yield();
  // The send needs a thread of its own, because the main thread has to watch for it and then
  // release the receiver.
  std::thread sender([&] { EXPECT_EQ(SendMessageW(theirs, WM_APP, 0, 0), 0); });
  // The receiver ends only once the send is waiting for it.
  auto sendWaits = [&] {
    for (const w32sim::StalledSend& s : w32sim::StalledSends(0))
      if (s.window == theirs && s.message == WM_APP) return true;
    return false;
  };
  while (!sendWaits()) std::this_thread::yield();
  // Set any earlier, the window could be gone before the send began, and the zero would not come
  // from a send cut off by the thread's end.
  go = true;
  other.join();
  sender.join();
  EXPECT_FALSE(IsWindow(theirs));
}

namespace {

struct TimerRun {
  std::vector<std::string> events;
  uint64_t start = 0;
};
// A timer callback is handed no pointer of the caller's, so it finds the run here. The test sets
// this before the dialog opens and clears it afterwards.
TimerRun* g_timerRun = nullptr;

void CALLBACK ThreadTimer(HWND, UINT, UINT_PTR id, DWORD) {
  g_timerRun->events.push_back("thread timer at " + std::to_string(w32sim::ClockNow() - g_timerRun->start));
  // A timer repeats until it is killed. Left alive, this one could fire after the dialog has
  // ended, when g_timerRun is null.
  KillTimer(nullptr, id);
}

INT_PTR CALLBACK TimerProc(HWND dlg, UINT m, WPARAM wp, LPARAM) {
  switch (m) {
    case WM_INITDIALOG:
      SetTimer(dlg, 7, 10000, nullptr);
      // With no window the id passed in is ignored and the system picks one, so the callback has
      // to use the id it receives.
      SetTimer(nullptr, 0, 25000, ThreadTimer);
      PostMessageW(dlg, WM_APP, 0, 0);
      return TRUE;
    case WM_APP:
      g_timerRun->events.push_back("posted at " + std::to_string(w32sim::ClockNow() - g_timerRun->start));
      return TRUE;
    case WM_TIMER:
      if (wp != 7) return FALSE;
      g_timerRun->events.push_back("timer at " + std::to_string(w32sim::ClockNow() - g_timerRun->start));
      // The fifth event is the dialog timer's third tick at 30000, after the posted message, two
      // ticks and the thread timer at 25000.
      if (g_timerRun->events.size() == 5) EndDialog(dlg, IDOK);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

TEST_F(WindowTest, AModalLoopUnderTheManualClockRunsPostedMessagesThenTimersInTime) {
  // The clock starts at 50000 rather than 0; the events are recorded as differences from start.
  w32sim::UseManualClock(50'000);
  TimerRun run;
  run.start = w32sim::ClockNow();
  g_timerRun = &run;
  auto realStart = std::chrono::steady_clock::now();
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST), nullptr, TimerProc, 0), IDOK);
  g_timerRun = nullptr;
  std::vector<std::string> expected = {"posted at 0", "timer at 10000", "timer at 20000", "thread timer at 25000",
                                       "timer at 30000"};
  EXPECT_EQ(run.events, expected);
  EXPECT_EQ(w32sim::ClockNow() - run.start, 30000u);
  // The loop moved the clock instead of sleeping through the 30 s (the bound
  // leaves room for a sanitizer build on a loaded machine).
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(10));
}

TEST_F(WindowTest, TheManualClockMovesOnlyWhenAdvancedOrSlept) {
  w32sim::UseManualClock(5000);
  EXPECT_EQ(GetTickCount(), 5000u);
  Sleep(40);
  EXPECT_EQ(GetTickCount(), 5040u);
  HWND window = MakeWindow(nullptr);
  // Made at 5040 with a period of 100, so it is due at 5140: not yet at 5139, but due one
  // millisecond later.
  SetTimer(window, 3, 100, nullptr);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_FALSE(PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE));
  w32sim::AdvanceClock(99);
  EXPECT_FALSE(PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE));
  w32sim::AdvanceClock(1);
  ASSERT_TRUE(PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(msg.time, 5140u);
  // The next one is due a period after this one was taken.
  EXPECT_FALSE(PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE));
  __time64_t a = _time64(nullptr);
  // 2000 ms is a whole number of seconds, so the time in seconds grows by exactly 2 whatever
  // fraction had already passed.
  w32sim::AdvanceClock(2000);
  EXPECT_EQ(_time64(nullptr), a + 2);
  DestroyWindow(window);
}

TEST_F(WindowTest, DestroyingAWindowDestroysOwnedWindowsFirstThenParentBeforeChildren) {
  std::vector<std::wstring> log;
  auto logger = [&log](const wchar_t* name) {
    // name is copied because the returned procedure outlives this call; log is held by reference
    // so that all windows write to one list.
    return [&log, name](HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_DESTROY) log.push_back(std::wstring(name) + L" destroy");
      if (m == WM_NCDESTROY) log.push_back(std::wstring(name) + L" ncdestroy");
      return Default(w, m, wp, lp);
    };
  };
  size_t before = w32sim::LiveWindowCount();
  HWND parent = MakeWindow(logger(L"parent"));
  HWND first = MakeWindow(logger(L"first"), WS_CHILD | WS_VISIBLE, parent, RECT{0, 0, 50, 50});
  HWND second = MakeWindow(logger(L"second"), WS_CHILD | WS_VISIBLE, parent, RECT{60, 0, 110, 50});
  HWND grandchild = MakeWindow(logger(L"grandchild"), WS_CHILD, first, RECT{0, 0, 10, 10});
  // A popup is owned by the window passed as its parent and is not its child, so it is missing
  // from the GW_CHILD chain.
  HWND owned = MakeWindow(logger(L"owned"), WS_POPUP, parent);
  EXPECT_EQ(GetParent(owned), parent);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), parent);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), first);  // children stand in the order they were made
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  ASSERT_TRUE(DestroyWindow(parent));
  // The owned window goes completely before the parent starts. WM_DESTROY then runs from the top
  // down, each child's subtree before the next sibling, and WM_NCDESTROY runs from the bottom up,
  // which puts the parent last.
  std::vector<std::wstring> expected = {L"owned destroy",      L"owned ncdestroy",      L"parent destroy",
                                        L"first destroy",      L"grandchild destroy",   L"second destroy",
                                        L"grandchild ncdestroy", L"first ncdestroy",    L"second ncdestroy",
                                        L"parent ncdestroy"};
  EXPECT_EQ(log, expected);
  for (HWND w : {parent, first, second, grandchild, owned}) EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(w32sim::LiveWindowCount(), before);
}

TEST_F(WindowTest, DestroyWindowFromAnotherThreadIsRefused) {
  HWND window = MakeWindow(nullptr);
  BOOL result = TRUE;
  DWORD error = 0;
  std::thread([&] {
    result = DestroyWindow(window);
    // The last error belongs to the thread that made the call, so it must be read before that
    // thread ends.
    error = GetLastError();
  }).join();
  EXPECT_FALSE(result);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(window));
  DestroyWindow(window);
}
