// Moving columns by dragging header items. The list's drop target is called
// directly with data objects (the list's own and made-up ones) and through
// drags the user plays with the mouse: where the arrows show and where the
// column lands, the keys, data the list must refuse, what a mouse leave or
// a failed fetch does to a drop; then the lifetime of the OLE objects, the
// GDI objects over many drags with and without the drag-image service, and
// the arrows' own window.
#include <win32/shlobj.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "ListFixture.h"

using namespace listtest;

namespace {

// Column edges of the test list: Name 0..80, Count 80..140, Note 140..230.
constexpr int kListEdge = 230;
const std::vector<int> kAdded{0, 1, 2};

// A data object of the header format with a block of `bytes` bytes that
// holds `handle`.
IDataObject* HeaderData(CLIPFORMAT format, HWND handle, size_t bytes) {
  auto* data = new CDataObject();
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, bytes);
  ULONG value = HandleToULong(handle);
  std::memcpy(GlobalLock(medium.hGlobal), &value, std::min(bytes, sizeof value));
  GlobalUnlock(medium.hGlobal);
  FORMATETC entry = StandardFormat(format);
  data->SetData(&entry, &medium, TRUE);
  return data;
}

// Renders the list's own handle the first time it is asked, and what
// `later` makes of the medium every time after (false: nothing).
class StagedData : public CDataObject {
 public:
  StagedData(CLIPFORMAT format, HWND list, std::function<bool(STGMEDIUM*)> later)
      : m_List(list), m_Later(std::move(later)) {
    FORMATETC entry = StandardFormat(format);
    STGMEDIUM empty{};
    SetData(&entry, &empty, TRUE);
  }
  BOOL OnRenderData(const FORMATETC&, STGMEDIUM* medium, BOOL) override {
    if (m_Calls++ == 0) return Block(medium, m_List, 4);
    return m_Later(medium);
  }
  static bool Block(STGMEDIUM* medium, HWND handle, size_t bytes) {
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, bytes);
    ULONG value = HandleToULong(handle);
    std::memcpy(GlobalLock(medium->hGlobal), &value, std::min(bytes, sizeof value));
    GlobalUnlock(medium->hGlobal);
    return true;
  }

 private:
  HWND m_List;
  std::function<bool(STGMEDIUM*)> m_Later;
  int m_Calls = 0;
};

// The user's hand during a drag: one step per tick of a thread timer, which
// the drag loop serves while it waits for input.
std::vector<std::function<void()>>& Hand() {
  static std::vector<std::function<void()>> steps;
  return steps;
}
void CALLBACK NextHandStep(HWND, UINT, UINT_PTR id, DWORD) {
  if (Hand().empty()) {
    KillTimer(nullptr, id);
    return;
  }
  std::function<void()> step = Hand().front();
  Hand().erase(Hand().begin());
  step();
}

class HeaderDrag : public ListTest {
 protected:
  void TearDown() override {
    w32sim::UseDragImageService(false);
    w32sim::ClearDragImageCalls();
    ListTest::TearDown();
  }

  IDropTarget* Target() { return list.DragDrop().m_DropTarget; }
  IDataObject* OwnData() { return list.DragDrop().m_DataObject; }
  POINT InHeader(int x) const { return POINT{x, Header() / 2}; }
  POINTL ScreenL(POINT client) const {
    POINT s = Screen(client);
    return POINTL{s.x, s.y};
  }
  DWORD Enter(IDataObject* data, int x, DWORD keys = MK_LBUTTON) {
    DWORD effect = DROPEFFECT_MOVE;
    EXPECT_EQ(Target()->DragEnter(data, keys, ScreenL(InHeader(x)), &effect), S_OK);
    return effect;
  }
  DWORD Over(int x, DWORD keys = MK_LBUTTON) {
    DWORD effect = DROPEFFECT_MOVE;
    EXPECT_EQ(Target()->DragOver(keys, ScreenL(InHeader(x)), &effect), S_OK);
    return effect;
  }
  DWORD Drop(IDataObject* data, int x, DWORD keys = 0) {
    DWORD effect = DROPEFFECT_MOVE;
    EXPECT_EQ(Target()->Drop(data, keys, ScreenL(InHeader(x)), &effect), S_OK);
    return effect;
  }
  bool ArrowsShown() const { return IsWindowVisible(list.DropArrowsWindow()); }
  // The list's client x where the arrows' tips point.
  int ArrowsX() const {
    RECT r;
    GetWindowRect(list.DropArrowsWindow(), &r);
    POINT tip{r.left + 7, r.top};
    ScreenToClient(list.m_hWnd, &tip);
    return tip.x;
  }

