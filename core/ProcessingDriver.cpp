// The processing driver lands with the engine's stages; until then the run
// ends here with the curves collected (g_ProcessState stays 1), and the run
// context deletes them.
#include "ProcessingDriver.h"

#include "RunContext.h"

int RunProcessing(CDivData&) { return 100; }
