// What the fuzz drivers share: the drawings as lines, the seeds, the
// options, and the loop that runs the cases with its bounds.
//
// Each case is a text made from the seeds. The case being run is in the
// work folder as current-case.dxf, so that a crash leaves it there. A case
// slower than the slow bound is kept as slow-case-N.dxf and fails the run;
// a case that has not ended a grace period after that bound ends the
// process (status 1), since a hang never returns to be timed. The slowest
// case of a run is left as slowest-case.dxf.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

typedef std::vector<std::string> Lines;

std::string Slurp(const std::string& path);
Lines SplitLines(const std::string& text);
std::string JoinLines(const Lines& lines);
// The seed drawing, or every .dxf file of the folder in name order; a
// missing path ends the process with status 2.
void AddSeeds(const std::string& path, std::vector<Lines>& seeds);

struct Options {
  long cases = 3000;
  uint64_t seed = 1;
  std::string work = "/tmp";
  long slowMs = 10000;
  bool replay = false;
  std::vector<std::string> inputs;  // seeds, or the files to replay
};

// Reads the command line; false (after the usage text, given by the caller
// with the program's name) when it is wrong.
bool ParseOptions(int argc, char** argv, const char* usage, Options& options);

struct CaseHooks {
  // The next case's text.
  std::function<std::string()> next;
  // Runs one case.
  std::function<void(const std::string& text)> run;
  // Called (on another thread) once when a case passes the slow bound, so
  // that the target can ask the case to stop; may be empty.
  std::function<void()> overrun;
  // Called after each case, for the target's own counts; may be empty.
  std::function<void(const std::string& text)> verdict;
};

struct CaseTimes {
  long slow = 0;            // cases slower than the slow bound
  long long slowestMs = 0;  // the slowest case
  long slowest = 0;         // its number
};

// Runs options.cases cases with the bounds above (the driver's name goes
// into its messages). `graceMs` is how long a case may go on after the
// overrun hook before the process ends.
CaseTimes RunCases(const char* name, const Options& options, const CaseHooks& hooks, long graceMs);

// Runs each file of options.inputs once (hooks.run), with the same bounds,
// and prints its time.
CaseTimes ReplayFiles(const Options& options, const CaseHooks& hooks, long graceMs);

}  // namespace fuzz
