#include "engine/Workers.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

constexpr unsigned kMostWorkerThreads = 8;
std::atomic<unsigned> g_WorkerThreadsSet{0};  // 0: the machine's

}  // namespace

unsigned WorkerThreads() {
  if (const unsigned set = g_WorkerThreadsSet.load()) return set;
  const unsigned hardware = boost::thread::hardware_concurrency();
  return std::max(1u, std::min(hardware, kMostWorkerThreads));
}

ScopedWorkerThreads::ScopedWorkerThreads(unsigned threads)
    : m_Outer(g_WorkerThreadsSet.exchange(std::max(1u, threads))) {}

ScopedWorkerThreads::~ScopedWorkerThreads() { g_WorkerThreadsSet.store(m_Outer); }

void RunParts(std::size_t count, const std::size_t* order, const std::function<bool(std::size_t)>& part) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  auto take = [&] {
    while (!stop.load(std::memory_order_relaxed)) {
      const std::size_t k = next.fetch_add(1);
      if (k >= count) return;
      if (!part(order ? order[k] : k)) stop.store(true);
    }
  };
  const std::size_t threads = std::min<std::size_t>(WorkerThreads(), count);
  std::vector<boost::thread> workers;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(take);
    } catch (...) {
      break;  // no more threads (or no room for one): the ones running share the parts
    }
  }
  take();
  for (boost::thread& worker : workers) worker.join();
}
