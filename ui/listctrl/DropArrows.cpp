// The drop arrows of the header drag (DropArrows.h).
#include "ui/listctrl/DropArrows.h"

#include "ui/listctrl/ListWindowClasses.h"

namespace {

constexpr COLORREF kArrowColour = RGB(255, 0, 0);

}  // namespace

CDropArrows::~CDropArrows() { DeleteBrush(); }

void CDropArrows::DeleteBrush() {
  if (m_Brush) ::DeleteObject(m_Brush);
  m_Brush = nullptr;
}

BOOL CDropArrows::Create(HWND list, int headerHeight) {
  Destroy();
  m_Brush = ::CreateSolidBrush(kArrowColour);
  if (!m_Brush) return FALSE;
  // A header 20 high gives 40: the overhang above, the header, the overhang below.
  m_Height = headerHeight + 2 * kOverhang;
  RECT place{0, 0, kWidth, m_Height};
  if (!CWindowImpl::Create(list, place)) {
    DeleteBrush();
    return FALSE;
  }
  RememberWindowClass(GetWndClassInfo().m_wc.lpszClassName, _Module.GetModuleInstance(), &GetWndClassInfo().m_atom);

  const int h = m_Height;
  // With a height of 40 the upper tip is at y 9 and the lower at y 30, just outside the header's
  // rows 10 to 29.
  const POINT down[] = {{8, 0}, {8, 4}, {11, 4}, {6, 9}, {1, 4}, {4, 4}, {4, 0}};
  const POINT up[] = {{4, h}, {4, h - 4}, {0, h - 4}, {6, h - 10}, {12, h - 4}, {8, h - 4}, {8, h}};
  HRGN upper = ::CreatePolygonRgn(down, 7, ALTERNATE);
  HRGN lower = ::CreatePolygonRgn(up, 7, ALTERNATE);
  HRGN both = ::CreateRectRgn(0, 0, 0, 0);
  bool made = upper && lower && both && ::CombineRgn(both, upper, lower, RGN_OR) != ERROR;
  if (upper) ::DeleteObject(upper);
  if (lower) ::DeleteObject(lower);
  // Once set, the region belongs to the window.
  if (made && ::SetWindowRgn(m_hWnd, both, FALSE)) return TRUE;
  // Reached only when the window did not take the region, so it is still ours to delete.
  if (both) ::DeleteObject(both);
  Destroy();
  return FALSE;
}

void CDropArrows::Show(POINT screen) {
  if (!IsWindow()) return;
  // For the point (300, 200) and height 40 the window goes to (293, 180), which puts both tips, at
  // x 6, on screen column 299.
  SetWindowPos(nullptr, screen.x - 7, screen.y - m_Height / 2, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CDropArrows::Hide() {
  if (IsWindow()) ShowWindow(SW_HIDE);
}

void CDropArrows::Destroy() {
  if (IsWindow()) DestroyWindow();
  m_hWnd = nullptr;
  DeleteBrush();
}

LRESULT CDropArrows::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&) {
  RECT all{0, 0, kWidth, m_Height};
  if (m_Brush) ::FillRect(reinterpret_cast<HDC>(wParam), &all, m_Brush);
  return 1;
}

LRESULT CDropArrows::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  // The list's destruction also destroys this owned popup without a call to Destroy, so the brush
  // is freed here too; DeleteBrush may run twice because it clears the handle.
  DeleteBrush();
  handled = FALSE;
  return 0;
}
