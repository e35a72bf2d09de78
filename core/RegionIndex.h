// The index of the found regions during the interactive stage: an R-tree of
// the regions' bounding boxes (quadratic split, at most 16 and at least 4
// entries per node), bulk-loaded when the stage starts; the merge inserts the
// regions it makes and removes the ones they replace.
//
// An entry names its region through a handle: a boost::any that holds the
// region's loop iterator, kept in a RegionHandles queue beside the tree. The
// entry holds the handle's position in the queue as a number, not a pointer
// or an iterator, so handles appended later (by a merge) leave every entry
// valid. Handles are never removed while the stage runs; an entry that is
// removed from the tree leaves its handle behind, unused.
#pragma once

#include <boost/any.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cstddef>
#include <deque>
#include <utility>

#include "engine/Engine.h"

typedef std::deque<boost::any> RegionHandles;

struct RegionIndexEntry {
  EngineBox m_Box;       // the region's m_Box, plane coordinates
  std::size_t m_Handle;  // position of the region's handle in RegionHandles
  bool operator==(const RegionIndexEntry& other) const {
    return m_Handle == other.m_Handle && boost::geometry::equals(m_Box, other.m_Box);
  }
};

struct RegionIndexEntryBox {
  typedef const EngineBox& result_type;
  const EngineBox& operator()(const RegionIndexEntry& entry) const { return entry.m_Box; }
};

typedef boost::geometry::index::rtree<RegionIndexEntry, boost::geometry::index::quadratic<16, 4>, RegionIndexEntryBox>
    RegionIndex;

// Appends one handle per region of the list, in list order, and bulk-loads
// the index from their entries (an index that held entries is replaced).
// Islands are indexed like every other region. Returns 100.
int BuildRegionIndex(CKvlClosedLoopList& regions, RegionHandles& handles, RegionIndex& index);

// Appends a handle for the region and inserts its entry. Returns 100.
int AddToRegionIndex(CKvlClosedLoopList::iterator region, RegionHandles& handles, RegionIndex& index);

// The region an entry names; false when its handle is missing or holds no
// loop iterator.
bool RegionOfEntry(const RegionIndexEntry& entry, const RegionHandles& handles, CKvlClosedLoopList::iterator& region);

// Removes the first entry, in the tree's order, whose handle holds the
// region. False when no entry does.
bool RemoveFromRegionIndex(CKvlClosedLoopList::iterator region, const RegionHandles& handles, RegionIndex& index);

// The region under a point: among the entries whose box meets the square of
// half-side `fuzz` around the point, the regions whose outer ring holds the
// point strictly inside, the one of the
// smallest raw area (islands not subtracted), so that an island that is a
// region of its own wins over the region around it. `none` when no region
// holds the point, and when the point lies on the outline of a region under
// it (an island's outline inside a larger region too).
CKvlClosedLoopList::iterator FindRegionAt(const RegionIndex& index, const RegionHandles& handles,
                                          const EnginePoint& point, double fuzz,
                                          CKvlClosedLoopList::iterator none);
