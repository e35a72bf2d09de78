// Thread priorities set through the thread library's native handle really
// change the thread's scheduling priority, and fail where the system does
// not allow them.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>

#include <atomic>

#include <gtest/gtest.h>

#include <win32/base.h>

namespace {

// A thread that waits until it is told to end.
class ParkedThread {
 public:
  ParkedThread() : m_Thread([this] {
      while (!m_Stop) boost::this_thread::sleep_for(boost::chrono::milliseconds(1));
    }) {}
  ~ParkedThread() {
    m_Stop = true;
    m_Thread.join();
  }
  HANDLE Handle() { return reinterpret_cast<HANDLE>(m_Thread.native_handle()); }

 private:
  std::atomic<bool> m_Stop{false};
  boost::thread m_Thread;
};

TEST(ThreadPriority, ThePriorityOfAThreadOfTheThreadLibraryIsSetAndReadBack) {
  ParkedThread thread;
  struct Case {
    int priority;
    bool needsPrivilege;
  } cases[] = {{THREAD_PRIORITY_BELOW_NORMAL, false}, {THREAD_PRIORITY_LOWEST, false},
               {THREAD_PRIORITY_HIGHEST, true},       {THREAD_PRIORITY_NORMAL, true}};
  for (const Case& c : cases) {
    if (c.needsPrivilege && ::geteuid() != 0) continue;
    EXPECT_TRUE(SetThreadPriority(thread.Handle(), c.priority)) << c.priority;
    EXPECT_EQ(GetThreadPriority(thread.Handle()), c.priority);
  }
  // Only that thread changed: a new one starts at its maker's priority.
  ParkedThread other;
  EXPECT_EQ(GetThreadPriority(other.Handle()), GetThreadPriority(GetCurrentThread()));
}

TEST(ThreadPriority, BadHandlesAndPrioritiesAreRefused) {
  ParkedThread thread;
  struct Case {
    HANDLE handle;
    int priority;
    DWORD error;
  } cases[] = {
      {nullptr, THREAD_PRIORITY_NORMAL, ERROR_INVALID_HANDLE},
      {reinterpret_cast<HANDLE>(static_cast<intptr_t>(1234)), THREAD_PRIORITY_NORMAL, ERROR_INVALID_HANDLE},
      {thread.Handle(), 7, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(SetThreadPriority(c.handle, c.priority));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// Without the right to raise priorities (a user other than root, with no
// allowance for raised priorities), raising one fails and says why.
TEST(ThreadPriority, RaisingAPriorityWithoutTheRightFails) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit none = {0, 0};
    ::setrlimit(RLIMIT_NICE, &none);
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
    bool refused = !SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST) &&
                   GetLastError() == ERROR_ACCESS_DENIED;
    bool lowered = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE) != FALSE;
    ::_exit(refused && lowered ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
