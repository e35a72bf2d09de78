// The cursor, the input point manager and its monitors, and drag jigs.
#include <arx/ap.h>
#include <arx/db.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <mutex>

#include "editor.h"

namespace {

// Holds the cursor position, the registered input point monitors and the active jig, and turns
// cursor moves into monitor calls and drag samples. A move updates the shared state, places the
// system cursor, calls the monitors and, during a drag, queues a sample. The jig's drag loop gets
// those samples back through Ask and hands them to sampler and update. The mutex is released
// before monitors or jigs are called, because they may call functions here that lock it again.
std::mutex g_mutex;
std::vector<AcEdInputPointMonitor*> g_monitors;
bool g_cursorKnown = false;
AcGePoint3d g_cursor;
AcGePoint3d g_lastPoint;
AcEdJig* g_jig = nullptr;

}  // namespace

ARX_DEFINE_CLASS(AcEdInputPointMonitor, AcRxObject)
ARX_DEFINE_CLASS(AcEdJig, AcRxObject)

Acad::ErrorStatus AcEdInputPointMonitor::monitorInputPoint(const AcEdInputPoint&, AcEdInputPointMonitorResult&) {
  return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointMonitor::monitorInputPoint(
    bool&, ACHAR*&, AcGiViewportDraw*, AcApDocument*, bool, int, const AcGePoint3d&, const AcGePoint3d&,
    const AcGePoint3d&, const AcGePoint3d&, const AcGePoint3d&, AcDb::OsnapMask, const AcArray<AcDbCustomOsnapMode*>&,
    AcDb::OsnapMask, const AcArray<AcDbCustomOsnapMode*>&, const AcArray<AcDbObjectId>&,
    const AcArray<AcDbObjectIdArray>&, const AcArray<Adesk::GsMarker>&, const AcArray<AcDbObjectId>&,
    const AcArray<AcDbObjectIdArray>&, const AcArray<Adesk::GsMarker>&, const AcArray<AcGeCurve3d*>&,
    const AcGePoint3d&, const ACHAR*) {
  return Acad::eOk;
}

bool AcEdInputPointMonitor::excludeFromOsnapCalculation(const AcArray<AcDbObjectId>&, Adesk::GsMarker) {
  return false;
}

Acad::ErrorStatus AcEdInputPointManager::addPointMonitor(AcEdInputPointMonitor* monitor) {
  if (!monitor) return Acad::eNullObjectPointer;
  std::lock_guard<std::mutex> lock(g_mutex);
  // A second registration is refused, so a monitor is called once per move and one removal is
  // enough.
  if (std::find(g_monitors.begin(), g_monitors.end(), monitor) != g_monitors.end()) return Acad::eDuplicateKey;
  g_monitors.push_back(monitor);
  return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::removePointMonitor(AcEdInputPointMonitor* monitor) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = std::find(g_monitors.begin(), g_monitors.end(), monitor);
  if (!monitor || it == g_monitors.end()) return Acad::eKeyNotFound;
  g_monitors.erase(it);
  return Acad::eOk;
}

namespace arxed {

void MoveCursor(const AcGePoint3d& world, bool cycling, bool sampleDrag) {
  AcGePoint3d last;
  std::vector<AcEdInputPointMonitor*> monitors;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cursor = world;
    g_cursorKnown = true;
    last = g_lastPoint;
    // A copy, so the loop below survives monitors being added or removed during the calls. One
    // added meanwhile first hears of the next move.
    monitors = g_monitors;
  }
  // The window manager's cursor follows onto the document window's pixel.
  if (HWND document = adsw_acadDocWnd()) {
    RECT client{};
    if (GetClientRect(document, &client) && client.right > 0 && client.bottom > 0) {
      AcGePoint2d p = WorldToPixel(CurrentView(), world, client.right, client.bottom);
      // Bounds the values before lround and the cast to LONG: a point far outside the view could
      // give a pixel number that LONG cannot hold.
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e7 && std::fabs(p.y) < 1e7) {
        POINT screen{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
        ClientToScreen(document, &screen);
        w32sim::MoveCursor(screen);
      }
    }
  }
  int history = cycling ? (Acad::eCyclingPt | Acad::eOsnapped) : Acad::eNotDigitizer;
  AcEdInputPoint input(curDoc(), !cycling, history, last, world, world, world);
  for (AcEdInputPointMonitor* m : monitors) {
    {
      // A monitor may remove another (or itself) while it is called.
      std::lock_guard<std::mutex> lock(g_mutex);
      if (std::find(g_monitors.begin(), g_monitors.end(), m) == g_monitors.end()) continue;
    }
    AcEdInputPointMonitorResult result;
    m->monitorInputPoint(input, result);
  }
  // The drag loop passes false for its final click, which it samples itself; queueing that too
  // would leave a second copy behind.
  if (sampleDrag && !cycling && Dragging()) QueueSample(world);
}

bool CursorKnown() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_cursorKnown;
}

AcGePoint3d CursorPoint() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_cursor;
}

AcGePoint3d LastPoint() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_lastPoint;
}

void SetLastPoint(const AcGePoint3d& world) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lastPoint = world;
}

