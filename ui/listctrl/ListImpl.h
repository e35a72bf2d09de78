// CListImpl<T>: the owner-drawn, double-buffered grid of the results dialog.
//
// T derives from CListImpl<T> and keeps the rows; the template keeps all the
// rest (columns, selection and focus, metrics, colours, fonts, themes,
// cursors, companion windows). T provides, resolved at compile time:
//
//   static const wchar_t kListClassName[]   the window class ("GeometryList")
//   int GetItemCount()                      the number of rows
//   std::wstring GetItemText(int item, int subItem)   a cell; subItem is the
//                                           column's data index
//   void SortItems(int column, BOOL ascending)   reorder by a data index
//   void ReverseItems()                     reverse the row order
//   BOOL SetupColumns()                     adds the columns (AddColumn) and
//                                           calls Initialise; the owner calls
//                                           it once after subclassing
//
// and may hide GetItemToolTip. After T changes its rows it calls
// ResetScrollBars() (rows added), DeselectItemResetScrollBars(row) (a row
// erased) or DeleteAllItems() (all rows dropped).
//
// Geometry. Every row has the height of the header, m_RowHeight. The
// vertical scroll position is in pixels and the first row shown (the top
// row) is that position divided by the row height, so the display always
// starts at a whole row. The horizontal position is in pixels. Content
// coordinates are client coordinates plus the two scroll positions. A
// column covers the pixels [edge - width, edge) of its right edge; the header
// is 0 <= y < header height and row r begins header height + (r - top row) x
// row height. While the row height is 0 (before the font is measured) there
// are no rows to hit, draw or scroll.
//
// Selection. A set of row numbers, an anchor for Shift ranges, a focus row
// and, in focus-sub-item mode, a focus column (a display position).
//
// Header drag. A header item pressed and dragged beyond 4 pixels starts an
// OLE drag of the list's own header format (m_DragColumn: the column's
// display position). The list is its own drop target: it shows the drop
// arrows at the boundary under the cursor where the column would move
// (m_DropPosition: the display position it would be inserted before) and
// moves the column record on the drop. Only the display order changes: a
// column keeps its data index, so its cells go with it, and the rows, their
// data and the sort are untouched.
//
// The file holds the class and its message map; the operations are in
// ListCore.inl (columns, metrics, hit tests, scroll ranges, sizing, sorting),
// ListSelection.inl (selection and keys), ListMouse.inl (mouse and scrolling)
// and ListPaint.inl (painting).
#pragma once

#include <win32/imagelist.h>
#include <win32/uxtheme.h>
#include <wtl/atl.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "ui/listctrl/ListCompanions.h"
#include "ui/listctrl/ListDrawing.h"
#include "ui/listctrl/ListTypes.h"
#include "ui/listctrl/ListWindowClasses.h"
#include "resources/resource.h"

template <class T>
class CListImpl : public CWindowImpl<CListImpl<T>>, public CDoubleBufferImpl<CListImpl<T>> {
 public:
  typedef CWindowImpl<CListImpl<T>> Window;

  // One window class per data model, registered on first use.
  static CWndClassInfo& GetWndClassInfo() {
    static CWndClassInfo wc = {{sizeof(WNDCLASSEXW), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, Window::StartWindowProc,
                                0, 0, nullptr, nullptr, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr,
                                T::kListClassName, nullptr},
                               nullptr, nullptr, IDC_ARROW, TRUE, 0, L""};
    return wc;
  }
  // Registers the class so that dialog templates can make windows of it (the
  // owner then subclasses them); it is unregistered when the module unloads.
  static ATOM RegisterWindowClass() {
    WNDPROC super = nullptr;
    CWndClassInfo& info = GetWndClassInfo();
    ATOM atom = info.Register(&super);
    if (atom) RememberWindowClass(T::kListClassName, _Module.GetModuleInstance(), &info.m_atom);
    return atom;
  }

  CListImpl();
  virtual ~CListImpl();
  CListImpl(const CListImpl&) = delete;
  CListImpl& operator=(const CListImpl&) = delete;

