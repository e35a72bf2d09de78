// GDI+: PNG images with alpha decoded from a resource through a stream on
// global memory (interlaced or not), the stream's references and memory,
// graphics that fill and draw scaled images, and GDI bitmaps made from them.
#include <win32/gdiplus.h>
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "data/gdi_test.h"

namespace {

class GdiplusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }
  ULONG_PTR m_token = 0;
};

// A resource's bytes in a movable block, locked while the image lives on it.
struct ResourceBlock {
  explicit ResourceBlock(UINT id) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(id), L"PNG_DATA");
    DWORD size = found ? SizeofResource(self, found) : 0;
    if (!size) return;
    const void* bytes = LockResource(LoadResource(self, found));
    memory = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(memory), bytes, size);
  }
  ~ResourceBlock() {
    if (!memory) return;
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  HGLOBAL memory = nullptr;
};

TEST_F(GdiplusTest, APngWithAlphaDecodesFromAResourceThroughAStream) {
  size_t blocks = w32sim::LiveGlobalBlocks();
  Gdiplus::Color first[2][4];
  int n = 0;
  for (UINT id : {IDR_PNG_INTERLACED, IDR_PNG_PLAIN}) {
    {
      ResourceBlock block(id);
      ASSERT_NE(block.memory, nullptr);
      IStream* stream = nullptr;
      ASSERT_EQ(CreateStreamOnHGlobal(block.memory, FALSE, &stream), S_OK);
      Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromStream(stream);
      // The bitmap keeps its own reference to the stream.
      EXPECT_EQ(stream->Release(), 1u);
      ASSERT_NE(bitmap, nullptr);
      ASSERT_EQ(bitmap->GetLastStatus(), Gdiplus::Ok);
      EXPECT_EQ(bitmap->GetWidth(), 16u);
      EXPECT_EQ(bitmap->GetHeight(), 8u);
      const POINT probes[4] = {{0, 0}, {1, 1}, {10, 2}, {5, 3}};
      for (int i = 0; i < 4; ++i) ASSERT_EQ(bitmap->GetPixel(probes[i].x, probes[i].y, &first[n][i]), Gdiplus::Ok);
      EXPECT_EQ(bitmap->GetPixel(16, 0, &first[n][0]), Gdiplus::InvalidParameter);
      delete bitmap;  // releases the stream before the block goes
    }
    ++n;
  }
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks);
  for (const auto& pixels : first) {
    EXPECT_EQ(pixels[0].GetAlpha(), 0);                          // the clear corner
    EXPECT_EQ(pixels[1].GetValue(), Gdiplus::Color(255, 255, 0, 0).GetValue());  // opaque red
    EXPECT_EQ(pixels[2].GetAlpha(), 128);                        // half-transparent blue
    EXPECT_EQ(pixels[2].GetBlue(), 255);
    EXPECT_EQ(pixels[3].GetValue(), Gdiplus::Color(255, 0, 255, 0).GetValue());
  }
  // Interlaced or not, the same pixels.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first[0][i].GetValue(), first[1][i].GetValue()) << i;
}

TEST_F(GdiplusTest, WhatCannotBeDecodedOrBeforeStartupIsNotOk) {
  size_t blocks = w32sim::LiveGlobalBlocks();
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  const char junk[] = "not an image at all";
  ULONG written = 0;
  EXPECT_EQ(stream->Write(junk, sizeof junk, &written), S_OK);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromStream(stream);
  EXPECT_NE(bitmap->GetLastStatus(), Gdiplus::Ok);
  EXPECT_EQ(bitmap->GetWidth(), 0u);
  delete bitmap;
  EXPECT_EQ(stream->Release(), 0u);  // nothing else holds it; its block goes with it
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks);
  Gdiplus::GdiplusShutdown(m_token);
  Gdiplus::Bitmap early(4, 4);
  EXPECT_EQ(early.GetLastStatus(), Gdiplus::GdiplusNotInitialized);
  Gdiplus::GdiplusStartupInput input;
  ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
}

