// The user's input lines: the host's command line or a script, with ':' verbs
// dispatched through the registered verbs. Lines are used strictly in their
// order: a line that a waiting window cannot use is kept back for the next
// reader (a prompt, a box), never skipped.
#include <algorithm>
#include <deque>
#include <iostream>

#include "wm.h"

namespace {

std::mutex g_inputMutex;
w32sim::InputSource g_source;
w32sim::InputOptions g_options;
DWORD g_inputThread = 0;
bool g_ended = false;
std::deque<std::wstring> g_kept;
uint64_t g_lastEscapeRealMs = 0;
// While a person has typed nothing, the windows run in steps this long.
constexpr DWORD kLineWaitStepMs = 20;

struct VerbEntry {
  w32sim::Verb verb;
  std::wstring help;
  w32sim::VerbReady ready;
};
std::mutex g_verbMutex;
std::map<std::wstring, VerbEntry> g_verbs;

bool IsVerbLine(const std::wstring& line, std::wstring* name, std::wstring* arguments) {
  size_t start = line.find_first_not_of(L" \t");
  if (start == std::wstring::npos || line[start] != L':') return false;
  std::wstring text = line.substr(start + 1);
  size_t end = text.find_first_of(L" \t");
  if (name) *name = w32sim::detail::LowerText(text.substr(0, end));
  if (arguments) {
    arguments->clear();
    if (end != std::wstring::npos) {
      size_t argStart = text.find_first_not_of(L" \t", end);
      if (argStart != std::wstring::npos) *arguments = text.substr(argStart);
    }
    while (!arguments->empty() && (arguments->back() == L' ' || arguments->back() == L'\t')) arguments->pop_back();
  }
  return true;
}

void Echo(const std::wstring& line) {
  bool echo;
  {
    std::lock_guard<std::mutex> lock(g_inputMutex);
    echo = g_options.echo;
  }
  // A verb's line ends its own line, so that what it writes stands apart.
  if (echo) w32sim::ConsoleWrite(IsVerbLine(line, nullptr, nullptr) ? line + L"\n" : line);
}

// Reads one line from the source (the mutex held); false at the end.
bool ReadSourceLocked(std::wstring& line) {
  line.clear();
  if (g_source) {
    if (!g_source(line)) {
      g_ended = true;
      return false;
    }
    return true;
  }
  std::string raw;
  if (!std::getline(std::cin, raw)) return false;
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  line = w32sim::FromUtf8(raw);
  return true;
}

void PumpIfWindows() {
  bool hasQueue;
  {
    w32sim::detail::Lock lock(w32sim::detail::WM().mutex);
    hasQueue = w32sim::detail::QueueLocked(GetCurrentThreadId(), false) != nullptr;
  }
  if (hasQueue) w32sim::PumpMessages();
}

// Ends the input for good: what was kept goes, and the source gives no more.
void EndInputLocked() {
  g_kept.clear();
  if (g_source) g_source = [](std::wstring&) { return false; };
  g_ended = true;
}

// A window that waits for a user who is gone (or whose next line is for
// someone else) gets an Escape once it has been quiet for half a second.
bool EscapeWhenStalled() {
  using namespace w32sim::detail;
  uint64_t now = RealNowMs();
  {
    Lock lock(WM().mutex);
    ThreadQueue* q = QueueLocked(GetCurrentThreadId(), false);
    if (!q || now - q->lastActivityRealMs < 500 || now - g_lastEscapeRealMs < 500) return false;
    q->lastActivityRealMs = now;
  }
  g_lastEscapeRealMs = now;
  w32sim::KeyEvent(VK_ESCAPE, true);
  w32sim::KeyEvent(VK_ESCAPE, false);
  return true;
}

}  // namespace

