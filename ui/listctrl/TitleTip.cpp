// The title tip of clipped list cells (TitleTip.h).
#include "ui/listctrl/TitleTip.h"

#include <vector>

#include "ui/listctrl/ListDrawing.h"
#include "ui/listctrl/ListWindowClasses.h"

namespace {

constexpr COLORREF kOuterFrame = 0xDCDCDC;
constexpr COLORREF kInnerFrame = 0xF5F5F5;
constexpr COLORREF kGradientTop = 0xFAFAFA;
constexpr COLORREF kGradientBottom = 0xEBEBEB;
// Show measures and OnPaint draws with these same flags, so the measured width holds for the
// painted text. DT_NOPREFIX keeps an ampersand as a plain character.
constexpr UINT kTextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
// Wider than the measured text by the text's inset and a margin after it.
constexpr int kExtraWidth = 11;

// The themed look needs the visual-style library.
bool VisualStylesAvailable() {
  // Only the success of the load matters, so the handle is given back at once.
  HMODULE library = ::LoadLibraryW(L"uxtheme.dll");
  if (!library) return false;
  ::FreeLibrary(library);
  return true;
}

std::wstring WindowText(HWND window) {
  int length = ::GetWindowTextLengthW(window);
  // The extra element holds the terminating null, so an empty title still gives a valid buffer.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  ::GetWindowTextW(window, buffer.data(), length + 1);
  return std::wstring(buffer.data());
}

}  // namespace

CTitleTip::~CTitleTip() { DeleteFont(); }

void CTitleTip::DeleteFont() {
  if (m_Font) ::DeleteObject(m_Font);
  m_Font = nullptr;
}

BOOL CTitleTip::Create(HWND list, BOOL themed) {
  // A repeated call starts by releasing the previous window and font.
  Destroy();
  m_List = list;
  m_Themed = themed && VisualStylesAvailable();
  m_Background = ::GetSysColor(COLOR_INFOBK);
  m_TextColour = ::GetSysColor(m_Themed ? COLOR_WINDOWTEXT : COLOR_INFOTEXT);
  RECT empty{0, 0, 0, 0};
  if (!CWindowImpl::Create(list, empty)) return FALSE;
  // The first Create registers the window class, so the atom is filled in only from here on.
  RememberWindowClass(GetWndClassInfo().m_wc.lpszClassName, _Module.GetModuleInstance(), &GetWndClassInfo().m_atom);
  // Setting a maximum width makes the tooltip honour line breaks, and one this large leaves
  // practically no automatic wrapping.
  if (m_ToolTip.Create(m_hWnd)) m_ToolTip.SetMaxTipWidth(32767);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    m_Font = ::CreateFontIndirectW(&metrics.lfMessageFont);
  return m_Font != nullptr;
}

void CTitleTip::Destroy() {
  // DestroyWindow runs OnDestroy before it returns, which ends the tooltip and the capture. The
  // font goes last, once no paint can select it.
  if (IsWindow()) DestroyWindow();
  m_hWnd = nullptr;
  m_ToolTip.m_hWnd = nullptr;
  DeleteFont();
}

void CTitleTip::Hide() {
  if (IsWindow()) ShowWindow(SW_HIDE);
}

BOOL CTitleTip::Show(const RECT& textRect, const std::wstring& text, const std::wstring& toolTip) {
  if (!IsWindow() || text.empty()) return FALSE;
  m_ToolTipText = toolTip;
  SetWindowText(text.c_str());

  RECT measured = textRect;
  {
    CClientDC dc(m_hWnd);
    HFONT old = dc.SelectFont(m_Font);
    // DT_CALCRECT draws nothing and only moves the right edge of the single line, so the tip's own
    // font has to be selected first.
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | kTextFormat);
    dc.SelectFont(old);
  }
  int width = measured.right - measured.left;
  // With a rectangle 100 wide, a text of 99 counts as fitting and one of 100 brings up the tip.
  if (width <= textRect.right - textRect.left - 1) return FALSE;

  if (m_ToolTip.IsWindow()) {
    // Deactivating the control keeps the text of an earlier cell from popping up over this one.
    if (m_ToolTipText.empty()) {
      m_ToolTip.Activate(FALSE);
    } else {
      m_ToolTip.DelTool(m_hWnd, reinterpret_cast<UINT_PTR>(m_hWnd));
      m_ToolTip.AddTool(m_hWnd, m_ToolTipText.c_str());
      m_ToolTip.Activate(TRUE);
    }
  }

  Invalidate();
  // For a cell text from x 50 to 150 and a measured width of 180, the window starts at 46 and is
  // 191 wide: the text begins at 50, ends at 230, and 7 pixels remain. SWP_NOACTIVATE leaves the
  // focus where it was.
  if (!SetWindowPos(nullptr, textRect.left - kTextInset, textRect.top, width + kExtraWidth,
                    textRect.bottom - textRect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_SHOWWINDOW))
    return FALSE;
  // The capture brings in moves outside the tip too, which OnMouseMessage needs in order to hide
  // it.
  SetCapture();
  return TRUE;
}

