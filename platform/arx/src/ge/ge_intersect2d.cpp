// Curve-curve intersection and closest approach of plane curves.
//
// Lines with lines and with conics, and circles with circles, are solved
// in closed form. Every other pair (and every NURBS) goes through
// subdivision of convex control polygons down to flat pieces, Newton
// refinement of each candidate (a transversal system first, a tangency
// system where the curves run parallel), checks of the curve ends against
// the other curve, and a final merge of duplicates.
#include <arx/ge_curvecurveint2d.h>

#include "ge_access.h"
#include "ge_newton.h"

#include <boost/container/small_vector.hpp>

#include <complex>
#include <stdexcept>

namespace acge {
namespace {

using E = Eval<2>;
using P = Piece<2>;

// Iteration caps. Each loop normally ends on its own test long before; a
// cap only bounds the work on a pathological input.
constexpr int kCrossingIterations = 40;       // Newton on A(s) = B(t)
constexpr int kTangencyIterations = 60;       // Newton on the touching conditions
constexpr int kCommonNormalIterations = 40;   // Newton on the closest-approach conditions
constexpr int kTangencyPolishSteps = 2;       // Newton polish of a line-conic root near a tangency
constexpr int kQuarticIterations = 500;       // Durand-Kerner on the conic-conic quartic
constexpr int kMaxPairDepth = 60;             // halvings of a pair of pieces
constexpr size_t kMaxSimplePieces = 100000;   // pieces of a curve tested against itself

// Work bounds of one call. Every pair of pieces the subdivision or the
// closest-pair search looks at is one visit; a call may make
// kPairVisitsPerPiece visits for each piece of its two curves, and at least
// kMinPairVisits. Ordinary curves need a small part of that; the bound only
// ends the work on curves that no subdivision resolves (pieces that stay
// apart by rounding alone, coordinates whose squares overflow), so that
// every call ends in a time proportional to the size of its curves. The
// candidates kept are bounded the same way.
constexpr long kPairVisitsPerPiece = 64;
constexpr long kMinPairVisits = 1L << 16;
// The visits that a Newton solve and a coincidence test (some dozens of
// evaluations each) count for.
constexpr long kSolveVisits = 4;
constexpr long kCoincidenceVisits = 16;
constexpr size_t kMaxCandidates = 4096;

// Thresholds.
// Tangents whose angle has a sine below this run parallel: the crossing is
// a touch, found by the tangency system.
constexpr double kParallelSine = 1e-6;
// A crossing system is singular when its determinant is at most this
// fraction of the product of the two speeds.
constexpr double kSingularCrossing = 1e-13;
// Chords closer to parallel than this fraction start from their closest
// approach instead of their crossing.
constexpr double kParallelChords = 1e-9;
// Chords of coinciding pieces agree in direction to this fraction.
constexpr double kAlignedChords = 1e-3;
// A line-conic root is polished when the conic's depth across the line is
// below this fraction of its extent (acos loses digits there), by steps on
// a derivative of at least kPolishSlope of that extent.
constexpr double kShallowDepth = 1e-4;
constexpr double kPolishSlope = 1e-3;
// The quartic's roots have converged when the largest step, relative to
// the root, is below this.
constexpr double kQuarticConverged = 1e-14;
// Roots within this distance of the unit circle start a Newton search.
constexpr double kNearUnitCircle = 0.1;

struct Cand {
  double s, t;
  double resid;  // distance between the two curves' points
  V2 point;      // on the first curve
  bool inRange = false;  // s and t lie in the curves' ranges already
};

using CandList = boost::container::small_vector<Cand, 8>;

struct Problem {
  Problem(const E& a, const E& b, double tolerance, bool selfMode)
      : A(a), B(b), tol(tolerance), self(selfMode) {}
  const E& A;
  const E& B;
  double tol;        // point tolerance plus rounding slack
  bool self;         // B is A
  double scale = 1;  // size of the two curves
  bool overlaps = false;
  CandList cands;
  long visitsLeft = kMinPairVisits;  // the call's work bound (see kPairVisitsPerPiece)
};

// The bound for curves of these degrees with this many pieces in all. A
// visit evaluates control points and points of both curves, whose cost
// grows with the product of the orders: the bound is for cubics and shrinks
// by that product for higher degrees.
long VisitBound(size_t pieces, const E& a, const E& b) {
  auto order = [](const E& e) { return e.kind == Kind::kNurbs ? e.nurbs.degree + 1 : 3; };
  const long cost = std::max(1, order(a) * order(b) / 16);
  return (kMinPairVisits + kPairVisitsPerPiece * static_cast<long>(std::min<size_t>(pieces, 1UL << 40))) / cost;
}

// One visit of the call's bound; false once the bound is spent.
bool Spend(Problem& pr) { return --pr.visitsLeft >= 0; }

void Push(Problem& pr, const Cand& c) {
  if (pr.cands.size() < kMaxCandidates) pr.cands.push_back(c);
}

V2 Perp(const V2& v) { return V2{{-v[1], v[0]}}; }

// Brings s into the curve's range: a conic parameter is unwrapped by whole
// turns; a parameter past an end whose point lies within tol of that end
// becomes the end. False when s lies off the bounded curve.
bool ClampToRange(const E& e, double& s, double tol) {
  if (!std::isfinite(s)) return false;
  if (e.kind == Kind::kConic) {
    double k = std::floor((s - e.lo) / kTwoPi);
    s -= k * kTwoPi;
    if (s < e.lo) s += kTwoPi;
    if (s > e.lo + kTwoPi) s -= kTwoPi;
    if (s >= e.lo && s <= e.hi) return true;
    // Far from both ends by angle: a chord of at least 2/pi of the arc.
    double gap = std::min(s - e.hi, e.lo + kTwoPi - s);
    double rmin = std::min(e.radiusU(), e.radiusV());
    if (gap * rmin * (2.0 / kPi) > tol && gap <= kPi) return false;
  } else if (e.kind == Kind::kLine) {
    if (s >= e.lo && s <= e.hi) return true;
    double gap = s < e.lo ? e.lo - s : s - e.hi;
    if (gap * Norm(e.d) > tol) return false;
  }
  if (s >= e.lo && s <= e.hi) return true;
  V2 p = e.point(s);
  double dHi = Dist(p, e.point(e.hi)), dLo = Dist(p, e.point(e.lo));
  if (dHi <= tol && dHi <= dLo) {
    s = e.hi;
    return true;
  }
  if (dLo <= tol) {
    s = e.lo;
    return true;
  }
  return false;
}

void Add(Problem& pr, double s, double t, bool swapped) {
  if (swapped) std::swap(s, t);
  V2 pa = pr.A.point(s), pb = pr.B.point(t);
  Push(pr, Cand{s, t, Dist(pa, pb), pa});
}

// A closed-form hit: the point q is known, the curve's own point at s is
// what gets reported.
void AddAt(Problem& pr, double s, double t, const V2& q, bool swapped) {
  if (swapped) std::swap(s, t);
  V2 pa = pr.A.point(s);
  Push(pr, Cand{s, t, Dist(pa, q), pa, true});
}

void AddChecked(Problem& pr, double s, double t) {
  V2 pa = pr.A.point(s), pb = pr.B.point(t);
  double gap = Dist(pa, pb);
  if (gap <= pr.tol) Push(pr, Cand{s, t, gap, pa});
}

// The conic's frame as unit vectors and radius, for circles.
double CircleAngle(const E& e, const V2& p) {
  V2 r = p - e.c;
  return std::atan2(Dot(r, e.v), Dot(r, e.u));
}

// ---- closed forms ----

// Two line segments. Collinear segments (each within tol of the other's
// line) meet only when they touch end to end; an overlap gives nothing.
void LineLine(Problem& pr) {
  const E& A = pr.A;
  const E& B = pr.B;
  double la = Norm(A.d), lb = Norm(B.d);
  if (!(la > 0.0) || !(lb > 0.0)) return;  // points: left to the end checks
  V2 na = Perp(A.d) * (1.0 / la), nb = Perp(B.d) * (1.0 / lb);
  V2 a0 = A.point(A.lo), a1 = A.point(A.hi), b0 = B.point(B.lo), b1 = B.point(B.hi);
  auto offA = [&](const V2& q) { return std::fabs(Dot(q - A.a, na)); };
  auto offB = [&](const V2& q) { return std::fabs(Dot(q - B.a, nb)); };
  if (offA(b0) <= pr.tol && offA(b1) <= pr.tol && offB(a0) <= pr.tol && offB(a1) <= pr.tol) {
    double aa = Dot(A.d, A.d);
    double sb0 = Dot(b0 - A.a, A.d) / aa, sb1 = Dot(b1 - A.a, A.d) / aa;
    double lo = std::max(A.lo, std::min(sb0, sb1)), hi = std::min(A.hi, std::max(sb0, sb1));
    double overlap = (hi - lo) * la;
    if (overlap > pr.tol) pr.overlaps = true;
    if (std::fabs(overlap) <= pr.tol) {
      double s = std::min(std::max(0.5 * (lo + hi), A.lo), A.hi);
      double t = ClosestParam(B, A.point(s));
      if (ClampToRange(B, t, pr.tol)) Add(pr, s, t, false);
    }
    return;
  }
  double cross = Cross(A.d, B.d);
  if (cross != 0.0) {
    V2 r = B.a - A.a;
    double s = Cross(r, B.d) / cross, t = Cross(r, A.d) / cross;
    if (ClampToRange(A, s, pr.tol) && ClampToRange(B, t, pr.tol)) Add(pr, s, t, false);
  }
  // Ends within tol of the other segment (the general end checks, with
  // the distances to the other line known).
  auto end = [&](const V2& q, double off, double tEnd, const E& other, bool swapped) {
    if (off > pr.tol) return;
    double u = ClosestParam(other, q);
    if (Dist(other.point(u), q) <= pr.tol) Add(pr, tEnd, u, swapped);
  };
  end(a0, offB(a0), A.lo, B, false);
  end(a1, offB(a1), A.hi, B, false);
  end(b0, offA(b0), B.lo, A, true);
  end(b1, offA(b1), B.hi, A, true);
}

// A line L and a conic K: with N the line's unit normal, the conic's
// signed distance from the line is f0 + alpha cos t + beta sin t. Depth
// within tol is a tangency at the conic's extreme point.
void LineConic(Problem& pr, const E& L, const E& K, bool swapped) {
  double ll = Norm(L.d);
  if (!(ll > 0.0)) return;
  V2 N = Perp(L.d) * (1.0 / ll);
  double f0 = Dot(K.c - L.a, N), alpha = Dot(K.u, N), beta = Dot(K.v, N);
  double rho = std::sqrt(alpha * alpha + beta * beta);
  if (!(rho > 0.0)) return;
  double depth = rho - std::fabs(f0);
  if (depth < -pr.tol) return;
  double phi = std::atan2(beta, alpha);
  double ts[2];
  int n = 0;
  if (depth <= pr.tol) {
    ts[n++] = f0 > 0.0 ? phi + kPi : phi;
  } else {
    double th = std::acos(std::min(1.0, std::max(-1.0, -f0 / rho)));
    ts[n++] = phi - th;
    ts[n++] = phi + th;
    // Near a tangency acos loses digits: a Newton polish of
    // f0 + alpha cos t + beta sin t = 0.
    for (int i = 0; i < n && depth < kShallowDepth * rho; ++i) {
      for (int it = 0; it < kTangencyPolishSteps; ++it) {
        double g = f0 + alpha * std::cos(ts[i]) + beta * std::sin(ts[i]);
        double dg = -alpha * std::sin(ts[i]) + beta * std::cos(ts[i]);
        if (std::fabs(dg) > kPolishSlope * rho) ts[i] -= g / dg;
      }
    }
  }
  double dd = Dot(L.d, L.d);
  for (int i = 0; i < n; ++i) {
    double t = ts[i];
    V2 p = K.point(t);
    double s = Dot(p - L.a, L.d) / dd;
    if (ClampToRange(L, s, pr.tol) && ClampToRange(K, t, pr.tol)) AddAt(pr, s, t, p, swapped);
  }
}

// Arcs of one circle: the common angular ranges. A range of positive
// length is an overlap and gives nothing; ranges that meet in a point
// (ends touching) give that point.
void CoCircular(Problem& pr) {
  const E& A = pr.A;
  const E& B = pr.B;
  double r = Norm(A.u);
  if (!(r > 0.0)) return;
  bool same = Cross(A.u, A.v) * Cross(B.u, B.v) > 0.0;
  double wB = B.hi - B.lo;
  double ang0 = CircleAngle(A, B.point(B.lo));
  double b0 = same ? ang0 : ang0 - wB, b1 = same ? ang0 + wB : ang0;
  double delta = pr.tol / r;
  for (int k = -2; k <= 2; ++k) {
    double lo = std::max(A.lo, b0 + k * kTwoPi), hi = std::min(A.hi, b1 + k * kTwoPi);
    if (hi - lo > delta) {
      pr.overlaps = true;
      continue;
    }
    if (hi - lo < -delta) continue;
    double s = std::min(std::max(0.5 * (lo + hi), A.lo), A.hi);
    double t = ClosestParam(B, A.point(s));
    if (ClampToRange(B, t, pr.tol)) Add(pr, s, t, false);
  }
}

void CircleCircle(Problem& pr) {
  const E& A = pr.A;
  const E& B = pr.B;
  double r1 = A.radiusU(), r2 = B.radiusU();
  V2 D = B.c - A.c;
  double d = Norm(D);
  if (d <= pr.tol && std::fabs(r1 - r2) <= pr.tol) return CoCircular(pr);
  if (!(d > 0.0)) return;
  V2 e = D * (1.0 / d);
  double outer = r1 + r2 - d, inner = d - std::fabs(r1 - r2);
  if (outer < -pr.tol || inner < -pr.tol) return;
  V2 pts[2];
  int n = 0;
  if (std::fabs(outer) <= pr.tol) {
    pts[n++] = A.c + e * r1;
  } else if (std::fabs(inner) <= pr.tol) {
    pts[n++] = r1 >= r2 ? A.c + e * r1 : A.c - e * r1;
  } else {
    double a = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
    double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    pts[n++] = A.c + e * a - Perp(e) * h;
    pts[n++] = A.c + e * a + Perp(e) * h;
  }
  for (int i = 0; i < n; ++i) {
    double s = CircleAngle(A, pts[i]), t = CircleAngle(B, pts[i]);
    if (ClampToRange(A, s, pr.tol) && ClampToRange(B, t, pr.tol)) AddAt(pr, s, t, pts[i], false);
  }
}

// ---- subdivision ----

void Box(const P& pc, V2& mn, V2& mx, double grow) {
  pc.box(mn, mx);
  for (int k = 0; k < 2; ++k) {
    mn[k] -= grow;
    mx[k] += grow;
  }
}

bool BoxesMeet(const P& a, const P& b, double grow) {
  V2 amn, amx, bmn, bmx;
  Box(a, amn, amx, grow);
  Box(b, bmn, bmx, 0.0);
  for (int k = 0; k < 2; ++k)
    if (amx[k] < bmn[k] || bmx[k] < amn[k]) return false;
  return true;
}

V2 Chord(const P& pc) { return pc.cp(pc.degree) - pc.cp(0); }

// The band about b's chord that holds b's control points, grown by grow,
// against a's control points: false when they all lie on one side.
bool FatLineMeets(const P& a, const P& b, double grow) {
  V2 b0 = b.cp(0), cb = Chord(b);
  double len = Norm(cb);
  if (!(len > 0.0)) return true;
  V2 n = Perp(cb) * (1.0 / len);
  double dmin = 0.0, dmax = 0.0;
  for (int i = 1; i < b.degree; ++i) {
    double d = Dot(b.cp(i) - b0, n);
    dmin = std::min(dmin, d);
    dmax = std::max(dmax, d);
  }
  dmin -= grow;
  dmax += grow;
  bool below = true, above = true;
  for (int i = 0; i <= a.degree; ++i) {
    double d = Dot(a.cp(i) - b0, n);
    if (d >= dmin) below = false;
    if (d <= dmax) above = false;
  }
  return !below && !above;
}

bool MayMeet(const P& a, const P& b, double grow) {
  return BoxesMeet(a, b, grow) && FatLineMeets(a, b, grow) && FatLineMeets(b, a, grow);
}

double BoxBoxDistance(const P& a, const P& b) {
  V2 amn, amx, bmn, bmx;
  a.box(amn, amx);
  b.box(bmn, bmx);
  double s = 0.0;
  for (int k = 0; k < 2; ++k) {
    double gap = std::max({0.0, bmn[k] - amx[k], amn[k] - bmx[k]});
    s += gap * gap;
  }
  return std::sqrt(s);
}

double Diag(const P& pc) {
  V2 mn, mx;
  pc.box(mn, mx);
  return Dist(mn, mx);
}

// Initial parameters for a pair of flat pieces: where the chords cross,
// else their closest approach.
void StartParams(const E& A, const P& pa, const E& B, const P& pb, double& s, double& t) {
  V2 a0 = pa.cp(0), b0 = pb.cp(0);
  V2 da = Chord(pa), db = Chord(pb);
  double x = 0.5, y = 0.5;
  double cr = Cross(da, db);
  double aa = Dot(da, da), bb = Dot(db, db);
  if (std::fabs(cr) > kParallelChords * std::sqrt(aa * bb)) {
    V2 r = b0 - a0;
    x = Cross(r, db) / cr;
    y = Cross(r, da) / cr;
  } else if (aa > 0.0) {
    x = std::min(1.0, std::max(0.0, Dot(pb.cp(0) + db * 0.5 - a0, da) / aa));
    y = bb > 0.0 ? std::min(1.0, std::max(0.0, Dot(a0 + da * x - b0, db) / bb)) : 0.5;
  }
  x = std::min(1.0, std::max(0.0, x));
  y = std::min(1.0, std::max(0.0, y));
  s = pa.t0 + x * (pa.t1 - pa.t0);
  t = pb.t0 + y * (pb.t1 - pb.t0);
  (void)A;
  (void)B;
}

// The ranges of a Newton search on a pair of pieces: each piece's range
// widened by its own width on both sides, steps measured against the widths.
NewtonRange WidenedRange(const P& pa, const P& pb) {
  const double wa = pa.t1 - pa.t0, wb = pb.t1 - pb.t0;
  return NewtonRange{pa.t0 - wa, pa.t1 + wa, pb.t0 - wb, pb.t1 + wb, wa, wb};
}

// Newton on A(s) = B(t).
NewtonEnd NewtonCrossing(const E& A, const P& pa, const E& B, const P& pb, double& s, double& t) {
  auto crossing = [&](double s, double t) {
    V2 p, dp, q, dq;
    A.eval(s, p, &dp);
    B.eval(t, q, &dq);
    const V2 F = p - q;
    return NewtonSystem{F[0], F[1], dp[0], -dq[0], dp[1], -dq[1], kSingularCrossing * Norm(dp) * Norm(dq)};
  };
  return SolveNewton2(crossing, WidenedRange(pa, pb), kCrossingIterations, s, t);
}

// Newton on the touching conditions: (A(s) - B(t)) . B'(t) = 0 (t the foot
// of A(s)) and A'(s) x B'(t) = 0 (parallel tangents).
NewtonEnd NewtonTangency(const E& A, const P& pa, const E& B, const P& pb, double& s, double& t) {
  auto touching = [&](double s, double t) {
    V2 p, dp, ddp, q, dq, ddq;
    A.eval(s, p, &dp, &ddp);
    B.eval(t, q, &dq, &ddq);
    const V2 F = p - q;
    return NewtonSystem{Dot(F, dq),      Cross(dp, dq),     Dot(dp, dq), -Dot(dq, dq) + Dot(F, ddq),
                        Cross(ddp, dq), Cross(dp, ddq), 0.0};
  };
  return SolveNewton2(touching, WidenedRange(pa, pb), kTangencyIterations, s, t);
}

// One piece lies within tol of the other: five of its points are.
bool Coincident(const Problem& pr, const P& pa, const P& pb) {
  auto covered = [&](const E& from, const P& pf, const E& to, const P& pt) {
    for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      V2 q = from.point(pf.t0 + f * (pf.t1 - pf.t0));
      double bt = pt.t0, bd2 = std::numeric_limits<double>::infinity();
      MinimizeOnRange(to, q, pt.t0, pt.t1, bt, bd2);
      if (!(std::sqrt(bd2) <= pr.tol)) return false;
    }
    return true;
  };
  return covered(pr.A, pa, pr.B, pb) || covered(pr.B, pb, pr.A, pa);
}

// The sine of the angle between the tangents at s and t.
double TangentSine(const E& A, double s, const E& B, double t) {
  V2 p, dp, q, dq;
  A.eval(s, p, &dp);
  B.eval(t, q, &dq);
  double n = Norm(dp) * Norm(dq);
  return n > 0.0 ? std::fabs(Cross(dp, dq)) / n : 0.0;
}

// A crossing where the tangents differ; where they run parallel, the
// touching point of the tangency system, which Newton on the crossing
// reaches only slowly.
void Solve(Problem& pr, const P& pa, const P& pb) {
  double s0, t0;
  StartParams(pr.A, pa, pr.B, pb, s0, t0);
  double s = s0, t = t0;
  // A search that stalled at its cap still ends near the root when it is
  // one of slow (linear) convergence; its point counts only when the two
  // curves' points are within the tolerance there, as every candidate's do.
  if (NewtonCrossing(pr.A, pa, pr.B, pb, s, t) != NewtonEnd::kFailed) {
    double gap = Dist(pr.A.point(s), pr.B.point(t));
    if (gap <= pr.tol) {
      if (TangentSine(pr.A, s, pr.B, t) < kParallelSine) {
        double ts = s, tt = t;
        if (NewtonTangency(pr.A, pa, pr.B, pb, ts, tt) != NewtonEnd::kFailed &&
            Dist(pr.A.point(ts), pr.B.point(tt)) <= pr.tol) {
          AddChecked(pr, ts, tt);
          return;
        }
      }
      AddChecked(pr, s, t);
      return;
    }
  }
  s = s0;
  t = t0;
  if (NewtonTangency(pr.A, pa, pr.B, pb, s, t) != NewtonEnd::kFailed) AddChecked(pr, s, t);
}

// The half-width of the cone of tangent directions of a piece about its
// chord: the derivative is a positive combination of the differences of
// its control points. A half turn or more for a piece that turns back.
double ConeHalfWidth(const P& pc, V2& axis) {
  axis = Chord(pc);
  double len = Norm(axis);
  if (!(len > 0.0)) return kPi;
  axis = axis * (1.0 / len);
  V2 cps[kMaxOrder];
  for (int i = 0; i <= pc.degree; ++i) cps[i] = pc.cp(i);
  double minCos = 1.0;
  for (int i = 0; i < pc.degree; ++i)
    for (int j = i + 1; j <= pc.degree; ++j) {
      V2 d = cps[j] - cps[i];
      double dl = Norm(d);
      if (dl > 0.0) minCos = std::min(minCos, Dot(axis, d) / dl);
    }
  return std::acos(std::max(-1.0, minCos));
}

// Tangents of the two pieces are never parallel, so the pieces meet at
// most once: a second meeting would put the chord between the two points
// into both cones.
bool ConesApart(const P& pa, const P& pb) {
  V2 a, b;
  double wa = ConeHalfWidth(pa, a), wb = ConeHalfWidth(pb, b);
  if (wa + wb >= 0.5 * kPi) return false;
  double angle = std::atan2(std::fabs(Cross(a, b)), std::fabs(Dot(a, b)));
  return angle > wa + wb;
}

// The distance between the segments a0-a1 and b0-b1.
double SegmentDistance(const V2& a0, const V2& a1, const V2& b0, const V2& b1) {
  auto toSegment = [](const V2& q, const V2& s0, const V2& s1) {
    const V2 d = s1 - s0;
    const double dd = Dot(d, d);
    const double t = dd > 0.0 ? std::min(1.0, std::max(0.0, Dot(q - s0, d) / dd)) : 0.0;
    return Dist(q, s0 + d * t);
  };
  const V2 da = a1 - a0, db = b1 - b0;
  const double den = Cross(da, db);
  if (den != 0.0) {
    const V2 r = b0 - a0;
    const double s = Cross(r, db) / den, t = Cross(r, da) / den;
    if (s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0) return 0.0;
  }
  return std::min({toSegment(a0, b0, b1), toSegment(a1, b0, b1), toSegment(b0, a0, a1), toSegment(b1, a0, a1)});
}

// Pieces whose tangents may run parallel are subdivided until they are
// small enough to separate two crossings deeper than the tolerance, or
// found to coincide.
void Recurse(Problem& pr, const P& pa, const P& pb, int depth) {
  if (!Spend(pr) || !MayMeet(pa, pb, pr.tol)) return;
  // A piece whose size is not a finite number (coordinates whose squares
  // overflow) is not made smaller by halving: nothing can be found there.
  if (!std::isfinite(Diag(pa)) || !std::isfinite(Diag(pb))) return;
  bool fa = IsFlat(pa), fb = IsFlat(pb);
  if ((fa && fb) || depth >= kMaxPairDepth) {
    // Flat pieces lie within their deviation of their chords: chords
    // farther apart than both deviations and tol keep them apart (curves
    // that run side by side, a little off, end here instead of being
    // halved along their whole length).
    double la = 0.0, lb = 0.0;
    const double da = pa.deviation(la), db = pb.deviation(lb);
    if (SegmentDistance(pa.cp(0), pa.cp(pa.degree), pb.cp(0), pb.cp(pb.degree)) > da + db + pr.tol) return;
    double small = 4.0 * std::sqrt(pr.tol * pr.scale);
    if (depth >= kMaxPairDepth || std::max(la, lb) <= small || ConesApart(pa, pb)) {
      pr.visitsLeft -= kSolveVisits;
      Solve(pr, pa, pb);
      return;
    }
    // Coinciding pieces have chords that agree to about tol / length.
    V2 ca = Chord(pa), cb = Chord(pb);
    bool aligned = std::fabs(Cross(ca, cb)) <= kAlignedChords * la * lb;
    if (aligned) {
      pr.visitsLeft -= kCoincidenceVisits;
      if (Coincident(pr, pa, pb)) {
        pr.overlaps = true;
        return;
      }
    }
    fa = fb = false;
  }
  P l, r;
  bool splitA = !fa && (fb || Diag(pa) >= Diag(pb));
  if (splitA) {
    HalvePiece(pr.A, pa, l, r);
    Recurse(pr, l, pb, depth + 1);
    Recurse(pr, r, pb, depth + 1);
  } else {
    HalvePiece(pr.B, pb, l, r);
    Recurse(pr, pa, l, depth + 1);
    Recurse(pr, pa, r, depth + 1);
  }
}

double Scale(const std::vector<P>& a, const std::vector<P>& b) {
  V2 mn{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}};
  V2 mx{{-mn[0], -mn[1]}};
  for (const auto* list : {&a, &b})
    for (const P& pc : *list) {
      V2 pmn, pmx;
      pc.box(pmn, pmx);
      for (int k = 0; k < 2; ++k) {
        mn[k] = std::min(mn[k], pmn[k]);
        mx[k] = std::max(mx[k], pmx[k]);
      }
    }
  double d = Dist(mn, mx);
  return d > 0.0 && std::isfinite(d) ? d : 1.0;
}

