/*
 * Builds planar elements from a curve, a short list of points or a single point, and keeps what is
 * derived from that geometry: end points, length, parameter tolerance, bounding box and, for
 * splines and ellipses, indexed division points. A constructor starts from Blank(), stores the
 * geometry and then refreshes these values in an order where later steps read earlier ones.
 * Geometry that is not finite stops the refresh and leaves the element marked invalid. Ids come
 * from a scope on the current thread if one is open, otherwise from a counter shared under a
 * mutex.
 */
#include "engine/Element.h"

#include "engine/EngineServices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/ElementPoints.h"
#include "engine/ElementSteps.h"
#include "engine/EngineFaults.h"

// Holds the last id given out: AssignId raises it before use, so starting from 0 the first id is
// 1.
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
      // A curve whose kind does not match the type leaves the switch and is judged by its two end
      // points, like lines and splines.
      if (!curve->isKindOf(AcGe::kCircArc2d)) break;
      const auto* arc = static_cast<const AcGeCircArc2d*>(curve);
      // The angles count only for an arc; a circle is accepted on its radius and centre alone.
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

// Whether the arc holds the point of its circle in the direction `axis`
// from the centre (a unit vector): the answer of isOn with the element
// tolerance. Where the direction's parameter lies well inside the arc's
// range the point is on it, and where it lies well outside, the nearer end
// is farther than the tolerance; only near an end is the curve asked.
bool ArcHoldsCirclePoint(const AcGeCircArc2d& arc, const AcGeInterval& interval, const AcGeVector2d& axis,
                         const AcGePoint2d& point) {
  constexpr double kTwoPi = 6.28318530717958647692;
  const double lower = interval.lowerBound(), upper = interval.upperBound(), r = arc.radius();
  const AcGeVector2d ref = arc.refVec();
  AcGeVector2d perp = ref.perpVector();
  if (arc.isClockWise()) perp.negate();
  // The angle is taken in the arc's own frame, with refVec at zero and perp a quarter turn along
  // the run. Negating perp for a clockwise arc makes t grow in the direction of travel, so it can
  // be compared with the interval bounds.
  double t = std::atan2(axis.dotProduct(perp), axis.dotProduct(ref));
  // Moves t by whole turns into the turn that starts at lower. With lower = 3 and t = -1 the floor
  // is -1, so t becomes about 5.28.
  t -= kTwoPi * std::floor((t - lower) / kTwoPi);
  // The angle within which the chord to an end stays far above the
  // tolerance and the rounding of the coordinates.
  const double clear = 4.0 * g_ElementTol.equalPoint() + 1e-9 * (std::fabs(arc.center().x) + std::fabs(arc.center().y) + r);
  // A chord of length c spans the angle 2 asin(c / 2r): for r = 10 and clear = 0.1 that is about
  // 0.01. When clear reaches the diameter asin has no use, and a margin of a full turn makes the
  // next test fail, so isOn decides.
  const double margin = clear < 2.0 * r ? 2.0 * std::asin(clear / (2.0 * r)) : kTwoPi;
  // The gap between the arc's ends must be wider than both margins; in a nearly full circle a
  // point outside one end may be close to the other.
  if (std::isfinite(t) && std::isfinite(margin) && upper - lower < kTwoPi - 2.0 * margin) {
    if (t > lower + margin && t < upper - margin) return true;
    // A point just before the start has a t just below lower + 2 pi, so the upper limit here keeps
    // the neighbourhood of the start for isOn as well.
    if (t > upper + margin && t < lower + kTwoPi - margin) return false;
  }
  return arc.isOn(point, g_ElementTol);
}

// The box of a set of points.
EngineBox BoxOf(std::initializer_list<AcGePoint2d> points) {
  // The list must hold at least one point, since the first is read unchecked to start the box.
  auto it = points.begin();
  EngineBox box(ToEnginePoint(*it), ToEnginePoint(*it));
  for (++it; it != points.end(); ++it) boost::geometry::expand(box, ToEnginePoint(*it));
  return box;
}

}  // namespace

const SplitParamSet& CKvlElement::NoSplitParams() {
  static const SplitParamSet none;
  return none;
}

const CKvlElement::DivisionData& CKvlElement::NoDivision() {
  static const DivisionData none;
  return none;
}

void CKvlElement::AddSplitParam(double param) {
  if (!m_pSplitParams) m_pSplitParams.reset(new SplitParamSet);
  m_pSplitParams->insert(param);
}

// An empty set is stored as a null pointer. Otherwise the copy is made before the old set is
// released, so passing the element's own set works.
void CKvlElement::SetSplitParams(const SplitParamSet& params) {
  if (params.empty())
    m_pSplitParams.reset();
  else
    m_pSplitParams.reset(new SplitParamSet(params));
}

namespace {
// The innermost open id scope of this thread, null when there is none; a scope does not affect ids
// given out on other threads.
thread_local ScopedElementIds* t_ElementIds = nullptr;
}  // namespace

// Scopes nest by remembering the one they replace, and the destructor puts it back. They must
// therefore end in reverse order of creation, on the thread that opened them.
ScopedElementIds::ScopedElementIds(std::int32_t last) : m_Last(last), m_Next(last), m_Outer(t_ElementIds) {
  t_ElementIds = this;
}

ScopedElementIds::~ScopedElementIds() { t_ElementIds = m_Outer; }

// A scope belongs to one thread, so its ids are drawn without the lock that the shared counter
// needs.
void CKvlElement::AssignId() {
  if (t_ElementIds) {
    m_Id = t_ElementIds->Next();
    return;
  }
  boost::lock_guard<boost::mutex> lock(g_ElementIdMutex);
  m_Id = ++g_ElementIdCounter;
}

// Changes the type and the flag only; releasing a curve is up to the caller, as SetCurve does
// beforehand.
void CKvlElement::MakeEmpty() {
  m_Type = kEmptyElement;
  m_IsInvalid = true;
}

// The order matters: the division needs the length and parameter tolerance set by UpdateLength,
// and the box of a spline or ellipse is read from the division points.
void CKvlElement::FinishCurve() {
  RefreshEndPoints();
  UpdateLength();
  if (m_pCurve && (m_Type == kSplineElement || m_Type == kEllipseElement)) {
    boost::container::set<double> params;
    GetDivisionParams(3.0 * m_MainFuzz, params);
    // Only an ellipse is thinned; a spline keeps all its division parameters, including those
    // placed at corners.
    if (m_Type == kEllipseElement) ThinDivisionParams(params);
    BuildDivisionPoints(params);
  }
  UpdateBoundingBox();
}

// Takes ownership of the curve, even when the element turns out invalid. Because the constructor
// delegates, the object counts as constructed once Blank() is done, so an exception in the body
// still runs the destructor and frees the curve.
CKvlElement::CKvlElement(AcGeCurve2d* curve, ElementType type) : CKvlElement(Blank()) {
  m_Type = type;
  m_pCurve = curve;
  AssignId();
  if (!m_pCurve) {
    MakeEmpty();
    return;
  }
  // Done ahead of the finiteness test so that an element rejected by it has its end points
  // refreshed too.
  RefreshEndPoints();
  if (!HasFiniteDefinition(m_pCurve, m_Type)) {
    m_IsInvalid = true;
    return;
  }
  FinishCurve();
}

// Two points give a line and three an arc. Any other count gives an empty, invalid element, for
// which AssignId is not called.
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

// The temporary array lives until the delegated constructor returns, so the pointer into it stays
// valid throughout.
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

// There is no curve here, so UpdateLength yields zero length and tolerance. A point that is not
// finite keeps its id but gets no box.
CKvlElement::CKvlElement(const AcGePoint2d& point) : CKvlElement(Blank()) {
  m_Type = kPointElement;
  m_pPoint = new AcGePoint2d(point);
  RefreshEndPoints();
  AssignId();
  m_IsInvalid = !IsFinite(point);
  if (m_IsInvalid) return;
  UpdateBoundingBox();
  UpdateLength();
}

// Curve, point and division data are duplicated, and the derived values are taken over rather than
// computed again. The curve of the spline span is shared, the split parameters are not taken over,
// and the copy receives an id of its own.
CKvlElement::CKvlElement(const CKvlElement& other) : CKvlElement(Blank()) {
  m_Type = other.m_Type;
  m_IsInvalid = other.m_IsInvalid;
  m_Box = other.m_Box;
  m_Length = other.m_Length;
  m_ParamTol = other.m_ParamTol;
  if (other.m_pDivision) m_pDivision.reset(new DivisionData(*other.m_pDivision));
  if (other.m_pCurve) m_pCurve = static_cast<AcGeCurve2d*>(other.m_pCurve->copy());
  if (other.m_pPoint) m_pPoint = new AcGePoint2d(*other.m_pPoint);
  m_StartPoint = other.m_StartPoint;
  m_EndPoint = other.m_EndPoint;
  CopySplineSpan(other);
  AssignId();
}

CKvlElement::~CKvlElement() {
  delete m_pCurve;
  delete m_pPoint;
}

// The span shares ownership of its curve, so that curve lives as long as some element refers to
// it. A null curve removes the span.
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

// When the other element has no span, the one held here is left as it is.
void CKvlElement::CopySplineSpan(const CKvlElement& other) {
  if (other.m_pSplineSpan)
    SetSplineSpan(other.m_pSplineSpan->curve, other.m_pSplineSpan->from, other.m_pSplineSpan->to);
}

void CKvlElement::SetCurveFromPoints(const std::vector<AcGePoint2d>& points) {
  SetCurve(points.data(), points.size());
}

// Replaces the curve and, on success, gives the element a new id. Box, length and division points
// are not touched, so the caller has to refresh them, as the constructor from points does.
void CKvlElement::SetCurve(const AcGePoint2d* points, std::size_t count) {
  m_IsInvalid = false;
  for (std::size_t i = 0; i < count; ++i)
    if (!IsFinite(points[i])) m_IsInvalid = true;
  delete m_pCurve;
  m_pCurve = nullptr;
  // The span refers to the curve just deleted from the element, so it must not outlive the
  // replacement.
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
  RefreshEndPoints();
  AssignId();
}

void CKvlElement::OrderedDivisionParams(double divisionLength, std::vector<double>& params) const {
  params.clear();
  if (!m_pCurve) return;
  const AcGeInterval interval = GetInterval();
  const double lower = interval.lowerBound(), upper = interval.upperBound();
  if (!std::isfinite(lower) || !std::isfinite(upper)) return;
  // The steps rise from the lower bound and stay below the upper one, so
  // the values come in order; only a step too small to move a value gives
  // it twice.
  params.push_back(lower);
  if (m_Length > divisionLength) {
    // Converts a length into a parameter step at the curve's mean speed, so the steps are even in
    // parameter, not necessarily in length.
    const double step = interval.length() * divisionLength / m_Length;
    // Stopping 0.9 of a step short of the end avoids a tiny last piece. For length 10, division
    // length 3 and the interval [0, 1], the step is 0.3 and the limit 0.73: 0.3 and 0.6 are kept,
    // 0.9 is not, and the last piece runs from 0.6 to 1.
    const double limit = upper - 0.9 * step;
    ForEachStep(lower, step, limit, [&params](double p) {
      if (p != params.back()) params.push_back(p);
    });
  }
  // On a closed curve the upper bound is the same point as the lower one, so it is left out.
  if (!IsClosed()) params.push_back(upper);
  // The binary searches below and the ordered set built by GetDivisionParams rely on strictly
  // rising values. An interval of zero length, for example, gives its bound twice and is reduced
  // to one value here.
  if (!std::is_sorted(params.begin(), params.end()) || std::adjacent_find(params.begin(), params.end()) != params.end()) {
    std::sort(params.begin(), params.end());
    params.erase(std::unique(params.begin(), params.end()), params.end());
  }
  // A spline's corners are division points of their own, so that the
  // points turn where the curve does.
  if (m_Type == kSplineElement && m_pCurve->isKindOf(AcGe::kNurbCurve2d)) {
    const auto* nurbs = static_cast<const AcGeNurbCurve2d*>(m_pCurve);
    for (double corner : CornerKnots(nurbs->degree(), nurbs->knots(), lower, upper, nurbs->knots().tolerance())) {
      // A corner next to an end is that end; a step next to the corner
      // gives way to it.
      if (!(corner > lower + m_ParamTol && corner < upper - m_ParamTol)) continue;
      // With a tolerance of 0.01 and a corner at 0.5, the values 0, 0.495, 1 become 0, 0.5, 1. The
      // ends survive because the corner lies farther than the tolerance from both.
      const auto from = std::lower_bound(params.begin(), params.end(), corner - m_ParamTol);
      const auto to = std::upper_bound(from, params.end(), corner + m_ParamTol);
      params.insert(params.erase(from, to), corner);
    }
  }
  // One value remains when a closed spline is no longer than the division length or when its
  // interval is empty. This is only traced; the value is still returned.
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
}

int CKvlElement::GetDivisionParams(const double& divisionLength, boost::container::set<double>& params) const {
  std::vector<double> ordered;
  OrderedDivisionParams(divisionLength, ordered);
  // The ordered range tag skips sorting and checking, so the input must already be sorted and free
  // of duplicates. The swap discards what the caller's set held.
  boost::container::set<double>(boost::container::ordered_unique_range, ordered.begin(), ordered.end()).swap(params);
  return kStatusOk;
}

// Makes one entry per parameter, in order, and one record per finite point, which pairs the point
// with the index of its entry. The entries are linked to their records only after the tree is
// built.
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
  if (entries.empty()) {
    m_pDivision.reset();
    return;
  }
  // The new data is completed aside and moved in at the end, so an exception on the way leaves the
  // previous division in place.
  std::unique_ptr<DivisionData> division(new DivisionData{DivisionEntryQueue(), DivisionTree(records.begin(), records.end())});
  // The record's second value is the entry's position, so this gives access from a parameter to
  // its point in the tree, as the index does the other way.
  for (const DivisionPoint& record : records) entries[record.second].second = record;
  division->entries.swap(entries);
  m_pDivision = std::move(division);
}

