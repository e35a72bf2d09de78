// Window painting: the surface of every top-level window, the device
// contexts the window manager asks for (BeginPaint, GetDC, GetWindowDC) with
// the part of the surface a window may touch, the window manager's painting
// hooks, and the fonts and metrics of dialogs.
#include <algorithm>
#include <cstring>

#include "gdi_core.h"
#include "gdi_paint.h"
#include "paint_seam.h"
#include "wm.h"

namespace w32sim {
namespace detail {
namespace gdi {

namespace {

// The map is allocated once and never freed, so it still exists while static objects are destroyed
// at exit. Its users take Mutex() before they touch it.
std::map<HWND, std::shared_ptr<WindowSurface>>& Surfaces() {
  static auto* surfaces = new std::map<HWND, std::shared_ptr<WindowSurface>>();
  return *surfaces;
}

}  // namespace

// Finds or creates the surface of a top-level window and fits it to the given size. A resize
// replaces the cairo surface inside the same WindowSurface object, so whoever holds the shared
// pointer sees the new pixels and size.
std::shared_ptr<WindowSurface> SurfaceOfWindow(HWND top, int width, int height) {
  Guard g(Mutex());
  auto& s = Surfaces()[top];
  if (!s) {
    s = std::make_shared<WindowSurface>();
    s->top = top;
  }
  // A zero or negative size becomes 1, so a 0 by 30 window gets a 1 by 30 surface.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (!s->surface || s->width != width || s->height != height) {
    // A window that changed its size keeps what it showed at its top-left.
    cairo_surface_t* fresh = NewSurface(width, height, 0);
    if (s->surface) {
      cairo_t* cr = cairo_create(fresh);
      cairo_set_source_surface(cr, s->surface, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_destroy(s->surface);
    }
    s->surface = fresh;
    s->width = width;
    s->height = height;
  }
  return s;
}

std::shared_ptr<WindowSurface> ExistingSurface(HWND top) {
  Guard g(Mutex());
  auto it = Surfaces().find(top);
  return it == Surfaces().end() ? nullptr : it->second;
}

// Works out where a window lies on its top-level surface and which part of it is not covered.
// Results are relative to the top-level window's top-left corner: with that corner at screen (100,
// 50) and a client origin at (108, 80), origin is (8, 30). Region handles are only collected here
// and resolved later by VisiblePart, so the window manager's lock is released before Mutex() is
// needed. A window that is unknown or the desktop returns early, before ok is set.
Geometry WindowGeometry(HWND window, bool clientArea) {
  Geometry out;
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(window);
  if (!w || w->handle == WM().desktop) return out;
  Window* top = FindWindowLocked(TopLevelOfLocked(w->handle));
  if (!top) return out;
  RECT topRect = ScreenRectLocked(*top);
  out.top = H(top->handle);
  out.topWidth = topRect.right - topRect.left;
  out.topHeight = topRect.bottom - topRect.top;
  out.visible = IsVisibleLocked(*w);
  auto windowRect = [&](const Window& x) {
    RECT r = ScreenRectLocked(x);
    OffsetRect(&r, -topRect.left, -topRect.top);
    return r;
  };
  auto clientRect = [&](const Window& x) {
    RECT r = ClientRectLocked(x);
    POINT o = ClientOriginLocked(x);
    OffsetRect(&r, o.x - topRect.left, o.y - topRect.top);
    return r;
  };
  RECT own = clientArea ? clientRect(*w) : windowRect(*w);
  out.origin = POINT{own.left, own.top};
  out.area = Region::FromRect(own);
  if (!clientArea) out.client = clientRect(*w);
  // A window region is measured from the window's corner, frame included, so its offset comes from
  // the window rectangle even when the caller asked for the client area.
  if (w->region) {
    RECT wr = windowRect(*w);
    out.regions.push_back({w->region, POINT{wr.left, wr.top}});
  }
  if (w->style & WS_CLIPCHILDREN) {
    for (uint32_t c : w->children) {
      Window* cw = FindWindowLocked(c);
      if (cw && (cw->style & WS_VISIBLE)) out.area = Region::Combine(out.area, Region::FromRect(windowRect(*cw)), RGN_DIFF);
    }
  }
  // Climbs to the top-level window, clipping to each parent's client area on the way, so a deeply
  // nested child cannot draw outside an ancestor. For the top-level window itself the loop does
  // not run.
  for (Window* a = w; a && a != top; a = FindWindowLocked(a->parent)) {
    Window* p = FindWindowLocked(a->parent);
    if (!p) break;
    out.area = out.area.Intersect(clientRect(*p));
    if (p->region) {
      RECT pr = windowRect(*p);
      out.regions.push_back({p->region, POINT{pr.left, pr.top}});
    }
    if (a->style & WS_CLIPSIBLINGS) {
      for (uint32_t s : p->children) {
        if (s == a->handle) break;  // the ones before it lie above it
        Window* sw = FindWindowLocked(s);
        if (sw && (sw->style & WS_VISIBLE)) out.area = Region::Combine(out.area, Region::FromRect(windowRect(*sw)), RGN_DIFF);
      }
    }
  }
  out.ok = true;
  return out;
}

// The part of the top-level surface the geometry allows, with the window
// regions applied (Mutex() held).
Region VisiblePart(const Geometry& geometry) {
  // A hidden window starts from an empty region, which the intersections below cannot enlarge. A
  // handle that no longer names a region is skipped and limits nothing.
  Region r = geometry.visible ? geometry.area : Region();
  for (auto& [handle, offset] : geometry.regions) {
    auto* region = Find<RegionObject>(handle, Kind::Region);
    if (!region) continue;
    Region shape = region->region;
    shape.Offset(offset.x, offset.y);
    r = Region::Combine(r, shape, RGN_AND);
  }
  return r;
}

namespace {

HDC AcquireDC(const paint::DcRequest& request) {
  if (!request.window || request.window == GetDesktopWindow()) return NewScreenDC();
  Geometry geometry = WindowGeometry(request.window, request.clientArea);
  if (!geometry.ok) return NewScreenDC();
  Guard g(Mutex());
  auto surface = SurfaceOfWindow(geometry.top, geometry.topWidth, geometry.topHeight);
  Region system = VisiblePart(geometry);
  // An empty clip means opposite things in the two branches: for painting it leaves nothing to
  // draw on, otherwise it means that the caller set no extra limit. Both clips arrive in window or
  // client coordinates and are moved to surface coordinates first.
  if (request.forPaint) {
    RECT paint = request.clip;
    OffsetRect(&paint, geometry.origin.x, geometry.origin.y);
    system = system.Intersect(paint);  // nothing to paint: nothing drawn
  } else if (!IsRectEmpty(&request.clip)) {
    RECT clip = request.clip;
    OffsetRect(&clip, geometry.origin.x, geometry.origin.y);
    system = system.Intersect(clip);
  }
  return NewWindowDC(request.window, surface, geometry.origin, system);
}

void ReleaseDC(HDC dc) {
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  // Memory DCs are left alone, because they were not handed out by AcquireDC.
  if (d && !d->memory) RemoveObject(dc);
}

void FillBackground(HDC dc, const RECT& rect, HBRUSH brush) { FillRect(dc, &rect, brush); }

HBRUSH SysColorBrush(int index) { return GetSysColorBrush(index); }

HFONT CreateDialogFont(const LOGFONTW& font) { return CreateFontIndirectW(&font); }

void DeleteDialogFont(HFONT font) { DeleteObject(font); }

bool GetDialogFont(HFONT font, LOGFONTW* out) {
  return out && GetObjectW(font, sizeof(LOGFONTW), out) == static_cast<int>(sizeof(LOGFONTW));
}

bool DialogFontMetrics(const LOGFONTW& face, int* aveCharWidth, int* height) {
  Guard g(Mutex());
  // The font is a temporary without a handle: InitFont measures it from the LOGFONTW, and nothing
  // has to be deleted by the caller.
  FontObject f;
  f.logFont = face;
  InitFont(f);
  *aveCharWidth = f.dialogUnitWidth;
  *height = f.ascent + f.descent;
  return true;
}

void ForgetWindow(HWND window) {
  Guard g(Mutex());
  // This drops only the map's reference; another holder of the shared pointer keeps the surface
  // until it lets go.
  Surfaces().erase(window);
}

// Constructing g_install during static initialization registers the functions above, which are
// otherwise unreachable from outside because they sit in an unnamed namespace.
struct InstallHooks {
  InstallHooks() {
    paint::Hooks h;
    h.acquireDC = AcquireDC;
    h.releaseDC = ReleaseDC;
    h.fillBackground = FillBackground;
    h.drawControl = DrawBuiltInControl;
    h.sysColorBrush = SysColorBrush;
    h.createFont = CreateDialogFont;
    h.deleteFont = DeleteDialogFont;
    h.getFont = GetDialogFont;
    h.fontMetrics = DialogFontMetrics;
    h.loadCursor = LoadModuleCursor;
    h.loadIcon = LoadModuleIcon;
    h.destroyIcon = DestroyModuleIcon;
    h.forgetWindow = ForgetWindow;
    paint::SetHooks(h);
  }
} g_install;

}  // namespace

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim
