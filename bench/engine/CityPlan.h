// The generated city plan that both engine benchmarks run on.
#pragma once

#include <arx/ge_point2d.h>

#include <cstddef>
#include <random>
#include <vector>

struct PlanLine {
  AcGePoint2d a, b;
};

// How the lot lines of a block meet. kAsDrawn: the second lot line ends on
// the first and the footpath crosses both, as drawings have them. kApart: the
// second lot line overshoots the first and the footpath crosses only the
// first, below the second, so that no two crossings come within the
// tolerances of each other (where they do, the engine joins them and a noder
// without tolerances does not).
enum class LotLines { kAsDrawn, kApart };

// How the sides of a block outline meet at its corners. kOvershoot: each
// side runs a little past the corner, so the sides cross there. kShort: each
// side stops kCornerGap short of the corner, so the corner is a gap (of
// kCornerGap x sqrt 2) that only a tolerance closes, as in plans drawn
// without snapping.
enum class Corners { kOvershoot, kShort };
constexpr double kCornerGap = 0.02;

// A plan of square blocks in rows and columns, nine lines each: block
// outlines whose sides overshoot the corners a little (so they cross there),
// a lot line across the block, a second lot line from the block's side to
// the first, a footpath whose ends lie inside the block, and the street
// centre lines below and left of the block, which meet their neighbours end
// to end. Sizes and positions are jittered; the same N always gives the same
// plan, whatever its corners.
inline std::vector<PlanLine> CityPlan(size_t count, LotLines lots = LotLines::kAsDrawn,
                                      Corners corners = Corners::kOvershoot) {
  std::mt19937 rng(static_cast<unsigned>(count));
  std::uniform_real_distribution<double> jitter(-1.0, 1.0);
  const double block = 100.0, street = 20.0, pitch = block + street, overshoot = 0.4;
  const size_t perBlock = 9;
  const size_t blocks = (count + perBlock - 1) / perBlock;
  size_t side = 1;
  while (side * side < blocks) ++side;
  const bool apart = lots == LotLines::kApart;
  std::vector<PlanLine> lines;
  lines.reserve(blocks * perBlock);
  for (size_t k = 0; k < blocks; ++k) {
    const double x0 = (k % side) * pitch + 2 * jitter(rng), y0 = (k / side) * pitch + 2 * jitter(rng);
    const double x1 = x0 + block + 3 * jitter(rng), y1 = y0 + block + 3 * jitter(rng);
    const double o = overshoot * (1.5 + jitter(rng));
    // How far the outline's sides run past the corners (less than 0: short).
    const double c = corners == Corners::kShort ? -kCornerGap : o;
    lines.push_back({{x0 - c, y0}, {x1 + c, y0}});
    lines.push_back({{x1, y0 - c}, {x1, y1 + c}});
    lines.push_back({{x1 + c, y1}, {x0 - c, y1}});
    lines.push_back({{x0, y1 + c}, {x0, y0 - c}});
    const double xm = x0 + (x1 - x0) * (0.4 + 0.2 * (jitter(rng) + 1) / 2);
    const double ym = y0 + (y1 - y0) * (0.3 + 0.4 * (jitter(rng) + 1) / 2);
    lines.push_back({{xm, y0 - o}, {xm + 3 * jitter(rng), y1 + o}});
    const double onFirst = xm + (lines.back().b.x - xm) * (ym - y0 + o) / (y1 - y0 + 2 * o);
    lines.push_back({{x0 - o, ym}, {apart ? onFirst + o : onFirst, ym}});
    lines.push_back({{x0 + 7, y0 + 4}, {x1 - 5, apart ? y0 + 20 : y1 - 9}});
    const double sx = (k % side) * pitch - street / 2, sy = (k / side) * pitch - street / 2;
    lines.push_back({{sx, sy}, {sx + pitch, sy}});
    lines.push_back({{sx, sy}, {sx, sy + pitch}});
  }
  lines.resize(count);
  return lines;
}
