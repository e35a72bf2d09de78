// Message queues: one per thread that uses windows. SendMessage within a
// thread calls the window procedure; across threads it queues the message on
// the receiving thread and blocks until that thread serves it, which it does
// only while it waits in GetMessage, PeekMessage, WaitMessage or a SendMessage
// of its own. Posted messages, input, WM_QUIT, WM_PAINT and WM_TIMER are
// retrieved in that order of priority.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cwctype>

#include "wm.h"

namespace w32sim {
namespace detail {

namespace {

// Zero means the id has not been fetched yet; Me() fills it on first use.
thread_local DWORD t_thread = 0;
// Timers due after this time are left for a later pump (PumpPending).
thread_local uint64_t t_timerHorizon = UINT64_MAX;

// Queues are keyed by this id, so every queue operation of the calling thread starts here.
DWORD Me() {
  if (!t_thread) t_thread = GetCurrentThreadId();
  return t_thread;
}

// Ties a queue to the life of its thread. QueueLocked sets the id when it creates the queue, and
// the destructor runs at thread exit. A thread that never had a queue keeps 0 and skips the
// cleanup.
struct QueueGuard {
  DWORD thread = 0;
  ~QueueGuard() {
    if (thread) ForgetThread(thread);
  }
};
thread_local QueueGuard t_guard;

// Both bounds at 0 mean no filter; otherwise both ends are inclusive, so first 0 with last 5 is a
// real range of 0 to 5.
bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

// A null filter accepts everything, and the value -1 accepts just messages without a window. Any
// other filter accepts that window and its descendants, so a thread message with a null window
// fails it.
bool WindowMatchesLocked(HWND filter, HWND window) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return window == nullptr;
  return window == filter || (window && IsDescendantLocked(V(filter), V(window)));
}

// Runs when input is removed from the queue, not when it is posted, so the table agrees with the
// messages the thread has already taken. Bit 0x80 means down and bit 0x01 is the toggle: from 0x00
// a press gives 0x81, the release 0x01, the next press 0x80. A repeated key-down finds 0x80 set
// and leaves the toggle alone.
void UpdateKeyState(BYTE* keys, const MSG& msg) {
  auto set = [&](int vk, bool down) {
    if (down) {
      if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;  // the toggle flips on each press
      keys[vk] |= 0x80;
    } else {
      keys[vk] &= static_cast<BYTE>(~0x80);
    }
  };
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      set(static_cast<int>(msg.wParam & 0xFF), true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      set(static_cast<int>(msg.wParam & 0xFF), false);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      set(VK_LBUTTON, true);
      break;
    case WM_LBUTTONUP:
      set(VK_LBUTTON, false);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      set(VK_RBUTTON, true);
      break;
    case WM_RBUTTONUP:
      set(VK_RBUTTON, false);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      set(VK_MBUTTON, true);
      break;
    case WM_MBUTTONUP:
      set(VK_MBUTTON, false);
      break;
    default:
      break;
  }
}

// UINT64_MAX stands for no timer, which WaitForWork reads as nothing scheduled.
uint64_t EarliestTimerLocked(const ThreadQueue* q) {
  uint64_t due = UINT64_MAX;
  for (const Timer& t : q->timers) due = std::min(due, t.due);
  return due;
}

// Takes the next message that matches the filter, in the platform's order of
// priority. WM_PAINT stays until the window is validated.
bool TakeMessageLocked(ThreadQueue* q, MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  Manager& m = WM();
  // Coming back for another message after one was handed out counts as activity, so the time spent
  // handling that message is not taken for idleness.
  if (q->handedOut) {
    q->lastActivityRealMs = RealNowMs();
    q->handedOut = false;
  }
  // Each list is scanned in arrival order, and the whole posted list comes before any input.
  // Messages that fail the filter are skipped and stay where they are.
  for (auto* list : {&q->posted, &q->input}) {
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (!InRange(it->message, first, last) || !WindowMatchesLocked(filter, it->hwnd)) continue;
      *out = *it;
      if (remove) {
        // This must come before the erase, which ends the life of the element. A look without
        // removal changes no key state.
        if (list == &q->input) UpdateKeyState(q->keys, *it);
        list->erase(it);
        q->lastActivityRealMs = RealNowMs();
        q->handedOut = true;
      }
      return true;
    }
  }
  // Quit is a flag rather than a queued entry, so it shows up once no posted or input message
  // matches. The message range applies to it, but the window filter does not.
  if (q->quit && InRange(WM_QUIT, first, last)) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, GetTickCount(), m.cursor};
    if (remove) q->quit = false;
    return true;
  }
  uint32_t painted = 0;
  // A filter of -1 asks for messages without a window, which WM_PAINT never is, so it becomes
  // UINT32_MAX and FindPaintLocked refuses it.
  if (InRange(WM_PAINT, first, last) &&
      FindPaintLocked(q->thread, filter == reinterpret_cast<HWND>(-1) ? UINT32_MAX : V(filter), &painted)) {
    *out = MSG{H(painted), WM_PAINT, 0, 0, GetTickCount(), m.cursor};
    return true;
  }
  if (InRange(WM_TIMER, first, last) && !q->timers.empty()) {
    uint64_t now = NowMs();
    Timer* best = nullptr;
    // The timer that has been due longest wins; on a tie the one set earlier stays, because the
    // comparison is strict. Timers beyond the horizon are passed over even when they are due.
    for (Timer& t : q->timers) {
      if (t.due > now || t.due > t_timerHorizon) continue;
      if (!WindowMatchesLocked(filter, t.window ? H(t.window) : nullptr)) continue;
      if (!best || t.due < best->due) best = &t;
    }
    if (best) {
      *out = MSG{best->window ? H(best->window) : nullptr, WM_TIMER, best->id,
                 reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now), m.cursor};
      // The next tick counts from now, so missed ticks collapse into one: a timer due at 1000 with
      // period 100 that is taken at 1350 falls due next at 1450.
      if (remove) best->due = now + best->period;
      return true;
    }
  }
  return false;
}

