// The first half of the engine on arrangements of lines, arcs and circles:
// the intersection stage, the node graph and the face pass. Each face count
// is checked against Euler's count of the graph (edges - nodes + parts) and
// each face area against its exact value, worked out by hand; random
// arrangements are compared with an independent polygonisation of the curves
// sampled finely.
#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <map>
#include <random>
#include <set>

#include "engine/IntersectionStage.h"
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
  std::vector<double> areas;  // the bounded faces of the graph, ascending
  long euler = 0;             // edges - nodes + connected parts of the graph
  bool ended = true;
  std::vector<double> loops;  // the areas of the closed elements left whole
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

  // As the cleanup stage after the intersection split does, arcs are cut at
  // the leftmost point of their circle, so that no edge of the graph reaches
  // left of the node where the tracer starts a part (the tracer relies on
  // that).
  void SplitArcsAtLeftmostPoints() {
    CKvlElementList pieces;
    for (auto it = m_Owned.begin(); it != m_Owned.end();) {
      CKvlElement* e = *it;
      double t = 0.0;
      std::list<double> params;
      if (e->m_Type == kArcElement) {
        const auto* arc = static_cast<const AcGeCircArc2d*>(e->m_pCurve);
        const AcGePoint2d left(arc->center().x - arc->radius(), arc->center().y);
        if (e->m_pCurve->isOn(left, g_ElementTol)) t = e->m_pCurve->paramOf(left, g_ElementTol);
        if (e->m_pCurve->isOn(left, g_ElementTol) && e->IsInnerParam(t)) params.push_back(t);
      }
      if (!params.empty() && e->SplitAtParams(params, pieces) == kStatusOk) {
        delete e;
        it = m_Owned.erase(it);
      } else {
        ++it;
      }
    }
    m_Owned.splice(m_Owned.end(), pieces);
  }

  // The stage, the graph and the face pass on the shapes.
  Faces Run(const std::vector<Shape>& shapes) {
    DeleteElements(m_Owned);
    for (const Shape& s : shapes) Add(s);
    FlattenShallowArcs(m_Owned);
    SplitElementsAtIntersections(m_Owned);
    SplitArcsAtLeftmostPoints();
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
    for (const CKvlElement* e : m_Owned)
      if (e->HasCurve() && e->m_pCurve->isKindOf(AcGe::kCircArc2d)) {
        const double r = static_cast<const AcGeCircArc2d*>(e->m_pCurve)->radius();
        faces.loops.push_back(kPi * r * r);
      }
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

namespace {

// An independent polygonisation of the curves: each sampled finely into
// segments, the segments cut at every crossing and touching point, and the
// faces traced counter-clockwise around the vertices' edges sorted by angle.
// Returns the areas of the bounded faces (the positive cycles), ascending.
class Polygonisation {
 public:
  explicit Polygonisation(const std::vector<Shape>& shapes) {
    for (const Shape& s : shapes) Sample(s);
  }

  std::vector<double> Faces() {
    Cut();
    // An edge whose two sides lie on one face is a bridge or part of a tree:
    // it bounds no face, and the engine's faces leave the parts it joins
    // apart (an island stays an island), so such edges go before the faces
    // are read.
    std::vector<double> areas;
    std::map<std::pair<int, int>, int> faceOf;
    Trace(areas, faceOf);
    std::vector<std::pair<int, int>> kept;
    for (const auto& e : m_Edges)
      if (faceOf[e] != faceOf[{e.second, e.first}]) kept.push_back(e);
    m_Edges.swap(kept);
    areas.clear();
    faceOf.clear();
    Trace(areas, faceOf);
    std::sort(areas.begin(), areas.end());
    return areas;
  }

 private:
  // Each half-edge once: the face to its left, the next edge out of its end
  // being the one just clockwise of the way back. The areas of the positive
  // cycles go into `areas`, and every half-edge gets the number of its cycle.
  void Trace(std::vector<double>& areas, std::map<std::pair<int, int>, int>& faceOf) const {
    std::vector<std::vector<std::pair<double, int>>> around(m_Points.size());
    for (const auto& e : m_Edges) {
      around[e.first].emplace_back(Angle(e.first, e.second), e.second);
      around[e.second].emplace_back(Angle(e.second, e.first), e.first);
    }
    for (auto& a : around) std::sort(a.begin(), a.end());
    int cycle = 0;
    for (int u = 0; u < static_cast<int>(around.size()); ++u) {
      for (const auto& out : around[u]) {
        if (faceOf.count({u, out.second})) continue;
        double twice = 0.0;
        int a = u, b = out.second;
        while (faceOf.emplace(std::make_pair(a, b), cycle).second) {
          twice += m_Points[a].x * m_Points[b].y - m_Points[b].x * m_Points[a].y;
          const auto& at = around[b];
          // The way back's place, then the one before it (clockwise).
          auto it = std::lower_bound(at.begin(), at.end(), std::make_pair(Angle(b, a), -1));
          while (it != at.end() && it->second != a) ++it;
          auto next = it == at.begin() ? std::prev(at.end()) : std::prev(it);
          a = b;
          b = next->second;
        }
        ++cycle;
        if (twice / 2 > 1e-9) areas.push_back(twice / 2);
      }
    }
  }

  static constexpr int kSamplesPerTurn = 4096;

  void Sample(const Shape& s) {
    const double* v = s.v;
    if (s.kind == Shape::kLine) {
      m_Segments.push_back({P(v[0], v[1]), P(v[2], v[3])});
      return;
    }
    const double a0 = s.kind == Shape::kArc ? v[3] : 0.0, a1 = s.kind == Shape::kArc ? v[4] : 2 * kPi;
    const int n = std::max(8, static_cast<int>(std::ceil((a1 - a0) / (2 * kPi) * kSamplesPerTurn)));
    auto at = [&](int k) {
      const double a = k == n ? a1 : a0 + (a1 - a0) * k / n;
      return P(v[0] + v[2] * std::cos(a), v[1] + v[2] * std::sin(a));
    };
    AcGePoint2d previous = at(0);
    const AcGePoint2d first = previous;
    for (int k = 1; k <= n; ++k) {
      const AcGePoint2d p = k == n && s.kind == Shape::kCircle ? first : at(k);
      m_Segments.push_back({previous, p});
      previous = p;
    }
  }

  // Where segment s (a to b) meets segment t, as parameters along each: a
  // proper crossing, or an end of one lying on the other.
  static void Meet(const std::pair<AcGePoint2d, AcGePoint2d>& s, const std::pair<AcGePoint2d, AcGePoint2d>& t,
                   std::vector<double>& onS, std::vector<double>& onT) {
    const AcGeVector2d d1 = s.second - s.first, d2 = t.second - t.first;
    const double denominator = d1.crossProduct(d2);
    const double eps = 1e-12;
    if (std::fabs(denominator) > eps * d1.length() * d2.length()) {
      const double u = (t.first - s.first).crossProduct(d2) / denominator;
      const double w = (t.first - s.first).crossProduct(d1) / denominator;
      if (u >= -eps && u <= 1 + eps && w >= -eps && w <= 1 + eps) {
        onS.push_back(std::min(1.0, std::max(0.0, u)));
        onT.push_back(std::min(1.0, std::max(0.0, w)));
      }
    }
  }

  int Vertex(const AcGePoint2d& p) {
    const double grid = 1e-7;
    const long kx = std::lround(p.x / grid), ky = std::lround(p.y / grid);
    for (long dx = -1; dx <= 1; ++dx)
      for (long dy = -1; dy <= 1; ++dy) {
        auto found = m_Index.find({kx + dx, ky + dy});
        if (found != m_Index.end() && m_Points[found->second].distanceTo(p) <= grid) return found->second;
      }
    m_Points.push_back(p);
    return m_Index[{kx, ky}] = static_cast<int>(m_Points.size() - 1);
  }

  void Cut() {
    const size_t n = m_Segments.size();
    std::vector<std::vector<double>> cuts(n);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    auto left = [this](size_t i) { return std::min(m_Segments[i].first.x, m_Segments[i].second.x); };
    auto right = [this](size_t i) { return std::max(m_Segments[i].first.x, m_Segments[i].second.x); };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return left(a) < left(b); });
    for (size_t i = 0; i < n; ++i) {
      const size_t a = order[i];
      const double ay0 = std::min(m_Segments[a].first.y, m_Segments[a].second.y);
      const double ay1 = std::max(m_Segments[a].first.y, m_Segments[a].second.y);
      for (size_t j = i + 1; j < n && left(order[j]) <= right(a) + 1e-9; ++j) {
        const size_t b = order[j];
        const double by0 = std::min(m_Segments[b].first.y, m_Segments[b].second.y);
        const double by1 = std::max(m_Segments[b].first.y, m_Segments[b].second.y);
        if (by0 > ay1 + 1e-9 || by1 < ay0 - 1e-9) continue;
        Meet(m_Segments[a], m_Segments[b], cuts[a], cuts[b]);
      }
    }
    std::set<std::pair<int, int>> edges;
    for (size_t i = 0; i < n; ++i) {
      std::vector<double>& c = cuts[i];
      c.push_back(0.0);
      c.push_back(1.0);
      std::sort(c.begin(), c.end());
      const AcGePoint2d a = m_Segments[i].first;
      const AcGeVector2d d = m_Segments[i].second - a;
      int previous = Vertex(a);
      for (size_t k = 1; k < c.size(); ++k) {
        const int next = Vertex(c[k] == 1.0 ? m_Segments[i].second : a + d * c[k]);
        if (next != previous) edges.insert({std::min(previous, next), std::max(previous, next)});
        previous = next;
      }
    }
    m_Edges.assign(edges.begin(), edges.end());
  }

  double Angle(int from, int to) const {
    const AcGeVector2d d = m_Points[to] - m_Points[from];
    return std::atan2(d.y, d.x);
  }

  std::vector<std::pair<AcGePoint2d, AcGePoint2d>> m_Segments;
  std::vector<AcGePoint2d> m_Points;
  std::map<std::pair<long, long>, int> m_Index;
  std::vector<std::pair<int, int>> m_Edges;
};

