// The modules' window message filters, run by the editor's waiting loop.
#include <arx/ed.h>
#include <win32/standin.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Passes window messages through the registered filter functions, in registration order, until one
// claims the message. The host loop holds a single hook, RunFilters, which is set when a filter
// registers and cleared when the last one is removed.
std::mutex g_filterMutex;
std::vector<AcedFilterWinMsgFn> g_filters;

bool RunFilters(MSG* msg) {
  std::vector<AcedFilterWinMsgFn> filters;
  {
    std::lock_guard<std::mutex> lock(g_filterMutex);
    // Copied so that the filters run without the lock and may register or remove filters
    // themselves.
    filters = g_filters;
  }
  for (AcedFilterWinMsgFn filter : filters)
    if (filter(msg)) return true;
  return false;
}

}  // namespace

bool acedRegisterFilterWinMsg(const AcedFilterWinMsgFn pfn) {
  if (!pfn) return false;
  std::lock_guard<std::mutex> lock(g_filterMutex);
  if (std::find(g_filters.begin(), g_filters.end(), pfn) != g_filters.end()) return false;
  g_filters.push_back(pfn);
  w32sim::SetHostLoopFilter(&RunFilters);
  return true;
}

bool acedRemoveFilterWinMsg(const AcedFilterWinMsgFn pfn) {
  std::lock_guard<std::mutex> lock(g_filterMutex);
  auto it = std::find(g_filters.begin(), g_filters.end(), pfn);
  if (it == g_filters.end()) return false;
  g_filters.erase(it);
  if (g_filters.empty()) w32sim::SetHostLoopFilter(nullptr);
  return true;
}
