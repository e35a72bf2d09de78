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

void AppendLine(const AcGePoint2d& a, const AcGePoint2d& b, CKvlElementList& out) {
  AppendElement(out, std::make_unique<CKvlElement>(std::vector<AcGePoint2d>{a, b}));
}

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

}  // namespace

int PointsToElements(const std::list<AcGePoint2d>& points, CKvlElementList& out) {
  if (points.size() < 2) return kStatusFailed;
  const auto end = points.end();
  auto i0 = points.begin();
  auto i1 = std::next(i0);
  while (i1 != end) {
    const auto i2 = std::next(i1);
    const AcGePoint2d &p0 = *i0, &p1 = *i1;
    if (i2 == end) {
      AppendLine(p0, p1, out);
      break;
    }
    const AcGePoint2d& p2 = *i2;
    const double d01 = p0.distanceTo(p1), d12 = p1.distanceTo(p2);
    const double ratio = d01 == d12 ? d12 / d01 : std::max(d01, d12) / std::min(d01, d12);
    if (ratio > 2.5) {
      AppendLine(p0, p1, out);
      i0 = i1;
      i1 = std::next(i0);
      continue;
    }
    const AcGeLineSeg2d chord(p0, p2);
    const double d = p1.distanceTo(chord.closestPointTo(p1, AcGeContext::gTol));
    const double d02 = p0.distanceTo(p2);
    // Every arc runs counter-clockwise from its start to its end.
    const bool reversed = (p0 - p1).crossProduct(p2 - p1) > 0.0;
    const AcGePoint2d& start = reversed ? p2 : p0;
    const AcGePoint2d& finish = reversed ? p0 : p2;
    if (d <= m_SubFuzz) {
      AppendLine(p0, p2, out);
    } else if (d < 0.4 * d02 && ArcKeepsToChords(start, p1, finish)) {
      AppendElement(out, std::make_unique<CKvlElement>(std::vector<AcGePoint2d>{start, p1, finish}));
    } else {
      AppendLine(p1, p2, out);
      AppendLine(p0, p1, out);
    }
    i0 = i2;
    i1 = std::next(i0);
  }
  return kStatusOk;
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
  return sweep <= kPi ? r - h : r + h;
}
