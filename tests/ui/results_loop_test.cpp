// The interactive stage as the command runs it, in the editor stand-in with
// the manual clock: "Pick internal point:" answered by typed points and
// cursor moves, the hover highlight and the cursor panel's values, the
// focus hand-over at the results dialog's edge, the highlight's width after
// a zoom, the table's placement with the jig, a merge between picks, and
// what the stage leaves behind (system variables, transients, objects).
#include <arx/ads.h>
#include <arx/db.h>
#include <arx/db_standin.h>
#include <arx/ed.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include <boost/any.hpp>
#include <boost/tuple/tuple.hpp>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Capture.h"
#include "ui/CulcDialog.h"
#include "core/DatabaseServices.h"
#include "ui/InfoDialog.h"
#include "core/InputPointMonitor.h"
#include "ResultsFixture.h"
#include "core/ResultsLoop.h"
#include "Scratch.h"
#include "TestPaths.h"
#include "resources/resource.h"

namespace {

using namespace resultstest;

// One thing the user does while the prompt waits: a line typed at the
// prompt, or an action run in the prompt's loop (a cursor move, a look at
// the windows).
struct Step {
  std::wstring line;
  std::function<void()> action;
};
Step Typed(const std::wstring& line) { return {line, nullptr}; }
Step Act(std::function<void()> action) { return {L"", std::move(action)}; }
Step MoveTo(double x, double y, double z = 0.0) {
  return Act([=] { arxsim::MoveCursorTo(AcGePoint3d(x, y, z)); });
}
Step Hold(int vk, bool down) { return Act([=] { w32sim::SetKeyDown(vk, down); }); }
Step Pause(DWORD ms) { return Act([=] { w32sim::RunMessagesFor(ms); }); }

// A (0,0)-(10,5) with the island C (2,1)-(4,3), and B (10,0)-(14,5) beside
// it: A's net area is 46, C's 4, B's 20.
std::vector<Segment> RoomsWithAnIsland() { return Join({Box(0, 0, 10, 5), Box(2, 1, 4, 3), Box(10, 0, 14, 5)}); }
// A square of 10 around a square of 4: the ring's net area is 84, the
// inner square's 16.
std::vector<Segment> NestedSquares() { return Join({Box(0, 0, 10, 10), Box(3, 3, 7, 7)}); }

std::pair<double, double> HoverMeasures() {
  const auto* measures = boost::any_cast<boost::tuple<double, double>>(&g_HoverMeasures);
  if (!measures) return {-1, -1};
  return {measures->get<0>(), measures->get<1>()};
}

class ResultsLoop : public ResultsTest {
 public:
  void SetUp() override {
    ResultsTest::SetUp();
    // The dialog at the right of the main window, the drawing at its left:
    // 50 pixels a unit, x from -9 to 23.
    g_pSettings->m_ResultsDialogX = 1250;
    g_pSettings->m_ResultsDialogY = 100;
    arxsim::SetViewCenter(AcGePoint3d(7, 2.5, 0), 20);
    w32sim::RegisterVerb(L"stage-step", [this](const std::wstring&) {
      if (m_Acting < m_Steps.size() && m_Steps[m_Acting].action) m_Steps[m_Acting].action();
      return std::wstring();
    }, L"one action of the test's user");
    g_HoverMeasures = boost::any();
    // The output layer that the first stage makes is part of the drawing,
    // not an object the stage leaves behind.
    AcDbObjectId layer;
    ChooseOutputLayer(layer);
  }
  void TearDown() override {
    w32sim::UnregisterVerb(L"stage-step");
    for (int vk : {VK_CONTROL, VK_MBUTTON}) w32sim::SetKeyDown(vk, false);
    ResultsTest::TearDown();
  }

  // Runs the stage on the drawn regions with the user's steps; the input
  // ends after the last step, which cancels the prompt. Checks that the
  // stage leaves no transient and no object of its own behind (`placed`
  // tables stay in the drawing).
  void Stage(std::vector<Step> steps, int placed = 0) {
    m_Steps = std::move(steps);
    m_Next = 0;
    w32sim::SetInputSource([this](std::wstring& line) {
      if (m_Next >= m_Steps.size()) return false;
      m_Acting = m_Next;
      line = m_Steps[m_Next].action ? L":stage-step" : m_Steps[m_Next].line;
      ++m_Next;
      return true;
    });
    const long live = arxsim::LiveObjectCount();
    arxsim::ClearTransientLog();
    EXPECT_EQ(RunResultsLoop(run.get()), 100);
    EXPECT_EQ(m_Next, m_Steps.size()) << "the stage ended before the user's last step";
    EXPECT_TRUE(arxsim::ShownTransients().empty());
    EXPECT_TRUE(run->m_HoverEntities.empty());
    EXPECT_TRUE(run->m_OutlineHatches.empty());
    EXPECT_EQ(arxsim::LiveObjectCount(), live + placed);
    EXPECT_EQ(g_pCulcDialog, nullptr);
    EXPECT_FALSE(IsWindow(g_hCulcDialog));
    w32sim::SetInputSource(w32sim::InputSource());
  }

  static CCulcDialog& Dialog() { return *g_pCulcDialog; }
  // The area column of the region list.
  static std::vector<std::wstring> Areas() {
    std::vector<std::wstring> areas;
    CListAreaData& list = Dialog().m_wndGeometryList;
    for (int r = 0; r < list.GetItemCount(); ++r) areas.push_back(list.GetItemText(r, 1));
    return areas;
  }
  static std::set<int> Selected() {
    std::set<int> rows;
    CListAreaData& list = Dialog().m_wndGeometryList;
    for (int r = 0; r < list.GetItemCount(); ++r)
      if (list.IsSelected(r)) rows.insert(r);
    return rows;
  }
  // The hover entities by kind: the hatch's colour, the wide outlines'
  // widths, the thin copies' widths.
  struct Highlight {
    int hatches = 0;
    std::vector<double> wide, thin;
  };
  Highlight HoverHighlight() const {
    Highlight h;
    for (AcDbEntity* entity : run->m_HoverEntities) {
      if (AcDbHatch::cast(entity)) {
        ++h.hatches;
        EXPECT_EQ(entity->colorIndex(), 2);
      } else if (AcDbPolyline* outline = AcDbPolyline::cast(entity)) {
        double width = -1;
        outline->getConstantWidth(width);
        (outline->colorIndex() == 11 ? h.thin : h.wide).push_back(width);
        EXPECT_EQ(outline->colorIndex() == 11, width == 0.0);
      }
    }
    return h;
  }
  // The transients added since the log was cleared.
  static int Added() {
    int added = 0;
    for (const arxsim::TransientEvent& e : arxsim::TransientLog()) added += e.kind == arxsim::TransientEvent::kAdd;
    return added;
  }

