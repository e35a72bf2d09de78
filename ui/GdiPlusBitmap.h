// Images of the module's own resources as GDI+ bitmaps: the processing
// dialog's animation frames are PNG images of the custom type "PNG_DATA".
#pragma once

#include <win32/gdiplus.h>
#include <win32/windows.h>

// Owns one GDI+ bitmap, or none.
class CGdiPlusBitmap {
 public:
  CGdiPlusBitmap() = default;
  virtual ~CGdiPlusBitmap();
  CGdiPlusBitmap(const CGdiPlusBitmap&) = delete;
  CGdiPlusBitmap& operator=(const CGdiPlusBitmap&) = delete;

  Gdiplus::Bitmap* m_Bitmap = nullptr;
};

// The image of one "PNG_DATA" resource. The bitmap is decoded from a stream
// over a copy of the resource bytes, so the copy lives as long as the
// bitmap: the bitmap goes first, then the bytes.
class GResource : public CGdiPlusBitmap {
 public:
  // Loads the resource from the module's own instance; a failed load
  // leaves the object without a bitmap.
  explicit GResource(UINT id);
  ~GResource() override;

  // True when the bitmap was decoded.
  bool Load(UINT id, HMODULE instance);

  HGLOBAL m_Buffer = nullptr;

 private:
  void Release();
};
