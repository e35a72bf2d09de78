// The input point manager calling its monitors as the cursor moves, and
// drag jigs sampling the cursor until a point is given.
#include "ed_fixture.h"

namespace {

// Holds copies of the values, so a test can check them after the move that produced them has
// returned.
struct Call {
  bool computed;
  int history;
  AcGePoint3d computedPoint, osnapped;
};

class RecordingMonitor : public AcEdInputPointMonitor {
 public:
  // The point is recorded before any removal, so a monitor that removes itself still keeps the
  // call in which it did so. The result argument is left untouched.
  Acad::ErrorStatus monitorInputPoint(const AcEdInputPoint& input, AcEdInputPointMonitorResult&) override {
    calls.push_back(Call{input.pointComputed(), input.history(), input.computedPoint(), input.osnappedPoint()});
    // This runs while the manager is still calling its monitors, so the manager has to cope with
    // its list changing under it.
    if (removeSelf) curDoc()->inputPointManager()->removePointMonitor(this);
    return Acad::eOk;
  }
  std::vector<Call> calls;
  bool removeSelf = false;
};

using MonitorTest = EdTest;

// A pixel within one of (x, y) that is mostly red.
bool RedNear(const arxsim::ViewImage& image, int x, int y) {
  // Nine pixels are tried, because an edge may land a pixel away from the computed position.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      uint32_t c = image.At(x + dx, y + dy);
      // Pixels are read as 0xRRGGBB. 0xFF0000 passes, while white fails on its green part; blue is
      // not tested.
      if (((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 90) return true;
    }
  return false;
}

TEST_F(MonitorTest, EveryAddedMonitorHearsEachCursorMove) {
  AcEdInputPointManager* manager = curDoc()->inputPointManager();
  RecordingMonitor a, b;
  ASSERT_EQ(manager->addPointMonitor(&a), Acad::eOk);
  ASSERT_EQ(manager->addPointMonitor(&b), Acad::eOk);
  // A refused duplicate leaves a single registration, which is why each move adds one call to a
  // and why the second removal below finds nothing.
  EXPECT_EQ(manager->addPointMonitor(&a), Acad::eDuplicateKey);
  EXPECT_EQ(manager->addPointMonitor(nullptr), Acad::eNullObjectPointer);

  arxsim::MoveCursorTo(AcGePoint3d(1, 2, 0));
  arxsim::MoveCursorTo(AcGePoint3d(3, 4, 0), true);
  ASSERT_EQ(a.calls.size(), 2u);
  EXPECT_TRUE(a.calls[0].computed);
  EXPECT_EQ(a.calls[0].computedPoint, AcGePoint3d(1, 2, 0));
  EXPECT_EQ(a.calls[0].history & Acad::eCyclingPt, 0);
  EXPECT_FALSE(a.calls[1].computed);  // cycling: no point computed
  EXPECT_NE(a.calls[1].history & 0x40, 0);
  EXPECT_EQ(a.calls[1].osnapped, AcGePoint3d(3, 4, 0));
  EXPECT_EQ(b.calls.size(), 2u);

  EXPECT_EQ(manager->removePointMonitor(&a), Acad::eOk);
  EXPECT_EQ(manager->removePointMonitor(&a), Acad::eKeyNotFound);
  arxsim::MoveCursorTo(AcGePoint3d(5, 5, 0));
  EXPECT_EQ(a.calls.size(), 2u);
  EXPECT_EQ(b.calls.size(), 3u);
  // The manager was given the address of a local, so b has to be taken out before it goes out of
  // scope.
  manager->removePointMonitor(&b);
}

TEST_F(MonitorTest, MovesComeFromTheScriptAndTypedPointsAreClicks) {
  RecordingMonitor m;
  curDoc()->inputPointManager()->addPointMonitor(&m);
  // The user x axis runs along world y from (10, 0), so user (1, 0) is world (10, 1) and user (3,
  // 0) is world (10, 3).
  arxsim::SetUserCoordinateSystem(AcGePoint3d(10, 0, 0), AcGeVector3d(0, 1, 0), AcGeVector3d(-1, 0, 0));
  w32sim::RegisterVerb(L"move", [](const std::wstring& a) {
    // The text is split at its first comma: "1,0" gives x = 1 and y = 0, with z fixed at 0. The
    // point is passed on in user coordinates.
    AcGePoint3d p(std::stod(a.substr(0, a.find(L','))), std::stod(a.substr(a.find(L',') + 1)), 0.0);
    arxsim::MoveCursorTo(p);
    return std::wstring();
  }, L"");
  // The first prompt uses up both moves and "2,0"; "3,0" is left for the second prompt.
  Type({L":move 1,0", L":move 2,0", L"2,0", L"3,0"});
  ads_point p;
  ASSERT_EQ(acedGetPoint(nullptr, L"Pick:", p), RTNORM);
  EXPECT_EQ(AcGePoint3d(p[X], p[Y], p[Z]), AcGePoint3d(2, 0, 0));  // user coordinates
  ASSERT_EQ(m.calls.size(), 2u);                                       // the click was where the cursor was
  EXPECT_EQ(m.calls[0].computedPoint, AcGePoint3d(10, 1, 0));          // monitors see world points
  ASSERT_EQ(acedGetPoint(nullptr, L"Pick:", p), RTNORM);
  ASSERT_EQ(m.calls.size(), 3u);  // the cursor went to the typed point first
  EXPECT_EQ(m.calls[2].computedPoint, AcGePoint3d(10, 3, 0));
  // The window manager's cursor is over the document window's pixel.
  arxsim::SetUserCoordinateSystem(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis);
  // The left edge is x = -40 and the top edge y = 25, so this point falls on the client area's
  // pixel (0, 0).
  arxsim::MoveCursorTo(AcGePoint3d(-40, 25, 0));  // the view is 80 x 50 around the origin
  POINT cursor, corner{0, 0};
  GetCursorPos(&cursor);
  ClientToScreen(m_Document, &corner);
  EXPECT_EQ(cursor.x, corner.x);
  EXPECT_EQ(cursor.y, corner.y);
  w32sim::UnregisterVerb(L"move");
  curDoc()->inputPointManager()->removePointMonitor(&m);
}

TEST_F(MonitorTest, AMonitorMayRemoveItself) {
  RecordingMonitor first, second;
  // The first monitor leaves during the first move; the second must still hear that move and the
  // next, giving counts of 1 and 2.
  first.removeSelf = true;
  curDoc()->inputPointManager()->addPointMonitor(&first);
  curDoc()->inputPointManager()->addPointMonitor(&second);
  arxsim::MoveCursorTo(AcGePoint3d(1, 1, 0));
  arxsim::MoveCursorTo(AcGePoint3d(2, 2, 0));
  EXPECT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(second.calls.size(), 2u);
  curDoc()->inputPointManager()->removePointMonitor(&second);
}

// Drags a circle's centre, reporting no change when the point stays.
class CircleJig : public AcEdJig {
 public:
  explicit CircleJig(AcDbCircle* circle) : m_Circle(circle) {}
  // Stores the acquired point for update() to use. An unchanged point turns kNormal into
  // kNoChange, while statuses keeps what acquirePoint itself returned.
  DragStatus sampler() override {
    ++samplers;
    setUserInputControls(kAccept3dCoordinates);
    AcGePoint3d p;
    DragStatus status = acquirePoint(p);
    statuses.push_back(status);
    // Without havePrevious, a first sample at the origin would equal the default point and be
    // reported as unchanged.
    if (status == kNormal && havePrevious && p.isEqualTo(previous)) return kNoChange;
    previous = p;
    havePrevious = true;
    return status;
  }
  // Relies on sampler() having stored the point first; this is the only place where the circle
  // moves.
  Adesk::Boolean update() override {
    ++updates;
    m_Circle->setCenter(previous);
    return true;
  }
  AcDbEntity* entity() const override { return m_Circle; }

  int samplers = 0, updates = 0;
  std::vector<DragStatus> statuses;
  AcGePoint3d previous;
  bool havePrevious = false;

 private:
  // The jig does not delete the circle, so tests may pass one on the stack as long as it is never
  // appended.
  AcDbCircle* m_Circle;
};

class JigTest : public EdTest {
 protected:
  void SetUp() override {
    EdTest::SetUp();
    w32sim::RegisterVerb(L"move", [](const std::wstring& a) {
      arxsim::MoveCursorTo(AcGePoint3d(std::stod(a.substr(0, a.find(L','))), std::stod(a.substr(a.find(L',') + 1)), 0.0));
      return std::wstring();
    }, L"");
    // The verb captures the fixture, so TearDown has to unregister it before the fixture is
    // destroyed.
    w32sim::RegisterVerb(L"look", [this](const std::wstring&) {
      pictures.push_back(arxsim::RenderView(200, 125));
      return std::wstring();
    }, L"");
  }
  void TearDown() override {
    w32sim::UnregisterVerb(L"move");
    w32sim::UnregisterVerb(L"look");
    EdTest::TearDown();
  }
  std::vector<arxsim::ViewImage> pictures;
};

TEST_F(JigTest, DraggedWithTheCursorAndAppendedAtTheTypedPoint) {
  // Made with new because append() below hands it over to the drawing.
  auto* circle = new AcDbCircle(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, 2.0);
  circle->setColorIndex(1);
  CircleJig jig(circle);
  jig.setDispPrompt(L"\nSpecify insertion point of the %s:", L"table");
  // The moves give a new point, the same point and another new point. "bad" is refused without a
  // sample, and the click repeats the last point, so there are four samples but two updates.
  // "left" stays unread.
  Type({L":move 10,5", L":look", L":move 10,5", L":move -10,-5", L"bad", L"-10,-5", L"left"});
  ASSERT_EQ(jig.drag(), AcEdJig::kNormal);
  EXPECT_EQ(jig.samplers, 4);  // three moves and the click
  EXPECT_EQ(jig.updates, 2);   // the unchanged samples are not drawn again
  EXPECT_EQ(circle->center(), AcGePoint3d(-10, -5, 0));
  EXPECT_EQ(LinesLeft(), 1u);
  EXPECT_NE(Console().find(L"\nSpecify insertion point of the table: "), std::wstring::npos);
  EXPECT_NE(Console().find(L"Invalid point."), std::wstring::npos);
  // While it was dragged, the view showed it at the cursor (10 pixels a
  // unit at 800 x 500; 2.5 in this picture of 200 x 125).
  ASSERT_EQ(pictures.size(), 1u);
  // The centre (10, 5) is at pixel (100 + 25, 62.5 - 12.5) = (125, 50). The radius of 2 is 5
  // pixels, so the rim crosses at x = 130.
  EXPECT_TRUE(RedNear(pictures[0], 125 + 5, 50));
  EXPECT_FALSE(RedNear(arxsim::RenderView(200, 125), 125 + 5, 50));  // not after the drag

  AcDbObjectId id = jig.append();
  ASSERT_FALSE(id.isNull());
  ads_name last;
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  AcDbObjectId lastId;
  acdbGetObjectId(lastId, last);
  EXPECT_EQ(lastId, id);
  EXPECT_TRUE(jig.append().isNull());  // already in the drawing
}

TEST_F(JigTest, EscapeCancelsAndNothingIsAppended) {
  AcDbCircle circle(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, 1.0);
  CircleJig jig(&circle);
  Type({L":move 3,3", L"\x1b", L"4,4"});
  EXPECT_EQ(jig.drag(), AcEdJig::kCancel);
  EXPECT_EQ(jig.statuses.back(), AcEdJig::kCancel);  // the sampler heard of it
  // Cancelling does not put the circle back: it stays where the last update left it.
  EXPECT_EQ(circle.center(), AcGePoint3d(3, 3, 0));
  EXPECT_EQ(LinesLeft(), 1u);
  ads_name last;
  EXPECT_EQ(acdbEntLast(last), RTERROR);
}

TEST_F(JigTest, EmptyAnswerEndsOnlyWhenAccepted) {
  AcDbCircle circle(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, 1.0);
  CircleJig lenient(&circle);
  // This flag is what sets the two jigs apart: with it the empty line ends the drag, without it
  // the same line is passed over and "1,1" is taken.
  lenient.setUserInputControls(AcEdJig::kNullResponseAccepted);
  Type({L""});
  EXPECT_EQ(lenient.drag(), AcEdJig::kNull);
  EXPECT_EQ(lenient.statuses.back(), AcEdJig::kNull);
  CircleJig strict(&circle);
  Type({L"", L"1,1"});
  EXPECT_EQ(strict.drag(), AcEdJig::kNormal);
  EXPECT_EQ(LinesLeft(), 0u);
  // Outside a drag there is nothing to acquire.
  AcGePoint3d p;
  EXPECT_EQ(lenient.acquirePoint(p), AcEdJig::kCancel);
}

}  // namespace
