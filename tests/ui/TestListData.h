// A small data model on the list control, as the results dialog's models
// are made: rows of a name, a count and a note, in three columns. The tests
// and the list probe module use it; its accessors show the control's state.
#pragma once

#include "ui/listctrl/ListImpl.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

struct TestRow {
  std::wstring name;
  int count = 0;
  std::wstring note;
};

class CTestListData : public CListImpl<CTestListData> {
 public:
  static constexpr wchar_t kListClassName[] = L"MrvtTestList";

  // The hooks of the template.
  int GetItemCount() { return static_cast<int>(m_Rows.size()); }
  std::wstring GetItemText(int item, int subItem) {
    if (item < 0 || item >= GetItemCount()) return std::wstring();
    const TestRow& r = m_Rows[static_cast<size_t>(item)];
    switch (subItem) {
      case 0: return r.name;
      case 1: return std::to_wstring(r.count);
      case 2: return r.note;
      default: return std::wstring();
    }
  }
  void SortItems(int column, BOOL ascending) {
    std::stable_sort(m_Rows.begin(), m_Rows.end(), [column](const TestRow& a, const TestRow& b) {
      if (column == 0) return a.name < b.name;
      if (column == 1) return a.count < b.count;
      if (column == 2) return a.note < b.note;
      return false;
    });
    if (!ascending) ReverseItems();
  }
  void ReverseItems() { std::reverse(m_Rows.begin(), m_Rows.end()); }
  BOOL SetupColumns() {
    AddColumn(L"Name", 80, -1);
    AddColumn(L"Count", 60, 10);
    AddColumn(L"Note", 90, 11);
    return Initialise();
  }

  // Rows change as a model changes them: then the scroll bars.
  int AddItem(const TestRow& row) {
    m_Rows.push_back(row);
    return ResetScrollBars() ? GetItemCount() - 1 : -1;
  }
  int DeleteItem(int item) {
    if (item < 0 || item >= GetItemCount()) return -1;
    m_Rows.erase(m_Rows.begin() + item);
    return DeselectItemResetScrollBars(item) ? GetItemCount() - 1 : -1;
  }
  void Clear() {
    m_Rows.clear();
    DeleteAllItems();
  }
  const std::deque<TestRow>& Rows() const { return m_Rows; }

  // Moves a column to another display position, as a header drag would.
  void MoveColumn(int from, int to) {
    CListColumn c = m_Columns[static_cast<size_t>(from)];
    m_Columns.erase(m_Columns.begin() + from);
    m_Columns.insert(m_Columns.begin() + to, c);
    Invalidate();
  }

  // The control's state, for the tests.
  std::set<int> Selection() const { return m_Selection; }
  int Anchor() const { return m_AnchorItem; }
  int FocusRow() const { return m_FocusItem; }
  int FocusColumn() const { return m_FocusSubItem; }
  int RowHeight() const { return m_RowHeight; }
  int HeaderHeight() const { return m_HeaderHeight; }
  int TotalWidth() const { return m_TotalWidth; }
  int SortedColumn() const { return m_SortColumn; }
  BOOL SortedAscending() const { return m_SortAscending; }
  BOOL BandActive() const { return m_BandActive; }
  BOOL ColumnSizing() const { return m_ColumnSizing; }
  BOOL VertBarVisible() const { return m_VertScrollVisible; }
  BOOL HorzBarVisible() const { return m_HorzScrollVisible; }
  int ScrollRemaining() const { return m_ScrollRemaining; }
  int ScrollStep() const { return m_ScrollStep; }
  BOOL Animating() const { return m_ScrollSnapshot != nullptr; }
  int WheelLines() const { return m_WheelScrollLines; }
  RECT BandRect() const { return m_BandRect; }
  COLORREF Colour(ListColour slot) const { return m_Colours[slot]; }
  HIMAGELIST ImageList() const { return m_ImageList; }
  HTHEME HeaderTheme() const { return m_HeaderTheme; }
  void SetFocusCellMode(BOOL on) { m_FocusSubItemMode = on; }
  void SetSmoothScroll(BOOL on) { m_SmoothScroll = on; }
  void SetThemedDrawing(BOOL on) { m_ThemedDrawing = on; }
  void SetRowHeight(int height) { m_RowHeight = m_HeaderHeight = height; }

  // The header drag and the title tip.
  CDragDrop<CListImpl<CTestListData>>& DragDrop() { return m_DragDrop; }
  CTitleTip& TitleTip() { return m_TitleTip; }
  HWND DropArrowsWindow() const { return m_DropArrows.m_hWnd; }
  CLIPFORMAT HeaderFormat() const { return m_HeaderClipboardFormat; }
  int DragColumn() const { return m_DragColumn; }
  int DropPosition() const { return m_DropPosition; }
  // As BeginDragColumn sets it, for a drop target called directly.
  void SetDragColumn(int position) { m_DragColumn = position; }
  // The data index of each column in display order.
  std::vector<int> ColumnOrder() const {
    std::vector<int> order;
    for (const CListColumn& c : m_Columns) order.push_back(c.m_Index);
    return order;
  }
  // The columns back in the order they were added.
  void RestoreColumnOrder() {
    std::stable_sort(m_Columns.begin(), m_Columns.end(),
                     [](const CListColumn& a, const CListColumn& b) { return a.m_Index < b.m_Index; });
    Invalidate();
  }

 private:
  std::deque<TestRow> m_Rows;
};
