// The cleanup pipeline of one element group and the passes on closed
// elements that follow it.
//
// After RunCleanupStages the elements of a work list meet only at their end
// points: invalid elements are gone, elements too small for the tolerances
// have shrunk to point elements, points that duplicate an end point are gone,
// elements are cut where they cross, and arcs, open splines and open
// elliptical arcs are cut at their leftmost point. Every stage appends the
// elements it makes (points, pieces) at the end of the list, so a walk never
// meets what it has just made, and the passes that keep the first of several
// near-equal things decide by that order:
//   - after a collapse: the elements not collapsed, then every point element;
//   - after the redundant-point pass: the other elements, then the points left;
//   - after the intersection split: unsplit elements, pieces, point elements;
//   - after the leftmost split: unsplit elements, then the pieces.
// Every loop polls the cancel flag; a cancel destroys what a pass has made so
// far, and the exception goes on.
#pragma once

#include <list>
#include <set>
#include <utility>

#include "engine/ElementList.h"

// Kinds of the points of the redundant-point pass.
enum RedundantPointKind : unsigned char {
  kStartPointKind = 1,
  kEndPointKind = 2,
  kPointElementKind = 4,
};

// A list position with the kind of point it stands for, ordered by the id of
// the element and then by kind.
typedef std::pair<CKvlElementList::iterator, unsigned char> PositionKind;
struct PositionKindLess {
  bool operator()(const PositionKind& a, const PositionKind& b) const {
    if ((*a.first)->m_Id != (*b.first)->m_Id) return (*a.first)->m_Id < (*b.first)->m_Id;
    return a.second < b.second;
  }
};
typedef std::set<PositionKind, PositionKindLess> RedundantPointSet;

// The whole pipeline on one work list: invalid elements, repeated open and
// closed elements, collapse, redundant points, shallow arcs and the intersection
// split, the leftmost split, collapse again. Returns 100.
int RunCleanupStages(CKvlElementList& list);

// The points that replace an element too small for the tolerances (out is
// cleared first; it stays empty when the element stays). Returns 100.
int GetCollapsePoints(const CKvlElement& element, std::list<AcGePoint2d>& out);
// Replaces every open element that GetCollapsePoints shrinks by point
// elements at the end of the list, and removes every closed one it shrinks;
// returns the number of point elements made.
int CollapseSmallElements(CKvlElementList& list);

// Removes the point elements that FindRedundantPoints marks within
// 3 x m_ElementalFuzz. Returns 100.
int RemoveRedundantPoints(CKvlElementList& list);

// Cuts an arc at the leftmost point of its circle, an open spline or
// elliptical arc at its leftmost division point, when that point lies inside
// the element; the pieces go to out. True when the element was cut.
bool SplitAtLeftmostPoint(const CKvlElement& element, CKvlElementList& out);
// Replaces every element that SplitAtLeftmostPoint cuts by its pieces at the
// end of the list. Returns 100.
int SplitElementsAtLeftmostPoints(CKvlElementList& list);

// Cuts every open element whose two ends lie within m_ElementalFuzz of each
// other (too far apart for the closed test, too near for the node graph to
// keep it) at its middle parameter, so that its two halves close a region;
// the pieces go to the end of the list. Returns the number of elements cut.
int SplitNearlyClosedElements(CKvlElementList& list);

// Moves the closed elements, in order, to the end of destination. 100.
int MoveClosedElements(CKvlElementList& source, CKvlElementList& destination);
// Removes every closed element that repeats an earlier one: its five samples
// coincide with those of the earlier element, or it is the same curve started
// elsewhere (boxes within m_MainFuzz, the precision of the boxes of curves,
// and the samples of each within m_ElementalFuzz of the other).
// Returns the number removed.
int RemoveDuplicateClosedElements(CKvlElementList& list);
// Removes the elements, points aside, not longer than m_ElementalFuzz. 700
// for an empty list, else the number removed.
int RemoveShortElements(CKvlElementList& list);
