// The boundary engine's face: what the rest of the program calls, in the
// order of a run. The core's processing driver takes the selection's curves
// through steps 1 to 9 on the run's lists; the results dialog merges regions
// (step 10); a region's measures, outlines and entities are the methods of
// CKvlClosedLoop. The headers below give the types these steps speak in;
// every other engine header is the engine's own.
//
// Each step polls the cancel flag in its long loops and throws
// kvl_exception(CancelledByUser) when the user cancelled, and
// kvl_exception(KvlInternalEngineError) on a broken invariant; what a list
// held when a step ended early is still in the run's lists, so the caller
// can free it.
#pragma once

#include <arx/rx.h>

#include <list>

#include "engine/ClosedLoop.h"       // CKvlClosedLoop, CKvlClosedLoopList, LoopIteratorDeque
#include "engine/ElementGrouping.h"  // ElementGroup
#include "engine/ElementList.h"      // CKvlElementList and the helpers that own or free elements
#include "engine/EngineServices.h"   // status codes, fault codes, the warning and trace sinks
#include "engine/Tolerances.h"       // RunCurveList, ToleranceInfo, the run's tolerances

// 1. The pieces of a spline cut at its self-crossings, appended to `out`
// (new curves, not in the database); nothing for any other curve. 100.
int SplitSelfIntersectingSpline(AcRxObject* curve, std::list<AcRxObject*>& out);

// 2. Sets every tolerance of the run from the curves (projected onto the
// working plane) and the settings. Returns 100, or 700 when the values fell
// back to the ones used without statistics because no length was usable in
// automatic mode, or because the custom tolerance or a derived value was
// zero, negative or not finite; the caller shows its warning on 700 and goes
// on with the values set.
int SetupTolerances(ToleranceInfo& info, const RunCurveList& curves, const SettingsRecord* settings);

// 3. One element per curve of the list, each keeping its curve's position as
// its source link; a spline becomes the lines and arcs of its samples unless
// the settings in force ask for the accelerated spline mode. Returns 100.
int ConvertCurvesToElements(RunCurveList& curves, CKvlElementList& elements);

// 4. Groups the open elements and runs each group through the cleanup stages
// and the gap bridging; the closed elements the stages find go to `closed`.
// A group is worked in local lists, and whatever those hold when the work
// ends early goes back to `open` and `closed`. `groups` is empty on return.
void RunGroupStages(CKvlElementList& open, CKvlElementList& closed, std::list<ElementGroup>& groups);

// 5. Closed arcs become circles, and every circle becomes two half arcs of
// the open elements, so that circles reach the node graph like any other
// curve.
void SplitCircles(CKvlElementList& open, CKvlElementList& closed);
// Turns a closed arc element into a circle of the same centre and radius
// that no longer asks the database arc; other elements stay as they are.
void ArcToCircleElement(CKvlElement* element);

// 6. Every closed element becomes a loop of `loops` by itself.
void AddClosedElementLoops(const CKvlElementList& closed, CKvlClosedLoopList& loops);

// 7. The elements stop asking their database curves, which the caller may
// free from here on.
void ReleaseElementSources(CKvlElementList& open, CKvlElementList& closed);

// 8. The regions of the open elements: the node graph, the outer outlines
// (pass 1) into `outlines`, reduced to those that no loop of `loops` or other
// outline covers, then the faces (pass 2) appended to `loops`.
void TraceRegions(CKvlElementList& open, CKvlClosedLoopList& loops, CKvlClosedLoopList& outlines);

// 9. Tiny loops go, islands are settled (or, with island detection off,
// every loop that lies inside another goes), no region stays whose measures
// are impossible; then the elements that no loop or outline is made of are
// destroyed.
void FilterRegions(CKvlClosedLoopList& loops, bool islandDetection);
void DropUnusedElements(CKvlElementList& open, CKvlElementList& closed, const CKvlClosedLoopList& loops,
                        const CKvlClosedLoopList& outlines);

// 10. Merges the selected loops group by group. On return `input` holds the loops
// that were merged (the members of the groups whose new loops are in
// `outLoops`), in their input order; the other selected loops are left out of
// it, untouched. The new elements of those groups are spliced onto
// `outElements` (the new loops' edges refer to them, so they must outlive the
// loops), the new loops onto `outLoops`, group by group. Returns 100 when
// loops were made, 700 when nothing was: when no two loops share an element
// the input stays as it is, when every group failed it is empty. Throws 755
// on cancel, with `outElements` and `outLoops` as they were.
int MergeLoops(LoopIteratorDeque& input, CKvlElementList& outElements, CKvlClosedLoopList& outLoops);
