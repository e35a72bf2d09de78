// The evaluation core shared by the 2D and 3D curves: one evaluator for
// the three curve kinds (line, conic, NURBS) and the algorithms built on it
// (length, parameter at length, closest point, parameter of a point,
// sampling). Nothing here keeps state between calls.
#pragma once

#include <arx/ge_point2d.h>
#include <arx/ge_point3d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace acge {

constexpr double kPi = 3.14159265358979323846264338327950288;
constexpr double kTwoPi = 6.28318530717958647692528676655900577;
constexpr double kEps = std::numeric_limits<double>::epsilon();
// The highest NURBS degree the library evaluates.
constexpr int kMaxDegree = 25;
constexpr int kMaxOrder = kMaxDegree + 1;

// Iteration caps of the searches below. Each search normally ends on its
// own test long before; a cap only bounds the work on a pathological curve,
// and the search then answers with the best it has.
constexpr int kLengthBracketSteps = 100000;   // the walk that brackets a parameter at a length
constexpr int kSafeguardedNewtonSteps = 100;  // Newton with bisection inside a bracket
// Pieces examined for a closest point: this many for each piece of the
// curve, and at least kMinClosestSteps.
constexpr long kClosestStepsPerPiece = 16;
constexpr long kMinClosestSteps = 1L << 14;
// A piece is flat when its control polygon strays from its chord by at
// most this fraction of the chord.
constexpr double kFlatDeviation = 0.05;

// ---- a small fixed-size vector ----

template <int D>
struct Vec {
  double c[D] = {};  // zero until set, so no path reads an unset coordinate
  double& operator[](int i) { return c[i]; }
  double operator[](int i) const { return c[i]; }
};

template <int D>
inline Vec<D> operator+(const Vec<D>& a, const Vec<D>& b) {
  Vec<D> r;
  for (int i = 0; i < D; ++i) r.c[i] = a.c[i] + b.c[i];
  return r;
}
template <int D>
inline Vec<D> operator-(const Vec<D>& a, const Vec<D>& b) {
  Vec<D> r;
  for (int i = 0; i < D; ++i) r.c[i] = a.c[i] - b.c[i];
  return r;
}
template <int D>
inline Vec<D> operator*(const Vec<D>& a, double s) {
  Vec<D> r;
  for (int i = 0; i < D; ++i) r.c[i] = a.c[i] * s;
  return r;
}
template <int D>
inline Vec<D> operator*(double s, const Vec<D>& a) {
  return a * s;
}
template <int D>
inline double Dot(const Vec<D>& a, const Vec<D>& b) {
  double s = 0.0;
  for (int i = 0; i < D; ++i) s += a.c[i] * b.c[i];
  return s;
}
template <int D>
inline double Norm(const Vec<D>& a) {
  return std::sqrt(Dot(a, a));
}
template <int D>
inline double Dist(const Vec<D>& a, const Vec<D>& b) {
  return Norm(a - b);
}
template <int D>
inline double MaxAbs(const Vec<D>& a) {
  double m = 0.0;
  for (int i = 0; i < D; ++i) m = std::max(m, std::fabs(a.c[i]));
  return m;
}
template <int D>
inline Vec<D> Zero() {
  Vec<D> r;
  for (int i = 0; i < D; ++i) r.c[i] = 0.0;
  return r;
}
inline double Cross(const Vec<2>& a, const Vec<2>& b) { return a.c[0] * b.c[1] - a.c[1] * b.c[0]; }

using V2 = Vec<2>;
using V3 = Vec<3>;

inline V2 ToV(const AcGePoint2d& p) { return V2{{p.x, p.y}}; }
inline V2 ToV(const AcGeVector2d& p) { return V2{{p.x, p.y}}; }
inline V3 ToV(const AcGePoint3d& p) { return V3{{p.x, p.y, p.z}}; }
inline V3 ToV(const AcGeVector3d& p) { return V3{{p.x, p.y, p.z}}; }
inline AcGePoint2d ToPoint(const V2& v) { return AcGePoint2d(v.c[0], v.c[1]); }
inline AcGePoint3d ToPoint(const V3& v) { return AcGePoint3d(v.c[0], v.c[1], v.c[2]); }
inline AcGeVector2d ToVector(const V2& v) { return AcGeVector2d(v.c[0], v.c[1]); }
inline AcGeVector3d ToVector(const V3& v) { return AcGeVector3d(v.c[0], v.c[1], v.c[2]); }

// The rounding slack of a distance between points whose coordinates are
// about m in size: a point the library computed is trusted to lie on its
// curve within the tolerance plus this.
inline double Slack(double m) { return 8.0 * kEps * m; }

// ---- NURBS data in evaluation form ----

