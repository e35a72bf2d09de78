/*
 * Draws a button with a colour swatch and an arrow, and on a click opens a popup palette to pick
 * another colour. OnClicked tells the parent window of each stage and calls ShowPicker, which
 * gathers colours, font and window, runs its own message loop and returns whether a choice was
 * accepted. During the loop the mouse and the keys both go through ChangePickerSelection, which
 * keeps m_CurrentCell and m_ChosenColor; m_Color takes the result after the loop. Layout has to
 * come before tooltips, painting and hit tests, since they share the three rectangles that
 * SetPickerWindowSize computes.
 */
#include "ui/ColorButton.h"

#include <algorithm>
#include <vector>

namespace {

// COLORREF keeps red in the lowest byte, so Rgb(255, 104, 32) is 0x2068FF.
constexpr COLORREF Rgb(int r, int g, int b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}

// Registration, creation and unregistration of the popup's class, as well as m_wndPicker, have to
// agree on this name.
constexpr wchar_t kPickerClassName[] = L"ColorPicker";

// Layout of the palette, in pixels: text rows have a margin and a highlight
// border of their own, palette cells a swatch inside a border.
constexpr SIZE kRowMargin{2, 2};
constexpr SIZE kRowBorder{3, 3};
constexpr SIZE kCellMargin{0, 0};
constexpr SIZE kCellBorder{2, 2};
constexpr int kSwatchSize = 14;
// The cell is 14 + 2 * (0 + 2) = 18 pixels. A change to the swatch, margin or border stops the
// build until kCellSize follows.
static_assert(CColorButton::kCellSize == kSwatchSize + 2 * (kCellMargin.cx + kCellBorder.cx), "cell layout");
constexpr int kPaletteWidth = CColorButton::kColumns * CColorButton::kCellSize;
// The blend colour of the marked cell: this share of the menu colour, the
// rest of the highlight, out of 256.
constexpr int kBlendMenuShare = 207;
constexpr int kBlendHighlightShare = 48;

// Mixes channel by channel. The shares add up to 255, so a channel cannot overflow into its
// neighbour: 240 with 0 gives 240 * 207 / 256 = 194, and 255 with 255 gives 254.
COLORREF Blend(COLORREF menu, COLORREF highlight) {
  auto channel = [&](int shift) {
    const int m = static_cast<int>((menu >> shift) & 0xFF), h = static_cast<int>((highlight >> shift) & 0xFF);
    return static_cast<COLORREF>((m * kBlendMenuShare + h * kBlendHighlightShare) / 256) << shift;
  };
  return channel(0) | channel(8) | channel(16);
}

// True from NT 5.1 on: 5.0 fails, 5.1 and 6.0 pass. ShowPicker asks for flat menus, the menu
// highlight colour and drop shadows only then, as older systems don't know them.
bool IsWindowsXpOrLater() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  return version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion >= 1);
}

// The work area of the monitor nearest to the window, through the monitor
// functions of the system's user library; the whole screen when they are
// missing.
RECT WorkAreaNear(HWND window) {
  RECT limit{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HMODULE user = LoadLibraryW(L"USER32.DLL");
  if (!user) return limit;
  typedef HMONITOR(WINAPI * MonitorFromWindowProc)(HWND, DWORD);
  typedef BOOL(WINAPI * GetMonitorInfoProc)(HMONITOR, LPMONITORINFO);
  auto monitorFromWindow = reinterpret_cast<MonitorFromWindowProc>(GetProcAddress(user, "MonitorFromWindow"));
  // The A variant serves here because a plain MONITORINFO holds no text.
  auto getMonitorInfo = reinterpret_cast<GetMonitorInfoProc>(GetProcAddress(user, "GetMonitorInfoA"));
  if (monitorFromWindow && getMonitorInfo) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // rcWork leaves out the taskbar. If the call fails, the whole-screen rectangle from above
    // stays in force.
    if (getMonitorInfo(monitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) limit = info.rcWork;
  }
  FreeLibrary(user);
  return limit;
}

// Draws a small triangle pointing down, 5 pixels wide and 3 high, with x as its left edge.
void DrawArrow(HDC dc, int x, int yCenter, COLORREF color) {
  const POINT corners[3] = {{x, yCenter - 1}, {x + 4, yCenter - 1}, {x + 2, yCenter + 1}};
  CPen pen;
  pen.CreatePen(PS_SOLID, 1, color);
  CBrush brush;
  brush.CreateSolidBrush(color);
  const int saved = SaveDC(dc);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  SetPolyFillMode(dc, WINDING);
  Polygon(dc, corners, 3);
  // Takes the pen and brush out of the DC before their destructors run; GDI does not delete an
  // object that is still selected.
  RestoreDC(dc, saved);
}

void Fill(HDC dc, const RECT& r, COLORREF color) {
  CBrush brush;
  brush.CreateSolidBrush(color);
  FillRect(dc, &r, brush);
}

}  // namespace

