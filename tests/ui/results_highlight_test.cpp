// The region highlight against the recording transient manager: listed
// regions as translucent hatches in their colours, selected ones with a red
// copy and a yellow outline on top, following the list's selection; nothing
// left shown or alive when the dialog goes.
#include <cmath>
#include <set>
#include <tuple>

#include "ResultsFixture.h"

using namespace resultstest;

namespace {

// What is shown, as (class, mode, colour index or -1 for true colour).
struct Shown {
  std::wstring kind;
  int mode;
  int colorIndex;
  bool operator<(const Shown& o) const {
    return std::tie(kind, mode, colorIndex) < std::tie(o.kind, o.mode, o.colorIndex);
  }
  bool operator==(const Shown& o) const { return kind == o.kind && mode == o.mode && colorIndex == o.colorIndex; }
};

class ResultsHighlight : public ResultsTest {
 protected:
  static const AcDbEntity* Entity(const void* drawable) {
    return static_cast<const AcDbEntity*>(static_cast<const AcRxObject*>(drawable));
  }
  std::multiset<Shown> ShownNow() {
    std::multiset<Shown> out;
    for (const arxsim::ShownTransient& t : arxsim::ShownTransients()) {
      const AcDbEntity* e = Entity(t.drawable);
      out.insert(Shown{t.className, t.mode, e->color().isByColor() ? -1 : e->colorIndex()});
    }
    return out;
  }
  // The objects alive apart from the transient manager's copies of what it
  // shows.
  static long Owned() {
    return arxsim::LiveObjectCount() - static_cast<long>(arxsim::ShownTransients().size());
  }
  int Adds() {
    int n = 0;
    for (const arxsim::TransientEvent& e : arxsim::TransientLog()) n += e.kind == arxsim::TransientEvent::kAdd;
    return n;
  }
  int FailedCalls() {
    int n = 0;
    for (const arxsim::TransientEvent& e : arxsim::TransientLog()) n += !e.result;
    return n;
  }
};

const Shown kListed{L"AcDbHatch", kAcGiMain, -1};
const Shown kRedCopy{L"AcDbHatch", kAcGiMain, 1};
const Shown kOutline{L"AcDbPolyline", kAcGiDirectTopmost, 2};

// One listed hatch per region in the region's colour with alpha 0.75, in the
// current viewport; selecting rows shows their red copies and yellow
// outlines, only for the regions that changed; deselecting erases them.
TEST_F(ResultsHighlight, FollowsTheSelection) {
  Draw(TwoRectangles());
  Open();
  Pick(5, 2);
  Pick(12, 2);
  ASSERT_EQ(ShownNow(), (std::multiset<Shown>{kListed, kListed}));
  for (const arxsim::ShownTransient& t : arxsim::ShownTransients()) {
    const AcDbEntity* hatch = Entity(t.drawable);
    EXPECT_EQ(hatch->color().red(), 200);
    EXPECT_EQ(hatch->color().green(), 150);
    EXPECT_EQ(hatch->color().blue(), 100);
    EXPECT_NEAR(hatch->transparency().alphaPercent(), 0.75, 0.5 / 255);
    EXPECT_EQ(t.viewports, std::vector<int>{viewports[0]});
  }

  Track();
  dialog->m_wndGeometryList.SelectItem(0, -1, 0);
  Wait(60);
  EXPECT_EQ(ShownNow(), (std::multiset<Shown>{kListed, kListed, kRedCopy, kOutline}));
  EXPECT_EQ(Summary(1), L"Selected: 50 30");
  arxsim::ClearTransientLog();
  dialog->m_wndGeometryList.SelectItem(1, -1, MK_CONTROL);
  Wait(60);
  EXPECT_EQ(Adds(), 2);  // only B's entities
  EXPECT_EQ(ShownNow(), (std::multiset<Shown>{kListed, kListed, kRedCopy, kOutline, kRedCopy, kOutline}));
  for (const arxsim::ShownTransient& t : arxsim::ShownTransients()) {
    if (Entity(t.drawable)->colorIndex() == 1 || Entity(t.drawable)->colorIndex() == 2) {
      EXPECT_NEAR(Entity(t.drawable)->transparency().alphaPercent(), 1.0, 1e-9);
    }
  }
  // The drawing order: the red copies with the drawing, outlines on top.
  EXPECT_EQ(arxsim::ShownTransients().back().mode, kAcGiDirectTopmost);

  // Tracking again does not add what is shown already.
  PostMessageW(*dialog, kStopTracking, 0, 0);
  arxsim::ClearTransientLog();
  Track(120);
  EXPECT_EQ(Adds(), 0);
  EXPECT_EQ(FailedCalls(), 0);

  dialog->m_wndGeometryList.ResetSelected();
  Wait(60);
  EXPECT_EQ(ShownNow(), (std::multiset<Shown>{kListed, kListed}));
  EXPECT_EQ(Summary(1), L"Selected: 0 0");
  EXPECT_EQ(FailedCalls(), 0);
}

// A removed region's listed hatch goes at once and its highlight at the next
// refresh; listed again it shows its new colour only; a pick of a listed
// region refreshes the highlight without tracking.
TEST_F(ResultsHighlight, RemovedAndListedAgain) {
  Draw(TwoRectangles());
  Open();
  Pick(5, 2);
  Pick(12, 2);
  Pick(5, 2);  // selected, highlighted at once
  EXPECT_EQ(ShownNow(), (std::multiset<Shown>{kListed, kListed, kRedCopy, kOutline}));
  const long owned = Owned();
  Command(ID_REMOVE_FROM_LIST);
  EXPECT_EQ(ShownNow(), (std::multiset<Shown>{kListed, kRedCopy, kOutline}));
  dialog->UpdateSelectionHighlight();
  EXPECT_EQ(ShownNow(), (std::multiset<Shown>{kListed}));

  AcCmColor green;
  green.setRGB(0, 255, 0);
  CKvlClosedLoopList::iterator a = RegionAt(5, 2);
  dialog->CreateRegionTransients(green, a);
  // The earlier entities were deleted, not kept beside the new ones.
  EXPECT_EQ(Owned(), owned);
  EXPECT_EQ(ShownNow(), (std::multiset<Shown>{kListed, kListed}));
  int greens = 0;
  for (const arxsim::ShownTransient& t : arxsim::ShownTransients()) greens += Entity(t.drawable)->color().green() == 255;
  EXPECT_EQ(greens, 1);
  EXPECT_EQ(FailedCalls(), 0);
}

// After the dialog goes no transient is shown and every entity it made is
// deleted; every erase was of a shown entity.
TEST_F(ResultsHighlight, NothingLeftAfterTheDialog) {
  Draw(TwoRectangles());
  const long live = arxsim::LiveObjectCount();
  Open();
  Pick(5, 2);
  Pick(12, 2);
  Pick(12, 2);
  Command(ID_REMOVE_FROM_LIST);
  Pick(12, 2);
  Pick(12, 2, true);
  ASSERT_FALSE(arxsim::ShownTransients().empty());
  Close();
  EXPECT_TRUE(arxsim::ShownTransients().empty());
  EXPECT_EQ(arxsim::LiveObjectCount(), live);
  EXPECT_EQ(FailedCalls(), 0);
}

// The transients lie on the dialog's working plane: a unit square, shown on
// a plane tilted 30 degrees about X, has its corners there at the square's
// XY coordinates.
TEST_F(ResultsHighlight, OnTheWorkingPlane) {
  Draw(Box(1, 1, 2, 2));
  const double c = std::cos(30.0 * 3.14159265358979323846 / 180), s = std::sin(30.0 * 3.14159265358979323846 / 180);
  const AcGePlane tilted(AcGePoint3d(10, 0, 0), AcGeVector3d(1, 0, 0), AcGeVector3d(0, c, s));
  Open();
  dialog->m_WorkPlane = tilted;
  Pick(1.5, 1.5);
  Pick(1.5, 1.5);
  bool outline = false;
  for (const arxsim::ShownTransient& t : arxsim::ShownTransients()) {
    const AcDbPolyline* p = AcDbPolyline::cast(static_cast<const AcRxObject*>(t.drawable));
    if (!p) continue;
    outline = true;
    AcGePoint3d origin;
    AcGeVector3d u, w;
    tilted.getCoordSystem(origin, u, w);
    std::set<std::pair<long, long>> corners;
    for (unsigned i = 0; i < p->numVerts(); ++i) {
      AcGePoint3d v;
      p->getPointAt(i, v);
      EXPECT_TRUE(tilted.isOn(v, AcGeTol())) << v.x << " " << v.y << " " << v.z;
      const AcGeVector3d d = v - origin;
      corners.insert({std::lround(d.dotProduct(u) * 1e6), std::lround(d.dotProduct(w) * 1e6)});
    }
    // The corners of the region in its XY coordinates, now on the tilted
    // plane's axes.
    const EngineBox& box = RegionAt(1.5, 1.5)->m_Box;
    auto at = [](double c) { return std::lround(c * 1e6); };
    const long x0 = at(box.min_corner().get<0>()), y0 = at(box.min_corner().get<1>());
    const long x1 = at(box.max_corner().get<0>()), y1 = at(box.max_corner().get<1>());
    EXPECT_EQ(corners, (std::set<std::pair<long, long>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}));
    EXPECT_EQ(x1 - x0, 1000000);
  }
  EXPECT_TRUE(outline);
}

