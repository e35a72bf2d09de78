// Selection sets: every mode, the layers and visibility that decide what
// can be selected, the prompt with its keywords and callback, the
// pick-first set.
#include <set>

#include "ed_fixture.h"

namespace {

// A small drawing: what lies where, and on which kind of layer.
class SelectionTest : public EdTest {
 protected:
  void SetUp() override {
    EdTest::SetUp();
    AcDbObjectId walls = AddLayer(L"Walls");
    AcDbObjectId frozen = AddLayer(L"Frozen", false, true);
    AcDbObjectId off = AddLayer(L"Off", true);
    AcDbObjectId locked = AddLayer(L"Locked", false, false, true);
    line = AddLine(0, 0, 10, 0, walls);
    circle = Add(new AcDbCircle(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, 2.0), walls);
    onFrozen = AddLine(1, 1, 2, 2, frozen);
    onOff = AddLine(1, 2, 2, 3, off);
    auto* hidden = new AcDbLine(AcGePoint3d(3, 3, 0), AcGePoint3d(4, 4, 0));
    hidden->setVisibility(AcDb::kInvisible);
    invisible = Add(hidden, walls);
    arc = Add(new AcDbArc(AcGePoint3d(5, -5, 0), 1.0, 0.0, 3.14159265358979), locked);
    auto* pl = new AcDbPolyline;
    pl->addVertexAt(0, AcGePoint2d(11, 1));
    pl->addVertexAt(1, AcGePoint2d(13, 1));
    polyline = Add(pl, walls);
  }

  std::vector<AcDbObjectId> Get(const wchar_t* mode, const AcGePoint3d* a = nullptr, const AcGePoint3d* b = nullptr,
                                int* status = nullptr) {
    ads_name ss;
    ads_point pa{0, 0, 0}, pb{0, 0, 0};
    if (a) pa[X] = a->x, pa[Y] = a->y, pa[Z] = a->z;
    if (b) pb[X] = b->x, pb[Y] = b->y, pb[Z] = b->z;
    int s = acedSSGet(mode, a ? pa : nullptr, b ? pb : nullptr, nullptr, ss);
    if (status) *status = s;
    std::vector<AcDbObjectId> ids = IdsOf(ss);
    if (s == RTNORM) {
      EXPECT_EQ(acedSSFree(ss), RTNORM);
    }
    return ids;
  }

  std::wstring Hex(AcDbObjectId id) { return w32sim::FormatWide(L"%llX", static_cast<unsigned long long>(id.handle())); }

  AcDbObjectId line, circle, onFrozen, onOff, invisible, arc, polyline;
};

TEST_F(SelectionTest, EveryAnswerSelectsOnlyVisibleEntitiesOnLayersThatAreOnAndThawed) {
  struct Case {
    std::wstring answer;
    std::vector<AcDbObjectId> expected;
  } cases[] = {
      {L"ALL", {line, circle, arc, polyline}},
      {L"all", {line, circle, arc, polyline}},
      {L"W -1,-1 11,8", {line, circle}},  // the polyline reaches past the box
      {L"_W 0,0 40,40", {line, circle, polyline}},  // edges count as inside; hidden ones stay out
      {L"W 40,40 0,0", {line, circle, polyline}},  // corners in either order
      {L"C 9,-1 12,0.5", {line}},               // the line passes through
      {L"C 12,0 12.5,2", {polyline}},
      {L"C 4.9,4.9 5.1,5.1", {}},               // inside the circle, touching nothing
      {L"C 0.5,0.5 4.5,4.5", {circle}},         // frozen, off and invisible lines lie here too
      {L"W 3,-7 7,-3", {arc}},                  // a locked layer can be selected
      {L"H " + Hex(line) + L" " + Hex(onFrozen) + L"," + Hex(arc), {line, arc}},
  };
  for (const Case& c : cases) {
    std::vector<AcDbObjectId> ids;
    std::wstring error;
    EXPECT_TRUE(arxsim::SelectEntities(c.answer, ids, error)) << Narrow(c.answer) << ": " << Narrow(error);
    EXPECT_EQ(ids, c.expected) << Narrow(c.answer);
  }
  for (const wchar_t* bad : {L"W 1,1", L"W 1,1 2,x", L"ALL 3", L"H", L"frob", L"W 1,1 2,2 3,3"}) {
    std::vector<AcDbObjectId> ids;
    std::wstring error;
    EXPECT_FALSE(arxsim::SelectEntities(bad, ids, error)) << Narrow(bad);
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(SelectionTest, ModeStringsOfTheInterface) {
  AcGePoint3d a(-1, -1, 0), b(11, 8, 0), c(9, -1, 0), d(12, 0.5, 0);
  EXPECT_EQ(Get(L"_W", &a, &b), (std::vector<AcDbObjectId>{line, circle}));
  EXPECT_EQ(Get(L"C", &c, &d), (std::vector<AcDbObjectId>{line}));
  EXPECT_EQ(Get(L"_ALL"), (std::vector<AcDbObjectId>{line, circle, arc, polyline}));
  EXPECT_EQ(Get(L"A").size(), 4u);
  int status = 0;
  AcGePoint3d e(100, 100, 0), f(101, 101, 0);
  EXPECT_TRUE(Get(L"W", &e, &f, &status).empty());
  EXPECT_EQ(status, RTERROR);  // nothing selected
  Get(L"W", &a, nullptr, &status);
  EXPECT_EQ(status, RTERROR);  // a box without its second corner
  Get(L"_:E", nullptr, nullptr, &status);
  EXPECT_EQ(status, RTERROR);  // options the editor does not have
  ads_name ss{7, 7};
  resbuf filter{nullptr, 0, {}};
  EXPECT_EQ(acedSSGet(L"ALL", nullptr, nullptr, &filter, ss), RTERROR);
  EXPECT_EQ(ss[0], 0);
  EXPECT_EQ(arxsim::OpenSelectionSetCount(), 0);
}

// Each answer adds what it found that the set lacks, after what it holds.
TEST_F(SelectionTest, AnswersAddInTheOrderFirstFound) {
  Type({L"C 9,-1 12,0.5", L"W 3,-7 7,-3", L"ALL", L"ALL", L""});
  ads_name ss;
  ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM);
  EXPECT_EQ(IdsOf(ss), (std::vector<AcDbObjectId>{line, arc, circle, polyline}));
  acedSSFree(ss);
  std::wstring out = Console();
  EXPECT_NE(out.find(L"\n4 found (2 duplicate), 4 total"), std::wstring::npos) << Narrow(out);
  EXPECT_NE(out.find(L"\n4 found (4 duplicate), 4 total"), std::wstring::npos) << Narrow(out);
}

// A set far larger than its first table keeps every entity once, in the
// order first found, through answers that find many of them again.
TEST_F(SelectionTest, ALargeSetHoldsEachEntityOnce) {
  std::vector<AcDbObjectId> lines;
  for (int i = 0; i < 300; ++i) lines.push_back(AddLine(100 + i, 100, 100 + i, 101));
  Type({L"C 250,99 260,102", L"ALL", L"ALL", L""});
  ads_name ss;
  ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM);
  const std::vector<AcDbObjectId> ids = IdsOf(ss);
  acedSSFree(ss);
  ASSERT_EQ(ids.size(), 304u);  // the lines and the fixture's four selectable entities
  EXPECT_EQ(std::set<AcDbObjectId>(ids.begin(), ids.end()).size(), ids.size());
  EXPECT_EQ(std::vector<AcDbObjectId>(ids.begin(), ids.begin() + 11),
            std::vector<AcDbObjectId>(lines.begin() + 150, lines.begin() + 161));
  std::wstring out = Console();
  EXPECT_NE(out.find(L"\n304 found (11 duplicate), 304 total"), std::wstring::npos) << Narrow(out);
  EXPECT_NE(out.find(L"\n304 found (304 duplicate), 304 total"), std::wstring::npos) << Narrow(out);
}

TEST_F(SelectionTest, SetsAreNamedCountedAndFreedOnce) {
  ads_name ss;
  ASSERT_EQ(acedSSGet(L"ALL", nullptr, nullptr, nullptr, ss), RTNORM);
  EXPECT_EQ(arxsim::OpenSelectionSetCount(), 1);
  Adesk::Int32 n = -1;
  EXPECT_EQ(acedSSLength(ss, &n), RTNORM);
  EXPECT_EQ(n, 4);
  ads_name e;
  EXPECT_EQ(acedSSName(ss, 0, e), RTNORM);
  EXPECT_EQ(e[0], line.asOldId());
  EXPECT_EQ(e[1], 0);
  EXPECT_EQ(acedSSName(ss, 4, e), RTERROR);
  EXPECT_EQ(acedSSName(ss, -1, e), RTERROR);
  // An entity name is no selection set.
  n = 9;
  EXPECT_EQ(acedSSLength(e, &n), RTERROR);
  EXPECT_EQ(acedSSFree(ss), RTNORM);
  EXPECT_EQ(acedSSFree(ss), RTERROR);
  EXPECT_EQ(acedSSLength(ss, &n), RTERROR);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(arxsim::OpenSelectionSetCount(), 0);
}

std::vector<std::wstring> g_keywords;
resbuf* RecordKeyword(const ACHAR* keyword) {
  g_keywords.push_back(keyword);
  return nullptr;
}

TEST_F(SelectionTest, KeywordsCallTheCallbackAndThePromptGoesOn) {
  g_keywords.clear();
  AcEdSSGetKwordCallback saved = nullptr;
  EXPECT_EQ(acedSSGetKwordCallbackPtr(&saved), RTNORM);
  EXPECT_EQ(saved, nullptr);
  EXPECT_EQ(acedSSSetKwordCallbackPtr(RecordKeyword), RTNORM);
  const ACHAR* prompts[2] = {L"Select objects or [SEttings/ABout]:", L""};
  Type({L"se", L"ABOUT", L"s", L"_about", L"W -1,-1 11,8", L"C 9,-1 12,0.5", L"", L"left over"});
  ads_name ss;
  ASSERT_EQ(acedSSGet(L"_:$:K", prompts, L"SEttings ABout _ SEttings ABout", nullptr, ss), RTNORM);
  EXPECT_EQ(IdsOf(ss), (std::vector<AcDbObjectId>{line, circle}));
  acedSSFree(ss);
  EXPECT_EQ(g_keywords, (std::vector<std::wstring>{L"SEttings", L"ABout", L"ABout"}));
  std::wstring out = Console();
  EXPECT_EQ(std::count(out.begin(), out.end(), L'['), 7) << Narrow(out);  // asked again after each answer
  EXPECT_NE(out.find(L"*Invalid selection*"), std::wstring::npos);           // "s" is no keyword
  EXPECT_NE(out.find(L"\n2 found"), std::wstring::npos);
  EXPECT_NE(out.find(L"\n1 found (1 duplicate), 2 total"), std::wstring::npos) << Narrow(out);
  EXPECT_EQ(LinesLeft(), 1u);
  acedSSSetKwordCallbackPtr(saved);
}

TEST_F(SelectionTest, LocalKeywordsGiveTheirGlobalForm) {
  g_keywords.clear();
  acedSSSetKwordCallbackPtr(RecordKeyword);
  const ACHAR* prompts[2] = {L"Выберите объекты или [НАстройки/Опрограмме]:", L""};
  Type({L"на", L"НАСТ", L"о", L"_SE", L""});
  ads_name ss;
  EXPECT_EQ(acedSSGet(L"_:$:K", prompts, L"НАстройки Опрограмме _ SEttings ABout", nullptr, ss), RTERROR);
  EXPECT_EQ(g_keywords, (std::vector<std::wstring>{L"SEttings", L"SEttings", L"ABout", L"SEttings"}));
  EXPECT_EQ(ss[0], 0);
  EXPECT_EQ(ss[1], 0);
}

TEST_F(SelectionTest, EscapeAndEmptyAnswersEndThePrompt) {
  struct Case {
    std::vector<std::wstring> lines;
    int status;
    size_t count;
  } cases[] = {
      {{L""}, RTERROR, 0},                          // nothing selected
      {{L"ALL", L"\x1b"}, RTCAN, 0},                // Escape typed
      {{L"W", L"0,0", L"\x1b"}, RTCAN, 0},          // Escape at a corner
      {{L"W", L"0,0", L"nope", L"40,40", L""}, RTNORM, 3},  // corners asked for
      {{L"ALL"}, RTCAN, 0},                         // the input ends
  };
  for (const Case& c : cases) {
    Type(c.lines);
    ads_name ss;
    EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), c.status) << Narrow(c.lines[0]);
    EXPECT_EQ(IdsOf(ss).size(), c.count);
    if (c.status == RTNORM) acedSSFree(ss);
  }
  EXPECT_NE(Console().find(L"Select objects: "), std::wstring::npos);
  EXPECT_NE(Console().find(L"Specify opposite corner: "), std::wstring::npos);
  EXPECT_NE(Console().find(L"*Cancel*"), std::wstring::npos);
  EXPECT_EQ(arxsim::OpenSelectionSetCount(), 0);
}