  // Presses the left button at a client point of the list, then plays the
  // steps, `keys` held throughout.
  void PlayDrag(POINT press, std::vector<std::function<void()>> steps, UINT keys = 0) {
    w32sim::AdvanceClock(1000);
    if (keys & MK_CONTROL) Hold(VK_CONTROL, true);
    if (keys & MK_SHIFT) Hold(VK_SHIFT, true);
    w32sim::PumpMessages();
    Press(press);
    size_t count = steps.size();
    Hand() = std::move(steps);
    UINT_PTR timer = SetTimer(nullptr, 0, 10, NextHandStep);
    w32sim::RunMessagesFor(static_cast<DWORD>(10 * (count + 5)));
    KillTimer(nullptr, timer);
    if (keys & MK_SHIFT) Hold(VK_SHIFT, false);
    if (keys & MK_CONTROL) Hold(VK_CONTROL, false);
    w32sim::PumpMessages();
  }
  std::function<void()> MoveStep(POINT client) {
    return [this, client] { w32sim::MoveCursor(Screen(client)); };
  }
  std::function<void()> ReleaseStep(POINT client) {
    return [this, client] { w32sim::MouseButton(Screen(client), 0, false); };
  }
  // A whole drag of a header item from x to x: press, a move past the
  // threshold, the move to the target (where `seen` looks at the arrows) and
  // the release there.
  struct Seen {
    bool arrows = false;
    int x = -1;
  };
  void DragHeader(int from, int to, Seen* seen, UINT keys = 0) {
    PlayDrag(InHeader(from),
             {MoveStep(InHeader(from + 8)), MoveStep(InHeader(to)),
              [this, seen] {
                seen->arrows = ArrowsShown();
                seen->x = seen->arrows ? ArrowsX() : -1;
              },
              ReleaseStep(InHeader(to))},
             keys);
  }
  // After every drag: no drag state, no capture, no arrows, nothing sorted.
  void ExpectDragOver() {
    EXPECT_EQ(list.DragColumn(), -1);
    EXPECT_EQ(list.DropPosition(), -1);
    EXPECT_FALSE(ArrowsShown());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(list.SortedColumn(), -1);
  }
};

// Where a column dragged from display position `dragged` would land when
// the cursor is at x of the header.
struct Placement {
  const char* name;
  int dragged;
  int x;
  int arrowsX;  // -1: no arrows
  std::vector<int> order;
};
const Placement kPlacements[] = {
    {"on its own left half", 1, 90, -1, kAdded},
    {"on its own right half", 1, 120, -1, kAdded},
    {"on the left half of its right neighbour", 1, 150, -1, kAdded},
    {"the first on the right half of the last", 0, 200, kListEdge, {1, 2, 0}},
    {"the last on the left half of the first", 2, 10, 0, {2, 0, 1}},
    {"the first on the left half of the last", 0, 150, 140, {1, 0, 2}},
    {"the last on the right half of the first", 2, 60, 80, {0, 2, 1}},
    {"the first past the last column", 0, 250, -1, kAdded},
};

TEST_F(HeaderDrag, TheDropTargetShowsTheArrowsWhereTheColumnWouldMoveAndMovesItThere) {
  Make(5);
  ASSERT_NE(Target(), nullptr);
  for (const Placement& c : kPlacements) {
    SCOPED_TRACE(c.name);
    list.RestoreColumnOrder();
    list.SetDragColumn(c.dragged);
    bool moves = c.arrowsX != -1;
    EXPECT_EQ(Enter(OwnData(), c.x), moves ? DROPEFFECT_MOVE : DROPEFFECT_NONE);
    EXPECT_EQ(Over(c.x), moves ? DROPEFFECT_MOVE : DROPEFFECT_NONE);
    EXPECT_EQ(ArrowsShown(), moves);
    if (moves) {
      EXPECT_EQ(ArrowsX(), c.arrowsX);
      // Centred on the header's middle.
      RECT r;
      GetWindowRect(list.DropArrowsWindow(), &r);
      EXPECT_EQ(r.bottom - r.top, Header() + 20);
      EXPECT_EQ(r.top, Screen(InHeader(0)).y - (Header() + 20) / 2);
    }
    EXPECT_EQ(Drop(OwnData(), c.x), moves ? DROPEFFECT_MOVE : DROPEFFECT_NONE);
    EXPECT_EQ(list.ColumnOrder(), c.order);
  }
  // The rows and their cells stay as they were: only the display moved.
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Row 0", L"Row 1", L"Row 2", L"Row 3", L"Row 4"}));
}

TEST_F(HeaderDrag, ADragOfTheMouseMovesTheColumnAsTheDropTargetSays) {
  Make(5);
  for (const Placement& c : kPlacements) {
    SCOPED_TRACE(c.name);
    list.RestoreColumnOrder();
    RECT column;
    list.GetColumnRect(c.dragged, column);
    Seen seen;
    DragHeader(column.left + 20, c.x, &seen);
    EXPECT_EQ(seen.arrows, c.arrowsX != -1);
    EXPECT_EQ(seen.x, c.arrowsX);
    EXPECT_EQ(list.ColumnOrder(), c.order);
    ExpectDragOver();
  }
}

TEST_F(HeaderDrag, CtrlTurnsTheMoveIntoNoDropAndShiftKeepsIt) {
  Make(5);
  struct Case {
    const char* name;
    DWORD keys;
    DWORD effect;
  } cases[] = {
      {"no key", 0, DROPEFFECT_MOVE},
      {"shift", MK_SHIFT, DROPEFFECT_MOVE},
      {"ctrl", MK_CONTROL, DROPEFFECT_NONE},
      {"ctrl and shift", MK_CONTROL | MK_SHIFT, DROPEFFECT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> moved = c.effect == DROPEFFECT_MOVE ? std::vector<int>{1, 2, 0} : kAdded;
    // Called directly.
    list.RestoreColumnOrder();
    list.SetDragColumn(0);
    EXPECT_EQ(Enter(OwnData(), 200, MK_LBUTTON | c.keys), c.effect);
    EXPECT_EQ(Over(200, MK_LBUTTON | c.keys), c.effect);
    EXPECT_EQ(Drop(OwnData(), 200, c.keys), c.effect);
    EXPECT_EQ(list.ColumnOrder(), moved);
    list.SetDragColumn(-1);
    // And with the keys held through a drag of the mouse.
    list.RestoreColumnOrder();
    Seen seen;
    DragHeader(20, 200, &seen, c.keys);
    EXPECT_EQ(list.ColumnOrder(), moved);
    ExpectDragOver();
  }
}

TEST_F(HeaderDrag, DataThatIsNotThisListsOwnDragIsRefused) {
  Make(5);
  CTestListData other;
  RECT place{0, 0, 200, 100};
  ASSERT_NE(other.Create(nullptr, place, L"", WS_POPUP), nullptr);
  ASSERT_TRUE(other.SetupColumns());
  struct Case {
    const char* name;
    IDataObject* data;
  } cases[] = {
      {"another window's handle", HeaderData(list.HeaderFormat(), m_Parent, 4)},
      {"another list's handle", HeaderData(list.HeaderFormat(), other.m_hWnd, 4)},
      {"a 2-byte block", HeaderData(list.HeaderFormat(), list.m_hWnd, 2)},
      {"another format", HeaderData(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"SomeoneElses")), list.m_hWnd, 4)},
  };
  list.SetDragColumn(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Enter(c.data, 200), DROPEFFECT_NONE);
    EXPECT_EQ(Over(200), DROPEFFECT_NONE);
    EXPECT_FALSE(ArrowsShown());
    EXPECT_EQ(Drop(c.data, 200), DROPEFFECT_NONE);
    EXPECT_EQ(list.ColumnOrder(), kAdded);
    EXPECT_EQ(c.data->Release(), 0u);
  }
  other.DestroyWindow();
}