// A B-spline over knots[0 .. n + degree], control points as homogeneous
// rows (x*w, y*w, [z*w], w) of D + 1 doubles; the valid range is
// [knots[degree], knots[n]].
template <int D>
struct NurbsForm {
  int degree = 0;
  int numPoints = 0;
  const double* knots = nullptr;
  const double* points = nullptr;  // numPoints rows of D + 1
  bool rational = false;
};

// The knot span for t: the largest k in [degree, n - 1] with
// knots[k] <= t and knots[k] < knots[k + 1]; clamped to the first or last
// non-empty span outside the range.
template <int D>
int FindSpan(const NurbsForm<D>& f, double t, bool fromLeft = false) {
  const int p = f.degree, n = f.numPoints;
  const double* U = f.knots;
  int lo = p, hi = n - 1;
  // The last non-empty span.
  while (hi > lo && !(U[hi] < U[hi + 1])) --hi;
  if (t > U[hi] || (t == U[hi] && !fromLeft)) return hi;
  // The first non-empty span.
  while (lo < hi && !(U[lo] < U[lo + 1])) ++lo;
  if (t < U[lo + 1]) return lo;
  int a = lo, b = hi;  // U[a] <= t < U[b]
  while (b - a > 1) {
    int m = (a + b) / 2;
    if (t < U[m])
      b = m;
    else
      a = m;
  }
  while (a > lo && !(U[a] < U[a + 1])) --a;
  // At a knot, the span that ends there when asked from the left.
  if (fromLeft && t == U[a] && a > lo) {
    --a;
    while (a > lo && !(U[a] < U[a + 1])) --a;
  }
  return a;
}

// Basis functions and their derivatives up to order nd (<= 2) at t in
// span k (the classic triangular scheme).
inline void BasisDerivs(int k, double t, int p, const double* U, int nd, double ders[3][kMaxOrder]) {
  double ndu[kMaxOrder][kMaxOrder];
  double left[kMaxOrder], right[kMaxOrder];
  ndu[0][0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = t - U[k + 1 - j];
    right[j] = U[k + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      ndu[j][r] = right[r + 1] + left[j - r];
      double temp = ndu[r][j - 1] / ndu[j][r];
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  for (int j = 0; j <= p; ++j) ders[0][j] = ndu[j][p];
  for (int kk = 1; kk <= nd; ++kk)
    for (int j = 0; j <= p; ++j) ders[kk][j] = 0.0;
  if (nd == 0) return;
  double a[2][kMaxOrder];
  for (int r = 0; r <= p; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int kk = 1; kk <= nd && kk <= p; ++kk) {
      double d = 0.0;
      int rk = r - kk, pk = p - kk;
      if (r >= kk) {
        a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
        d = a[s2][0] * ndu[rk][pk];
      }
      int j1 = rk >= -1 ? 1 : -rk;
      int j2 = (r - 1 <= pk) ? kk - 1 : p - r;
      for (int j = j1; j <= j2; ++j) {
        a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][kk] = -a[s1][kk - 1] / ndu[pk + 1][r];
        d += a[s2][kk] * ndu[r][pk];
      }
      ders[kk][r] = d;
      std::swap(s1, s2);
    }
  }
  double f = p;
  for (int kk = 1; kk <= nd; ++kk) {
    for (int j = 0; j <= p; ++j) ders[kk][j] *= f;
    f *= (p - kk);
  }
}

// Point and up to two derivatives of the NURBS at t.
template <int D>
void EvalNurbs(const NurbsForm<D>& f, double t, Vec<D>& pt, Vec<D>* d1, Vec<D>* d2,
               bool fromLeft = false) {
  const int p = f.degree;
  const int nd = d2 ? 2 : d1 ? 1 : 0;
  const int k = FindSpan(f, t, fromLeft);
  double N[3][kMaxOrder];
  BasisDerivs(k, t, p, f.knots, nd, N);
  // The sums run over the control points less the span's first one, so
  // that the derivatives carry the digits of the span's own size, not of
  // its distance from the origin: far from the origin the basis
  // derivatives' cancellation would otherwise leave rounding noise of the
  // coordinates' size in them.
  const double* first = f.points + static_cast<size_t>(k - p) * (D + 1);
  Vec<D> ref;
  for (int c = 0; c < D; ++c) ref.c[c] = first[D] != 0.0 ? first[c] / first[D] : 0.0;
  double A[3][D + 1];
  for (int o = 0; o <= nd; ++o)
    for (int c = 0; c <= D; ++c) A[o][c] = 0.0;
  for (int j = 0; j <= p; ++j) {
    const double* row = f.points + static_cast<size_t>(k - p + j) * (D + 1);
    double shifted[D + 1];
    for (int c = 0; c < D; ++c) shifted[c] = row[c] - ref.c[c] * row[D];
    shifted[D] = row[D];
    for (int o = 0; o <= nd; ++o)
      for (int c = 0; c <= D; ++c) A[o][c] += N[o][j] * shifted[c];
  }
  double w = A[0][D];
  if (!(w != 0.0)) w = 1.0;
  Vec<D> local;
  for (int c = 0; c < D; ++c) local.c[c] = A[0][c] / w;
  for (int c = 0; c < D; ++c) pt.c[c] = local.c[c] + ref.c[c];
  if (nd >= 1) {
    for (int c = 0; c < D; ++c) d1->c[c] = (A[1][c] - A[1][D] * local.c[c]) / w;
  }
  if (nd >= 2) {
    for (int c = 0; c < D; ++c)
      d2->c[c] = (A[2][c] - 2.0 * A[1][D] * d1->c[c] - A[2][D] * local.c[c]) / w;
  }
}

