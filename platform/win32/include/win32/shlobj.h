// The shell's drag-image service: its interfaces and class, declared so that
// drop sources and targets can ask for it. The stand-in registers no such
// class; CoCreateInstance of CLSID_DragDropHelper fails and drags go
// without images, unless a test turns the service on.
#pragma once

#include <win32/ole2.h>

#ifndef RC_INVOKED
typedef struct SHDRAGIMAGE {
  SIZE sizeDragImage;
  POINT ptOffset;
  HBITMAP hbmpDragImage;
  COLORREF crColorKey;
} SHDRAGIMAGE, *LPSHDRAGIMAGE;

struct IDropTargetHelper : public IUnknown {
  STDMETHOD(DragEnter)(HWND target, IDataObject* data, POINT* point, DWORD effect) PURE;
  STDMETHOD(DragLeave)() PURE;
  STDMETHOD(DragOver)(POINT* point, DWORD effect) PURE;
  STDMETHOD(Drop)(IDataObject* data, POINT* point, DWORD effect) PURE;
  STDMETHOD(Show)(BOOL show) PURE;
};

struct IDragSourceHelper : public IUnknown {
  STDMETHOD(InitializeFromBitmap)(LPSHDRAGIMAGE image, IDataObject* data) PURE;
  STDMETHOD(InitializeFromWindow)(HWND window, POINT* point, IDataObject* data) PURE;
};

extern "C" {
extern const CLSID CLSID_DragDropHelper;
extern const IID IID_IDropTargetHelper;
extern const IID IID_IDragSourceHelper;
}
#endif