// Waits until this thread's queue may have work, a timer falls due, or
// `untilMs` (clock time) passes. Under the manual clock an idle wait moves the
// clock to the next timer instead of sleeping.
void WaitForWork(uint64_t untilMs, bool pollInput) {
  Lock lock(WM().mutex);
  ThreadQueue* q = QueueLocked(Me(), true);
  MSG probe;
  // The caller looked already but gave up the lock since. Looking again under the lock that the
  // wait releases keeps a message posted in between from being slept through.
  if (!q->sent.empty() || TakeMessageLocked(q, &probe, nullptr, 0, 0, false)) return;
  uint64_t next = std::min(EarliestTimerLocked(q), untilMs);
  if (ManualClockOn()) {
    // The lock is released before the clock moves. With no timer and no limit there is nowhere to
    // move it, so the thread sleeps in real time until it is woken or the short limit ends.
    if (next != UINT64_MAX) {
      lock.unlock();
      AdvanceClockTo(next);
      return;
    }
    q->wake.wait_for(lock, std::chrono::milliseconds(pollInput ? 50 : 200));
    return;
  }
  uint64_t now = NowMs();
  // With the next event at 1040 and the clock at 1000 this waits 40 ms; an event already past
  // gives 0 and no wait. With nothing scheduled it waits 200 ms, cut to 50 while input is polled.
  // Callers loop and look again, so waking early does no harm.
  uint64_t waitMs = next == UINT64_MAX ? 200 : (next > now ? next - now : 0);
  if (pollInput) waitMs = std::min<uint64_t>(waitMs, 50);
  if (waitMs) q->wake.wait_for(lock, std::chrono::milliseconds(waitMs));
}

}  // namespace

// The object is not destroyed at exit, so a thread guard that runs late can still reach it through
// ForgetThread.
Manager& WM() {
  static Manager* manager = new Manager;  // lives as long as the process
  return *manager;
}

