// The colour button: its notifications, the palette's keys, mouse and
// placement, the colour dialog behind "More Colors...", and the pixels of
// the button and of the palette's cells.
#include <win32/commctrl.h>
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "ui/ColorButton.h"
#include "UiFixture.h"

namespace {

// Runs a colour button inside a real host window with a scripted user, and checks what it reports
// to its parent, how its palette moves and closes, and what both paint. A test hands its
// in-palette actions to OpenPalette, which clicks the button; the actions run while the palette
// waits for input, and control comes back once it has closed. Notifications arrive at ButtonHost
// and collect in notes, which OpenPalette empties first, so Codes tells the order within one
// opening. PaletteGeometry turns the popup's client size into points to click and has to be built
// while the popup exists.
constexpr int kButtonId = 1058;

// A window that holds the button, reflects its notifications back to it as a
// dialog page does, and records the colour notifications it hears.
class ButtonHost : public CWindowImpl<ButtonHost, CWindow, CWinTraits<WS_OVERLAPPEDWINDOW | WS_VISIBLE>> {
 public:
  DECLARE_WND_CLASS(L"ColorButtonTestHost")
  struct Note {
    UINT code;
    COLORREF color;
  };
  std::vector<Note> notes;

  BEGIN_MSG_MAP(ButtonHost)
  MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
  REFLECT_NOTIFICATIONS()
  END_MSG_MAP()

  LRESULT OnNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    const auto* notify = reinterpret_cast<const ColorButtonNotify*>(lParam);
    // Any WM_NOTIFY starts with an NMHDR, so the code can be read before the sender is known; the
    // colour fields count only once the id and code match. The range test needs kColorSelChange to
    // be the lowest of the colour codes and kColorSelEndCancel the highest.
    if (wParam != kButtonId || notify->hdr.code < kColorSelChange || notify->hdr.code > kColorSelEndCancel) {
      // With handled left FALSE the message map goes on to REFLECT_NOTIFICATIONS, so other
      // controls' notifications take the usual way. Those recorded below end here.
      handled = FALSE;
      return 0;
    }
    EXPECT_TRUE(notify->valid);
    notes.push_back(Note{notify->hdr.code, notify->color});
    return 0;
  }
  std::vector<UINT> Codes() const {
    std::vector<UINT> codes;
    for (const Note& n : notes) codes.push_back(n.code);
    return codes;
  }
};

// Where the palette's cells are, worked out from the popup's size alone: two
// text rows of equal height around 5 rows of 18-pixel cells, inside a border
// of the edge metrics.
struct PaletteGeometry {
  // The flags must match the rows the popup really has, because the height left over from the
  // cells is shared among them. With 2-pixel edges and a client 134 high, two rows get (134 - 4 -
  // 90) / 2 = 20 pixels each and the cells start at y = 22. With no text rows the height is 0,
  // which avoids a division by zero.
  explicit PaletteGeometry(HWND popup, bool automaticRow = true, bool moreRow = true) {
    GetClientRect(popup, &client);
    edge = SIZE{GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE)};
    const int rows = (automaticRow ? 1 : 0) + (moreRow ? 1 : 0);
    rowHeight = rows ? (client.bottom - 2 * edge.cy - 5 * 18) / rows : 0;
    left = edge.cx + (client.right - 2 * edge.cx - 144) / 2;
    top = edge.cy + (automaticRow ? rowHeight : 0);
  }
  // Cells count row by row, eight to a row: cell 13 is column 5 of row 1, so its origin is 90
  // pixels right of left and 18 below top.
  POINT CellOrigin(int i) const { return POINT{left + (i % 8) * 18, top + (i / 8) * 18}; }
  POINT Cell(int i) const { return POINT{CellOrigin(i).x + 9, CellOrigin(i).y + 9}; }
  POINT Automatic() const { return POINT{client.right / 2, edge.cy + rowHeight / 2}; }
  // The 90 skips five rows of 18 pixels. This point, like Automatic, means something only when its
  // text row is present.
  POINT MoreColors() const { return POINT{client.right / 2, top + 90 + rowHeight / 2}; }
  RECT client{};
  SIZE edge{};
  int rowHeight = 0, left = 0, top = 0;
};

