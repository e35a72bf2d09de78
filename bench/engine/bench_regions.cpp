// The whole processing of a run on generated plans, from database curves to
// measured regions with their islands, beside GEOS's node-and-polygonize on
// the same lines.
//
//   bench_regions [--rounds R] [--plan NAME] [N ...]
//                              default: 3 rounds of every plan at 1000 10000 100000,
//                              then the repeated and concentric plans
//
// Four plans of N curves each: a city plan of blocks, the same plan inside a
// frame (the frame's box holds everything, so the whole plan is one group),
// a plan of overlapping circles with an arc across each, and the city plan
// whose block outlines stop short of every corner (a gap well within the
// run's tolerance). After them, drawings that repeat themselves (copies of
// one square, of one line, of one circle) and concentric circles, at three
// sizes each, with the growth of each doubling (about 2x where the work
// grows as n log n; shown only). Every run is
// made in a child process of its own, so that its peak memory is its own:
// the figures are the processor time of the work (the best of the rounds;
// the sizes take turns, so that a busy spell of the machine slows all alike)
// and the peak resident memory the work added. GEOS gets the same lines (the
// arcs and circles as fine polylines); its face count must equal the number
// of regions, except on the plan with gaps: GEOS joins no gap, so it finds
// fewer faces there, and the engine's regions must equal those of the city
// plan of the same size instead. The goals: at 1e5 curves no slower than
// GEOS (ratio 1.0 or less), growth from 1e4 to 1e5 curves of 12 times or
// less; on the gaps plan, where GEOS does less, both are shown only. The
// program fails when a count differs or a goal is missed.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CityPlan.h"
#include "ProcessingDriver.h"
#include "RunContext.h"
#include "Settings.h"

#if MRVT_WITH_GEOS
#include <geos_c.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

// One curve of a plan: a line, or an arc (a circle when it turns fully).
struct Curve {
  bool arc = false;
  AcGePoint2d a, b;           // a line's ends
  AcGePoint2d centre;         // an arc's centre, radius and angles
  double radius = 0.0, start = 0.0, end = 0.0;
};

Curve Line(AcGePoint2d a, AcGePoint2d b) {
  Curve c;
  c.a = a;
  c.b = b;
  return c;
}

Curve Arc(AcGePoint2d centre, double radius, double start, double end) {
  Curve c;
  c.arc = true;
  c.centre = centre;
  c.radius = radius;
  c.start = start;
  c.end = end;
  return c;
}

// The city plan (CityPlan.h) with its crossings apart.
std::vector<Curve> CityCurves(size_t count) {
  std::vector<Curve> curves;
  for (const PlanLine& line : CityPlan(count, LotLines::kApart)) curves.push_back(Line(line.a, line.b));
  return curves;
}

// The city plan whose block outlines stop short of their corners ("gaps").
std::vector<Curve> GapCityCurves(size_t count) {
  std::vector<Curve> curves;
  for (const PlanLine& line : CityPlan(count, LotLines::kApart, Corners::kShort))
    curves.push_back(Line(line.a, line.b));
  return curves;
}

// The city plan of N - 4 lines inside a frame 50 units around it ("framed").
std::vector<Curve> FramedCityPlan(size_t count) {
  std::vector<Curve> curves = CityCurves(count - 4);
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const Curve& c : curves) {
    minX = std::min({minX, c.a.x, c.b.x});
    minY = std::min({minY, c.a.y, c.b.y});
    maxX = std::max({maxX, c.a.x, c.b.x});
    maxY = std::max({maxY, c.a.y, c.b.y});
  }
  minX -= 50;
  minY -= 50;
  maxX += 50;
  maxY += 50;
  curves.push_back(Line({minX, minY}, {maxX, minY}));
  curves.push_back(Line({maxX, minY}, {maxX, maxY}));
  curves.push_back(Line({maxX, maxY}, {minX, maxY}));
  curves.push_back(Line({minX, maxY}, {minX, minY}));
  return curves;
}

// Circles in rows and columns, each overlapping its neighbours in the row,
// with an arc over its top whose ends lie inside it. Jittered; no three
// curves cross near one point.
std::vector<Curve> CirclesPlan(size_t count) {
  std::mt19937 rng(static_cast<unsigned>(count) + 7u);
  std::uniform_real_distribution<double> jitter(-1.0, 1.0);
  const size_t cells = (count + 1) / 2;
  size_t side = 1;
  while (side * side < cells) ++side;
  std::vector<Curve> curves;
  for (size_t k = 0; k < cells; ++k) {
    const AcGePoint2d c((k % side) * 100.0 + 2 * jitter(rng), (k / side) * 150.0 + 2 * jitter(rng));
    curves.push_back(Arc(c, 60.0 + 2 * jitter(rng), 0.0, 2 * kPi));
    curves.push_back(Arc(AcGePoint2d(c.x + jitter(rng), c.y + 40.0), 35.0 + jitter(rng), 0.0, kPi));
  }
  curves.resize(count);
  return curves;
}

// Copies of one drawing: N / 4 copies of one square ("copies"), a triangle
// whose base is drawn N - 2 times ("lines"), N copies of one circle ("circle
// copies"); and N concentric circles of radius 1 .. N ("rings").
std::vector<Curve> SquareCopies(size_t count) {
  std::vector<Curve> curves;
  for (size_t k = 0; k < count / 4; ++k) {
    curves.push_back(Line({0, 0}, {10, 0}));
    curves.push_back(Line({10, 0}, {10, 10}));
    curves.push_back(Line({10, 10}, {0, 10}));
    curves.push_back(Line({0, 10}, {0, 0}));
  }
  return curves;
}

std::vector<Curve> LineCopies(size_t count) {
  std::vector<Curve> curves(count - 2, Line({0, 0}, {10, 0}));
  curves.push_back(Line({10, 0}, {5, 8}));
  curves.push_back(Line({5, 8}, {0, 0}));
  return curves;
}

std::vector<Curve> CircleCopies(size_t count) { return std::vector<Curve>(count, Arc({0, 0}, 5.0, 0.0, 2 * kPi)); }

std::vector<Curve> ConcentricRings(size_t count) {
  std::vector<Curve> curves;
  for (size_t k = 1; k <= count; ++k) curves.push_back(Arc({0, 0}, double(k), 0.0, 2 * kPi));
  return curves;
}

// The processor time of the calling thread.
double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + 1e-9 * now.tv_nsec;
}

// A field of /proc/self/status in kB.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
  return -1;
}

struct Result {
  double seconds = -1.0;
  long regions = -1;
  long peakKb = -1;  // the resident memory the work added at its peak
};

// Runs the work in a child process: prepare (not measured) returns the
// work, whose time and added peak memory are measured.
Result InChild(const std::function<std::function<long()>()>& prepare) {
  int fds[2];
  if (pipe(fds) != 0) return Result();
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::function<long()> work = prepare();
    // Resets the peak of the resident set to the present one.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = StatusKb("VmRSS:");
    Result r;
    const double start = ThreadSeconds();
    r.regions = work();
    r.seconds = ThreadSeconds() - start;
    r.peakKb = StatusKb("VmHWM:") - before;
    if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Result r;
  if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = Result();
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return r;
}

// The engine: database curves in, the driver, every region measured.
Result RunEngine(const std::vector<Curve>& curves) {
  return InChild([&curves]() -> std::function<long()> {
    static SettingsRecord settings;
    g_pSettings = &settings;
    auto* run = new CDivData;
    for (const Curve& c : curves) {
      AcDbCurve* curve = nullptr;
      if (!c.arc)
        curve = new AcDbLine(AcGePoint3d(c.a.x, c.a.y, 0), AcGePoint3d(c.b.x, c.b.y, 0));
      else if (c.end - c.start >= 2 * kPi)
        curve = new AcDbCircle(AcGePoint3d(c.centre.x, c.centre.y, 0), AcGeVector3d::kZAxis, c.radius);
      else
        curve = new AcDbArc(AcGePoint3d(c.centre.x, c.centre.y, 0), AcGeVector3d::kZAxis, c.radius, c.start, c.end);
      run->m_Curves.insert(CollectedCurve{AcDbObjectId(), curve});
    }
    return [run]() -> long {
      g_ProcessState = 1;
      RunProcessing(*run);
      double total = 0.0;
      for (CKvlClosedLoop& loop : run->m_Loops) total += loop.GetArea() + loop.GetPerimeter();
      if (!std::isfinite(total)) return -2;
      return static_cast<long>(run->m_Loops.size());
    };
  });
}

#if MRVT_WITH_GEOS
// GEOS: the same lines noded and polygonized; the number of faces.
Result RunGeos(const std::vector<Curve>& curves) {
  return InChild([&curves]() -> std::function<long()> {
    GEOSContextHandle_t context = GEOS_init_r();
    std::vector<GEOSGeometry*> parts;
    for (const Curve& c : curves) {
      std::vector<AcGePoint2d> points;
      if (!c.arc) {
        points = {c.a, c.b};
      } else {
        // Fine enough that every crossing of the plan stays where it is.
        const int steps = std::max(8, static_cast<int>(std::ceil((c.end - c.start) / (kPi / 90))));
        for (int i = 0; i <= steps; ++i) {
          const double t = c.start + (c.end - c.start) * i / steps;
          points.emplace_back(c.centre.x + c.radius * std::cos(t), c.centre.y + c.radius * std::sin(t));
        }
        // A circle closes exactly; rounding would leave a gap at its seam.
        if (c.end - c.start >= 2 * kPi) points.back() = points.front();
      }
      GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, static_cast<unsigned>(points.size()), 2);
      for (size_t i = 0; i < points.size(); ++i)
        GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), points[i].x, points[i].y);
      parts.push_back(GEOSGeom_createLineString_r(context, sequence));
    }
    GEOSGeometry* all =
        GEOSGeom_createCollection_r(context, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size()));
    return [context, all]() -> long {
      GEOSGeometry* noded = GEOSNode_r(context, all);
      if (!noded) return -2;
      const GEOSGeometry* pieces[] = {noded};
      GEOSGeometry* faces = GEOSPolygonize_r(context, pieces, 1);
      const long count = faces ? GEOSGetNumGeometries_r(context, faces) : -2;
      return count;
    };
  });
}
#endif

struct Plan {
  const char* name;
  std::vector<Curve> (*make)(size_t);
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes;
  int rounds = 3;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::printf("usage: %s [--rounds R] [--plan city|framed|circles|gaps] [N ...]\n", argv[0]);
      std::printf("       (default: 3 rounds of every plan at 1000 10000 100000)\n");
      return 0;
    }
    if (arg == "--plan" && i + 1 < argc) {
      only = argv[++i];
      continue;
    }
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  }
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  const Plan plans[] = {
      {"city", CityCurves}, {"framed", FramedCityPlan}, {"circles", CirclesPlan}, {"gaps", GapCityCurves}};
  const int planCount = 4, gapPlan = 3, cityPlan = 0;
  auto chosen = [&only, &plans](int p) { return only.empty() || only == plans[p].name; };

  std::printf("Whole processing, curves to measured regions (processor seconds, best of %d rounds;\n", rounds);
  std::printf("peak: resident memory the run added, MB)\n");
  std::map<std::pair<int, size_t>, Result> engine, geos;
  std::map<std::pair<int, size_t>, std::vector<Curve>> inputs;
  for (int p = 0; p < planCount; ++p)
    if (chosen(p))
      for (size_t n : sizes) inputs[{p, n}] = plans[p].make(n);
  auto keep = [](std::map<std::pair<int, size_t>, Result>& best, std::pair<int, size_t> key, const Result& r) {
    auto found = best.find(key);
    if (found == best.end()) {
      best[key] = r;
      return;
    }
    if (r.seconds >= 0.0 && (found->second.seconds < 0.0 || r.seconds < found->second.seconds)) {
      found->second.seconds = r.seconds;
    }
    found->second.peakKb = std::max(found->second.peakKb, r.peakKb);
    if (found->second.regions != r.regions) found->second.regions = -3;  // not the same every time
  };
  for (int round = 0; round < rounds; ++round)
    for (int p = 0; p < planCount; ++p)
      for (size_t n : sizes) {
        if (!chosen(p)) continue;
        keep(engine, {p, n}, RunEngine(inputs[{p, n}]));
#if MRVT_WITH_GEOS
        keep(geos, {p, n}, RunGeos(inputs[{p, n}]));
#endif
      }

  int status = 0;
  std::printf("%-12s %8s | %9s %8s %8s | %9s %8s %8s | %6s\n", "plan", "curves", "engine s", "regions", "peak MB",
              "GEOS s", "faces", "peak MB", "ratio");
  for (int p = 0; p < planCount; ++p) {
    if (!chosen(p)) continue;
    for (size_t n : sizes) {
      const Result& e = engine[{p, n}];
      const Result& g = geos.count({p, n}) ? geos[{p, n}] : Result();
      // The gaps plan closes its corners: as many regions as the city plan
      // (when that ran at this size too); GEOS finds fewer faces there.
      bool differ = MRVT_WITH_GEOS && e.regions != g.regions;
      std::string note = differ ? "  COUNTS DIFFER" : "";
      if (p == gapPlan) {
        differ = engine.count({cityPlan, n}) && e.regions != engine[{cityPlan, n}].regions;
        note = differ ? "  REGIONS DIFFER FROM THE CITY PLAN" : "";
      }
      std::printf("%-12s %8zu | %9.4f %8ld %8.1f | %9.4f %8ld %8.1f | %5.2fx%s\n", plans[p].name, n, e.seconds,
                  e.regions, e.peakKb / 1024.0, g.seconds, g.regions, g.peakKb / 1024.0,
                  g.seconds > 0 ? e.seconds / g.seconds : 0.0, note.c_str());
      if (differ) status = 1;
      if (e.regions < 0) status = 1;
    }
    if (engine.count({p, 10000}) && engine.count({p, 100000})) {
      const double growth = engine[{p, 100000}].seconds / engine[{p, 10000}].seconds;
      const bool growthMet = growth <= 12.0;
      // On the gaps plan GEOS joins no gap and does less: its figures are
      // shown beside the engine's, and only the region count is a goal.
      const bool gated = p != gapPlan;
      std::printf("%-12s growth 1e4 -> 1e5: engine %.2fx (goal 12x: %s)", plans[p].name, growth,
                  !gated ? "shown only" : growthMet ? "met" : "MISSED");
      if (gated && !growthMet) status = 1;
#if MRVT_WITH_GEOS
      const double ratio = engine[{p, 100000}].seconds / geos[{p, 100000}].seconds;
      std::printf(", GEOS %.2fx; ratio at 1e5 %.2f (goal 1.0: %s)",
                  geos[{p, 100000}].seconds / geos[{p, 10000}].seconds, ratio,
                  !gated ? "shown only" : ratio <= 1.0 ? "met" : "MISSED");
      if (gated && !(ratio <= 1.0)) status = 1;
#endif
      std::printf("\n");
    }
  }
  if (only.empty()) {
    // Repeated and concentric plans: each at n, 2n and 4n curves.
    const struct {
      const char* name;
      std::vector<Curve> (*make)(size_t);
      size_t first;
    } repeated[] = {{"copies", SquareCopies, 8000},
                    {"lines", LineCopies, 20000},
                    {"circle copies", CircleCopies, 1000},
                    {"rings", ConcentricRings, 1000}};
    std::printf("\nRepeated and concentric plans (processor seconds, best of %d rounds; growth of each doubling)\n",
                rounds);
    std::printf("%-14s %8s | %9s %8s %8s | %7s\n", "plan", "curves", "engine s", "regions", "peak MB", "growth");
    for (const auto& plan : repeated) {
      double previous = -1.0;
      for (size_t n : {plan.first, 2 * plan.first, 4 * plan.first}) {
        const std::vector<Curve> curves = plan.make(n);
        Result best;
        for (int round = 0; round < rounds; ++round) {
          const Result r = RunEngine(curves);
          if (best.seconds < 0.0 || (r.seconds >= 0.0 && r.seconds < best.seconds)) best = r;
        }
        std::printf("%-14s %8zu | %9.4f %8ld %8.1f | ", plan.name, n, best.seconds, best.regions, best.peakKb / 1024.0);
        if (previous > 0.0)
          std::printf("%6.2fx\n", best.seconds / previous);
        else
          std::printf("%7s\n", "");
        previous = best.seconds;
        if (best.regions < 0) status = 1;
        std::fflush(stdout);
      }
    }
  }
  return status;
}