// Values start at 0x10004 and rise by 4, so windows, device contexts and fonts draw from one
// sequence. The counter is atomic, and callers need no lock.
uint32_t NewHandleValue() {
  static std::atomic<uint32_t> next{0x10000};
  return next.fetch_add(4) + 4;
}

// Maps one character at a time under the current C locale, so the length stays the same.
std::wstring LowerText(const std::wstring& text) {
  std::wstring out = text;
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

std::wstring UpperText(const std::wstring& text) {
  std::wstring out = text;
  for (auto& c : out) c = static_cast<wchar_t>(std::towupper(c));
  return out;
}

// Gives string names and integer names one key space: the integer 32770 becomes "#32770", and
// "Button" and "BUTTON" both become "button". A null name gives the empty key.
std::wstring NameKey(LPCWSTR name) {
  if (!name) return std::wstring();
  if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
  return LowerText(name);
}

// The caller holds the manager lock. A thread can create a queue for itself alone, since the guard
// that removes it at thread exit is thread-local. The map owns the queue, so look the pointer up
// again after releasing the lock.
ThreadQueue* QueueLocked(DWORD thread, bool create) {
  Manager& m = WM();
  auto it = m.queues.find(thread);
  if (it != m.queues.end()) return it->second.get();
  if (!create || thread != Me()) return nullptr;
  auto q = std::make_shared<ThreadQueue>();
  q->thread = thread;
  q->lastActivityRealMs = RealNowMs();
  m.queues[thread] = q;
  t_guard.thread = thread;
  return q.get();
}

void NoteThreadActivity() {
  Lock lock(WM().mutex);
  // Passing false keeps a thread without a queue from getting one just to record activity.
  if (ThreadQueue* q = QueueLocked(Me(), false)) q->lastActivityRealMs = RealNowMs();
}

void NotifyQueueLocked(ThreadQueue* queue) {
  if (queue) queue->wake.notify_all();
}

void NotifyAllLocked() {
  for (auto& [id, q] : WM().queues) q->wake.notify_all();
}

// Reads the procedure under the lock and calls it after that lock is released, so other threads
// can go on working with windows while it runs. A window that is gone, or has no procedure, gives
// 0.
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(window);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(window, message, wParam, lParam) : 0;
}

namespace {

// Queues the record on the receiver and waits on the sender's own queue until ServeSentMessages
// marks it done. The record is also listed in pendingSends, where StalledSends finds it. Returns 0
// when the receiver has no live queue or ends before answering.
LRESULT SendAcross(DWORD target, const std::shared_ptr<SentMessage>& sm) {
  Manager& m = WM();
  Lock lock(m.mutex);
  ThreadQueue* receiver = QueueLocked(target, false);
  if (!receiver || !receiver->alive) return 0;
  // The sender needs a queue even if it has no windows, because the answer wakes it through that
  // queue.
  ThreadQueue* mine = QueueLocked(Me(), true);
  sm->sender = Me();
  sm->receiver = target;
  sm->sentAtRealMs = RealNowMs();
  receiver->sent.push_back(sm);
  m.pendingSends.push_back(sm);
  NotifyQueueLocked(receiver);
  while (!sm->done) {
    // A thread waiting for its own send still serves the sends made to it.
    if (!mine->sent.empty()) {
      lock.unlock();
      ServeSentMessages();
      lock.lock();
      // The served calls ran without the lock, so the queue is looked up again. The loop then
      // tests done first, as the answer may have arrived meanwhile.
      mine = QueueLocked(Me(), true);
      continue;
    }
    ThreadQueue* r = QueueLocked(target, false);
    // ForgetThread marks the sends still queued as done, but one already taken off the queue is
    // not among them. The missing queue ends the wait in that case.
    if (!r || !r->alive) break;
    mine->wake.wait(lock);
    mine = QueueLocked(Me(), true);
  }
  m.pendingSends.erase(std::remove(m.pendingSends.begin(), m.pendingSends.end(), sm), m.pendingSends.end());
  return sm->done ? sm->result : 0;
}

}  // namespace

