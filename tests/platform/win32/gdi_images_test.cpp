// Images from resources: bitmaps, image lists cut from a strip with a mask
// colour and drawn transparently or clipped, icons chosen by size with
// their masks and alpha, and module cursors.
#include <win32/commctrl.h>
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "data/gdi_test.h"

namespace {

HINSTANCE Self() { return GetModuleHandleW(nullptr); }

struct Board {
  Board(int w, int h, COLORREF fill) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  ~Board() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return w32sim::PictureOfBitmap(bitmap).ColorAt(x, y); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

const COLORREF kMagenta = RGB(255, 0, 255), kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0),
               kGreen = RGB(0, 160, 0);

TEST(GdiImages, BitmapResourcesAndFilesDecodeTheirPixels) {
  auto fromResource = static_cast<HBITMAP>(LoadImageW(Self(), MAKEINTRESOURCEW(IDB_STRIP), IMAGE_BITMAP, 0, 0, 0));
  std::wstring file = w32sim::FromUtf8(testpaths::SourceDir() + "/tests/platform/win32/data/strip.bmp");
  auto fromFile = static_cast<HBITMAP>(LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  for (HBITMAP b : {fromResource, fromFile}) {
    ASSERT_NE(b, nullptr);
    BITMAP info{};
    GetObjectW(b, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 32);
    EXPECT_EQ(info.bmHeight, 16);
    w32sim::Picture p = w32sim::PictureOfBitmap(b);
    EXPECT_EQ(p.ColorAt(0, 0), kMagenta);  // bottom-up rows come out top-down
    EXPECT_EQ(p.ColorAt(4, 4), kRed);
    EXPECT_EQ(p.ColorAt(11, 11), kRed);
    EXPECT_EQ(p.ColorAt(12, 12), kMagenta);
    EXPECT_EQ(p.ColorAt(18, 2), kGreen);
    DeleteObject(b);
  }
  EXPECT_EQ(LoadImageW(Self(), MAKEINTRESOURCEW(999), IMAGE_BITMAP, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // Data that is not a bitmap is refused.
  EXPECT_EQ(LoadImageW(Self(), MAKEINTRESOURCEW(IDR_PNG_PLAIN), IMAGE_BITMAP, 0, 0, 0), nullptr);
}

TEST(GdiImages, AnImageListCutsAStripAndDrawsItWithoutTheMaskColour) {
  HIMAGELIST list =
      ImageList_LoadImageW(Self(), MAKEINTRESOURCEW(IDB_STRIP), 16, 0, kMagenta, IMAGE_BITMAP, LR_CREATEDIBSECTION);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  Board board(40, 20, kWhite);
  // Transparent: the mask colour leaves the background.
  EXPECT_TRUE(ImageList_DrawEx(list, 0, board.dc, 0, 0, 0, 0, CLR_DEFAULT, CLR_DEFAULT, ILD_TRANSPARENT));
  EXPECT_EQ(board.At(0, 0), kWhite);
  EXPECT_EQ(board.At(5, 5), kRed);
  // Clipped to dx by dy: the green square (2..5) loses its last column and row.
  EXPECT_TRUE(ImageList_DrawEx(list, 1, board.dc, 20, 0, 5, 5, CLR_DEFAULT, CLR_DEFAULT, ILD_TRANSPARENT));
  EXPECT_EQ(board.At(22, 2), kGreen);
  EXPECT_EQ(board.At(24, 4), kGreen);
  EXPECT_EQ(board.At(25, 5), kWhite);
  // Normal drawing over a background colour fills where the mask is.
  EXPECT_TRUE(ImageList_DrawEx(list, 1, board.dc, 20, 0, 0, 0, RGB(0, 0, 80), CLR_NONE, ILD_NORMAL));
  EXPECT_EQ(board.At(20, 0), RGB(0, 0, 80));
  EXPECT_EQ(board.At(23, 3), kGreen);
  EXPECT_FALSE(ImageList_DrawEx(list, 2, board.dc, 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_LoadImageW(Self(), MAKEINTRESOURCEW(999), 16, 0, kMagenta, IMAGE_BITMAP, 0), nullptr);
}

TEST(GdiImages, IconsArePickedBySizeAndDrawnThroughTheirMaskOrAlpha) {
  // 16 x 16: opaque blue with its left half masked out.
  auto small = static_cast<HICON>(LoadImageW(Self(), MAKEINTRESOURCEW(IDI_TWO_SIZES), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  Board board(64, 32, kWhite);
  EXPECT_TRUE(DrawIconEx(board.dc, 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(board.At(3, 8), kWhite);
  EXPECT_EQ(board.At(12, 8), RGB(0, 0, 255));
  EXPECT_EQ(board.At(16, 8), kWhite);
  // The default size is the 32 x 32 image: red at half alpha over white.
  auto large = static_cast<HICON>(LoadImageW(Self(), MAKEINTRESOURCEW(IDI_TWO_SIZES), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  ASSERT_NE(large, nullptr);
  DrawIconEx(board.dc, 32, 0, large, 0, 0, 0, nullptr, DI_NORMAL);
  COLORREF half = board.At(40, 10);
  EXPECT_EQ(GetRValue(half), 255);
  EXPECT_NEAR(GetGValue(half), 127, 1);
  EXPECT_NEAR(GetBValue(half), 127, 1);
  EXPECT_EQ(board.At(63, 31), half);
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_TRUE(DestroyIcon(large));
  // Module cursors and icons come through LoadCursor and LoadIcon.
  HCURSOR cursor = LoadCursorW(Self(), MAKEINTRESOURCEW(IDC_POINTER));
  EXPECT_NE(cursor, nullptr);
  EXPECT_TRUE(DestroyCursor(cursor));
  EXPECT_NE(LoadIconW(Self(), MAKEINTRESOURCEW(IDI_TWO_SIZES)), nullptr);
  EXPECT_EQ(LoadCursorW(Self(), MAKEINTRESOURCEW(999)), nullptr);
}

}  // namespace
