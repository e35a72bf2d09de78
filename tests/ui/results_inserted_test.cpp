// What the results dialog writes into the drawing, read back from the
// database: boundary polylines, labels in each mode, the table of the rows,
// "Delete all inserted objects" and the groups made when the dialog closes.
#include <boost/geometry.hpp>

#include <cmath>

#include "core/MessageIds.h"
#include "OutputsFixture.h"

using namespace outputstest;
using resultstest::Box;
using resultstest::Join;
using resultstest::Segment;

namespace {

class ResultsInserted : public OutputsTest {
 protected:
  // The loop of the region with that raw area.
  CKvlClosedLoopList::iterator LoopOfArea(double area) {
    for (auto it = run->m_Loops.begin(); it != run->m_Loops.end(); ++it)
      if (std::fabs(it->m_RawArea - area) < 1e-9) return it;
    ADD_FAILURE() << "no region of area " << area;
    return run->m_Loops.end();
  }
  // The lines mapped onto a plane: x along u, y along v from the origin.
  void DrawOnPlane(const std::vector<Segment>& segments, const AcGePoint3d& origin, const AcGeVector3d& u,
                   const AcGeVector3d& v) {
    run.reset(new CDivData);
    for (const Segment& s : segments)
      run->m_Curves.insert(CollectedCurve{AcDbObjectId(), new AcDbLine(origin + u * s.x0 + v * s.y0,
                                                                        origin + u * s.x1 + v * s.y1)});
    g_ProcessState = 1;
    ASSERT_EQ(RunProcessing(*run), 100);
    BuildRegionIndex(run->m_Loops, handles, index);
  }

