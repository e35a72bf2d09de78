/*
 * Runs the long work behind a modal progress dialog. OnInitDialog sets up the labels and starts
 * ProcessingWorker, which starts the animation and clock threads and then does the mode's work in
 * RunWork. When the work ends, the worker clears m_Running, joins both helpers and posts WM_CLOSE,
 * so a finished run leaves by the same road as the close box. Leaving while m_Running is up sets
 * g_CancelRequested, which both helpers poll. The worker must be joined before the frames are
 * freed, since the animation thread reads them.
 */
#include "ui/DataDialog.h"

#include <arx/ed.h>
#include <win32/base.h>

#include <boost/any.hpp>
#include <boost/bind/bind.hpp>
#include <boost/format.hpp>
#include <boost/timer/timer.hpp>

#include "core/AppContext.h"
#include "ui/CulcDialog.h"
#include "common/KvlException.h"
#include "core/MessageIds.h"
#include "core/RunContext.h"
#include "core/ThreadWait.h"

namespace {

// The frame images need consecutive resource ids, because the constructor loads this id plus 0 to
// 9.
constexpr UINT kFirstFrameId = IDR_PNG_FRAME_FIRST;
constexpr int kFrameCount = 10;
constexpr DWORD kFrameIntervalMs = 25;
constexpr DWORD kLastFrameMs = 50;
constexpr DWORD kElapsedIntervalMs = 25;
constexpr DWORD kWorkEndPauseMs = 200;
constexpr int kLabelTextLength = 260;

void Trace(const wchar_t* text) { OutputDebugStringW(text); }

// The fault that ended one of the dialog's threads, for the debugger.
auto TraceFault(const wchar_t* where) {
  return [where](const std::string& fault) {
    OutputDebugStringW((boost::wformat(L"\n%s ended on an unexpected error: %s") % where % fault.c_str()).str().c_str());
  };
}

// Reads at most 259 characters and the terminator. The read sends a message to the label's thread,
// so the caller blocks until the main thread serves it.
std::wstring LabelText(HWND label) {
  wchar_t text[kLabelTextLength] = {0};
  ::GetWindowTextW(label, text, kLabelTextLength);
  return text;
}

// The work of one mode, on the worker thread.
void RunWork(CDataDialog* dialog) {
  HWND window = dialog->m_hWnd;
  if (dialog->m_Mode == kDataDialogProcessing) {
    CDivData* run = g_Session;
    // Without a session there is nothing to run; the worker goes on to close the dialog as after
    // finished work.
    if (!run) return;
    ::PostMessageW(window, WM_USER + 1, 0, kMsgDataPreparation);
    run->StartReaderThread();
    // Joined first, because the test below reads the state that the reader leaves behind.
    run->m_ReaderThread.join();
    // A cancel that came after the reader's last poll still stops the run.
    if (g_ProcessState == kProcessCurvesRead && !g_CancelRequested) {
      ::PostMessageW(window, WM_USER + 1, 0, kMsgProcessingInProgress);
      run->StartProcessingThread();
      run->m_ProcessingThread.join();
    }
  } else if (dialog->m_Mode == kDataDialogMerge) {
    ::PostMessageW(window, WM_USER + 1, 0, kMsgProcessingInProgress);
    if (CCulcDialog* results = g_pCulcDialog) {
      results->StartMergeThread();
      if (results->m_MergeThread.joinable()) results->m_MergeThread.join();
    }
  }
}

}  // namespace

// Example: 65430000000 ns is 6543 hundredths, so 43 remain after % 100; 65 seconds give 01:05, and
// the text ends in 01:05.43. A full hour shows 00:00.00 again.
std::wstring FormatElapsedTime(int64_t nanoseconds) {
  if (nanoseconds < 0) nanoseconds = 0;
  const int64_t hundredths = (nanoseconds / 10000000) % 100;
  const int64_t seconds = nanoseconds / 1000000000;
  return (boost::wformat(L"%s %02i:%02i.%02i") % GetText(kMsgElapsedTime) % ((seconds / 60) % 60) % (seconds % 60) %
          hundredths)
      .str();
}

std::unique_ptr<ProcessingDialog> MakeProcessingDialog(int mode) { return std::make_unique<CDataDialog>(mode); }

// GDI+ must be running by now, as the frames are decoded and the brush is made here. A frame that
// fails to load keeps its place in the list with a null bitmap, so the list is never empty and
// front() is valid.
CDataDialog::CDataDialog(const int& mode) : m_Mode(mode) {
  for (int i = 0; i < kFrameCount; ++i) m_Frames.push_back(new GResource(kFirstFrameId + i));
  m_FrameIter = m_Frames.begin();
  m_pCurrentFrame = m_Frames.front()->m_Bitmap;
  Gdiplus::Color face;
  face.SetFromCOLORREF(::GetSysColor(COLOR_3DFACE));
  m_pBackgroundBrush = new Gdiplus::SolidBrush(face);
}

