// The ATL/WTL subset over the Win32 stand-in, as one include: the module
// object, rectangles, arrays, windows and dialogs with message maps, and the
// WTL message loop, update UI, dialog resizing, controls, status bar, common
// dialogs, property sheets and data exchange.
#pragma once

#include <wtl/atlbase.h>
#include <wtl/atltypes.h>
#include <wtl/atlwin.h>
#include <wtl/atlapp.h>
#include <wtl/atlframe.h>
#include <wtl/atlctrls.h>
#include <wtl/atlctrlx.h>
#include <wtl/atldlgs.h>
#include <wtl/atlddx.h>
