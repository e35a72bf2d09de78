// The default window procedure.
#include <win32/user.h>

extern "C" LRESULT WINAPI DefWindowProcW(HWND, UINT, WPARAM, LPARAM) { return 0; }
