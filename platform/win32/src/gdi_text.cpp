// Fonts and text: the platform's dialog and message faces (MS Shell Dlg,
// Tahoma, MS Sans Serif, Segoe UI) are served by the Tahoma of the
// fonts-wine package, whose advances are the platform's own, so that texts
// fit where dialog templates give them room; every other LOGFONT by the
// DejaVu family (Sans, Sans Mono for fixed-pitch faces, Serif for roman
// ones). Regular below weight 600, bold from it, at 96 dots per inch,
// through a fontconfig set that holds only those files, so that metrics are
// the same on every machine with the two packages. Glyph advances are whole
// pixels and kerning is off, so a text's extent is the sum of its
// characters' extents, as on GDI.
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <mutex>
#include <set>
#include <sys/stat.h>

#include "gdi_core.h"
#include "utf8.h"
#include "wm.h"

namespace w32sim {
namespace detail {
namespace gdi {

namespace {

struct Fonts {
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
  bool dialogFace = false;  // the Tahoma files were found
};

// The family of the platform's dialog faces, and where Debian puts it.
const char kDialogFamily[] = "Tahoma";
const char kDialogFontDir[] = "/usr/share/wine/fonts/";

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path of one of the DejaVu files: Debian's place, else wherever the
// system's fontconfig knows it.
std::string FontFile(const std::string& name) {
  for (const char* dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/", "/usr/share/fonts/TTF/"})
    if (FileExists(dir + name)) return dir + name;
  std::string found;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  // An empty pattern matches every font known to the default configuration, so the loop has to
  // pick by file name.
  if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
    for (int i = 0; i < set->nfont && found.empty(); ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      // Copied because the string belongs to the font set, which is destroyed below.
      std::string path = reinterpret_cast<const char*>(file);
      // The name must be a whole path component: a file such as MyDejaVuSans.ttf ends with
      // DejaVuSans.ttf but is not taken for it.
      if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
          (path.size() == name.size() || path[path.size() - name.size() - 1] == '/'))
        found = path;
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

Fonts& TheFonts() {
  static Fonts* fonts = [] {
    auto* f = new Fonts;
    FcConfig* config = FcConfigCreate();
    int added = 0;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                             "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"}) {
      std::string path = FontFile(name);
      if (!path.empty() && FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) ++added;
    }
    f->map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    int dialogFiles = 0;
    for (const char* name : {"tahoma.ttf", "tahomabd.ttf"}) {
      const std::string path = std::string(kDialogFontDir) + name;
      if (FileExists(path) && FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())))
        ++dialogFiles;
    }
    f->dialogFace = dialogFiles > 0;
    if (added) {
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(f->map), config);
    } else {
      OutputDebugStringW(L"GDI: the DejaVu fonts (fonts-dejavu-core) are missing; text uses the system's fonts\n");
    }
    if (!f->dialogFace)
      OutputDebugStringW(L"GDI: the Tahoma of fonts-wine is missing; dialog text uses DejaVu Sans, which is wider\n");
    FcConfigDestroy(config);
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(f->map), 96);
    f->context = pango_font_map_create_context(f->map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(f->context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(f->context, TRUE);
    return f;
  }();
  return *fonts;
}


const char* FamilyOf(const LOGFONTW& lf) {
  std::wstring face = w32sim::detail::LowerText(lf.lfFaceName);
  auto has = [&](const wchar_t* part) { return face.find(part) != std::wstring::npos; };
  int pitch = lf.lfPitchAndFamily & 0x03, family = lf.lfPitchAndFamily & 0xF0;
  if (has(L"mono") || has(L"courier") || has(L"consol") || has(L"fixedsys") || has(L"terminal") ||
      pitch == FIXED_PITCH || (face.empty() && family == FF_MODERN))
    return "DejaVu Sans Mono";
  if (!has(L"sans") && (has(L"times") || has(L"serif") || has(L"georgia") || has(L"roman") ||
                        (face.empty() && family == FF_ROMAN)))
    return "DejaVu Serif";
  if ((has(L"ms shell dlg") || has(L"tahoma") || has(L"ms sans serif") || has(L"microsoft sans serif") ||
       has(L"segoe ui")) &&
      TheFonts().dialogFace)
    return kDialogFamily;
  return "DejaVu Sans";
}

// The dialog face's cell is the one GDI gives it, from the font's Windows
// ascent and descent (the layout library takes the typographic ones, a pixel
// smaller at dialog sizes), so that dialog units are the platform's: the two
// in pixels at the em, or false when the font does not tell them.
bool WindowsCell(PangoFont* font, double em, double* ascent, double* descent) {
  hb_font_t* shaping = pango_font_get_hb_font(font);
  hb_position_t up = 0, down = 0;
  int scale = 0;
  if (!shaping || !hb_ot_metrics_get_position(shaping, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT, &up) ||
      !hb_ot_metrics_get_position(shaping, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT, &down))
    return false;
  hb_font_get_scale(shaping, nullptr, &scale);
  if (scale <= 0) return false;
  *ascent = up * em / scale;
  *descent = std::fabs(static_cast<double>(down)) * em / scale;
  return true;
}

// The cell height (ascent + descent) of a family per pixel of em.
double CellPerEm(const char* family) {
  static std::map<std::string, double> cache;
  auto it = cache.find(family);
  if (it != cache.end()) return it->second;
  PangoFontDescription* d = pango_font_description_from_string(family);
  pango_font_description_set_absolute_size(d, 1000.0 * PANGO_SCALE);
  double ratio = 1.164;
  if (PangoFont* font = pango_font_map_load_font(TheFonts().map, TheFonts().context, d)) {
    PangoFontMetrics* m = pango_font_get_metrics(font, nullptr);
    double cell = pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m);
    if (cell > 0) ratio = cell / (1000.0 * PANGO_SCALE);
    double ascent = 0.0, descent = 0.0;
    if (std::string(family) == kDialogFamily && WindowsCell(font, 1000.0, &ascent, &descent))
      ratio = (ascent + descent) / 1000.0;
    pango_font_metrics_unref(m);
    g_object_unref(font);
  }
  pango_font_description_free(d);
  cache[family] = ratio;
  return ratio;
}

struct Utf8 {
  std::string text;
  std::vector<int> offsets;  // byte offset of every character, and the end
};

// The offsets turn character positions into the byte positions Pango wants. For "aéb" they are 0,
// 1, 3, 4: one entry more than there are characters, so that offsets[i + 1] exists for the last
// one.
Utf8 ToUtf8Offsets(const std::wstring& s) {
  Utf8 out;
  for (wchar_t wc : s) {
    out.offsets.push_back(static_cast<int>(out.text.size()));
    // A zero would end the text for the layout library.
    const uint32_t c = wc == 0 ? utf8::kReplacement : static_cast<uint32_t>(wc);
    utf8::Append(c, out.text);
  }
  out.offsets.push_back(static_cast<int>(out.text.size()));
  return out;
}

// One line of text in a font, laid out without kerning or ligatures.
struct LineLayout {
  LineLayout(FontObject* font, const std::wstring& text, const std::vector<int>& underlined = {}) {
    utf8 = ToUtf8Offsets(text);
    layout = pango_layout_new(TheFonts().context);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_font_description(layout, font->description);
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0, calt 0"));
    if (font->logFont.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font->logFont.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    for (int i : underlined) {
      // Positions outside the text are skipped, since they would read past `offsets`.
      if (i < 0 || i >= static_cast<int>(text.size())) continue;
      PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
      a->start_index = static_cast<guint>(utf8.offsets[static_cast<size_t>(i)]);
      a->end_index = static_cast<guint>(utf8.offsets[static_cast<size_t>(i) + 1]);
      // The list takes ownership of the attributes put into it, and the layout keeps its own
      // reference to the list, so only the list is released here.
      pango_attr_list_insert(attrs, a);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_text(layout, utf8.text.c_str(), static_cast<int>(utf8.text.size()));
  }
  ~LineLayout() { g_object_unref(layout); }
  // The destructor releases the layout, so a copy would release it twice.
  LineLayout(const LineLayout&) = delete;
  LineLayout& operator=(const LineLayout&) = delete;

  // The logical extent is the sum of advances, so blanks count, including trailing ones; the ink
  // extent would leave them out.
  int Width() const {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return logical.width;
  }
  Utf8 utf8;
  PangoLayout* layout = nullptr;
};

// A negative height is the em size itself (-16 gives 16), a positive one the cell height, and zero
// means 12 pixels. InitFont works out positive heights itself, because it needs the unrounded
// value.
int Em(const LOGFONTW& lf, const char* family) {
  double em;
  if (lf.lfHeight < 0) em = -static_cast<double>(lf.lfHeight);
  else if (lf.lfHeight > 0) em = lf.lfHeight / CellPerEm(family);
  else em = 12;
  return static_cast<int>(std::lround(std::clamp(em, 1.0, 4096.0)));
}

}  // namespace

FontObject::~FontObject() {
  // The description stays null in a font that InitFont has not set up.
  if (description) pango_font_description_free(description);
}

void InitFont(FontObject& f) {
  Guard g(Mutex());
  LOGFONTW& lf = f.logFont;
  lf.lfWeight = std::clamp<LONG>(lf.lfWeight, 0, 1000);
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  const char* family = FamilyOf(lf);
  f.fixedPitch = std::string(family) == "DejaVu Sans Mono";
  f.description = pango_font_description_new();
  pango_font_description_set_family(f.description, family);
  pango_font_description_set_weight(f.description, lf.lfWeight >= FW_SEMIBOLD ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(f.description, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  double em = lf.lfHeight > 0 ? std::clamp(lf.lfHeight / CellPerEm(family), 1.0, 4096.0) : Em(lf, family);
  const bool dialogFace = std::string(family) == kDialogFamily;
  auto measure = [&] {
    pango_font_description_set_absolute_size(f.description, em * PANGO_SCALE);
    if (PangoFont* font = pango_font_map_load_font(TheFonts().map, TheFonts().context, f.description)) {
      PangoFontMetrics* m = pango_font_get_metrics(font, nullptr);
      f.ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
      f.descent = PANGO_PIXELS(pango_font_metrics_get_descent(m));
      f.aveCharWidth = std::max(1, PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m)));
      pango_font_metrics_unref(m);
      double ascent = 0.0, descent = 0.0;
      if (dialogFace && WindowsCell(font, em, &ascent, &descent)) {
        f.ascent = static_cast<int>(std::lround(ascent));
        f.descent = static_cast<int>(std::lround(descent));
      }
      g_object_unref(font);
    }
  };
  measure();
  // A positive height is the cell's: the largest size whose cell fits it.
  for (int i = 0; i < 8 && lf.lfHeight > 0 && em > 1 && f.ascent + f.descent > lf.lfHeight; ++i) {
    em -= 0.25;
    measure();
  }
  f.em = static_cast<int>(std::lround(em));
  if (f.ascent + f.descent <= 0) {
    f.ascent = f.em;
    f.descent = std::max(1, f.em / 4);
  }
  // The average character width dialog units are measured in: half the
  // 52 letters' extent over 26, rounded.
  int letters = TextWidth(&f, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  f.dialogUnitWidth = std::max(1, (letters / 26 + 1) / 2);
  f.maxCharWidth = std::max(TextWidth(&f, L"W"), TextWidth(&f, L"M"));
}

// A DC whose selected font can no longer be found falls back to the default font.
FontObject* FontOf(DcObject* dc) {
  if (FontObject* f = FindFont(dc->state.font)) return f;
  return FindFont(DefaultFont());
}

// Each call lays the text out afresh and nothing is remembered, which matters to the loops in Wrap
// and Ellipsize.
int TextWidth(FontObject* font, const std::wstring& text) {
  if (text.empty()) return 0;
  LineLayout line(font, text);
  return line.Width();
}

void DrawTextLine(Canvas& c, FontObject* font, int x, int y, const std::wstring& text, COLORREF color,
                  const std::vector<int>& underlined) {
  if (text.empty() || c.Empty()) return;
  LineLayout line(font, text, underlined);
  cairo_save(c.cr);
  SetSourceColor(c.cr, color);
  // Callers pass the top of the cell, while Pango draws a line from its baseline, hence the added
  // ascent.
  cairo_move_to(c.cr, x, y + font->ascent);
  pango_cairo_show_layout_line(c.cr, pango_layout_get_line_readonly(line.layout, 0));
  cairo_restore(c.cr);
}

namespace {

std::wstring Text(LPCWSTR text, int count) {
  if (!text) return L"";
  // A negative count means the text is zero-terminated; otherwise exactly `count` characters are
  // taken, embedded zeros included.
  if (count < 0) return std::wstring(text);
  return std::wstring(text, static_cast<size_t>(count));
}

int LineHeight(FontObject* f) { return f->ascent + f->descent; }

// Draws text with its cell's top-left at (x, y), over the `opaque`
// rectangle in the background colour, or over the text's own extent when
// the DC's background mode is OPAQUE; clipped to `clip` when given; `dx`
// gives the characters' advances.
void TextAt(DcObject* d, int x, int y, const std::wstring& text, const INT* dx, const RECT* opaque, const RECT* clip) {
  FontObject* font = FontOf(d);
  int width = 0;
  if (dx) {
    // `dx` must hold an entry for every character. The sum is the width of the background box.
    for (size_t i = 0; i < text.size(); ++i) width += dx[i];
  } else {
    width = TextWidth(font, text);
  }
  Canvas c(d);
  if (c.Empty()) return;
  cairo_save(c.cr);
  if (clip) {
    cairo_rectangle(c.cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
    cairo_clip(c.cr);
  }
  // A given rectangle takes the place of the text's own background box, so only one of the two is
  // filled.
  if (opaque) {
    SetSourceColor(c.cr, d->state.bkColor);
    cairo_rectangle(c.cr, opaque->left, opaque->top, opaque->right - opaque->left, opaque->bottom - opaque->top);
    cairo_fill(c.cr);
  } else if (d->state.bkMode == OPAQUE && !text.empty()) {
    SetSourceColor(c.cr, d->state.bkColor);
    cairo_rectangle(c.cr, x, y, width, LineHeight(font));
    cairo_fill(c.cr);
  }
  if (dx) {
    int at = x;
    for (size_t i = 0; i < text.size(); ++i) {
      // With given advances each character is laid out alone, since a layout of the whole text
      // would use the font's own. Advances of 10 and 8 put the second character at x + 10.
      DrawTextLine(c, font, at, y, text.substr(i, 1), d->state.textColor);
      at += dx[i];
    }
  } else {
    DrawTextLine(c, font, x, y, text, d->state.textColor);
  }
  cairo_restore(c.cr);
}

// The characters shown for a DrawText line and the ones a prefix underlines.
struct ShownText {
  std::wstring text;
  std::vector<int> underlined;
};

// "&File && &X" becomes "File & X" with positions 0 and 7 underlined: a doubled ampersand leaves
// one plain one, and a lone one at the end vanishes. DT_HIDEPREFIX removes the marks without
// underlining. Positions refer to the stripped text.
ShownText StripPrefixes(const std::wstring& in, UINT format) {
  ShownText out;
  if (format & DT_NOPREFIX) {
    out.text = in;
    return out;
  }
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == L'&' && i + 1 < in.size()) {
      ++i;
      if (in[i] != L'&' && !(format & DT_HIDEPREFIX)) out.underlined.push_back(static_cast<int>(out.text.size()));
    } else if (in[i] == L'&') {
      continue;
    }
    out.text += in[i];
  }
  return out;
}

std::wstring ExpandTabs(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) {
    if (c != L'\t') {
      out += c;
      continue;
    }
    // Fills up to the next multiple of eight and adds at least one blank: "ab" gets six, while a
    // tab right after eight characters gets eight more.
    do out += L' ';
    while (out.size() % 8);
  }
  return out;
}

struct TextLine {
  std::wstring text;
  std::vector<int> underlined;
  int width = 0;
};

// Wraps a paragraph at blanks so that each line fits `width` (a word wider
// than that stays whole on its own line).
std::vector<TextLine> Wrap(FontObject* font, const ShownText& paragraph, int width) {
  // Greedy: words are added while the line from its start still fits. At 7 pixels a character and
  // a width of 50, "aaa bbb ccc" breaks after "aaa bbb" (49), as all three need 77. An empty
  // paragraph still yields one empty line, so blank lines keep their height.
  std::vector<TextLine> lines;
  const std::wstring& t = paragraph.text;
  size_t lineStart = 0;
  for (;;) {
    size_t end = lineStart, pos = lineStart;
    bool any = false;
    for (;;) {
      size_t next = t.find(L' ', pos);
      size_t wordEnd = next == std::wstring::npos ? t.size() : next;
      int w = TextWidth(font, t.substr(lineStart, wordEnd - lineStart));
      // The first word is exempt, so every line takes in something.
      if (any && w > width) break;
      end = wordEnd;
      any = true;
      if (next == std::wstring::npos || w > width) break;  // the end, or a word that stands alone
      pos = next + 1;
    }
    TextLine line;
    line.text = t.substr(lineStart, end - lineStart);
    // Underline positions count from the start of the paragraph and are shifted to the start of
    // the line.
    for (int u : paragraph.underlined)
      if (u >= static_cast<int>(lineStart) && u < static_cast<int>(end))
        line.underlined.push_back(u - static_cast<int>(lineStart));
    lines.push_back(line);
    // The blanks at a break belong to neither line, and blanks at the very end do not open another
    // one.
    lineStart = end;
    while (lineStart < t.size() && t[lineStart] == L' ') ++lineStart;
    if (lineStart >= t.size()) break;
  }
  return lines;
}

// A text drawn shorter than it is (an ellipsis, or clipped at its
// rectangle's edge) is told once in the debugger output, so that a dialog
// whose texts do not fit where its template gives them room can be seen
// without a picture.
void TellCutText(const std::wstring& text, const RECT& rect) {
  static std::mutex told;
  static std::set<std::wstring> texts;
  {
    std::lock_guard<std::mutex> lock(told);
    if (!texts.insert(text).second) return;
  }
  OutputDebugStringW((L"GDI: text cut short: \"" + text + L"\" in " + std::to_wstring(rect.right - rect.left) + L" x " +
                      std::to_wstring(rect.bottom - rect.top) + L" pixels\n")
                         .c_str());
}

// Shortens a line that is wider than `width` to its longest start that
// fits with "..." after it.
void Ellipsize(FontObject* font, TextLine& line, int width) {
  // Relies on line.width having been measured already.
  if (line.width <= width) return;
  const std::wstring dots = L"...";
  // Binary search in which `lo` is always a length known to fit, or 0. The midpoint rounds up;
  // otherwise `lo` would never advance once `hi` is lo + 1. When not even the dots fit, they are
  // all that remains.
  size_t lo = 0, hi = line.text.size();
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (TextWidth(font, line.text.substr(0, mid) + dots) <= width) lo = mid;
    else hi = mid - 1;
  }
  line.text = line.text.substr(0, lo) + dots;
  // Underlines of characters cut off are dropped, or they would land under the dots.
  line.underlined.erase(std::remove_if(line.underlined.begin(), line.underlined.end(),
                                       [&](int u) { return u >= static_cast<int>(lo); }),
                        line.underlined.end());
  line.width = TextWidth(font, line.text);
}

}  // namespace

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail::gdi;