  struct Polyline {
    AcDbObjectId id;
    std::vector<AcGePoint3d> points;
    bool closed;
    double width;
    AcCmColor color;
    AcDbObjectId layer, owner;
  };
  static std::vector<Polyline> Polylines() {
    std::vector<Polyline> all;
    ForEach<AcDbPolyline>([&](const AcDbObjectId& id, AcDbPolyline& p) {
      Polyline out{id, {}, p.isClosed(), p.constantWidth(), p.color(), p.layerId(), p.blockId()};
      for (unsigned i = 0; i < p.numVerts(); ++i) {
        AcGePoint3d point;
        p.getPointAt(i, point);
        out.points.push_back(point);
      }
      all.push_back(out);
    });
    return all;
  }
  // Every point is one of the corners.
  static void ExpectOnCorners(const std::vector<AcGePoint3d>& points, const std::vector<AcGePoint3d>& corners) {
    for (const AcGePoint3d& p : points) {
      bool found = false;
      for (const AcGePoint3d& c : corners) found = found || p.distanceTo(c) < 1e-9;
      EXPECT_TRUE(found) << p.x << ", " << p.y << ", " << p.z;
    }
  }
  static AcGePoint3d Centre(const AcDbEntity& entity) {
    AcDbExtents extents;
    entity.getGeomExtents(extents);
    return extents.minPoint() + (extents.maxPoint() - extents.minPoint()) * 0.5;
  }
  // The labels as (class, contents or text, anchor: the box's centre for
  // single-line text, the location for multi-line text).
  struct Label {
    std::string kind;
    std::wstring contents;
    AcGePoint3d anchor;
    double height;
    AcDbObjectId layer;
  };
  static std::vector<Label> Labels() {
    std::vector<Label> all;
    ForEach<AcDbText>([&](const AcDbObjectId&, AcDbText& t) {
      all.push_back({"AcDbText", t.textStringConst(), Centre(t), t.height(), t.layerId()});
    });
    ForEach<AcDbMText>([&](const AcDbObjectId&, AcDbMText& t) {
      EXPECT_EQ(t.attachment(), AcDbMText::kMiddleCenter);
      all.push_back({"AcDbMText", t.contentsConst(), t.location(), t.textHeight(), t.layerId()});
    });
    return all;
  }
  size_t RecordedCount() {
    size_t n = dialog->m_InsertedTables.size();
    for (const auto& entry : dialog->m_InsertedObjects)
      n += entry.second.m_Labels.size() + entry.second.m_Boundaries.size();
    return n;
  }
  std::vector<std::wstring> WarningTexts() {
    std::vector<std::wstring> texts;
    for (const auto& box : w32sim::ShownBoxes())
      if (box.kind == L"MessageBox") texts.push_back(box.text);
    return texts;
  }
  // A line of the user's in the model space.
  static AcDbObjectId AddUserLine() {
    AcDbObjectId id;
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(acdbOpenObject(space, Db()->currentSpaceId(), AcDb::kForWrite), Acad::eOk);
    if (!space) return id;
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(14, 5, 0));
    EXPECT_EQ(space->appendAcDbEntity(id, line), Acad::eOk);
    line->close();
    space->close();
    return id;
  }
  // The table as the results loop places it with the jig: appended to the
  // current space and its id recorded.
  void PlacePendingTable(const AcGePoint3d& at) {
    AcDbTable* table = dialog->m_pPendingTable;
    ASSERT_NE(table, nullptr);
    dialog->m_pPendingTable = nullptr;
    table->setPosition(at);
    AcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(acdbOpenObject(space, Db()->currentSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    ASSERT_EQ(space->appendAcDbEntity(id, table), Acad::eOk);
    table->close();
    space->close();
    dialog->m_InsertedTables.push_back(id);
  }
};

// One closed polyline per region and per island, width 0.1 in the favourite
// colour on the output layer in the owner block, on the source curves; a
// second run adds a second set.
TEST_F(ResultsInserted, BoundariesOfRegionsAndIslands) {
  // A 50/30 beside B 20/18; C (20,0)-(30,10) holding the island (23,3)-(25,5).
  Draw(Join({resultstest::TwoRectangles(), Box(20, 0, 30, 10), Box(23, 3, 25, 5)}));
  OpenForOutput();
  Pick(5, 2);
  Pick(12, 2);
  Pick(21, 1);
  const std::vector<AcGePoint3d> corners = {
      {0, 0, 0},  {10, 0, 0}, {10, 5, 0},  {0, 5, 0},  {14, 0, 0}, {14, 5, 0}, {20, 0, 0},
      {30, 0, 0}, {30, 10, 0}, {20, 10, 0}, {23, 3, 0}, {25, 3, 0}, {25, 5, 0}, {23, 5, 0}};
  const std::map<std::string, int> before = CountsByClass();
  for (int runs = 1; runs <= 2; ++runs) {
    SCOPED_TRACE(runs);
    Command(ID_INSERT_BOUNDARIES);
    const std::vector<Polyline> polylines = Polylines();
    ASSERT_EQ(polylines.size(), 4u * runs);
    for (const Polyline& p : polylines) {
      EXPECT_TRUE(p.closed);
      EXPECT_EQ(p.points.size(), 4u);
      EXPECT_DOUBLE_EQ(p.width, 0.1);
      EXPECT_EQ(p.color, GetFavoriteColor());
      EXPECT_EQ(p.layer, layer);
      EXPECT_EQ(p.owner, Db()->currentSpaceId());
      ExpectOnCorners(p.points, corners);
    }
    // Two records for C (outline and island), one for A and for B, per run.
    ASSERT_EQ(dialog->m_InsertedObjects.size(), 3u);
    std::vector<size_t> counts;
    for (const auto& entry : dialog->m_InsertedObjects) counts.push_back(entry.second.m_Boundaries.size());
    EXPECT_EQ(counts, (std::vector<size_t>{1u * runs, 1u * runs, 2u * runs}));
    EXPECT_TRUE(dialog->IsWindowVisible());
  }
  std::map<std::string, int> after = CountsByClass();
  after.erase("AcDbPolyline");
  EXPECT_EQ(after, before);
  EXPECT_TRUE(WarningTexts().empty());
}

// Colour modes: the current colour, and in random mode one colour per
// region for all of its polylines.
TEST_F(ResultsInserted, BoundaryColourModes) {
  AcCmColor current;
  current.setColorIndex(3);
  Db()->setCecolor(current);
  g_pSettings->m_ColorMode = 0;
  Draw(Join({resultstest::TwoRectangles(), Box(20, 0, 30, 10), Box(23, 3, 25, 5)}));
  OpenForOutput();
  Pick(5, 2);
  Pick(21, 1);
  Command(ID_INSERT_BOUNDARIES);
  for (const Polyline& p : Polylines()) EXPECT_EQ(p.color, current);

  dialog->EraseInsertedObjects(true);
  g_pSettings->m_ColorMode = 2;
  Command(ID_INSERT_BOUNDARIES);
  std::map<int, std::set<Adesk::UInt32>> colours;
  for (const auto& entry : dialog->m_InsertedObjects)
    for (const AcDbObjectId& id : entry.second.m_Boundaries) {
      AcDbObjectPointer<AcDbPolyline> p(id, AcDb::kForRead);
      ASSERT_EQ(p.openStatus(), Acad::eOk);
      EXPECT_TRUE(p->color().isByColor());
      colours[entry.first].insert(p->color().getRGB());
    }
  ASSERT_EQ(colours.size(), 2u);
  for (const auto& c : colours) EXPECT_EQ(c.second.size(), 1u);
}

// On a tilted working plane the boundaries lie on the source curves and the
// single-line labels in the plane.
TEST_F(ResultsInserted, OnATiltedPlane) {
  const AcGePoint3d origin(1, 2, 3);
  const AcGeVector3d u(1, 0, 0), v(0, std::cos(0.5), std::sin(0.5));
  DrawOnPlane(resultstest::TwoRectangles(), origin, u, v);
  OpenForOutput();
  dialog->m_WorkPlane = g_WorkingPlane;
  PickLoop(LoopOfArea(50));
  PickLoop(LoopOfArea(20));
  Command(ID_INSERT_BOUNDARIES);
  std::vector<AcGePoint3d> corners;
  for (const auto& xy : std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {14, 0}, {14, 5}})
    corners.push_back(origin + u * xy.first + v * xy.second);
  const std::vector<Polyline> polylines = Polylines();
  ASSERT_EQ(polylines.size(), 2u);
  for (const Polyline& p : polylines) ExpectOnCorners(p.points, corners);

  Command(ID_INSERT_INDEXES);
  const AcGeVector3d normal = u.crossProduct(v);
  int texts = 0;
  ForEach<AcDbText>([&](const AcDbObjectId&, AcDbText& t) {
    ++texts;
    EXPECT_TRUE(t.normal().isParallelTo(normal));
    EXPECT_EQ(t.rotation(), 0.0);
    EXPECT_TRUE(g_WorkingPlane.isOn(t.position(), AcGeTol()));
  });
  EXPECT_EQ(texts, 2);
}

// The six label modes with their exact texts, centred on the regions; a new
// label command replaces the labels and leaves the boundaries.
TEST_F(ResultsInserted, LabelsInEachMode) {
  PickTwoRectangles();
  struct Case {
    int command;
    const char* kind;
    std::wstring a, b;
  };
  const std::vector<Case> cases = {
      {ID_INSERT_INDEXES, "AcDbText", L"Area_1", L"Area_2"},
      {ID_INSERT_AREAS, "AcDbText", L"50", L"20"},
      {ID_INSERT_PERIMETERS, "AcDbText", L"30", L"18"},
      {ID_INSERT_INDEXES_AREAS, "AcDbMText", L"\\pxqc;{\\LArea_1}\\P50", L"\\pxqc;{\\LArea_2}\\P20"},
      {ID_INSERT_INDEXES_PERIMETERS, "AcDbMText", L"\\pxqc;{\\LArea_1}\\P30", L"\\pxqc;{\\LArea_2}\\P18"},
      {ID_INSERT_INDEXES_AREAS_PERIMETERS, "AcDbMText", L"\\pxqc;{\\LArea_1}\\P50\\P30",
       L"\\pxqc;{\\LArea_2}\\P20\\P18"},
  };
  Command(ID_INSERT_BOUNDARIES);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Command(c.command);
    const std::vector<Label> labels = Labels();
    ASSERT_EQ(labels.size(), 2u);
    const Label& a = labels[0].anchor.x < labels[1].anchor.x ? labels[0] : labels[1];
    const Label& b = &a == &labels[0] ? labels[1] : labels[0];
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.contents, c.a);
    EXPECT_EQ(b.contents, c.b);
    EXPECT_LT(a.anchor.distanceTo(AcGePoint3d(5, 2.5, 0)), 1e-9);
    EXPECT_LT(b.anchor.distanceTo(AcGePoint3d(12, 2.5, 0)), 1e-9);
    EXPECT_EQ(a.layer, layer);
    EXPECT_EQ(Polylines().size(), 2u);
    for (const auto& entry : dialog->m_InsertedObjects) {
      EXPECT_EQ(entry.second.m_Labels.size(), 1u);
      EXPECT_EQ(entry.second.m_Boundaries.size(), 1u);
    }
  }
  EXPECT_TRUE(WarningTexts().empty());
}