TEST_F(SelectionTest, EscapeOnTheDocumentWindowCancels) {
  w32sim::RegisterVerb(L"esc", [](const std::wstring&) { return w32sim::PressKeys(nullptr, L"escape"); }, L"");
  Type({L"ALL", L":esc", L""});
  ads_name ss;
  EXPECT_EQ(acedSSGet(L"", nullptr, nullptr, nullptr, ss), RTCAN);
  EXPECT_EQ(LinesLeft(), 1u);
  w32sim::UnregisterVerb(L"esc");
}

TEST_F(SelectionTest, SingleSelectionEndsAtTheFirstAnswer) {
  Type({L"frob", L"W -1,-1 11,8", L"ALL"});
  ads_name ss;
  ASSERT_EQ(acedSSGet(L"_:S", nullptr, nullptr, nullptr, ss), RTNORM);
  EXPECT_EQ(IdsOf(ss).size(), 2u);
  EXPECT_EQ(LinesLeft(), 1u);
  acedSSFree(ss);
}

TEST_F(SelectionTest, PickFirstSetIsTakenUntilCleared) {
  ads_name ss;
  EXPECT_EQ(acedSSGet(L"_I", nullptr, nullptr, nullptr, ss), RTERROR);
  EXPECT_EQ(ss[0], 0);
  Adesk::Int32 n = 5;
  acedSSLength(ss, &n);
  EXPECT_EQ(n, 0);  // an empty name has length 0

  ads_name all;
  ASSERT_EQ(acedSSGet(L"ALL", nullptr, nullptr, nullptr, all), RTNORM);
  EXPECT_EQ(acedSSSetFirst(all, nullptr), RTNORM);
  acedSSFree(all);
  // The pick-first set keeps its entities, less those erased since.
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(e, circle, AcDb::kForWrite), Acad::eOk);
  e->erase();
  e->close();
  ASSERT_EQ(acedSSGet(L"_I", nullptr, nullptr, nullptr, ss), RTNORM);
  EXPECT_EQ(IdsOf(ss), (std::vector<AcDbObjectId>{line, arc, polyline}));
  acedSSFree(ss);
  ASSERT_EQ(acedSSGet(L"I", nullptr, nullptr, nullptr, ss), RTNORM);  // taking it does not clear it
  acedSSFree(ss);
  EXPECT_EQ(acedSSSetFirst(nullptr, nullptr), RTNORM);
  EXPECT_EQ(acedSSGet(L"_I", nullptr, nullptr, nullptr, ss), RTERROR);
  ads_name bogus{12345, 0};
  EXPECT_EQ(acedSSSetFirst(bogus, nullptr), RTERROR);
}