// ---- the evaluator ----

enum class Kind { kLine, kConic, kNurbs };

// A curve over [lo, hi]: a line a + d t, a conic c + u cos t + v sin t, or
// a NURBS (held by pointer; the owner outlives the evaluator).
template <int D>
struct Eval {
  Kind kind = Kind::kLine;
  double lo = 0.0, hi = 1.0;
  // Set by the curve for its kind only (left uninitialised otherwise, so
  // that building an evaluator costs nothing).
  Vec<D> a, d;     // line
  Vec<D> c, u, v;  // conic
  NurbsForm<D> nurbs;
  // |u| and |v| of a conic (-1 until known).
  double ru = -1.0, rv = -1.0;

  double radiusU() const { return ru >= 0.0 ? ru : Norm(u); }
  double radiusV() const { return rv >= 0.0 ? rv : Norm(v); }

  void eval(double t, Vec<D>& p, Vec<D>* d1 = nullptr, Vec<D>* d2 = nullptr) const {
    evalSide(t, false, p, d1, d2);
  }
  // At a NURBS knot, fromLeft takes the derivatives of the span that ends
  // there.
  void evalSide(double t, bool fromLeft, Vec<D>& p, Vec<D>* d1 = nullptr, Vec<D>* d2 = nullptr) const {
    switch (kind) {
      case Kind::kLine:
        p = a + d * t;
        if (d1) *d1 = d;
        if (d2) *d2 = Zero<D>();
        return;
      case Kind::kConic: {
        double ct = std::cos(t), st = std::sin(t);
        p = c + u * ct + v * st;
        if (d1) *d1 = v * ct - u * st;
        if (d2) *d2 = (u * ct + v * st) * -1.0;
        return;
      }
      case Kind::kNurbs:
        EvalNurbs(nurbs, t, p, d1, d2, fromLeft);
        return;
    }
  }
  Vec<D> point(double t) const {
    Vec<D> p{};
    eval(t, p);
    return p;
  }
  // A circle: u and v perpendicular and of one length.
  bool isCircle() const {
    if (kind != Kind::kConic) return false;
    double lu = radiusU(), lv = radiusV();
    return std::fabs(lu - lv) <= 1e-14 * lu && std::fabs(Dot(u, v)) <= 1e-14 * lu * lv;
  }
  // The size of the coordinates involved, for rounding slack.
  double magnitude() const;
};

template <int D>
double Eval<D>::magnitude() const {
  switch (kind) {
    case Kind::kLine:
      return MaxAbs(a) + MaxAbs(d) * std::max(std::fabs(lo), std::fabs(hi));
    case Kind::kConic:
      return MaxAbs(c) + std::max(MaxAbs(u), MaxAbs(v));
    case Kind::kNurbs: {
      double m = 0.0;
      for (int i = 0; i < nurbs.numPoints; ++i) {
        const double* row = nurbs.points + static_cast<size_t>(i) * (D + 1);
        double w = row[D];
        for (int k = 0; k < D; ++k) m = std::max(m, std::fabs(row[k] / w));
      }
      return m;
    }
  }
  return 0.0;
}

// ---- pieces: convex control polygons over parameter ranges ----

// A piece of a curve over [t0, t1] with a control polygon that holds the
// piece in its convex hull: a line (2 points), a conic arc of at most a
// quarter turn (rational quadratic), or one Bezier span of a NURBS.
// Halving a piece halves its parameter range.
template <int D>
struct Piece {
  double t0 = 0.0, t1 = 0.0;
  int degree = 1;
  bool conic = false;
  double h[kMaxOrder][D + 1];  // homogeneous control points

  Vec<D> cp(int i) const {
    Vec<D> r;
    double w = h[i][D];
    for (int k = 0; k < D; ++k) r.c[k] = h[i][k] / w;
    return r;
  }
  void box(Vec<D>& mn, Vec<D>& mx) const {
    mn = mx = cp(0);
    for (int i = 1; i <= degree; ++i) {
      Vec<D> p = cp(i);
      for (int k = 0; k < D; ++k) {
        mn.c[k] = std::min(mn.c[k], p.c[k]);
        mx.c[k] = std::max(mx.c[k], p.c[k]);
      }
    }
  }
  // Largest distance of a control point from the chord, against the
  // chord's length.
  double deviation(double& chord) const {
    Vec<D> p0 = cp(0), pn = cp(degree);
    Vec<D> dir = pn - p0;
    chord = Norm(dir);
    double dev = 0.0;
    for (int i = 1; i < degree; ++i) {
      Vec<D> q = cp(i) - p0;
      double dd;
      if (chord > 0.0) {
        double along = Dot(q, dir) / chord;
        double perp2 = std::max(0.0, Dot(q, q) - along * along);
        dd = std::sqrt(perp2);
        // A control point beyond the chord's ends counts by its overshoot.
        if (along < 0.0) dd = std::max(dd, -along);
        if (along > chord) dd = std::max(dd, along - chord);
      } else {
        dd = Norm(q);
      }
      dev = std::max(dev, dd);
    }
    return dev;
  }
};

template <int D>
void MakeConicPiece(const Eval<D>& e, double t0, double t1, Piece<D>& pc) {
  pc.t0 = t0;
  pc.t1 = t1;
  pc.degree = 2;
  pc.conic = true;
  double m = 0.5 * (t0 + t1), hw = 0.5 * (t1 - t0);
  double ch = std::cos(hw);
  Vec<D> p0 = e.point(t0), p2 = e.point(t1);
  Vec<D> apex = e.c + (e.u * std::cos(m) + e.v * std::sin(m)) * (1.0 / ch);
  for (int k = 0; k < D; ++k) {
    pc.h[0][k] = p0.c[k];
    pc.h[1][k] = apex.c[k] * ch;
    pc.h[2][k] = p2.c[k];
  }
  pc.h[0][D] = 1.0;
  pc.h[1][D] = ch;
  pc.h[2][D] = 1.0;
}

// The Bezier control points of the NURBS span [knots[k], knots[k+1]] by
// blossoming: point j is the blossom at (a x (p - j), b x j).
template <int D>
void MakeNurbsPiece(const NurbsForm<D>& f, int k, Piece<D>& pc) {
  const int p = f.degree;
  const double* U = f.knots;
  const double a = U[k], b = U[k + 1];
  pc.t0 = a;
  pc.t1 = b;
  pc.degree = p;
  pc.conic = false;
  const double* kn = U + (k - p + 1);  // local knots kn[0 .. 2p - 1]
  for (int j = 0; j <= p; ++j) {
    double d[kMaxOrder][D + 1];
    for (int i = 0; i <= p; ++i) {
      const double* row = f.points + static_cast<size_t>(k - p + i) * (D + 1);
      for (int c = 0; c <= D; ++c) d[i][c] = row[c];
    }
    for (int r = 1; r <= p; ++r) {
      double x = (r <= p - j) ? a : b;
      for (int i = p; i >= r; --i) {
        double den = kn[i + p - r] - kn[i - 1];
        double alpha = den != 0.0 ? (x - kn[i - 1]) / den : 0.0;
        for (int c = 0; c <= D; ++c) d[i][c] = (1.0 - alpha) * d[i - 1][c] + alpha * d[i][c];
      }
    }
    for (int c = 0; c <= D; ++c) pc.h[j][c] = d[p][c];
  }
}

template <int D>
void MakeLinePiece(const Eval<D>& e, double t0, double t1, Piece<D>& pc) {
  pc.t0 = t0;
  pc.t1 = t1;
  pc.degree = 1;
  pc.conic = false;
  Vec<D> p0 = e.point(t0), p1 = e.point(t1);
  for (int k = 0; k < D; ++k) {
    pc.h[0][k] = p0.c[k];
    pc.h[1][k] = p1.c[k];
  }
  pc.h[0][D] = pc.h[1][D] = 1.0;
}

template <int D>
void SubPiece(const Eval<D>& e, const Piece<D>& in, double a, double b, Piece<D>& out);

// The pieces that cover [t0, t1] of the curve, in parameter order.
template <int D>
void MakePieces(const Eval<D>& e, double t0, double t1, std::vector<Piece<D>>& out) {
  out.clear();
  if (!(t1 >= t0)) std::swap(t0, t1);
  switch (e.kind) {
    case Kind::kLine: {
      Piece<D> pc;
      MakeLinePiece(e, t0, t1, pc);
      out.push_back(pc);
      return;
    }
    case Kind::kConic: {
      int n = std::max(1, static_cast<int>(std::ceil((t1 - t0) / (0.5 * kPi) - 1e-9)));
      n = std::min(n, 1 << 20);
      for (int i = 0; i < n; ++i) {
        Piece<D> pc;
        double a = t0 + (t1 - t0) * i / n;
        double b = (i + 1 == n) ? t1 : t0 + (t1 - t0) * (i + 1) / n;
        MakeConicPiece(e, a, b, pc);
        out.push_back(pc);
      }
      return;
    }
    case Kind::kNurbs: {
      const NurbsForm<D>& f = e.nurbs;
      const double* U = f.knots;
      for (int k = f.degree; k < f.numPoints; ++k) {
        if (!(U[k] < U[k + 1])) continue;
        if (U[k + 1] <= t0 || U[k] >= t1) continue;
        Piece<D> pc;
        MakeNurbsPiece(f, k, pc);
        if (pc.t0 < t0 || pc.t1 > t1) {
          double a = std::max(pc.t0, t0), b = std::min(pc.t1, t1);
          Piece<D> sub;
          SubPiece(e, pc, a, b, sub);
          pc = sub;
        }
        out.push_back(pc);
      }
      if (out.empty()) {  // a range outside the knots: the nearest span
        Piece<D> pc;
        int k = FindSpan(f, t0);
        MakeNurbsPiece(f, k, pc);
        out.push_back(pc);
      }
      return;
    }
  }
}

// de Casteljau split of homogeneous control points at s.
template <int D>
void SplitBezier(const Piece<D>& in, double s, Piece<D>& left, Piece<D>& right) {
  const int p = in.degree;
  double tmp[kMaxOrder][D + 1];
  for (int i = 0; i <= p; ++i)
    for (int c = 0; c <= D; ++c) tmp[i][c] = in.h[i][c];
  left.degree = right.degree = p;
  left.conic = right.conic = false;
  for (int c = 0; c <= D; ++c) {
    left.h[0][c] = tmp[0][c];
    right.h[p][c] = tmp[p][c];
  }
  for (int r = 1; r <= p; ++r) {
    for (int i = 0; i <= p - r; ++i)
      for (int c = 0; c <= D; ++c) tmp[i][c] = (1.0 - s) * tmp[i][c] + s * tmp[i + 1][c];
    for (int c = 0; c <= D; ++c) {
      left.h[r][c] = tmp[0][c];
      right.h[p - r][c] = tmp[p - r][c];
    }
  }
}

// Scales the homogeneous rows of a rational quadratic so that both end
// weights are 1 (the same curve, reparameterised): in this form the
// middle of the Bezier parameter is the middle of the conic's angle.
template <int D>
void EqualEndWeights(Piece<D>& pc) {
  double w0 = pc.h[0][D], w2 = pc.h[2][D];
  double rho = std::sqrt(w0 / w2);
  for (int c = 0; c <= D; ++c) {
    pc.h[0][c] /= w0;
    pc.h[1][c] *= rho / w0;
    pc.h[2][c] *= rho * rho / w0;
  }
}

// The two halves of a piece.
template <int D>
void HalvePiece(const Eval<D>& e, const Piece<D>& in, Piece<D>& left, Piece<D>& right) {
  (void)e;
  double m = 0.5 * (in.t0 + in.t1);
  SplitBezier(in, 0.5, left, right);
  left.t0 = in.t0;
  left.t1 = m;
  right.t0 = m;
  right.t1 = in.t1;
  if (in.conic) {
    left.conic = right.conic = true;
    EqualEndWeights(left);
    EqualEndWeights(right);
  }
}

// The part [a, b] of a piece (a linear-parameter piece: line or NURBS).
template <int D>
void SubPiece(const Eval<D>& e, const Piece<D>& in, double a, double b, Piece<D>& out) {
  if (in.conic) {
    MakeConicPiece(e, a, b, out);
    return;
  }
  double span = in.t1 - in.t0;
  Piece<D> l, r;
  double sa = span > 0 ? (a - in.t0) / span : 0.0;
  SplitBezier(in, sa, l, r);  // r covers [a, t1]
  double rs = in.t1 - a;
  double sb = rs > 0 ? (b - a) / rs : 1.0;
  Piece<D> l2, r2;
  SplitBezier(r, sb, l2, r2);
  out = l2;
  out.t0 = a;
  out.t1 = b;
}

// ---- algorithms ----

// Principal semi-axes of the conic c + u cos t + v sin t: A and B
// perpendicular, |A| >= |B|, and t = s + phase maps A cos s + B sin s.
template <int D>
void PrincipalAxes(const Vec<D>& u, const Vec<D>& v, Vec<D>& A, Vec<D>& B, double& phase) {
  double uu = Dot(u, u), vv = Dot(v, v), uv = Dot(u, v);
  phase = 0.5 * std::atan2(2.0 * uv, uu - vv);
  double cp = std::cos(phase), sp = std::sin(phase);
  A = u * cp + v * sp;
  B = v * cp - u * sp;
  if (Dot(B, B) > Dot(A, A)) {
    Vec<D> t = A;
    A = B;
    B = t * -1.0;
    phase += 0.5 * kPi;
  }
}

double EllipseArcLength(double a, double b, double t0, double t1);
double GaussLegendreLength2(const Eval<2>& e, double a, double b, double tol);
double GaussLegendreLength3(const Eval<3>& e, double a, double b, double tol);

template <int D>
double AdaptiveLength(const Eval<D>& e, double a, double b, double tol);

template <int D>
double Length(const Eval<D>& e, double a, double b, double tol) {
  double sign = 1.0;
  if (b < a) {
    std::swap(a, b);
    sign = -1.0;
  }
  double len = 0.0;
  switch (e.kind) {
    case Kind::kLine:
      len = Norm(e.d) * (b - a);
      break;
    case Kind::kConic: {
      if (e.isCircle()) {
        len = Norm(e.u) * (b - a);
        break;
      }
      Vec<D> A, B;
      double phase;
      PrincipalAxes(e.u, e.v, A, B, phase);
      len = EllipseArcLength(Norm(A), Norm(B), a - phase, b - phase);
      if (!std::isfinite(len)) len = AdaptiveLength(e, a, b, tol);
      break;
    }
    case Kind::kNurbs: {
      const NurbsForm<D>& f = e.nurbs;
      const double* U = f.knots;
      double x = a;
      // Knots inside (a, b) split the integral where the curve is only
      // piecewise smooth.
      for (int k = f.degree + 1; k < f.numPoints && x < b; ++k) {
        if (U[k] <= x) continue;
        double y = std::min(U[k], b);
        len += AdaptiveLength(e, x, y, tol);
        x = y;
      }
      if (x < b) len += AdaptiveLength(e, x, b, tol);
      break;
    }
  }
  return sign * len;
}

// Gauss-Legendre on [a, b] with halving until two estimates agree.
template <int D>
double AdaptiveLength(const Eval<D>& e, double a, double b, double tol) {
  if (!(b > a)) return 0.0;
  if constexpr (D == 2)
    return GaussLegendreLength2(e, a, b, tol);
  else
    return GaussLegendreLength3(e, a, b, tol);
}

// Speed |C'(t)|.
template <int D>
double Speed(const Eval<D>& e, double t) {
  Vec<D> p, d1;
  e.eval(t, p, &d1);
  return Norm(d1);
}

// The parameter at signed arc length len from datum (len < 0 walks
// backwards). Lines and conics continue past their ends; a NURBS stops
// at its knot range.
template <int D>
double ParamAtLength(const Eval<D>& e, double datum, double len, double tol) {
  if (len == 0.0 || !std::isfinite(len) || !std::isfinite(datum)) return datum;
  switch (e.kind) {
    case Kind::kLine: {
      double sp = Norm(e.d);
      return sp > 0.0 ? datum + len / sp : datum;
    }
    case Kind::kConic:
      if (e.isCircle()) {
        double r = Norm(e.u);
        return r > 0.0 ? datum + len / r : datum;
      }
      break;
    case Kind::kNurbs:
      break;
  }
  double target = std::fabs(len);
  double dir = len > 0 ? 1.0 : -1.0;
  const bool bounded = e.kind == Kind::kNurbs;
  double step = (e.hi - e.lo) / 8.0;
  if (!bounded) {
    // A conic repeats every turn: whole turns are taken at once, and the
    // walk below steps at most an eighth of a turn.
    const double turn = std::fabs(Length(e, datum, datum + kTwoPi, tol));
    if (!(turn > 0.0) || !std::isfinite(turn)) return datum;
    if (target > turn) {
      const double turns = std::floor(target / turn);
      datum += dir * turns * kTwoPi;
      target -= turns * turn;
    }
    step = std::max(step, 0.25 * kPi);
  }
  if (!(step > 0.0) || !std::isfinite(step)) return datum;
  // A short length starts the walk with the step the datum's speed gives it
  // (a half more, so that the first step mostly brackets it), and the steps
  // double from there: a walk along a long curve in short lengths measures
  // each length, not an eighth of the curve each time.
  const double speed = Speed(e, datum);
  const double guess = 1.5 * target / speed;
  const bool growing = speed > 0.0 && std::isfinite(guess) && guess < step;
  if (growing) step = guess;
  // Bracket: walk in steps until the length passes the target.
  double lo = datum, hi = datum, acc = 0.0;
  double limit = dir > 0 ? e.hi : e.lo;
  for (int guard = 0; guard < kLengthBracketSteps; ++guard, step = growing ? 2.0 * step : step) {
    double next = hi + dir * step;
    if (bounded && (dir > 0 ? next >= limit : next <= limit)) next = limit;
    double piece = std::fabs(Length(e, hi, next, tol));
    if (!std::isfinite(piece)) return datum;
    if (acc + piece >= target) {
      lo = hi;
      hi = next;
      break;
    }
    acc += piece;
    hi = next;
    lo = hi;
    if (bounded && hi == limit) return limit;
  }
  // Newton with bisection inside [lo, hi] (in walking order). Each length
  // is measured from the last iterate, whose length from datum is known, so
  // that every quadrature runs over the last step only.
  double a = std::min(lo, hi), b = std::max(lo, hi);
  double known = lo, knownLength = acc;
  double t = lo + (hi - lo) * 0.5;
  for (int it = 0; it < kSafeguardedNewtonSteps; ++it) {
    const double further = dir * (t - known) >= 0.0 ? 1.0 : -1.0;
    const double reached = knownLength + further * std::fabs(Length(e, known, t, tol));
    const double f = reached - target;
    if (!std::isfinite(f)) break;
    known = t;
    knownLength = reached;
    if (std::fabs(f) <= std::max(tol * 1e-3, 1e-15 * target)) break;
    double s = Speed(e, t);
    double nt = s > 0.0 ? t - dir * f / s : 0.5 * (a + b);
    if (f > 0) {
      if (dir > 0) b = t; else a = t;
    } else {
      if (dir > 0) a = t; else b = t;
    }
    if (!(nt > a && nt < b)) nt = 0.5 * (a + b);
    if (std::fabs(nt - t) <= 1e-16 * (std::fabs(t) + (e.hi - e.lo))) {
      t = nt;
      break;
    }
    t = nt;
  }
  return t;
}

