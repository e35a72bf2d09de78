// Window painting seen in pictures: a dialog from a template with its
// controls, the erase, paint and control colour messages, drawing outside
// WM_PAINT, children and their clipping, owned popups and window regions,
// PNG files, and the test theme.
#include <win32/standin.h>
#include <win32/uxtheme.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "TestPaths.h"
#include "WindowFixture.h"
#include "data/windows_test.h"

using namespace wintest;

namespace {

// A window's rectangle in the picture of its top-level window.
RECT InPicture(HWND window, POINT origin) {
  RECT r;
  GetWindowRect(window, &r);
  OffsetRect(&r, -origin.x, -origin.y);
  return r;
}

// How many pixels of a rectangle are dark (text, check marks, frames).
int DarkPixels(const w32sim::Picture& p, RECT r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (GetRValue(p.ColorAt(x, y)) < 100 && GetGValue(p.ColorAt(x, y)) < 100) ++n;
  return n;
}

TEST_F(WindowTest, ADialogFromATemplateIsPicturedWithItsControls) {
  HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_TEST), nullptr,
                                [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  SetDlgItemTextW(dlg, IDC_NAME, L"Region 12");
  CheckDlgButton(dlg, IDC_CHECK, BST_CHECKED);
  POINT origin;
  w32sim::Picture p = w32sim::PictureOfWindow(GetDlgItem(dlg, IDOK), &origin);
  RECT window;
  GetWindowRect(dlg, &window);
  ASSERT_EQ(p.width, window.right - window.left);
  ASSERT_EQ(p.height, window.bottom - window.top);
  EXPECT_EQ(origin.x, window.left);
  // Opaque throughout; the face colour where no control is.
  EXPECT_EQ(p.AlphaAt(0, 0), 255);
  RECT client;
  GetClientRect(dlg, &client);
  POINT corner{client.right - 3, client.bottom - 3};
  ClientToScreen(dlg, &corner);
  EXPECT_EQ(p.ColorAt(corner.x - origin.x, corner.y - origin.y), GetSysColor(COLOR_3DFACE));
  // The caption shows the dialog's text in its bar.
  RECT caption{4, 4, 120, 4 + GetSystemMetrics(SM_CYCAPTION) - 2};
  EXPECT_GT(DarkPixels(p, caption), 20);
  // The label's text, the edit's white field with its text, the check mark,
  // the default button's black frame, a radio button's circle.
  RECT label = InPicture(GetDlgItem(dlg, IDC_LABEL), origin);
  EXPECT_GT(DarkPixels(p, label), 20);
  RECT edit = InPicture(GetDlgItem(dlg, IDC_NAME), origin);
  EXPECT_EQ(p.ColorAt(edit.right - 4, edit.bottom - 4), GetSysColor(COLOR_WINDOW));
  EXPECT_GT(DarkPixels(p, edit), 30);
  RECT check = InPicture(GetDlgItem(dlg, IDC_CHECK), origin);
  RECT box{check.left, check.top, check.left + 13, check.bottom};
  EXPECT_GT(DarkPixels(p, box), 10);
  RECT ok = InPicture(GetDlgItem(dlg, IDOK), origin);
  EXPECT_EQ(p.ColorAt(ok.left, (ok.top + ok.bottom) / 2), RGB(0, 0, 0));
  EXPECT_GT(DarkPixels(p, RECT{ok.left + 3, ok.top + 3, ok.right - 3, ok.bottom - 3}), 10);
  RECT cancel = InPicture(GetDlgItem(dlg, IDCANCEL), origin);
  EXPECT_NE(p.ColorAt(cancel.left, (cancel.top + cancel.bottom) / 2), RGB(0, 0, 0));  // not the default
  // The same picture as a PNG file of that size.
  std::string path = testpaths::BinaryDir() + "/test_dialog.png";
  std::remove(path.c_str());
  EXPECT_EQ(w32sim::SaveWindowPicture(dlg, w32sim::FromUtf8(path)), L"");
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  auto be32 = [&](size_t at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
  EXPECT_EQ(be32(16), p.width);
  EXPECT_EQ(be32(20), p.height);
  EXPECT_NE(w32sim::SaveWindowPicture(dlg, L"/nonexistent-folder/x.png"), L"");
  DestroyWindow(dlg);
}

TEST_F(WindowTest, EraseAndPaintAndControlColoursAreWhatThePictureShows) {
  HBRUSH green = CreateSolidBrush(RGB(0, 180, 0));
  HWND parent = MakeWindow([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    switch (m) {
      case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(w, &r);
        HBRUSH back = CreateSolidBrush(RGB(200, 0, 0));
        FillRect(reinterpret_cast<HDC>(wp), &r, back);
        DeleteObject(back);
        return 1;
      }
      case WM_CTLCOLORSTATIC:
        SetTextColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(green);
      case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
        FillRect(dis->hDC, &dis->rcItem, blue);
        DeleteObject(blue);
        return TRUE;
      }
      default:
        return Default(w, m, wp, lp);
    }
  }, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, RECT{50, 50, 250, 150});
  HWND label = CreateWindowExW(0, L"Static", L"Selected:", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, parent, nullptr,
                               nullptr, nullptr);
  HWND owner = CreateWindowExW(0, L"Button", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 100, 10, 40, 20, parent,
                               nullptr, nullptr, nullptr);
  HWND framed = CreateWindowExW(WS_EX_CLIENTEDGE, L"Static", L"", WS_CHILD | WS_VISIBLE, 10, 50, 60, 30, parent,
                                nullptr, nullptr, nullptr);
  ASSERT_TRUE(label && owner && framed);
  POINT origin;
  w32sim::Picture p = w32sim::PictureOfWindow(parent, &origin);
  EXPECT_EQ(p.ColorAt(190, 90), RGB(200, 0, 0));  // the parent's own erase
  RECT l = InPicture(label, origin);
  EXPECT_EQ(p.ColorAt(l.right - 2, l.bottom - 2), RGB(0, 180, 0));  // the brush of WM_CTLCOLORSTATIC
  int white = 0;
  for (int y = l.top; y < l.bottom; ++y)
    for (int x = l.left; x < l.right; ++x) white += p.ColorAt(x, y) == RGB(255, 255, 255);
  EXPECT_GT(white, 10);  // with its text colour
  RECT o = InPicture(owner, origin);
  EXPECT_EQ(p.ColorAt((o.left + o.right) / 2, (o.top + o.bottom) / 2), RGB(0, 0, 200));
  // A client edge is drawn around the child's client area.
  RECT f = InPicture(framed, origin);
  EXPECT_EQ(p.ColorAt(f.left, f.top), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(p.ColorAt(f.left + 1, f.top + 1), GetSysColor(COLOR_3DDKSHADOW));
  DestroyWindow(parent);
  DeleteObject(green);
}

TEST_F(WindowTest, DrawingOutsideWmPaintStaysUntilTheUpdateRegionIsPainted) {
  COLORREF paint = RGB(0, 0, 255);
  HWND w = MakeWindow([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT all;
      GetClientRect(h, &all);
      HBRUSH b = CreateSolidBrush(paint);
      FillRect(dc, &all, b);  // the DC clips it to the update region
      DeleteObject(b);
      EndPaint(h, &ps);
      return 0;
    }
    return Default(h, m, wp, lp);
  }, WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 100});
  w32sim::Picture p = w32sim::PictureOfWindow(w);
  EXPECT_EQ(p.ColorAt(50, 50), RGB(0, 0, 255));
  HDC dc = GetDC(w);
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  RECT square{10, 10, 30, 30};
  FillRect(dc, &square, yellow);
  ReleaseDC(w, dc);
  DeleteObject(yellow);
  EXPECT_EQ(w32sim::PictureOfWindow(w).ColorAt(20, 20), RGB(255, 255, 0));
  // Repainting a part repaints only that part.
  paint = RGB(0, 120, 0);
  RECT part{0, 0, 15, 15};
  InvalidateRect(w, &part, FALSE);
  p = w32sim::PictureOfWindow(w);
  EXPECT_EQ(p.ColorAt(12, 12), RGB(0, 120, 0));
  EXPECT_EQ(p.ColorAt(20, 20), RGB(255, 255, 0));
  EXPECT_EQ(p.ColorAt(50, 50), RGB(0, 0, 255));
  DestroyWindow(w);
}

