// The definition of a NURBS curve shared by AcGeNurbCurve2d and
// AcGeNurbCurve3d: the data as given, and its evaluation form (periodic
// data unwrapped, control points as homogeneous rows).
#pragma once

#include <arx/acarray.h>
#include <arx/ge_knots.h>

#include <vector>

namespace acge {
template <int D>
struct Eval;

template <int D, class Point>
class NurbsDefinition {
 public:
  void set(int degree, const AcGeKnotVector& knots, const AcArray<Point>& points,
           const AcGeDoubleArray& weights, bool periodic);
  // A range inside the knot range; false (unchanged) otherwise.
  bool setInterval(double lo, double hi);
  void definitionData(int& degree, bool& rational, bool& periodic, AcGeKnotVector& knots,
                      AcArray<Point>& points, AcGeDoubleArray& weights) const;
  // Replaces the definition by the clamped curve over [lo, hi].
  bool hardTrim(double lo, double hi);
  // Appends a straight span from the end back to the start of an open
  // curve whose ends lie apart.
  void makeClosed(double tol);
  void eval(Eval<D>& e) const;
  // A copy of the same definition restricted to [lo, hi].
  NurbsDefinition restricted(double lo, double hi) const {
    NurbsDefinition d(*this);
    d.m_Lo = lo;
    d.m_Hi = hi;
    return d;
  }
  // Maps every control point (exact for affine maps).
  template <class Matrix>
  void transformBy(const Matrix& m) {
    for (Point& p : m_Points) p.transformBy(m);
    for (size_t i = 0; i + D < m_EvalPoints.size(); i += D + 1) {
      double* row = &m_EvalPoints[i];
      Point p;
      for (int c = 0; c < D; ++c) p[static_cast<unsigned>(c)] = row[c] / row[D];
      p.transformBy(m);
      for (int c = 0; c < D; ++c) row[c] = p[static_cast<unsigned>(c)] * row[D];
    }
  }

  bool valid() const { return m_Valid; }
  int degree() const { return m_Degree; }
  bool rational() const { return m_Rational; }
  bool periodic() const { return m_Periodic; }
  const AcGeKnotVector& knots() const { return m_Knots; }
  const AcArray<Point>& points() const { return m_Points; }
  double weightAt(int i) const { return m_Rational ? m_Weights[i] : 1.0; }

 private:
  void rebuild();
  void fromEvalForm(const std::vector<double>& U, const std::vector<double>& H);

  int m_Degree = 1;
  bool m_Rational = false;
  bool m_Periodic = false;
  bool m_Valid = false;
  AcGeKnotVector m_Knots;
  AcArray<Point> m_Points;
  AcGeDoubleArray m_Weights;
  std::vector<double> m_EvalKnots;
  std::vector<double> m_EvalPoints;
  double m_Lo = 0.0, m_Hi = 0.0;
};

}  // namespace acge
