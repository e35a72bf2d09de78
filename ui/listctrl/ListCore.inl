// CListImpl<T>: setup, system settings, columns, scroll ranges, row and
// column geometry, hit testing, notifications, column sizing and sorting.
// Included by ListImpl.h.
#pragma once

template <class T>
CListImpl<T>::CListImpl() {
  // Black until the first refresh fills the table.
  std::fill(std::begin(m_Colours), std::end(m_Colours), RGB(0, 0, 0));
}

template <class T>
CListImpl<T>::~CListImpl() {
  m_Selection.clear();
  m_Columns.clear();
  if (m_ListFont) ::DeleteObject(m_ListFont);
  if (m_UnderlineFont) ::DeleteObject(m_UnderlineFont);
  if (m_DividerCursor) ::DestroyCursor(m_DividerCursor);
  if (m_HandCursor) ::DestroyCursor(m_HandCursor);
  if (m_ScrollSnapshot) ::DeleteObject(m_ScrollSnapshot);
  // A control whose window was never destroyed still holds these.
  if (m_ImageList) ::ImageList_Destroy(m_ImageList);
  CloseThemes();
}

template <class T>
BOOL CListImpl<T>::Initialise() {
  HINSTANCE resources = _Module.GetResourceInstance();
  if (m_ImageList) ::ImageList_Destroy(m_ImageList);
  m_ImageList = ::ImageList_LoadImageW(resources, MAKEINTRESOURCEW(IDB_LIST_IMAGES), listctrl::kImageSize, 0,
                                       listctrl::kImageMask, IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (!m_ImageList) return FALSE;
  if (!m_DividerCursor) m_DividerCursor = ::LoadCursorW(resources, MAKEINTRESOURCEW(IDC_LIST_DIVIDER));
  if (!m_HandCursor) m_HandCursor = ::LoadCursorW(resources, MAKEINTRESOURCEW(IDC_LIST_HAND));
  if (!m_DividerCursor || !m_HandCursor) return FALSE;
  if (!RefreshSystemSettings()) return FALSE;
  this->ModifyStyle(WS_BORDER, WS_CLIPCHILDREN);
  this->ModifyStyleEx(WS_EX_CLIENTEDGE, WS_EX_STATICEDGE, SWP_FRAMECHANGED);
  // Without a drop target the list only lacks the header drag.
  if (m_DragDrop.Register(this)) {
    m_DragDrop.m_DropTarget->AddSupportedFormat(m_HeaderClipboardFormat);
    m_DragDrop.AddDataFormat(m_HeaderClipboardFormat);
  }
  if (!m_ToolTip.IsWindow()) {
    if (!m_ToolTip.Create(this->m_hWnd)) return FALSE;
    m_ToolTip.SetMaxTipWidth(32767);
  }
  return TRUE;
}

template <class T>
BOOL CListImpl<T>::RefreshSystemSettings() {
  static const int kSystemSlots[][2] = {
      {ListColourBackground, COLOR_WINDOW},          {ListColourHeaderFace, COLOR_BTNFACE},
      {ListColourHeaderLight, COLOR_BTNHIGHLIGHT},   {ListColourHeaderShadow, COLOR_BTNSHADOW},
      {ListColourHeaderText, COLOR_WINDOWTEXT},      {ListColourSelection, COLOR_HIGHLIGHT},
      {ListColourSelectedText, COLOR_HIGHLIGHTTEXT}, {ListColourItemText, COLOR_WINDOWTEXT},
  };
  static const COLORREF kFixed[][2] = {
      {ListColourHeaderPressed, 0xB48C82},
      {ListColourSelectionOuterFocused, 0xF5C8AA},   {ListColourSelectionInnerFocused, 0xFAFAE6},
      {ListColourSelectionTopFocused, 0xFAF0D2},     {ListColourSelectionBottomFocused, 0xFAD7B9},
      {ListColourSelectionTopUnfocused, 0xFAFAFA},   {ListColourSelectionBottomUnfocused, 0xEBEBEB},
      {ListColourSelectionOuterUnfocused, 0xDCDCDC}, {ListColourSelectionInnerUnfocused, 0xF5F5F5},
      {ListColourFocusCellTop, 0xF5F5EB},            {ListColourFocusCellBottom, 0xF5EBE1},
      {ListColourSpareLight, 0xAAF0AA},              {ListColourSpareDark, 0x32D22D},
      {ListColourFocusCellFlat, 0xD2BEB4},           {ListColourSpareText, 0xC80000},
  };
  for (const auto& s : kSystemSlots) m_Colours[s[0]] = ::GetSysColor(s[1]);
  for (const auto& f : kFixed) m_Colours[f[0]] = f[1];

  m_HeaderClipboardFormat = static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"HEADERCLIPBOARDFORMAT"));

  UINT lines = 0;
  if (::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
    m_WheelScrollLines = lines == WHEEL_PAGESCROLL ? listctrl::kWheelPageScroll : static_cast<int>(lines);

  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return FALSE;
  LOGFONTW face = metrics.lfMessageFont;
  HFONT font = ::CreateFontIndirectW(&face);
  if (!font) return FALSE;
  if (m_ListFont) ::DeleteObject(m_ListFont);
  m_ListFont = font;
  face.lfUnderline = TRUE;
  font = ::CreateFontIndirectW(&face);
  if (!font) return FALSE;
  if (m_UnderlineFont) ::DeleteObject(m_UnderlineFont);
  m_UnderlineFont = font;

  SIZE extent{};
  {
    CClientDC dc(this->m_hWnd);
    if (dc.IsNull()) return FALSE;
    HFONT old = dc.SelectFont(m_ListFont);
    BOOL measured = dc.GetTextExtent(L"Height", -1, &extent);
    dc.SelectFont(old);
    if (!measured) return FALSE;
  }
  int rowHeight = extent.cy + listctrl::kRowPadding;
  if (rowHeight != m_RowHeight) {
    m_RowHeight = m_HeaderHeight = rowHeight;
    m_DropArrows.Destroy();
    if (!m_DropArrows.Create(this->m_hWnd, m_HeaderHeight)) return FALSE;
  }

  CloseThemes();
  m_HeaderTheme = ::OpenThemeData(this->m_hWnd, L"HEADER");
  m_ProgressTheme = ::OpenThemeData(this->m_hWnd, L"PROGRESS");

  m_TitleTip.Destroy();
  return m_TitleTip.Create(this->m_hWnd, m_ThemedDrawing);
}

