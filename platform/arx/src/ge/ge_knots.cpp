// Knot vectors.
#include <arx/ge_knots.h>

#include <cmath>

// The stored tolerance is what every later comparison of neighbouring knots uses.
AcGeKnotVector::AcGeKnotVector(int size, const double* knots, double tol) : m_Tol(tol) {
  set(size, knots, tol);
}

AcGeKnotVector::AcGeKnotVector(const AcGeDoubleArray& knots, double tol)
    : m_Knots(knots), m_Tol(tol) {}

AcGeKnotVector& AcGeKnotVector::set(int size, const double* knots, double tol) {
  m_Tol = tol;
  m_Knots.removeAll();
  // A null pointer or a size below one leaves the vector empty.
  for (int i = 0; knots && i < size; ++i) m_Knots.append(knots[i]);
  return *this;
}

int AcGeKnotVector::multiplicityAt(int i) const {
  if (i < 0 || i >= length()) return 0;
  int lo = i, hi = i;
  while (lo > 0 && std::fabs(m_Knots[lo - 1] - m_Knots[i]) <= m_Tol) --lo;
  while (hi + 1 < length() && std::fabs(m_Knots[hi + 1] - m_Knots[i]) <= m_Tol) ++hi;
  return hi - lo + 1;
}

// Repeated knots add no interval: 0, 0, 1, 2, 2 gives 2.
int AcGeKnotVector::numIntervals() const {
  int n = 0;
  for (int i = 1; i < length(); ++i)
    if (m_Knots[i] - m_Knots[i - 1] > m_Tol) ++n;
  return n;
}

bool AcGeKnotVector::isValid() const {
  for (int i = 0; i < length(); ++i) {
    if (!std::isfinite(m_Knots[i])) return false;
    // A descent of up to m_Tol still passes.
    if (i > 0 && m_Knots[i] < m_Knots[i - 1] - m_Tol) return false;
  }
  return true;
}
