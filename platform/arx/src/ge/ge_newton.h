// Newton's method on a system of two equations in the two curve parameters
// s and t, shared by the crossing, tangency and common-normal searches of
// plane curves. The caller gives the system; this file owns the step, the
// range test, the convergence test and the iteration cap, and says which of
// them ended the search.
#pragma once

#include <cmath>

#include "ge_core.h"

namespace acge {

// How a Newton search ended.
enum class NewtonEnd {
  kConverged,  // the last step was at the rounding level of s and t
  kStalled,    // the iteration cap came first: s and t are the last iterate
  kFailed,     // a singular system, or a step out of the allowed ranges or not finite
};

// The system at one (s, t): the residuals g and their Jacobian j. A
// determinant whose size is not above `singular` makes the step fail.
struct NewtonSystem {
  double g1 = 0.0, g2 = 0.0;
  double j11 = 0.0, j12 = 0.0, j21 = 0.0, j22 = 0.0;
  double singular = 0.0;
};

// Where the iterates may go, and the sizes the convergence test compares
// the steps with: a step converges when it is within a few rounding units
// of |s| + sScale (likewise for t).
struct NewtonRange {
  double sLo, sHi, tLo, tHi;
  double sScale, tScale;
};

// `system(s, t)` gives the NewtonSystem at (s, t). On kConverged and
// kStalled, s and t hold the last iterate; on kFailed they hold where the
// search stopped and mean nothing.
template <class System>
NewtonEnd SolveNewton2(System&& system, const NewtonRange& range, int maxIterations, double& s, double& t) {
  for (int it = 0; it < maxIterations; ++it) {
    const NewtonSystem f = system(s, t);
    const double det = f.j11 * f.j22 - f.j12 * f.j21;
    if (!(std::fabs(det) > f.singular) || !std::isfinite(det)) return NewtonEnd::kFailed;
    const double ds = (f.g1 * f.j22 - f.j12 * f.g2) / det, dt = (f.j11 * f.g2 - f.g1 * f.j21) / det;
    s -= ds;
    t -= dt;
    // A step of no finite size (residuals that overflow) ends the search
    // as one out of range does.
    if (!(s >= range.sLo && s <= range.sHi && t >= range.tLo && t <= range.tHi)) return NewtonEnd::kFailed;
    if (std::fabs(ds) <= 4 * kEps * (std::fabs(s) + range.sScale) &&
        std::fabs(dt) <= 4 * kEps * (std::fabs(t) + range.tScale))
      return NewtonEnd::kConverged;
  }
  return NewtonEnd::kStalled;
}

}  // namespace acge
