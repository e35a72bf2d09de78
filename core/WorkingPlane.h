// The working plane of a run and the projection of the collected curves.
//
// The engine works in two dimensions. Before it runs, the processing driver
// calls three steps on the collected curves:
// - FilterCollectedCurves deletes the curves that cannot be used: those
//   with an infinite or undefined number in their geometry, those that lie
//   in no plane of their own, and those shorter than 1e-5;
// - ChooseWorkingPlane finds the plane that holds the most curves, trying
//   the planes of circles and arcs first; every curve counts for the first
//   plane (in that order) that holds it;
// - ProjectCurvesToWorkingPlane projects every other usable curve onto that
//   plane, gives lines, arcs and circles its normal (turned upward), stores
//   the plane and maps it onto the world XY plane.
//
// The lists here hold positions of the run's curve entries, never curves of
// their own; moving an entry between lists moves its list node. Tests that
// compare points with planes and directions with directions use g_PlaneTol.
#pragma once

#include <arx/db.h>
#include <arx/ge.h>

#include <list>

#include "core/RunContext.h"

typedef std::list<CurvePosition> CurvePositionList;

// The working plane of the run, normal turned upward (z not below 0):
// written by the projection onto it, on the processing thread; read after
// the processing on the host's main thread (the results stage, the dialogs'
// output).
extern AcGePlane g_WorkingPlane;

// Curve queries.
double GetCurveLength(const AcDbEntity* curve);
int GetCurveEndPoints(const AcDbCurve* curve, AcGePoint3d& start, AcGePoint3d& end);
int GetEntityEndPoints(const AcDbEntity* entity, AcGePoint3d& start, AcGePoint3d& end);
int CurveMidPoint(const AcDbEntity* curve, AcGePoint3d& point);
bool HasFiniteGeometry(const AcDbEntity* curve);
int PlaneOfCurve(const AcDbEntity* entity, AcGePlane& plane);
// Start, end and mid point on the plane; other than for arcs, circles and
// ellipses also the quarter and three-quarter points. Arcs, circles and
// ellipses must also have a normal parallel to the plane's.
bool IsCurveOnPlane(const AcDbEntity* curve, const AcGePlane& plane);
// The curve lies on a plane of its own (a spline that lies in no plane does
// not).
bool IsCurvePlanar(const AcDbEntity* curve);

// List operations.
// 100, or 1000 when the head is a line for which no partner plane was found.
int FindWorkingPlane(const CurvePositionList& list, AcGePlane& plane);
// 700 for an empty source; else moves the entries on the plane to the end
// of the (emptied) destination, in source order, and returns 100.
int CollectCurvesOnPlane(CurvePositionList& source, CurvePositionList& destination, const AcGePlane& plane);
// Removes from the list the entries that lie in no plane; 101 for an empty
// list, else 100.
int DropNonPlanarEntities(CurvePositionList& list);
int CollectNextPlaneCurves(CurvePositionList& work, CurvePositionList& nextPlane, AcGePlane& next);
int AlignNormals(AcDbEntity* curve, const AcGeVector3d& normal);
// The two mappings between a plane and the world XY plane that the engine
// works in: the plane's origin, x and y axes and normal go onto the world's
// origin and axes (PlaneToXYMatrix), and back (XYToPlaneMatrix). Every move
// between the drawing and the engine's coordinates goes through this pair.
AcGeMatrix3d PlaneToXYMatrix(const AcGePlane& plane);
AcGeMatrix3d XYToPlaneMatrix(const AcGePlane& plane);
// A point of the plane into the XY plane's coordinates. Returns 100.
int PlaneToXY(AcGePoint3d& point, const AcGePlane& plane);
// An entity built in the XY plane moved onto the plane. Null is left alone.
// 100, or 700 when the host's transformation fails.
int XYToPlane(AcDbEntity* entity, const AcGePlane& plane);
// An entity of the plane moved into the XY plane. 100, or 700 when the
// host's transformation fails.
int TransformToPlaneXY(AcDbEntity* entity, const AcGePlane& plane);
int TransformAllToPlaneXY(const CurvePositionList& list, const AcGePlane& plane);

// The driver's steps.
void FilterCollectedCurves(CDivData& run);
// False when no plane holds any curve; polls the cancel flag once per
// candidate.
bool ChooseWorkingPlane(CDivData& run, AcGePlane& plane, CurvePositionList& work);
// Fills `curves` with the projected and transformed curves in on-plane
// order. Entries it cannot place stay in the run's container, unprojected.
int ProjectCurvesToWorkingPlane(CDivData& run, AcGePlane plane, CurvePositionList& work, RunCurveList& curves);
