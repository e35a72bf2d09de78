// The window manager's inner state: classes, windows, the message queue of
// every thread that uses windows, timers and the clock.
//
// One mutex guards all of it. No window procedure, timer procedure or other
// callback is ever called with the mutex held: the code copies what it needs,
// lets go, calls, and takes the mutex again.
#pragma once

#include <win32/commctrl.h>
#include <win32/standin.h>
#include <win32/windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace w32sim {
namespace detail {

// Handle values for every kind of object the stand-in hands out; one counter,
// so that a handle of one kind is never valid as another.
uint32_t NewHandleValue();

std::wstring LowerText(const std::wstring& text);
std::wstring UpperText(const std::wstring& text);
// A name given as a string or as an integer resource id.
std::wstring NameKey(LPCWSTR name);

struct ClassInfo {
  std::wstring name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::wstring menuName;
  bool system = false;
  std::vector<BYTE> extra;
};

// State of a built-in control, owned by its window.
struct ControlState {
  virtual ~ControlState() = default;
};

struct ScrollState {
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  bool disabled = false;
  bool tracking = false;  // the thumb is being dragged: trackPos is the mouse's
};

struct Window {
  uint32_t handle = 0;
  std::shared_ptr<ClassInfo> cls;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::wstring text;
  uint32_t parent = 0;  // the parent of a child window; 0 for a top-level window
  uint32_t owner = 0;   // the owner of a top-level window
  std::vector<uint32_t> children;  // in z-order, topmost first
  LONG_PTR id = 0;
  HMENU menu = nullptr;  // the menu bar of a top-level window
  RECT rect{};  // child: in the parent's client coordinates; top-level: screen
  DWORD thread = 0;
  std::vector<BYTE> extra;
  LONG_PTR userData = 0;
  std::map<std::wstring, HANDLE> props;
  ScrollState scroll[2];
  // Painting: the bounding rectangle of what needs painting, client coordinates.
  bool updatePending = false;
  RECT update{};
  bool erasePending = false;
  bool internalPaint = false;
  bool inPaint = false;
  bool destroying = false;
  bool created = false;
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  HRGN region = nullptr;
  DWORD trackFlags = 0;  // TrackMouseEvent requests
  int templateId = -1;   // the dialog template a dialog was made from
  std::wstring templateName;
  int sizeDepth = 0;     // nesting of scroll-bar frame changes
  std::shared_ptr<ControlState> control;
};

struct Timer {
  uint32_t window = 0;  // 0: a thread timer
  UINT_PTR id = 0;
  UINT period = 0;
  uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<LRESULT()> call;  // an operation run on the receiving thread
  LRESULT result = 0;
  bool done = false;
  DWORD sender = 0;
  DWORD receiver = 0;
  uint64_t sentAtRealMs = 0;
};

struct ThreadQueue {
  DWORD thread = 0;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<MSG> input;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  std::condition_variable wake;
  MSG last{};  // the last message retrieved: its time and position
  uint32_t focus = 0;
  uint32_t active = 0;
  uint32_t capture = 0;
  BYTE keys[256] = {};  // key state as of the last input message retrieved
  int sendDepth = 0;    // sent messages being handled on this thread
  uint64_t lastActivityRealMs = 0;
  // A message was handed to the caller: its handling is activity too, so the
  // quiet time starts when the thread next asks for a message.
  bool handedOut = false;
};

struct Manager {
  std::mutex mutex;
  std::map<uint32_t, std::unique_ptr<Window>> windows;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::vector<std::shared_ptr<ClassInfo>> classes;
  std::vector<uint32_t> topLevel;  // z-order, topmost first
  std::vector<std::shared_ptr<SentMessage>> pendingSends;
  uint32_t desktop = 0;
  uint32_t foreground = 0;
  ATOM nextAtom = 0xC000;
  UINT_PTR nextThreadTimer = 0x7FFF0000;
  POINT cursor{400, 300};
  HCURSOR cursorShape = nullptr;
  BYTE asyncKeys[256] = {};
};

Manager& WM();
typedef std::unique_lock<std::mutex> Lock;

// --- Lookups (mutex held) ---------------------------------------------------
Window* FindWindowLocked(HWND window);
Window* FindWindowLocked(uint32_t handle);
inline HWND H(uint32_t handle) { return MrvtHandleFromValue<HWND>(handle); }
inline uint32_t V(HWND window) { return MrvtHandleValue(window); }
ThreadQueue* QueueLocked(DWORD thread, bool create);
std::shared_ptr<ClassInfo> FindClassLocked(LPCWSTR name, HINSTANCE instance);
// The window rectangle in screen coordinates, and the client area's insets.
RECT ScreenRectLocked(const Window& w);
RECT ClientInsets(DWORD style, DWORD exStyle, bool menu, bool scrollBars);
RECT ClientRectLocked(const Window& w);        // (0, 0, width, height)
POINT ClientOriginLocked(const Window& w);     // screen position of client (0, 0)
bool IsVisibleLocked(const Window& w);          // the window and all its parents
bool IsDescendantLocked(uint32_t ancestor, uint32_t window);
uint32_t TopLevelOfLocked(uint32_t window);
void NotifyQueueLocked(ThreadQueue* queue);
void NotifyAllLocked();

// --- Messages ---------------------------------------------------------------
// Calls the window procedure on this thread (no mutex held).
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs `call` on the thread of `window`: at once when that is this thread,
// otherwise as a sent message that blocks until that thread serves it.
LRESULT RunOnWindowThread(HWND window, const std::function<LRESULT()>& call);
// Serves the sent messages waiting for this thread (no mutex held).
void ServeSentMessages();
// Counts as activity of this thread's user: a window just created and shown
// has not been left waiting, however long its creation took.
void NoteThreadActivity();
// Posts an input message (keyboard, mouse) to the queue of `window`'s thread.
void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Dispatches whatever is waiting on this thread's queue without blocking;
// returns how many messages were dispatched.
int PumpPending();
// Destroys the windows of a thread that ends.
void ForgetThread(DWORD thread);

// --- The clock --------------------------------------------------------------
uint64_t NowMs();
uint64_t RealNowMs();
bool ManualClockOn();
// Under the manual clock: moves the clock to `to` when it is later.
void AdvanceClockTo(uint64_t to);

// --- Windows (wm_windows.cpp) -------------------------------------------------
// SetWindowPos on the window's own thread.
BOOL SetWindowPosHere(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
void RaiseTopLevelLocked(uint32_t window, bool topmostBand);
// Tells a parent about a child's creation or destruction.
void ParentNotify(HWND child, UINT event);

// --- Input (wm_input.cpp) -----------------------------------------------------
// Delivers the cursor's move to the window under it (or the capture window).
void DeliverMouse(UINT message, WPARAM keyFlags, POINT screen, bool post);
void ForgetWindowInput(uint32_t window);
void ActivateOtherWindow(uint32_t leaving);

// --- Scroll bars (scroll_track.cpp) --------------------------------------------
// A press on a standard scroll bar of `window` (HTVSCROLL or HTHSCROLL):
// tracks the mouse until the button comes up, sending WM_VSCROLL or
// WM_HSCROLL as the platform's scroll bars do.
void TrackScrollBar(HWND window, int bar, POINT screen);

// --- Painting (wm_paint.cpp) ---------------------------------------------------
void InvalidateLocked(Window& w, const RECT* rect, bool erase, bool children);
void ValidateLocked(Window& w);
bool FindPaintLocked(DWORD thread, uint32_t filter, uint32_t* window);

// --- Dialogs ------------------------------------------------------------------
// The resolution of the template's font into base units (dialog.cpp).
struct DialogBaseUnits {
  int cx;
  int cy;
};
DialogBaseUnits BaseUnitsOf(HWND dialog);
bool IsDialogWindow(HWND window);

// The system's window classes are registered once, before first use.
void EnsureSystemClasses();
ATOM RegisterSystemClass(LPCWSTR name, WNDPROC proc, UINT style, int wndExtra, HCURSOR cursor, HBRUSH background);
HCURSOR SystemCursor(LPCWSTR id);

// Recorded messages of tooltip controls (ctl_tooltip.cpp).
void RecordToolTipMessage(HWND tooltip, UINT message, WPARAM wParam, LPARAM lParam);

// The user's input while a window waits (user_input.cpp): true when a line
// was taken and acted on.
bool TakeIdleInput();
bool IsInputThread();
bool InputActive();
bool InputEnded();
// ReadRawLine, but a line that endsInput accepts ends the input in the same
// step, so that no other thread waiting for input reads the line after it.
bool ReadRawLineEndingAt(std::wstring& line, bool (*endsInput)(const std::wstring&));

}  // namespace detail
}  // namespace w32sim
