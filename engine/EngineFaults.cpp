#include "EngineFaults.h"

#include "EngineServices.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<long> g_PollCountdown{0};
std::atomic<long> g_PollsSeen{0};
}  // namespace

void PollCancel() {
  g_PollsSeen.fetch_add(1, std::memory_order_relaxed);
  if (g_PollCountdown.load(std::memory_order_relaxed) > 0 &&
      g_PollCountdown.fetch_sub(1, std::memory_order_relaxed) == 1) {
    g_CancelRequested = true;
  }
  ThrowIfCancelRequested();
}

void ThrowInternalEngineError() { throw MakeKvlException(KvlInternalEngineError); }

void TraceDebug(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  EngineTrace(text);
}

namespace engine_test {
void CancelAtPoll(long n) {
  g_PollCountdown = n > 0 ? n : 0;
  g_PollsSeen = 0;
}
long PollsSeen() { return g_PollsSeen.load(); }
void ResetPolls() {
  g_PollCountdown = 0;
  g_PollsSeen = 0;
}
}  // namespace engine_test
