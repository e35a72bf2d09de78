// The hover of the interactive stage: what the input point monitor does on
// every cursor move (the point into the engine's plane, the region index's
// box query, the exact test against the candidates, and the highlight
// replaced when the region under the cursor changed) over the regions of a
// city plan (CityPlan.h).
//
//   bench_hover [--rounds R] [N ...]      default: 3 rounds at 10000 100000 lines
//
// Two cursor paths per plan: a glide (steps of a unit, about a pixel of a
// view that shows a few blocks, so the region changes now and then) and
// jumps (every move lands in another block, so every move redraws). The
// figure is the processor time per move, the best of the rounds. The goal:
// 1 ms or less per move at 1e5 lines (a user moves the cursor 60 times a
// second). The program fails when a goal is missed or a path finds no
// region.
#include <arx/ed.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CityPlan.h"
#include "core/InputPointMonitor.h"
#include "core/ProcessingDriver.h"
#include "core/RegionIndex.h"
#include "core/RunContext.h"
#include "common/Settings.h"
#include "core/WorkingPlane.h"

namespace {

struct PathResult {
  double secondsPerMove = 1e300;
  long found = 0, redraws = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::vector<size_t> sizes;
  if (!ReadRoundsAndSizes(argc, argv, rounds, sizes)) {
    std::printf("usage: %s [--rounds R] [N ...]\n       (default: 3 rounds at 10000 100000)\n", argv[0]);
    return 2;
  }
  if (sizes.empty()) sizes = {10000, 100000};

  static SettingsRecord settings;
  g_pSettings = &settings;
  bool ok = true;
  std::printf("Hover per cursor move (processor time, best of %d rounds)\n", rounds);
  std::printf("%8s %8s | %-6s %8s %10s %8s\n", "lines", "regions", "path", "moves", "us/move", "redraws");
  for (size_t n : sizes) {
    CDivData run;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const PlanLine& line : CityPlan(n)) {
      run.m_Curves.insert(CollectedCurve{
          AcDbObjectId(), new AcDbLine(AcGePoint3d(line.a.x, line.a.y, 0), AcGePoint3d(line.b.x, line.b.y, 0))});
      minX = std::min({minX, line.a.x, line.b.x});
      minY = std::min({minY, line.a.y, line.b.y});
      maxX = std::max({maxX, line.a.x, line.b.x});
      maxY = std::max({maxY, line.a.y, line.b.y});
    }
    g_ProcessState = 1;
    RunProcessing(run);
    RegionHandles handles;
    RegionIndex index;
    BuildRegionIndex(run.m_Loops, handles, index);
    g_HoverEntities = &run.m_HoverEntities;
    g_HighlightViewports = &run.m_Viewports;
    run.m_HighlightWidth = 0.5;

    // The glide: across the plan's middle row of blocks and back, a unit a
    // move. The jumps: random points of the plan.
    const double midY = (minY + maxY) / 2 + 37.0;
    std::vector<AcGePoint3d> glide, jumps;
    for (double x = minX; x <= maxX; x += 1.0) glide.emplace_back(x, midY, 0.0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(minX, maxX), uy(minY, maxY);
    for (size_t i = 0; i < glide.size(); ++i) jumps.emplace_back(ux(rng), uy(rng), 0.0);

    const std::pair<const char*, const std::vector<AcGePoint3d>*> paths[] = {{"glide", &glide}, {"jumps", &jumps}};
    for (const auto& path : paths) {
      PathResult best;
      for (int r = 0; r < rounds; ++r) {
        AsdkInputPointMonitor monitor;
        monitor.Setup(&index, &handles, g_WorkingPlane, run.m_Loops.end(), &run.m_HighlightWidth,
                      &run.m_AppliedHighlightWidth, nullptr, nullptr);
        PathResult result;
        AcEdInputPointMonitorResult output;
        CKvlClosedLoopList::iterator shown = run.m_Loops.end();
        const double start = ThreadSeconds();
        for (const AcGePoint3d& p : *path.second) {
          const AcEdInputPoint input(nullptr, true, 0, p, p, p, p);
          monitor.monitorInputPoint(input, output);
          if (monitor.m_CurrentRegion != run.m_Loops.end()) ++result.found;
          if (monitor.m_LastShown != shown) {
            ++result.redraws;
            shown = monitor.m_LastShown;
          }
        }
        result.secondsPerMove = (ThreadSeconds() - start) / path.second->size();
        monitor.ClearHighlight();
        if (result.secondsPerMove < best.secondsPerMove) best = result;
      }
      std::printf("%8zu %8zu | %-6s %8zu %10.2f %8ld\n", n, run.m_Loops.size(), path.first, path.second->size(),
                  best.secondsPerMove * 1e6, best.redraws);
      if (best.found == 0) {
        std::printf("  no region found on the %s path\n", path.first);
        ok = false;
      }
      if (n >= 100000 && best.secondsPerMove > 1e-3) {
        std::printf("  goal missed: more than 1 ms a move at %zu lines\n", n);
        ok = false;
      }
    }
    g_HoverEntities = nullptr;
    g_HighlightViewports = nullptr;
  }
  return ok ? 0 : 1;
}
