// The transient manager: what is shown, kept as it was at its add or last
// update, and every call recorded for tests.
#include <arx/db.h>
#include <arx/gi.h>
#include <arx/standin.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "../ed/editor.h"

namespace {

// One drawable on show. The pointer identifies the entry, while the snapshot holds the look at the
// last add or update and is null for drawables that are not entities. The class name is stored as
// text, so listing entries does not touch the drawable.
struct Shown {
  AcGiDrawable* drawable;
  std::unique_ptr<AcDbEntity> snapshot;
  int mode;
  int subMode;
  std::vector<int> viewports;
  uint64_t sequence;
  std::wstring className;
};

// Guards the three variables below. The helpers in this namespace do not lock, so their callers
// must hold it; the mutex is not recursive, and a clone made under it must not call back into the
// manager.
std::mutex g_mutex;
std::vector<Shown> g_shown;
std::vector<arxsim::TransientEvent> g_log;
uint64_t g_sequence = 0;

std::unique_ptr<AcDbEntity> Snapshot(const AcGiDrawable* drawable) {
  const AcDbEntity* entity = AcDbEntity::cast(drawable);
  if (!entity) return nullptr;
  return std::unique_ptr<AcDbEntity>(AcDbEntity::cast(entity->clone()));
}

std::vector<int> Numbers(const AcArray<int>& viewports) {
  std::vector<int> out;
  for (int i = 0; i < viewports.length(); ++i) out.push_back(viewports[i]);
  return out;
}

std::wstring ClassOf(const AcGiDrawable* drawable) { return drawable ? drawable->isA()->name() : L""; }

// Refused calls are logged as well, with result false. The class name is read from the drawable
// itself, so a pointer that is not null must refer to a live object, even for an erase.
void Record(arxsim::TransientEvent::Kind kind, const AcGiDrawable* drawable, int mode, int subMode,
            const AcArray<int>& viewports, bool result) {
  arxsim::TransientEvent e;
  e.kind = kind;
  e.drawable = drawable;
  e.className = ClassOf(drawable);
  e.mode = mode;
  e.subMode = subMode;
  e.viewports = Numbers(viewports);
  e.result = result;
  g_log.push_back(e);
}

std::vector<Shown>::iterator Find(AcGiDrawable* drawable) {
  return std::find_if(g_shown.begin(), g_shown.end(), [&](const Shown& s) { return s.drawable == drawable; });
}

// Drawing order: the main mode first, the topmost mode last, the others
// between by their number; then sub-drawing mode, then the order of adding.
int Layer(int mode) { return mode == kAcGiMain ? 0 : mode == kAcGiDirectTopmost ? 2 : 1; }

// The pointers lead into g_shown and hold only while the lock is kept and the list is unchanged.
std::vector<const Shown*> Ordered() {
  std::vector<const Shown*> out;
  for (const auto& s : g_shown) out.push_back(&s);
  std::stable_sort(out.begin(), out.end(), [](const Shown* a, const Shown* b) {
    if (Layer(a->mode) != Layer(b->mode)) return Layer(a->mode) < Layer(b->mode);
    if (a->mode != b->mode) return a->mode < b->mode;
    if (a->subMode != b->subMode) return a->subMode < b->subMode;
    return a->sequence < b->sequence;
  });
  return out;
}

}  // namespace

bool AcGiTransientManager::addTransient(AcGiDrawable* drawable, AcGiTransientDrawingMode mode, int subDrawingMode,
                                        const AcArray<int>& viewportNumbers) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A drawable can be shown only once, so a second add is refused even in another mode. Valid
  // modes run from kAcGiMain up to, but not including, the count.
  bool ok = drawable && mode >= kAcGiMain && mode < kAcGiDrawingModeCount && Find(drawable) == g_shown.end();
  if (ok)
    g_shown.push_back(Shown{drawable, Snapshot(drawable), mode, subDrawingMode, Numbers(viewportNumbers),
                            ++g_sequence, ClassOf(drawable)});
  Record(arxsim::TransientEvent::kAdd, drawable, mode, subDrawingMode, viewportNumbers, ok);
  return ok;
}

bool AcGiTransientManager::eraseTransient(AcGiDrawable* drawable, const AcArray<int>& viewportNumbers) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = drawable ? Find(drawable) : g_shown.end();
  bool ok = it != g_shown.end();
  // Read before the erase, which invalidates the iterator; the event still needs both values. An
  // unknown drawable is logged with 0 and 0.
  int mode = ok ? it->mode : 0, sub = ok ? it->subMode : 0;
  if (ok) g_shown.erase(it);
  Record(arxsim::TransientEvent::kErase, drawable, mode, sub, viewportNumbers, ok);
  return ok;
}

bool AcGiTransientManager::eraseTransients(AcGiTransientDrawingMode mode, int subDrawingMode,
                                           const AcArray<int>& viewportNumbers) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shown.erase(std::remove_if(g_shown.begin(), g_shown.end(),
                               [&](const Shown& s) { return s.mode == mode && s.subMode == subDrawingMode; }),
                g_shown.end());
  // One event stands for the whole group, with a null drawable. The result is true even if nothing
  // matched.
  Record(arxsim::TransientEvent::kEraseAll, nullptr, mode, subDrawingMode, viewportNumbers, true);
  return true;
}

void AcGiTransientManager::updateTransient(AcGiDrawable* drawable, const AcArray<int>& viewportNumbers) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = drawable ? Find(drawable) : g_shown.end();
  bool ok = it != g_shown.end();
  // Only the snapshot is replaced. Mode and sequence stay, so an updated drawable keeps its place
  // in the drawing order.
  if (ok) it->snapshot = Snapshot(drawable);
  Record(arxsim::TransientEvent::kUpdate, drawable, ok ? it->mode : 0, ok ? it->subMode : 0, viewportNumbers, ok);
}

// One manager for the whole process, created at the first call; what is shown is kept in the
// globals above, not in the object.
AcGiTransientManager* acgiGetTransientManager() {
  static AcGiTransientManager manager;
  return &manager;
}

namespace arxed {

// The list is a copy, but its snapshots still belong to g_shown: erasing or updating an entry, or
// a reset, frees them. Adding does not, since only the owning pointers move.
std::vector<ShownDrawable> ShownInOrder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<ShownDrawable> out;
  for (const Shown* s : Ordered()) out.push_back(ShownDrawable{s->drawable, s->snapshot.get(), s->mode, s->subMode, s->viewports});
  return out;
}

// The sequence counter runs on, which does no harm because only the relative order of entries
// matters.
void ResetTransients() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shown.clear();
  g_log.clear();
}

}  // namespace arxed

namespace arxsim {

// Returns a copy, so the caller can read it after the lock is released while new events are added.
std::vector<TransientEvent> TransientLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_log;
}

void ClearTransientLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_log.clear();
}

std::vector<ShownTransient> ShownTransients() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<ShownTransient> out;
  for (const Shown* s : Ordered()) out.push_back(ShownTransient{s->drawable, s->className, s->mode, s->subMode, s->viewports});
  return out;
}

}  // namespace arxsim
