// Operations on point sequences that the element stages share: thinning by
// chord distance, elements from sampled points, the sagitta of an arc and
// the ordering of points by distance.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <memory>

#include "engine/Element.h"

// Removes the interior points that lie closer than tolerance to the chord of
// their neighbours, pass after pass; the first and the last stay. 700 for
// fewer than three items.
int ThinPointList(LinkedPointList& points, double tolerance);
int RemoveCollinearPoints(std::list<AcGePoint2d>& points, double tolerance);

// Appends line and arc elements that follow the points in order; arcs run
// counter-clockwise. 700 for fewer than two points.
int PointsToElements(const std::list<AcGePoint2d>& points, CKvlElementList& out);
// The same from points of a spline (curve) with their parameters on it:
// each element gets the span of the spline between the samples at its ends.
int SplineSamplesToElements(const std::list<SplineSample>& samples, const std::shared_ptr<const AcGeCurve2d>& curve,
                            CKvlElementList& out);

// The sagitta of the arc about centre running counter-clockwise from start
// to end.
double ArcSagitta(const AcGePoint2d& centre, const AcGePoint2d& start, const AcGePoint2d& end);

// Sorts a range of points by ascending distance to reference; points at
// equal distance keep their order, points whose distance is not a number go
// last.
template <class Iterator>
void SortPointsByDistance(Iterator first, Iterator last, const AcGePoint2d& reference) {
  auto key = [&reference](const AcGePoint2d& p) {
    const double d = reference.distanceTo(p);
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
  };
  std::stable_sort(first, last, [&key](const AcGePoint2d& a, const AcGePoint2d& b) { return key(a) < key(b); });
}
