// A deterministic mutation driver for the DXF reader's fuzz target.
//
//   fuzz_dxf [--cases N] [--seed S] [--work FOLDER] [--slow MS] SEED.dxf|FOLDER ...
//   fuzz_dxf --replay FILE ...
//
// Each case takes one of the seed drawings and changes it a few times, the
// ways a damaged or hostile file differs from a good one: a value replaced
// by a boundary number or a long text, a group code replaced, groups
// deleted, repeated, swapped or copied in from another seed, a count
// multiplied, bytes flipped, the file cut short. The same seed number gives
// the same cases. The case being run is in the work folder as
// current-case.dxf, so a crash leaves it there; a case slower than --slow
// milliseconds (10 s unless given: a hang, not merely a big drawing) is
// kept as slow-case-N.dxf and fails the run. At the end it prints how many
// cases loaded, and how many were refused for what reason.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <arx/db_standin.h>
#include <win32/standin.h>

#include "dxf_fuzz_target.h"
#include "fuzz_cases.h"

namespace {

using fuzz::JoinLines;
using fuzz::Lines;

const char* const kValues[] = {
    "0", "-1", "1", "2", "3", "7", "255", "256", "257", "32767", "32768", "65535", "65536", "-32768",
    "2147483647", "-2147483648", "2147483648", "4294967296", "9223372036854775807", "500000000", "1000000",
    "1e300", "-1e300", "1e-300", "1e308", "1.7976931348623157e308", "5e-324", "0.0", "-0.0", "nan", "inf",
    "1e999", "", " ", "x", "$CLAYER", "SECTION", "ENDSEC", "EOF", "BLOCK", "ENDBLK", "INSERT", "LINE",
    "SPLINE", "LWPOLYLINE", "POLYLINE", "VERTEX", "SEQEND", "HATCH", "TEXT", "MTEXT", "ARC", "CIRCLE",
    "ELLIPSE", "LAYER", "STYLE", "TABLE", "ENDTAB", "ENTITIES", "BLOCKS", "TABLES", "HEADER", "CLASSES",
    "OBJECTS", "*Model_Space", "*Paper_Space", "0", "dxflib", "dxflib 1.0.0.0",
};

const char* const kCodes[] = {"0",  "1",  "2",  "3",  "5",  "6",   "8",   "9",   "10",  "11",  "20",
                              "30", "40", "41", "42", "43", "50",  "51",  "60",  "62",  "70",  "71",
                              "72", "73", "74", "75", "76", "90",  "91",  "92",  "93",  "94",  "95",
                              "96", "97", "98", "210", "230", "370", "420", "440", "999", "1001", "1071"};

class Mutator {
 public:
  Mutator(const std::vector<Lines>& seeds, uint64_t seed) : m_Seeds(seeds), m_Rng(seed) {}

  std::string next() {
    Lines lines = m_Seeds[pick(m_Seeds.size())];
    int changes = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < changes; ++i) mutate(lines);
    std::string text = JoinLines(lines);
    if (pick(12) == 0) text = byteChange(text);
    return text;
  }

