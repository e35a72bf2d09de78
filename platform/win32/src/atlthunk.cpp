// Window procedure thunks without generated code: a fixed pool of procedures,
// each bound to one slot that holds the target and its first parameter.
#include <win32/atlthunk.h>

#include <array>
#include <mutex>
#include <utility>

namespace {

// Lets a window procedure receive a chosen value in place of its window handle. A caller allocates
// a slot, fills it with AtlThunk_InitData and asks for the procedure of the same index, which
// reads the slot at each call and forwards the message. The slot must be filled before that
// procedure runs, and freeing it makes it available again.
constexpr size_t kSlots = 2048;

struct Slot {
  WNDPROC proc = nullptr;
  SIZE_T first = 0;
  bool used = false;
};

Slot g_slots[kSlots];
std::mutex g_mutex;

template <size_t N>
LRESULT CALLBACK Trampoline(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  const Slot& s = g_slots[N];
  return s.proc(reinterpret_cast<HWND>(s.first), message, wParam, lParam);
}

// Makes one procedure for each index, so g_code[5] reads g_slots[5].
template <size_t... N>
constexpr std::array<WNDPROC, sizeof...(N)> MakeTable(std::index_sequence<N...>) {
  return {{&Trampoline<N>...}};
}

const std::array<WNDPROC, kSlots> g_code = MakeTable(std::make_index_sequence<kSlots>{});

// The handle is the slot's own address, so it must come from AtlThunk_AllocateData.
size_t IndexOf(PVOID thunk) { return static_cast<size_t>(static_cast<Slot*>(thunk) - g_slots); }

}  // namespace

extern "C" {

PVOID WINAPI AtlThunk_AllocateData() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (Slot& s : g_slots) {
    if (!s.used) {
      s = Slot{nullptr, 0, true};
      return &s;
    }
  }
  return nullptr;
}

void WINAPI AtlThunk_InitData(PVOID thunk, PVOID proc, SIZE_T firstParameter) {
  if (!thunk) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto* s = static_cast<Slot*>(thunk);
  s->proc = reinterpret_cast<WNDPROC>(proc);
  s->first = firstParameter;
}

WNDPROC WINAPI AtlThunk_DataToCode(PVOID thunk) { return thunk ? g_code[IndexOf(thunk)] : nullptr; }

void WINAPI AtlThunk_FreeData(PVOID thunk) {
  if (!thunk) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  *static_cast<Slot*>(thunk) = Slot{};
}

}  // extern "C"
