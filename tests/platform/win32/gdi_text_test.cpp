// Fonts and text: LOGFONT heights and weights, extents and metrics of the
// DejaVu fonts at 96 dots per inch, DrawText's layout (lines, ellipses,
// prefixes, alignment, clipping) and ExtTextOut's background.
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

HFONT MakeFont(LONG height, LONG weight = FW_NORMAL, const wchar_t* face = L"MS Shell Dlg") {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

// A white bitmap with a font selected, black text, transparent background.
struct TextBoard {
  TextBoard(int w, int h, HFONT f) : width(w), height(h), font(f) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    oldBitmap = SelectObject(dc, bitmap);
    oldFont = SelectObject(dc, font);
    Clear();
    SetBkMode(dc, TRANSPARENT);
  }
  ~TextBoard() {
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(font);
  }
  void Clear() {
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  SIZE Extent(const std::wstring& s) const {
    SIZE size{};
    GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return size;
  }
  // The box of the dark pixels (the text's ink); empty when there are none.
  RECT Ink() const {
    w32sim::Picture p = w32sim::PictureOfBitmap(bitmap);
    RECT box{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (GetRValue(p.ColorAt(x, y)) < 128) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box.right < 0 ? RECT{} : box;
  }
  int width, height;
  HFONT font;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ oldBitmap, oldFont;
};

TEST(GdiText, FontsFollowTheirLogFontHeightsAndClampedWeights) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A negative height is the character height, a positive one the cell's.
  struct Case {
    LONG height;
    LONG characterHeight;  // tmHeight - tmInternalLeading, or 0 when the cell is given
    LONG cellAtMost;
  } cases[] = {{-11, 11, 0}, {-12, 12, 0}, {-16, 16, 0}, {16, 0, 16}, {13, 0, 13}};
  for (const Case& c : cases) {
    HFONT f = MakeFont(c.height);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << c.height;
    if (c.characterHeight) {
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, c.characterHeight) << c.height;
    }
    if (c.cellAtMost) {
      EXPECT_LE(tm.tmHeight, c.cellAtMost) << c.height;
      EXPECT_GE(tm.tmHeight, c.cellAtMost - 1) << c.height;
    }
    SelectObject(dc, old);
    DeleteObject(f);
  }
  // Weights beyond 0..1000 are clamped; bold text is wider than regular.
  struct Weight {
    LONG asked, kept;
  } weights[] = {{1100, 1000}, {-5, 0}, {700, 700}};
  for (const Weight& w : weights) {
    HFONT f = MakeFont(-11, w.asked);
    LOGFONTW lf{};
    EXPECT_EQ(GetObjectW(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfWeight, w.kept) << w.asked;
    DeleteObject(f);
  }
  TextBoard regular(10, 10, MakeFont(-11, FW_NORMAL)), bold(10, 10, MakeFont(-11, FW_BOLD));
  EXPECT_GT(bold.Extent(L"Status:").cx, regular.Extent(L"Status:").cx);
  DeleteDC(dc);
}

TEST(GdiText, ExtentsAreStableSumsOfTheCharacters) {
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
  TextBoard a(10, 10, CreateFontIndirectW(&ncm.lfMessageFont)), b(10, 10, CreateFontIndirectW(&ncm.lfMessageFont));
  // The message face is Tahoma at 11 pixels, whose cell is its Windows
  // ascent and descent, 2049 and 423 of 2048 units an em, each rounded:
  // 11 + 2. The lists' row height is this height + 6.
  SIZE height = a.Extent(L"Height");
  EXPECT_EQ(height.cx, 32);
  EXPECT_EQ(height.cy, 13);
  for (const wchar_t* text : {L"Height", L"Total in list:", L"12 345,678", L"Площадь", L""}) {
    SIZE s1 = a.Extent(text), s2 = b.Extent(text), again = a.Extent(text);
    EXPECT_EQ(s1.cx, s2.cx) << w32sim::ToUtf8(text);
    EXPECT_EQ(s1.cx, again.cx);
    EXPECT_EQ(s1.cy, height.cy);
  }
  // No kerning: a pair is as wide as its two characters.
  EXPECT_EQ(a.Extent(L"AV").cx, a.Extent(L"A").cx + a.Extent(L"V").cx);
  EXPECT_EQ(a.Extent(L"To").cx, a.Extent(L"T").cx + a.Extent(L"o").cx);
  // Fixed-pitch faces get the monospaced member of the family.
  TextBoard mono(10, 10, MakeFont(-12, FW_NORMAL, L"Courier New"));
  EXPECT_EQ(mono.Extent(L"iiii").cx, mono.Extent(L"WWWW").cx);
}

TEST(GdiText, DrawTextMeasuresLinesPrefixesAndEllipses) {
  TextBoard t(200, 100, MakeFont(-11));
  TEXTMETRICW tm;
  GetTextMetricsW(t.dc, &tm);
  RECT r{10, 10, 10, 10};
  EXPECT_EQ(DrawTextW(t.dc, L"Processing", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX), tm.tmHeight);
  EXPECT_EQ(r.right - r.left, t.Extent(L"Processing").cx);
  EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
  // '&' marks the next character; "&&" is one ampersand; DT_NOPREFIX keeps them.
  r = RECT{0, 0, 0, 0};
  DrawTextW(t.dc, L"&File", -1, &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.right, t.Extent(L"File").cx);
  DrawTextW(t.dc, L"&File", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(r.right, t.Extent(L"&File").cx);
  DrawTextW(t.dc, L"A&&B", -1, &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.right, t.Extent(L"A&B").cx);
  // Word breaks keep lines within the width; explicit line breaks count.
  LONG narrow = t.Extent(L"three four").cx;
  r = RECT{0, 0, narrow, 0};
  EXPECT_EQ(DrawTextW(t.dc, L"one two three four five", -1, &r, DT_CALCRECT | DT_WORDBREAK), 3 * tm.tmHeight);
  EXPECT_LE(r.right, narrow);
  r = RECT{0, 0, 0, 0};
  EXPECT_EQ(DrawTextW(t.dc, L"a\r\nbb\nccc", -1, &r, DT_CALCRECT), 3 * tm.tmHeight);
  EXPECT_EQ(r.right, t.Extent(L"ccc").cx);
  // An end ellipsis shortens a line that does not fit, "..." included.
  LONG room = t.Extent(L"Data preparation").cx;
  r = RECT{0, 0, room, 20};
  DrawTextW(t.dc, L"Data preparation in progress...", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(r.right, room);
  EXPECT_GT(r.right, room - t.Extent(L"...").cx - t.Extent(L"W").cx);
  r = RECT{0, 0, room, 20};
  DrawTextW(t.dc, L"Short", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(r.right, t.Extent(L"Short").cx);
}

TEST(GdiText, DrawTextAlignsAndClipsItsInk) {
  TextBoard t(120, 40, MakeFont(-11));
  const wchar_t* text = L"Total";
  LONG w = t.Extent(text).cx;
  struct Case {
    UINT format;
    int left, right;  // where the ink may start and end (x), within 2 pixels
  } cases[] = {
      {DT_SINGLELINE | DT_LEFT, 10, 10 + static_cast<int>(w)},
      {DT_SINGLELINE | DT_CENTER, (10 + 110 - static_cast<int>(w)) / 2, (10 + 110 + static_cast<int>(w)) / 2},
      {DT_SINGLELINE | DT_RIGHT, 110 - static_cast<int>(w), 110},
  };
  for (const Case& c : cases) {
    t.Clear();
    RECT r{10, 5, 110, 35};
    DrawTextW(t.dc, text, -1, &r, c.format | DT_VCENTER);
    RECT ink = t.Ink();
    EXPECT_NEAR(ink.left, c.left, 2) << c.format;
    EXPECT_NEAR(ink.right, c.right, 2) << c.format;
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 20, 3) << c.format;  // centred in 5..35
  }
  // Clipped to its rectangle, unless DT_NOCLIP.
  for (bool noClip : {false, true}) {
    t.Clear();
    RECT r{10, 5, 10 + static_cast<LONG>(w) / 2, 35};
    DrawTextW(t.dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | (noClip ? DT_NOCLIP : 0));
    RECT ink = t.Ink();
    EXPECT_GE(ink.left, 10);
    if (noClip) {
      EXPECT_GT(ink.right, r.right) << "drawn beyond the rectangle";
    } else {
      EXPECT_LE(ink.right, r.right) << "clipped to the rectangle";
    }
  }
}

TEST(GdiText, ExtTextOutPaintsTheBackgroundItIsAskedFor) {
  TextBoard t(80, 30, MakeFont(-11));
  const COLORREF back = RGB(10, 200, 30);
  SetBkColor(t.dc, back);
  auto at = [&](int x, int y) { return w32sim::PictureOfBitmap(t.bitmap).ColorAt(x, y); };
  // ETO_OPAQUE with no text fills the rectangle, whatever the mode.
  RECT fill{2, 2, 8, 8};
  EXPECT_TRUE(ExtTextOutW(t.dc, 0, 0, ETO_OPAQUE, &fill, L"", 0, nullptr));
  EXPECT_EQ(at(2, 2), back);
  EXPECT_EQ(at(8, 8), RGB(255, 255, 255));
  // The OPAQUE mode fills the text's cell; TRANSPARENT leaves it.
  SetBkMode(t.dc, OPAQUE);
  ExtTextOutW(t.dc, 20, 0, 0, nullptr, L"ab", 2, nullptr);
  EXPECT_EQ(at(20, 0), back);
  SetBkMode(t.dc, TRANSPARENT);
  ExtTextOutW(t.dc, 50, 0, 0, nullptr, L"ab", 2, nullptr);
  EXPECT_EQ(at(50, 0), RGB(255, 255, 255));
  // ETO_CLIPPED keeps the text inside its rectangle.
  t.Clear();
  RECT clip{0, 0, 4, 30};
  ExtTextOutW(t.dc, 0, 5, ETO_CLIPPED, &clip, L"WWWW", 4, nullptr);
  EXPECT_LE(t.Ink().right, 4);
}

}  // namespace