TEST_F(WindowTest, OwnedPopupsAndWindowRegionsShapeThePicture) {
  auto filled = [](COLORREF colour) {
    return [colour](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      if (m != WM_ERASEBKGND) return Default(h, m, wp, lp);
      RECT r;
      GetClientRect(h, &r);
      HBRUSH b = CreateSolidBrush(colour);
      FillRect(reinterpret_cast<HDC>(wp), &r, b);
      DeleteObject(b);
      return 1;
    };
  };
  HWND owner = MakeWindow(filled(RGB(0, 0, 200)), WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 100, 200, 200});
  // An arrow-shaped popup owned by it, reaching out to the right.
  HWND arrow = MakeWindow(filled(RGB(255, 0, 0)), WS_POPUP | WS_DISABLED, owner, RECT{195, 120, 207, 150});
  POINT shape[7] = {{8, 0}, {8, 4}, {11, 4}, {6, 9}, {1, 4}, {4, 4}, {4, 0}};
  HRGN region = CreatePolygonRgn(shape, 7, ALTERNATE);
  ASSERT_TRUE(SetWindowRgn(arrow, region, FALSE));
  ShowWindow(arrow, SW_SHOWNA);
  POINT origin;
  w32sim::Picture p = w32sim::PictureOfWindow(owner, &origin);
  EXPECT_EQ(origin.x, 100);
  EXPECT_EQ(p.width, 107);  // the owner and the popup beyond it
  auto at = [&](int x, int y) { return p.ColorAt(x - origin.x, y - origin.y); };
  EXPECT_EQ(at(201, 122), RGB(255, 0, 0));   // inside the arrow
  EXPECT_EQ(at(196, 121), RGB(0, 0, 200));   // outside it: the owner shows through
  EXPECT_EQ(p.AlphaAt(206 - origin.x, 121 - origin.y), 0);  // outside both: nothing
  EXPECT_EQ(at(150, 150), RGB(0, 0, 200));
  // The mouse goes through the parts a region leaves out.
  EXPECT_EQ(WindowFromPoint(POINT{201, 122}), arrow);
  EXPECT_EQ(WindowFromPoint(POINT{196, 121}), owner);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(arrow, copy), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(copy, 6, 5));
  DeleteObject(copy);
  size_t live = w32sim::LiveGdiObjects();
  DestroyWindow(owner);  // the popup, and the region it owns, go with it
  EXPECT_EQ(w32sim::LiveGdiObjects(), live - 1);
}

