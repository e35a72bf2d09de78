// GDI+: start-up and shut-down, colours, rectangles, solid brushes,
// bitmaps (made blank, or decoded from a stream of PNG or BMP data with
// their alpha), and graphics that fill and draw images into bitmaps or DCs.
#pragma once

#include <win32/base.h>
#include <win32/ole2.h>
#include <win32/wingdi.h>


namespace Gdiplus {

// Success is zero, so a status used directly as a condition is true on failure.
enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
};

typedef void(WINAPI* DebugEventProc)(int level, char* message);
typedef Status(WINAPI* NotificationHookProc)(ULONG_PTR* token);
typedef void(WINAPI* NotificationUnhookProc)(ULONG_PTR token);

// The default arguments make a plainly declared input complete: version 1, no debug callback and
// nothing suppressed.
struct GdiplusStartupInput {
  UINT32 GdiplusVersion;
  DebugEventProc DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;

  GdiplusStartupInput(DebugEventProc debugCallback = nullptr, BOOL suppressBackgroundThread = FALSE,
                      BOOL suppressExternalCodecs = FALSE)
      : GdiplusVersion(1),
        DebugEventCallback(debugCallback),
        SuppressBackgroundThread(suppressBackgroundThread),
        SuppressExternalCodecs(suppressExternalCodecs) {}
};

struct GdiplusStartupOutput {
  NotificationHookProc NotificationHook;
  NotificationUnhookProc NotificationUnhook;
};

// Starts GDI+ for the caller and hands back the token that shuts it down.
// Refused with Win32Error when called from a module's DllMain: on the real
// platform that call can deadlock under the loader lock.
Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                             GdiplusStartupOutput* output);
// GDI+ expects its objects to be gone before shut-down, so an image or graphics on the stack needs
// a scope that ends earlier.
void WINAPI GdiplusShutdown(ULONG_PTR token);

typedef float REAL;
typedef DWORD ARGB;
typedef INT PixelFormat;

#define PixelFormatIndexed 0x00010000
#define PixelFormatGDI 0x00020000
#define PixelFormatAlpha 0x00040000
#define PixelFormatPAlpha 0x00080000
#define PixelFormatCanonical 0x00200000
// The low byte is the format's own number, the next byte the bits per pixel, and the flags lie
// above: 8, 24 << 8 and the GDI flag make 0x21808. Shifting right by 8 and masking with 0xFF gives
// the depth back.
#define PixelFormat24bppRGB (8 | (24 << 8) | PixelFormatGDI)
// Takes 32 bits per pixel like the ARGB formats, but without the alpha flag.
#define PixelFormat32bppRGB (9 | (32 << 8) | PixelFormatGDI)
#define PixelFormat32bppARGB (10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical)
// Colours here are already multiplied by alpha: white at alpha 0x80 is 0x80808080, where the plain
// ARGB format holds 0x80FFFFFF.
#define PixelFormat32bppPARGB (11 | (32 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatGDI)

enum InterpolationMode {
  InterpolationModeInvalid = -1,
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7
};

// Holds 0xAARRGGBB. A COLORREF has red in its lowest byte and no alpha, so the two are converted
// and not copied.
class Color {
 public:
  enum { AlphaShift = 24, RedShift = 16, GreenShift = 8, BlueShift = 0 };
  // The underlying type is given because 0xFFFFFFFF does not fit a signed int. Transparent is
  // white with zero alpha, so its colour shows if the alpha is ignored.
  enum : ARGB { Black = 0xFF000000, White = 0xFFFFFFFF, Transparent = 0x00FFFFFF };
  // Opaque black, not transparent.
  Color() : Argb(0xFF000000) {}
  Color(BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(255, r, g, b)) {}
  // Alpha comes first: Color(128, 255, 0, 0) is half-transparent red, 0x80FF0000.
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(a, r, g, b)) {}
  // Converts implicitly from any DWORD. A COLORREF would compile here too, but with red and blue
  // swapped and alpha zero; use SetFromCOLORREF for it.
  Color(ARGB argb) : Argb(argb) {}
  BYTE GetAlpha() const { return static_cast<BYTE>(Argb >> AlphaShift); }
  BYTE GetA() const { return GetAlpha(); }
  // The cast to BYTE drops the channels above: 0x80FF4020 shifted by 16 is 0x80FF, and 0xFF
  // remains.
  BYTE GetRed() const { return static_cast<BYTE>(Argb >> RedShift); }
  BYTE GetR() const { return GetRed(); }
  BYTE GetGreen() const { return static_cast<BYTE>(Argb >> GreenShift); }
  BYTE GetG() const { return GetGreen(); }
  BYTE GetBlue() const { return static_cast<BYTE>(Argb >> BlueShift); }
  BYTE GetB() const { return GetBlue(); }
  ARGB GetValue() const { return Argb; }
  void SetValue(ARGB argb) { Argb = argb; }
  // The result is opaque, as a COLORREF carries no alpha: 0x000000FF, which is red, becomes
  // 0xFFFF0000.
  void SetFromCOLORREF(COLORREF rgb) { Argb = MakeARGB(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }
  // Alpha is lost, so a colour taken through COLORREF and back ends up opaque.
  COLORREF ToCOLORREF() const { return RGB(GetRed(), GetGreen(), GetBlue()); }
  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    // Each byte is widened to ARGB before the shift; otherwise it would be promoted to a signed
    // int, and an alpha of 128 or more would reach the sign bit.
    return (static_cast<ARGB>(a) << AlphaShift) | (static_cast<ARGB>(r) << RedShift) |
           (static_cast<ARGB>(g) << GreenShift) | (static_cast<ARGB>(b) << BlueShift);
  }

 protected:
  ARGB Argb;
};

