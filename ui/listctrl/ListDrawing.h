// Drawing shared by the list control and its title tip.
#pragma once

#include <win32/windows.h>

// Fills `rect` with a vertical gradient from `top` to `bottom`.
inline void DrawVerticalGradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
  auto vertex = [](LONG x, LONG y, COLORREF c) {
    TRIVERTEX v{};
    v.x = x;
    v.y = y;
    v.Red = static_cast<COLOR16>(GetRValue(c) << 8);
    v.Green = static_cast<COLOR16>(GetGValue(c) << 8);
    v.Blue = static_cast<COLOR16>(GetBValue(c) << 8);
    v.Alpha = 0;
    return v;
  };
  TRIVERTEX vertices[2] = {vertex(rect.left, rect.top, top), vertex(rect.right, rect.bottom, bottom)};
  GRADIENT_RECT mesh{0, 1};
  ::GradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}
