// Ids of gdi_test.rc.
#pragma once

#define IDR_PNG_INTERLACED 401
#define IDR_PNG_PLAIN 402
#define IDB_STRIP 403
#define IDI_TWO_SIZES 404
#define IDC_POINTER 405