LRESULT CTitleTip::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
  handled = FALSE;  // default handling follows
  if (m_ToolTip.IsWindow()) {
    MSG msg{m_hWnd, message, wParam, lParam, static_cast<DWORD>(::GetMessageTime()), POINT{0, 0}};
    m_ToolTip.RelayEvent(&msg);
  }
  // The macros keep the sign, as captured points can lie left of or above the window.
  POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // The wheel's point is on the screen already.
  if (message != WM_MOUSEWHEEL && message != WM_MOUSEHWHEEL) ClientToScreen(&screen);

  if (message == WM_MOUSEMOVE) {
    RECT window;
    GetWindowRect(&window);
    if (::PtInRect(&window, screen)) return 0;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    ShowWindow(SW_HIDE);
    return 0;
  }
  if (!m_List || !::IsWindow(m_List)) return 0;
  // The list names its part under the point. For a part outside the client area, such as a scroll
  // bar, button messages are shifted to their non-client twins (WM_LBUTTONDOWN 0x201 less 0x160
  // gives 0xA1) and carry the hit code in wParam. Wheel messages there are not passed on.
  LRESULT hit = ::SendMessageW(m_List, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if (hit == HTCLIENT) {
    POINT client = screen;
    // Wheel messages carry screen coordinates by definition, so theirs stay unconverted.
    if (message != WM_MOUSEWHEEL && message != WM_MOUSEHWHEEL) ::ScreenToClient(m_List, &client);
    ::PostMessageW(m_List, message, wParam, MAKELPARAM(client.x, client.y));
  } else if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) {
    ::PostMessageW(m_List, message - (WM_LBUTTONDOWN - WM_NCLBUTTONDOWN), static_cast<WPARAM>(hit),
                   MAKELPARAM(screen.x, screen.y));
  }
  return 0;
}

LRESULT CTitleTip::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
  CPaintDC dc(m_hWnd);
  RECT client;
  GetClientRect(&client);
  if (m_Themed) {
    HPEN outer = ::CreatePen(PS_SOLID, 1, kOuterFrame);
    HPEN inner = ::CreatePen(PS_SOLID, 1, kInnerFrame);
    HPEN oldPen = dc.SelectPen(outer);
    // The hollow brush makes RoundRect draw outlines only; the gradient then fills what is left
    // inside both frames, 2 pixels in from each edge.
    HBRUSH oldBrush = dc.SelectStockBrush(HOLLOW_BRUSH);
    RECT r = client;
    dc.RoundRect(r.left, r.top, r.right, r.bottom, 5, 5);
    ::InflateRect(&r, -1, -1);
    dc.SelectPen(inner);
    dc.RoundRect(r.left, r.top, r.right, r.bottom, 2, 2);
    ::InflateRect(&r, -1, -1);
    DrawVerticalGradient(dc, r, kGradientTop, kGradientBottom);
    // GDI does not delete a pen that is still selected, so the old objects return first.
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    ::DeleteObject(outer);
    ::DeleteObject(inner);
  } else {
    dc.FillSolidRect(&client, m_Background);
    HBRUSH frame = ::CreateSolidBrush(m_TextColour);
    dc.FrameRect(&client, frame);
    ::DeleteObject(frame);
  }
  std::wstring text = WindowText(m_hWnd);
  RECT r = client;
  // Show moved the window left by this same inset, so the text lands on the cell's.
  r.left += kTextInset;
  HFONT oldFont = dc.SelectFont(m_Font);
  dc.SetTextColor(m_TextColour);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(text.c_str(), static_cast<int>(text.size()), &r, kTextFormat);
  dc.SelectFont(oldFont);
  return 0;
}

// Also runs when the list is destroyed first, since Windows destroys owned windows along with
// their owner.
LRESULT CTitleTip::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  if (m_ToolTip.IsWindow()) m_ToolTip.DestroyWindow();
  m_ToolTip.m_hWnd = nullptr;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  handled = FALSE;
  return 0;
}