class ColorButtonTest : public uitest::UiTest {
 public:
  void SetUp() override {
    UiTest::SetUp();
    MakeButton(RECT{200, 200, 600, 500});
  }
  void TearDown() override {
    // Destroying the host also destroys its child button, and the CColorButton must still exist to
    // take that window's last messages. Only then is the object freed, and the base fixture's
    // windows and application object go last.
    if (host.IsWindow()) host.DestroyWindow();
    button.reset();
    UiTest::TearDown();
  }
  void MakeButton(RECT place) {
    if (host.IsWindow()) host.DestroyWindow();
    button.reset();
    host.notes.clear();
    ASSERT_TRUE(host.Create(nullptr, place, L"colour button host"));
    // For a child window the menu argument is its control id, the one OnNotify compares with
    // wParam. The 90 by 20 size is what the pixel test's coordinates are worked out from.
    HWND raw = CreateWindowExW(0, L"Button", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 20, 20, 90, 20,
                               host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), nullptr, nullptr);
    button.reset(new CColorButton);
    ASSERT_TRUE(button->SubclassWindow(raw));
  }
  // Clicks the button and runs `inside` while the palette waits; returns when
  // the palette has closed.
  void OpenPalette(std::vector<uitest::Action> inside) {
    host.notes.clear();
    // The script must be in place before the click, since the palette's loop asks for the next
    // action as soon as it is idle.
    Script(std::move(inside));
    Click(*button);
    w32sim::PumpMessages();
    // A palette that closed too early leaves actions that never ran; this catches it, where the
    // notifications alone might still look right.
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(button->GetPickerWindow(), nullptr);
  }
  HWND Popup() const { return button->GetPickerWindow(); }

  ButtonHost host;
  std::unique_ptr<CColorButton> button;
};

// The first test relies on these being palette colours: kRed is cell 16, the current cell there,
// and kBlue is cell 13.
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

