// CListImpl<T>: the mouse (presses and releases on the header and the rows,
// hover, column sizing, a column drag and where its drop arrows stand, the
// rubber band, the title tip), the wheel, the scroll bars, the scrolling
// animation and bringing a cell into view. Included by ListImpl.h.
#pragma once

template <class T>
LRESULT CListImpl<T>::OnRelayMouse(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
  if (m_ToolTip.IsWindow()) {
    MSG msg{this->m_hWnd, message, wParam, lParam, static_cast<DWORD>(::GetMessageTime()), POINT{0, 0}};
    m_ToolTip.RelayEvent(&msg);
  }
  handled = FALSE;  // the handlers below still see it
  return 0;
}

template <class T>
LRESULT CListImpl<T>::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL&) {
  UINT keys = static_cast<UINT>(wParam);
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN: OnLButtonDown(keys, point); break;
    case WM_LBUTTONUP: OnLButtonUp(keys, point); break;
    case WM_LBUTTONDBLCLK: OnLButtonDoubleClick(keys, point); break;
    case WM_RBUTTONDOWN: OnRButtonDown(keys, point); break;
    case WM_RBUTTONUP: OnRButtonUp(keys, point); break;
    case WM_MOUSEMOVE: OnMouseMove(keys, point); break;
    case WM_MOUSELEAVE: OnMouseLeave(); break;
    case WM_MOUSEWHEEL: {
      POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      return OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam), screen);
    }
    default: break;
  }
  return 0;
}

template <class T>
void CListImpl<T>::ReleaseOwnCapture() {
  m_ReleasingCapture = TRUE;
  ::ReleaseCapture();
  m_ReleasingCapture = FALSE;
}

// The mouse went elsewhere while a band or a column sizing was under way:
// both end where they are; the selection the band made stays.
template <class T>
void CListImpl<T>::EndBandAndSizing() {
  if (m_BandActive) {
    m_BandActive = FALSE;
    this->Invalidate();  // the band's picture goes
  }
  m_BandArmed = FALSE;
  this->KillTimer(ListTimerRubberBand);
  if (m_ColumnSizing || m_ResizeTimerOn) InvalidateHeader();
  m_ColumnSizing = FALSE;
  m_SizingColumn = -1;
  m_SizingStartWidth = m_SizingStartX = 0;
  m_ResizeTimerOn = FALSE;
  this->KillTimer(ListTimerColumnResize);
}

template <class T>
LRESULT CListImpl<T>::OnCaptureChanged(UINT, WPARAM, LPARAM lParam, BOOL&) {
  if (m_ReleasingCapture || reinterpret_cast<HWND>(lParam) == this->m_hWnd) return 0;
  EndBandAndSizing();
  if (m_PressedColumn != -1) {
    m_PressedColumn = -1;
    InvalidateHeader();
  }
  m_ButtonDown = FALSE;
  return 0;
}

template <class T>
void CListImpl<T>::OnLButtonDown(UINT keyFlags, POINT point) {
  HideTitleTip(FALSE);
  m_ButtonDown = TRUE;
  m_PressPoint = point;
  m_PressContentPoint = POINT{point.x + HPos(), point.y + VPos()};
  EndSmoothScroll();
  this->SetFocus();
  this->SetCapture();
  int position = -1, item = -1;
  BOOL onDivider = FALSE;
  if (HitTestHeader(point, position, onDivider)) {
    if (onDivider) {
      ::SetCursor(m_DividerCursor);
      m_ColumnSizing = TRUE;
      m_SizingColumn = position;
      m_SizingStartWidth = GetColumnWidth(position);
      m_SizingStartX = GET_X_LPARAM(::GetMessagePos());
    } else {
      m_PressedColumn = position;
      InvalidateHeader();
    }
    return;
  }
  position = -1;
  if (HitTest(point, item, position)) {
    bool plain = (keyFlags & (MK_SHIFT | MK_CONTROL)) == 0;
    // A press in the first column never starts a band: it is where a row is
    // taken to be dragged.
    if (plain && position != 0) {
      m_BandArmed = TRUE;
      m_AnchorItem = item;
    }
    // A press on a row of a multiple selection keeps it: the release decides.
    if (!(plain && IsSelected(item) && m_Selection.size() > 1)) SelectItem(item, position, keyFlags);
    return;
  }
  m_AnchorItem = -1;
  m_BandArmed = TRUE;
}

