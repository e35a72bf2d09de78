// The exact measures of curve pieces: the area term and the arc length of
// arcs that run clockwise, of mirrored elliptical arcs, of NURBS curves of
// high degree, with a cusp or far from the origin, against closed forms and
// against dense samples that the test evaluates itself.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/CurveMeasures.h"
#include "NurbsOracle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using testsupport::CurvePiece;

AcGeNurbCurve2d* MakeNurbs(const testsupport::NurbsOracle& c) {
  AcGePoint2dArray points;
  for (const AcGePoint2d& p : c.points) points.append(p);
  AcGeDoubleArray knots, weights;
  for (double k : c.knots) knots.append(k);
  for (double w : c.weights) weights.append(w);
  const AcGeKnotVector vector(knots);
  return c.weights.empty() ? new AcGeNurbCurve2d(c.degree, vector, points)
                           : new AcGeNurbCurve2d(c.degree, vector, points, weights);
}

// A Bezier curve of degree n - 1 through the control points, as a NURBS
// curve over [0, 1].
testsupport::NurbsOracle Bezier(std::vector<AcGePoint2d> points, std::vector<double> weights = {}) {
  std::vector<double> knots(points.size(), 0.0);
  knots.insert(knots.end(), points.size(), 1.0);
  return {static_cast<int>(points.size()) - 1, knots, points, weights};
}

struct Case {
  std::string name;
  std::shared_ptr<AcGeCurve2d> curve;
  double from, to;
  AcGePoint2d origin;
  // The piece as the test evaluates it; the area and the length expected
  // (NaN: from the samples of the piece, closed back to its start by a
  // straight step, whose own term and length are taken off).
  CurvePiece piece;
  double area, length;
};

// The area term and the length of the piece alone from a million samples.
void SampledMeasures(const Case& c, double& area, double& length) {
  std::vector<AcGePoint2d> ring = testsupport::DensePoints({c.piece}, 1000000);
  const AcGePoint2d end = c.piece.at(c.piece.t1);
  ring.push_back(end);
  double polygonArea = 0.0, polygonLength = 0.0;
  testsupport::PolygonMeasures(ring, polygonArea, polygonLength);
  // The polygon is the piece and the step from its end back to its start.
  const AcGePoint2d start = ring.front();
  area = polygonArea - SegmentAreaTerm(end, start, c.origin);
  length = polygonLength - end.distanceTo(start);
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  {
    // A clockwise circle about a point far out, measured about its centre:
    // -pi r^2 and 2 pi r.
    const AcGePoint2d c(1e7, -3e6);
    cases.push_back({"clockwise circle far out",
                     std::make_shared<AcGeCircArc2d>(c, 2.0, 0.0, 2 * kPi, AcGeVector2d(0, 1), true), 0.0, 2 * kPi,
                     c, {}, -4 * kPi, 4 * kPi});
  }
  {
    // A mirrored elliptical arc (its minor axis clockwise from the major)
    // from 0.3 to 4, about its centre: the sector -a b (4 - 0.3) / 2.
    const AcGePoint2d c(2, -1);
    const AcGeVector2d major(std::cos(0.4), std::sin(0.4)), minor = -major.perpVector();
    auto arc = std::make_shared<AcGeEllipArc2d>(c, major, minor, 5.0, 1.5, 0.3, 4.0);
    const CurvePiece piece{[=](double t) { return c + major * (5 * std::cos(t)) + minor * (1.5 * std::sin(t)); },
                           0.3, 4.0, false};
    cases.push_back({"mirrored elliptical arc", arc, 0.3, 4.0, c, piece, -5 * 1.5 * 3.7 / 2, NAN});
  }
  {
    // The same ellipse run backwards about another point.
    const AcGePoint2d c(2, -1);
    const AcGeVector2d major(std::cos(0.4), std::sin(0.4)), minor = -major.perpVector();
    auto arc = std::make_shared<AcGeEllipArc2d>(c, major, minor, 5.0, 1.5, 0.3, 4.0);
    const CurvePiece piece{[=](double t) { return c + major * (5 * std::cos(t)) + minor * (1.5 * std::sin(t)); },
                           4.0, 0.3, false};
    cases.push_back({"elliptical arc run backwards", arc, 4.0, 0.3, AcGePoint2d(-3, 7), piece, NAN, NAN});
  }
  {
    // A polynomial of degree 9 (the rule for high degrees), one span.
    std::vector<AcGePoint2d> points;
    for (int i = 0; i < 10; ++i) points.emplace_back(i, (i % 3) * 2.0 - (i % 2) * 1.5);
    const testsupport::NurbsOracle c = Bezier(points);
    cases.push_back({"polynomial of degree 9", std::shared_ptr<AcGeCurve2d>(MakeNurbs(c)), 0.0, 1.0,
                     AcGePoint2d(4, 1), testsupport::PieceOf(c), NAN, NAN});
  }
  {
    // Weights far apart (a rational span whose weight nearly vanishes).
    const testsupport::NurbsOracle c =
        Bezier({AcGePoint2d(0, 0), AcGePoint2d(3, 5), AcGePoint2d(6, -2), AcGePoint2d(9, 1)}, {1, 40, 0.02, 1});
    cases.push_back({"rational cubic with weights 40 and 0.02", std::shared_ptr<AcGeCurve2d>(MakeNurbs(c)), 0.0,
                     1.0, AcGePoint2d(4, 1), testsupport::PieceOf(c), NAN, NAN});
  }
  {
    // There and back along a line: the speed falls to zero at the turn.
    // Length 4, no area.
    const testsupport::NurbsOracle c = Bezier({AcGePoint2d(0, 0), AcGePoint2d(4, 0), AcGePoint2d(0, 0)});
    cases.push_back({"quadratic that turns back", std::shared_ptr<AcGeCurve2d>(MakeNurbs(c)), 0.0, 1.0,
                     AcGePoint2d(1, 1), {}, 0.0, 4.0});
  }
  {
    // A part of a curve of several spans, inside its knots.
    const testsupport::NurbsOracle c{3,
                                     {0, 0, 0, 0, 1, 2.5, 3, 4, 4, 4, 4},
                                     {AcGePoint2d(0, 0), AcGePoint2d(2, 3), AcGePoint2d(5, 4), AcGePoint2d(7, 1),
                                      AcGePoint2d(9, -2), AcGePoint2d(12, 0), AcGePoint2d(13, 3)},
                                     {1, 0.5, 2, 1, 3, 0.7, 1}};
    CurvePiece piece = testsupport::PieceOf(c);
    piece.t0 = 0.7;
    piece.t1 = 3.4;
    cases.push_back({"rational cubic between two knots", std::shared_ptr<AcGeCurve2d>(MakeNurbs(c)), 0.7, 3.4,
                     AcGePoint2d(6, 0), piece, NAN, NAN});
  }
  return cases;
}

