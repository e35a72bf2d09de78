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
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "../ed/editor.h"

namespace {

// Lists of viewport numbers, each distinct one kept once: a plug-in passes
// the same few lists to every call, and each shown drawable and each record
// of the log holds only the list's index.
class ViewportLists {
 public:
  std::uint32_t IndexLocked(const AcArray<int>& viewports) {
    std::vector<int> numbers(viewports.begin(), viewports.end());
    auto found = m_Index.find(numbers);
    if (found != m_Index.end()) return found->second;
    const auto index = static_cast<std::uint32_t>(m_Lists.size());
    m_Lists.push_back(numbers);
    m_Index.emplace(std::move(numbers), index);
    return index;
  }
  const std::vector<int>& At(std::uint32_t index) const { return m_Lists[index]; }
  void ClearLocked() {
    m_Lists.clear();
    m_Index.clear();
  }

 private:
  std::vector<std::vector<int>> m_Lists;
  std::map<std::vector<int>, std::uint32_t> m_Index;
};

struct Shown {
  AcGiDrawable* drawable;
  std::unique_ptr<AcDbEntity> snapshot;
  int mode;
  int subMode;
  std::uint32_t viewports;  // in g_viewports
  uint64_t sequence;
  const AcRxClass* type;  // the drawable's class when it was added
};

// One call of the manager as the log keeps it.
struct Call {
  const AcGiDrawable* drawable;
  const AcRxClass* type;  // null without drawable
  int mode;
  int subMode;
  std::uint32_t viewports;
  arxsim::TransientEvent::Kind kind;
  bool result;
};

std::mutex g_mutex;
std::vector<Shown> g_shown;
std::unordered_map<const AcGiDrawable*, size_t> g_slots;  // drawable -> its index in g_shown
std::vector<Call> g_log;
ViewportLists g_viewports;
uint64_t g_sequence = 0;

std::unique_ptr<AcDbEntity> Snapshot(const AcGiDrawable* drawable) {
  const AcDbEntity* entity = AcDbEntity::cast(drawable);
  if (!entity) return nullptr;
  return std::unique_ptr<AcDbEntity>(AcDbEntity::cast(entity->clone()));
}

const AcRxClass* ClassOf(const AcGiDrawable* drawable) { return drawable ? drawable->isA() : nullptr; }
std::wstring NameOf(const AcRxClass* type) { return type ? type->name() : L""; }

void Record(arxsim::TransientEvent::Kind kind, const AcGiDrawable* drawable, int mode, int subMode,
            const AcArray<int>& viewports, bool result) {
  g_log.push_back(Call{drawable, ClassOf(drawable), mode, subMode, g_viewports.IndexLocked(viewports), kind, result});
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
    g_shown.push_back(Shown{drawable, Snapshot(drawable), mode, subDrawingMode,
                            g_viewports.IndexLocked(viewportNumbers), ++g_sequence, ClassOf(drawable)});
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

// One manager for the whole process, created at the first call; what is shown is kept in the
// globals above, not in the object.
AcGiTransientManager* acgiGetTransientManager() {
  static AcGiTransientManager manager;
  return &manager;
}

namespace arxed {

std::vector<ShownDrawable> ShownInOrder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<ShownDrawable> out;
  for (const Shown* s : OrderedLocked())
    out.push_back(ShownDrawable{s->drawable, s->snapshot.get(), s->mode, s->subMode, g_viewports.At(s->viewports)});
  return out;
}

void ResetTransients() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shown.clear();
  g_slots.clear();
  g_log.clear();
  g_viewports.ClearLocked();
}

}  // namespace arxed

namespace arxsim {

std::vector<TransientEvent> TransientLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<TransientEvent> out;
  out.reserve(g_log.size());
  for (const Call& call : g_log) {
    TransientEvent e;
    e.kind = call.kind;
    e.drawable = call.drawable;
    e.className = NameOf(call.type);
    e.mode = call.mode;
    e.subMode = call.subMode;
    e.viewports = g_viewports.At(call.viewports);
    e.result = call.result;
    out.push_back(std::move(e));
  }
  return out;
}

void ClearTransientLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_log.clear();
}

std::vector<ShownTransient> ShownTransients() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<ShownTransient> out;
  for (const Shown* s : OrderedLocked())
    out.push_back(ShownTransient{s->drawable, NameOf(s->type), s->mode, s->subMode, g_viewports.At(s->viewports)});
  return out;
}

}  // namespace arxsim
