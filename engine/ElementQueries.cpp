// The geometric questions the engine asks of an element.
#include <cmath>

#include "Element.h"
#include "ElementList.h"
#include "EngineServices.h"

// Answers where an element lies, starts, ends and closes, how an arc bulges and where two elements
// cross, and turns circles into polygons or half arcs. While m_Source holds a link, the point,
// parameter, end, midpoint and closedness queries go to the database curve; without one they use
// m_pCurve. The interval, centre and intersections come from m_pCurve in both cases. A point
// element has only m_pPoint, so each query settles the missing curve first. RefreshEndPoints fills
// the cached ends that GetEndPoints hands out for an unlinked element, so it has to run again
// after the curve changes.
AcGeInterval CKvlElement::GetInterval() const {
  AcGeInterval interval(1e-12);
  // Without a curve the interval stays as constructed, so its bounds describe nothing on the
  // element.
  if (m_pCurve) m_pCurve->getInterval(interval);
  return interval;
}

AcGePoint2d CKvlElement::GetPointAtParam(const double& param) const {
  AcGePoint2d point(0.0, 0.0);
  if (!m_pCurve) return m_pPoint ? *m_pPoint : point;
  if (!m_Source.empty()) {
    // The status is dropped: SourcePointAtParam writes only on success, so a failed evaluation
    // comes back as the origin.
    SourcePointAtParam(param, point);
    return point;
  }
  return m_pCurve->evalPoint(param);
}

bool CKvlElement::GetParamAtPoint(const AcGePoint2d& point, double& param) const {
  if (!m_pCurve) return false;
  if (!m_Source.empty()) return SourceParamAtPoint(point, param);
  // paramOf also answers for points off the curve, so the isOn test has to come first. On false,
  // param keeps the caller's value.
  if (!m_pCurve->isOn(point, AcGeContext::gTol)) return false;
  param = m_pCurve->paramOf(point, g_ElementTol);
  return true;
}

void CKvlElement::RefreshEndPoints() {
  if (m_pPoint) {
    m_StartPoint = m_EndPoint = *m_pPoint;
  } else if (!m_pCurve) {
    m_StartPoint = m_EndPoint = AcGePoint2d(0.0, 0.0);
  } else {
    const AcGeInterval interval = GetInterval();
    m_StartPoint = m_pCurve->evalPoint(interval.lowerBound());
    m_EndPoint = m_pCurve->evalPoint(interval.upperBound());
  }
}

int CKvlElement::GetEndPoints(boost::container::deque<AcGePoint2d>& points) const {
  points.clear();
  if (!m_pCurve) {
    if (!m_pPoint) return kStatusFailed;
    points.push_back(*m_pPoint);
    // A point element reports failure although its single point has been stored; success means
    // exactly two points.
    return kStatusFailed;
  }
  AcGePoint2d start, end;
  if (GetEndPoints(start, end) != kStatusOk) return kStatusFailed;
  points.push_back(start);
  points.push_back(end);
  return kStatusOk;
}

int CKvlElement::GetEndPoints(AcGePoint2d& start, AcGePoint2d& end) const {
  if (!m_pCurve) return kStatusFailed;
  if (!m_Source.empty()) return SourceEndPoints(start, end) ? kStatusOk : kStatusFailed;
  // These are the cached ends, not a fresh evaluation of the curve.
  start = m_StartPoint;
  end = m_EndPoint;
  return kStatusOk;
}

AcGePoint2d CKvlElement::GetMidPoint() const {
  AcGePoint2d point(0.0, 0.0);
  if (!m_pCurve) return point;
  if (!m_Source.empty()) {
    SourceMidPoint(point);
    return point;
  }
  const AcGeInterval interval = GetInterval();
  // A spline's parameter does not advance evenly with length, so its middle is sought at half of
  // m_Length. The other types take the middle of the parameter range, which on a line or a
  // circular arc is also the middle by length.
  if (m_Type == kSplineElement)
    return m_pCurve->evalPoint(
        m_pCurve->paramAtLength(interval.lowerBound(), m_Length * 0.5, true, AcGeContext::gTol.equalPoint()));
  return m_pCurve->evalPoint((interval.lowerBound() + interval.upperBound()) * 0.5);
}

