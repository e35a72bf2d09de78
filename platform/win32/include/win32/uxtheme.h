// Visual styles (UxTheme). The stand-in has none unless a test turns on its
// simple theme (w32sim::UseTestTheme): then the classes "HEADER" and
// "PROGRESS" open, and their parts are painted in one colour per state.
#pragma once

#include <win32/base.h>
#include <win32/wingdi.h>

#ifndef E_HANDLE
#define E_HANDLE ((HRESULT)0x80070006L)
#endif

// Header parts and states.
#define HP_HEADERITEM 1
#define HP_HEADERITEMLEFT 2
#define HP_HEADERITEMRIGHT 3
#define HP_HEADERSORTARROW 4
#define HIS_NORMAL 1
#define HIS_HOT 2
#define HIS_PRESSED 3
#define HIS_SORTEDNORMAL 4
#define HIS_SORTEDHOT 5
#define HIS_SORTEDPRESSED 6
#define HSAS_SORTEDUP 1
#define HSAS_SORTEDDOWN 2

// Progress bar parts and states.
#define PP_BAR 1
#define PP_BARVERT 2
#define PP_CHUNK 3
#define PP_CHUNKVERT 4
#define PP_FILL 5
#define PP_FILLVERT 6
#define PBBS_NORMAL 1
#define PBBS_PARTIAL 2
#define PBFS_NORMAL 1
#define PBFS_ERROR 2
#define PBFS_PAUSED 3
#define PBFS_PARTIAL 4

#ifndef RC_INVOKED
extern "C" {
HTHEME WINAPI OpenThemeData(HWND window, LPCWSTR classList);
HRESULT WINAPI CloseThemeData(HTHEME theme);
HRESULT WINAPI DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
BOOL WINAPI IsThemeActive();
BOOL WINAPI IsAppThemed();
}
#endif
