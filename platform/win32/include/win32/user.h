// Windows and messages. This is the part that the module's start-up needs;
// the window manager proper fills in the rest.
#pragma once

#include <win32/base.h>

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

#define WM_NULL 0x0000
#define WM_USER 0x0400

extern "C" {
LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
#define DefWindowProc DefWindowProcW