// The circle a shape lies on (r = 0 for a line).
struct Circle {
  AcGePoint2d c;
  double r;
};
Circle CircleOf(const Shape& s) { return s.kind == Shape::kLine ? Circle{P(0, 0), 0} : Circle{P(s.v[0], s.v[1]), s.v[2]}; }

double DistanceToSegment(const AcGePoint2d& p, const AcGePoint2d& a, const AcGePoint2d& b) {
  return p.distanceTo(AcGeLineSeg2d(a, b).closestPointTo(p));
}

// The distance of a point from a shape, and the shape's ends.
double DistanceTo(const AcGePoint2d& p, const Shape& s) {
  if (s.kind == Shape::kLine) return DistanceToSegment(p, P(s.v[0], s.v[1]), P(s.v[2], s.v[3]));
  const Circle k = CircleOf(s);
  if (s.kind == Shape::kCircle) return std::fabs(p.distanceTo(k.c) - k.r);
  AcGeCircArc2d arc(k.c, k.r, s.v[3], s.v[4]);
  return p.distanceTo(arc.closestPointTo(p));
}
std::vector<AcGePoint2d> EndsOf(const Shape& s) {
  if (s.kind == Shape::kLine) return {P(s.v[0], s.v[1]), P(s.v[2], s.v[3])};
  if (s.kind == Shape::kCircle) return {};
  const Circle k = CircleOf(s);
  return {P(k.c.x + k.r * std::cos(s.v[3]), k.c.y + k.r * std::sin(s.v[3])),
          P(k.c.x + k.r * std::cos(s.v[4]), k.c.y + k.r * std::sin(s.v[4]))};
}

