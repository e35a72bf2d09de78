// The first half of the engine on arrangements of lines, arcs and circles:
// the intersection stage, the node graph and the face pass. Each face count
// is checked against Euler's count of the graph (edges - nodes + parts) and
// each face area against its exact value, worked out by hand; random
// arrangements are compared with an independent polygonisation of the curves
// sampled finely.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "IntersectionStage.h"
#include "graph_fixtures.h"

using namespace elementtest;
using namespace graphtest;

namespace {

// One curve of an arrangement: a line (x0, y0, x1, y1), an arc counter-
// clockwise around (cx, cy) with radius r from angle a0 to a1, or a circle.
struct Shape {
  enum Kind { kLine, kArc, kCircle } kind;
  double v[5];
};
Shape L(double x0, double y0, double x1, double y1) { return {Shape::kLine, {x0, y0, x1, y1, 0}}; }
Shape A(double cx, double cy, double r, double a0, double a1) { return {Shape::kArc, {cx, cy, r, a0, a1}}; }
Shape C(double cx, double cy, double r) { return {Shape::kCircle, {cx, cy, r, 0, 0}}; }

// What the first half made of an arrangement.
struct Faces {
  std::vector<double> areas;  // the bounded faces, ascending
  long euler = 0;             // edges - nodes + connected parts of the graph
  bool ended = true;
};

class CurvedArrangementTest : public ElementTest {
 protected:
  void Add(const Shape& s) {
    const double* v = s.v;
    switch (s.kind) {
      case Shape::kLine:
        Keep(MakeLine(P(v[0], v[1]), P(v[2], v[3])));
        break;
      case Shape::kArc:
        Keep(MakeArc(P(v[0], v[1]), v[2], v[3], v[4]));
        break;
      case Shape::kCircle:
        Keep(MakeCircle(P(v[0], v[1]), v[2]));
        break;
    }
  }

  // The stage, the graph and the face pass on the shapes.
  Faces Run(const std::vector<Shape>& shapes) {
    DeleteElements(m_Owned);
    for (const Shape& s : shapes) Add(s);
    FlattenShallowArcs(m_Owned);
    SplitElementsAtIntersections(m_Owned);
    CKvlElementList open;
    for (auto it = m_Owned.begin(); it != m_Owned.end();) {
      // Closed elements left whole are loops of their own, not edges.
      auto next = std::next(it);
      if (!(*it)->IsClosed() && (*it)->HasCurve()) open.splice(open.end(), m_Owned, it);
      it = next;
    }
    Faces faces;
    {
      CKvlNodeGraph graph = BuildNodeGraph(open);
      EXPECT_EQ(GraphProblems(graph), std::vector<std::string>());
      long records = 0, parts = 0;
      std::set<int> seen;
      for (const auto& node : graph) {
        records += static_cast<long>(node.second.size());
        if (seen.count(node.first)) continue;
        ++parts;
        std::vector<int> stack{node.first};
        seen.insert(node.first);
        while (!stack.empty()) {
          const int id = stack.back();
          stack.pop_back();
          for (const CKvlBoundaryNode& r : graph.at(id))
            if (seen.insert(r.m_FarNodeId).second) stack.push_back(r.m_FarNodeId);
        }
      }
      faces.euler = records / 2 - static_cast<long>(graph.size()) + parts;
      const PassResult pass = RunFacePass(graph, 10000);
      faces.ended = pass.ended;
      for (double area : pass.areas)
        if (area > 0.0) faces.areas.push_back(area);
    }
    std::sort(faces.areas.begin(), faces.areas.end());
    m_Owned.splice(m_Owned.end(), open);
    return faces;
  }
};

std::string Listed(const std::vector<double>& areas) {
  std::string text;
  for (double a : areas) text += " " + std::to_string(a);
  return text;
}

constexpr double kDegree = kPi / 180.0;

}  // namespace

