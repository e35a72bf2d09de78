// Whatever way a run ends, the drawing is as it was: the layers that were
// locked are locked again, the others are not, the temporary block is gone,
// and every entity and block of the user is still there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AreaCommand.h"
#include "Capture.h"
#include "core/DatabaseServices.h"
#include "core/RunContext.h"
#include "run_fixture.h"

namespace {

class LayerStateTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    w32sim::RegisterVerb(
        L"escape", [](const std::wstring&) { return w32sim::PressKeys(w32sim::FindUiWindow(L"206"), L"escape"); },
        L"Escape on the processing dialog", [](const std::wstring&) { return w32sim::FindUiWindow(L"206") != nullptr; });
  }
  void TearDown() override {
    w32sim::UnregisterVerb(L"escape");
    RunTest::TearDown();
  }

  // Layers of every state, entities on them, and a block with a nested
  // block inserted on a locked layer.
  void MakeDrawing() {
    walls = AddLayer(L"Walls", {true, false, false});
    doors = AddLayer(L"Doors", {false, false, false});
    notes = AddLayer(L"Notes", {true, true, false});
    hidden = AddLayer(L"Hidden", {false, false, true});
    Add(OnLayer(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)), walls));
    Add(OnLayer(new AcDbLine(AcGePoint3d(10, 0, 0), AcGePoint3d(10, 8, 0)), walls));
    Add(OnLayer(new AcDbCircle(AcGePoint3d(5, 4, 0), AcGeVector3d::kZAxis, 1.5), doors));
    Add(OnLayer(new AcDbLine(AcGePoint3d(0, 8, 0), AcGePoint3d(10, 8, 0)), hidden));
    text = Add(OnLayer(new AcDbText(AcGePoint3d(2, 2, 0), L"Kitchen", AcDbObjectId::kNull, 0.5), doors));
    point = Add(OnLayer(new AcDbPoint(AcGePoint3d(3, 3, 0)), doors));
    Add(OnLayer(new AcDbText(AcGePoint3d(2, 5, 0), L"Note", AcDbObjectId::kNull, 0.5), notes));
    const AcDbObjectId knob = AddBlock(L"Knob", AcGePoint3d(1, 1, 0));
    Add(new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 0.2), knob);
    const AcDbObjectId door = AddBlock(L"Door", AcGePoint3d(0.5, 0, 0));
    Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 2, 0)), door);
    Add(new AcDbArc(AcGePoint3d(0, 0, 0), 2.0, 0.0, 1.5707963267948966), door);
    Add(new AcDbBlockReference(AcGePoint3d(0, 1, 0), knob), door);
    auto* insert = new AcDbBlockReference(AcGePoint3d(20, 0, 0), door);
    insert->setRotation(0.5);
    Add(OnLayer(insert, walls));
  }

  AcDbObjectId walls, doors, notes, hidden, text, point;
};

TEST_F(LayerStateTest, EveryWayARunEndsLeavesTheLayersAndTheDrawingAsTheyWere) {
  struct Case {
    const char* name;
    std::vector<std::wstring> lines;
    bool pickTextsOnly;
    bool dialog;     // the processing dialog was shown
    bool closedByItself;  // it closed when the work was done (not cancelled)
  } cases[] = {
      {"normal run", {L"ALL", L""}, false, true, true},
      {"cancelled run", {L"ALL", L"", L":escape"}, false, true, false},
      {"empty selection", {L""}, false, false, false},
      {"escape at the prompt", {L"\x1b"}, false, false, false},
      {"texts and points only", {}, true, true, true},
  };
  for (const Case& c : cases) {
    arxsim::ResetWorkingDatabase();
    w32sim::ClearTraces();
    MakeDrawing();
    const auto before = Contents();
    const std::vector<AcDbObjectId> layers = {walls, doors, notes, hidden};
    std::vector<LayerState> states;
    for (const AcDbObjectId& layer : layers) states.push_back(StateOf(layer));
    if (c.pickTextsOnly) arxsim::SetPickFirst({text, point});
    {
      testsupport::ConsoleCapture console;
      testsupport::ScriptedInput input(c.lines);
      RunAreaCommand();
      EXPECT_EQ(input.Remaining(), 0u) << c.name;
    }
    for (size_t i = 0; i < layers.size(); ++i) {
      const LayerState now = StateOf(layers[i]);
      EXPECT_EQ(now.locked, states[i].locked) << c.name << ": layer " << i;
      EXPECT_EQ(now.off, states[i].off) << c.name << ": layer " << i;
      EXPECT_EQ(now.frozen, states[i].frozen) << c.name << ": layer " << i;
    }
    EXPECT_EQ(Contents(), before) << c.name;
    EXPECT_TRUE(LookupBlockRecord(L"Kvl_Tmp_Btr_1", Db()).isNull()) << c.name;
    EXPECT_TRUE(arxsim::PickFirst().empty()) << c.name;
    const auto traces = w32sim::Traces();
    bool destroyed = false, closed = false;
    for (const std::wstring& t : traces) {
      destroyed = destroyed || t == L"\n--D OnDestroy---";
      closed = closed || t == L"--D OnClose---";
    }
    EXPECT_EQ(destroyed, c.dialog) << c.name;
    EXPECT_EQ(closed, c.closedByItself) << c.name;
    EXPECT_EQ(g_Session, nullptr) << c.name;
  }
}

// A locked layer that cannot be changed when the run ends is reported, not
// left unlocked in silence.
TEST_F(LayerStateTest, ALayerThatCannotBeLockedAgainIsReported) {
  MakeDrawing();
  std::unique_ptr<CDivData> run(new CDivData);
  EXPECT_FALSE(StateOf(walls).locked);
  {
    // Someone else reads the layer while the run ends.
    AcDbObjectPointer<AcDbLayerTableRecord> reader(walls, AcDb::kForRead);
    w32sim::ClearShownBoxes();
    run.reset();
  }
  bool reported = false;
  for (const auto& box : w32sim::ShownBoxes()) reported = reported || box.text == L"Upgrade open error #1339";
  EXPECT_TRUE(reported);
  EXPECT_TRUE(StateOf(notes).locked);
}

}  // namespace
