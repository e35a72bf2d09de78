// The window classes the user interface registers for its own controls. They
// are unregistered together when the module unloads, so that nothing of the
// module's code stays reachable through a class once the module is gone, and
// a module loaded again registers them afresh.
#pragma once

#include <win32/windows.h>

// `atom` is where the class's registration is kept; it is cleared when the
// class is unregistered.
void RememberWindowClass(LPCWSTR name, HINSTANCE instance, ATOM* atom);
// Unregisters every remembered class; returns how many were unregistered.
int UnregisterWindowClasses();