// "Select all" on 1200 listed regions: the view is set again after 500 and
// 1000 regions, at the end of the show pass and at the end of the (empty)
// hide pass; deselecting them all the same way.
TEST_F(ResultsHighlight, SelectAllRefreshesTheViewABoundedNumberOfTimes) {
  std::vector<Segment> squares;
  for (int row = 0; row < 30; ++row)
    for (int col = 0; col < 40; ++col)
      for (const Segment& s : Box(col * 2, row * 2, col * 2 + 1, row * 2 + 1)) squares.push_back(s);
  Draw(squares);
  ASSERT_EQ(run->m_Loops.size(), 1200u);
  Open();
  Command(ID_ADD_ALL);
  ASSERT_EQ(dialog->m_wndGeometryList.GetItemCount(), 1200);
  Command(ID_SELECT_ALL);
  int before = arxsim::ViewRefreshCount();
  EXPECT_EQ(dialog->UpdateSelectionHighlight(), 1200);
  EXPECT_EQ(arxsim::ViewRefreshCount() - before, 4);
  EXPECT_EQ(arxsim::ShownTransients().size(), 3u * 1200);
  // Unchanged: no host call at all.
  before = arxsim::ViewRefreshCount();
  arxsim::ClearTransientLog();
  EXPECT_EQ(dialog->UpdateSelectionHighlight(), 1200);
  EXPECT_EQ(arxsim::ViewRefreshCount(), before);
  EXPECT_TRUE(arxsim::TransientLog().empty());
  dialog->m_wndGeometryList.ResetSelected();
  before = arxsim::ViewRefreshCount();
  EXPECT_EQ(dialog->UpdateSelectionHighlight(), 0);
  EXPECT_EQ(arxsim::ViewRefreshCount() - before, 4);
  EXPECT_EQ(arxsim::ShownTransients().size(), 1200u);
}

}  // namespace
