// The data models of the results dialog's two lists.
//
// CListAreaData is the region list ("GeometryList"): one row per listed
// region, its index after the settings' prefix, its net area and perimeter.
// A row refers to its region by an iterator into the run's loop list; the
// loop's serial identifies the region everywhere in the dialog, and its
// m_Covered flag is set while it has a row (the model clears it when it
// removes the row; the dialog sets it when it adds one).
//
// CListReportData is the summary list ("ReportList"): rows that the dialog
// sets, each an id, a text and two measures.
//
// Both keep measures in drawing units and scale them only when a cell's text
// is made (the area by 1 / s^2, the perimeter by 1 / s, s the settings'
// scale factor through its floor), so a change of the scale factor shows at
// the next paint. Row arguments outside 0..count-1 give -1, 0 or the empty
// text, never an access outside the rows.
#pragma once

#include "ui/listctrl/ListImpl.h"

#include <deque>
#include <string>

#include "engine/Engine.h"

// The index number that the next new row of the region list gets; owned by
// the results dialog, which advances it after every new row, on the host's
// main thread.
extern int g_NextAreaIndex;

struct AreaListItem {
  int m_Index;
  CKvlClosedLoopList::iterator m_Loop;
};

struct ReportListItem {
  ReportListItem(int id, const std::wstring& text, double area, double perimeter)
      : m_Id(id), m_Text(text), m_Area(area), m_Perimeter(perimeter) {}
  int m_Id;
  std::wstring m_Text;
  double m_Area;       // drawing units
  double m_Perimeter;  // drawing units
};

// The three columns both lists share: "Index" (or nothing), then the area
// and the perimeter with their unit names.
constexpr int kListColumnIndex = 0;
constexpr int kListColumnArea = 1;
constexpr int kListColumnPerimeter = 2;

class CListAreaData : public CListImpl<CListAreaData> {
 public:
  static constexpr wchar_t kListClassName[] = L"GeometryList";

  CListAreaData() = default;
  ~CListAreaData() override = default;

  // The template's hooks.
  BOOL SetupColumns();
  int GetItemCount() { return static_cast<int>(m_Items.size()); }
  std::wstring GetItemText(int item, int subItem);
  void SortItems(int column, BOOL ascending);
  void ReverseItems();

  // Appends a row; its number, or -1 when the scroll bars could not be set.
  int AddItem(const AreaListItem& item);
  // Erases a row; the number of the last row then, or -1.
  int DeleteItem(int item);
  // 1 and the row, or 0 (out untouched) for a row outside the list.
  int GetItem(int item, AreaListItem& out) const;
  // Gives the row the current g_NextAreaIndex (the caller advances it).
  // 100, or -1 for a row outside the list.
  int SetItemIndex(int item);
  // The loops of the selected rows, in ascending row order (out emptied).
  void GetSelectedItems(LoopIteratorDeque& out) const;
  // Deletes the selected rows, clearing each loop's listed flag, and appends
  // the removed loops' serials. No selection changes nothing.
  void RemoveSelectedItems(std::deque<int>& serials);
  // The same for the rows of the given loops; a loop without a row is
  // skipped. The selection is cleared unless `loops` is empty.
  void RemoveItemsOfLoops(const LoopIteratorDeque& loops, std::deque<int>& serials);
  // Sums of the rows' net measures in drawing units, from 0.0; a region
  // whose measure could not be determined (negative) is left out.
  double TotalArea() const;
  double TotalPerimeter() const;
  // The scaled area of every row, in row order, appended.
  void CollectScaledAreas(std::deque<double>& out) const;
  // The sort order of a column: the index, the net area or the net
  // perimeter, ascending; false for any other column and for NaN.
  static bool CompareItems(int column, const AreaListItem& a, const AreaListItem& b);
  // The list is in no sorted order any more (rows were appended).
  void ForgetSortColumn() { m_SortColumn = -1; }
  int SortColumn() const { return m_SortColumn; }

 private:
  // Deletes the first row whose loop has the serial: its flag cleared, the
  // serial appended. False when no row has it.
  bool RemoveRowOfSerial(int serial, std::deque<int>& serials);

  std::deque<AreaListItem> m_Items;
};

class CListReportData : public CListImpl<CListReportData> {
 public:
  static constexpr wchar_t kListClassName[] = L"ReportList";

  CListReportData() = default;
  ~CListReportData() override = default;

  BOOL SetupColumns();
  int GetItemCount() { return static_cast<int>(m_Items.size()); }
  std::wstring GetItemText(int item, int subItem);
  void SortItems(int column, BOOL ascending);
  void ReverseItems();

  int AddItem(const ReportListItem& item);
  // The first row, from the top, with the id; -1 when none has it.
  int FindItem(int id) const;
  int GetItem(int item, ReportListItem& out) const;
  // Stores both measures into the row with the id and repaints its cells;
  // nothing when no row has it. Returns 100.
  int SetItemValues(int id, double area, double perimeter);
  // Tells the parent that the measure cells changed and repaints the row.
  // 100, or -1 for a row outside the list.
  int RefreshItem(int item);
  static bool ReportRowLess(int column, const ReportListItem& a, const ReportListItem& b);

 private:
  std::deque<ReportListItem> m_Items;
};

// The text of a measure column's title: "Area" or "Area (m2)".
std::wstring MeasureColumnTitle(int messageId, const std::wstring& unitName);
// A measure in drawing units as a cell shows it: scaled by 1 / s^power.
std::wstring ScaledMeasureText(double value, double power);
