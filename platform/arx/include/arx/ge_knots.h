// A non-decreasing sequence of knots with the tolerance under which two
// knots count as one.
#pragma once

#include <arx/acarray.h>

class AcGeKnotVector {
 public:
  explicit AcGeKnotVector(double tol = 1e-9) : m_Tol(tol) {}
  AcGeKnotVector(int size, const double* knots, double tol = 1e-9);
  AcGeKnotVector(const AcGeDoubleArray& knots, double tol = 1e-9);

  int length() const { return m_Knots.length(); }
  int logicalLength() const { return m_Knots.length(); }
  bool isEmpty() const { return m_Knots.isEmpty(); }
  double operator[](int i) const { return m_Knots[i]; }
  double& operator[](int i) { return m_Knots[i]; }
  double startParam() const { return isEmpty() ? 0.0 : m_Knots.first(); }
  double endParam() const { return isEmpty() ? 0.0 : m_Knots.last(); }
  const double* asArrayPtr() const { return m_Knots.asArrayPtr(); }
  const AcGeDoubleArray& knots() const { return m_Knots; }

  double tolerance() const { return m_Tol; }
  AcGeKnotVector& setTolerance(double tol) {
    m_Tol = tol;
    return *this;
  }
  // How many knots lie within the tolerance of knot i.
  int multiplicityAt(int i) const;
  // The number of distinct knot values less one.
  int numIntervals() const;
  // Knots are in non-decreasing order (knots closer than the tolerance may
  // come in either order) and all finite.
  bool isValid() const;

  AcGeKnotVector& append(double knot) {
    m_Knots.append(knot);
    return *this;
  }
  AcGeKnotVector& set(int size, const double* knots, double tol = 1e-9);

 private:
  AcGeDoubleArray m_Knots;
  double m_Tol;
};
