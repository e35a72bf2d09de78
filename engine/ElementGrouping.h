// Grouping of the elements that lie near each other, and the element traits
// (short segments that cover an element) that both the grouping and the
// intersection stage index in R-trees.
#pragma once

#include "ElementList.h"
#include "LoopTracer.h"

#include <boost/any.hpp>
#include <boost/function_output_iterator.hpp>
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

// One piece of an element's cover and the index of the element's entry. A
// line is covered by its own segment, a spline or an elliptical arc by
// segments along it; an arc or a circle by a few boxes, each the box of a
// piece of the curve of at most an eighth of a turn, grown by a margin (a
// few boxes find what hundreds of short chords would, in a fraction of the
// time and memory). The trees index the envelope; a query's hits are the
// traits whose piece itself meets the query box (a piece that only touches
// the box edge counts).
struct ElementTrait {
  ElementTrait(const EngineSegment& s, std::size_t e) : piece(s), entry(e) {}
  ElementTrait(const EngineBox& b, std::size_t e) : piece(b.min_corner(), b.max_corner()), entry(e), isBox(true) {}
  // The piece's box: the segment's envelope, or the box itself.
  EngineBox Envelope() const;
  bool Meets(const EngineBox& query) const;

  // A segment trait's segment, or a box trait's lowest and highest corner.
  EngineSegment piece;
  std::size_t entry = 0;
  bool isBox = false;
};
typedef std::deque<ElementTrait> TraitQueue;

struct TraitIndexable {
  typedef EngineBox result_type;
  EngineBox operator()(const ElementTrait& trait) const { return trait.Envelope(); }
};
struct TraitEqual {
  bool operator()(const ElementTrait& a, const ElementTrait& b) const;
};
typedef boost::geometry::index::rtree<ElementTrait, boost::geometry::index::quadratic<16, 4>, TraitIndexable,
                                      TraitEqual>
    TraitTree;

// Calls visit(trait) for every trait of the tree whose piece meets the box.
template <class Visit>
void QueryTraits(const TraitTree& tree, const EngineBox& box, Visit visit) {
  namespace bgi = boost::geometry::index;
  tree.query(bgi::intersects(box) && bgi::satisfies([&box](const ElementTrait& t) { return t.Meets(box); }),
             boost::make_function_output_iterator(visit));
}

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

// Appends the element's traits to the queue and sets its box. A line's
// trait is its segment, and its box the envelope of its ends. The box of an
// arc or circle is the envelope of a chain of at least arcMinimum steps
// (circleMinimum for circles) along it, each spanning at most
// m_DivCurveLength of the curve, on the circle enlarged by half the sagitta
// of one step, so that the chain's chords would cross the curve; an arc's
// chain starts and ends at the element's own end points, a circle's closes
// at its first point. Its traits are the boxes of its pieces, grown by that
// half sagitta (and at least m_ElementalFuzz), so that they hold every
// chord of the chain. Splines and elliptical arcs get the segments of
// CollectTraitsHelper and the envelope of those. Always 100.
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
