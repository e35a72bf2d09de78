// Image lists: equal images cut from bitmap strips, transparent where the
// mask colour or the mask bitmap says so, drawn into a DC transparently,
// over a background colour, blended with a colour, or as their mask.
#include <win32/commctrl.h>

#include <algorithm>

#include "gdi_core.h"

namespace w32sim {
namespace detail {
namespace gdi {

namespace {

// Owns its surfaces, each cx by cy pixels. The vector holds raw pointers, so code that drops an
// entry must destroy the surface itself; the destructor frees those still listed.
struct ImageList {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  COLORREF background = CLR_NONE;
  std::vector<cairo_surface_t*> images;  // premultiplied; masked pixels have alpha 0
  ~ImageList() {
    for (auto* s : images) cairo_surface_destroy(s);
  }
};

// The map is allocated once and never deleted, so it stays usable while static objects are
// destroyed at exit. Callers hold the mutex.
std::map<uint32_t, std::unique_ptr<ImageList>>& Lists() {
  static auto* lists = new std::map<uint32_t, std::unique_ptr<ImageList>>();
  return *lists;
}

// Returns null for an unknown handle. The pointer is good only while the mutex is held, since
// ImageList_Destroy frees the list.
ImageList* FindList(HIMAGELIST list) {
  auto it = Lists().find(MrvtHandleValue(list));
  return it == Lists().end() ? nullptr : it->second.get();
}

// Cuts a bitmap into images of the list's width; `transparent` says which
// pixels (x, y of the bitmap) become transparent.
template <class Transparent>
int AddStrip(ImageList* list, HBITMAP bitmap, Transparent transparent) {
  // Returns the index of the first new image, or -1 when the bitmap is unknown.
  BitmapObject* b = FindBitmap(bitmap);
  if (!b || list->cx <= 0) return -1;
  int first = static_cast<int>(list->images.size());
  // A strip 50 wide with cx 16 gives 3 images and its last 2 columns are dropped. A strip narrower
  // than cx still gives one image, and the break below stops at its edge.
  int count = std::max(1, b->width / list->cx);
  const uint32_t* src = Pixels(b->surface);
  int stride = Stride(b->surface);
  for (int i = 0; i < count; ++i) {
    cairo_surface_t* image = NewSurface(list->cx, list->cy, 0);
    uint32_t* out = Pixels(image);
    int os = Stride(image);
    for (int y = 0; y < list->cy && y < b->height; ++y) {
      for (int x = 0; x < list->cx; ++x) {
        int bx = i * list->cx + x;
        if (bx >= b->width) break;
        // The bitmap's own alpha is ignored: every pixel is made opaque before the test. A
        // transparent one is stored as 0 in all channels, as premultiplied data requires.
        uint32_t v = src[static_cast<size_t>(y) * stride + bx] | 0xFF000000u;
        out[static_cast<size_t>(y) * os + x] = transparent(bx, y, v) ? 0 : v;
      }
    }
    // Cairo must be told that the pixels were written behind its back.
    cairo_surface_mark_dirty(image);
    list->images.push_back(image);
  }
  return first;
}

}  // namespace

}  // namespace gdi
}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail::gdi;

extern "C" {

// The initial count and the growth step are ignored, because the vector grows as images are added.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard g(Mutex());
  auto list = std::make_unique<ImageList>();
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  uint32_t handle = w32sim::detail::NewHandleValue();
  Lists()[handle] = std::move(list);
  return MrvtHandleFromValue<HIMAGELIST>(handle);
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST list) {
  Guard g(Mutex());
  // Erasing the entry runs the list's destructor, which frees the images. An unknown handle erases
  // nothing and gives FALSE.
  return Lists().erase(MrvtHandleValue(list)) ? TRUE : FALSE;
}

int WINAPI ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask) {
  Guard g(Mutex());
  ImageList* list = FindList(handle);
  if (!list) return -1;
  // The mask counts only in a list created with ILC_MASK; otherwise every pixel stays opaque.
  BitmapObject* m = mask && (list->flags & ILC_MASK) ? FindBitmap(mask) : nullptr;
  const uint32_t* mp = m ? Pixels(m->surface) : nullptr;
  int ms = m ? Stride(m->surface) : 0;
  // A mask bitmap is white where the image is transparent.
  return AddStrip(list, image, [&](int x, int y, uint32_t) {
    // Mask and strip share coordinates. Pixels outside a smaller mask stay opaque, and the mask's
    // alpha byte is left out of the test for white.
    return mp && x < m->width && y < m->height && (mp[static_cast<size_t>(y) * ms + x] & 0x00FFFFFFu) == 0x00FFFFFFu;
  });
}

int WINAPI ImageList_AddMasked(HIMAGELIST handle, HBITMAP image, COLORREF mask) {
  Guard g(Mutex());
  ImageList* list = FindList(handle);
  BitmapObject* b = FindBitmap(image);
  if (!list || !b) return -1;
  bool none = mask == CLR_NONE;
  // CLR_DEFAULT takes the top left pixel of the whole strip as the key for all its images. The key
  // is made opaque because AddStrip passes opaque pixels, and only an exact match is transparent.
  uint32_t key = mask == CLR_DEFAULT ? (Pixels(b->surface)[0] | 0xFF000000u) : Opaque(Solid(mask));
  return AddStrip(list, image, [&](int, int, uint32_t v) { return !none && v == key; });
}

