// Drawings as other programs write them, one for each way such a drawing
// was misread: each is written by another DXF library together with the
// areas of its regions (tests/core/data/other_drawings.py, closed forms or
// that library's own construction of a curve), opened in cadhost, run
// through MRVT with every region added to the list and exported, saved, and
// read back by the other library, which must find everything the original
// held: entities, vertices, names, line types, paper space, groups, texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "OtherLibrary.h"
#include "Scratch.h"

namespace {

// Areas are exported with three decimals.
constexpr double kExported = 0.0006;

struct DrawingCase {
  const char* name;               // the case of other_drawings.py
  double share = 0.0;             // of each area it may be off, beyond the export's rounding
  const char* typing = "";        // lines typed while the list is open, after the export
  const char* options = "";       // cadhost's options
  const char* savedShows = "";    // what `other_drawings.py show` prints for the saved drawing
};

const DrawingCase kCases[] = {
    {"polyline_2d"},
    {"polyline_3d"},
    {"meshes"},
    {"degenerate_arc"},
    {"degenerate_circle"},
    {"degenerate_line"},
    {"degenerate_ellipse_axis"},
    {"degenerate_ellipse_ratio"},
    {"degenerate_spline_controls"},
    {"degenerate_spline_fits"},
    {"names"},
    {"ellipse_across_zero"},
    {"insert_arrays"},
    {"paper_space"},
    {"scaled_circles"},
    // The saved spline's control points make the other library's curve,
    // and the region under it reads that curve's area to the digits shown.
    {"fit_spline", 0.0, "", "", "spline strays 0.000000"},
    // Labels and boundaries, grouped per region when the list closes.
    {"groups", 0.0, ":menu 208 32790\n:menu 208 32793\n", "",
     "group *A3 [('LWPOLYLINE', 'Morvantide'), ('MTEXT', 'Morvantide')]"},
    // A table of the Russian product.
    {"cyrillic_code_page", 0.0, ":menu 208 32784\n30,30\n", "--lang ru", "text *T1 ТАБЛИЦА"},
    {"cyrillic_escapes"},
    {"cyrillic_utf8"},
    {"insert_scale_zero"},
};

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  for (double v; in >> v;) out.push_back(v);
  return out;
}

// The areas of the exported list (its rows are INDEX,AREA,PERIMETER; the
// total row is left out).
std::vector<double> ExportedAreas(const std::string& csv) {
  std::vector<double> out;
  std::istringstream in(csv);
  for (std::string row; std::getline(in, row);) {
    if (row.rfind("Area_", 0) != 0) continue;
    const size_t comma = row.find(',');
    out.push_back(std::strtod(row.c_str() + comma + 1, nullptr));
  }
  return out;
}

void PrintTo(const DrawingCase& c, std::ostream* out) { *out << c.name; }

class OtherDrawings : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(OtherDrawings, AreReadRunSavedAndReadBackWhole) {
  const DrawingCase& c = GetParam();
  const std::string folder = testsupport::ScratchDir("cadhost");
  const std::string drawing = folder + "/drawing.dxf";
  std::string made;
  ASSERT_EQ(testsupport::RunOtherLibrary("core/data/other_drawings.py", std::string("make ") + c.name + " '" + drawing + "'",
                                         made),
            0)
      << made << "(scripts/setup installs python3-ezdxf)";
  std::vector<double> expected = Numbers(made);

  const testsupport::HostRun run = testsupport::RunCadhost(
      std::string(c.options) + " drawing.dxf", std::string("MRVT\nALL\n\n:menu 208 32777\n:menu 208 1350\nregions.csv\n") +
                                                   c.typing + ":view view.png\n:close 208\n:save saved.dxf\nQUIT\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
  EXPECT_EQ(testsupport::Slurp(folder + "/view.png").substr(1, 3), "PNG");

  std::vector<double> found = ExportedAreas(testsupport::Slurp(folder + "/regions.csv"));
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  ASSERT_EQ(found.size(), expected.size()) << run.out;
  for (size_t i = 0; i < found.size(); ++i)
    EXPECT_NEAR(found[i], expected[i], kExported + c.share * expected[i]) << "region " << i;

  // The run adds only its output layer and what is on it.
  std::string compared;
  EXPECT_EQ(testsupport::RunOtherLibrary("core/data/other_drawings.py",
                                         "compare '" + drawing + "' '" + folder + "/saved.dxf' Morvantide", compared),
            0)
      << compared;
  if (*c.savedShows) {
    std::string shown;
    ASSERT_EQ(testsupport::RunOtherLibrary("core/data/other_drawings.py", "show '" + folder + "/saved.dxf'", shown), 0);
    EXPECT_NE(shown.find(c.savedShows), std::string::npos) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherDrawings, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DrawingCase>& info) { return std::string(info.param.name); });

}  // namespace
