// The engine's first half on generated plans: the intersection stage, the
// node graph (build and copy) and both tracing passes, phase by phase, beside
// GEOS's noder on the same lines.
//
//   bench_engine [--no-special] [--no-geos] [--rounds R] [N ...]
//       default: 5 rounds of 1000 10000 100000, with GEOS and the special plans
//
// The city-block plans of N lines give the processor time of each phase
// (the best of several runs in alternating rounds), the pieces, nodes,
// outlines and faces found, the growth of the whole first half from 1e4 to
// 1e5 lines (at most 12 times) and its ratio to GEOS (at most one half); the
// program fails when either limit is missed. Two plans that used to cost
// far more than their size follow: 400 overlapping collinear segments and
// 10 000 separate squares.
#include <algorithm>
#include <ctime>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CityPlan.h"
#include "engine/ElementList.h"
#include "engine/IntersectionStage.h"
#include "engine/LoopTracer.h"
#include "engine/NodeGraph.h"
#include "common/Settings.h"
#include "engine/Tolerances.h"

#if MRVT_WITH_GEOS
#include <geos_c.h>
#endif

namespace {

typedef PlanLine Line;

// Segments on one line, each overlapping most of the others: segment k runs
// from k to k + count on the x axis.
std::vector<Line> CollinearPlan(size_t count) {
  std::vector<Line> lines;
  for (size_t k = 0; k < count; ++k) lines.push_back({{double(k), 0.0}, {double(k + count), 0.0}});
  return lines;
}

// Unit squares in rows and columns, one unit apart.
std::vector<Line> SquaresPlan(size_t squares) {
  size_t side = 1;
  while (side * side < squares) ++side;
  std::vector<Line> lines;
  for (size_t k = 0; k < squares; ++k) {
    const double x = 2.0 * (k % side), y = 2.0 * (k / side);
    lines.push_back({{x, y}, {x + 1, y}});
    lines.push_back({{x + 1, y}, {x + 1, y + 1}});
    lines.push_back({{x + 1, y + 1}, {x, y + 1}});
    lines.push_back({{x, y + 1}, {x, y}});
  }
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
// The phases of the first half, in the order they run.
enum Phase { kStage, kGraph, kOutlines, kFaces, kPhases };
const char* const kPhaseNames[kPhases] = {"stage", "graph", "outlines", "faces"};

struct Run {
  double seconds[kPhases] = {};
  double total = 0.0;
  size_t pieces = 0, nodes = 0, outlines = 0, faces = 0;
};

// Pass 1: outer outlines on the copy, dropping the parts inside an outline
// found so far, as the island outlines do.
size_t OutlinePass(CKvlNodeGraph& graph) {
  size_t outlines = 0;
  LoopBimap walk;
  CKvlBoundaryNode repeated;
  bool tailCut = false;
  PointLoopIndex maps;
  while (!graph.empty()) {
    TraceLoop(graph, walk, kTraceOuterOutline, tailCut, repeated);
    RemoveLoopNodes(graph, walk);
    if (walk.size() > 1) {
      ++outlines;
      LoopPointMap map;
      int key = 0;
      for (const auto& entry : walk.left) map[key++] = entry.second.GetFromPoint();
      maps.Add(map);
    }
    walk.clear();
    PruneComponentsInsidePointLoops(graph, maps);
  }
  return outlines;
}

// Pass 2: faces on the graph itself, removing each face's first edge (or the
// repeated edge after a tail cut).
size_t FacePass(CKvlNodeGraph& graph) {
  size_t faces = 0;
  LoopBimap walk;
  bool tailCut = false;
  while (!graph.empty()) {
    CKvlBoundaryNode closing;
    TraceLoop(graph, walk, kTraceFace, tailCut, closing);
    auto node = closing.m_Payload;
    if (!tailCut && walk.size() > 1) {
      closing = walk.left.find(1.0f)->second;
      node = closing.m_Payload;
      ++faces;
    } else if (tailCut) {
      node = walk.left.begin()->second.m_Payload;
    }
    walk.clear();
    RemoveClosingEdge(node, graph, closing);
  }
  return faces;
}

Run RunEngine(const std::vector<Line>& lines, int repeats) {
  Run best;
  for (int r = 0; r < repeats; ++r) {
    Run run;
    CKvlElementList list;
    for (const Line& line : lines) list.push_back(new CKvlElement(std::vector<AcGePoint2d>{line.a, line.b}));
    double start = ThreadSeconds();
    auto lap = [&run, &start](Phase phase) {
      const double now = ThreadSeconds();
      run.seconds[phase] = now - start;
      start = now;
    };
    SplitElementsAtIntersections(list);
    lap(kStage);
    CKvlNodeGraph faces = BuildNodeGraph(list);
    CKvlNodeGraph outlines = CopyNodeGraph(faces);
    lap(kGraph);
    run.pieces = list.size();
    run.nodes = faces.size();
    run.outlines = OutlinePass(outlines);
    lap(kOutlines);
    run.faces = FacePass(faces);
    lap(kFaces);
    for (double s : run.seconds) run.total += s;
    if (r == 0) {
      best = run;
    } else {
      for (int p = 0; p < kPhases; ++p) best.seconds[p] = std::min(best.seconds[p], run.seconds[p]);
      best.total = std::min(best.total, run.total);
    }
    DeleteElements(list);
  }
  return best;
}

void Keep(std::map<size_t, Run>& best, size_t n, const Run& run) {
  if (!best.count(n)) {
    best[n] = run;
    return;
  }
  Run& kept = best[n];
  for (int p = 0; p < kPhases; ++p) kept.seconds[p] = std::min(kept.seconds[p], run.seconds[p]);
  kept.total = std::min(kept.total, run.total);
}

#if MRVT_WITH_GEOS
double RunGeos(const std::vector<Line>& lines, int repeats, size_t& pieces) {
  GEOSContextHandle_t context = GEOS_init_r();
  double best = 0.0;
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
    if (r == 0 || seconds < best) best = seconds;
    pieces = noded ? static_cast<size_t>(GEOSGetNumGeometries_r(context, noded)) : 0;
    if (noded) GEOSGeom_destroy_r(context, noded);
    GEOSGeom_destroy_r(context, all);
  }
  GEOS_finish_r(context);
  return best;
}
#endif

void PrintPhases(const char* name, const Run& run) {
  std::printf("%-22s", name);
  for (double s : run.seconds) std::printf(" %9.4f", s);
  std::printf(" %9.4f | %8zu %8zu %8zu %8zu\n", run.total, run.pieces, run.nodes, run.outlines, run.faces);
}

void PrintHeader() {
  std::printf("%-22s", "plan");
  for (const char* name : kPhaseNames) std::printf(" %9s", name);
  std::printf(" %9s | %8s %8s %8s %8s\n", "total", "pieces", "nodes", "outlines", "faces");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes;
  bool special = true;
  [[maybe_unused]] bool withGeos = MRVT_WITH_GEOS;  // read only where GEOS is built in
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::printf("usage: %s [--no-special] [--no-geos] [--rounds R] [N ...]   (default 5 rounds of 1000 10000 100000)\n",
                  argv[0]);
      return 0;
    }
    if (arg == "--no-special") {
      special = false;
    } else if (arg == "--no-geos") {
      withGeos = false;
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    }
  }
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  // The heap keeps the pages a run frees, so that no run pays for fresh pages
  // of the kernel because an earlier one gave its pages back.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);

  std::printf("The engine's first half on generated plans (processor seconds, best of the runs)\n\n");
  std::fflush(stdout);
  // The sizes take turns round after round, so that a busy spell of the
  // machine slows every size alike; each keeps its best run.
  std::map<size_t, std::vector<Line>> plans;
  for (size_t n : sizes) plans[n] = CityPlan(n);
  std::map<size_t, Run> engine;
  std::map<size_t, double> geos;
  std::map<size_t, size_t> geosPieces;
  for (int round = 0; round < rounds; ++round) {
    for (size_t n : sizes) {
      SetTolerancesFor(plans[n]);
      const int repeats = n <= 1000 ? 5 : n <= 10000 ? 2 : 1;
      Keep(engine, n, RunEngine(plans[n], repeats));
#if MRVT_WITH_GEOS
      if (withGeos) {
        const double g = RunGeos(plans[n], repeats, geosPieces[n]);
        if (!geos.count(n) || g < geos[n]) geos[n] = g;
      }
#endif
    }
  }
  std::printf("City-block plans\n");
  PrintHeader();
  for (size_t n : sizes) PrintPhases((std::to_string(n) + " lines").c_str(), engine[n]);