// Minimum of |C(t) - q|^2 on [t0, t1] by safeguarded Newton on the
// derivative; candidates are the ends and the root in between.
template <int D>
void MinimizeOnRange(const Eval<D>& e, const Vec<D>& q, double t0, double t1, double& bestT,
                     double& bestD2) {
  auto consider = [&](double t) {
    Vec<D> p = e.point(t);
    Vec<D> r = p - q;
    double d2 = Dot(r, r);
    if (d2 < bestD2) {
      bestD2 = d2;
      bestT = t;
    }
  };
  auto fprime = [&](double t, double* f2, bool fromLeft = false) {
    Vec<D> p, d1, d2;
    e.evalSide(t, fromLeft, p, &d1, &d2);
    Vec<D> r = p - q;
    if (f2) *f2 = Dot(d1, d1) + Dot(r, d2);
    return Dot(r, d1);
  };
  consider(t0);
  consider(t1);
  double g0 = fprime(t0, nullptr), g1 = fprime(t1, nullptr, true);
  if (!(g0 < 0.0 && g1 > 0.0)) return;
  double a = t0, b = t1;
  double t = 0.5 * (a + b);
  for (int it = 0; it < kSafeguardedNewtonSteps; ++it) {
    double h;
    double g = fprime(t, &h);
    if (g < 0)
      a = t;
    else
      b = t;
    double nt = (h > 0.0) ? t - g / h : 0.5 * (a + b);
    if (!(nt > a && nt < b)) nt = 0.5 * (a + b);
    if (std::fabs(nt - t) <= 4 * kEps * (std::fabs(t) + std::fabs(t1 - t0)) || b - a <= 4 * kEps * std::fabs(t)) {
      t = nt;
      break;
    }
    t = nt;
  }
  consider(t);
}

template <int D>
double BoxDistance2(const Vec<D>& mn, const Vec<D>& mx, const Vec<D>& q) {
  double s = 0.0;
  for (int k = 0; k < D; ++k) {
    double d = 0.0;
    if (q.c[k] < mn.c[k])
      d = mn.c[k] - q.c[k];
    else if (q.c[k] > mx.c[k])
      d = q.c[k] - mx.c[k];
    s += d * d;
  }
  return s;
}

// Flat enough for a one-dimensional search: the control polygon turns
// little against the chord and never steps back along it (so the piece
// runs one way, without a hook back).
template <int D>
bool IsFlat(const Piece<D>& pc) {
  if (pc.t1 - pc.t0 <= 1e-13 * (std::fabs(pc.t0) + std::fabs(pc.t1) + 1e-300)) return true;
  double chord;
  double dev = pc.deviation(chord);
  if (!(dev <= kFlatDeviation * chord)) return false;
  // Steps may be zero (coinciding control points): the piece still runs
  // one way, strictly inside its range.
  Vec<D> dir = pc.cp(pc.degree) - pc.cp(0);
  for (int i = 0; i < pc.degree; ++i)
    if (!(Dot(pc.cp(i + 1) - pc.cp(i), dir) >= 0.0)) return false;
  return chord > 0.0 || dev == 0.0;
}

