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
#include "engine/ElementList.h"

// The serials of one group's loops.
typedef boost::container::set<int> LoopSerialSet;

// Merges the selected loops group by group. On return `input` holds the loops
// that were merged (the members of the groups whose new loops are in
// `outLoops`), in their input order; the other selected loops are left out of
// it, untouched. The new elements of those groups are spliced onto
// `outElements` (the new loops' edges refer to them, so they must outlive the
// loops), the new loops onto `outLoops`, group by group. Returns 100 when
// loops were made, 700 when nothing was: when no two loops share an element
// the input stays as it is, when every group failed it is empty. Throws 755
// on cancel, with `outElements` and `outLoops` as they were.
int MergeLoops(LoopIteratorDeque& input, CKvlElementList& outElements, CKvlClosedLoopList& outLoops);

// Forms the groups: one element list per group (the copies to trace), in
// group order, and, when `members` is given, each group's serials. Reduces
// `input` to the members of the groups, keeping their order; with no group
// the input stays as it is and `groups` empty. Returns 100. Throws 755 on
// cancel with `groups` emptied and its elements destroyed.
int GroupLoopsForMerge(LoopIteratorDeque& input, std::deque<CKvlElementList>& groups,
                       std::deque<LoopSerialSet>* members = nullptr);

// Sorts the list by element id and unlinks every entry whose id occurs more
// than once: all of them, not all but one. The elements are not destroyed.
// Returns 100.
int RemoveSharedElements(CKvlElementList& list);