// Runs the call directly when the window belongs to this thread; otherwise it travels as a
// SentMessage and this thread blocks until it has run. If the window does not exist, the call is
// not made and the result is 0.
LRESULT RunOnWindowThread(HWND window, const std::function<LRESULT()>& call) {
  DWORD target;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(window);
    if (!w) return 0;
    target = w->thread;
  }
  if (target == Me()) return call();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = window;
  sm->call = call;
  return SendAcross(target, sm);
}

void ServeSentMessages() {
  Manager& m = WM();
  Lock lock(m.mutex);
  ThreadQueue* q = QueueLocked(Me(), false);
  while (q && !q->sent.empty()) {
    // This reference keeps the record alive once it has left the queue and the lock is released.
    std::shared_ptr<SentMessage> sm = q->sent.front();
    q->sent.pop_front();
    // InSendMessage reads this depth. It is a count and not a flag because a served call can
    // itself send, and serve further messages while it waits.
    ++q->sendDepth;
    q->lastActivityRealMs = RealNowMs();
    lock.unlock();
    LRESULT result = sm->call ? sm->call() : CallProc(sm->hwnd, sm->message, sm->wParam, sm->lParam);
    lock.lock();
    // The call ran without the lock, so the queue is looked up afresh before it is touched.
    q = QueueLocked(Me(), false);
    if (q) {
      --q->sendDepth;
      q->lastActivityRealMs = RealNowMs();
    }
    // Result and done change under the lock that the sender holds when it tests done, so it cannot
    // see one without the other. A sender whose queue is gone gives null, which NotifyQueueLocked
    // ignores.
    sm->result = result;
    sm->done = true;
    NotifyQueueLocked(QueueLocked(sm->sender, false));
  }
}

void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Manager& m = WM();
  Lock lock(m.mutex);
  Window* w = FindWindowLocked(window);
  if (!w) return;
  ThreadQueue* q = QueueLocked(w->thread, false);
  if (!q) return;
  // Just the newest entry can take the merge, so move, move, button down, move leaves three
  // entries and the click keeps its place. The merged entry keeps the time of its first move.
  if (message == WM_MOUSEMOVE && !q->input.empty() && q->input.back().message == WM_MOUSEMOVE &&
      q->input.back().hwnd == window) {
    q->input.back().lParam = lParam;  // consecutive moves are merged, as the platform does
    q->input.back().wParam = wParam;
    q->input.back().pt = m.cursor;
  } else {
    q->input.push_back(MSG{window, message, wParam, lParam, GetTickCount(), m.cursor});
  }
  NotifyQueueLocked(q);
}

namespace {
// Null means no filter. It is atomic so that it can be replaced while another thread pumps.
std::atomic<HostLoopFilter> g_hostLoopFilter{nullptr};
}  // namespace

