// The reader: turns the run's selection set into free copies of curves in
// the run context's curve container, on the reader thread.
//
// Every selected entity is opened for read. Block references go the block
// road (BlockReader.h); every other entity goes through the breadth-first
// worklist of CurveWorklist.h, which keeps simple curves, explodes composite
// entities piece by piece and drops everything else. What is stored is
// always a piece of an explode or a clone; the drawing is not changed.
#pragma once

#include <arx/ads.h>
#include <arx/db.h>

#include <list>

#include "core/CurveWorklist.h"
#include "core/RunContext.h"

// The reader thread's work: g_ProcessState 0 at the start, 1 at the end when
// a curve was collected. Frees the working set. Returns 100.
int ReaderThreadBody(CDivData& context);
// The reader thread that CDivData::StartReaderThread starts (defined here):
// ReaderThreadBody, with any fault ending the reading as a cancel does.
void ReaderThreadProc(CDivData* context);
// Reads the set into `curves`: the curves of the other entities first, then
// those of the block references. After a cancel the curves read are deleted
// and the container is empty. Returns 100.
int ReadSelection(const ads_name workingSet, CollectedCurves& curves, CDivData& context);