// The user's texts show as typed: backslashes and braces in multi-line
// text, percent signs in single-line text; unit names after one blank;
// the scale factor as in the list; the longer line gets the rule.
TEST_F(ResultsInserted, LabelTextsShowWhatWasTyped) {
  g_pSettings->m_IndexPrefix = L"R{1}\\";
  g_pSettings->m_AreaUnitName = L"m2 %";
  g_pSettings->m_PerimeterUnitName = L"m";
  g_pSettings->m_ScaleFactor = 2.0;
  PickTwoRectangles();
  Command(ID_INSERT_INDEXES_AREAS_PERIMETERS);
  std::set<std::wstring> shown;
  ForEach<AcDbMText>([&](const AcDbObjectId&, AcDbMText& t) { shown.insert(t.text()); });
  EXPECT_EQ(shown, (std::set<std::wstring>{L"R{1}\\1\n12.5 m2 %\n15 m", L"R{1}\\2\n5 m2 %\n9 m"}));
  Command(ID_INSERT_AREAS);
  shown.clear();
  ForEach<AcDbText>([&](const AcDbObjectId&, AcDbText& t) { shown.insert(t.shownText()); });
  EXPECT_EQ(shown, (std::set<std::wstring>{L"12.5 m2 %", L"5 m2 %"}));

  EXPECT_EQ(FormatLabelText(L"Area_12", L"3.5", L""), L"\\pxqc;{\\LArea_12}\\P3.5");
  EXPECT_EQ(FormatLabelText(L"A1", L"1234.567 m2", L""), L"\\pxqc;A1\\P{\\O1234.567 m2}");
  EXPECT_EQ(FormatLabelText(L"ab", L"12", L"7"), L"\\pxqc;{\\Lab}\\P12\\P7");
}