AcGePoint2d CKvlElement::GetCenter() const {
  if (!m_pCurve) return AcGePoint2d(0.0, 0.0);
  // The type alone does not prove the curve's class; isKindOf is what permits the static_cast.
  // Without a match the origin is returned, which a caller cannot tell from a real centre there.
  if ((m_Type == kArcElement || m_Type == kCircleElement) && m_pCurve->isKindOf(AcGe::kCircArc2d))
    return static_cast<const AcGeCircArc2d*>(m_pCurve)->center();
  if (m_Type == kEllipseElement && m_pCurve->isKindOf(AcGe::kEllipArc2d))
    return static_cast<const AcGeEllipArc2d*>(m_pCurve)->center();
  return AcGePoint2d(0.0, 0.0);
}

bool CKvlElement::IsClosed() const {
  if (!m_Source.empty()) return SourceIsClosed();
  if (!m_pCurve) return false;
  return m_pCurve->isClosed(g_ClosedTol);
}

double CKvlElement::GetBulge() const {
  if (m_Type != kArcElement) return 0.0;
  boost::container::deque<AcGePoint2d> ends;
  if (GetEndPoints(ends) != kStatusOk || ends.size() < 2) return 0.0;
  const AcGePoint2d c = GetCenter();
  const AcGeVector3d startRadius(ends.front().x - c.x, ends.front().y - c.y, 0.0);
  const AcGeVector3d endRadius(ends.back().x - c.x, ends.back().y - c.y, 0.0);
  // A zero radius vector gives the angle 0 and so the bulge 0.
  const double angle = startRadius.angleTo(endRadius, AcGeVector3d::kZAxis);
  if (!std::isfinite(angle)) return 0.0;
  // A clockwise arc (mirrored) sweeps the rest of the turn the other way:
  // its bulge is negative.
  const bool clockwise = m_pCurve && m_pCurve->isKindOf(AcGe::kCircArc2d) &&
                         static_cast<const AcGeCircArc2d*>(m_pCurve)->isClockWise();
  // With a counter-clockwise angle of 270 degrees, a clockwise arc really sweeps 90, giving
  // -tan(22.5 degrees), about -0.414. The angle 0 is kept out because it would give the tangent of
  // a quarter turn, a huge number.
  if (clockwise && angle > 0.0) return -std::tan((2.0 * 3.14159265358979323846 - angle) * 0.25);
  return std::tan(angle * 0.25);
}

int CKvlElement::GetOutlineVertices(std::list<PolylineVertex>& vertices) const {
  vertices.clear();
  if ((m_Type == kArcElement || m_Type == kCircleElement) && m_pCurve && m_pCurve->isKindOf(AcGe::kCircArc2d)) {
    const auto* arc = static_cast<const AcGeCircArc2d*>(m_pCurve);
    const AcGePoint2d c = arc->center();
    const double r = arc->radius();
    // Two opposite vertices of bulge 1 make two half circles. An arc element therefore yields its
    // whole circle too.
    vertices.push_back({AcGePoint2d(c.x - r, c.y), 1.0});
    vertices.push_back({AcGePoint2d(c.x + r, c.y), 1.0});
    return kStatusOk;
  }
  // An open element also returns success, with an empty list, so callers have to look at the
  // vertices and not at the status.
  if (!IsClosed()) return kStatusOk;
  if (DivisionEntries().empty()) {
    EngineWarning(L"\nError 22-11-09");
    return kStatusOk;
  }
  for (const DivisionEntry& entry : DivisionEntries())
    if (const DivisionPoint* record = DivisionRecord(entry)) vertices.push_back({ToGePoint(record->first), 0.0});
  return kStatusOk;
}

namespace {

// The host's intersection of two elements' curves (a point element against
// a curve: the closest point's parameter) appended to two sequences that
// pair up by index; true when it found any.
template <class Params>
bool IntersectElements(const CKvlElement& a, const CKvlElement& b, Params& onA, Params& onB) {
  // The first element must be the one with the curve: a point in this place finds nothing, even
  // against a curve.
  if (!a.m_pCurve) {
    if (a.m_pPoint) EngineWarning(L"Critical elemental error!");
    return false;
  }
  if (!b.m_pCurve) {
    if (!b.m_pPoint) return false;
    const AcGePoint2d closest = a.m_pCurve->closestPointTo(*b.m_pPoint, AcGeContext::gTol);
    const double param = a.m_pCurve->paramOf(closest, AcGeContext::gTol);
    if (!std::isfinite(param)) return false;
    // Only the first sequence grows here, since a point has no parameter. No distance is compared,
    // so true does not mean that the point lies on the curve.
    onA.push_back(param);
    return true;
  }
  const AcGeCurveCurveInt2d intersector(*a.m_pCurve, *b.m_pCurve, AcGeContext::gTol);
  bool found = false;
  for (int i = 0; i < intersector.numIntPoints(); ++i) {
    double onThis = 0.0, onOther = 0.0;
    intersector.getIntParams(i, onThis, onOther);
    // The two sequences pair up by index; a pair that is not a number is
    // left out whole.
    if (!std::isfinite(onThis) || !std::isfinite(onOther)) continue;
    onA.push_back(onThis);
    onB.push_back(onOther);
    found = true;
  }
  return found;
}

}  // namespace

