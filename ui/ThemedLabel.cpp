#include "ui/ThemedLabel.h"

namespace {

constexpr UINT kLabelTextFlags = DT_SINGLELINE | DT_NOPREFIX;  // 0x820
constexpr int kTextBufferLength = 600;

}  // namespace

CThemedLabelCtrl::~CThemedLabelCtrl() { DropBrush(); }

void CThemedLabelCtrl::DropBrush() {
  if (m_BackgroundBrush) DeleteObject(m_BackgroundBrush);
  m_BackgroundBrush = nullptr;
}

BOOL CThemedLabelCtrl::SubclassWindow(HWND window) {
  if (!CWindowImpl<CThemedLabelCtrl, CStatic>::SubclassWindow(window)) return FALSE;
  BOOL handled = TRUE;
  // An existing control had its WM_CREATE before it was subclassed, so the setup is run by hand.
  OnCreate(WM_CREATE, 0, 0, handled);
  return TRUE;
}

LRESULT CThemedLabelCtrl::OnCreate(UINT, WPARAM, LPARAM, BOOL& handled) {
  // The painting to copy is that of the window the label sits in: the
  // parent chain is followed through child windows only, since the parent
  // of a popup is its owner, another window altogether.
  HWND top = m_hWnd;
  // For a label in a child page of a popup dialog the walk goes label, page, dialog, and stops
  // there because the dialog lacks WS_CHILD.
  while (top && (::GetWindowLongW(top, GWL_STYLE) & WS_CHILD)) {
    HWND parent = ::GetParent(top);
    if (!parent) break;
    top = parent;
  }
  m_TopWindow = top;
  m_DrawTextFlags = kLabelTextFlags;
  m_Font = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(m_hWnd), WM_GETFONT, 0, 0));
  m_TextColor = RGB(0, 0, 0);
  handled = FALSE;
  return 0;
}

// Reports the erase as done; DoPaint fills the background together with the text, which avoids
// flicker.
LRESULT CThemedLabelCtrl::OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

LRESULT CThemedLabelCtrl::OnMoveOrSize(UINT, WPARAM, LPARAM, BOOL&) {
  DropBrush();
  return 1;
}

LRESULT CThemedLabelCtrl::OnSetFont(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
  m_Font = reinterpret_cast<HFONT>(wParam);
  handled = FALSE;
  return 0;
}

LRESULT CThemedLabelCtrl::OnSetText(UINT message, WPARAM wParam, LPARAM lParam, BOOL&) {
  // The text must be stored first, since the immediate redraw reads it back with GetWindowTextW.
  const LRESULT result = DefWindowProc(message, wParam, lParam);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return result;
}

LRESULT CThemedLabelCtrl::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&) {
  // WM_PRINTCLIENT brings its device context in wParam; BeginPaint is only for a WM_PAINT that
  // brings none.
  if (wParam) {
    DoPaint(reinterpret_cast<HDC>(wParam));
  } else {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(&paint);
    DoPaint(dc);
    EndPaint(&paint);
  }
  return 0;
}

void CThemedLabelCtrl::DoPaint(HDC dc) {
  RECT client;
  GetClientRect(&client);
  if (!m_BackgroundBrush) m_BackgroundBrush = CreateParentBackgroundBrush(m_hWnd, m_TopWindow);
  if (m_BackgroundBrush) {
    HGDIOBJ old = ::SelectObject(dc, m_BackgroundBrush);
    ::PatBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, PATCOPY);
    ::SelectObject(dc, old);
  }
  wchar_t text[kTextBufferLength] = {0};
  ::GetWindowTextW(m_hWnd, text, kTextBufferLength);
  HGDIOBJ oldFont = m_Font ? ::SelectObject(dc, m_Font) : nullptr;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, m_TextColor);
  ::DrawTextW(dc, text, -1, &client, m_DrawTextFlags);
  if (oldFont) ::SelectObject(dc, oldFont);
}

HBRUSH CreateParentBackgroundBrush(HWND child, HWND ancestor) {
  if (!child || !ancestor) return nullptr;
  HDC ancestorDc = ::GetDC(ancestor);
  if (!ancestorDc) return nullptr;
  RECT ancestorRect, childRect;
  ::GetWindowRect(ancestor, &ancestorRect);
  ::GetWindowRect(child, &childRect);
  const int width = ancestorRect.right - ancestorRect.left, height = ancestorRect.bottom - ancestorRect.top;
  const int childWidth = childRect.right - childRect.left, childHeight = childRect.bottom - childRect.top;

  HDC whole = ::CreateCompatibleDC(ancestorDc);
  // Made from the window's context: a new memory context holds a monochrome bitmap, and one
  // compatible with it would lose the colours.
  HBITMAP wholeBitmap = ::CreateCompatibleBitmap(ancestorDc, width, height);
  HGDIOBJ oldWhole = ::SelectObject(whole, wholeBitmap);
  ::SendMessageW(ancestor, WM_ERASEBKGND, reinterpret_cast<WPARAM>(whole), 0);
  ::SendMessageW(ancestor, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(whole),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);

  HDC part = ::CreateCompatibleDC(nullptr);
  HBITMAP partBitmap = ::CreateCompatibleBitmap(ancestorDc, childWidth, childHeight);
  HGDIOBJ oldPart = ::SelectObject(part, partBitmap);
  // The ancestor painted with its client origin at 0,0. With that origin at screen (100, 130) and
  // the label at (150, 180), the copy starts at (50, 50).
  POINT at = {childRect.left, childRect.top};
  ::ScreenToClient(ancestor, &at);
  ::BitBlt(part, 0, 0, childWidth, childHeight, whole, at.x, at.y, SRCCOPY);
  ::SelectObject(part, oldPart);
  // The brush keeps its own copy of the pattern, so the bitmap can be deleted below.
  HBRUSH brush = ::CreatePatternBrush(partBitmap);

  ::SelectObject(whole, oldWhole);
  ::DeleteObject(wholeBitmap);
  ::DeleteObject(partBitmap);
  ::DeleteDC(part);
  ::DeleteDC(whole);
  ::ReleaseDC(ancestor, ancestorDc);
  return brush;
}
