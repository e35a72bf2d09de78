// Plans drawn to break the engine, read and processed as the command reads a
// selection: many concentric circles, curves of very different sizes, copies
// of one curve, circles touching at one point, squares far from the origin.
// Each run ends within its bound, its figures are those of closed forms where
// they are known, and no region is ever impossible (an area that is not a
// positive number, or more than a disc of the region's perimeter holds).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "DrawingSupport.h"
#include "engine/Tolerances.h"
#include "driver_fixtures.h"

using namespace drivertest;

namespace {

void AddCircle(double x, double y, double r) {
  testsupport::AddEntity(new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, r));
}

void AddLine(double x0, double y0, double x1, double y1) {
  testsupport::AddEntity(new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0)));
}

void AddSquare(double x, double y, double side) {
  auto* square = new AcDbPolyline;
  const double corners[4][2] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  for (unsigned k = 0; k < 4; ++k) square->addVertexAt(k, AcGePoint2d(corners[k][0], corners[k][1]));
  square->setClosed(true);
  testsupport::AddEntity(square);
}

// A region as measured, and whether its figures are possible.
bool Possible(const Region& r) {
  return std::isfinite(r.area) && r.area > 0 && std::isfinite(r.perimeter) &&
         r.area <= r.perimeter * r.perimeter / (4 * kPi) * (1 + 1e-9);
}

// The figures of a ring between radii a < b (a disc when a is 0), whole or
// half (cut along a diameter). A region's perimeter is that of its outer
// boundary: the inner circle of a whole ring is the boundary of its island.
Region Ring(double a, double b, bool half = false) {
  if (half) return {kPi * (b * b - a * a) / 2, kPi * (a + b) + 2 * (b - a), true};
  return {kPi * (b * b - a * a), 2 * kPi * b, true};
}

// The rings between consecutive radii of the list (ascending; the first is
// a disc), from the one at `from` on.
std::vector<Region> Rings(const std::vector<double>& radii, std::size_t from) {
  std::vector<Region> rings;
  for (std::size_t k = from; k < radii.size(); ++k) rings.push_back(Ring(k == from ? 0 : radii[k - 1], radii[k]));
  return rings;
}

std::vector<double> Radii(int count, double step) {
  std::vector<double> radii;
  for (int k = 1; k <= count; ++k) radii.push_back(k * step);
  return radii;
}

struct HostileCase {
  const char* name;
  std::function<void()> draw;
  double customTolerance;  // 0: automatic
  // The regions, each figure within a millionth of its own size; empty:
  // none (the not-found box is shown), unless `check` judges them instead.
  std::vector<Region> regions;
  std::function<void(const std::vector<Region>&)> check;
  double seconds;  // the bound of the run
  int status = 100;  // of the driver: 700 when no working plane is found
};

class HostilePlans : public DriverTest {};

