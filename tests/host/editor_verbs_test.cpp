// cadhost end to end: the editor's verbs on the sample plan.
#include <cairo.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Scratch.h"
#include "TestPaths.h"

namespace {

using testsupport::HostRun;

// Runs cadhost on samples/plan.dxf from a script and checks the exit status, the text it prints
// and the picture it saves. Host writes the script into the scratch directory, passes its path
// together with the drawing on the command line, and appends run.err to run.out, so the tests
// search one string for results and for messages.
HostRun Host(const std::string& script) {
  const std::string path = testsupport::ScratchDir() + "/script.scr";
  testsupport::WriteFile(path, script);
  HostRun run = testsupport::RunCadhost("--script " + path + " " + testpaths::SourceDir() + "/samples/plan.dxf");
  run.out += run.err;
  return run;
}

TEST(EditorVerbs, SelectMoveAndSaveAPictureOfThePlan) {
  const std::string png = testsupport::ScratchDir() + "/plan.png";
  HostRun run = Host(":select W -1000,-1000 1000,1000\n:move 2,2\n:sysvar SCREENSIZE\n:view " + png +
                 " 640 400\nQUIT\n");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("21 selected"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("SCREENSIZE = "), std::string::npos);
  EXPECT_NE(run.out.find("Saved the view to " + png + "."), std::string::npos);

  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  // Cairo hands back an error surface, not null, when the file is missing or cannot be decoded, so
  // the status has to pass before size and pixels are read.
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << png;
  ASSERT_EQ(cairo_image_surface_get_width(image), 640);
  ASSERT_EQ(cairo_image_surface_get_height(image), 400);
  const unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  size_t background = 0, drawn = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      // Rows are stride bytes apart, so the row is found in bytes before the cast to 32-bit
      // pixels. The mask drops the top byte, which holds alpha or nothing, and leaves 0xRRGGBB to
      // compare with the background.
      uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
      (p == 0x212830 ? background : drawn)++;
    }
  cairo_surface_destroy(image);
  EXPECT_GT(background, drawn);  // the dark model-space background ...
  EXPECT_GT(drawn, 3000u);       // ... with the plan on it
}

TEST(EditorVerbs, BadArgumentsAreExplained) {
  HostRun run = Host(":move 1\n:move 1,2 sideways\n:view\n:view x.png 0 10\n:sysvar FROB\n:select W 1,1\n"
                 ":view /no/such/dir/x.png\nQUIT\n");
  // A refused verb does not end the script or change the exit status, which is why one run can
  // collect all the messages.
  ASSERT_EQ(run.status, 0);
  for (const char* text : {":move: usage: :move X,Y[,Z] [cycling]", ":view: usage: :view FILE.png [WIDTH HEIGHT]",
                           ":view: WIDTH and HEIGHT are pixels from 1 to 8192", ":sysvar: there is no system variable FROB",
                           ":select: W takes two corners", ":view: cannot write /no/such/dir/x.png"})
    EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}

}  // namespace
