// Tolerances of the geometry library.
#pragma once

class AcGeTol {
 public:
  AcGeTol() = default;
  double equalPoint() const { return m_EqualPoint; }
  double equalVector() const { return m_EqualVector; }
  void setEqualPoint(double value) { m_EqualPoint = value; }
  void setEqualVector(double value) { m_EqualVector = value; }

 private:
  double m_EqualPoint = 1e-10;
  double m_EqualVector = 1e-12;
};

struct AcGeContext {
  // The global tolerance: points 1e-10, vectors 1e-12.
  static AcGeTol gTol;
};
