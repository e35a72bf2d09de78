// The marker of the drop position during a header drag: a red arrow above
// the header pointing down at the column boundary and one below it pointing
// up, in a disabled popup (window class "DropArrows") whose window region is
// the two arrows, so that nothing else of it shows.
#pragma once

#include <wtl/atl.h>

class CDropArrows
    : public CWindowImpl<CDropArrows, CWindow, CWinTraits<WS_POPUP | WS_DISABLED, WS_EX_TOOLWINDOW>> {
 public:
  DECLARE_WND_CLASS_EX(L"DropArrows", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

  static constexpr int kWidth = 12;
  // Reaches this far above and below the header.
  static constexpr int kOverhang = 10;

  CDropArrows() = default;
  ~CDropArrows() override;

  BEGIN_MSG_MAP(CDropArrows)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
  END_MSG_MAP()

  // The hidden window, owned by the list, for a header `headerHeight` high.
  // FALSE, with nothing left behind, when any part of it fails.
  BOOL Create(HWND list, int headerHeight);
  // Places the arrows' tips at the screen point (the boundary's middle).
  void Show(POINT screen);
  void Hide();
  void Destroy();
  int Height() const { return m_Height; }

 private:
  LRESULT OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
  void DeleteBrush();

  HBRUSH m_Brush = nullptr;
  int m_Height = 0;
};