  BEGIN_MSG_MAP(CListImpl)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_SETFOCUS, OnFocusChange)
    MESSAGE_HANDLER(WM_KILLFOCUS, OnFocusChange)
    MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
    MESSAGE_HANDLER(WM_SIZE, OnSizeMessage)
    MESSAGE_HANDLER(WM_HSCROLL, OnHScrollMessage)
    MESSAGE_HANDLER(WM_VSCROLL, OnVScrollMessage)
    MESSAGE_HANDLER(WM_CANCELMODE, OnCancelModeMessage)
    MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
    MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSELAST, OnRelayMouse)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnMouseMessage)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnMouseMessage)
    MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnMouseMessage)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnMouseMessage)
    MESSAGE_HANDLER(WM_RBUTTONUP, OnMouseMessage)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMessage)
    MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseMessage)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseMessage)
    MESSAGE_HANDLER(WM_TIMER, OnTimerMessage)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDownMessage)
    MESSAGE_HANDLER(WM_SYSKEYDOWN, OnSysKeyDown)
    MESSAGE_HANDLER(WM_SETTINGCHANGE, OnSettingChange)
    MESSAGE_HANDLER(WM_SYSCOLORCHANGE, OnSettingChange)
    MESSAGE_HANDLER(WM_FONTCHANGE, OnSettingChange)
    MESSAGE_HANDLER(WM_THEMECHANGED, OnSettingChange)
    MESSAGE_HANDLER(WM_CTLCOLOREDIT, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORLISTBOX, OnCtlColor)
    CHAIN_MSG_MAP(CDoubleBufferImpl<CListImpl<T>>)
    DEFAULT_REFLECTION_HANDLER()
  END_MSG_MAP()

  // --- Setup, columns and metrics (ListCore.inl) ---------------------------
  BOOL Initialise();
  BOOL RefreshSystemSettings();
  void AddColumn(const std::wstring& text, int width, int image);
  void InsertColumn(CListColumn column);
  BOOL SetColumnWidth(int position, int width);
  int GetColumnWidth(int position) const;
  int GetColumnIndex(int position) const;
  int FindColumn(int dataIndex) const;
  int GetColumnCount() const { return static_cast<int>(m_Columns.size()); }
  BOOL ResetScrollBars(int bar, int position, BOOL recalcWidth);
  BOOL ResetScrollBars();
  BOOL DeselectItemResetScrollBars(int item);
  void DeleteAllItems();
  int GetCountPerPage(BOOL partial) const;
  BOOL GetItemRect(int item, int position, RECT& rect) const;
  BOOL GetColumnRect(int position, RECT& rect) const;
  BOOL IsItemVisible(int item, int position) const;
  BOOL InvalidateItem(int item, int position);
  BOOL InvalidateHeader();
  BOOL HitTest(POINT point, int& item, int& position) const;
  BOOL HitTestHeader(POINT point, int& position, BOOL& onDivider) const;
  void NotifyParent(int item, int position, int code);
  BOOL AutoSizeColumn(int position);
  void TrackColumnResize(BOOL fromTimer);
  BOOL SortColumn(int position);
  int GetHeaderHeight() const { return m_ShowHeader ? m_HeaderHeight : 0; }
  int GetTopItem() const { return m_RowHeight > 0 ? this->GetScrollPos(SB_VERT) / m_RowHeight : 0; }

  // --- Selection and keys (ListSelection.inl) ------------------------------
  BOOL SelectItem(int item, int position, UINT keyFlags);
  BOOL ResetSelected();
  BOOL IsSelected(int item) const { return m_Selection.count(item) != 0; }
  BOOL CopySelection(CSimpleArray<int>& rows) const;
  BOOL GetFocusItem(int& item, int& position) const;
  BOOL SetFocusSubItem(int item, int position);
  void OnKeyDown(UINT key);

  // --- Mouse and scrolling (ListMouse.inl) ---------------------------------
  void OnLButtonDown(UINT keyFlags, POINT point);
  void OnLButtonUp(UINT keyFlags, POINT point);
  void OnLButtonDoubleClick(UINT keyFlags, POINT point);
  void OnRButtonDown(UINT keyFlags, POINT point);
  void OnRButtonUp(UINT keyFlags, POINT point);
  void OnMouseMove(UINT keyFlags, POINT point);
  void OnMouseLeave();
  BOOL OnMouseWheel(int delta, POINT point);
  void OnTimer(UINT_PTR id);
  void OnSize();
  void OnHScroll(int code);
  void OnVScroll(int code);
  void OnCancelMode();
  BOOL EnsureItemVisible(int item, int position);
  void TrackSelectionRect(POINT point);
  void UpdateSelectionRect();
  BOOL AutoScroll(POINT point);
  BOOL BeginSmoothScroll(int oldTop, int newTop);
  BOOL SmoothScrollStep();
  void EndSmoothScroll();
  void BeginDragColumn();
  HBITMAP MakeDragImage(int position) const;
  BOOL ShowDropArrows(POINT point);
  BOOL ShowTitleTip(int item, int position, POINT point);
  void HideTitleTip(BOOL resetCell);

  // --- Painting (ListPaint.inl) --------------------------------------------
  void DoPaint(CDCHandle dc);
  void DrawBackground(CDCHandle dc);
  void DrawRows(CDCHandle dc);
  void DrawItem(CDCHandle dc, int item, const RECT& rowRect);
  void DrawSelectionRect(CDCHandle dc);
  void DrawHeader(CDCHandle dc);
  void DrawHeaderItem(CDCHandle dc, int position, const RECT& item, BOOL pressed);
  void DrawHeaderContent(CDCHandle dc, int position, const RECT& item, BOOL dragImage);
  static void DrawGradient(CDCHandle dc, const RECT& rect, COLORREF top, COLORREF bottom);
  void DrawRoundRect(CDCHandle dc, const RECT& rect, COLORREF outer, COLORREF inner) const;
  int GetTotalHeight() const;

  // The template's default tooltip: none.
  std::wstring GetItemToolTip(int item, int subItem) const {
    (void)item;
    (void)subItem;
    return std::wstring();
  }

 protected:
  // The header drag's data object and drop target read and move the drag
  // state and the columns.
  template <class> friend class CDataObjectT;
  template <class> friend class CDropTargetT;

  BOOL m_ShowHeader = TRUE;
  BOOL m_ThemedDrawing = TRUE;
  BOOL m_SortEnabled = TRUE;
  BOOL m_SortAscending = TRUE;
  BOOL m_ButtonDown = FALSE;
  BOOL m_MouseTracked = FALSE;
  BOOL m_ColumnSizing = FALSE;
  BOOL m_BandArmed = FALSE;
  BOOL m_FocusSubItemMode = FALSE;
  BOOL m_BandActive = FALSE;
  BOOL m_HorzScrollEnabled = TRUE;
  BOOL m_VertScrollEnabled = TRUE;
  BOOL m_HorzScrollVisible = FALSE;
  BOOL m_VertScrollVisible = FALSE;
  BOOL m_ResizeTimerOn = FALSE;
  BOOL m_SmoothScroll = TRUE;
  BOOL m_SmoothScrolling = FALSE;
  BOOL m_SmoothScrollDown = FALSE;
  POINT m_PressPoint{0, 0};
  POINT m_PressContentPoint{0, 0};
  RECT m_BandRect{};
  int m_RowHeight = 0;
  int m_HeaderHeight = 0;
  int m_AnchorItem = -1;
  int m_FocusItem = -1;
  int m_FocusSubItem = -1;
  int m_HotItem = -1;
  int m_HotSubItem = -1;
  int m_TitleTipItem = -1;
  int m_TitleTipSubItem = -1;
  int m_WheelScrollLines = 3;
  int m_TotalWidth = 0;
  int m_SortColumn = -1;
  int m_DragColumn = -1;
  int m_PressedColumn = -1;
  int m_HotColumn = -1;
  int m_DropPosition = -1;
  int m_SizingColumn = -1;
  int m_ScrollRemaining = 0;
  int m_ScrollStep = 0;
  int m_ScrollSteps = 0;
  int m_ResizeTimerX = 0;
  int m_SizingStartWidth = 0;
  int m_SizingStartX = 0;
  DWORD m_SearchTick = 0;
  DWORD m_BandScrollTick = 0;
  std::wstring m_SearchText;
  HBITMAP m_ScrollSnapshot = nullptr;
  CLIPFORMAT m_HeaderClipboardFormat = 0;
  COLORREF m_Colours[ListColourCount] = {};
  HTHEME m_HeaderTheme = nullptr;
  HTHEME m_ProgressTheme = nullptr;
  HCURSOR m_DividerCursor = nullptr;
  HCURSOR m_HandCursor = nullptr;
  HFONT m_ListFont = nullptr;
  HFONT m_UnderlineFont = nullptr;
  HIMAGELIST m_ImageList = nullptr;
  CDragDrop<CListImpl<T>> m_DragDrop;
  CToolTipCtrl m_ToolTip;
  CDropArrows m_DropArrows;
  CTitleTip m_TitleTip;
  std::vector<CListColumn> m_Columns;
  std::set<int> m_Selection;
  // Rows counted when the scroll bars were last reset after a change of the
  // rows: more rows since then means rows were appended, and appended rows
  // are in no sorted order.
  int m_RowsAtReset = 0;
  // Set while the control lets go of its own capture, so that the loss it
  // hears of is not taken for another window taking the mouse.
  BOOL m_ReleasingCapture = FALSE;

 private:
  T* Model() { return static_cast<T*>(this); }
  const T* Model() const { return static_cast<const T*>(this); }
  int ItemCount() const { return const_cast<T*>(Model())->GetItemCount(); }
  std::wstring ItemText(int item, int subItem) const { return const_cast<T*>(Model())->GetItemText(item, subItem); }
  int HPos() const { return this->GetScrollPos(SB_HORZ); }
  int VPos() const { return this->GetScrollPos(SB_VERT); }
  RECT ClientRect() const {
    RECT r{};
    this->GetClientRect(&r);
    return r;
  }
  BOOL IsThemed() const { return m_ThemedDrawing && m_HeaderTheme != nullptr; }
  void ReleaseOwnCapture();
  void EndBandAndSizing();
  void CloseThemes();

  LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnFocusChange(UINT, WPARAM, LPARAM, BOOL&) {
    this->Invalidate();
    return 0;
  }
  LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&) { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; }
  LRESULT OnSizeMessage(UINT, WPARAM, LPARAM, BOOL&) {
    OnSize();
    return 0;
  }
  LRESULT OnHScrollMessage(UINT, WPARAM wParam, LPARAM, BOOL&) {
    OnHScroll(LOWORD(wParam));
    return 0;
  }
  LRESULT OnVScrollMessage(UINT, WPARAM wParam, LPARAM, BOOL&) {
    OnVScroll(LOWORD(wParam));
    return 0;
  }
  LRESULT OnCancelModeMessage(UINT, WPARAM, LPARAM, BOOL&) {
    OnCancelMode();
    return 0;
  }
  LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM lParam, BOOL&);
  LRESULT OnRelayMouse(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL&);
  LRESULT OnTimerMessage(UINT, WPARAM wParam, LPARAM, BOOL&) {
    OnTimer(wParam);
    return 0;
  }
  LRESULT OnKeyDownMessage(UINT, WPARAM wParam, LPARAM, BOOL&) {
    OnKeyDown(static_cast<UINT>(wParam));
    return 0;
  }
  LRESULT OnSysKeyDown(UINT, WPARAM, LPARAM, BOOL& handled) {
    HideTitleTip(FALSE);
    handled = FALSE;
    return 0;
  }
  LRESULT OnSettingChange(UINT, WPARAM, LPARAM, BOOL&) {
    RefreshSystemSettings();
    ResetScrollBars(SB_BOTH, -1, TRUE);
    this->Invalidate();
    return 0;
  }
  LRESULT OnCtlColor(UINT message, WPARAM wParam, LPARAM lParam, BOOL&) {
    return this->DefWindowProc(message, wParam, lParam);
  }
};

#include "ui/listctrl/ListCore.inl"
#include "ui/listctrl/ListSelection.inl"
#include "ui/listctrl/ListMouse.inl"
#include "ui/listctrl/ListPaint.inl"
