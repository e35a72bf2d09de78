// CDoubleBufferImpl and CMemoryDC: no erase, DoPaint into a memory DC over
// the paint rectangle with client coordinates kept, WM_PRINTCLIENT over the
// whole client area, and the GDI wrappers' objects released afterwards.
#include <win32/standin.h>
#include <wtl/atl.h>

#include <gtest/gtest.h>

namespace {

class Buffered : public CWindowImpl<Buffered>, public CDoubleBufferImpl<Buffered> {
 public:
  DECLARE_WND_CLASS_EX(L"WtlBufferedTest", CS_HREDRAW | CS_VREDRAW, COLOR_HIGHLIGHT)

  BEGIN_MSG_MAP(Buffered)
  CHAIN_MSG_MAP(CDoubleBufferImpl<Buffered>)
  END_MSG_MAP()

  void DoPaint(CDCHandle dc) {
    ++paints;
    dc.GetClipBox(&clip);
    dc.GetViewportOrg(&origin);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(0, 150, 0));
    dc.Draw3dRect(5, 5, 10, 10, RGB(255, 255, 255), RGB(0, 0, 0));
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    CBrush brush;
    brush.CreateSolidBrush(RGB(0, 0, 200));
    HPEN oldPen = dc.SelectPen(pen);
    HBRUSH oldBrush = dc.SelectBrush(brush);
    dc.RoundRect(30, 5, 50, 25, 5, 5);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
  }

  int paints = 0;
  RECT clip{};
  POINT origin{};
};

TEST(DoubleBuffer, PaintsThroughAMemoryDcWithoutErasing) {
  Buffered w;
  RECT place{0, 0, 60, 40};
  ASSERT_NE(w.Create(nullptr, place, L"", WS_POPUP | WS_VISIBLE), nullptr);
  size_t live = w32sim::LiveGdiObjects();
  w32sim::Picture p = w32sim::PictureOfWindow(w);
  EXPECT_EQ(w.paints, 1);
  EXPECT_EQ(p.ColorAt(2, 30), RGB(0, 150, 0));  // never the class background
  EXPECT_EQ(p.ColorAt(5, 5), RGB(255, 255, 255));
  EXPECT_EQ(p.ColorAt(14, 14), RGB(0, 0, 0));
  EXPECT_EQ(p.ColorAt(10, 10), RGB(0, 150, 0));
  EXPECT_EQ(p.ColorAt(40, 5), RGB(200, 0, 0));   // the rounded rectangle's pen
  EXPECT_EQ(p.ColorAt(40, 15), RGB(0, 0, 200));  // and brush
  EXPECT_EQ(w32sim::LiveGdiObjects(), live);
  // A partial repaint: the memory DC covers the paint rectangle and keeps
  // client coordinates through its viewport origin.
  RECT part{20, 10, 30, 20};
  w.InvalidateRect(&part, TRUE);
  w32sim::PictureOfWindow(w);
  EXPECT_EQ(w.paints, 2);
  EXPECT_EQ(w.clip.left, 20);
  EXPECT_EQ(w.clip.bottom, 20);
  EXPECT_EQ(w.origin.x, -20);
  EXPECT_EQ(w.origin.y, -10);
  // WM_PRINTCLIENT paints the whole client area into the DC it brings.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 60, 40);
  HGDIOBJ old = SelectObject(dc, bitmap);
  w.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  EXPECT_EQ(w.clip.right, 60);
  EXPECT_EQ(w.origin.x, 0);
  EXPECT_EQ(w32sim::PictureOfBitmap(bitmap).ColorAt(14, 14), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_EQ(w32sim::LiveGdiObjects(), live);
  w.DestroyWindow();
}

}  // namespace
