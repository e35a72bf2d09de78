// Resource ids shared by the resource script and the code.
#pragma once

#define VS_VERSION_INFO 1

#define IDI_MORVANTIDE 128

// The processing dialog and its controls.
#define IDD_DATA_DIALOG 206
#define IDC_DATA_PICTURE 1232
#define IDC_DATA_CAPTION 1234
#define IDC_DATA_STATUS 1236
#define IDC_DATA_ELAPSED 1238

// The ten animation frames of the processing dialog ("PNG_DATA").
#define IDR_PNG_FRAME_FIRST 130
#define IDR_PNG_FRAME_0 130
#define IDR_PNG_FRAME_1 131
#define IDR_PNG_FRAME_2 132
#define IDR_PNG_FRAME_3 133
#define IDR_PNG_FRAME_4 134
#define IDR_PNG_FRAME_5 135
#define IDR_PNG_FRAME_6 136
#define IDR_PNG_FRAME_7 137
#define IDR_PNG_FRAME_8 138
#define IDR_PNG_FRAME_9 139
