// Ids of windows_test.rc.
#pragma once

// Gives the dialog, property sheet and menu tests the numbers by which they load resources and
// find controls and commands.
#define IDD_TEST 300
#define IDC_LABEL 1001
#define IDC_NAME 1002
#define IDC_CHECK 1003
#define IDC_GROUP 1004
#define IDC_RADIO1 1005
#define IDC_RADIO2 1006
#define IDC_HIDDEN 1007
#define IDD_PAGE1 310
#define IDD_PAGE2 311
#define IDC_PAGE_EDIT 1101
#define IDC_PAGE_CHECK 1201
#define IDM_MAIN 320
#define IDA_MAIN 321
#define ID_COPY 32795
#define ID_REMOVE 1310
#define ID_SELECTALL 1325
