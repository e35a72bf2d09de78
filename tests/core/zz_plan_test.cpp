/*
 * Takes a sample plan drawing through collection and the whole processing, then prints the
 * measures of each loop, the number of outlines and the box texts. The values go to the console
 * and are not compared with expected ones.
 */
#include "driver_fixtures.h"
using namespace drivertest;
TEST_F(DriverTest, Plan) {
  CDivData run;
  CollectDrawing(w32sim::FromUtf8(testpaths::SourceDir() + "/samples/plan.dxf"), run);
  printf("curves %zu\n", run.m_Curves.size());
  g_ProcessState = 1;
  RunProcessing(run);
  for (CKvlClosedLoop& loop : run.m_Loops) printf("area %.6f perim %.6f ref (%.3f %.3f) island %d islands %zu box %.2f %.2f %.2f %.2f\n", loop.GetArea(), loop.GetPerimeter(), loop.m_RefPoint.get<0>(), loop.m_RefPoint.get<1>(), loop.m_IsIsland, loop.m_Islands.size(), loop.m_Box.min_corner().get<0>(),loop.m_Box.min_corner().get<1>(),loop.m_Box.max_corner().get<0>(),loop.m_Box.max_corner().get<1>());
  printf("outlines %zu\n", run.m_OutlineLoops.size());
  for (auto& t : BoxTexts()) printf("box %s\n", w32sim::ToUtf8(t).c_str());
}
