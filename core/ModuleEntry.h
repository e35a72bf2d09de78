// The module's entry points and module-wide handles.
#pragma once

#include <win32/base.h>

// The module's instance handle: resources, version, module path.
extern HINSTANCE g_hModuleInstance;
// The token of GDI+ while the module is initialised.
extern ULONG_PTR g_GdiplusToken;

// Adds the two commands of the module to the host's command stack.
void RegisterCommands();
// Removes the module's command group.
void UnregisterCommands();