namespace w32sim {

namespace detail {

bool IsInputThread() {
  std::lock_guard<std::mutex> lock(g_inputMutex);
  return g_inputThread && g_inputThread == GetCurrentThreadId();
}

bool InputActive() {
  std::lock_guard<std::mutex> lock(g_inputMutex);
  return static_cast<bool>(g_source);
}

bool InputEnded() {
  std::lock_guard<std::mutex> lock(g_inputMutex);
  return g_ended;
}

bool TakeIdleInput() {
  std::wstring line;
  bool fromKept = false;
  bool interactive;
  {
    std::lock_guard<std::mutex> lock(g_inputMutex);
    interactive = static_cast<bool>(g_options.ready);
    if (!g_kept.empty()) {
      line = g_kept.front();
      fromKept = true;
    } else if (g_ended || !g_source) {
      line.clear();
    } else if (interactive && !g_options.ready()) {
      return false;
    } else if (!ReadSourceLocked(line)) {
      line.clear();
    } else {
      g_kept.push_back(line);  // held until it is used
      fromKept = true;
    }
  }
  if (!fromKept) return EscapeWhenStalled();
  auto drop = [] {
    std::lock_guard<std::mutex> lock(g_inputMutex);
    if (!g_kept.empty()) g_kept.pop_front();
  };
  if (IsVerbLine(line, nullptr, nullptr)) {
    if (interactive || VerbCanActNow(line)) {
      drop();
      Echo(line);
      RunVerbLine(line);
      return true;
    }
    return EscapeWhenStalled();
  }
  if (interactive) {
    drop();
    ConsoleWrite(L"\n(A window is waiting: act on it with :click, :type, :key, :menu or :answer; \"" + line +
                 L"\" was not used.)\n");
    return false;
  }
  return EscapeWhenStalled();
}

}  // namespace detail

void SetInputSource(InputSource source) { SetInputSource(std::move(source), InputOptions{}); }

void SetInputSource(InputSource source, InputOptions options) {
  std::lock_guard<std::mutex> lock(g_inputMutex);
  g_source = std::move(source);
  g_options = std::move(options);
  g_inputThread = g_source ? GetCurrentThreadId() : 0;
  g_ended = false;
  g_kept.clear();
}

void EndInput() {
  std::lock_guard<std::mutex> lock(g_inputMutex);
  EndInputLocked();
}

bool HasInputSource() {
  std::lock_guard<std::mutex> lock(g_inputMutex);
  return static_cast<bool>(g_source);
}

bool InputHasEnded() { return detail::InputEnded(); }

bool WaitForInputLine(const std::function<bool()>& stop) {
  for (;;) {
    std::function<bool()> ready;
    {
      std::lock_guard<std::mutex> lock(g_inputMutex);
      if (!g_kept.empty() || !g_source || g_ended || !g_options.ready) return true;
      ready = g_options.ready;
    }
    if (ready()) return true;
    // Nothing typed yet: the windows and their timers run meanwhile.
    RunMessagesFor(kLineWaitStepMs);
    if (stop && stop()) return false;
  }
}

bool ReadRawLine(std::wstring& line) { return detail::ReadRawLineEndingAt(line, nullptr); }

namespace detail {

bool ReadRawLineEndingAt(std::wstring& line, bool (*endsInput)(const std::wstring&)) {
  WaitForInputLine(nullptr);
  {
    std::lock_guard<std::mutex> lock(g_inputMutex);
    if (!g_kept.empty()) {
      line = g_kept.front();
      g_kept.pop_front();
    } else if (!ReadSourceLocked(line)) {
      return false;
    }
    if (endsInput && endsInput(line)) EndInputLocked();
  }
  Echo(line);
  return true;
}

}  // namespace detail

bool ReadUserLine(std::wstring& line) {
  for (;;) {
    PumpIfWindows();
    if (!ReadRawLine(line)) return false;
    if (IsVerbLine(line, nullptr, nullptr)) {
      RunVerbLine(line);
      continue;
    }
    return true;
  }
}

void RegisterVerb(const std::wstring& name, Verb verb, const std::wstring& help) {
  RegisterVerb(name, std::move(verb), help, nullptr);
}

void RegisterVerb(const std::wstring& name, Verb verb, const std::wstring& help, VerbReady ready) {
  std::lock_guard<std::mutex> lock(g_verbMutex);
  g_verbs[detail::LowerText(name)] = VerbEntry{std::move(verb), help, std::move(ready)};
}

void UnregisterVerb(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(g_verbMutex);
  g_verbs.erase(detail::LowerText(name));
}

bool VerbCanActNow(const std::wstring& line) {
  std::wstring name, arguments;
  if (!IsVerbLine(line, &name, &arguments)) return false;
  VerbReady ready;
  {
    std::lock_guard<std::mutex> lock(g_verbMutex);
    auto it = g_verbs.find(name);
    if (it == g_verbs.end()) return true;  // an unknown verb fails at once
    ready = it->second.ready;
  }
  return !ready || ready(arguments);
}

bool RunVerbLine(const std::wstring& line) {
  std::wstring name, arguments;
  if (!IsVerbLine(line, &name, &arguments)) return false;
  Verb verb, help;
  {
    std::lock_guard<std::mutex> lock(g_verbMutex);
    auto it = g_verbs.find(name);
    if (it != g_verbs.end()) verb = it->second.verb;
    auto helpIt = g_verbs.find(L"help");
    if (helpIt != g_verbs.end()) help = helpIt->second.verb;
  }
  if (!verb) {
    // With the list of actions, when the host has one.
    ConsoleWrite(L"\nUnknown action \":" + name + L"\".\n");
    if (help) help(L"");
    return false;
  }
  // A mistyped argument (a number that does not parse, say) fails the line
  // with a message instead of ending the host.
  std::wstring failure;
  try {
    failure = verb(arguments);
  } catch (const std::exception& e) {
    failure = L"bad arguments (" + FromUtf8(e.what()) + L")";
  }
  if (!failure.empty()) {
    ConsoleWrite(L"\n:" + name + L": " + failure + L"\n");
    return false;
  }
  return true;
}

std::vector<std::pair<std::wstring, std::wstring>> VerbHelp() {
  std::lock_guard<std::mutex> lock(g_verbMutex);
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (const auto& [name, entry] : g_verbs) out.emplace_back(name, entry.help);
  return out;
}

}  // namespace w32sim