  std::vector<Step> m_Steps;
  size_t m_Next = 0, m_Acting = 0;
};

// Picks at the prompt: a region is listed once in a colour of its own, a
// listed one is selected (Ctrl adds or takes it away), a point outside every
// region or on an outline is told; the island is a region of its own; a
// typed point counts, not where the cursor last was (the cursor stays in B
// while the monitor is paused and A is typed).
TEST_F(ResultsLoop, PicksAtThePrompt) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::wstring> areas;
    std::set<int> selected;
    int notDetermined;
  } cases[] = {
      {"inside lists", {Typed(L"5,4")}, {L"46"}, {}, 0},
      {"again selects", {Typed(L"5,4"), Typed(L"6,4.5")}, {L"46"}, {0}, 0},
      {"ctrl adds", {Typed(L"5,4"), Typed(L"12,2"), Typed(L"5,4"), Hold(VK_CONTROL, true), Typed(L"12,2")},
       {L"46", L"20"}, {0, 1}, 0},
      {"ctrl takes away",
       {Typed(L"5,4"), Typed(L"12,2"), Typed(L"5,4"), Hold(VK_CONTROL, true), Typed(L"12,2"), Typed(L"5,4")},
       {L"46", L"20"}, {1}, 0},
      {"outside", {Typed(L"-3,2"), Typed(L"5,8")}, {}, {}, 2},
      {"on an outline", {Typed(L"10,2"), Typed(L"0,2"), Typed(L"3,1")}, {}, {}, 3},
      {"the island", {Typed(L"3,2"), Typed(L"5,4")}, {L"4", L"46"}, {}, 0},
      {"typed in a user system", {Act([] {
         arxsim::SetUserCoordinateSystem(AcGePoint3d(10, 0, 0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis);
       }), Typed(L"1,2")}, {L"20"}, {}, 0},
      {"typed, cursor elsewhere",
       {MoveTo(12, 2), Hold(VK_MBUTTON, true), Pause(100), MoveTo(5, 4), Typed(L"5,4")}, {L"46"}, {}, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Draw(RoomsWithAnIsland());
    testsupport::ConsoleCapture console;
    std::vector<std::wstring> areas;
    std::set<int> selected;
    std::vector<Step> steps = c.steps;
    steps.push_back(Act([&] {
      areas = Areas();
      selected = Selected();
    }));
    Stage(steps);
    EXPECT_EQ(areas, c.areas);
    EXPECT_EQ(selected, c.selected);
    const std::wstring out = console.Text();
    int told = 0;
    for (size_t at = out.find(L"A closed boundary cannot be determined"); at != std::wstring::npos;
         at = out.find(L"A closed boundary cannot be determined", at + 1))
      ++told;
    EXPECT_EQ(told, c.notDetermined);
    EXPECT_NE(out.find(L"Pick internal point:"), std::wstring::npos);
    w32sim::SetKeyDown(VK_CONTROL, false);
    w32sim::SetKeyDown(VK_MBUTTON, false);
    arxsim::SetUserCoordinateSystem(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis);
  }
}

// While the object snap cycles no point is computed: the command line shows
// the snapped point, and the highlight stays as it was.
TEST_F(ResultsLoop, SnapCyclingShowsTheSnappedPoint) {
  Draw(RoomsWithAnIsland());
  testsupport::ConsoleCapture console;
  size_t shown = 0;
  Stage({MoveTo(5, 4), Act([] { arxsim::MoveCursorTo(AcGePoint3d(12.5, 2.25, 0), true); }),
         Act([&] { shown = run->m_HoverEntities.size(); })});
  EXPECT_NE(console.Text().find(L"\nNo point computed, but new cycling osnap: 12.50, 2.25, 0.00"), std::wstring::npos)
      << testing::PrintToString(console.Text());
  EXPECT_EQ(shown, 5u);  // A's highlight
}

// Picks get colours of their own: two regions listed in one run are drawn
// in two colours with every channel from 100 to 255.
TEST_F(ResultsLoop, PickedRegionsGetColoursOfTheirOwn) {
  Draw(RoomsWithAnIsland());
  std::vector<AcCmColor> colours;
  Stage({Typed(L"5,4"), Typed(L"12,2"), Act([&] {
           for (const auto& region : Dialog().m_RegionTransients)
             for (AcDbEntity* entity : region.second.m_ListedEntities)
               if (AcDbHatch::cast(entity)) colours.push_back(entity->color());
         })});
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_FALSE(colours[0] == colours[1]);
  for (const AcCmColor& c : colours)
    for (int channel : {c.red(), c.green(), c.blue()}) {
      EXPECT_GE(channel, 100);
      EXPECT_LE(channel, 255);
    }
}

// SNAPMODE and OSMODE are off and the fill mode on during the stage; after
// it, however it ended, each is as it was before.
TEST_F(ResultsLoop, SystemVariablesComeBackOnEveryWayOut) {
  struct Before {
    short snap, osnap;
    bool fill;
  };
  const Before befores[] = {{0, 4133, false}, {1, 4133, true}, {1, 0, false}, {0, 0, true}};
  struct Ending {
    const char* name;
    std::vector<Step> steps;
  };
  auto prepareTable = Act([] {
    Dialog().m_pPendingTable = new AcDbTable;
    acDocManager->sendStringToExecute(acDocManager->curDocument(), L"\x03", false, true, false);
  });
  const Ending endings[] = {
      {"enter", {Typed(L"5,4"), Typed(L"")}},
      {"escape", {Typed(L"5,4"), Typed(L"\x1b")}},
      {"close box", {Act([] { PostMessageW(g_hCulcDialog, WM_CLOSE, 0, 0); })}},
      {"table placed", {prepareTable, Typed(L"20,8")}},
      {"table escaped", {prepareTable, Typed(L"\x1b")}},
      {"input ends in the jig", {prepareTable}},
  };
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  auto shortVar = [](const wchar_t* name) {
    resbuf value;
    EXPECT_EQ(acedGetVar(name, &value), RTNORM);
    return value.resval.rint;
  };
  for (const Before& before : befores)
    for (const Ending& ending : endings) {
      SCOPED_TRACE(std::string(ending.name) + " snap " + std::to_string(before.snap) + " osmode " +
                   std::to_string(before.osnap) + " fill " + std::to_string(before.fill));
      Draw(RoomsWithAnIsland());
      resbuf value;
      value.restype = RTSHORT;
      value.resval.rint = before.snap;
      ASSERT_EQ(acedSetVar(L"SNAPMODE", &value), RTNORM);
      value.resval.rint = before.osnap;
      ASSERT_EQ(acedSetVar(L"OSMODE", &value), RTNORM);
      db->setFillmode(before.fill);
      Before during{-1, -1, false};
      std::vector<Step> steps = {Act([&] { during = {shortVar(L"SNAPMODE"), shortVar(L"OSMODE"), db->fillmode()}; })};
      steps.insert(steps.end(), ending.steps.begin(), ending.steps.end());
      const bool placed = std::string(ending.name) == "table placed";
      Stage(steps, placed ? 1 : 0);
      EXPECT_EQ(during.snap, 0);
      EXPECT_EQ(during.osnap, 0);
      EXPECT_TRUE(during.fill);
      EXPECT_EQ(shortVar(L"SNAPMODE"), before.snap);
      EXPECT_EQ(shortVar(L"OSMODE"), before.osnap);
      EXPECT_EQ(db->fillmode(), before.fill);
    }
}

// The hover: the smallest region under the cursor is highlighted (a hatch,
// wide outlines and thin copies of them) and its measures go to the panel,
// once per region entered; leaving every region clears both; while the
// middle button is held nothing is looked up. With scale factor 2 the
// panel shows a quarter of the area and half the perimeter.
TEST_F(ResultsLoop, HoverHighlightsAndMeasuresTheRegionUnderTheCursor) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    g_pSettings->m_ScaleFactor = scale;
    Draw(NestedSquares());
    std::vector<std::pair<double, double>> measures;
    std::vector<Highlight> highlights;
    std::vector<int> added;
    auto look = Act([&] {
      measures.push_back(HoverMeasures());
      highlights.push_back(HoverHighlight());
      added.push_back(Added());
    });
    Stage({MoveTo(5, 5), look, MoveTo(5.5, 4.5), look,   // the inner square, then within it
           MoveTo(1, 1), look,                            // the ring
           MoveTo(-3, 2), look,                           // outside
           MoveTo(5, 5), Hold(VK_MBUTTON, true), Pause(100), MoveTo(1, 1), look,  // paused
           Hold(VK_MBUTTON, false), Pause(100), MoveTo(1.5, 1), look});
    const double s2 = scale * scale;
    const std::vector<std::pair<double, double>> expected = {
        {16 / s2, 16 / scale}, {16 / s2, 16 / scale}, {84 / s2, 40 / scale},
        {0, 0},                {16 / s2, 16 / scale}, {84 / s2, 40 / scale}};
    ASSERT_EQ(measures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(measures[i].first, expected[i].first, 1e-9) << i;
      EXPECT_NEAR(measures[i].second, expected[i].second, 1e-9) << i;
    }
    // The inner square: one outline; the ring: its outline and the hole's.
    const size_t outlines[] = {1, 1, 2, 0, 1, 2};
    // 2.4 pixels of the view: 20 units over the screen's height.
    resbuf screen;
    ASSERT_EQ(acedGetVar(L"SCREENSIZE", &screen), RTNORM);
    const double width = 20.0 / screen.resval.rpoint[Y] * 2.4;
    for (size_t i = 0; i < highlights.size(); ++i) {
      EXPECT_EQ(highlights[i].hatches, outlines[i] ? 1 : 0) << i;
      EXPECT_EQ(highlights[i].wide.size(), outlines[i]) << i;
      EXPECT_EQ(highlights[i].thin.size(), outlines[i]) << i;
      for (double w : highlights[i].wide) EXPECT_NEAR(w, width, 1e-12) << i;
    }
    // Moving within a region draws nothing new; the outline hatches of the
    // stage (one per outer outline) were added before the first look.
    EXPECT_EQ(added[1], added[0]);
    EXPECT_GT(added[2], added[1]);
    EXPECT_EQ(added[4] - added[3], 3);  // the inner square again, then paused
  }
}