// The ends of each curve against the other curve (for a curve with itself,
// against its parts away from that end).
// A lower bound of the distance from q to the curve: from the line it
// lies on, from the annulus between a conic's semi-axes, from the box of
// a NURBS curve's control points.
double DistanceBound(const E& e, const V2& q) {
  switch (e.kind) {
    case Kind::kLine: {
      double len = Norm(e.d);
      return len > 0.0 ? std::fabs(Cross(q - e.a, e.d)) / len : Dist(q, e.a);
    }
    case Kind::kConic: {
      double r = Dist(q, e.c), lu = e.radiusU(), lv = e.radiusV();
      return std::max({0.0, r - std::max(lu, lv), std::min(lu, lv) - r});
    }
    case Kind::kNurbs: {
      V2 mn, mx;
      for (int i = 0; i < e.nurbs.numPoints; ++i) {
        const double* row = e.nurbs.points + static_cast<size_t>(i) * 3;
        V2 p{{row[0] / row[2], row[1] / row[2]}};
        for (int k = 0; k < 2; ++k) {
          mn[k] = i == 0 ? p[k] : std::min(mn[k], p[k]);
          mx[k] = i == 0 ? p[k] : std::max(mx[k], p[k]);
        }
      }
      return std::sqrt(BoxDistance2(mn, mx, q));
    }
  }
  return 0.0;
}