TEST_F(ColorButtonTest, EachWayOutOfThePaletteSendsItsNotifications) {
  typedef std::vector<UINT> Codes;
  // A choice of the colour already held differs from a new one only by the missing
  // kColorSelChange. The vectors are compared in order, so closing must be reported before the
  // final ok or cancel.
  const Codes chosen = {kColorDropDown, kColorSelChange, kColorCloseUp, kColorSelEndOk};
  const Codes same = {kColorDropDown, kColorCloseUp, kColorSelEndOk};
  const Codes cancelled = {kColorDropDown, kColorCloseUp, kColorSelEndCancel};
  struct Case {
    const char* name;
    std::function<void(ColorButtonTest&)> act;
    Codes codes;
    COLORREF after;
  } cases[] = {
      {"a new cell", [](ColorButtonTest& t) { ClickAt(t.Popup(), PaletteGeometry(t.Popup()).Cell(13)); }, chosen,
       kBlue},
      {"the current cell", [](ColorButtonTest& t) { ClickAt(t.Popup(), PaletteGeometry(t.Popup()).Cell(16)); }, same,
       kRed},
      {"Automatic", [](ColorButtonTest& t) { ClickAt(t.Popup(), PaletteGeometry(t.Popup()).Automatic()); }, chosen,
       CLR_DEFAULT},
      {"a click outside the popup", [](ColorButtonTest& t) { ClickAt(t.Popup(), POINT{-30, 40}); }, cancelled, kRed},
      {"a click on the popup's border", [](ColorButtonTest& t) { ClickAt(t.Popup(), POINT{0, 40}); }, cancelled,
       kRed},
      {"the right button on a cell",
       [](ColorButtonTest& t) { ClickAt(t.Popup(), PaletteGeometry(t.Popup()).Cell(13), 1); }, cancelled, kRed},
      {"Escape over a cell",
       [](ColorButtonTest& t) {
         // The cursor is moved in screen coordinates, while ClickAt takes client ones, hence the
         // conversion. Resting on the blue cell makes a wrongly accepted hover visible, as the
         // colour would no longer be red.
         POINT cell = PaletteGeometry(t.Popup()).Cell(13);
         ClientToScreen(t.Popup(), &cell);
         w32sim::MoveCursor(cell);
         Press(nullptr, L"escape");
       },
       cancelled, kRed},
      {"Enter with no current cell", [](ColorButtonTest&) { Press(nullptr, L"enter"); }, cancelled, kRed},
      {"Space on a cell reached by the keys",
       [](ColorButtonTest&) {
         Press(nullptr, L"right");  // Automatic
         Press(nullptr, L"right");  // cell 0
         Press(nullptr, L"space");
       },
       chosen, g_ColorPalette[0].color},
      {"the capture taken by another window",
       [](ColorButtonTest& t) {
         SetCapture(t.host);
         // SetCapture informs the former holder directly and puts nothing in the queue; the posted
         // WM_NULL gives a loop blocked on the queue a message to wake for.
         PostMessageW(t.host, WM_NULL, 0, 0);
       },
       cancelled, kRed},
      {"a cancelled mode", [](ColorButtonTest& t) { PostMessageW(t.Popup(), WM_CANCELMODE, 0, 0); }, cancelled,
       kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one button, so each starts from red again, whatever the case before it
    // chose.
    button->m_Color = kRed;
    OpenPalette({[&] { c.act(*this); }});
    // The case that gives the capture to the host leaves it there, and the next case's mouse input
    // would go to the host.
    ReleaseCapture();
    EXPECT_EQ(host.Codes(), c.codes);
    EXPECT_EQ(button->m_Color, c.after);
    ASSERT_FALSE(host.notes.empty());
    // The first notification, the drop-down, still carries the colour from before the choice; the
    // last carries the outcome, which a cancel leaves at red.
    EXPECT_EQ(host.notes.front().color, kRed);
    EXPECT_EQ(host.notes.back().color, c.after);
  }
}

// Left and right walk a ring of Automatic, cells 0 to 39 and More Colors, passing over a row that
// is absent. Up and down move by a row of eight: 12 goes down to 20, while 35 + 8 = 43 lies past
// the last cell and lands on More Colors. Up from 3 lands on Automatic, or on More Colors when
// there is no Automatic row.
TEST_F(ColorButtonTest, ArrowKeysWalkThePaletteAndItsRows) {
  // Where Enter ends after the keys: a palette cell's colour, Automatic, or
  // the colour dialog of "More Colors..." (answered with cancel).
  const int kAutomatic = CColorButton::kAutomaticCell, kMore = CColorButton::kMoreColorsCell;
  struct Case {
    const char* name;
    bool automaticRow, moreRow;
    int hover;  // cell under the mouse first, or kNoCell
    std::vector<const wchar_t*> keys;
    int expected;
  } cases[] = {
      {"down from 35", true, true, 35, {L"down"}, kMore},
      {"up from 3", true, true, 3, {L"up"}, kAutomatic},
      {"right from 39", true, true, 39, {L"right"}, kMore},
      {"left from 0", true, true, 0, {L"left"}, kAutomatic},
      {"down from 12", true, true, 12, {L"down"}, 20},
      {"down from 31 to the last cell", true, true, 31, {L"down"}, 39},
      {"right from nothing", true, true, CColorButton::kNoCell, {L"right"}, kAutomatic},
      {"left from nothing", true, true, CColorButton::kNoCell, {L"left"}, kMore},
      {"right from Automatic", true, true, CColorButton::kNoCell, {L"right", L"right"}, 0},
      {"left from Automatic", true, true, CColorButton::kNoCell, {L"right", L"left"}, kMore},
      {"right from More Colors", true, true, CColorButton::kNoCell, {L"left", L"right"}, kAutomatic},
      {"left from More Colors", true, true, CColorButton::kNoCell, {L"left", L"left"}, 39},
      {"up from 3 without Automatic", false, true, 3, {L"up"}, kMore},
      {"right from 39 without More Colors", true, false, 39, {L"right"}, kAutomatic},
      {"right from 39 without either row", false, false, 39, {L"right"}, 0},
      {"left from 0 without either row", false, false, 0, {L"left"}, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button->SetAutomaticText(c.automaticRow ? L"Automatic" : L"");
    button->SetMoreColorsText(c.moreRow ? L"More Colors..." : L"");
    // No cell is current at the start, so a walk begins at the hovered cell or at nothing, and any
    // colour Enter picks differs from this one.
    button->m_Color = RGB(1, 2, 3);  // in no cell
    w32sim::ClearShownBoxes();
    // Queued for every case because a wrong walk may open the dialog too. Cases that don't open it
    // leave the answer over, and it has to be cleared after the palette closes or TearDown reports
    // it.
    w32sim::QueueAnswer(L"cancel");
    OpenPalette({[&] {
      if (c.hover != CColorButton::kNoCell) {
        POINT p = PaletteGeometry(Popup(), c.automaticRow, c.moreRow).Cell(c.hover);
        ClientToScreen(Popup(), &p);
        w32sim::MoveCursor(p);
      }
      for (const wchar_t* key : c.keys) Press(nullptr, key);
      Press(nullptr, L"enter");
    }});
    w32sim::ClearAnswers();
    const bool dialogShown = !w32sim::ShownBoxes().empty();
    // A cancelled dialog leaves the colour as it was, so the recorded box is the only proof that
    // Enter landed on More Colors.
    EXPECT_EQ(dialogShown, c.expected == kMore);
    if (c.expected == kMore) EXPECT_EQ(button->m_Color, RGB(1, 2, 3));
    else if (c.expected == kAutomatic) EXPECT_EQ(button->m_Color, static_cast<COLORREF>(CLR_DEFAULT));
    else EXPECT_EQ(button->m_Color, g_ColorPalette[c.expected].color);
  }
}

TEST_F(ColorButtonTest, MoreColorsAsksTheColourDialogFromTheSwatchColour) {
  // The colour the button paints while it holds CLR_DEFAULT. Accepting it in the dialog stores
  // this actual colour, which differs from CLR_DEFAULT, so a selection change is still expected.
  const COLORREF automatic = ColorButtonDefaultColor();
  struct Case {
    COLORREF before;
    const wchar_t* answer;
    COLORREF after;
    std::vector<UINT> codes;
  } cases[] = {
      // Automatic is no colour; the dialog starts from the colour it shows.
      {CLR_DEFAULT, L"", automatic, {kColorDropDown, kColorSelChange, kColorCloseUp, kColorSelEndOk}},
      {kRed, L"10,20,30", RGB(10, 20, 30), {kColorDropDown, kColorSelChange, kColorCloseUp, kColorSelEndOk}},
      {kRed, L"cancel", kRed, {kColorDropDown, kColorCloseUp, kColorSelEndCancel}},
  };
  for (const Case& c : cases) {
    button->m_Color = c.before;
    w32sim::ClearShownBoxes();
    // The dialog is modal and opens within the palette's run, so its answer must be waiting before
    // the click.
    w32sim::QueueAnswer(c.answer);
    OpenPalette({[&] { ClickAt(Popup(), PaletteGeometry(Popup()).MoreColors()); }});
    EXPECT_EQ(button->m_Color, c.after);
    EXPECT_EQ(host.Codes(), c.codes);
    const auto boxes = w32sim::ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, L"Color");
    // The dialog belongs to the button and not to the popup.
    EXPECT_EQ(boxes[0].owner, button->m_hWnd);
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT));
  }
}

