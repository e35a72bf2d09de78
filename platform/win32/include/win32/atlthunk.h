// Window procedure thunks: a procedure that calls another with a fixed first
// parameter in place of the window handle (the ATL window classes use them to
// reach their object from the window procedure).
#pragma once

#include <win32/user.h>

extern "C" {
// A thunk, or null when none is free.
PVOID WINAPI AtlThunk_AllocateData();
void WINAPI AtlThunk_InitData(PVOID thunk, PVOID proc, SIZE_T firstParameter);
WNDPROC WINAPI AtlThunk_DataToCode(PVOID thunk);
void WINAPI AtlThunk_FreeData(PVOID thunk);
}