// Both overloads append to what the containers already hold; neither clears them.
bool CKvlElement::IntersectWith(const CKvlElement& other, std::list<double>& paramsOnThis,
                                std::list<double>& paramsOnOther) const {
  return IntersectElements(*this, other, paramsOnThis, paramsOnOther);
}

bool CKvlElement::IntersectWith(const CKvlElement& other, std::vector<double>& paramsOnThis,
                                std::vector<double>& paramsOnOther) const {
  return IntersectElements(*this, other, paramsOnThis, paramsOnOther);
}

double PolygonDivisionLength(const CKvlElement& element) {
  double length = m_DivPolygonLength;
  if ((element.m_Type == kArcElement || element.m_Type == kCircleElement) && element.m_pCurve &&
      element.m_pCurve->isKindOf(AcGe::kCircArc2d)) {
    const double turn = static_cast<const AcGeCircArc2d*>(element.m_pCurve)->radius() * kArcPolygonTurn;
    // The negated test also catches a length that is zero, negative or not a number. With a turn
    // of 2, a length of 5 becomes 2, 1 stays 1 and 0 becomes 2.
    if (turn > 0.0 && !(length > 0.0 && length <= turn)) length = turn;
  }
  return length;
}

void GetCirclePolygon(CKvlElement* element, LoopPointMap& points) {
  if (!element || !element->m_pCurve || !element->m_pCurve->isKindOf(AcGe::kCircArc2d)) return;
  std::unique_ptr<CKvlElement> circle;
  if (element->m_Type == kArcElement) {
    const auto* arc = static_cast<const AcGeCircArc2d*>(element->m_pCurve);
    // The temporary element exists only to be divided as a full circle; it is freed on return and
    // the caller's arc stays untouched.
    circle = MakeCurveElement(std::make_unique<AcGeCircArc2d>(arc->center(), arc->radius()), kCircleElement);
  } else if (element->m_Type != kCircleElement) {
    return;
  }
  const CKvlElement& full = circle ? *circle : *element;
  double divisionLength = PolygonDivisionLength(full);
  // At least three points, also before a run has set the polygon length.
  if (!(divisionLength > 0.0) || 3.0 * divisionLength > full.m_Length) divisionLength = full.m_Length / 3.0;
  boost::container::set<double> params;
  full.GetDivisionParams(divisionLength, params);
  int key = 0;
  // The set is sorted, so the keys from 0 upwards follow the circle in order of parameter.
  for (double param : params) points.emplace(key++, ToPoint3d(full.GetPointAtParam(param)));
}

// An arc is replaced by both halves of its full circle, not by halves of itself. The element
// passed in is neither changed nor freed.
void SplitIntoHalfArcs(CKvlElement* element, CKvlElementList& out) {
  if (!element || (element->m_Type != kArcElement && element->m_Type != kCircleElement)) return;
  if (!element->m_pCurve || !element->m_pCurve->isKindOf(AcGe::kCircArc2d)) return;
  const auto* arc = static_cast<const AcGeCircArc2d*>(element->m_pCurve);
  const AcGePoint2d c = arc->center();
  const double r = arc->radius();
  const AcGePoint2d right(c.x + r, c.y), left(c.x - r, c.y);
  // Bulge 1 is a counter-clockwise half turn: right to left gives the upper half, left to right
  // the lower, and together they close the circle.
  AppendElement(out, MakeCurveElement(std::make_unique<AcGeCircArc2d>(right, left, 1.0), kArcElement));
  AppendElement(out, MakeCurveElement(std::make_unique<AcGeCircArc2d>(left, right, 1.0), kArcElement));
}

AcRxObject* CKvlElement::GetSourceCurve() const {
  // The pointer form of any_cast gives null for an empty link instead of throwing. The link is a
  // list position, so it holds only while that list entry exists.
  const auto* position = boost::any_cast<RunCurveList::iterator>(&m_Source);
  return position ? **position : nullptr;
}
