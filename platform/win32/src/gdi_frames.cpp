// Non-client areas in the classic look: frames and edges, the caption with
// its icon, text and buttons, the menu bar, and the window's scroll bars,
// laid out as the window manager measures them (ClientInsets).
#include <algorithm>

#include "gdi_paint.h"

namespace w32sim {
namespace detail {
namespace gdi {

namespace {

// Hands out one of two fonts, slot 1 for captions and slot 0 for menus, created on first use under
// the mutex. Later calls return the same handle, so a change in the system metrics after that has
// no effect. If creation fails, the slot stays null and the next call tries again.
HFONT NonClientFont(bool caption) {
  static HFONT fonts[2] = {};
  Guard g(Mutex());
  HFONT& f = fonts[caption ? 1 : 0];
  if (!f) {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    LOGFONTW lf = caption ? ncm.lfCaptionFont : ncm.lfMenuFont;
    if (caption) lf.lfWeight = FW_BOLD;
    f = CreateFontIndirectW(&lf);
    if (auto* o = FindFont(f)) o->stock = true;  // kept for the process, like the system's own
  }
  return f;
}

// Paints from the outside in: the gradient, then buttons from the right edge and the icon from the
// left. Whatever lies between `left` and `right` at the end is the room for the text.
void PaintCaption(HWND w, HDC dc, const RECT& bar, DWORD style, DWORD exStyle) {
  bool active = GetForegroundWindow() == w;
  TRIVERTEX v[2] = {};
  COLORREF from = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  COLORREF to = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
  // TRIVERTEX channels are 16 bits wide, so each 8-bit value moves to the high byte: 0x80 becomes
  // 0x8000.
  v[0] = TRIVERTEX{bar.left, bar.top, static_cast<COLOR16>(GetRValue(from) << 8), static_cast<COLOR16>(GetGValue(from) << 8),
                   static_cast<COLOR16>(GetBValue(from) << 8), 0};
  v[1] = TRIVERTEX{bar.right, bar.bottom, static_cast<COLOR16>(GetRValue(to) << 8), static_cast<COLOR16>(GetGValue(to) << 8),
                   static_cast<COLOR16>(GetBValue(to) << 8), 0};
  GRADIENT_RECT gr{0, 1};
  GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
  int height = bar.bottom - bar.top;
  int bw = std::min(GetSystemMetrics(SM_CXSIZE) - 2, height - 2), bh = height - 4;
  // `right` moves left past each button. With bar.right 200 and bw 16, close spans 182 to 198,
  // maximize 164 to 180 and minimize 148 to 164, which leaves `right` at 146.
  int right = bar.right - 2;
  bool tool = (exStyle & WS_EX_TOOLWINDOW) != 0;
  if (style & WS_SYSMENU) {
    RECT b{right - bw, bar.top + 2, right, bar.top + 2 + bh};
    DrawFrameControl(dc, &b, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    right = b.left - 2;
    // One of the two styles is enough to draw both buttons; the one whose style is missing is
    // drawn inactive. Tool windows get only the close button.
    if (!tool && (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
      RECT mx{right - bw, b.top, right, b.bottom};
      DrawFrameControl(dc, &mx, DFC_CAPTION,
                       (IsZoomed(w) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) | ((style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
      RECT mn{mx.left - bw, b.top, mx.left, b.bottom};
      DrawFrameControl(dc, &mn, DFC_CAPTION, DFCS_CAPTIONMIN | ((style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
      right = mn.left - 2;
    }
  }
  int left = bar.left + 3;
  // The window's own small icon comes first, and the class icon is used when it has none.
  auto icon = reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(w, GCLP_HICONSM));
  if (icon && (style & WS_SYSMENU) && !tool && !(exStyle & WS_EX_DLGMODALFRAME)) {
    int size = std::min(16, height - 2);
    DrawIconEx(dc, left, bar.top + (height - size) / 2, icon, size, size, 0, nullptr, DI_NORMAL);
    left += size + 3;
  }
  int n = GetWindowTextLengthW(w);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  // The buffer has room for the terminator; the resize then trims it to the characters really
  // copied, which may differ from the length asked for before.
  text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(w, &text[0], n + 1))));
  HGDIOBJ old = SelectObject(dc, NonClientFont(true));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  RECT t{left, bar.top, right, bar.bottom};
  // DT_NOPREFIX keeps an ampersand in a title literal, and a title too long for the gap ends in an
  // ellipsis.
  DrawTextW(dc, text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

// Lays the items out in a single row from left to right, without wrapping.
void PaintMenuBar(HMENU menu, HDC dc, const RECT& bar) {
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENUBAR));
  HGDIOBJ old = SelectObject(dc, NonClientFont(false));
  SetBkMode(dc, TRANSPARENT);
  int x = bar.left;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t buffer[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), buffer, 256, MF_BYPOSITION);
    std::wstring text = buffer;
    // Drops a tab and what follows it. Without a tab, find returns npos and the whole text stays.
    text = text.substr(0, text.find(L'\t'));
    // Items without text, such as separators, take no room in the bar.
    if (text.empty()) continue;
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    SetTextColor(dc, GetSysColor((state & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    // Measures first, then pads 6 pixels on each side: from x 0, a text 30 wide is drawn at 6 to
    // 36 and the next item starts at 42. Both calls must treat ampersands alike, or the width
    // would not fit the drawn text.
    RECT calc{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    RECT item{x + 6, bar.top, x + 6 + calc.right, bar.bottom};
    DrawTextW(dc, text.c_str(), -1, &item, DT_SINGLELINE | DT_VCENTER);
    x = item.right + 6;
  }
  SelectObject(dc, old);
}

}  // namespace

// Works in window coordinates, with 0,0 at the window's top left corner. `r` shrinks as frame,
// edges, caption and menu bar are painted, so their order fixes where each one lands; the scroll
// bars are placed from the client rectangle instead.
void PaintNonClient(HWND w) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
  DWORD exStyle = static_cast<DWORD>(GetWindowLongW(w, GWL_EXSTYLE));
  RECT wr, cr;
  if (!GetWindowRect(w, &wr) || !GetClientRect(w, &cr)) return;
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  // Moves the client rectangle into window coordinates: a window at 100,100 whose client area
  // starts at 104,123 gets an offset of 4,23.
  OffsetRect(&cr, origin.x - wr.left, origin.y - wr.top);
  RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  // A client area that fills the window leaves nothing to paint.
  if (EqualRect(&r, &cr)) return;
  HDC dc = GetWindowDC(w);
  if (!dc) return;
  int frame = 0;
  if (style & WS_THICKFRAME) frame = GetSystemMetrics(SM_CXFRAME);
  else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME)) frame = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER) frame = GetSystemMetrics(SM_CXBORDER);
  if (frame == 1) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  } else if (frame > 1) {
    // The raised edge takes the outer 2 pixels and BF_ADJUST shrinks `ring` past them; the loop
    // fills the rest, so a frame of 4 gets two more rings. `r` is a separate copy and moves in by
    // the full frame width.
    RECT ring = r;
    DrawEdge(dc, &ring, EDGE_RAISED, BF_RECT | BF_ADJUST);
    for (int i = 2; i < frame; ++i) {
      FrameRect(dc, &ring, GetSysColorBrush(COLOR_3DFACE));
      InflateRect(&ring, -1, -1);
    }
    InflateRect(&r, -frame, -frame);
  }
  // BF_ADJUST moves `r` inside the edge, so the caption and menu start within it.
  if (exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain nonzero
  // test would give bordered windows a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int height = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    RECT bar{r.left, r.top, r.right, r.top + height};
    PaintCaption(w, dc, bar, style, exStyle);
    r.top = bar.bottom;
  }
  // A child window has an identifier where others have a menu, so it is not asked for one.
  HMENU menu = (style & WS_CHILD) ? nullptr : GetMenu(w);
  if (menu) {
    RECT bar{r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYMENU)};
    PaintMenuBar(menu, dc, bar);
    r.top = bar.bottom;
  }
  bool enabled = IsWindowEnabled(w) != FALSE;
  if (style & WS_VSCROLL) {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(w, SB_VERT, &info);
    // The client rectangle leaves out the scroll bars, so this bar starts right at its right edge
    // and the horizontal one right at its bottom.
    RECT bar{cr.right, cr.top, cr.right + GetSystemMetrics(SM_CXVSCROLL), cr.bottom};
    DrawScrollBar(dc, bar, true, info, enabled);
  }
  if (style & WS_HSCROLL) {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(w, SB_HORZ, &info);
    RECT bar{cr.left, cr.bottom, cr.right, cr.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    DrawScrollBar(dc, bar, false, info, enabled);
  }
  // With both bars present, neither covers the square where they would meet.
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
    RECT corner{cr.right, cr.bottom, cr.right + GetSystemMetrics(SM_CXVSCROLL), cr.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
  }
  ReleaseDC(w, dc);
}

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim
