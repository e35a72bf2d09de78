// Colours as the settings keep them and the colour button shows them: a
// COLORREF with its top byte set is no real colour (Automatic is one).
// Header only; the default colour asks the window system, so only code that
// stands on it (the core and the user interface) includes this.
#pragma once

#include <win32/base.h>
#include <win32/user.h>

// The colour that a swatch shows for `color`: the default colour for
// Automatic, and for any other value with its top byte set (no real colour).
inline COLORREF SwatchColorOf(COLORREF color, COLORREF defaultColor) {
  return (color & 0xFF000000u) ? defaultColor : color;
}
// The default colour of a colour button, the one its Automatic shows.
inline COLORREF ColorButtonDefaultColor() { return GetSysColor(COLOR_APPWORKSPACE); }
