// Hooks of the Win32 stand-in for the host program and for tests: the sinks
// that make the platform observable (debugger traces, the command line) and
// the sources that make it deterministic (the user's input lines).
//
// Nothing in here exists on the real platform; system code never includes it.
#pragma once

#include <win32/base.h>
#include <win32/user.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

namespace w32sim {

// --- Text -------------------------------------------------------------------
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

// printf-style formatting with the host platform's wide-format conventions:
// in a wide format "%s" and "%c" take wide arguments, "%S" and "%C" narrow
// ones, and "%hs"/"%ls" say so explicitly.
std::wstring FormatWideV(const wchar_t* format, va_list args);
std::wstring FormatWide(const wchar_t* format, ...);

// --- Debugger output (OutputDebugString) ------------------------------------
std::vector<std::wstring> Traces();
void ClearTraces();
// When set, every trace is also written to standard error as it arrives.
void SetTraceEcho(bool echo);

// --- The host's command line --------------------------------------------------
// What the command line shows. By default it goes to standard output as UTF-8.
typedef std::function<void(const std::wstring&)> ConsoleSink;
void SetConsoleSink(ConsoleSink sink);  // an empty sink restores the default
void ConsoleWrite(const std::wstring& text);
// True when the last text written to the console ended its line (or nothing
// was written yet).
bool ConsoleAtLineStart();

// The user's typing, one line per answer. The source returns false at the end
// of input. Lines that start with ':' are actions on the user interface or the
// host; ReadUserLine carries them out through the registered verbs and goes on
// reading until it has a plain answer.
//
// The thread that sets the source is the host's input thread. While a window
// of that thread waits for messages (a modal dialog, a box, any GetMessage
// loop) and has nothing to do, it reads the user's next line itself: a ':'
// verb that can act now is carried out there; a plain line, or a verb whose
// window is not there yet, is kept back for whoever asks next, so a script's
// lines are used in their order. A person at a terminal (a source with a
// `ready` poll) is never kept waiting: a plain line typed while a dialog waits
// is refused with a note. Once the input has ended, a waiting window that has
// seen nothing but its own timers for half a second gets an Escape key, as if
// the user closed it.
typedef std::function<bool(std::wstring& line)> InputSource;
struct InputOptions {
  bool echo = false;                // write each line to the command line when it is used
  std::function<bool()> ready;      // a line can be read without waiting (interactive input)
};
void SetInputSource(InputSource source);
void SetInputSource(InputSource source, InputOptions options);
bool HasInputSource();
// Ends the input here: every later read finds the end of input (QUIT given
// to a box).
void EndInput();
bool ReadUserLine(std::wstring& line);
// Reads the next raw line without carrying out verbs (a kept-back line first).
// From interactive input it first waits as WaitForInputLine does.
bool ReadRawLine(std::wstring& line);
// Waits until a line can be read without blocking: at once for a script, a
// pipe or a kept-back line; from interactive input (a terminal) it runs the
// calling thread's messages and timers, in short steps, until the person has
// typed a line, or returns false as soon as `stop` (when given) says so after
// a step.
bool WaitForInputLine(const std::function<bool()>& stop);
// True once the source has reported the end of input.
bool InputHasEnded();

// A verb receives the rest of its line (after the verb and one blank) and
// reports a failure as text; an empty result means it succeeded.
typedef std::function<std::wstring(const std::wstring& arguments)> Verb;
// A verb may say whether it can act now; a waiting window keeps back a verb
// line that cannot act yet (its window does not exist yet, or is disabled).
typedef std::function<bool(const std::wstring& arguments)> VerbReady;
void RegisterVerb(const std::wstring& name, Verb verb, const std::wstring& help);
void RegisterVerb(const std::wstring& name, Verb verb, const std::wstring& help, VerbReady ready);
bool VerbCanActNow(const std::wstring& line);
void UnregisterVerb(const std::wstring& name);
// Carries out one ':' line; false when the verb is unknown or failed (the
// reason is written to the command line).
bool RunVerbLine(const std::wstring& line);
std::vector<std::pair<std::wstring, std::wstring>> VerbHelp();

// --- Modules and resources --------------------------------------------------
// One compiled resource, as the resource compiler emits it. A type or name is
// either an integer id (name null) or a string.
struct ResourceEntry {
  uint16_t typeId;
  const wchar_t* typeName;
  uint16_t nameId;
  const wchar_t* nameName;
  uint16_t language;
  const unsigned char* data;
  uint32_t size;
};
struct ResourceTable {
  const ResourceEntry* entries;
  uint32_t count;
};
// Called by the compiled resources' static initialiser: the table belongs to
// the executable or shared object that holds `table`.
void RegisterModuleResources(const ResourceTable* table);
// Called by its static destructor, when the module is really unloaded.
void UnregisterModuleResources(const ResourceTable* table);
// Makes FindResource miss a resource of a numeric type and id in every
// module, as a damaged or partial build would; false shows it again.
void HideResource(uint16_t typeId, uint16_t nameId, bool hidden);

// True while a module's DllMain runs inside LoadLibraryW or FreeLibrary.
bool InsideDllMain();

// --- Process-wide services the module starts --------------------------------
int GdiplusActiveStarts();
DWORD InitializedControlClasses();

// --- The clock ----------------------------------------------------------------
// Real time by default. Under the manual clock GetTickCount, timers and Sleep
// follow AdvanceClock; Sleep spends its time at once, and a thread waiting
// for messages with only timers pending moves the clock to the next one.
void UseManualClock(uint64_t startMs = 1'000'000);
void UseRealClock();
bool IsManualClock();
void AdvanceClock(DWORD ms);
uint64_t ClockNow();

// --- Messages -------------------------------------------------------------------
// Dispatches what waits on the calling thread's queue (sent and posted
// messages, input, paints, timers already due); returns how many.
int PumpMessages();
// Runs the calling thread's messages for `ms` of the clock.
void RunMessagesFor(DWORD ms);
// The host program's loop: PumpMessages and RunMessagesFor (the loops that run
// while the host waits for the user) show every message they take from the
// queue to this filter first, and dispatch it only when the filter returns
// false; modal loops of dialogs and boxes do not. Null removes it.
typedef bool (*HostLoopFilter)(MSG* msg);
void SetHostLoopFilter(HostLoopFilter filter);
// Cross-thread sends that have waited at least `olderThanMs` of real time
// for their receiver: the way a watchdog sees a deadlock.
struct StalledSend {
  DWORD sender;
  DWORD receiver;
  HWND window;
  UINT message;  // 0 for an operation run on the window's thread
  DWORD waitedMs;
};
std::vector<StalledSend> StalledSends(DWORD olderThanMs);
size_t LiveWindowCount();

// --- Input the host drives ---------------------------------------------------------
// Moves the cursor and queues WM_MOUSEMOVE for the window under it (leave
// notifications included); buttons 0 left, 1 right, 2 middle.
void MoveCursor(POINT screen);
void MouseButton(POINT screen, int button, bool down);
// Turns the wheel by `delta` (WHEEL_DELTA per notch, positive away from the
// user) with the cursor where it is: WM_MOUSEWHEEL goes to the focus window,
// as on the platform, whichever window the cursor is over.
void MouseWheel(int delta);
// Holds or releases a key (GetKeyState and GetAsyncKeyState see it at once).
void SetKeyDown(int vk, bool down);
// Queues a key press or release for the focus window, and a typed character.
void KeyEvent(int vk, bool down);
void TypeCharacter(wchar_t c);

// --- Windows by name, and actions on them (the host's verbs use these) -----------
// A name the host gives one of its windows ("main", "document").
void NameWindow(const std::wstring& name, HWND window);
HWND NamedWindow(const std::wstring& name);
// WINDOW: a name given by NameWindow, a dialog template id, a caption, or
// the class of a top-level window (case-insensitive). CONTROL: a control id,
// or a control's text without '&'.
HWND FindUiWindow(const std::wstring& spec);
HWND FindControl(HWND window, const std::wstring& spec);
int DialogTemplateOf(HWND window);
// Each returns an empty string when it succeeded, else why it could not act.
std::wstring ClickControl(HWND control, const POINT* clientPoint, int button, bool doubleClick, WPARAM keys);
std::wstring ClickTabItem(HWND tabControl, int index);
std::wstring TypeText(HWND control, const std::wstring& text);
// A key combination: names joined by '+' ("ctrl+a", "shift+tab", "escape",
// "f1", "pagedown"); the focus window of `target`'s dialog gets it (null:
// the current focus window).
std::wstring PressKeys(HWND target, const std::wstring& combination);
int VirtualKeyOf(const std::wstring& name);
std::wstring ChooseMenuCommand(HWND window, const std::wstring& command);

// --- Boxes and common dialogs, answered by the host's user ------------------------
// Every message box, task dialog, file and colour dialog asks for its answer
// here: first an answer queued with QueueAnswer (the ':answer' verb), else the
// user's next plain line. With no input source and nothing queued, or at the
// end of input, it returns as cancelled.
//
// Answers: "cancel" (or "escape") cancels; an empty line takes the default
// (the default button, the file name already in the box, the current colour).
// A message box or task dialog takes a button's name ("OK", "Yes", "Close",
// a custom button's text) or id; a task dialog also takes "link N" or
// "link TARGET" for a hyperlink, after which it asks again. A file dialog
// takes a path. A colour dialog takes "R,G,B", "R G B" or "#RRGGBB".
struct BoxRecord {
  std::wstring kind;  // "MessageBox", "TaskDialog", "SaveFile", "OpenFile", "Color"
  HWND owner = nullptr;
  DWORD thread = 0;
  std::wstring caption;
  std::wstring text;     // the message, main instruction, or the file dialog's filter
  std::wstring content;  // task dialog content (links in their text form)
  std::wstring icon;
  UINT style = 0;        // MB_ type, TDF_ flags, OFN_ or CC_ flags
  std::vector<std::wstring> buttons;
  std::vector<std::wstring> links;
  std::vector<std::wstring> answers;  // every answer given, in order
  INT_PTR result = 0;
  std::wstring value;    // the chosen path or colour
};
std::vector<BoxRecord> ShownBoxes();
void ClearShownBoxes();
void QueueAnswer(const std::wstring& answer);
void ClearAnswers();
// The queued answers that no box has taken yet, oldest first.
std::vector<std::wstring> QueuedAnswers();

// --- Clipboard, global memory, shell, priorities, tooltips, monitors ---------------
std::wstring ClipboardText();  // CF_UNICODETEXT, empty when there is none
std::vector<UINT> ClipboardFormats();
void ResetClipboard();
size_t LiveGlobalBlocks();
struct ShellRequest {
  std::wstring verb;
  std::wstring file;
  std::wstring parameters;
  std::wstring directory;
  int show;
  ULONG mask;
  HWND owner;
};
std::vector<ShellRequest> ShellRequests();
void ClearShellRequests();
struct PriorityRequest {
  HANDLE thread;
  DWORD threadId;  // known for GetCurrentThread(), else 0
  int priority;
};
std::vector<PriorityRequest> ThreadPriorityRequests();
struct ToolTipMessage {
  HWND tooltip;
  UINT message;
  WPARAM wParam;
  UINT_PTR toolId;       // for the TTM_ tool messages
  std::wstring text;     // the tool's text, when the message carries one
};
std::vector<ToolTipMessage> ToolTipMessages();
void ClearToolTipMessages();
struct MonitorSpec {
  RECT rect;
  RECT work;
  std::wstring device;
};
// The first monitor is the primary one; an empty layout restores the default
// single 1920 x 1080 monitor with a 40-pixel task bar at the bottom.
void SetMonitorLayout(const std::vector<MonitorSpec>& monitors);

// --- Painting: pictures of windows, GDI objects, the test theme -------------------
// A picture as 0xAARRGGBB pixels (alpha not premultiplied), row after row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  bool Empty() const { return pixels.empty(); }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
  // The pixel as a COLORREF, its alpha dropped.
  COLORREF ColorAt(int x, int y) const {
    uint32_t p = At(x, y);
    return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
  }
  BYTE AlphaAt(int x, int y) const { return static_cast<BYTE>(At(x, y) >> 24); }
};
// The picture of a window's top-level window with its children and its
// visible owned popups, their painting brought up to date first. It covers
// their window rectangles (screen coordinates from `origin`) and is
// transparent where none of them is; window regions cut their windows.
Picture PictureOfWindow(HWND window, POINT* origin = nullptr);
// The pixels of a bitmap (as GDI drew them: opaque unless blended).
Picture PictureOfBitmap(HBITMAP bitmap);
// Writes a picture, or a window's picture, as a PNG file; an empty result
// means it was written, else it says why not.
std::wstring SavePicture(const Picture& picture, const std::wstring& path);
std::wstring SaveWindowPicture(HWND window, const std::wstring& path);
// GDI objects alive (pens, brushes, fonts, bitmaps, regions, palettes, icons
// and device contexts; stock objects not counted), for leak checks.
size_t LiveGdiObjects();
// DeleteObject calls on a handle that is no object (one deleted before): a
// count that stays flat shows that every object is deleted once.
size_t StaleGdiDeletes();
// UxTheme: off by default, so OpenThemeData returns null and controls draw
// their flat look. On, the classes "HEADER" and "PROGRESS" open and
// DrawThemeBackground fills a part's rectangle with one colour per state,
// TestThemeColor(class, part, state); windows hear WM_THEMECHANGED.
void UseTestTheme(bool on);
bool TestThemeOn();
COLORREF TestThemeColor(const std::wstring& themeClass, int part, int state);
// OLE: drop targets registered with RegisterDragDrop and not revoked.
size_t RegisteredDropTargets();
// The shell's drag-image service, off by default (CoCreateInstance of
// CLSID_DragDropHelper fails). On, its objects answer IDragSourceHelper and
// IDropTargetHelper: InitializeFromBitmap takes the bitmap (deleted with the
// object's last reference), and every call is recorded by its method's
// name ("DragEnter", "InitializeFromBitmap 60x20" with the image's size).
void UseDragImageService(bool on);
size_t LiveDragImageHelpers();
std::vector<std::wstring> DragImageCalls();
void ClearDragImageCalls();

}  // namespace w32sim