int PumpPending() {
  uint64_t saved = t_timerHorizon;
  // Fixes the set of timers at the start so that the loop can end. Starting at 1000, a timer due
  // at 990 with period 10 fires and is set to 1010 or later; it then waits for a later pump, even
  // if its handler takes longer than the period.
  t_timerHorizon = NowMs();
  int count = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Taking WM_QUIT cleared the flag. Setting it again lets the enclosing message loop see the
      // quit too, with the same exit code.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    ++count;
    HostLoopFilter filter = g_hostLoopFilter.load();
    // A filter that returns true has dealt with the message, which is then neither translated nor
    // dispatched but still counts.
    if (filter && filter(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Puts back the horizon of the outer pump when this one ran inside a dispatch.
  t_timerHorizon = saved;
  return count;
}

// Called by the thread's guard at exit. Senders still waiting in the queue are answered with 0,
// the thread's windows are unlinked and dropped, and the queue goes last.
void ForgetThread(DWORD thread) {
  Manager& m = WM();
  Lock lock(m.mutex);
  auto it = m.queues.find(thread);
  if (it == m.queues.end()) return;
  // Holds the queue past its removal from the map, until this function returns.
  std::shared_ptr<ThreadQueue> q = it->second;
  q->alive = false;
  for (auto& sm : q->sent) {
    sm->done = true;
    sm->result = 0;
  }
  q->sent.clear();
  // The windows of an ending thread go with it, without messages.
  std::vector<uint32_t> gone;
  for (auto& [handle, w] : m.windows)
    if (w->thread == thread) gone.push_back(handle);
  // Links are cut in one pass and the windows erased in the next, so a parent that is also going
  // can still be found here.
  for (uint32_t handle : gone) {
    Window* w = FindWindowLocked(handle);
    if (!w) continue;
    if (Window* p = FindWindowLocked(w->parent)) p->children.erase(std::remove(p->children.begin(), p->children.end(), handle), p->children.end());
    m.topLevel.erase(std::remove(m.topLevel.begin(), m.topLevel.end(), handle), m.topLevel.end());
    if (m.foreground == handle) m.foreground = 0;
  }
  for (uint32_t handle : gone) m.windows.erase(handle);
  m.queues.erase(it);
  // A sender blocked on this thread sleeps on its own queue. Waking every queue makes it test
  // again and find its send done or the receiver gone.
  NotifyAllLocked();
}

}  // namespace detail

// --- Hooks for tests and the host ------------------------------------------------

void SetHostLoopFilter(HostLoopFilter filter) { detail::g_hostLoopFilter.store(filter); }

// Returns the number of messages retrieved, without WM_QUIT; sent messages are served but not
// counted.
int PumpMessages() {
  detail::ServeSentMessages();
  return detail::PumpPending();
}

// The limit is in clock time, and even 0 ms pumps once. Under the manual clock, 100 ms from 1000
// with a timer due at 1040 steps to 1040, pumps, and then steps on towards 1100. Pumping comes
// before the deadline test, so timers due exactly at the deadline still run.
void RunMessagesFor(DWORD ms) {
  uint64_t deadline = detail::NowMs() + ms;
  for (;;) {
    detail::ServeSentMessages();
    detail::PumpPending();
    uint64_t now = detail::NowMs();
    if (now >= deadline) break;
    detail::WaitForWork(deadline, false);
  }
}

// Ages are in real time, so a manual clock that stands still does not hide a blocked send. An age
// equal to the limit is listed. A send that carries a call has no message number and reports 0.
std::vector<StalledSend> StalledSends(DWORD olderThanMs) {
  using namespace detail;
  Lock lock(WM().mutex);
  std::vector<StalledSend> out;
  uint64_t now = RealNowMs();
  for (auto& sm : WM().pendingSends) {
    if (sm->done || now - sm->sentAtRealMs < olderThanMs) continue;
    out.push_back(StalledSend{sm->sender, sm->receiver, sm->hwnd, sm->call ? 0u : sm->message,
                              static_cast<DWORD>(now - sm->sentAtRealMs)});
  }
  return out;
}

}  // namespace w32sim

using namespace w32sim::detail;

extern "C" {

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD target = 0;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    target = w->thread;
  }
  // On its own thread the procedure runs at once, ahead of whatever is queued.
  if (target == Me()) return CallProc(window, message, wParam, lParam);
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = window;
  sm->message = message;
  sm->wParam = wParam;
  sm->lParam = lParam;
  return SendAcross(target, sm);
}

