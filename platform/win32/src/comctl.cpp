// Common controls initialisation: records which control classes were asked for.
#include <win32/commctrl.h>
#include <win32/standin.h>

#include <atomic>

namespace {
std::atomic<DWORD> g_initializedClasses{0};
}

extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // The size field must match exactly, and a refused call records nothing.
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Classes accumulate: each call adds its bits and none are cleared, atomically, so concurrent
  // calls lose nothing.
  g_initializedClasses |= init->dwICC;
  return TRUE;
}

namespace w32sim {
DWORD InitializedControlClasses() { return g_initializedClasses.load(); }
}  // namespace w32sim

extern "C" void WINAPI InitCommonControls() { g_initializedClasses |= ICC_WIN95_CLASSES; }