// q lies farther than tol from the curve, by the bound above (without a
// square root for conics).
bool FarFrom(const E& e, const V2& q, double tol) {
  if (e.kind != Kind::kConic) return DistanceBound(e, q) > tol;
  V2 r = q - e.c;
  double r2 = Dot(r, r), lu = e.radiusU(), lv = e.radiusV();
  double outer = std::max(lu, lv) + tol, inner = std::min(lu, lv) - tol;
  return r2 > outer * outer || (inner > 0.0 && r2 < inner * inner);
}

void EndChecks(Problem& pr, const std::vector<P>& selfPieces) {
  auto check = [&](const E& from, double end, const E& to, bool swapped) {
    V2 q = from.point(end);
    if (FarFrom(to, q, pr.tol)) return;
    double t = ClosestParam(to, q);
    V2 p = to.point(t);
    double d = Dist(p, q);
    if (!(d <= pr.tol)) return;
    if (swapped)
      Push(pr, Cand{t, end, d, p, true});
    else
      Push(pr, Cand{end, t, d, q, true});
  };
  if (!pr.self) {
    check(pr.A, pr.A.lo, pr.B, false);
    check(pr.A, pr.A.hi, pr.B, false);
    check(pr.B, pr.B.lo, pr.A, true);
    check(pr.B, pr.B.hi, pr.A, true);
    return;
  }
  if (selfPieces.size() < 4) return;
  E rest = pr.A;
  rest.lo = selfPieces[2].t0;
  check(pr.A, pr.A.lo, rest, false);
  rest = pr.A;
  rest.hi = selfPieces[selfPieces.size() - 3].t1;
  check(pr.A, pr.A.hi, rest, false);
}


void SimplePieces(const E& e, std::vector<P>& out) {
  std::vector<P> work;
  MakePieces(e, e.lo, e.hi, work);
  std::reverse(work.begin(), work.end());
  out.clear();
  while (!work.empty()) {
    P pc = work.back();
    work.pop_back();
    // A flat piece advances along its chord, so it cannot cross itself; a
    // piece of no finite size is not halved (see Recurse).
    bool done = IsFlat(pc) || pc.t1 - pc.t0 <= 1e-12 * (std::fabs(pc.t0) + 1.0) ||
                out.size() > kMaxSimplePieces || !std::isfinite(Diag(pc));
    if (done) {
      out.push_back(pc);
      continue;
    }
    P l, r;
    HalvePiece(e, pc, l, r);
    work.push_back(r);
    work.push_back(l);
  }
}

// Calls meet(i, j) for the pairs of pieces, i of a and j of b, whose boxes
// grown by grow overlap, found by a sweep along x; with b null, the pairs
// i < j of a. Pieces whose box is not finite take no part. Each pair looked
// at is a visit of the call's bound.
template <class Meet>
void OverlappingPairs(Problem& pr, const std::vector<P>& a, const std::vector<P>* b, double grow, Meet meet) {
  struct Span {
    double lo, hi, ylo, yhi;
    size_t index;
    int list;
  };
  std::vector<Span> spans;
  auto add = [&](const std::vector<P>& pieces, int list) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      V2 mn, mx;
      Box(pieces[i], mn, mx, grow);
      if (!std::isfinite(mn[0]) || !std::isfinite(mx[0]) || !std::isfinite(mn[1]) || !std::isfinite(mx[1]))
        continue;
      spans.push_back(Span{mn[0], mx[0], mn[1], mx[1], i, list});
    }
  };
  add(a, 0);
  if (b) add(*b, 1);
  std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) {
    return x.lo < y.lo || (x.lo == y.lo && (x.list < y.list || (x.list == y.list && x.index < y.index)));
  });
  std::vector<size_t> active[2];
  for (size_t k = 0; k < spans.size(); ++k) {
    const Span& s = spans[k];
    std::vector<size_t>& others = active[b ? 1 - s.list : 0];
    others.erase(std::remove_if(others.begin(), others.end(), [&](size_t o) { return spans[o].hi < s.lo; }),
                 others.end());
    for (size_t o : others) {
      if (!Spend(pr)) return;
      const Span& t = spans[o];
      if (t.yhi < s.ylo || s.yhi < t.ylo) continue;
      if (!b)
        meet(std::min(s.index, t.index), std::max(s.index, t.index));
      else if (s.list == 0)
        meet(s.index, t.index);
      else
        meet(t.index, s.index);
    }
    active[s.list].push_back(k);
  }
}

