// What the editor's parts (input, selection, view, jigs, transients,
// documents, the view picture) share inside the library.
#pragma once

#include <arx/ads.h>
#include <arx/ed.h>
#include <arx/ge_matrix3d.h>
#include <arx/ge_point2d.h>

#include <string>
#include <vector>

class AcGiTransientManager;

namespace arxed {

// --- The user's answers -------------------------------------------------------
enum class AnswerKind { kLine, kCancel, kEnd, kSample };
struct Answer {
  AnswerKind kind = AnswerKind::kEnd;
  std::wstring text;   // kLine: the answer, trimmed
  AcGePoint3d point;   // kSample: the cursor point (world)
};

// Writes a prompt as the command line shows it (a blank after it unless it
// ends in white space).
void PrintPrompt(const std::wstring& prompt);
// Prints the prompt and waits for the user's answer: typing queued by
// sendStringToExecute and keys pressed on the editor's windows first, then
// the next input line (':' verbs are carried out on the way, and the prompt
// is shown again after them). Cursor samples are given only to a drag that
// wants them. Escape prints "*Cancel*".
Answer Ask(const std::wstring& prompt, bool samples);

// Queued input, in the order it arrives.
void QueueTyping(const std::wstring& text);  // sendStringToExecute: ETX cancels, '\n' '\r' ' ' end an answer
void QueueCancel();
void QueueLine(const std::wstring& line);
void QueueSample(const AcGePoint3d& world);
void ClearQueuedInput();

// Keyword lists: "Local1 Local2 _ Global1 Global2" (no '_': the same words).
struct Keywords {
  std::vector<std::wstring> local, global;
  bool empty() const { return local.empty() && global.empty(); }
};
Keywords ParseKeywords(const ACHAR* list);
// The global keyword that the typed text stands for, or empty: the
// keyword's capitals, or a prefix of it that holds all of its capitals
// (case-insensitive); "_word" is looked up among the global keywords.
std::wstring MatchKeyword(const Keywords& keywords, const std::wstring& typed);
std::wstring Upper(const std::wstring& text);

// "x,y" or "x,y,z" (blanks allowed around the commas); false for anything
// else, non-finite numbers included.
bool ParsePoint(const std::wstring& text, AcGePoint3d& point);
std::wstring Trim(const std::wstring& text);

// --- Coordinate systems and the view --------------------------------------------
struct ViewState {
  AcGePoint2d center;  // display coordinates
  double height = 1.0;
  AcGePoint3d target;
  AcGeVector3d direction{0.0, 0.0, 1.0};
  double twist = 0.0;
  double lensLength = 50.0;
  double frontClip = 0.0, backClip = 0.0;
  short viewMode = 0;
};
ViewState CurrentView();
void SetView(const ViewState& view);
// The view that shows every entity of the working drawing.
ViewState ExtentsView();
int ViewRefreshes();

AcGeMatrix3d WorldToUser();
AcGeMatrix3d UserToWorld();
AcGeMatrix3d WorldToDisplay(const ViewState& view);
AcGeMatrix3d DisplayToWorld(const ViewState& view);
void SetUcs(const AcGePoint3d& origin, const AcGeVector3d& xAxis, const AcGeVector3d& yAxis);

// The document window's client size in pixels (1600 x 1000 without it).
void ScreenSize(int& width, int& height);
// A world point in a picture of the view of that size, and back (z 0 in
// display coordinates).
AcGePoint2d WorldToPixel(const ViewState& view, const AcGePoint3d& world, int width, int height);
AcGePoint3d PixelToWorld(const ViewState& view, const AcGePoint2d& pixel, int width, int height);
// Drawing units per pixel on the screen.
double PixelSize();
void ResetViewAndVariables();

// --- The cursor and the monitors ----------------------------------------------
// Moves the cursor to a world point: the window manager's cursor follows,
// every monitor hears of it, and a drag gets a sample.
void MoveCursor(const AcGePoint3d& world, bool cycling, bool sampleDrag = true);
bool CursorKnown();
AcGePoint3d CursorPoint();
// The last point the user gave (typed or picked), in world coordinates.
AcGePoint3d LastPoint();
void SetLastPoint(const AcGePoint3d& world);
void ResetMonitors();

// --- Drags -----------------------------------------------------------------------
void BeginDrag(AcEdJig* jig);
void EndDrag(AcEdJig* jig);
// The entity of the drag under way, or null.
AcDbEntity* DraggedEntity();
bool Dragging();

// --- Selection ---------------------------------------------------------------------
// Entities of the current space that answer a selection answer (W, C, ALL,
// H handles) without prompting; false with the reason for anything else.
bool SelectByAnswer(const std::wstring& answer, std::vector<AcDbObjectId>& ids, std::wstring& error);
void ResetSelection();

// --- Transients -------------------------------------------------------------------
struct ShownDrawable {
  const AcRxObject* drawable;
  const AcDbEntity* snapshot;  // how it is drawn; null for what is no entity
  int mode;
  int subMode;
  std::vector<int> viewports;
};
// What is shown, in drawing order.
std::vector<ShownDrawable> ShownInOrder();
void ResetTransients();

}  // namespace arxed
