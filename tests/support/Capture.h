// Captures what the stand-in writes to the command line, and feeds it lines
// as the user's typing, for the length of a test.
#pragma once

#include <win32/standin.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class ConsoleCapture {
 public:
  ConsoleCapture() {
    w32sim::SetConsoleSink([this](const std::wstring& text) {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_Text += text;
    });
  }
  ~ConsoleCapture() { w32sim::SetConsoleSink(nullptr); }
  std::wstring Text() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Text;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Text.clear();
  }

 private:
  mutable std::mutex m_Mutex;
  std::wstring m_Text;
};

class ScriptedInput {
 public:
  explicit ScriptedInput(std::vector<std::wstring> lines) : m_Lines(lines.begin(), lines.end()) {
    w32sim::SetInputSource([this](std::wstring& line) {
      std::lock_guard<std::mutex> lock(m_Mutex);
      if (m_Lines.empty()) return false;
      line = m_Lines.front();
      m_Lines.pop_front();
      return true;
    });
  }
  ~ScriptedInput() { w32sim::SetInputSource(nullptr); }
  size_t Remaining() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Lines.size();
  }

 private:
  mutable std::mutex m_Mutex;
  std::deque<std::wstring> m_Lines;
};

}  // namespace testsupport