// The parameter in [lo, hi] of the point of the curve closest to q: the
// global minimum, by branch and bound over control-polygon boxes.
template <int D>
double ClosestParam(const Eval<D>& e, const Vec<D>& q) {
  const double lo = e.lo, hi = e.hi;
  switch (e.kind) {
    case Kind::kLine: {
      double dd = Dot(e.d, e.d);
      if (!(dd > 0.0)) return lo;
      double t = Dot(q - e.a, e.d) / dd;
      return std::min(std::max(t, lo), hi);
    }
    case Kind::kConic:
      if (e.isCircle()) {
        Vec<D> r = q - e.c;
        double x = Dot(r, e.u), y = Dot(r, e.v);
        if (x == 0.0 && y == 0.0) return lo;
        double t = std::atan2(y, x);
        // Unwrap into [lo, lo + 2 pi).
        double k = std::floor((t - lo) / kTwoPi);
        t -= k * kTwoPi;
        if (t < lo) t += kTwoPi;
        if (t <= hi) return t;
        // In the gap: the nearer end.
        Vec<D> a = e.point(lo) - q, b = e.point(hi) - q;
        return Dot(a, a) <= Dot(b, b) ? lo : hi;
      }
      break;
    case Kind::kNurbs:
      break;
  }
  double bestT = lo, bestD2 = std::numeric_limits<double>::infinity();
  {
    Vec<D> r0 = e.point(lo) - q, r1 = e.point(hi) - q;
    double d0 = Dot(r0, r0), d1 = Dot(r1, r1);
    if (d0 <= d1) {
      bestT = lo;
      bestD2 = d0;
    } else {
      bestT = hi;
      bestD2 = d1;
    }
  }
  std::vector<Piece<D>> stack;
  MakePieces(e, lo, hi, stack);
  std::reverse(stack.begin(), stack.end());
  long stepsLeft = kMinClosestSteps + kClosestStepsPerPiece * static_cast<long>(stack.size());
  while (!stack.empty() && --stepsLeft >= 0) {
    Piece<D> pc = stack.back();
    stack.pop_back();
    Vec<D> mn, mx;
    pc.box(mn, mx);
    // A box farther than the best, or one whose distance is no finite
    // number (coordinates whose squares overflow), is not searched.
    const double boxD2 = BoxDistance2(mn, mx, q);
    if (boxD2 > bestD2 || !std::isfinite(boxD2)) continue;
    if (IsFlat(pc)) {
      MinimizeOnRange(e, q, pc.t0, pc.t1, bestT, bestD2);
      continue;
    }
    Piece<D> l, r;
    HalvePiece(e, pc, l, r);
    Vec<D> lmn, lmx, rmn, rmx;
    l.box(lmn, lmx);
    r.box(rmn, rmx);
    // The nearer half is searched first.
    if (BoxDistance2(lmn, lmx, q) <= BoxDistance2(rmn, rmx, q)) {
      stack.push_back(r);
      stack.push_back(l);
    } else {
      stack.push_back(l);
      stack.push_back(r);
    }
  }
  return bestT;
}

// The conic parameter of q by the inverse of the affine frame (exact for
// points of the conic), unwrapped into [lo, lo + 2 pi).
template <int D>
bool ConicInverse(const Eval<D>& e, const Vec<D>& q, double& t) {
  Vec<D> r = q - e.c;
  double uu = Dot(e.u, e.u), vv = Dot(e.v, e.v), uv = Dot(e.u, e.v);
  double det = uu * vv - uv * uv;
  if (!(det > 0.0)) return false;
  double ru = Dot(r, e.u), rv = Dot(r, e.v);
  double x = (ru * vv - rv * uv) / det, y = (rv * uu - ru * uv) / det;
  if (x == 0.0 && y == 0.0) return false;
  t = std::atan2(y, x);
  double k = std::floor((t - e.lo) / kTwoPi);
  t -= k * kTwoPi;
  if (t < e.lo) t += kTwoPi;
  return true;
}

// The parameter of q: on a conic the exact inverse when q lies on it;
// otherwise that of the closest point.
template <int D>
double ParamOf(const Eval<D>& e, const Vec<D>& q, double tol) {
  if (e.kind == Kind::kConic) {
    double t;
    if (ConicInverse(e, q, t)) {
      Vec<D> p = e.point(t);
      double slack = tol + Slack(std::max(MaxAbs(q), e.magnitude()));
      if (Dist(p, q) <= slack && t <= e.hi) return t;
    }
  }
  return ClosestParam(e, q);
}

}  // namespace acge
