// The themed label over a dialog's background, and the animation frames of
// the module's resources.
#include <win32/gdiplus.h>
#include <win32/standin.h>
#include <win32/windows.h>
#include <wtl/atl.h>

#include <gtest/gtest.h>

#include "ui/GdiPlusBitmap.h"
#include "core/ModuleEntry.h"
#include "ui/ThemedLabel.h"
#include "resources/resource.h"

namespace {

class UiResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hModuleInstance = GetModuleHandleW(nullptr);
    _Module.Init(nullptr, g_hModuleInstance);
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_Token, &input, nullptr);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(m_Token); }

 private:
  ULONG_PTR m_Token = 0;
};

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_F(UiResourcesTest, TheLabelShowsTheDialogBackgroundBesideItsText) {
  // The processing dialog's template, owned by a window of another colour:
  // the label copies its own dialog, not the owner.
  HWND owner = CreateWindowExW(0, L"Static", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                               nullptr, nullptr, nullptr);
  HWND dialog = CreateDialogParamW(g_hModuleInstance, MAKEINTRESOURCEW(IDD_DATA_DIALOG), owner, PlainDialog, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  w32sim::PumpMessages();  // the dialog has painted before its label changes
  const size_t gdiBefore = w32sim::LiveGdiObjects();
  {
    CThemedLabelCtrl label;
    ASSERT_TRUE(label.SubclassWindow(GetDlgItem(dialog, IDC_DATA_STATUS)));
    EXPECT_EQ(label.m_TopWindow, dialog);
    EXPECT_EQ(label.m_DrawTextFlags, static_cast<UINT>(DT_SINGLELINE | DT_NOPREFIX));
    label.SetWindowText(L"Ready");
    POINT origin;
    const w32sim::Picture picture = w32sim::PictureOfWindow(dialog, &origin);
    RECT labelRect, dialogClient;
    GetWindowRect(label, &labelRect);
    GetClientRect(dialog, &dialogClient);
    POINT clientOrigin = {0, 0};
    ClientToScreen(dialog, &clientOrigin);
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    // A point of the dialog outside every control, and the label's right
    // end, past its short text.
    const COLORREF background = picture.ColorAt(clientOrigin.x - origin.x + 2, clientOrigin.y - origin.y + 2);
    EXPECT_EQ(background, face);
    int dark = 0;
    for (int y = labelRect.top; y < labelRect.bottom; ++y) {
      for (int x = labelRect.right - 20; x < labelRect.right; ++x)
        EXPECT_EQ(picture.ColorAt(x - origin.x, y - origin.y), face) << x << "," << y;
      for (int x = labelRect.left; x < labelRect.left + 30; ++x)
        dark += picture.ColorAt(x - origin.x, y - origin.y) != face;
    }
    EXPECT_GT(dark, 20) << "the text was not drawn";
    // Moved, the label copies the background of its new place afresh.
    label.SetWindowPos(nullptr, 1, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(label.m_BackgroundBrush, nullptr);
    label.UnsubclassWindow();
  }
  EXPECT_LE(w32sim::LiveGdiObjects(), gdiBefore) << "the label's brush was not freed";
  DestroyWindow(dialog);
  DestroyWindow(owner);
}

TEST_F(UiResourcesTest, TheTenFramesLoadAndAMissingOneLeavesNothingBehind) {
  const size_t blocks = w32sim::LiveGlobalBlocks();
  {
    for (UINT id = IDR_PNG_FRAME_0; id <= IDR_PNG_FRAME_9; ++id) {
      GResource frame(id);
      ASSERT_NE(frame.m_Bitmap, nullptr) << id;
      EXPECT_EQ(frame.m_Bitmap->GetWidth(), 103u) << id;
      EXPECT_EQ(frame.m_Bitmap->GetHeight(), 56u) << id;
      // Transparent corners, an opaque outline somewhere in the frame.
      Gdiplus::Color corner;
      frame.m_Bitmap->GetPixel(0, 0, &corner);
      EXPECT_EQ(corner.GetAlpha(), 0) << id;
      EXPECT_NE(frame.m_Buffer, nullptr);
    }
    GResource missing(140);
    EXPECT_EQ(missing.m_Bitmap, nullptr);
    EXPECT_EQ(missing.m_Buffer, nullptr);
    // A second load of the same object releases the first.
    GResource again(IDR_PNG_FRAME_0);
    EXPECT_TRUE(again.Load(IDR_PNG_FRAME_1, g_hModuleInstance));
    EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks + 1);
  }
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks);
}

}  // namespace
