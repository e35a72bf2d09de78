// Regions bounded by ellipses and splines, measured by the whole run: every
// area and perimeter against a figure the test works out itself, from a
// closed form or from a million points of the same curve evaluated here (de
// Boor's algorithm for splines), never from the geometry library; in both
// spline modes, for the automatic tolerance and for a coarse and a fine
// custom one, between which the figures must not move. And the boundaries
// of regions bounded by rational splines follow the drawn curves within the
// run's tolerance.
// The faces of a curve and a square come from Boost.Geometry's overlay on
// the sampled curve, which by default snaps the coordinates to an integer
// grid (about a ten-millionth of the extent) for its robustness: far more
// than the figures' accuracy, so it works on the coordinates as they are.
#define BOOST_GEOMETRY_NO_ROBUSTNESS

#include <arx/db.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "DrawingSupport.h"
#include "NurbsOracle.h"
#include "engine/Tolerances.h"
#include "core/WorkingPlane.h"
#include "driver_fixtures.h"

using namespace drivertest;
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

constexpr double kRelative = 1e-9;
// Points a curved piece is sampled at for the expected figures; a chord of
// a millionth of a curve is off it by far less than the figures' accuracy.
constexpr int kSamples = 1000000;

AcGePoint3d P3(const AcGePoint2d& p) { return AcGePoint3d(p.x, p.y, 0.0); }

using testsupport::CurvePiece;
typedef CurvePiece Piece;

Piece LinePiece(AcGePoint2d a, AcGePoint2d b) {
  return {[a, b](double t) { return a + (b - a) * t; }, 0.0, 1.0, true};
}

// The ellipse of the drawing's convention: centre + cos t major + sin t
// ratio x (the major axis turned a quarter counter-clockwise).
Piece EllipsePiece(AcGePoint2d c, AcGeVector2d major, double ratio, double t0, double t1) {
  const AcGeVector2d minor = major.perpVector() * ratio;
  return {[=](double t) { return c + major * std::cos(t) + minor * std::sin(t); }, t0, t1, false};
}

// A spline of the drawing: the curve the test evaluates, and its flags.
struct Nurbs : testsupport::NurbsOracle {
  bool closed = false, periodic = false;

  Nurbs(int degree, std::vector<double> knots, std::vector<AcGePoint2d> points, std::vector<double> weights)
      : NurbsOracle{degree, std::move(knots), std::move(points), std::move(weights)} {}
  Piece AsPiece() const { return testsupport::PieceOf(*this); }
  AcDbSpline* Entity() const {
    AcGePoint3dArray cps;
    for (const AcGePoint2d& p : points) cps.append(P3(p));
    AcGeDoubleArray ks, ws;
    for (double k : knots) ks.append(k);
    for (double w : weights) ws.append(w);
    return new AcDbSpline(degree, !weights.empty(), closed, periodic, cps, ks, ws);
  }
};

// n control points around the centre at alternating radii r and 0.7 r,
// from angle a0 to a1 (n - 1 steps).
std::vector<AcGePoint2d> StarPoints(int n, AcGePoint2d c, double r, double a0, double a1) {
  std::vector<AcGePoint2d> points;
  for (int i = 0; i < n; ++i) {
    const double a = a0 + (a1 - a0) * i / (n - 1);
    const double radius = i % 2 ? 0.7 * r : r;
    points.push_back(c + AcGeVector2d(std::cos(a), std::sin(a)) * radius);
  }
  return points;
}
// Weights that go up and down.
std::vector<double> Weights(size_t n) {
  const double cycle[] = {1.0, 2.5, 0.6, 1.8, 0.9};
  std::vector<double> w;
  for (size_t i = 0; i < n; ++i) w.push_back(cycle[i % 5]);
  return w;
}

// Clamped knots: the ends degree + 1 times, whole numbers between.
std::vector<double> ClampedKnots(int degree, int n) {
  std::vector<double> knots(degree + 1, 0.0);
  for (int i = 1; i < n - degree; ++i) knots.push_back(i);
  knots.insert(knots.end(), degree + 1, n - degree);
  return knots;
}
std::vector<double> UniformKnots(int degree, int n) {
  std::vector<double> knots;
  for (int i = 0; i < n + degree + 1; ++i) knots.push_back(i);
  return knots;
}

