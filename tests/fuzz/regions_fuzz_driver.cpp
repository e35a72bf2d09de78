// A deterministic mutation driver for the whole command's fuzz target.
//
//   fuzz_regions [--cases N] [--seed S] [--work FOLDER] [--slow MS] SEED.dxf|FOLDER ...
//   fuzz_regions --replay FILE ...
//
// Each case takes one of the seed drawings and changes its geometry a few
// times, the ways drawings met in the field differ from the ones a plan is
// drawn with: every coordinate scaled (tiny, huge), flipped, or moved far
// from the origin, one coordinate thrown far out, an entity repeated (in
// place or a little off) or deleted, an insert's scale changed. A run line
// in front (regions_fuzz_target.h) chooses the spline mode, the island
// detection, sometimes a custom tolerance, and in some cases a cancel, an
// internal fault or a failed allocation at a chosen poll of the engine. The
// same seed number gives the same cases; current-case.dxf and the slow
// cases stay in the work folder (fuzz_cases.h), and a slow case is also
// asked to stop, as Escape would, which must end it. A case whose run gives
// a wrong answer (RunRegionsCase) is kept as finding-N.dxf and fails the
// run; a replay prints the regions each file gives, and fails on a finding
// or a slow file as the cases do. At the end it prints
// how many cases loaded, the findings, and how long the slowest case took.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <arx/db_standin.h>
#include <win32/standin.h>

#include "fuzz_cases.h"
#include "regions_fuzz_target.h"

namespace {

using fuzz::Lines;

// How long a case may go on after it was asked to stop: the run must end
// within a second of a cancel; the sanitizers slow it several times.
constexpr long kGraceMs = 5000;

const double kScales[] = {1e-12, 1e-6, 1e-3, 0.5, 2.0, 1e3, 1e6, 1e9, 1e12, 1e100};
const double kOffsets[] = {1e5, -3e4, 1e7, 1e10, 3e16, 1e20, -1e100};
const double kFarValues[] = {1e16, -3e16, 1e20, 1e100, 1e200, -1e300};
const double kInsertScales[] = {0.0, -1.0, 1e-9, 1e9, -0.5};
const double kTolerances[] = {1e-4, 1e-2, 0.05, 1.0};

// The position and the meaning of a group in its entity.
struct Group {
  size_t line;  // the code line; the value is the next line
  int code;
};

bool IsNumber(const std::string& text, double& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  return end != begin;
}

std::string Number(double v) {
  std::ostringstream out;
  out << std::setprecision(17) << v;
  return out.str();
}

class Mutator {
 public:
  Mutator(const std::vector<Lines>& seeds, uint64_t seed) : m_Seeds(seeds), m_Rng(seed) {}

  std::string next() {
    Lines lines = m_Seeds[pick(m_Seeds.size())];
    // A seed that already starts with a run line keeps only the geometry.
    if (lines.size() >= 2 && lines[1].rfind(kRunLinePrefix, 0) == 0) lines.erase(lines.begin(), lines.begin() + 2);
    const int changes = 1 + static_cast<int>(pick(3));
    m_Enlarged = false;
    for (int i = 0; i < changes; ++i) mutate(lines);
    return "999\n" + runLine() + "\n" + fuzz::JoinLines(lines);
  }

