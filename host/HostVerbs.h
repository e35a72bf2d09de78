// The host's verbs, in one table: each verb's name, the syntax of its
// arguments, a line about what it does, its handler, and (for the verbs on
// windows) whether it can act now while a window waits. The table
// registers the verbs; :help, and the message about an unknown action,
// show it; host/VERBS.md documents every verb in it (a test holds the two
// together).
#pragma once

#include <win32/windows.h>

#include <string>
#include <vector>

struct HostVerb {
  const wchar_t* name;
  const wchar_t* syntax;   // after ":name ", as VERBS.md writes it; forms one a line
  const wchar_t* summary;  // what :help says it does
  std::wstring (*run)(const std::wstring& arguments);
  bool (*ready)(const std::wstring& arguments);  // null: it can always act
};

const std::vector<HostVerb>& HostVerbs();
void RegisterHostVerbs();
// The table as :help shows it.
std::wstring HostVerbList();

// The handlers. Each takes the rest of its line and returns what went
// wrong, or nothing; a ...Ready function (or WindowThere) says whether the
// verb can act now, its window being there and usable, while a window
// waits.

// WindowVerbs.cpp: the verbs that act on windows.
std::wstring ClickVerb(const std::wstring& arguments);
std::wstring MenuVerb(const std::wstring& arguments);
std::wstring TypeVerb(const std::wstring& arguments);
std::wstring KeyVerb(const std::wstring& arguments);
std::wstring HoldVerb(const std::wstring& arguments);
std::wstring CloseVerb(const std::wstring& arguments);
std::wstring AnswerVerb(const std::wstring& arguments);
std::wstring WaitVerb(const std::wstring& arguments);
// Prints the clipboard's Unicode text.
std::wstring ClipboardVerb(const std::wstring& arguments);
bool ClickReady(const std::wstring& arguments);
bool MenuReady(const std::wstring& arguments);
bool CloseReady(const std::wstring& arguments);
bool TypeReady(const std::wstring& arguments);
bool KeyReady(const std::wstring& arguments);
// The longest :wait, in milliseconds (an hour).
constexpr long long kMaxWaitMs = 3600000;

// PointerVerbs.cpp: the pointer; :release also releases a key held with
// :hold.
std::wstring HoverVerb(const std::wstring& arguments);
std::wstring PressVerb(const std::wstring& arguments);
std::wstring DragToVerb(const std::wstring& arguments);
std::wstring ReleaseVerb(const std::wstring& arguments);
std::wstring DragVerb(const std::wstring& arguments);
std::wstring WheelVerb(const std::wstring& arguments);
std::wstring ClickAtVerb(const std::wstring& arguments);
bool WindowThere(const std::wstring& arguments);
bool ReleaseReady(const std::wstring& arguments);
// A person's pointer comes onto a window from where it was: when it is not
// over that window's top-level window yet, it crosses the window's edge, and
// the windows see it just outside the window, then at the screen point, for
// a moment each in which their messages and timers run, so that what polls
// the pointer (a hover, the stage's focus hand-over) sees it arrive as it
// sees a person's. Nothing happens while a window holds the capture or a
// button is down: the pointer is already where that window follows it.
// With `rest`, the pointer also rests at the point for a moment when it was
// over the window already: a person opens a menu or clicks a close box no
// faster than the timers that keep a menu's states.
void ReachWindow(HWND window, POINT screen, bool rest = false);

// PictureVerbs.cpp: pictures of windows.
std::wstring ShotVerb(const std::wstring& arguments);
bool ShotReady(const std::wstring& arguments);

// EditorVerbs.cpp: the cursor, the view picture, system variables and the
// objects selected before a command.
std::wstring MoveVerb(const std::wstring& arguments);
std::wstring ViewVerb(const std::wstring& arguments);
std::wstring SysVarVerb(const std::wstring& arguments);
std::wstring SelectVerb(const std::wstring& arguments);
std::wstring ZoomVerb(const std::wstring& arguments);
// The drawing takes the pointer and the zoom only while no modal window
// holds the main window disabled.
bool DrawingReady(const std::wstring& arguments);

// DrawingVerbs.cpp: the drawing.
std::wstring SaveVerb(const std::wstring& arguments);