TEST_F(ColorButtonTest, ThePaletteOpensBelowTheButtonOrAboveItWhenTheWorkAreaEnds) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Near the bottom, the button sits 20 pixels into a host that starts 90 above the work area's
  // end, so at most 50 pixels remain below it, and the cells alone need 90. Near the right edge,
  // at most 130 pixels remain from the button's left side for a popup of 144 and its edges, so it
  // is pushed left until it ends at the work area's border.
  struct Case {
    const char* name;
    RECT hostPlace;
    bool above;
    bool atRightEdge;
  } cases[] = {
      {"room below", RECT{200, 200, 600, 500}, false, false},
      {"near the bottom", RECT{200, work.bottom - 90, 600, work.bottom + 200}, true, false},
      {"near the right edge", RECT{work.right - 150, 300, work.right + 250, 600}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeButton(c.hostPlace);
    RECT buttonRect{}, popupRect{};
    button->GetWindowRect(&buttonRect);
    OpenPalette({[&] {
      // Measured from inside the script, as the popup no longer exists once OpenPalette returns.
      GetWindowRect(Popup(), &popupRect);
      Press(nullptr, L"escape");
    }});
    EXPECT_EQ(popupRect.right - popupRect.left, 144 + 2 * GetSystemMetrics(SM_CXEDGE));
    if (c.above) EXPECT_EQ(popupRect.bottom, buttonRect.top);
    else EXPECT_EQ(popupRect.top, buttonRect.bottom);
    if (c.atRightEdge) EXPECT_EQ(popupRect.right, work.right);
    else EXPECT_EQ(popupRect.left, buttonRect.left);
    EXPECT_LE(popupRect.bottom, work.bottom);
  }
}

