// The view picture: model space in the current view, the transients over
// it and the entity of a drag on top, drawn with cairo on the dark
// model-space background.
#include <arx/db.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../ed/editor.h"
#include "gi_scene.h"

namespace {

constexpr double kCapHeight = 0.72;  // cap height of the plain font, in ems
// An item with a viewport list is drawn only if the list holds this number; see InCurrentViewport.
constexpr int kCurrentViewport = 2;

// Turns a world point into a picture pixel. The y term is subtracted because cairo counts rows
// downwards. In an 800 by 600 picture with scale 2 and center (0, 0), the display point (10, 5)
// lands on (420, 290).
struct Mapper {
  AcGeMatrix3d toDisplay;
  AcGePoint2d center;
  // Pixels per display unit, taken from the heights alone: the view's height fills the picture,
  // and the width shows whatever fits beside it.
  double scale;
  int width, height;
  AcGePoint2d operator()(const AcGePoint3d& world) const {
    AcGePoint3d d = world;
    d.transformBy(toDisplay);
    return AcGePoint2d(width / 2.0 + (d.x - center.x) * scale, height / 2.0 - (d.y - center.y) * scale);
  }
};

// The colour is packed as 0xRRGGBB, so 0xFF8000 gives red 1.0, green about 0.5 and blue 0.
void SetColor(cairo_t* cr, uint32_t rgb, double alpha) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                        std::clamp(alpha, 0.0, 1.0));
}

// Only adds to the current path and paints nothing, so that a caller can gather several rings and
// fill or clip them together.
void Path(cairo_t* cr, const Mapper& map, const std::vector<AcGePoint3d>& ring, bool closed) {
  bool first = true;
  for (const auto& p : ring) {
    AcGePoint2d q = map(p);
    if (first)
      cairo_move_to(cr, q.x, q.y);
    else
      cairo_line_to(cr, q.x, q.y);
    first = false;
  }
  if (closed) cairo_close_path(cr);
}

