// Gap bridging: closes the gaps smaller than m_MainFuzz between the free ends
// of one work list's elements, before the node graph is built.
//
// The distinct end locations of the elements become gap points; the gap
// points within m_MainFuzz of a seed are gathered into a convex hull
// (ConvexHull.h), seeds taken in the order of the elements' end points;
// elements that cross a hull's outline are cut there, nearby hulls are
// joined (HullRelations.h), and each hull's outline joins the list as line
// segments, split where they cross one another. Before and after, elements
// that repeat others are removed; at the end the list holds no point
// element and no element of length m_ElementalFuzz or less, and the calling
// thread's hull registry holds no hull.
//
// List order afterwards: the elements neither split nor moved, in their
// order; then the old elements not longer than 2 x m_MainFuzz, then the new
// ones (pieces of split elements, bridges between hulls, outline segments),
// less those found redundant.
#pragma once

#include <deque>

#include "engine/ElementList.h"

// One end point of an element of the work list (the point of a point
// element), and whether an earlier one at the same place stands for it.
struct EndPointEntry {
  AcGePoint2d point;
  bool flagged = false;
  CKvlElementList::iterator position;
};
typedef std::deque<EndPointEntry> EndPointEntries;

// Bridges the gaps of the work list. 700 for an empty list, else 100.
// Throws kvl_exception 755 on cancel, after removing the thread's hulls.
int BridgeGaps(CKvlElementList& list);

// Removes the elements (point elements aside) that repeat an earlier one:
// midpoints within the tolerance (inclusive) and end points, in either
// order, within it (exclusive). Returns the number removed; 0 when the list
// holds nothing but point elements.
int RemoveRedundantElements(CKvlElementList& list, double tolerance);

// Flags every entry that lies within m_ElementalFuzz of an earlier unflagged
// entry of another element (an end point of a curve within m_SubFuzz, or a
// point element), so that each location keeps its first entry. Entries with
// a coordinate that is not finite take no part.
void RemoveRedundantFixPoints(EndPointEntries& entries);