TEST_F(ColorButtonTest, ThePaletteNamesEveryCellInATooltipAndLeavesNothingBehind) {
  // Both counts are taken with the host and button already made, so a difference after closing can
  // come only from opening the palette.
  const size_t gdiBefore = w32sim::LiveGdiObjects();
  const size_t windowsBefore = w32sim::LiveWindowCount();
  button->m_Color = kRed;
  OpenPalette({[&] { Press(nullptr, L"escape"); }});
  std::vector<std::wstring> names;
  for (const w32sim::ToolTipMessage& m : w32sim::ToolTipMessages())
    if (m.message == TTM_ADDTOOLW) names.push_back(m.text);
  // Fatal on purpose: the loop below indexes names by cell, so a shorter list would be read past
  // its end. Names must also be added in cell order.
  ASSERT_EQ(names.size(), static_cast<size_t>(kColorPaletteCount));
  for (int i = 0; i < kColorPaletteCount; ++i) EXPECT_EQ(names[i], g_ColorPalette[i].name);
  EXPECT_EQ(names[35], L"Pale green ");

  // The popup, its tooltips, font, palette and window class go with it.
  EXPECT_EQ(w32sim::LiveGdiObjects(), gdiBefore);
  EXPECT_EQ(w32sim::LiveWindowCount(), windowsBefore);
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  // A class is looked up by the instance that registered it, so both the null instance and this
  // module are asked.
  EXPECT_FALSE(GetClassInfoExW(nullptr, L"ColorPicker", &info));
  EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), L"ColorPicker", &info));
}

TEST_F(ColorButtonTest, ThePaletteRegistersItsClassForTheScriptToFind) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  bool registered = false;
  std::wstring className;
  OpenPalette({[&] {
    // Looked up while the palette is open, since the class is unregistered on closing. The copied
    // structure stays readable afterwards; its background is a system colour index plus one, which
    // Windows accepts in place of a brush handle.
    registered = GetClassInfoExW(GetModuleHandleW(nullptr), L"ColorPicker", &info) != 0;
    wchar_t name[64] = L"";
    GetClassNameW(Popup(), name, 64);
    className = name;
    EXPECT_EQ(w32sim::FindUiWindow(L"ColorPicker"), Popup());
    Press(nullptr, L"escape");
  }});
  EXPECT_TRUE(registered);
  EXPECT_EQ(className, L"ColorPicker");
  EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_MENU + 1)));
  EXPECT_TRUE(info.style & CS_DROPSHADOW);
}

