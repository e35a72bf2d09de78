// Resource ids shared by the resource script and the code.
#pragma once

#define VS_VERSION_INFO 1

#define IDI_MORVANTIDE 128

// The owner-drawn list control: its images (16 x 16, magenta transparent:
// 0 the upward and 1 the downward sort arrow, 10 and 11 the header images of
// the area and perimeter columns) and its cursors: over a header divider, and
// the hand.
#define IDC_LIST_DIVIDER 302
#define IDC_LIST_HAND 303
#define IDB_LIST_IMAGES 304