// An open clamped spline along three quarters of a wavy round.
Nurbs OpenSpline(int degree) {
  return Nurbs(degree, ClampedKnots(degree, 9), StarPoints(9, AcGePoint2d(2, 1), 10, 0.0, 1.5 * kPi), {});
}
// A clamped spline whose last control point is its first.
Nurbs ClosedSpline(int degree, bool rational) {
  std::vector<AcGePoint2d> points = StarPoints(10, AcGePoint2d(-3, 4), 9, 0.0, 2 * kPi * 9 / 10);
  points.push_back(points.front());
  Nurbs c(degree, ClampedKnots(degree, 11), points, rational ? Weights(11) : std::vector<double>());
  if (rational) c.weights.back() = c.weights.front();
  c.closed = true;
  return c;
}
// A periodic spline through ten distinct control points, wrapped.
Nurbs PeriodicSpline(int degree, bool rational, AcGePoint2d c = AcGePoint2d(1, -2), double r = 8) {
  std::vector<AcGePoint2d> points = StarPoints(10, c, r, 0.0, 2 * kPi * 9 / 10);
  std::vector<double> weights = rational ? Weights(10) : std::vector<double>();
  for (int i = 0; i < degree; ++i) {
    points.push_back(points[i]);
    if (rational) weights.push_back(weights[i]);
  }
  Nurbs s(degree, UniformKnots(degree, static_cast<int>(points.size())), points, weights);
  s.closed = s.periodic = true;
  return s;
}
// A circle of radius r as a rational quadratic of four quarter spans.
Nurbs RationalCircle(AcGePoint2d c, double r) {
  const double s = std::sqrt(0.5);
  std::vector<AcGePoint2d> points;
  const int corner[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  for (const auto& k : corner) points.push_back(c + AcGeVector2d(k[0], k[1]) * r);
  Nurbs circle(2, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4}, points, {1, s, 1, s, 1, s, 1, s, 1});
  circle.closed = true;
  return circle;
}

std::vector<AcGePoint2d> Dense(const std::vector<Piece>& pieces, int samples = kSamples) {
  return testsupport::DensePoints(pieces, samples);
}

struct Measures {
  double area;
  double perimeter;
};

typedef bg::model::d2::point_xy<double> Pt;
typedef bg::model::polygon<Pt> Polygon;
typedef bg::model::multi_polygon<Polygon> MultiPolygon;

Polygon ToPolygon(const std::vector<AcGePoint2d>& ring) {
  Polygon polygon;
  for (const AcGePoint2d& p : ring) polygon.outer().emplace_back(p.x, p.y);
  bg::correct(polygon);
  return polygon;
}

// The region the closed chain of pieces encloses.
std::vector<Measures> OneRegion(const std::vector<Piece>& chain) {
  const Polygon polygon = ToPolygon(Dense(chain));
  return {{bg::area(polygon), static_cast<double>(bg::perimeter(polygon))}};
}

// The faces of two closed chains that cross: inside both, inside the first
// only, inside the second only.
std::vector<Measures> FacesOfTwo(const std::vector<Piece>& first, const std::vector<Piece>& second) {
  const Polygon inner = ToPolygon(Dense(first));
  const Polygon other = ToPolygon(Dense(second));
  MultiPolygon both, firstOnly, secondOnly;
  bg::intersection(inner, other, both);
  bg::difference(inner, other, firstOnly);
  bg::difference(other, inner, secondOnly);
  std::vector<Measures> faces;
  for (const MultiPolygon* part : {&both, &firstOnly, &secondOnly})
    for (const Polygon& face : *part) {
      EXPECT_TRUE(face.inners().empty());
      faces.push_back({bg::area(face), static_cast<double>(bg::perimeter(face))});
    }
  return faces;
}

