// How the hulls of one group relate to the group's elements and to each
// other, once every hull exists and the merged ones are gone.
//
//   1. Elements that cross an areal hull's rings are cut there: the crossing
//      points join the rings (so that the outline segments made later end
//      exactly at the crossings), and the crossing parameters are recorded
//      for the caller, which splits the elements afterwards.
//   2. Two hulls that come close without touching are joined by a line from
//      the vertex of one nearest to the other's outline to the vertex of the
//      other nearest to that point, when the two lie closer than
//      m_MainFuzz + m_ElementalFuzz.
//   3. Of the bridges that leave one point in one direction only the
//      shortest stays.
//
// The hulls are worked in groups of similar envelope area (each group's
// areas within 1.3 times its first), so that a window query of a large
// hull's grown box does not sweep every small hull of the plan; every pair
// of hulls whose grown boxes meet is still examined once, whatever groups
// they are in.
#pragma once

#include <boost/any.hpp>

#include <deque>
#include <list>
#include <map>
#include <vector>

#include "engine/ConvexHull.h"

// An element of the group's list with the parameters (a std::list<double>
// in the any) at which it must be split.
typedef std::map<CKvlElementList::iterator, boost::any, CKvlElement::ElementComparator2> SplitParamMap;

// The area groups' growth: a hull whose envelope area exceeds this many
// times the area of its group's first hull starts a new group.
constexpr double kAreaGroupGrowth = 1.3;

// Relates the hulls to the elements and to each other (see above). The hull
// list is sorted by envelope area (stably; hulls without a finite area go
// last and take no part), the element list by box area, with its point and
// circle elements moved to its end; the bridges go to the end of
// newElements. 700 for an empty hull list (nothing changes), else 100.
int ResolveHullRelations(std::list<CKvlConvexHull*>& hulls, CKvlElementList& elements,
                         CKvlElementList& newElements, SplitParamMap& splitParams);

// Sorts the hulls by envelope area and cuts them into the area groups, in
// ascending area; a hull without a finite envelope area joins none.
void GroupHullsByArea(std::list<CKvlConvexHull*>& hulls, std::vector<std::vector<CKvlConvexHull*>>& groups);

// The touch relation of the two hulls' outlines (polygon, linestring, or the
// point of a linear hull of one point): they share boundary points and
// their interiors do not meet.
bool HullsTouch(const CKvlConvexHull& a, const CKvlConvexHull& b);
// Clears out and appends the vertex of b's outline nearest to a's outline,
// then the vertex of a's outline nearest to that point. Returns 100; out
// stays empty when either outline has no point.
int MatchHullOutlines(const CKvlConvexHull& a, const CKvlConvexHull& b, std::deque<AcGePoint2d>& out);
// Orders directions by angle from +X, an angle of a full turn counting as 0.
bool AngleLess(const AcGeVector2d& u, const AcGeVector2d& v);
