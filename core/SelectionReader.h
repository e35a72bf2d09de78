// The reader: turns the run's selection set into free copies of curves in
// the run context's curve container, on the reader thread.
//
// Every selected entity is opened for read. Block references go the block
// road (BlockReader.h); every other entity goes through a breadth-first
// worklist that keeps simple curves, explodes composite entities piece by
// piece and drops everything else. Class tests are for the exact class.
// What is stored is always a piece of an explode or a clone; the drawing is
// not changed.
#pragma once

#include <arx/ads.h>
#include <arx/db.h>

#include <list>

#include "core/RunContext.h"

// Answers of ClassifyEntity.
constexpr int kClassifyKeep = 101;     // a simple curve, stored when visible
constexpr int kClassifyExplode = 100;  // exploded, its pieces classified in turn
constexpr int kClassifyIgnore = 0;

// The reader thread's work: g_ProcessState 0 at the start, 1 at the end when
// a curve was collected. Frees the working set. Returns 100.
int ReaderThreadBody(CDivData& context);
// Reads the set into `curves`: the curves of the other entities first, then
// those of the block references. After a cancel the curves read are deleted
// and the container is empty. Returns 100.
int ReadSelection(const ads_name workingSet, CollectedCurves& curves, CDivData& context);
// Runs the worklist on one entity and appends what it keeps to `out`: pieces
// of explodes, or the entity itself when it is kept unchanged. Temporaries
// that are not kept are deleted. Returns 100.
int CollectCurves(AcDbEntity* entity, std::list<AcDbEntity*>& out);
int ClassifyEntity(const AcDbEntity* entity);
// CollectCurves, with every database entity of the result replaced by its
// clone. Returns 100.
int CollectCurveCopies(AcDbEntity* entity, std::list<AcDbEntity*>& out);
