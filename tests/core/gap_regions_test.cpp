// Regions across gaps: drawings whose curves stop short of one another run
// through the reader and the driver, and the gaps within the tolerance are
// closed while wider ones stay open.
#include <algorithm>
#include <cmath>

#include "engine/Tolerances.h"
#include "driver_fixtures.h"

using namespace drivertest;

namespace {

struct GapCase {
  const char* drawing;
  double customTolerance;  // 0: automatic
  std::vector<std::pair<double, double>> regions;  // area, perimeter, ascending by area
  double tolerance;        // of each figure
};

class GapRegions : public DriverTest {};

TEST_F(GapRegions, GapsWithinTheToleranceClose) {
  const double g = 0.003;  // how short the walls of the plan stop
  const double hyp = 0.3 * std::sqrt(2.0);
  const GapCase cases[] = {
      {"gap_corner_0_9.dxf", 1.0, {{100, 40}}, 1e-6},
      {"gap_corner_1_1.dxf", 1.0, {}, 0},
      {"gap_both_sides.dxf", 1.0, {{100 - 0.045, 40 - 0.6 + hyp}}, 1e-6},
      {"gap_verticals.dxf", 1.0, {{6, 21.2}, {6, 21.2}}, 1e-6},
      // Two verticals cross the bottom 0.5 apart: the piece between the
      // crossings is too short to stay, and the bridge over its place closes
      // the square (less the strip between the verticals up to the end of
      // the shorter one, whose end is bridged to the longer one as well; so
      // are their bottom ends below the square).
      {"gap_close_crossings.dxf", 1.0, {{1, 5}, {1.5, 7}, {99, 44}}, 1e-6},
      // Six rooms of 4 x 3, each within the gap's size times its perimeter.
      {"gap_plan_short_walls.dxf", 0, std::vector<std::pair<double, double>>(6, {12, 14}), g * 14},
      // The room whose door opens to the outside is no region.
      {"gap_plan_door.dxf", 0, {{12, 14}}, 1e-6},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.drawing);
    SetUp();
    if (c.customTolerance > 0) {
      g_pSettings->m_ToleranceMode = kToleranceCustom;
      g_pSettings->m_CustomTolerance = c.customTolerance;
    }
    int result = 0;
    std::unique_ptr<CDivData> run = Run(RegionCase(c.drawing), &result);
    EXPECT_EQ(result, 100);
    if (c.customTolerance > 0) {
      EXPECT_EQ(m_MainFuzz, c.customTolerance);
    }
    std::vector<Region> regions = RegionsOf(run->m_Loops);
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.area < b.area; });
    ASSERT_EQ(regions.size(), c.regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
      EXPECT_NEAR(regions[i].area, c.regions[i].first, c.tolerance) << "region " << i;
      EXPECT_NEAR(regions[i].perimeter, c.regions[i].second, c.tolerance) << "region " << i;
      EXPECT_TRUE(regions[i].refInside) << "region " << i;
    }
    const std::vector<std::wstring> boxes = BoxTexts();
    if (c.regions.empty()) {
      EXPECT_EQ(boxes, std::vector<std::wstring>{L"Closed area was not found!"});
    } else {
      EXPECT_TRUE(boxes.empty()) << w32sim::ToUtf8(boxes.front());
    }
  }
}

}  // namespace