BOOL WINAPI ImageList_Remove(HIMAGELIST handle, int index) {
  Guard g(Mutex());
  ImageList* list = FindList(handle);
  if (!list) return FALSE;
  // Index -1 empties the list but keeps its handle valid.
  if (index == -1) {
    for (auto* s : list->images) cairo_surface_destroy(s);
    list->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  cairo_surface_destroy(list->images[static_cast<size_t>(index)]);
  // Later images move down by one: after removing 1 of 4, the former 2 and 3 are found at 1 and 2.
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST handle) {
  Guard g(Mutex());
  ImageList* list = FindList(handle);
  return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
  Guard g(Mutex());
  ImageList* list = FindList(handle);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST handle, COLORREF color) {
  Guard g(Mutex());
  ImageList* list = FindList(handle);
  // An unknown handle gives the same answer as a list without a background.
  if (!list) return CLR_NONE;
  COLORREF old = list->background;
  list->background = color;
  return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST handle) {
  Guard g(Mutex());
  ImageList* list = FindList(handle);
  return list ? list->background : CLR_NONE;
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST handle, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                             COLORREF foreground, UINT style) {
  Guard g(Mutex());
  ImageList* list = FindList(handle);
  DcObject* d = FindDC(dc);
  if (!list || !d || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  cairo_surface_t* image = list->images[static_cast<size_t>(index)];
  // Sizes of 0 or less mean the full image and larger ones are cut to it, so nothing is scaled: dx
  // 8 on a 16 wide image shows its left 8 columns.
  int w = dx > 0 ? std::min(dx, list->cx) : list->cx, h = dy > 0 ? std::min(dy, list->cy) : list->cy;
  Canvas c(d);
  // Having nothing to draw on counts as success.
  if (c.Empty()) return TRUE;
  cairo_save(c.cr);
  // cairo_paint fills the whole clip, so without this the background would spill over the rest of
  // the DC. Both exits below restore the saved state.
  cairo_rectangle(c.cr, x, y, w, h);
  cairo_clip(c.cr);
  if (style & ILD_MASK) {
    // The mask: black where the image is, white where it is transparent.
    cairo_set_source_rgb(c.cr, 1, 1, 1);
    cairo_paint(c.cr);
    cairo_set_source_rgb(c.cr, 0, 0, 0);
    // The image's alpha serves as the stencil, so black lands only on its visible pixels.
    // Background and blend play no part in this mode.
    cairo_mask_surface(c.cr, image, x, y);
    cairo_restore(c.cr);
    return TRUE;
  }
  COLORREF back = background == CLR_DEFAULT ? list->background : background;
  // The background is filled only when ILD_TRANSPARENT is absent and a colour is left after
  // CLR_DEFAULT has been replaced by the list's own.
  if (!(style & ILD_TRANSPARENT) && back != CLR_NONE) {
    SetSourceColor(c.cr, Solid(back));
    cairo_paint(c.cr);
  }
  cairo_set_source_surface(c.cr, image, x, y);
  cairo_paint(c.cr);
  if (style & (ILD_BLEND25 | ILD_BLEND50)) {
    COLORREF blend = foreground == CLR_DEFAULT || foreground == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : Solid(foreground);
    // The colour over the image's own pixels, a quarter or half through.
    cairo_push_group(c.cr);
    // The group holds the blend colour cut to the image's shape, so transparent pixels get no
    // tint. A channel of 200 blended with 100 becomes 150 at a half and 175 at a quarter; the half
    // wins if both flags are set.
    SetSourceColor(c.cr, blend);
    cairo_mask_surface(c.cr, image, x, y);
    cairo_pattern_t* tint = cairo_pop_group(c.cr);
    cairo_set_source(c.cr, tint);
    cairo_paint_with_alpha(c.cr, (style & ILD_BLEND50) ? 0.5 : 0.25);
    // cairo_pop_group hands its pattern to the caller, who must release it.
    cairo_pattern_destroy(tint);
  }
  cairo_restore(c.cr);
  return TRUE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  // Zero sizes ask for the full image, and CLR_DEFAULT selects the list's background and the
  // highlight colour for blending.
  return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HIMAGELIST WINAPI ImageList_LoadImageW(HINSTANCE instance, LPCWSTR name, int cx, int grow, COLORREF mask, UINT type,
                                       UINT flags) {
  if (type != IMAGE_BITMAP) {
    SetLastError(ERROR_NOT_SUPPORTED);  // icon strips are not loaded by the stand-in
    return nullptr;
  }
  auto bitmap = static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, flags));
  if (!bitmap) return nullptr;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  HIMAGELIST list = nullptr;
  // `info` starts zeroed, so a failed query also ends here without a list, as does a strip
  // narrower than one image.
  if (cx > 0 && info.bmWidth >= cx) {
    // The bitmap's height becomes the image height: a strip 64 by 16 with cx 16 makes four 16 by
    // 16 images.
    list = ImageList_Create(cx, info.bmHeight, ILC_COLOR32 | (mask != CLR_NONE ? ILC_MASK : 0),
                            info.bmWidth / cx, grow);
    if (list && ImageList_AddMasked(list, bitmap, mask) < 0) {
      ImageList_Destroy(list);
      list = nullptr;
    }
  }
  // AddStrip copied the pixels, so the bitmap is no longer needed whether or not the list was
  // made.
  DeleteObject(bitmap);
  return list;
}

}  // extern "C"
