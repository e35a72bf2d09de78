// The GDI's inner state: regions, the table of GDI objects (pens, brushes,
// fonts, bitmaps, regions, palettes, icons, device contexts) and the canvas
// through which every drawing function reaches a cairo surface.
//
// One recursive mutex guards all of it. The GDI never takes the window
// manager's mutex while it holds its own, and never calls a window procedure
// with it held: window geometry is read first, then the GDI is locked.
#pragma once

#include <win32/windows.h>

#include <cairo.h>
#include <pango/pango.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace w32sim {
namespace detail {
uint32_t NewHandleValue();

namespace gdi {

std::recursive_mutex& Mutex();
typedef std::lock_guard<std::recursive_mutex> Guard;

// --- Regions --------------------------------------------------------------------
// A set of pixels as bands of rows, each with its spans [x0, x1); bands are
// sorted, never empty, never overlap, and two adjacent bands always differ.
struct Band {
  int top = 0;
  int bottom = 0;
  std::vector<std::pair<int, int>> spans;
};

class Region {
 public:
  std::vector<Band> bands;

  static Region FromRect(const RECT& r);
  // Pixels whose centres lie inside the polygon (ALTERNATE: odd crossings,
  // WINDING: a non-zero winding number), as GDI fills polygons.
  static Region FromPolygon(const POINT* points, int count, int fillMode);
  static Region FromEllipse(const RECT& r);
  static Region Combine(const Region& a, const Region& b, int mode);
  bool Empty() const { return bands.empty(); }
  RECT Box() const;
  int Type() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  bool Contains(int x, int y) const;
  void Offset(int dx, int dy);
  Region Intersect(const RECT& r) const { return Combine(*this, FromRect(r), RGN_AND); }
};

// --- Objects ----------------------------------------------------------------------
enum class Kind { Pen, Brush, Font, Bitmap, Region, Palette, Icon, DC };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;  // stock objects and system colour brushes outlive DeleteObject
};

struct PenObject : Object {
  PenObject() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct BrushObject : Object {
  BrushObject() : Object(Kind::Brush) {}
  ~BrushObject() override;
  int style = BS_SOLID;
  COLORREF color = 0;
  cairo_surface_t* pattern = nullptr;  // BS_PATTERN: the brush's own copy of the bitmap
  HBITMAP patternBitmap = nullptr;     // the bitmap it was made from (GetObject)
};

struct FontObject : Object {
  FontObject() : Object(Kind::Font) {}
  ~FontObject() override;
  LOGFONTW logFont{};
  PangoFontDescription* description = nullptr;
  int ascent = 0;
  int descent = 0;
  int em = 0;             // character height in pixels
  int aveCharWidth = 0;   // tmAveCharWidth
  int maxCharWidth = 0;
  int dialogUnitWidth = 0;  // the average width dialog units are measured in
  bool fixedPitch = false;
};

struct BitmapObject : Object {
  BitmapObject() : Object(Kind::Bitmap) {}
  ~BitmapObject() override;
  cairo_surface_t* surface = nullptr;  // ARGB32; GDI drawing leaves pixels opaque
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  HDC selectedInto = nullptr;
};

struct RegionObject : Object {
  RegionObject() : Object(Kind::Region) {}
  Region region;
};

struct PaletteObject : Object {
  PaletteObject() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct IconObject : Object {
  IconObject() : Object(Kind::Icon) {}
  ~IconObject() override;
  cairo_surface_t* surface = nullptr;  // ARGB32, premultiplied
  int width = 0;
  int height = 0;
  bool isIcon = true;
  POINT hotspot{};
  bool shared = false;  // LR_SHARED or LoadIcon/LoadCursor: DestroyIcon leaves it
};

// The surface a window's device contexts draw into: one per top-level
// window, the size of its window rectangle; children draw into their part.
struct WindowSurface {
  ~WindowSurface();
  HWND top = nullptr;
  cairo_surface_t* surface = nullptr;
  int width = 0;
  int height = 0;
};

struct DcState {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int fillMode = ALTERNATE;
  POINT viewportOrg{};
  POINT current{};
  bool hasClip = false;
  Region clip;  // the application's clip region, in device coordinates
};

struct DcObject : Object {
  DcObject() : Object(Kind::DC) {}
  DcState state;
  std::vector<DcState> saved;
  bool memory = false;
  HWND window = nullptr;                   // window DCs
  std::shared_ptr<WindowSurface> target;  // window DCs: the top-level window's surface
  POINT origin{};                          // device (0, 0) in the target surface
  Region system;                           // what the DC may touch, in target coordinates
  cairo_surface_t* scratch = nullptr;      // the screen DC's stand-in surface
  ~DcObject() override;
};

// A DC's state as it starts: stock pen, brush, font and palette, and for a
// memory DC the stock 1 x 1 bitmap.
void InitDcState(DcState& s, bool memory);
// A DC that draws into a window's part of its top-level window's surface.
HDC NewWindowDC(HWND window, std::shared_ptr<WindowSurface> target, POINT origin, Region system);
// A DC that draws nothing (the screen, a window that is not shown).
HDC NewScreenDC();

// Handles and lookups (Mutex() held).
HGDIOBJ AddObject(std::shared_ptr<Object> object);
std::shared_ptr<Object> FindObject(HGDIOBJ handle);
template <class T>
T* Find(HGDIOBJ handle, Kind kind) {
  std::shared_ptr<Object> o = FindObject(handle);
  return o && o->kind == kind ? static_cast<T*>(o.get()) : nullptr;
}
inline DcObject* FindDC(HDC dc) { return Find<DcObject>(dc, Kind::DC); }
inline BitmapObject* FindBitmap(HBITMAP b) { return Find<BitmapObject>(b, Kind::Bitmap); }
inline FontObject* FindFont(HFONT f) { return Find<FontObject>(f, Kind::Font); }
inline IconObject* FindIcon(HICON i) { return Find<IconObject>(i, Kind::Icon); }
void RemoveObject(HGDIOBJ handle);
size_t LiveObjectCount();

// A system colour brush: the brush handle, or a small integer index + 1 as a
// window class gives it (FillRect takes both).
bool IsSysColorIndexBrush(HBRUSH brush);
HGDIOBJ Stock(int index);
HFONT DefaultFont();

// Surfaces.
cairo_surface_t* NewSurface(int width, int height, uint32_t fill);
cairo_surface_t* CopySurface(cairo_surface_t* from);
uint32_t* Pixels(cairo_surface_t* s);  // flushed; call cairo_surface_mark_dirty after writing
int Stride(cairo_surface_t* s);        // in pixels
inline uint32_t Opaque(COLORREF c) {
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}
COLORREF ColorOfPixel(uint32_t argb);  // premultiplied ARGB to COLORREF, alpha ignored
// The colour GDI draws with: palette-relative forms and the top byte dropped.
COLORREF Solid(COLORREF c);

// --- The canvas of a device context -------------------------------------------------
// The DC's target surface with its clip (the system part and the
// application's), and the shift from logical to surface coordinates.
struct Canvas {
  explicit Canvas(DcObject* dc);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  DcObject* dc;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;   // translated by (dx, dy), clipped; antialiasing off
  int dx = 0;
  int dy = 0;
  Region clip;             // in surface coordinates
  bool Empty() const { return clip.Empty() || !surface; }
  // A logical rectangle in surface coordinates.
  RECT ToSurface(const RECT& r) const { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
};

// The surface a DC draws into, and its size (null for nothing).
cairo_surface_t* TargetSurface(DcObject* dc, int* width = nullptr, int* height = nullptr);
// Logical to surface offset, and device (the DC's own origin) to surface.
POINT LogicalShift(const DcObject* dc);
// The effective clip region of a DC in surface coordinates.
Region EffectiveClip(DcObject* dc);

// Fills the region (surface coordinates) of the canvas with a brush.
void FillWithBrush(Canvas& c, const Region& region, HBRUSH brush);
void SetSourceBrush(Canvas& c, BrushObject* brush);
bool IsHollow(HBRUSH brush);  // a null brush, or no brush at all
// Sets the cairo source to a COLORREF.
void SetSourceColor(cairo_t* cr, COLORREF c);

// --- Text (gdi_text.cpp) ---------------------------------------------------------------
FontObject* FontOf(DcObject* dc);
int TextWidth(FontObject* font, const std::wstring& text);
// Draws one line of text with its cell's top-left at (x, y) in logical
// coordinates, with underlined characters at the given indexes.
void DrawTextLine(Canvas& c, FontObject* font, int x, int y, const std::wstring& text, COLORREF color,
                  const std::vector<int>& underlined = {});
void InitFont(FontObject& font);

// --- Window surfaces (gdi_window.cpp) -------------------------------------------------
std::shared_ptr<WindowSurface> SurfaceOfWindow(HWND top, int width, int height);
std::shared_ptr<WindowSurface> ExistingSurface(HWND top);

// --- Images (gdi_images.cpp) ----------------------------------------------------------
// Decodes a DIB (BITMAPINFOHEADER, colours and bits) into an opaque ARGB
// surface; null when the data is not a bitmap this stand-in reads.
cairo_surface_t* DecodeDib(const uint8_t* data, size_t size, int* bitsPerPixel = nullptr);
HBITMAP BitmapFromSurface(cairo_surface_t* surface);  // takes the surface over
// Decodes PNG data (any colour type, interlaced or not) into a premultiplied
// ARGB surface; null when it is not a PNG image.
cairo_surface_t* DecodePng(const uint8_t* data, size_t size);

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim
