// The list control's side of OLE drag and drop, used to move columns by
// dragging their header items:
//
// - CDataObjectT: the data of a header drag, rendered when a target asks for
//   it: the source list's window handle in 4 bytes of the list's private
//   clipboard format ("HEADERCLIPBOARDFORMAT"), stored as 32 bits.
// - CDropTargetT: takes a drag of that format only from its own list (any
//   program can offer a registered format), shows the drop arrows while the
//   cursor is over a boundary where the column would move, and moves the
//   column on the drop.
// - CDragDrop: the holder each list owns: the drop source, the data object
//   and the drop target with one reference each, and the window they serve.
//
// TList is the list (CListImpl<T>); these read its drag state directly.
#pragma once

#include <win32/shlobj.h>

#include <cstring>

#include "ui/listctrl/OleDragDrop.h"

// The window handle a header drag carries; FALSE for a medium that is not a
// block of at least 4 bytes.
inline BOOL ReadHeaderData(const STGMEDIUM& medium, HWND* source) {
  if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal || ::GlobalSize(medium.hGlobal) < sizeof(ULONG)) return FALSE;
  const void* data = ::GlobalLock(medium.hGlobal);
  if (!data) return FALSE;
  ULONG value = 0;
  std::memcpy(&value, data, sizeof value);
  ::GlobalUnlock(medium.hGlobal);
  *source = static_cast<HWND>(ULongToHandle(value));
  return TRUE;
}

template <class TList>
class CDataObjectT : public CDataObject {
 public:
  explicit CDataObjectT(TList* list) : m_List(list) {}
  // The list's window is going: nothing more is rendered for it.
  void Detach() { m_List = nullptr; }

  BOOL OnRenderData(const FORMATETC& format, STGMEDIUM* medium, BOOL released) override {
    (void)released;
    if (!m_List || !medium || format.cfFormat != m_List->m_HeaderClipboardFormat) return FALSE;
    return RenderHeaderData(medium);
  }

  // A movable block of 4 bytes holding the list's window handle.
  BOOL RenderHeaderData(STGMEDIUM* medium) {
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(ULONG));
    if (!block) return FALSE;
    void* data = ::GlobalLock(block);
    if (!data) {
      ::GlobalFree(block);
      return FALSE;
    }
    ULONG value = HandleToULong(m_List->m_hWnd);
    std::memcpy(data, &value, sizeof value);
    ::GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return TRUE;
  }

 private:
  TList* m_List;
};

template <class TList>
class CDropTargetT : public CDropTarget {
 public:
  explicit CDropTargetT(TList* list) : CDropTarget(list->m_hWnd), m_List(list) {}
  void Detach() { m_List = nullptr; }

  DWORD OnDragEnter(const FORMATETC& format, const STGMEDIUM& medium, DWORD, POINT point) override {
    return IsHeaderFormat(format) ? CanDropColumn(medium, point) : DROPEFFECT_NONE;
  }
  DWORD OnDragOver(const FORMATETC& format, const STGMEDIUM& medium, DWORD, POINT point) override {
    return IsHeaderFormat(format) ? CanDropColumn(medium, point) : DROPEFFECT_NONE;
  }
  // The data is checked again: it was fetched anew for the drop.
  BOOL OnDrop(const FORMATETC& format, const STGMEDIUM& medium, DWORD, POINT) override {
    return IsHeaderFormat(format) && IsOwnHeaderData(medium) && DropColumn();
  }

  // MOVE when the drag is this list's own and the point is over a boundary
  // where the column would move (the arrows then show there).
  DWORD CanDropColumn(const STGMEDIUM& medium, POINT point) {
    if (!IsOwnHeaderData(medium)) return DROPEFFECT_NONE;
    return m_List->ShowDropArrows(point) ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
  }