// Label heights: the current style's fixed height, else the drawing's text
// size; a custom height, which at zero or below falls back to the current.
TEST_F(ResultsInserted, LabelHeights) {
  struct Case {
    int mode;
    double custom, styleHeight, expected;
  };
  const std::vector<Case> cases = {
      {10, 0.0, 0.0, 3.0}, {10, 0.0, 1.5, 1.5}, {11, 2.5, 1.5, 2.5}, {11, 0.0, 1.5, 1.5}, {11, -1.0, 0.0, 3.0},
  };
  Db()->setTextsize(3.0);
  PickTwoRectangles();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.custom << " " << c.styleHeight);
    {
      AcDbObjectPointer<AcDbTextStyleTableRecord> style(Db()->textstyle(), AcDb::kForWrite);
      ASSERT_EQ(style.openStatus(), Acad::eOk);
      style->setTextSize(c.styleHeight);
    }
    g_pSettings->m_TextHeightMode = c.mode;
    g_pSettings->m_TextHeight = c.custom;
    for (int command : {ID_INSERT_INDEXES, ID_INSERT_INDEXES_AREAS}) {
      Command(command);
      const std::vector<Label> labels = Labels();
      ASSERT_EQ(labels.size(), 2u);
      for (const Label& l : labels) EXPECT_DOUBLE_EQ(l.height, c.expected) << l.kind;
    }
  }
}

// A label goes inside its region net of islands, also when the centroid
// lies in the notch of a U or in the island of a frame.
TEST_F(ResultsInserted, LabelPointLiesInsideTheRegion) {
  const std::vector<Segment> u = {{0, 0, 9, 0}, {9, 0, 9, 9}, {9, 9, 6, 9}, {6, 9, 6, 3},
                                  {6, 3, 3, 3}, {3, 3, 3, 9}, {3, 9, 0, 9}, {0, 9, 0, 0}};
  Draw(Join({u, Box(20, 0, 30, 10), Box(24, 4, 26, 6)}));
  OpenForOutput();
  Pick(1, 1);
  Pick(21, 1);
  for (int command : {ID_INSERT_INDEXES, ID_INSERT_INDEXES_AREAS}) {
    Command(command);
    std::vector<Label> labels = Labels();
    ASSERT_EQ(labels.size(), 2u);
    for (const Label& l : labels) {
      const EnginePoint p(l.anchor.x, l.anchor.y);
      const bool inU = p.get<0>() < 10 && (p.get<1>() < 3 || p.get<0>() < 3 || p.get<0>() > 6) &&
                       p.get<0>() > 0 && p.get<1>() > 0 && p.get<1>() < 9;
      const bool inFrame = p.get<0>() > 20 && p.get<0>() < 30 && p.get<1>() > 0 && p.get<1>() < 10 &&
                           !(p.get<0>() >= 24 && p.get<0>() <= 26 && p.get<1>() >= 4 && p.get<1>() <= 6);
      EXPECT_TRUE(inU || inFrame) << l.anchor.x << ", " << l.anchor.y;
    }
  }
}

// The table of the rows: a title row merged over three columns, the rows
// and the totals; column widths from the longest texts; the dialog hides
// and ends the pick prompt so that the loop places it.
TEST_F(ResultsInserted, TableOfTheRows) {
  struct Case {
    int mode;
    double height;
    int regions;
  };
  for (const Case& c : std::vector<Case>{{10, 0.0, 2}, {11, 5.0, 2}, {11, 5.0, 1}, {12, 5.0, 2}}) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.regions);
    Close();
    g_NextAreaIndex = 1;
    g_pSettings->m_TableTextHeightMode = c.mode;
    g_pSettings->m_TableTextHeight = c.height;
    Draw(resultstest::TwoRectangles());
    OpenForOutput();
    Pick(5, 2);
    if (c.regions == 2) Pick(12, 2);
    w32sim::ClearShownBoxes();
    Command(ID_INSERT_TABLE);
    EXPECT_TRUE(WarningTexts().empty());
    AcDbTable* table = dialog->m_pPendingTable;
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_EQ(arxsim::ReadAnswer(L"\nPick internal point:").kind, arxsim::PromptAnswer::kCancel);
    const std::vector<std::vector<std::wstring>> expected =
        c.regions == 2 ? std::vector<std::vector<std::wstring>>{{L"TABLE", L"", L""},
                                                               {L"Area_1", L"50", L"30"},
                                                               {L"Area_2", L"20", L"18"},
                                                               {L"TOTAL:", L"70", L"48"}}
                       : std::vector<std::vector<std::wstring>>{
                             {L"TABLE", L"", L""}, {L"Area_1", L"50", L"30"}, {L"TOTAL:", L"50", L"30"}};
    ASSERT_EQ(table->numRows(), static_cast<int>(expected.size()));
    ASSERT_EQ(table->numColumns(), 3);
    for (int r = 0; r < table->numRows(); ++r)
      for (int col = 0; col < 3; ++col)
        if (r > 0 || col == 0) {
          EXPECT_EQ(std::wstring(table->textString(r, col)), expected[r][col]) << r << "," << col;
        }
    EXPECT_TRUE(table->isMergedCell(0, 2));
    EXPECT_EQ(table->layerId(), layer);
    const bool custom = c.mode == 11;
    const double h = custom ? 5.0 : table->textHeight(c.regions == 2 ? 2 : 1, 0);
    // Area_1, then the longest area and perimeter texts (2 characters).
    EXPECT_NEAR(table->columnWidth(0), 6 * kArxCharWidthFactor * h * 1.7, 1e-9);
    EXPECT_NEAR(table->columnWidth(1), 2 * kArxCharWidthFactor * h * 1.7, 1e-9);
    for (int r = 0; r < table->numRows(); ++r) {
      if (custom) {
        EXPECT_DOUBLE_EQ(table->textHeight(r, 0), 5.0);
        EXPECT_EQ(table->alignment(r, 0), AcDb::kMiddleCenter);
        EXPECT_EQ(std::wstring(table->cellStyle(r, 0)), std::wstring(table->cellStyle(c.regions == 2 ? 2 : 1, 0)));
        EXPECT_NEAR(table->rowHeight(r), 5.0 * 1.7, 1e-9);
      }
    }
  }
}

