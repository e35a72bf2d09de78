// Ids of the test resources, shared by probe.rc and the tests.
#pragma once

#define LANG_ENGLISH 0x09
#define SUBLANG_DEFAULT 0x01

#define IDR_BLOB 201
#define IDB_TWO_PIXELS 202
#define PROBE_MAJOR (0x10 >> 4)
#define PROBE_BUILD (40 + 5)