template <class T>
void CListImpl<T>::CloseThemes() {
  if (m_HeaderTheme) ::CloseThemeData(m_HeaderTheme);
  if (m_ProgressTheme) ::CloseThemeData(m_ProgressTheme);
  m_HeaderTheme = m_ProgressTheme = nullptr;
}

template <class T>
LRESULT CListImpl<T>::OnDestroy(UINT, WPARAM, LPARAM, BOOL&) {
  m_DragDrop.Revoke();
  m_DropArrows.Destroy();
  m_TitleTip.Destroy();
  if (m_ToolTip.IsWindow()) m_ToolTip.DestroyWindow();
  m_ToolTip.m_hWnd = nullptr;
  // The window is gone for good: what was opened or loaded for it goes too.
  if (m_ImageList) ::ImageList_Destroy(m_ImageList);
  m_ImageList = nullptr;
  CloseThemes();
  return 0;
}

template <class T>
void CListImpl<T>::AddColumn(const std::wstring& text, int width, int image) {
  CListColumn column;
  column.m_Text = text;
  column.m_Width = width;
  column.m_Image = image;
  InsertColumn(column);
}

template <class T>
void CListImpl<T>::InsertColumn(CListColumn column) {
  column.m_Index = GetColumnCount();
  column.m_Width = std::max(0, column.m_Width);
  m_Columns.push_back(column);
  ResetScrollBars(SB_BOTH, -1, TRUE);
  this->Invalidate();
}

