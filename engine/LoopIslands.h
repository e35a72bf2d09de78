// Operations on whole lists of loops: removing loops too small to measure,
// deciding which loops are islands (holes) of which, choosing the outermost
// outlines, and the stable sorts they rely on.
#pragma once

#include "engine/ClosedLoop.h"
#include "engine/ElementList.h"

// Removes the loops whose net area is below the threshold or not a number
// (a loop without a measurable area too); the others get their measures
// reset. Returns 100.
int RemoveSmallLoops(CKvlClosedLoopList& loops, const double* threshold);

// Sorts the list by raw area, ascending, and makes every loop whose reference
// point lies strictly inside a loop of larger raw area an island of the
// smallest such loop; islands are direct children only. 700 for an empty
// list, else 100. Polls the cancel flag.
int AssignIslands(CKvlClosedLoopList& loops);
// The last check of a run's regions, after the islands and their outlines
// are settled: a loop whose net measures (islands taken off) say nothing
// possible goes, as a loop without a measurable area goes before the islands
// are settled: an area that is not a number, below the threshold, or larger
// than a disc of the loop's perimeter holds. Its islands become islands of
// the loop it was an island of (whose island outlines are made again), or no
// islands. Returns the number of loops removed.
int RemoveUnmeasurableLoops(CKvlClosedLoopList& loops, const double* threshold);
// Empties every loop's islands and resets its measures; the island marks
// stay. Returns 100.
int ClearIslands(CKvlClosedLoopList& loops);

// Sorts the list by raw area, descending, and keeps (in that order) every
// loop that meets no larger loop kept before it: the outermost outlines.
// m_Covered is the working mark and is false again at the end. 700 for an
// empty list, else 100.
int SelectOuterLoops(CKvlClosedLoopList& loops, LoopIteratorDeque& kept);

// Stable merge sorts that relink nodes: iterators stay valid and equal keys
// keep their order.
void SortElementsById(CKvlElementList& list);
