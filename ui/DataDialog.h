// The small modal dialog that stands over the drawing while the long work
// runs: an animation, a status line and the elapsed processor time, closed by
// Escape or the close box. The work runs on the dialog's worker thread, so the
// main thread keeps serving the dialog.
//
// Threads: the main thread runs the dialog; the worker runs the reader and
// then the processing thread (mode 100) or the results dialog's merge thread
// (mode 150), each joined before the next starts; the animation and
// elapsed-time threads run beside it while m_Running is up. Every hand-over
// to the dialog is a posted message, except the elapsed label's text, which
// is set across threads: the main thread therefore waits for the worker only
// in a way that keeps serving sent messages.
//
// Modal result: 333 when the user cancelled the work, else the id of the
// command that ended the dialog (IDCANCEL on the normal road).
#pragma once

#include <win32/gdiplus.h>
#include <win32/windows.h>
#include <wtl/atlwin.h>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <string>

#include "core/DialogHandOver.h"
#include "resources/resource.h"
#include "ui/GdiPlusBitmap.h"
#include "ui/ThemedLabel.h"

// The work modes (kDataDialogProcessing, kDataDialogMerge) and the modal
// result of a cancelled run (kDataDialogCancelled) are the hand-over's.

// "<Elapsed time:> MM:SS.hh" for a processor time in nanoseconds; minutes
// wrap at 60.
std::wstring FormatElapsedTime(int64_t nanoseconds);

class CDataDialog : public CDialogImpl<CDataDialog>, public ProcessingDialog {
 public:
  enum { IDD = IDD_DATA_DIALOG };

  explicit CDataDialog(const int& mode);
  ~CDataDialog() override;
  CDataDialog(const CDataDialog&) = delete;
  CDataDialog& operator=(const CDataDialog&) = delete;

  INT_PTR RunModal(HWND owner) override { return DoModal(owner); }

  BEGIN_MSG_MAP(CDataDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_USER, OnAnimationFrame)
    MESSAGE_HANDLER(WM_USER + 1, OnStatusText)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    REFLECT_NOTIFICATIONS()
  END_MSG_MAP()

  LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnAnimationFrame(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnStatusText(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnCancel(WORD notifyCode, WORD id, HWND control, BOOL& handled);

  // Draws the current frame, scaled to the picture's width, over the
  // dialog's background colour. Returns 100.
  int DrawFrame(RECT client);

  std::list<GResource*> m_Frames;
  std::list<GResource*>::iterator m_FrameIter;
  // Written by the animation thread just before it posts WM_USER.
  std::atomic<Gdiplus::Bitmap*> m_pCurrentFrame{nullptr};
  boost::thread m_WorkerThread;
  HFONT m_hBoldFont = nullptr;
  HWND m_hPicture = nullptr;
  RECT m_PictureRect = {0, 0, 0, 0};
  Gdiplus::RectF m_PictureRectF;
  std::atomic<bool> m_Running{false};
  CThemedLabelCtrl m_wndElapsedLabel;
  CThemedLabelCtrl m_wndCaptionLabel;
  CThemedLabelCtrl m_wndStatusLabel;
  Gdiplus::SolidBrush* m_pBackgroundBrush = nullptr;
  int m_Mode;
  bool m_Closed = false;
};

// The thread bodies, bound to the dialog.
void ProcessingWorker(CDataDialog* dialog);
void AnimationThread(CDataDialog* dialog);
void ElapsedTimeThread(CDataDialog* dialog);
