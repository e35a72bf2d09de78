// The look of the built-in controls: push buttons, check boxes, radio
// buttons and group boxes, static texts, frames, icons and pictures, edits
// with their selection and caret, the status bar, the tab control and scroll
// bars. A plain, legible classic look; the colours and brushes come from the
// parent's WM_CTLCOLOR* answers as on the platform.
#include <algorithm>
#include <cstring>

#include <win32/commctrl.h>

#include "gdi_paint.h"
#include "scroll_layout.h"

namespace w32sim {
namespace detail {
namespace gdi {

namespace {

// Sizes the buffer one longer than the reported length because GetWindowTextW also writes a
// terminator, then cuts the string to the count actually copied. For "OK" the buffer holds 3
// characters and the result 2, so size() can be used as the text length. The max keeps a negative
// count from turning into a huge size_t.
std::wstring TextOf(HWND w) {
  int n = GetWindowTextLengthW(w);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(w, &s[0], n + 1);
  s.resize(static_cast<size_t>(std::max(n, 0)));
  return s;
}

// The returned font is borrowed, either from the control or from the stock objects, so callers
// must not delete it. A null answer to WM_GETFONT means the control was given no font.
HFONT ControlFont(HWND w) {
  auto f = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// The status bar's own font when it was given none: the system status font.
HFONT StatusFont() {
  // Built on the first call and kept in the static, so repaints reuse one font instead of creating
  // a new one each time. Metrics that change later are not picked up.
  static HFONT font = [] {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    return CreateFontIndirectW(&ncm.lfStatusFont);
  }();
  return font;
}

// Asks the parent for the brush (and the DC's colours) of a control.
HBRUSH CtlColor(HWND control, HDC dc, UINT message) {
  bool edit = message == WM_CTLCOLOREDIT;
  // The default colours must be set before the message is sent: the parent may change them on this
  // DC while it answers, and setting them afterwards would overwrite its choice.
  SetTextColor(dc, GetSysColor(IsWindowEnabled(control) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(dc, GetSysColor(edit ? COLOR_WINDOW : COLOR_3DFACE));
  HWND parent = GetParent(control);
  HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc),
                                                                reinterpret_cast<LPARAM>(control)))
                        : nullptr;
  // The fallback brush has the same system colour as the background set above, so text cells and
  // filled area match. The brush is borrowed in both cases.
  return brush ? brush : GetSysColorBrush(edit ? COLOR_WINDOW : COLOR_3DFACE);
}

// Takes either kind of handle: it is looked up as an icon first, then as a bitmap, and one that is
// neither draws nothing. Centring splits the spare room, so a 16 pixel wide image in a rectangle
// from 0 to 40 starts at (0 + 40 - 16) / 2 = 12. An image larger than the rectangle gets a start
// before its edge.
void DrawImage(HDC dc, HANDLE image, const RECT& r, bool centre) {
  if (!image) return;
  Guard g(Mutex());
  if (IconObject* icon = FindIcon(static_cast<HICON>(image))) {
    int x = centre ? (r.left + r.right - icon->width) / 2 : r.left;
    int y = centre ? (r.top + r.bottom - icon->height) / 2 : r.top;
    // Zero width and height without DI_DEFAULTSIZE mean the icon's own size, which is the size the
    // centring above used.
    DrawIconEx(dc, x, y, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
    return;
  }
  BitmapObject* b = FindBitmap(static_cast<HBITMAP>(image));
  if (!b) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, image);
  int x = centre ? (r.left + r.right - b->width) / 2 : r.left;
  int y = centre ? (r.top + r.bottom - b->height) / 2 : r.top;
  BitBlt(dc, x, y, b->width, b->height, mem, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory DC before that DC is deleted, as a bitmap can be selected
  // into only one DC at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
}

// Takes one of three paths: push-like buttons, group boxes, and check boxes or radio buttons with
// a label. The font, text colour and background mode it sets are not put back here;
// DrawBuiltInControl restores the DC.
void DrawButton(HWND w, HDC dc, const RECT& client) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
  UINT type = style & BS_TYPEMASK;
  UINT state = static_cast<UINT>(SendMessageW(w, BM_GETSTATE, 0, 0));
  bool enabled = IsWindowEnabled(w), pushed = (state & BST_PUSHED) != 0;
  bool focus = (state & BST_FOCUS) != 0 && GetFocus() == w;
  // The two low bits hold the check state: 0 unchecked, 1 checked, 2 indeterminate.
  UINT check = state & 3;
  std::wstring text = TextOf(w);
  SelectObject(dc, ControlFont(w));
  SetBkMode(dc, TRANSPARENT);
  // BS_PUSHLIKE sends check boxes and radio buttons down the push button path as well; a group box
  // is excepted because it has no pressed look.
  bool pushLike = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON || type == BS_PUSHBOX ||
                  ((style & BS_PUSHLIKE) && type != BS_GROUPBOX);
  if (pushLike) {
    // Sent for the parent's effect on the DC only. The returned brush is not used, since
    // DrawFrameControl paints the whole face, and the text colour is set again below.
    CtlColor(w, dc, WM_CTLCOLORBTN);
    RECT r = client;
    // The black frame takes the outermost pixel, so the rectangle shrinks by one on each side to
    // keep the button face inside it.
    if (type == BS_DEFPUSHBUTTON || (focus && type != BS_PUSHBOX)) {
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&r, -1, -1);
    }
    // A push-like check box stays down while it is checked or indeterminate, not just while the
    // mouse presses it.
    bool down = pushed || ((style & BS_PUSHLIKE) && check);
    // DFCS_ADJUSTRECT shrinks r to the area inside the button's edges. Image, text and focus
    // rectangle are all placed in that r, so the one pixel shift below moves them together when
    // the button is down.
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (down ? DFCS_PUSHED : 0));
    if (down) OffsetRect(&r, 1, 1);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HANDLE image = reinterpret_cast<HANDLE>(
        SendMessageW(w, BM_GETIMAGE, (style & BS_ICON) ? IMAGE_ICON : IMAGE_BITMAP, 0));
    // A button with an image style but no image set falls through to its text.
    if ((style & (BS_ICON | BS_BITMAP)) && image) {
      DrawImage(dc, image, r, true);
    } else {
      UINT format = DT_CENTER | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
      RECT t = r;
      if (style & BS_MULTILINE) {
        // DT_VCENTER works only with DT_SINGLELINE, so wrapped text is measured first and moved
        // down by half the spare height. With 40 pixels of room and 26 of text it moves 7.
        RECT calc = r;
        DrawTextW(dc, text.c_str(), -1, &calc, format | DT_CALCRECT);
        OffsetRect(&t, 0, ((r.bottom - r.top) - (calc.bottom - calc.top)) / 2);
      }
      DrawTextW(dc, text.c_str(), -1, &t, format);
    }
    if (focus) {
      RECT f = r;
      InflateRect(&f, -2, -2);
      DrawFocusRect(dc, &f);
    }
    return;
  }
  HBRUSH brush = CtlColor(w, dc, WM_CTLCOLORSTATIC);
  if (type == BS_GROUPBOX) {
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    // The frame starts half a text line down so that its top edge runs through the middle of the
    // caption: with a text height of 16 it begins 8 pixels below the client top.
    RECT frame{client.left, client.top + tm.tmHeight / 2, client.right, client.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      RECT t{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
      // DT_CALCRECT narrows t to the caption itself. Only that width plus 2 pixels on each side is
      // then filled, which opens a gap in the etched line that was drawn before.
      DrawTextW(dc, text.c_str(), -1, &t, DT_SINGLELINE | DT_CALCRECT);
      RECT back{t.left - 2, t.top, t.right + 2, t.bottom};
      FillRect(dc, &back, brush);
      DrawTextW(dc, text.c_str(), -1, &t, DT_SINGLELINE);
    }
    return;
  }
  FillRect(dc, &client, brush);
  const int box = 13;
  bool leftText = (style & BS_LEFTTEXT) != 0;
  // The right edge is a placeholder until the next line sets it. In a client 100 wide with
  // BS_LEFTTEXT the glyph spans 87 to 100 and the text ends at 83, 4 pixels before it.
  RECT glyph{leftText ? client.right - box : client.left, client.top, 0, client.bottom};
  glyph.right = glyph.left + box;
  // The three-state glyph is used just for the indeterminate state; a three-state box that is
  // checked or unchecked looks like an ordinary check box.
  UINT kind = (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) ? DFCS_BUTTONRADIO
              : (type == BS_3STATE || type == BS_AUTO3STATE) && check == BST_INDETERMINATE ? DFCS_BUTTON3STATE
                                                                                         : DFCS_BUTTONCHECK;
  DrawFrameControl(dc, &glyph, DFC_BUTTON,
                   kind | (check ? DFCS_CHECKED : 0) | (pushed ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  RECT t = leftText ? RECT{client.left, client.top, glyph.left - 4, client.bottom}
                    : RECT{glyph.right + 4, client.top, client.right, client.bottom};
  UINT format = ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
  // BS_CENTER is the BS_LEFT and BS_RIGHT bits together, so the whole mask must be compared before
  // BS_RIGHT is tested alone. Otherwise centred text would be taken for right-aligned.
  if ((style & BS_CENTER) == BS_CENTER) format |= DT_CENTER;
  else if (style & BS_RIGHT) format |= DT_RIGHT;
  DrawTextW(dc, text.c_str(), -1, &t, format);
  if (focus && !text.empty()) {
    RECT f = t;
    // Measuring gives the height of the label, which is then centred in the text area as
    // DT_VCENTER does: a 14 pixel line in an area from 0 to 20 gets a focus rectangle from 3 to
    // 17.
    DrawTextW(dc, text.c_str(), -1, &f, format | DT_CALCRECT);
    int h = f.bottom - f.top;
    f.top = (t.top + t.bottom - h) / 2;
    f.bottom = f.top + h;
    InflateRect(&f, 1, 0);
    DrawFocusRect(dc, &f);
  }
}

void DrawStatic(HWND w, HDC dc, const RECT& client) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
  UINT type = style & SS_TYPEMASK;
  auto fill = [&](int color) { FillRect(dc, &client, GetSysColorBrush(color)); };
  auto frame = [&](int color) { FrameRect(dc, &client, GetSysColorBrush(color)); };
  RECT r = client;
  // The plain rectangles, frames and etched lines return at once, without asking the parent for
  // colours and without the sunken edge at the end. Icons, bitmaps and texts break out of the
  // switch and reach it.
  switch (type) {
    case SS_BLACKRECT: fill(COLOR_3DDKSHADOW); return;
    case SS_GRAYRECT: fill(COLOR_3DSHADOW); return;
    case SS_WHITERECT: fill(COLOR_3DHILIGHT); return;
    case SS_BLACKFRAME: frame(COLOR_3DDKSHADOW); return;
    case SS_GRAYFRAME: frame(COLOR_3DSHADOW); return;
    case SS_WHITEFRAME: frame(COLOR_3DHILIGHT); return;
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); return;
    case SS_ICON:
    case SS_BITMAP: {
      FillRect(dc, &client, CtlColor(w, dc, WM_CTLCOLORSTATIC));
      auto image = reinterpret_cast<HANDLE>(SendMessageW(w, STM_GETIMAGE, type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP, 0));
      DrawImage(dc, image, client, (style & SS_CENTERIMAGE) != 0);
      break;
    }
    default: {
      HBRUSH brush = CtlColor(w, dc, WM_CTLCOLORSTATIC);
      FillRect(dc, &client, brush);
      SelectObject(dc, ControlFont(w));
      SetBkMode(dc, TRANSPARENT);
      UINT format = DT_EXPANDTABS;
      if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
      else if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
      else if (type == SS_LEFT) format |= DT_WORDBREAK;
      else if (type == SS_SIMPLE) format |= DT_SINGLELINE;
      if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
      // Both adjustments must follow the choice by type, because they take back the DT_WORDBREAK
      // set there. Vertical centring needs a single line, and each of the ellipsis styles is drawn
      // as an ellipsis at the end.
      if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
      if (style & SS_ELLIPSISMASK) format = (format & ~DT_WORDBREAK) | DT_END_ELLIPSIS;
      std::wstring text = TextOf(w);
      DrawTextW(dc, text.c_str(), -1, &r, format);
      break;
    }
  }
  if (style & SS_SUNKEN) {
    r = client;
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  }
}

void DrawEdit(HWND w, HDC dc, const RECT& client) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
  bool enabled = IsWindowEnabled(w), focus = GetFocus() == w;
  // A read-only or disabled edit asks with the static message, which also switches CtlColor's
  // defaults from the window colour to the dialog face colour.
  HBRUSH brush = CtlColor(w, dc, (style & ES_READONLY) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &client, brush);
  SelectObject(dc, ControlFont(w));
  SetBkMode(dc, TRANSPARENT);
  std::wstring text = TextOf(w);
  // Masking comes before any measuring, so caret and selection positions follow the mask's widths.
  // The length is unchanged, which keeps the selection indices valid.
  if (auto password = static_cast<wchar_t>(SendMessageW(w, EM_GETPASSWORDCHAR, 0, 0)))
    text.assign(text.size(), password);
  const int margin = 2;
  RECT area{client.left + margin, client.top, client.right - margin, client.bottom};
  if (style & ES_MULTILINE) {
    UINT format = DT_EXPANDTABS | DT_NOPREFIX | ((style & ES_AUTOHSCROLL) ? 0 : DT_WORDBREAK);
    if (style & ES_CENTER) format |= DT_CENTER;
    else if (style & ES_RIGHT) format |= DT_RIGHT;
    DrawTextW(dc, text.c_str(), -1, &area, format);
    return;
  }
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  int visible = area.right - area.left;
  // EM_GETSEL packs the start in the low word and the end in the high word. Both are limited to
  // the text length so that the measuring and substr below stay in range.
  DWORD sel = static_cast<DWORD>(SendMessageW(w, EM_GETSEL, 0, 0));
  int selStart = std::min<int>(LOWORD(sel), static_cast<int>(text.size()));
  int selEnd = std::min<int>(HIWORD(sel), static_cast<int>(text.size()));
  // Gives the distance in pixels from the start of the text to the character index n.
  auto widthTo = [&](int n) {
    SIZE s{};
    GetTextExtentPoint32W(dc, text.c_str(), n, &s);
    return static_cast<int>(s.cx);
  };
  int x = area.left;
  // Alignment applies only to text that fits. Longer text starts at the left and is shifted just
  // far enough for the selection end: with 100 pixels visible and the caret at 130, x moves back
  // 31 and the one pixel caret lands in the last column, 99. No scroll offset is kept; each paint
  // works it out again.
  if (extent.cx <= visible) {
    if (style & ES_CENTER) x = (area.left + area.right - extent.cx) / 2;
    else if (style & ES_RIGHT) x = area.right - extent.cx;
  } else {
    int caret = widthTo(selEnd);
    if (caret > visible - 1) x -= caret - (visible - 1);  // the caret stays in view
  }
  int y = client.top + std::max(0, (client.bottom - client.top - extent.cy) / 2);
  int saved = SaveDC(dc);
  // Text shifted to the left would otherwise run over the margins. RestoreDC at the end lifts this
  // clip again.
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  ExtTextOutW(dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  bool showSelection = selStart != selEnd && (focus || (style & ES_NOHIDESEL));
  if (showSelection) {
    // The full text is already drawn, so only the selected part is painted over it at its measured
    // offset. ETO_OPAQUE fills the band with the highlight colour even though the DC's background
    // mode is transparent.
    int a = x + widthTo(selStart), b = x + widthTo(selEnd);
    RECT band{a, y, b, y + extent.cy};
    COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    std::wstring part = text.substr(static_cast<size_t>(selStart), static_cast<size_t>(selEnd - selStart));
    ExtTextOutW(dc, a, y, ETO_OPAQUE | ETO_CLIPPED, &band, part.c_str(), static_cast<UINT>(part.size()), nullptr);
    SetBkColor(dc, oldBk);
    SetTextColor(dc, oldText);
  } else if (focus && !(style & ES_READONLY)) {
    // The caret is drawn at the selection end, and only when no selection is shown.
    int c = x + widthTo(selEnd);
    RECT caret{c, y, c + 1, y + extent.cy};
    FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  RestoreDC(dc, saved);
}

void DrawStatusBar(HWND w, HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
  SelectObject(dc, font ? font : StatusFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int parts = static_cast<int>(SendMessageW(w, SB_GETPARTS, 0, 0));
  DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
  // The grip is a square as high as the bar, and 0 stands for no grip in the tests below.
  int grip = (style & SBARS_SIZEGRIP) ? client.bottom - client.top : 0;
  for (int i = 0; i < parts; ++i) {
    RECT r;
    if (!SendMessageW(w, SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
    // The last part gives way to the grip: with a client right of 300 and a grip of 20 it ends at
    // 282 at most.
    if (i == parts - 1 && grip) r.right = std::min<LONG>(r.right, client.right - grip + 2);
    // The answer carries the text length in the low word and the drawing type in the high word.
    // The buffer has one extra character for the terminator, which the resize removes again.
    LRESULT info = SendMessageW(w, SB_GETTEXTLENGTHW, static_cast<WPARAM>(i), 0);
    UINT type = HIWORD(info);
    std::wstring text(static_cast<size_t>(LOWORD(info)) + 1, L'\0');
    SendMessageW(w, SB_GETTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(LOWORD(info));
    if (!(type & SBT_NOBORDERS)) {
      RECT e = r;
      DrawEdge(dc, &e, (type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    }
    RECT t{r.left + 3, r.top + 1, r.right - 3, r.bottom - 1};
    // A tab starts centred text, a second one right-aligned text.
    static const UINT kAlign[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    size_t start = 0;
    for (int piece = 0; piece < 3; ++piece) {
      // The third piece takes the rest of the text, further tabs included. For "Ready" and "12:00"
      // with a tab between, the tab is found at 5, "Ready" is drawn on the left, and the next
      // piece starts at 6 and is centred.
      size_t tab = piece < 2 ? text.find(L'\t', start) : std::wstring::npos;
      std::wstring part = text.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start);
      DrawTextW(dc, part.c_str(), -1, &t, kAlign[piece] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      if (tab == std::wstring::npos) break;
      start = tab + 1;
    }
  }
  if (grip) {
    RECT g{client.right - grip, client.top, client.right, client.bottom};
    HWND parent = GetParent(w);
    // A maximised parent cannot be sized by its corner, so the grip is left out, though the last
    // part keeps its shortened width.
    if (!parent || !IsZoomed(parent)) DrawFrameControl(dc, &g, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
}

void DrawTabControl(HWND w, HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  SelectObject(dc, ControlFont(w));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int count = static_cast<int>(SendMessageW(w, TCM_GETITEMCOUNT, 0, 0));
  int current = static_cast<int>(SendMessageW(w, TCM_GETCURSEL, 0, 0));
  // The page body begins under the lowest tab, which also covers tabs in several rows. Without
  // tabs the body fills the whole client area.
  int rowBottom = client.top;
  for (int i = 0; i < count; ++i) {
    RECT r;
    if (SendMessageW(w, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
      rowBottom = std::max<int>(rowBottom, r.bottom);
  }
  RECT body{client.left, rowBottom, client.right, client.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      // Pass 0 skips the selected tab and pass 1 skips the others. When the selection is -1, all
      // tabs are drawn in pass 0.
      if ((i == current) != (pass == 1)) continue;  // the selected tab last, over its neighbours
      RECT r;
      if (!SendMessageW(w, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
      // The selected tab grows over its neighbours and one pixel down over the top edge of the
      // body, so it joins the page: {10, 2, 60, 20} becomes {8, 0, 62, 21}. This works only
      // because the body was drawn earlier.
      if (i == current) r = RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
      FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
      RECT e = r;
      DrawEdge(dc, &e, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
      wchar_t buffer[260] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = buffer;
      item.cchTextMax = 260;
      SendMessageW(w, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      RECT t = r;
      DrawTextW(dc, buffer, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      if (i == current && GetFocus() == w) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(dc, &f);
      }
    }
  }
}

}  // namespace

void DrawScrollBar(HDC dc, const RECT& rect, bool vertical, const SCROLLINFO& info, bool enabled) {
  // While the thumb is dragged it is drawn where the mouse holds it.
  int thumbPos = (info.fMask & SIF_TRACKPOS) ? info.nTrackPos : info.nPos;
  // A layout that is not active greys both arrows. An empty thumb rectangle means there is no
  // thumb to draw, and the bar then ends with the bare track.
  ScrollBarLayout layout = LayOutScrollBar(rect, vertical, info, thumbPos, enabled);
  UINT inactive = layout.active ? 0 : DFCS_INACTIVE;
  RECT first = layout.arrowBefore, last = layout.arrowAfter;
  DrawFrameControl(dc, &first, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
  DrawFrameControl(dc, &last, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
  FillRect(dc, &layout.track, GetSysColorBrush(COLOR_SCROLLBAR));
  if (IsRectEmpty(&layout.thumb)) return;
  RECT t = layout.thumb;
  DrawFrameControl(dc, &t, DFC_BUTTON, DFCS_BUTTONPUSH);
}

// Picks the drawing function by the control's class name; a name that matches none draws nothing,
// and neither does a null DC or name.
void DrawBuiltInControl(HWND window, HDC dc, const RECT& clip, const wchar_t* kind) {
  if (!dc || !kind) return;
  RECT client;
  GetClientRect(window, &client);
  // The drawing functions select fonts and change colours without undoing it, and some return
  // early. Saving here and restoring after the dispatch covers all of those paths and removes the
  // clip too.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  // Copied into a string so that the comparisons look at the characters, not at the pointers. They
  // are case-sensitive.
  std::wstring k = kind;
  if (k == L"Button") DrawButton(window, dc, client);
  else if (k == L"Static") DrawStatic(window, dc, client);
  else if (k == L"Edit") DrawEdit(window, dc, client);
  else if (k == STATUSCLASSNAMEW) DrawStatusBar(window, dc, client);
  else if (k == WC_TABCONTROLW) DrawTabControl(window, dc, client);
  else if (k == L"ScrollBar") {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window, SB_CTL, &info);
    DrawScrollBar(dc, client, (GetWindowLongW(window, GWL_STYLE) & SBS_VERT) != 0, info, IsWindowEnabled(window));
  }
  RestoreDC(dc, saved);
}

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim
