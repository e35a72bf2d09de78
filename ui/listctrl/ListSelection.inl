// CListImpl<T>: the selection, the focus row and column, the keys and the
// type-ahead search. Included by ListImpl.h.
#pragma once

template <class T>
BOOL CListImpl<T>::SelectItem(int item, int position, UINT keyFlags) {
  if (item < 0 || item >= ItemCount()) return FALSE;
  bool shift = (keyFlags & MK_SHIFT) != 0;
  bool ctrl = (keyFlags & MK_CONTROL) != 0;
  // With more than one row selected there is no focus cell.
  auto focusColumn = [&] { return m_Selection.size() > 1 ? -1 : position; };
  if (ctrl && !shift) {
    bool wasSelected = IsSelected(item) != FALSE;
    if (wasSelected) m_Selection.erase(item);
    else m_Selection.insert(item);
    m_AnchorItem = m_FocusItem = item;
    m_FocusSubItem = focusColumn();
    if (!wasSelected) NotifyParent(item, m_FocusSubItem, ListSelectionChanged);
  } else if (m_Selection.size() == 1 && *m_Selection.begin() == item) {
    m_AnchorItem = m_FocusItem = item;
    m_FocusSubItem = position;
  } else {
    m_Selection.clear();
    if (shift) {
      if (m_AnchorItem == -1) m_AnchorItem = item;
      for (int row = std::min(m_AnchorItem, item), last = std::max(m_AnchorItem, item); row <= last; ++row)
        m_Selection.insert(row);
    } else {
      m_AnchorItem = item;
      m_Selection.insert(item);
    }
    m_FocusItem = item;
    m_FocusSubItem = focusColumn();
    NotifyParent(item, m_FocusSubItem, ListSelectionChanged);
  }
  // A row clicked while partly hidden is selected at once and scrolled into
  // view a moment later, so that a double click still hits it.
  if (!IsItemVisible(item, m_Selection.size() > 1 ? -1 : position))
    this->SetTimer(ListTimerBringIntoView, listctrl::kBringIntoViewMs);
  this->Invalidate();
  return TRUE;
}

template <class T>
BOOL CListImpl<T>::ResetSelected() {
  m_Selection.clear();
  m_AnchorItem = m_FocusItem = m_FocusSubItem = -1;
  this->Invalidate();
  return TRUE;
}

template <class T>
BOOL CListImpl<T>::CopySelection(CSimpleArray<int>& rows) const {
  rows.RemoveAll();
  for (int row : m_Selection)
    if (!rows.Add(row)) return FALSE;
  return TRUE;
}

template <class T>
BOOL CListImpl<T>::GetFocusItem(int& item, int& position) const {
  if (m_FocusItem != -1 && IsSelected(m_FocusItem)) item = m_FocusItem;
  else item = m_Selection.empty() ? -1 : *m_Selection.begin();
  position = m_FocusSubItemMode && item != -1 ? m_FocusSubItem : -1;
  return item != -1;
}

template <class T>
BOOL CListImpl<T>::SetFocusSubItem(int item, int position) {
  m_FocusItem = item;
  m_FocusSubItem = position;
  return EnsureItemVisible(item, position);
}

template <class T>
void CListImpl<T>::OnKeyDown(UINT key) {
  EndSmoothScroll();
  bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  bool shift = ::GetKeyState(VK_SHIFT) < 0;
  RECT client = ClientRect();
  int row = -1, col = -1;
  GetFocusItem(row, col);
  int count = ItemCount();
  int page = m_RowHeight > 0 ? std::max(1, (static_cast<int>(client.bottom) - GetHeaderHeight()) / m_RowHeight) : 1;
  bool navigated = true;
  switch (key) {
    case VK_DOWN: SetFocusSubItem(std::min(row + 1, count - 1), col); break;
    case VK_UP: SetFocusSubItem(std::max(row - 1, 0), col); break;
    case VK_NEXT: SetFocusSubItem(row + page - 1 >= count - 1 ? count - 1 : row + page - 1, col); break;
    case VK_PRIOR: SetFocusSubItem(row - page + 1 > 0 ? row - page + 1 : 0, col); break;
    case VK_HOME: SetFocusSubItem(0, col); break;
    case VK_END: SetFocusSubItem(count - 1, col); break;
    case VK_LEFT:
    case VK_RIGHT:
      if (m_FocusSubItemMode) {
        int next = key == VK_LEFT ? std::max(col - 1, 0) : std::min(col + 1, GetColumnCount() - 1);
        SetFocusSubItem(row, next);
      } else {
        int step = ctrl ? listctrl::kKeyScrollStepCtrl : listctrl::kKeyScrollStep;
        int pos = key == VK_LEFT ? std::max(0, HPos() - step) : std::min(HPos() + step, static_cast<int>(client.right));
        this->SetScrollPos(SB_HORZ, pos, TRUE);
        this->Invalidate();
      }
      break;
    default: navigated = false; break;
  }
  if (navigated) {
    if (!ctrl && m_FocusItem >= 0) SelectItem(m_FocusItem, m_FocusSubItem, shift ? MK_SHIFT : 0);
    return;
  }
  if (key == VK_TAB) {
    if (ctrl) return;
    if (m_FocusSubItemMode)
      SetFocusSubItem(row, shift ? std::max(col - 1, 0) : std::min(col + 1, GetColumnCount() - 1));
    if (m_FocusItem >= 0) SelectItem(m_FocusItem, m_FocusSubItem, shift ? MK_SHIFT : 0);
    return;
  }
  if (ctrl) {
    if (key == 'A') {
      for (int i = 0; i < count; ++i) m_Selection.insert(i);
      this->Invalidate();
    }
    return;
  }
  wchar_t typed = static_cast<wchar_t>(key);
  if (!std::iswprint(typed) || !std::iswupper(typed)) return;

  // Type-ahead in the sorted column, by its data index (the first data
  // column before anything was sorted), so that it still finds its column
  // after the columns were reordered.
  int column = m_SortColumn >= 0 ? m_SortColumn : 0;
  auto matches = [&](int r, const std::wstring& prefix) {
    std::wstring text = ItemText(r, column);
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
    return true;
  };
  DWORD now = ::GetTickCount();
  int start = row + 1;
  int from;
  bool freshKey = m_SearchText.empty() || typed != m_SearchText[0];
  if (now - m_SearchTick < listctrl::kTypeAheadMs) {
    // A repeated first letter keeps the text and steps to the next match.
    if (freshKey) m_SearchText += typed;
    if (m_SearchText.size() > 1 && row >= 0 && matches(row, m_SearchText)) {
      m_SearchTick = now;
      return;
    }
    from = start;
  } else {
    from = freshKey ? 0 : start;
    m_SearchText = std::wstring(1, typed);
  }
  m_SearchTick = now;
  int found = -1;
  for (int r = std::max(from, 0); r < count && found < 0; ++r)
    if (matches(r, m_SearchText)) found = r;
  for (int r = 0; r < count && found < 0; ++r)
    if (matches(r, m_SearchText)) found = r;
  if (found < 0) return;
  SelectItem(found, col, MK_LBUTTON);
  EnsureItemVisible(found, col);
}
