// Hooks of the host-interface stand-in for the host program and for tests.
// Nothing in here exists on the real platform; system code never includes it.
#pragma once

#include <arx/ed.h>
#include <arx/gi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace arxsim {

// The stand-in's interface version, reported by acrxGetApiVersion.
constexpr int kApiVersion = 1;

struct CommandInfo {
  std::wstring group;
  std::wstring globalName;
  std::wstring localName;
  int32_t flags = 0;
  AcRxFunctionPtr function = nullptr;
  int functionCode = -1;
  HINSTANCE resourceHandle = nullptr;
};

// Every registered command, in the order of registration.
std::vector<CommandInfo> RegisteredCommands();
std::vector<std::wstring> CommandGroups();

// Finds the command a user typed: a local or global name, case-insensitive,
// with or without the leading underscore.
bool FindCommand(const std::wstring& typed, CommandInfo* found);

// Runs the command the user typed; false when there is no such command.
bool RunCommand(const std::wstring& typed);

// The language id that acdbHostApplicationServices() reports.
void SetProductLanguageId(LCID id);

// What a module asked of the dynamic linker.
bool IsApplicationUnlocked(void* appId);
bool IsApplicationMdiAware(void* appId);
void ForgetApplication(void* appId);

// --- The editor: prompts and the user's answers ---------------------------------
// Prints the prompt and reads the user's answer the way every prompt of the
// editor does: typing queued by sendStringToExecute and Escape or Enter
// pressed on the editor's windows first, then the next input line (':'
// verbs are carried out on the way, window messages dispatched before each
// look). The host's command prompt reads its lines here.
struct PromptAnswer {
  enum Kind { kLine, kCancel, kEnd } kind = kEnd;
  std::wstring text;  // kLine: the answer, trimmed
};
PromptAnswer ReadAnswer(const std::wstring& prompt);

// Called by every prompt before it waits for the user: the host gives back
// to the system the memory its heap holds free, as the editor's heap does
// once a command's work has freed it. Null (the default) does nothing.
void SetIdleHeapRelease(void (*release)());

// Moves the cursor to a point of the drawing in user coordinates (the
// ':move' verb): the window manager's cursor goes to that pixel of the
// document window, every input point monitor is called with the point, and
// a drag under way samples it. With `cycling` no point is computed and the
// object snap is cycling (history bit 0x40) with the point as its snapped
// point.
void MoveCursorTo(const AcGePoint3d& userPoint, bool cycling = false);
// A point as a prompt reads it: "x,y" or "x,y,z", finite numbers.
bool ParsePointAnswer(const std::wstring& text, AcGePoint3d& point);
// The cursor's point in world coordinates, and whether it has moved at all.
AcGePoint3d CursorPoint();
bool CursorKnown();

// --- Selection ----------------------------------------------------------------
// The pick-first set: the entities selected before a command.
void SetPickFirst(const std::vector<AcDbObjectId>& ids);
std::vector<AcDbObjectId> PickFirst();
// The entities of a selection answer given without prompting ("ALL",
// "W x1,y1 x2,y2", "C x1,y1 x2,y2", "H handle ..."); false and the reason
// for anything else.
bool SelectEntities(const std::wstring& answer, std::vector<AcDbObjectId>& ids, std::wstring& error);
// Selection sets not freed yet.
int OpenSelectionSetCount();

// --- The view and the coordinate systems ------------------------------------------
// Centres the current view on a point of the drawing (world, plan view)
// with the given height (VIEWSIZE).
void SetViewCenter(const AcGePoint3d& center, double height);
// Shows every entity of the working drawing (also done when a new working
// drawing is first looked at).
void ZoomExtents();
// Zooms the current view about its centre, as the user's zoom does: a
// factor of 2 shows the drawing twice as large (VIEWSIZE is halved). False,
// and the view unchanged, for a factor that is not finite and positive or a
// view height it would make not finite or zero.
bool ZoomView(double factor);
// How many times the view was set (acedSetCurrentView): each is a redraw.
int ViewRefreshCount();
// The user coordinate system (the world one until set).
void SetUserCoordinateSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis, const AcGeVector3d& yAxis);
// A system variable as the command line shows it ("VIEWSIZE = 12.5").
bool SystemVariableText(const std::wstring& name, std::wstring& text);

// --- Transient graphics --------------------------------------------------------------
struct TransientEvent {
  enum Kind { kAdd, kErase, kEraseAll, kUpdate } kind = kAdd;
  const void* drawable = nullptr;
  std::wstring className;  // of the drawable
  int mode = 0;            // the drawing mode (kAdd, kEraseAll)
  int subMode = 0;
  std::vector<int> viewports;
  bool result = false;     // what the call returned (true for an update of a shown drawable)
};
// Every call of the transient manager since the last clear, in order.
std::vector<TransientEvent> TransientLog();
void ClearTransientLog();
struct ShownTransient {
  const void* drawable = nullptr;
  std::wstring className;
  int mode = 0;
  int subMode = 0;
  std::vector<int> viewports;
};
// What the transient manager shows now, in drawing order.
std::vector<ShownTransient> ShownTransients();

// --- The view picture ---------------------------------------------------------------------
// Model space in the current view with the transients over it (and the
// entity of a drag under way), on the dark model-space background.
struct ViewImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row from the top
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// Width and height 0: the size of the document window (SCREENSIZE).
ViewImage RenderView(int width = 0, int height = 0);
bool SaveViewPicture(const std::wstring& path, int width, int height, std::wstring& error);
// Paints the picture of that size into a device context at the rectangle's
// corner: how the document window shows the drawing.
void PaintView(HDC dc, const RECT& rect);
// The pixel of a world point in a picture of that size.
void PixelOf(const AcGePoint3d& world, int width, int height, double& x, double& y);
constexpr uint32_t kViewBackground = 0x212830;

// --- State for tests ---------------------------------------------------------------------------
// Back to a fresh editor: no queued input, no monitors, no pick-first set,
// no transients, the world as user coordinate system, the system variables
// at their defaults and the view on the drawing's extents. Open selection
// sets are freed.
void ResetEditor();

}  // namespace arxsim