  // Moves the dragged column d before the drop position p: after it leaves
  // the array the positions right of it are one less, so it goes to p - 1
  // when p > d, else to p. FALSE, and nothing moved, without a move to make.
  BOOL DropColumn() {
    if (!m_List) return FALSE;
    auto& columns = m_List->m_Columns;
    int count = static_cast<int>(columns.size());
    int dragged = m_List->m_DragColumn, position = m_List->m_DropPosition;
    m_List->m_DropPosition = -1;
    if (dragged < 0 || dragged >= count || position < 0 || position > count || position == dragged ||
        position == dragged + 1)
      return FALSE;
    auto column = columns[static_cast<size_t>(dragged)];
    columns.erase(columns.begin() + dragged);
    int insert = position > dragged ? position - 1 : position;
    columns.insert(columns.begin() + insert, column);
    m_List->Invalidate();
    return TRUE;
  }

 private:
  BOOL IsHeaderFormat(const FORMATETC& format) const {
    return m_List && format.cfFormat == m_List->m_HeaderClipboardFormat;
  }
  BOOL IsOwnHeaderData(const STGMEDIUM& medium) const {
    HWND source = nullptr;
    return m_List && ReadHeaderData(medium, &source) && source == m_List->m_hWnd;
  }

  TList* m_List;
};

template <class TList>
class CDragDrop {
 public:
  CDragDrop() = default;
  CDragDrop(const CDragDrop&) = delete;
  CDragDrop& operator=(const CDragDrop&) = delete;
  virtual ~CDragDrop() {
    Revoke();
    ReleaseSourceAndData();
  }

  // Registers the list's window as a drop target and makes the drop source
  // and the data object. FALSE, with nothing made, when the registration
  // fails: the list then has no header drag.
  BOOL Register(TList* list) {
    Revoke();
    ReleaseSourceAndData();
    auto* target = new CDropTargetT<TList>(list);
    if (FAILED(::RegisterDragDrop(list->m_hWnd, target))) {
      target->Detach();
      target->Release();
      return FALSE;
    }
    m_Window = list->m_hWnd;
    m_DropTarget = target;
    m_DropSource = new CDropSource();
    m_DataObject = new CDataObjectT<TList>(list);
    return TRUE;
  }

  // An entry of `format` with no data in it, rendered when it is asked for.
  BOOL AddDataFormat(CLIPFORMAT format) {
    if (!m_DataObject) return FALSE;
    FORMATETC entry = StandardFormat(format);
    STGMEDIUM empty{};
    empty.tymed = TYMED_NULL;
    return m_DataObject->SetData(&entry, &empty, TRUE) == S_OK;
  }

  // Runs a drag of the data object, only a move allowed, until it is
  // dropped or cancelled; gives the effect the drop had. With `image` the
  // shell's drag-image service gets the picture; when it takes the bitmap
  // image->hbmpDragImage is cleared, as the caller no longer owns it.
  DWORD DoDragDrop(SHDRAGIMAGE* image) {
    if (!m_DataObject || !m_DropSource) return DROPEFFECT_NONE;
    IDragSourceHelper* helper = nullptr;
    if (image && image->hbmpDragImage &&
        SUCCEEDED(::CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDragSourceHelper,
                                     reinterpret_cast<void**>(&helper)))) {
      if (SUCCEEDED(helper->InitializeFromBitmap(image, m_DataObject))) image->hbmpDragImage = nullptr;
    }
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = ::DoDragDrop(m_DataObject, m_DropSource, DROPEFFECT_MOVE, &effect);
    if (helper) helper->Release();
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
  }

  // The list's window is going: its registration ends and the target lets
  // go of the list (OLE may hold the target a while longer).
  void Revoke() {
    if (m_DropTarget) {
      ::RevokeDragDrop(m_Window);
      m_DropTarget->Detach();
      m_DropTarget->Release();
      m_DropTarget = nullptr;
    }
    if (m_DataObject) m_DataObject->Detach();
    m_Window = nullptr;
  }

  CDropSource* m_DropSource = nullptr;
  CDataObjectT<TList>* m_DataObject = nullptr;
  CDropTargetT<TList>* m_DropTarget = nullptr;
  HWND m_Window = nullptr;

 private:
  void ReleaseSourceAndData() {
    if (m_DropSource) m_DropSource->Release();
    if (m_DataObject) m_DataObject->Release();
    m_DropSource = nullptr;
    m_DataObject = nullptr;
  }
};
