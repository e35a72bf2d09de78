// GDI+ images: bitmaps decoded from streams (PNG through cairo, with alpha
// and interlacing; BMP), blank bitmaps, GDI bitmaps made from them, solid
// brushes, and graphics that fill rectangles and draw images, scaled
// bilinearly, into a bitmap or a DC. Every object refuses to work with
// GdiplusNotInitialized while GDI+ is not started.
#include <win32/gdiplus.h>
#include <win32/standin.h>

#include <algorithm>
#include <vector>

#include "gdi_core.h"

namespace Gdiplus {

// Owns one cairo image surface and destroys it with itself. Copying is deleted because two owners
// would destroy the same surface twice.
struct ImagePixels {
  explicit ImagePixels(cairo_surface_t* s) : surface(s) {}
  ~ImagePixels() { cairo_surface_destroy(surface); }
  ImagePixels(const ImagePixels&) = delete;
  ImagePixels& operator=(const ImagePixels&) = delete;
  cairo_surface_t* surface;
  int Width() const { return cairo_image_surface_get_width(surface); }
  int Height() const { return cairo_image_surface_get_height(surface); }
};

namespace {

using namespace w32sim::detail::gdi;

bool Started() { return w32sim::GdiplusActiveStarts() > 0; }

// Reads from the stream's current position until a read fails or delivers nothing. A short read
// does not end the loop, and a failure keeps the bytes gathered so far, leaving the decoder to
// judge them.
std::vector<uint8_t> ReadAll(IStream* stream) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    ULONG got = 0;
    if (FAILED(stream->Read(chunk, sizeof chunk, &got)) || got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

// Cairo takes channels from 0 to 1 with color not yet multiplied by alpha, so a byte of 128
// becomes about 0.502.
void SetSource(cairo_t* cr, const Color& c) {
  cairo_set_source_rgba(cr, c.GetRed() / 255.0, c.GetGreen() / 255.0, c.GetBlue() / 255.0, c.GetAlpha() / 255.0);
}

}  // namespace

SolidBrush::SolidBrush(const Color& color) : m_color(color) {
  if (!Started()) m_status = GdiplusNotInitialized;
}

Status SolidBrush::GetColor(Color* color) const {
  if (!color) return m_status = InvalidParameter;
  *color = m_color;
  return Ok;
}

Status SolidBrush::SetColor(const Color& color) {
  m_color = color;
  return Ok;
}

// Gives back the stream reference taken in Load; m_stream stays null for images that were not
// loaded from one.
Image::~Image() {
  delete m_pixels;
  if (m_stream) m_stream->Release();
}

UINT Image::GetWidth() {
  // The comma expression records the error in the status and still returns 0 as the width.
  if (!m_pixels) return m_status = InvalidParameter, 0;
  return static_cast<UINT>(m_pixels->Width());
}

UINT Image::GetHeight() {
  if (!m_pixels) return m_status = InvalidParameter, 0;
  return static_cast<UINT>(m_pixels->Height());
}

PixelFormat Image::GetPixelFormat() { return m_format; }

Image* Image::FromStream(IStream* stream, BOOL useEmbeddedColorManagement) {
  return new Bitmap(stream, useEmbeddedColorManagement);
}

// Fills the image from a stream. On each failure m_pixels stays null, which is what the other
// methods test before they touch pixels. The stream is read before Mutex() is taken, so the
// caller's Read does not run under the GDI lock.
void Image::Load(IStream* stream) {
  if (!Started()) {
    m_status = GdiplusNotInitialized;
    return;
  }
  if (!stream) {
    m_status = InvalidParameter;
    return;
  }
  std::vector<uint8_t> bytes = ReadAll(stream);
  cairo_surface_t* s = nullptr;
  {
    Guard g(Mutex());
    s = DecodePng(bytes.data(), bytes.size());
    // PNG is tried first, then BMP by its two-letter signature. The 14 bytes skipped are the BMP
    // file header; DecodeDib starts at the info header behind it and reports the bit depth. Depths
    // up to 24 are labelled 24bpp RGB, others keep the format already set.
    if (!s && bytes.size() > 14 && bytes[0] == 'B' && bytes[1] == 'M') {
      int bits = 32;
      s = DecodeDib(bytes.data() + 14, bytes.size() - 14, &bits);
      if (s && bits <= 24) m_format = PixelFormat24bppRGB;
    }
  }
  if (!s) {
    m_status = InvalidParameter;  // not an image this stand-in decodes
    return;
  }
  m_pixels = new ImagePixels(s);
  // The reference is taken only after decoding succeeded, so a failed load leaves nothing to
  // release.
  m_stream = stream;
  m_stream->AddRef();
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  m_format = format;
  if (!Started()) {
    m_status = GdiplusNotInitialized;
    return;
  }
  // The product is computed in 64 bits, since 65536 by 65536 would overflow an int. The limit is
  // 2^28 pixels inclusive: 16384 by 16384 is just accepted.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > (1ll << 28)) {
    m_status = InvalidParameter;
    return;
  }
  Guard g(Mutex());
  m_pixels = new ImagePixels(NewSurface(width, height, 0));
}

Bitmap::Bitmap(IStream* stream, BOOL) { Load(stream); }

Bitmap* Bitmap::FromStream(IStream* stream, BOOL useEmbeddedColorManagement) {
  return new Bitmap(stream, useEmbeddedColorManagement);
}

// Flattens the image onto the background color in a new surface, leaving the image itself
// unchanged. The output handle is cleared before the pixel check, so a caller does not see a stale
// handle on that failure.
Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* bitmap) {
  if (!bitmap) return m_status = InvalidParameter;
  *bitmap = nullptr;
  if (!m_pixels) return m_status = InvalidParameter;
  Guard g(Mutex());
  cairo_surface_t* s = NewSurface(m_pixels->Width(), m_pixels->Height(), 0);
  cairo_t* cr = cairo_create(s);
  SetSource(cr, background);
  // SOURCE stores the background as it is, alpha included; OVER then blends the image on top.
  // Black with alpha 128 over opaque white gives about 127 per channel.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, m_pixels->surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  *bitmap = BitmapFromSurface(s);
  return Ok;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
  if (!m_pixels || !color || x < 0 || y < 0 || x >= m_pixels->Width() || y >= m_pixels->Height())
    return m_status = InvalidParameter;
  Guard g(Mutex());
  // Stride counts pixels here, not bytes: with a stride of 10, the pixel (3, 2) is at index 23.
  // The name is qualified because the image's own Pixels() would hide the function.
  uint32_t v = w32sim::detail::gdi::Pixels(m_pixels->surface)[static_cast<size_t>(y) * Stride(m_pixels->surface) + x];
  COLORREF c = ColorOfPixel(v);
  *color = Color(static_cast<BYTE>(v >> 24), GetRValue(c), GetGValue(c), GetBValue(c));
  return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
  if (!m_pixels || x < 0 || y < 0 || x >= m_pixels->Width() || y >= m_pixels->Height())
    return m_status = InvalidParameter;
  Guard g(Mutex());
  cairo_t* cr = cairo_create(m_pixels->surface);
  // SOURCE replaces the pixel together with its alpha. With the default operator a fully
  // transparent color would change nothing.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetSource(cr, color);
  cairo_rectangle(cr, x, y, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  return Ok;
}

// m_state keeps the outcome of construction, and the drawing methods return it again while it is
// not Ok. m_status holds the latest result instead. The image constructor below works the same
// way.
Graphics::Graphics(HDC dc) : m_dc(dc) {
  if (!Started()) m_state = GdiplusNotInitialized;
  else if (!dc) m_state = InvalidParameter;
  m_status = m_state;
}

Graphics::Graphics(Image* image) : m_image(image) {
  if (!Started()) m_state = GdiplusNotInitialized;
  else if (!image || !image->Pixels()) m_state = InvalidParameter;
  m_status = m_state;
}

Graphics::~Graphics() = default;

namespace {

// Runs `draw` with a cairo context on the graphics' target: the image's
// pixels, or the DC's surface with its clip and origin.
template <class Draw>
Status OnTarget(HDC dc, Image* image, Draw draw) {
  // The lock is held for the whole drawing callback, so neither target changes under it. An image
  // target wins over a DC.
  Guard g(Mutex());
  if (image) {
    if (!image->Pixels()) return InvalidParameter;
    cairo_t* cr = cairo_create(image->Pixels()->surface);
    // Without antialiasing, edges at fractional positions cover whole pixels instead of leaving
    // half-transparent borders.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    draw(cr);
    cairo_destroy(cr);
    return Ok;
  }
  DcObject* d = FindDC(dc);
  if (!d) return InvalidParameter;
  Canvas c(d);
  // A DC whose clip leaves nothing visible is not an error: the drawing is skipped and Ok is
  // returned.
  if (!c.Empty()) draw(c.cr);
  return Ok;
}

}  // namespace

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
  if (m_state != Ok) return m_status = m_state;
  // The cast yields null for a null brush as well as for a brush of another kind, so one test
  // rejects both.
  auto* solid = dynamic_cast<const SolidBrush*>(brush);
  if (!solid || width < 0 || height < 0) return m_status = InvalidParameter;
  Color color;
  solid->GetColor(&color);
  return m_status = OnTarget(m_dc, m_image, [&](cairo_t* cr) {
    SetSource(cr, color);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
  });
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& r) { return FillRectangle(brush, r.X, r.Y, r.Width, r.Height); }
Status Graphics::FillRectangle(const Brush* brush, const Rect& r) {
  return FillRectangle(brush, static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width),
                       static_cast<REAL>(r.Height));
}
Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height) {
  return FillRectangle(brush, Rect(x, y, width, height));
}

