// The intersection split of the cleanup pipeline: shallow arcs become lines,
// then the elements of one group are cut where they meet, so that afterwards
// they meet only at their end points.
#pragma once

#include "ElementGrouping.h"
#include "PointGrid.h"

#include <boost/any.hpp>
#include <boost/container/flat_set.hpp>

#include <cstdint>
#include <list>
#include <vector>

// One trait tree per band of elements of similar box area, smallest first.
typedef std::list<TraitTree> MainTreeList;

// Orders trait hits by the id of their element, so that a set holds one hit
// per element (a later hit of an element already present is dropped).
struct TraitHitLess {
  // ids[k] is the id of the element of entry k.
  explicit TraitHitLess(const std::vector<std::int32_t>& ids) : m_Ids(&ids) {}
  bool operator()(const ElementTrait& a, const ElementTrait& b) const {
    return (*m_Ids)[a.entry] < (*m_Ids)[b.entry];
  }
  const std::vector<std::int32_t>* m_Ids;
};
// Kept in one array: the stage clears and refills one set per query without
// allocating again.
typedef boost::container::flat_set<ElementTrait, TraitHitLess> TraitHitSet;

// The point of an element nearest to a point, with its parameter for a
// spline element (empty for the other types).
struct NearPoint {
  AcGePoint2d point;
  boost::any param;
};

// Every arc whose middle lies within m_SubFuzz of its chord becomes a line
// between its end points, in the same list cell. Always 100.
int FlattenShallowArcs(CKvlElementList& list);

// Splits the elements of the list where they cross, where an end of one lies
// near another, where a point element lies near a curve and where a curve
// passes near a crossing of two others; lines that lie on one another are
// cut once where the stretch they cover has an end or a split point, so no
// two pieces lie on each other. The pieces replace the split elements at the
// end of the list, followed by the point elements. 700 when the list holds
// nothing but point elements (it is then unchanged), else 100. Throws
// kvl_exception 755 on cancel and an internal fault's code as it is, after
// destroying what it holds (memory running out as well).
int SplitElementsAtIntersections(CKvlElementList& list);

// Sorts the list by box area and indexes the traits of its elements (point
// elements skipped), one tree per band of box areas within 1.2 times the
// band's first. 700 for an empty list.
int BuildElementTraitTrees(CKvlElementList& list, MainTreeList& trees, ElementEntryQueue& entries);

NearPoint FindParamNearPoint(const CKvlElement& element, const AcGePoint2d& point);

// Unites the element sets of crossing points within m_ElementalFuzz of each
// other into the first of them and empties the others' payloads; the points
// are back in world coordinates afterwards. Polls the cancel flag per record.
int MergeIntersectionPoints(GridPointVector& points);
