/*
 * Supplies the rows, texts and sorting of two lists, one of regions and one of summary figures.
 * Rows are compared and totalled on unscaled measures; GetItemText applies the scale and number
 * format each time a text is asked for, so a new scale needs a redraw but no change to the rows. A
 * region row refers to its loop through an iterator, so the loop must stay in its list as long as
 * the row does. Loops are removed by serial number, because row numbers shift with every deletion.
 */
#include "ui/ListData.h"

#include <algorithm>
#include <cmath>

#include "core/AppContext.h"
#include "core/MessageIds.h"
#include "core/SettingsFile.h"
#include "core/TextServices.h"

namespace {

constexpr int kIndexColumnWidth = 60;
constexpr int kMeasureColumnWidth = 70;
constexpr int kAreaHeaderImage = 10;
constexpr int kPerimeterHeaderImage = 11;

}  // namespace

std::wstring MeasureColumnTitle(int messageId, const std::wstring& unitName) {
  std::wstring title = GetText(messageId);
  // A unit named m adds " (m)" to the title; without a unit name there are no empty brackets.
  if (!unitName.empty()) title += L" (" + unitName + L")";
  return title;
}

// The power is 2 for areas and 1 for lengths. At scale 2 an area of 100 becomes 100 / 4 = 25, and
// a perimeter of 40 becomes 20. The scale is a divisor and must not be zero.
std::wstring ScaledMeasureText(double value, double power) {
  const double factor = 1.0 / std::pow(ScaleFactorInForce(), power);
  return FormatMeasure(value * factor);
}

// --- The region list ----------------------------------------------------------

BOOL CListAreaData::SetupColumns() {
  const std::wstring areaUnit = SettingsInForce().m_AreaUnitName;
  const std::wstring perimeterUnit = SettingsInForce().m_PerimeterUnitName;
  AddColumn(GetText(kMsgColumnIndex), kIndexColumnWidth, -1);
  AddColumn(MeasureColumnTitle(kMsgColumnArea, areaUnit), kMeasureColumnWidth, kAreaHeaderImage);
  AddColumn(MeasureColumnTitle(kMsgColumnPerimeter, perimeterUnit), kMeasureColumnWidth, kPerimeterHeaderImage);
  m_FocusSubItemMode = TRUE;
  Invalidate();
  return Initialise();
}

std::wstring CListAreaData::GetItemText(int item, int subItem) {
  if (item < 0 || item >= GetItemCount()) return std::wstring();
  AreaListItem& row = m_Items[static_cast<size_t>(item)];
  switch (subItem) {
    case kListColumnIndex: return GetIndexPrefix() + IntToText(row.m_Index);
    case kListColumnArea: return ScaledMeasureText(row.m_Loop->GetArea(), 2.0);
    case kListColumnPerimeter: return ScaledMeasureText(row.m_Loop->GetPerimeter(), 1.0);
    default: return std::wstring();
  }
}

// A strict less-than, as std::sort requires: equal rows, and an unknown column, must give false
// both ways round.
bool CListAreaData::CompareItems(int column, const AreaListItem& a, const AreaListItem& b) {
  switch (column) {
    case kListColumnIndex: return a.m_Index < b.m_Index;
    case kListColumnArea: return a.m_Loop->GetArea() < b.m_Loop->GetArea();
    case kListColumnPerimeter: return a.m_Loop->GetPerimeter() < b.m_Loop->GetPerimeter();
    default: return false;
  }
}

void CListAreaData::SortItems(int column, BOOL ascending) {
  std::sort(m_Items.begin(), m_Items.end(),
            [column](const AreaListItem& a, const AreaListItem& b) { return CompareItems(column, a, b); });
  // Descending order is the ascending result reversed, which keeps the comparison strict.
  // std::sort does not preserve the order of equal rows.
  if (!ascending) ReverseItems();
}

void CListAreaData::ReverseItems() { std::reverse(m_Items.begin(), m_Items.end()); }