 private:
  size_t pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_Rng); }
  // An even index: a group code line.
  size_t pickGroup(const Lines& lines) { return lines.size() < 2 ? 0 : 2 * pick(lines.size() / 2); }

  std::string longText() { return std::string(1000 + pick(4000), "xX #%"[pick(5)]); }

  void mutate(Lines& lines) {
    if (lines.size() < 2) return;
    size_t g = pickGroup(lines);
    switch (pick(11)) {
      case 0:  // a value replaced by a boundary value
      case 1:
        lines[g + 1] = pick(10) == 0 ? longText() : kValues[pick(sizeof kValues / sizeof *kValues)];
        break;
      case 2:  // a group code replaced
        lines[g] = pick(20) == 0 ? std::to_string(static_cast<int>(pick(2000)) - 100)
                                 : kCodes[pick(sizeof kCodes / sizeof *kCodes)];
        break;
      case 3: {  // a number scaled or negated
        double v = std::strtod(lines[g + 1].c_str(), nullptr);
        static const double kFactors[] = {-1.0, 10.0, 1000.0, 1e6, 1e9, 1e100, 0.0};
        std::ostringstream out;
        out.precision(17);
        out << v * kFactors[pick(7)];
        lines[g + 1] = out.str();
        break;
      }
      case 4:  // groups deleted
        lines.erase(lines.begin() + static_cast<long>(g),
                    lines.begin() + static_cast<long>(std::min(lines.size(), g + 2 * (1 + pick(3)))));
        break;
      case 5: {  // a run of groups repeated
        size_t n = 2 * (1 + pick(8));
        Lines run(lines.begin() + static_cast<long>(g), lines.begin() + static_cast<long>(std::min(lines.size(), g + n)));
        size_t times = pick(4) == 0 ? 1 + pick(200) : 1;
        for (size_t t = 0; t < times; ++t) lines.insert(lines.begin() + static_cast<long>(g), run.begin(), run.end());
        break;
      }
      case 6: {  // two groups swapped
        size_t h = pickGroup(lines);
        std::swap(lines[g], lines[h]);
        std::swap(lines[g + 1], lines[h + 1]);
        break;
      }
      case 7: {  // an object repeated: from a group 0 to the next
        size_t start = g;
        while (start > 0 && lines[start] != "0" && lines[start] != "  0") start -= 2;
        size_t end = start + 2;
        while (end + 1 < lines.size() && lines[end] != "0" && lines[end] != "  0") end += 2;
        Lines object(lines.begin() + static_cast<long>(start), lines.begin() + static_cast<long>(std::min(end, lines.size())));
        lines.insert(lines.begin() + static_cast<long>(start), object.begin(), object.end());
        break;
      }
      case 8: {  // groups copied in from another seed
        const Lines& other = m_Seeds[pick(m_Seeds.size())];
        if (other.size() < 2) break;
        size_t from = pickGroup(other);
        size_t n = 2 * (1 + pick(20));
        lines.insert(lines.begin() + static_cast<long>(g), other.begin() + static_cast<long>(from),
                     other.begin() + static_cast<long>(std::min(other.size(), from + n)));
        break;
      }
      case 9:  // cut short
        lines.resize(pick(lines.size()));
        break;
      default:  // a line with blanks or a carriage return around it
        lines[g + pick(2)] = (pick(2) ? " " : "") + lines[g] + (pick(2) ? "\r" : "  ");
        break;
    }
  }

  std::string byteChange(std::string text) {
    if (text.empty()) return text;
    size_t at = pick(text.size());
    switch (pick(3)) {
      case 0:
        text[at] = static_cast<char>(text[at] ^ (1 << pick(8)));
        break;
      case 1:
        text.insert(at, 1, static_cast<char>(pick(256)));
        break;
      default:
        text.erase(at, 1 + pick(16));
        break;
    }
    return text;
  }

  const std::vector<Lines>& m_Seeds;
  std::mt19937_64 m_Rng;
};

// The kind of a refusal: its message without the numbers and names in it.
std::string KindOf(const std::wstring& message) {
  std::string text = w32sim::ToUtf8(message);
  std::string kind;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      if (quoted) kind += "\"...\"";
      continue;
    }
    if (quoted) continue;
    if (c >= '0' && c <= '9') {
      if (kind.empty() || kind.back() != '#') kind += '#';
      continue;
    }
    kind += c;
  }
  return kind.substr(0, 90);
}

const char* const kUsage =
    "usage: fuzz_dxf [--cases N] [--seed S] [--work FOLDER] [--slow MS] SEED.dxf|FOLDER ...\n"
    "       fuzz_dxf [--work FOLDER] --replay FILE ...\n";

// How long a case may go on after the slow bound before the run ends: the
// reader has no cancel, so this only tells a hang from a slow case.
constexpr long kGraceMs = 20000;

void RunOne(const std::string& text) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

int main(int argc, char** argv) {
  fuzz::Options options;
  if (!fuzz::ParseOptions(argc, argv, kUsage, options)) return 2;
  SetDxfFuzzFolder(options.work);
  fuzz::CaseHooks hooks;
  hooks.run = RunOne;
  if (options.replay) return fuzz::ReplayFiles(options, hooks, kGraceMs).slow == 0 ? 0 : 1;

  std::vector<Lines> seeds;
  for (const std::string& path : options.inputs) fuzz::AddSeeds(path, seeds);
  Mutator mutator(seeds, options.seed);
  const std::string current = options.work + "/current-case.dxf";
  std::map<std::string, long> refused;
  long loaded = 0;
  hooks.next = [&] { return mutator.next(); };
  // The verdict, from a second read of the same bytes (cheap for the small
  // cases, and it keeps the target itself free of bookkeeping).
  hooks.verdict = [&](const std::string&) {
    arxsim::DrawingError error;
    if (arxsim::ReadDxf(w32sim::FromUtf8(current), error))
      ++loaded;
    else
      ++refused[KindOf(error.message)];
  };
  const fuzz::CaseTimes times = fuzz::RunCases("fuzz_dxf", options, hooks, kGraceMs);
  std::cout << "fuzz_dxf: " << options.cases << " cases from " << seeds.size() << " seeds (seed " << options.seed
            << "): " << loaded << " loaded (each walked, saved and read back), " << options.cases - loaded
            << " refused; slowest " << times.slowestMs << " ms\n";
  std::vector<std::pair<long, std::string>> kinds;
  for (const auto& [kind, count] : refused) kinds.emplace_back(count, kind);
  std::sort(kinds.rbegin(), kinds.rend());
  for (const auto& [count, kind] : kinds) std::cout << "  " << count << "  " << kind << "\n";
  return times.slow == 0 ? 0 : 1;
}
