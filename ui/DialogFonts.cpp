/*
 * Derives a new font from an existing one by changing its weight and height.
 */
#include "ui/DialogFonts.h"

#include <algorithm>

HFONT CreateDerivedFont(HFONT base, LONG weightIncrease, LONG heightChange) {
  LOGFONTW font{};
  if (!base || GetObjectW(base, sizeof font, &font) != static_cast<int>(sizeof font))
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  font.lfWeight = std::min(font.lfWeight + weightIncrease, kMaxFontWeight);
  // With a change of 4, height -12 becomes -16 and 12 becomes 16.
  font.lfHeight = font.lfHeight > 0 ? font.lfHeight + heightChange : font.lfHeight - heightChange;
  return CreateFontIndirectW(&font);
}