int CListAreaData::AddItem(const AreaListItem& item) {
  m_Items.push_back(item);
  // On -1 the row has been added all the same; only the scroll bar update failed.
  return ResetScrollBars() ? GetItemCount() - 1 : -1;
}

int CListAreaData::DeleteItem(int item) {
  if (item < 0 || item >= GetItemCount()) return -1;
  m_Items.erase(m_Items.begin() + item);
  // The result is the number of the last remaining row, not of the deleted one. It is also -1 when
  // the list has just become empty, so -1 does not prove a failure.
  return DeselectItemResetScrollBars(item) ? GetItemCount() - 1 : -1;
}

// Returns 1 or 0, unlike the methods that return kStatusOk or -1; on 0 the output is left
// untouched.
int CListAreaData::GetItem(int item, AreaListItem& out) const {
  if (item < 0 || item >= static_cast<int>(m_Items.size())) return 0;
  out = m_Items[static_cast<size_t>(item)];
  return 1;
}

int CListAreaData::SetItemIndex(int item) {
  if (item < 0 || item >= GetItemCount()) return -1;
  // Takes the current value of the shared counter but does not advance it.
  m_Items[static_cast<size_t>(item)].m_Index = g_NextAreaIndex;
  NotifyParent(item, 0, ListItemModified);
  if (IsItemVisible(item, -1)) InvalidateItem(item, -1);
  return kStatusOk;
}

void CListAreaData::GetSelectedItems(LoopIteratorDeque& out) const {
  out.clear();
  // Row numbers outside the list are skipped, and the result follows the order of the selection,
  // not of the rows.
  for (int row : m_Selection)
    if (row >= 0 && row < static_cast<int>(m_Items.size())) out.push_back(m_Items[static_cast<size_t>(row)].m_Loop);
}

bool CListAreaData::RemoveRowOfSerial(int serial, std::deque<int>& serials) {
  for (size_t row = 0; row < m_Items.size(); ++row) {
    if (m_Items[row].m_Loop->m_Serial != serial) continue;
    // The mark is cleared while the row still gives access to its loop; the deletion below drops
    // that iterator.
    m_Items[row].m_Loop->m_Covered = false;
    serials.push_back(serial);
    DeleteItem(static_cast<int>(row));
    // Leaving at once matters, as the deletion has shifted the rows behind this one.
    return true;
  }
  return false;
}

void CListAreaData::RemoveSelectedItems(std::deque<int>& serials) {
  LoopIteratorDeque selected;
  GetSelectedItems(selected);
  if (selected.empty()) return;
  RemoveItemsOfLoops(selected, serials);
}

void CListAreaData::RemoveItemsOfLoops(const LoopIteratorDeque& loops, std::deque<int>& serials) {
  if (loops.empty()) return;
  std::deque<int> wanted;
  // The serials are noted before anything is deleted. If serials 4 and 9 are wanted and only 4 has
  // a row, just 4 is reported to the caller.
  for (const CKvlClosedLoopList::iterator& loop : loops) wanted.push_back(loop->m_Serial);
  // The selection is held as row numbers, which the deletions below would make point at other
  // rows.
  ResetSelected();
  for (int serial : wanted) RemoveRowOfSerial(serial, serials);
}

double CListAreaData::TotalArea() const {
  double total = 0.0;
  for (const AreaListItem& row : m_Items) {
    const double area = row.m_Loop->GetArea();
    // Negative areas are left out, not subtracted: 10, -1 and 5 total 15. The total is unscaled.
    if (area >= 0.0) total += area;
  }
  return total;
}

double CListAreaData::TotalPerimeter() const {
  double total = 0.0;
  for (const AreaListItem& row : m_Items) {
    const double perimeter = row.m_Loop->GetPerimeter();
    if (perimeter >= 0.0) total += perimeter;
  }
  return total;
}

