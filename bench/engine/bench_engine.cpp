// The intersection stage on N lines of a generated city-block plan, beside
// GEOS's noder on the same lines.
//
//   bench_engine [N ...]      default: 1000 10000 100000
//
// Prints the processor time of each size (the best of several runs in
// alternating rounds) and per line, the number of pieces, the growth
// from 1e4 to 1e5 lines (which must stay under 15 times; the program fails
// when it does not) and the ratio to GEOS.
#include <ctime>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ElementList.h"
#include "ElementPoints.h"
#include "IntersectionStage.h"
#include "Settings.h"
#include "Tolerances.h"

#if MRVT_WITH_GEOS
#include <geos_c.h>
#endif

namespace {

struct Line {
  AcGePoint2d a, b;
};

// A plan of square blocks in rows and columns, nine lines each, drawn the
// way plans are: block outlines whose sides overshoot the corners a little
// (so they cross there), a lot line across the block, a lot line that ends on
// it, a footpath across both, and the street centre lines below and left of
// the block, which meet their neighbours end to end. Sizes and positions are
// jittered; the same N always gives the same plan.
std::vector<Line> CityPlan(size_t count) {
  std::mt19937 rng(static_cast<unsigned>(count));
  std::uniform_real_distribution<double> jitter(-1.0, 1.0);
  const double block = 100.0, street = 20.0, pitch = block + street, overshoot = 0.4;
  const size_t perBlock = 9;
  const size_t blocks = (count + perBlock - 1) / perBlock;
  size_t side = 1;
  while (side * side < blocks) ++side;
  std::vector<Line> lines;
  lines.reserve(blocks * perBlock);
  for (size_t k = 0; k < blocks; ++k) {
    const double x0 = (k % side) * pitch + 2 * jitter(rng), y0 = (k / side) * pitch + 2 * jitter(rng);
    const double x1 = x0 + block + 3 * jitter(rng), y1 = y0 + block + 3 * jitter(rng);
    const double o = overshoot * (1.5 + jitter(rng));
    lines.push_back({{x0 - o, y0}, {x1 + o, y0}});
    lines.push_back({{x1, y0 - o}, {x1, y1 + o}});
    lines.push_back({{x1 + o, y1}, {x0 - o, y1}});
    lines.push_back({{x0, y1 + o}, {x0, y0 - o}});
    const double xm = x0 + (x1 - x0) * (0.4 + 0.2 * (jitter(rng) + 1) / 2);
    const double ym = y0 + (y1 - y0) * (0.3 + 0.4 * (jitter(rng) + 1) / 2);
    lines.push_back({{xm, y0 - o}, {xm + 3 * jitter(rng), y1 + o}});
    lines.push_back({{x0 - o, ym}, {xm + (lines.back().b.x - xm) * (ym - y0 + o) / (y1 - y0 + 2 * o), ym}});
    lines.push_back({{x0 + 7, y0 + 4}, {x1 - 5, y1 - 9}});
    const double sx = (k % side) * pitch - street / 2, sy = (k / side) * pitch - street / 2;
    lines.push_back({{sx, sy}, {sx + pitch, sy}});
    lines.push_back({{sx, sy}, {sx, sy + pitch}});
  }
  lines.resize(count);
  return lines;
}

// The tolerances a run would derive from these lines (automatic mode).
void SetTolerancesFor(const std::vector<Line>& lines) {
  std::deque<double> lengths;
  for (const Line& line : lines) lengths.push_back(line.a.distanceTo(line.b));
  std::vector<double> statistics;
  LengthStatistics(lengths, false, statistics);
  SettingsRecord settings;
  ToleranceInfo info;
  DeriveTolerances(info, &statistics, &settings);
}

// The processor time of the calling thread: what the work itself costs,
// whatever else the machine runs meanwhile.
double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + 1e-9 * now.tv_nsec;
}

struct Run {
  double seconds = 0.0;
  size_t pieces = 0;
};

Run RunEngine(const std::vector<Line>& lines, int repeats) {
  Run best;
  for (int r = 0; r < repeats; ++r) {
    CKvlElementList list;
    for (const Line& line : lines) list.push_back(new CKvlElement(std::vector<AcGePoint2d>{line.a, line.b}));
    const double start = ThreadSeconds();
    SplitElementsAtIntersections(list);
    const double seconds = ThreadSeconds() - start;
    if (r == 0 || seconds < best.seconds) best.seconds = seconds;
    best.pieces = list.size();
    DeleteElements(list);
  }
  return best;
}