TEST_F(HostilePlans, EachEndsInTimeWithPossibleFigures) {
  const std::vector<double> forty = Radii(40, 0.05), twoHundred = Radii(200, 0.01), thousand = Radii(1000, 1.0);
  // Circle k of 199 through the origin has radius k: the crescent between it
  // and circle k - 1 has both whole circles as its boundary (the first is a
  // disc).
  std::vector<Region> crescents;
  for (int k = 1; k <= 199; ++k) crescents.push_back({kPi * (2 * k - 1), 2 * kPi * (2 * k - 1), true});
  const HostileCase cases[] = {
      // Whole rings, each between two neighbouring circles.
      {"10 concentric circles",
       [] {
         for (int k = 1; k <= 10; ++k) AddCircle(0, 0, k);
       },
       0, Rings(Radii(10, 1.0), 0), nullptr, 30},
      {"200 concentric circles 0.01 apart",
       [] {
         for (int k = 1; k <= 200; ++k) AddCircle(0, 0, 0.01 * k);
       },
       0, Rings(twoHundred, 0), nullptr, 30},
      // The tolerance is 3.4 here: the two smallest circles fall below it
      // and go; every other ring stays whole.
      {"1000 concentric circles",
       [] {
         for (int k = 1; k <= 1000; ++k) AddCircle(0, 0, k);
       },
       0, Rings(thousand, 2), nullptr, 30},
      // The line's length makes the tolerance 0.56: the circles below it go,
      // rings narrower than a tenth of it count as one, and the line halves
      // every ring that is left. Each region is half of a ring between two
      // drawn circles, the two halves alike, and together they are the disc
      // of the outermost circle that stays.
      {"40 concentric circles 0.05 apart and a line across",
       [] {
         for (int k = 1; k <= 40; ++k) AddCircle(0, 0, 0.05 * k);
         AddLine(-500, 0, 500, 0);
       },
       0, {},
       [forty](const std::vector<Region>& regions) {
         ASSERT_GE(regions.size(), 20u);
         ASSERT_EQ(regions.size() % 2, 0u);
         double total = 0;
         for (std::size_t k = 0; k < regions.size(); ++k) {
           total += regions[k].area;
           bool half = false;
           for (std::size_t a = 0; a <= forty.size() && !half; ++a)
             for (std::size_t b = a; b < forty.size() && !half; ++b) {
               const Region ring = Ring(a == 0 ? 0 : forty[a - 1], forty[b], true);
               half = std::abs(ring.area - regions[k].area) < 1e-6 && std::abs(ring.perimeter - regions[k].perimeter) < 1e-6;
             }
           EXPECT_TRUE(half) << "region " << k << ": " << regions[k].area << ", " << regions[k].perimeter;
           if (k % 2) {
             EXPECT_NEAR(regions[k].area, regions[k - 1].area, 1e-9);
           }
         }
         bool disc = false;
         for (double r : forty) disc = disc || std::abs(total - kPi * r * r) < 1e-6;
         EXPECT_TRUE(disc) << total;
       },
       30},
      // All circles pass through the origin: a disc and 198 crescents.
      {"199 circles touching at one point",
       [] {
         for (int k = 1; k <= 199; ++k) AddCircle(k, 0, k);
       },
       0, crescents, nullptr, 30},
      // The tolerance follows the large square (55 555): the small ones fall
      // below it and go, joined to nothing.
      {"squares of 1e8, 100 and 1",
       [] {
         AddSquare(0, 0, 1e8);
         AddSquare(-1e6, 0, 100);
         AddSquare(-1e6 + 400, 0, 1);
       },
       0, {{1e16, 4e8, true}}, nullptr, 30},
      {"the same squares under a tolerance of 0.01",
       [] {
         AddSquare(0, 0, 1e8);
         AddSquare(-1e6, 0, 100);
         AddSquare(-1e6 + 400, 0, 1);
       },
       0.01, {{1, 4, true}, {1e4, 400, true}, {1e16, 4e8, true}}, nullptr, 30},
      {"2000 copies of one square",
       [] {
         for (int k = 0; k < 2000; ++k) AddSquare(0, 0, 10);
       },
       0, {{100, 40, true}}, nullptr, 30},
      {"1000 copies of one circle",
       [] {
         for (int k = 0; k < 1000; ++k) AddCircle(0, 0, 5);
       },
       0, {{25 * kPi, 10 * kPi, true}}, nullptr, 30},
      // Copies of one line span no plane.
      {"20000 copies of one line", [] {
         for (int k = 0; k < 20000; ++k) AddLine(0, 0, 10, 0);
       },
       0, {}, nullptr, 30, 700},
      {"a triangle whose base is drawn 20000 times",
       [] {
         for (int k = 0; k < 20000; ++k) AddLine(0, 0, 10, 0);
         AddLine(10, 0, 5, 8);
         AddLine(5, 8, 0, 0);
       },
       0, {{40, 10 + 2 * std::sqrt(89.0), true}}, nullptr, 30},
      {"unit squares at 1e15",
       [] {
         for (int i = 0; i < 3; ++i)
           for (int j = 0; j < 3; ++j) AddSquare(1e15 + 2 * i, 1e15 + 2 * j, 1);
       },
       0, std::vector<Region>(9, {1, 4, true}), nullptr, 30},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.customTolerance > 0) {
      g_pSettings->m_ToleranceMode = kToleranceCustom;
      g_pSettings->m_CustomTolerance = c.customTolerance;
    }
    c.draw();
    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    std::unique_ptr<CDivData> run = RunOnWorkingDrawing(&result);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, c.seconds);
    EXPECT_EQ(result, c.status);
    std::vector<Region> regions = RegionsOf(run->m_Loops);
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.area < b.area; });
    for (std::size_t k = 0; k < regions.size(); ++k) {
      EXPECT_TRUE(Possible(regions[k])) << "region " << k << ": " << regions[k].area << ", " << regions[k].perimeter;
      EXPECT_TRUE(regions[k].refInside) << "region " << k;
    }
    if (c.check) {
      c.check(regions);
    } else {
      std::vector<Region> expected = c.regions;
      std::sort(expected.begin(), expected.end(), [](const Region& a, const Region& b) { return a.area < b.area; });
      ASSERT_EQ(regions.size(), expected.size());
      for (std::size_t k = 0; k < regions.size(); ++k) {
        EXPECT_NEAR(regions[k].area, expected[k].area, 1e-6 * expected[k].area) << "region " << k;
        EXPECT_NEAR(regions[k].perimeter, expected[k].perimeter, 1e-6 * expected[k].perimeter) << "region " << k;
      }
    }
    // The only box a run may show is the one that says nothing was found.
    const std::vector<std::wstring> boxes = BoxTexts();
    if (regions.empty()) {
      EXPECT_EQ(boxes, std::vector<std::wstring>{L"Closed area was not found!"});
    } else {
      EXPECT_TRUE(boxes.empty()) << w32sim::ToUtf8(boxes.front());
    }
    if (HasFailure()) return;
  }
}

