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

// The owner-drawn list control: its images (16 x 16, magenta transparent:
// 0 the upward and 1 the downward sort arrow, 10 and 11 the header images of
// the area and perimeter columns) and its cursors: over a header divider, and
// the hand.
#define IDC_LIST_DIVIDER 302
#define IDC_LIST_HAND 303
#define IDB_LIST_IMAGES 304

// The settings sheet: its pages "Accuracy and Boundary" and "General
// Settings", and the "Defaults" button it adds beside OK and Cancel.
#define IDD_SETTINGS_ACCURACY 204
#define IDD_SETTINGS_GENERAL 215
#define IDC_DEFAULTS 1042

// Page "General Settings".
#define IDC_AREA_GROUP 1164
#define IDC_SCALE_FACTOR 1180
#define IDC_SCALE_FACTOR_LABEL 1056
#define IDC_AREA_UNIT 1110
#define IDC_AREA_UNIT_LABEL 1060
#define IDC_PERIMETER_UNIT 1111
#define IDC_PERIMETER_UNIT_LABEL 1061
#define IDC_DECIMAL_PLACES 1020
#define IDC_DECIMAL_PLACES_LABEL 1064
#define IDC_SUPPRESS_ZEROS 1168
#define IDC_INDEX_GROUP 1144
#define IDC_INDEX_PREFIX 1250
#define IDC_INDEX_PREFIX_LABEL 1068
#define IDC_INITIAL_INDEX 1026
#define IDC_INITIAL_INDEX_LABEL 1072
#define IDC_TEXT_GROUP 1150
#define IDC_TEXT_HEIGHT_STYLE 1172
#define IDC_TEXT_HEIGHT_CUSTOM 1254
#define IDC_TEXT_HEIGHT 1030
#define IDC_TABLE_GROUP 1154
#define IDC_TABLE_HEIGHT_STYLE 1130
#define IDC_TABLE_HEIGHT_CUSTOM 1136
#define IDC_TABLE_TEXT_HEIGHT 1252
#define IDC_LAYER_GROUP 1128
#define IDC_LAYER_CURRENT 1194
#define IDC_LAYER_CUSTOM 1198
#define IDC_LAYER_NAME 1102

// Page "Accuracy and Boundary".
#define IDC_TOLERANCE_GROUP 1140
#define IDC_TOLERANCE_AUTOMATIC 1122
#define IDC_TOLERANCE_CUSTOM 1124
#define IDC_TOLERANCE 1015
#define IDC_BOUNDARY_GROUP 1118
#define IDC_ISLANDS 1158
#define IDC_POLYLINE_WIDTH_LABEL 1052
#define IDC_POLYLINE_WIDTH 1048
#define IDC_SPLINE_GROUP 1134
#define IDC_SPLINE_STANDARD 1220
#define IDC_SPLINE_ACCELERATED 1226
#define IDC_COLOR_GROUP 1148
#define IDC_COLOR_CURRENT 1142
#define IDC_COLOR_RANDOM 1190
#define IDC_COLOR_FAVORITE 1174
#define IDC_FAVORITE_COLOR 1058

// The cursor panel.
#define IDD_INFO_PANEL 210
#define IDC_AREA_CAPTION 1066
#define IDC_AREA_VALUE 1246
#define IDC_PERIMETER_CAPTION 1067
#define IDC_PERIMETER_VALUE 1247

// The results dialog: its template, menu bar, accelerators and image list,
// and its controls.
#define IDD_RESULTS_DIALOG 208
#define IDR_RESULTS_MENU 1256
#define IDR_RESULTS_ACCELERATORS 128
#define IDB_RESULTS_IMAGES 305
#define IDC_GEOMETRY_LIST 1248
#define IDC_SUMMARY_LABEL 1108
#define IDC_REPORT_LIST 1249
#define IDC_RESULTS_STATUS 32800

// The results dialog's commands.
#define ID_ADD_ALL 32777
#define ID_SELECT_ALL 1325
#define ID_REMOVE_FROM_LIST 1310
#define ID_MERGE_SELECTED 1320
#define ID_REBUILD_INDEXES 32786
#define ID_COPY_TO_CLIPBOARD 32795
#define ID_EXPORT_TXT 1352
#define ID_EXPORT_CSV 1350
#define ID_INSERT_INDEXES 32788
#define ID_INSERT_AREAS 32782
#define ID_INSERT_PERIMETERS 32797
#define ID_INSERT_INDEXES_AREAS 32790
#define ID_INSERT_INDEXES_PERIMETERS 32799
#define ID_INSERT_INDEXES_AREAS_PERIMETERS 32801
#define ID_INSERT_TABLE 32784
#define ID_INSERT_BOUNDARIES 32793
#define ID_DELETE_INSERTED 32802
