// Pictures of windows: a top-level window with its children and its owned
// popups, painted up to date, their non-client areas drawn, composed from
// the windows' surfaces in z-order and written as PNG files.
#include <win32/standin.h>

#include <algorithm>

#include "gdi_paint.h"

namespace w32sim {

namespace {

using namespace detail::gdi;

// GetWindow walks siblings from the top of the z-order down, so the collected list has to be
// turned round before it is used.
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  std::reverse(out.begin(), out.end());  // bottom first, as they are painted
  return out;
}

// A parent's frame is drawn before its children's. A hidden child ends the descent, so nothing
// below it is drawn; the window passed in is not tested itself.
void PaintNonClientTree(HWND window) {
  PaintNonClient(window);
  for (HWND c : Children(window))
    if (IsWindowVisible(c)) PaintNonClientTree(c);
}

// Follows the whole chain of owners, so a popup owned by another popup of the root counts too. The
// root does not own itself, which is why Layers tests for it separately.
bool OwnedBy(HWND window, HWND root) {
  for (HWND o = GetWindow(window, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
    if (o == root) return true;
  return false;
}

// The root and its visible owned popups, bottom first.
std::vector<HWND> Layers(HWND root) {
  std::vector<HWND> all;
  // EnumWindows reports windows from the top down; the reverse walk below turns that into painting
  // order.
  EnumWindows([](HWND w, LPARAM data) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(w);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> out;
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (*it == root || (IsWindowVisible(*it) && OwnedBy(*it, root))) out.push_back(*it);
  // The root is pictured even when the enumeration did not report it. It goes in at the bottom so
  // that its popups still cover it.
  if (std::find(out.begin(), out.end(), root) == out.end()) out.insert(out.begin(), root);
  return out;
}

Picture FromSurface(cairo_surface_t* s) {
  Picture p;
  p.width = cairo_image_surface_get_width(s);
  p.height = cairo_image_surface_get_height(s);
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  // Rows are stepped by the surface's stride, counted here in pixels because it indexes 32-bit
  // values, while the picture's own rows are packed at its width.
  const uint32_t* px = Pixels(s);
  int stride = Stride(s);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      uint32_t v = px[static_cast<size_t>(y) * stride + x];
      uint32_t a = v >> 24;
      // A COLORREF has red in its low byte, whereas a Picture pixel is alpha, red, green, blue
      // from the top byte down, hence the reordering.
      COLORREF c = ColorOfPixel(v);
      p.pixels[static_cast<size_t>(y) * p.width + x] =
          (a << 24) | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    }
  }
  return p;
}

}  // namespace

// Any window of the tree may be passed, since it is resolved to its top-level window. Without one
// the result is an empty picture and `origin` is left untouched; otherwise `origin` receives the
// screen position of the picture's top-left pixel.
Picture PictureOfWindow(HWND window, POINT* origin) {
  HWND root = GetAncestor(window, GA_ROOT);
  if (!root || !IsWindow(root)) return Picture();
  std::vector<HWND> layers = Layers(root);
  // Painting runs window procedures, and PaintNonClient draws through window DCs, so both passes
  // finish before the GDI's mutex is taken below.
  for (HWND w : layers) RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  for (HWND w : layers) PaintNonClientTree(w);
  RECT bounds{};
  std::vector<RECT> rects;
  std::vector<HRGN> shapes;
  for (HWND w : layers) {
    RECT r{};
    GetWindowRect(w, &r);
    rects.push_back(r);
    // UnionRect ignores an empty rectangle, so the zero start value does not drag (0, 0) into the
    // bounds: a lone window at (100, 50)-(300, 200) gives just that.
    UnionRect(&bounds, &bounds, &r);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into a region that must already exist. ERROR means the window has none;
    // the null entry keeps `shapes` in step with `layers`.
    if (GetWindowRgn(w, shape) == ERROR) {
      DeleteObject(shape);
      shape = nullptr;
    }
    shapes.push_back(shape);
  }
  if (origin) *origin = POINT{bounds.left, bounds.top};
  Picture out;
  {
    Guard g(Mutex());
    cairo_surface_t* canvas = NewSurface(bounds.right - bounds.left, bounds.bottom - bounds.top, 0);
    cairo_t* cr = cairo_create(canvas);
    for (size_t i = 0; i < layers.size(); ++i) {
      auto surface = ExistingSurface(layers[i]);
      if (!surface || !surface->surface) continue;
      int x = rects[i].left - bounds.left, y = rects[i].top - bounds.top;
      cairo_save(cr);
      cairo_rectangle(cr, x, y, rects[i].right - rects[i].left, rects[i].bottom - rects[i].top);
      cairo_clip(cr);
      if (auto* shape = Find<RegionObject>(shapes[i], Kind::Region)) {
        // Window regions are relative to the window's corner, so the bands are moved by (x, y).
        // This clip intersects the rectangle's.
        for (const Band& band : shape->region.bands)
          for (auto& s : band.spans) cairo_rectangle(cr, x + s.first, y + band.top, s.second - s.first, band.bottom - band.top);
        cairo_clip(cr);
      }
      cairo_set_source_surface(cr, surface->surface, x, y);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    out = FromSurface(canvas);
    cairo_surface_destroy(canvas);
  }
  for (HRGN shape : shapes)
    if (shape) DeleteObject(shape);
  return out;
}

Picture PictureOfBitmap(HBITMAP bitmap) {
  Guard g(Mutex());
  BitmapObject* b = FindBitmap(bitmap);
  return b ? FromSurface(b->surface) : Picture();
}

std::wstring SavePicture(const Picture& picture, const std::wstring& path) {
  if (picture.Empty()) return L"there is nothing to picture";
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  uint32_t* px = Pixels(s);
  int stride = Stride(s);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      uint32_t v = picture.At(x, y), a = v >> 24;
      // Cairo's ARGB32 wants colours premultiplied by alpha; adding 127 rounds to nearest. A
      // channel of 200 at alpha 128 gives 25727 / 255 = 100, and alpha 255 leaves it unchanged.
      auto pre = [&](uint32_t c) { return (c * a + 127) / 255; };
      px[static_cast<size_t>(y) * stride + x] =
          (a << 24) | (pre(v >> 16 & 0xFF) << 16) | (pre(v >> 8 & 0xFF) << 8) | pre(v & 0xFF);
    }
  }
  // The pixels were written behind cairo's back, so it must be told before it reads them.
  cairo_surface_mark_dirty(s);
  cairo_status_t status = cairo_surface_write_to_png(s, ToUtf8(path).c_str());
  cairo_surface_destroy(s);
  if (status != CAIRO_STATUS_SUCCESS)
    return L"cannot write " + path + L": " + FromUtf8(cairo_status_to_string(status));
  return L"";
}

std::wstring SaveWindowPicture(HWND window, const std::wstring& path) {
  if (!IsWindow(window)) return L"there is no such window";
  return SavePicture(PictureOfWindow(window), path);
}

}  // namespace w32sim
