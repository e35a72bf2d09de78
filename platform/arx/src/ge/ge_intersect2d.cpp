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

#include <stdexcept>

namespace acge {
namespace {

using E = Eval<2>;
using P = Piece<2>;

struct Cand {
  double s, t;
  double resid;
};

struct Problem {
  Problem(const E& a, const E& b, double tolerance, bool selfMode)
      : A(a), B(b), tol(tolerance), self(selfMode) {}
  const E& A;
  const E& B;
  double tol;        // point tolerance plus rounding slack
  bool self;         // B is A
  double scale = 1;  // size of the two curves
  bool overlaps = false;
  std::vector<Cand> cands;
};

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
  pr.cands.push_back(Cand{s, t, Dist(pa, pb)});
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
  if (cross == 0.0) return;
  V2 r = B.a - A.a;
  double s = Cross(r, B.d) / cross, t = Cross(r, A.d) / cross;
  if (ClampToRange(A, s, pr.tol) && ClampToRange(B, t, pr.tol)) Add(pr, s, t, false);
}

// A line L and a conic K: with N the line's unit normal, the conic's
// signed distance from the line is f0 + alpha cos t + beta sin t. Depth
// within tol is a tangency at the conic's extreme point.
void LineConic(Problem& pr, const E& L, const E& K, bool swapped) {
  double ll = Norm(L.d);
  if (!(ll > 0.0)) return;
  V2 N = Perp(L.d) * (1.0 / ll);
  double f0 = Dot(K.c - L.a, N), alpha = Dot(K.u, N), beta = Dot(K.v, N);
  double rho = std::hypot(alpha, beta);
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
    for (int i = 0; i < n; ++i) {
      // Newton polish of f0 + alpha cos t + beta sin t = 0.
      for (int it = 0; it < 2; ++it) {
        double g = f0 + alpha * std::cos(ts[i]) + beta * std::sin(ts[i]);
        double dg = -alpha * std::sin(ts[i]) + beta * std::cos(ts[i]);
        if (std::fabs(dg) > 1e-3 * rho) ts[i] -= g / dg;
      }
    }
  }
  double dd = Dot(L.d, L.d);
  for (int i = 0; i < n; ++i) {
    double t = ts[i];
    V2 p = K.point(t);
    double s = Dot(p - L.a, L.d) / dd;
    if (ClampToRange(L, s, pr.tol) && ClampToRange(K, t, pr.tol)) {
      if (swapped)
        Add(pr, t, s, false);
      else
        Add(pr, s, t, false);
    }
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
  double r1 = Norm(A.u), r2 = Norm(B.u);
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
    if (ClampToRange(A, s, pr.tol) && ClampToRange(B, t, pr.tol)) Add(pr, s, t, false);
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
  if (std::fabs(cr) > 1e-9 * std::sqrt(aa * bb)) {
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

// Newton on A(s) = B(t). True with the root when it converges inside the
// widened piece ranges.
bool NewtonCrossing(const E& A, const P& pa, const E& B, const P& pb, double& s, double& t) {
  const double wa = pa.t1 - pa.t0, wb = pb.t1 - pb.t0;
  for (int it = 0; it < 40; ++it) {
    V2 p, dp, q, dq;
    A.eval(s, p, &dp);
    B.eval(t, q, &dq);
    V2 F = p - q;
    double det = -Cross(dp, dq);
    if (!(std::fabs(det) > 1e-13 * Norm(dp) * Norm(dq))) return false;
    double ds = Cross(F, dq) / det, dt = Cross(F, dp) / det;
    s -= ds;
    t -= dt;
    if (s < pa.t0 - wa || s > pa.t1 + wa || t < pb.t0 - wb || t > pb.t1 + wb) return false;
    if (std::fabs(ds) <= 4 * kEps * (std::fabs(s) + wa) && std::fabs(dt) <= 4 * kEps * (std::fabs(t) + wb))
      return true;
  }
  return true;
}

// Newton on the touching conditions: (A(s) - B(t)) . B'(t) = 0 (t the foot
// of A(s)) and A'(s) x B'(t) = 0 (parallel tangents).
bool NewtonTangency(const E& A, const P& pa, const E& B, const P& pb, double& s, double& t) {
  const double wa = pa.t1 - pa.t0, wb = pb.t1 - pb.t0;
  for (int it = 0; it < 60; ++it) {
    V2 p, dp, ddp, q, dq, ddq;
    A.eval(s, p, &dp, &ddp);
    B.eval(t, q, &dq, &ddq);
    V2 F = p - q;
    double g1 = Dot(F, dq), g2 = Cross(dp, dq);
    double j11 = Dot(dp, dq), j12 = -Dot(dq, dq) + Dot(F, ddq);
    double j21 = Cross(ddp, dq), j22 = Cross(dp, ddq);
    double det = j11 * j22 - j12 * j21;
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
    double ds = (g1 * j22 - j12 * g2) / det, dt = (j11 * g2 - g1 * j21) / det;
    s -= ds;
    t -= dt;
    if (s < pa.t0 - wa || s > pa.t1 + wa || t < pb.t0 - wb || t > pb.t1 + wb) return false;
    if (std::fabs(ds) <= 4 * kEps * (std::fabs(s) + wa) && std::fabs(dt) <= 4 * kEps * (std::fabs(t) + wb))
      return true;
  }
  return true;
}

// The pieces lie within tol of each other: three points of each are
// within tol of the other piece.
bool Coincident(const Problem& pr, const P& pa, const P& pb) {
  auto covered = [&](const E& from, const P& pf, const E& to, const P& pt) {
    for (double f : {0.0, 0.5, 1.0}) {
      V2 q = from.point(pf.t0 + f * (pf.t1 - pf.t0));
      double bt = pt.t0, bd2 = std::numeric_limits<double>::infinity();
      MinimizeOnRange(to, q, pt.t0, pt.t1, bt, bd2);
      if (!(std::sqrt(bd2) <= pr.tol)) return false;
    }
    return true;
  };
  return covered(pr.A, pa, pr.B, pb) && covered(pr.B, pb, pr.A, pa);
}

void Solve(Problem& pr, const P& pa, const P& pb) {
  double s0, t0;
  StartParams(pr.A, pa, pr.B, pb, s0, t0);
  double s = s0, t = t0;
  if (NewtonCrossing(pr.A, pa, pr.B, pb, s, t)) {
    double gap = Dist(pr.A.point(s), pr.B.point(t));
    if (gap <= pr.tol) {
      pr.cands.push_back(Cand{s, t, gap});
      return;
    }
  }
  s = s0;
  t = t0;
  if (NewtonTangency(pr.A, pa, pr.B, pb, s, t)) {
    double gap = Dist(pr.A.point(s), pr.B.point(t));
    if (gap <= pr.tol) pr.cands.push_back(Cand{s, t, gap});
  }
}

// Pieces running nearly parallel and close are subdivided until they are
// small enough to separate two crossings deeper than the tolerance, or
// found to coincide.
void Recurse(Problem& pr, const P& pa, const P& pb, int depth) {
  if (!MayMeet(pa, pb, pr.tol)) return;
  bool fa = IsFlat(pa), fb = IsFlat(pb);
  if ((fa && fb) || depth >= 60) {
    V2 ca = Chord(pa), cb = Chord(pb);
    double la = Norm(ca), lb = Norm(cb);
    bool parallel = la > 0.0 && lb > 0.0 && std::fabs(Cross(ca, cb)) < 0.2 * la * lb;
    double small = 4.0 * std::sqrt(pr.tol * pr.scale);
    if (!parallel || depth >= 60 || std::max(la, lb) <= small) {
      Solve(pr, pa, pb);
      return;
    }
    if (Coincident(pr, pa, pb)) {
      pr.overlaps = true;
      return;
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
void EndChecks(Problem& pr, const std::vector<P>& selfPieces) {
  auto check = [&](const E& from, double end, const E& to, bool swapped) {
    V2 q = from.point(end);
    double t = ClosestParam(to, q);
    if (Dist(to.point(t), q) <= pr.tol) Add(pr, end, t, swapped);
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

// A piece whose control polygon advances along its chord at every step
// cannot cross itself.
bool IsSimple(const P& pc) {
  V2 chord = Chord(pc);
  for (int i = 0; i < pc.degree; ++i)
    if (!(Dot(pc.cp(i + 1) - pc.cp(i), chord) > 0.0)) return false;
  return true;
}

void SimplePieces(const E& e, std::vector<P>& out) {
  std::vector<P> work;
  MakePieces(e, e.lo, e.hi, work);
  std::reverse(work.begin(), work.end());
  out.clear();
  while (!work.empty()) {
    P pc = work.back();
    work.pop_back();
    bool done = (IsSimple(pc) && IsFlat(pc)) || pc.t1 - pc.t0 <= 1e-12 * (std::fabs(pc.t0) + 1.0) ||
                out.size() > 100000;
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

void Generic(Problem& pr) {
  std::vector<P> pa, pb;
  MakePieces(pr.A, pr.A.lo, pr.A.hi, pa);
  if (pr.self) {
    SimplePieces(pr.A, pa);
    pr.scale = Scale(pa, pa);
    const size_t n = pa.size();
    const bool closed = Dist(pr.A.point(pr.A.lo), pr.A.point(pr.A.hi)) <= pr.tol;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) {
        bool adjacent = j == i + 1 || (closed && i == 0 && j + 1 == n);
        if (adjacent) {
          if (MayMeet(pa[i], pa[j], pr.tol)) Solve(pr, pa[i], pa[j]);
        } else {
          Recurse(pr, pa[i], pa[j], 0);
        }
      }
    EndChecks(pr, pa);
    return;
  }
  MakePieces(pr.B, pr.B.lo, pr.B.hi, pb);
  pr.scale = Scale(pa, pb);
  for (const P& a : pa)
    for (const P& b : pb) Recurse(pr, a, b, 0);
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

bool NearSeam(const E& e, bool closed, double t, double eps) {
  return closed && t >= e.hi - eps;
}

void Assemble(Problem& pr, std::vector<Cand>& out) {
  out.clear();
  const double epsA = ParamEps(pr.A.lo, pr.A.hi) * 1e3, epsB = ParamEps(pr.B.lo, pr.B.hi) * 1e3;
  const bool closedA = Dist(pr.A.point(pr.A.lo), pr.A.point(pr.A.hi)) <= pr.tol;
  const bool closedB = Dist(pr.B.point(pr.B.lo), pr.B.point(pr.B.hi)) <= pr.tol;
  std::vector<Cand> list;
  for (Cand c : pr.cands) {
    if (!ClampToRange(pr.A, c.s, pr.tol) || !ClampToRange(pr.B, c.t, pr.tol)) continue;
    // A closed curve's seam is its start.
    if (NearSeam(pr.A, closedA, c.s, epsA)) c.s = pr.A.lo;
    if (NearSeam(pr.B, closedB, c.t, epsB)) c.t = pr.B.lo;
    c.resid = Dist(pr.A.point(c.s), pr.B.point(c.t));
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
    std::vector<Cand> kept;
    for (const Cand& c : list)
      if (!InOverlap(pr, c)) kept.push_back(c);
    list.swap(kept);
  }
  // Duplicates: the same point reached on the same stretches of both
  // curves; the one that fits best stays.
  const double near = 4.0 * pr.tol + 1e-9 * pr.scale;
  const double along = 1e-6 * pr.scale;
  std::sort(list.begin(), list.end(), [](const Cand& a, const Cand& b) { return a.resid < b.resid; });
  for (const Cand& c : list) {
    V2 p = pr.A.point(c.s);
    bool dup = false;
    for (const Cand& k : out) {
      if (Dist(pr.A.point(k.s), p) > near) continue;
      bool sameA = std::fabs(k.s - c.s) * SpeedAt(pr.A, c.s) <= along;
      bool sameB = std::fabs(k.t - c.t) * SpeedAt(pr.B, c.t) <= along;
      if (sameA && sameB) {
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

void Intersect(const E& A, const E& B, double tol, std::vector<Cand>& out) {
  double slack = Slack(std::max(A.magnitude(), B.magnitude()));
  bool self = SameDefinition(A, B);
  Problem pr(A, B, tol + slack, self);
  if (self) {
    // Lines and arcs of at most a turn do not cross themselves.
    if (A.kind == Kind::kNurbs) Generic(pr);
  } else if (A.kind == Kind::kLine && B.kind == Kind::kLine) {
    LineLine(pr);
    EndChecks(pr, {});
  } else if (A.kind == Kind::kLine && B.kind == Kind::kConic) {
    LineConic(pr, A, B, false);
    EndChecks(pr, {});
  } else if (A.kind == Kind::kConic && B.kind == Kind::kLine) {
    LineConic(pr, B, A, true);
    EndChecks(pr, {});
  } else if (A.isCircle() && B.isCircle()) {
    CircleCircle(pr);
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
  std::vector<Cand> hits;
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
  std::vector<std::pair<P, P>> stack;
  for (const P& a : pa)
    for (const P& b : pb) stack.emplace_back(a, b);
  int guard = 0;
  while (!stack.empty() && guard++ < 200000) {
    auto [a, b] = stack.back();
    stack.pop_back();
    double lb = BoxBoxDistance(a, b);
    if (lb * lb >= best2) continue;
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
      // The common normal inside both pieces.
      double s, t;
      StartParams(A, a, B, b, s, t);
      for (int it = 0; it < 40; ++it) {
        V2 p, dp, ddp, q, dq, ddq;
        A.eval(s, p, &dp, &ddp);
        B.eval(t, q, &dq, &ddq);
        V2 F = p - q;
        double g1 = Dot(F, dp), g2 = Dot(F, dq);
        double j11 = Dot(dp, dp) + Dot(F, ddp), j12 = -Dot(dq, dp);
        double j21 = Dot(dp, dq), j22 = -Dot(dq, dq) + Dot(F, ddq);
        double det = j11 * j22 - j12 * j21;
        if (!(std::fabs(det) > 0.0)) break;
        double ds = (g1 * j22 - j12 * g2) / det, dt = (j11 * g2 - g1 * j21) / det;
        s -= ds;
        t -= dt;
        if (s < a.t0 || s > a.t1 || t < b.t0 || t > b.t1) break;
        if (std::fabs(ds) <= 4 * kEps * (std::fabs(s) + 1) && std::fabs(dt) <= 4 * kEps * (std::fabs(t) + 1)) {
          consider(s, t);
          break;
        }
      }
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
  std::vector<acge::Cand> hits;
  acge::Intersect(a, b, tol.equalPoint(), hits);
  for (const acge::Cand& c : hits) m_Hits.push_back(Hit{acge::ToPoint(a.point(c.s)), c.s, c.t});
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
