// Fonts made from a dialog's font for the settings sheet and the cursor
// panel: bolder, and larger or smaller by a number of pixels.
#pragma once

#include <win32/windows.h>

// The heaviest weight a font takes.
constexpr LONG kMaxFontWeight = 1000;

// A copy of `base` (a dialog's font; the default GUI font when null) with
// its weight raised by `weightIncrease` (at most kMaxFontWeight) and its
// character height grown by `heightChange` pixels; negative shrinks it. The
// sign of a font's height only says how the height is measured, so the
// change goes away from zero for a positive height and towards more negative
// values for a zero or negative one. The caller deletes the font.
HFONT CreateDerivedFont(HFONT base, LONG weightIncrease, LONG heightChange);
