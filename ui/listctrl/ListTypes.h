// The records and numbers of the owner-drawn list control (ListImpl.h): a
// column, the notification the control sends its parent, the slots of its
// colour table, its timers and its mouse thresholds.
#pragma once

#include <win32/windows.h>

#include <cstddef>
#include <string>

// One column. The control keeps its columns in display order; `m_Index` is
// the column's data index, the number the data model's GetItemText and
// SortItems understand. It is the column count when the column is added and
// stays with the column when the column moves.
struct CListColumn {
  std::wstring m_Text;
  int m_Width = 0;    // pixels, 0 or more
  int m_Image = -1;   // header image in the control's image list, -1 for none
  int m_Index = 0;
};

// The payload of every WM_NOTIFY the control sends (wParam: its control id).
// The fields keep the order and the names of the record the results dialog
// reads; their sizes follow the platform, so on a 64-bit build the header and
// the pointers are wider than on a 32-bit one.
struct ListNotify {
  NMHDR m_Header;      // the control's window, its dialog control id, the code
  int m_Item;          // the row, or -1
  int m_SubItem;       // the data index of the column; 0 when none is named
  WORD m_ExitChar;     // always 0 from the control
  LPWSTR m_Text;       // always null from the control
  void* m_Date;        // always null from the control
};
static_assert(offsetof(ListNotify, m_Item) == sizeof(NMHDR), "the row follows the header");
static_assert(offsetof(ListNotify, m_SubItem) == sizeof(NMHDR) + 4, "the column follows the row");
static_assert(offsetof(ListNotify, m_ExitChar) == sizeof(NMHDR) + 8, "the exit key follows the column");
static_assert(offsetof(ListNotify, m_Text) > offsetof(ListNotify, m_ExitChar), "then the text");
static_assert(offsetof(ListNotify, m_Date) == offsetof(ListNotify, m_Text) + sizeof(void*), "then the date");

// Notification codes. The control sends the first four; the data models send
// ListItemModified through the same NotifyParent.
enum ListNotifyCode : int {
  ListSelectionChanged = -1501,
  ListLeftButtonUp = -1502,
  ListRightButtonUp = -1503,
  ListDoubleClick = -1504,
  ListItemModified = -1506,
};

// The colour table, as RefreshSystemSettings fills it. Slot numbers are the
// indexes plus one; the fixed colours are written again at every refresh.
enum ListColour : int {
  ListColourBackground,              // COLOR_WINDOW
  ListColourHeaderFace,              // COLOR_BTNFACE (flat header)
  ListColourHeaderLight,             // COLOR_BTNHIGHLIGHT
  ListColourHeaderShadow,            // COLOR_BTNSHADOW
  ListColourHeaderText,              // COLOR_WINDOWTEXT
  ListColourHeaderPressed,           // pressed header column (flat)
  ListColourSelection,               // COLOR_HIGHLIGHT: selection (flat), rubber band (themed)
  ListColourSelectedText,            // COLOR_HIGHLIGHTTEXT (flat)
  ListColourItemText,                // COLOR_WINDOWTEXT: item text, rubber-band frame (flat)
  ListColourSelectionOuterFocused,   // outer and inner line of the selection, list focused
  ListColourSelectionInnerFocused,
  ListColourSelectionTopFocused,     // selection gradient, list focused
  ListColourSelectionBottomFocused,
  ListColourSelectionTopUnfocused,   // selection gradient, list not focused
  ListColourSelectionBottomUnfocused,
  ListColourSelectionOuterUnfocused,  // outer and inner line of the selection, list not focused
  ListColourSelectionInnerUnfocused,
  ListColourFocusCellTop,            // focus cell gradient (themed)
  ListColourFocusCellBottom,
  ListColourSpareLight,              // not drawn by any cell of this program
  ListColourSpareDark,
  ListColourFocusCellFlat,           // focus cell and rubber band (flat)
  ListColourSpareText,               // not drawn by any cell of this program
  ListColourCount
};

// Window timers of the control.
enum ListTimer : UINT_PTR {
  ListTimerColumnResize = 1001,  // auto-shrink while scrolled to the right end
  ListTimerBringIntoView = 1002,  // once, after a click on a row not fully visible
  ListTimerRubberBand = 1003,    // auto-scroll and reselection
  ListTimerSmoothScroll = 1004,  // one step of the scrolling animation
};

namespace listctrl {

constexpr UINT kColumnResizeMs = 20;
constexpr UINT kBringIntoViewMs = 250;
constexpr UINT kRubberBandMs = 20;
constexpr UINT kSmoothScrollMs = 20;
constexpr DWORD kBandScrollIntervalMs = 10;  // mouse moves scroll a band at most this often
constexpr DWORD kTypeAheadMs = 800;          // a pause this long starts a new search

constexpr int kHeaderDragSlop = 4;   // a header press becomes a column drag beyond this
constexpr int kBandSlop = 3;         // a row press becomes a rubber band beyond this
constexpr int kDividerLeft = 5;      // a divider is hit from this far left of a column's edge
constexpr int kDividerRight = 4;     // ... to this far right of it
constexpr int kRowPadding = 6;       // a row is the text height plus this
constexpr int kAutoSizePadding = 20;  // an auto-sized column is its widest text plus this
constexpr int kArrowRoom = 15;       // a header item needs more than this for the sort arrow
constexpr int kKeyScrollStep = 5;    // Left and Right scroll this far, ...
constexpr int kKeyScrollStepCtrl = 50;  // ... or this far with Ctrl
constexpr int kLineScrollStep = 5;   // the horizontal bar's arrows scroll this far
constexpr int kImageSize = 16;       // images of the control's image list
constexpr COLORREF kImageMask = RGB(255, 0, 255);
constexpr BYTE kBandAlpha = 180;     // the painted rows over the band colour
constexpr int kWheelPageScroll = -1;  // m_WheelScrollLines: a page per notch
constexpr int kSortArrowAscending = 1;   // the downward triangle
constexpr int kSortArrowDescending = 0;  // the upward triangle
constexpr UINT kTextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

}  // namespace listctrl
