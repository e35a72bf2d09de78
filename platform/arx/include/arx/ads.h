// The ads interface of the editor: result codes, result buffers, selection
// sets, point and keyword input, system variables and coordinate systems.
//
// Every prompt reads the user's next answer from the host's command line
// (a person typing, or a script): see host/VERBS.md for what each prompt
// takes as an answer.
#pragma once

#include <arx/db_object.h>

#include <cstddef>

typedef double ads_real;
typedef ads_real ads_point[3];
typedef ads_real ads_matrix[4][4];
typedef ads_real* ads_pointp;

// Indices into an ads_point.
enum { X = 0, Y = 1, Z = 2 };

// Result codes of the ads functions.
#define RTNORM 5100        // the call succeeded
#define RTERROR (-5001)    // the call failed
#define RTCAN (-5002)      // the user cancelled (Escape, or ETX from sendStringToExecute)
#define RTREJ (-5003)      // the request was refused
#define RTFAIL (-5004)     // the link with the host failed
#define RTKWORD (-5005)    // the user typed a keyword (acedGetInput gives it)
#define RTINPUTTRUNCATED (-5008)  // the answer did not fit the caller's buffer

// Result buffer types.
#define RTNONE 5000        // no result (an empty answer)
#define RTREAL 5001
#define RTPOINT 5002       // a 2D point
#define RTSHORT 5003
#define RTANG 5004
#define RTSTR 5005
#define RTENAME 5006
#define RTPICKS 5007       // a selection set
#define RTORINT 5008
#define RT3DPOINT 5009
#define RTLONG 5010
#define RTVOID 5014
#define RTLB 5016
#define RTLE 5017
#define RTDOTE 5018
#define RTNIL 5019
#define RTT 5021

// Input control bits of acedInitGet.
#define RSG_NONULL 0x0001  // an empty answer is refused and asked again
#define RSG_NOZERO 0x0002
#define RSG_NONEG 0x0004
#define RSG_NOLIM 0x0008
#define RSG_GETZ 0x0010
#define RSG_DASH 0x0020
#define RSG_2D 0x0040
#define RSG_OTHER 0x0080

struct ads_binary {
  short clen;
  char* buf;
};

union ads_u_val {
  ads_real rreal;
  ads_real rpoint[3];
  short rint;
  ACHAR* rstring;
  Adesk::LongPtr rlname[2];
  Adesk::LongPtr mnLongPtr;
  Adesk::Int32 rlong;
  Adesk::Int64 mnInt64;
  ads_binary rbinary;
  unsigned char ihandle[8];
};

struct resbuf {
  resbuf* rbnext;
  short restype;
  ads_u_val resval;
};

// A new result buffer of the type, zeroed; a string buffer owns its string.
resbuf* acutNewRb(int type);
// Frees a chain of result buffers and the strings they own.
int acutRelRb(resbuf* rb);

// --- Selection sets -------------------------------------------------------
// A selection set name is an ads_name, as an entity name is; word 1 tells
// the two apart. A set lives until acedSSFree.
//
// acedSSGet modes (a leading '_' is allowed):
//   "_I"      the pick-first set (RTERROR, and a null name, when there is none)
//   "A", "ALL" every selectable entity of the current space
//   "W", "C"  window (entirely inside) and crossing (inside or crossing) with
//             the corners pt1 and pt2 (ads_point, user coordinates)
//   ""/null   the prompt "Select objects:"
//   ":$"      pt1 is const ACHAR* const[2]: the select and remove prompts
//   ":K"      pt2 is the keyword list ("Local1 Local2 _ Global1 Global2"); a
//             keyword typed at the prompt goes to the keyword callback with
//             its global form, and the prompt goes on
//   ":S"      one answer ends the prompt
// Selectable entities are those of the current space that are visible and
// lie on a layer that is on and thawed (locked layers included). Filters are
// not supported: a non-null filter gives RTERROR. An empty result gives
// RTERROR with a null name; Escape gives RTCAN.
int acedSSGet(const ACHAR* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss);
int acedSSLength(const ads_name ss, Adesk::Int32* length);
// The entity name at index (from 0).
int acedSSName(const ads_name ss, Adesk::Int32 index, ads_name entity);
int acedSSFree(const ads_name ss);
// Makes the set the pick-first set (a copy of its entities); null clears it.
int acedSSSetFirst(const ads_name pickSet, const ads_name unused);
// The keyword callback of selection prompts.
typedef resbuf* (*AcEdSSGetKwordCallback)(const ACHAR* keyword);
int acedSSGetKwordCallbackPtr(AcEdSSGetKwordCallback* callback);
int acedSSSetKwordCallbackPtr(AcEdSSGetKwordCallback callback);

// --- Point and keyword input ------------------------------------------------
// Sets the input bits and the keyword list of the next input call only.
int acedInitGet(int bits, const ACHAR* keywords);
// A typed point "x,y" or "x,y,z" in user coordinates: RTNORM; an empty
// answer RTNONE; Escape RTCAN; a keyword of acedInitGet RTKWORD. basePoint
// may be null.
int acedGetPoint(const ads_point basePoint, const ACHAR* prompt, ads_point result);
// One of the keywords of acedInitGet (its global form): RTNORM, RTNONE, RTCAN.
int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t bufferLength);
template <size_t N>
int acedGetKword(const ACHAR* prompt, ACHAR (&result)[N]) {
  return acedGetKword(prompt, result, N);
}
// The keyword of the last input call that gave RTKWORD.
int acedGetInput(ACHAR* result, size_t bufferLength);
template <size_t N>
int acedGetInput(ACHAR (&result)[N]) {
  return acedGetInput(result, N);
}

// --- System variables --------------------------------------------------------
// SNAPMODE, OSMODE, FILLMODE, CVPORT, VIEWMODE (RTSHORT); VIEWSIZE, TEXTSIZE,
// BACKZ, FRONTZ, LENSLENGTH, VIEWTWIST (RTREAL); SCREENSIZE (RTPOINT, pixels);
// VIEWCTR, TARGET, VIEWDIR (RT3DPOINT, user coordinates). The view variables
// are read-only (acedSetCurrentView changes the view). An unknown name, a
// read-only variable, a wrong type or a value out of range gives RTERROR.
int acedGetVar(const ACHAR* name, resbuf* result);
int acedSetVar(const ACHAR* name, const resbuf* value);

// --- Coordinate systems ----------------------------------------------------
// Transforms a point (disp 0) or a displacement (disp non-zero) between the
// coordinate systems given as RTSHORT result buffers: 0 world, 1 user,
// 2 display (of the current view).
int acedTrans(const ads_point point, const resbuf* from, const resbuf* to, int disp, ads_point result);