// On a plane tilted by 30 degrees about the x axis the highlight lies on
// the curves' plane, and the cursor finds the region through the plane.
TEST_F(ResultsLoop, HighlightLiesOnATiltedPlane) {
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  run.reset(new CDivData);
  const double corners[][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  for (int i = 0; i < 4; ++i) {
    const double* a = corners[i];
    const double* b = corners[(i + 1) % 4];
    run->m_Curves.insert(CollectedCurve{
        AcDbObjectId(), new AcDbLine(AcGePoint3d(a[0], a[1] * c, a[1] * s), AcGePoint3d(b[0], b[1] * c, b[1] * s))});
  }
  g_ProcessState = 1;
  ASSERT_EQ(RunProcessing(*run), 100);
  ASSERT_EQ(run->m_Loops.size(), 1u);
  const AcGePlane tilted(AcGePoint3d::kOrigin, AcGeVector3d(0, -s, c));
  std::vector<double> distances;
  int hatches = 0;
  std::pair<double, double> measures;
  // (2, 1.5) seen from above lies over the plane's point (2, 1.5 / cos 30).
  Stage({MoveTo(2, 1.5), Act([&] {
           measures = HoverMeasures();
           for (AcDbEntity* entity : run->m_HoverEntities) {
             if (AcDbPolyline* outline = AcDbPolyline::cast(entity)) {
               for (unsigned i = 0; i < outline->numVerts(); ++i) {
                 AcGePoint3d p;
                 outline->getPointAt(i, p);
                 distances.push_back(tilted.distanceTo(p));
               }
             } else if (AcDbHatch* hatch = AcDbHatch::cast(entity)) {
               ++hatches;
               EXPECT_TRUE(hatch->normal().isParallelTo(tilted.normal()));
             }
           }
         })});
  EXPECT_NEAR(measures.first, 16, 1e-9);
  EXPECT_EQ(hatches, 1);
  ASSERT_EQ(distances.size(), 8u);  // the wide outline and its thin copy
  for (double d : distances) EXPECT_NEAR(d, 0, 1e-9);
}

// The dialog's list commands between picks: a removed region is listed
// again by the next pick in it (with a new number), and after "Add all" a
// pick in a region the command listed selects its row.
TEST_F(ResultsLoop, ListCommandsBetweenPicks) {
  Draw(RoomsWithAnIsland());
  auto command = [](int id) {
    return Act([id] { SendMessageW(g_hCulcDialog, WM_COMMAND, MAKEWPARAM(id, 0), 0); });
  };
  auto names = [] {
    std::vector<std::wstring> rows;
    CListAreaData& list = Dialog().m_wndGeometryList;
    for (int r = 0; r < list.GetItemCount(); ++r) rows.push_back(list.GetItemText(r, 0) + L" " + list.GetItemText(r, 1));
    return rows;
  };
  std::vector<std::wstring> afterRepick, afterAddAll;
  std::set<int> selected;
  Stage({Typed(L"5,4"), Typed(L"12,2"), Typed(L"12,2"), command(ID_REMOVE_FROM_LIST), Typed(L"12,2"),
         Act([&] { afterRepick = names(); }), command(ID_ADD_ALL), Typed(L"3,2"), Act([&] {
           afterAddAll = names();
           selected = Selected();
         })});
  EXPECT_EQ(afterRepick, (std::vector<std::wstring>{L"Area_1 46", L"Area_3 20"}));
  ASSERT_EQ(afterAddAll.size(), 3u);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(afterAddAll[*selected.begin()].substr(afterAddAll[*selected.begin()].find(L' ') + 1), L"4");
}

// The sample plan's left and right rooms and the elliptical basin in the
// left one, measured from their curves (the basin is 0.6 x 0.3; the rooms
// are worked out in the processing driver's tests): the same figures in the
// cursor panel, the list, its total and selected rows and the CSV file.
TEST_F(ResultsLoop, TheSamplePlansFiguresAreTheSameEverywhere) {
  g_pSettings->m_DecimalPlaces = 4;
  g_pSettings->m_SuppressTrailingZeros = 0;
  DrawFile(testpaths::SourceDir() + "/samples/plan.dxf");
  // The loaded drawing is a new one: the output layer is made in it again.
  AcDbObjectId layer;
  ChooseOutputLayer(layer);
  const std::string csv = testsupport::ScratchDir("figures") + "/rooms.csv";
  std::vector<std::wstring> panel, rows;
  std::wstring total, selected;
  auto lookAtPanel = Act([&] { panel.push_back(g_HoverAreaText + L" " + g_HoverPerimeterText); });
  Stage({MoveTo(2, 1.2), Pause(100), lookAtPanel, MoveTo(1, 1), Pause(100), lookAtPanel, MoveTo(8, 3), Pause(100),
         lookAtPanel, Typed(L"1,1"), Typed(L"8,3"), Typed(L"2,1.2"),
         // Picks again select the listed regions, all three with Ctrl.
         Typed(L"1,1"), Hold(VK_CONTROL, true), Typed(L"8,3"), Typed(L"2,1.2"), Hold(VK_CONTROL, false), Act([&] {
           CListAreaData& list = Dialog().m_wndGeometryList;
           for (int r = 0; r < list.GetItemCount(); ++r)
             rows.push_back(list.GetItemText(r, 1) + L" " + list.GetItemText(r, 2));
           CListReportData& report = Dialog().m_wndReportList;
           total = report.GetItemText(0, 1) + L" " + report.GetItemText(0, 2);
           selected = report.GetItemText(1, 1) + L" " + report.GetItemText(1, 2);
           w32sim::QueueAnswer(w32sim::FromUtf8(csv));
           SendMessageW(g_hCulcDialog, WM_COMMAND, MAKEWPARAM(ID_EXPORT_CSV, 0), 0);
         })});
  const std::vector<std::wstring> figures = {L"0.5655 2.9065", L"27.4064 23.5708", L"27.6000 23.1416"};
  EXPECT_EQ(panel, figures);
  EXPECT_EQ(rows, (std::vector<std::wstring>{figures[1], figures[2], figures[0]}));
  EXPECT_EQ(total, L"55.5719 49.6189");
  EXPECT_EQ(selected, total);
  EXPECT_EQ(testsupport::Slurp(csv),
            "Area_1,27.4064,23.5708\r\nArea_2,27.6000,23.1416\r\nArea_3,0.5655,2.9065\r\nTOTAL:,55.5719,49.6189");
}

// Window procedure that counts the stage's messages to the panel and the
// dialog on their way in.
std::map<HWND, WNDPROC> g_Procs;
std::map<std::pair<HWND, UINT>, int> g_Seen;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++g_Seen[{window, message}];
  return CallWindowProcW(g_Procs[window], window, message, wParam, lParam);
}
void Count(HWND window) {
  g_Procs[window] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
}

