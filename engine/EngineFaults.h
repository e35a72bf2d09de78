// The engine's poll of the user's cancel, the code of its internal faults and
// its debugger traces.
//
// Every long loop of the engine polls through PollCancel, which throws the
// cancel code when g_CancelRequested is set. Tests can arm a countdown so that
// a chosen poll sees a cancel; that is how each poll's clean-up is exercised.
#pragma once

#include "EngineServices.h"

#include <atomic>

// The code of a kvl_exception that reports a broken invariant inside the
// engine (an edge without its partner and the like). It is not a cancel: the
// callers handle it as "any other code", and the user is not told that they
// cancelled.
constexpr int KvlInternalEngineError = 757;

namespace engine_detail {
// Set once a test has armed or reset the countdown below: from then on every
// poll is counted. Until then a poll is two plain loads.
extern std::atomic<bool> g_PollsCounted;
void CountPoll();
}  // namespace engine_detail

// Throws kvl_exception(CancelledByUser) when the user has asked to cancel.
inline void PollCancel() {
  if (engine_detail::g_PollsCounted.load(std::memory_order_relaxed)) engine_detail::CountPoll();
  ThrowIfCancelRequested();
}

// Throws kvl_exception(KvlInternalEngineError).
[[noreturn]] void ThrowInternalEngineError();

// A printf-formatted line to the debugger output (never shown to the user).
void TraceDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace engine_test {
// From now on the n-th call of PollCancel (n >= 1) sets g_CancelRequested
// before it looks at it; 0 disarms the countdown.
void CancelAtPoll(long n);
// What an armed poll does instead of a cancel: throw the internal fault code,
// or std::bad_alloc as an allocation that failed there would.
enum class PollFault { kCancel, kInternalError, kOutOfMemory };
void FailAtPoll(long n, PollFault fault);
// The number of PollCancel calls since the last CancelAtPoll or ResetPolls.
long PollsSeen();
void ResetPolls();
}  // namespace engine_test
