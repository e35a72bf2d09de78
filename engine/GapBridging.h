// Gap bridging: closes the gaps that the tolerances allow between free
// element ends and points of one work list.
#pragma once

#include "ElementList.h"

// Bridges the gaps of the work list. Returns 100. Bridging is not built yet:
// the work list is left as it is.
int BridgeGaps(CKvlElementList& list);
