// Drawing: brushes and fills, pens and lines, rectangles, rounded
// rectangles, ellipses and polygons, pixels, block transfers with ternary
// raster operations, stretching, alpha blending, gradients, region fills,
// and the user library's edges, frame controls and focus rectangles.
//
// Shapes are drawn without antialiasing, as GDI draws them: a rectangle from
// (left, top) to (right, bottom) covers the pixels left..right-1 and
// top..bottom-1, a line leaves out its last pixel, a polygon covers the
// pixels whose centres lie inside it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gdi_core.h"

namespace w32sim {
namespace detail {
namespace gdi {

namespace {

// Turns GDI drawing calls into cairo operations or direct pixel work on a DC's surface. An
// exported call finds the DC under the lock, builds a Canvas and passes it to the helpers; the
// blits leave both steps to Blit. Fills become a Region in surface coordinates and are painted
// with the identity matrix, while lines and outlines stay in logical coordinates and rely on the
// canvas's translation. Transfers first copy the source into a temporary piece, then paint it or
// combine it bit by bit in RasterOp. Code that writes pixels itself must mark the surface dirty
// afterwards, and must respect the clip itself when it writes to the canvas surface.
void AddRegionPath(cairo_t* cr, const Region& r) {
  for (const Band& band : r.bands)
    for (const auto& s : band.spans) cairo_rectangle(cr, s.first, band.top, s.second - s.first, band.bottom - band.top);
}

BrushObject* ResolveBrush(HBRUSH brush) {
  // A system colour may come as its index plus one, so the value 6 means GetSysColorBrush(5). This
  // must precede Find, since such a small integer is not an object handle.
  if (IsSysColorIndexBrush(brush)) brush = GetSysColorBrush(static_cast<int>(reinterpret_cast<uintptr_t>(brush)) - 1);
  return Find<BrushObject>(brush, Kind::Brush);
}

}  // namespace

// The brush must not be null, and callers turn hollow brushes away first: a BS_NULL brush would
// fall through to its plain colour here.
void SetSourceBrush(Canvas& c, BrushObject* b) {
  if (b->style == BS_PATTERN && b->pattern) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(b->pattern);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // The pattern starts at the brush origin of the DC's own (0, 0): a
    // window's client corner, a bitmap's top-left pixel.
    cairo_matrix_init_translate(&m, -c.dc->origin.x, -c.dc->origin.y);
    // A pattern matrix maps from user space to the pattern, hence the negative shift: under the
    // identity matrix and with origin (10, 30), surface pixel (10, 30) reads pattern pixel (0, 0).
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(c.cr, p);
    // The context keeps its own reference to the pattern, so this drops only the local one.
    cairo_pattern_destroy(p);
    return;
  }
  SetSourceColor(c.cr, b->color);
}

void FillWithBrush(Canvas& c, const Region& region, HBRUSH brush) {
  BrushObject* b = ResolveBrush(brush);
  if (!b || b->style == BS_NULL || c.Empty()) return;
  cairo_save(c.cr);
  // The region is already in surface coordinates, so the canvas's translation has to go. The clip
  // is unaffected by a matrix change and still applies.
  cairo_identity_matrix(c.cr);
  AddRegionPath(c.cr, region);
  SetSourceBrush(c, b);
  cairo_fill(c.cr);
  cairo_restore(c.cr);
}

bool IsHollow(HBRUSH brush) {
  BrushObject* b = ResolveBrush(brush);
  return !b || b->style == BS_NULL;
}

namespace {

void FillSolid(Canvas& c, const Region& region, COLORREF color) {
  if (c.Empty()) return;
  cairo_save(c.cr);
  cairo_identity_matrix(c.cr);
  AddRegionPath(c.cr, region);
  SetSourceColor(c.cr, color);
  cairo_fill(c.cr);
  cairo_restore(c.cr);
}

// Helpers work in logical coordinates while FillSolid and FillWithBrush take surface regions; this
// converts between them.
Region SurfaceRect(const Canvas& c, int left, int top, int right, int bottom) {
  return Region::FromRect(c.ToSurface(RECT{left, top, right, bottom}));
}

// A plain copy of pen attributes, so that frame controls can draw lines in their own colours
// without creating a GDI object.
struct Pen {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

Pen PenOf(DcObject* dc) {
  Pen pen;
  auto* p = Find<PenObject>(dc->state.pen, Kind::Pen);
  // A handle that names no pen gives the default: solid, one pixel wide, black.
  if (!p) return pen;
  pen.style = p->style;
  pen.width = p->width;
  pen.color = p->color;
  return pen;
}

bool DashOn(int style, int step) {
  // `step` counts pixels along the line. PS_DASH is 6 on and 2 off; PS_DASHDOT repeats every 12
  // with pixels 0 to 5 and 8 on; PS_DASHDOTDOT repeats every 16 with 0 to 5, 8 and 12 on. Other
  // styles are solid.
  switch (style) {
    case PS_DASH: return step % 8 < 6;
    case PS_DOT: return step % 2 == 0;
    case PS_DASHDOT: return step % 12 < 6 || step % 12 == 8;
    case PS_DASHDOTDOT: return step % 16 < 6 || step % 16 == 8 || step % 16 == 12;
    default: return true;
  }
}

// A line from a to b without its last pixel, in logical coordinates.
void Line(Canvas& c, const Pen& pen, POINT a, POINT b) {
  if (pen.style == PS_NULL || c.Empty() || (a.x == b.x && a.y == b.y)) return;
  SetSourceColor(c.cr, pen.color);
  // Wide pens stroke between pixel centres with round caps, so unlike thin lines they do cover the
  // end point. DashOn is not consulted, so a wide line is solid whatever its style.
  if (pen.width > 1) {
    cairo_save(c.cr);
    cairo_set_line_width(c.cr, pen.width);
    cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(c.cr, a.x + 0.5, a.y + 0.5);
    cairo_line_to(c.cr, b.x + 0.5, b.y + 0.5);
    cairo_stroke(c.cr);
    cairo_restore(c.cr);
    return;
  }
  bool solid = pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME;
  if (solid && (a.x == b.x || a.y == b.y)) {
    // Without its last pixel: from a towards b, b itself left out.
    if (a.y == b.y) {
      // From x = 2 to 5 this covers 2, 3 and 4; from 5 to 2 it gives x0 = 3 and x1 = 6, covering
      // 5, 4 and 3. Either way b is the pixel left out.
      int x0 = a.x < b.x ? a.x : b.x + 1, x1 = a.x < b.x ? b.x : a.x + 1;
      cairo_rectangle(c.cr, x0, a.y, x1 - x0, 1);
    } else {
      int y0 = a.y < b.y ? a.y : b.y + 1, y1 = a.y < b.y ? b.y : a.y + 1;
      cairo_rectangle(c.cr, a.x, y0, 1, y1 - y0);
    }
    cairo_fill(c.cr);
    return;
  }
  // Bresenham's algorithm with dy held negative, so one error term serves both axes and all
  // directions. From (0, 0) to (4, 2) err starts at 2 and the pixels are (0, 0), (1, 1), (2, 1)
  // and (3, 2); the loop stops on reaching b without drawing it.
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy, x = a.x, y = a.y, step = 0;
  while (x != b.x || y != b.y) {
    // The step advances on gaps too, which keeps the dash pattern in time with the pixels.
    // Rectangles only collect in the path here; the single fill after the loop paints them.
    if (DashOn(pen.style, step++)) cairo_rectangle(c.cr, x, y, 1, 1);
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
  cairo_fill(c.cr);
}

void Normalize(int& a, int& b) {
  if (a > b) std::swap(a, b);
}

// A closed path of a rectangle with elliptic corners rx by ry.
void RoundedPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
  // Radii are held to half the size, so opposite corners can meet but not overlap.
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  auto corner = [&](double cx, double cy, double a0, double a1) {
    // A unit circle under a scaled matrix gives the elliptic corner. The matrix is restored at
    // once so that the scale does not distort a later stroke's width; points already in the path
    // keep their place.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
  };
  // Starts fresh so that no line runs in from an earlier point. cairo_arc itself adds the straight
  // sides between one corner and the next.
  cairo_new_sub_path(cr);
  corner(x + w - rx, y + ry, -M_PI / 2, 0);
  corner(x + w - rx, y + h - ry, 0, M_PI / 2);
  corner(x + rx, y + h - ry, M_PI / 2, M_PI);
  corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Fills and outlines a rectangle (rx = ry = 0), a rounded rectangle (rx, ry
// > 0) or an ellipse (rx, ry < 0) in (l, t, r, b): the pen's outline runs
// over the outer pixels; without a pen the filled shape is one pixel
// smaller to the right and below, as GDI draws it.
void Shape(DcObject* d, int l, int t, int r, int b, double rx, double ry) {
  Normalize(l, r);
  Normalize(t, b);
  Canvas c(d);
  // The corners may come in any order, having been sorted above; an empty rectangle draws nothing,
  // not even an outline.
  if (c.Empty() || r - l < 1 || b - t < 1) return;
  Pen pen = PenOf(d);
  bool hollow = IsHollow(d->state.brush);
  bool noPen = pen.style == PS_NULL;
  auto path = [&](double x, double y, double w, double h) {
    if (rx < 0) {
      cairo_save(c.cr);
      cairo_translate(c.cr, x + w / 2, y + h / 2);
      // A scale of zero would give a matrix that cannot be inverted and put the cairo context into
      // an error state. An outline one pixel wide has w = 0 here, so the floor matters.
      cairo_scale(c.cr, std::max(w / 2, 0.01), std::max(h / 2, 0.01));
      cairo_arc(c.cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(c.cr);
    } else {
      RoundedPath(c.cr, x, y, w, h, rx, ry);
    }
  };
  if (!hollow) {
    // For (0, 0, 10, 10) the fill is 10 by 10 under a pen, whose outline then covers the outer
    // pixels, and 9 by 9 without one. The fill must come before the outline.
    int fw = r - l - (noPen ? 1 : 0), fh = b - t - (noPen ? 1 : 0);
    if (fw > 0 && fh > 0) {
      if (rx == 0 && ry == 0) {
        FillWithBrush(c, SurfaceRect(c, l, t, l + fw, t + fh), d->state.brush);
      } else {
        path(l, t, fw, fh);
        SetSourceBrush(c, Find<BrushObject>(d->state.brush, Kind::Brush));
        cairo_fill(c.cr);
      }
    }
  }
  if (noPen) return;
  if (rx == 0 && ry == 0 && pen.width == 1) {
    // The corners sit on the last pixels inside the rectangle, r - 1 and b - 1. Each line omits
    // its end pixel, which the next line draws as its first, so the frame closes.
    POINT p[4] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
    for (int i = 0; i < 4; ++i) Line(c, pen, p[i], p[(i + 1) % 4]);
    return;
  }
  // Half a pixel inwards puts the path on pixel centres: from 0 to 10 it runs from 0.5 to 9.5, and
  // a one-pixel stroke covers pixels 0 to 9.
  path(l + 0.5, t + 0.5, r - l - 1, b - t - 1);
  SetSourceColor(c.cr, pen.color);
  cairo_set_line_width(c.cr, pen.width);
  cairo_stroke(c.cr);
}

// --- Raster operations ----------------------------------------------------------------

uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  // `code` is a truth table: bit i is the result where the pattern bit is i & 4, the source bit i
  // & 2 and the destination bit i & 1. Each set bit adds one combination, for all 32 bits of the
  // words at once. 0xCC has bits 2, 3, 6 and 7 set, all those with the source bit on, so the
  // result is s.
  for (int i = 0; i < 8; ++i)
    if ((code >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}

// The source matters only if the table's half with the source bit set differs from the half with
// it clear. For 0xCC the halves are 0x33 and 0x00, so it does; for 0xF0 both are 0x30, so it does
// not.
bool UsesSource(uint8_t code) { return ((code & 0xCC) >> 2) != (code & 0x33); }
// The same test for the pattern: 0x5A compares 5 with 0xA and needs it, 0x55 compares 5 with 5 and
// does not.
bool UsesPattern(uint8_t code) { return ((code & 0xF0) >> 4) != (code & 0x0F); }

// The colour of the DC's brush at a surface pixel.
struct PatternSampler {
  // Borrows the brush's pixels without taking a reference, so a sampler must not outlive the
  // operation that made it.
  PatternSampler(DcObject* dc) {
    BrushObject* b = ResolveBrush(dc->state.brush);
    if (b && b->style == BS_PATTERN && b->pattern) {
      surface = b->pattern;
      pixels = Pixels(surface);
      stride = Stride(surface);
      w = cairo_image_surface_get_width(surface);
      h = cairo_image_surface_get_height(surface);
      ox = dc->origin.x;
      oy = dc->origin.y;
    } else if (b && b->style != BS_NULL) {
      solid = Opaque(b->color);
    } else {
      // A hollow or unknown brush counts as opaque black.
      solid = 0xFF000000u;
    }
  }
  uint32_t At(int x, int y) const {
    if (!surface) return solid;
    // The remainder of a negative number is negative in C++, so the width is added and the
    // remainder taken again: -3 with a width of 8 gives 5.
    int px = ((x - ox) % w + w) % w, py = ((y - oy) % h + h) % h;
    return pixels[static_cast<size_t>(py) * stride + px];
  }
  cairo_surface_t* surface = nullptr;
  const uint32_t* pixels = nullptr;
  int stride = 0, w = 1, h = 1, ox = 0, oy = 0;
  uint32_t solid = 0;
};

// Applies `code` over the surface rectangle `r` of the canvas, with the
// source pixels of `source` (its (0, 0) at r's top-left) when given.
void RasterOp(Canvas& c, RECT r, cairo_surface_t* source, uint8_t code) {
  int sw = cairo_image_surface_get_width(c.surface), sh = cairo_image_surface_get_height(c.surface);
  RECT bounds{0, 0, sw, sh}, area;
  // The rectangle is cut to the surface so that the pixel reads below stay in range. The DC's
  // finer clip is left to cairo when the result is painted back.
  if (!IntersectRect(&area, &r, &bounds) || c.Empty()) return;
  int w = area.right - area.left, h = area.bottom - area.top;
  // Results go to a separate surface, because writing straight into the destination would bypass
  // the canvas's clip.
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  uint32_t* o = Pixels(out);
  int os = Stride(out);
  const uint32_t* d = Pixels(c.surface);
  int ds = Stride(c.surface);
  const uint32_t* s = source ? Pixels(source) : nullptr;
  int ss = source ? Stride(source) : 0;
  int srcW = source ? cairo_image_surface_get_width(source) : 0;
  int srcH = source ? cairo_image_surface_get_height(source) : 0;
  PatternSampler pattern(c.dc);
  bool needPattern = UsesPattern(code);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int X = area.left + x, Y = area.top + y;
      uint32_t dv = d[static_cast<size_t>(Y) * ds + X];
      // Where there is no source, or it does not reach, opaque black stands in.
      uint32_t sv = 0xFF000000u;
      // Source positions count from r, not from the cut area: with r.left = -5 the first visible
      // column reads source column 5. As area lies inside r, neither index can be negative.
      int sx = X - r.left, sy = Y - r.top;
      if (s && sx < srcW && sy < srcH) sv = s[static_cast<size_t>(sy) * ss + sx];
      uint32_t pv = needPattern ? pattern.At(X, Y) : 0;
      // The operation also runs over the alpha byte, which could come out as anything, so it is
      // replaced to keep the pixel opaque.
      o[static_cast<size_t>(y) * os + x] = (Rop3(code, pv, sv, dv) & 0x00FFFFFFu) | 0xFF000000u;
    }
  }
  cairo_surface_mark_dirty(out);
  cairo_save(c.cr);
  cairo_identity_matrix(c.cr);
  cairo_set_operator(c.cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(c.cr, out, area.left, area.top);
  cairo_rectangle(c.cr, area.left, area.top, w, h);
  cairo_fill(c.cr);
  cairo_restore(c.cr);
  cairo_surface_destroy(out);
}

// A copy of a rectangle of the source DC's surface (logical coordinates of
// that DC), scaled to w by h; parts outside the surface are black.
cairo_surface_t* SourcePiece(DcObject* s, int sx, int sy, int sw, int sh, int w, int h, bool smooth,
                             bool opaque) {
  cairo_surface_t* from = TargetSurface(s);
  // The caller owns the piece and must destroy it. Without a source surface, or with an empty
  // source rectangle, it is returned as bare background.
  cairo_surface_t* piece = NewSurface(w, h, opaque ? 0xFF000000u : 0);
  if (!from || sw == 0 || sh == 0) return piece;
  POINT shift = LogicalShift(s);
  cairo_t* cr = cairo_create(piece);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // cairo applies the later call first: the source corner moves to (0, 0), then the scale
  // stretches it. With no shift, sx = 3, sw = 10 and w = 20, source column 5 lands at (5 - 3) * 2
  // = 4.
  cairo_scale(cr, static_cast<double>(w) / sw, static_cast<double>(h) / sh);
  cairo_translate(cr, -(sx + shift.x), -(sy + shift.y));
  cairo_set_source_surface(cr, from, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  int fw = cairo_image_surface_get_width(from), fh = cairo_image_surface_get_height(from);
  // Only the source surface's own area is filled. With the SOURCE operator, painting everything
  // would replace the background outside it with transparent pixels.
  cairo_rectangle(cr, 0, 0, fw, fh);
  cairo_fill(cr);
  cairo_destroy(cr);
  return piece;
}

BOOL Blit(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  Guard g(Mutex());
  DcObject* d = FindDC(dst);
  if (!d) return FALSE;
  // The ternary code is bits 16 to 23 of the raster operation: SRCCOPY, 0x00CC0020, gives 0xCC.
  uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  // The source DC is looked up only when the operation needs it, so PatBlt can pass null.
  DcObject* s = UsesSource(code) ? FindDC(src) : nullptr;
  if (UsesSource(code) && !s) return FALSE;
  // Negative sizes are turned into positive ones covering the same pixels, with the source moved
  // alongside. BitBlt with x = 10, w = -4 and sx = 20 becomes x = 6, w = 4, sx = 16 and sw = 4.
  if (w < 0) x += w, w = -w, sx += sw, sw = -sw;
  if (h < 0) y += h, h = -h, sy += sh, sh = -sh;
  // A source size still negative here is turned round too, because SourcePiece needs positive
  // sizes; the image is not mirrored.
  if (sw < 0) sx += sw, sw = -sw;
  if (sh < 0) sy += sh, sh = -sh;
  Canvas c(d);
  // A fully clipped or zero-sized transfer counts as success.
  if (c.Empty() || w == 0 || h == 0) return TRUE;
  RECT r = c.ToSurface(RECT{x, y, x + w, y + h});
  // The source is copied before the destination changes, so a DC can be blitted onto an
  // overlapping part of itself.
  cairo_surface_t* piece =
      s ? SourcePiece(s, sx, sy, sw, sh, w, h, false, true) : nullptr;
  // Copy, pattern, black and white go straight through cairo; the remaining codes are worked out
  // pixel by pixel.
  if (code == 0xCC && piece) {
    cairo_save(c.cr);
    cairo_identity_matrix(c.cr);
    cairo_set_operator(c.cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c.cr, piece, r.left, r.top);
    cairo_rectangle(c.cr, r.left, r.top, w, h);
    cairo_fill(c.cr);
    cairo_restore(c.cr);
  } else if (code == 0xF0) {
    FillWithBrush(c, Region::FromRect(r), d->state.brush);
  } else if (code == 0x00 || code == 0xFF) {
    FillSolid(c, Region::FromRect(r), code ? RGB(255, 255, 255) : RGB(0, 0, 0));
  } else {
    RasterOp(c, r, piece, code);
  }
  if (piece) cairo_surface_destroy(piece);
  return TRUE;
}

// One gradient channel between two 16-bit vertex values: the high byte, with
// the ends exact.
int Channel(COLOR16 a, COLOR16 b, double t) { return static_cast<int>(std::lround((a + (b - static_cast<double>(a)) * t) / 256.0)) & 0xFF; }

COLORREF Mix(const TRIVERTEX& a, const TRIVERTEX& b, double t) {
  return RGB(Channel(a.Red, b.Red, t), Channel(a.Green, b.Green, t), Channel(a.Blue, b.Blue, t));
}

void PaintPixels(Canvas& c, cairo_surface_t* piece, int left, int top) {
  cairo_save(c.cr);
  cairo_identity_matrix(c.cr);
  cairo_set_operator(c.cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(c.cr, piece, left, top);
  cairo_rectangle(c.cr, left, top, cairo_image_surface_get_width(piece), cairo_image_surface_get_height(piece));
  cairo_fill(c.cr);
  cairo_restore(c.cr);
}

void GradientRect(Canvas& c, const TRIVERTEX& a, const TRIVERTEX& b, bool vertical) {
  int l = std::min(a.x, b.x), r = std::max(a.x, b.x), t = std::min(a.y, b.y), bo = std::max(a.y, b.y);
  if (r <= l || bo <= t) return;
  // The colours stay with their vertices whichever order the corners come in: `first` is the upper
  // one, or the left one for a horizontal gradient.
  const TRIVERTEX& first = vertical ? (a.y <= b.y ? a : b) : (a.x <= b.x ? a : b);
  const TRIVERTEX& last = &first == &a ? b : a;
  int w = r - l, h = bo - t;
  cairo_surface_t* piece = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  uint32_t* p = Pixels(piece);
  int stride = Stride(piece);
  int steps = vertical ? h : w;
  for (int i = 0; i < steps; ++i) {
    // Dividing by steps - 1 puts the last vertex's colour exactly on the final row or column: five
    // steps use t = 0, 0.25, 0.5, 0.75 and 1. A single step takes the first colour and avoids
    // dividing by zero.
    uint32_t v = Opaque(Mix(first, last, steps > 1 ? static_cast<double>(i) / (steps - 1) : 0.0));
    if (vertical) std::fill(p + static_cast<size_t>(i) * stride, p + static_cast<size_t>(i) * stride + w, v);
    else
      for (int y = 0; y < h; ++y) p[static_cast<size_t>(y) * stride + i] = v;
  }
  cairo_surface_mark_dirty(piece);
  PaintPixels(c, piece, l + c.dx, t + c.dy);
  cairo_surface_destroy(piece);
}

void GradientTriangle(Canvas& c, const TRIVERTEX& a, const TRIVERTEX& b, const TRIVERTEX& v3) {
  int l = std::min({a.x, b.x, v3.x}), r = std::max({a.x, b.x, v3.x});
  int t = std::min({a.y, b.y, v3.y}), bo = std::max({a.y, b.y, v3.y});
  // Twice the signed area of the triangle. It is zero when the vertices lie on one line, and the
  // weights below divide by it.
  double det = static_cast<double>(b.y - v3.y) * (a.x - v3.x) + static_cast<double>(v3.x - b.x) * (a.y - v3.y);
  if (r <= l || bo <= t || det == 0) return;
  POINT pts[3] = {{a.x, a.y}, {b.x, b.y}, {v3.x, v3.y}};
  // The region is in logical coordinates like the vertices; the shift to the surface is added only
  // when the piece is painted.
  Region inside = Region::FromPolygon(pts, 3, ALTERNATE);
  cairo_surface_t* piece = NewSurface(r - l, bo - t, 0);
  uint32_t* p = Pixels(piece);
  int stride = Stride(piece);
  for (const Band& band : inside.bands) {
    for (int y = band.top; y < band.bottom; ++y) {
      for (auto& s : band.spans) {
        for (int x = s.first; x < s.second; ++x) {
          // Colours are sampled at pixel centres, the same points that decide which pixels are
          // inside. Each weight is 1 at its own vertex and 0 on the opposite side, and the three
          // add up to 1.
          double px = x + 0.5, py = y + 0.5;
          double w1 = ((b.y - v3.y) * (px - v3.x) + (v3.x - b.x) * (py - v3.y)) / det;
          double w2 = ((v3.y - a.y) * (px - v3.x) + (a.x - v3.x) * (py - v3.y)) / det;
          double w3 = 1 - w1 - w2;
          auto ch = [&](COLOR16 ca, COLOR16 cb, COLOR16 cc) {
            // The clamp matters at the top end: 0xFFFF / 256 rounds to 256, which must become 255
            // to fit a channel.
            return std::clamp(static_cast<int>(std::lround((ca * w1 + cb * w2 + cc * w3) / 256.0)), 0, 255);
          };
          p[static_cast<size_t>(y - t) * stride + (x - l)] =
              Opaque(RGB(ch(a.Red, b.Red, v3.Red), ch(a.Green, b.Green, v3.Green), ch(a.Blue, b.Blue, v3.Blue)));
        }
      }
    }
  }
  cairo_surface_mark_dirty(piece);
  cairo_save(c.cr);
  cairo_identity_matrix(c.cr);
  // Painted with cairo's default OVER operator, so the transparent pixels around the triangle
  // leave the destination alone. PaintPixels, which replaces what it covers, would erase them.
  cairo_set_source_surface(c.cr, piece, l + c.dx, t + c.dy);
  cairo_paint(c.cr);
  cairo_restore(c.cr);
  cairo_surface_destroy(piece);
}

// Inverts the pixels of a region (surface coordinates) that pass `keep`.
template <class Keep>
void InvertPixels(Canvas& c, const Region& region, Keep keep) {
  // Direct writes bypass cairo's clip, so it is applied by hand. As the clip lies within the
  // surface, this also keeps the writes in range.
  Region r = Region::Combine(region, c.clip, RGN_AND);
  if (r.Empty()) return;
  uint32_t* p = Pixels(c.surface);
  int stride = Stride(c.surface);
  // The XOR mask leaves out the top byte, so inverted pixels stay opaque.
  for (const Band& band : r.bands)
    for (int y = band.top; y < band.bottom; ++y)
      for (auto& s : band.spans)
        for (int x = s.first; x < s.second; ++x)
          if (keep(x, y)) p[static_cast<size_t>(y) * stride + x] ^= 0x00FFFFFFu;
  cairo_surface_mark_dirty(c.surface);
}

COLORREF Sys(int index) { return GetSysColor(index); }

// One-pixel lines of an edge: top and left in one colour, bottom and right
// in the other, drawn inside the rectangle.
void EdgeLines(Canvas& c, const RECT& r, UINT flags, COLORREF topLeft, COLORREF bottomRight) {
  // The order settles the shared corners: bottom and right are drawn last and so own the top-right
  // and bottom-left pixels.
  if (flags & BF_TOP) FillSolid(c, SurfaceRect(c, r.left, r.top, r.right, r.top + 1), topLeft);
  if (flags & BF_LEFT) FillSolid(c, SurfaceRect(c, r.left, r.top, r.left + 1, r.bottom), topLeft);
  if (flags & BF_BOTTOM) FillSolid(c, SurfaceRect(c, r.left, r.bottom - 1, r.right, r.bottom), bottomRight);
  if (flags & BF_RIGHT) FillSolid(c, SurfaceRect(c, r.right - 1, r.top, r.right, r.bottom), bottomRight);
}

void Edge(Canvas& c, RECT& r, UINT edge, UINT flags) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  if (flags & BF_MONO) {
    if (outer || inner) EdgeLines(c, r, flags, Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME));
  } else if (flags & BF_FLAT) {
    if (outer) EdgeLines(c, r, flags, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW));
    if (inner) {
      RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      EdgeLines(c, in, flags, Sys(COLOR_BTNFACE), Sys(COLOR_BTNFACE));
    }
  } else {
    if (outer == BDR_RAISEDOUTER) EdgeLines(c, r, flags, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
    if (outer == BDR_SUNKENOUTER) EdgeLines(c, r, flags, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
    // The inner lines move in only on the sides that are drawn, so a side without an edge runs out
    // to the rectangle's border.
    RECT in{r.left + (flags & BF_LEFT ? 1 : 0), r.top + (flags & BF_TOP ? 1 : 0),
            r.right - (flags & BF_RIGHT ? 1 : 0), r.bottom - (flags & BF_BOTTOM ? 1 : 0)};
    // With no outer edge the inner lines take the outermost pixels themselves.
    if (!outer) in = r;
    if (inner == BDR_RAISEDINNER) EdgeLines(c, in, flags, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
    if (inner == BDR_SUNKENINNER) EdgeLines(c, in, flags, Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
  }
  // One pixel for each part present: EDGE_RAISED has both, so with BF_RECT a rectangle (0, 0, 20,
  // 20) leaves (2, 2, 18, 18).
  int width = (outer ? 1 : 0) + (inner ? 1 : 0);
  RECT rest{r.left + (flags & BF_LEFT ? width : 0), r.top + (flags & BF_TOP ? width : 0),
            r.right - (flags & BF_RIGHT ? width : 0), r.bottom - (flags & BF_BOTTOM ? width : 0)};
  if ((flags & BF_MIDDLE) && rest.right > rest.left && rest.bottom > rest.top)
    FillSolid(c, SurfaceRect(c, rest.left, rest.top, rest.right, rest.bottom), Sys(COLOR_BTNFACE));
  // Only BF_ADJUST changes the caller's rectangle, to what is left inside the edge; the frame
  // controls use this to place their contents.
  if (flags & BF_ADJUST) r = rest;
}

// A glyph of a frame control: a filled polygon in logical coordinates.
void Glyph(Canvas& c, const std::vector<POINT>& points, COLORREF color) {
  std::vector<POINT> shifted(points);
  // FromPolygon's result goes to FillSolid, which expects surface coordinates, so a copy of the
  // points is shifted first.
  for (auto& p : shifted) p.x += c.dx, p.y += c.dy;
  FillSolid(c, Region::FromPolygon(shifted.data(), static_cast<int>(shifted.size()), WINDING), color);
}

void Arrow(Canvas& c, const RECT& r, int direction, COLORREF color) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A 16 by 16 rectangle at (0, 0) gives a centre of 8 and s = 4, so the up arrow has the corners
  // (4, 11), (13, 11) and (8, 5). The minimum of 2 keeps the glyph visible in small rectangles.
  int s = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  switch (direction) {
    case DFCS_SCROLLUP: Glyph(c, {{cx - s, cy + s / 2 + 1}, {cx + s + 1, cy + s / 2 + 1}, {cx, cy - s / 2 - 1}}, color); break;
    case DFCS_SCROLLLEFT: Glyph(c, {{cx + s / 2 + 1, cy - s}, {cx + s / 2 + 1, cy + s + 1}, {cx - s / 2 - 1, cy}}, color); break;
    case DFCS_SCROLLRIGHT: Glyph(c, {{cx - s / 2, cy - s}, {cx - s / 2, cy + s + 1}, {cx + s / 2 + 2, cy}}, color); break;
    // Besides the down arrow, any direction not listed above ends up here.
    default: Glyph(c, {{cx - s, cy - s / 2}, {cx + s + 1, cy - s / 2}, {cx, cy + s / 2 + 2}}, color); break;
  }
}

void CheckMark(Canvas& c, const RECT& box, COLORREF color) {
  int x = box.left + (box.right - box.left - 7) / 2, y = box.top + (box.bottom - box.top - 7) / 2;
  for (int i = 0; i < 7; ++i) {
    // Over the seven columns dy runs 2, 3, 4, 5, 4, 3, 2: a short stroke down and a longer one up,
    // each column three pixels tall.
    int dy = i < 3 ? i + 2 : 6 - i + 2;
    FillSolid(c, SurfaceRect(c, x + i, y + dy, x + i + 1, y + dy + 3), color);
  }
}

void FrameButton(Canvas& c, RECT& r, UINT state) {
  // The low five bits hold the kind of button; state flags such as DFCS_PUSHED lie above them.
  UINT kind = state & 0x1F;
  bool pushed = (state & DFCS_PUSHED) != 0, inactive = (state & DFCS_INACTIVE) != 0;
  if (kind == DFCS_BUTTONPUSH) {
    FillSolid(c, SurfaceRect(c, r.left, r.top, r.right, r.bottom), Sys(COLOR_BTNFACE));
    // The edge shrinks a copy, so the caller's rectangle changes only when DFCS_ADJUSTRECT asks
    // for it.
    RECT e = r;
    if (state & (DFCS_FLAT | DFCS_MONO)) Edge(c, e, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST);
    else if (pushed || (state & DFCS_CHECKED)) Edge(c, e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    else Edge(c, e, EDGE_RAISED, BF_RECT | BF_ADJUST);
    if (state & DFCS_ADJUSTRECT) r = e;
    return;
  }
  // Check boxes and radio buttons: a 13-pixel glyph at the left, vertically centred.
  int size = std::min<int>({13, r.right - r.left, r.bottom - r.top});
  // In a rectangle 20 pixels high starting at 0, the 13-pixel box runs from 3 to 16.
  RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size, 0};
  box.bottom = box.top + size;
  COLORREF face = inactive || pushed ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW);
  COLORREF mark = inactive ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_WINDOWTEXT);
  if (kind == DFCS_BUTTONRADIO || kind == DFCS_BUTTONRADIOIMAGE) {
    // A radio button is a stack of discs, so the order counts: the shadow colour first, the face
    // one pixel further in, leaving a ring, and the dot on top. At size 13 the dot covers pixels 4
    // to 8 of the box.
    RECT in{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    FillSolid(c, Region::FromEllipse(c.ToSurface(box)), Sys(COLOR_BTNSHADOW));
    FillSolid(c, Region::FromEllipse(c.ToSurface(in)), face);
    if (state & DFCS_CHECKED) {
      RECT dot{box.left + size / 2 - 2, box.top + size / 2 - 2, box.left + size / 2 + 3, box.top + size / 2 + 3};
      FillSolid(c, Region::FromEllipse(c.ToSurface(dot)), mark);
    }
  } else {
    RECT e = box;
    if (state & (DFCS_FLAT | DFCS_MONO)) Edge(c, e, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST);
    else Edge(c, e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // BF_ADJUST has already shrunk e, so the face fills the inside without covering the edge just
    // drawn.
    FillSolid(c, SurfaceRect(c, e.left, e.top, e.right, e.bottom), face);
    if (state & DFCS_CHECKED) CheckMark(c, e, kind == DFCS_BUTTON3STATE ? Sys(COLOR_GRAYTEXT) : mark);
  }
}

void FrameCaption(Canvas& c, RECT& r, UINT state) {
  FillSolid(c, SurfaceRect(c, r.left, r.top, r.right, r.bottom), Sys(COLOR_BTNFACE));
  RECT e = r;
  Edge(c, e, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  COLORREF ink = (state & DFCS_INACTIVE) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_BTNTEXT);
  int w = e.right - e.left, h = e.bottom - e.top, s = std::max(2, std::min(w, h) / 3);
  int cx = e.left + w / 2, cy = e.top + h / 2;
  switch (state & 0xFF) {
    case DFCS_CAPTIONCLOSE: {
      Pen pen{PS_SOLID, 1, ink};
      // Two passes one pixel apart make each stroke two pixels thick. Lines omit their end pixel,
      // so the second diagonal starts at cx + s - 1: with cx = 10 and s = 4, both diagonals of the
      // first pass cover columns 6 to 13.
      for (int k = 0; k < 2; ++k) {
        Line(c, pen, POINT{cx - s + k, cy - s}, POINT{cx + s + k, cy + s});
        Line(c, pen, POINT{cx + s - 1 + k, cy - s}, POINT{cx - s - 1 + k, cy + s});
      }
      break;
    }
    case DFCS_CAPTIONMIN: FillSolid(c, SurfaceRect(c, cx - s, cy + s - 2, cx + s, cy + s), ink); break;
    case DFCS_CAPTIONMAX:
    case DFCS_CAPTIONRESTORE: {
      RECT box{cx - s, cy - s, cx + s, cy + s};
      // Cutting a smaller box out of the larger leaves a window outline, two pixels thick at the
      // top for its title bar and one elsewhere.
      FillSolid(c, Region::Combine(SurfaceRect(c, box.left, box.top, box.right, box.bottom),
                                   SurfaceRect(c, box.left + 1, box.top + 2, box.right - 1, box.bottom - 1), RGN_DIFF),
                ink);
      break;
    }
    default: break;
  }
}

void FrameScroll(Canvas& c, RECT& r, UINT state) {
  UINT kind = state & 0xFF;
  FillSolid(c, SurfaceRect(c, r.left, r.top, r.right, r.bottom), Sys(COLOR_BTNFACE));
  if (kind == DFCS_SCROLLSIZEGRIP) {
    Pen light{PS_SOLID, 1, Sys(COLOR_BTNHIGHLIGHT)}, dark{PS_SOLID, 1, Sys(COLOR_BTNSHADOW)};
    // Each pass draws one light and two dark diagonals, at distances 4, 3 and 2 from the corner,
    // then 8, 7 and 6; the step of four leaves one line of face colour between groups.
    for (int i = 3; i < std::min(r.right - r.left, r.bottom - r.top); i += 4) {
      Line(c, light, POINT{r.right - i - 1, r.bottom}, POINT{r.right, r.bottom - i - 1});
      Line(c, dark, POINT{r.right - i, r.bottom}, POINT{r.right, r.bottom - i});
      Line(c, dark, POINT{r.right - i + 1, r.bottom}, POINT{r.right, r.bottom - i + 1});
    }
    return;
  }
  RECT e = r;
  Edge(c, e, (state & DFCS_PUSHED) ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | BF_ADJUST | ((state & DFCS_FLAT) ? BF_FLAT : 0));
  COLORREF ink = (state & DFCS_INACTIVE) ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_BTNTEXT);
  // A combo box button shows the down arrow; other kinds are passed on as the direction itself.
  Arrow(c, e, kind == DFCS_SCROLLCOMBOBOX ? DFCS_SCROLLDOWN : static_cast<int>(kind), ink);
}

}  // namespace

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail::gdi;

namespace {

DcObject* Dc(HDC dc) { return FindDC(dc); }

}  // namespace

extern "C" {

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d || !rect) return 0;
  Canvas c(d);
  FillWithBrush(c, Region::FromRect(c.ToSurface(*rect)), brush);
  // Success means that the DC and rectangle were given; a hollow brush or an empty clip also
  // returns 1.
  return 1;
}

int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d || !rect) return 0;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  Canvas c(d);
  RECT outer = c.ToSurface(*rect), inner = outer;
  InflateRect(&inner, -1, -1);
  // The frame is the rectangle less one that is a pixel smaller on each side: 10 by 6 leaves 60 -
  // 32 = 28 pixels.
  FillWithBrush(c, Region::Combine(Region::FromRect(outer), Region::FromRect(inner), RGN_DIFF), brush);
  return 1;
}

BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d || !rect) return FALSE;
  Canvas c(d);
  if (c.Empty() || rect->right <= rect->left || rect->bottom <= rect->top) return TRUE;
  RECT outer = c.ToSurface(*rect), inner = outer;
  InflateRect(&inner, -1, -1);
  Region frame = Region::Combine(Region::FromRect(outer), Region::FromRect(inner), RGN_DIFF);
  // Every other pixel of the frame, inverted: drawing it twice removes it.
  InvertPixels(c, frame, [&](int x, int y) { return ((x - outer.left) + (y - outer.top)) % 2 == 0; });
  return TRUE;
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d) return CLR_INVALID;
  Canvas c(d);
  // A pixel outside the clip is refused. This also covers a DC without a surface, whose clip is
  // empty.
  if (!c.clip.Contains(x + c.dx, y + c.dy)) return CLR_INVALID;
  FillSolid(c, Region::FromRect(RECT{x + c.dx, y + c.dy, x + c.dx + 1, y + c.dy + 1}), Solid(color));
  // Returns the colour as drawn, which can differ from the one passed in once Solid has reduced
  // it.
  return Solid(color);
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d) return CLR_INVALID;
  int w = 0, h = 0;
  cairo_surface_t* s = TargetSurface(d, &w, &h);
  POINT shift = LogicalShift(d);
  int X = x + shift.x, Y = y + shift.y;
  Region clip = EffectiveClip(d);
  // The clip lies within the surface, so a point that passes this test is also a valid index into
  // its pixels.
  if (!s || !clip.Contains(X, Y)) return CLR_INVALID;
  return ColorOfPixel(Pixels(s)[static_cast<size_t>(Y) * Stride(s) + X]);
}

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT old) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d) return FALSE;
  if (old) *old = d->state.current;
  // Kept in logical coordinates and as part of DcState, so SaveDC and RestoreDC carry the position
  // as well.
  d->state.current = POINT{x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d) return FALSE;
  {
    Canvas c(d);
    Line(c, PenOf(d), d->state.current, POINT{x, y});
  }
  // The position moves even when a null pen or an empty clip drew nothing. The pixel at (x, y) was
  // left out and becomes the first one of the next LineTo.
  d->state.current = POINT{x, y};
  return TRUE;
}

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d) return FALSE;
  Shape(d, left, top, right, bottom, 0, 0);
  return TRUE;
}

BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d) return FALSE;
  // A corner ellipse 9 pixels wide gives a radius of 4. Sizes of 1 or less give 0, and if both are
  // 0 Shape draws a plain rectangle.
  Shape(d, left, top, right, bottom, std::max(0, width - 1) / 2.0, std::max(0, height - 1) / 2.0);
  return TRUE;
}

BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d) return FALSE;
  // Negative radii are the signal by which Shape draws an ellipse.
  Shape(d, left, top, right, bottom, -1, -1);
  return TRUE;
}

BOOL WINAPI Polygon(HDC dc, const POINT* points, int count) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d || !points || count < 2) return FALSE;
  Canvas c(d);
  std::vector<POINT> surface(points, points + count);
  // The fill needs surface coordinates, so a copy is shifted; the outline below uses the original
  // points, which the canvas translates itself.
  for (auto& p : surface) p.x += c.dx, p.y += c.dy;
  FillWithBrush(c, Region::FromPolygon(surface.data(), count, d->state.fillMode), d->state.brush);
  Pen pen = PenOf(d);
  // The modulo joins the last point back to the first, closing the outline.
  for (int i = 0; i < count; ++i) Line(c, pen, points[i], points[(i + 1) % count]);
  return TRUE;
}

BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  // There is no source DC to read here, so operations that need one are refused.
  if (UsesSource(code)) return FALSE;
  return Blit(dc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

BOOL WINAPI BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  return Blit(dc, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL WINAPI AlphaBlend(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                       BLENDFUNCTION blend) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  DcObject* s = FindDC(source);
  // Negative sizes are refused here rather than turned round as Blit does.
  if (!d || !s || width < 0 || height < 0 || sw < 0 || sh < 0 || blend.BlendOp != AC_SRC_OVER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int fw = 0, fh = 0;
  TargetSurface(s, &fw, &fh);
  POINT shift = LogicalShift(s);
  RECT from{sx + shift.x, sy + shift.y, sx + shift.x + sw, sy + shift.y + sh};
  // The comparison is in the source's surface coordinates. A source without a surface has size 0
  // by 0, so any non-empty rectangle fails.
  if (from.left < 0 || from.top < 0 || from.right > fw || from.bottom > fh) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;  // the source rectangle must lie inside the source
  }
  Canvas c(d);
  if (c.Empty() || width == 0 || height == 0) return TRUE;
  bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  // With per-pixel alpha the piece starts transparent and the source's alpha is used as it stands,
  // which cairo takes to be premultiplied.
  cairo_surface_t* piece = SourcePiece(s, sx, sy, sw, sh, width, height, true, !perPixel);
  if (!perPixel) {
    // Without per-pixel alpha the source counts as opaque.
    uint32_t* p = Pixels(piece);
    int stride = Stride(piece);
    for (int yy = 0; yy < height; ++yy)
      for (int xx = 0; xx < width; ++xx) p[static_cast<size_t>(yy) * stride + xx] |= 0xFF000000u;
    cairo_surface_mark_dirty(piece);
  }
  RECT r = c.ToSurface(RECT{x, y, x + width, y + height});
  cairo_save(c.cr);
  cairo_identity_matrix(c.cr);
  cairo_rectangle(c.cr, r.left, r.top, width, height);
  cairo_clip(c.cr);
  cairo_set_source_surface(c.cr, piece, r.left, r.top);
  // The constant alpha multiplies whatever alpha the piece has: 128 lets through about half of an
  // opaque pixel.
  cairo_paint_with_alpha(c.cr, blend.SourceConstantAlpha / 255.0);
  cairo_restore(c.cr);
  cairo_surface_destroy(piece);
  // The result stays opaque where the destination was.
  return TRUE;
}

int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy, UINT startScan,
                             UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colorUse) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  // The stand-in takes what the system draws with: 32-bit pixels without
  // compression, top-down or bottom-up, every scan line at once.
  if (!d || !bits || !info || colorUse != DIB_RGB_COLORS || info->bmiHeader.biBitCount != 32 ||
      info->bmiHeader.biCompression != BI_RGB || info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0 ||
      startScan != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int dibWidth = info->bmiHeader.biWidth;
  const int dibHeight = std::abs(static_cast<int>(info->bmiHeader.biHeight));
  const bool topDown = info->bmiHeader.biHeight < 0;
  // The caller must supply every row of the image and the requested part must lie inside it,
  // because the copy loop reads the bits without further checks.
  if (static_cast<int>(scanLines) < dibHeight || sx < 0 || sy < 0 || sx + static_cast<int>(width) > dibWidth ||
      sy + static_cast<int>(height) > dibHeight) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Canvas c(d);
  if (c.Empty() || width == 0 || height == 0) return static_cast<int>(scanLines);
  // RGB24 ignores the top byte, so the pixels count as opaque and the default operator replaces
  // what they cover.
  cairo_surface_t* piece = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
  uint32_t* out = Pixels(piece);
  const int stride = Stride(piece);
  // Rows of 32-bit pixels need no padding, so dibWidth serves directly as the row length.
  const auto* in = static_cast<const uint32_t*>(bits);
  for (int row = 0; row < static_cast<int>(height); ++row) {
    // A bottom-up image stores its lowest row first: with dibHeight = 10 and sy = 0, the first
    // output row reads stored row 9.
    const int dibRow = topDown ? sy + row : dibHeight - 1 - (sy + row);
    for (int col = 0; col < static_cast<int>(width); ++col)
      out[static_cast<size_t>(row) * stride + col] = in[static_cast<size_t>(dibRow) * dibWidth + sx + col] & 0x00FFFFFFu;
  }
  cairo_surface_mark_dirty(piece);
  RECT r = c.ToSurface(RECT{x, y, x + static_cast<int>(width), y + static_cast<int>(height)});
  cairo_save(c.cr);
  cairo_identity_matrix(c.cr);
  cairo_rectangle(c.cr, r.left, r.top, width, height);
  cairo_clip(c.cr);
  cairo_set_source_surface(c.cr, piece, r.left, r.top);
  cairo_paint(c.cr);
  cairo_restore(c.cr);
  cairo_surface_destroy(piece);
  return static_cast<int>(scanLines);
}

BOOL WINAPI GradientFill(HDC dc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d || !vertices || !mesh || mode > GRADIENT_FILL_TRIANGLE) return FALSE;
  Canvas c(d);
  if (c.Empty()) return TRUE;
  for (ULONG i = 0; i < meshCount; ++i) {
    if (mode == GRADIENT_FILL_TRIANGLE) {
      const auto& t = static_cast<const GRADIENT_TRIANGLE*>(mesh)[i];
      // Indexes are checked entry by entry, so shapes before a bad entry have already been painted
      // when FALSE is returned.
      if (t.Vertex1 >= vertexCount || t.Vertex2 >= vertexCount || t.Vertex3 >= vertexCount) return FALSE;
      GradientTriangle(c, vertices[t.Vertex1], vertices[t.Vertex2], vertices[t.Vertex3]);
    } else {
      const auto& r = static_cast<const GRADIENT_RECT*>(mesh)[i];
      if (r.UpperLeft >= vertexCount || r.LowerRight >= vertexCount) return FALSE;
      GradientRect(c, vertices[r.UpperLeft], vertices[r.LowerRight], mode == GRADIENT_FILL_RECT_V);
    }
  }
  return TRUE;
}

BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d || !rect) return FALSE;
  Canvas c(d);
  // The rectangle is passed by reference, so BF_ADJUST changes the caller's copy.
  Edge(c, *rect, edge, flags);
  return TRUE;
}

BOOL WINAPI DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
  Guard g(Mutex());
  DcObject* d = Dc(dc);
  if (!d || !rect) return FALSE;
  Canvas c(d);
  switch (type) {
    case DFC_BUTTON: FrameButton(c, *rect, state); return TRUE;
    case DFC_CAPTION: FrameCaption(c, *rect, state); return TRUE;
    case DFC_SCROLL: FrameScroll(c, *rect, state); return TRUE;
    case DFC_MENU:
    case DFC_POPUPMENU: {
      COLORREF ink = Sys(COLOR_MENUTEXT);
      // Menu glyphs are drawn without a background, so what lies beneath stays visible around
      // them. States other than check and bullet get the submenu arrow.
      if ((state & 0xFF) == DFCS_MENUCHECK) CheckMark(c, *rect, ink);
      else if ((state & 0xFF) == DFCS_MENUBULLET) {
        // A 5 by 5 dot about the middle: in a rectangle from 0 to 16 it covers pixels 6 to 10.
        RECT dot{rect->left + (rect->right - rect->left) / 2 - 2, rect->top + (rect->bottom - rect->top) / 2 - 2, 0, 0};
        dot.right = dot.left + 5;
        dot.bottom = dot.top + 5;
        FillSolid(c, Region::FromEllipse(c.ToSurface(dot)), ink);
      } else {
        Arrow(c, *rect, DFCS_SCROLLRIGHT, ink);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // extern "C"