// True when the arrangement holds a contact that sampling cannot follow: two
// circles or a line and a circle that touch or nearly do, two curves on one
// circle or one line, or an end of one curve on or near another curve away
// from that curve's own ends.
bool HasFineContact(const std::vector<Shape>& shapes) {
  const double near = 0.05;
  for (size_t i = 0; i < shapes.size(); ++i)
    for (size_t j = 0; j < shapes.size(); ++j) {
      if (i == j) continue;
      const Shape &a = shapes[i], &b = shapes[j];
      const Circle ka = CircleOf(a), kb = CircleOf(b);
      if (ka.r > 0 && kb.r > 0) {
        const double d = ka.c.distanceTo(kb.c);
        if (std::fabs(d - (ka.r + kb.r)) < near || std::fabs(d - std::fabs(ka.r - kb.r)) < near) return true;
      }
      if (a.kind == Shape::kLine && kb.r > 0) {
        const AcGePoint2d p(a.v[0], a.v[1]), q(a.v[2], a.v[3]);
        const double line = std::fabs((q - p).crossProduct(kb.c - p)) / p.distanceTo(q);
        if (std::fabs(line - kb.r) < near) return true;
      }
      if (a.kind == Shape::kLine && b.kind == Shape::kLine) {
        const AcGePoint2d p(a.v[0], a.v[1]), q(a.v[2], a.v[3]), r(b.v[0], b.v[1]), t(b.v[2], b.v[3]);
        if ((q - p).crossProduct(r - p) == 0 && (q - p).crossProduct(t - p) == 0) return true;
      }
      for (const AcGePoint2d& end : EndsOf(a)) {
        bool atEnd = false;
        for (const AcGePoint2d& other : EndsOf(b)) atEnd = atEnd || end.distanceTo(other) < 1e-9;
        const double d = DistanceTo(end, b);
        const bool exactOnLine = b.kind == Shape::kLine && a.kind == Shape::kLine && d == 0.0;
        if (!atEnd && !exactOnLine && d < near) return true;
      }
    }
  return false;
}

}  // namespace

