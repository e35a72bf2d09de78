// cadhost's :shot verb: a picture of a named window as a PNG file, and the
// error for a window that is not there.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "TestPaths.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CadhostShot, SavesAPictureOfTheMainWindow) {
  const std::string dir = testpaths::BinaryDir() + "/tests/cadhost_shots";
  std::system(("mkdir -p " + dir).c_str());
  const std::string png = dir + "/main.png";
  std::remove(png.c_str());
  std::ofstream(dir + "/in.txt") << ":shot main " << png << "\n:shot nowhere " << dir << "/x.png\nQUIT\n";
  int status = std::system((testpaths::Bin("cadhost") + " <" + dir + "/in.txt >" + dir + "/out.txt 2>&1").c_str());
  EXPECT_EQ(status, 0);
  std::string file = Slurp(png);
  ASSERT_GT(file.size(), 24u) << Slurp(dir + "/out.txt");
  EXPECT_EQ(file.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(file[at]) << 24) | (static_cast<unsigned char>(file[at + 1]) << 16) |
           (static_cast<unsigned char>(file[at + 2]) << 8) | static_cast<unsigned char>(file[at + 3]);
  };
  EXPECT_EQ(be32(16), 1600);  // the main window's size
  EXPECT_EQ(be32(20), 1000);
  EXPECT_NE(Slurp(dir + "/out.txt").find("there is no window \"nowhere\""), std::string::npos) << Slurp(dir + "/out.txt");
}

}  // namespace
