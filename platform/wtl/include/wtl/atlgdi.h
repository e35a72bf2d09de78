// WTL's GDI wrappers: device contexts (CDC, CDCHandle, CPaintDC, CClientDC,
// CWindowDC, CMemoryDC), pens, brushes, fonts, bitmaps and regions, and
// CDoubleBufferImpl, whose WM_PAINT and WM_PRINTCLIENT paint through a
// memory DC into the window with one copy.
#pragma once

#include <win32/windows.h>

#include <wtl/atlwin.h>

// --- GDI objects: managed (deleted with the wrapper) or handles ----------------------
template <class H, bool t_bManaged>
class CGdiObjectT {
 public:
  // The wrapped handle, or null. The managed form owns it and deletes it; the other form merely
  // carries it.
  H m_hObject = nullptr;
  // Accepts a bare handle implicitly. In the managed form this already takes ownership, so the
  // caller must not delete the handle too.
  CGdiObjectT(H handle = nullptr) : m_hObject(handle) {}
  ~CGdiObjectT() {
    if (t_bManaged && m_hObject) DeleteObject();
  }
  // Copying is ruled out because two managed wrappers would delete the same handle.
  CGdiObjectT(const CGdiObjectT&) = delete;
  CGdiObjectT& operator=(const CGdiObjectT&) = delete;
  CGdiObjectT& operator=(H handle) {
    Attach(handle);
    return *this;
  }
  // Releases the previous object first, unless it is the same handle again, which would otherwise
  // be deleted while still held. Attaching null just empties the wrapper.
  void Attach(H handle) {
    if (t_bManaged && m_hObject && m_hObject != handle) ::DeleteObject(m_hObject);
    m_hObject = handle;
  }
  // Gives up the handle without deleting it; ownership goes to the caller.
  H Detach() {
    H h = m_hObject;
    m_hObject = nullptr;
    return h;
  }
  // Lends the handle for a call. The wrapper keeps ownership, so the result must not outlive a
  // managed wrapper.
  operator H() const { return m_hObject; }
  bool IsNull() const { return m_hObject == nullptr; }
  BOOL DeleteObject() {
    BOOL ok = ::DeleteObject(m_hObject);
    // A failed deletion keeps the handle, for example while a pen is still selected into a DC, so
    // it can be tried again.
    if (ok) m_hObject = nullptr;
    return ok;
  }
};

// The constructors and the assignment from a handle are brought in by name, because constructors
// are not inherited by default and the class's own assignment operators would hide the base's.
template <bool t_bManaged>
class CPenT : public CGdiObjectT<HPEN, t_bManaged> {
 public:
  using CGdiObjectT<HPEN, t_bManaged>::CGdiObjectT;
  using CGdiObjectT<HPEN, t_bManaged>::operator=;
  // The new pen is made before the old one is released. If creation fails, the wrapper ends up
  // empty and null is returned; the other Create functions here behave the same way.
  HPEN CreatePen(int style, int width, COLORREF color) {
    this->Attach(::CreatePen(style, width, color));
    return this->m_hObject;
  }
  int GetLogPen(LOGPEN* pen) const { return ::GetObjectW(this->m_hObject, sizeof(LOGPEN), pen); }
};
typedef CPenT<false> CPenHandle;
typedef CPenT<true> CPen;

template <bool t_bManaged>
class CBrushT : public CGdiObjectT<HBRUSH, t_bManaged> {
 public:
  using CGdiObjectT<HBRUSH, t_bManaged>::CGdiObjectT;
  using CGdiObjectT<HBRUSH, t_bManaged>::operator=;
  HBRUSH CreateSolidBrush(COLORREF color) {
    this->Attach(::CreateSolidBrush(color));
    return this->m_hObject;
  }
  // The bitmap remains the caller's and is not tied to this wrapper's lifetime.
  HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    this->Attach(::CreatePatternBrush(bitmap));
    return this->m_hObject;
  }
  // The system owns this brush. A managed wrapper will still call DeleteObject on it, which does
  // no harm to system colour brushes.
  HBRUSH CreateSysColorBrush(int index) {
    this->Attach(::GetSysColorBrush(index));
    return this->m_hObject;
  }
  int GetLogBrush(LOGBRUSH* brush) const { return ::GetObjectW(this->m_hObject, sizeof(LOGBRUSH), brush); }
};
typedef CBrushT<false> CBrushHandle;
typedef CBrushT<true> CBrush;

template <bool t_bManaged>
class CFontT : public CGdiObjectT<HFONT, t_bManaged> {
 public:
  using CGdiObjectT<HFONT, t_bManaged>::CGdiObjectT;
  using CGdiObjectT<HFONT, t_bManaged>::operator=;
  HFONT CreateFontIndirect(const LOGFONTW* font) {
    this->Attach(::CreateFontIndirectW(font));
    return this->m_hObject;
  }
  // Succeeds only if the full structure was written, so an empty wrapper gives FALSE.
  BOOL GetLogFont(LOGFONTW* font) const {
    return ::GetObjectW(this->m_hObject, sizeof(LOGFONTW), font) == static_cast<int>(sizeof(LOGFONTW));
  }
  BOOL GetLogFont(LOGFONTW& font) const { return GetLogFont(&font); }
};
typedef CFontT<false> CFontHandle;
typedef CFontT<true> CFont;

template <bool t_bManaged>
class CBitmapT : public CGdiObjectT<HBITMAP, t_bManaged> {
 public:
  using CGdiObjectT<HBITMAP, t_bManaged>::CGdiObjectT;
  using CGdiObjectT<HBITMAP, t_bManaged>::operator=;
  // Pass the DC that is the final target. A fresh memory DC holds a monochrome bitmap, and a
  // bitmap made compatible with it would be monochrome as well.
  HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    this->Attach(::CreateCompatibleBitmap(dc, width, height));
    return this->m_hObject;
  }
  HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR name) {
    this->Attach(::LoadBitmapW(instance, name));
    return this->m_hObject;
  }
  int GetBitmap(BITMAP* info) const { return ::GetObjectW(this->m_hObject, sizeof(BITMAP), info); }
  // On failure size is left unchanged.
  BOOL GetSize(SIZE& size) const {
    BITMAP bm{};
    if (!GetBitmap(&bm)) return FALSE;
    size.cx = bm.bmWidth;
    size.cy = bm.bmHeight;
    return TRUE;
  }
};
typedef CBitmapT<false> CBitmapHandle;
typedef CBitmapT<true> CBitmap;

template <bool t_bManaged>
class CRgnT : public CGdiObjectT<HRGN, t_bManaged> {
 public:
  using CGdiObjectT<HRGN, t_bManaged>::CGdiObjectT;
  using CGdiObjectT<HRGN, t_bManaged>::operator=;
  HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    this->Attach(::CreateRectRgn(left, top, right, bottom));
    return this->m_hObject;
  }
  HRGN CreateRectRgnIndirect(LPCRECT rect) { return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom); }
  HRGN CreatePolygonRgn(const POINT* points, int count, int mode) {
    this->Attach(::CreatePolygonRgn(points, count, mode));
    return this->m_hObject;
  }
  // The result replaces this wrapper's region, which must already exist; CombineRgn does not
  // create one.
  int CombineRgn(HRGN a, HRGN b, int mode) { return ::CombineRgn(this->m_hObject, a, b, mode); }
  // This region is both source and target, which CombineRgn allows, so the other region is merged
  // in place.
  int CombineRgn(HRGN other, int mode) { return ::CombineRgn(this->m_hObject, this->m_hObject, other, mode); }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(this->m_hObject, x, y); }
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
};
typedef CRgnT<false> CRgnHandle;
typedef CRgnT<true> CRgn;

// --- Device contexts ----------------------------------------------------------------------
template <bool t_bManaged>
class CDCT {
 public:
  // The managed form frees this with DeleteDC, which fits memory DCs. DCs borrowed from a window
  // need another release call, and the classes below make it in their destructors.
  HDC m_hDC = nullptr;
  CDCT(HDC dc = nullptr) : m_hDC(dc) {}
  ~CDCT() {
    if (t_bManaged && m_hDC) ::DeleteDC(Detach());
  }
  // A handle is passed around by value (DoPaint takes one); a managed DC has
  // one owner.
  CDCT(const CDCT& other) : m_hDC(other.m_hDC) { static_assert(!t_bManaged, "a managed DC is not copied"); }
  CDCT& operator=(const CDCT& other) {
    // The assertion sits in the body, so it fires only when a managed DC is really assigned and
    // not when the class is merely used.
    static_assert(!t_bManaged, "a managed DC is not copied");
    m_hDC = other.m_hDC;
    return *this;
  }
  CDCT& operator=(HDC dc) {
    Attach(dc);
    return *this;
  }
  void Attach(HDC dc) {
    // Assigning the handle already held must not delete it.
    if (t_bManaged && m_hDC && m_hDC != dc) ::DeleteDC(m_hDC);
    m_hDC = dc;
  }
  HDC Detach() {
    HDC dc = m_hDC;
    m_hDC = nullptr;
    return dc;
  }
  operator HDC() const { return m_hDC; }
  bool IsNull() const { return m_hDC == nullptr; }