void Generic(Problem& pr) {
  std::vector<P> pa, pb;
  MakePieces(pr.A, pr.A.lo, pr.A.hi, pa);
  if (pr.self) {
    SimplePieces(pr.A, pa);
    pr.scale = Scale(pa, pa);
    pr.visitsLeft = VisitBound(pa.size(), pr.A, pr.A);
    const size_t n = pa.size();
    const bool closed = Dist(pr.A.point(pr.A.lo), pr.A.point(pr.A.hi)) <= pr.tol;
    OverlappingPairs(pr, pa, nullptr, pr.tol, [&](size_t i, size_t j) {
      bool adjacent = j == i + 1 || (closed && i == 0 && j + 1 == n);
      if (adjacent) {
        if (MayMeet(pa[i], pa[j], pr.tol)) Solve(pr, pa[i], pa[j]);
      } else {
        Recurse(pr, pa[i], pa[j], 0);
      }
    });
    EndChecks(pr, pa);
    return;
  }
  MakePieces(pr.B, pr.B.lo, pr.B.hi, pb);
  pr.scale = Scale(pa, pb);
  pr.visitsLeft = VisitBound(pa.size() + pb.size(), pr.A, pr.B);
  OverlappingPairs(pr, pa, &pb, pr.tol, [&](size_t i, size_t j) { Recurse(pr, pa[i], pb[j], 0); });
  EndChecks(pr, pa);
}

// ---- assembly ----

double SpeedAt(const E& e, double t) {
  double s = Speed(e, t);
  return s > 0.0 ? s : 1e-300;
}

// A hit inside or at the edge of a stretch where the curves coincide:
// the curve a stays within tol of b over a short length on one side.
bool InOverlap(const Problem& pr, const Cand& c) {
  const double len = std::max(100.0 * std::sqrt(pr.tol * pr.scale), 1e3 * pr.tol);
  for (int side : {-1, 1}) {
    double sp = SpeedAt(pr.A, c.s);
    double s1 = std::min(std::max(c.s + side * len / sp, pr.A.lo), pr.A.hi);
    if (std::fabs(s1 - c.s) * sp < 0.1 * len) continue;
    bool all = true;
    for (double f : {0.5, 1.0}) {
      V2 q = pr.A.point(c.s + f * (s1 - c.s));
      double t = ClosestParam(pr.B, q);
      if (!(Dist(pr.B.point(t), q) <= pr.tol)) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

// t at the end of a closed curve, which is also its start.
bool AtSeam(const E& e, double t, double tol) {
  if (!(t >= e.hi - ParamEps(e.lo, e.hi) * 1e3)) return false;
  if (e.kind == Kind::kConic && IsFullTurn(e.lo, e.hi)) return true;
  return Dist(e.point(e.lo), e.point(e.hi)) <= tol;
}

void Assemble(Problem& pr, CandList& out) {
  out.clear();
  CandList list;
  for (Cand c : pr.cands) {
    const double s0 = c.s, t0 = c.t;
    if (!c.inRange && (!ClampToRange(pr.A, c.s, pr.tol) || !ClampToRange(pr.B, c.t, pr.tol)))
      continue;
    // A closed curve's seam is its start.
    if (AtSeam(pr.A, c.s, pr.tol)) c.s = pr.A.lo;
    if (AtSeam(pr.B, c.t, pr.tol)) c.t = pr.B.lo;
    if (c.s != s0 || c.t != t0) {
      c.point = pr.A.point(c.s);
      c.resid = Dist(c.point, pr.B.point(c.t));
    }
    if (!(c.resid <= pr.tol)) continue;
    if (pr.self) {
      if (c.t < c.s) std::swap(c.s, c.t);
      // The diagonal: the same point of the curve.
      double ds = std::fabs(c.t - c.s) * SpeedAt(pr.A, c.s);
      if (ds <= 1e3 * pr.tol + 1e-9 * pr.scale) continue;
    }
    list.push_back(c);
  }
  if (pr.overlaps) {
    CandList kept;
    for (const Cand& c : list)
      if (!InOverlap(pr, c)) kept.push_back(c);
    list.swap(kept);
  }
  // Duplicates: candidates close together on both curves with the curves
  // within tol of each other between them (one crossing or one touch
  // found twice); the one that fits best stays.
  const double along = 4.0 * std::sqrt(pr.tol * pr.scale) + 1e-9 * pr.scale;
  std::sort(list.begin(), list.end(), [](const Cand& a, const Cand& b) { return a.resid < b.resid; });
  for (const Cand& c : list) {
    bool dup = false;
    for (const Cand& k : out) {
      if (Dist(k.point, c.point) > along + pr.tol) continue;
      bool sameA = std::fabs(k.s - c.s) * SpeedAt(pr.A, c.s) <= along;
      bool sameB = std::fabs(k.t - c.t) * SpeedAt(pr.B, c.t) <= along;
      if (!sameA || !sameB) continue;
      double ms = 0.5 * (k.s + c.s), mt = 0.5 * (k.t + c.t);
      if (Dist(pr.A.point(ms), pr.B.point(mt)) <= pr.tol) {
        dup = true;
        break;
      }
    }
    if (!dup) out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](const Cand& a, const Cand& b) {
    return a.s < b.s || (a.s == b.s && a.t < b.t);
  });
}

// Two conics that are not both circles. B(t) put into A's implicit
// equation |M (p - c)|^2 = 1 (M the inverse of A's frame) is the
// trigonometric polynomial a0 + a1 cos t + b1 sin t + a2 cos 2t + b2 sin 2t,
// that is z^-2 P(z) on the unit circle z = e^it with P a quartic. Its four
// roots, found by Durand-Kerner, start Newton on the curves themselves
// (crossing, or tangency where the curves run parallel). False when the
// quartic is degenerate (coinciding or flat conics) or its roots do not
// settle: the caller subdivides instead.
bool ConicConic(Problem& pr) {
  using C = std::complex<double>;
  const E& A = pr.A;
  const E& B = pr.B;
  double det = Cross(A.u, A.v);
  double scale = A.radiusU() * A.radiusV();
  if (!(std::fabs(det) > 1e-12 * scale)) return false;
  // M p = (p x v, u x p) / det: the coordinates of p in the frame (u, v).
  auto toA = [&](const V2& p) { return V2{{Cross(p, A.v) / det, Cross(A.u, p) / det}}; };
  V2 w0 = toA(B.c - A.c), w1 = toA(B.u), w2 = toA(B.v);
  double a0 = Dot(w0, w0) + 0.5 * (Dot(w1, w1) + Dot(w2, w2)) - 1.0;
  double a1 = 2.0 * Dot(w0, w1), b1 = 2.0 * Dot(w0, w2);
  double a2 = 0.5 * (Dot(w1, w1) - Dot(w2, w2)), b2 = Dot(w1, w2);
  double size = 1.0 + Dot(w0, w0) + Dot(w1, w1) + Dot(w2, w2);
  double big = std::max({std::fabs(a0), std::fabs(a1), std::fabs(b1), std::fabs(a2), std::fabs(b2)});
  if (!(big > 1e-12 * size) || !(std::hypot(a2, b2) > 1e-9 * big)) return false;
  const C c4(0.5 * a2, -0.5 * b2), c3(0.5 * a1, -0.5 * b1), c2(a0, 0.0), c1(0.5 * a1, 0.5 * b1),
      c0(0.5 * a2, 0.5 * b2);
  const C q3 = c3 / c4, q2 = c2 / c4, q1 = c1 / c4, q0 = c0 / c4;
  auto poly = [&](const C& z) { return (((z + q3) * z + q2) * z + q1) * z + q0; };
  C z[4];
  const C seed(0.4, 0.9);
  z[0] = C(1.0, 0.0);
  for (int i = 1; i < 4; ++i) z[i] = z[i - 1] * seed;
  bool converged = false;
  for (int it = 0; it < kQuarticIterations && !converged; ++it) {
    double worst = 0.0;
    for (int i = 0; i < 4; ++i) {
      C den(1.0, 0.0);
      for (int j = 0; j < 4; ++j)
        if (j != i) den *= (z[i] - z[j]);
      if (std::abs(den) == 0.0) den = C(1e-12, 0.0);
      C step = poly(z[i]) / den;
      z[i] -= step;
      worst = std::max(worst, std::abs(step) / (1.0 + std::abs(z[i])));
    }
    converged = worst < kQuarticConverged;
  }
  // Roots that have not settled are no sound starts: the caller subdivides.
  if (!converged) return false;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(z[i].real()) || !std::isfinite(z[i].imag())) return false;
  // Every root near the unit circle gives a start; the range bounds of
  // the Newton steps are the curves' whole ranges.
  // The parameters are angles: the Newton steps may go anywhere.
  P wholeA, wholeB;
  wholeA.t0 = A.lo - kTwoPi;
  wholeA.t1 = A.lo + 2 * kTwoPi;
  wholeB.t0 = B.lo - kTwoPi;
  wholeB.t1 = B.lo + 2 * kTwoPi;
  for (int i = 0; i < 4; ++i) {
    double r = std::abs(z[i]);
    if (!(std::fabs(r - 1.0) < kNearUnitCircle)) continue;
    double t = std::arg(z[i]);
    V2 q = B.point(t), m = toA(q - A.c);
    double s = std::atan2(m[1], m[0]);
    s += kTwoPi * std::floor((A.lo - s) / kTwoPi + 1.0);
    t += kTwoPi * std::floor((B.lo - t) / kTwoPi + 1.0);
    double ss = s, tt = t;
    if (NewtonCrossing(A, wholeA, B, wholeB, ss, tt) != NewtonEnd::kFailed &&
        Dist(A.point(ss), B.point(tt)) <= pr.tol && TangentSine(A, ss, B, tt) >= kParallelSine) {
      AddChecked(pr, ss, tt);
      continue;
    }
    ss = s;
    tt = t;
    if (NewtonTangency(A, wholeA, B, wholeB, ss, tt) != NewtonEnd::kFailed) AddChecked(pr, ss, tt);
  }
  return true;
}

bool SameDefinition(const E& a, const E& b) {
  if (a.kind != b.kind || a.lo != b.lo || a.hi != b.hi) return false;
  auto same = [](const V2& x, const V2& y) { return x[0] == y[0] && x[1] == y[1]; };
  switch (a.kind) {
    case Kind::kLine:
      return same(a.a, b.a) && same(a.d, b.d);
    case Kind::kConic:
      return same(a.c, b.c) && same(a.u, b.u) && same(a.v, b.v);
    case Kind::kNurbs: {
      const NurbsForm<2>& f = a.nurbs;
      const NurbsForm<2>& g = b.nurbs;
      if (f.degree != g.degree || f.numPoints != g.numPoints) return false;
      const int nk = f.numPoints + f.degree + 1;
      return std::equal(f.knots, f.knots + nk, g.knots) &&
             std::equal(f.points, f.points + f.numPoints * 3, g.points);
    }
  }
  return false;
}

}  // namespace

