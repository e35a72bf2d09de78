// Counted stepping and chord-distance thinning, shared by the element
// operations.
#pragma once

#include <arx/ge.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "engine/EngineServices.h"

// The most interior steps one division makes. A range that would need more
// is covered in this many wider steps, so that no tolerance, however small
// against the curve, can make a division run without end or exhaust memory.
constexpr long kMaxDivisionSteps = 1L << 20;

// Calls visit(lower + k x step) for k = 1, 2, ... while the value lies below
// limit. Nothing for a step that is not a positive finite number.
template <class Visit>
void ForEachStep(double lower, double step, double limit, Visit visit) {
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(lower) || !std::isfinite(limit)) return;
  const double span = limit - lower;
  if (!(span > 0.0)) return;
  double count = std::ceil(span / step);
  if (!(count <= static_cast<double>(kMaxDivisionSteps))) {
    count = static_cast<double>(kMaxDivisionSteps);
    step = span / count;
  }
  const long steps = static_cast<long>(count);
  for (long k = 1; k <= steps; ++k) {
    const double p = lower + static_cast<double>(k) * step;
    if (!(p < limit)) break;
    visit(p);
  }
}

// The inner knots where a spline of the degree may turn a corner: those of
// multiplicity degree or more (every inner knot of a degree-1 spline), knots
// within tolerance of each other counting as one. Ascending, each once,
// strictly inside (lower, upper). Knots is an indexed sequence of doubles.
template <class Knots>
std::vector<double> CornerKnots(int degree, const Knots& knots, double lower, double upper, double tolerance) {
  std::vector<double> corners;
  const int count = knots.length();
  for (int i = 0; i < count;) {
    int j = i + 1;
    while (j < count && knots[j] - knots[i] <= tolerance) ++j;
    const double knot = knots[i];
    if (j - i >= degree && knot > lower + tolerance && knot < upper - tolerance) corners.push_back(knot);
    i = j;
  }
  return corners;
}

// Thins a sequence by chord distance: with the window (a, m, b) on the
// first three items, m is removed when its point lies closer than tolerance
// to the segment a-b (the next window then starts at b), otherwise the
// window moves one item on; passes repeat while one removes something and
// more than two items remain. The first and the last item stay. 700 for
// fewer than three items, else 100.
template <class Container, class PointOf>
int ThinByChordDistance(Container& items, PointOf pointOf, double tolerance) {
  if (items.size() < 3) return kStatusFailed;
  bool removed = true;
  while (removed && items.size() > 2) {
    removed = false;
    auto a = items.begin();
    auto m = std::next(a);
    auto b = std::next(m);
    while (b != items.end()) {
      const AcGePoint2d pm = pointOf(*m);
      const AcGeLineSeg2d chord(pointOf(*a), pointOf(*b));
      const double d = pm.distanceTo(chord.closestPointTo(pm, AcGeContext::gTol));
      if (d < tolerance) {
        items.erase(m);
        removed = true;
        a = b;
        m = std::next(a);
        if (m == items.end()) break;
        b = std::next(m);
      } else {
        a = m;
        m = b;
        ++b;
      }
    }
  }
  return kStatusOk;
}