  // A null dc gives a memory DC compatible with the screen. The previous DC of a managed wrapper
  // is deleted.
  HDC CreateCompatibleDC(HDC dc = nullptr) {
    Attach(::CreateCompatibleDC(dc));
    return m_hDC;
  }
  BOOL DeleteDC() {
    if (!m_hDC) return FALSE;
    // Detach empties the member before the deletion, so the destructor cannot delete the DC a
    // second time. An unmanaged wrapper deletes its DC here as well.
    return ::DeleteDC(Detach());
  }
  // Keep the returned number for RestoreDC, which undoes the selections, colours and clipping
  // changed since then.
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  // Returns the pen that was selected before. Select it back before deleting your own pen, since
  // an object still in use by a DC cannot be deleted; the same goes for the other Select
  // functions.
  HPEN SelectPen(HPEN pen) { return static_cast<HPEN>(::SelectObject(m_hDC, pen)); }
  HBRUSH SelectBrush(HBRUSH brush) { return static_cast<HBRUSH>(::SelectObject(m_hDC, brush)); }
  HFONT SelectFont(HFONT font) { return static_cast<HFONT>(::SelectObject(m_hDC, font)); }
  HBITMAP SelectBitmap(HBITMAP bitmap) { return static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap)); }
  // Stock objects belong to the system and need no deletion.
  HPEN SelectStockPen(int pen) { return SelectPen(static_cast<HPEN>(::GetStockObject(pen))); }
  HBRUSH SelectStockBrush(int brush) { return SelectBrush(static_cast<HBRUSH>(::GetStockObject(brush))); }
  HFONT SelectStockFont(int font) { return SelectFont(static_cast<HFONT>(::GetStockObject(font))); }
  HPALETTE SelectPalette(HPALETTE palette, BOOL forceBackground) {
    return ::SelectPalette(m_hDC, palette, forceBackground);
  }
  UINT RealizePalette() { return ::RealizePalette(m_hDC); }

  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }

  BOOL SetViewportOrg(int x, int y, LPPOINT old = nullptr) { return ::SetViewportOrgEx(m_hDC, x, y, old); }
  BOOL SetViewportOrg(POINT p, LPPOINT old = nullptr) { return SetViewportOrg(p.x, p.y, old); }
  BOOL GetViewportOrg(LPPOINT p) const { return ::GetViewportOrgEx(m_hDC, p); }

  int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
  // The DC uses a copy of the region, so the caller still owns the original. Null removes the
  // clipping.
  int SelectClipRgn(HRGN region) { return ::SelectClipRgn(m_hDC, region); }
  // The clip area can shrink here but not grow; save the DC first if the old one is needed again.
  int IntersectClipRect(int left, int top, int right, int bottom) {
    return ::IntersectClipRect(m_hDC, left, top, right, bottom);
  }
  int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }

  BOOL MoveTo(int x, int y, LPPOINT old = nullptr) { return ::MoveToEx(m_hDC, x, y, old); }
  BOOL MoveTo(POINT p, LPPOINT old = nullptr) { return MoveTo(p.x, p.y, old); }
  // Draws up to the end point but not the point itself, which becomes the new current position.
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
  BOOL RoundRect(LPCRECT r, POINT corner) { return RoundRect(r->left, r->top, r->right, r->bottom, corner.x, corner.y); }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

  BOOL FillRect(LPCRECT rect, HBRUSH brush) { return ::FillRect(m_hDC, rect, brush); }
  BOOL FillRect(LPCRECT rect, int colorIndex) {
    // A system colour can stand in for a brush handle if passed as its index plus one:
    // COLOR_WINDOW, 5, becomes 6. The added one keeps index 0 apart from a null brush.
    return ::FillRect(m_hDC, rect, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(colorIndex + 1)));
  }
  BOOL FrameRect(LPCRECT rect, HBRUSH brush) { return ::FrameRect(m_hDC, rect, brush); }
  // Drawn by inverting pixels, so a second call with the same rectangle removes it.
  BOOL DrawFocusRect(LPCRECT rect) { return ::DrawFocusRect(m_hDC, rect); }
  BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
  BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, rect, type, state); }
  // A rectangle in a colour, through the background colour and an opaque
  // ExtTextOut, the DC's background colour kept.
  void FillSolidRect(LPCRECT rect, COLORREF color) {
    // With no characters to draw, the opaque option just fills the rectangle, and no brush has to
    // be made and deleted.
    COLORREF old = ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
  }
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    // Turns a size into edges. A negative cx or cy reaches back from the point, as Draw3dRect uses
    // it.
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
  }
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    // The top and left lines stop one pixel short, leaving the shared corners to the bottom right
    // colour. For 0, 0, 10, 5 the top covers x 0 to 8 and the left y 0 to 3.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    // The width of -1 names the column just inside the right edge: for x 0 and cx 10 the edges are
    // 10 and 9, so column 9 is filled. The bottom line does the same with its height.
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
  }
  void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
  }

  int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format) { return ::DrawTextW(m_hDC, text, count, rect, format); }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT count = static_cast<UINT>(-1),
                  LPINT dx = nullptr) {
    // The default count means that the text is terminated and is measured here. A null text counts
    // as 0, which suits calls that just fill the rectangle.
    if (count == static_cast<UINT>(-1)) count = text ? static_cast<UINT>(::lstrlenW(text)) : 0;
    return ::ExtTextOutW(m_hDC, x, y, options, rect, text, count, dx);
  }
  BOOL GetTextExtent(LPCWSTR text, int count, LPSIZE size) const {
    // A negative count stands for terminated text, because GetTextExtentPoint32W needs the real
    // length.
    if (count < 0) count = ::lstrlenW(text);
    return ::GetTextExtentPoint32W(m_hDC, text, count, size);
  }
  BOOL GetTextMetrics(LPTEXTMETRICW metrics) const { return ::GetTextMetricsW(m_hDC, metrics); }

  BOOL BitBlt(int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, width, height, source, sx, sy, rop);
  }
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }
  BOOL AlphaBlend(int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, BLENDFUNCTION bf) {
    return ::AlphaBlend(m_hDC, x, y, width, height, source, sx, sy, sw, sh, bf);
  }
  BOOL GradientFill(PTRIVERTEX vertices, DWORD count, void* mesh, DWORD meshCount, DWORD mode) {
    return ::GradientFill(m_hDC, vertices, count, mesh, meshCount, mode);
  }
  BOOL DrawIconEx(int x, int y, HICON icon, int cx, int cy, UINT step = 0, HBRUSH flicker = nullptr,
                  UINT flags = DI_NORMAL) {
    return ::DrawIconEx(m_hDC, x, y, icon, cx, cy, step, flicker, flags);
  }
};
// CDCHandle carries a DC owned elsewhere and may be copied; CDC owns its DC and deletes it.
typedef CDCT<false> CDCHandle;
typedef CDCT<true> CDC;

// For use while handling WM_PAINT: construction begins the paint and marks the area as valid,
// destruction ends it. m_ps.rcPaint tells which part needs drawing.
class CPaintDC : public CDC {
 public:
  HWND m_hWnd;
  PAINTSTRUCT m_ps{};
  explicit CPaintDC(HWND window) : m_hWnd(window) { m_hDC = ::BeginPaint(window, &m_ps); }
  ~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has already released the DC, so it is taken out before the base destructor could
    // call DeleteDC on it.
    Detach();
  }
};

