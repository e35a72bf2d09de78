// Cubic interpolation of fit points (the way drawings give splines by the
// points they pass through).
//
// With n + 1 distinct points Q0..Qn at chord-length parameters u0..un, the
// clamped cubic has the knots 0,0,0,0, u1..u(n-1), un,un,un,un and n + 3
// control points. P0 = Q0 and P(n+2) = Qn; the end derivatives D0 and Dn fix
// P1 = Q0 + u1 / 3 D0 and P(n+1) = Qn - (un - u(n-1)) / 3 Dn; the curve
// passing through Q1..Q(n-1) at their knots gives one equation per point in
// three neighbouring control points, a tridiagonal system.
#include <arx/ge_nurbcurve3d.h>

#include <vector>

namespace {

constexpr int kDegree = 3;

// The cubic basis functions N(span-3..span-1) at u = knots[span], a knot of
// multiplicity one (N(span) is zero there): the Cox-de Boor recursion on the
// knot span that starts at u.
void BasisAtKnot(const std::vector<double>& knots, int span, double out[3]) {
  const double u = knots[span];
  double left[kDegree + 1], right[kDegree + 1], n[kDegree + 1];
  n[0] = 1.0;
  for (int j = 1; j <= kDegree; ++j) {
    left[j] = u - knots[span + 1 - j];
    right[j] = knots[span + j] - u;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double temp = n[r] / (right[r + 1] + left[j - r]);
      n[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    n[j] = saved;
  }
  out[0] = n[0];
  out[1] = n[1];
  out[2] = n[2];
}

AcGeVector3d Direction(const AcGeVector3d& v) {
  const double length = v.length();
  return length > 0.0 ? v / length : v;
}

}  // namespace

AcGeNurbCurve3d::AcGeNurbCurve3d(const AcGePoint3dArray& fitPoints, const AcGeVector3d& startTangent,
                                 const AcGeVector3d& endTangent, bool startTangentDefined, bool endTangentDefined,
                                 const AcGeTol& fitTolerance) {
  std::vector<AcGePoint3d> q;
  for (int i = 0; i < fitPoints.length(); ++i)
    if (q.empty() || !q.back().isEqualTo(fitPoints[i], fitTolerance)) q.push_back(fitPoints[i]);
  if (q.size() < 2) return;
  const int n = static_cast<int>(q.size()) - 1;
  std::vector<double> u(q.size(), 0.0);
  for (int i = 1; i <= n; ++i) u[i] = u[i - 1] + q[i].distanceTo(q[i - 1]);

  // End derivatives: a unit direction is the derivative of a parameter that
  // runs with the distance along the curve. Where the file gives none, the
  // direction at an end is the five-point estimate of the programs that
  // write such splines: the chords d(k) = Q(k+1) - Q(k), extended past each
  // end by two more (d(-1) = 2 d(0) - d(1), d(-2) = 2 d(-1) - d(0), and so
  // on at the other end), weighed by how much they turn, (1 - a) d(-1) +
  // a d(0) with a = |d(-2) x d(-1)| / (|d(-2) x d(-1)| + |d(0) x d(1)|), an
  // even mix where nothing turns.
  std::vector<AcGeVector3d> chords;
  for (int i = 0; i < n; ++i) chords.push_back(q[i + 1] - q[i]);
  auto estimate = [](const AcGeVector3d& outer, const AcGeVector3d& before, const AcGeVector3d& after,
                     const AcGeVector3d& next) {
    const double turnBefore = outer.crossProduct(before).length(), turnAfter = after.crossProduct(next).length();
    const double a = turnBefore + turnAfter > 0.0 ? turnBefore / (turnBefore + turnAfter) : 0.5;
    return Direction(before * (1.0 - a) + after * a);
  };
  AcGeVector3d d0, dn;
  if (startTangentDefined && !startTangent.isZeroLength()) {
    d0 = Direction(startTangent);
  } else if (n >= 2) {
    const AcGeVector3d before = chords[0] * 2.0 - chords[1];
    d0 = estimate(before * 2.0 - chords[0], before, chords[0], chords[1]);
  } else {
    d0 = Direction(q[1] - q[0]);
  }
  if (endTangentDefined && !endTangent.isZeroLength()) {
    dn = Direction(endTangent);
  } else if (n >= 2) {
    const AcGeVector3d after = chords[n - 1] * 2.0 - chords[n - 2];
    dn = estimate(chords[n - 2], chords[n - 1], after, after * 2.0 - chords[n - 1]);
  } else {
    dn = Direction(q[1] - q[0]);
  }

  std::vector<double> knots(kDegree + 1, 0.0);
  for (int i = 1; i < n; ++i) knots.push_back(u[i]);
  for (int i = 0; i <= kDegree; ++i) knots.push_back(u[n]);

  std::vector<AcGePoint3d> p(static_cast<size_t>(n) + 3);
  p[0] = q[0];
  p[1] = q[0] + d0 * (u[1] / kDegree);
  p[n + 1] = q[n] - dn * ((u[n] - u[n - 1]) / kDegree);
  p[n + 2] = q[n];
  // Row k (1..n-1): a[k] P(k) + b[k] P(k+1) + c[k] P(k+2) = Q(k); the
  // unknowns are P2..Pn. Forward elimination, then back substitution.
  if (n >= 2) {
    const int rows = n - 1;
    std::vector<double> a(rows), b(rows), c(rows);
    std::vector<AcGeVector3d> r(rows);
    for (int k = 1; k <= n - 1; ++k) {
      double basis[3];
      BasisAtKnot(knots, k + kDegree, basis);
      a[k - 1] = basis[0];
      b[k - 1] = basis[1];
      c[k - 1] = basis[2];
      r[k - 1] = q[k].asVector();
    }
    r[0] -= p[1].asVector() * a[0];
    r[rows - 1] -= p[n + 1].asVector() * c[rows - 1];
    // Unknown j (0..rows-1) is P(j+2); row i uses unknowns i-1, i, i+1.
    for (int i = 1; i < rows; ++i) {
      const double factor = a[i] / b[i - 1];
      b[i] -= factor * c[i - 1];
      r[i] -= r[i - 1] * factor;
    }
    std::vector<AcGeVector3d> x(rows);
    x[rows - 1] = r[rows - 1] / b[rows - 1];
    for (int i = rows - 2; i >= 0; --i) x[i] = (r[i] - x[i + 1] * c[i]) / b[i];
    for (int j = 0; j < rows; ++j) p[j + 2] = AcGePoint3d::kOrigin + x[j];
  }

  AcGePoint3dArray controlPoints;
  for (const AcGePoint3d& point : p) controlPoints.append(point);
  AcGeDoubleArray knotArray;
  for (double k : knots) knotArray.append(k);
  set(kDegree, AcGeKnotVector(knotArray), controlPoints, AcGeDoubleArray(), false);
}