// A floor plan of rooms as a person draws them: walls whose corners stop a
// little short or run a little past, a door gap with its swing and leaf, a
// rounded corner, a table with four chairs, a basin, a desk with a bulged
// front, a rug (an ellipse) under the table and a sofa (a spline) against
// the wall; every entity goes through `place` before it joins the drawing.
void DrawFloorPlan(int columns, int rows, const AcGeMatrix3d& place) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto add = [&place](AcDbEntity* entity) {
    entity->transformBy(place);
    testsupport::AddEntity(entity);
  };
  const auto line = [&add](double x0, double y0, double x1, double y1) {
    add(new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0)));
  };
  const auto polyline = [&add](const std::vector<AcGePoint2d>& points, const std::vector<double>& bulges) {
    auto* outline = new AcDbPolyline;
    for (unsigned k = 0; k < points.size(); ++k) outline->addVertexAt(k, points[k], bulges.empty() ? 0.0 : bulges[k]);
    outline->setClosed(true);
    add(outline);
  };
  const double width = 6, height = 5, wall = 0.2;
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j < rows; ++j) {
      const double x0 = i * (width + wall), y0 = j * (height + wall), x1 = x0 + width, y1 = y0 + height;
      const auto off = [&] { return (unit(random) - 0.5) * 0.008; };
      const double d0 = x0 + 1 + 2 * unit(random), d1 = d0 + 0.9;
      line(x0 + off(), y0, d0, y0);
      line(d1, y0, x1 + off(), y0);
      line(x1, y0 + off(), x1, y1 - 1);
      add(new AcDbArc(AcGePoint3d(x1 - 1, y1 - 1, 0), 1, 0, kPi / 2));
      line(x1 - 1, y1, x0 + off(), y1);
      line(x0, y1 + off(), x0, y0 + off());
      add(new AcDbArc(AcGePoint3d(d0, y0, 0), 0.9, 0, kPi / 2));
      line(d0, y0, d0, y0 + 0.9);
      add(new AcDbEllipse(AcGePoint3d(x0 + 3.2, y0 + 2.6, 0), AcGeVector3d::kZAxis, AcGeVector3d(1.4, 0, 0), 0.5));
      AcGePoint3dArray sofa;
      for (const auto& p : {AcGePoint2d(0.5, 0), AcGePoint2d(0.8, -0.7), AcGePoint2d(1.8, -0.9), AcGePoint2d(2.8, -0.6),
                            AcGePoint2d(3.0, 0)})
        sofa.append(AcGePoint3d(x0 + p.x, y1 + p.y, 0));
      AcGeDoubleArray knots, weights;
      for (double k : {0.0, 0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 1.0, 1.0}) knots.append(k);
      add(new AcDbSpline(3, false, false, false, sofa, knots, weights));
      const double tx = x0 + 1.5 + unit(random), ty = y0 + 1.5 + unit(random);
      polyline({{tx, ty}, {tx + 1.2, ty}, {tx + 1.2, ty + 0.8}, {tx, ty + 0.8}}, {});
      for (const auto& c : {AcGePoint2d(tx - 0.25, ty + 0.4), AcGePoint2d(tx + 1.45, ty + 0.4),
                            AcGePoint2d(tx + 0.6, ty - 0.25), AcGePoint2d(tx + 0.6, ty + 1.05)})
        add(new AcDbCircle(AcGePoint3d(c.x, c.y, 0), AcGeVector3d::kZAxis, 0.15));
      add(new AcDbCircle(AcGePoint3d(x1 - 0.6, y1 - 0.6, 0), AcGeVector3d::kZAxis, 0.35 + 0.1 * unit(random)));
      polyline({{x0, y1 - 2}, {x0 + 0.6, y1 - 2}, {x0 + 0.6, y1 - 1}, {x0, y1 - 1}}, {0, 0.4, 0, 0});
    }
  }
  const double right = columns * (width + wall) - wall, top = rows * (height + wall) - wall;
  polyline({{-wall, -wall}, {right + wall, -wall}, {right + wall, top + wall}, {-wall, top + wall}}, {});
}