template <class T>
void CListImpl<T>::OnMouseMove(UINT keyFlags, POINT point) {
  if (!(keyFlags & MK_LBUTTON)) {
    if (m_ButtonDown) ReleaseOwnCapture();
    m_ButtonDown = FALSE;
    // The release went to someone else.
    if (m_BandActive || m_BandArmed || m_ColumnSizing) EndBandAndSizing();
  }
  if (!m_MouseTracked) {
    m_MouseTracked = TRUE;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, this->m_hWnd, 0};
    ::TrackMouseEvent(&track);
  }
  auto beyond = [&](int slop) {
    return std::abs(point.x - m_PressPoint.x) > slop || std::abs(point.y - m_PressPoint.y) > slop;
  };
  if (m_ButtonDown) {
    if (m_ColumnSizing) {
      TrackColumnResize(FALSE);
      return;
    }
    if (m_PressedColumn != -1 && beyond(listctrl::kHeaderDragSlop)) {
      BeginDragColumn();
      return;
    }
    if (m_BandArmed && beyond(listctrl::kBandSlop)) m_BandActive = TRUE;
    if (m_BandActive) TrackSelectionRect(point);
    return;
  }
  int position = -1;
  BOOL onDivider = FALSE;
  BOOL onHeader = HitTestHeader(point, position, onDivider);
  if (IsThemed()) {
    if (onHeader && position != m_HotColumn) {
      m_HotColumn = position;
      InvalidateHeader();
    } else if (!onHeader && m_HotColumn != -1) {
      m_HotColumn = -1;
      InvalidateHeader();
    }
  }
  if (onHeader) {
    HideTitleTip(TRUE);
    if (onDivider) ::SetCursor(m_DividerCursor);
    return;
  }
  int item = -1;
  position = -1;
  if (!HitTest(point, item, position)) {
    m_HotItem = m_HotSubItem = -1;
    HideTitleTip(TRUE);
    return;
  }
  m_HotItem = item;
  m_HotSubItem = position;
  ShowTitleTip(item, position, point);
}

template <class T>
void CListImpl<T>::OnLButtonUp(UINT keyFlags, POINT point) {
  if (m_ButtonDown) ReleaseOwnCapture();
  if (!m_ColumnSizing && m_PressedColumn != -1) SortColumn(m_PressedColumn);
  if (m_ColumnSizing || m_PressedColumn != -1) {
    m_ColumnSizing = FALSE;
    m_SizingColumn = -1;
    m_PressedColumn = -1;
    m_SizingStartWidth = m_SizingStartX = 0;
    InvalidateHeader();
  }
  m_BandArmed = FALSE;
  m_ButtonDown = FALSE;
  m_PressPoint = m_PressContentPoint = POINT{0, 0};
  if (m_BandActive) {
    m_BandActive = FALSE;
    this->Invalidate();
    return;
  }
  int item = -1, position = -1;
  if (!HitTest(point, item, position)) item = position = -1;
  if (item != -1 && IsSelected(item) && m_Selection.size() > 1 && !(keyFlags & (MK_SHIFT | MK_CONTROL)))
    SelectItem(item, position, keyFlags);
  NotifyParent(item, position, ListLeftButtonUp);
}

template <class T>
void CListImpl<T>::OnLButtonDoubleClick(UINT keyFlags, POINT point) {
  (void)keyFlags;
  HideTitleTip(FALSE);
  // The double click first acts as a plain press.
  this->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(point.x, point.y));
  int position = -1, item = -1;
  BOOL onDivider = FALSE;
  if (HitTestHeader(point, position, onDivider) && onDivider) AutoSizeColumn(position);
  position = -1;
  if (!HitTest(point, item, position)) item = position = -1;
  NotifyParent(item, position, ListDoubleClick);
}

