#include "Element.h"

#include "EngineServices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "ElementPoints.h"
#include "ElementSteps.h"
#include "EngineFaults.h"

std::int32_t g_ElementIdCounter = 0;
boost::mutex g_ElementIdMutex;
boost::mutex g_CurveEvalMutex;

namespace {

// The division points made between two polls of the cancel.
constexpr std::size_t kDivisionPointsPerPoll = 4096;

bool IsFinite(const AcGePoint2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The finiteness tests of construction, by type, on the curve's defining
// values.
bool HasFiniteDefinition(const AcGeCurve2d* curve, ElementType type) {
  if (!curve) return false;
  switch (type) {
    case kArcElement:
    case kCircleElement: {
      if (!curve->isKindOf(AcGe::kCircArc2d)) break;
      const auto* arc = static_cast<const AcGeCircArc2d*>(curve);
      const bool angles = type == kCircleElement || (std::isfinite(arc->startAng()) && std::isfinite(arc->endAng()));
      return angles && std::isfinite(arc->radius()) && IsFinite(arc->center());
    }
    case kEllipseElement: {
      if (!curve->isKindOf(AcGe::kEllipArc2d)) break;
      const auto* ellipse = static_cast<const AcGeEllipArc2d*>(curve);
      const AcGeVector2d minor = ellipse->minorAxis(), major = ellipse->majorAxis();
      return std::isfinite(minor.x) && std::isfinite(minor.y) && std::isfinite(major.x) &&
             std::isfinite(major.y) && IsFinite(ellipse->center());
    }
    default:
      break;
  }
  AcGeInterval interval(1e-12);
  curve->getInterval(interval);
  return IsFinite(curve->evalPoint(interval.upperBound())) && IsFinite(curve->evalPoint(interval.lowerBound()));
}

// The box of a set of points.
EngineBox BoxOf(std::initializer_list<AcGePoint2d> points) {
  auto it = points.begin();
  EngineBox box(ToEnginePoint(*it), ToEnginePoint(*it));
  for (++it; it != points.end(); ++it) boost::geometry::expand(box, ToEnginePoint(*it));
  return box;
}

}  // namespace

void CKvlElement::AssignId() {
  boost::lock_guard<boost::mutex> lock(g_ElementIdMutex);
  m_Id = ++g_ElementIdCounter;
}

void CKvlElement::MakeEmpty() {
  m_Type = kEmptyElement;
  m_IsInvalid = true;
}

void CKvlElement::FinishCurve() {
  UpdateLength();
  if (m_pCurve && (m_Type == kSplineElement || m_Type == kEllipseElement)) {
    boost::container::set<double> params;
    GetDivisionParams(3.0 * m_MainFuzz, params);
    if (m_Type == kEllipseElement) ThinDivisionParams(params);
    BuildDivisionPoints(params);
  }
  UpdateBoundingBox();
}

CKvlElement::CKvlElement(AcGeCurve2d* curve, ElementType type) : CKvlElement(Blank()) {
  m_Type = type;
  m_pCurve = curve;
  AssignId();
  if (!m_pCurve) {
    MakeEmpty();
    return;
  }
  if (!HasFiniteDefinition(m_pCurve, m_Type)) {
    m_IsInvalid = true;
    return;
  }
  FinishCurve();
}

CKvlElement::CKvlElement(const AcGePoint2d* points, std::size_t count) : CKvlElement(Blank()) {
  if (count == 0) {
    MakeEmpty();
    return;
  }
  SetCurve(points, count);
  // A non-finite point gives a curve all the same, but its box and length
  // would not be numbers; the element is invalid, and the cleanup's removal
  // of invalid elements drops it.
  if (!m_pCurve || m_IsInvalid) return;
  UpdateBoundingBox();
  UpdateLength();
}

CKvlElement::CKvlElement(const std::vector<AcGePoint2d>& points) : CKvlElement(points.data(), points.size()) {}

CKvlElement::CKvlElement(const AcGePoint2d& start, const AcGePoint2d& end)
    : CKvlElement(std::array<AcGePoint2d, 2>{start, end}.data(), 2) {}

namespace {
std::vector<AcGePoint2d> To2d(const std::vector<AcGePoint3d>& points) {
  std::vector<AcGePoint2d> result;
  result.reserve(points.size());
  for (const AcGePoint3d& p : points) result.push_back(ToPoint2d(p));
  return result;
}
}  // namespace

CKvlElement::CKvlElement(const std::vector<AcGePoint3d>& points) : CKvlElement(To2d(points)) {}

CKvlElement::CKvlElement(const AcGePoint2d& point) : CKvlElement(Blank()) {
  m_Type = kPointElement;
  m_pPoint = new AcGePoint2d(point);
  AssignId();
  m_IsInvalid = !IsFinite(point);
  if (m_IsInvalid) return;
  UpdateBoundingBox();
  UpdateLength();
}

CKvlElement::CKvlElement(const CKvlElement& other) : CKvlElement(Blank()) {
  m_DivisionPoints = other.m_DivisionPoints;
  m_Type = other.m_Type;
  m_IsInvalid = other.m_IsInvalid;
  m_Box = other.m_Box;
  m_Length = other.m_Length;
  m_ParamTol = other.m_ParamTol;
  m_DivisionTree = other.m_DivisionTree;
  if (other.m_pCurve) m_pCurve = static_cast<AcGeCurve2d*>(other.m_pCurve->copy());
  if (other.m_pPoint) m_pPoint = new AcGePoint2d(*other.m_pPoint);
  CopySplineSpan(other);
  AssignId();
}

CKvlElement::~CKvlElement() {
  delete m_pCurve;
  delete m_pPoint;
}

void CKvlElement::SetSplineSpan(std::shared_ptr<const AcGeCurve2d> curve, double from, double to) {
  if (!curve) {
    m_pSplineSpan.reset();
    return;
  }
  if (!m_pSplineSpan) m_pSplineSpan = std::make_unique<SplineSpan>();
  m_pSplineSpan->curve = std::move(curve);
  m_pSplineSpan->from = from;
  m_pSplineSpan->to = to;
}

void CKvlElement::CopySplineSpan(const CKvlElement& other) {
  if (other.m_pSplineSpan)
    SetSplineSpan(other.m_pSplineSpan->curve, other.m_pSplineSpan->from, other.m_pSplineSpan->to);
}

void CKvlElement::SetCurveFromPoints(const std::vector<AcGePoint2d>& points) {
  SetCurve(points.data(), points.size());
}

void CKvlElement::SetCurve(const AcGePoint2d* points, std::size_t count) {
  m_IsInvalid = false;
  for (std::size_t i = 0; i < count; ++i)
    if (!IsFinite(points[i])) m_IsInvalid = true;
  delete m_pCurve;
  m_pCurve = nullptr;
  m_pSplineSpan.reset();
  if (count == 2) {
    m_Type = kLineElement;
    m_pCurve = new AcGeLineSeg2d(points[0], points[1]);
  } else if (count == 3) {
    m_Type = kArcElement;
    m_pCurve = new AcGeCircArc2d(points[0], points[1], points[2]);
  } else {
    MakeEmpty();
    return;
  }
  AssignId();
}

int CKvlElement::GetDivisionParams(const double& divisionLength, boost::container::set<double>& params) const {
  params.clear();
  if (!m_pCurve) return kStatusOk;
  const AcGeInterval interval = GetInterval();
  const double lower = interval.lowerBound(), upper = interval.upperBound();
  if (!std::isfinite(lower) || !std::isfinite(upper)) return kStatusOk;
  params.insert(lower);
  if (!IsClosed()) params.insert(upper);
  if (m_Length > divisionLength) {
    const double step = interval.length() * divisionLength / m_Length;
    const double limit = upper - 0.9 * step;
    ForEachStep(lower, step, limit, [&params](double p) { params.insert(p); });
  }
  // A spline's corners are division points of their own, so that the
  // points turn where the curve does.
  if (m_Type == kSplineElement && m_pCurve->isKindOf(AcGe::kNurbCurve2d)) {
    const auto* nurbs = static_cast<const AcGeNurbCurve2d*>(m_pCurve);
    for (double corner : CornerKnots(nurbs->degree(), nurbs->knots(), lower, upper, nurbs->knots().tolerance())) {
      // A corner next to an end is that end; a step next to the corner
      // gives way to it.
      if (!(corner > lower + m_ParamTol && corner < upper - m_ParamTol)) continue;
      params.erase(params.lower_bound(corner - m_ParamTol), params.upper_bound(corner + m_ParamTol));
      params.insert(corner);
    }
  }
  if (params.size() == 1 && m_Type == kSplineElement) {
    char text[256];
    if (IsClosed()) {
      std::snprintf(text, sizeof text, "\nInputDivLength: %f, m_Length: %f, RLength: %f\nLowerBound: %f, UpperBound: %f",
                    divisionLength, m_Length, m_pCurve->length(lower, upper, g_ElementTol.equalPoint()), lower,
                    upper);
      EngineTrace(text);
      EngineTrace("\nClosed");
    } else {
      EngineTrace("\nNot Closed");
    }
  }
  return kStatusOk;
}

void CKvlElement::BuildDivisionPoints(const boost::container::set<double>& params) {
  if (params.empty()) EngineTrace("\nIncorrect Set Length 1!");
  if (params.size() == 1) EngineTrace("\nIncorrect Set Length 2!");
  DivisionEntryQueue entries;
  std::vector<DivisionPoint> records;
  records.reserve(params.size());
  for (double param : params) {
    // A fine tolerance divides a curve into up to kMaxDivisionSteps points,
    // each an evaluation of the curve: the long walks poll the cancel.
    if (entries.size() % kDivisionPointsPerPoll == kDivisionPointsPerPoll - 1) PollCancel();
    entries.emplace_back(param, boost::any());
    if (!m_pCurve) continue;
    const AcGePoint2d p = m_pCurve->evalPoint(param);
    // A point that is not a number cannot be indexed; its entry stays
    // without a link, which the readers skip.
    if (IsFinite(p)) records.emplace_back(ToEnginePoint(p), entries.size() - 1);
  }
  DivisionTree tree(records.begin(), records.end());
  for (const DivisionPoint& record : records) entries[record.second].second = record;
  m_DivisionPoints.swap(entries);
  m_DivisionTree = std::move(tree);
}

int CKvlElement::GetDivisionPoints(const double& divisionLength, boost::container::deque<AcGePoint3d>& points) const {
  points.clear();
  boost::container::set<double> params;
  GetDivisionParams(divisionLength, params);
  for (double param : params) points.push_back(ToPoint3d(GetPointAtParam(param)));
  return kStatusOk;
}

int CKvlElement::GetDivisionPointList(boost::container::deque<AcGePoint2d>& points) const {
  if (m_DivisionPoints.empty()) return kStatusOk;
  boost::container::deque<AcGePoint2d> result;
  for (const DivisionEntry& entry : m_DivisionPoints)
    if (const DivisionPoint* record = DivisionRecord(entry)) result.push_back(ToGePoint(record->first));
  points.swap(result);
  return kStatusOk;
}

int CKvlElement::ThinDivisionParams(boost::container::set<double>& params) const {
  if (!m_pCurve) return kStatusFailed;
  const AcGeCurve2d* curve = m_pCurve;
  return ThinByChordDistance(params, [curve](double param) { return curve->evalPoint(param); }, m_MainFuzz);
}

void CKvlElement::UpdateLength() {
  m_Length = 0.0;
  m_ParamTol = 0.0;
  if (!m_pCurve) return;
  const AcGeInterval interval = GetInterval();
  const double lower = interval.lowerBound(), upper = interval.upperBound();
  m_Length = m_pCurve->length(lower, upper, g_ElementTol.equalPoint());
  // The parameter span of kParamTolShare x m_ElementalFuzz of length at the
  // curve's mean speed. A curve without length has every parameter at one
  // point: none of them lies inside, so the tolerance spans the whole
  // interval.
  const double tol = (upper - lower) * (m_ElementalFuzz / m_Length) * kParamTolShare;
  if (m_Length > 0.0 && std::isfinite(tol))
    m_ParamTol = tol;
  else if (std::isfinite(upper - lower))
    m_ParamTol = upper - lower;
}

int CKvlElement::UpdateBoundingBox() {
  switch (m_Type) {
    case kLineElement:
    case kArcElement: {
      boost::container::deque<AcGePoint2d> ends;
      if (GetEndPoints(ends) != kStatusOk || ends.size() < 2) break;
      EngineBox box = BoxOf({ends.front(), ends.back()});
      if (m_Type == kArcElement && m_pCurve && m_pCurve->isKindOf(AcGe::kCircArc2d)) {
        const auto* arc = static_cast<const AcGeCircArc2d*>(m_pCurve);
        const AcGePoint2d c = arc->center();
        const double r = arc->radius();
        for (const AcGePoint2d& candidate : {AcGePoint2d(c.x - r, c.y), AcGePoint2d(c.x + r, c.y),
                                             AcGePoint2d(c.x, c.y - r), AcGePoint2d(c.x, c.y + r)})
          if (m_pCurve->isOn(candidate, g_ElementTol)) boost::geometry::expand(box, ToEnginePoint(candidate));
      }
      m_Box = box;
      break;
    }
    case kCircleElement: {
      if (!m_pCurve || !m_pCurve->isKindOf(AcGe::kCircArc2d)) break;
      const AcGePoint2d c = GetCenter();
      const double r = static_cast<const AcGeCircArc2d*>(m_pCurve)->radius();
      m_Box = EngineBox(EnginePoint(c.x - r, c.y - r), EnginePoint(c.x + r, c.y + r));
      break;
    }
    case kPointElement:
      if (m_pPoint) m_Box = BoxOf({*m_pPoint});
      break;
    case kSplineElement:
    case kEllipseElement:
      if (!m_DivisionPoints.empty() && !m_DivisionTree.empty()) m_Box = m_DivisionTree.bounds();
      break;
    default:
      break;
  }
  return kStatusOk;
}

int CKvlElement::SamplePointsByCount(int n, std::list<AcGePoint2d>& points) const {
  if (!m_pCurve) return kStatusOk;
  const AcGeInterval interval = GetInterval();
  points.push_back(GetPointAtParam(interval.lowerBound()));
  if (interval.length() > 0.0 && n >= 1) {
    const double step = interval.length() / n;
    for (int k = 1; k < n; ++k) points.push_back(GetPointAtParam(interval.lowerBound() + k * step));
  }
  points.push_back(GetPointAtParam(interval.upperBound()));
  return kStatusOk;
}

int CKvlElement::SamplePointsBySpacing(double spacing, std::list<AcGePoint2d>& points) const {
  if (!m_pCurve) return kStatusOk;
  double count = std::floor(m_Length / spacing + 0.5);
  if (!(count >= 1.0)) count = 1.0;
  count = std::min(count, static_cast<double>(kMaxDivisionSteps));
  boost::container::set<double> params;
  GetDivisionParams(m_Length / count, params);
  for (double param : params) points.push_back(GetPointAtParam(param));
  return kStatusOk;
}

bool CKvlElement::IsInnerParam(double t) const {
  if (!m_pCurve) return false;
  if (IsClosed()) return true;
  const AcGeInterval interval = GetInterval();
  return interval.lowerBound() + m_ParamTol < t && interval.upperBound() - m_ParamTol > t;
}