 private:
  size_t pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_Rng); }
  template <class T, size_t N>
  const T& any(const T (&values)[N]) {
    return values[pick(N)];
  }

  std::string runLine() {
    std::string line = std::string(kRunLinePrefix) + " spline-mode " + std::to_string(pick(2)) + " islands " +
                       std::to_string(pick(4) == 0 ? 0 : 1);
    // A custom tolerance fits the seeds' sizes, not an enlarged plan: there
    // it would divide every curve into the most steps a division makes,
    // which is slow by design.
    if (!m_Enlarged && pick(10) == 0) line += " tolerance " + Number(any(kTolerances));
    if (pick(8) == 0) {
      static const char* const kinds[] = {"cancel", "cancel", "internal", "memory"};
      line += " fault-at " + std::to_string(1 + pick(300)) + " " + any(kinds);
    }
    return line;
  }

  // The extents of the entities that stand in one record (from their "0"
  // group to the next): the ones a repeat or a delete keeps a drawing.
  static std::vector<std::pair<size_t, size_t>> Entities(const Lines& lines) {
    static const char* const kOneRecord[] = {"LINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE", "LWPOLYLINE", "INSERT",
                                             "POINT"};
    std::vector<std::pair<size_t, size_t>> out;
    size_t start = std::string::npos;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      if (Code(lines[i]) != 0) continue;
      if (start != std::string::npos) {
        const std::string type = TypeOf(lines[start + 1]);
        if (std::find(std::begin(kOneRecord), std::end(kOneRecord), type) != std::end(kOneRecord))
          out.emplace_back(start, i);
      }
      start = i;
    }
    return out;
  }
  static std::string TypeOf(const std::string& value) { return value.substr(0, value.find_first_of(" \r")); }
  static int Code(const std::string& line) { return std::atoi(line.c_str()); }

  // The coordinate groups (x 10-18, y 20-28) of the whole drawing, and
  // whether each is a direction rather than a position (an ellipse's axis,
  // a spline's tangents, a text's direction): directions are not moved.
  static std::vector<std::pair<Group, bool>> Coordinates(const Lines& lines) {
    std::vector<std::pair<Group, bool>> out;
    std::string type;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      const int code = Code(lines[i]);
      if (code == 0) type = TypeOf(lines[i + 1]);
      if (!((code >= 10 && code <= 18) || (code >= 20 && code <= 28))) continue;
      const int slot = code % 10;
      const bool direction = (type == "ELLIPSE" && slot == 1) || (type == "SPLINE" && (slot == 2 || slot == 3)) ||
                             (type == "MTEXT" && slot == 1);
      out.push_back({Group{i, code}, direction});
    }
    return out;
  }

  // Applies f(value, isX, isDirection) to every coordinate; radii of arcs
  // and circles are scaled with the plan when scale is not 1.
  template <class F>
  static void Transform(Lines& lines, F f, double scale) {
    for (const auto& [group, direction] : Coordinates(lines)) {
      double v;
      if (IsNumber(lines[group.line + 1], v)) lines[group.line + 1] = Number(f(v, group.code < 20, direction));
    }
    if (scale == 1.0) return;
    std::string type;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      const int code = Code(lines[i]);
      if (code == 0) type = TypeOf(lines[i + 1]);
      double v;
      if (code == 40 && (type == "CIRCLE" || type == "ARC") && IsNumber(lines[i + 1], v))
        lines[i + 1] = Number(v * scale);
    }
  }

  void mutate(Lines& lines) {
    if (lines.size() < 2) return;
    switch (pick(8)) {
      case 0: {  // every coordinate scaled
        const double s = any(kScales);
        Transform(lines, [s](double v, bool, bool) { return v * s; }, s);
        m_Enlarged = m_Enlarged || s > 10.0;
        break;
      }
      case 1: {  // flipped in x or in y
        const bool inX = pick(2) == 0;
        Transform(lines, [inX](double v, bool isX, bool) { return isX == inX ? -v : v; }, 1.0);
        break;
      }
      case 2:
      case 3: {  // moved far from the origin
        const double dx = pick(3) ? any(kOffsets) : 0.0, dy = pick(3) ? any(kOffsets) : 0.0;
        Transform(lines, [dx, dy](double v, bool isX, bool direction) { return direction ? v : v + (isX ? dx : dy); },
                  1.0);
        break;
      }
      case 4: {  // one coordinate thrown far out
        const auto coordinates = Coordinates(lines);
        if (!coordinates.empty()) lines[coordinates[pick(coordinates.size())].first.line + 1] = Number(any(kFarValues));
        break;
      }
      case 5: {  // an entity repeated, in place or a little off
        const auto entities = Entities(lines);
        if (entities.empty()) break;
        const auto [from, to] = entities[pick(entities.size())];
        Lines copy(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(to));
        if (pick(2)) {
          const double d = pick(2) ? 1e-7 : 1e-3;
          Transform(copy, [d](double v, bool, bool direction) { return direction ? v : v + d; }, 1.0);
        }
        const size_t times = pick(4) == 0 ? 1 + pick(20) : 1;
        for (size_t t = 0; t < times; ++t) lines.insert(lines.begin() + static_cast<long>(to), copy.begin(), copy.end());
        break;
      }
      case 6: {  // an entity deleted
        const auto entities = Entities(lines);
        if (entities.empty()) break;
        const auto [from, to] = entities[pick(entities.size())];
        lines.erase(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(to));
        break;
      }
      default: {  // an insert's scale changed
        std::vector<size_t> scales;
        std::string type;
        for (size_t i = 0; i + 1 < lines.size(); i += 2) {
          const int code = Code(lines[i]);
          if (code == 0) type = TypeOf(lines[i + 1]);
          if (type == "INSERT" && code >= 41 && code <= 43) scales.push_back(i + 1);
        }
        if (!scales.empty()) lines[scales[pick(scales.size())]] = Number(any(kInsertScales));
        break;
      }
    }
  }

  const std::vector<Lines>& m_Seeds;
  std::mt19937_64 m_Rng;
  bool m_Enlarged = false;  // the case's plan was scaled up
};

