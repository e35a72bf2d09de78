// GDI objects: the handle table, stock objects and system colour brushes,
// pens, brushes, bitmaps and palettes, GetObject, SelectObject and
// DeleteObject, and the surfaces behind bitmaps.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "gdi_core.h"

namespace w32sim {
namespace detail {
namespace gdi {

namespace {

// Allocated once and never deleted, so it stays usable while other static objects are destroyed at
// exit. Callers hold Mutex() around every access.
std::map<uint32_t, std::shared_ptr<Object>>& Table() {
  static auto* table = new std::map<uint32_t, std::shared_ptr<Object>>();
  return *table;
}

constexpr int kSysColors = 31;

}  // namespace

// Recursive, so a function that holds the lock can call another one that takes it, such as Stock
// or BitmapFromSurface. Like the table, it is never destroyed.
std::recursive_mutex& Mutex() {
  static auto* mutex = new std::recursive_mutex();
  return *mutex;
}

// The pattern is the brush's private copy from CreatePatternBrush, so releasing it leaves the
// original bitmap alone.
BrushObject::~BrushObject() {
  if (pattern) cairo_surface_destroy(pattern);
}

// Runs when the last shared pointer goes, which can be later than the removal from the table if a
// caller still holds the object.
BitmapObject::~BitmapObject() {
  if (surface) cairo_surface_destroy(surface);
}

IconObject::~IconObject() {
  if (surface) cairo_surface_destroy(surface);
}

WindowSurface::~WindowSurface() {
  if (surface) cairo_surface_destroy(surface);
}

DcObject::~DcObject() {
  if (scratch) cairo_surface_destroy(scratch);
}

// The table keeps a reference, so the object lives at least until RemoveObject. The caller must
// hold the mutex.
HGDIOBJ AddObject(std::shared_ptr<Object> object) {
  uint32_t handle = NewHandleValue();
  Table()[handle] = std::move(object);
  return MrvtHandleFromValue<HGDIOBJ>(handle);
}

// Returns a shared pointer, which keeps the object alive even if its handle is removed meanwhile.
// Unknown handles give null.
std::shared_ptr<Object> FindObject(HGDIOBJ handle) {
  auto it = Table().find(MrvtHandleValue(handle));
  return it == Table().end() ? nullptr : it->second;
}

// Does not look at stock or shared flags; DeleteObject and DestroyModuleIcon test those first. An
// unknown handle is ignored.
void RemoveObject(HGDIOBJ handle) { Table().erase(MrvtHandleValue(handle)); }

size_t LiveObjectCount() {
  size_t n = 0;
  for (auto& [h, o] : Table())
    if (!o->stock) ++n;
  return n;
}

// Windows lets a system colour index plus one stand in for a brush handle, so values 1 to 31 mean
// colours 0 to 30 and are not looked up in the table.
bool IsSysColorIndexBrush(HBRUSH brush) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  return v >= 1 && v <= kSysColors;
}

// Sizes below 1 are raised to 1, so even an empty bitmap has a pixel to draw on. The fill is a raw
// ARGB value with its colours already multiplied by alpha.
cairo_surface_t* NewSurface(int width, int height, uint32_t fill) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
  uint32_t* p = Pixels(s);
  int stride = Stride(s);
  // Filled row by row, as the stride may be larger than the width.
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    std::fill(p + static_cast<size_t>(y) * stride, p + static_cast<size_t>(y) * stride + cairo_image_surface_get_width(s),
              fill);
  cairo_surface_mark_dirty(s);
  return s;
}

cairo_surface_t* CopySurface(cairo_surface_t* from) {
  int w = cairo_image_surface_get_width(from), h = cairo_image_surface_get_height(from);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  // The source operator replaces the target instead of blending, so alpha is carried over
  // unchanged; a format without alpha becomes opaque.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, from, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// The flush finishes pending cairo drawing before the memory is touched directly. Code that writes
// through the pointer must call cairo_surface_mark_dirty afterwards.
uint32_t* Pixels(cairo_surface_t* s) {
  cairo_surface_flush(s);
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
}

// Counted in pixels, not bytes, to match the pointer from Pixels: pixel (x, y) is at y * stride +
// x.
int Stride(cairo_surface_t* s) { return cairo_image_surface_get_stride(s) / 4; }

// Undoes the multiplication by alpha: 100 at alpha 128 gives (25500 + 64) / 128 = 199. The limit
// of 255 catches channels larger than their alpha. With alpha 0 the stored channels are returned
// as they are, which avoids dividing by zero.
COLORREF ColorOfPixel(uint32_t argb) {
  unsigned a = argb >> 24;
  unsigned r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  if (a && a != 255) {
    r = std::min(255u, (r * 255 + a / 2) / a);
    g = std::min(255u, (g * 255 + a / 2) / a);
    b = std::min(255u, (b * 255 + a / 2) / a);
  }
  return RGB(r, g, b);
}

// The high byte of a COLORREF can carry palette flags; clearing it leaves a plain RGB value.
COLORREF Solid(COLORREF c) { return c & 0x00FFFFFF; }

void SetSourceColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

namespace {

HGDIOBJ MakeStockPen(int style, COLORREF color) {
  auto p = std::make_shared<PenObject>();
  // The stock mark makes DeleteObject report success without removing the object, and keeps it out
  // of LiveObjectCount.
  p->stock = true;
  p->style = style;
  p->color = color;
  return AddObject(p);
}

HGDIOBJ MakeStockBrush(int style, COLORREF color) {
  auto b = std::make_shared<BrushObject>();
  b->stock = true;
  b->style = style;
  b->color = color;
  return AddObject(b);
}

HGDIOBJ MakeStockFont(const wchar_t* face, int height, int weight, BYTE pitch) {
  auto f = std::make_shared<FontObject>();
  f->stock = true;
  f->logFont.lfHeight = height;
  f->logFont.lfWeight = weight;
  f->logFont.lfCharSet = DEFAULT_CHARSET;
  f->logFont.lfPitchAndFamily = pitch;
  // Copies one character less than the array holds, leaving the last place for the terminator.
  std::wcsncpy(f->logFont.lfFaceName, face, LF_FACESIZE - 1);
  // Comes after the LOGFONT fields are filled in, and before the handle becomes visible to others.
  InitFont(*f);
  return AddObject(f);
}

HGDIOBJ MakeStockPalette() {
  static const BYTE kColors[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                      {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                      {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                      {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                      {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  auto p = std::make_shared<PaletteObject>();
  p->stock = true;
  for (auto& c : kColors) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
  return AddObject(p);
}

}  // namespace

// The first call builds the whole set and later calls only read the table, so a given index yields
// the same handle every time.
HGDIOBJ Stock(int index) {
  Guard g(Mutex());
  static HGDIOBJ table[18] = {};
  static bool made = false;
  if (!made) {
    // Set before the objects are made: the mutex is recursive, so a nested call would get in and
    // must not start building again.
    made = true;
    table[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
    table[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
    table[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
    table[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
    table[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
    table[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
    table[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
    table[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
    table[NULL_PEN] = MakeStockPen(PS_NULL, 0);
    table[OEM_FIXED_FONT] = MakeStockFont(L"Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    table[ANSI_FIXED_FONT] = MakeStockFont(L"Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    table[ANSI_VAR_FONT] = MakeStockFont(L"MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    table[SYSTEM_FONT] = MakeStockFont(L"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    // Two indices share one font object, so their handles compare equal.
    table[DEVICE_DEFAULT_FONT] = table[SYSTEM_FONT];
    table[DEFAULT_PALETTE] = MakeStockPalette();
    table[SYSTEM_FIXED_FONT] = MakeStockFont(L"Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    // By GDI convention a negative height is the character height, while the positive ones above
    // are cell heights.
    table[DEFAULT_GUI_FONT] = MakeStockFont(L"MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
  }
  // Indices outside the table and slots without an object both give null.
  return index >= 0 && index < 18 ? table[index] : nullptr;
}

HFONT DefaultFont() { return static_cast<HFONT>(Stock(SYSTEM_FONT)); }

namespace {

// The one-pixel bitmap that InitDcState gives to memory DCs. It reports one bit per pixel although
// its surface is ARGB like the others. One object serves all DCs and is marked stock so that it
// survives DeleteObject.
HBITMAP DefaultBitmap() {
  Guard g(Mutex());
  static HBITMAP b = [] {
    auto o = std::make_shared<BitmapObject>();
    o->stock = true;
    o->width = o->height = 1;
    o->bitsPerPixel = 1;
    o->surface = NewSurface(1, 1, 0xFF000000u);
    return static_cast<HBITMAP>(AddObject(o));
  }();
  return b;
}

}  // namespace

// Takes ownership of the surface, which the bitmap object destroys later; callers must not destroy
// it themselves. The depth keeps the object's default unless the caller changes it, as
// BitmapFromDib does.
HBITMAP BitmapFromSurface(cairo_surface_t* surface) {
  Guard g(Mutex());
  auto o = std::make_shared<BitmapObject>();
  o->surface = surface;
  o->width = cairo_image_surface_get_width(surface);
  o->height = cairo_image_surface_get_height(surface);
  return static_cast<HBITMAP>(AddObject(o));
}

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail::gdi;

namespace w32sim {
// Takes the lock because counting walks the table, which other threads may be changing.
size_t LiveGdiObjects() {
  Guard g(detail::gdi::Mutex());
  return detail::gdi::LiveObjectCount();
}

namespace {
// Atomic, because StaleGdiDeletes reads it without taking the mutex.
std::atomic<size_t> g_staleDeletes{0};
}
size_t StaleGdiDeletes() { return g_staleDeletes; }
}  // namespace w32sim

namespace {

// Stock defaults a new DC starts with.
void InitState(DcState& s) {
  s.pen = static_cast<HPEN>(Stock(BLACK_PEN));
  s.brush = static_cast<HBRUSH>(Stock(WHITE_BRUSH));
  s.font = DefaultFont();
  s.palette = static_cast<HPALETTE>(Stock(DEFAULT_PALETTE));
}

}  // namespace

namespace w32sim {
namespace detail {
namespace gdi {
// Only a memory DC starts with a bitmap selected; for other DCs the field is left untouched.
void InitDcState(DcState& s, bool memory) {
  InitState(s);
  if (memory) s.bitmap = DefaultBitmap();
}
}  // namespace gdi
}  // namespace detail
}  // namespace w32sim

extern "C" {

HGDIOBJ WINAPI GetStockObject(int index) { return Stock(index); }

HBRUSH WINAPI GetSysColorBrush(int index) {
  if (index < 0 || index >= 31) return nullptr;
  Guard g(Mutex());
  static HBRUSH brushes[31] = {};
  // Each brush is made on first request and kept, with the colour in force at that time. Later
  // calls return the same handle.
  if (!brushes[index]) {
    auto b = std::make_shared<BrushObject>();
    b->stock = true;
    b->color = GetSysColor(index);
    brushes[index] = static_cast<HBRUSH>(AddObject(b));
  }
  return brushes[index];
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  // Drops the end cap, join and type bits. Kinds beyond PS_INSIDEFRAME, such as user-defined
  // dashes, are refused.
  int kind = style & PS_STYLE_MASK;
  if (kind > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard g(Mutex());
  auto p = std::make_shared<PenObject>();
  p->style = kind;
  // A width of zero or less means a one-pixel pen.
  p->width = std::max(1, width);
  // Styled pens wider than one pixel draw solid, as GDI's cosmetic pens do.
  if (p->width > 1 && kind >= PS_DASH && kind <= PS_DASHDOTDOT) p->style = PS_SOLID;
  p->color = Solid(color);
  return static_cast<HPEN>(AddObject(p));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  Guard g(Mutex());
  auto b = std::make_shared<BrushObject>();
  b->color = Solid(color);
  return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) {
  Guard g(Mutex());
  // The plain pointer stays valid only while the lock is held, so the surface is copied before
  // returning.
  BitmapObject* source = FindBitmap(bitmap);
  if (!source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto b = std::make_shared<BrushObject>();
  b->style = BS_PATTERN;
  b->pattern = CopySurface(source->surface);  // the brush keeps its own copy
  // Kept as a bare handle for GetObjectW to report; it does not hold the bitmap, which can be
  // deleted while the brush lives on.
  b->patternBitmap = bitmap;
  return static_cast<HBRUSH>(AddObject(b));
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC, int width, int height) {
  // The product is computed in 64 bits so that it cannot overflow. The limit is 2^28 pixels, or 1
  // GiB at four bytes each: 16384 x 16384 just passes. Zero sizes are allowed and become one pixel
  // in NewSurface.
  if (width < 0 || height < 0 || static_cast<long long>(width) * height > (1ll << 28)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return BitmapFromSurface(NewSurface(width, height, 0xFF000000u));
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard g(Mutex());
  auto p = std::make_shared<PaletteObject>();
  // The entries are copied, so the caller may free its LOGPALETTE afterwards.
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(AddObject(p));
}

// Every DC of the stand-in is a true-colour device without a palette.
HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  // Both handles are checked before anything changes, so a failed call leaves the current palette
  // selected.
  if (!d || !Find<PaletteObject>(palette, Kind::Palette)) return nullptr;
  HPALETTE old = d->state.palette;
  d->state.palette = palette;
  return old;
}

UINT WINAPI RealizePalette(HDC dc) {
  Guard g(Mutex());
  // Zero is a success here, meaning that no entries had to be mapped; only an unknown DC gives
  // GDI_ERROR.
  return FindDC(dc) ? 0 : static_cast<UINT>(GDI_ERROR);
}

int WINAPI GetObjectW(HANDLE object, int size, LPVOID out) {
  Guard g(Mutex());
  std::shared_ptr<Object> o = FindObject(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Without a buffer this returns the size needed. Otherwise it copies as much as fits and returns
  // that count: a 4-byte buffer for a 16-byte LOGPEN receives just the style, and the result is 4.
  auto give = [&](const void* data, int bytes) {
    if (!out) return bytes;
    int n = std::min(bytes, size);
    if (n <= 0) return 0;
    std::memcpy(out, data, static_cast<size_t>(n));
    return n;
  };
  switch (o->kind) {
    case Kind::Pen: {
      auto* p = static_cast<PenObject*>(o.get());
      // A LOGPEN carries the width in the x member of a POINT; y is left at zero.
      LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
      return give(&lp, sizeof lp);
    }
    case Kind::Brush: {
      auto* b = static_cast<BrushObject*>(o.get());
      LOGBRUSH lb{static_cast<UINT>(b->style), b->color, reinterpret_cast<ULONG_PTR>(b->patternBitmap)};
      return give(&lb, sizeof lb);
    }
    case Kind::Font:
      return give(&static_cast<FontObject*>(o.get())->logFont, sizeof(LOGFONTW));
    case Kind::Bitmap: {
      auto* b = static_cast<BitmapObject*>(o.get());
      BITMAP bm{};
      bm.bmWidth = b->width;
      bm.bmHeight = b->height;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(b->bitsPerPixel);
      // Rows are padded to 16 bits here, independent of the surface's real stride: 17 pixels of
      // one bit give (17 + 15) / 16 = 2 words, or 4 bytes.
      bm.bmWidthBytes = ((b->width * b->bitsPerPixel + 15) / 16) * 2;
      return give(&bm, sizeof bm);
    }
    case Kind::Palette: {
      // For a palette only the number of entries is returned, not the colours.
      WORD n = static_cast<WORD>(static_cast<PaletteObject*>(o.get())->entries.size());
      return give(&n, sizeof n);
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  Guard g(Mutex());
  std::shared_ptr<Object> o = FindObject(object);
  // DCs and icons are refused because they have delete functions of their own. A null handle also
  // fails, but is not counted as stale.
  if (!o || o->kind == Kind::DC || o->kind == Kind::Icon) {
    if (!o && object) ++w32sim::g_staleDeletes;  // deleted before, or never made
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  // A bitmap still selected into a DC stays in the table, so the DC does not lose the surface it
  // draws on.
  if (o->kind == Kind::Bitmap && static_cast<BitmapObject*>(o.get())->selectedInto) return FALSE;
  // The local pointer o still holds the object. It is declared after the guard and so released
  // before it, which means the destructor runs under the lock if this was the last reference.
  RemoveObject(object);
  return TRUE;
}

}  // extern "C"