class CClientDC : public CDC {
 public:
  HWND m_hWnd;
  explicit CClientDC(HWND window) : m_hWnd(window) { m_hDC = ::GetDC(window); }
  // Detach hands the DC to ReleaseDC and empties the member in one step, so the base destructor
  // finds nothing to delete.
  ~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }
};

// Like CClientDC, but the DC covers the whole window with its frame and caption, and the origin is
// the window's corner.
class CWindowDC : public CDC {
 public:
  HWND m_hWnd;
  explicit CWindowDC(HWND window) : m_hWnd(window) { m_hDC = ::GetWindowDC(window); }
  ~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
};

// A memory DC for a rectangle of another DC: a compatible bitmap of its size
// and a viewport origin that keeps the other DC's coordinates; the
// destructor copies the rectangle back.
class CMemoryDC : public CDC {
 public:
  // Borrowed, not owned. It must stay valid until this object is destroyed, since the copy back
  // happens then.
  HDC m_hDCOriginal;
  RECT m_rcPaint;
  // Destroyed after the destructor's body has run but before the base deletes the DC, which is why
  // the body must deselect it.
  CBitmap m_bmp;
  HBITMAP m_hBmpOld = nullptr;

  CMemoryDC(HDC dc, const RECT& paint) : m_hDCOriginal(dc), m_rcPaint(paint) {
    CreateCompatibleDC(m_hDCOriginal);
    // Made compatible with the original DC and not with the new memory DC, whose initial bitmap is
    // monochrome.
    m_bmp.CreateCompatibleBitmap(m_hDCOriginal, m_rcPaint.right - m_rcPaint.left, m_rcPaint.bottom - m_rcPaint.top);
    m_hBmpOld = SelectBitmap(m_bmp);
    // For a paint rectangle from 50, 20 to 150, 80 the bitmap is 100 by 60, and the origin of -50,
    // -20 puts the drawing at 50, 20 onto pixel 0, 0. Drawing code needs no change of coordinates.
    SetViewportOrg(-m_rcPaint.left, -m_rcPaint.top);
  }
  // Source and target use the same coordinates, because the viewport origin shifts the reads from
  // the bitmap too.
  ~CMemoryDC() {
    ::BitBlt(m_hDCOriginal, m_rcPaint.left, m_rcPaint.top, m_rcPaint.right - m_rcPaint.left,
             m_rcPaint.bottom - m_rcPaint.top, m_hDC, m_rcPaint.left, m_rcPaint.top, SRCCOPY);
    // Puts the first bitmap back, since m_bmp could not be deleted while selected.
    SelectBitmap(m_hBmpOld);
  }
};

// Double-buffered painting for a window class T with DoPaint(CDCHandle):
// WM_ERASEBKGND is answered 1; WM_PAINT and WM_PRINTCLIENT paint into a
// memory DC over the whole client area (a DC in wParam) or the paint
// rectangle (BeginPaint), which is then copied into the window.
template <class T>
class CDoubleBufferImpl {
 public:
  // Draws nothing by itself; T declares its own DoPaint, which OnPaint reaches through pT. It has
  // to cover the whole rectangle, background included, because the erase message paints nothing
  // and the new bitmap holds no defined contents.
  void DoPaint(CDCHandle) {}

  BEGIN_MSG_MAP(CDoubleBufferImpl)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
  END_MSG_MAP()

  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

  LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&) {
    T* pT = static_cast<T*>(this);
    // A DC in wParam, as WM_PRINTCLIENT sends, is the caller's. It is drawn to without BeginPaint
    // and is not released here.
    if (wParam) {
      RECT rect;
      ::GetClientRect(pT->m_hWnd, &rect);
      CMemoryDC dcMem(reinterpret_cast<HDC>(wParam), rect);
      pT->DoPaint(dcMem.m_hDC);
    } else {
      // The order of these two matters: dcMem is destroyed first and copies its picture into dc
      // before dc's destructor calls EndPaint.
      CPaintDC dc(pT->m_hWnd);
      CMemoryDC dcMem(dc.m_hDC, dc.m_ps.rcPaint);
      pT->DoPaint(dcMem.m_hDC);
    }
    return 0;
  }
};