TEST_F(HeaderDrag, ADropWhoseDataCannotBeFetchedAgainOrHasChangedMovesNothing) {
  Make(5);
  struct Case {
    const char* name;
    std::function<bool(STGMEDIUM*)> later;
  } cases[] = {
      {"no data at the drop", [](STGMEDIUM*) { return false; }},
      {"another window's handle at the drop",
       [this](STGMEDIUM* m) { return StagedData::Block(m, m_Parent, 4); }},
      {"2 bytes at the drop", [this](STGMEDIUM* m) { return StagedData::Block(m, list.m_hWnd, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* data = new StagedData(list.HeaderFormat(), list.m_hWnd, c.later);
    list.SetDragColumn(0);
    EXPECT_EQ(Enter(data, 200), DROPEFFECT_MOVE);
    EXPECT_TRUE(ArrowsShown());
    EXPECT_EQ(Drop(data, 200), DROPEFFECT_NONE);
    EXPECT_EQ(list.ColumnOrder(), kAdded);
    EXPECT_EQ(data->Release(), 0u);
  }
}

TEST_F(HeaderDrag, AMouseLeaveBeforeTheDropChangesNothingAndADragLeaveEndsTheDrag) {
  Make(5);
  auto mouseLeave = [this] { SendMessageW(list.m_hWnd, WM_MOUSELEAVE, 0, 0); };
  auto dragLeave = [this] { EXPECT_EQ(Target()->DragLeave(), S_OK); };
  struct Case {
    const char* name;
    std::function<void()> between;
    int x;
    DWORD effect;
    std::vector<int> order;
  } cases[] = {
      {"the list hears the mouse leave (before the last)", mouseLeave, 150, DROPEFFECT_MOVE, {1, 0, 2}},
      {"the list hears the mouse leave (after the last)", mouseLeave, 200, DROPEFFECT_MOVE, {1, 2, 0}},
      {"the drag leaves the list", dragLeave, 200, DROPEFFECT_NONE, kAdded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.RestoreColumnOrder();
    list.SetDragColumn(0);
    EXPECT_EQ(Enter(OwnData(), c.x), DROPEFFECT_MOVE);
    c.between();
    EXPECT_EQ(Drop(OwnData(), c.x), c.effect);
    EXPECT_EQ(list.ColumnOrder(), c.order);
  }
}

TEST_F(HeaderDrag, AHeaderDraggedToAnotherListOrOutsideOrCancelledMovesNothing) {
  Make(5);
  CTestListData other;
  RECT place{500, 100, 800, 300};
  ASSERT_NE(other.Create(nullptr, place, L"", WS_POPUP | WS_VISIBLE), nullptr);
  ASSERT_TRUE(other.SetupColumns());
  POINT otherHeader{100, Header() / 2};
  ClientToScreen(other.m_hWnd, &otherHeader);
  ScreenToClient(list.m_hWnd, &otherHeader);
  bool otherArrows = true;
  struct Case {
    const char* name;
    std::vector<std::function<void()>> steps;
  } cases[] = {
      {"onto another list's header",
       {MoveStep(InHeader(30)), MoveStep(otherHeader),
        [&] { otherArrows = IsWindowVisible(other.DropArrowsWindow()) != FALSE; }, ReleaseStep(otherHeader)}},
      {"released outside every list",
       {MoveStep(InHeader(30)), MoveStep(InHeader(200)), MoveStep(POINT{400, 400}), ReleaseStep(POINT{400, 400})}},
      {"cancelled with Escape",
       {MoveStep(InHeader(30)), MoveStep(InHeader(200)), [] { w32sim::KeyEvent(VK_ESCAPE, true); },
        MoveStep(InHeader(201)), ReleaseStep(InHeader(201))}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.SetFocus();
    PlayDrag(InHeader(20), c.steps);
    w32sim::KeyEvent(VK_ESCAPE, false);
    w32sim::PumpMessages();
    EXPECT_EQ(list.ColumnOrder(), kAdded);
    EXPECT_EQ(other.ColumnOrder(), kAdded);
    ExpectDragOver();
  }
  EXPECT_FALSE(otherArrows);
  other.DestroyWindow();
}

TEST_F(HeaderDrag, AListWhoseWindowCannotBeRegisteredHasNoHeaderDragAndLeavesNothingBehind) {
  w32sim::UseDragImageService(true);  // each drop target holds one helper
  RegisterParent();
  CTestListData lonely;
  RECT place{0, 0, 260, 200};
  ASSERT_NE(lonely.Create(m_Parent, place, L"", 0, 0, static_cast<UINT>(kListId)), nullptr);
  auto* squatter = new CDropTarget(lonely.m_hWnd);
  ASSERT_EQ(RegisterDragDrop(lonely.m_hWnd, squatter), S_OK);
  size_t helpers = w32sim::LiveDragImageHelpers();
  ASSERT_TRUE(lonely.SetupColumns());
  EXPECT_EQ(lonely.DragDrop().m_DropTarget, nullptr);
  EXPECT_EQ(lonely.DragDrop().m_DataObject, nullptr);
  EXPECT_EQ(w32sim::LiveDragImageHelpers(), helpers);  // the refused target went with its helper
  // A header drag ends at once and sorts nothing.
  POINT from{20, lonely.HeaderHeight() / 2}, to{200, lonely.HeaderHeight() / 2};
  ClientToScreen(lonely.m_hWnd, &from);
  ClientToScreen(lonely.m_hWnd, &to);
  w32sim::MoveCursor(from);
  w32sim::MouseButton(from, 0, true);
  w32sim::MoveCursor(to);
  w32sim::MouseButton(to, 0, false);
  w32sim::PumpMessages();
  EXPECT_EQ(lonely.ColumnOrder(), kAdded);
  EXPECT_EQ(lonely.SortedColumn(), -1);
  EXPECT_EQ(RevokeDragDrop(lonely.m_hWnd), S_OK);
  squatter->Release();
  lonely.DestroyWindow();
  EXPECT_EQ(w32sim::LiveDragImageHelpers(), 0u);
}

TEST_F(HeaderDrag, EveryComObjectGoesWithTheListAndGdiObjectsStayFlatOverDrags) {
  // The first list of the process loads the shared cursors, which stay.
  Make(0);
  DestroyWindow(m_Parent);
  m_Parent = nullptr;
  for (bool service : {false, true}) {
    SCOPED_TRACE(service ? "with the drag-image service" : "without it");
    w32sim::UseDragImageService(service);
    w32sim::ClearDragImageCalls();
    size_t gdi = w32sim::LiveGdiObjects(), blocks = w32sim::LiveGlobalBlocks();
    size_t stale = w32sim::StaleGdiDeletes();
    RegisterParent();
    auto owned = std::make_unique<CTestListData>();
    RECT place{0, 0, 260, 200};
    ASSERT_NE(owned->Create(m_Parent, place, L"", 0, 0, static_cast<UINT>(kListId)), nullptr);
    ASSERT_TRUE(owned->SetupColumns());
    CDragDrop<CListImpl<CTestListData>>& holder = owned->DragDrop();
    IUnknown* objects[] = {holder.m_DropSource, holder.m_DataObject, holder.m_DropTarget};
    for (IUnknown* o : objects) o->AddRef();
    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(holder.m_DataObject->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(formats->Clone(&clone), S_OK);

    // Drags of the mouse, each moving the first column to the end.
    auto drag = [&] {
      POINT from{20, owned->HeaderHeight() / 2}, to{200, owned->HeaderHeight() / 2};
      ClientToScreen(owned->m_hWnd, &from);
      ClientToScreen(owned->m_hWnd, &to);
      w32sim::AdvanceClock(1000);
      w32sim::MoveCursor(from);
      w32sim::MouseButton(from, 0, true);
      w32sim::MoveCursor(POINT{from.x + 10, from.y});
      w32sim::MoveCursor(to);
      w32sim::MouseButton(to, 0, false);
      w32sim::PumpMessages();
    };
    drag();
    EXPECT_EQ(owned->ColumnOrder(), (std::vector<int>{1, 2, 0}));
    size_t afterOne = w32sim::LiveGdiObjects();
    for (int i = 0; i < 3; ++i) drag();
    EXPECT_EQ(w32sim::LiveGdiObjects(), afterOne);
    EXPECT_EQ(owned->ColumnOrder(), (std::vector<int>{1, 2, 0}));  // round once, and once more
    if (service) {
      // The images of Name, Count, Note and Name, and the target told the
      // service of each drag.
      std::vector<std::wstring> calls = w32sim::DragImageCalls();
      auto count = [&](const std::wstring& call) { return std::count(calls.begin(), calls.end(), call); };
      std::wstring height = std::to_wstring(owned->HeaderHeight());
      EXPECT_EQ(count(L"InitializeFromBitmap 80x" + height), 2);
      EXPECT_EQ(count(L"InitializeFromBitmap 60x" + height), 1);
      EXPECT_EQ(count(L"InitializeFromBitmap 90x" + height), 1);
      EXPECT_EQ(count(L"DragEnter"), 4);
      EXPECT_EQ(count(L"Drop"), 4);
    } else {
      EXPECT_TRUE(w32sim::DragImageCalls().empty());
    }

    DestroyWindow(m_Parent);
    m_Parent = nullptr;
    owned.reset();
    for (IUnknown* o : objects) EXPECT_EQ(o->Release(), 0u);
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(formats->Release(), 0u);
    EXPECT_EQ(w32sim::LiveDragImageHelpers(), 0u);
    EXPECT_EQ(w32sim::LiveGdiObjects(), gdi);
    EXPECT_EQ(w32sim::StaleGdiDeletes(), stale) << "an object was deleted twice";
    EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks);
    EXPECT_EQ(w32sim::RegisteredDropTargets(), 0u);
  }
}

TEST_F(HeaderDrag, TheArrowsAreTwoRedArrowsAboveAndBelowTheHeaderAndComeAnewWithTheHeader) {
  Make(5);
  list.SetDragColumn(0);
  Enter(OwnData(), 200);
  ASSERT_TRUE(ArrowsShown());
  w32sim::Picture arrows = w32sim::PictureOfWindow(list.DropArrowsWindow());
  int h = Header() + 20;
  ASSERT_EQ(arrows.width, 12);
  ASSERT_EQ(arrows.height, h);
  // Red inside the arrows' outlines, nothing (the window region) outside.
  struct Spot {
    int x, y;
    bool red;
  } spots[] = {
      {6, 1, true},       {2, 1, false},      {6, 6, true},      {1, 8, false},      {10, 8, false},
      {6, h / 2, false},  {6, h - 2, true},   {2, h - 2, false}, {6, h - 6, true},   {1, h - 9, false},
  };
  for (const Spot& s : spots) {
    SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
    if (s.red) {
      EXPECT_EQ(arrows.ColorAt(s.x, s.y), RGB(255, 0, 0));
      EXPECT_EQ(arrows.AlphaAt(s.x, s.y), 255);
    } else {
      EXPECT_EQ(arrows.AlphaAt(s.x, s.y), 0);
    }
  }
  Target()->DragLeave();
  list.SetDragColumn(-1);
  // A new header height makes new arrows; the old ones leave nothing.
  size_t gdi = w32sim::LiveGdiObjects(), stale = w32sim::StaleGdiDeletes();
  for (int height : {30, 40, 30}) {
    list.SetRowHeight(height);
    SendMessageW(list.m_hWnd, WM_SETTINGCHANGE, 0, 0);
  }
  EXPECT_EQ(w32sim::LiveGdiObjects(), gdi);
  EXPECT_EQ(w32sim::StaleGdiDeletes(), stale);
  RECT r;
  GetWindowRect(list.DropArrowsWindow(), &r);
  EXPECT_EQ(r.bottom - r.top, Header() + 20);
}

TEST(HeaderFormat, TheHeaderFormatIsOneNumberForEveryListAndEveryRefresh) {
  UINT first = RegisterClipboardFormatW(L"HEADERCLIPBOARDFORMAT");
  w32sim::ResetClipboard();
  EXPECT_EQ(RegisterClipboardFormatW(L"HEADERCLIPBOARDFORMAT"), first);
  EXPECT_GE(first, 0xC000u);
}

}  // namespace
