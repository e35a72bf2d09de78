// Device contexts: memory, window and screen DCs, the objects selected into
// them, SaveDC and RestoreDC, origins and coordinate mapping, colours and
// modes, clipping, device capabilities, and the canvas drawing goes through.
#include <algorithm>

#include "gdi_core.h"

namespace w32sim {
namespace detail {
namespace gdi {

// Builds device contexts and keeps the state that drawing later reads from them. Creation fills a
// DcObject and registers it for a handle; the exported calls look that handle up under the
// recursive mutex and change its DcState. Drawing code then constructs a Canvas, which joins
// TargetSurface, LogicalShift and EffectiveClip into one clipped and translated cairo context for
// as long as it lives. Three coordinate systems meet here: logical plus viewportOrg gives device,
// and device plus origin gives surface. The application's clip is kept in device coordinates, the
// system region in surface coordinates.
HDC NewWindowDC(HWND window, std::shared_ptr<WindowSurface> target, POINT origin, Region system) {
  Guard g(Mutex());
  auto dc = std::make_shared<DcObject>();
  InitDcState(dc->state, false);
  dc->window = window;
  dc->target = std::move(target);
  dc->origin = origin;
  dc->system = std::move(system);
  return static_cast<HDC>(AddObject(dc));
}

HDC NewScreenDC() {
  Guard g(Mutex());
  auto dc = std::make_shared<DcObject>();
  InitDcState(dc->state, false);
  // The 1 by 1 surface gives cairo a target, and a non-null scratch is also the mark by which
  // EffectiveClip returns an empty region, so drawing never reaches it.
  dc->scratch = NewSurface(1, 1, 0xFF000000u);
  return static_cast<HDC>(AddObject(dc));
}

cairo_surface_t* TargetSurface(DcObject* dc, int* width, int* height) {
  cairo_surface_t* s = nullptr;
  // A memory DC holds only a bitmap handle, looked up on each call; a handle that names no bitmap
  // gives a null surface and a size of 0 by 0.
  if (dc->memory) {
    BitmapObject* b = FindBitmap(dc->state.bitmap);
    s = b ? b->surface : nullptr;
  } else if (dc->target) {
    s = dc->target->surface;
  } else {
    s = dc->scratch;
  }
  if (width) *width = s ? cairo_image_surface_get_width(s) : 0;
  if (height) *height = s ? cairo_image_surface_get_height(s) : 0;
  return s;
}

POINT LogicalShift(const DcObject* dc) {
  // With origin (10, 30) and viewport origin (5, 5), logical (0, 0) lands on surface pixel (15,
  // 35).
  return POINT{dc->origin.x + dc->state.viewportOrg.x, dc->origin.y + dc->state.viewportOrg.y};
}

Region EffectiveClip(DcObject* dc) {
  int w = 0, h = 0;
  if (!TargetSurface(dc, &w, &h)) return Region();
  // Starting from the surface bounds keeps the result inside the pixel memory, which code that
  // indexes pixels directly relies on.
  Region r = Region::FromRect(RECT{0, 0, w, h});
  if (dc->scratch) return Region();  // the screen DC shows nothing
  // A memory DC is created without a system region; intersecting with its empty default would clip
  // everything away.
  if (!dc->memory) r = Region::Combine(r, dc->system, RGN_AND);
  if (dc->state.hasClip) {
    Region app = dc->state.clip;
    // Only origin is added, not viewportOrg: the clip is held in device coordinates, so moving the
    // viewport origin later does not move it. The shift is made on a copy.
    app.Offset(dc->origin.x, dc->origin.y);
    r = Region::Combine(r, app, RGN_AND);
  }
  return r;
}

Canvas::Canvas(DcObject* d) : dc(d) {
  surface = TargetSurface(dc);
  POINT shift = LogicalShift(dc);
  dx = shift.x;
  dy = shift.y;
  clip = EffectiveClip(dc);
  // Without a surface cr stays null, so callers test Empty() before using it.
  if (!surface) return;
  cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // The clip is in surface coordinates and must be added before the translation below, or it would
  // be shifted twice. An empty clip gives an empty path, which lets nothing through.
  for (const Band& band : clip.bands)
    for (const auto& s : band.spans) cairo_rectangle(cr, s.first, band.top, s.second - s.first, band.bottom - band.top);
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
}

Canvas::~Canvas() {
  if (cr) {
    cairo_destroy(cr);
    // Flushing completes pending drawing, so the pixel memory can be read directly once the canvas
    // is gone.
    cairo_surface_flush(surface);
  }
}

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail::gdi;

namespace {

// A region in the DC's device coordinates from a logical rectangle.
Region DeviceRect(DcObject* dc, int left, int top, int right, int bottom) {
  // Only the viewport origin is added, because the clip is stored in device coordinates and
  // EffectiveClip adds the DC's origin.
  int x = dc->state.viewportOrg.x, y = dc->state.viewportOrg.y;
  return Region::FromRect(RECT{left + x, top + y, right + x, bottom + y});
}

// The type describes the effective clip, with surface bounds and system region applied, not just
// the region the application set.
int ClipType(DcObject* dc) { return EffectiveClip(dc).Type(); }

void SelectBitmapInto(DcObject* dc, HDC handle, HBITMAP bitmap) {
  // The old bitmap is released before the new one is marked, so selecting the same bitmap again
  // leaves it marked. Stock bitmaps are not marked, since several DCs hold the same one at once.
  if (BitmapObject* old = FindBitmap(dc->state.bitmap)) old->selectedInto = nullptr;
  dc->state.bitmap = bitmap;
  if (BitmapObject* b = FindBitmap(bitmap); b && !b->stock) b->selectedInto = handle;
}

}  // namespace

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC dc) {
  Guard g(Mutex());
  // The given DC is only validated; null is accepted, and the new DC copies nothing from it.
  if (dc && !FindDC(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto d = std::make_shared<DcObject>();
  d->memory = true;
  InitDcState(d->state, true);
  return static_cast<HDC>(AddObject(d));
}

BOOL WINAPI DeleteDC(HDC dc) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  if (!d) return FALSE;
  // Frees the bitmap for another DC. This must precede RemoveObject, after which d may no longer
  // exist.
  if (BitmapObject* b = FindBitmap(d->state.bitmap)) b->selectedInto = nullptr;
  RemoveObject(dc);
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  std::shared_ptr<Object> o = FindObject(object);
  if (!d || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old = nullptr;
  switch (o->kind) {
    case Kind::Pen:
      old = d->state.pen;
      d->state.pen = static_cast<HPEN>(object);
      return old;
    case Kind::Brush:
      old = d->state.brush;
      d->state.brush = static_cast<HBRUSH>(object);
      return old;
    case Kind::Font:
      old = d->state.font;
      d->state.font = static_cast<HFONT>(object);
      return old;
    case Kind::Bitmap: {
      auto* b = static_cast<BitmapObject*>(o.get());
      // Bitmaps go into memory DCs only, and into one DC at a time; reselecting a bitmap into the
      // DC that already holds it is allowed.
      if (!d->memory || (b->selectedInto && b->selectedInto != dc)) return nullptr;
      old = d->state.bitmap;
      SelectBitmapInto(d, dc, static_cast<HBITMAP>(object));
      return old;
    }
    case Kind::Region: {
      // For a region the result is the clip's type cast to a handle, not a previous object to
      // select back.
      int type = SelectClipRgn(dc, static_cast<HRGN>(object));
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(type));
    }
    default:
      return nullptr;
  }
}

int WINAPI SaveDC(HDC dc) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  if (!d) return 0;
  d->saved.push_back(d->state);
  return static_cast<int>(d->saved.size());
}

BOOL WINAPI RestoreDC(HDC dc, int saved) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  if (!d) return FALSE;
  int count = static_cast<int>(d->saved.size());
  // Negative levels count back from the newest: with three saved states -1 gives 3, -3 gives 1,
  // and -4 gives 0, which is refused.
  int level = saved < 0 ? count + 1 + saved : saved;
  if (level < 1 || level > count) return FALSE;
  DcState s = d->saved[static_cast<size_t>(level - 1)];
  // Drops the restored level and all levels above it; the state was copied first because this
  // destroys the entry.
  d->saved.resize(static_cast<size_t>(level - 1));
  HBITMAP bitmap = s.bitmap;
  // The current bitmap stays in the state across the assignment so that SelectBitmapInto can find
  // it and clear its selectedInto before marking the restored one.
  s.bitmap = d->state.bitmap;
  d->state = s;
  if (d->memory && bitmap != d->state.bitmap) SelectBitmapInto(d, dc, bitmap);
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
  {
    // The lock covers only the handle check and is released before GetSystemMetrics is called.
    Guard g(Mutex());
    if (!FindDC(dc)) return 0;
  }
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: case DESKTOPHORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: case DESKTOPVERTRES: return GetSystemMetrics(SM_CYSCREEN);
    // Millimetres at 96 pixels per inch, 25.4 / 96 scaled by ten: 1920 pixels give 508.
    case HORZSIZE: return MulDiv(GetSystemMetrics(SM_CXSCREEN), 254, 960);
    case VERTSIZE: return MulDiv(GetSystemMetrics(SM_CYSCREEN), 254, 960);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case NUMBRUSHES: case NUMPENS: return -1;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case SIZEPALETTE: case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    default: return 0;
  }
}

BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  if (!d) return FALSE;
  if (old) *old = d->state.viewportOrg;
  d->state.viewportOrg = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT origin) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  if (!d || !origin) return FALSE;
  *origin = d->state.viewportOrg;
  return TRUE;
}

// Defines a setter that returns the previous value and its getter; both return `fail` when the
// handle is not a DC.
#define MRVT_DC_SETTER(Name, Type, field, fail)  \
  Type WINAPI Set##Name(HDC dc, Type value) {    \
    Guard g(Mutex());                            \
    DcObject* d = FindDC(dc);                    \
    if (!d) return fail;                         \
    Type old = d->state.field;                   \
    d->state.field = value;                      \
    return old;                                  \
  }                                              \
  Type WINAPI Get##Name(HDC dc) {                \
    Guard g(Mutex());                            \
    DcObject* d = FindDC(dc);                    \
    return d ? d->state.field : fail;            \
  }

MRVT_DC_SETTER(TextColor, COLORREF, textColor, CLR_INVALID)
MRVT_DC_SETTER(BkColor, COLORREF, bkColor, CLR_INVALID)
#undef MRVT_DC_SETTER

#define MRVT_DC_MODE(Name, field, low, high)     \
  int WINAPI Set##Name(HDC dc, int mode) {       \
    Guard g(Mutex());                            \
    DcObject* d = FindDC(dc);                    \
    if (!d || mode < (low) || mode > (high)) {   \
      SetLastError(ERROR_INVALID_PARAMETER);     \
      return 0;                                  \
    }                                            \
    int old = d->state.field;                    \
    d->state.field = mode;                       \
    return old;                                  \
  }                                              \
  int WINAPI Get##Name(HDC dc) {                 \
    Guard g(Mutex());                            \
    DcObject* d = FindDC(dc);                    \
    return d ? d->state.field : 0;               \
  }