TEST_F(SelectionTest, BoxesAreDrawnOnTheView) {
  // Looking at the drawing from the front (down the y axis), the circle in
  // the plane z = 0 is a flat line: a window around x 3..7, z -1..1 holds it.
  AcDbViewTableRecord view;
  view.setCenterPoint(AcGePoint2d(0, 0));
  view.setHeight(50);
  view.setViewDirection(AcGeVector3d(0, -1, 0));
  ASSERT_EQ(acedSetCurrentView(&view, nullptr), Acad::eOk);
  // Display x is world x, display y is world z in this view; a window given
  // in user (here world) coordinates is taken to the display first.
  resbuf fromDcs{nullptr, RTSHORT, {}}, toWcs{nullptr, RTSHORT, {}};
  fromDcs.resval.rint = 2;
  toWcs.resval.rint = 0;
  ads_point d1{2.9, -1, 0}, d2{7.1, 1, 0}, w1, w2;
  ASSERT_EQ(acedTrans(d1, &fromDcs, &toWcs, 0, w1), RTNORM);
  ASSERT_EQ(acedTrans(d2, &fromDcs, &toWcs, 0, w2), RTNORM);
  AcGePoint3d a(w1[X], w1[Y], w1[Z]), b(w2[X], w2[Y], w2[Z]);
  std::vector<AcDbObjectId> ids = Get(L"W", &a, &b);
  EXPECT_NE(std::find(ids.begin(), ids.end(), circle), ids.end());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), polyline), ids.end());
}

}  // namespace