// The same plan turned, moved far out or enlarged has the same regions: as
// many, with the same areas and perimeters (scaled by the enlargement), up
// to the sampling of its curves (the tolerance times the perimeter). Its
// corners that stop short or run past, its chairs that cross the rug and
// its sofa's ends on the wall are decided by tolerances of the drawing's own
// size, in coordinates from the drawing's own middle.
TEST_F(HostilePlans, PlacementChangesNoRegion) {
  struct Placement {
    const char* name;
    AcGeMatrix3d matrix;
    double scale;
  };
  const AcGeVector3d z = AcGeVector3d::kZAxis;
  const Placement placements[] = {
      {"turned by 90 degrees", AcGeMatrix3d::rotation(kPi / 2, z), 1},
      {"turned by 30 degrees", AcGeMatrix3d::rotation(kPi / 6, z), 1},
      {"moved by 1e7", AcGeMatrix3d::translation(AcGeVector3d(1e7, 1e7, 0)), 1},
      {"turned by 30 degrees and moved by (1e7, -3e6)",
       AcGeMatrix3d::translation(AcGeVector3d(1e7, -3e6, 0)) * AcGeMatrix3d::rotation(kPi / 6, z), 1},
      {"enlarged 1000 times", AcGeMatrix3d::scaling(1000), 1000},
  };
  const auto regionsOf = [this](const AcGeMatrix3d& place) {
    SetUp();
    DrawFloorPlan(9, 8, place);
    std::unique_ptr<CDivData> run = RunOnWorkingDrawing();
    std::vector<Region> regions = RegionsOf(run->m_Loops);
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.area < b.area; });
    EXPECT_TRUE(BoxTexts().empty());
    return regions;
  };
  const std::vector<Region> drawn = regionsOf(AcGeMatrix3d::kIdentity);
  // Each of the 72 rooms, its table, chairs, basin, desk, and the pieces of
  // its rug and sofa.
  ASSERT_GT(drawn.size(), 72u * 8);
  const double tolerance = m_MainFuzz;
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.name);
    std::vector<Region> placed = regionsOf(p.matrix);
    // The smallest area a region may have is a fixed number of square units
    // (1e-5): enlarged, slivers below it in the drawn plan come above it.
    placed.erase(std::remove_if(placed.begin(), placed.end(),
                                [&p](const Region& r) { return r.area / (p.scale * p.scale) < 1e-5; }),
                 placed.end());
    ASSERT_EQ(placed.size(), drawn.size());
    // Each region of the drawn plan has its own counterpart.
    std::vector<char> taken(placed.size(), 0);
    for (std::size_t k = 0; k < drawn.size(); ++k) {
      const double within = tolerance * drawn[k].perimeter;
      std::size_t match = placed.size();
      for (std::size_t m = 0; m < placed.size() && match == placed.size(); ++m)
        if (!taken[m] && std::abs(placed[m].area / (p.scale * p.scale) - drawn[k].area) <= within &&
            std::abs(placed[m].perimeter / p.scale - drawn[k].perimeter) <= within)
          match = m;
      ASSERT_LT(match, placed.size()) << "region " << k << ": " << drawn[k].area << ", " << drawn[k].perimeter;
      taken[match] = 1;
      EXPECT_TRUE(Possible(placed[match])) << "region " << k;
    }
  }
}

}  // namespace
