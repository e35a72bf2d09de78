// Base types, handles, error codes and kernel services of the Win32 stand-in.
//
// Widths follow the Windows ABI the system code is written for: DWORD, UINT,
// LONG and COLORREF are 32 bits; WPARAM, LPARAM and LRESULT are pointer-sized.
// Handles are small integers carried in pointer types, so that a handle fits in
// 32 bits wherever code stores one in four bytes.
#pragma once

#ifndef RC_INVOKED
#include <cstddef>
#include <cstdint>
#include <cwchar>
#endif

// A 32-bit integer, not a C++ bool: any non-zero value is true, so compare with FALSE or zero
// rather than with TRUE.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t INT;
typedef uint32_t UINT;
// Not plain long, which is 64 bits wide on 64-bit Linux and would change the layout of every
// structure with a LONG field.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int64_t __int64;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef float FLOAT;
typedef char CHAR;
typedef unsigned char UCHAR;
// As wide as the compiler's wchar_t: 2 bytes on Windows but 4 on Linux. Byte counts must use
// sizeof(WCHAR), not 2.
typedef wchar_t WCHAR;
typedef WCHAR TCHAR;
typedef BYTE BOOLEAN;
// Signed, because the top bit marks a failure and SUCCEEDED and FAILED test just the sign.
typedef int32_t HRESULT;
typedef DWORD LCID;
typedef WORD LANGID;
typedef DWORD COLORREF;
typedef WORD ATOM;

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef size_t SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* LPBOOL;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef WORD* LPWORD;
typedef LONG* LPLONG;
typedef UINT* PUINT;
typedef INT* LPINT;
typedef ULONG_PTR* PULONG_PTR;

typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef TCHAR* LPTSTR;
typedef const TCHAR* LPCTSTR;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDAPI extern "C" HRESULT
#define STDMETHODCALLTYPE
#define CONST const
#define IN
#define OUT
#define OPTIONAL
#define UNREFERENCED_PARAMETER(p) (void)(p)

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
// Takes effect only where nothing has defined NULL yet, for example when RC_INVOKED leaves out the
// C++ headers above.
#define NULL 0
#endif

// Pastes the L straight onto its argument, so it takes a literal only: a macro passed by name is
// not expanded first, and _T(NAME) becomes LNAME.
#define _T(x) L##x
#define TEXT(x) L##x
#define __T(x) L##x
#define _TEXT(x) L##x

// A distinct pointer type per handle kind, so that an HWND is not an HDC.
#define MRVT_DECLARE_HANDLE(name) \
  struct name##__ {               \
    int unused;                   \
  };                              \
  typedef struct name##__* name

// An untyped pointer, so each typed handle converts to it without a cast, while the way back needs
// one.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
MRVT_DECLARE_HANDLE(HINSTANCE);
// The same type as HINSTANCE, so two overloads that differ only in these would be one function
// declared twice.
typedef HINSTANCE HMODULE;
MRVT_DECLARE_HANDLE(HWND);
MRVT_DECLARE_HANDLE(HMENU);
MRVT_DECLARE_HANDLE(HACCEL);
MRVT_DECLARE_HANDLE(HICON);
typedef HICON HCURSOR;
MRVT_DECLARE_HANDLE(HDC);
MRVT_DECLARE_HANDLE(HBITMAP);
MRVT_DECLARE_HANDLE(HBRUSH);
MRVT_DECLARE_HANDLE(HPEN);
MRVT_DECLARE_HANDLE(HFONT);
MRVT_DECLARE_HANDLE(HRGN);
MRVT_DECLARE_HANDLE(HPALETTE);
MRVT_DECLARE_HANDLE(HRSRC);
MRVT_DECLARE_HANDLE(HMONITOR);
MRVT_DECLARE_HANDLE(HIMAGELIST);
MRVT_DECLARE_HANDLE(HKEY);
// Untyped so that bitmaps, brushes, pens and fonts can all be passed where any drawing object is
// accepted; the compiler does not check which kind it is.
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE HTHEME;
typedef HINSTANCE HINST;

// Handle values are small integers in pointer types.
template <class H>
inline H MrvtHandleFromValue(uint32_t value) {
  // Widened through uintptr_t so that the upper half of a 64-bit pointer is zero. The value 0
  // becomes the null handle.
  return reinterpret_cast<H>(static_cast<uintptr_t>(value));
}
template <class H>
inline uint32_t MrvtHandleValue(H handle) {
  // Keeps the low 32 bits. A handle made by MrvtHandleFromValue comes back unchanged; an ordinary
  // 64-bit pointer would lose its upper half.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}
// The platform's conversions of a handle to and from 32 bits, for handles
// that travel in 4 bytes.
inline ULONG HandleToULong(const void* handle) { return static_cast<ULONG>(reinterpret_cast<uintptr_t>(handle)); }
// Extends with zeros, not with the sign: on a 64-bit build 0xFFFFFFFF becomes 0x00000000FFFFFFFF,
// which is not the pointer value -1.
inline HANDLE ULongToHandle(ULONG value) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)); }
#define HandleToUlong HandleToULong
#define UlongToHandle ULongToHandle

// The result is unsigned. A signed coordinate needs a cast to SHORT after it: the low word of -5
// reads as 65531.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// The low byte comes first: MAKEWORD(0x34, 0x12) is 0x1234.
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// The low word comes first: MAKELONG(0x5678, 0x1234) is 0x12345678. A high word of 0x8000 or more
// makes the result negative.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// The step through DWORD stops a negative LONG from spreading its sign into the upper half: a high
// word of 0x8000 gives 0x80000000, not 0xFFFFFFFF80000000. The two macros below do the same.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The sublanguage sits above the low 10 bits: LANG_RUSSIAN with SUBLANG_DEFAULT is 0x19 | 0x400 =
// 0x0419.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
// With a sort id of 0 the locale has the same number as the language id.
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))