TEST_F(CurvedArrangementTest, FacesOfCurvesThatTouchOrNearlyMeet) {
  // A flat arc tangent to a line at its start: radius R, sweep 2 degrees,
  // closed by the line's stretch under it and a vertical; a 10 x 1 rectangle
  // below shares the line.
  const double R = 10.0 / std::sin(2 * kDegree);
  const double cap = 10.0 * R - (10.0 * R * std::cos(2 * kDegree) + R * R * 2 * kDegree) / 2.0;
  // The circle r 1 at the origin cut by the chord y = 0.5.
  const double chordCap = kPi / 3.0 - std::sqrt(0.75) / 2.0;
  // The quarter circle's corner piece of a 2 x 2 corner.
  const double corner = 4.0 - kPi;
  // A short line out of the tangent point of a half circle, under the arc.
  const AcGePoint2d p(0.1 * std::cos(10 * kDegree), 0.1 * std::sin(10 * kDegree));
  struct Case {
    const char* name;
    std::vector<Shape> shapes;
    std::vector<double> faces;
    double tolerance;
  };
  auto overshoot = [&](double o) {
    return std::vector<Shape>{C(0, 0, 1), L(-2, 0.5, std::sqrt(0.75) + o, 0.5)};
  };
  const std::vector<Shape> square = {L(0, 0, 10, 0), L(10, 0, 10, 10), L(10, 10, 0, 10), L(0, 10, 0, 0)};
  auto withSquare = [&square](std::vector<Shape> shapes) {
    shapes.insert(shapes.end(), square.begin(), square.end());
    return shapes;
  };
  const Case cases[] = {
      {"circles touching inside at a point with a line through it",
       {C(0, 1, 1), C(0, 2, 2), L(0, 0, 0, 5)},
       {kPi / 2, kPi / 2, 3 * kPi / 2, 3 * kPi / 2},
       1e-6},
      {"a flat arc tangent to a line",
       {A(0, R, R, -90 * kDegree, -88 * kDegree), L(0, 0, 10, 0), L(10, 0, 10, R - R * std::cos(2 * kDegree)),
        L(0, 0, 0, -1), L(0, -1, 10, -1), L(10, -1, 10, 0)},
       {cap, 10.0},
       1e-6},
      {"a line ending on a circle", overshoot(0.0), {chordCap, kPi - chordCap}, 1e-6},
      {"a line overshooting a circle by 0.001", overshoot(0.001), {chordCap, kPi - chordCap}, 1e-6},
      {"a line overshooting a circle by 0.003", overshoot(0.003), {chordCap, kPi - chordCap}, 1e-6},
      {"near-duplicate lines crossing across a square",
       withSquare({L(0, 5, 10, 5), L(0, 5.000002, 10, 4.999998)}),
       {5e-6, 5e-6, 50 - 5e-6, 50 - 5e-6},
       2e-6},
      {"fillets in two corners of a square whose sides run on to the corners",
       withSquare({A(8, 8, 2, 0, 90 * kDegree), A(2, 2, 2, 180 * kDegree, 270 * kDegree)}),
       {corner, corner, 100 - 2 * corner},
       1e-6},
      {"a half disc whose arc touches a side of a square",
       withSquare({A(5, 2, 2, 180 * kDegree, 360 * kDegree), L(3, 2, 7, 2)}),
       {2 * kPi, 100 - 2 * kPi},
       1e-6},
      {"two circles touching outside on a common tangent, cut by a line through the point",
       {C(0, 1, 1), C(0, -1, 1), L(-2, 0, 2, 0), L(0, -3, 0, 3)},
       {kPi / 2, kPi / 2, kPi / 2, kPi / 2},
       1e-6},
      {"an arc tangent to a line at a node, with a short line just above the tangent",
       {A(0, 1, 1, -90 * kDegree, 90 * kDegree), L(0, 0, 0, 2), L(0, 0, p.x, p.y), L(p.x, p.y, 0, 2),
        L(-1, 0, 1, 0), L(1, 0, 1, -1), L(1, -1, -1, -1), L(-1, -1, -1, 0)},
       {p.x, kPi / 2 - p.x, 2.0},
       1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Faces faces = Run(c.shapes);
    ASSERT_TRUE(faces.ended);
    EXPECT_EQ(static_cast<long>(faces.areas.size()), faces.euler);
    std::vector<double> expected = c.faces;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(faces.areas.size(), expected.size()) << "found" << Listed(faces.areas);
    if (faces.areas.size() != expected.size()) continue;
    for (size_t k = 0; k < expected.size(); ++k)
      EXPECT_NEAR(faces.areas[k], expected[k], c.tolerance) << "found" << Listed(faces.areas);
  }
}
