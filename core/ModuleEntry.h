// The module's entry points and module-wide handles.
#pragma once

#include <win32/base.h>

// The module's instance handle (resources, version, module path): written by
// DllMain when the module is attached, read on every thread afterwards.
extern HINSTANCE g_hModuleInstance;
// The token of GDI+ while the module is initialised: written and read by the
// module entry on the host's main thread.
extern ULONG_PTR g_GdiplusToken;

// Adds the two commands of the module to the host's command stack.
void RegisterCommands();
// Removes the module's command group.
void UnregisterCommands();
