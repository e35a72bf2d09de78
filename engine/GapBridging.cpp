#include "GapBridging.h"

#include "KvlException.h"

int BridgeGaps(CKvlElementList&) { return kStatusOk; }
