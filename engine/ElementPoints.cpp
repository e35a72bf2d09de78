#include "engine/ElementPoints.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/ElementList.h"
#include "engine/ElementSteps.h"
#include "common/KvlException.h"

int ThinPointList(LinkedPointList& points, double tolerance) {
  return ThinByChordDistance(points, [](const LinkedPointList::value_type& item) { return item.first; }, tolerance);
}

int RemoveCollinearPoints(std::list<AcGePoint2d>& points, double tolerance) {
  return ThinByChordDistance(points, [](const AcGePoint2d& p) { return p; }, tolerance);
}

namespace {

// The arc through a, b and c (counter-clockwise in that order) keeps within
// the main tolerance of the two chords a-b and b-c it stands for. The
// curve the points were sampled from follows those chords (the thinning
// left it so); an arc that bulges farther from one of them, as the arc
// through a sharp bend between two straight legs does, would leave it.
bool ArcKeepsToChords(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c) {
  const AcGeCircArc2d circle(a, b, c);
  if (!(circle.radius() > 0.0)) return false;
  const AcGePoint2d centre = circle.center();
  return ArcSagitta(centre, a, b) <= m_MainFuzz && ArcSagitta(centre, b, c) <= m_MainFuzz;
}

// The lines and arcs that follow the items' points, in order: each is
// handed to append(points, first, last) with the items at its start and at
// its end (two points for a line, three for an arc).
template <class Item, class PointOf, class Append>
int FollowPoints(const std::list<Item>& items, PointOf pointOf, Append append) {
  if (items.size() < 2) return kStatusFailed;
  const auto end = items.end();
  auto i0 = items.begin();
  auto i1 = std::next(i0);
  while (i1 != end) {
    const auto i2 = std::next(i1);
    const AcGePoint2d &p0 = pointOf(*i0), &p1 = pointOf(*i1);
    if (i2 == end) {
      append(std::vector<AcGePoint2d>{p0, p1}, *i0, *i1);
      break;
    }
    const AcGePoint2d& p2 = pointOf(*i2);
    const double d01 = p0.distanceTo(p1), d12 = p1.distanceTo(p2);
    const double ratio = d01 == d12 ? d12 / d01 : std::max(d01, d12) / std::min(d01, d12);
    if (ratio > 2.5) {
      append(std::vector<AcGePoint2d>{p0, p1}, *i0, *i1);
      i0 = i1;
      i1 = std::next(i0);
      continue;
    }
    const AcGeLineSeg2d chord(p0, p2);
    const double d = p1.distanceTo(chord.closestPointTo(p1, AcGeContext::gTol));
    const double d02 = p0.distanceTo(p2);
    // Every arc runs counter-clockwise from its start to its end.
    const bool reversed = (p0 - p1).crossProduct(p2 - p1) > 0.0;
    const auto& start = reversed ? *i2 : *i0;
    const auto& finish = reversed ? *i0 : *i2;
    if (d <= m_SubFuzz) {
      append(std::vector<AcGePoint2d>{p0, p2}, *i0, *i2);
    } else if (d < 0.4 * d02 && ArcKeepsToChords(pointOf(start), p1, pointOf(finish))) {
      append(std::vector<AcGePoint2d>{pointOf(start), p1, pointOf(finish)}, start, finish);
    } else {
      append(std::vector<AcGePoint2d>{p1, p2}, *i1, *i2);
      append(std::vector<AcGePoint2d>{p0, p1}, *i0, *i1);
    }
    i0 = i2;
    i1 = std::next(i0);
  }
  return kStatusOk;
}

}  // namespace

int PointsToElements(const std::list<AcGePoint2d>& points, CKvlElementList& out) {
  return FollowPoints(
      points, [](const AcGePoint2d& p) -> const AcGePoint2d& { return p; },
      [&out](std::vector<AcGePoint2d> ends, const AcGePoint2d&, const AcGePoint2d&) {
        AppendElement(out, std::make_unique<CKvlElement>(ends));
      });
}

int SplineSamplesToElements(const std::list<SplineSample>& samples, const std::shared_ptr<const AcGeCurve2d>& curve,
                            CKvlElementList& out) {
  return FollowPoints(
      samples, [](const SplineSample& s) -> const AcGePoint2d& { return s.m_Point; },
      [&out, &curve](std::vector<AcGePoint2d> ends, const SplineSample& first, const SplineSample& last) {
        auto element = std::make_unique<CKvlElement>(ends);
        element->SetSplineSpan(curve, first.m_Param, last.m_Param);
        AppendElement(out, std::move(element));
      });
}

double ArcSagitta(const AcGePoint2d& centre, const AcGePoint2d& start, const AcGePoint2d& end) {
  const double r = start.distanceTo(centre);
  const double c = end.distanceTo(start);
  // Rounding can make the chord a little longer than the diameter.
  const double h = std::sqrt(std::max(0.0, r * r - c * c / 4.0));
  const AcGeVector3d toStart(start.x - centre.x, start.y - centre.y, 0.0);
  const AcGeVector3d toEnd(end.x - centre.x, end.y - centre.y, 0.0);
  const double sweep = toStart.angleTo(toEnd, AcGeVector3d::kZAxis);
  const double kPi = 3.14159265358979323846;
  // h is the distance from the centre to the chord. Radius 5 and chord 8 give h = 3, so the
  // sagitta is 2 for the shorter arc and 8 for the one beyond half a turn.
  return sweep <= kPi ? r - h : r + h;
}