// "Delete all inserted objects" erases labels, boundaries and the placed
// table and nothing of the user's; an object the user erased is dropped
// with a warning; one that could not be erased stays recorded until a
// later run erases it.
TEST_F(ResultsInserted, DeleteAllInsertedObjects) {
  PickTwoRectangles();
  const AcDbObjectId userLine = AddUserLine();
  const std::map<std::string, int> before = CountsByClass();
  Command(ID_INSERT_BOUNDARIES);
  Command(ID_INSERT_INDEXES_AREAS);
  Command(ID_INSERT_TABLE);
  PlacePendingTable(AcGePoint3d(20, 10, 0));
  dialog->ShowWindow(SW_SHOWNORMAL);
  EXPECT_EQ(CountsByClass()["AcDbPolyline"], 2);
  EXPECT_EQ(CountsByClass()["AcDbTable"], 1);
  Track();
  EXPECT_FALSE(dialog->UIGetState(ID_DELETE_INSERTED) & UPDUI_DISABLED);

  Command(ID_DELETE_INSERTED);
  EXPECT_EQ(CountsByClass(), before);
  EXPECT_EQ(RecordedCount(), 0u);
  EXPECT_TRUE(dialog->m_InsertedObjects.empty());
  EXPECT_TRUE(WarningTexts().empty());
  EXPECT_TRUE(dialog->IsWindowVisible());
  Wait(60);
  EXPECT_TRUE(dialog->UIGetState(ID_DELETE_INSERTED) & UPDUI_DISABLED);

  // A label erased by the user, and a boundary held open elsewhere.
  Command(ID_INSERT_BOUNDARIES);
  Command(ID_INSERT_INDEXES);
  const AcDbObjectId label = dialog->m_InsertedObjects.begin()->second.m_Labels.front();
  const AcDbObjectId held = dialog->m_InsertedObjects.rbegin()->second.m_Boundaries.front();
  {
    AcDbObjectPointer<AcDbText> text(label, AcDb::kForWrite);
    ASSERT_EQ(text.openStatus(), Acad::eOk);
    text->erase();
  }
  AcDbEntity* holder = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(holder, held, AcDb::kForWrite), Acad::eOk);
  w32sim::ClearShownBoxes();
  Command(ID_DELETE_INSERTED);
  holder->close();
  EXPECT_EQ(WarningTexts(), (std::vector<std::wstring>{L"Error 702-26", L"Error 702-26"}));
  EXPECT_EQ(RecordedCount(), 1u);
  EXPECT_EQ(dialog->m_InsertedObjects.rbegin()->second.m_Boundaries.front(), held);
  Command(ID_DELETE_INSERTED);
  EXPECT_EQ(CountsByClass(), before);
  EXPECT_EQ(RecordedCount(), 0u);
  AcDbObjectPointer<AcDbLine> line(userLine, AcDb::kForRead);
  EXPECT_EQ(line.openStatus(), Acad::eOk);
}