BOOL WINAPI InSendMessage() {
  Lock lock(WM().mutex);
  ThreadQueue* q = QueueLocked(Me(), false);
  return q && q->sendDepth > 0;
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a window this becomes a thread message to the caller itself, which DispatchMessageW
  // hands to no procedure.
  if (!window) return PostThreadMessageW(Me(), message, wParam, lParam);
  Manager& m = WM();
  Lock lock(m.mutex);
  Window* w = FindWindowLocked(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ThreadQueue* q = QueueLocked(w->thread, false);
  if (!q) return FALSE;
  q->posted.push_back(MSG{window, message, wParam, lParam, GetTickCount(), m.cursor});
  NotifyQueueLocked(q);
  return TRUE;
}

BOOL WINAPI PostThreadMessageW(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
  Manager& m = WM();
  Lock lock(m.mutex);
  // The calling thread gets a queue on demand; another thread must already have one, or the post
  // fails.
  ThreadQueue* q = QueueLocked(thread, thread == Me());
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  q->posted.push_back(MSG{nullptr, message, wParam, lParam, GetTickCount(), m.cursor});
  NotifyQueueLocked(q);
  return TRUE;
}

// Sets a flag, so two calls before retrieval yield one WM_QUIT with the later exit code.
void WINAPI PostQuitMessage(int exitCode) {
  Lock lock(WM().mutex);
  ThreadQueue* q = QueueLocked(Me(), true);
  q->quit = true;
  q->quitCode = exitCode;
  NotifyQueueLocked(q);
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  // Sends are served first, even when the filter then matches nothing.
  ServeSentMessages();
  const UINT kinds = remove & 0xFFFF0000u;
  // The high word selects kinds of messages. If it names sent messages alone, the work was done
  // just above and there is nothing to return.
  if (kinds != 0 && (kinds & ~static_cast<UINT>(PM_QS_SENDMESSAGE)) == 0) return FALSE;
  Lock lock(WM().mutex);
  ThreadQueue* q = QueueLocked(Me(), true);
  if (!TakeMessageLocked(q, msg, window, first, last, (remove & PM_REMOVE) != 0)) return FALSE;
  // GetMessagePos and GetMessageTime answer from this copy, so a look without removal does not
  // change them.
  if (remove & PM_REMOVE) q->last = *msg;
  return TRUE;
}

namespace {
// A blocking loop is a message loop of its own (a modal dialog, a drag, a
// scroll bar held by the mouse), also when it runs inside a pump's dispatch:
// its timers fall due as the clock moves.
struct OwnTimerHorizon {
  // The initializer runs before the constructor body, so this holds the outer horizon and not the
  // new one.
  uint64_t saved = t_timerHorizon;
  OwnTimerHorizon() { t_timerHorizon = UINT64_MAX; }
  ~OwnTimerHorizon() { t_timerHorizon = saved; }
};
}  // namespace

BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last) {
  if (!msg) return FALSE;
  OwnTimerHorizon horizon;
  for (;;) {
    ServeSentMessages();
    {
      Lock lock(WM().mutex);
      ThreadQueue* q = QueueLocked(Me(), true);
      // A send that arrived after the serving above goes first; the loop returns to serve it
      // without the lock.
      if (!q->sent.empty()) continue;
      if (TakeMessageLocked(q, msg, window, first, last, true)) {
        q->last = *msg;
        return msg->message != WM_QUIT;
      }
    }
    bool input = IsInputThread() && InputActive();
    // Input taken here may have queued a message, so the queue is looked at again before sleeping.
    if (input && TakeIdleInput()) continue;
    WaitForWork(UINT64_MAX, input);
  }
}

BOOL WINAPI WaitMessage() {
  OwnTimerHorizon horizon;
  for (;;) {
    ServeSentMessages();
    {
      Lock lock(WM().mutex);
      ThreadQueue* q = QueueLocked(Me(), true);
      MSG probe;
      // The probe has no filter and removes nothing, so the message is still there for the
      // caller's next retrieval.
      if (TakeMessageLocked(q, &probe, nullptr, 0, 0, false)) return TRUE;
    }
    bool input = IsInputThread() && InputActive();
    if (input && TakeIdleInput()) continue;
    WaitForWork(UINT64_MAX, input);
  }
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  int vk = static_cast<int>(msg->wParam & 0xFF);
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool control = GetKeyState(VK_CONTROL) < 0;
  wchar_t c = 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Control gives the control codes, so Ctrl+C is 67 - 65 + 1 = 3. Otherwise the key code is
    // already the capital letter, and without shift 'A' becomes 'a'.
    c = control ? static_cast<wchar_t>(vk - 'A' + 1) : static_cast<wchar_t>(shift ? vk : vk - 'A' + 'a');
  } else if (vk >= '0' && vk <= '9' && !control) {
    c = static_cast<wchar_t>(vk);
  } else if (vk == VK_SPACE) {
    c = L' ';
  } else if (vk == VK_RETURN) {
    c = L'\r';
  } else if (vk == VK_BACK) {
    c = 8;
  } else if (vk == VK_TAB) {
    c = L'\t';
  } else if (vk == VK_ESCAPE) {
    c = 27;
  }
  if (!c) return FALSE;
  Manager& m = WM();
  Lock lock(m.mutex);
  ThreadQueue* q = QueueLocked(Me(), true);
  UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // Goes to the front, ahead of input that was queued after the key: with two key-downs waiting,
  // the first one's character arrives before the second key-down.
  q->input.push_front(MSG{msg->hwnd, message, static_cast<WPARAM>(c), msg->lParam, msg->time, msg->pt});
  return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A timer's procedure travels in lParam, as TakeMessageLocked put it there, and is called in
  // place of the window procedure.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  if (msg->message == WM_PAINT) {
    {
      Lock lock(WM().mutex);
      // BeginPaint sets this again, so its state after the call tells whether the procedure began
      // to paint.
      if (Window* w = FindWindowLocked(msg->hwnd)) w->inPaint = false;
    }
    LRESULT r = CallProc(msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
    // A procedure that answered WM_PAINT without painting would be asked
    // again at once; the window is validated instead.
    Lock lock(WM().mutex);
    // The window is looked up again because the procedure may have destroyed it. An update still
    // pending after BeginPaint is a new request made while painting, and it is kept.
    if (Window* w = FindWindowLocked(msg->hwnd))
      if (w->updatePending && !w->inPaint) ValidateLocked(*w);
    return r;
  }
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD WINAPI GetMessagePos() {
  Lock lock(WM().mutex);
  ThreadQueue* q = QueueLocked(Me(), false);
  POINT p = q ? q->last.pt : WM().cursor;
  // x goes to the low word and y to the high word as signed 16-bit values, so -1 is stored as
  // 0xFFFF.
  return MAKELONG(static_cast<SHORT>(p.x), static_cast<SHORT>(p.y));
}

LONG WINAPI GetMessageTime() {
  Lock lock(WM().mutex);
  ThreadQueue* q = QueueLocked(Me(), false);
  return q ? static_cast<LONG>(q->last.time) : 0;
}

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  Manager& m = WM();
  Lock lock(m.mutex);
  // Clamps the interval to the allowed range; 0 becomes USER_TIMER_MINIMUM.
  elapse = std::max<UINT>(USER_TIMER_MINIMUM, std::min<UINT>(elapse, USER_TIMER_MAXIMUM));
  if (window) {
    Window* w = FindWindowLocked(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->thread != Me()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  ThreadQueue* q = QueueLocked(Me(), true);
  uint32_t handle = V(window);
  uint64_t due = NowMs() + elapse;
  for (Timer& t : q->timers) {
    // Setting an existing timer again restarts it in place. A thread timer with id 0 matches
    // nothing and gets a fresh entry.
    if (t.window == handle && t.id == id && (handle || id)) {
      t.due = due;
      t.period = elapse;
      t.proc = proc;
      NotifyQueueLocked(q);
      return handle ? (id ? id : 1) : id;
    }
  }
  Timer t;
  t.window = handle;
  // Without a window the caller's id is not used for a new timer; the manager hands out the next
  // number.
  t.id = handle ? id : m.nextThreadTimer++;
  t.period = elapse;
  t.due = due;
  t.proc = proc;
  q->timers.push_back(t);
  NotifyQueueLocked(q);
  // Zero means failure, so a window timer with id 0 reports 1.
  return handle ? (id ? id : 1) : t.id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
  Lock lock(WM().mutex);
  DWORD thread = Me();
  if (window) {
    Window* w = FindWindowLocked(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    thread = w->thread;
  }
  ThreadQueue* q = QueueLocked(thread, false);
  if (!q) return FALSE;
  uint32_t handle = V(window);
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.window == handle && t.id == id; });
  if (it == q->timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // WM_TIMER is made from this list at retrieval and is not queued, so no tick is left behind in
  // the queue.
  q->timers.erase(it);
  return TRUE;
}

}  // extern "C"
