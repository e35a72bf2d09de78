// The transient manager: what is shown, kept as it was at its add or last
// update, and every call recorded for tests.
//
// The shown drawables are kept in no particular order, with an index from
// drawable to slot, so that finding, adding and erasing one costs a constant
// however many are shown (an erase moves the last slot into the gap); the
// drawing order is worked out when a picture asks for it, from the modes and
// the sequence number each drawable got when it was added.
#include <arx/db.h>
#include <arx/gi.h>
#include <arx/standin.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "../ed/editor.h"

namespace {

struct Shown {
  AcGiDrawable* drawable;
  std::unique_ptr<AcDbEntity> snapshot;
  int mode;
  int subMode;
  std::vector<int> viewports;
  uint64_t sequence;
  std::wstring className;
};

std::mutex g_mutex;
std::vector<Shown> g_shown;
std::unordered_map<const AcGiDrawable*, size_t> g_slots;  // drawable -> its index in g_shown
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

Shown* FindLocked(const AcGiDrawable* drawable) {
  auto slot = g_slots.find(drawable);
  return slot == g_slots.end() ? nullptr : &g_shown[slot->second];
}

void EraseLocked(const Shown& shown) {
  auto slot = g_slots.find(shown.drawable);
  const size_t at = slot->second;
  g_slots.erase(slot);
  if (at + 1 != g_shown.size()) {
    g_shown[at] = std::move(g_shown.back());
    g_slots[g_shown[at].drawable] = at;
  }
  g_shown.pop_back();
}

// Drawing order: the main mode first, the topmost mode last, the others
// between by their number; then sub-drawing mode, then the order of adding.
int Layer(int mode) { return mode == kAcGiMain ? 0 : mode == kAcGiDirectTopmost ? 2 : 1; }

std::vector<const Shown*> OrderedLocked() {
  std::vector<const Shown*> out;
  out.reserve(g_shown.size());
  for (const auto& s : g_shown) out.push_back(&s);
  std::sort(out.begin(), out.end(), [](const Shown* a, const Shown* b) {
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
  bool ok = drawable && mode >= kAcGiMain && mode < kAcGiDrawingModeCount && !FindLocked(drawable);
  if (ok) {
    g_shown.push_back(Shown{drawable, Snapshot(drawable), mode, subDrawingMode, Numbers(viewportNumbers),
                            ++g_sequence, ClassOf(drawable)});
    g_slots[drawable] = g_shown.size() - 1;
  }
  Record(arxsim::TransientEvent::kAdd, drawable, mode, subDrawingMode, viewportNumbers, ok);
  return ok;
}

bool AcGiTransientManager::eraseTransient(AcGiDrawable* drawable, const AcArray<int>& viewportNumbers) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const Shown* shown = drawable ? FindLocked(drawable) : nullptr;
  bool ok = shown != nullptr;
  int mode = ok ? shown->mode : 0, sub = ok ? shown->subMode : 0;
  if (ok) EraseLocked(*shown);
  Record(arxsim::TransientEvent::kErase, drawable, mode, sub, viewportNumbers, ok);
  return ok;
}

bool AcGiTransientManager::eraseTransients(AcGiTransientDrawingMode mode, int subDrawingMode,
                                           const AcArray<int>& viewportNumbers) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shown.erase(std::remove_if(g_shown.begin(), g_shown.end(),
                               [&](const Shown& s) { return s.mode == mode && s.subMode == subDrawingMode; }),
                g_shown.end());
  g_slots.clear();
  for (size_t at = 0; at < g_shown.size(); ++at) g_slots[g_shown[at].drawable] = at;
  Record(arxsim::TransientEvent::kEraseAll, nullptr, mode, subDrawingMode, viewportNumbers, true);
  return true;
}

void AcGiTransientManager::updateTransient(AcGiDrawable* drawable, const AcArray<int>& viewportNumbers) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Shown* shown = drawable ? FindLocked(drawable) : nullptr;
  bool ok = shown != nullptr;
  if (ok) shown->snapshot = Snapshot(drawable);
  Record(arxsim::TransientEvent::kUpdate, drawable, ok ? shown->mode : 0, ok ? shown->subMode : 0, viewportNumbers, ok);
}

AcGiTransientManager* acgiGetTransientManager() {
  static AcGiTransientManager manager;
  return &manager;
}

namespace arxed {

std::vector<ShownDrawable> ShownInOrder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<ShownDrawable> out;
  for (const Shown* s : OrderedLocked()) out.push_back(ShownDrawable{s->drawable, s->snapshot.get(), s->mode, s->subMode, s->viewports});
  return out;
}

void ResetTransients() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shown.clear();
  g_slots.clear();
  g_log.clear();
}

}  // namespace arxed

namespace arxsim {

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
  for (const Shown* s : OrderedLocked()) out.push_back(ShownTransient{s->drawable, s->className, s->mode, s->subMode, s->viewports});
  return out;
}

}  // namespace arxsim