// One drawing of the table: the entities it holds, and the pieces of its
// curves for the boundary check.
struct Shape {
  std::string name;
  std::vector<std::function<AcDbEntity*()>> entities;
  std::vector<Piece> curves;
  std::function<std::vector<Measures>()> expected;  // worked out once
  bool rational = false;
};

std::function<AcDbEntity*()> Line(AcGePoint2d a, AcGePoint2d b) {
  return [=] { return new AcDbLine(P3(a), P3(b)); };
}
std::function<AcDbEntity*()> Ellipse(AcGePoint2d c, AcGeVector2d major, double ratio, double t0 = 0, double t1 = 2 * kPi) {
  return [=] { return new AcDbEllipse(P3(c), AcGeVector3d::kZAxis, AcGeVector3d(major.x, major.y, 0), ratio, t0, t1); };
}
std::function<AcDbEntity*()> Spline(const Nurbs& s) {
  return [s] { return s.Entity(); };
}
std::vector<std::function<AcDbEntity*()>> Square(double x0, double y0, double x1, double y1) {
  const AcGePoint2d a(x0, y0), b(x1, y0), c(x1, y1), d(x0, y1);
  return {Line(a, b), Line(b, c), Line(c, d), Line(d, a)};
}
std::vector<Piece> SquarePieces(double x0, double y0, double x1, double y1) {
  const AcGePoint2d a(x0, y0), b(x1, y0), c(x1, y1), d(x0, y1);
  return {LinePiece(a, b), LinePiece(b, c), LinePiece(c, d), LinePiece(d, a)};
}