void Intersect(const E& A, const E& B, double tol, CandList& out) {
  double slack = Slack(std::max(A.magnitude(), B.magnitude()));
  bool self = SameDefinition(A, B);
  Problem pr(A, B, tol + slack, self);
  if (self) {
    // Lines and arcs of at most a turn do not cross themselves.
    if (A.kind == Kind::kNurbs) Generic(pr);
  } else if (A.kind == Kind::kLine && B.kind == Kind::kLine) {
    LineLine(pr);
  } else if (A.kind == Kind::kLine && B.kind == Kind::kConic) {
    LineConic(pr, A, B, false);
    EndChecks(pr, {});
  } else if (A.kind == Kind::kConic && B.kind == Kind::kLine) {
    LineConic(pr, B, A, true);
    EndChecks(pr, {});
  } else if (A.isCircle() && B.isCircle()) {
    CircleCircle(pr);
    EndChecks(pr, {});
  } else if (A.kind == Kind::kConic && B.kind == Kind::kConic && ConicConic(pr)) {
    EndChecks(pr, {});
  } else {
    Generic(pr);
  }
  Assemble(pr, out);
}

// The closest pair of points of two curves: an intersection when there is
// one, else the minimum of the distance over the ends of each curve
// against the other and over the common normals of flat piece pairs.
void ClosestPair(const E& A, const E& B, double tol, double& bestS, double& bestT) {
  CandList hits;
  Intersect(A, B, tol, hits);
  if (!hits.empty()) {
    bestS = hits.front().s;
    bestT = hits.front().t;
    return;
  }
  double best2 = std::numeric_limits<double>::infinity();
  auto consider = [&](double s, double t) {
    V2 d = A.point(s) - B.point(t);
    double d2 = Dot(d, d);
    if (d2 < best2) {
      best2 = d2;
      bestS = s;
      bestT = t;
    }
  };
  for (double s : {A.lo, A.hi}) consider(s, ClosestParam(B, A.point(s)));
  for (double t : {B.lo, B.hi}) consider(ClosestParam(A, B.point(t)), t);
  std::vector<P> pa, pb;
  MakePieces(A, A.lo, A.hi, pa);
  MakePieces(B, B.lo, B.hi, pb);
  // (A(s) - B(t)) . A'(s) = 0 and (A(s) - B(t)) . B'(t) = 0.
  auto commonNormal = [&](double s, double t) {
    V2 p, dp, ddp, q, dq, ddq;
    A.eval(s, p, &dp, &ddp);
    B.eval(t, q, &dq, &ddq);
    const V2 F = p - q;
    return NewtonSystem{Dot(F, dp),  Dot(F, dq),  Dot(dp, dp) + Dot(F, ddp), -Dot(dq, dp),
                        Dot(dp, dq), -Dot(dq, dq) + Dot(F, ddq), 0.0};
  };
  const NewtonRange wholeRange{A.lo, A.hi, B.lo, B.hi, 1.0, 1.0};
  // Each pair of the curves' pieces is searched depth first on a stack of
  // its own, so that the stack stays as short as the halvings are deep.
  long visitsLeft = VisitBound(pa.size() + pb.size(), A, B);
  std::vector<std::pair<P, P>> stack;
  auto search = [&](const P& first, const P& second) {
    stack.clear();
    stack.emplace_back(first, second);
    while (!stack.empty() && --visitsLeft >= 0) {
      auto [a, b] = stack.back();
      stack.pop_back();
      double lb = BoxBoxDistance(a, b);
      // A pair whose distance or size is not finite cannot be narrowed down.
      if (!(lb * lb < best2) || !std::isfinite(Diag(a)) || !std::isfinite(Diag(b))) continue;
      bool fa = IsFlat(a), fb = IsFlat(b);
      if (fa && fb) {
        for (double s : {a.t0, a.t1}) {
          double t = b.t0, d2 = std::numeric_limits<double>::infinity();
          MinimizeOnRange(B, A.point(s), b.t0, b.t1, t, d2);
          consider(s, t);
        }
        for (double t : {b.t0, b.t1}) {
          double s = a.t0, d2 = std::numeric_limits<double>::infinity();
          MinimizeOnRange(A, B.point(t), a.t0, a.t1, s, d2);
          consider(s, t);
        }
        // The common normal, from the pieces' closest approach.
        double s, t;
        StartParams(A, a, B, b, s, t);
        // The common normal may lie in a neighbouring piece; it counts
        // anywhere on the two curves.
        if (SolveNewton2(commonNormal, wholeRange, kCommonNormalIterations, s, t) == NewtonEnd::kConverged)
          consider(s, t);
        continue;
      }
      P l, r;
      if (!fa && (fb || Diag(a) >= Diag(b))) {
        HalvePiece(A, a, l, r);
        stack.emplace_back(l, b);
        stack.emplace_back(r, b);
      } else {
        HalvePiece(B, b, l, r);
        stack.emplace_back(a, l);
        stack.emplace_back(a, r);
      }
    }
  };
  for (size_t i = 0; i < pa.size() && visitsLeft > 0; ++i)
    for (size_t j = 0; j < pb.size() && visitsLeft > 0; ++j) search(pa[i], pb[j]);
}

}  // namespace acge