// Scales the whole source into the target rectangle. A 100 pixel wide source drawn 50 wide is
// scaled by 0.5; a width of -50 scales by -0.5 and mirrors it to the left of x. The pixel check
// comes before the zero-size check, so an image without pixels is reported even when its size is
// 0.
Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height) {
  if (m_state != Ok) return m_status = m_state;
  if (!image || !image->Pixels()) return m_status = InvalidParameter;
  ImagePixels* source = image->Pixels();
  if (width == 0 || height == 0) return Ok;
  cairo_filter_t filter = m_interpolation == InterpolationModeNearestNeighbor ? CAIRO_FILTER_NEAREST
                          : m_interpolation == InterpolationModeHighQualityBicubic || m_interpolation == InterpolationModeBicubic
                              ? CAIRO_FILTER_BEST
                              : CAIRO_FILTER_BILINEAR;
  return m_status = OnTarget(m_dc, m_image, [&](cairo_t* cr) {
    cairo_save(cr);
    // The clip is needed because the padded source below extends without end, and cairo_paint
    // would otherwise cover the whole target. It is set before the transform, while coordinates
    // are still the target's.
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, width / source->Width(), height / source->Height());
    cairo_set_source_surface(cr, source->surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    // At the borders the filter samples beyond the source. Padding repeats the edge pixels there;
    // otherwise the edges would blend with transparency. Both settings belong to the pattern, so
    // they follow the call that creates it.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
  });
}

