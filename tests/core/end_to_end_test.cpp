// The command in the host on a drawing another program wrote (a locked
// layer, a block, a spline by its fit points, a tilted square): a window
// selection, the processing dialog, the end of the run, and a save that the
// other program's DXF library reads back as the drawing it wrote, with no
// temporary block and no layer but the stage's empty output layer.
#include <gtest/gtest.h>

#include <string>

#include "OtherLibrary.h"
#include "Scratch.h"

namespace {

int OtherReader(const std::string& arguments, std::string& output) {
  return testsupport::RunOtherLibrary("core/data/other_reader.py", arguments, output);
}

TEST(EndToEndTest, ARunOnADrawingOfAnotherProgramLeavesItAsItWasWritten) {
  const std::string folder = testsupport::ScratchDir("cadhost");
  const std::string drawing = folder + "/plan.dxf";
  std::string output;
  ASSERT_EQ(OtherReader("make '" + drawing + "'", output), 0) << output << "(scripts/setup installs python3-ezdxf)";

  // The plain line after the picture waits for the pick prompt and ends it,
  // so the save comes after the run.
  const testsupport::HostRun run = testsupport::RunCadhost(
      "--trace plan.dxf", "MRVT\nW -10,-10 60,60\n\n:shot 206 dialog.png\n\n:save saved.dxf\nQUIT\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("7 found"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Saved saved.dxf."), std::string::npos) << run.out;
  // The dialog was there, read the curves and closed by itself.
  EXPECT_NE(run.err.find("--D OnClose---"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("unexpected error"), std::string::npos) << run.err;
  EXPECT_EQ(testsupport::Slurp(folder + "/dialog.png").substr(1, 3), "PNG");

  // The interactive stage makes the output layer when it starts; nothing
  // else is added.
  output.clear();
  EXPECT_EQ(OtherReader("compare '" + drawing + "' '" + folder + "/saved.dxf' MORVANTIDE", output), 0) << output;
}

}  // namespace