template <class T>
BOOL CListImpl<T>::SetColumnWidth(int position, int width) {
  if (position < 0 || position >= GetColumnCount()) return FALSE;
  // A saved width comes from a file; a negative one would fold the columns
  // onto each other.
  m_Columns[position].m_Width = std::max(0, width);
  ResetScrollBars(SB_BOTH, -1, TRUE);
  this->Invalidate();
  return TRUE;
}

template <class T>
int CListImpl<T>::GetColumnWidth(int position) const {
  if (position < 0 || position >= GetColumnCount()) return 0;
  return m_Columns[position].m_Width;
}

template <class T>
int CListImpl<T>::GetColumnIndex(int position) const {
  if (position < 0 || position >= GetColumnCount()) return 0;
  return m_Columns[position].m_Index;
}

template <class T>
int CListImpl<T>::FindColumn(int dataIndex) const {
  for (int i = 0; i < GetColumnCount(); ++i)
    if (m_Columns[i].m_Index == dataIndex) return i;
  return -1;
}

template <class T>
BOOL CListImpl<T>::ResetScrollBars(int bar, int position, BOOL recalcWidth) {
  RECT client = ClientRect();
  int header = GetHeaderHeight();
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  if (position >= 0) {
    info.fMask |= SIF_POS;
    info.nPos = position;
  }
  BOOL ok = TRUE;
  if ((bar == SB_VERT || bar == SB_BOTH) && m_VertScrollEnabled) {
    int page = std::max(0, static_cast<int>(client.bottom) - header);
    int maximum = ItemCount() * m_RowHeight + header;
    if (maximum <= page + header) maximum = 0;  // all rows fit
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(page);
    this->SetScrollInfo(SB_VERT, &info, TRUE);
    ok = ok && this->IsWindow();
    m_VertScrollVisible = this->IsWindow() && maximum > 0;
  }
  if ((bar == SB_HORZ || bar == SB_BOTH) && m_HorzScrollEnabled) {
    if (recalcWidth) {
      m_TotalWidth = 0;
      for (const CListColumn& c : m_Columns) m_TotalWidth += c.m_Width;
    }
    // Measured again: a vertical bar that came or went changed the width.
    client = ClientRect();
    int page = static_cast<int>(client.right);
    int maximum = m_TotalWidth - 1;
    if (page >= maximum) maximum = 0;
    info.nMax = std::max(0, maximum);
    info.nPage = static_cast<UINT>(std::max(0, page));
    this->SetScrollInfo(SB_HORZ, &info, TRUE);
    ok = ok && this->IsWindow();
    m_HorzScrollVisible = this->IsWindow() && maximum > page;
  }
  return ok;
}

template <class T>
BOOL CListImpl<T>::ResetScrollBars() {
  int rows = ItemCount();
  if (rows > m_RowsAtReset) {
    // Appended rows stand wherever they were added: the header no longer
    // claims an order, and the next click on that column sorts again.
    if (m_SortColumn != -1) InvalidateHeader();
    m_SortColumn = -1;
  }
  m_RowsAtReset = rows;
  ResetScrollBars(SB_BOTH, -1, TRUE);
  return this->Invalidate();
}

template <class T>
BOOL CListImpl<T>::DeselectItemResetScrollBars(int item) {
  m_Selection.erase(item);
  return ResetScrollBars();
}

template <class T>
void CListImpl<T>::DeleteAllItems() {
  m_Selection.clear();
  ResetScrollBars();
}

template <class T>
int CListImpl<T>::GetCountPerPage(BOOL partial) const {
  if (m_RowHeight <= 0) return 1;
  int height = ClientRect().bottom - GetHeaderHeight();
  int whole = height / m_RowHeight, rest = height % m_RowHeight;
  int count = partial && rest > 0 ? whole + 1 : whole;
  return std::max(1, count);
}

template <class T>
BOOL CListImpl<T>::GetItemRect(int item, int position, RECT& rect) const {
  if (m_RowHeight <= 0) return FALSE;
  int top = GetTopItem();
  if (item < top || item >= ItemCount() || item >= top + GetCountPerPage(TRUE)) return FALSE;
  RECT r = ClientRect();
  r.top = GetHeaderHeight() + (item - top) * m_RowHeight;
  r.bottom = r.top + m_RowHeight;
  r.right = std::min(static_cast<int>(r.right), m_TotalWidth - 1);
  if (position != -1) {
    RECT column;
    if (!GetColumnRect(position, column)) return FALSE;
    r.left = column.left;
    r.right = column.right;
  }
  rect = r;
  return TRUE;
}

template <class T>
BOOL CListImpl<T>::GetColumnRect(int position, RECT& rect) const {
  if (position < 0 || position >= GetColumnCount()) return FALSE;
  int left = 0;
  for (int i = 0; i < position; ++i) left += m_Columns[i].m_Width;
  int scroll = HPos();
  rect = RECT{left - scroll, 0, left + m_Columns[position].m_Width - scroll, m_HeaderHeight};
  return TRUE;
}

template <class T>
BOOL CListImpl<T>::IsItemVisible(int item, int position) const {
  int top = GetTopItem();
  if (item < top || item >= ItemCount() || item >= top + GetCountPerPage(FALSE)) return FALSE;
  if (!m_FocusSubItemMode || position == -1) return TRUE;
  RECT column;
  if (!GetColumnRect(position, column)) return FALSE;
  RECT client = ClientRect();
  return column.left >= client.left && column.right <= client.right;
}

template <class T>
BOOL CListImpl<T>::InvalidateItem(int item, int position) {
  RECT rect;
  if (!GetItemRect(item, position, rect)) return FALSE;
  return this->InvalidateRect(&rect);
}

template <class T>
BOOL CListImpl<T>::InvalidateHeader() {
  if (!m_ShowHeader) return TRUE;
  RECT strip = ClientRect();
  strip.bottom = m_HeaderHeight;
  return this->InvalidateRect(&strip);
}

template <class T>
BOOL CListImpl<T>::HitTest(POINT point, int& item, int& position) const {
  int header = GetHeaderHeight();
  if (m_RowHeight <= 0 || point.y < header) return FALSE;
  int row = (point.y - header) / m_RowHeight + VPos() / m_RowHeight;
  if (row < 0 || row >= ItemCount()) return FALSE;
  item = row;
  int edge = -HPos();
  for (int i = 0; i < GetColumnCount(); ++i) {
    edge += m_Columns[i].m_Width;
    if (point.x >= edge - m_Columns[i].m_Width && point.x < edge) {
      position = i;
      return TRUE;
    }
  }
  return FALSE;
}

template <class T>
BOOL CListImpl<T>::HitTestHeader(POINT point, int& position, BOOL& onDivider) const {
  onDivider = FALSE;
  RECT client;
  if (!m_ShowHeader || !this->GetClientRect(&client)) return FALSE;
  if (point.y < client.top || point.y >= m_HeaderHeight) return FALSE;
  int count = GetColumnCount();
  int edge = -HPos();
  for (int i = 0; i < count; ++i) {
    int width = m_Columns[i].m_Width;
    edge += width;
    if (point.x >= edge - listctrl::kDividerLeft && point.x <= edge + listctrl::kDividerRight) {
      onDivider = TRUE;
      position = i;
      // Right of the edge the divider belongs to the last of the columns of
      // width 0 that follow, so that a column dragged shut (the last one
      // too) can be widened again.
      if (point.x >= edge)
        for (int j = i + 1; j < count && m_Columns[j].m_Width == 0; ++j) position = j;
      return TRUE;
    }
    if (point.x >= edge - width && point.x < edge) {
      position = i;
      return TRUE;
    }
  }
  return FALSE;
}