std::vector<Shape> Table() {
  std::vector<Shape> shapes;
  // Full ellipses, their major axis turned 30 degrees: the area pi a b in
  // closed form, the perimeter from samples.
  for (double ratio : {1.0, 0.5, 0.1, 0.01}) {
    const AcGePoint2d c(3, -2);
    const AcGeVector2d major = AcGeVector2d(std::cos(kPi / 6), std::sin(kPi / 6)) * 12;
    const Piece piece = EllipsePiece(c, major, ratio, 0, 2 * kPi);
    shapes.push_back({"ellipse of ratio " + std::to_string(ratio), {Ellipse(c, major, ratio)}, {piece}, [=] {
                        return std::vector<Measures>{{kPi * 144 * ratio, OneRegion({piece})[0].perimeter}};
                      }});
  }
  {
    // An arc across parameter 0, from -1 to 1.3, and its chord: the segment
    // a b (d - sin d) / 2 of the sweep d.
    const AcGePoint2d c(-4, 6);
    const AcGeVector2d major(0, 7);
    const Piece arc = EllipsePiece(c, major, 0.4, -1.0, 1.3);
    const Piece chord = LinePiece(arc.at(1.3), arc.at(-1.0));
    shapes.push_back({"arc across parameter 0 and its chord",
                      {Ellipse(c, major, 0.4, 2 * kPi - 1.0, 1.3), Line(arc.at(1.3), arc.at(-1.0))},
                      {arc, chord},
                      [=] {
                        const double d = 2.3;
                        return std::vector<Measures>{
                            {7 * 2.8 * (d - std::sin(d)) / 2, OneRegion({arc, chord})[0].perimeter}};
                      }});
  }
  {
    // A stadium: two half ellipses of semi-axes 3 (across) and 4 (along the
    // ends) joined by lines of 10: 80 + 12 pi.
    const AcGeVector2d up(0, 4);
    const Piece left = EllipsePiece(AcGePoint2d(0, 0), up, 0.75, 0, kPi);
    const Piece right = EllipsePiece(AcGePoint2d(10, 0), up, 0.75, kPi, 2 * kPi);
    const std::vector<Piece> chain = {left, LinePiece(AcGePoint2d(0, -4), AcGePoint2d(10, -4)), right,
                                      LinePiece(AcGePoint2d(10, 4), AcGePoint2d(0, 4))};
    shapes.push_back({"stadium",
                      {Ellipse(AcGePoint2d(0, 0), up, 0.75, 0, kPi), Ellipse(AcGePoint2d(10, 0), up, 0.75, kPi, 2 * kPi),
                       Line(AcGePoint2d(0, -4), AcGePoint2d(10, -4)), Line(AcGePoint2d(10, 4), AcGePoint2d(0, 4))},
                      chain,
                      [=] { return std::vector<Measures>{{80 + 12 * kPi, OneRegion(chain)[0].perimeter}}; }});
  }
  for (int degree = 2; degree <= 5; ++degree) {
    const std::string d = " of degree " + std::to_string(degree);
    const Nurbs open = OpenSpline(degree);
    const std::vector<Piece> openChain = {open.AsPiece(), LinePiece(open.points.back(), open.points.front())};
    shapes.push_back({"open spline and its chord" + d, {Spline(open), Line(open.points.back(), open.points.front())},
                      openChain, [=] { return OneRegion(openChain); }});
    for (bool rational : {false, true}) {
      const std::string r = rational ? " rational" : "";
      const Nurbs closed = ClosedSpline(degree, rational), periodic = PeriodicSpline(degree, rational);
      shapes.push_back({"closed" + r + " spline" + d, {Spline(closed)}, {closed.AsPiece()},
                        [=] { return OneRegion({closed.AsPiece()}); }, rational});
      shapes.push_back({"periodic" + r + " spline" + d, {Spline(periodic)}, {periodic.AsPiece()},
                        [=] { return OneRegion({periodic.AsPiece()}); }, rational});
    }
  }
  // Weights far apart bend a curve sharply at their control points, far
  // more sharply than the samples of a curve are apart.
  for (int degree : {2, 3}) {
    std::vector<AcGePoint2d> points = {AcGePoint2d(0, 0),  AcGePoint2d(40, -10), AcGePoint2d(70, 20),
                                       AcGePoint2d(60, 60), AcGePoint2d(20, 70),  AcGePoint2d(-10, 40)};
    std::vector<double> weights = degree == 2 ? std::vector<double>{1, 50, 0.05, 20, 0.7, 1.5}
                                              : std::vector<double>{1, 60, 0.02, 30, 0.5, 3};
    for (int i = 0; i < degree; ++i) {
      points.push_back(points[i]);
      weights.push_back(weights[i]);
    }
    Nurbs sharp(degree, UniformKnots(degree, static_cast<int>(points.size())), points, weights);
    sharp.closed = sharp.periodic = true;
    shapes.push_back({"sharply bent rational spline of degree " + std::to_string(degree), {Spline(sharp)},
                      {sharp.AsPiece()}, [=] { return OneRegion({sharp.AsPiece()}); }, true});
  }
  {
    const Nurbs circle = RationalCircle(AcGePoint2d(2, 1), 6);
    shapes.push_back({"rational quadratic circle", {Spline(circle)}, {circle.AsPiece()},
                      [] { return std::vector<Measures>{{36 * kPi, 12 * kPi}}; }, true});
  }
  {
    const Nurbs spline = PeriodicSpline(3, true, AcGePoint2d(0, 0), 9);
    std::vector<std::function<AcDbEntity*()>> entities = Square(-12, -2, 2, 3);
    entities.push_back(Spline(spline));
    std::vector<Piece> curves = SquarePieces(-12, -2, 2, 3);
    curves.push_back(spline.AsPiece());
    shapes.push_back({"rational spline crossing a square", entities, curves,
                      [=] { return FacesOfTwo({spline.AsPiece()}, SquarePieces(-12, -2, 2, 3)); }, true});
  }
  {
    // Curves meeting curves: the spline crossing an ellipse.
    const Nurbs spline = PeriodicSpline(3, true, AcGePoint2d(0, 0), 9);
    const AcGePoint2d c(-8, 1);
    const AcGeVector2d major(6, 0);
    const Piece ellipse = EllipsePiece(c, major, 0.5, 0, 2 * kPi);
    shapes.push_back({"rational spline crossing an ellipse",
                      {Spline(spline), Ellipse(c, major, 0.5)},
                      {spline.AsPiece(), ellipse},
                      [=] { return FacesOfTwo({spline.AsPiece()}, {ellipse}); },
                      true});
  }
  {
    // A spline that lies within a tenth of the coarse tolerance of its
    // chord (a sagitta of 0.005), closed by three sides of a rectangle: the
    // region holds the sliver between the spline and its chord.
    Nurbs flat(2, {0, 0, 0, 1, 1, 1}, {AcGePoint2d(0, 0), AcGePoint2d(5, 0.01), AcGePoint2d(10, 0)}, {});
    const std::vector<Piece> chain = {flat.AsPiece(), LinePiece(AcGePoint2d(10, 0), AcGePoint2d(10, 5)),
                                      LinePiece(AcGePoint2d(10, 5), AcGePoint2d(0, 5)),
                                      LinePiece(AcGePoint2d(0, 5), AcGePoint2d(0, 0))};
    shapes.push_back({"nearly straight spline on a rectangle",
                      {Spline(flat), Line(AcGePoint2d(10, 0), AcGePoint2d(10, 5)),
                       Line(AcGePoint2d(10, 5), AcGePoint2d(0, 5)), Line(AcGePoint2d(0, 5), AcGePoint2d(0, 0))},
                      chain,
                      [=] { return std::vector<Measures>{{50 - 2.0 / 3 * 10 * 0.005, OneRegion(chain)[0].perimeter}}; }});
  }
  {
    const AcGePoint2d c(1, 2);
    const AcGeVector2d major = AcGeVector2d(std::cos(0.35), std::sin(0.35)) * 10;
    const Piece ellipse = EllipsePiece(c, major, 0.45, 0, 2 * kPi);
    std::vector<std::function<AcDbEntity*()>> entities = Square(-3, -1, 6, 9);
    entities.push_back(Ellipse(c, major, 0.45));
    std::vector<Piece> curves = SquarePieces(-3, -1, 6, 9);
    curves.push_back(ellipse);
    shapes.push_back({"ellipse crossing a square", entities, curves,
                      [=] { return FacesOfTwo({ellipse}, SquarePieces(-3, -1, 6, 9)); }});
  }
  return shapes;
}