CDataDialog::~CDataDialog() {
  // Joined by OnClose or OnCancel on every road that ends the dialog; a
  // dialog that never ran has no worker.
  JoinServingSentMessages(m_WorkerThread);
  for (GResource* frame : m_Frames) delete frame;
  m_Frames.clear();
  delete m_pBackgroundBrush;
  m_pBackgroundBrush = nullptr;
  // WM_SETFONT only lends the font to the caption, so the dialog deletes it.
  if (m_hBoldFont) ::DeleteObject(m_hBoldFont);
  m_hBoldFont = nullptr;
}

LRESULT CDataDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  m_Closed = false;
  // The pointer form of any_cast gives null instead of throwing when no RECT has been stored yet;
  // the dialog is then centred.
  const RECT* stored = g_pAppContext ? boost::any_cast<RECT>(&g_pAppContext->m_DataDialogRect) : nullptr;
  if (!stored) {
    CenterWindow(adsw_acadMainWnd());
  } else {
    SetWindowPos(nullptr, stored->left, stored->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetWindowText(GetText(kMsgProductNameUpper).c_str());

  HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  LOGFONTW logFont = {};
  if (font && ::GetObjectW(font, sizeof logFont, &logFont)) {
    logFont.lfWeight += 700;
    m_hBoldFont = ::CreateFontIndirectW(&logFont);
  }

  m_hPicture = GetDlgItem(IDC_DATA_PICTURE);
  RECT picture = {0, 0, 0, 0};
  // The control only supplies a place: DrawFrame paints on the dialog itself, in client
  // coordinates. Without the control the rectangle stays empty and DrawFrame draws nothing.
  if (m_hPicture) {
    ::GetWindowRect(m_hPicture, &picture);
    ScreenToClient(&picture);
  }

  if (HWND caption = GetDlgItem(IDC_DATA_CAPTION)) {
    m_wndCaptionLabel.SubclassWindow(caption);
    if (m_hBoldFont) m_wndCaptionLabel.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hBoldFont), TRUE);
    m_wndCaptionLabel.SetWindowText(GetText(kMsgStatus).c_str());
  }
  if (HWND status = GetDlgItem(IDC_DATA_STATUS)) {
    m_wndStatusLabel.SubclassWindow(status);
    m_wndStatusLabel.SetWindowText(GetText(kMsgDataPreparation).c_str());
  }
  // Must be attached before the worker starts, because the clock thread reads this window handle
  // once, at its start.
  if (HWND elapsed = GetDlgItem(IDC_DATA_ELAPSED)) m_wndElapsedLabel.SubclassWindow(elapsed);

  m_PictureRect = picture;
  m_PictureRectF = Gdiplus::RectF(static_cast<Gdiplus::REAL>(picture.left), static_cast<Gdiplus::REAL>(picture.top),
                                  static_cast<Gdiplus::REAL>(picture.right - picture.left),
                                  static_cast<Gdiplus::REAL>(picture.bottom - picture.top));
  // Up before the worker exists, so that an Escape in its first moments
  // already cancels the work instead of waiting for all of it.
  m_Running = true;
  // Started last, when the handles and labels that the threads use are in place.
  m_WorkerThread = boost::thread(boost::bind(&ProcessingWorker, this));
  return TRUE;
}

LRESULT CDataDialog::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  Trace(L"\n--D OnDestroy---");
  // The window still exists during WM_DESTROY, so its position can be read for the next
  // OnInitDialog.
  if (g_pAppContext) {
    RECT window;
    GetWindowRect(&window);
    g_pAppContext->m_DataDialogRect = window;
  }
  handled = FALSE;
  return 0;
}

LRESULT CDataDialog::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
  Trace(L"--D OnClose---");
  if (m_Running) g_CancelRequested = true;
  // A plain join could deadlock: the clock thread sends text to a label of this thread and waits
  // for the answer.
  JoinServingSentMessages(m_WorkerThread);
  m_Closed = true;
  // Left to the default dialog procedure, WM_CLOSE becomes an IDCANCEL command, and OnCancel then
  // ends the dialog.
  handled = FALSE;
  return 0;
}

LRESULT CDataDialog::OnCancel(WORD, WORD id, HWND, BOOL&) {
  Trace(L"\n--D OnCancel---");
  // Escape arrives here directly, with the worker still to be joined; after OnClose that has been
  // done.
  if (!m_Closed) {
    if (m_Running) g_CancelRequested = true;
    JoinServingSentMessages(m_WorkerThread);
  }
  EndDialog(g_CancelRequested ? kDataDialogCancelled : id);
  return 0;
}

LRESULT CDataDialog::OnAnimationFrame(UINT, WPARAM, LPARAM, BOOL&) {
  RECT client;
  GetClientRect(&client);
  DrawFrame(client);
  return 0;
}

LRESULT CDataDialog::OnStatusText(UINT, WPARAM, LPARAM lParam, BOOL&) {
  // The message carries a text id, not a pointer, so a posted status leaves no memory to free.
  m_wndStatusLabel.SetWindowText(GetText(static_cast<int>(lParam)).c_str());
  return 0;
}