const char* const kUsage =
    "usage: fuzz_regions [--cases N] [--seed S] [--work FOLDER] [--slow MS] SEED.dxf|FOLDER ...\n"
    "       fuzz_regions [--work FOLDER] --replay FILE ...\n";

// A replayed case says what it found; the findings are counted.
long g_ReplayFindings = 0;

void Replay(const std::string& text) {
  const RegionsCase result = RunRegionsCase(text);
  if (!result.loaded) std::cout << "  the drawing does not load\n";
  for (const auto& [area, perimeter] : result.regions)
    std::cout << "  region: area " << Number(area) << ", perimeter " << Number(perimeter) << "\n";
  if (!result.finding.empty()) {
    std::cout << "  finding: " << result.finding << "\n";
    ++g_ReplayFindings;
  }
}

}  // namespace

int main(int argc, char** argv) {
  fuzz::Options options;
  if (!fuzz::ParseOptions(argc, argv, kUsage, options)) return 2;
  SetRegionsFuzzFolder(options.work);
  fuzz::CaseHooks hooks;
  hooks.overrun = CancelRunningCase;
  if (options.replay) {
    hooks.run = Replay;
    const long slow = fuzz::ReplayFiles(options, hooks, kGraceMs).slow;
    return slow == 0 && g_ReplayFindings == 0 ? 0 : 1;
  }
  std::vector<Lines> seeds;
  for (const std::string& path : options.inputs) fuzz::AddSeeds(path, seeds);
  Mutator mutator(seeds, options.seed);
  // The boxes and prompts of thousands of runs say nothing a finding does
  // not; a replay shows them.
  w32sim::SetConsoleSink([](const std::wstring&) {});
  long number = 0, loaded = 0, findings = 0;
  hooks.next = [&] { return mutator.next(); };
  // A finding other than a crash is kept as finding-N.dxf, and the run
  // goes on.
  hooks.run = [&](const std::string& text) {
    const RegionsCase result = RunRegionsCase(text);
    loaded += result.loaded ? 1 : 0;
    if (!result.finding.empty()) {
      const std::string name = "finding-" + std::to_string(number) + ".dxf";
      std::ofstream(options.work + "/" + name, std::ios::binary) << text;
      std::cerr << "fuzz_regions: case " << number << ": " << result.finding << " (kept as " << name << ")\n";
      ++findings;
    }
    ++number;
  };
  const fuzz::CaseTimes times = fuzz::RunCases("fuzz_regions", options, hooks, kGraceMs);
  std::cout << "fuzz_regions: " << options.cases << " cases from " << seeds.size() << " seeds (seed "
            << options.seed << "): " << loaded << " loaded and run, " << findings << " findings; slowest "
            << times.slowestMs << " ms (case " << times.slowest << ")\n";
  return times.slow == 0 && findings == 0 ? 0 : 1;
}
