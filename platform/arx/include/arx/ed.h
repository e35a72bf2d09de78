// The editor: the command stack, the command line, the input point manager
// with its monitors, drag jigs and the current view.
#pragma once

#include <arx/ads.h>
#include <arx/db_symtab.h>
#include <arx/ge_point3d.h>
#include <arx/rx.h>

#include <string>

// Command flags.
#define ACRX_CMD_MODAL 0x00000000
#define ACRX_CMD_TRANSPARENT 0x00000001
#define ACRX_CMD_USEPICKSET 0x00000002
#define ACRX_CMD_REDRAW 0x00000004
#define ACRX_CMD_NOPERSPECTIVE 0x00000008
#define ACRX_CMD_NOMULTIPLE 0x00000010
#define ACRX_CMD_NOTILEMODE 0x00000020
#define ACRX_CMD_NOPAPERSPACE 0x00000040
#define ACRX_CMD_SESSION 0x00200000

typedef void (*AcRxFunctionPtr)();

class AcEdUIContext;
class AcEdCommand;

// The registry entry "ACAD_REGISTERED_COMMANDS": the commands by group.
class AcEdCommandStack : public AcRxObject {
  ARX_DECLARE_CLASS(AcEdCommandStack)
 public:
  Acad::ErrorStatus addCommand(const ACHAR* groupName, const ACHAR* globalName, const ACHAR* localName,
                               Adesk::Int32 flags, AcRxFunctionPtr function, AcEdUIContext* uiContext = nullptr,
                               int functionCode = -1, HINSTANCE resourceHandle = nullptr,
                               AcEdCommand** commandOut = nullptr);
  Acad::ErrorStatus removeCmd(const ACHAR* groupName, const ACHAR* globalName);
  Acad::ErrorStatus removeGroup(const ACHAR* groupName);
};

// Writes to the command line; the format follows the platform's wide printf
// ("%s" takes a wide string).
int acutPrintf(const ACHAR* format, ...);

// The host's main window and the window of the current drawing.
HWND adsw_acadMainWnd();
HWND adsw_acadDocWnd();

// Window message filters of modules. While the editor waits for the user (at
// a prompt, between command lines) its loop shows every message it takes
// from the queue to the filters, in the order they were registered, before
// it dispatches it; a filter that returns true has handled the message,
// which is then not dispatched. Modal dialogs run their own loops without
// the filters. Registering a filter twice, or removing one that is not
// registered, returns false.
struct tagMSG;  // MSG
typedef bool (*AcedFilterWinMsgFn)(tagMSG*);
bool acedRegisterFilterWinMsg(const AcedFilterWinMsgFn pfn);
bool acedRemoveFilterWinMsg(const AcedFilterWinMsgFn pfn);

class AcApDocument;
class AcGiViewportDraw;
class AcDbCustomOsnapMode;
class AcDbViewport;
class AcDbDimData;
class AcGeCurve3d;
typedef AcArray<AcDbDimData*> AcDbDimDataPtrArray;

namespace Adesk {
typedef IntPtr GsMarker;
}  // namespace Adesk

namespace AcDb {
// Object snap modes.
enum OsnapMask {
  kOsMaskEnd = 0x000001,
  kOsMaskMid = 0x000002,
  kOsMaskCen = 0x000004,
  kOsMaskNode = 0x000008,
  kOsMaskQuad = 0x000010,
  kOsMaskInt = 0x000020,
  kOsMaskIns = 0x000040,
  kOsMaskPerp = 0x000080,
  kOsMaskTan = 0x000100,
  kOsMaskNear = 0x000200,
  kOsMaskQuick = 0x000400,
  kOsMaskApint = 0x000800,
  kOsMaskImmediate = 0x010000,
  kOsMaskAllowTan = 0x020000,
  kOsMaskDisablePerp = 0x040000,
  kOsMaskRelCartesian = 0x080000,
  kOsMaskRelPolar = 0x100000,
  kOsMaskNoneOverride = 0x200000,
};
}  // namespace AcDb

