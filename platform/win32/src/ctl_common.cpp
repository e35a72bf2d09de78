// Common controls: the multi-pane status bar (it keeps itself at the bottom
// of its parent), the tab control (clicks and arrow keys change the
// selection with TCN_SELCHANGING and TCN_SELCHANGE) and the tooltip (tools are
// kept and every message is recorded; nothing pops up).
#include "controls.h"

namespace w32sim {
namespace detail {

namespace {

// The usual height, and also the least one: StatusPlace takes the larger of this and the height
// set with SB_SETMINHEIGHT, so a smaller minimum has no effect.
constexpr int kStatusHeight = 22;
constexpr int kTabRowHeight = 20;

// The vectors parts, texts and types run in parallel, one entry for each pane, and must keep the
// same length because messages check an index against one and then use it in another. An entry in
// parts is the pane's right edge in client pixels, and a negative edge reaches to the right side
// of the bar. The starting state is one such pane with no text.
struct StatusState : ControlState {
  std::vector<int> parts{-1};
  std::vector<std::wstring> texts{L""};
  std::vector<UINT> types{0};
  bool simple = false;
  std::wstring simpleText;
  int minHeight = 0;
  HFONT font = nullptr;
};

// Works out the bar's rectangle in the parent's client coordinates, always across the full width.
// In a parent with a client area of 400 by 300 and no special style, the height is 22 and the
// result is {0, 278, 400, 300}.
RECT StatusPlace(HWND window, const StatusState& s) {
  RECT parent{};
  GetClientRect(GetParent(window), &parent);
  int height = std::max(kStatusHeight, s.minHeight);
  DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  // CCS_BOTTOM contains the bit of CCS_TOP, so a test for CCS_TOP alone would also accept a bar at
  // the bottom. The second test is what tells the two apart.
  int top = (style & CCS_TOP) == CCS_TOP && (style & CCS_BOTTOM) != CCS_BOTTOM ? 0 : parent.bottom - height;
  return RECT{0, top, parent.right, top + height};
}

std::wstring Take(LPARAM text) { return text ? std::wstring(reinterpret_cast<LPCWSTR>(text)) : std::wstring(); }

// The size counts characters and includes the terminator, so the result always ends in a null once
// something is written. With size 5, "Status" is cut to "Stat". A null target or a size of 0
// writes nothing, which also keeps size - 1 from wrapping around.
void CopyOut(const std::wstring& text, LPARAM out, size_t size) {
  auto* p = reinterpret_cast<LPWSTR>(out);
  if (!p || size == 0) return;
  size_t n = std::min(size - 1, text.size());
  std::wmemcpy(p, text.data(), n);
  p[n] = 0;
}

}  // namespace

LRESULT CALLBACK StatusBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<StatusState>(window);
  if (!s) return 0;
  DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  switch (message) {
    case WM_CREATE:
    case WM_SIZE:
      // The size in the message is ignored and the place is worked out afresh from the parent. A
      // parent can therefore forward its own WM_SIZE, with any values, to make the bar follow it.
      if (!(style & CCS_NORESIZE)) {
        RECT want = StatusPlace(window, *s);
        RECT now;
        GetWindowRect(window, &now);
        // GetWindowRect answers in screen coordinates while StatusPlace works in the parent's, so
        // the corners are mapped before the two can be compared.
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&now), 2);
        // SetWindowPos can bring a new WM_SIZE back to this case. Moving only when the place
        // differs ends that recursion after one round.
        if (!EqualRect(&want, &now))
          SetWindowPos(window, nullptr, want.left, want.top, want.right - want.left, want.bottom - want.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_WINDOWPOSCHANGING:
      if (!(style & CCS_NORESIZE)) {
        // The bar places itself, wherever it is asked to go.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        RECT want = StatusPlace(window, *s);
        pos->x = want.left;
        pos->y = want.top;
        pos->cx = want.right - want.left;
        pos->cy = want.bottom - want.top;
        // With either flag left set, the coordinates written above would be ignored.
        pos->flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
      }
      return 0;
    case SB_SETPARTS: {
      int n = static_cast<int>(wParam);
      auto* edges = reinterpret_cast<const int*>(lParam);
      // A count outside 1 to 256 or a missing array is refused before anything changes, so the
      // existing panes survive a bad call.
      if (n <= 0 || n > 256 || !edges) return FALSE;
      // All three vectors change length here together. Panes that remain keep their text and type,
      // and added ones start empty with type 0.
      s->parts.assign(edges, edges + n);
      s->texts.resize(static_cast<size_t>(n));
      s->types.resize(static_cast<size_t>(n));
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* out = reinterpret_cast<int*>(lParam);
      // A null array copies nothing but still gets the pane count, so a caller can ask for the
      // count first. Otherwise the copy stops at the smaller of the caller's room and the number
      // of panes.
      for (size_t i = 0; out && i < std::min<size_t>(wParam, s->parts.size()); ++i) out[i] = s->parts[i];
      return static_cast<LRESULT>(s->parts.size());
    }
    case SB_SETTEXTW: {
      // The low byte of wParam is the pane and the next byte its drawing type: 0x0102 means pane 2
      // with type 0x0100. The type is stored unshifted.
      size_t part = LOBYTE(wParam);
      if (part == SB_SIMPLEID) {
        s->simpleText = Take(lParam);
      } else if (part < s->texts.size()) {
        s->texts[part] = Take(lParam);
        s->types[part] = static_cast<UINT>(wParam & 0xFF00);
        // The first pane's text doubles as the window text. Calling the default procedure
        // directly, rather than sending WM_SETTEXT, keeps this procedure's own WM_SETTEXT case
        // from running as well.
        if (part == 0) DefWindowProcW(window, WM_SETTEXT, 0, lParam);
      } else {
        return FALSE;
      }
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETTEXTW:
    case SB_GETTEXTLENGTHW: {
      size_t part = LOBYTE(wParam);
      if (part >= s->texts.size()) return 0;
      // The message carries no buffer size, so the whole text and its terminator are written. The
      // caller has to size its buffer beforehand, for which SB_GETTEXTLENGTHW returns the same
      // value without copying.
      if (message == SB_GETTEXTW) CopyOut(s->texts[part], lParam, s->texts[part].size() + 1);
      // The length goes in the low word and the type in the high word. "Ready" with type 0x0100
      // gives 0x01000005.
      return MAKELONG(s->texts[part].size(), s->types[part]);
    }
    case SB_GETBORDERS: {
      auto* out = reinterpret_cast<int*>(lParam);
      if (!out) return FALSE;
      // These three numbers must agree with SB_GETRECT, which starts the first pane at 0, insets
      // panes by 2 at top and bottom, and leaves a gap of 2 between them.
      out[0] = 0;
      out[1] = 2;
      out[2] = 2;
      return TRUE;
    }
    case SB_SETMINHEIGHT:
      // Nothing moves yet; the new minimum counts the next time StatusPlace runs, on WM_SIZE or
      // WM_WINDOWPOSCHANGING.
      s->minHeight = static_cast<int>(wParam);
      return 0;
    case SB_SIMPLE:
      // Only the mode changes. The simple text and the pane texts are stored apart, so switching
      // back and forth loses neither.
      s->simple = wParam != 0;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case SB_ISSIMPLE:
      return s->simple;
    case SB_GETRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out || wParam >= s->parts.size()) return FALSE;
      RECT client;
      GetClientRect(window, &client);
      // A pane begins 2 pixels after the edge of the one before it. With edges {100, 200, -1} in a
      // client area of 300 by 22, pane 1 is {102, 2, 200, 20} and pane 2 is {202, 2, 300, 20}.
      int left = wParam == 0 ? 0 : s->parts[wParam - 1] + 2;
      int right = s->parts[wParam] < 0 ? client.right : s->parts[wParam];
      *out = RECT{left, 2, right, client.bottom - 2};
      return TRUE;
    }
    // Keeps the first pane in step with the window text, then breaks instead of returning so that
    // the handling after the switch still receives the message.
    case WM_SETTEXT:
      if (!s->texts.empty()) s->texts[0] = Take(lParam);
      InvalidateRect(window, nullptr, TRUE);
      break;
    default:
      break;
  }
  LRESULT result;
  if (CommonControlMessage(window, message, wParam, lParam, s->font, &result, STATUSCLASSNAMEW)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

namespace {

struct TabItem {
  std::wstring text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// The current index is -1 exactly while there are no tabs. The first insertion makes it 0, and
// deleting the last remaining tab brings it back to -1.
struct TabState : ControlState {
  std::vector<TabItem> items;
  int current = -1;
  HFONT font = nullptr;
};

// A tab is as wide as its text in the control's font, with 6 pixels on
// either side, and 40 pixels at least; a font set later widens it.
int TabItemWidth(const TabState& s, const std::wstring& text) {
  SIZE extent{0, 0};
  // This memory context is used only to measure. If it can't be created the extent stays 0 and the
  // tab gets the minimum width.
  if (HDC dc = CreateCompatibleDC(nullptr)) {
    HGDIOBJ old = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The old font goes back in before DeleteDC, so the control's font is no longer selected when
    // the context is destroyed.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  // A text 50 pixels wide gives a tab of 62. One of 20 pixels would give 32 and is raised to 40.
  return std::max(40, static_cast<int>(extent.cx) + 12);
}

// Adds up the widths of the tabs to the left, starting at 2. With widths 40 and 62 the second tab
// is {42, 2, 104, 22}. Widths are measured on each call rather than stored, so a new text or font
// counts at once. An index past the end gives an empty rectangle.
RECT TabItemRect(const TabState& s, size_t index) {
  int x = 2;
  for (size_t i = 0; i <= index && i < s.items.size(); ++i) {
    int width = TabItemWidth(s, s.items[i].text);
    if (i == index) return RECT{x, 2, x + width, 2 + kTabRowHeight};
    x += width;
  }
  return RECT{};
}

// PtInRect leaves out the right and bottom edges, so neighbouring tabs never both claim a point: x
// = 42 on the border above belongs to the second tab.
int TabHit(const TabState& s, POINT p) {
  for (size_t i = 0; i < s.items.size(); ++i) {
    RECT r = TabItemRect(s, i);
    if (PtInRect(&r, p)) return static_cast<int>(i);
  }
  return -1;
}

// The path for selection by the user, through mouse and keyboard. TCM_SETCURSEL sets the index
// itself and sends no notifications.
void Select(HWND window, TabState& s, int index) {
  // This check lets callers pass an index unchecked: -1 from a missed click, one step past either
  // end from an arrow key, or the tab that is already current.
  if (index < 0 || index >= static_cast<int>(s.items.size()) || index == s.current) return;
  HWND parent = GetParent(window);
  NMHDR n{window, static_cast<UINT_PTR>(GetDlgCtrlID(window)), TCN_SELCHANGING};
  // A nonzero answer from the parent vetoes the change. The index is still the old one at this
  // point, so the parent can save the page it is about to leave.
  if (SendMessageW(parent, WM_NOTIFY, n.idFrom, reinterpret_cast<LPARAM>(&n))) return;
  // Must be set before TCN_SELCHANGE goes out, because a parent typically asks for TCM_GETCURSEL
  // while handling it.
  s.current = index;
  InvalidateRect(window, nullptr, TRUE);
  n.code = TCN_SELCHANGE;
  SendMessageW(parent, WM_NOTIFY, n.idFrom, reinterpret_cast<LPARAM>(&n));
}

// Takes over only the fields named in the mask, so TCM_SETITEMW can change one property and leave
// the others. TCM_INSERTITEMW uses it on a fresh item, where unnamed fields keep their defaults.
void ReadItem(TabItem& item, const TCITEMW& in) {
  if ((in.mask & TCIF_TEXT) && in.pszText) item.text = in.pszText;
  if (in.mask & TCIF_IMAGE) item.image = in.iImage;
  if (in.mask & TCIF_PARAM) item.param = in.lParam;
  // Only bits in dwStateMask change. State 3 with mask 1 and new state 0 becomes 2.
  if (in.mask & TCIF_STATE) item.state = (item.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

}  // namespace

LRESULT CALLBACK TabControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<TabState>(window);
  if (!s) return 0;
  // Counted before the message is handled, so after an insertion or deletion it is the old number
  // of tabs.
  int count = static_cast<int>(s->items.size());
  switch (message) {
    case TCM_INSERTITEMW: {
      auto* in = reinterpret_cast<const TCITEMW*>(lParam);
      if (!in) return -1;
      // A position past the end appends the tab.
      int at = std::min(static_cast<int>(wParam), count);
      TabItem item;
      ReadItem(item, *in);
      s->items.insert(s->items.begin() + at, item);
      // The first tab becomes current without a notification. Later, a tab inserted at or before
      // the current one pushes the index up by one, so the same tab stays selected: current 1 and
      // an insertion at 0 give 2.
      if (s->current < 0) s->current = 0;
      else if (at <= s->current && count > 0) ++s->current;
      InvalidateRect(window, nullptr, TRUE);
      return at;
    }
    case TCM_DELETEITEM: {
      int at = static_cast<int>(wParam);
      if (at < 0 || at >= count) return FALSE;
      s->items.erase(s->items.begin() + at);
      // Pulls the index back when it falls off the end. Deleting the last of three tabs while it
      // is current moves 2 to 1, and deleting the only tab moves 0 to -1.
      if (s->current >= static_cast<int>(s->items.size())) s->current = static_cast<int>(s->items.size()) - 1;
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      s->items.clear();
      s->current = -1;
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMCOUNT:
      return count;
    case TCM_GETCURSEL:
      return s->current;
    case TCM_SETCURSEL: {
      // The answer is the previous selection, so it is kept before the index changes. An index out
      // of range returns -1 and leaves the selection alone.
      int old = s->current;
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count) return -1;
      s->current = static_cast<int>(wParam);
      InvalidateRect(window, nullptr, TRUE);
      return old;
    }
    case TCM_GETITEMW: {
      auto* out = reinterpret_cast<TCITEMW*>(lParam);
      int at = static_cast<int>(wParam);
      if (!out || at < 0 || at >= count) return FALSE;
      const TabItem& item = s->items[static_cast<size_t>(at)];
      if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0)
        CopyOut(item.text, reinterpret_cast<LPARAM>(out->pszText), static_cast<size_t>(out->cchTextMax));
      if (out->mask & TCIF_IMAGE) out->iImage = item.image;
      if (out->mask & TCIF_PARAM) out->lParam = item.param;
      if (out->mask & TCIF_STATE) out->dwState = item.state & out->dwStateMask;
      return TRUE;
    }
    case TCM_SETITEMW: {
      auto* in = reinterpret_cast<const TCITEMW*>(lParam);
      int at = static_cast<int>(wParam);
      if (!in || at < 0 || at >= count) return FALSE;
      ReadItem(s->items[static_cast<size_t>(at)], *in);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case TCM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count) return FALSE;
      *out = TabItemRect(*s, wParam);
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      int hit = TabHit(*s, info->pt);
      info->flags = hit < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
      return hit;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      // The page begins below the row: 2 pixels above the tabs, 20 for the row and 2 beneath it,
      // 24 in all.
      int top = 2 + kTabRowHeight + 2;
      // A nonzero wParam grows a page rectangle into that of the whole control, and zero does the
      // reverse. {0, 0, 200, 100} shrinks to {4, 24, 196, 96}, and growing that gives the first
      // rectangle back.
      if (wParam) {
        r->left -= 4, r->top -= top, r->right += 4, r->bottom += 4;
      } else {
        r->left += 4, r->top += top, r->right -= 4, r->bottom -= 4;
      }
      return 0;
    }
    case TCM_GETROWCOUNT:
      return 1;
    case TCM_SETITEMSIZE:
      // The requested size is not stored, since widths come from the text and the row height is
      // fixed. The answer is always 40 by 20.
      return MAKELONG(40, kTabRowHeight);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Select(window, *s, TabHit(*s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      return 0;
    case WM_KEYDOWN:
      // Moves from the current tab and stops at the ends instead of wrapping, because Select
      // ignores an index out of range.
      if (wParam == VK_LEFT || wParam == VK_UP) Select(window, *s, s->current - 1);
      if (wParam == VK_RIGHT || wParam == VK_DOWN) Select(window, *s, s->current + 1);
      return 0;
    case WM_GETDLGCODE:
      // Claiming the arrows makes IsDialogMessageW pass them on to WM_KEYDOWN here instead of
      // moving the focus within the group.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      break;
  }
  LRESULT result;
  if (CommonControlMessage(window, message, wParam, lParam, s->font, &result, WC_TABCONTROLW)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

namespace {

// A tool is known by its window and id together. The other fields are what the messages update or
// read back.
struct Tool {
  UINT flags;
  HWND window;
  UINT_PTR id;
  RECT rect;
  std::wstring text;
};

struct ToolTipState : ControlState {
  std::vector<Tool> tools;
  bool active = true;
  int maxWidth = -1;
  HFONT font = nullptr;
};

// Guards g_log, which all tooltips share and which the public functions at the end of the
// namespace read and clear.
std::mutex g_logMutex;
std::vector<ToolTipMessage> g_log;

std::wstring ToolText(const TOOLINFOW* info) {
  // The callback marker and a resource id are not addresses of text, so they have to be ruled out
  // before the pointer is read. Both yield an empty text.
  if (!info || !info->lpszText || info->lpszText == LPSTR_TEXTCALLBACKW || IS_INTRESOURCE(info->lpszText)) return L"";
  return info->lpszText;
}

}  // namespace

void RecordToolTipMessage(HWND tooltip, UINT message, WPARAM wParam, LPARAM lParam) {
  // Keeps the log to the tooltip's own message range. Ordinary window messages such as WM_PAINT
  // never enter it.
  if (message < WM_USER || message > WM_USER + 60) return;
  ToolTipMessage m{tooltip, message, wParam, 0, L""};
  if (message == TTM_ADDTOOLW || message == TTM_DELTOOLW || message == TTM_NEWTOOLRECTW ||
      message == TTM_UPDATETIPTEXTW || message == TTM_SETTOOLINFOW) {
    // For these messages alone is lParam known to point at a TOOLINFOW. The id and text are copied
    // now because the log outlives the caller's structure.
    auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
    if (info) {
      m.toolId = info->uId;
      m.text = ToolText(info);
    }
  }
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_log.push_back(m);
}

LRESULT CALLBACK ToolTipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<ToolTipState>(window);
  if (!s) return 0;
  RecordToolTipMessage(window, message, wParam, lParam);
  auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
  // Finds the first tool with the same window and id. A null argument matches nothing, so a case
  // that got a match may use info without checking it again.
  auto find = [&](const TOOLINFOW* t) {
    return std::find_if(s->tools.begin(), s->tools.end(),
                        [&](const Tool& x) { return t && x.window == t->hwnd && x.id == t->uId; });
  };
  switch (message) {
    case TTM_ADDTOOLW:
      if (!info) return FALSE;
      s->tools.push_back(Tool{info->uFlags, info->hwnd, info->uId, info->rect, ToolText(info)});
      return TRUE;
    case TTM_DELTOOLW: {
      auto it = find(info);
      if (it != s->tools.end()) s->tools.erase(it);
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(s->tools.size());
    case TTM_UPDATETIPTEXTW: {
      auto it = find(info);
      if (it != s->tools.end()) it->text = ToolText(info);
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      auto it = find(info);
      if (it != s->tools.end()) it->rect = info->rect;
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      auto it = find(info);
      if (it == s->tools.end()) return FALSE;
      // The window and id are the key the caller filled in, so only the stored flags and rectangle
      // are written back.
      info->uFlags = it->flags;
      info->rect = it->rect;
      return TRUE;
    }
    case TTM_ACTIVATE:
      s->active = wParam != 0;
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      int old = s->maxWidth;
      s->maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return s->maxWidth;
    case TTM_RELAYEVENT:
    case TTM_POP:
    case TTM_SETDELAYTIME:
    case TTM_UPDATE:
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      break;  // a tooltip that never pops up is never drawn
    default:
      break;
  }
  LRESULT result;
  // The two paint messages skip the shared handler, which could otherwise draw the control, and go
  // straight to the default procedure.
  if (message != WM_PAINT && message != WM_PRINTCLIENT &&
      CommonControlMessage(window, message, wParam, lParam, s->font, &result, TOOLTIPS_CLASSW))
    return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace detail

// Hands out a copy made under the lock, so the caller can walk through it while tooltips go on
// recording.
std::vector<ToolTipMessage> ToolTipMessages() {
  std::lock_guard<std::mutex> lock(detail::g_logMutex);
  return detail::g_log;
}

void ClearToolTipMessages() {
  std::lock_guard<std::mutex> lock(detail::g_logMutex);
  detail::g_log.clear();
}

}  // namespace w32sim