// Computes the points afresh for the given length; the stored division is neither read nor
// changed.
int CKvlElement::GetDivisionPoints(const double& divisionLength, boost::container::deque<AcGePoint3d>& points) const {
  points.clear();
  std::vector<double> params;
  OrderedDivisionParams(divisionLength, params);
  for (double param : params) points.push_back(ToPoint3d(GetPointAtParam(param)));
  return kStatusOk;
}

int CKvlElement::GetDivisionPointList(boost::container::deque<AcGePoint2d>& points) const {
  // Without stored entries the caller's list keeps its contents, whereas otherwise it is replaced.
  if (DivisionEntries().empty()) return kStatusOk;
  boost::container::deque<AcGePoint2d> result;
  for (const DivisionEntry& entry : DivisionEntries())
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
  // A zero length makes the quotient above infinite or not a number; the test rejects both and the
  // whole interval is used instead.
  if (m_Length > 0.0 && std::isfinite(tol))
    m_ParamTol = tol;
  else if (std::isfinite(upper - lower))
    m_ParamTol = upper - lower;
}

// Where the needed geometry is absent or the type is not handled, the previous box stays and the
// status is still kStatusOk.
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
        const AcGeInterval interval = GetInterval();
        // An arc reaches its extremes at its ends or where its circle is farthest along an axis.
        // For a half circle of radius 1 from (1, 0) over (0, 1) to (-1, 0), the ends give a flat
        // box and the candidate (0, 1) raises it to y = 1; (0, -1) is not on the arc.
        for (const AcGeVector2d& axis : {AcGeVector2d(-1, 0), AcGeVector2d(1, 0), AcGeVector2d(0, -1), AcGeVector2d(0, 1)}) {
          const AcGePoint2d candidate(c.x + r * axis.x, c.y + r * axis.y);
          if (ArcHoldsCirclePoint(*arc, interval, axis, candidate))
            boost::geometry::expand(box, ToEnginePoint(candidate));
        }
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
      // Both tests are needed: entries whose points were not finite have no record, so the tree
      // can be empty while the entries are not.
      if (!DivisionEntries().empty() && !DivisionIndex().empty()) m_Box = DivisionIndex().bounds();
      break;
    default:
      break;
  }
  return kStatusOk;
}

// Appends n + 1 points to the list: n = 4 over [0, 2] gives the parameters 0, 0.5, 1, 1.5 and 2.
// With n below 1 or an empty interval only the two bounds are added. A closed curve gets its start
// point again at the end.
int CKvlElement::SamplePointsByCount(int n, std::list<AcGePoint2d>& points) const {
  if (!m_pCurve) return kStatusOk;
  const AcGeInterval interval = GetInterval();
  points.push_back(GetPointAtParam(interval.lowerBound()));
  if (interval.length() > 0.0 && n >= 1) {
    const double step = interval.length() / n;
    // Multiplying from the lower bound keeps rounding from adding up over many steps.
    for (int k = 1; k < n; ++k) points.push_back(GetPointAtParam(interval.lowerBound() + k * step));
  }
  points.push_back(GetPointAtParam(interval.upperBound()));
  return kStatusOk;
}

int CKvlElement::SamplePointsBySpacing(double spacing, std::list<AcGePoint2d>& points) const {
  if (!m_pCurve) return kStatusOk;
  // The spacing is adjusted to a whole number of pieces: length 10 with spacing 3 gives 3 pieces
  // of about 3.33.
  double count = std::floor(m_Length / spacing + 0.5);
  // Written as a negation so that a count that is not a number, as from 0 / 0, also becomes 1.
  if (!(count >= 1.0)) count = 1.0;
  count = std::min(count, static_cast<double>(kMaxDivisionSteps));
  boost::container::set<double> params;
  GetDivisionParams(m_Length / count, params);
  for (double param : params) points.push_back(GetPointAtParam(param));
  return kStatusOk;
}

// On a closed curve any parameter counts as inner. On an open one it must be more than the
// tolerance away from both bounds, and a curve without length has no inner parameter, as its
// tolerance covers the whole interval.
bool CKvlElement::IsInnerParam(double t) const {
  if (!m_pCurve) return false;
  if (IsClosed()) return true;
  const AcGeInterval interval = GetInterval();
  return interval.lowerBound() + m_ParamTol < t && interval.upperBound() - m_ParamTol > t;
}
