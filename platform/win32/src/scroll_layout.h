// Where the parts of a scroll bar lie: the two arrows, the track between
// them and the thumb in it. The painting and the mouse share this layout, so
// a click lands on the part that is drawn there.
#pragma once

#include <win32/windows.h>

namespace w32sim {
namespace detail {

enum class ScrollPart { None, ArrowBefore, PageBefore, Thumb, PageAfter, ArrowAfter };

struct ScrollBarLayout {
  RECT arrowBefore{};  // up or left
  RECT arrowAfter{};   // down or right
  RECT track{};        // between the arrows
  RECT thumb{};        // empty when the bar cannot scroll
  bool active = false;  // enabled and its range holds more than a page
  int thumbLength = 0;
  int travel = 0;       // positions the thumb can take beyond the minimum
};

// `thumbPos` places the thumb (the position, or the track position while the
// thumb is dragged).
ScrollBarLayout LayOutScrollBar(const RECT& rect, bool vertical, const SCROLLINFO& info, int thumbPos, bool enabled);
ScrollPart ScrollPartAt(const ScrollBarLayout& layout, bool vertical, POINT point);

}  // namespace detail
}  // namespace w32sim