TEST(CurveMeasures, AreaTermsAndLengthsOfPieces) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    double area = c.area, length = c.length;
    if (std::isnan(area) || std::isnan(length)) {
      double sampledArea = 0.0, sampledLength = 0.0;
      SampledMeasures(c, sampledArea, sampledLength);
      if (std::isnan(area)) area = sampledArea;
      if (std::isnan(length)) length = sampledLength;
    }
    const double term = CurveAreaTerm(*c.curve, c.from, c.to, c.origin);
    const double arc = CurveArcLength(*c.curve, c.from, c.to);
    const double scale = std::max(std::fabs(area), length * length);
    EXPECT_NEAR(term, area, 1e-10 * scale);
    EXPECT_NEAR(arc, length, 1e-10 * length);
    // The reverse run: the opposite term, the same length.
    EXPECT_NEAR(CurveAreaTerm(*c.curve, c.to, c.from, c.origin), -term, 1e-12 * scale);
    EXPECT_NEAR(CurveArcLength(*c.curve, c.to, c.from), arc, 1e-12 * length);
  }
}

// A circle as four rational quadratic spans far from the origin, measured
// about its centre: pi r^2 and 2 pi r to the digits that coordinates of
// 1e7 leave.
TEST(CurveMeasures, RationalCircleFarOut) {
  const double s = std::sqrt(0.5), r = 3.0;
  const AcGePoint2d c(4e6, 9e6);
  std::vector<AcGePoint2d> points;
  const int corner[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  for (const auto& k : corner) points.push_back(c + AcGeVector2d(k[0], k[1]) * r);
  const std::unique_ptr<AcGeNurbCurve2d> circle(
      MakeNurbs({2, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4}, points, {1, s, 1, s, 1, s, 1, s, 1}}));
  EXPECT_NEAR(CurveAreaTerm(*circle, 0, 4, c), kPi * r * r, 1e-10 * kPi * r * r);
  EXPECT_NEAR(CurveArcLength(*circle, 0, 4), 2 * kPi * r, 1e-10 * 2 * kPi * r);
}

}  // namespace
