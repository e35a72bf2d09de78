/*
 * Builds and edits the tree that finds regions by bounding box; an entry reaches its region
 * through a position in the handle queue, so a handle is appended before its entry is made.
 */
#include "RegionIndex.h"

#include <vector>

#include "KvlException.h"

int BuildRegionIndex(CKvlClosedLoopList& regions, RegionHandles& handles, RegionIndex& index) {
  std::vector<RegionIndexEntry> entries;
  entries.reserve(regions.size());
  for (auto region = regions.begin(); region != regions.end(); ++region) {
    handles.push_back(boost::any(region));
    // The handle was just appended, so size() - 1 is its position: with three handles already
    // queued, the first region here gets 3.
    entries.push_back(RegionIndexEntry{region->m_Box, handles.size() - 1});
  }
  // The range constructor packs the tree.
  RegionIndex packed(entries.begin(), entries.end());
  index = std::move(packed);
  return kStatusOk;
}

int AddToRegionIndex(CKvlClosedLoopList::iterator region, RegionHandles& handles, RegionIndex& index) {
  handles.push_back(boost::any(region));
  index.insert(RegionIndexEntry{region->m_Box, handles.size() - 1});
  return kStatusOk;
}

bool RegionOfEntry(const RegionIndexEntry& entry, const RegionHandles& handles, CKvlClosedLoopList::iterator& region) {
  if (entry.m_Handle >= handles.size()) return false;
  // The pointer form of any_cast gives null on another type instead of throwing.
  const CKvlClosedLoopList::iterator* held = boost::any_cast<CKvlClosedLoopList::iterator>(&handles[entry.m_Handle]);
  if (!held) return false;
  region = *held;
  return true;
}

bool RemoveFromRegionIndex(CKvlClosedLoopList::iterator region, const RegionHandles& handles, RegionIndex& index) {
  for (auto it = index.begin(); it != index.end(); ++it) {
    CKvlClosedLoopList::iterator held;
    if (RegionOfEntry(*it, handles, held) && held == region) {
      // Copied first, because remove() changes the tree that the iterator points into.
      const RegionIndexEntry entry = *it;
      return index.remove(entry) == 1;
    }
  }
  return false;
}