TEST_F(GdiplusTest, GraphicsFillAndDrawScaledImagesIntoBitmapsAndDCs) {
  ResourceBlock block(IDR_PNG_PLAIN);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block.memory, FALSE, &stream), S_OK);
  Gdiplus::Bitmap* frame = Gdiplus::Bitmap::FromStream(stream);
  stream->Release();
  // The frame scaled to the picture's width, its aspect kept, over an
  // opaque background colour.
  const int width = 48, height = 30;
  Gdiplus::Bitmap canvas(width, height, PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&canvas);
    Gdiplus::Color face;
    face.SetFromCOLORREF(RGB(240, 240, 240));
    Gdiplus::SolidBrush background(face);
    EXPECT_EQ(g.FillRectangle(&background, 0, 0, width, height), Gdiplus::Ok);
    Gdiplus::RectF place(0, 0, static_cast<Gdiplus::REAL>(width),
                         static_cast<Gdiplus::REAL>(width) * frame->GetHeight() / frame->GetWidth());
    EXPECT_EQ(g.DrawImage(frame, place), Gdiplus::Ok);
  }
  Gdiplus::Color c;
  canvas.GetPixel(6, 12, &c);
  EXPECT_EQ(c.GetValue(), Gdiplus::Color(255, 255, 0, 0).GetValue());
  canvas.GetPixel(40, 12, &c);  // half-transparent blue over the face
  EXPECT_NEAR(c.GetRed(), 120, 2);
  EXPECT_NEAR(c.GetBlue(), 248, 2);
  EXPECT_EQ(c.GetAlpha(), 255);
  canvas.GetPixel(20, 27, &c);  // below the scaled frame (24 rows)
  EXPECT_EQ(c.ToCOLORREF(), RGB(240, 240, 240));
  // Into GDI: a bitmap for a memory DC, copied on with BitBlt.
  HBITMAP hbitmap = nullptr;
  ASSERT_EQ(canvas.GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &hbitmap), Gdiplus::Ok);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen), target = CreateCompatibleDC(screen);
  HBITMAP board = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ oldSource = SelectObject(memory, hbitmap), oldTarget = SelectObject(target, board);
  EXPECT_TRUE(BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY));
  EXPECT_EQ(w32sim::PictureOfBitmap(board).ColorAt(6, 12), RGB(255, 0, 0));
  // A graphics on a DC draws there, with the DC's origin.
  SetViewportOrgEx(target, 10, 0, nullptr);
  {
    Gdiplus::Graphics g(target);
    Gdiplus::SolidBrush green(Gdiplus::Color(255, 0, 200, 0));
    EXPECT_EQ(g.FillRectangle(&green, Gdiplus::Rect(0, 0, 2, 2)), Gdiplus::Ok);
  }
  EXPECT_EQ(w32sim::PictureOfBitmap(board).ColorAt(10, 0), RGB(0, 200, 0));
  EXPECT_EQ(w32sim::PictureOfBitmap(board).ColorAt(9, 0), RGB(255, 0, 0));
  SelectObject(memory, oldSource);
  SelectObject(target, oldTarget);
  DeleteObject(hbitmap);
  DeleteObject(board);
  DeleteDC(memory);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
  delete frame;
}

TEST(ComStreams, AStreamReadsWritesSeeksClonesAndFreesItsBlock) {
  size_t blocks = w32sim::LiveGlobalBlocks();
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ULONG done = 0;
  EXPECT_EQ(stream->Write("abcdef", 6, &done), S_OK);
  EXPECT_EQ(done, 6u);
  LARGE_INTEGER at{};
  at.QuadPart = 2;
  ULARGE_INTEGER position{};
  EXPECT_EQ(stream->Seek(at, STREAM_SEEK_SET, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 2u);
  char buffer[8] = {};
  EXPECT_EQ(stream->Read(buffer, 3, &done), S_OK);
  EXPECT_STREQ(buffer, "cde");
  at.QuadPart = -10;
  EXPECT_EQ(stream->Seek(at, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
  STATSTG stat{};
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 6u);
  HGLOBAL memory = nullptr;
  EXPECT_EQ(GetHGlobalFromStream(stream, &memory), S_OK);
  EXPECT_EQ(GlobalSize(memory), 6u);
  // A clone reads the same block from its own position; the block stays
  // until both are released.
  IStream* clone = nullptr;
  EXPECT_EQ(stream->Clone(&clone), S_OK);
  EXPECT_EQ(clone->Read(buffer, 2, &done), S_OK);
  EXPECT_EQ(buffer[0], 'f');
  EXPECT_EQ(done, 1u);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(stream->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown->Release(), 1u);
  void* none = &buffer;
  EXPECT_EQ(stream->QueryInterface(IID_IDataObject, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(stream->Release(), 0u);
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks + 1);
  EXPECT_EQ(clone->Release(), 0u);
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks);
  // A block that is locked elsewhere can be read but does not grow.
  HGLOBAL locked = GlobalAlloc(GMEM_MOVEABLE, 2);
  GlobalLock(locked);
  ASSERT_EQ(CreateStreamOnHGlobal(locked, FALSE, &stream), S_OK);
  EXPECT_EQ(stream->Write("xyz", 3, &done), STG_E_MEDIUMFULL);
  EXPECT_EQ(stream->Release(), 0u);
  GlobalUnlock(locked);
  GlobalFree(locked);
  EXPECT_EQ(w32sim::LiveGlobalBlocks(), blocks);
}

}  // namespace
