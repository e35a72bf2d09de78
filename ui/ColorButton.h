// A push button that chooses a colour.
//
// The button face shows a swatch of the current colour and a drop-down arrow.
// A click opens a popup palette (window class "ColorPicker") below the button:
// an "Automatic" row, 40 named colour cells in 8 columns (their names as
// tooltips) and a "More Colors..." row that opens the common colour dialog.
// The palette runs a modal loop of its own with the mouse captured until a
// cell is chosen or the run is cancelled (a click outside every cell, the
// right button, Escape, Enter or Space without a current cell, the capture
// taken by another window, WM_QUIT).
//
// The owner hears of each step through WM_NOTIFY (`ColorButtonNotify`, wParam
// the control id), in this order:
//   chosen:    kColorDropDown, [kColorSelChange when the colour changed],
//              kColorCloseUp, kColorSelEndOk
//   cancelled: kColorDropDown, kColorCloseUp, kColorSelEndCancel
//
// The owner must reflect notifications back to their sender (the dialog's
// REFLECT_NOTIFICATIONS): the button draws itself on its reflected
// WM_DRAWITEM and opens the palette on its reflected BN_CLICKED.
//
// Cells are numbered: kAutomaticCell, kMoreColorsCell, kNoCell, then 0..39
// row by row. CLR_DEFAULT as the colour means Automatic, which the swatch
// shows in the default colour (the application workspace colour).
#pragma once

#include <win32/windows.h>
#include <win32/commctrl.h>
#include <wtl/atl.h>

#include <string>

#include "common/Colors.h"

struct ColorPaletteEntry {
  COLORREF color;
  const wchar_t* name;
};
constexpr int kColorPaletteCount = 40;
extern const ColorPaletteEntry g_ColorPalette[kColorPaletteCount];

enum ColorButtonNotifyCode : UINT {
  kColorSelChange = 0x8000,     // the colour differs from the one before the palette opened
  kColorDropDown = 0x8001,      // the palette is about to open
  kColorCloseUp = 0x8002,       // the palette has closed
  kColorSelEndOk = 0x8003,      // the run ended with a choice
  kColorSelEndCancel = 0x8004,  // the run was cancelled
};

struct ColorButtonNotify {
  NMHDR hdr;
  BOOL valid;
  COLORREF color;
};

class CColorButton : public CWindowImpl<CColorButton> {
 public:
  static constexpr int kAutomaticCell = -3;
  static constexpr int kMoreColorsCell = -2;
  static constexpr int kNoCell = -1;
  static constexpr int kColumns = 8;
  static constexpr int kCellSize = 18;

  CColorButton();
  ~CColorButton() override;

  // Takes over a dialog's push button and makes it owner-drawn. FALSE when
  // the window cannot be subclassed (the button is then left as it was).
  BOOL SubclassWindow(HWND button);

  // The current colour; CLR_DEFAULT selects Automatic.
  COLORREF m_Color;
  COLORREF GetDefaultColor() const { return m_DefaultColor; }
  // The colour the swatch shows.
  COLORREF GetSwatchColor() const { return SwatchColorOf(m_Color, m_DefaultColor); }
  // An empty or null text removes the row from the palette.
  void SetAutomaticText(const wchar_t* text) { m_AutomaticText = text ? text : L""; }
  void SetMoreColorsText(const wchar_t* text) { m_MoreColorsText = text ? text : L""; }

  // The open palette, null while it is closed.
  HWND GetPickerWindow() const { return m_wndPicker.m_hWnd; }

  BEGIN_MSG_MAP(CColorButton)
  MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
  MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
  MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
  REFLECTED_COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked)
  ALT_MSG_MAP(1)
  MESSAGE_HANDLER(WM_PAINT, OnPickerPaint)
  MESSAGE_HANDLER(WM_QUERYNEWPALETTE, OnPickerQueryNewPalette)
  MESSAGE_HANDLER(WM_PALETTECHANGED, OnPickerPaletteChanged)
  END_MSG_MAP()

 private:
  LRESULT OnMouseMove(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnMouseLeave(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnDrawItem(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnClicked(WORD code, WORD id, HWND control, BOOL& handled);
  LRESULT OnPickerPaint(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnPickerQueryNewPalette(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnPickerPaletteChanged(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

  void SendNotify(UINT code, COLORREF color);
  // Runs the palette; TRUE when a colour was chosen (m_Color holds it).
  BOOL ShowPicker();
  BOOL RunPickerLoop();
  void ReleasePickerResources();
  void SetPickerWindowSize();
  void CreatePickerToolTips();
  void FindCellFromColor(COLORREF color);
  bool GetCellRect(int cell, RECT* rect) const;
  int PickerHitTest(POINT point) const;
  void ChangePickerSelection(int cell);
  void OnPickerKeyDown(UINT key);
  void DrawPickerCell(HDC dc, int cell);
  bool IsRealCell(int cell) const;
  const std::wstring& RowText(int cell) const;

  COLORREF m_DefaultColor;
  std::wstring m_AutomaticText;
  std::wstring m_MoreColorsText;
  BOOL m_PopupOpen = FALSE;
  BOOL m_Hover = FALSE;
  CContainedWindow m_wndPicker;
  CToolTipCtrl m_wndToolTip;
  int m_Rows;
  COLORREF m_ChosenColor = CLR_DEFAULT;
  HFONT m_PickerFont = nullptr;
  HPALETTE m_Palette = nullptr;
  bool m_ClassRegistered = false;
  SIZE m_Edge{};
  RECT m_AutomaticRect{};
  RECT m_PaletteRect{};
  RECT m_MoreColorsRect{};
  int m_CurrentCell = kNoCell;
  int m_ChosenCell = kNoCell;
  BOOL m_Accepted = FALSE;
  BOOL m_FlatMenus = FALSE;
  COLORREF m_MenuColor = 0;
  COLORREF m_HighlightColor = 0;
  COLORREF m_MenuHighlightColor = 0;
  COLORREF m_HighlightTextColor = 0;
  COLORREF m_MenuTextColor = 0;
  COLORREF m_BlendColor = 0;
};