void CListAreaData::CollectScaledAreas(std::deque<double>& out) const {
  // Computed once for all rows. The results are appended to whatever the caller's deque holds, one
  // for each row in list order, negative areas included.
  const double factor = 1.0 / std::pow(ScaleFactorInForce(), 2.0);
  for (const AreaListItem& row : m_Items) out.push_back(row.m_Loop->GetArea() * factor);
}

// --- The summary list --------------------------------------------------------------

BOOL CListReportData::SetupColumns() {
  const std::wstring areaUnit = SettingsInForce().m_AreaUnitName;
  const std::wstring perimeterUnit = SettingsInForce().m_PerimeterUnitName;
  AddColumn(std::wstring(), kIndexColumnWidth, -1);
  AddColumn(MeasureColumnTitle(kMsgColumnArea, areaUnit), kMeasureColumnWidth, kAreaHeaderImage);
  AddColumn(MeasureColumnTitle(kMsgColumnPerimeter, perimeterUnit), kMeasureColumnWidth, kPerimeterHeaderImage);
  return Initialise();
}

std::wstring CListReportData::GetItemText(int item, int subItem) {
  if (item < 0 || item >= GetItemCount()) return std::wstring();
  const ReportListItem& row = m_Items[static_cast<size_t>(item)];
  switch (subItem) {
    // The first column shows a stored text, while the two measures are formatted on request.
    case kListColumnIndex: return row.m_Text;
    case kListColumnArea: return ScaledMeasureText(row.m_Area, 2.0);
    case kListColumnPerimeter: return ScaledMeasureText(row.m_Perimeter, 1.0);
    default: return std::wstring();
  }
}

bool CListReportData::ReportRowLess(int column, const ReportListItem& a, const ReportListItem& b) {
  switch (column) {
    // The first column sorts by id, not by the text it shows.
    case kListColumnIndex: return a.m_Id < b.m_Id;
    case kListColumnArea: return a.m_Area < b.m_Area;
    case kListColumnPerimeter: return a.m_Perimeter < b.m_Perimeter;
    default: return false;
  }
}

void CListReportData::SortItems(int column, BOOL ascending) {
  std::sort(m_Items.begin(), m_Items.end(),
            [column](const ReportListItem& a, const ReportListItem& b) { return ReportRowLess(column, a, b); });
  if (!ascending) ReverseItems();
}

void CListReportData::ReverseItems() { std::reverse(m_Items.begin(), m_Items.end()); }

int CListReportData::AddItem(const ReportListItem& item) {
  m_Items.push_back(item);
  return ResetScrollBars() ? GetItemCount() - 1 : -1;
}

// Sorting moves rows, so callers name a row by its id and look up its place each time. With
// duplicate ids the first row wins.
int CListReportData::FindItem(int id) const {
  for (size_t row = 0; row < m_Items.size(); ++row)
    if (m_Items[row].m_Id == id) return static_cast<int>(row);
  return -1;
}

int CListReportData::GetItem(int item, ReportListItem& out) const {
  if (item < 0 || item >= static_cast<int>(m_Items.size())) return 0;
  out = m_Items[static_cast<size_t>(item)];
  return 1;
}

int CListReportData::SetItemValues(int id, double area, double perimeter) {
  const int row = FindItem(id);
  // An id without a row is not an error: nothing changes and the result is still kStatusOk.
  if (row < 0) return kStatusOk;
  m_Items[static_cast<size_t>(row)].m_Area = area;
  m_Items[static_cast<size_t>(row)].m_Perimeter = perimeter;
  RefreshItem(row);
  return kStatusOk;
}

int CListReportData::RefreshItem(int item) {
  if (item < 0 || item >= GetItemCount()) return -1;
  // The parent is told of both measures even when the row is scrolled out of view; only the redraw
  // depends on visibility.
  NotifyParent(item, kListColumnArea, ListItemModified);
  NotifyParent(item, kListColumnPerimeter, ListItemModified);
  if (IsItemVisible(item, -1)) InvalidateItem(item, -1);
  return kStatusOk;
}