namespace Acad {
// How an input point came about (AcEdInputPoint::history).
enum PointHistory {
  eTablet = 0x00001,
  eNotDigitizer = 0x00002,
  eLastPt = 0x00004,
  eGripped = 0x00008,
  eCartSnapped = 0x00010,
  eOrtho = 0x00020,
  eCyclingPt = 0x00040,  // the object snap is cycling through candidates
  eOsnapped = 0x00080,
  ePolarAngle = 0x00100,
  eAligned = 0x00400,
  eAppFiltered = 0x00800,
  eForcedPick = 0x01000,
  ePickMask = 0x0E000,
  eDidNotPick = 0x00000,
  eUsedPickBox = 0x02000,
  eUsedOsnapBox = 0x04000,
  ePickAborted = 0x08000,
  eXPending = 0x10000,
  eYPending = 0x20000,
  eZPending = 0x40000,
  eCoordPending = 0x70000,
  eFromKeyboard = 0x80000,
};
}  // namespace Acad

// What the input point manager knows of the cursor when it calls a monitor.
// Points are in world coordinates.
class AcEdInputPoint {
 public:
  // The stand-in's own: the editor makes one for every cursor move.
  AcEdInputPoint(AcApDocument* document, bool pointComputed, int history, const AcGePoint3d& lastPoint,
                 const AcGePoint3d& rawPoint, const AcGePoint3d& osnappedPoint, const AcGePoint3d& computedPoint)
      : m_Document(document),
        m_PointComputed(pointComputed),
        m_History(history),
        m_LastPoint(lastPoint),
        m_RawPoint(rawPoint),
        m_OsnappedPoint(osnappedPoint),
        m_ComputedPoint(computedPoint) {}

  AcApDocument* document() const { return m_Document; }
  AcGiViewportDraw* drawContext() const { return nullptr; }
  // False while no point could be computed (the object snap is cycling).
  bool pointComputed() const { return m_PointComputed; }
  int history() const { return m_History; }
  const AcGePoint3d& lastPoint() const { return m_LastPoint; }
  const AcGePoint3d& rawPoint() const { return m_RawPoint; }
  const AcGePoint3d& grippedPoint() const { return m_RawPoint; }
  const AcGePoint3d& cartesianSnappedPoint() const { return m_RawPoint; }
  const AcGePoint3d& osnappedPoint() const { return m_OsnappedPoint; }
  AcDb::OsnapMask osnapMask() const { return static_cast<AcDb::OsnapMask>(0); }
  const AcGePoint3d& computedPoint() const { return m_ComputedPoint; }
  const ACHAR* tooltipString() const { return L""; }

 private:
  AcApDocument* m_Document;
  bool m_PointComputed;
  int m_History;
  AcGePoint3d m_LastPoint, m_RawPoint, m_OsnappedPoint, m_ComputedPoint;
};

// What a monitor gives back: text added to the cursor's tooltip.
class AcEdInputPointMonitorResult {
 public:
  void setAdditionalTooltipString(const ACHAR* text) { m_Tooltip = text ? text : L""; }
  const ACHAR* additionalTooltipString() const { return m_Tooltip.c_str(); }
  void setAppendToTooltipStr(bool append) { m_Append = append; }
  bool appendToTooltipStr() const { return m_Append; }

 private:
  std::wstring m_Tooltip;
  bool m_Append = false;
};

// Called by the input point manager whenever the cursor's point changes.
class AcEdInputPointMonitor : public AcRxObject {
  ARX_DECLARE_CLASS(AcEdInputPointMonitor)
 public:
  // The call the editor makes. The default does nothing.
  virtual Acad::ErrorStatus monitorInputPoint(const AcEdInputPoint& input, AcEdInputPointMonitorResult& output);
  // The older form with every value as an argument; the editor never calls
  // it. The default does nothing.
  virtual Acad::ErrorStatus monitorInputPoint(
      bool& appendToTooltipStr, ACHAR*& additionalTooltipString, AcGiViewportDraw* drawContext,
      AcApDocument* document, bool pointComputed, int history, const AcGePoint3d& lastPoint,
      const AcGePoint3d& rawPoint, const AcGePoint3d& grippedPoint, const AcGePoint3d& cartesianSnappedPoint,
      const AcGePoint3d& osnappedPoint, AcDb::OsnapMask osnapMask,
      const AcArray<AcDbCustomOsnapMode*>& customOsnapModes, AcDb::OsnapMask osnapOverrides,
      const AcArray<AcDbCustomOsnapMode*>& customOsnapOverrides, const AcArray<AcDbObjectId>& apertureEntities,
      const AcArray<AcDbObjectIdArray>& nestedApertureEntities, const AcArray<Adesk::GsMarker>& gsSelectionMark,
      const AcArray<AcDbObjectId>& keyPointEntities, const AcArray<AcDbObjectIdArray>& nestedKeyPointEntities,
      const AcArray<Adesk::GsMarker>& keyPointGsSelectionMark, const AcArray<AcGeCurve3d*>& alignmentPaths,
      const AcGePoint3d& computedPoint, const ACHAR* tooltipString);
  virtual bool excludeFromOsnapCalculation(const AcArray<AcDbObjectId>& nestedEntity,
                                           Adesk::GsMarker gsSelectionMark);
};

