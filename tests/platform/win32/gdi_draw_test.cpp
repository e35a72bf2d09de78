// GDI drawing into memory bitmaps, checked pixel by pixel: which pixels
// shapes and lines cover, polygon fill modes and regions, block transfers,
// clipping and origins, alpha blending, gradients, edges, and object life.
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// A memory DC on a white bitmap, read back through its picture.
struct Board {
  // The DC must hold the bitmap before FillRect runs, because GDI paints into whatever bitmap is
  // selected. The white fill gives a known start: Map prints white as '.', and many checks below
  // expect untouched pixels to be white.
  Board(int w, int h) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // The former bitmap goes back in first, because a bitmap that is still selected cannot be
  // deleted; the last test in this file checks that refusal.
  ~Board() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Reads from the bitmap and not through the DC, so x and y are bitmap pixels whatever viewport
  // origin or clip region is set. It takes a fresh picture per call, so it sees the drawing done
  // so far.
  COLORREF At(int x, int y) const { return w32sim::PictureOfBitmap(bitmap).ColorAt(x, y); }
  // The board as text: 'X' for `ink`, 'o' for `fill`, '.' for white, '?' else.
  std::string Map(COLORREF ink, COLORREF fill = RGB(255, 0, 0)) const {
    w32sim::Picture p = w32sim::PictureOfBitmap(bitmap);
    std::string out;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        COLORREF c = p.ColorAt(x, y);
        // The order decides ties: a colour equal to both `ink` and `fill` prints as 'X'. An
        // unexpected colour becomes '?', so it shows up as a mismatch instead of passing for
        // background.
        out += c == ink ? 'X' : c == fill ? 'o' : c == RGB(255, 255, 255) ? '.' : '?';
      }
      // The last row ends in a newline too, so an expected map for an 8 by 5 board has 5 * 9 = 45
      // characters.
      out += '\n';
    }
    return out;
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

bool Near(COLORREF a, COLORREF b, int tolerance) {
  // The channel bytes are promoted to int before the subtraction, so 10 - 20 is -10 and abs makes
  // it 10, with no unsigned wraparound.
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

const COLORREF kRed = RGB(255, 0, 0), kBlack = RGB(0, 0, 0);

// Calls `paint` with a red brush made for the call.
void WithRed(const std::function<void(HBRUSH)>& paint) {
  // The brush lives just as long as the call, so `paint` must not leave it selected in a DC or
  // keep the handle.
  HBRUSH red = CreateSolidBrush(kRed);
  paint(red);
  DeleteObject(red);
}

TEST(GdiDraw, ShapesAndLinesCoverThePixelsGdiCovers) {
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
    // Null when the exact outline is not pinned down; the loop then checks only that ink is
    // present and fill is absent.
    const char* expected;
  } cases[] = {
      {"FillRect leaves out the right and bottom edges",
       [](HDC dc) {
         // Right and bottom are exclusive: columns 1 to 4 and rows 1 to 3 turn red.
         RECT r{1, 1, 5, 4};
         WithRed([&](HBRUSH red) { FillRect(dc, &r, red); });
       },
       "........\n.oooo...\n.oooo...\n.oooo...\n........\n"},
      {"Rectangle: the pen on the outer pixels, the brush inside",
       [](HDC dc) { Rectangle(dc, 1, 1, 6, 5); },
       "........\n.XXXXX..\n.XoooX..\n.XoooX..\n.XXXXX..\n"},
      {"Rectangle without a pen is one pixel smaller",
       [](HDC dc) {
         // The test loop puts the board's first pen back afterwards, so a case may leave a stock
         // object selected.
         SelectObject(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, 1, 1, 6, 5);
       },
       "........\n.oooo...\n.oooo...\n.oooo...\n........\n"},
      {"Polygon: its pen follows the vertices, its brush the inside",
       [](HDC dc) {
         // The vertices themselves are painted, so a corner at (5, 4) gives the same picture as
         // Rectangle with its exclusive corner (6, 5).
         POINT p[4] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
         Polygon(dc, p, 4);
       },
       "........\n.XXXXX..\n.XoooX..\n.XoooX..\n.XXXXX..\n"},
      {"LineTo leaves out its last pixel",
       [](HDC dc) {
         MoveToEx(dc, 1, 1, nullptr);
         // This stroke covers x = 1 to 5. Pixel (6, 1) is black because the next line starts
         // there, while the final end point (3, 4) stays white.
         LineTo(dc, 6, 1);
         LineTo(dc, 6, 4);
         LineTo(dc, 3, 4);
       },
       "........\n.XXXXXX.\n......X.\n......X.\n....XXX.\n"},
      {"FrameRect draws one pixel inside the rectangle",
       [](HDC dc) {
         RECT r{1, 1, 6, 5};
         WithRed([&](HBRUSH red) { FrameRect(dc, &r, red); });
       },
       "........\n.ooooo..\n.o...o..\n.o...o..\n.ooooo..\n"},
      {"A hollow brush fills nothing",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
         Ellipse(dc, 1, 1, 6, 5);
         RECT r{1, 1, 6, 5};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
       },
       nullptr},
  };
  for (const Case& c : cases) {
    Board b(8, 5);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    HBRUSH brush = CreateSolidBrush(kRed);
    // The handles returned here are selected again before the pen and brush are deleted, so
    // neither is in use by the DC at that point.
    HGDIOBJ oldPen = SelectObject(b.dc, pen), oldBrush = SelectObject(b.dc, brush);
    c.draw(b.dc);
    SelectObject(b.dc, oldPen);
    SelectObject(b.dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    if (c.expected) {
      EXPECT_EQ(b.Map(kBlack), c.expected) << c.name;
    } else {
      // Only the pen's outline: no pixel of the brush's colour.
      EXPECT_EQ(b.Map(kBlack).find('o'), std::string::npos) << c.name;
      EXPECT_NE(b.Map(kBlack).find('X'), std::string::npos) << c.name;
    }
  }
}

TEST(GdiDraw, PolygonsAndPolygonRegionsFillByTheirFillMode) {
  // A pentagram: its centre is wound twice, its points once.
  const POINT star[5] = {{12, 0}, {19, 23}, {0, 8}, {24, 8}, {5, 23}};
  const POINT centre{12, 12}, point{12, 3}, outside{1, 1};
  for (int mode : {ALTERNATE, WINDING}) {
    Board b(25, 25);
    // Without a pen, red comes from the fill alone. An outline would add pixels that the region,
    // which has no pen, does not hold.
    SelectObject(b.dc, GetStockObject(NULL_PEN));
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(b.dc, red);
    SetPolyFillMode(b.dc, mode);
    Polygon(b.dc, star, 5);
    SelectObject(b.dc, old);
    DeleteObject(red);
    // ALTERNATE fills where the number of crossings is odd, so the centre, wound twice, stays
    // white; WINDING fills any nonzero winding.
    EXPECT_EQ(b.At(centre.x, centre.y) == kRed, mode == WINDING) << mode;
    EXPECT_EQ(b.At(point.x, point.y), kRed) << mode;
    EXPECT_NE(b.At(outside.x, outside.y), kRed) << mode;
    // The region of the same polygon holds exactly the pixels it filled.
    HRGN region = CreatePolygonRgn(star, 5, mode);
    ASSERT_NE(region, nullptr);
    // Counts disagreements over all 625 pixels. Both sides are reduced to bool first, so != means
    // exactly one of the two holds the pixel.
    int differ = 0;
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 25; ++x) differ += (PtInRegion(region, x, y) != FALSE) != (b.At(x, y) == kRed);
    EXPECT_EQ(differ, 0) << mode;
    DeleteObject(region);
  }
  // A triangle's region: pixels whose centres lie inside, the left edge in,
  // the slanted edge out where it passes through a pixel's centre.
  const POINT triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
  // A pixel (x, y) has its centre at (x + 0.5, y + 0.5), so it is inside when x + y + 1 < 10. (4,
  // 4) gives 9 and is in; (5, 4) gives 10, lies on the slanted edge and is out.
  HRGN t = CreatePolygonRgn(triangle, 3, ALTERNATE);
  struct Probe {
    int x, y;
    bool inside;
  } probes[] = {{0, 0, true}, {1, 1, true}, {8, 0, true}, {9, 0, false}, {4, 4, true},
                {5, 4, false}, {9, 9, false}, {0, 8, true}, {0, 9, false}, {-1, 3, false}};
  for (const Probe& p : probes) EXPECT_EQ(PtInRegion(t, p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
  // A fill mode other than ALTERNATE or WINDING yields no region.
  EXPECT_EQ(CreatePolygonRgn(triangle, 3, 7), nullptr);
  DeleteObject(t);
}

TEST(GdiDraw, RegionsCombineAndClipDrawing) {
  // `a` covers pixels 0 to 9 and `b` 5 to 14 on both axes, overlapping in 5 to 9. `out` starts
  // empty because CombineRgn needs an existing region to write its result into.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    // One rectangle is SIMPLEREGION: the overlap for AND, `a` itself for COPY. OR, XOR and DIFF
    // leave shapes that need several rectangles, hence COMPLEXREGION.
    int type;
    POINT in, outPoint;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},    {RGN_OR, COMPLEXREGION, {2, 2}, {2, 12}},
      {RGN_XOR, COMPLEXREGION, {12, 12}, {7, 7}}, {RGN_DIFF, COMPLEXREGION, {2, 2}, {7, 7}},
      {RGN_COPY, SIMPLEREGION, {2, 2}, {12, 12}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.type) << c.mode;
    EXPECT_TRUE(PtInRegion(out, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(out, c.outPoint.x, c.outPoint.y)) << c.mode;
  }
  HRGN none = CreateRectRgn(20, 20, 30, 30);
  EXPECT_EQ(CombineRgn(out, a, none, RGN_AND), NULLREGION);
  EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_AND), ERROR);

  // A clip region keeps drawing inside it; the clip box reports it in
  // logical coordinates, the viewport origin included.
  Board board(20, 20);
  // Builds the XOR afresh, since the AND with `none` replaced what `out` held.
  CombineRgn(out, a, b, RGN_XOR);
  EXPECT_EQ(SelectClipRgn(board.dc, out), COMPLEXREGION);
  RECT all{0, 0, 20, 20}, box;
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(board.dc, &all, red);
  EXPECT_EQ(board.At(2, 2), kRed);
  // (7, 7) lies in the overlap, which XOR removes; (17, 17) lies outside both squares.
  EXPECT_EQ(board.At(7, 7), RGB(255, 255, 255));
  EXPECT_EQ(board.At(17, 17), RGB(255, 255, 255));
  EXPECT_EQ(GetClipBox(board.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 15);
  SetViewportOrgEx(board.dc, 5, 5, nullptr);
  GetClipBox(board.dc, &box);
  // With the viewport origin at (5, 5), device column 0 is logical -5.
  EXPECT_EQ(box.left, -5);
  EXPECT_EQ(SelectClipRgn(board.dc, nullptr), SIMPLEREGION);
  // The rectangle is logical, so it lands at device 105 to 114, beyond the 20 by 20 board, and the
  // intersection is empty.
  EXPECT_EQ(IntersectClipRect(board.dc, 100, 100, 110, 110), NULLREGION);
  EXPECT_EQ(GetClipBox(board.dc, &box), NULLREGION);
  EXPECT_TRUE(IsRectEmpty(&box));
  // With the origin still at (5, 5) this fill would reach device pixel (17, 17) if the clip were
  // not empty, so the check below does depend on the clip.
  FillRect(board.dc, &all, red);  // clipped away entirely
  EXPECT_EQ(board.At(17, 17), RGB(255, 255, 255));
  DeleteObject(red);
  for (HRGN r : {a, b, out, none}) DeleteObject(r);
}

TEST(GdiDraw, BlocksTransferWithRasterOperationsAndOrigins) {
  Board source(4, 4), target(12, 8);
  RECT quarter{0, 0, 2, 2};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(source.dc, &quarter, red);
  // The viewport origin moves logical (0, 0).
  SetViewportOrgEx(target.dc, 6, 2, nullptr);
  // The block lands on device columns 6 to 9 and rows 2 to 5, with red in columns 6 and 7, rows 2
  // and 3. (8, 4) is white copied from the source; (5, 2) is just outside the block.
  EXPECT_TRUE(BitBlt(target.dc, 0, 0, 4, 4, source.dc, 0, 0, SRCCOPY));
  // Back to zero, so the transfers below can use device coordinates.
  SetViewportOrgEx(target.dc, 0, 0, nullptr);
  EXPECT_EQ(target.At(6, 2), kRed);
  EXPECT_EQ(target.At(8, 4), RGB(255, 255, 255));
  EXPECT_EQ(target.At(5, 2), RGB(255, 255, 255));
  // XOR twice gives back what was there; DSTINVERT inverts; BLACKNESS blackens.
  BitBlt(target.dc, 6, 2, 4, 4, source.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(target.At(6, 2), RGB(0, 0, 0));
  BitBlt(target.dc, 6, 2, 4, 4, source.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(target.At(6, 2), kRed);
  PatBlt(target.dc, 0, 0, 1, 1, DSTINVERT);
  EXPECT_EQ(target.At(0, 0), RGB(0, 0, 0));
  PatBlt(target.dc, 1, 0, 1, 1, BLACKNESS);
  EXPECT_EQ(target.At(1, 0), RGB(0, 0, 0));
  EXPECT_FALSE(PatBlt(target.dc, 0, 0, 1, 1, SRCCOPY));  // PatBlt has no source
  // A pattern brush repeats from the DC's own (0, 0), whatever the viewport.
  HBRUSH pattern = CreatePatternBrush(source.bitmap);
  HGDIOBJ old = SelectObject(target.dc, pattern);
  SetViewportOrgEx(target.dc, 1, 0, nullptr);
  // Logical columns 0 to 7 become device columns 1 to 8. Red falls where device x mod 4 and y mod
  // 4 are both below 2, so (2, 4) is white; a tile that moved with the viewport would make it red.
  PatBlt(target.dc, 0, 4, 8, 4, PATCOPY);
  SetViewportOrgEx(target.dc, 0, 0, nullptr);
  // Takes the pattern brush out of the DC so that it can be deleted below.
  SelectObject(target.dc, old);
  // The 4-pixel tile has red in its top-left quarter; (0, 4) lies left of the fill.
  EXPECT_EQ(target.At(0, 4), RGB(255, 255, 255));
  EXPECT_EQ(target.At(1, 4), kRed);
  EXPECT_EQ(target.At(2, 4), RGB(255, 255, 255));
  EXPECT_EQ(target.At(4, 4), kRed);
  EXPECT_EQ(target.At(5, 5), kRed);
  EXPECT_EQ(target.At(6, 6), RGB(255, 255, 255));
  DeleteObject(pattern);
  DeleteObject(red);
}

TEST(GdiDraw, SaveDCRestoresObjectsColoursOriginAndClip) {
  Board b(10, 10);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ firstPen = SelectObject(b.dc, pen);
  int level = SaveDC(b.dc);
  EXPECT_EQ(level, 1);
  SelectObject(b.dc, GetStockObject(NULL_PEN));
  SetTextColor(b.dc, RGB(1, 2, 3));
  SetViewportOrgEx(b.dc, 3, 3, nullptr);
  // Relative to the origin (3, 3), this leaves the single device pixel (3, 3) drawable.
  IntersectClipRect(b.dc, 0, 0, 1, 1);
  EXPECT_EQ(SaveDC(b.dc), 2);
  // Going back to level 1 also discards level 2, which was saved on top of it.
  EXPECT_TRUE(RestoreDC(b.dc, 1));
  EXPECT_FALSE(RestoreDC(b.dc, 1));  // that level is gone
  POINT origin;
  GetViewportOrgEx(b.dc, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(GetTextColor(b.dc), RGB(0, 0, 0));
  RECT box;
  EXPECT_EQ(GetClipBox(b.dc, &box), SIMPLEREGION);
  // The full board width again, so the one-pixel clip went with the restore.
  EXPECT_EQ(box.right, 10);
  // SelectObject returns the object it displaces, which shows the red pen was back in place; it
  // also frees that pen for deletion.
  EXPECT_EQ(SelectObject(b.dc, firstPen), pen);  // the restored pen
  DeleteObject(pen);
}

TEST(GdiDraw, AlphaBlendMixesWithConstantAlphaWithinOne) {
  Board back(6, 6), band(6, 6);
  const COLORREF under = RGB(200, 40, 10), over = RGB(20, 60, 240);
  RECT all{0, 0, 6, 6};
  HBRUSH a = CreateSolidBrush(under), b = CreateSolidBrush(over);
  FillRect(back.dc, &all, a);
  FillRect(band.dc, &all, b);
  // The constant alpha is 180 of 255, and the last 0 turns off per-pixel alpha.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 180, 0};
  EXPECT_TRUE(AlphaBlend(back.dc, 1, 1, 4, 4, band.dc, 0, 0, 4, 4, blend));
  // The weights add up to 255. Red is (20 * 180 + 200 * 75) / 255 = 72, green 54 and blue 172; the
  // tolerance of one allows for different rounding.
  auto mix = [](int s, int d) { return (s * 180 + d * 75) / 255; };
  COLORREF expected = RGB(mix(20, 200), mix(60, 40), mix(240, 10));
  EXPECT_TRUE(Near(back.At(2, 2), expected, 1)) << std::hex << back.At(2, 2) << " " << expected;
  // The blend covers pixels 1 to 4 on both axes, so these corners keep the old colour.
  EXPECT_EQ(back.At(0, 0), under);
  EXPECT_EQ(back.At(5, 5), under);
  // A source rectangle beyond the source is refused.
  EXPECT_FALSE(AlphaBlend(back.dc, 0, 0, 4, 4, band.dc, 4, 4, 4, 4, blend));
  DeleteObject(a);
  DeleteObject(b);
}

TEST(GdiDraw, GradientsRunFromVertexToVertexColour) {
  Board b(20, 10);
  // Vertex colours have 16 bits per channel with the 8-bit value in the high byte: 0xFA00 shows as
  // 0xFA. The rectangle covers columns 2 to 11 and rows 1 to 8, as its second corner is exclusive.
  TRIVERTEX v[2] = {{2, 1, 0xFA00, 0xF000, 0xD200, 0}, {12, 9, 0xFA00, 0xD700, 0xB900, 0}};
  GRADIENT_RECT rect{0, 1};
  EXPECT_TRUE(GradientFill(b.dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(b.At(2, 1), RGB(0xFA, 0xF0, 0xD2));
  EXPECT_EQ(b.At(11, 8), RGB(0xFA, 0xD7, 0xB9));
  EXPECT_EQ(b.At(2, 5), b.At(11, 5));  // vertical: rows are even
  EXPECT_LT(GetGValue(b.At(5, 5)), 0xF0);
  EXPECT_GT(GetGValue(b.At(5, 5)), 0xD7);
  EXPECT_EQ(b.At(12, 5), RGB(255, 255, 255));
  EXPECT_EQ(b.At(5, 9), RGB(255, 255, 255));
  // Shrinks the rectangle to rows 1 and 2. Pixel (11, 1) held the first colour after the vertical
  // run, so finding the second there shows that the fill now runs sideways.
  v[1].y = 3;
  EXPECT_TRUE(GradientFill(b.dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(b.At(2, 2), RGB(0xFA, 0xF0, 0xD2));
  EXPECT_EQ(b.At(11, 1), RGB(0xFA, 0xD7, 0xB9));
  // The rectangle names vertex 5, but just two are passed.
  GRADIENT_RECT beyond{0, 5};
  EXPECT_FALSE(GradientFill(b.dc, v, 2, &beyond, 1, GRADIENT_FILL_RECT_V));
}

TEST(GdiDraw, EdgesFrameControlsAndFocusRectangles) {
  Board b(20, 20);
  RECT r{0, 0, 10, 10};
  // The edge is two pixels thick, an outer and an inner line, and BF_ADJUST moves the rectangle in
  // by both: left 0 becomes 2, bottom 10 becomes 8.
  EXPECT_TRUE(DrawEdge(b.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 8);
  EXPECT_EQ(b.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(b.At(9, 9), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(b.At(1, 1), GetSysColor(COLOR_3DDKSHADOW));
  RECT button{10, 10, 20, 20};
  EXPECT_TRUE(DrawFrameControl(b.dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT));
  EXPECT_EQ(button.left, 12);
  EXPECT_EQ(b.At(15, 15), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(b.At(10, 10), GetSysColor(COLOR_3DLIGHT));
  // A focus rectangle inverts every other pixel of its frame; twice, none.
  RECT focus{2, 12, 8, 18};
  // Must be taken before the first DrawFocusRect, as it is the reference for both the changed
  // pixels and the full restoration.
  w32sim::Picture before = w32sim::PictureOfBitmap(b.bitmap);
  DrawFocusRect(b.dc, &focus);
  // The frame covers columns 2 to 7 and rows 12 to 17. (2, 12) is inverted, its neighbour (3, 12)
  // is skipped, and (4, 14) lies inside the frame.
  EXPECT_NE(b.At(2, 12), before.ColorAt(2, 12));
  EXPECT_EQ(b.At(3, 12), before.ColorAt(3, 12));
  EXPECT_EQ(b.At(4, 14), before.ColorAt(4, 14));
  DrawFocusRect(b.dc, &focus);
  EXPECT_EQ(w32sim::PictureOfBitmap(b.bitmap).pixels, before.pixels);
}

TEST(GdiDraw, ObjectsLiveUntilDeletedAndTheDeviceHasNoPalette) {
  // Later counts are compared with this one, so objects that are already alive do not matter.
  size_t live = w32sim::LiveGdiObjects();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 3, 2);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_FALSE(DeleteObject(bitmap));  // still selected
  BITMAP info{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_EQ(info.bmBitsPixel, 32);
  // A device without a palette: nothing to realise, no palette capability.
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  LOGPALETTE lp{0x300, 1, {{10, 20, 30, 0}}};
  HPALETTE palette = CreatePalette(&lp);
  HPALETTE previous = SelectPalette(dc, palette, FALSE);
  EXPECT_NE(previous, nullptr);
  EXPECT_EQ(RealizePalette(dc), 0u);
  // Puts the first palette back, so the new one is out of the DC before it is deleted.
  SelectPalette(dc, previous, FALSE);
  // The three are the DC, the bitmap and the palette; stock objects add nothing to the count.
  EXPECT_EQ(w32sim::LiveGdiObjects(), live + 3);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stock objects stay
  EXPECT_NE(GetObjectW(GetStockObject(BLACK_BRUSH), 0, nullptr), 0);
  // The bitmap that was refused above can be deleted once it is no longer selected.
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(w32sim::LiveGdiObjects(), live);
  // A second delete of the same handle fails, because the object is already gone.
  EXPECT_FALSE(DeleteObject(bitmap));
}

}  // namespace