// The index of an entry is its cell number in the palette, counted along the rows from the top
// left, so reordering entries moves the swatches. The names serve as tooltips.
const ColorPaletteEntry g_ColorPalette[kColorPaletteCount] = {
    {Rgb(0, 0, 0), L"Black"},
    {Rgb(165, 42, 0), L"Brown"},
    {Rgb(0, 64, 64), L"Dark Olive Green"},
    {Rgb(0, 85, 0), L"Dark Green"},
    {Rgb(0, 0, 94), L"Dark Teal"},
    {Rgb(0, 0, 139), L"Dark blue"},
    {Rgb(75, 0, 130), L"Indigo"},
    {Rgb(40, 40, 40), L"Dark grey"},
    {Rgb(139, 0, 0), L"Dark red"},
    {Rgb(255, 104, 32), L"Orange"},
    {Rgb(139, 139, 0), L"Dark yellow"},
    {Rgb(0, 147, 0), L"Green"},
    {Rgb(56, 142, 142), L"Teal"},
    {Rgb(0, 0, 255), L"Blue"},
    {Rgb(123, 123, 192), L"Blue-grey"},
    {Rgb(102, 102, 102), L"Grey - 40"},
    {Rgb(255, 0, 0), L"Red"},
    {Rgb(255, 173, 91), L"Light orange"},
    {Rgb(50, 205, 50), L"Lime"},
    {Rgb(60, 179, 113), L"Sea green"},
    {Rgb(127, 255, 212), L"Aqua"},
    {Rgb(125, 158, 192), L"Light blue"},
    {Rgb(128, 0, 128), L"Violet"},
    {Rgb(127, 127, 127), L"Grey - 50"},
    {Rgb(255, 192, 203), L"Pink"},
    {Rgb(255, 215, 0), L"Gold"},
    {Rgb(255, 255, 0), L"Yellow"},
    {Rgb(0, 255, 0), L"Bright green"},
    {Rgb(64, 224, 208), L"Turquoise"},
    {Rgb(192, 255, 255), L"Skyblue"},
    {Rgb(72, 0, 72), L"Plum"},
    {Rgb(192, 192, 192), L"Light grey"},
    {Rgb(255, 228, 225), L"Rose"},
    {Rgb(210, 180, 140), L"Tan"},
    {Rgb(255, 255, 224), L"Light yellow"},
    {Rgb(152, 251, 152), L"Pale green "},
    {Rgb(175, 238, 238), L"Pale turquoise"},
    {Rgb(104, 131, 139), L"Pale blue"},
    {Rgb(230, 230, 250), L"Lavender"},
    {Rgb(255, 255, 255), L"White"},
};

// The picker's messages go to alternate message map 1 of this object, so popup and button share
// the members. m_Rows rounds up: a partly filled last row counts as a row.
CColorButton::CColorButton()
    : m_Color(CLR_DEFAULT),
      m_DefaultColor(ColorButtonDefaultColor()),
      m_AutomaticText(L"Automatic"),
      m_MoreColorsText(L"More Colors..."),
      m_wndPicker(kPickerClassName, this, 1),
      m_Rows((kColorPaletteCount + kColumns - 1) / kColumns) {}

CColorButton::~CColorButton() { ReleasePickerResources(); }