#if MRVT_WITH_GEOS
  if (withGeos) {
    std::printf("\nGEOS's noder on the same lines\n%-22s %9s %9s %9s\n", "plan", "GEOS s", "pieces", "ratio");
    for (size_t n : sizes)
      std::printf("%-22s %9.4f %9zu %8.2fx\n", (std::to_string(n) + " lines").c_str(), geos[n], geosPieces[n],
                  engine[n].total / geos[n]);
  }
#else
  std::printf("(built without GEOS: configure with MRVT_WITH_GEOS=ON after scripts/setup)\n");
#endif

  int status = 0;
  if (engine.count(10000) && engine.count(100000)) {
    const double growth = engine[100000].total / engine[10000].total;
    std::printf("\ngrowth 1e4 -> 1e5: first half %.2fx (limit 12x: %s)", growth, growth <= 12.0 ? "met" : "EXCEEDED");
    for (int p = 0; p < kPhases; ++p)
      std::printf(", %s %.2fx", kPhaseNames[p], engine[100000].seconds[p] / engine[10000].seconds[p]);
    std::printf("\n");
    if (!(growth <= 12.0)) status = 1;
  }
#if MRVT_WITH_GEOS
  if (engine.count(100000) && geos.count(100000)) {
    const double ratio = engine[100000].total / geos[100000];
    std::printf("1e5 lines beside GEOS: %.2fx (limit 0.5x: %s)\n", ratio, ratio <= 0.5 ? "met" : "EXCEEDED");
    if (!(ratio <= 0.5)) status = 1;
  }
#endif

  if (special) {
    std::printf("\nPlans that once cost far more than their size (one run each)\n");
    PrintHeader();
    const std::pair<const char*, std::vector<Line>> cases[] = {
        {"400 collinear overlaps", CollinearPlan(400)},
        {"10000 separate squares", SquaresPlan(10000)},
    };
    for (const auto& c : cases) {
      SetTolerancesFor(c.second);
      PrintPhases(c.first, RunEngine(c.second, 1));
      std::fflush(stdout);
    }
  }
  return status;
}
