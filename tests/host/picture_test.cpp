// cadhost's :shot verb: a picture of a named window as a PNG file, and the
// error for a window that is not there.
#include <gtest/gtest.h>


#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PngFile.h"
#include "Scratch.h"
#include "TestPaths.h"

namespace {

using testsupport::Slurp;

TEST(CadhostShot, SavesAPictureOfTheMainWindow) {
  const std::string dir = testsupport::ScratchDir();
  const std::string png = dir + "/main.png";
  testsupport::HostRun run =
      testsupport::RunCadhost("", ":shot main " + png + "\n:shot nowhere " + dir + "/x.png\nQUIT\n");
  EXPECT_EQ(run.status, 0);
  std::string file = Slurp(png);
  ASSERT_GT(file.size(), 24u) << run.out;
  EXPECT_EQ(file.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(file[at]) << 24) | (static_cast<unsigned char>(file[at + 1]) << 16) |
           (static_cast<unsigned char>(file[at + 2]) << 8) | static_cast<unsigned char>(file[at + 3]);
  };
  EXPECT_EQ(be32(16), 1600);  // the main window's size
  EXPECT_EQ(be32(20), 1000);
  EXPECT_NE(run.out.find("there is no window \"nowhere\""), std::string::npos) << run.out;
}

using testsupport::Png;
Png Load(const std::string& path) { return testsupport::LoadPng(path); }

// The main window shows the drawing in its document window as :view draws
// it: the view picture is found pixel for pixel inside the picture of the
// main window, below its caption.
TEST(CadhostShot, TheMainWindowShowsTheDrawingAsTheViewDoes) {
  const std::string dir = testsupport::ScratchDir();
  const std::string drawing = testpaths::SourceDir() + "/tests/core/data/regions/joined_squares.dxf";
  testsupport::HostRun run = testsupport::RunCadhost(
      drawing, ":view " + dir + "/view.png\n:shot main " + dir + "/main.png\nQUIT\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const Png view = Load(dir + "/view.png"), main = Load(dir + "/main.png");
  ASSERT_GT(view.width, 100);
  ASSERT_GT(main.width, view.width);
  int drawn = 0;
  for (uint32_t v : view.pixels) drawn += v != 0x212830;
  EXPECT_GT(drawn, 100);  // the drawing is in the view
  bool found = false;
  for (int oy = 0; oy <= 80 && !found; ++oy) {
    for (int ox = 0; ox <= 20 && !found; ++ox) {
      if (ox + view.width > main.width || oy + view.height > main.height) continue;
      bool same = true;
      for (int y = 0; y < view.height && same; y += 3)
        for (int x = 0; x < view.width && same; x += 3) same = view.At(x, y) == main.At(ox + x, oy + y);
      found = same;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
