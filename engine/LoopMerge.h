// Merging selected regions into new ones.
//
// Selected loops that share a boundary element, directly or through a chain
// of other selected loops, form one group. A group's boundary elements are
// the edges of its loops and of their islands; every element that occurs
// more than once (the side between two merged loops, the boundary of a hole
// that a merged loop fills) cancels, and the faces of copies of what remains
// are traced anew. Selected loops that share nothing with another selected
// loop are left alone.
//
// The copies carry the ids of the elements they copy, so that loops traced
// from them and the original loops name the same boundary by the same id; a
// circle becomes two new half arcs, and a closed element (a closed spline, a
// full ellipse) becomes a loop by itself, as the processing driver makes
// them.
//
// Nothing is lost on the way: a group that cannot be traced (an internal
// fault of the engine) is dropped as a whole with one warning: its loops are
// left out of the input, untouched, and everything the group made is
// destroyed. A cancel destroys what the call made and goes on
// to the caller.
#pragma once

#include <boost/container/map.hpp>
#include <boost/container/set.hpp>

#include <deque>

#include "engine/ClosedLoop.h"
#include "engine/Engine.h"
#include "engine/ElementList.h"

// The serials of one group's loops.
typedef boost::container::set<int> LoopSerialSet;

// Sorts the list by element id and unlinks every entry whose id occurs more
// than once: all of them, not all but one. The elements are not destroyed.
// Returns 100.
int RemoveSharedElements(CKvlElementList& list);