TEST_F(WindowTest, TheTestThemePaintsHeaderAndProgressPartsInOneColourPerState) {
  EXPECT_EQ(OpenThemeData(nullptr, L"HEADER"), nullptr);  // the flat look by default
  EXPECT_FALSE(IsAppThemed());
  int changes = 0;
  HWND w = MakeWindow([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_THEMECHANGED) ++changes;
    return Default(h, m, wp, lp);
  }, WS_POPUP, nullptr, RECT{0, 0, 10, 10});
  w32sim::UseTestTheme(true);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(IsThemeActive());
  EXPECT_EQ(OpenThemeData(w, L"BUTTON"), nullptr);
  HTHEME header = OpenThemeData(w, L"Header");
  HTHEME progress = OpenThemeData(w, L"Window;PROGRESS");
  ASSERT_NE(header, nullptr);
  ASSERT_NE(progress, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 10);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF seen[3];
  for (int state = HIS_NORMAL; state <= HIS_PRESSED; ++state) {
    RECT r{0, 0, 40, 10}, clip{0, 0, 20, 10};
    EXPECT_EQ(DrawThemeBackground(header, dc, HP_HEADERITEM, state, &r, &clip), S_OK);
    seen[state - 1] = w32sim::PictureOfBitmap(bitmap).ColorAt(10, 5);
    EXPECT_EQ(seen[state - 1], w32sim::TestThemeColor(L"HEADER", HP_HEADERITEM, state));
    EXPECT_EQ(w32sim::PictureOfBitmap(bitmap).ColorAt(30, 5), RGB(0, 0, 0));  // clipped
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
  RECT bar{0, 0, 40, 10};
  EXPECT_EQ(DrawThemeBackground(progress, dc, PP_CHUNK, PBFS_NORMAL, &bar, nullptr), S_OK);
  EXPECT_EQ(w32sim::PictureOfBitmap(bitmap).ColorAt(30, 5), w32sim::TestThemeColor(L"PROGRESS", PP_CHUNK, PBFS_NORMAL));
  EXPECT_EQ(CloseThemeData(header), S_OK);
  EXPECT_EQ(CloseThemeData(progress), S_OK);
  EXPECT_EQ(DrawThemeBackground(header, dc, HP_HEADERITEM, HIS_NORMAL, &bar, nullptr), E_HANDLE);
  w32sim::UseTestTheme(false);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(OpenThemeData(w, L"HEADER"), nullptr);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DestroyWindow(w);
}

}  // namespace
