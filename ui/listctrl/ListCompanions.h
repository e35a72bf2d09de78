// The list control's companions for the header drag: the OLE drag-and-drop
// holder, the drop-position arrows and the title tip of clipped cells.
//
// The control already calls them where it needs them (it creates and
// destroys them with its settings, hides them on the mouse's way, starts a
// column drag and asks for a title tip on hover). Their windows and the OLE
// objects are not made yet: no drop target is registered, so a column drag
// ends as soon as it starts, and a title tip is never shown.
#pragma once

#include <win32/ole2.h>
#include <win32/windows.h>

#include <string>

// The picture a column drag carries under the cursor.
struct ListDragImage {
  HBITMAP m_Bitmap = nullptr;  // owned by the caller
  SIZE m_Size{};
  POINT m_Hotspot{};           // the cursor within the picture
  COLORREF m_Transparent = 0;
};

template <class TOwner>
class CDragDrop {
 public:
  CDragDrop() = default;
  CDragDrop(const CDragDrop&) = delete;
  CDragDrop& operator=(const CDragDrop&) = delete;
  virtual ~CDragDrop() {
    if (m_DropSource) m_DropSource->Release();
    if (m_DataObject) m_DataObject->Release();
  }

  // Registers `window` as a drop target with a drop source and a data object
  // for the header format. FALSE: the list has no header drag.
  BOOL Register(HWND window, CLIPFORMAT headerFormat) {
    (void)window;
    (void)headerFormat;
    return FALSE;
  }
  // Forgets the drop target and revokes the window's registration.
  void Revoke() {
    if (m_Window && m_DropTarget) RevokeDragDrop(m_Window);
    m_DropTarget = nullptr;
    m_Window = nullptr;
  }
  // Runs a drag of the header data until it is dropped or cancelled.
  DWORD DoDragDrop(const ListDragImage& image) {
    (void)image;
    return DROPEFFECT_NONE;
  }

  IDropSource* m_DropSource = nullptr;
  IDataObject* m_DataObject = nullptr;
  IDropTarget* m_DropTarget = nullptr;
  HWND m_Window = nullptr;
};

// The marker of the drop position over the header.
class CDropArrows {
 public:
  BOOL Create(HWND owner, int headerHeight) {
    (void)owner;
    (void)headerHeight;
    return TRUE;
  }
  void Destroy() { m_hWnd = nullptr; }
  void Hide() {}
  BOOL IsWindow() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }

  HWND m_hWnd = nullptr;
};

// The popup with the whole text of a clipped cell.
class CTitleTip {
 public:
  BOOL Create(HWND owner, BOOL themed) {
    (void)owner;
    (void)themed;
    return TRUE;
  }
  void Destroy() { m_hWnd = nullptr; }
  void Hide() {}
  // Shows `text` over `screenRect` when it is wider than the rectangle;
  // FALSE when it cannot show.
  BOOL Show(const RECT& screenRect, const std::wstring& text, const std::wstring& toolTip) {
    (void)screenRect;
    (void)text;
    (void)toolTip;
    return FALSE;
  }
  BOOL IsWindow() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }

  HWND m_hWnd = nullptr;
};
