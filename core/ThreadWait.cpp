#include "core/ThreadWait.h"

#include <win32/user.h>

#include <boost/chrono/duration.hpp>

namespace {
// How long one wait for the thread lasts before sent messages are served
// again: short, since a sender waits that long at most.
constexpr int kServeIntervalMs = 5;
}  // namespace

void JoinServingSentMessages(boost::thread& thread) {
  while (thread.joinable()) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    if (thread.try_join_for(boost::chrono::milliseconds(kServeIntervalMs))) break;
  }
}