struct Tolerance {
  const char* name;
  int mode;
  double custom;
} const kTolerances[] = {
    {"automatic", kToleranceAutomatic, 0.0001},
    {"custom 0.1", kToleranceCustom, 0.1},
    {"custom 0.0001", kToleranceCustom, 0.0001},
};

class RegionMeasures : public DriverTest {
 protected:
  // The drawing of the shape, run with the tolerance and the spline mode.
  std::unique_ptr<CDivData> RunShape(const Shape& shape, const Tolerance& tolerance, int splineMode) {
    SetUp();
    g_pSettings->m_ToleranceMode = tolerance.mode;
    g_pSettings->m_CustomTolerance = tolerance.custom;
    g_pSettings->m_SplineMode = splineMode;
    for (const auto& make : shape.entities) testsupport::AddEntity(make());
    int result = 0;
    std::unique_ptr<CDivData> run = RunOnWorkingDrawing(&result);
    EXPECT_EQ(result, 100);
    EXPECT_TRUE(BoxTexts().empty()) << w32sim::ToUtf8(BoxTexts().front());
    return run;
  }
};

// In both spline modes: the standard one replaces a spline by lines and arcs
// within the tolerance, and its regions are measured on the pieces of the
// spline they stand for; where the spline crosses the square the figures
// come from the crossings of the curves, not of the lines and arcs.
TEST_F(RegionMeasures, FiguresComeFromTheCurvesWhateverTheTolerance) {
  for (const Shape& shape : Table()) {
    const std::vector<Measures> expected = shape.expected();
    for (int splineMode : {0, 1})
      for (const Tolerance& tolerance : kTolerances) {
        SCOPED_TRACE(shape.name + ", " + tolerance.name + ", spline mode " + std::to_string(splineMode));
        std::unique_ptr<CDivData> run = RunShape(shape, tolerance, splineMode);
        std::vector<Region> regions = RegionsOf(run->m_Loops);
        std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.area < b.area; });
        std::vector<Measures> want = expected;
        std::sort(want.begin(), want.end(), [](const Measures& a, const Measures& b) { return a.area < b.area; });
        ASSERT_EQ(regions.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
          EXPECT_NEAR(regions[i].area, want[i].area, kRelative * want[i].area) << "region " << i;
          EXPECT_NEAR(regions[i].perimeter, want[i].perimeter, kRelative * want[i].perimeter) << "region " << i;
          EXPECT_TRUE(regions[i].refInside) << "region " << i;
        }
      }
  }
}