// The cursor onto the results dialog (within 10 pixels of its edge) and
// back: the panel hides and shows once, the focus goes to the dialog and
// back once, the dialog starts and stops its tracking once, the highlight
// is cleared over the dialog and the same region is highlighted again on
// coming back.
TEST_F(ResultsLoop, FocusMovesOnceEachWayAcrossTheDialogsEdge) {
  Draw(RoomsWithAnIsland());
  g_Procs.clear();
  g_Seen.clear();
  bool focusOver = false;
  HWND focusBack = nullptr, dialog = nullptr, panel = nullptr;
  bool panelOver = true, panelBack = false;
  size_t hoverOver = 99, hoverBack = 0;
  std::pair<double, double> measuresBack;
  auto near = [](int dx) {
    return Act([dx] {
      RECT r;
      GetWindowRect(g_hCulcDialog, &r);
      w32sim::MoveCursor(POINT{r.left - dx, (r.top + r.bottom) / 2});
    });
  };
  Stage({Act([&] {
           Count(dialog = g_hCulcDialog);
           Count(panel = g_hInfoDialog);
         }),
         MoveTo(5, 4), Pause(100), near(8), Pause(300), near(3), Pause(100), Act([&] {
           focusOver = GetFocus() == g_hCulcDialog || IsChild(g_hCulcDialog, GetFocus());
           panelOver = g_InfoPanelVisible;
           hoverOver = run->m_HoverEntities.size();
         }),
         MoveTo(5, 4.5), Pause(300), Act([&] {
           focusBack = GetFocus();
           panelBack = g_InfoPanelVisible;
           hoverBack = run->m_HoverEntities.size();
           measuresBack = HoverMeasures();
         })});
  EXPECT_TRUE(focusOver);
  EXPECT_FALSE(panelOver);
  EXPECT_EQ(hoverOver, 0u);
  EXPECT_EQ(focusBack, document);
  EXPECT_TRUE(panelBack);
  EXPECT_EQ(hoverBack, 5u);  // A's hatch, and two outlines (A's and its island's) twice
  EXPECT_NEAR(measuresBack.first, 46, 1e-9);
  // Counted from the first tick: the start in the drawing shows the panel
  // once; then one crossing each way.
  EXPECT_EQ((g_Seen[{panel, kHidePanel}]), 1);
  EXPECT_EQ((g_Seen[{panel, kShowAtCursor}]), 2);
  EXPECT_EQ((g_Seen[{dialog, kStartTracking}]), 1);
  EXPECT_EQ((g_Seen[{dialog, kStopTracking}]), 2);
}

