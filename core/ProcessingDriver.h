// The processing step of one run: the boundary engine on the collected
// curves, from splitting self-crossing splines to the regions with their
// islands.
//
// On the way in g_ProcessState is 1 and CDivData::m_Curves holds the curves
// of the selection. On the way out the curves are deleted; m_Loops holds the
// regions, m_OutlineLoops the outer outlines, the element lists the elements
// the loops are made of (none of them linked to a database curve any more),
// and g_ProcessState is 2 when at least one region was found.
//
// Nothing leaves the driver by exception. A cancel ends it with no regions and
// the state left at 1; so does an internal fault of the engine (or any other
// exception, memory exhaustion included), which the user is told about with
// one short error code. The output layer is not chosen here: the results
// stage does that on the host's main thread.
#pragma once

#include "core/RunContext.h"

// Runs every step on the run context. 700 when no working plane holds a
// curve (after the box "Closed area was not found!"), else 100: regions
// found, none found (the same box), cancelled or failed.
int RunProcessing(CDivData& run);
// The processing thread that CDivData::StartProcessingThread starts (defined
// here): RunProcessing, with any fault ending the run without regions.
void ProcessingThreadProc(CDivData* context);

// The short codes of the driver's internal-fault box.
extern const wchar_t* const kEngineFaultCode;      // the engine's internal fault
extern const wchar_t* const kOutOfMemoryCode;      // memory exhausted
extern const wchar_t* const kUnexpectedFaultCode;  // any other exception
