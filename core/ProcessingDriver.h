// The processing step of one run of the command: turns the collected curves
// into the regions of the run.
#pragma once

class CDivData;

// Runs on the processing thread once the reader has collected curves
// (g_ProcessState 1). Never lets an exception out. Returns 100, or 700 when
// no working plane was found.
int RunProcessing(CDivData& run);