Status Graphics::DrawImage(Image* image, const RectF& r) { return DrawImage(image, r.X, r.Y, r.Width, r.Height); }
Status Graphics::DrawImage(Image* image, const Rect& r) {
  return DrawImage(image, static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width),
                   static_cast<REAL>(r.Height));
}
Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
  return DrawImage(image, Rect(x, y, width, height));
}
Status Graphics::DrawImage(Image* image, INT x, INT y) {
  // The null test must be here, since the size is read from the image before the full overload can
  // check it.
  if (!image) return m_status = InvalidParameter;
  return DrawImage(image, x, y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()));
}

Status Graphics::Clear(const Color& color) {
  if (m_state != Ok) return m_status = m_state;
  return m_status = OnTarget(m_dc, m_image, [&](cairo_t* cr) {
    // SOURCE overwrites alpha too, so clearing with a transparent color really empties the target.
    // On a DC the clip still applies.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetSource(cr, color);
    cairo_paint(cr);
  });
}

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  if (mode == InterpolationModeInvalid) return m_status = InvalidParameter;
  // Default and low quality are stored as bilinear, so DrawImage has only the concrete modes to
  // choose from.
  m_interpolation = mode == InterpolationModeDefault || mode == InterpolationModeLowQuality ? InterpolationModeBilinear : mode;
  return Ok;
}

}  // namespace Gdiplus
