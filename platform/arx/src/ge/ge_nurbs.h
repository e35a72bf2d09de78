// NURBS data in evaluation form, shared by the 2D and 3D curves: building
// it from the given definition (periodic data unwrapped), knot insertion,
// and trimming to a clamped curve.
#pragma once

#include "ge_core.h"

#include <arx/ge_knots.h>

#include <vector>

namespace acge {

// The evaluation form of a curve's definition: full knots U and
// homogeneous control rows H (D + 1 doubles each), valid over [lo, hi].
// pts holds D doubles per point; weights is null for a non-rational
// curve. False when the data cannot make a curve.
template <int D>
bool BuildNurbs(int degree, const double* knots, int nk, const double* pts, int np,
                const double* weights, bool periodic, std::vector<double>& U,
                std::vector<double>& H, double& lo, double& hi) {
  U.clear();
  H.clear();
  lo = hi = 0.0;
  if (degree < 1 || degree > kMaxDegree || np < 2 || nk < 2) return false;
  for (int i = 0; i < nk; ++i)
    if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) return false;
  for (int i = 0; i < np * D; ++i)
    if (!std::isfinite(pts[i])) return false;
  if (weights)
    for (int i = 0; i < np; ++i)
      if (!std::isfinite(weights[i]) || !(weights[i] > 0.0)) return false;
  auto pushPoint = [&](int i) {
    double w = weights ? weights[i] : 1.0;
    for (int c = 0; c < D; ++c) H.push_back(pts[i * D + c] * w);
    H.push_back(w);
  };
  const int p = degree;
  if (nk == np + p + 1) {
    if (np < p + 1) return false;
    U.assign(knots, knots + nk);
    for (int i = 0; i < np; ++i) pushPoint(i);
    lo = U[p];
    hi = U[np];
  } else if (periodic && nk == np + 1 && np >= p) {
    const double period = knots[np] - knots[0];
    if (!(period > 0.0)) return false;
    // Knots u_-p .. u_np+p, extended by the period.
    for (int j = -p; j <= np + p; ++j) {
      double u;
      if (j < 0)
        u = knots[np + j] - period;
      else if (j > np)
        u = knots[j - np] + period;
      else
        u = knots[j];
      U.push_back(u);
    }
    for (int i = 0; i < np + p; ++i) pushPoint(i % np);
    lo = knots[0];
    hi = knots[np];
  } else {
    return false;
  }
  return hi > lo;
}

template <int D>
NurbsForm<D> FormOf(int degree, const std::vector<double>& U, const std::vector<double>& H,
                    bool rational) {
  NurbsForm<D> f;
  f.degree = degree;
  f.numPoints = static_cast<int>(H.size() / (D + 1));
  f.knots = U.data();
  f.points = H.data();
  f.rational = rational;
  return f;
}

// Inserts the knot u once (u inside the valid range).
template <int D>
void InsertKnot(int p, std::vector<double>& U, std::vector<double>& H, double u) {
  NurbsForm<D> f = FormOf<D>(p, U, H, true);
  int k = FindSpan(f, u);
  const int n = f.numPoints;
  std::vector<double> NH(static_cast<size_t>(n + 1) * (D + 1));
  auto row = [&](std::vector<double>& v, int i) { return v.data() + static_cast<size_t>(i) * (D + 1); };
  for (int i = 0; i <= k - p; ++i)
    for (int c = 0; c <= D; ++c) row(NH, i)[c] = row(H, i)[c];
  for (int i = k - p + 1; i <= k; ++i) {
    double den = U[i + p] - U[i];
    double alpha = den > 0.0 ? (u - U[i]) / den : 0.0;
    for (int c = 0; c <= D; ++c)
      row(NH, i)[c] = alpha * row(H, i)[c] + (1.0 - alpha) * row(H, i - 1)[c];
  }
  for (int i = k; i < n; ++i)
    for (int c = 0; c <= D; ++c) row(NH, i + 1)[c] = row(H, i)[c];
  U.insert(U.begin() + k + 1, u);
  H.swap(NH);
}

