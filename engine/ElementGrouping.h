// Grouping of the elements that lie near each other, and the element traits
// (short segments that cover an element) that both the grouping and the
// intersection stage index in R-trees.
#pragma once

#include "ElementList.h"
#include "LoopTracer.h"

#include <boost/any.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/tuple/tuple.hpp>

#include <cstddef>
#include <deque>
#include <list>
#include <utility>

// An element's position in its list and a mark: empty while the element has
// joined no group, true once it has. The queue of entries is only appended to
// while it is in use, so an entry's index identifies it.
typedef boost::tuple<CKvlElementList::iterator, boost::any> ElementEntry;
typedef std::deque<ElementEntry> ElementEntryQueue;

// One segment of an element's cover and the index of the element's entry.
typedef std::pair<EngineSegment, std::size_t> ElementTrait;
typedef std::deque<ElementTrait> TraitQueue;
typedef boost::geometry::index::rtree<ElementTrait, boost::geometry::index::quadratic<16, 4>> TraitTree;

// The point elements of the grouping: each point with the index of a link
// that holds the element's list position.
typedef std::pair<EnginePoint, std::size_t> LinkedPoint;
typedef boost::geometry::index::rtree<LinkedPoint, boost::geometry::index::rstar<16, 4, 4, 32>> PointTree;
typedef std::deque<boost::any> PointLinks;

// The key of the ordering: the box grown by m_ElementalFuzz on every side,
// width times height (its absolute value; a key that is not a number sorts
// last).
double GrownBoxArea(const CKvlElement* element);
// Width times height of the box itself (absolute value).
double PlainBoxArea(const CKvlElement* element);
bool BoxAreaLess(const CKvlElement* a, const CKvlElement* b);
// Stable sort by BoxAreaLess, ascending.
void SortElementsByBoxArea(CKvlElementList& list);

// The box grown by d on every side.
EngineBox GrowBox(const EngineBox& box, double d);

// Appends the element's traits to the queue and sets its box to their
// envelope. Arcs get at least arcMinimum segments and circles circleMinimum,
// each spanning at most m_DivCurveLength of the curve, chords of an arc
// enlarged by half their sagitta so that they cross the curve; a circle's
// chain closes at its start point. Always 100.
int CollectElementTraits(const double& circleMinimum, const double& arcMinimum,
                         CKvlElementList::iterator element, TraitQueue& traits, std::size_t entry);
// The segments of a spline or elliptical-arc element: per pair of
// neighbouring division points their chord and the chord moved 1.4 times the
// curve's deviation towards the curve.
int CollectTraitsHelper(const CKvlElement* element, std::deque<EngineSegment>& segments);
void UpdateBoxFromTraits(const std::deque<EngineSegment>& segments, CKvlElement* element);

// Cuts the list into groups of elements connected by chains of elements that
// come within m_MainFuzz of the group's box; the list is left sorted by box
// area. Appends each group, and for each group closed while following traits
// its box as a rectangle. Always 100.
int GroupElements(CKvlElementList& list, std::list<ElementGroup>& groups, std::list<LoopPolygon>& groupBoxes);
// Adds the point elements strictly inside the box to the group and takes them
// out of the tree. 100.
int CollectPointsInBox(PointTree& points, const PointLinks& links, const EngineBox& box, ElementGroup& group);
