// The shell's execution request. The stand-in records it and starts nothing.
#pragma once

#include <win32/base.h>

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_CLASSNAME 0x00000001
#define SEE_MASK_IDLIST 0x00000004
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_CONNECTNETDRV 0x00000080
#define SEE_MASK_NOASYNC 0x00000100
// Another name for the same bit, 0x100.
#define SEE_MASK_FLAG_DDEWAIT SEE_MASK_NOASYNC
#define SEE_MASK_DOENVSUBST 0x00000200
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_UNICODE 0x00004000
#define SEE_MASK_NO_CONSOLE 0x00008000
#define SEE_MASK_ASYNCOK 0x00100000
#define SEE_MASK_NOZONECHECKS 0x00800000

#define SE_ERR_FNF 2
#define SE_ERR_NOASSOC 31

#ifndef RC_INVOKED
typedef struct _SHELLEXECUTEINFOW {
  // Must be set to sizeof(SHELLEXECUTEINFOW) before the call, as it tells the callee which layout
  // it was given.
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  // Requested with SEE_MASK_NOCLOSEPROCESS. It can be null even after success, and a caller that
  // receives a handle must close it.
  HANDLE hProcess;
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;
typedef SHELLEXECUTEINFOW SHELLEXECUTEINFO;

extern "C" {
BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* info);
// The result is a status in the guise of a handle: cast it to INT_PTR, where values above 32 mean
// success and smaller ones are codes such as SE_ERR_NOASSOC (31).
HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               int show);
}
#define ShellExecuteEx ShellExecuteExW
#define ShellExecute ShellExecuteW
#endif
