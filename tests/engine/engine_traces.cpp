#include "engine_traces.h"

#include <mutex>

#include "engine/EngineServices.h"

namespace enginetest {
namespace {

std::mutex g_Mutex;
std::vector<std::wstring> g_Traces;

void Record(const std::wstring& text) {
  std::lock_guard<std::mutex> lock(g_Mutex);
  g_Traces.push_back(text);
}

const bool g_SinkInstalled = [] {
  SetEngineTraceSink(&Record);
  return true;
}();

}  // namespace

std::vector<std::wstring> Traces() {
  std::lock_guard<std::mutex> lock(g_Mutex);
  return g_Traces;
}

void ClearTraces() {
  std::lock_guard<std::mutex> lock(g_Mutex);
  g_Traces.clear();
}

}  // namespace enginetest