#if MRVT_WITH_GEOS
Run RunGeos(const std::vector<Line>& lines, int repeats) {
  GEOSContextHandle_t context = GEOS_init_r();
  Run best;
  for (int r = 0; r < repeats; ++r) {
    std::vector<GEOSGeometry*> parts;
    parts.reserve(lines.size());
    for (const Line& line : lines) {
      GEOSCoordSequence* points = GEOSCoordSeq_create_r(context, 2, 2);
      GEOSCoordSeq_setXY_r(context, points, 0, line.a.x, line.a.y);
      GEOSCoordSeq_setXY_r(context, points, 1, line.b.x, line.b.y);
      parts.push_back(GEOSGeom_createLineString_r(context, points));
    }
    GEOSGeometry* all =
        GEOSGeom_createCollection_r(context, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
    const double start = ThreadSeconds();
    GEOSGeometry* noded = GEOSNode_r(context, all);
    const double seconds = ThreadSeconds() - start;
    if (r == 0 || seconds < best.seconds) best.seconds = seconds;
    best.pieces = noded ? static_cast<size_t>(GEOSGetNumGeometries_r(context, noded)) : 0;
    if (noded) GEOSGeom_destroy_r(context, noded);
    GEOSGeom_destroy_r(context, all);
  }
  GEOS_finish_r(context);
  return best;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help") {
      std::printf("usage: %s [N ...]   (default 1000 10000 100000)\n", argv[0]);
      return 0;
    }
    sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  }
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  // The heap keeps the pages a run frees, so that no run pays for fresh pages
  // of the kernel because an earlier one gave its pages back.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);

  std::printf("Intersection stage on a generated city-block plan (processor seconds, best of the runs)\n");
  std::fflush(stdout);
#if MRVT_WITH_GEOS
  std::printf("%9s %10s %12s %9s | %10s %12s %9s | %8s\n", "lines", "engine s", "us per line", "pieces", "GEOS s",
              "us per line", "pieces", "ratio");
#else
  std::printf("%9s %10s %12s %9s   (GEOS not installed: run bench/engine/setup)\n", "lines", "engine s",
              "us per line", "pieces");
#endif
  // The sizes take turns round after round, so that a busy spell of the
  // machine slows every size alike; each keeps its best run.
  const int rounds = 5;
  std::map<size_t, std::vector<Line>> plans;
  for (size_t n : sizes) plans[n] = CityPlan(n);
  std::map<size_t, Run> engine, geos;
  auto keepBest = [](std::map<size_t, Run>& best, size_t n, const Run& run) {
    if (!best.count(n) || run.seconds < best[n].seconds) best[n] = run;
  };
  for (int round = 0; round < rounds; ++round) {
    for (size_t n : sizes) {
      SetTolerancesFor(plans[n]);
      const int repeats = n <= 1000 ? 5 : n <= 10000 ? 2 : 1;
      keepBest(engine, n, RunEngine(plans[n], repeats));
#if MRVT_WITH_GEOS
      keepBest(geos, n, RunGeos(plans[n], repeats));
#endif
    }
  }
  for (size_t n : sizes) {
    const Run& e = engine[n];
#if MRVT_WITH_GEOS
    const Run& g = geos[n];
    std::printf("%9zu %10.4f %12.2f %9zu | %10.4f %12.2f %9zu | %7.2fx\n", n, e.seconds, 1e6 * e.seconds / n,
                e.pieces, g.seconds, 1e6 * g.seconds / n, g.pieces, e.seconds / g.seconds);
#else
    std::printf("%9zu %10.4f %12.2f %9zu\n", n, e.seconds, 1e6 * e.seconds / n, e.pieces);
#endif
  }

  int status = 0;
  if (engine.count(10000) && engine.count(100000)) {
    const double growth = engine[100000].seconds / engine[10000].seconds;
    std::printf("growth 1e4 -> 1e5: engine %.2fx (limit 15x: %s)", growth, growth < 15.0 ? "met" : "EXCEEDED");
    if (geos.count(10000) && geos.count(100000))
      std::printf(", GEOS %.2fx", geos[100000].seconds / geos[10000].seconds);
    std::printf("\n");
    if (!(growth < 15.0)) status = 1;
  }
  return status;
}