TEST_F(CurvedArrangementTest, RandomArrangementsAgreeWithAPolygonisationOfTheirSampledCurves) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> coordinate(0, 6), radius(1, 3), kind(0, 2), quarter(0, 3), turns(1, 3),
      count(4, 9);
  int compared = 0, faces = 0;
  for (int attempt = 0; compared < 150 && attempt < 5000; ++attempt) {
    std::vector<Shape> shapes;
    for (int i = count(rng); i > 0; --i) {
      const int k = kind(rng);
      if (k == 0) {
        const double x0 = coordinate(rng), y0 = coordinate(rng), x1 = coordinate(rng), y1 = coordinate(rng);
        if (x0 == x1 && y0 == y1) continue;
        shapes.push_back(L(x0, y0, x1, y1));
      } else if (k == 1) {
        shapes.push_back(C(coordinate(rng), coordinate(rng), radius(rng)));
      } else {
        const double a0 = quarter(rng) * kPi / 2;
        shapes.push_back(A(coordinate(rng), coordinate(rng), radius(rng), a0, a0 + turns(rng) * kPi / 2));
      }
    }
    if (shapes.size() < 2 || HasFineContact(shapes)) continue;
    SCOPED_TRACE(attempt);
    Faces engine = Run(shapes);
    ASSERT_TRUE(engine.ended);
    // A circle that nothing cuts is a loop of its own.
    engine.areas.insert(engine.areas.end(), engine.loops.begin(), engine.loops.end());
    std::sort(engine.areas.begin(), engine.areas.end());
    const std::vector<double> expected = Polygonisation(shapes).Faces();
    ++compared;
    faces += static_cast<int>(expected.size());
    std::string described;
    for (const Shape& sh : shapes) {
      described += sh.kind == Shape::kLine ? " L(" : sh.kind == Shape::kArc ? " A(" : " C(";
      for (int q = 0; q < (sh.kind == Shape::kCircle ? 3 : sh.kind == Shape::kLine ? 4 : 5); ++q)
        described += (q ? ", " : "") + std::to_string(sh.v[q]);
      described += ")";
    }
    const std::string found = "engine" + Listed(engine.areas) + "\nsampled" + Listed(expected) + "\nshapes" + described;
    EXPECT_EQ(engine.areas.size(), expected.size()) << found;
    if (engine.areas.size() != expected.size()) continue;
    for (size_t k = 0; k < expected.size(); ++k)
      EXPECT_NEAR(engine.areas[k], expected[k], 1e-4 + 1e-5 * expected[k]) << found;
  }
  EXPECT_EQ(compared, 150);
  EXPECT_GT(faces, 400);
}