MRVT_DC_MODE(BkMode, bkMode, TRANSPARENT, OPAQUE)
MRVT_DC_MODE(PolyFillMode, fillMode, ALTERNATE, WINDING)
#undef MRVT_DC_MODE

// --- Clipping ---------------------------------------------------------------------

int WINAPI GetClipBox(HDC dc, LPRECT rect) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  if (!d || !rect) return ERROR;
  Region clip = EffectiveClip(d);
  POINT shift = LogicalShift(d);
  RECT box = clip.Box();
  // An empty clip reports a zero rectangle without the shift back to logical coordinates.
  if (clip.Empty()) box = RECT{};
  else OffsetRect(&box, -shift.x, -shift.y);
  *rect = box;
  return clip.Type();
}

// The region is copied, in device coordinates; null removes the clip.
int WINAPI SelectClipRgn(HDC dc, HRGN region) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  if (!d) return ERROR;
  if (!region) {
    d->state.hasClip = false;
    d->state.clip = Region();
    return ClipType(d);
  }
  auto* r = Find<RegionObject>(region, Kind::Region);
  if (!r) return ERROR;
  d->state.clip = r->region;
  d->state.hasClip = true;
  return ClipType(d);
}

int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  if (!d) return ERROR;
  Region r = DeviceRect(d, left, top, right, bottom);
  // Without an application clip the rectangle itself becomes the clip; intersecting with the empty
  // default region would leave nothing.
  d->state.clip = d->state.hasClip ? Region::Combine(d->state.clip, r, RGN_AND) : r;
  d->state.hasClip = true;
  return ClipType(d);
}

}  // extern "C"