template <class T>
void CListImpl<T>::NotifyParent(int item, int position, int code) {
  ListNotify notify;
  std::memset(&notify, 0, sizeof notify);
  int id = this->GetDlgCtrlID();
  notify.m_Header.hwndFrom = this->m_hWnd;
  notify.m_Header.idFrom = static_cast<UINT_PTR>(id);
  notify.m_Header.code = static_cast<UINT>(code);
  notify.m_Item = item;
  notify.m_SubItem = GetColumnIndex(position);
  ::SendMessageW(this->GetParent(), WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&notify));
}

template <class T>
BOOL CListImpl<T>::AutoSizeColumn(int position) {
  if (position < 0 || position >= GetColumnCount()) return FALSE;
  int width = 0;
  {
    CClientDC dc(this->m_hWnd);
    HFONT old = dc.SelectFont(m_ListFont);
    auto measure = [&](const std::wstring& text) {
      SIZE size{};
      if (!dc.GetTextExtent(text.c_str(), static_cast<int>(text.size()), &size)) return false;
      width = std::max(width, static_cast<int>(size.cx) + listctrl::kAutoSizePadding);
      return true;
    };
    bool ok = measure(m_Columns[position].m_Text);
    int dataIndex = m_Columns[position].m_Index;
    for (int row = 0, rows = ItemCount(); ok && row < rows; ++row) ok = measure(ItemText(row, dataIndex));
    dc.SelectFont(old);
    if (!ok) return FALSE;
  }
  return SetColumnWidth(position, width);
}

template <class T>
void CListImpl<T>::TrackColumnResize(BOOL fromTimer) {
  HideTitleTip(TRUE);
  int x = GET_X_LPARAM(::GetMessagePos());
  int clientWidth = ClientRect().right;
  // One less than the largest horizontal scroll position.
  int limit = m_TotalWidth - clientWidth - 1;
  int current = GetColumnWidth(m_SizingColumn);
  if (!fromTimer) {
    int width = std::max(0, m_SizingStartWidth + x - m_SizingStartX);
    if (m_HorzScrollVisible && HPos() >= limit && width < current) {
      // Scrolled to the right end, shrinking would pull the columns away
      // under the cursor: the timer shrinks the column instead while the
      // view stays at the end.
      if (m_ResizeTimerOn) return;
      m_ResizeTimerOn = TRUE;
      m_ResizeTimerX = x;
      this->SetTimer(ListTimerColumnResize, listctrl::kColumnResizeMs);
    } else if (!m_ResizeTimerOn) {
      SetColumnWidth(m_SizingColumn, width);
    }
    return;
  }
  if (m_ColumnSizing && m_HorzScrollVisible && x <= m_ResizeTimerX) {
    if (x >= m_SizingStartX || HPos() < limit) return;
    int width = current + (x - m_ResizeTimerX);
    m_SizingStartWidth = std::max(0, width);
    SetColumnWidth(m_SizingColumn, m_SizingStartWidth);
    return;
  }
  this->KillTimer(ListTimerColumnResize);
  m_SizingStartX = x;
  m_ResizeTimerOn = FALSE;
}

template <class T>
BOOL CListImpl<T>::SortColumn(int position) {
  if (!m_ShowHeader || !m_SortEnabled || position < 0 || position >= GetColumnCount()) return FALSE;
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  int dataIndex = GetColumnIndex(position);
  if (dataIndex != m_SortColumn) {
    m_SortAscending = TRUE;
    m_SortColumn = dataIndex;
    Model()->SortItems(dataIndex, TRUE);
  } else {
    m_SortAscending = !m_SortAscending;
    Model()->ReverseItems();
  }
  ResetSelected();
  ::SetCursor(previous);
  return TRUE;
}
