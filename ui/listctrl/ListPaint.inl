// CListImpl<T>: painting, through the double buffer: the background, the
// rows with their selection and focus cell, the rubber band and, last, the
// header over anything that reaches under it. Painting changes no state;
// every pen, brush, DC and bitmap it makes lives for one call. Included by
// ListImpl.h.
#pragma once

template <class T>
void CListImpl<T>::DoPaint(CDCHandle dc) {
  int saved = dc.SaveDC();
  DrawBackground(dc);
  // Until the font is measured there are no rows and no header to draw.
  if (m_RowHeight > 0) {
    DrawRows(dc);
    DrawSelectionRect(dc);
    DrawHeader(dc);
  }
  dc.RestoreDC(saved);
}

template <class T>
int CListImpl<T>::GetTotalHeight() const {
  return std::max(1, ItemCount() * m_RowHeight + GetHeaderHeight());
}

template <class T>
void CListImpl<T>::DrawBackground(CDCHandle dc) {
  RECT clip;
  if (dc.GetClipBox(&clip) == ERROR) return;
  dc.SetBkColor(m_Colours[ListColourBackground]);
  dc.ExtTextOut(0, 0, ETO_OPAQUE, &clip, L"", 0);
}

template <class T>
void CListImpl<T>::DrawRows(CDCHandle dc) {
  RECT clip;
  if (dc.GetClipBox(&clip) == ERROR) return;
  RECT row{-HPos(), GetHeaderHeight(), m_TotalWidth - 1, 0};
  for (int item = GetTopItem(), count = ItemCount(); item < count; ++item) {
    row.bottom = row.top + m_RowHeight;
    if (row.top >= clip.bottom || row.left >= clip.right) break;
    if (row.bottom > clip.top && row.right > clip.left) DrawItem(dc, item, row);
    row.top = row.bottom;
  }
}

template <class T>
void CListImpl<T>::DrawItem(CDCHandle dc, int item, const RECT& rowRect) {
  RECT clip;
  if (dc.GetClipBox(&clip) == ERROR) return;
  int focusRow = -1, focusColumn = -1;
  GetFocusItem(focusRow, focusColumn);
  bool selected = IsSelected(item) != FALSE;
  bool focused = ::GetFocus() == this->m_hWnd;
  bool themed = IsThemed() != FALSE;
  if (selected) {
    if (themed) {
      DrawRoundRect(dc, rowRect, m_Colours[focused ? ListColourSelectionOuterFocused : ListColourSelectionOuterUnfocused],
                    m_Colours[focused ? ListColourSelectionInnerFocused : ListColourSelectionInnerUnfocused]);
      RECT inner = rowRect;
      ::InflateRect(&inner, -2, -2);
      DrawGradient(dc, inner, m_Colours[focused ? ListColourSelectionTopFocused : ListColourSelectionTopUnfocused],
                   m_Colours[focused ? ListColourSelectionBottomFocused : ListColourSelectionBottomUnfocused]);
    } else {
      dc.FillSolidRect(&rowRect, m_Colours[ListColourSelection]);
    }
  }
  dc.SelectFont(m_ListFont);
  dc.SetBkMode(TRANSPARENT);
  int left = rowRect.left;
  for (int position = 0; position < GetColumnCount(); ++position) {
    const CListColumn& column = m_Columns[position];
    // Cells are a pixel narrower than their columns: the pixel between
    // them stays the row's.
    RECT cell{left, rowRect.top, left + column.m_Width - 1, rowRect.bottom};
    left = cell.right + 1;
    // A cell of a pixel or none would only draw over its neighbours.
    if (cell.right < clip.left || column.m_Width <= 1) continue;
    if (cell.left >= clip.right) break;
    bool focusCell = m_FocusSubItemMode && item == focusRow && position == focusColumn;
    if (focusCell) {
      if (themed && focused) {
        DrawRoundRect(dc, cell, m_Colours[ListColourSelectionOuterFocused], m_Colours[ListColourSelectionInnerFocused]);
        RECT inner = cell;
        ::InflateRect(&inner, -2, -2);
        DrawGradient(dc, inner, m_Colours[ListColourFocusCellTop], m_Colours[ListColourFocusCellBottom]);
      } else if (!themed) {
        dc.FillSolidRect(&cell, m_Colours[ListColourFocusCellFlat]);
      }
    }
    RECT text = cell;
    text.left += position == 0 ? 4 : 3;
    ::InflateRect(&text, -4, 0);
    if (text.right <= text.left) continue;
    dc.SetTextColor(m_Colours[selected && !focusCell && !themed ? ListColourSelectedText : ListColourItemText]);
    std::wstring value = ItemText(item, column.m_Index);
    if (!value.empty()) dc.DrawText(value.c_str(), static_cast<int>(value.size()), &text, listctrl::kTextFlags);
  }
}