// Clips to the rings and then rules parallel lines across the clip's bounding box. It reads the
// first point of the first ring, so the caller must have ruled out empty rings, as Draw does.
void DrawPattern(cairo_t* cr, const Mapper& map, const arxgi::Primitive& p) {
  // A cairo clip can only shrink; without this save and the restore at the end, all later
  // primitives would be cut to this shape.
  cairo_save(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (const auto& ring : p.rings) Path(cr, map, ring, true);
  cairo_clip(cr);
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  // The pattern's direction and spacing on the picture.
  AcGePoint3d o = p.rings[0][0];
  // A unit step is mapped instead of using the angle itself, so that the view's rotation and the
  // flipped y are already in the direction. Lines are counted from the ring's first point, which
  // keeps the pattern fixed to the shape when the view pans.
  AcGePoint2d a = map(o), b = map(o + AcGeVector3d(std::cos(p.patternAngle), std::sin(p.patternAngle), 0.0));
  double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  // A direction seen end on has no length in the picture and cannot be normalised, so no lines are
  // drawn.
  if (len > 1e-9) {
    dx /= len;
    dy /= len;
    // Lines stay at least 4 pixels apart however far the view is zoomed out: 0.5 units at scale 2
    // would be 1 pixel and becomes 4. The floor also keeps the divisor below from being zero.
    double spacing = std::max(4.0, p.patternSpacing * map.scale);
    double nx = -dy, ny = dx;
    // The diagonal of the clip box, enough to cross the box from its centre at any angle.
    double reach = std::hypot(x2 - x1, y2 - y1);
    double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    // The first line's number, counted along the normal from the anchor. With the box centre 100
    // pixels along it, reach 50 and spacing 8, k runs from floor(50 / 8) = 6 to 18.
    double start = std::floor(((cx - a.x) * nx + (cy - a.y) * ny - reach) / spacing);
    for (double k = start; k * spacing <= (cx - a.x) * nx + (cy - a.y) * ny + reach; k += 1.0) {
      double px = a.x + nx * k * spacing, py = a.y + ny * k * spacing;
      // How far along this line the point nearest the box centre lies; the line is drawn by reach
      // to both sides of it.
      double t0 = (cx - px) * dx + (cy - py) * dy;
      cairo_move_to(cr, px + dx * (t0 - reach), py + dy * (t0 - reach));
      cairo_line_to(cr, px + dx * (t0 + reach), py + dy * (t0 + reach));
    }
    SetColor(cr, p.rgb, p.alpha);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void DrawText(cairo_t* cr, const Mapper& map, const arxgi::Primitive& p) {
  AcGePoint2d o = map(p.origin);
  AcGePoint2d ex = map(p.origin + p.xAxis), ey = map(p.origin + p.yAxis);
  double ax = ex.x - o.x, ay = ex.y - o.y, bx = ey.x - o.x, by = ey.y - o.y;
  // An axis that vanishes in the picture would make the matrix below singular, and cairo would
  // then ignore further drawing on this context. Text under half a pixel high is skipped too.
  if (std::hypot(ax, ay) < 1e-12 || std::hypot(bx, by) < 1e-12 || p.height * map.scale < 0.5) return;
  std::string utf8 = w32sim::ToUtf8(p.text);
  cairo_save(cr);
  // Text space: drawing units, x along the line, y down from the base line.
  cairo_matrix_t m;
  // The second axis is negated because yAxis points up the letters while text space runs down. For
  // level text at scale 2 the axes are (2, 0) and (0, -2), which gives a plain scaling by 2.
  cairo_matrix_init(&m, ax, ay, -bx, -by, o.x, o.y);
  cairo_transform(cr, &m);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // Cairo sizes a font by its em, not its capitals: a height of 3.6 needs a size of 5.
  cairo_set_font_size(cr, p.height / kCapHeight);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, utf8.c_str(), &extents);
  SetColor(cr, p.rgb, p.alpha);
  // Text without an advance, such as an empty string, would divide by zero here; its underline and
  // overline are still drawn.
  if (extents.x_advance > 0.0) {
    cairo_save(cr);
    // Stretches along the line only: a box of 30 over an advance of 24 scales x by 1.25. The inner
    // restore drops this before the lines are drawn, since their ends are already in box units.
    cairo_scale(cr, p.boxWidth / extents.x_advance, 1.0);
    cairo_move_to(cr, 0.0, 0.0);
    cairo_show_text(cr, utf8.c_str());
    cairo_restore(cr);
  }
  double pixel = 1.0 / map.scale;
  cairo_set_line_width(cr, std::max(pixel, p.height * 0.06));
  if (p.underline) {
    cairo_move_to(cr, 0.0, p.height * 0.25);
    cairo_line_to(cr, p.boxWidth, p.height * 0.25);
  }
  if (p.overline) {
    cairo_move_to(cr, 0.0, -p.height * 1.25);
    cairo_line_to(cr, p.boxWidth, -p.height * 1.25);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void Draw(cairo_t* cr, const Mapper& map, const arxgi::Primitive& p) {
  switch (p.kind) {
    case arxgi::Primitive::kStroke: {
      if (p.rings.empty() || p.rings[0].empty()) return;
      cairo_new_path(cr);
      // A thin line on a pixel's edge would light two pixels at half
      // strength: thin lines lie on pixel centres.
      bool thin = !(p.width * map.scale > 1.0);
      if (thin) {
        cairo_save(cr);
        cairo_translate(cr, 0.5, 0.5);
      }
      Path(cr, map, p.rings[0], p.closed);
      // Drops only the half-pixel shift: the path is not part of the state that cairo saves, so it
      // survives for the stroke.
      if (thin) cairo_restore(cr);
      double width = thin ? 1.0 : p.width * map.scale;
      cairo_set_line_width(cr, width);
      cairo_set_line_join(cr, p.width > 0.0 ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      SetColor(cr, p.rgb, p.alpha);
      cairo_stroke(cr);
      break;
    }
    case arxgi::Primitive::kFill:
      if (p.rings.empty() || p.rings[0].empty()) return;
      if (p.pattern) return DrawPattern(cr, map, p);
      cairo_new_path(cr);
      for (const auto& ring : p.rings) Path(cr, map, ring, true);
      // With all rings in one path, the even-odd rule leaves a ring inside another as a hole.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      SetColor(cr, p.rgb, p.alpha);
      cairo_fill(cr);
      break;
    case arxgi::Primitive::kPoint: {
      AcGePoint2d q = map(p.rings[0][0]);
      cairo_new_path(cr);
      // The radius is in pixels, so a point keeps its size at any zoom.
      cairo_arc(cr, q.x, q.y, 1.5, 0.0, 2.0 * M_PI);
      SetColor(cr, p.rgb, p.alpha);
      cairo_fill(cr);
      break;
    }
    case arxgi::Primitive::kText:
      DrawText(cr, map, p);
      break;
  }
}

// An empty list means no restriction.
bool InCurrentViewport(const std::vector<int>& viewports) {
  return viewports.empty() || std::find(viewports.begin(), viewports.end(), kCurrentViewport) != viewports.end();
}

// Writes the size really used back into width and height: the screen size replaces both if either
// is not positive, then each is held to 1..8192. The caller owns the surface and must destroy it.
cairo_surface_t* RenderSurface(int& width, int& height) {
  if (width <= 0 || height <= 0) arxed::ScreenSize(width, height);
  width = std::clamp(width, 1, 8192);
  height = std::clamp(height, 1, 8192);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  SetColor(cr, arxsim::kViewBackground, 1.0);
  cairo_paint(cr);

  arxed::ViewState view = arxed::CurrentView();
  Mapper map{arxed::WorldToDisplay(view), view.center, height / view.height, width, height};
  // Three tenths of a pixel in drawing units; at scale 10 that is 0.03.
  arxgi::SceneBuilder builder(0.3 / map.scale);
  std::vector<arxgi::Primitive> primitives;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTableRecord* space = nullptr;
  if (db && acdbOpenObject(space, db->currentSpaceId(), AcDb::kForRead) == Acad::eOk) {
    // The ids are collected first so that the space record is closed before any entity is opened.
    std::vector<AcDbObjectId> ids = space->entityIds();
    space->close();
    for (const AcDbObjectId& id : ids) {
      AcDbEntity* e = nullptr;
      if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;  // erased, or open for write
      builder.Add(e, primitives);
      e->close();
    }
  }
  for (const auto& shown : arxed::ShownInOrder())
    if (shown.snapshot && InCurrentViewport(shown.viewports)) builder.AddUnowned(shown.snapshot, primitives);
  if (AcDbEntity* dragged = arxed::DraggedEntity()) builder.AddUnowned(dragged, primitives);
  // Drawing starts after the entities are closed, so a primitive must not depend on an open one.
  // List order is stacking order, so the additions above cannot be swapped.
  for (const auto& p : primitives) Draw(cr, map, p);
  cairo_destroy(cr);
  // Cairo asks for a flush before a surface's memory is read directly, as RenderView does.
  cairo_surface_flush(surface);
  return surface;
}

}  // namespace

namespace arxsim {

// The image takes the size that RenderSurface settled on, not the one asked for. Its pixels are
// 0xRRGGBB, row by row from the top without padding.
ViewImage RenderView(int width, int height) {
  cairo_surface_t* surface = RenderSurface(width, height);
  ViewImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // The stride is in bytes and may exceed four times the width, so each row is found by bytes
    // before the cast.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    // The top byte of an RGB24 pixel is undefined in cairo and is masked off.
    for (int x = 0; x < width; ++x) image.pixels[static_cast<size_t>(y) * width + x] = row[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(surface);
  return image;
}

bool SaveViewPicture(const std::wstring& path, int width, int height, std::wstring& error) {
  if (path.empty()) {
    error = L"no file name";
    return false;
  }
  cairo_surface_t* surface = RenderSurface(width, height);
  std::string target = w32sim::ToUtf8(path);
  // The picture is written beside the target and then renamed, so a write that fails halfway
  // leaves an existing file as it was.
  std::string temporary = target + ".part";
  cairo_status_t status = cairo_surface_write_to_png(surface, temporary.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = L"cannot write " + path;
    return false;
  }
  return true;
}

void PaintView(HDC dc, const RECT& rect) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // An empty rectangle has to stop here, because RenderSurface would take it as a request for the
  // screen size.
  if (width <= 0 || height <= 0) return;
  ViewImage image = RenderView(width, height);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Copies without scaling from the rectangle's top left corner; a rectangle larger than 8192
  // pixels is covered only up to that size.
  SetDIBitsToDevice(dc, rect.left, rect.top, static_cast<DWORD>(image.width), static_cast<DWORD>(image.height), 0, 0, 0,
                    static_cast<UINT>(image.height), image.pixels.data(), &info, DIB_RGB_COLORS);
}

void PixelOf(const AcGePoint3d& world, int width, int height, double& x, double& y) {
  if (width <= 0 || height <= 0) arxed::ScreenSize(width, height);
  AcGePoint2d p = arxed::WorldToPixel(arxed::CurrentView(), world, width, height);
  x = p.x;
  y = p.y;
}

}  // namespace arxsim
