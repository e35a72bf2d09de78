// Image lists of the common controls: strips of equal images with an
// optional mask colour, drawn transparently or over a background.
#pragma once

#include <win32/base.h>
#include <win32/wingdi.h>

// Colour formats for ImageList_Create are pixel depths written in hex (0x18 is 24 bits, 0x20 is
// 32), and ILC_MASK is a separate bit added to one of them: ILC_COLOR32 | ILC_MASK is 0x21.
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
// Focus and selection are aliases of the two blend strengths, so a style of 0x4 can't tell
// ILD_SELECTED from ILD_BLEND50.
#define ILD_FOCUS ILD_BLEND25
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50

#ifndef CLR_NONE
#define CLR_NONE 0xFFFFFFFFL
#endif
#ifndef CLR_DEFAULT
#define CLR_DEFAULT 0xFF000000L
#endif
// Shares its value with CLR_DEFAULT, so a drawing call can't tell the two apart.
#define CLR_HILIGHT CLR_DEFAULT

#ifndef RC_INVOKED
extern "C" {
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL WINAPI ImageList_Destroy(HIMAGELIST list);
// The number of images follows from the bitmap's width: with cx 16, a bitmap 64 pixels wide adds
// four. The result is the index of the first new one, or -1 on failure.
int WINAPI ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int WINAPI ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// Images behind the removed one move down by one index, so indices kept elsewhere must be
// adjusted.
BOOL WINAPI ImageList_Remove(HIMAGELIST list, int index);
int WINAPI ImageList_GetImageCount(HIMAGELIST list);
BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST list);
BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
BOOL WINAPI ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                             COLORREF foreground, UINT style);
HIMAGELIST WINAPI ImageList_LoadImageW(HINSTANCE instance, LPCWSTR name, int cx, int grow, COLORREF mask, UINT type,
                                       UINT flags);
}
#define ImageList_LoadImage ImageList_LoadImageW
#define ImageList_LoadBitmap(instance, name, cx, grow, mask) \
  ImageList_LoadImageW(instance, name, cx, grow, mask, IMAGE_BITMAP, 0)
#endif
