// Kernel basics of the stand-in: last error, debugger traces, the host's
// command line (its output sink), and text helpers.
#include <win32/base.h>
#include <win32/standin.h>

#include <unistd.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cwctype>
#include <iostream>
#include <map>
#include <mutex>

#include "utf8.h"

namespace {

// Holds the error code of each thread and two text channels shared by the process. Debug strings,
// narrow or wide, pass through AddTrace into one list that Traces copies out; console text goes
// through ConsoleWrite to the sink that was set, or to standard output without one. Each channel
// has its own mutex. The formatter rewrites Windows format strings so that vswprintf can carry
// them out.
thread_local DWORD t_lastError = 0;

std::mutex g_traceMutex;
std::vector<std::wstring> g_traces;
bool g_traceEcho = false;

std::mutex g_consoleMutex;
bool g_consoleAtLineStart = true;
w32sim::ConsoleSink g_consoleSink;

void AddTrace(std::wstring text) {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  // Echoing under the lock keeps stderr in the same order as the list.
  if (g_traceEcho) {
    std::cerr << w32sim::ToUtf8(text) << std::flush;
  }
  g_traces.push_back(std::move(text));
}

}  // namespace

extern "C" {

DWORD WINAPI GetLastError() { return t_lastError; }
void WINAPI SetLastError(DWORD error) { t_lastError = error; }

void WINAPI OutputDebugStringA(LPCSTR text) { AddTrace(w32sim::FromUtf8(text ? text : "")); }
void WINAPI OutputDebugStringW(LPCWSTR text) { AddTrace(text ? text : L""); }

DWORD WINAPI GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }
DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

}  // extern "C"

namespace w32sim {

std::string ToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) utf8::Append(static_cast<uint32_t>(c), out);
  return out;
}

std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  utf8::Decode(text, utf8::OnError::kReplace, out);
  return out;
}

// Translates one conversion at a time and copies other text as it is. %s becomes %ls, %hs and %S
// become %s, and %I64d becomes %lld, because a plain %s means wide text in a Windows wide format
// but narrow text in the C library.
std::wstring FormatWideV(const wchar_t* format, va_list args) {
  if (!format) return std::wstring();
  // Rewrite the format into the C library's conventions.
  std::wstring fmt;
  for (const wchar_t* p = format; *p;) {
    if (*p != L'%') {
      fmt += *p++;
      continue;
    }
    fmt += *p++;
    if (*p == L'%') {
      fmt += *p++;
      continue;
    }
    while (*p && std::wcschr(L"-+ #0", *p)) fmt += *p++;
    while (*p && (std::iswdigit(*p) || *p == L'*')) fmt += *p++;
    if (*p == L'.') {
      fmt += *p++;
      while (*p && (std::iswdigit(*p) || *p == L'*')) fmt += *p++;
    }
    std::wstring length;
    if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
      length = L"ll";
      p += 3;
    } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
      p += 3;
    } else {
      while (*p && std::wcschr(L"hlLqjzt", *p)) length += *p++;
      if (length == L"w") length = L"l";
    }
    if (!*p) break;
    wchar_t conv = *p++;
    if (conv == L's' || conv == L'c') {
      if (length == L"h") {
        length.clear();  // explicitly narrow
      } else {
        length = L"l";  // wide by default in a wide format
      }
    } else if (conv == L'S' || conv == L'C') {
      conv = static_cast<wchar_t>(std::towlower(conv));
      if (length != L"l") length.clear();
    }
    fmt += length;
    fmt += conv;
  }
  std::vector<wchar_t> buffer(256);
  for (;;) {
    // A try uses up its argument list, so each one works on a fresh copy.
    va_list copy;
    va_copy(copy, args);
    int n = std::vswprintf(buffer.data(), buffer.size(), fmt.c_str(), copy);
    va_end(copy);
    if (n >= 0 && static_cast<size_t>(n) < buffer.size()) return std::wstring(buffer.data(), static_cast<size_t>(n));
    // A buffer that is too short gives only a negative result, not the size needed, so the buffer
    // grows fourfold from 256. Once one above 2^24 characters has failed, the result is empty.
    if (buffer.size() > (1u << 24)) return std::wstring();  // a format that never fits
    buffer.resize(buffer.size() * 4);
  }
}

std::wstring FormatWide(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring s = FormatWideV(format, args);
  va_end(args);
  return s;
}

// Returns a copy, so the caller can walk it while other threads add traces.
std::vector<std::wstring> Traces() {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  return g_traces;
}

void ClearTraces() {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  g_traces.clear();
}

void SetTraceEcho(bool echo) {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  g_traceEcho = echo;
}

bool ConsoleAtLineStart() {
  std::lock_guard<std::mutex> lock(g_consoleMutex);
  return g_consoleAtLineStart;
}

void SetConsoleSink(ConsoleSink sink) {
  std::lock_guard<std::mutex> lock(g_consoleMutex);
  g_consoleSink = std::move(sink);
}

void ConsoleWrite(const std::wstring& text) {
  // The sink is copied under the lock and called outside it, so that it may itself call
  // ConsoleWrite or ConsoleAtLineStart; the mutex cannot be locked twice by one thread.
  ConsoleSink sink;
  {
    std::lock_guard<std::mutex> lock(g_consoleMutex);
    sink = g_consoleSink;
    // Empty text leaves the flag as it was, since nothing is printed.
    if (!text.empty()) g_consoleAtLineStart = text.back() == L'\n';
  }
  if (sink) {
    sink(text);
  } else {
    std::cout << ToUtf8(text) << std::flush;
  }
}

}  // namespace w32sim