BOOL CColorButton::SubclassWindow(HWND button) {
  if (!CWindowImpl<CColorButton>::SubclassWindow(button)) return FALSE;
  // With this style Windows sends WM_DRAWITEM to the parent, which has to hand it back for
  // OnDrawItem to run.
  ModifyStyle(0, BS_OWNERDRAW);
  return TRUE;
}

LRESULT CColorButton::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& handled) {
  // Leave tracking is used up by one WM_MOUSELEAVE, so it is requested again at each entry;
  // m_Hover keeps further moves from requesting it and repainting every time.
  if (!m_Hover) {
    m_Hover = TRUE;
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    _TrackMouseEvent(&track);
    Invalidate();
  }
  // Left unhandled so that the button's own mouse processing still runs.
  handled = FALSE;
  return 0;
}

LRESULT CColorButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& handled) {
  if (m_Hover) {
    m_Hover = FALSE;
    Invalidate();
  }
  handled = FALSE;
  return 0;
}

LRESULT CColorButton::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  HDC dc = item->hDC;
  const int saved = SaveDC(dc);
  const int edgeX = GetSystemMetrics(SM_CXEDGE), edgeY = GetSystemMetrics(SM_CYEDGE);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  const bool focused = (item->itemState & ODS_FOCUS) != 0;

  RECT r = item->rcItem;
  UINT frame = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
  if (selected) frame |= DFCS_PUSHED;
  if (disabled) frame |= DFCS_INACTIVE;
  DrawFrameControl(dc, &r, DFC_BUTTON, frame);
  // An open popup keeps the button looking pressed, although the mouse button is already up.
  if (selected || m_PopupOpen) OffsetRect(&r, 1, 1);
  if (focused || m_PopupOpen) {
    RECT focus = r;
    focus.right -= 1;
    DrawFocusRect(dc, &focus);
  }
  InflateRect(&r, -edgeX, -edgeY);

  // Works from the right edge inwards. With edges of 2 pixels and r.right at 80, the arrow starts
  // at 75, the etched separator ends at 74 and the swatch ends at 69.
  const int arrowX = r.right - edgeX / 2 - 4;
  DrawArrow(dc, arrowX, (r.top + r.bottom) / 2, disabled ? GetSysColor(COLOR_GRAYTEXT) : Rgb(0, 0, 0));

  r.right = arrowX - edgeX / 2;
  DrawEdge(dc, &r, EDGE_ETCHED, BF_RIGHT);
  r.right -= 2 * edgeX + 1;

  // A disabled button shows no colour, just its face and a grey arrow.
  if (!disabled) {
    Fill(dc, r, GetSwatchColor());
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  RestoreDC(dc, saved);
  return TRUE;
}

