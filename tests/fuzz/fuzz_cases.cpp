/*
 * Runs fuzz cases one after another on the calling thread while a second thread watches the clock.
 * ParseOptions fills the options, AddSeeds turns files into lines for a driver to mutate, and
 * RunCases or ReplayFiles then hands each text to the driver's hooks. Around each hooks.run call
 * the loop arms and disarms a Watchdog, which shares the case's number, text and start time with
 * its thread under one mutex. The loop does its own timing as well, for cases that end by
 * themselves.
 */
#include "fuzz_cases.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace fuzz {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that is empty or cannot be opened gives an empty string, with no error.
  out << in.rdbuf();
  return out.str();
}

// Only the newline is dropped, so a carriage return stays at the end of its line. JoinLines ends
// every line with a newline: "a\nb" comes back as "a\nb\n".
Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string JoinLines(const Lines& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

void AddSeeds(const std::string& path, std::vector<Lines>& seeds) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    std::cerr << "fuzz: no seed " << path << "\n";
    std::exit(2);
  }
  if (!S_ISDIR(info.st_mode)) {
    seeds.push_back(SplitLines(Slurp(path)));
    return;
  }
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      // The size test leaves out a file named just ".dxf"; the match is case-sensitive.
      if (name.size() > 4 && name.substr(name.size() - 4) == ".dxf") names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir promises no order. Sorting keeps each seed at the same index, which a driver needs for
  // the same seed number to pick the same drawings.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) seeds.push_back(SplitLines(Slurp(path + "/" + name)));
}

bool ParseOptions(int argc, char** argv, const char* usage, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that lacks its value, such as a final "--cases", matches no branch below and ends
    // in the usage text.
    const bool hasValue = i + 1 < argc;
    if (a == "--cases" && hasValue)
      options.cases = std::atol(argv[++i]);
    else if (a == "--seed" && hasValue)
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--work" && hasValue)
      options.work = argv[++i];
    else if (a == "--slow" && hasValue)
      options.slowMs = std::atol(argv[++i]);
    else if (a == "--replay")
      options.replay = true;
    else if (a.empty() || a[0] != '-')
      options.inputs.push_back(a);
    else
      return (std::cerr << usage), false;
  }
  if (options.inputs.empty()) return (std::cerr << usage), false;
  ::mkdir(options.work.c_str(), 0755);
  return true;
}

namespace {

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Watches the case that runs: past the slow bound it keeps the case and
// calls the overrun hook once; past the grace period after that it ends the
// process, because the case will not return.
class Watchdog {
 public:
  Watchdog(const char* name, const Options& options, const CaseHooks& hooks, long graceMs)
      : m_Name(name), m_Options(options), m_Hooks(hooks), m_GraceMs(graceMs), m_Thread([this] { watch(); }) {}
  ~Watchdog() {
    {
      // The thread uses the members, so it must be joined before they are destroyed.
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
  }
  // Keeps only a pointer: the text must stay alive and unchanged until stop().
  void start(long number, const std::string* text) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Number = number;
    m_Text = text;
    m_Start = std::chrono::steady_clock::now();
    m_Overrun = false;
    m_Wake.notify_all();
  }
  // Waits while the watching thread holds the mutex, so the text cannot go away during Keep or the
  // overrun hook. That hook must therefore not call start() or stop().
  void stop() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Text = nullptr;
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Stop) {
      // The wait releases the mutex, and every wake-up rechecks the state, so early ones do no
      // harm. With a bound of 10000 ms and a grace of 5000, the hook is called at the first look
      // past 10000 and the process ends at the first look past 15000.
      m_Wake.wait_for(lock, std::chrono::milliseconds(100));
      if (!m_Text) continue;
      const long long ms = MsSince(m_Start);
      if (!m_Overrun && ms > m_Options.slowMs) {
        m_Overrun = true;
        Keep(*m_Text);
        if (m_Hooks.overrun) m_Hooks.overrun();
      } else if (m_Overrun && ms > m_Options.slowMs + m_GraceMs) {
        std::cerr << m_Name << ": case " << m_Number << " has not ended after " << ms
                  << " ms (kept as slow-case-" << m_Number << ".dxf)\n";
        // _Exit runs no destructors or exit handlers, which could block or clash with the case
        // still running.
        std::_Exit(1);
      }
    }
  }
  void Keep(const std::string& text) const {
    std::ofstream(m_Options.work + "/slow-case-" + std::to_string(m_Number) + ".dxf", std::ios::binary) << text;
  }

  const char* m_Name;
  const Options& m_Options;
  const CaseHooks& m_Hooks;
  const long m_GraceMs;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  bool m_Stop = false;
  bool m_Overrun = false;
  long m_Number = 0;
  const std::string* m_Text = nullptr;
  std::chrono::steady_clock::time_point m_Start;
  // Declared last so that it is constructed last: the thread starts at once and reads the members
  // above.
  std::thread m_Thread;
};

}  // namespace

CaseTimes RunCases(const char* name, const Options& options, const CaseHooks& hooks, long graceMs) {
  const std::string current = options.work + "/current-case.dxf";
  CaseTimes times;
  std::string slowestText;
  Watchdog watchdog(name, options, hooks, graceMs);
  for (long n = 0; n < options.cases; ++n) {
    const std::string text = hooks.next();
    // The temporary stream is closed at the end of this statement, so the file is written out
    // before the case can crash.
    std::ofstream(current, std::ios::binary | std::ios::trunc) << text;
    const auto start = std::chrono::steady_clock::now();
    watchdog.start(n, &text);
    hooks.run(text);
    watchdog.stop();
    const long long ms = MsSince(start);
    // The first case is taken even at 0 ms, so that slowestText is always a case that ran.
    if (ms > times.slowestMs || n == 0) {
      times.slowestMs = ms;
      times.slowest = n;
      slowestText = text;
    }
    // The watchdog looks only about every 100 ms and can miss a case that ends just past the
    // bound; this check does not. If both keep the case, they write the same text to the same
    // name.
    if (ms > options.slowMs) {
      std::ofstream(options.work + "/slow-case-" + std::to_string(n) + ".dxf", std::ios::binary) << text;
      std::cerr << name << ": case " << n << " took " << ms << " ms (kept as slow-case-" << n << ".dxf)\n";
      ++times.slow;
    }
    // Called after the timing, so its own work does not count towards the case.
    if (hooks.verdict) hooks.verdict(text);
  }
  std::remove(current.c_str());
  if (options.cases > 0) std::ofstream(options.work + "/slowest-case.dxf", std::ios::binary) << slowestText;
  return times;
}

CaseTimes ReplayFiles(const Options& options, const CaseHooks& hooks, long graceMs) {
  CaseTimes times;
  Watchdog watchdog("replay", options, hooks, graceMs);
  long n = 0;
  for (const std::string& file : options.inputs) {
    const std::string text = Slurp(file);
    const auto start = std::chrono::steady_clock::now();
    watchdog.start(n, &text);
    hooks.run(text);
    watchdog.stop();
    const long long ms = MsSince(start);
    std::cout << file << ": " << ms << " ms\n";
    if (ms > times.slowestMs) {
      times.slowestMs = ms;
      times.slowest = n;
    }
    if (ms > options.slowMs) ++times.slow;
    ++n;
  }
  return times;
}

}  // namespace fuzz
