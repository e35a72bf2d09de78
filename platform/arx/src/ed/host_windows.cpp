// The host's windows, as the host program named them in the window manager.
#include <arx/ed.h>
#include <win32/standin.h>

HWND adsw_acadMainWnd() { return w32sim::NamedWindow(L"main"); }
HWND adsw_acadDocWnd() { return w32sim::NamedWindow(L"document"); }