template <class T>
void CListImpl<T>::DrawGradient(CDCHandle dc, const RECT& rect, COLORREF top, COLORREF bottom) {
  DrawVerticalGradient(dc, rect, top, bottom);
}

template <class T>
void CListImpl<T>::DrawRoundRect(CDCHandle dc, const RECT& rect, COLORREF outer, COLORREF inner) const {
  HPEN outerPen = ::CreatePen(PS_SOLID, 1, outer);
  HBRUSH fill = ::CreateSolidBrush(m_Colours[ListColourBackground]);
  HPEN innerPen = ::CreatePen(PS_SOLID, 1, inner);
  HPEN oldPen = dc.SelectPen(outerPen);
  HBRUSH oldBrush = dc.SelectBrush(fill);
  RECT r = rect;
  dc.RoundRect(r.left, r.top, r.right, r.bottom, 5, 5);
  ::InflateRect(&r, -1, -1);
  dc.SelectPen(innerPen);
  dc.RoundRect(r.left, r.top, r.right, r.bottom, 2, 2);
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
  ::DeleteObject(outerPen);
  ::DeleteObject(fill);
  ::DeleteObject(innerPen);
}

template <class T>
void CListImpl<T>::DrawSelectionRect(CDCHandle dc) {
  if (!m_BandActive) return;
  RECT band = m_BandRect;
  int hpos = HPos(), vpos = VPos();
  ::OffsetRect(&band, -hpos, -vpos);
  RECT client = ClientRect();
  int header = GetHeaderHeight();
  RECT area = client;
  area.top = header;
  // At an end of the range the band stops at the edge it would pass.
  if (hpos >= m_TotalWidth - client.right && band.right > client.right) band.right = client.right;
  if (hpos == 0 && band.left < client.left) band.left = client.left;
  if (vpos > GetTotalHeight() + header - client.bottom && band.bottom > client.bottom) band.bottom = client.bottom;
  if (vpos == 0 && band.top < header) band.top = header;
  bool themed = IsThemed() != FALSE;
  RECT visible;
  if (::IntersectRect(&visible, &band, &area)) {
    int width = visible.right - visible.left, height = visible.bottom - visible.top;
    CDC painted, tinted;
    painted.CreateCompatibleDC(dc);
    tinted.CreateCompatibleDC(dc);
    CBitmap paintedBitmap, tintedBitmap;
    paintedBitmap.CreateCompatibleBitmap(dc, width, height);
    tintedBitmap.CreateCompatibleBitmap(dc, width, height);
    HBITMAP oldPainted = painted.SelectBitmap(paintedBitmap);
    HBITMAP oldTinted = tinted.SelectBitmap(tintedBitmap);
    painted.BitBlt(0, 0, width, height, dc, visible.left, visible.top, SRCCOPY);
    RECT whole{0, 0, width, height};
    tinted.FillSolidRect(&whole, m_Colours[themed ? ListColourSelection : ListColourFocusCellFlat]);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, listctrl::kBandAlpha, 0};
    tinted.AlphaBlend(0, 0, width, height, painted, 0, 0, width, height, blend);
    dc.BitBlt(visible.left, visible.top, width, height, tinted, 0, 0, SRCCOPY);
    painted.SelectBitmap(oldPainted);
    tinted.SelectBitmap(oldTinted);
  }
  CBrush frame;
  frame.CreateSolidBrush(m_Colours[themed ? ListColourSelection : ListColourItemText]);
  dc.FrameRect(&band, frame);
}

// One header item: its face (the theme's part or the flat look), then its
// content.
template <class T>
void CListImpl<T>::DrawHeaderItem(CDCHandle dc, int position, const RECT& item, BOOL pressed) {
  if (IsThemed()) {
    int state = pressed ? HIS_PRESSED : position == m_HotColumn ? HIS_HOT : HIS_NORMAL;
    ::DrawThemeBackground(m_HeaderTheme, dc, HP_HEADERITEM, state, &item, nullptr);
  } else {
    if (pressed) dc.FillSolidRect(&item, m_Colours[ListColourHeaderPressed]);
    CPen shadow, light;
    shadow.CreatePen(PS_SOLID, 1, m_Colours[ListColourHeaderShadow]);
    light.CreatePen(PS_SOLID, 1, m_Colours[ListColourHeaderLight]);
    HPEN old = dc.SelectPen(shadow);
    dc.MoveTo(item.right - 1, item.top + 4);
    dc.LineTo(item.right - 1, m_HeaderHeight - 4);
    dc.SelectPen(light);
    dc.MoveTo(item.right, item.top + 4);
    dc.LineTo(item.right, m_HeaderHeight - 4);
    dc.SelectPen(old);
  }
  DrawHeaderContent(dc, position, item, FALSE);
}

