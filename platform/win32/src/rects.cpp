// Rectangle arithmetic and the small kernel helpers that go with it.
#include <algorithm>
#include <cstdint>

#include <win32/windows.h>

extern "C" {

// Implements the rectangle functions, plus MulDiv and lstrlenW, as plain arithmetic on the
// caller's structures with no shared state. Rectangles are half-open: right and bottom lie just
// outside. The combining functions rely on one emptiness test, and null pointers yield FALSE or 0
// rather than a fault, except that the emptiness test reports null as empty.
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT to, const RECT* from) {
  if (!to || !from) return FALSE;
  *to = *from;
  return TRUE;
}

// Moves each edge outwards, so the width grows by twice dx: 10..20 with dx 3 becomes 7..23.
// Negative values shrink and can leave the rectangle inverted, which counts as empty.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->top -= dy;
  rect->right += dx;
  rect->bottom += dy;
  return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // Built in a local, so `out` may be the same rectangle as `a` or `b`. Rectangles that only touch
  // give zero width or height, hence an all-zero result and FALSE.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *out = RECT{};
    return FALSE;
  }
  *out = r;
  return TRUE;
}

BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // An empty input is ignored rather than merged, otherwise its coordinates would stretch the
  // result.
  if (IsRectEmpty(a)) {
    *out = IsRectEmpty(b) ? RECT{} : *b;
  } else if (IsRectEmpty(b)) {
    *out = *a;
  } else {
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(out);
}

BOOL WINAPI SubtractRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  RECT r = *a;
  RECT cut;
  if (IntersectRect(&cut, a, b)) {
    // Cuts only when the overlap spans the full height or width and reaches an edge, since the
    // result must be one rectangle. From 0,0,10,10, taking 5,0,20,10 leaves 0,0,5,10, while taking
    // 3,0,6,10 changes nothing.
    if (cut.top <= r.top && cut.bottom >= r.bottom) {
      if (cut.left <= r.left) r.left = std::max(r.left, cut.right);
      else if (cut.right >= r.right) r.right = std::min(r.right, cut.left);
    } else if (cut.left <= r.left && cut.right >= r.right) {
      if (cut.top <= r.top) r.top = std::max(r.top, cut.bottom);
      else if (cut.bottom >= r.bottom) r.bottom = std::min(r.bottom, cut.top);
    }
  }
  *out = r;
  return !IsRectEmpty(out);
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI PtInRect(const RECT* rect, POINT p) {
  return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

int WINAPI MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t half = (denominator > 0 ? denominator : -denominator) / 2;
  // Adds half the divisor to the magnitudes and restores the sign afterwards, so halves round away
  // from zero: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 gives -4.
  int64_t result = (product >= 0) == (denominator > 0) ? (std::llabs(product) + half) / std::llabs(denominator)
                                                       : -((std::llabs(product) + half) / std::llabs(denominator));
  // A result outside int returns -1, as a zero denominator does; a genuine -1 looks the same.
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}

int WINAPI lstrlenW(LPCWSTR text) { return text ? static_cast<int>(std::wcslen(text)) : 0; }

}  // extern "C"