// Integer resource names: an id below 0x10000 carried in a string pointer.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
// The id is cut to 16 bits and becomes the pointer's value, so 101 is the address 101. Code that
// receives such a name must test IS_INTRESOURCE before reading it as text.
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEW(i)

// Results and errors.
#define S_OK ((HRESULT)0)
// A success code: SUCCEEDED accepts it, whereas a comparison with S_OK does not.
#define S_FALSE ((HRESULT)1)
// The cast to a signed 32-bit type makes this and the other 0x8... codes negative, which is what
// FAILED looks for.
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_ABORT ((HRESULT)0x80004004L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// These are plain positive codes, not HRESULT values: FAILED(ERROR_ACCESS_DENIED) is false, since
// 5 is not below zero.
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#define ERROR_INVALID_WINDOW_HANDLE 1400L

// Counts the terminating null, which leaves 259 characters for the path.
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFF

// Languages used by the host and the resources.
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_RUSSIAN 0x19
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01

// DLL entry reasons.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// Points, rectangles and sizes in pixels (32-bit fields).
typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;
// The right and bottom edges lie just outside, so the width is right - left: from 10 to 110 is 100
// pixels.
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
// The fields are signed, so positions left of or above the origin stay negative in 16 bits.
typedef struct tagPOINTS {
  SHORT x;
  SHORT y;
} POINTS;

#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_INVALID_ACCEL_HANDLE 1403L
#define ERROR_NO_WILDCARD_CHARACTERS 1417L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_TIMEOUT 1460L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NOT_FOUND 1168L
#define ERROR_NOT_LOCKED 158L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L
#define ERROR_CANCELLED 1223L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_NON_MDICHILD_WINDOW 1445L

// Global memory blocks.
#define GMEM_FIXED 0x0000
// GMEM_FIXED is zero and cannot be tested with &; a block is fixed when this bit is clear.
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_INVALID_HANDLE 0x8000
// A mask for the lock count in the low byte of what GlobalFlags returns.
#define GMEM_LOCKCOUNT 0x00FF
// A handle to a moveable block is not its address: GlobalLock gives the pointer. With GPTR the
// block is fixed.
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Thread priorities.
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_IDLE (-15)
// Far outside the range -15 to 15 of the priorities above, so it cannot be mistaken for one.
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define VER_PLATFORM_WIN32_NT 2

// The caller fills in dwOSVersionInfoSize before GetVersionExW, as that field tells which of the
// two structures was passed.
typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *LPOSVERSIONINFOW;
// Begins with exactly the fields of OSVERSIONINFOW, so that a pointer to it can be cast for
// GetVersionExW.
typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW;
typedef OSVERSIONINFOW OSVERSIONINFO;

typedef int64_t __time64_t;

extern "C" {
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);

void WINAPI OutputDebugStringA(LPCSTR text);
void WINAPI OutputDebugStringW(LPCWSTR text);

HMODULE WINAPI LoadLibraryW(LPCWSTR path);
BOOL WINAPI FreeLibrary(HMODULE module);
// void(*)(void) converts to any function pointer type without a warning.
typedef void(WINAPI* FARPROC)(void);
// The result has to be cast to the function's real signature before the call. The name is narrow
// text, unlike the module paths.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
HMODULE WINAPI GetModuleHandleW(LPCWSTR name);
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

DWORD WINAPI GetCurrentThreadId();
DWORD WINAPI GetCurrentProcessId();
HANDLE WINAPI GetCurrentThread();

// The clock: real time by default, a manual clock for tests (w32sim).
DWORD WINAPI GetTickCount();
// The 32-bit GetTickCount wraps after about 49.7 days. Times from it should be compared by
// unsigned subtraction, which survives the wrap: 0x10 - 0xFFFFFFF0 is 0x20, or 32 milliseconds.
ULONGLONG WINAPI GetTickCount64();
void WINAPI Sleep(DWORD milliseconds);
__time64_t _time64(__time64_t* out);

// Recorded, not applied: the stand-in schedules no threads of its own.
BOOL WINAPI SetThreadPriority(HANDLE thread, int priority);
int WINAPI GetThreadPriority(HANDLE thread);

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
HGLOBAL WINAPI GlobalFree(HGLOBAL memory);
LPVOID WINAPI GlobalLock(HGLOBAL memory);
BOOL WINAPI GlobalUnlock(HGLOBAL memory);
SIZE_T WINAPI GlobalSize(HGLOBAL memory);
UINT WINAPI GlobalFlags(HGLOBAL memory);
HGLOBAL WINAPI GlobalHandle(LPCVOID pointer);

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);
BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info);
int WINAPI MulDiv(int number, int numerator, int denominator);
int WINAPI lstrlenW(LPCWSTR text);
}

// The thread library's native handle (pthread_t) names a thread too.
inline BOOL SetThreadPriority(unsigned long nativeThread, int priority) {
  // The cast picks the HANDLE overload; without it the call would come back to this function for
  // ever. It stands outside the extern "C" block because two functions with C linkage cannot share
  // a name.
  return SetThreadPriority(reinterpret_cast<HANDLE>(nativeThread), priority);
}

#define GetVersionEx GetVersionExW
#define ExpandEnvironmentStrings ExpandEnvironmentStringsW