// The image, the text and, on the sorted column of the header itself, the
// sort arrow. The picture of a dragged column has no arrow, and an image
// without text sits in its middle.
template <class T>
void CListImpl<T>::DrawHeaderContent(CDCHandle dc, int position, const RECT& item, BOOL dragImage) {
  const CListColumn& column = m_Columns[position];
  RECT text = item;
  text.left += position == 0 ? 4 : 3;
  ::OffsetRect(&text, 0, 1);
  bool arrow = !dragImage && m_SortEnabled && item.right - item.left > listctrl::kArrowRoom &&
               column.m_Index == m_SortColumn;
  if (arrow) text.right -= listctrl::kArrowRoom;
  text.left += 4;
  text.right -= 5;
  int imageWidth = listctrl::kImageSize, imageHeight = listctrl::kImageSize;
  if (m_ImageList) ::ImageList_GetIconSize(m_ImageList, &imageWidth, &imageHeight);
  auto drawImage = [&](int image, int x, int y, int right, int bottom) {
    int cx = std::min(imageWidth, right - x), cy = std::min(imageHeight, bottom - y);
    if (m_ImageList && cx > 0 && cy > 0)
      ::ImageList_DrawEx(m_ImageList, image, dc, x, y, cx, cy, CLR_DEFAULT, CLR_DEFAULT, ILD_TRANSPARENT);
  };
  if (column.m_Image != -1) {
    int x = text.left;
    if (dragImage && column.m_Text.empty())
      x = (item.left + item.right) / 2 - imageWidth / 2 - (IsThemed() ? 1 : 0);
    drawImage(column.m_Image, x, (item.top + item.bottom) / 2 - imageHeight / 2,
              dragImage ? item.right : item.right - 2, item.bottom);
    text.left += imageWidth + 4;
  }
  if (text.right > text.left && !column.m_Text.empty()) {
    dc.SelectFont(m_ListFont);
    dc.SetTextColor(m_Colours[ListColourHeaderText]);
    dc.SetBkMode(TRANSPARENT);
    RECT r = text;
    dc.DrawText(column.m_Text.c_str(), static_cast<int>(column.m_Text.size()), &r, listctrl::kTextFlags);
  }
  if (arrow) {
    int image = m_SortAscending ? listctrl::kSortArrowAscending : listctrl::kSortArrowDescending;
    drawImage(image, text.right + 4, (item.bottom - item.top) / 2 - 3, item.right, item.bottom);
  }
}

template <class T>
void CListImpl<T>::DrawHeader(CDCHandle dc) {
  RECT clip;
  if (!m_ShowHeader || dc.GetClipBox(&clip) == ERROR || clip.top >= m_HeaderHeight) return;
  RECT client = ClientRect();
  RECT strip = client;
  strip.bottom = m_HeaderHeight;
  bool themed = IsThemed() != FALSE;
  if (!themed) dc.FillSolidRect(&strip, m_Colours[ListColourHeaderFace]);
  RECT item = strip;
  item.left = strip.left - HPos();
  for (int position = 0; position < GetColumnCount(); ++position) {
    item.right = item.left + m_Columns[position].m_Width;
    if (item.left >= clip.right) break;
    if (item.right >= clip.left) DrawHeaderItem(dc, position, item, position == m_PressedColumn);
    item.left = item.right;
  }
  if (themed) {
    if (m_TotalWidth < client.right) {
      RECT rest{m_TotalWidth, 0, client.right + 2, m_HeaderHeight};
      ::DrawThemeBackground(m_HeaderTheme, dc, HP_HEADERITEM, HIS_NORMAL, &rest, nullptr);
    }
  } else if (m_TotalWidth > 0) {
    dc.Draw3dRect(client.left, 0, client.right + 2 - client.left, m_HeaderHeight, m_Colours[ListColourHeaderLight],
                  m_Colours[ListColourHeaderShadow]);
  }
}
