// Ids of wtl_test.rc.
#pragma once

// Numbers by which the tests find the dialogs, controls, menu and commands of the resource script.
#define IDD_RESIZE 208
#define IDC_LIST 1248
#define IDC_TOTAL 1108
#define IDC_REPORT 1249
#define IDD_FORM 400
#define IDC_TEXT 401
#define IDC_FLAG 402
#define IDC_RADIO_A 403
#define IDC_RADIO_B 404
#define IDC_RADIO_C 405
#define IDC_COLOR 406
#define IDD_PAGE_A 410
#define IDD_PAGE_B 411
#define IDM_BAR 420
#define ID_SELECT_ALL 1325
#define ID_REMOVE_ITEM 1310