// The structure lives on the stack. SendMessageW returns after the parent has handled it, so a
// handler must copy what it wants to keep.
void CColorButton::SendNotify(UINT code, COLORREF color) {
  ColorButtonNotify notify{};
  notify.hdr.hwndFrom = m_hWnd;
  notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  notify.hdr.code = code;
  notify.valid = TRUE;
  notify.color = color;
  ::SendMessageW(GetParent(), WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
}

// The parent sees drop-down first, then selection change if the colour differs, then close-up, and
// last the accepted or cancelled end. When the later notifications go out, m_Color already holds
// the result. Picking the same colour again is accepted but sends no selection change.
LRESULT CColorButton::OnClicked(WORD, WORD, HWND, BOOL&) {
  m_PopupOpen = TRUE;
  Invalidate();
  SendNotify(kColorDropDown, m_Color);
  const COLORREF before = m_Color;
  const BOOL accepted = ShowPicker();
  m_PopupOpen = FALSE;
  if (accepted) {
    if (m_Color != before) SendNotify(kColorSelChange, m_Color);
    SendNotify(kColorCloseUp, m_Color);
    SendNotify(kColorSelEndOk, m_Color);
  } else {
    SendNotify(kColorCloseUp, m_Color);
    SendNotify(kColorSelEndCancel, m_Color);
  }
  Invalidate();
  return 0;
}

// Returns TRUE if the user settled on a colour, which is then in m_Color; on FALSE m_Color is as
// it was. The call blocks until the popup is closed, and the colour dialog too if it was asked
// for.
BOOL CColorButton::ShowPicker() {
  const bool xp = IsWindowsXpOrLater();
  m_FlatMenus = FALSE;
  if (xp) SystemParametersInfoW(SPI_GETFLATMENU, 0, &m_FlatMenus, 0);

  // Read anew at each opening, so a change of the system's colours shows the next time.
  m_MenuColor = GetSysColor(COLOR_MENU);
  m_HighlightColor = GetSysColor(COLOR_HIGHLIGHT);
  m_MenuHighlightColor = GetSysColor(xp ? COLOR_MENUHILIGHT : COLOR_HIGHLIGHT);
  m_HighlightTextColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_MenuTextColor = GetSysColor(COLOR_MENUTEXT);
  m_BlendColor = Blend(m_MenuColor, m_HighlightColor);

  m_Edge = SIZE{GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE)};
  m_CurrentCell = kNoCell;
  m_ChosenCell = kNoCell;
  m_ChosenColor = m_Color;

  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    m_PickerFont = CreateFontIndirectW(&metrics.lfMessageFont);

  // LOGPALETTE already contains one entry, hence the count less one.
  std::vector<BYTE> paletteBytes(sizeof(LOGPALETTE) + (kColorPaletteCount - 1) * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(paletteBytes.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = kColorPaletteCount;
  for (int i = 0; i < kColorPaletteCount; ++i) {
    logical->palPalEntry[i].peRed = GetRValue(g_ColorPalette[i].color);
    logical->palPalEntry[i].peGreen = GetGValue(g_ColorPalette[i].color);
    logical->palPalEntry[i].peBlue = GetBValue(g_ColorPalette[i].color);
    logical->palPalEntry[i].peFlags = 0;
  }
  m_Palette = CreatePalette(logical);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_SAVEBITS | CS_CLASSDC | CS_HREDRAW | CS_VREDRAW;
  BOOL dropShadow = FALSE;
  if (xp && SystemParametersInfoW(SPI_GETDROPSHADOW, 0, &dropShadow, 0) && dropShadow) wc.style |= CS_DROPSHADOW;
  // The class itself does nothing special; the popup gets its behaviour when m_wndPicker
  // subclasses it below.
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = _Module.GetModuleInstance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_MENU + 1));
  wc.lpszClassName = kPickerClassName;
  m_ClassRegistered = RegisterClassExW(&wc) != 0;

  RECT button;
  GetWindowRect(&button);
  // The 100 x 100 size is provisional: SetPickerWindowSize replaces it before the popup is shown.
  // The position matters, as the button's lower left corner is where the layout starts from.
  HWND popup = CreateWindowExW(0, kPickerClassName, L"", WS_POPUP, button.left, button.bottom, 100, 100, GetParent(),
                               nullptr, _Module.GetModuleInstance(), nullptr);
  if (!popup || !m_wndPicker.SubclassWindow(popup)) {
    if (popup) ::DestroyWindow(popup);
    ReleasePickerResources();
    return FALSE;
  }

  // This order is needed: the tooltips use the cell rectangles computed by the sizing, and the
  // marked cell must be known before the first paint.
  SetPickerWindowSize();
  CreatePickerToolTips();
  FindCellFromColor(m_Color);
  // Shown without activation, so the focus stays where it was. Key presses still reach the picker,
  // because its loop reads every message of the thread.
  m_wndPicker.ShowWindow(SW_SHOWNA);
  m_wndPicker.UpdateWindow();

  m_Accepted = RunPickerLoop();

  // The capture is still held if the loop ended on WM_QUIT.
  if (GetCapture() == m_wndPicker.m_hWnd) ReleaseCapture();
  if (m_wndToolTip.IsWindow()) m_wndToolTip.DestroyWindow();
  m_wndToolTip.m_hWnd = nullptr;
  if (m_wndPicker.IsWindow()) m_wndPicker.DestroyWindow();
  m_wndPicker.m_hWnd = nullptr;

  // More Colors has no colour of its own, so m_ChosenColor is not used for it. Cancelling the
  // dialog turns the whole choice into a cancel.
  if (m_Accepted && m_CurrentCell == kMoreColorsCell) {
    // The dialog starts from the colour the swatch shows, never from the
    // Automatic marker, which is no colour at all.
    CColorDialog dialog(GetSwatchColor(), CC_FULLOPEN | CC_ANYCOLOR, m_hWnd);
    if (dialog.DoModal(m_hWnd) == IDOK) m_Color = dialog.GetColor();
    else m_Accepted = FALSE;
  } else if (m_Accepted) {
    m_Color = m_ChosenColor;
  }
  ReleasePickerResources();
  return m_Accepted;
}

