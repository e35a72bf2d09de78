// Helpers of the element tests: tolerances of a run, element makers and
// access to the debugger output.
#pragma once

#include <gtest/gtest.h>
#include "engine_traces.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Element.h"
#include "ElementList.h"
#include "KvlException.h"
#include "Tolerances.h"

namespace elementtest {

constexpr double kPi = 3.14159265358979323846;

// Sets the tolerances as a run without statistics in custom mode would, for
// a main tolerance.
inline void SetRunTolerances(double mainFuzz) {
  m_ElementalFuzz = 1e-5;
  m_MainFuzz = mainFuzz;
  m_AbsoluteFuzz = mainFuzz;
  m_DivPolygonLength = 6.0 * mainFuzz;
  m_DivCurveLength = 7.0 * mainFuzz;
  m_SubFuzz = mainFuzz / 10.0;
  m_PointGridMargin = 2.0 * m_DivCurveLength;
  if (m_ElementalFuzz > m_SubFuzz) m_ElementalFuzz = m_SubFuzz * 0.1;
  g_ElementTol.setEqualPoint(m_ElementalFuzz);
  g_ElementTol.setEqualVector(m_ElementalFuzz);
}

// Every test starts from the tolerances of a run with the main tolerance
// 0.01 and without a cancel request.
class ElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRunTolerances(0.01);
    g_CancelRequested = false;
    enginetest::ClearTraces();
  }
  void TearDown() override {
    g_CancelRequested = false;
    DeleteElements(m_Owned);
  }
  // Keeps an element until the end of the test.
  CKvlElement* Keep(CKvlElement* element) {
    m_Owned.push_back(element);
    return element;
  }
  static bool Traced(const std::wstring& text) {
    const auto traces = enginetest::Traces();
    return std::find(traces.begin(), traces.end(), text) != traces.end();
  }
  CKvlElementList m_Owned;
};

inline AcGePoint2d P(double x, double y) { return AcGePoint2d(x, y); }

inline CKvlElement* MakeLine(AcGePoint2d a, AcGePoint2d b) {
  return new CKvlElement(std::vector<AcGePoint2d>{a, b});
}
inline CKvlElement* MakeArc(AcGePoint2d c, double r, double start, double end) {
  return new CKvlElement(new AcGeCircArc2d(c, r, start, end), kArcElement);
}
inline CKvlElement* MakeCircle(AcGePoint2d c, double r) {
  return new CKvlElement(new AcGeCircArc2d(c, r), kCircleElement);
}
inline CKvlElement* MakeEllipse(AcGePoint2d c, double a, double b, double start = 0.0, double end = 2 * kPi) {
  return new CKvlElement(
      new AcGeEllipArc2d(c, AcGeVector2d::kXAxis, AcGeVector2d::kYAxis, a, b, start, end), kEllipseElement);
}
// The knots of a clamped cubic over n control points: 0 to n - 3, the
// ends four times.
inline AcGeDoubleArray ClampedCubicKnots(int n) {
  AcGeDoubleArray knots;
  for (int i = 0; i <= 3; ++i) knots.append(0.0);
  for (int i = 1; i < n - 3; ++i) knots.append(static_cast<double>(i));
  for (int i = 0; i <= 3; ++i) knots.append(static_cast<double>(n - 3));
  return knots;
}
// A clamped cubic NURBS curve with the control points.
inline AcGeNurbCurve2d* MakeNurbsCurve(const std::vector<AcGePoint2d>& points) {
  AcGePoint2dArray controls;
  for (const AcGePoint2d& p : points) controls.append(p);
  return new AcGeNurbCurve2d(3, AcGeKnotVector(ClampedCubicKnots(static_cast<int>(points.size()))), controls);
}
inline CKvlElement* MakeSpline(const std::vector<AcGePoint2d>& points) {
  return new CKvlElement(MakeNurbsCurve(points), kSplineElement);
}

// The parameters of the division entries, in entry order.
inline std::vector<double> EntryParams(const CKvlElement& e) {
  std::vector<double> params;
  for (const DivisionEntry& entry : e.DivisionEntries()) params.push_back(entry.first);
  return params;
}

}  // namespace elementtest
