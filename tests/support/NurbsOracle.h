// A NURBS curve evaluated by the tests themselves (de Boor's algorithm on
// homogeneous points), apart from the geometry library, and the measures of
// a closed chain of curve pieces from dense samples: the figures the
// library's exact measures are held against.
#pragma once

#include <arx/ge_point2d.h>

#include <cmath>
#include <functional>
#include <vector>

namespace testsupport {

// A NURBS curve over [knots[degree], knots[n]] for n control points.
// Periodic curves come with their first `degree` control points repeated at
// the end and uniform knots, as drawings store them.
struct NurbsOracle {
  int degree;
  std::vector<double> knots;
  std::vector<AcGePoint2d> points;
  std::vector<double> weights;  // empty: not rational

  double Start() const { return knots[degree]; }
  double End() const { return knots[points.size()]; }
  double Weight(size_t i) const { return weights.empty() ? 1.0 : weights[i]; }
  AcGePoint2d At(double t) const {
    const int p = degree, n = static_cast<int>(points.size());
    int k = p;
    while (k < n - 1 && !(t < knots[k + 1])) ++k;
    std::vector<double> x(p + 1), y(p + 1), w(p + 1);
    for (int j = 0; j <= p; ++j) {
      const size_t i = static_cast<size_t>(k - p + j);
      w[j] = Weight(i);
      x[j] = points[i].x * w[j];
      y[j] = points[i].y * w[j];
    }
    for (int r = 1; r <= p; ++r)
      for (int j = p; j >= r; --j) {
        const int i = k - p + j;
        const double a = (t - knots[i]) / (knots[i + p - r + 1] - knots[i]);
        x[j] = (1 - a) * x[j - 1] + a * x[j];
        y[j] = (1 - a) * y[j - 1] + a * y[j];
        w[j] = (1 - a) * w[j - 1] + a * w[j];
      }
    return AcGePoint2d(x[p] / w[p], y[p] / w[p]);
  }
};

// A piece of a boundary: its points over a parameter range, run from t0 to
// t1; a straight piece needs no samples between its ends.
struct CurvePiece {
  std::function<AcGePoint2d(double)> at;
  double t0, t1;
  bool straight;
};

inline CurvePiece PieceOf(const NurbsOracle& curve) {
  return {[curve](double t) { return curve.At(t); }, curve.Start(), curve.End(), false};
}

// The points of the pieces in order, each from its start to its end: a
// curved piece at `samples` equal parameter steps, a straight one at its
// start. The end of a piece is the start of the next, so it is left out.
inline std::vector<AcGePoint2d> DensePoints(const std::vector<CurvePiece>& pieces, int samples) {
  std::vector<AcGePoint2d> ring;
  for (const CurvePiece& piece : pieces) {
    const int n = piece.straight ? 1 : samples;
    for (int i = 0; i < n; ++i) ring.push_back(piece.at(piece.t0 + (piece.t1 - piece.t0) * i / n));
  }
  return ring;
}

// The signed area (counter-clockwise positive) and the length of the
// closed polygon through the points.
inline void PolygonMeasures(const std::vector<AcGePoint2d>& ring, double& area, double& length) {
  area = length = 0.0;
  if (ring.empty()) return;
  const AcGePoint2d o = ring.front();
  for (size_t i = 0; i < ring.size(); ++i) {
    const AcGePoint2d& a = ring[i];
    const AcGePoint2d& b = ring[(i + 1) % ring.size()];
    area += 0.5 * ((a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x));
    length += a.distanceTo(b);
  }
}

}  // namespace testsupport
