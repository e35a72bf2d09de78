// NURBS definitions of the plane and space curves.
#include <arx/ge_nurbsdef.h>

#include "ge_access.h"
#include "ge_nurbs.h"

namespace acge {

// Keeps a curve's definition as given beside an evaluation form built from it: full knots,
// homogeneous rows and the range [m_Lo, m_Hi]. Storing a definition rebuilds that form. Trimming
// and closing work on copies of the form and store the result as a new definition, so the two stay
// in step, while setInterval narrows the range alone.
template <int D, class Point>
void NurbsDefinition<D, Point>::set(int degree, const AcGeKnotVector& knots,
                                    const AcArray<Point>& points, const AcGeDoubleArray& weights,
                                    bool periodic) {
  m_Degree = degree;
  m_Knots = knots;
  m_Points = points;
  m_Periodic = periodic;
  m_Rational = !weights.isEmpty();
  m_Weights = weights;
  rebuild();
}

template <int D, class Point>
void NurbsDefinition<D, Point>::rebuild() {
  std::vector<double> pts = Coordinates<D>(m_Points);
  // BuildNurbs reads one weight per point and is not told the weight count, so a mismatch, such as
  // 3 weights for 4 points, must stop here before the call.
  bool weightsFit = !m_Rational || m_Weights.length() == m_Points.length();
  m_Valid = weightsFit &&
            BuildNurbs<D>(m_Degree, m_Knots.asArrayPtr(), m_Knots.length(), pts.data(),
                          m_Points.length(), m_Rational ? m_Weights.asArrayPtr() : nullptr,
                          m_Periodic, m_EvalKnots, m_EvalPoints, m_Lo, m_Hi);
  // Also drops the form of an earlier definition or a half-built one, so no stale rows remain.
  if (!m_Valid) InvalidRange(m_Knots, m_EvalKnots, m_EvalPoints, m_Lo, m_Hi);
}

// The limits are checked against the knots, not the current range, so a narrowed range can be
// widened again. On failure the range is unchanged.
template <int D, class Point>
bool NurbsDefinition<D, Point>::setInterval(double lo, double hi) {
  return m_Valid && NarrowInterval<D>(m_Degree, m_EvalKnots, m_EvalPoints, lo, hi, m_Lo, m_Hi);
}

template <int D, class Point>
void NurbsDefinition<D, Point>::definitionData(int& degree, bool& rational, bool& periodic,
                                               AcGeKnotVector& knots, AcArray<Point>& points,
                                               AcGeDoubleArray& weights) const {
  degree = m_Degree;
  rational = m_Rational;
  periodic = m_Periodic;
  knots = m_Knots;
  points = m_Points;
  weights = m_Weights;
}

// The result is never periodic, because U already holds the full knots. Storing it resets the
// range to all of U.
template <int D, class Point>
void NurbsDefinition<D, Point>::fromEvalForm(const std::vector<double>& U,
                                             const std::vector<double>& H) {
  std::vector<double> pts, weights;
  DefinitionOf<D>(H, pts, weights);
  AcArray<Point> cps;
  for (size_t i = 0; i < weights.size(); ++i) {
    Point p;
    for (int c = 0; c < D; ++c) p[static_cast<unsigned>(c)] = pts[i * D + c];
    cps.append(p);
  }
  AcGeDoubleArray ws;
  // A non-rational curve passes no weights, which keeps m_Rational false in set.
  if (m_Rational)
    for (double x : weights) ws.append(x);
  set(m_Degree, AcGeKnotVector(static_cast<int>(U.size()), U.data(), m_Knots.tolerance()), cps, ws,
      false);
}

// A cubic with 4 points on [0, 1] trimmed to [0.25, 0.75] again has 4 points, with each new end as
// a fourfold knot. A periodic curve becomes a clamped one.
template <int D, class Point>
bool NurbsDefinition<D, Point>::hardTrim(double lo, double hi) {
  double a, b;
  if (!m_Valid || !NarrowInterval<D>(m_Degree, m_EvalKnots, m_EvalPoints, lo, hi, a, b)) return false;
  std::vector<double> U = m_EvalKnots, H = m_EvalPoints;
  HardTrim<D>(m_Degree, U, H, a, b);
  fromEvalForm(U, H);
  return true;
}

// The closing line adds as many points as the degree and lengthens the range: a 4-point cubic on
// [0, 1] gets 7 points on [0, 2].
template <int D, class Point>
void NurbsDefinition<D, Point>::makeClosed(double tol) {
  if (!m_Valid || m_Periodic) return;
  Eval<D> e;
  eval(e);
  if (EndsMeet(e, tol)) return;
  std::vector<double> U = m_EvalKnots, H = m_EvalPoints;
  CloseWithLine<D>(m_Degree, U, H, m_Lo, m_Hi);
  fromEvalForm(U, H);
}

template <int D, class Point>
void NurbsDefinition<D, Point>::eval(Eval<D>& e) const {
  e.lo = m_Lo;
  e.hi = m_Hi;
  if (!m_Valid) {
    // An invalid curve is its first control point (or the origin).
    e.kind = Kind::kLine;
    e.a = Zero<D>();
    if (!m_Points.isEmpty()) {
      Vec<D> a;
      bool finite = true;
      for (int c = 0; c < D; ++c) {
        a[c] = m_Points.first()[static_cast<unsigned>(c)];
        finite = finite && std::isfinite(a[c]);
      }
      if (finite) e.a = a;
    }
    e.d = Zero<D>();
    return;
  }
  e.kind = Kind::kNurbs;
  // The form points into m_EvalKnots and m_EvalPoints, so it must not be used after this
  // definition changes or is destroyed.
  e.nurbs = FormOf<D>(m_Degree, m_EvalKnots, m_EvalPoints, m_Rational);
}

template class NurbsDefinition<2, AcGePoint2d>;
template class NurbsDefinition<3, AcGePoint3d>;

}  // namespace acge
