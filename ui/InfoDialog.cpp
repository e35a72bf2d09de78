/*
 * Drives the cursor panel from window messages. OnInitDialog measures the panel, makes its fonts
 * and zeroes the shown values; OnUpdateValues later formats new values into the two shared texts,
 * whose lengths PlaceAtCursor uses for the width. The flags m_ShownInside and m_HiddenOutside let
 * OnFollowCursor show or hide the panel just when the cursor crosses the edge of the drawing area.
 * This state has no lock, so the messages must be handled on one thread.
 */
#include "ui/InfoDialog.h"

#include <arx/ed.h>

#include <boost/tuple/tuple.hpp>

#include <algorithm>
#include <memory>

#include "core/AppContext.h"
#include "core/DialogHandOver.h"
#include "ui/DialogFonts.h"
#include "core/MessageIds.h"
#include "core/TextServices.h"

HWND g_hInfoDialog = nullptr;
double g_HoverArea = 0.0;
double g_HoverPerimeter = 0.0;
std::wstring g_HoverAreaText;
std::wstring g_HoverPerimeterText;
bool g_InfoPanelVisible = true;
bool g_CursorOutsideDrawing = false;

namespace {

constexpr LONG kBoldIncrease = 700;
constexpr LONG kValueHeightChange = 4;
constexpr LONG kCaptionHeightChange = -4;
// The drawing area is the document window less this margin on every side.
constexpr int kDrawingMargin = 10;
// Texts up to this many characters fit the panel's first width; each
// character more widens it by one step.
constexpr int kFittingChars = 8;
constexpr int kWidthSteps = 8;
// The panel's lower right corner, from the cursor's hot spot.
constexpr int kGapLeft = 5;
constexpr int kGapAbove = 6;

}  // namespace

std::unique_ptr<ModelessDialog> OpenCursorPanel(HWND parent) {
  std::unique_ptr<CInfoDialog> panel(new CInfoDialog);
  panel->Create(parent);
  return panel;
}

// The controls only borrow these fonts, so the panel deletes them.
CInfoDialog::~CInfoDialog() {
  if (m_ValueFont) DeleteObject(m_ValueFont);
  if (m_CaptionFont) DeleteObject(m_CaptionFont);
}

LRESULT CInfoDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  // Records the layout at its first size, with no size grip and no minimum size; the controls are
  // stretched from it when the panel widens.
  DlgResize_Init(false, false);
  GetWindowRect(&m_InitialRect);
  m_InitialWidth = m_InitialRect.right - m_InitialRect.left;
  // Whole-number division: a first width of 165 gives a step of 20.
  m_WidthStep = m_InitialWidth / kWidthSteps;

  g_HoverArea = 0.0;
  g_HoverPerimeter = 0.0;
  g_HoverAreaText = FormatMeasure(0.0);
  g_HoverPerimeterText = FormatMeasure(0.0);
  g_hInfoDialog = m_hWnd;

  m_wndAreaCaption = GetDlgItem(IDC_AREA_CAPTION);
  m_wndPerimeterCaption = GetDlgItem(IDC_PERIMETER_CAPTION);
  m_wndAreaValue = GetDlgItem(IDC_AREA_VALUE);
  m_wndPerimeterValue = GetDlgItem(IDC_PERIMETER_VALUE);
  const HFONT dialogFont = GetFont();
  m_ValueFont = CreateDerivedFont(dialogFont, kBoldIncrease, kValueHeightChange);
  m_CaptionFont = CreateDerivedFont(dialogFont, kBoldIncrease, kCaptionHeightChange);
  m_wndAreaValue.SetFont(m_ValueFont);
  m_wndPerimeterValue.SetFont(m_ValueFont);
  m_wndAreaValue.SetWindowText(g_HoverAreaText.c_str());
  m_wndPerimeterValue.SetWindowText(g_HoverPerimeterText.c_str());
  m_wndAreaCaption.SetFont(m_CaptionFont);
  m_wndPerimeterCaption.SetFont(m_CaptionFont);
  m_wndAreaCaption.SetWindowText(GetText(kMsgTableArea).c_str());
  m_wndPerimeterCaption.SetWindowText(GetText(kMsgTablePerimeter).c_str());

  // With both flags down, the first cursor move settles the state, whichever side the cursor is
  // on.
  m_ShownInside = false;
  m_HiddenOutside = false;
  g_InfoPanelVisible = true;
  return FALSE;  // the focus stays where it is
}