// The drawn curves as short segments in an index, for the distance of a
// point to the nearest of them.
class DrawnCurves {
 public:
  explicit DrawnCurves(const std::vector<Piece>& pieces) {
    std::vector<Segment> segments;
    for (const Piece& piece : pieces) {
      const std::vector<AcGePoint2d> points = Dense({piece}, 200000);
      for (size_t i = 0; i < points.size(); ++i) {
        const AcGePoint2d a = points[i], b = i + 1 < points.size() ? points[i + 1] : piece.at(piece.t1);
        segments.emplace_back(Pt(a.x, a.y), Pt(b.x, b.y));
      }
    }
    m_Tree = Tree(segments.begin(), segments.end());
  }
  double DistanceTo(const AcGePoint2d& p) const {
    std::vector<Segment> nearest;
    m_Tree.query(bgi::nearest(Pt(p.x, p.y), 1), std::back_inserter(nearest));
    return nearest.empty() ? HUGE_VAL : bg::distance(Pt(p.x, p.y), nearest.front());
  }

 private:
  typedef bg::model::segment<Pt> Segment;
  typedef bgi::rtree<Segment, bgi::quadratic<16>> Tree;
  Tree m_Tree;
};

// The points a polyline passes that lie farthest from its vertices' curve:
// each vertex and the middle of each segment (of the arc for a bulge).
std::vector<AcGePoint2d> PolylineProbes(const AcDbPolyline& polyline) {
  std::vector<AcGePoint2d> probes;
  const unsigned n = polyline.numVerts();
  for (unsigned i = 0; i < n; ++i) {
    AcGePoint2d a, b;
    double bulge = 0.0;
    polyline.getPointAt(i, a);
    polyline.getPointAt((i + 1) % n, b);
    polyline.getBulgeAt(i, bulge);
    const AcGeVector2d chord = b - a;
    // The arc's middle lies the sagitta (bulge x half the chord) to the
    // right of the chord for a counter-clockwise arc.
    const AcGeVector2d right(chord.y, -chord.x);
    probes.push_back(a);
    probes.push_back(a + chord * 0.5 + right * (0.5 * bulge));
  }
  return probes;
}

// The boundaries a region gives (its outline and its islands' outlines)
// stay within the run's tolerance of the drawn curves, in both spline
// modes, for the regions bounded by rational splines.
TEST_F(RegionMeasures, BoundariesOfRationalSplinesFollowTheCurves) {
  for (const Shape& shape : Table()) {
    if (!shape.rational) continue;
    const DrawnCurves drawn(shape.curves);
    for (int splineMode : {0, 1})
      for (const Tolerance& tolerance : kTolerances) {
        SCOPED_TRACE(shape.name + ", " + tolerance.name + ", spline mode " + std::to_string(splineMode));
        std::unique_ptr<CDivData> run = RunShape(shape, tolerance, splineMode);
        ASSERT_FALSE(run->m_Loops.empty());
        AcGePoint3d origin;
        AcGeVector3d u, v;
        g_WorkingPlane.getCoordSystem(origin, u, v);
        double farthest = 0.0;
        for (CKvlClosedLoop& loop : run->m_Loops) {
          OwnedEntityList entities;
          const int mode = kOutputPolylines;
          loop.MakeEntities(&mode, *entities);
          for (AcDbEntity* entity : *entities)
            for (const AcGePoint2d& q : PolylineProbes(*AcDbPolyline::cast(entity))) {
              // From the working plane to the drawing.
              const AcGePoint3d p = origin + u * q.x + v * q.y;
              farthest = std::max(farthest, drawn.DistanceTo(AcGePoint2d(p.x, p.y)));
            }
        }
        EXPECT_LE(farthest, m_MainFuzz);
      }
  }
}

}  // namespace