template <class T>
void CListImpl<T>::OnRButtonDown(UINT keyFlags, POINT point) {
  EndSmoothScroll();
  this->SetFocus();
  HideTitleTip(FALSE);
  int item = -1, position = -1;
  if (HitTest(point, item, position) && !IsSelected(item)) SelectItem(item, position, keyFlags);
}

template <class T>
void CListImpl<T>::OnRButtonUp(UINT keyFlags, POINT point) {
  (void)keyFlags;
  int item = -1, position = -1;
  if (!HitTest(point, item, position)) {
    item = position = -1;
    ResetSelected();
  }
  NotifyParent(item, position, ListRightButtonUp);
}

template <class T>
void CListImpl<T>::OnMouseLeave() {
  m_MouseTracked = FALSE;
  if (m_HotColumn != -1) {
    m_HotColumn = -1;
    InvalidateHeader();
  }
  if (m_HotItem != -1 || m_HotSubItem != -1) {
    m_HotItem = m_HotSubItem = -1;
    this->Invalidate();
  }
}

template <class T>
void CListImpl<T>::OnCancelMode() {
  if (m_ButtonDown) ReleaseOwnCapture();
  HideTitleTip(TRUE);
  m_DropArrows.Hide();
  EndBandAndSizing();
  if (m_PressedColumn != -1) InvalidateHeader();
  m_PressedColumn = -1;
  m_DragColumn = -1;
}

template <class T>
BOOL CListImpl<T>::OnMouseWheel(int delta, POINT point) {
  (void)point;
  HideTitleTip(TRUE);
  if (m_RowHeight <= 0) return TRUE;
  // The page setting scrolls a page of whole rows per notch.
  int perNotch = m_WheelScrollLines == listctrl::kWheelPageScroll ? GetCountPerPage(FALSE) : m_WheelScrollLines;
  int lines = delta * perNotch / WHEEL_DELTA;
  int pos = VPos() - lines * m_RowHeight;
  if (lines > 0) pos = std::max(0, pos);
  ResetScrollBars(SB_VERT, pos, FALSE);
  this->Invalidate();
  return TRUE;
}

template <class T>
void CListImpl<T>::OnTimer(UINT_PTR id) {
  switch (id) {
    case ListTimerColumnResize: TrackColumnResize(TRUE); break;
    case ListTimerBringIntoView: {
      this->KillTimer(ListTimerBringIntoView);
      int row = -1, column = -1;
      if (GetFocusItem(row, column)) EnsureItemVisible(row, column);
      break;
    }
    case ListTimerRubberBand: {
      if (!m_BandActive) {
        this->KillTimer(ListTimerRubberBand);
        break;
      }
      POINT point{GET_X_LPARAM(::GetMessagePos()), GET_Y_LPARAM(::GetMessagePos())};
      this->ScreenToClient(&point);
      AutoScroll(point);
      UpdateSelectionRect();
      break;
    }
    case ListTimerSmoothScroll:
      if (!SmoothScrollStep()) EndSmoothScroll();
      break;
    default: break;
  }
}

template <class T>
void CListImpl<T>::OnSize() {
  EndSmoothScroll();
  ResetScrollBars(SB_BOTH, -1, FALSE);
  this->Invalidate();
}

template <class T>
void CListImpl<T>::OnVScroll(int code) {
  HideTitleTip(TRUE);
  if (m_RowHeight <= 0) return;
  int pos = VPos();
  int page = ClientRect().bottom - GetHeaderHeight();
  int next = pos;
  bool animated = false;
  switch (code) {
    case SB_LINEUP: next = std::max(0, pos - m_RowHeight), animated = true; break;
    case SB_LINEDOWN: next = pos + m_RowHeight, animated = true; break;
    case SB_PAGEUP: next = std::max(0, pos - page), animated = true; break;
    case SB_PAGEDOWN: next = pos + page, animated = true; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (!this->GetScrollInfo(SB_VERT, &info) || info.nTrackPos == pos) return;
      next = info.nTrackPos;
      break;
    }
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = ItemCount() * m_RowHeight; break;
    case SB_ENDSCROLL: m_SmoothScrolling = FALSE; return;
    default: return;
  }
  int oldTop = pos / m_RowHeight;
  ResetScrollBars(SB_VERT, next, FALSE);
  if (animated && m_SmoothScroll && !m_SmoothScrolling) m_SmoothScrolling = BeginSmoothScroll(oldTop, GetTopItem());
  else EndSmoothScroll();
}

template <class T>
void CListImpl<T>::OnHScroll(int code) {
  HideTitleTip(TRUE);
  EndSmoothScroll();
  int pos = HPos();
  int width = ClientRect().right;
  int last = m_TotalWidth - 1;
  int next = pos;
  switch (code) {
    case SB_LINELEFT: next = std::max(0, pos - listctrl::kLineScrollStep); break;
    case SB_LINERIGHT: next = std::min(pos + listctrl::kLineScrollStep, last); break;
    case SB_PAGELEFT: next = std::max(0, pos - width); break;
    case SB_PAGERIGHT: next = std::min(pos + width, last); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (!this->GetScrollInfo(SB_HORZ, &info) || info.nTrackPos == pos) return;
      next = info.nTrackPos;
      break;
    }
    case SB_LEFT: next = 0; break;
    case SB_RIGHT: next = last; break;
    default: return;
  }
  // The same range as ResetScrollBars: none when the page covers the columns.
  int maximum = width >= last ? 0 : last;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, maximum),
                  static_cast<UINT>(std::max(0, width)), next, 0};
  this->SetScrollInfo(SB_HORZ, &info, TRUE);
  m_HorzScrollVisible = maximum > width;
  this->Invalidate();
}

template <class T>
BOOL CListImpl<T>::EnsureItemVisible(int item, int position) {
  if (IsItemVisible(item, position)) return TRUE;
  HideTitleTip(TRUE);
  if (m_RowHeight <= 0) return FALSE;
  RECT client = ClientRect();
  int header = GetHeaderHeight();
  int top = GetTopItem();
  int y = header + (item - top) * m_RowHeight;
  int newTop = top;
  if (y < header) {
    newTop = item;
  } else if (y + m_RowHeight > client.bottom) {
    int area = client.bottom - header;
    newTop = m_RowHeight > area ? item : item - std::max(1, area / m_RowHeight) + 1;
  }
  if (newTop != top) this->SetScrollPos(SB_VERT, newTop * m_RowHeight, TRUE);
  if (m_FocusSubItemMode && position != -1) {
    RECT column;
    if (!GetColumnRect(position, column)) return FALSE;
    int by = 0;
    if (column.right - column.left > client.right - client.left) by = column.left;
    else if (column.left < 0) by = column.left;
    else if (column.right > client.right) by = column.right - client.right;
    if (by != 0) this->SetScrollPos(SB_HORZ, HPos() + by, TRUE);
  }
  this->Invalidate();
  return TRUE;
}

template <class T>
void CListImpl<T>::TrackSelectionRect(POINT point) {
  HideTitleTip(TRUE);
  POINT now{point.x + HPos(), point.y + VPos()};
  m_BandRect = RECT{std::min(m_PressContentPoint.x, now.x), std::min(m_PressContentPoint.y, now.y),
                    std::max(m_PressContentPoint.x, now.x), std::max(m_PressContentPoint.y, now.y)};
  // A straight vertical band still spans rows; a flat one spans nothing yet.
  if (m_BandRect.bottom == m_BandRect.top) return;
  UpdateSelectionRect();
  this->SetTimer(ListTimerRubberBand, listctrl::kRubberBandMs);
  DWORD tick = ::GetTickCount();
  if (tick - m_BandScrollTick > listctrl::kBandScrollIntervalMs && AutoScroll(point)) m_BandScrollTick = tick;
  this->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

template <class T>
void CListImpl<T>::UpdateSelectionRect() {
  m_Selection.clear();
  int count = ItemCount();
  if (m_BandRect.left < m_TotalWidth - 1 && m_RowHeight > 0 && count > 0) {
    int header = GetHeaderHeight();
    int vpos = VPos();
    int top = vpos / m_RowHeight;
    // Rows under the band's top and bottom pixels, as the display places
    // them now; floor division, so that pixels above the first row shown
    // belong to the rows above it.
    auto rowAt = [&](int contentY) {
      int y = contentY - vpos - header;
      int q = y / m_RowHeight;
      if (y % m_RowHeight != 0 && y < 0) --q;
      return q + top;
    };
    int first = std::max(0, rowAt(m_BandRect.top));
    int last = std::min(count - 1, rowAt(m_BandRect.bottom));
    for (int row = first; row <= last; ++row) {
      if (m_Selection.empty()) m_AnchorItem = row;
      m_Selection.insert(row);
      m_FocusItem = row;
      m_FocusSubItem = -1;
    }
  }
  if (m_Selection.empty()) m_AnchorItem = -1;
}

template <class T>
BOOL CListImpl<T>::AutoScroll(POINT point) {
  RECT client = ClientRect();
  BOOL scrolled = FALSE;
  if (point.y < GetHeaderHeight()) {
    int old = VPos();
    this->SendMessage(WM_VSCROLL, SB_LINEUP);
    int pos = VPos();
    if (pos != old) {
      m_BandRect.top = pos + GetHeaderHeight() - 1;
      m_BandRect.bottom = std::max(static_cast<int>(m_PressContentPoint.y), pos + static_cast<int>(point.y) - 1);
      scrolled = TRUE;
    }
  } else if (point.y >= client.bottom) {
    int old = VPos();
    this->SendMessage(WM_VSCROLL, SB_LINEDOWN);
    int pos = VPos();
    if (pos != old) {
      m_BandRect.top = std::min(static_cast<int>(m_PressContentPoint.y), pos + static_cast<int>(point.y) + 1);
      m_BandRect.bottom = pos + client.bottom + 1;
      scrolled = TRUE;
    }
  }
  if (point.x < client.left) {
    int old = HPos();
    this->SendMessage(WM_HSCROLL, SB_LINELEFT);
    int pos = HPos();
    if (pos != old) {
      m_BandRect.left = pos + client.left - 1;
      m_BandRect.right = std::max(static_cast<int>(m_PressContentPoint.x), pos + static_cast<int>(point.x) - 1);
      scrolled = TRUE;
    }
  } else if (point.x >= client.right) {
    int old = HPos();
    this->SendMessage(WM_HSCROLL, SB_LINERIGHT);
    int pos = HPos();
    if (pos != old) {
      m_BandRect.left = std::min(static_cast<int>(m_PressContentPoint.x), pos + static_cast<int>(point.x) + 1);
      m_BandRect.right = pos + client.right + 1;
      scrolled = TRUE;
    }
  }
  return scrolled;
}

template <class T>
BOOL CListImpl<T>::BeginSmoothScroll(int oldTop, int newTop) {
  if (oldTop == newTop || m_RowHeight <= 0) return FALSE;
  int rows = std::abs(newTop - oldTop);
  int distance = rows * m_RowHeight;
  int steps = std::clamp(rows, 4, 8);
  m_ScrollRemaining = distance;
  m_ScrollSteps = steps;
  // At least a pixel a step, so that the animation always ends.
  m_ScrollStep = std::max(1, (distance - steps) / steps);
  m_SmoothScrollDown = oldTop < newTop;

  RECT client = ClientRect();
  int width = client.right, height = (GetCountPerPage(TRUE) + rows) * m_RowHeight;
  if (width <= 0) return FALSE;
  HBITMAP snapshot = nullptr;
  {
    CClientDC window(this->m_hWnd);
    CDC memory;
    memory.CreateCompatibleDC(window);
    snapshot = ::CreateCompatibleBitmap(window, width, height);
    if (!snapshot) return FALSE;
    HBITMAP old = memory.SelectBitmap(snapshot);
    DrawBackground(memory.m_hDC);
    int y = 0;
    for (int row = std::min(oldTop, newTop), count = ItemCount(); row < count && y < height; ++row, y += m_RowHeight) {
      RECT rowRect{-HPos(), y, m_TotalWidth - 1, y + m_RowHeight};
      DrawItem(memory.m_hDC, row, rowRect);
    }
    memory.SelectBitmap(old);
  }
  if (m_ScrollSnapshot) ::DeleteObject(m_ScrollSnapshot);
  m_ScrollSnapshot = snapshot;
  SmoothScrollStep();
  this->SetTimer(ListTimerSmoothScroll, listctrl::kSmoothScrollMs);
  return TRUE;
}

template <class T>
BOOL CListImpl<T>::SmoothScrollStep() {
  // Most of the way in equal steps, the last steps + 1 pixels one by one.
  if (m_ScrollRemaining <= m_ScrollSteps) {
    m_ScrollRemaining -= 1;
  } else {
    m_ScrollRemaining -= m_ScrollStep;
    if (m_ScrollRemaining < m_ScrollStep) m_ScrollRemaining = m_ScrollSteps;
  }
  if (!m_ScrollSnapshot || m_ScrollRemaining < 0) return FALSE;
  RECT client = ClientRect();
  int header = GetHeaderHeight();
  BITMAP info{};
  ::GetObjectW(m_ScrollSnapshot, sizeof info, &info);
  int source = m_SmoothScrollDown ? info.bmHeight - GetCountPerPage(TRUE) * m_RowHeight - m_ScrollRemaining
                                  : m_ScrollRemaining;
  CClientDC window(this->m_hWnd);
  CDC memory;
  memory.CreateCompatibleDC(window);
  HBITMAP old = memory.SelectBitmap(m_ScrollSnapshot);
  window.BitBlt(0, header, client.right, client.bottom - header, memory, 0, source, SRCCOPY);
  memory.SelectBitmap(old);
  return TRUE;
}

template <class T>
void CListImpl<T>::EndSmoothScroll() {
  this->KillTimer(ListTimerSmoothScroll);
  if (m_ScrollSnapshot) ::DeleteObject(m_ScrollSnapshot);
  m_ScrollSnapshot = nullptr;
  this->Invalidate();
}

template <class T>
HBITMAP CListImpl<T>::MakeDragImage(int position) const {
  RECT column;
  if (!GetColumnRect(position, column)) return nullptr;
  int width = column.right - column.left, height = m_HeaderHeight;
  if (width <= 0 || height <= 0) return nullptr;
  CClientDC window(this->m_hWnd);
  CDC memory;
  memory.CreateCompatibleDC(window);
  HBITMAP bitmap = ::CreateCompatibleBitmap(window, width, height);
  if (!bitmap) return nullptr;
  HBITMAP old = memory.SelectBitmap(bitmap);
  RECT item{0, 0, width, height};
  auto* self = const_cast<CListImpl*>(this);
  if (IsThemed()) {
    ::DrawThemeBackground(m_HeaderTheme, memory, HP_HEADERITEM, HIS_PRESSED, &item, nullptr);
  } else {
    memory.FillSolidRect(&item, m_Colours[ListColourHeaderFace]);
    memory.Draw3dRect(&item, m_Colours[ListColourHeaderLight], m_Colours[ListColourHeaderShadow]);
  }
  self->DrawHeaderContent(memory.m_hDC, position, item, TRUE);
  memory.SelectBitmap(old);
  return bitmap;
}

template <class T>
void CListImpl<T>::BeginDragColumn() {
  HideTitleTip(TRUE);
  RECT column;
  if (!GetColumnRect(m_PressedColumn, column)) return;
  m_DragColumn = m_PressedColumn;
  m_DropPosition = -1;
  SHDRAGIMAGE image{};
  image.hbmpDragImage = MakeDragImage(m_PressedColumn);
  image.sizeDragImage = SIZE{column.right - column.left, m_HeaderHeight};
  image.ptOffset = POINT{image.sizeDragImage.cx / 2, image.sizeDragImage.cy / 2};
  image.crColorKey = m_Colours[ListColourBackground];
  m_DragDrop.DoDragDrop(image.hbmpDragImage ? &image : nullptr);
  // Still ours unless the drag-image service took it.
  if (image.hbmpDragImage) ::DeleteObject(image.hbmpDragImage);
  m_DropArrows.Hide();
  if (m_ButtonDown) {
    ReleaseOwnCapture();
    m_ButtonDown = FALSE;
    m_BandArmed = FALSE;
    m_PressPoint = m_PressContentPoint = POINT{0, 0};
  }
  if (m_PressedColumn != -1) {
    m_PressedColumn = -1;
    InvalidateHeader();
  }
  m_DragColumn = -1;
  m_DropPosition = -1;
}

template <class T>
BOOL CListImpl<T>::ShowDropArrows(POINT point) {
  int hot = m_HotColumn;
  m_HotColumn = m_DropPosition = -1;
  if (!m_ShowHeader) return FALSE;
  int position = -1;
  BOOL onDivider = FALSE;
  RECT column;
  if (HitTestHeader(point, position, onDivider) && GetColumnRect(position, column)) {
    m_HotColumn = position;
    // The right half of a column is the boundary after it.
    m_DropPosition = point.x >= column.left + (column.right - column.left) / 2 ? position + 1 : position;
  }
  if (IsThemed() && m_HotColumn != hot) InvalidateHeader();
  // Before the dragged column or right after it is where it already is.
  if (m_DropPosition == m_DragColumn || m_DropPosition == m_DragColumn + 1) m_DropPosition = -1;
  if (m_DropPosition == -1) {
    m_DropArrows.Hide();
    return FALSE;
  }
  RECT edge;
  POINT at{0, m_HeaderHeight / 2};
  if (m_DropPosition < GetColumnCount() && GetColumnRect(m_DropPosition, edge)) at.x = edge.left;
  else if (GetColumnRect(GetColumnCount() - 1, edge)) at.x = edge.right;
  this->ClientToScreen(&at);
  m_DropArrows.Show(at);
  return TRUE;
}

template <class T>
BOOL CListImpl<T>::ShowTitleTip(int item, int position, POINT point) {
  if (item == m_TitleTipItem && position == m_TitleTipSubItem) return FALSE;
  RECT cell;
  if (!GetItemRect(item, position, cell)) {
    HideTitleTip(TRUE);
    return FALSE;
  }
  RECT text = cell;
  text.left += position == 0 ? 4 : 3;
  ::InflateRect(&text, -4, 0);
  if (!::PtInRect(&text, point)) return FALSE;
  std::wstring value = ItemText(item, GetColumnIndex(position));
  if (value.empty()) {
    HideTitleTip(TRUE);
    return FALSE;
  }
  RECT screen = text;
  this->ClientToScreen(&screen);
  if (!m_TitleTip.Show(screen, value, Model()->GetItemToolTip(item, GetColumnIndex(position)))) {
    HideTitleTip(TRUE);
    return FALSE;
  }
  m_TitleTipItem = item;
  m_TitleTipSubItem = position;
  return TRUE;
}

template <class T>
void CListImpl<T>::HideTitleTip(BOOL resetCell) {
  if (resetCell) m_TitleTipItem = m_TitleTipSubItem = -1;
  if (m_TitleTip.m_hWnd && ::GetCapture() == m_TitleTip.m_hWnd) ::ReleaseCapture();
  if (m_TitleTip.IsWindow()) m_TitleTip.Hide();
}
