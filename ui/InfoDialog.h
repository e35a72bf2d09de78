// The small panel beside the cursor that shows the area and the perimeter of
// the region under it during the interactive stage.
//
// The panel has no logic about regions: the stage's senders post or send it
// these messages and it formats and places itself.
//   kFollowCursor  (WM_USER)    on every cursor move: moves the panel left
//                               above the cursor; hides it once when the
//                               cursor leaves the drawing area (the document
//                               window less a 10-pixel margin) and shows it
//                               once when the cursor comes back
//   kShowAtCursor  (WM_USER+1)  places and shows the panel, when the cursor
//                               is in the drawing area; elsewhere the panel
//                               stays hidden and remembers that the cursor is
//                               outside, so that its return shows it
//   kHidePanel     (WM_USER+2)  hides the panel (Escape in the panel too)
//   kUpdateValues  (WM_USER+3)  shows the pair of doubles in g_HoverMeasures
//                               formatted by the current settings; any other
//                               content is ignored
// The panel's lower right corner sits 5 pixels left of and 6 pixels above the
// cursor's hot spot. Texts longer than 8 characters widen it by an eighth of
// its first width per character. The panel never takes the focus.
#pragma once

#include <win32/windows.h>
#include <wtl/atl.h>

#include <boost/any.hpp>

#include <string>

#include "core/DialogHandOver.h"
#include "resources/resource.h"

// The messages (kFollowCursor ... kUpdateValues) and the values the stage
// shares with the panel (g_hInfoDialog, g_HoverMeasures, g_InfoPanelVisible,
// g_CursorOutsideDrawing) are the hand-over's. The panel's own, written and
// read by it on the host's main thread:
extern double g_HoverArea;             // the values shown last
extern double g_HoverPerimeter;
extern std::wstring g_HoverAreaText;   // their texts
extern std::wstring g_HoverPerimeterText;

class CInfoDialog : public CDialogImpl<CInfoDialog>, public CDialogResize<CInfoDialog>, public ModelessDialog {
 public:
  enum { IDD = IDD_INFO_PANEL };

  CInfoDialog() = default;
  ~CInfoDialog() override;
  CInfoDialog(const CInfoDialog&) = delete;
  CInfoDialog& operator=(const CInfoDialog&) = delete;

  HWND Window() const override { return m_hWnd; }

  BEGIN_DLGRESIZE_MAP(CInfoDialog)
  DLGRESIZE_CONTROL(IDC_AREA_CAPTION, DLSZ_SIZE_X | DLSZ_SIZE_Y)
  DLGRESIZE_CONTROL(IDC_AREA_VALUE, DLSZ_SIZE_X | DLSZ_SIZE_Y)
  DLGRESIZE_CONTROL(IDC_PERIMETER_CAPTION, DLSZ_SIZE_X | DLSZ_SIZE_Y)
  DLGRESIZE_CONTROL(IDC_PERIMETER_VALUE, DLSZ_SIZE_X | DLSZ_SIZE_Y)
  END_DLGRESIZE_MAP()

  BEGIN_MSG_MAP(CInfoDialog)
  MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
  MESSAGE_HANDLER(kFollowCursor, OnFollowCursor)
  MESSAGE_HANDLER(kShowAtCursor, OnShowAtCursor)
  MESSAGE_HANDLER(kHidePanel, OnHide)
  MESSAGE_HANDLER(kUpdateValues, OnUpdateValues)
  COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
  MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
  MESSAGE_HANDLER(WM_CLOSE, OnClose)
  CHAIN_MSG_MAP(CDialogResize<CInfoDialog>)
  REFLECT_NOTIFICATIONS()
  END_MSG_MAP()

 private:
  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnFollowCursor(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnShowAtCursor(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnHide(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnUpdateValues(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnCancel(WORD code, WORD id, HWND control, BOOL& handled);
  LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

  // True when the cursor is inside the drawing area; `cursor` gets its
  // screen position.
  bool CursorInDrawing(POINT* cursor) const;
  // Moves the panel left above the cursor, as wide as its texts need.
  void PlaceAtCursor(POINT cursor);
  void Hide();

  CWindow m_wndAreaCaption;
  CWindow m_wndPerimeterCaption;
  CWindow m_wndAreaValue;
  CWindow m_wndPerimeterValue;
  HFONT m_ValueFont = nullptr;
  HFONT m_CaptionFont = nullptr;
  bool m_ShownInside = false;
  bool m_HiddenOutside = false;
  RECT m_InitialRect{};
  int m_InitialWidth = 0;
  int m_WidthStep = 0;
};
