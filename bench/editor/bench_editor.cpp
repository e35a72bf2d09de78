// The editor stand-in's bookkeeping at 1e4, 1e5 and 3e5 entities: what a
// command pays for answering ALL at the selection prompt (the candidates and
// their merge into the set), and for showing, updating and erasing that many
// transients, each erased in the order it was shown, as a plug-in that
// clears its highlights does.
//
//   bench_editor [--rounds R] [N ...]      default: 3 rounds at 10000 100000 300000
//
// The figures are the processor time per entity, the best of the rounds. The
// real editor does each of these in constant time per entity, so the goal is
// linear growth: at no size may the time per entity be more than three times
// that at the smallest size. A cost that grows with the square of the count,
// as a search of a list per entity does, would be 30 times that at 3e5
// against 1e4, one of n log n about 1.4 times; the rest of the margin is for
// the memory caches, which hold the tables of 1e4 entities and not those of
// 3e5. The program fails when a goal is missed or the selection does not
// hold every entity.
#include "BenchSupport.h"

#include <arx/arx.h>
#include <arx/db_standin.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A short line per entity, in rows and columns.
AcDbLine* GridLine(size_t k) {
  const double x = static_cast<double>(k % 1000) * 2.0, y = static_cast<double>(k / 1000) * 2.0;
  return new AcDbLine(AcGePoint3d(x, y, 0.0), AcGePoint3d(x + 1.0, y + 0.5, 0.0));
}

// A drawing of n lines in model space, the working one.
void MakeDrawing(size_t n) {
  arxsim::ResetWorkingDatabase();
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) std::exit(1);
  for (size_t k = 0; k < n; ++k) {
    AcDbLine* line = GridLine(k);
    AcDbObjectId id;
    if (space->appendAcDbEntity(id, line) != Acad::eOk) std::exit(1);
    line->close();
  }
  space->close();
}

// ALL typed at the selection prompt, then an empty line; the number of
// entities in the set, and the time it took.
long SelectAll(double& seconds) {
  std::vector<std::wstring> lines = {L"ALL", L""};
  size_t next = 0;
  w32sim::SetInputSource([&lines, &next](std::wstring& line) {
    if (next == lines.size()) return false;
    line = lines[next++];
    return true;
  });
  ads_name set;
  const double start = ThreadSeconds();
  const int status = acedSSGet(nullptr, nullptr, nullptr, nullptr, set);
  seconds = ThreadSeconds() - start;
  w32sim::SetInputSource(nullptr);
  Adesk::Int32 length = -1;
  if (status != RTNORM || acedSSLength(set, &length) != RTNORM) return -1;
  acedSSFree(set);
  return length;
}

struct TransientTimes {
  double add = 0.0, update = 0.0, erase = 0.0;
};

// n transients shown, each updated, each erased in the order shown.
TransientTimes Transients(size_t n) {
  std::vector<std::unique_ptr<AcDbLine>> lines;
  for (size_t k = 0; k < n; ++k) lines.emplace_back(GridLine(k));
  AcGiTransientManager* manager = acgiGetTransientManager();
  AcArray<int> viewports;
  // Each step starts with an empty log of the calls, so that the log's
  // growth falls alike on every step and every size.
  TransientTimes t;
  arxsim::ClearTransientLog();
  double start = ThreadSeconds();
  for (auto& line : lines) manager->addTransient(line.get(), kAcGiMain, 0, viewports);
  t.add = ThreadSeconds() - start;
  arxsim::ClearTransientLog();
  start = ThreadSeconds();
  for (auto& line : lines) manager->updateTransient(line.get(), viewports);
  t.update = ThreadSeconds() - start;
  arxsim::ClearTransientLog();
  start = ThreadSeconds();
  for (auto& line : lines) manager->eraseTransient(line.get(), viewports);
  t.erase = ThreadSeconds() - start;
  arxsim::ClearTransientLog();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::vector<size_t> sizes;
  if (!ReadRoundsAndSizes(argc, argv, rounds, sizes)) {
    std::printf("usage: %s [--rounds R] [N ...]\n       (default: 3 rounds at 10000 100000 300000)\n", argv[0]);
    return 2;
  }
  if (sizes.empty()) sizes = {10000, 100000, 300000};
  // The command line's text is not wanted here.
  w32sim::SetConsoleSink([](const std::wstring&) {});

  struct Figures {
    double select = 1e300, add = 1e300, update = 1e300, erase = 1e300;
    long selected = -1;
  };
  std::map<size_t, Figures> best;
  for (int round = 0; round < rounds; ++round)
    for (size_t n : sizes) {
      Figures& f = best[n];
      MakeDrawing(n);
      double seconds = 0.0;
      f.selected = SelectAll(seconds);
      f.select = std::min(f.select, seconds);
      const TransientTimes t = Transients(n);
      f.add = std::min(f.add, t.add);
      f.update = std::min(f.update, t.update);
      f.erase = std::min(f.erase, t.erase);
    }
  arxsim::ResetWorkingDatabase();

  int status = 0;
  std::printf("The editor's bookkeeping (processor time per entity in microseconds, best of %d rounds)\n", rounds);
  std::printf("%8s | %10s %9s | %10s %10s %10s\n", "entities", "select ALL", "selected", "add", "update", "erase");
  for (size_t n : sizes) {
    const Figures& f = best[n];
    const double us = 1e6 / static_cast<double>(n);
    std::printf("%8zu | %10.3f %9ld | %10.3f %10.3f %10.3f%s\n", n, f.select * us, f.selected, f.add * us,
                f.update * us, f.erase * us, f.selected != static_cast<long>(n) ? "  NOT EVERY ENTITY SELECTED" : "");
    if (f.selected != static_cast<long>(n)) status = 1;
  }
  // Time per entity against the smallest size.
  const Figures& first = best[sizes.front()];
  for (size_t n : sizes) {
    if (n == sizes.front()) continue;
    const Figures& f = best[n];
    const double scale = static_cast<double>(sizes.front()) / static_cast<double>(n);
    std::printf("per entity at %zu against %zu (goal 3x each):", n, sizes.front());
    const struct {
      const char* name;
      double from, to;
    } figures[] = {{"select ALL", first.select, f.select},
                   {"add", first.add, f.add},
                   {"update", first.update, f.update},
                   {"erase", first.erase, f.erase}};
    for (const auto& figure : figures) {
      const double growth = figure.to * scale / figure.from;
      const bool met = growth <= 3.0;
      if (!met) status = 1;
      std::printf(" %s %.2fx (%s)", figure.name, growth, met ? "met" : "MISSED");
    }
    std::printf("\n");
  }
  return status;
}
