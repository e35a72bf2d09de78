/*
 * Counts the engine's polls, makes a chosen one fail for a test, and turns internal faults and
 * formatted traces into exceptions and trace lines. Arming or resetting sets g_PollsCounted, which
 * makes PollCancel enter CountPoll; PollCancel tests the cancel flag right after, so a cancel set
 * here ends that same poll.
 */
#include "EngineFaults.h"

#include "EngineServices.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <new>

namespace {
std::atomic<long> g_PollCountdown{0};
std::atomic<long> g_PollsSeen{0};
std::atomic<engine_test::PollFault> g_PollFault{engine_test::PollFault::kCancel};
}  // namespace

namespace engine_detail {

std::atomic<bool> g_PollsCounted{false};

void CountPoll() {
  g_PollsSeen.fetch_add(1, std::memory_order_relaxed);
  // Armed with 3, successive polls find 3, 2 and 1; the third gets 1 back from fetch_sub and
  // fails. The load first keeps a disarmed countdown at 0.
  if (g_PollCountdown.load(std::memory_order_relaxed) > 0 &&
      g_PollCountdown.fetch_sub(1, std::memory_order_relaxed) == 1) {
    switch (g_PollFault.load()) {
      case engine_test::PollFault::kInternalError:
        ThrowInternalEngineError();
      case engine_test::PollFault::kOutOfMemory:
        throw std::bad_alloc();
      case engine_test::PollFault::kCancel:
        g_CancelRequested = true;
        break;
    }
  }
}

}  // namespace engine_detail

void ThrowInternalEngineError() { throw MakeKvlException(KvlInternalEngineError); }

void TraceDebug(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut off.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  EngineTrace(text);
}

namespace engine_test {
void CancelAtPoll(long n) { FailAtPoll(n, PollFault::kCancel); }
void FailAtPoll(long n, PollFault fault) {
  engine_detail::g_PollsCounted = true;
  g_PollFault = fault;
  g_PollCountdown = n > 0 ? n : 0;
  g_PollsSeen = 0;
}
long PollsSeen() { return g_PollsSeen.load(); }
void ResetPolls() {
  engine_detail::g_PollsCounted = true;
  g_PollFault = PollFault::kCancel;
  g_PollCountdown = 0;
  g_PollsSeen = 0;
}
}  // namespace engine_test