// Closing the dialog groups each region's labels and boundaries; a user's
// group under the key the dialog uses survives with its member; a region
// with fewer than two objects left in the drawing gets no group.
TEST_F(ResultsInserted, GroupsWhenTheDialogCloses) {
  PickTwoRectangles();
  const AcDbObjectId userLine = AddUserLine();
  AcDbObjectId userGroup;
  {
    AcDbDictionary* groups = nullptr;
    ASSERT_EQ(Db()->getGroupDictionary(groups, AcDb::kForWrite), Acad::eOk);
    auto* group = new AcDbGroup(L"the user's");
    ASSERT_EQ(groups->setAt(L"TmpGroupName", group, userGroup), Acad::eOk);
    group->append(userLine);
    group->close();
    groups->close();
  }
  Command(ID_INSERT_BOUNDARIES);
  Command(ID_INSERT_INDEXES_AREAS);
  std::vector<std::vector<AcDbObjectId>> expected;
  for (const auto& entry : dialog->m_InsertedObjects)
    expected.push_back({entry.second.m_Labels.front(), entry.second.m_Boundaries.front()});
  // B's label goes: B keeps one object and gets no group.
  {
    AcDbObjectPointer<AcDbMText> text(expected[1][0], AcDb::kForWrite);
    ASSERT_EQ(text.openStatus(), Acad::eOk);
    text->erase();
  }
  Close();

  std::map<std::wstring, std::vector<AcDbObjectId>> found;
  AcDbDictionary* groups = nullptr;
  ASSERT_EQ(Db()->getGroupDictionary(groups, AcDb::kForRead), Acad::eOk);
  std::unique_ptr<AcDbDictionaryIterator> it(groups->newIterator());
  for (; !it->done(); it->next()) {
    AcDbObject* object = nullptr;
    ASSERT_EQ(it->getObject(object, AcDb::kForRead), Acad::eOk);
    AcDbGroup* group = AcDbGroup::cast(object);
    ASSERT_NE(group, nullptr);
    AcDbObjectIdArray ids;
    group->allEntityIds(ids);
    found[it->name()] = std::vector<AcDbObjectId>(ids.begin(), ids.end());
    if (it->name() != std::wstring(L"TmpGroupName")) {
      EXPECT_TRUE(group->isAnonymous());
    }
    group->close();
  }
  groups->close();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[L"TmpGroupName"], std::vector<AcDbObjectId>{userLine});
  found.erase(L"TmpGroupName");
  EXPECT_EQ(found.begin()->second, expected[0]);
}

}  // namespace

namespace {

// An owner block that cannot be opened stops a label or boundary command
// with one warning, not one per row; the labels written before stay.
TEST_F(ResultsInserted, OwnerBlockThatCannotBeOpened) {
  PickTwoRectangles();
  Command(ID_INSERT_INDEXES);
  const std::map<std::string, int> before = CountsByClass();
  dialog->m_OwnerBlockId = AcDbObjectId();
  for (int command : {ID_INSERT_AREAS, ID_INSERT_BOUNDARIES}) {
    SCOPED_TRACE(command);
    w32sim::ClearShownBoxes();
    Command(command);
    EXPECT_EQ(WarningTexts(), std::vector<std::wstring>{L"Error 402-36"});
    EXPECT_EQ(CountsByClass(), before);
    EXPECT_TRUE(dialog->IsWindowVisible());
  }
  EXPECT_EQ(RecordedCount(), 2u);
}

}  // namespace