// ---- the public classes ----

AcGeCurveCurveInt2d::AcGeCurveCurveInt2d(const AcGeCurve2d& curve1, const AcGeCurve2d& curve2,
                                         const AcGeTol& tol) {
  set(curve1, curve2, tol);
}

AcGeCurveCurveInt2d& AcGeCurveCurveInt2d::set(const AcGeCurve2d& curve1, const AcGeCurve2d& curve2,
                                              const AcGeTol& tol) {
  m_Tol = tol;
  m_Hits.clear();
  acge::Eval<2> a = acge::CurveAccess::eval(curve1), b = acge::CurveAccess::eval(curve2);
  acge::CandList hits;
  acge::Intersect(a, b, tol.equalPoint(), hits);
  m_Hits.reserve(hits.size());
  for (const acge::Cand& c : hits) m_Hits.push_back(Hit{acge::ToPoint(c.point), c.s, c.t});
  return *this;
}

const AcGeCurveCurveInt2d::Hit& AcGeCurveCurveInt2d::hit(int intNum) const {
  if (intNum < 0 || intNum >= numIntPoints())
    throw std::out_of_range("AcGeCurveCurveInt2d: no such intersection");
  return m_Hits[static_cast<size_t>(intNum)];
}

AcGePoint2d AcGeCurveCurveInt2d::intPoint(int intNum) const { return hit(intNum).point; }

void AcGeCurveCurveInt2d::getIntParams(int intNum, double& param1, double& param2) const {
  const Hit& h = hit(intNum);
  param1 = h.param1;
  param2 = h.param2;
}

AcGePoint2d AcGeCurve2d::closestPointTo(const AcGeCurve2d& other, AcGePoint2d& pntOnOtherCrv,
                                        const AcGeTol& tol) const {
  acge::Eval<2> a = acge::CurveAccess::eval(*this), b = acge::CurveAccess::eval(other);
  double s = a.lo, t = b.lo;
  acge::ClosestPair(a, b, tol.equalPoint(), s, t);
  pntOnOtherCrv = acge::ToPoint(b.point(t));
  return acge::ToPoint(a.point(s));
}
