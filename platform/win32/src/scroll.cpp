// The standard scroll bars of a window, with the platform's clamping: the
// position stays within min .. max - page + 1; a bar whose range holds no
// more than a page disappears (unless SIF_DISABLENOSCROLL), which changes the
// client area and sends WM_SIZE.
#include "scroll_layout.h"
#include "wm.h"

namespace w32sim {
namespace detail {
namespace {

// Keeps the range, page and position of a window's bars and works out where the parts of a bar
// lie. SetScrollPos and SetScrollRange go through SetScrollInfo, which stores the values under the
// window mutex, corrects the position and then lets ShowBar switch the style bit. The frame change
// in ShowBar runs with the mutex released, because it sends messages and a handler may call back
// in here. LayOutScrollBar and ScrollPartAt use no shared state, only their arguments.
bool Scrollable(const ScrollState& s) {
  if (s.max <= s.min) return false;
  return s.page == 0 || static_cast<long long>(s.max) - s.min + 1 > s.page;
}

// The last position at which a full page still fits: 0 .. 99 with a page of 10 gives 90. Without a
// page the position may reach the maximum itself.
int MaxPos(const ScrollState& s) {
  if (s.page == 0) return s.max;
  return std::max(s.min, static_cast<int>(s.max - static_cast<int>(s.page) + 1));
}

DWORD StyleBit(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

// Shows or hides a standard bar; the frame change sends WM_SIZE.
void ShowBar(HWND window, int bar, bool show) {
  bool changed = false;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(window);
    // A WM_SIZE handler that sets scroll values can come back here and toggle the bar again.
    // sizeDepth counts these nested changes; a fourth level leaves the style as it is, which ends
    // the loop.
    if (!w || w->sizeDepth > 2) return;
    DWORD bit = StyleBit(bar);
    if (((w->style & bit) != 0) != show) {
      w->style = show ? (w->style | bit) : (w->style & ~bit);
      changed = true;
      ++w->sizeDepth;
    }
  }
  if (!changed) return;
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  InvalidateRect(window, nullptr, TRUE);
  Lock lock(WM().mutex);
  // A handler may have destroyed the window meanwhile, so it is looked up again.
  if (Window* w = FindWindowLocked(window)) --w->sizeDepth;
}

}  // namespace

ScrollBarLayout LayOutScrollBar(const RECT& rect, bool vertical, const SCROLLINFO& info, int thumbPos, bool enabled) {
  ScrollBarLayout l;
  int length = vertical ? rect.bottom - rect.top : rect.right - rect.left;
  int thickness = vertical ? rect.right - rect.left : rect.bottom - rect.top;
  // A bar too short for two full arrows splits its length between them: 20 long and 17 thick gives
  // two arrows of 10 and an empty track.
  int arrow = std::min(thickness, length / 2);
  long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
  // The last test matters when the page is 0: a range of 0 .. 0 holds one position, which is more
  // than 0, yet nothing can scroll.
  l.active = enabled && range > static_cast<long long>(info.nPage) && info.nMax > info.nMin;
  l.arrowBefore = l.arrowAfter = l.track = rect;
  if (vertical) {
    l.arrowBefore.bottom = rect.top + arrow;
    l.arrowAfter.top = rect.bottom - arrow;
    l.track.top = l.arrowBefore.bottom;
    l.track.bottom = l.arrowAfter.top;
  } else {
    l.arrowBefore.right = rect.left + arrow;
    l.arrowAfter.left = rect.right - arrow;
    l.track.left = l.arrowBefore.right;
    l.track.right = l.arrowAfter.left;
  }
  int trackLength = vertical ? l.track.bottom - l.track.top : l.track.right - l.track.left;
  // Below this the track has no room for a thumb worth grabbing.
  const int kMinThumb = 8;
  if (!l.active || trackLength < kMinThumb) return l;
  int page = static_cast<int>(info.nPage);
  // With a track of 200, a range of 0 .. 99 and a page of 10, the thumb is 20 long and the travel
  // is 90; position 45 then puts it 180 * 45 / 90 = 90 into the track.
  l.thumbLength = page ? std::max(kMinThumb, MulDiv(trackLength, page, static_cast<int>(range)))
                       : std::min(thickness, trackLength);
  l.thumbLength = std::min(l.thumbLength, trackLength);
  l.travel = static_cast<int>(range - std::max(page, 1));
  int offset = l.travel > 0 ? MulDiv(trackLength - l.thumbLength, thumbPos - info.nMin, l.travel) : 0;
  offset = std::clamp(offset, 0, trackLength - l.thumbLength);
  l.thumb = l.track;
  if (vertical) {
    l.thumb.top += offset;
    l.thumb.bottom = l.thumb.top + l.thumbLength;
  } else {
    l.thumb.left += offset;
    l.thumb.right = l.thumb.left + l.thumbLength;
  }
  return l;
}

ScrollPart ScrollPartAt(const ScrollBarLayout& l, bool vertical, POINT p) {
  if (PtInRect(&l.arrowBefore, p)) return ScrollPart::ArrowBefore;
  if (PtInRect(&l.arrowAfter, p)) return ScrollPart::ArrowAfter;
  if (!PtInRect(&l.track, p)) return ScrollPart::None;
  // Without a thumb there are no page areas either; the comparison below would otherwise report
  // one for an idle bar.
  if (IsRectEmpty(&l.thumb)) return ScrollPart::None;
  if (PtInRect(&l.thumb, p)) return ScrollPart::Thumb;
  int along = vertical ? p.y : p.x;
  int thumbStart = vertical ? l.thumb.top : l.thumb.left;
  return along < thumbStart ? ScrollPart::PageBefore : ScrollPart::PageAfter;
}

}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail;

extern "C" {

int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL) {
  if (!info || bar < SB_HORZ || bar > SB_CTL) return 0;
  int index = bar == SB_VERT ? 1 : 0;
  bool wantShown;
  int pos;
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(window);
    if (!w) return 0;
    ScrollState& s = w->scroll[index];
    if (info->fMask & SIF_RANGE) {
      s.min = info->nMin;
      s.max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) s.page = info->nPage;
    long long range = static_cast<long long>(s.max) - s.min + 1;
    if (s.page > range) s.page = static_cast<UINT>(range);
    if (info->fMask & SIF_POS) s.pos = info->nPos;
    // Clamped even without SIF_POS, because a new range or page can strand the old position: 90 in
    // 0 .. 99 with a page of 10 becomes 40 when the maximum drops to 49.
    s.pos = std::max(s.min, std::min(s.pos, MaxPos(s)));
    // During a thumb drag the track position follows the mouse, so it is left alone.
    if (!s.tracking) s.trackPos = s.pos;
    pos = s.pos;
    wantShown = Scrollable(s) || (info->fMask & SIF_DISABLENOSCROLL);
    // Must leave before ShowBar, where StyleBit would take SB_CTL for the vertical bar.
    if (bar == SB_CTL) return pos;
  }
  ShowBar(window, bar, wantShown);
  return pos;
}

BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  if (!info || bar < SB_HORZ || bar > SB_CTL) return FALSE;
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) return FALSE;
  // A hidden standard bar reports nothing here, while GetScrollPos and GetScrollRange still read
  // its stored values.
  if (bar != SB_CTL && !(w->style & StyleBit(bar))) return FALSE;
  const ScrollState& s = w->scroll[bar == SB_VERT ? 1 : 0];
  if (info->fMask & SIF_RANGE) {
    info->nMin = s.min;
    info->nMax = s.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s.page;
  if (info->fMask & SIF_POS) info->nPos = s.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s.trackPos;
  return TRUE;
}

int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  int old = GetScrollPos(window, bar);
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(window, bar, &si, redraw);
  return old;
}

int WINAPI GetScrollPos(HWND window, int bar) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  return w && bar >= SB_HORZ && bar <= SB_CTL ? w->scroll[bar == SB_VERT ? 1 : 0].pos : 0;
}

BOOL WINAPI SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(window, bar, &si, redraw);
  return TRUE;
}

BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || bar < SB_HORZ || bar > SB_CTL) return FALSE;
  const ScrollState& s = w->scroll[bar == SB_VERT ? 1 : 0];
  if (minPos) *minPos = s.min;
  if (maxPos) *maxPos = s.max;
  return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND window, int bar, BOOL show) {
  if (bar == SB_BOTH) {
    ShowBar(window, SB_HORZ, show != FALSE);
    ShowBar(window, SB_VERT, show != FALSE);
  } else if (bar == SB_HORZ || bar == SB_VERT) {
    ShowBar(window, bar, show != FALSE);
  }
  return TRUE;
}

BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w) return FALSE;
  // The index doubles as the bar's constant: SB_HORZ is 0 and SB_VERT is 1.
  for (int i = 0; i < 2; ++i)
    if (bar == SB_BOTH || static_cast<int>(bar) == i || (bar == SB_CTL && i == 0))
      w->scroll[i].disabled = arrows == ESB_DISABLE_BOTH;
  return TRUE;
}

}  // extern "C"
