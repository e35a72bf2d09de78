// The two-parameter Newton search of the plane-curve intersections: what it
// reports at a simple root, at a double root that its cap cuts short, at a
// singular system, at a step that is no number and when a step leaves the
// allowed ranges.
#include "ge_newton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using acge::NewtonEnd;
using acge::NewtonRange;
using acge::NewtonSystem;

TEST(NewtonSearch, ReportsHowItEnded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const NewtonRange wide{-10, 10, -10, 10, 1, 1};
  struct Case {
    const char* what;
    std::function<NewtonSystem(double, double)> system;
    NewtonRange range;
    int cap;
    NewtonEnd end;
    double s, t;  // where it ends (checked unless NaN)
  } cases[] = {
      {"simple root", [](double s, double t) { return NewtonSystem{s - 1, t + 2, 1, 0, 0, 1}; }, wide, 40,
       NewtonEnd::kConverged, 1, -2},
      // s^2 = 0: each step halves s exactly, and 40 halvings of 1 are still
      // far above the rounding level of 1.
      {"double root cut short by the cap",
       [](double s, double t) { return NewtonSystem{s * s, t, 2 * s, 0, 0, 1}; }, wide, 40, NewtonEnd::kStalled,
       std::ldexp(1.0, -40), 0},
      {"double root with room to settle",
       [](double s, double t) { return NewtonSystem{s * s, t, 2 * s, 0, 0, 1}; }, wide, 60, NewtonEnd::kConverged,
       nan, 0},
      {"singular", [](double s, double t) { return NewtonSystem{s, t, 0, 0, 0, 0}; }, wide, 40, NewtonEnd::kFailed,
       nan, nan},
      {"determinant at the singular bound",
       [](double s, double t) { return NewtonSystem{s - 1, t, 1e-3, 0, 0, 1, 1e-3}; }, wide, 40,
       NewtonEnd::kFailed, nan, nan},
      {"not a number", [nan](double s, double t) { return NewtonSystem{s, t, nan, 0, 0, 1}; }, wide, 40,
       NewtonEnd::kFailed, nan, nan},
      // A residual that overflowed: the step is no number either.
      {"residual not a number", [nan](double, double t) { return NewtonSystem{nan, t, 1, 0, 0, 1}; }, wide, 40,
       NewtonEnd::kFailed, nan, nan},
      {"root outside the range", [](double s, double t) { return NewtonSystem{s - 5, t, 1, 0, 0, 1}; },
       NewtonRange{0, 1, -1, 1, 1, 1}, 40, NewtonEnd::kFailed, nan, nan},
  };
  for (const Case& c : cases) {
    double s = 1, t = 1;
    EXPECT_EQ(acge::SolveNewton2(c.system, c.range, c.cap, s, t), c.end) << c.what;
    if (!std::isnan(c.s)) {
      EXPECT_EQ(s, c.s) << c.what;
    }
    if (!std::isnan(c.t)) {
      EXPECT_EQ(t, c.t) << c.what;
    }
  }
}

}  // namespace
