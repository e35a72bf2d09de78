// Pictures of the editor with the results dialog beside the drawing, as the
// host shows them: after two picks, with a row selected, and after the two
// regions were merged. They are saved for a person to look at, and checked
// for the colours of the highlight in the drawing.
#include <arx/db_standin.h>

#include <cstdio>

#include "ResultsFixture.h"
#include "Scratch.h"

using namespace resultstest;

namespace {

// The document window of the test host paints the drawing as the editor's
// does.
LRESULT CALLBACK DrawingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client{};
    GetClientRect(window, &client);
    arxsim::PaintView(dc, client);
    EndPaint(window, &ps);
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}

class ResultsPictures : public ResultsTest {
 protected:
  void SetUp() override {
    ResultsTest::SetUp();
    SetWindowLongPtrW(document, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DrawingProc));
    dir = testsupport::ScratchDir();
  }
  // The lines in the drawing too, and the view on them.
  void DrawInTheDrawing(const std::vector<Segment>& segments) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbObjectPointer<AcDbBlockTableRecord> space(db->currentSpaceId(), AcDb::kForWrite);
    for (const Segment& s : segments) {
      AcDbLine* line = new AcDbLine(AcGePoint3d(s.x0, s.y0, 0), AcGePoint3d(s.x1, s.y1, 0));
      ASSERT_EQ(space->appendAcDbEntity(line), Acad::eOk);
      line->close();
    }
    space.close();
    arxsim::ZoomExtents();
    Draw(segments);
  }
  // The picture of the editor, saved, with the pixels of the drawing.
  w32sim::Picture Shot(const std::string& name) {
    InvalidateRect(document, nullptr, FALSE);
    const std::wstring path = w32sim::FromUtf8(dir + "/" + name + ".png");
    EXPECT_EQ(w32sim::SaveWindowPicture(main, path), L"");
    std::fprintf(stderr, "picture: %s/%s.png\n", dir.c_str(), name.c_str());
    return w32sim::PictureOfWindow(main);
  }
  // Pixels of the picture close to a colour, inside the document window
  // and outside the dialog.
  int Near(const w32sim::Picture& p, COLORREF colour, int tolerance) {
    RECT doc{}, box{}, top{};
    GetWindowRect(document, &doc);
    GetWindowRect(*dialog, &box);
    GetWindowRect(main, &top);
    int n = 0;
    for (int y = doc.top; y < doc.bottom; ++y) {
      for (int x = doc.left; x < doc.right; ++x) {
        POINT at{x, y};
        if (PtInRect(&box, at)) continue;
        const COLORREF c = p.ColorAt(x - top.left, y - top.top);
        if (std::abs(GetRValue(c) - GetRValue(colour)) <= tolerance &&
            std::abs(GetGValue(c) - GetGValue(colour)) <= tolerance &&
            std::abs(GetBValue(c) - GetBValue(colour)) <= tolerance)
          ++n;
      }
    }
    return n;
  }
  std::string dir;
};

TEST_F(ResultsPictures, TheEditorAfterPicksAndAMerge) {
  DrawInTheDrawing(TwoRectangles());
  g_pSettings->m_ResultsDialogX = 1100;
  g_pSettings->m_ResultsDialogY = 120;
  Open();
  Pick(5, 2);
  Pick(12, 2);
  const w32sim::Picture picked = Shot("two_picks");
  // The picked regions' hatches: their colour over the dark background.
  EXPECT_GT(Near(picked, RGB(158, 120, 83), 12), 1000);
  EXPECT_EQ(Near(picked, RGB(255, 0, 0), 10), 0);

  Pick(5, 2);
  const w32sim::Picture selected = Shot("selected");
  EXPECT_GT(Near(selected, RGB(255, 0, 0), 10), 1000);  // A's red copy
  EXPECT_GT(Near(selected, RGB(255, 255, 0), 20), 20);  // its yellow outline

  Command(ID_SELECT_ALL);
  Command(ID_MERGE_SELECTED);
  dialog->UpdateSelectionHighlight();
  const w32sim::Picture merged = Shot("merged");
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Area_3 70 38"}));
  EXPECT_GT(Near(merged, RGB(255, 0, 0), 10), 1500);  // the merged region, selected
  EXPECT_EQ(w32sim::SaveWindowPicture(*dialog, w32sim::FromUtf8(dir + "/dialog.png")), L"");
}

}  // namespace