// The capture is the loop's running condition: each way of finishing releases it, and so does
// another window taking it, which leaves the result FALSE. With the capture held, a click beside
// the popup arrives here too.
BOOL CColorButton::RunPickerLoop() {
  m_Accepted = FALSE;
  HWND popup = m_wndPicker.m_hWnd;
  ::SetCapture(popup);
  MSG message;
  while (GetCapture() == popup) {
    if (!GetMessageW(&message, nullptr, 0, 0)) {
      // Posts WM_QUIT again, since this loop has consumed it and the outer message loop needs it
      // to end.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (m_wndToolTip.IsWindow()) m_wndToolTip.RelayEvent(&message);
    auto pointOf = [&](const MSG& m) {
      POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      // Cell rectangles are in the popup's client coordinates; a message for another window is
      // converted first.
      if (m.hwnd && m.hwnd != popup) ::MapWindowPoints(m.hwnd, popup, &p, 1);
      return p;
    };
    switch (message.message) {
      case WM_KEYDOWN:
        OnPickerKeyDown(static_cast<UINT>(message.wParam));
        break;
      // Dropped, like the key presses, so that the window with the focus does not act on the
      // picker's keys.
      case WM_KEYUP:
        break;
      case WM_MOUSEMOVE: {
        const int cell = PickerHitTest(pointOf(message));
        if (cell != m_CurrentCell) ChangePickerSelection(cell);
        break;
      }
      case WM_LBUTTONUP: {
        const int cell = PickerHitTest(pointOf(message));
        // The release may come without a move before it, so the selection is brought up to the
        // point first; ShowPicker reads m_CurrentCell afterwards.
        if (cell != m_CurrentCell) ChangePickerSelection(cell);
        ReleaseCapture();
        m_Accepted = cell != kNoCell;
        break;
      }
      case WM_RBUTTONDOWN:
        ReleaseCapture();
        m_Accepted = FALSE;
        break;
      default:
        DispatchMessageW(&message);
        break;
    }
  }
  return m_Accepted;
}

// May be called at any time and repeatedly, as each handle is cleared once freed. Windows go
// first: a class cannot be unregistered while a window of it exists, and the tooltip goes before
// the popup that owns it.
void CColorButton::ReleasePickerResources() {
  if (m_wndToolTip.IsWindow()) m_wndToolTip.DestroyWindow();
  m_wndToolTip.m_hWnd = nullptr;
  if (m_wndPicker.m_hWnd && m_wndPicker.IsWindow()) m_wndPicker.DestroyWindow();
  m_wndPicker.m_hWnd = nullptr;
  if (m_PickerFont) DeleteObject(m_PickerFont);
  m_PickerFont = nullptr;
  if (m_Palette) DeleteObject(m_Palette);
  m_Palette = nullptr;
  if (m_ClassRegistered) UnregisterClassW(kPickerClassName, _Module.GetModuleInstance());
  m_ClassRegistered = false;
}

// Stacks the Automatic row, the palette and the More Colors row. Both rows share the larger text
// size plus 10 pixels each way: a 60 x 13 text makes a 70 x 23 row. An empty text gives a row of
// height 0, which no point can hit.
void CColorButton::SetPickerWindowSize() {
  SIZE text{0, 0};
  if (!m_AutomaticText.empty() || !m_MoreColorsText.empty()) {
    HDC dc = m_wndPicker.GetDC();
    HGDIOBJ old = SelectObject(dc, m_PickerFont ? m_PickerFont : GetStockObject(DEFAULT_GUI_FONT));
    for (const std::wstring* t : {&m_AutomaticText, &m_MoreColorsText}) {
      SIZE extent{0, 0};
      if (!t->empty()) GetTextExtentPoint32W(dc, t->c_str(), static_cast<int>(t->size()), &extent);
      text.cx = std::max(text.cx, extent.cx);
      text.cy = std::max(text.cy, extent.cy);
    }
    SelectObject(dc, old);
    m_wndPicker.ReleaseDC(dc);
    text.cx += 2 * (kRowBorder.cx + kRowMargin.cx);
    text.cy += 2 * (kRowBorder.cy + kRowMargin.cy);
  }

  const int width = std::max<int>(kPaletteWidth, text.cx);
  m_AutomaticRect = RECT{0, 0, width, m_AutomaticText.empty() ? 0 : text.cy};
  // Centres the palette if a row text is wider.
  m_PaletteRect.left = (width - kPaletteWidth) / 2;
  m_PaletteRect.top = m_AutomaticRect.bottom;
  m_PaletteRect.right = m_PaletteRect.left + kPaletteWidth;
  m_PaletteRect.bottom = m_PaletteRect.top + m_Rows * kCellSize;
  m_MoreColorsRect =
      RECT{0, m_PaletteRect.bottom, width, m_PaletteRect.bottom + (m_MoreColorsText.empty() ? 0 : text.cy)};

  RECT window;
  m_wndPicker.GetWindowRect(&window);
  // The window is sized from rectangles that still start at 0,0, with an edge on either side; only
  // afterwards do they move inwards by one edge, to leave room for the frame.
  window.right = window.left + m_MoreColorsRect.right + 2 * m_Edge.cx;
  window.bottom = window.top + m_MoreColorsRect.bottom + 2 * m_Edge.cy;
  for (RECT* area : {&m_AutomaticRect, &m_PaletteRect, &m_MoreColorsRect}) OffsetRect(area, m_Edge.cx, m_Edge.cy);

  const RECT limit = WorkAreaNear(m_hWnd);
  if (window.right > limit.right) OffsetRect(&window, limit.right - window.right, 0);
  // Tested after the right side, so a popup wider than the work area keeps its left part visible.
  if (window.left < limit.left) OffsetRect(&window, limit.left - window.left, 0);
  if (window.bottom > limit.bottom) {
    // No room below: the palette opens above the button.
    RECT button;
    GetWindowRect(&button);
    // With the button from 700 to 722, the popup from 722 to 900 and a limit of 860, the shift is
    // 700 - 900 = -200 and the popup ends up from 522 to 700.
    OffsetRect(&window, 0, button.top - window.bottom);
  }
  m_wndPicker.MoveWindow(&window, TRUE);
}

void CColorButton::CreatePickerToolTips() {
  m_wndToolTip.Create(m_wndPicker.m_hWnd);
  if (!m_wndToolTip.IsWindow()) return;
  for (int cell = 0; cell < kColorPaletteCount; ++cell) {
    RECT r;
    if (!GetCellRect(cell, &r)) continue;
    CToolInfo tool(0, m_wndPicker.m_hWnd, 1, &r, const_cast<LPWSTR>(g_ColorPalette[cell].name));
    m_wndToolTip.AddTool(&tool);
  }
}

// Sets the cell marked as the present choice: pure blue marks cell 13, a colour outside the table
// marks More Colors. CLR_DEFAULT without an Automatic row matches no entry and ends there as well.
// With no More Colors row nothing is marked.
void CColorButton::FindCellFromColor(COLORREF color) {
  if (color == CLR_DEFAULT && !m_AutomaticText.empty()) {
    m_ChosenCell = kAutomaticCell;
    return;
  }
  for (int i = 0; i < kColorPaletteCount; ++i) {
    if (g_ColorPalette[i].color == color) {
      m_ChosenCell = i;
      return;
    }
  }
  m_ChosenCell = m_MoreColorsText.empty() ? kNoCell : kMoreColorsCell;
}

const std::wstring& CColorButton::RowText(int cell) const {
  return cell == kAutomaticCell ? m_AutomaticText : m_MoreColorsText;
}

// Returns false, leaving the rectangle untouched, for a row without text, for kNoCell and for
// numbers past the table. Drawing relies on this to skip them. Cell 0 is the palette's top left;
// cell kColumns starts the second row, 18 pixels lower.
bool CColorButton::GetCellRect(int cell, RECT* rect) const {
  if (cell == kAutomaticCell || cell == kMoreColorsCell) {
    if (RowText(cell).empty()) return false;
    *rect = cell == kAutomaticCell ? m_AutomaticRect : m_MoreColorsRect;
    return true;
  }
  if (cell < 0 || cell >= kColorPaletteCount) return false;
  rect->left = m_PaletteRect.left + (cell % kColumns) * kCellSize;
  rect->top = m_PaletteRect.top + (cell / kColumns) * kCellSize;
  rect->right = rect->left + kCellSize;
  rect->bottom = rect->top + kCellSize;
  return true;
}

int CColorButton::PickerHitTest(POINT point) const {
  if (PtInRect(&m_MoreColorsRect, point)) return kMoreColorsCell;
  if (PtInRect(&m_AutomaticRect, point)) return kAutomaticCell;
  if (!PtInRect(&m_PaletteRect, point)) return kNoCell;
  const int row = (point.y - m_PaletteRect.top) / kCellSize;
  const int column = (point.x - m_PaletteRect.left) / kCellSize;
  const int cell = row * kColumns + column;
  // The last test catches the blank places after the final entry in a partly filled last row.
  if (row < 0 || row >= m_Rows || column < 0 || column >= kColumns || cell >= kColorPaletteCount) return kNoCell;
  return cell;
}

bool CColorButton::IsRealCell(int cell) const {
  return cell == kAutomaticCell || cell == kMoreColorsCell || (cell >= 0 && cell < kColorPaletteCount);
}

// Moves the highlight and draws both cells at once, without waiting for a paint. With kNoCell it
// only removes the highlight; m_ChosenColor then keeps the last colour, which does no harm to the
// result because leaving without a current cell counts as a cancel.
void CColorButton::ChangePickerSelection(int cell) {
  if (cell >= kColorPaletteCount) cell = kMoreColorsCell;
  HDC dc = m_wndPicker.GetDC();
  if (IsRealCell(m_CurrentCell)) {
    const int old = m_CurrentCell;
    // Cleared before drawing, because DrawPickerCell picks the look by comparing with
    // m_CurrentCell.
    m_CurrentCell = kNoCell;
    DrawPickerCell(dc, old);
  }
  m_CurrentCell = cell;
  DrawPickerCell(dc, cell);
  m_wndPicker.ReleaseDC(dc);
  if (cell == kAutomaticCell) m_ChosenColor = CLR_DEFAULT;
  else if (cell >= 0) m_ChosenColor = g_ColorPalette[cell].color;
}

// Enter and Space accept the current cell, or cancel if there is none; Escape cancels. Arrows move
// through a ring of Automatic, palette cells and More Colors.
void CColorButton::OnPickerKeyDown(UINT key) {
  int step = 0;
  switch (key) {
    case VK_RETURN:
    case VK_SPACE:
      if (m_CurrentCell == kNoCell) {
        m_ChosenColor = m_Color;
        m_Accepted = FALSE;
      } else {
        m_Accepted = TRUE;
      }
      ReleaseCapture();
      return;
    case VK_ESCAPE:
      m_ChosenColor = m_Color;
      m_Accepted = FALSE;
      ReleaseCapture();
      return;
    case VK_LEFT: step = -1; break;
    case VK_RIGHT: step = 1; break;
    case VK_UP: step = -kColumns; break;
    case VK_DOWN: step = kColumns; break;
    default: return;
  }
  const bool forward = step > 0;
  const int last = kColorPaletteCount - 1;
  int target;
  // With nothing current yet, Right or Down enters at Automatic, Left or Up at More Colors.
  if (m_CurrentCell == kNoCell) target = forward ? kAutomaticCell : kMoreColorsCell;
  else if (m_CurrentCell == kAutomaticCell) target = forward ? 0 : kMoreColorsCell;
  else if (m_CurrentCell == kMoreColorsCell) target = forward ? kAutomaticCell : last;
  else {
    // Left from cell 0 gives -1 and goes to Automatic; Down from the bottom row passes the last
    // index and goes to More Colors.
    target = m_CurrentCell + step;
    if (target < 0) target = kAutomaticCell;
    else if (target > last) target = kMoreColorsCell;
  }
  // A row without text is passed over in the direction of the step; the
  // palette cells always stop the walk.
  while ((target == kAutomaticCell || target == kMoreColorsCell) && RowText(target).empty()) {
    if (target == kAutomaticCell) target = forward ? 0 : kMoreColorsCell;
    else target = forward ? kAutomaticCell : last;
  }
  ChangePickerSelection(target);
}

LRESULT CColorButton::OnPickerPaint(UINT, WPARAM, LPARAM, BOOL&) {
  CPaintDC dc(m_wndPicker.m_hWnd);
  RECT client;
  m_wndPicker.GetClientRect(&client);
  if (m_FlatMenus) {
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    // The pen is destroyed at the end of this block while the paint DC lives on, so it must be
    // deselected here.
    SelectObject(dc, old);
  } else {
    DrawEdge(dc, &client, EDGE_RAISED, BF_RECT);
  }
  if (!m_AutomaticText.empty()) DrawPickerCell(dc, kAutomaticCell);
  for (int cell = 0; cell < kColorPaletteCount; ++cell) DrawPickerCell(dc, cell);
  if (!m_MoreColorsText.empty()) DrawPickerCell(dc, kMoreColorsCell);
  return 0;
}

LRESULT CColorButton::OnPickerQueryNewPalette(UINT message, WPARAM wParam, LPARAM lParam, BOOL&) {
  Invalidate();
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CColorButton::OnPickerPaletteChanged(UINT message, WPARAM wParam, LPARAM lParam, BOOL&) {
  const LRESULT result = DefWindowProc(message, wParam, lParam);
  if (reinterpret_cast<HWND>(wParam) != m_hWnd) Invalidate();
  return result;
}

// Draws one cell or row completely, background included, so it can replace any earlier state. The
// current cell's look wins over the chosen cell's blend when they are the same.
void CColorButton::DrawPickerCell(HDC dc, int cell) {
  RECT r;
  if (!GetCellRect(cell, &r)) return;
  // The two text rows have negative numbers, palette cells count from 0.
  const bool row = cell < 0;
  const SIZE margin = row ? kRowMargin : kCellMargin;
  const SIZE border = row ? kRowBorder : kCellBorder;

  bool highlighted = true;
  COLORREF background = 0, text = m_MenuTextColor;
  if (cell == m_CurrentCell) {
    background = m_MenuHighlightColor;
    text = m_HighlightTextColor;
  } else if (cell == m_ChosenCell) {
    background = m_BlendColor;
  } else {
    highlighted = false;
  }

  const int saved = SaveDC(dc);
  if (!row && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) && m_Palette) {
    SelectPalette(dc, m_Palette, FALSE);
    RealizePalette(dc);
  }
  if (highlighted) {
    if (row) {
      Fill(dc, r, m_MenuColor);
      InflateRect(&r, -margin.cx, -margin.cy);
    }
    Fill(dc, r, m_HighlightColor);
    InflateRect(&r, -1, -1);
    Fill(dc, r, background);
    // One border pixel is already used by the highlight frame. The total inset equals that of the
    // plain branch, 5 pixels for a row and 2 for a cell, so the contents don't shift when the
    // highlight comes or goes.
    InflateRect(&r, -(border.cx - 1), -(border.cy - 1));
  } else {
    Fill(dc, r, m_MenuColor);
    InflateRect(&r, -(margin.cx + border.cx), -(margin.cy + border.cy));
  }
  if (row) {
    const std::wstring& label = RowText(cell);
    if (m_PickerFont) SelectObject(dc, m_PickerFont);
    SetTextColor(dc, text);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  } else {
    // Leaves a shadow outline 1 pixel wide around 12 x 12 pixels of colour.
    Fill(dc, r, GetSysColor(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
    Fill(dc, r, g_ColorPalette[cell].color);
  }
  RestoreDC(dc, saved);
}
