// What the engine takes from the module around it: the program's exception
// and cancel flag (KvlException.h), the settings record (Settings.h), a
// warning call for the short internal error codes and the diagnostic trace.
//
// The engine shows and writes nothing itself. The core connects the two
// calls to its warning box and to the debugger output when the module loads;
// until then (in the engine's own tests, say) a trace goes nowhere and a
// warning becomes the trace "\nWarning: <text>". Both may be called from
// worker threads.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/KvlException.h"
#include "common/Settings.h"

// The code of a kvl_exception that reports a broken invariant inside the
// engine (an edge without its partner and the like). It is not a cancel: the
// callers handle it as "any other code", and the user is not told that they
// cancelled.
constexpr int KvlInternalEngineError = 757;

// Besides kStatusOk (done) and kStatusFailed (nothing done), the point grid
// and the loop tracer answer this when they are given nothing to work on.
constexpr int kStatusNothingToWorkOn = -111;

// Shows an internal error code to the user.
void EngineWarning(const std::wstring& text);
// A diagnostic trace, for the debugger only (never for the user).
void EngineTrace(const std::wstring& text);
void EngineTrace(const char* text);

// Where warnings and traces go; null restores the defaults above.
typedef void (*EngineTextSink)(const std::wstring& text);
void SetEngineWarningSink(EngineTextSink sink);
EngineTextSink GetEngineWarningSink();
void SetEngineTraceSink(EngineTextSink sink);

// The warnings and traces of work done apart on a worker thread, kept while
// a CaptureEngineMessages for it stands on that thread, and sent on later in
// the order they came (Replay), so that the user sees them in the order one
// thread would have shown them.
struct EngineMessageLog {
  std::vector<std::pair<bool, std::wstring>> entries;  // (is a warning, text)
  void Replay() const;
};

class CaptureEngineMessages {
 public:
  explicit CaptureEngineMessages(EngineMessageLog& log);
  ~CaptureEngineMessages();
  CaptureEngineMessages(const CaptureEngineMessages&) = delete;
  CaptureEngineMessages& operator=(const CaptureEngineMessages&) = delete;

 private:
  EngineMessageLog* m_Outer;
};
