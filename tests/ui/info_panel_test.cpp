// The cursor panel, driven by the messages of the interactive stage: its
// place and width, when it shows and hides, its texts and fonts.
#include <win32/standin.h>
#include <win32/windows.h>

#include <boost/tuple/tuple.hpp>
#include <gtest/gtest.h>

#include <memory>

#include "ui/InfoDialog.h"
#include "core/SettingsFile.h"
#include "UiFixture.h"
#include "resources/resource.h"

namespace {

// Counts the panel's visibility changes.
int g_Shows = 0, g_Hides = 0;
// The panel's own window procedure, saved when CountingProc takes its place. CountingProc hands
// every message on to it, without which the panel would stop working.
WNDPROC g_PanelProc = nullptr;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOWWINDOW) ++(wParam ? g_Shows : g_Hides);
  return CallWindowProcW(g_PanelProc, window, message, wParam, lParam);
}

class PanelTest : public uitest::UiTest {
 public:
  void SetUp() override {
    UiTest::SetUp();
    panel.reset(new CInfoDialog);
    ASSERT_NE(panel->Create(main), nullptr);
    // The starting size is read before any values arrive, because the width tests compare against
    // the unwidened panel.
    GetWindowRect(*panel, &first);
    RECT value, client;
    GetWindowRect(GetDlgItem(*panel, IDC_PERIMETER_VALUE), &value);
    GetClientRect(*panel, &client);
    firstValueWidth = value.right - value.left;
    firstClientWidth = client.right;
    // Hooked in after Create, so that showing the panel for the first time is not counted. The
    // counters are globals that outlive a test and are therefore zeroed here.
    g_PanelProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(*panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
    g_Shows = g_Hides = 0;
    GetWindowRect(document, &drawing);
  }
  void TearDown() override {
    // The window goes before the object that handles its messages, and both go before the base
    // fixture destroys the main window.
    if (panel && panel->IsWindow()) panel->DestroyWindow();
    panel.reset();
    UiTest::TearDown();
  }
  // Moves the cursor to a screen point and sends the message as the stage
  // does.
  void At(POINT screen, UINT message) {
    // The message carries no position, so the cursor has to be in place before it is sent.
    w32sim::MoveCursor(screen);
    SendMessageW(*panel, message, 0, 0);
  }
  POINT Inside(int dx = 0) const { return POINT{drawing.left + 400 + dx, drawing.top + 300}; }
  POINT Outside() const { return POINT{drawing.left + 5, drawing.top + 300}; }  // within the 10-pixel margin
  void Measures(const boost::any& value) {
    // The values travel in the global; the message only tells the panel to read it, so the
    // assignment must come first.
    g_HoverMeasures = value;
    SendMessageW(*panel, kUpdateValues, 0, 0);
  }
  std::wstring Text(int id) const { return TextOf(GetDlgItem(*panel, id)); }

  std::unique_ptr<CInfoDialog> panel;
  RECT first{};
  int firstValueWidth = 0, firstClientWidth = 0;
  RECT drawing{};
};

TEST_F(PanelTest, ItsLowerRightCornerStaysLeftAboveTheCursorAndLongTextsWidenIt) {
  // Each character beyond eight adds an eighth of the starting width, rounded down, and the longer
  // of the two texts decides. "1234567.1234" has 12 characters, so a panel 100 wide grows by 4 x
  // 12 to 148; in the last case the perimeter's 11 characters give three steps although the area
  // is just "1".
  const int width = first.right - first.left, height = first.bottom - first.top, step = width / 8;
  struct Case {
    double area, perimeter;
    int decimals;
    const wchar_t* areaText;
    int steps;  // one per character beyond 8
  } cases[] = {
      {0.0, 0.0, 3, L"0", 0},
      {12.5, 12345.6, 1, L"12.5", 0},
      {12345.678, 1.0, 3, L"12345.678", 1},
      {1234567.1234, 2.0, 4, L"1234567.1234", 4},
      {1.0, 123456789.5, 1, L"1", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(w32sim::ToUtf8(c.areaText));
    g_pSettings->m_DecimalPlaces = c.decimals;
    Measures(boost::any(boost::make_tuple(c.area, c.perimeter)));
    EXPECT_EQ(Text(IDC_AREA_VALUE), c.areaText);
    // The remainder gives each case another cursor position (12345 % 50 = 45), so a panel that
    // failed to follow would be noticed.
    const POINT cursor = Inside(static_cast<int>(c.area) % 50);
    At(cursor, kFollowCursor);
    RECT r;
    GetWindowRect(*panel, &r);
    EXPECT_EQ(r.right, cursor.x - 5);
    EXPECT_EQ(r.bottom, cursor.y - 6);
    EXPECT_EQ(r.right - r.left, width + c.steps * step);
    EXPECT_EQ(r.bottom - r.top, height);
    // The texts stay centred: their statics grow with the panel.
    RECT value, client;
    GetWindowRect(GetDlgItem(*panel, IDC_PERIMETER_VALUE), &value);
    GetClientRect(*panel, &client);
    // The static must gain exactly as many pixels as the client area, so the difference between
    // them stays what it was at the start.
    EXPECT_EQ((value.right - value.left) - client.right, firstValueWidth - firstClientWidth);
  }
}

TEST_F(PanelTest, LeavingAndEnteringTheDrawingHideAndShowItOnce) {
  struct Step {
    const char* name;
    POINT where;
    UINT message;
    bool visible, outside;
  } steps[] = {
      {"inside", Inside(), kFollowCursor, true, false},
      {"outside", Outside(), kFollowCursor, false, true},
      {"outside again", Outside(), kFollowCursor, false, true},
      {"inside again", Inside(30), kFollowCursor, true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    At(s.where, s.message);
    EXPECT_EQ(IsWindowVisible(*panel) != FALSE, s.visible);
    EXPECT_EQ(g_InfoPanelVisible, s.visible);
    EXPECT_EQ(g_CursorOutsideDrawing, s.outside);
  }
  // The panel is already visible after Create, so the first step shows nothing new. Leaving hides
  // it, the second step outside changes nothing, and coming back shows it: one of each.
  EXPECT_EQ(g_Hides, 1);
  EXPECT_EQ(g_Shows, 1);
  EXPECT_EQ(GetFocus(), document);  // the panel never takes it
}

TEST_F(PanelTest, HideAndShowMessagesEscapeAndAShowWhileTheCursorIsOutside) {
  // The steps form one sequence in which each starts from the state the one before left, so their
  // order cannot be changed freely. Escape is sent as the IDCANCEL command a dialog receives for
  // that key.
  struct Step {
    const char* name;
    std::function<void(PanelTest&)> act;
    bool visible;
  } steps[] = {
      {"follow inside", [](PanelTest& t) { t.At(t.Inside(), kFollowCursor); }, true},
      {"hide", [](PanelTest& t) { t.At(t.Inside(), kHidePanel); }, false},
      // Hidden by the stage with the cursor inside: moving on does not show it.
      {"follow inside after the hide", [](PanelTest& t) { t.At(t.Inside(10), kFollowCursor); }, false},
      {"show inside", [](PanelTest& t) { t.At(t.Inside(20), kShowAtCursor); }, true},
      {"Escape", [](PanelTest& t) { SendMessageW(*t.panel, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }, false},
      {"show after Escape", [](PanelTest& t) { t.At(t.Inside(), kShowAtCursor); }, true},
      {"hide", [](PanelTest& t) { t.At(t.Inside(), kHidePanel); }, false},
      // A show while the cursor is outside waits for the cursor to come back.
      {"show outside", [](PanelTest& t) { t.At(t.Outside(), kShowAtCursor); }, false},
      {"follow outside", [](PanelTest& t) { t.At(t.Outside(), kFollowCursor); }, false},
      {"follow back inside", [](PanelTest& t) { t.At(t.Inside(), kFollowCursor); }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act(*this);
    EXPECT_EQ(IsWindowVisible(*panel) != FALSE, s.visible);
    EXPECT_EQ(g_InfoPanelVisible, s.visible);
  }
  EXPECT_FALSE(g_CursorOutsideDrawing);
  EXPECT_TRUE(IsWindow(*panel));  // Escape hides, it does not close
  EXPECT_EQ(GetFocus(), document);
}

TEST_F(PanelTest, OnlyAPairOfDoublesChangesTheTexts) {
  EXPECT_EQ(g_hInfoDialog, panel->m_hWnd);
  EXPECT_EQ(Text(IDC_AREA_VALUE), L"0");
  EXPECT_EQ(Text(IDC_AREA_CAPTION), L"AREA");
  EXPECT_EQ(Text(IDC_PERIMETER_CAPTION), L"PERIMETER");
  // The second and third cases expect the texts of the first: an empty value or an int must leave
  // 2.5 and 31.25 standing. A pair of zeros is a real value and replaces them.
  struct Case {
    const char* name;
    boost::any value;
    bool suppressZeros;
    const wchar_t *area, *perimeter;
  } cases[] = {
      {"a pair", boost::make_tuple(2.5, 31.25), true, L"2.5", L"31.25"},
      {"nothing", boost::any(), true, L"2.5", L"31.25"},
      {"another type", boost::any(7), true, L"2.5", L"31.25"},
      {"no region, trailing zeros kept", boost::make_tuple(0.0, 0.0), false, L"0.000", L"0.000"},
      {"no region, trailing zeros dropped", boost::make_tuple(0.0, 0.0), true, L"0", L"0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_pSettings->m_SuppressTrailingZeros = c.suppressZeros ? 1 : 0;
    Measures(c.value);
    EXPECT_EQ(Text(IDC_AREA_VALUE), c.area);
    EXPECT_EQ(Text(IDC_PERIMETER_VALUE), c.perimeter);
    EXPECT_EQ(g_HoverAreaText, c.area);
  }
  // The last pair was zero, so the stored area must have followed it and not kept 2.5.
  EXPECT_EQ(g_HoverArea, 0.0);
}

TEST_F(PanelTest, ValuesAreBoldAndLargerCaptionsBoldAndSmaller) {
  LOGFONTW dialog{}, value{}, caption{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(*panel, WM_GETFONT, 0, 0)), sizeof dialog, &dialog);
  GetObjectW(reinterpret_cast<HFONT>(SendDlgItemMessageW(*panel, IDC_AREA_VALUE, WM_GETFONT, 0, 0)), sizeof value,
             &value);
  GetObjectW(reinterpret_cast<HFONT>(SendDlgItemMessageW(*panel, IDC_PERIMETER_CAPTION, WM_GETFONT, 0, 0)),
             sizeof caption, &caption);
  ASSERT_LT(dialog.lfHeight, 0);  // a character height
  // A negative lfHeight is a character height, so subtracting makes the font larger and adding
  // makes it smaller: from -12, values get -16 and captions -8.
  EXPECT_EQ(value.lfHeight, dialog.lfHeight - 4);
  EXPECT_EQ(caption.lfHeight, dialog.lfHeight + 4);
  // 400 raised by 700 is more than a font can be.
  EXPECT_EQ(value.lfWeight, 1000);
  EXPECT_EQ(caption.lfWeight, 1000);
}

}  // namespace
