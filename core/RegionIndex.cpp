#include "core/RegionIndex.h"

#include <boost/iterator/function_output_iterator.hpp>
#include <boost/geometry/algorithms/covered_by.hpp>
#include <boost/geometry/algorithms/within.hpp>

#include <vector>

#include "common/KvlException.h"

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

CKvlClosedLoopList::iterator FindRegionAt(const RegionIndex& index, const RegionHandles& handles,
                                          const EnginePoint& point, double fuzz,
                                          CKvlClosedLoopList::iterator none) {
  namespace bgi = boost::geometry::index;
  const EngineBox around(EnginePoint(point.get<0>() - fuzz, point.get<1>() - fuzz),
                         EnginePoint(point.get<0>() + fuzz, point.get<1>() + fuzz));
  CKvlClosedLoopList::iterator best = none;
  bool onOutline = false;
  // The candidates are tested as the query finds them, without a list. A
  // region as large as the best one so far cannot hold a smaller one's
  // point on its outline (regions nest, they do not cross), so it is passed
  // over.
  index.query(bgi::intersects(around), boost::make_function_output_iterator([&](const RegionIndexEntry& entry) {
                if (onOutline) return;
                CKvlClosedLoopList::iterator region;
                if (!RegionOfEntry(entry, handles, region)) return;
                if (best != none && region->m_RawArea >= best->m_RawArea) return;
                if (!boost::geometry::covered_by(point, region->m_Polygon)) return;
                if (boost::geometry::within(point, region->m_Polygon))
                  best = region;
                else
                  onOutline = true;
              }));
  // A point on any outline, an island's too, is in no region.
  return onOutline ? none : best;
}