// A frame that cannot be drawn (no room, no bitmap) is skipped with
// kStatusOk: the animation goes on with the next one.
int CDataDialog::DrawFrame(RECT) {
  const int width = m_PictureRect.right - m_PictureRect.left;
  const int height = m_PictureRect.bottom - m_PictureRect.top;
  if (width <= 0 || height <= 0) return kStatusOk;
  Gdiplus::Bitmap canvas(width, height, PixelFormat32bppARGB);
  {
    // The inner scope ends the Graphics object before the canvas is read out below.
    Gdiplus::Graphics graphics(&canvas);
    graphics.FillRectangle(m_pBackgroundBrush, 0, 0, width, height);
    // A frame that did not load leaves the background alone.
    Gdiplus::Bitmap* frame = m_pCurrentFrame.load();
    const UINT frameWidth = frame ? frame->GetWidth() : 0;
    if (frameWidth > 0) {
      // Keeps the proportions: a 240 x 160 frame in a picture 120 wide is drawn 80 high. What
      // exceeds the canvas is clipped, and a shorter frame leaves background below it.
      const Gdiplus::REAL scaled = static_cast<Gdiplus::REAL>(width) * frame->GetHeight() / frameWidth;
      graphics.DrawImage(frame, Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(width), scaled));
    }
  }
  HBITMAP bitmap = nullptr;
  Gdiplus::Color face;
  m_pBackgroundBrush->GetColor(&face);
  if (canvas.GetHBITMAP(face, &bitmap) != Gdiplus::Ok || !bitmap) return kStatusOk;
  HDC windowDc = GetDC();
  HDC memory = ::CreateCompatibleDC(windowDc);
  // The former bitmap is selected back before the deletes, as a bitmap cannot be deleted while a
  // DC holds it.
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(windowDc, m_PictureRect.left, m_PictureRect.top, width, height, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::DeleteObject(bitmap);
  ReleaseDC(windowDc);
  return kStatusOk;
}

void ProcessingWorker(CDataDialog* dialog) {
  dialog->m_Running = true;
  // Declared outside the guarded work, so that helpers already started are still joined when an
  // error ends it.
  boost::thread elapsed, animation;
  // An error ends the work as a cancel would; the dialog still closes.
  EndAtThreadTop(
      [&] {
        elapsed = boost::thread(boost::bind(&ElapsedTimeThread, dialog));
        animation = boost::thread(boost::bind(&AnimationThread, dialog));
        RunWork(dialog);
        return kStatusOk;
      },
      kStatusFailed, TraceFault(L"Processing worker"));
  Sleep(kWorkEndPauseMs);
  // Must come before the joins, since both helper loops end on this flag.
  dialog->m_Running = false;
  if (animation.joinable()) animation.join();
  // WM_CLOSE is then posted, not sent: OnClose waits for this thread, and a send would make each
  // wait for the other.
  if (elapsed.joinable()) elapsed.join();
  ::PostMessageW(dialog->m_hWnd, WM_CLOSE, 0, 0);
}

void AnimationThread(CDataDialog* dialog) {
  EndAtThreadTop(
      [dialog] {
        for (;;) {
          ThrowIfCancelRequested();
          // The step below may leave the iterator at the end, so it wraps here before it is used.
          // Ten frames at 25 ms make a round of about 250 ms.
          if (dialog->m_FrameIter == dialog->m_Frames.end()) dialog->m_FrameIter = dialog->m_Frames.begin();
          dialog->m_pCurrentFrame = (*dialog->m_FrameIter)->m_Bitmap;
          ::PostMessageW(dialog->m_hWnd, WM_USER, 0, 0);
          ++dialog->m_FrameIter;
          // Tested after the post, so one more frame is shown once the work has ended.
          if (!dialog->m_Running) {
            Sleep(kLastFrameMs);
            return kStatusOk;
          }
          Sleep(kFrameIntervalMs);
        }
      },
      kStatusFailed, TraceFault(L"Animation thread"));
}

void ElapsedTimeThread(CDataDialog* dialog) {
  EndAtThreadTop(
      [dialog] {
        HWND label = dialog->m_wndElapsedLabel.m_hWnd;
        ::SetWindowTextW(label, FormatElapsedTime(0).c_str());
        boost::timer::cpu_timer timer;
        for (;;) {
          ThrowIfCancelRequested();
          if (!dialog->m_Running) {
            timer.stop();
            return kStatusOk;
          }
          // This is the user processor time of the whole process, not wall time: two threads busy
          // for one second add about two seconds.
          const std::wstring text = FormatElapsedTime(timer.elapsed().user);
          // Unchanged text is not set again, which spares the label a repaint.
          if (text != LabelText(label)) ::SetWindowTextW(label, text.c_str());
          Sleep(kElapsedIntervalMs);
        }
      },
      kStatusFailed, TraceFault(L"Elapsed-time thread"));
}
