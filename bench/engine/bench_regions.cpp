// The whole processing of a run on generated plans, from database curves to
// measured regions with their islands, beside GEOS's node-and-polygonize on
// the same lines, and the whole command in cadhost on the city plan.
//
//   bench_regions [--rounds R] [--plan NAME] [--no-command] [N ...]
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
// the figures are the time of the work, the engine's on the wall clock (it
// works parts of a run on several threads), GEOS's on its processor clock
// (the best of the rounds;
// the sizes take turns, so that a busy spell of the machine slows all alike)
// and the peak resident memory the work added. GEOS gets the same lines (the
// arcs and circles as fine polylines); its face count must equal the number
// of regions, except on the plan with gaps: GEOS joins no gap, so it finds
// fewer faces there, and the engine's regions must equal those of the city
// plan of the same size instead. The goals: at 1e5 curves no slower than
// GEOS (ratio 1.0 or less), growth from 1e4 to 1e5 curves of 12 times or
// less; on the gaps plan, where GEOS does less, both are shown only. On the
// circles plan at 1e5 the engine takes at most 0.6 of GEOS's time and adds
// less than 700 MB.
//
// The whole command (unless --no-command): the city plan is saved as a
// drawing, and cadhost opens it and is given what a user types: MRVT, ALL,
// an empty line; then "Add all to the list" and the export of the list to
// CSV. Each step is timed on the wall clock from the line that starts it to
// the prompt that follows it: the load (from the start to the first command
// prompt, not counted in the command), the selection of ALL, the command
// (from MRVT to the first "Pick internal point:", the selection included),
// "Add all" and the export. The command sleeps 0.5 s on purpose (the pauses
// that the processing dialog and the command prescribe, kPrescribedWaits):
// they are printed apart and subtracted. Peak: the host process's peak
// resident memory, the drawing included. The goals at 1e5 lines: the command
// without its waits at most half of GEOS's time on the same plan, "Add all"
// and the export within 1.5 s, the peak at most 300 MB; the export holds
// every region. When the plan ran at 1e5 and 3e5, every figure may grow at
// most 3.3 times from the one to the other (run that by hand:
// `bench_regions --plan city 100000 300000`).
#include <arx/db_standin.h>
#include <win32/standin.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CityPlan.h"
#include "core/ProcessingDriver.h"
#include "core/RunContext.h"
#include "common/Settings.h"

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
// work, whose time (on the given clock) and added peak memory are measured.
Result InChild(double (*clock)(), const std::function<std::function<long()>()>& prepare) {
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
    const double start = clock();
    r.regions = work();
    r.seconds = clock() - start;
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

// The database curve of a plan's curve (caller owns it).
AcDbCurve* MakeDbCurve(const Curve& c) {
  if (!c.arc) return new AcDbLine(AcGePoint3d(c.a.x, c.a.y, 0), AcGePoint3d(c.b.x, c.b.y, 0));
  if (c.end - c.start >= 2 * kPi)
    return new AcDbCircle(AcGePoint3d(c.centre.x, c.centre.y, 0), AcGeVector3d::kZAxis, c.radius);
  return new AcDbArc(AcGePoint3d(c.centre.x, c.centre.y, 0), AcGeVector3d::kZAxis, c.radius, c.start, c.end);
}

// The engine: database curves in, the driver, every region measured; on the
// wall clock, since the driver works parts of a run on several threads.
Result RunEngine(const std::vector<Curve>& curves) {
  return InChild(&WallSeconds, [&curves]() -> std::function<long()> {
    static SettingsRecord settings;
    g_pSettings = &settings;
    auto* run = new CDivData;
    for (const Curve& c : curves) run->m_Curves.insert(CollectedCurve{AcDbObjectId(), MakeDbCurve(c)});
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
  return InChild(&ThreadSeconds, [&curves]() -> std::function<long()> {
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

// --- The whole command in cadhost ---------------------------------------------------

// The pauses that the command and its processing dialog make on purpose, on
// the way from the empty line that ends the selection to the first pick
// prompt: the processing thread's 100 ms at its end, the processing
// worker's 200 ms before it closes the dialog, the animation's last frame
// (50 ms), and the command's 150 ms after the dialog.
constexpr double kPrescribedWaits = 0.100 + 0.200 + 0.050 + 0.150;
// How long one step of the command may take before the run is given up.
constexpr double kStepTimeout = 600.0;

// Saves the curves as the model space of a drawing, in a child process, so
// that this one keeps no database. False when the drawing was not written.
bool WriteDrawing(const std::vector<Curve>& curves, const std::string& path) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    arxsim::ResetWorkingDatabase();
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) _exit(1);
    for (const Curve& c : curves) {
      AcDbCurve* curve = MakeDbCurve(c);
      AcDbObjectId id;
      if (space->appendAcDbEntity(id, curve) != Acad::eOk) _exit(1);
      curve->close();
    }
    space->close();
    arxsim::DrawingError error;
    _exit(arxsim::WriteDxf(db, w32sim::FromUtf8(path), error) ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// cadhost in a process of its own, given lines on its standard input and
// read on its standard output, which it flushes at every prompt.
class HostProcess {
 public:
  HostProcess() = default;
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;
  ~HostProcess() {
    if (m_In >= 0) close(m_In);
    if (m_Out >= 0) close(m_Out);
    if (m_Pid > 0) {
      kill(m_Pid, SIGKILL);
      waitpid(m_Pid, nullptr, 0);
    }
  }

  // Starts the host on the drawing in the folder, with a home of its own
  // there (so the settings are the defaults and stay there).
  bool Start(const std::string& host, const std::string& drawing, const std::string& folder) {
    int in[2], out[2];
    if (pipe(in) != 0) return false;
    if (pipe(out) != 0) {
      close(in[0]);
      close(in[1]);
      return false;
    }
    std::fflush(stdout);
    m_Start = WallSeconds();
    m_Pid = fork();
    if (m_Pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDERR_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      if (chdir(folder.c_str()) != 0) _exit(127);
      setenv("HOME", folder.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
      setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
      execl(host.c_str(), host.c_str(), drawing.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_In = in[1];
    m_Out = out[0];
    return m_Pid > 0;
  }

  // The time (since the start) at which the output first held `text` after
  // what the last wait found; -1.0 when the host ended or the time ran out.
  double WaitFor(const std::string& text) {
    const double deadline = WallSeconds() + kStepTimeout;
    for (;;) {
      const size_t found = m_Output.find(text, m_Seen);
      if (found != std::string::npos) {
        m_Seen = found + text.size();
        return m_Arrived - m_Start;
      }
      const double left = deadline - WallSeconds();
      if (left <= 0.0) return -1.0;
      pollfd fd{m_Out, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(std::min(left, 1.0) * 1000) + 1) < 0) return -1.0;
      if (!(fd.revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      const ssize_t n = read(m_Out, buffer, sizeof buffer);
      if (n <= 0) return -1.0;
      m_Arrived = WallSeconds();
      m_Output.append(buffer, static_cast<size_t>(n));
    }
  }

  // Types a line; the time (since the start) at which it was given.
  double Send(const std::string& line) {
    const std::string text = line + "\n";
    const double at = WallSeconds() - m_Start;
    return write(m_In, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? at : -1.0;
  }

  // A field of the host's /proc status in kB.
  long StatusKb(const char* field) const {
    std::ifstream status("/proc/" + std::to_string(m_Pid) + "/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
      if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
  }

  // Closes the input (the host unloads and ends); the host's peak resident
  // memory in kB, or -1 when it did not end well.
  long Finish() {
    close(m_In);
    m_In = -1;
    char buffer[65536];
    while (read(m_Out, buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    rusage usage{};
    const bool ended = wait4(m_Pid, &status, 0, &usage) == m_Pid;
    m_Pid = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
  }

 private:
  pid_t m_Pid = -1;
  int m_In = -1, m_Out = -1;
  double m_Start = 0.0, m_Arrived = 0.0;
  std::string m_Output;
  size_t m_Seen = 0;
};

// The wall-clock seconds of each step of the command, and what it left.
struct CommandResult {
  double load = -1.0, selection = -1.0, command = -1.0, addAll = -1.0, exported = -1.0;
  long peakKb = -1, loadKb = -1;
  long rows = -1;  // regions in the exported list
};

// The rows of the exported CSV list, the total row not counted; -1 when the
// file cannot be read.
long ExportedRegions(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  long rows = 0;
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "TOTAL:") != 0) ++rows;
  return rows;
}

// The whole command in cadhost on the drawing, in the folder. The lines
// after MRVT are given at once: while a dialog runs, the host reads its input
// on the main thread, and a pipe with nothing in it would hold the dialog.
// Each step is timed from the echo of the line that starts it (the host
// echoes a line when it uses it) to the prompt that follows the step.
CommandResult RunCommand(const std::string& host, const std::string& drawing, const std::string& folder) {
  CommandResult r;
  const std::string csv = folder + "/regions.csv";
  std::remove(csv.c_str());
  HostProcess process;
  if (!process.Start(host, drawing, folder)) return r;
  const double loaded = process.WaitFor("Command:");
  if (loaded < 0.0) return r;
  const long loadKb = process.StatusKb("VmRSS:");
  for (const char* line : {"MRVT", "ALL", "", ":menu 208 32777", ":menu 208 1350", "regions.csv", ":close 208", "QUIT"})
    if (process.Send(line) < 0.0) return r;
  const double typed = process.WaitFor("MRVT");
  const double all = process.WaitFor(": ALL");
  const double found = process.WaitFor(" found");
  const double picking = process.WaitFor("Pick internal point:");
  const double added = process.WaitFor("Pick internal point:");
  const double asked = process.WaitFor("File name");
  const double exported = process.WaitFor("Pick internal point:");
  const long peakKb = process.Finish();
  if (std::min({typed, all, found, picking, added, asked, exported}) < 0.0 || peakKb < 0) return r;
  r.load = loaded;
  r.loadKb = loadKb;
  r.selection = found - all;
  r.command = picking - typed;
  r.addAll = added - picking;
  r.exported = exported - added;
  r.peakKb = peakKb;
  r.rows = ExportedRegions(csv);
  return r;
}

// The host next to this program.
std::string HostPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "cadhost";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "cadhost";
}

struct Plan {
  const char* name;
  std::vector<Curve> (*make)(size_t);
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes;
  int rounds = 3;
  bool command = true;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::printf("usage: %s [--rounds R] [--plan city|framed|circles|gaps] [--no-command] [N ...]\n", argv[0]);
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
    if (arg == "--no-command") {
      command = false;
      continue;
    }
    sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  }
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  const Plan plans[] = {
      {"city", CityCurves}, {"framed", FramedCityPlan}, {"circles", CirclesPlan}, {"gaps", GapCityCurves}};
  const int planCount = 4, gapPlan = 3, cityPlan = 0, circlesPlan = 2;
  auto chosen = [&only, &plans](int p) { return only.empty() || only == plans[p].name; };
  command = command && chosen(cityPlan);

  // The drawings of the city plan that cadhost opens, in a folder of their own.
  std::string folder;
  const std::string host = HostPath();
  std::map<size_t, std::string> drawings;
  if (command) {
    char name[] = "/tmp/bench_regions.XXXXXX";
    if (!mkdtemp(name)) {
      std::printf("no folder for the drawings\n");
      return 1;
    }
    folder = name;
    for (size_t n : sizes) {
      drawings[n] = folder + "/city-" + std::to_string(n) + ".dxf";
      if (!WriteDrawing(CityCurves(n), drawings[n])) {
        std::printf("the drawing of %zu lines could not be written\n", n);
        return 1;
      }
    }
  }

  std::printf("Whole processing, curves to measured regions (best of %d rounds; the engine's wall seconds,\n", rounds);
  std::printf("GEOS's processor seconds; peak: resident memory the run added, MB)\n");
  std::map<std::pair<int, size_t>, Result> engine, geos;
  std::map<size_t, CommandResult> commands;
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
  // The best time of each step; the largest peak; a failed run fails all.
  auto keepCommand = [&commands](size_t n, const CommandResult& r) {
    auto found = commands.find(n);
    if (found == commands.end()) {
      commands[n] = r;
      return;
    }
    CommandResult& best = found->second;
    if (r.command < 0.0 || best.command < 0.0) {
      best = CommandResult();
      return;
    }
    for (auto field : {&CommandResult::load, &CommandResult::selection, &CommandResult::command,
                       &CommandResult::addAll, &CommandResult::exported})
      best.*field = std::min(best.*field, r.*field);
    best.peakKb = std::max(best.peakKb, r.peakKb);
    best.loadKb = std::max(best.loadKb, r.loadKb);
    if (best.rows != r.rows) best.rows = -3;
  };
  for (int round = 0; round < rounds; ++round)
    for (int p = 0; p < planCount; ++p)
      for (size_t n : sizes) {
        if (!chosen(p)) continue;
        keep(engine, {p, n}, RunEngine(inputs[{p, n}]));
#if MRVT_WITH_GEOS
        keep(geos, {p, n}, RunGeos(inputs[{p, n}]));
#endif
        if (p == cityPlan && command) keepCommand(n, RunCommand(host, drawings[n], folder));
      }

  int status = 0;
  auto goal = [&status](bool met, bool gated = true) {
    if (gated && !met) status = 1;
    return !gated ? "shown only" : met ? "met" : "MISSED";
  };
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
    // On the gaps plan GEOS joins no gap and does less: its figures are
    // shown beside the engine's, and only the region count is a goal.
    const bool gated = p != gapPlan;
    if (engine.count({p, 10000}) && engine.count({p, 100000})) {
      const double growth = engine[{p, 100000}].seconds / engine[{p, 10000}].seconds;
      std::printf("%-12s growth 1e4 -> 1e5: engine %.2fx (goal 12x: %s)", plans[p].name, growth,
                  goal(growth <= 12.0, gated));
#if MRVT_WITH_GEOS
      const double ratio = engine[{p, 100000}].seconds / geos[{p, 100000}].seconds;
      const double most = p == circlesPlan ? 0.6 : 1.0;
      std::printf(", GEOS %.2fx; ratio at 1e5 %.2f (goal %.1f: %s)",
                  geos[{p, 100000}].seconds / geos[{p, 10000}].seconds, ratio, most, goal(ratio <= most, gated));
#endif
      std::printf("\n");
    }
    if (p == circlesPlan && engine.count({p, 100000})) {
      const double mb = engine[{p, 100000}].peakKb / 1024.0;
      std::printf("%-12s peak at 1e5: engine %.1f MB (goal below 700 MB: %s)\n", plans[p].name, mb, goal(mb < 700.0));
    }
    if (engine.count({p, 100000}) && engine.count({p, 300000})) {
      const double growth = engine[{p, 300000}].seconds / engine[{p, 100000}].seconds;
      std::printf("%-12s growth 1e5 -> 3e5: engine %.2fx (goal 3.3x: %s)\n", plans[p].name, growth,
                  goal(growth <= 3.3, gated));
    }
  }

  if (command) {
    std::printf("\nThe whole command in cadhost on the city plan (wall seconds, best of %d rounds):\n", rounds);
    std::printf("load: drawing and module, not counted; command: from MRVT to the first pick prompt, the\n");
    std::printf("selection of ALL included; waits: the %.2f s of pauses it makes on purpose; net: the command\n",
                kPrescribedWaits);
    std::printf("without them; peak: the host process's peak resident memory, the drawing included\n");
    std::printf("%8s | %7s %7s | %8s %9s %6s %7s | %7s %6s | %7s %7s | %8s %8s\n", "curves", "load s", "load MB",
                "select s", "command s", "waits", "net s", "GEOS s", "ratio", "add s", "export", "peak MB",
                "regions");
    for (size_t n : sizes) {
      const CommandResult& c = commands[n];
      const Result& g = geos.count({cityPlan, n}) ? geos[{cityPlan, n}] : Result();
      const double net = c.command - kPrescribedWaits;
      const bool differ = c.rows != engine[{cityPlan, n}].regions;
      std::printf("%8zu | %7.3f %7.1f | %8.3f %9.3f %6.2f %7.3f | %7.3f %5.2fx | %7.3f %7.3f | %8.1f %8ld%s\n", n,
                  c.load, c.loadKb / 1024.0, c.selection, c.command, kPrescribedWaits, net, g.seconds,
                  g.seconds > 0 ? net / g.seconds : 0.0, c.addAll, c.exported, c.peakKb / 1024.0, c.rows,
                  c.command < 0.0 ? "  FAILED" : differ ? "  EXPORTED REGIONS DIFFER" : "");
      if (c.command < 0.0 || differ) status = 1;
    }
    if (commands.count(100000)) {
      const CommandResult& c = commands[100000];
      const double list = c.addAll + c.exported, mb = c.peakKb / 1024.0;
#if MRVT_WITH_GEOS
      const double ratio = (c.command - kPrescribedWaits) / geos[{cityPlan, 100000}].seconds;
      std::printf("at 1e5: command without waits %.2f of GEOS (goal 0.5: %s); ", ratio, goal(ratio <= 0.5));
#endif
      std::printf("add all and export %.2f s (goal 1.5 s: %s); peak %.1f MB (goal 300 MB: %s)\n", list,
                  goal(list <= 1.5), mb, goal(mb <= 300.0));
    }
    if (commands.count(100000) && commands.count(300000)) {
      const CommandResult &a = commands[100000], &b = commands[300000];
      std::printf("growth 1e5 -> 3e5 (goal 3.3x each):");
      const struct {
        const char* name;
        double from, to;
      } steps[] = {{"selection", a.selection, b.selection},
                   {"command without waits", a.command - kPrescribedWaits, b.command - kPrescribedWaits},
                   {"add all", a.addAll, b.addAll},
                   {"export", a.exported, b.exported}};
      for (const auto& step : steps) {
        const double growth = step.to / step.from;
        std::printf(" %s %.2fx (%s)", step.name, growth, goal(growth <= 3.3));
      }
      std::printf("\n");
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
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
    std::printf("\nRepeated and concentric plans (wall seconds, best of %d rounds; growth of each doubling)\n",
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