void ResetMonitors() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_monitors.clear();
  g_cursorKnown = false;
  g_cursor = g_lastPoint = AcGePoint3d::kOrigin;
  g_jig = nullptr;
}

void BeginDrag(AcEdJig* jig) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_jig = jig;
}

void EndDrag(AcEdJig* jig) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A jig clears just its own registration, so a late EndDrag does not stop a drag that another
  // jig has begun since.
  if (g_jig == jig) g_jig = nullptr;
}

bool Dragging() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_jig != nullptr;
}

AcDbEntity* DraggedEntity() {
  AcEdJig* jig;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    jig = g_jig;
  }
  return jig ? jig->entity() : nullptr;
}

}  // namespace arxed

// --- Jigs --------------------------------------------------------------------------

AcEdJig::DragStatus AcEdJig::drag() {
  arxed::BeginDrag(this);
  m_Dragging = true;
  DragStatus result = kCancel;
  // Publishes a status and point, then lets the jig sample them. update() runs on kNormal alone,
  // so kNoChange or a cancel leaves the entity as it was.
  auto sample = [&](DragStatus status, const AcGePoint3d& point) {
    m_SampleStatus = status;
    m_SamplePoint = point;
    DragStatus s = sampler();
    if (s == kNormal) update();
    return s;
  };
  // The entity follows the cursor from where it is.
  if (arxed::CursorKnown()) sample(kNormal, arxed::CursorPoint());
  for (bool done = false; !done;) {
    arxed::Answer answer = arxed::Ask(m_Prompt, true);
    AcGePoint3d point;
    switch (answer.kind) {
      case arxed::AnswerKind::kSample:
        sample(kNormal, answer.point);
        break;
      case arxed::AnswerKind::kCancel:
      case arxed::AnswerKind::kEnd:
        sample(kCancel, m_SamplePoint);
        result = kCancel;
        done = true;
        break;
      case arxed::AnswerKind::kLine:
        if (answer.text.empty()) {
          // Without this control flag an empty line is ignored and the loop asks again.
          if (m_Controls & kNullResponseAccepted) {
            sample(kNull, m_SamplePoint);
            result = kNull;
            done = true;
          }
        } else if (arxed::ParsePoint(answer.text, point)) {
          point.transformBy(arxed::UserToWorld());
          arxed::MoveCursor(point, false, false);  // the click: monitors see where it is
          DragStatus s = sample(kNormal, point);
          // A click where the jig already stands is still an accepted point, so kNoChange ends the
          // drag as kNormal. Other results of sampler(), such as a cancel, are returned as they
          // are.
          result = s == kNormal || s == kNoChange ? kNormal : s;
          if (!(m_Controls & kDontUpdateLastPoint)) arxed::SetLastPoint(point);
          done = true;
        } else {
          w32sim::ConsoleWrite(L"\nInvalid point.");
        }
        break;
    }
  }
  m_Dragging = false;
  arxed::EndDrag(this);
  return result;
}

AcEdJig::DragStatus AcEdJig::sampler() {
  AcGePoint3d point;
  return acquirePoint(point);
}

Adesk::Boolean AcEdJig::update() { return true; }

AcDbEntity* AcEdJig::entity() const { return nullptr; }

AcDbDimDataPtrArray* AcEdJig::dimData(const double) { return nullptr; }

Acad::ErrorStatus AcEdJig::setDimValue(const AcDbDimData*, const double) { return Acad::eNotApplicable; }

void AcEdJig::setDispPrompt(const ACHAR* prompt, ...) {
  if (!prompt) {
    m_Prompt.clear();
    return;
  }
  va_list args;
  va_start(args, prompt);
  m_Prompt = w32sim::FormatWideV(prompt, args);
  va_end(args);
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point) {
  // Outside drag() there is no current sample, so the request reads as cancelled and the caller's
  // point is left alone.
  if (!m_Dragging) return kCancel;
  if (m_SampleStatus == kNormal) point = m_SamplePoint;
  return m_SampleStatus;
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point, const AcGePoint3d&) { return acquirePoint(point); }

// Adds the jig's entity to the current space of the working database and returns its id, or the
// null id on failure. An entity that already has an id is refused, since it is in a database
// already.
AcDbObjectId AcEdJig::append() {
  AcDbEntity* e = entity();
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!e || !db || !e->objectId().isNull()) return AcDbObjectId::kNull;
  AcAxDocLock lock(db);
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) return AcDbObjectId::kNull;
  AcDbObjectId id;
  Acad::ErrorStatus es = space->appendAcDbEntity(id, e);
  if (es == Acad::eOk) e->close();
  space->close();
  return es == Acad::eOk ? id : AcDbObjectId::kNull;
}

namespace arxsim {

void MoveCursorTo(const AcGePoint3d& userPoint, bool cycling) {
  AcGePoint3d world = userPoint;
  arxed::MoveCursor(world.transformBy(arxed::UserToWorld()), cycling);
}

AcGePoint3d CursorPoint() { return arxed::CursorPoint(); }

bool CursorKnown() { return arxed::CursorKnown(); }

}  // namespace arxsim
