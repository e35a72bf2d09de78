// The selection prompt with its keywords, and the output layer rule with the
// block lookup and the move onto the working plane.
#include <gtest/gtest.h>

#include "Capture.h"
#include "core/DatabaseServices.h"
#include "core/RunContext.h"
#include "common/Settings.h"
#include "core/WorkingPlane.h"
#include "run_fixture.h"

namespace {

// Scripted console lines drive SelectObjects here, and a simulated drawing serves the checks of
// the layer choice, the block lookup and the move from plane to world coordinates. The tests work
// on process-wide state: the keyword callback, g_pSettings and g_WorkingPlane. The callback, the
// layer mode and the plane therefore go back to plain values at the end of the tests that change
// them. OtherCallback does nothing; only its address counts, as the callback that must be in place
// again after a selection.
resbuf* OtherCallback(const wchar_t*) { return nullptr; }

using SelectionTest = RunTest;

TEST_F(SelectionTest, KeywordsKeepThePromptGoingAndTheOldCallbackComesBack) {
  Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  acedSSSetKwordCallbackPtr(&OtherCallback);
  // The first script goes on past its keyword to ALL and an empty line, ends with 100 and has
  // shown one box. The second is a lone escape character and ends with 700 and no box.
  struct Case {
    std::vector<std::wstring> lines;
    int result;
    size_t boxes;
  } cases[] = {
      {{L"AB", L"Close", L"ALL", L""}, 100, 1},
      {{L"\x1b"}, 700, 0},
  };
  for (const Case& c : cases) {
    w32sim::ClearTraces();
    w32sim::ClearShownBoxes();
    testsupport::ConsoleCapture console;
    testsupport::ScriptedInput input(c.lines);
    CDivData run;
    EXPECT_FALSE(run.HasImpliedSelection());
    EXPECT_EQ(run.SelectObjects(), c.result) << w32sim::ToUtf8(console.Text());
    // The whole script must be used up, so a keyword that ended the selection early would leave
    // lines and show here.
    EXPECT_EQ(input.Remaining(), 0u);
    EXPECT_NE(console.Text().find(L"Select objects or [SEttings/ABout]:"), std::wstring::npos);
    EXPECT_EQ(w32sim::ShownBoxes().size(), c.boxes);
    // Read while run is still alive, so SelectObjects itself must have put the callback back, not
    // the destructor.
    AcEdSSGetKwordCallback now = nullptr;
    acedSSGetKwordCallbackPtr(&now);
    EXPECT_EQ(now, &OtherCallback);
  }
  acedSSSetKwordCallbackPtr(nullptr);
}

TEST_F(SelectionTest, TheSevenClassNamesAreThereOnEveryRun) {
  // The list is global: if each run appended its names, the second pass would count 14.
  for (int i = 0; i < 2; ++i) {
    CDivData run;
    EXPECT_EQ(g_ExplodeClassNames.size(), 7u);
    EXPECT_EQ(g_ExplodeClassNames.front(), L"AeccDbLotLine");
    EXPECT_EQ(g_ExplodeClassNames.back(), L"AcDbZombieEntity");
  }
}

using LayersTest = RunTest;

TEST_F(LayersTest, TheOutputLayerIsFoundMadeUsableOrCreated) {
  struct Case {
    const char* name;
    int mode;
    std::wstring custom;
    bool currentOff;
    std::wstring expected;  // the output layer's name
    bool created;
  } cases[] = {
      {"custom name of an existing layer in another case", 1, L"AREAS", false, L"Areas", false},
      {"custom name of no layer", 1, L"Rooms", false, L"Rooms", true},
      {"custom name the drawing refuses", 1, L"a<b", false, L"Morvantide", true},
      {"current layer turned off", 0, L"", true, L"Current", false},
      {"a mode of no meaning", 7, L"", false, L"Morvantide", true},
  };
  for (const Case& c : cases) {
    arxsim::ResetWorkingDatabase();
    // Areas starts with all three flags set, so finding it is not enough: the check below wants
    // the layer on, thawed and unlocked.
    AddLayer(L"Areas", {true, true, true});
    const AcDbObjectId current = AddLayer(L"Current", {false, c.currentOff, false});
    Db()->setClayer(current);
    g_pSettings->m_LayerMode = static_cast<int8_t>(c.mode);
    g_pSettings->m_CustomLayerName = c.custom;
    ObjectIdDeque before;
    CollectLayers(before);
    AcDbObjectId layer;
    ChooseOutputLayer(layer);
    ASSERT_FALSE(layer.isNull()) << c.name;
    {
      // The inner block closes the record before the second choice, since a record open for read
      // refuses to be opened for write.
      AcDbObjectPointer<AcDbLayerTableRecord> record(layer, AcDb::kForRead);
      ASSERT_EQ(record.openStatus(), Acad::eOk) << c.name;
      EXPECT_EQ(std::wstring(record->getName()), c.expected) << c.name;
      EXPECT_FALSE(record->isOff() || record->isFrozen() || record->isLocked()) << c.name;
    }
    ObjectIdDeque after;
    CollectLayers(after);
    EXPECT_EQ(after.size(), before.size() + (c.created ? 1 : 0)) << c.name;
    // A second choice finds what the first made.
    AcDbObjectId again;
    ChooseOutputLayer(again);
    EXPECT_EQ(again, layer) << c.name;
  }
  g_pSettings->m_LayerMode = 0;
}

TEST_F(LayersTest, BlockRecordsAreFoundByNameInAnyCaseAndTheXYPlaneMovesNothing) {
  EXPECT_EQ(LookupBlockRecord(L"*model_space", Db()), Db()->currentSpaceId());
  EXPECT_TRUE(LookupBlockRecord(L"No such block", Db()).isNull());
  g_WorkingPlane = AcGePlane::kXYPlane;
  AcDbLine line(AcGePoint3d(1, 2, 0), AcGePoint3d(3, 4, 0));
  PlaneToWcs(&line);
  EXPECT_TRUE(line.startPoint().isEqualTo(AcGePoint3d(1, 2, 0)));
  EXPECT_TRUE(line.endPoint().isEqualTo(AcGePoint3d(3, 4, 0)));
  // On a tilted plane, (x, y) goes to origin + x axis1 + y axis2.
  g_WorkingPlane = AcGePlane(AcGePoint3d(5, 5, 5), AcGeVector3d(0, -1, 1).normal());
  // The axes are asked of the plane, because a normal alone does not settle which way they point
  // within it.
  AcGePoint3d origin;
  AcGeVector3d x, y;
  g_WorkingPlane.getCoordSystem(origin, x, y);
  PlaneToWcs(&line);
  // The XY plane left the start point at (1, 2, 0), hence the factors 1 and 2.
  EXPECT_LT(line.startPoint().distanceTo(origin + x * 1 + y * 2), 1e-12);
  g_WorkingPlane = AcGePlane::kXYPlane;
}

}  // namespace
