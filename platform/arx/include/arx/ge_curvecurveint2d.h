// Intersections of two plane curves, or of a curve with itself.
//
// Every transversal crossing and every touch (tangency, an end on the
// other curve) within tol.equalPoint() is reported once, refined to about
// 1e-12 relative, ordered by the parameter on the first curve. A crossing
// at the seam of a closed curve counts once. Stretches where the curves
// coincide (overlaps) give no points. A curve intersected with itself, or
// with an equal copy, gives its isolated self-crossings only, each once
// with param1 < param2. The result is computed on construction; the
// object keeps no reference to the curves.
#pragma once

#include <arx/ge_curve2d.h>

#include <vector>

class AcGeCurveCurveInt2d {
 public:
  AcGeCurveCurveInt2d() = default;
  AcGeCurveCurveInt2d(const AcGeCurve2d& curve1, const AcGeCurve2d& curve2,
                      const AcGeTol& tol = AcGeContext::gTol);
  AcGeCurveCurveInt2d& set(const AcGeCurve2d& curve1, const AcGeCurve2d& curve2,
                           const AcGeTol& tol = AcGeContext::gTol);

  const AcGeTol& tolerance() const { return m_Tol; }
  int numIntPoints() const { return static_cast<int>(m_Hits.size()); }
  // The point on the first curve; std::out_of_range for a bad index.
  AcGePoint2d intPoint(int intNum) const;
  void getIntParams(int intNum, double& param1, double& param2) const;

 private:
  struct Hit {
    AcGePoint2d point;
    double param1;
    double param2;
  };
  const Hit& hit(int intNum) const;

  AcGeTol m_Tol;
  std::vector<Hit> m_Hits;
};
