// A static text control that looks transparent on any dialog background:
// under its text it paints an exact copy of what its top-level ancestor
// paints at that place, then draws the text without a background. The copy
// is made once per position and size and kept as a pattern brush, so a text
// that changes many times a second only repaints the label.
#pragma once

#include <wtl/atlctrls.h>
#include <wtl/atlwin.h>

class CThemedLabelCtrl : public CWindowImpl<CThemedLabelCtrl, CStatic> {
 public:
  CThemedLabelCtrl() = default;
  ~CThemedLabelCtrl() override;

  // Attaches the label to an existing static control and sets it up as
  // OnCreate does.
  BOOL SubclassWindow(HWND window);

  BEGIN_MSG_MAP(CThemedLabelCtrl)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_MOVE, OnMoveOrSize)
    MESSAGE_HANDLER(WM_SIZE, OnMoveOrSize)
    MESSAGE_HANDLER(WM_SETFONT, OnSetFont)
    MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
  END_MSG_MAP()

  LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnEraseBackground(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnMoveOrSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnSetFont(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnSetText(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnPaint(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

  void DoPaint(HDC dc);

  HWND m_TopWindow = nullptr;
  HBRUSH m_BackgroundBrush = nullptr;
  HFONT m_Font = nullptr;  // not owned
  COLORREF m_TextColor = 0;
  UINT m_DrawTextFlags = 0;

 private:
  void DropBrush();
};

// A pattern brush of what `ancestor` paints (background and client) under
// `child`'s window rectangle; the caller owns it.
HBRUSH CreateParentBackgroundBrush(HWND child, HWND ancestor);
