// The title tip: a popup (window class "TitleTip") with the whole text of a
// list cell whose text is clipped, laid over the cell so that its text lands
// on the cell's. While it shows it holds the mouse: a move off it hides it,
// and a button pressed on it reaches the list underneath, in the list's
// client coordinates (or as the non-client message of the part of the list
// that lies under the point).
#pragma once

#include <wtl/atl.h>

#include <string>

class CTitleTip
    : public CWindowImpl<CTitleTip, CWindow, CWinTraits<WS_POPUP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW>> {
 public:
  DECLARE_WND_CLASS_EX(L"TitleTip", CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

  // The tip's text starts this far right of its left edge.
  static constexpr int kTextInset = 4;

  CTitleTip() = default;
  ~CTitleTip() override;

  BEGIN_MSG_MAP(CTitleTip)
    MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSELAST, OnMouseMessage)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
  END_MSG_MAP()

  // The hidden window owned by `list`, its tooltip control and its font;
  // `themed` draws it in the list's themed look. TRUE when the font exists.
  BOOL Create(HWND list, BOOL themed);
  // Shows `text` over `textRect` (screen coordinates: the cell less its
  // text margins) when it is wider than the rectangle, and takes the mouse.
  // FALSE when the window is gone, the text is empty or fits, or the window
  // cannot be placed.
  BOOL Show(const RECT& textRect, const std::wstring& text, const std::wstring& toolTip);
  void Hide();
  void Destroy();

 private:
  LRESULT OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
  void DeleteFont();

  HWND m_List = nullptr;
  BOOL m_Themed = FALSE;
  std::wstring m_ToolTipText;
  COLORREF m_Background = 0;
  COLORREF m_TextColour = 0;
  HFONT m_Font = nullptr;
  CToolTipCtrl m_ToolTip;
};