TEST_F(ColorButtonTest, SubclassingAWindowThatIsGoneFails) {
  HWND raw = CreateWindowExW(0, L"Button", L"", WS_CHILD | BS_PUSHBUTTON, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
  // The handle is kept but its window is gone; subclassing must then fail and leave the object
  // without a window, not holding the stale handle.
  DestroyWindow(raw);
  CColorButton other;
  EXPECT_FALSE(other.SubclassWindow(raw));
  EXPECT_EQ(other.m_hWnd, nullptr);
  // A button taken over draws itself.
  EXPECT_EQ(button->GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
}

// --- Pixels ------------------------------------------------------------------------

class ColorButtonPixels : public ColorButtonTest {
 protected:
  // The button's picture, in its own client coordinates.
  w32sim::Picture ButtonPicture(POINT* origin) {
    POINT topLeft{};
    w32sim::Picture picture = w32sim::PictureOfWindow(*button, &topLeft);
    RECT r;
    button->GetWindowRect(&r);
    // Picture pixels count from the picture's own corner, so this is where the button begins in
    // it. A button at screen (230, 250) in a picture that starts at (200, 200) gives an origin of
    // (30, 50), which callers add to button coordinates.
    origin->x = r.left - topLeft.x;
    origin->y = r.top - topLeft.y;
    return picture;
  }
};

TEST_F(ColorButtonPixels, TheSwatchShowsTheColourInABlackFrameAndADisabledButtonShowsNone) {
  // 90 x 20 button: the frame takes 2 pixels, the edge 2 more; the arrow
  // starts at x = 86 - 1 - 4 = 81 on the line y = 10 - 1, and the swatch
  // ends 2 x 2 + 1 pixels left of the separator at 81 - 1 = 80.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  struct Case {
    const char* name;
    COLORREF color;
    bool enabled;
    COLORREF inside, frame, arrow;
  } cases[] = {
      {"a colour", RGB(0, 128, 255), true, RGB(0, 128, 255), RGB(0, 0, 0), RGB(0, 0, 0)},
      {"Automatic", CLR_DEFAULT, true, ColorButtonDefaultColor(), RGB(0, 0, 0), RGB(0, 0, 0)},
      {"disabled", RGB(0, 128, 255), false, face, face, GetSysColor(COLOR_GRAYTEXT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button->m_Color = c.color;
    button->EnableWindow(c.enabled);
    // Asks for a repaint, so that the picture shows this case's colour and enabled state.
    button->Invalidate();
    POINT o{};
    const w32sim::Picture p = ButtonPicture(&o);
    // Swatch: the rectangle (4, 4) - (75, 16), its outermost pixels the frame.
    EXPECT_EQ(p.ColorAt(o.x + 30, o.y + 10), c.inside);
    // x = 5 and 73 are the first and last columns inside the frame, and 4 and 74 are the frame
    // itself; the rectangle's right and bottom bounds, 75 and 16, are exclusive. Testing both
    // sides catches a shift of one pixel.
    EXPECT_EQ(p.ColorAt(o.x + 5, o.y + 10), c.inside);
    EXPECT_EQ(p.ColorAt(o.x + 73, o.y + 10), c.inside);
    EXPECT_EQ(p.ColorAt(o.x + 4, o.y + 10), c.frame);
    EXPECT_EQ(p.ColorAt(o.x + 74, o.y + 10), c.frame);
    EXPECT_EQ(p.ColorAt(o.x + 30, o.y + 4), c.frame);
    EXPECT_EQ(p.ColorAt(o.x + 30, o.y + 15), c.frame);
    // The arrow's top row: x .. x + 4 at the centre line less one.
    EXPECT_EQ(p.ColorAt(o.x + 83, o.y + 9), c.arrow);
    EXPECT_EQ(p.ColorAt(o.x + 83, o.y + 13), face);
  }
}

TEST_F(ColorButtonPixels, EveryCellShowsItsColourInAShadowFrameAndTheMarkedOneIsHighlighted) {
  const COLORREF menu = GetSysColor(COLOR_MENU), shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), menuHighlight = GetSysColor(COLOR_MENUHILIGHT);
  // Works out one channel of the current cell's inner ring, 207 parts menu colour to 48 of
  // highlight, divided by 256 with the fraction dropped. A menu channel of 240 over a highlight
  // channel of 0 gives 49680 / 256 = 194. The pixels are compared exactly, so the weights and the
  // rounding both matter.
  auto blendChannel = [&](int shift) {
    return static_cast<COLORREF>((((menu >> shift) & 0xFF) * 207 + ((highlight >> shift) & 0xFF) * 48) / 256) << shift;
  };
  const COLORREF blend = blendChannel(0) | blendChannel(8) | blendChannel(16);
  button->m_Color = g_ColorPalette[16].color;  // marked
  w32sim::Picture p;
  POINT o{};
  PaletteGeometry* geometry = nullptr;
  OpenPalette({[&] {
                 // The move is an action of its own because queued input reaches the popup only
                 // between actions. A picture taken in the same action would show cell 5 before it
                 // was highlighted.
                 POINT hover = PaletteGeometry(Popup()).Cell(5);
                 ClientToScreen(Popup(), &hover);
                 w32sim::MoveCursor(hover);
               },
               [&] {
                 // Built while the popup exists and kept for the checks after it closes; a null
                 // pointer there means this second action never ran.
                 geometry = new PaletteGeometry(Popup());
                 POINT topLeft{};
                 p = w32sim::PictureOfWindow(Popup(), &topLeft);
                 RECT r;
                 GetWindowRect(Popup(), &r);
                 o = POINT{r.left - topLeft.x, r.top - topLeft.y};
                 Press(nullptr, L"escape");
               }});
  ASSERT_NE(geometry, nullptr);
  ASSERT_FALSE(p.Empty());
  for (int i = 0; i < kColorPaletteCount; ++i) {
    SCOPED_TRACE(i);
    const POINT c = geometry->CellOrigin(i);
    auto at = [&](int dx, int dy) { return p.ColorAt(o.x + c.x + dx, o.y + c.y + dy); };
    // 12 x 12 of colour from (3, 3), a shadow frame around it, 2 pixels
    // outside that of menu colour, or of the highlight for marked cells.
    for (int d : {3, 8, 14}) {
      // The colour fills offsets 3 to 14, so these points run along its top row and its right
      // column, corners included.
      EXPECT_EQ(at(d, 3), g_ColorPalette[i].color);
      EXPECT_EQ(at(14, d), g_ColorPalette[i].color);
    }
    EXPECT_EQ(at(2, 8), shadow);
    EXPECT_EQ(at(15, 8), shadow);
    EXPECT_EQ(at(8, 2), shadow);
    EXPECT_EQ(at(8, 15), shadow);
    const COLORREF outer = (i == 5 || i == 16) ? highlight : menu;
    // The two marks differ in the inner ring only: the hovered cell 5 has the plain menu
    // highlight, the current cell 16 the blend. Offsets 0 and 17 are the outer ring, 1 and 16 the
    // inner.
    const COLORREF inner = i == 5 ? menuHighlight : i == 16 ? blend : menu;
    EXPECT_EQ(at(0, 8), outer);
    EXPECT_EQ(at(17, 17), outer);
    EXPECT_EQ(at(1, 8), inner);
    EXPECT_EQ(at(16, 16), inner);
  }
  // The flat look: a one-pixel grey frame around the popup.
  EXPECT_EQ(p.ColorAt(o.x, o.y + 30), GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(p.ColorAt(o.x + geometry->client.right - 1, o.y + 30), GetSysColor(COLOR_GRAYTEXT));
  delete geometry;
}

}  // namespace
