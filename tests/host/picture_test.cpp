// cadhost's :shot verb: a picture of a named window as a PNG file, and the
// error for a window that is not there.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Scratch.h"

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

}  // namespace