extern "C" {

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard g(Mutex());
  auto f = std::make_shared<FontObject>();
  // The object keeps its own copy, so InitFont's clamping does not reach the caller's structure.
  f->logFont = *font;
  InitFont(*f);
  return static_cast<HFONT>(AddObject(f));
}

BOOL WINAPI GetTextMetricsW(HDC dc, LPTEXTMETRICW tm) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  if (!d || !tm) return FALSE;
  FontObject* f = FontOf(d);
  *tm = TEXTMETRICW{};
  tm->tmHeight = f->ascent + f->descent;
  tm->tmAscent = f->ascent;
  tm->tmDescent = f->descent;
  // The part of the cell beyond the em: a height of 19 with an em of 16 leaves 3.
  tm->tmInternalLeading = std::max(0, tm->tmHeight - f->em);
  tm->tmExternalLeading = 0;
  tm->tmAveCharWidth = f->aveCharWidth;
  tm->tmMaxCharWidth = f->maxCharWidth;
  // A weight of 0 means "don't care" and is reported as normal, which is how the font was chosen.
  tm->tmWeight = f->logFont.lfWeight ? f->logFont.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f->logFont.lfItalic;
  tm->tmUnderlined = f->logFont.lfUnderline;
  tm->tmStruckOut = f->logFont.lfStrikeOut;
  // The low bit set means a variable pitch, as GDI has it.
  tm->tmPitchAndFamily = static_cast<BYTE>((f->fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                           (f->fixedPitch ? FF_MODERN : FF_SWISS));
  tm->tmCharSet = f->logFont.lfCharSet;
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  // Here `count` is an exact length and negative values are refused, unlike in DrawTextW. A null
  // text is accepted with a count of 0; its extent has no width but the full line height.
  if (!d || !size || count < 0 || (!text && count)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FontObject* f = FontOf(d);
  size->cx = TextWidth(f, std::wstring(text ? text : L"", static_cast<size_t>(count)));
  size->cy = LineHeight(f);
  return TRUE;
}

BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  // A null text with no characters is allowed: with ETO_OPAQUE the call then simply fills the
  // rectangle.
  if (!d || (!text && count)) return FALSE;
  const RECT* opaque = (options & ETO_OPAQUE) && rect ? rect : nullptr;
  const RECT* clip = (options & ETO_CLIPPED) && rect ? rect : nullptr;
  TextAt(d, x, y, Text(text, static_cast<int>(count)), dx, opaque, clip);
  return TRUE;
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  if (!d || !rect || (!text && count)) return 0;
  FontObject* font = FontOf(d);
  std::wstring all = Text(text, count);
  if (format & DT_EXPANDTABS) all = ExpandTabs(all);
  int width = rect->right - rect->left;
  std::vector<TextLine> lines;
  if (format & DT_SINGLELINE) {
    std::wstring one;
    for (wchar_t c : all)
      if (c != L'\r' && c != L'\n') one += c;
    ShownText shown = StripPrefixes(one, format);
    lines.push_back(TextLine{shown.text, shown.underlined, 0});
  } else {
    size_t start = 0;
    for (;;) {
      size_t end = all.find_first_of(L"\r\n", start);
      std::wstring paragraph = all.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      ShownText shown = StripPrefixes(paragraph, format);
      if (format & DT_WORDBREAK) {
        for (auto& l : Wrap(font, shown, width)) lines.push_back(l);
      } else {
        lines.push_back(TextLine{shown.text, shown.underlined, 0});
      }
      if (end == std::wstring::npos) break;
      start = end + (all[end] == L'\r' && end + 1 < all.size() && all[end + 1] == L'\n' ? 2 : 1);
    }
  }
  int maxWidth = 0;
  bool cut = false;
  for (auto& l : lines) {
    l.width = TextWidth(font, l.text);
    cut = cut || l.width > width;
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) Ellipsize(font, l, width);
    maxWidth = std::max(maxWidth, l.width);
  }
  int lineHeight = LineHeight(font);
  int total = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    rect->right = rect->left + maxWidth;
    rect->bottom = rect->top + total;
    return total;
  }
  // Lines below the rectangle are cut off too; text that the rectangle
  // does not clip is not cut.
  cut = cut || (!(format & DT_SINGLELINE) && total > rect->bottom - rect->top);
  if (cut && !(format & DT_NOCLIP) && width > 0) TellCutText(all, *rect);
  int top = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = (rect->top + rect->bottom - lineHeight) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - lineHeight;
  }
  Canvas c(d);
  if (!c.Empty()) {
    bool clip = !(format & DT_NOCLIP);
    if (clip) {
      cairo_save(c.cr);
      cairo_rectangle(c.cr, rect->left, rect->top, width, rect->bottom - rect->top);
      cairo_clip(c.cr);
    }
    int y = top;
    for (auto& l : lines) {
      int x = rect->left;
      if (format & DT_CENTER) x = (rect->left + rect->right - l.width) / 2;
      else if (format & DT_RIGHT) x = rect->right - l.width;
      if (d->state.bkMode == OPAQUE && !l.text.empty()) {
        SetSourceColor(c.cr, d->state.bkColor);
        cairo_rectangle(c.cr, x, y, l.width, lineHeight);
        cairo_fill(c.cr);
      }
      DrawTextLine(c, font, x, y, l.text, d->state.textColor, l.underlined);
      y += lineHeight;
    }
    if (clip) cairo_restore(c.cr);
  }
  return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + total : total;
}

}  // extern "C"
