// The clock behind GetTickCount, timers and Sleep: real time by default, a
// manual clock for tests. Under the manual clock time moves only when a test
// advances it, when a thread sleeps (the sleeper spends the time at once), or
// when a thread waiting for messages has nothing to do but its next timer.
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "wm.h"

namespace {

std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_manualNow{0};
// Real time starts at an offset so that tick counts are not small numbers.
const uint64_t kRealOffsetMs = 10'000'000;
// The manual clock's wall time, for _time64: 2024-01-01 00:00:00 UTC.
const int64_t kManualEpochSeconds = 1704067200;

}  // namespace

namespace w32sim {
namespace detail {

uint64_t RealNowMs() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  return kRealOffsetMs + static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

uint64_t NowMs() { return g_manual ? g_manualNow.load() : RealNowMs(); }

bool ManualClockOn() { return g_manual; }

void AdvanceClockTo(uint64_t to) {
  uint64_t now = g_manualNow.load();
  while (to > now && !g_manualNow.compare_exchange_weak(now, to)) {
  }
  Lock lock(WM().mutex);
  NotifyAllLocked();
}

}  // namespace detail

void UseManualClock(uint64_t startMs) {
  g_manualNow = startMs;
  g_manual = true;
  detail::Lock lock(detail::WM().mutex);
  detail::NotifyAllLocked();
}

void UseRealClock() {
  g_manual = false;
  detail::Lock lock(detail::WM().mutex);
  detail::NotifyAllLocked();
}

bool IsManualClock() { return g_manual; }

void AdvanceClock(DWORD ms) {
  if (!g_manual) return;
  detail::AdvanceClockTo(g_manualNow.load() + ms);
}

uint64_t ClockNow() { return detail::NowMs(); }

}  // namespace w32sim

extern "C" {

DWORD WINAPI GetTickCount() { return static_cast<DWORD>(w32sim::detail::NowMs()); }
ULONGLONG WINAPI GetTickCount64() { return w32sim::detail::NowMs(); }

void WINAPI Sleep(DWORD milliseconds) {
  if (g_manual) {
    w32sim::detail::AdvanceClockTo(g_manualNow.load() + milliseconds);
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

__time64_t _time64(__time64_t* out) {
  __time64_t now = g_manual ? kManualEpochSeconds + static_cast<__time64_t>(g_manualNow.load() / 1000)
                            : static_cast<__time64_t>(::time(nullptr));
  if (out) *out = now;
  return now;
}

}  // extern "C"
