/*
 * Sends warnings and traces to the installed sinks, or into the calling thread's log while a
 * capture stands there. Replay passes a log through the same two calls, so under another capture
 * its entries land in that capture's log.
 */
#include "engine/EngineServices.h"

#include <atomic>

namespace {

std::atomic<EngineTextSink> g_WarningSink{nullptr};
std::atomic<EngineTextSink> g_TraceSink{nullptr};
thread_local EngineMessageLog* t_MessageLog = nullptr;

}  // namespace

void EngineWarning(const std::wstring& text) {
  if (t_MessageLog) {
    t_MessageLog->entries.emplace_back(true, text);
    return;
  }
  if (EngineTextSink sink = g_WarningSink.load()) {
    sink(text);
  } else {
    EngineTrace(L"\nWarning: " + text);
  }
}

void EngineTrace(const std::wstring& text) {
  EngineTextSink sink = g_TraceSink.load();
  // Tested before the log, so without a trace sink a trace isn't even recorded.
  if (!sink) return;
  if (t_MessageLog)
    t_MessageLog->entries.emplace_back(false, text);
  else
    sink(text);
}

void EngineTrace(const char* text) {
  if (!g_TraceSink.load()) return;
  // The engine's narrow traces are plain ASCII.
  std::wstring wide;
  for (const char* c = text; *c; ++c) wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  EngineTrace(wide);
}

void SetEngineWarningSink(EngineTextSink sink) { g_WarningSink.store(sink); }
EngineTextSink GetEngineWarningSink() { return g_WarningSink.load(); }
void SetEngineTraceSink(EngineTextSink sink) { g_TraceSink.store(sink); }

// Call after the capture on this log has ended, or entries would be appended to the vector being
// walked.
void EngineMessageLog::Replay() const {
  for (const auto& entry : entries) {
    if (entry.first)
      EngineWarning(entry.second);
    else
      EngineTrace(entry.second);
  }
}

// Keeps the previous log for the destructor to put back, so captures nest.
CaptureEngineMessages::CaptureEngineMessages(EngineMessageLog& log) : m_Outer(t_MessageLog) { t_MessageLog = &log; }

CaptureEngineMessages::~CaptureEngineMessages() { t_MessageLog = m_Outer; }
