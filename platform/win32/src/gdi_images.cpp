// Images: bitmaps decoded from DIBs (1, 4, 8, 16, 24 and 32 bits per
// pixel), PNG data through cairo, icons and cursors from .ico and .cur files
// (their BMP or PNG images, AND masks and alpha), LoadImage and LoadBitmap
// for module resources and files, DrawIconEx, and the module cursors and
// icons of the window manager.
#include <win32/resource.h>
#include <win32/standin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gdi_paint.h"

namespace w32sim {
namespace detail {
namespace gdi {

namespace {

// Bytes are combined low byte first, so the result does not depend on the host's byte order and p
// needs no alignment.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is cast to unsigned before the shift, because a value of 128 or more shifted by 24
// would not fit a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

// A parsed DIB header plus a view of its pixels. Nothing is copied from the pixel data, so the
// caller's buffer must outlive the struct.
struct Dib {
  int width = 0;
  int height = 0;      // rows of the image (an icon's DIB counts the mask too)
  bool topDown = false;
  int bits = 0;
  uint32_t compression = 0;
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  // Can hold fewer entries than the depth can index; DibPixel checks each index against its size.
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  const uint8_t* pixels = nullptr;
  // Bytes from one stored row to the next, including the padding to a multiple of four.
  size_t stride = 0;
};

// Counts the zero bits below the lowest set bit: 0x03E0 gives 5. An empty mask gives 0, since the
// loop would otherwise not end.
int Shift(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

// Stretches a channel value, already shifted down to bit 0, to 0..255 with rounding. With a
// five-bit mask m is 31, so 16 becomes (4080 + 15) / 31 = 132 and 31 becomes 255. An empty mask
// gives 0 and avoids a division by zero.
uint32_t Scale(uint32_t value, uint32_t mask) {
  uint32_t m = mask >> Shift(mask);
  return m ? (value * 255 + m / 2) / m : 0;
}

// An icon's DIB counts its AND mask in its height; only the colour rows,
// the first half, need to be there.
bool ParseDib(const uint8_t* data, size_t size, Dib* d, bool icon = false) {
  // Twelve bytes is the smallest header accepted, so the fields of the short form can be read
  // without another size check.
  if (size < 12) return false;
  uint32_t headerSize = U32(data);
  size_t colourSize = 4;
  // Offset of the first byte not yet consumed. It moves past the header, then the channel masks,
  // then the palette, and ends at the pixels.
  size_t at = headerSize;
  // The short header has 16-bit dimensions, no compression field and palette entries of three
  // bytes instead of four.
  if (headerSize == 12) {
    d->width = U16(data + 4);
    d->height = U16(data + 6);
    d->bits = U16(data + 10);
    colourSize = 3;
  } else if (headerSize >= 40 && size >= headerSize) {
    d->width = I32(data + 4);
    // A negative height marks rows stored from the top down. The sign moves into topDown, so a
    // height of -32 means 32 rows.
    int32_t h = I32(data + 8);
    d->topDown = h < 0;
    d->height = h < 0 ? -h : h;
    d->bits = U16(data + 14);
    d->compression = U32(data + 16);
    uint32_t used = U32(data + 32);
    if (d->compression == BI_BITFIELDS) {
      // Headers of 52 bytes or more contain the channel masks at offset 40. Shorter ones are
      // followed by 12 bytes of masks, which must be skipped before the palette or the pixels.
      const uint8_t* m = headerSize >= 52 ? data + 40 : data + headerSize;
      if (headerSize < 52) {
        if (size < headerSize + 12) return false;
        at += 12;
      }
      for (int i = 0; i < 3; ++i) d->masks[i] = U32(m + 4 * i);
    } else if (d->compression != BI_RGB) {
      return false;  // run-length encoded bitmaps are not read
    }
    if (d->bits <= 8) {
      // A count of zero means the full table for the depth, so 4 bits give 16 entries. The limit
      // of 256 is tested first and keeps n * 4 small.
      size_t n = used ? used : (1u << d->bits);
      if (n > 256 || size < at + n * 4) return false;
      // The fourth byte of an entry is not part of the colour and is cleared to keep the
      // 0x00RRGGBB form.
      for (size_t i = 0; i < n; ++i) d->palette.push_back(U32(data + at + 4 * i) & 0xFFFFFF);
      at += n * 4;
    }
  } else {
    return false;
  }
  // Entries of the short header are stored blue, green, red, and the table always has its full
  // length because no count is stored.
  if (headerSize == 12 && d->bits <= 8) {
    size_t n = 1u << d->bits;
    if (size < at + n * colourSize) return false;
    for (size_t i = 0; i < n; ++i)
      d->palette.push_back(data[at + 3 * i] | (data[at + 3 * i + 1] << 8) | (data[at + 3 * i + 2] << 16));
    at += n * colourSize;
  }
  // Both header forms meet here. Bounding the dimensions keeps the stride and row products below
  // well within size_t on 64-bit builds.
  if (d->width <= 0 || d->height <= 0 || d->width > 32768 || d->height > 32768) return false;
  // The header branches accept any depth; this is where others are turned away, and DibPixel
  // relies on it.
  if (d->bits != 1 && d->bits != 4 && d->bits != 8 && d->bits != 16 && d->bits != 24 && d->bits != 32) return false;
  // Without explicit masks, 16-bit pixels are 5-5-5 and 32-bit pixels are 8-8-8. Masks read for
  // BI_BITFIELDS are left as they are.
  if (d->bits == 16 && d->compression == BI_RGB) d->masks[0] = 0x7C00, d->masks[1] = 0x03E0, d->masks[2] = 0x001F;
  if (d->bits == 32 && d->compression == BI_RGB) d->masks[0] = 0xFF0000, d->masks[1] = 0xFF00, d->masks[2] = 0xFF;
  // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 = 4 words,
  // or 16 bytes.
  d->stride = ((static_cast<size_t>(d->width) * d->bits + 31) / 32) * 4;
  d->pixels = data + at;
  size_t rows = icon ? static_cast<size_t>(d->height / 2) : static_cast<size_t>(d->height);
  // The offset is compared first, because size - at would wrap to a huge number if the header and
  // palette ran past the end.
  return size >= at && size - at >= d->stride * rows;
}

// The colour of pixel (x, row) of a DIB row as 0x00RRGGBB, and its alpha
// byte for 32-bit rows.
uint32_t DibPixel(const Dib& d, const uint8_t* row, int x, uint32_t* alpha) {
  *alpha = 255;
  switch (d.bits) {
    case 1: case 4: case 8: {
      int perByte = 8 / d.bits;
      // The leftmost pixel sits in the highest bits of a byte. For 4 bits and x = 3, perByte is 2,
      // so byte 1 is read with a shift of 0, which is its low half.
      int index = (row[x / perByte] >> ((perByte - 1 - x % perByte) * d.bits)) & ((1 << d.bits) - 1);
      // An index beyond a shortened palette gives black instead of reading past the table.
      return static_cast<size_t>(index) < d.palette.size() ? d.palette[static_cast<size_t>(index)] : 0;
    }
    case 24:
      return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default: {
      uint32_t v = d.bits == 16 ? U16(row + 2 * x) : U32(row + 4 * x);
      // Taken from the top byte whatever the masks say; the callers decide whether to use it.
      if (d.bits == 32) *alpha = v >> 24;
      uint32_t r = Scale((v & d.masks[0]) >> Shift(d.masks[0]), d.masks[0]);
      uint32_t g = Scale((v & d.masks[1]) >> Shift(d.masks[1]), d.masks[1]);
      uint32_t b = Scale((v & d.masks[2]) >> Shift(d.masks[2]), d.masks[2]);
      return (r << 16) | (g << 8) | b;
    }
  }
}

// Finds the stored row for image row y, counted from the top. The count of colour rows is passed
// in because an icon's d.height is twice that: with 32 colour rows stored bottom up, y = 0 is
// stored row 31.
const uint8_t* Row(const Dib& d, int y, int rows) {
  return d.pixels + d.stride * static_cast<size_t>(d.topDown ? y : rows - 1 - y);
}

// A file that cannot be opened and an empty file both give an empty vector, so LoadImageW reports
// the same error for the two.
std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
  std::ifstream in(ToUtf8(path), std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A module resource's bytes.
bool ResourceBytes(HINSTANCE instance, LPCWSTR name, LPCWSTR type, const uint8_t** data, size_t* size) {
  HRSRC r = FindResourceW(instance, name, type);
  if (!r) return false;
  *data = static_cast<const uint8_t*>(LockResource(LoadResource(instance, r)));
  *size = SizeofResource(instance, r);
  // An empty resource counts as missing, so the decoders get at least one byte.
  return *data && *size;
}

// Cairo's read callback. The closure is a pointer and the number of bytes left, both advanced by
// each call. A short read is an error, never a partial copy, because cairo expects exactly the
// length it asked for.
cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* cursor = static_cast<std::pair<const uint8_t*, size_t>*>(closure);
  if (cursor->second < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, cursor->first, length);
  cursor->first += length;
  cursor->second -= length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Expects data to start at the DIB header, without a file header. Returns null if that cannot be
// parsed; otherwise the caller owns the new surface.
cairo_surface_t* DecodeDib(const uint8_t* data, size_t size, int* bitsPerPixel) {
  Dib d;
  if (!data || !ParseDib(data, size, &d)) return nullptr;
  cairo_surface_t* s = NewSurface(d.width, d.height, 0xFF000000u);
  uint32_t* p = Pixels(s);
  int stride = Stride(s);
  for (int y = 0; y < d.height; ++y) {
    const uint8_t* row = Row(d, y, d.height);
    for (int x = 0; x < d.width; ++x) {
      uint32_t alpha;
      // The alpha byte of 32-bit rows is ignored here, so a bitmap whose fourth bytes are all zero
      // still comes out opaque.
      p[static_cast<size_t>(y) * stride + x] = 0xFF000000u | DibPixel(d, row, x, &alpha);
    }
  }
  // Cairo must be told about pixels written behind its back, or it may go on using older contents.
  cairo_surface_mark_dirty(s);
  if (bitsPerPixel) *bitsPerPixel = d.bits;
  return s;
}

// The signature is compared before cairo is involved, so DecodeIconImage can try any image as PNG
// first and fall back to a DIB.
cairo_surface_t* DecodePng(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) return nullptr;
  std::pair<const uint8_t*, size_t> cursor(data, size);
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &cursor);
  // Cairo reports failure through an error surface, not a null pointer, and that surface has to be
  // released as well.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // Callers index the pixels as 32-bit ARGB, so every other format is converted.
  if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) return s;
  cairo_surface_t* argb = CopySurface(s);  // opaque formats become ARGB with alpha 255
  cairo_surface_destroy(s);
  return argb;
}

namespace {

// One image of an icon or cursor file as a premultiplied ARGB surface.
cairo_surface_t* DecodeIconImage(const uint8_t* data, size_t size) {
  if (cairo_surface_t* png = DecodePng(data, size)) return png;
  Dib d;
  // A height of 1 would halve to zero colour rows.
  if (!ParseDib(data, size, &d, true) || d.height < 2) return nullptr;
  int rows = d.height / 2;  // the colour image, then the AND mask
  // The mask has one bit per pixel, padded like other rows: 48 pixels need (48 + 31) / 32 = 2
  // words, or 8 bytes.
  size_t maskStride = ((static_cast<size_t>(d.width) + 31) / 32) * 4;
  const uint8_t* mask = d.pixels + d.stride * rows;
  // ParseDib checked only the colour rows. If the mask is cut short it is not read at all, and
  // pixels without alpha of their own become opaque.
  bool hasMask = static_cast<size_t>(mask - data) + maskStride * rows <= size;
  bool anyAlpha = false;
  // A 32-bit image with every alpha byte zero is treated as having no alpha and uses the mask. One
  // nonzero byte is enough to make the alpha bytes decide and the mask be ignored.
  if (d.bits == 32)
    for (int y = 0; y < rows && !anyAlpha; ++y)
      for (int x = 0; x < d.width; ++x)
        if (Row(d, y, rows)[4 * x + 3]) anyAlpha = true;
  cairo_surface_t* s = NewSurface(d.width, rows, 0);
  uint32_t* p = Pixels(s);
  int stride = Stride(s);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = Row(d, y, rows);
    const uint8_t* maskRow = mask + maskStride * static_cast<size_t>(d.topDown ? y : rows - 1 - y);
    for (int x = 0; x < d.width; ++x) {
      uint32_t alpha;
      uint32_t rgb = DibPixel(d, row, x, &alpha);
      // A set mask bit makes the pixel transparent. Bits run from the high end, so x = 10 is bit 5
      // of byte 1.
      if (!anyAlpha) alpha = hasMask && ((maskRow[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
      // Cairo's ARGB32 stores colours multiplied by alpha: 200 at alpha 128 becomes (25600 + 127)
      // / 255 = 100.
      auto pre = [&](uint32_t c) { return (c * alpha + 127) / 255; };
      p[static_cast<size_t>(y) * stride + x] =
          (alpha << 24) | (pre(rgb >> 16 & 0xFF) << 16) | (pre(rgb >> 8 & 0xFF) << 8) | pre(rgb & 0xFF);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// Takes over s. It either returns s itself or destroys it and returns a new surface, so the caller
// must go on with the result only.
cairo_surface_t* Scaled(cairo_surface_t* s, int width, int height) {
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (w == width && h == height) return s;
  cairo_surface_t* out = NewSurface(width, height, 0);
  cairo_t* cr = cairo_create(out);
  // The scale comes before the source is set, because cairo ties a source to the coordinate system
  // in force at that moment.
  cairo_scale(cr, static_cast<double>(width) / w, static_cast<double>(height) / h);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return out;
}

// Shared icons and cursors by module, type, size and name (the GDI's mutex
// held).
std::map<std::wstring, HANDLE>& SharedIcons() {
  // Holds plain handles that do not keep the icons alive, so LoadImageW looks each one up again
  // before returning it.
  static std::map<std::wstring, HANDLE> icons;
  return icons;
}

// An icon or cursor from a whole .ico or .cur file: the image whose size is
// nearest to the one asked for (0 x 0: the first image's), scaled to it.
HICON IconFromFile(const uint8_t* data, size_t size, bool icon, int width, int height, bool shared) {
  // The directory starts with a zero word and a type, 1 for icons or 2 for cursors. Both types are
  // accepted whatever the caller asked for.
  if (size < 6 || U16(data) != 0 || (U16(data + 2) != 1 && U16(data + 2) != 2)) return nullptr;
  int count = U16(data + 4);
  // The directory has 16 bytes per entry after the 6-byte header; this check lets the loop read
  // every entry freely.
  if (count <= 0 || size < 6 + 16 * static_cast<size_t>(count)) return nullptr;
  int best = -1;
  long bestScore = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + 16 * i;
    // A size byte cannot hold 256, so the format writes it as 0.
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    int bits = U16(e + 6);
    long score = width && height ? std::labs(static_cast<long>(w - width)) + std::labs(static_cast<long>(h - height))
                                 : (i == 0 ? 0 : 1);
    // Size outweighs depth. For a 32 x 32 icon, a 32 x 32 entry of 32 bits scores -32, one of 8
    // bits scores -8, and a 31 x 32 entry of 32 bits scores 64 - 32 = 32. The lowest score wins,
    // and on a tie the earlier entry.
    score = score * 64 - bits;
    if (best < 0 || score < bestScore) best = i, bestScore = score;
  }
  const uint8_t* e = data + 6 + 16 * best;
  uint32_t bytes = U32(e + 8), offset = U32(e + 12);
  // Comparing with size - offset avoids adding two 32-bit values from the file, whose sum could
  // wrap. The first test keeps the subtraction from wrapping.
  if (offset > size || bytes > size - offset) return nullptr;
  cairo_surface_t* s = DecodeIconImage(data + offset, bytes);
  if (!s) return nullptr;
  if (width && height) s = Scaled(s, width, height);
  // Decoding needs no shared state, so the lock is taken only to register the object.
  Guard g(Mutex());
  auto o = std::make_shared<IconObject>();
  // The icon object owns the surface from here and destroys it in its destructor.
  o->surface = s;
  o->width = cairo_image_surface_get_width(s);
  o->height = cairo_image_surface_get_height(s);
  o->isIcon = icon;
  o->shared = shared;
  if (!icon) o->hotspot = POINT{U16(e + 4), U16(e + 6)};
  return static_cast<HICON>(AddObject(o));
}

// Bitmaps from resources lose their file header; files keep it.
HBITMAP BitmapFromDib(const uint8_t* data, size_t size, UINT flags) {
  int bits = 32;
  cairo_surface_t* s = DecodeDib(data, size, &bits);
  if (!s) return nullptr;
  if (flags & LR_LOADTRANSPARENT) {
    // The colour of the first pixel becomes the window colour.
    uint32_t* p = Pixels(s);
    int stride = Stride(s);
    // The key is copied before the loop, since the first step overwrites p[0] itself.
    uint32_t key = p[0], window = Opaque(GetSysColor(COLOR_WINDOW));
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
        if (p[static_cast<size_t>(y) * stride + x] == key) p[static_cast<size_t>(y) * stride + x] = window;
    cairo_surface_mark_dirty(s);
  }
  HBITMAP b = BitmapFromSurface(s);
  Guard g(Mutex());
  // The surface has 32 bits per pixel whatever the source had; the DIB's own depth is recorded for
  // GetObjectW to report.
  if (BitmapObject* o = FindBitmap(b)) o->bitsPerPixel = bits;
  return b;
}

}  // namespace

// Zero sizes with LR_DEFAULTSIZE select the system cursor size, and LR_SHARED makes repeated loads
// of a module's cursor return one handle.
HCURSOR LoadModuleCursor(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HCURSOR>(LoadImageW(instance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HICON LoadModuleIcon(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

// Shared icons report success but stay in the table, because other callers may hold the same
// handle from SharedIcons. Only a null handle gives false.
bool DestroyModuleIcon(HICON icon) {
  Guard g(Mutex());
  IconObject* o = FindIcon(icon);
  if (!o) return icon != nullptr;  // a system cursor or icon
  if (!o->shared) RemoveObject(icon);
  return true;
}

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail::gdi;

extern "C" {

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  if (!name || (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Declared at function level because data points into it until the image is decoded.
  std::vector<uint8_t> file;
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (flags & LR_LOADFROMFILE) {
    if (IS_INTRESOURCE(name)) return nullptr;
    file = ReadFileBytes(name);
    if (file.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    data = file.data();
    size = file.size();
    if (type == IMAGE_BITMAP) {
      // The 14-byte file header is checked for its mark and skipped, as DecodeDib starts at the
      // DIB header.
      if (size < 14 || data[0] != 'B' || data[1] != 'M') return nullptr;
      data += 14;
      size -= 14;
    }
  } else if (!instance && IS_INTRESOURCE(name)) {
    // The system's own icons and cursors.
    if (type == IMAGE_ICON) return LoadIconW(nullptr, name);
    if (type == IMAGE_CURSOR) return LoadCursorW(nullptr, name);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  } else {
    // IconFromFile reads the group resource as a complete .ico or .cur file, with the directory
    // and the images together.
    LPCWSTR resourceType = type == IMAGE_BITMAP ? RT_BITMAP : type == IMAGE_ICON ? RT_GROUP_ICON : RT_GROUP_CURSOR;
    if (!ResourceBytes(instance, name, resourceType, &data, &size)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
  }
  HANDLE result;
  if (type == IMAGE_BITMAP) {
    result = BitmapFromDib(data, size, flags);
  } else {
    bool icon = type == IMAGE_ICON;
    // The default size fills in only a dimension left at zero. If just one is known after that,
    // the image is square; if both stay zero, the first image keeps its own size.
    if ((flags & LR_DEFAULTSIZE) && !width) width = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
    if ((flags & LR_DEFAULTSIZE) && !height) height = GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
    if (width && !height) height = width;
    if (height && !width) width = height;
    // A shared icon or cursor of a module's resources is loaded once: every
    // later load gets the same handle, which DestroyIcon leaves alone.
    bool shared = (flags & LR_SHARED) && !(flags & LR_LOADFROMFILE);
    std::wstring key;
    if (shared) {
      // Built after the defaults are applied, so asking for 0 x 0 with LR_DEFAULTSIZE and asking
      // for the system size by number share an entry. Number ids get a # so that id 5 differs from
      // a resource named "5".
      key = std::to_wstring(reinterpret_cast<uintptr_t>(instance)) + L"|" + std::to_wstring(type) + L"|" +
            std::to_wstring(width) + L"x" + std::to_wstring(height) + L"|" +
            (IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(name)) : std::wstring(name));
      Guard g(Mutex());
      auto it = SharedIcons().find(key);
      // An entry whose icon is gone from the object table is passed over, and the image is loaded
      // again and replaces it.
      if (it != SharedIcons().end() && FindIcon(static_cast<HICON>(it->second))) return it->second;
    }
    result = IconFromFile(data, size, icon, width, height, shared);
    // Only successful loads are remembered; a failed one is tried afresh next time.
    if (shared && result) {
      Guard g(Mutex());
      SharedIcons()[key] = result;
    }
  }
  if (!result) SetLastError(ERROR_INVALID_DATA);
  return result;
}

// The result is not shared, so each call makes a new bitmap for the caller to delete.
HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH flicker, UINT flags) {
  // Held until the end, because d and o are plain pointers into objects that another thread could
  // otherwise delete.
  Guard g(Mutex());
  DcObject* d = FindDC(dc);
  IconObject* o = FindIcon(icon);
  if (!d) return FALSE;
  if (!o) return icon != nullptr;  // a system icon draws nothing here
  // A zero size means the system icon size with DI_DEFAULTSIZE, and otherwise the icon's own.
  if (!width) width = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : o->width;
  if (!height) height = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : o->height;
  Canvas c(d);
  if (c.Empty()) return TRUE;
  cairo_save(c.cr);
  cairo_translate(c.cr, x, y);
  if (flicker) {
    // The rectangle is already converted to surface coordinates, so the translation is undone for
    // the fill and set up again after it. The second save pairs with the restore at the end.
    cairo_restore(c.cr);
    RECT r = c.ToSurface(RECT{x, y, x + width, y + height});
    FillWithBrush(c, Region::FromRect(r), flicker);
    cairo_save(c.cr);
    cairo_translate(c.cr, x, y);
  }
  // From here one unit is one icon pixel: a 32-pixel icon drawn 16 wide gets a factor of 0.5.
  cairo_scale(c.cr, static_cast<double>(width) / o->width, static_cast<double>(height) / o->height);
  cairo_set_source_surface(c.cr, o->surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(c.cr), CAIRO_FILTER_GOOD);
  // DI_NORMAL covers both the mask and the image bit, so this holds only when the mask bit is set
  // alone. Flags of 0 draw the image.
  if ((flags & DI_NORMAL) == DI_MASK) {
    // The mask alone: black where the icon is, white elsewhere.
    cairo_set_source_rgb(c.cr, 1, 1, 1);
    cairo_rectangle(c.cr, 0, 0, o->width, o->height);
    cairo_fill(c.cr);
    cairo_set_source_rgb(c.cr, 0, 0, 0);
    // Black is painted through the icon's alpha, so half-transparent pixels come out grey.
    cairo_mask_surface(c.cr, o->surface, 0, 0);
  } else {
    cairo_paint(c.cr);
  }
  cairo_restore(c.cr);
  return TRUE;
}

}  // extern "C"
