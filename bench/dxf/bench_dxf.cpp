// Reading DXF drawings: how long the reader takes for a spline of 300 000
// knots (it must stay well under a second) and for the sample plan.
#include <arx/db_standin.h>
#include <win32/standin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string Group(int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; }

// A cubic spline with `knots` knots, written once to a temporary file.
std::string SplineFile(int knots) {
  const std::string path = "/tmp/bench_dxf_spline_" + std::to_string(knots) + "_" + std::to_string(::getpid()) + ".dxf";
  const int controls = knots - 4;
  std::string text = Group(0, "SECTION") + Group(2, "ENTITIES") + Group(0, "SPLINE") + Group(8, "0") +
                     Group(70, "8") + Group(71, "3") + Group(72, std::to_string(knots)) +
                     Group(73, std::to_string(controls)) + Group(74, "0");
  for (int i = 0; i < knots; ++i) text += Group(40, std::to_string(std::clamp(i - 3, 0, controls - 3)));
  for (int i = 0; i < controls; ++i)
    text += Group(10, std::to_string(i)) + Group(20, std::to_string(i % 7)) + Group(30, "0");
  text += Group(0, "ENDSEC") + Group(0, "EOF");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void Read(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    arxsim::DrawingError error;
    auto db = arxsim::ReadDxf(w32sim::FromUtf8(path), error);
    if (!db) state.SkipWithError(w32sim::ToUtf8(error.Text()).c_str());
    benchmark::DoNotOptimize(db.get());
  }
}

void BM_ReadSplineOf300000Knots(benchmark::State& state) {
  static const std::string path = SplineFile(300000);
  Read(state, path);
}
BENCHMARK(BM_ReadSplineOf300000Knots)->Unit(benchmark::kMillisecond);

void BM_ReadSamplePlan(benchmark::State& state) { Read(state, MRVT_SOURCE_DIR "/samples/plan.dxf"); }
BENCHMARK(BM_ReadSamplePlan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
