// A closed parameter range with a tolerance for its membership tests.
#pragma once

// Keeps two sorted bounds, a tolerance and a flag that records whether bounds were given. set()
// goes through the two-bound constructor, so both routes put the bounds in order. The tolerance
// widens comparisons only; the stored bounds and length() stay exact.
class AcGeInterval {
 public:
  // An empty range [0, 0].
  constexpr explicit AcGeInterval(double tol = 1e-12)
      : m_Lower(0.0), m_Upper(0.0), m_Tol(tol), m_Bounded(false) {}
  // Swapped arguments are sorted: (5, 2) gives [2, 5]. Equal ones give a bounded range of length
  // 0.
  constexpr AcGeInterval(double lower, double upper, double tol = 1e-12)
      : m_Lower(lower < upper ? lower : upper),
        m_Upper(lower < upper ? upper : lower),
        m_Tol(tol),
        m_Bounded(true) {}

  double lowerBound() const { return m_Lower; }
  double upperBound() const { return m_Upper; }
  void getBounds(double& lower, double& upper) const {
    lower = m_Lower;
    upper = m_Upper;
  }
  double length() const { return m_Upper - m_Lower; }
  double tolerance() const { return m_Tol; }
  bool isBounded() const { return m_Bounded; }

  // Sets the bounds (in either order) and keeps the tolerance.
  AcGeInterval& set(double lower, double upper) {
    *this = AcGeInterval(lower, upper, m_Tol);
    return *this;
  }
  AcGeInterval& setTolerance(double tol) {
    m_Tol = tol;
    return *this;
  }

  // lower - tol <= value <= upper + tol.
  bool contains(double value) const {
    // Without the flag test, an interval built from a tolerance alone would accept 0.
    return m_Bounded && value >= m_Lower - m_Tol && value <= m_Upper + m_Tol;
  }
  bool isEqualAtLower(double value) const { return value >= m_Lower - m_Tol && value <= m_Lower + m_Tol; }
  bool isEqualAtUpper(double value) const { return value >= m_Upper - m_Tol && value <= m_Upper + m_Tol; }
  bool operator==(const AcGeInterval& o) const {
    // Only the left operand's tolerance counts, so swapping the operands can change the result.
    return m_Bounded == o.m_Bounded && isEqualAtLower(o.m_Lower) && isEqualAtUpper(o.m_Upper);
  }
  bool operator!=(const AcGeInterval& o) const { return !(*this == o); }

 private:
  double m_Lower;
  double m_Upper;
  double m_Tol;
  // False only after the tolerance-only constructor; set() makes it true.
  bool m_Bounded;
};