// The curve over [lo, hi] as a clamped curve of its own: the ends are
// inserted until they have multiplicity p, then the rest is cut away.
template <int D>
void HardTrim(int p, std::vector<double>& U, std::vector<double>& H, double lo, double hi) {
  auto snap = [&](double u) {
    double tol = 1e-14 * (std::fabs(U.front()) + std::fabs(U.back()) + 1.0);
    for (double& k : U)
      if (std::fabs(k - u) <= tol) k = u;
  };
  auto multiplicity = [&](double u) {
    int m = 0;
    for (double k : U)
      if (k == u) ++m;
    return m;
  };
  snap(lo);
  snap(hi);
  while (multiplicity(lo) < p) InsertKnot<D>(p, U, H, lo);
  while (multiplicity(hi) < p) InsertKnot<D>(p, U, H, hi);
  int last = -1, first = -1;
  for (int i = 0; i < static_cast<int>(U.size()); ++i) {
    if (U[i] == lo) last = i;
    if (U[i] == hi && first < 0) first = i;
  }
  const int i0 = last - p + 1;  // the last p copies of lo
  const int j0 = first;         // the first copy of hi
  std::vector<double> NU, NH;
  for (int r = 0; r <= p; ++r) NU.push_back(lo);
  for (int i = i0 + p; i < j0; ++i) NU.push_back(U[i]);
  for (int r = 0; r <= p; ++r) NU.push_back(hi);
  for (int i = i0 - 1; i <= j0 - 1; ++i)
    for (int c = 0; c <= D; ++c) NH.push_back(H[static_cast<size_t>(i) * (D + 1) + c]);
  U.swap(NU);
  H.swap(NH);
}

// Definition data (knots, points, weights) of an evaluation form.
template <int D>
void DefinitionOf(const std::vector<double>& H, std::vector<double>& pts,
                  std::vector<double>& weights) {
  const size_t n = H.size() / (D + 1);
  pts.resize(n * D);
  weights.resize(n);
  for (size_t i = 0; i < n; ++i) {
    double w = H[i * (D + 1) + D];
    weights[i] = w;
    for (int c = 0; c < D; ++c) pts[i * D + c] = H[i * (D + 1) + c] / w;
  }
}

}  // namespace acge

namespace acge {

// The coordinates of an array of points, D per point.
template <int D, class Points>
std::vector<double> Coordinates(const Points& points) {
  std::vector<double> out;
  out.reserve(static_cast<size_t>(points.length()) * D);
  for (const auto& p : points)
    for (int c = 0; c < D; ++c) out.push_back(p[static_cast<unsigned>(c)]);
  return out;
}

// The interval [lo, hi] when it lies inside the knot range (within the
// parameter tolerance), clamped to it.
template <int D>
bool NarrowInterval(int p, const std::vector<double>& U, const std::vector<double>& H, double lo,
                    double hi, double& outLo, double& outHi) {
  const int n = static_cast<int>(H.size() / (D + 1));
  if (n <= p) return false;
  double klo = U[p], khi = U[n];
  double eps = 1e-12 * std::max({1.0, std::fabs(klo), std::fabs(khi)});
  if (!(lo >= klo - eps) || !(hi <= khi + eps) || !(hi > lo)) return false;
  outLo = std::max(lo, klo);
  outHi = std::min(hi, khi);
  return true;
}

// Clamps the curve to [lo, hi] and appends a straight span from its end
// back to its start: p evenly spaced points with the end's weight after
// the end knot lowered to multiplicity p.
template <int D>
void CloseWithLine(int p, std::vector<double>& U, std::vector<double>& H, double lo, double hi) {
  HardTrim<D>(p, U, H, lo, hi);
  const size_t row = D + 1;
  std::vector<double> first(H.begin(), H.begin() + row), last(H.end() - row, H.end());
  const double w = last[D];
  const int n = static_cast<int>(H.size() / row);
  const double span = (U.back() - U.front()) / std::max(1, n - p);
  const double end = U.back();
  U.pop_back();
  for (int i = 1; i <= p; ++i) {
    double f = static_cast<double>(i) / p;
    for (int c = 0; c < D; ++c) {
      double e = last[c] / w, s = first[c] / first[D];
      H.push_back((e + (s - e) * f) * w);
    }
    H.push_back(w);
  }
  for (int i = 0; i <= p; ++i) U.push_back(end + span);
}

}  // namespace acge

namespace acge {

// The range and empty evaluation form of an invalid curve.
inline void InvalidRange(const AcGeKnotVector& knots, std::vector<double>& U,
                         std::vector<double>& H, double& lo, double& hi) {
  U.clear();
  H.clear();
  lo = knots.isEmpty() || !std::isfinite(knots.startParam()) ? 0.0 : knots.startParam();
  hi = knots.isEmpty() || !std::isfinite(knots.endParam()) ? lo : knots.endParam();
  if (hi < lo) hi = lo;
}

}  // namespace acge