// Kept as a corner and a size, not as two corners: X 10 and Width 30 put the right edge at 40.
class RectF {
 public:
  RectF() : X(0), Y(0), Width(0), Height(0) {}
  RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
  REAL GetLeft() const { return X; }
  REAL GetTop() const { return Y; }
  REAL GetRight() const { return X + Width; }
  REAL GetBottom() const { return Y + Height; }
  REAL X, Y, Width, Height;
};

class Rect {
 public:
  Rect() : X(0), Y(0), Width(0), Height(0) {}
  Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
  INT X, Y, Width, Height;
};

class GdiplusBase {};

class Brush : public GdiplusBase {
 public:
  virtual ~Brush() {}
  // Reading the status also resets it to Ok, so a second call no longer reports the failure; keep
  // the result if it is needed twice. The field is mutable so that this works on a const brush.
  Status GetLastStatus() const {
    Status s = m_status;
    m_status = Ok;
    return s;
  }

 protected:
  Brush() = default;
  mutable Status m_status = Ok;
};

class SolidBrush : public Brush {
 public:
  SolidBrush(const Color& color);
  Status GetColor(Color* color) const;
  Status SetColor(const Color& color);

 private:
  Color m_color;
};

// The stand-in's pixels of an image.
struct ImagePixels;

class Image : public GdiplusBase {
 public:
  virtual ~Image();
  // A copy would share the raw pixel and stream pointers of the original.
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  UINT GetWidth();
  UINT GetHeight();
  PixelFormat GetPixelFormat();
  Status GetLastStatus() const {
    Status s = m_status;
    m_status = Ok;
    return s;
  }
  static Image* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
  // Lends out the image's own pointer, which starts as null.
  ImagePixels* Pixels() const { return m_pixels; }

 protected:
  Image() = default;
  // Decodes what the stream holds from its position on, and keeps a
  // reference to the stream for the image's life, as GDI+ does.
  void Load(IStream* stream);
  ImagePixels* m_pixels = nullptr;
  IStream* m_stream = nullptr;
  PixelFormat m_format = PixelFormat32bppARGB;
  mutable Status m_status = Ok;
};

class Bitmap : public Image {
 public:
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
  static Bitmap* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
  // A GDI bitmap of the image over the background colour.
  Status GetHBITMAP(const Color& background, HBITMAP* bitmap);
  Status GetPixel(INT x, INT y, Color* color);
  Status SetPixel(INT x, INT y, const Color& color);
};

class Graphics : public GdiplusBase {
 public:
  Graphics(HDC dc);
  Graphics(Image* image);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;
  // The object comes from new, so the caller has to delete it; the same goes for FromImage.
  static Graphics* FromHDC(HDC dc) { return new Graphics(dc); }
  static Graphics* FromImage(Image* image) { return new Graphics(image); }
  Status FillRectangle(const Brush* brush, const RectF& rect);
  // Pass four values of one type: a call that mixes int and float arguments is ambiguous between
  // this overload and the INT one. DrawImage has the same pair.
  Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
  Status FillRectangle(const Brush* brush, const Rect& rect);
  Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
  Status DrawImage(Image* image, const RectF& rect);
  Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
  Status DrawImage(Image* image, const Rect& rect);
  Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
  Status DrawImage(Image* image, INT x, INT y);
  Status Clear(const Color& color);
  Status SetInterpolationMode(InterpolationMode mode);
  Status GetLastStatus() const {
    Status s = m_status;
    m_status = Ok;
    return s;
  }

 private:
  // Both targets start as null, and there is one constructor for each kind.
  HDC m_dc = nullptr;
  Image* m_image = nullptr;
  InterpolationMode m_interpolation = InterpolationModeBilinear;
  Status m_state = Ok;  // what the construction left: a failed one fails every call
  // GetLastStatus clears this one but leaves m_state alone, so reading the status does not revive
  // a graphics whose construction failed.
  mutable Status m_status = Ok;
};

}  // namespace Gdiplus