bool CInfoDialog::CursorInDrawing(POINT* cursor) const {
  GetCursorPos(cursor);
  RECT area{};
  HWND document = adsw_acadDocWnd();
  // Without a document window the cursor counts as outside, but its position has already been
  // filled in for the caller.
  if (!document || !::GetWindowRect(document, &area)) return false;
  // A window from 100 to 500 leaves 110 to 490, and PtInRect excludes the right and bottom edges,
  // so 489 is the last position inside.
  InflateRect(&area, -kDrawingMargin, -kDrawingMargin);
  return PtInRect(&area, *cursor) != FALSE;
}

void CInfoDialog::PlaceAtCursor(POINT cursor) {
  const int longest = static_cast<int>(std::max(g_HoverAreaText.size(), g_HoverPerimeterText.size()));
  // With a first width of 160 and a step of 20, an 11-character text has 3 extra characters and
  // gives a width of 220. Shorter texts never narrow the panel below its first width.
  const int extra = longest - kFittingChars;
  const int width = m_InitialWidth + (extra > 0 ? extra * m_WidthStep : 0);
  const int height = m_InitialRect.bottom - m_InitialRect.top;
  ::ScreenToClient(adsw_acadMainWnd(), &cursor);
  // For a cursor at 500, 300 and a panel of 220 x 60, the upper left corner lands at 275, 234.
  SetWindowPos(HWND_TOP, cursor.x - width - kGapLeft, cursor.y - height - kGapAbove, width, height,
               SWP_FRAMECHANGED | SWP_NOACTIVATE);
}

void CInfoDialog::Hide() {
  ShowWindow(SW_HIDE);
  g_InfoPanelVisible = false;
}

LRESULT CInfoDialog::OnFollowCursor(UINT, WPARAM, LPARAM, BOOL&) {
  POINT cursor{};
  if (CursorInDrawing(&cursor)) {
    if (!m_ShownInside) {
      ShowWindow(SW_SHOWNA);
      g_CursorOutsideDrawing = false;
      g_InfoPanelVisible = true;
      m_ShownInside = true;
      m_HiddenOutside = false;
    }
  } else if (!m_HiddenOutside) {
    Hide();
    g_CursorOutsideDrawing = true;
    m_ShownInside = false;
    m_HiddenOutside = true;
  }
  // The panel is moved while hidden too, so it is already near the cursor when it is shown again.
  PlaceAtCursor(cursor);
  return 0;
}

LRESULT CInfoDialog::OnShowAtCursor(UINT, WPARAM, LPARAM, BOOL&) {
  POINT cursor{};
  const bool inside = CursorInDrawing(&cursor);
  // Placed before it is shown, so that it does not appear at its old position first.
  PlaceAtCursor(cursor);
  if (inside) {
    ShowWindow(SW_SHOWNA);
    g_InfoPanelVisible = true;
  } else {
    // Shown outside the drawing the panel would sit over other windows; it
    // waits for the cursor to come back instead.
    Hide();
    g_CursorOutsideDrawing = true;
    m_ShownInside = false;
    m_HiddenOutside = true;
  }
  return 0;
}

LRESULT CInfoDialog::OnHide(UINT, WPARAM, LPARAM, BOOL&) {
  // The inside and outside flags stay as they are: after a hide with m_ShownInside set, moves
  // within the drawing do not bring the panel back, but leaving and returning does.
  Hide();
  return 0;
}

LRESULT CInfoDialog::OnUpdateValues(UINT, WPARAM, LPARAM, BOOL&) {
  const auto* measures = boost::any_cast<boost::tuple<double, double>>(&g_HoverMeasures);
  if (!measures) return 0;
  g_HoverArea = measures->get<0>();
  g_HoverPerimeter = measures->get<1>();
  g_HoverAreaText = FormatMeasure(g_HoverArea);
  g_HoverPerimeterText = FormatMeasure(g_HoverPerimeter);
  // Only the texts change here; the width follows at the next placement.
  m_wndAreaValue.SetWindowText(g_HoverAreaText.c_str());
  m_wndPerimeterValue.SetWindowText(g_HoverPerimeterText.c_str());
  return 0;
}

LRESULT CInfoDialog::OnCancel(WORD, WORD, HWND, BOOL&) {
  OutputDebugStringW(L"\n--D OnCancel---");
  // Hidden as by the hide message, so that the stage can show it again.
  Hide();
  return 0;
}

LRESULT CInfoDialog::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  OutputDebugStringW(L"\n--D OnDestroy---");
  handled = FALSE;
  return 0;
}

LRESULT CInfoDialog::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
  OutputDebugStringW(L"--D OnClose---");
  // Default handling turns WM_CLOSE into IDCANCEL, so closing hides the panel through OnCancel and
  // does not destroy it.
  handled = FALSE;
  return 0;
}