// The document's input point manager (AcApDocument::inputPointManager).
// Monitors are called in the order they were added, on the main thread.
class AcEdInputPointManager {
 public:
  // eNullObjectPointer for null, eDuplicateKey when already added.
  Acad::ErrorStatus addPointMonitor(AcEdInputPointMonitor* monitor);
  // eKeyNotFound when it was not added.
  Acad::ErrorStatus removePointMonitor(AcEdInputPointMonitor* monitor);
};

// A drag: the editor samples the cursor, the jig turns each sample into
// its entity, and the editor draws the entity until a point is picked.
class AcEdJig : public AcRxObject {
  ARX_DECLARE_CLASS(AcEdJig)
 public:
  enum UserInputControls {
    kGovernedByOrthoMode = 0x000001,
    kNullResponseAccepted = 0x000002,
    kDontEchoCancelForCtrlC = 0x000004,
    kDontUpdateLastPoint = 0x000008,
    kNoDwgLimitsChecking = 0x000010,
    kNoZeroResponseAccepted = 0x000020,
    kNoNegativeResponseAccepted = 0x000040,
    kAccept3dCoordinates = 0x000080,
    kAcceptMouseUpAsPoint = 0x000100,
    kAnyBlankTerminatesInput = 0x000200,
    kInitialBlankTerminatesInput = 0x000400,
    kAcceptOtherInputString = 0x000800,
    kGovernedByUCSDetect = 0x001000,
    kNoZDirectionOrtho = 0x002000,
    kImpliedFaceForUCSChange = 0x004000,
    kUseBasePointElevation = 0x008000,
    kDisableDirectDistanceInput = 0x010000,
  };
  enum DragStatus {
    kModeless = -17,
    kNoChange = -6,
    kCancel = -4,
    kOther = -3,
    kNull = -1,
    kNormal = 0,
    kKW1,
    kKW2,
    kKW3,
    kKW4,
    kKW5,
    kKW6,
    kKW7,
    kKW8,
    kKW9,
  };

  AcEdJig() = default;
  ~AcEdJig() override = default;

  // Shows the prompt and samples the cursor: every ':move' calls sampler and,
  // when it gives kNormal, update; a typed point calls them once more and
  // ends the drag with kNormal (also when that last sample was kNoChange);
  // Escape ends it with kCancel; an empty answer with kNull when
  // kNullResponseAccepted is set (else it is asked again).
  DragStatus drag();
  virtual DragStatus sampler();
  virtual Adesk::Boolean update();
  virtual AcDbEntity* entity() const;
  virtual AcDbDimDataPtrArray* dimData(const double dimScale);
  virtual Acad::ErrorStatus setDimValue(const AcDbDimData* dimData, const double dimValue);

  // Adds entity() to the current space of the working database and closes
  // it; the null id when it could not be added.
  AcDbObjectId append();

  const ACHAR* dispPrompt() const { return m_Prompt.c_str(); }
  void setDispPrompt(const ACHAR* prompt, ...);
  // The sample being handled, in world coordinates: kNormal for a cursor
  // point or a typed point, kCancel for Escape, kNull for an empty answer.
  DragStatus acquirePoint(AcGePoint3d& point);
  DragStatus acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint);
  UserInputControls userInputControls() const { return m_Controls; }
  void setUserInputControls(UserInputControls controls) { m_Controls = controls; }

 private:
  std::wstring m_Prompt;
  UserInputControls m_Controls = static_cast<UserInputControls>(0);
  bool m_Dragging = false;
  DragStatus m_SampleStatus = kCancel;
  AcGePoint3d m_SamplePoint;
};

// Sets the current view (centre in display coordinates, height, target,
// direction, twist, lens, clipping) of the current viewport; the viewport
// must be null. Each call redraws the view (arxsim::ViewRefreshCount).
Acad::ErrorStatus acedSetCurrentView(AcDbViewTableRecord* view, AcDbViewport* viewport);