// A zoom: within 50 ms of the clock the wide outlines of the hovered region
// get the new width (the view's height halved, so half the width) and are
// redrawn; the thin copies stay at 0. A screen of no height changes nothing.
TEST_F(ResultsLoop, TheHighlightWidthFollowsTheZoom) {
  Draw(RoomsWithAnIsland());
  Highlight before, after;
  int updates = 0;
  Stage({MoveTo(5, 4), Act([&] {
           before = HoverHighlight();
           arxsim::ClearTransientLog();
           ASSERT_TRUE(arxsim::ZoomView(2));
         }),
         Pause(50), Act([&] {
           after = HoverHighlight();
           for (const arxsim::TransientEvent& e : arxsim::TransientLog())
             updates += e.kind == arxsim::TransientEvent::kUpdate;
         })});
  ASSERT_EQ(before.wide.size(), 2u);
  ASSERT_EQ(after.wide.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(after.wide[i], before.wide[i] / 2, 1e-12);
    EXPECT_EQ(after.thin[i], 0.0);
  }
  EXPECT_EQ(updates, 4);  // every outline, wide and thin
}

// The table prepared by the dialog is dragged with the cursor: a click
// places its insertion point there, in the current space, and records the
// table's own id; Escape leaves no table and records nothing (the user's
// last entity is not taken for it); two tables in one run each land where
// they were clicked, also when the second drag starts at the first's point.
TEST_F(ResultsLoop, TheTableIsPlacedWhereItIsClicked) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  auto modelSpace = [db] {
    std::vector<AcDbObjectId> ids;
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(acdbOpenObject(space, db->currentSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    for (; !it->done(); it->step()) {
      AcDbObjectId id;
      it->getEntityId(id);
      ids.push_back(id);
    }
    delete it;
    space->close();
    return ids;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<std::wstring>> drags;  // per table: the lines of its drag
    std::vector<AcGePoint3d> placed;
  } cases[] = {
      {"click", {{L":move 18,6", L"18,6"}}, {{18, 6, 0}}},
      {"moved, then clicked elsewhere", {{L":move 17,3", L":move 19,4", L"20,8"}}, {{20, 8, 0}}},
      {"escape", {{L":move 18,6", L"\x1b"}}, {}},
      {"two tables", {{L"18,6"}, {L":move 18,6", L"18,6"}}, {{18, 6, 0}, {18, 6, 0}}},
      {"two tables apart", {{L"18,6"}, {L"20,2"}}, {{18, 6, 0}, {20, 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Draw(RoomsWithAnIsland());
    // The user's own last entity.
    auto* line = new AcDbLine(AcGePoint3d(30, 30, 0), AcGePoint3d(31, 31, 0));
    AcDbObjectId userLine;
    {
      AcDbBlockTableRecord* space = nullptr;
      ASSERT_EQ(acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite), Acad::eOk);
      ASSERT_EQ(space->appendAcDbEntity(userLine, line), Acad::eOk);
      line->close();
      space->close();
    }
    const std::vector<AcDbObjectId> before = modelSpace();
    std::vector<AcDbObjectId> recorded;
    std::vector<Step> steps = {Typed(L"5,4")};
    for (const auto& drag : c.drags) {
      steps.push_back(Act([] {
        Dialog().m_pPendingTable = new AcDbTable;
        Dialog().ShowWindow(SW_HIDE);
        acDocManager->sendStringToExecute(acDocManager->curDocument(), L"\x03", false, true, false);
      }));
      for (const std::wstring& l : drag) {
        if (l.rfind(L":move ", 0) == 0) {
          const std::wstring at = l.substr(6);
          steps.push_back(Act([at] {
            AcGePoint3d p;
            arxsim::ParsePointAnswer(at, p);
            arxsim::MoveCursorTo(p);
          }));
        } else {
          steps.push_back(Typed(l));
        }
      }
      steps.push_back(Act([&] {
        EXPECT_TRUE(IsWindowVisible(g_hCulcDialog));
        EXPECT_EQ(Dialog().m_pPendingTable, nullptr);
        // The pick's hover highlight went when the placement began.
        EXPECT_TRUE(!g_HoverEntities || g_HoverEntities->empty());
      }));
    }
    steps.push_back(Act([&] { recorded.assign(Dialog().m_InsertedTables.begin(), Dialog().m_InsertedTables.end()); }));
    Stage(steps, static_cast<int>(c.placed.size()));
    const std::vector<AcDbObjectId> after = modelSpace();
    ASSERT_EQ(after.size(), before.size() + c.placed.size());
    ASSERT_EQ(recorded.size(), c.placed.size());
    for (size_t i = 0; i < c.placed.size(); ++i) {
      EXPECT_EQ(recorded[i], after[before.size() + i]);
      EXPECT_NE(recorded[i], userLine);
      AcDbTable* table = nullptr;
      ASSERT_EQ(acdbOpenObject(table, recorded[i], AcDb::kForRead), Acad::eOk);
      EXPECT_EQ(table->position(), c.placed[i]);
      EXPECT_EQ(table->ownerId(), db->currentSpaceId());
      table->close();
    }
  }
}

// A merge between picks: A and B picked and selected, merged by the
// dialog; a pick in the old A then selects the merged row, and the hover
// finds the merged region with the summed area.
TEST_F(ResultsLoop, AMergeBetweenPicks) {
  Draw(TwoRectangles());
  std::vector<std::wstring> areas;
  std::set<int> selected;
  std::pair<double, double> hovered;
  Stage({Typed(L"5,2"), Typed(L"12,2"), Act([] {
           SendMessageW(g_hCulcDialog, WM_COMMAND, MAKEWPARAM(ID_SELECT_ALL, 0), 0);
           SendMessageW(g_hCulcDialog, WM_COMMAND, MAKEWPARAM(ID_MERGE_SELECTED, 0), 0);
         }),
         Pause(200), Typed(L"3,3"), MoveTo(13, 1), Act([&] {
           areas = Areas();
           selected = Selected();
           hovered = HoverMeasures();
         })});
  EXPECT_EQ(areas, std::vector<std::wstring>{L"70"});
  EXPECT_EQ(selected, std::set<int>{0});
  EXPECT_NEAR(hovered.first, 70, 1e-9);
  EXPECT_NEAR(hovered.second, 38, 1e-9);
}

}  // namespace
