// Elements and database curves: construction from a curve of the run, the
// queries that ask the linked curve, and the operations on database curves.

#include <arx/db.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "engine/Element.h"
#include "engine/ElementList.h"
#include "engine/ElementPoints.h"
#include "engine/ElementSteps.h"
#include "engine/Engine.h"
#include "engine/EngineFaults.h"
#include "engine/EngineServices.h"
#include "engine/Tolerances.h"

namespace {

// Turns database curves and points into flat 2D geometry by dropping z, and goes back to the
// database for what that geometry does not answer. The constructor picks a conversion by exact
// class; lines and straight splines then call ReleaseSource, while arcs, circles, other splines
// and ellipses keep their source. Those keep the database curve's parameters as well, so a value
// found on the 2D curve also serves the Source queries and SplitSourceCurve. The free functions
// below measure, sample and split database curves directly, stepping along them by
// m_DivCurveLength.
bool IsFinite(double v) { return std::isfinite(v); }
// z is not tested, because Flat drops it before any 2D geometry is built.
bool IsFinite(const AcGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool IsFinite(const AcGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

AcGePoint2d Flat(const AcGePoint3d& p) { return AcGePoint2d(p.x, p.y); }

// A curve lies beyond the resolution of its coordinates when doubles there
// are too coarse for it: points computed on it, its crossings with other
// curves and the measures of regions made of it would be rounding, and such
// a region could measure what no curve of its length encloses. Such a curve
// is not worked. That is so for every curve that spans fewer than
// kMinSpacings steps of the spacing of doubles where it lies, and for a
// sampled curve (a spline or an ellipse, whose points are all computed)
// also when that spacing (twice the largest rounding of a coordinate) is
// coarser than its run's main tolerance. Nothing is beyond before a run has
// set its tolerance.
constexpr double kMinSpacings = 16.0;

bool IsBeyondResolution(const AcDbCurve* curve) {
  if (!(m_MainFuzz > 0.0)) return false;
  AcDbExtents extents;
  if (curve->getGeomExtents(extents) != Acad::eOk) return false;
  const AcGePoint3d lo = extents.minPoint(), hi = extents.maxPoint();
  const double magnitude = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(hi.x), std::fabs(hi.y)});
  const double size = std::hypot(hi.x - lo.x, hi.y - lo.y);
  if (!std::isfinite(magnitude) || !std::isfinite(size)) return true;
  const double spacing = magnitude * std::numeric_limits<double>::epsilon();
  const bool sampled = AcDbSpline::cast(curve) || AcDbEllipse::cast(curve);
  return size < kMinSpacings * spacing || (sampled && 0.5 * spacing > m_MainFuzz);
}

// The parameters where a spline may turn a corner (CornerKnots, with the
// knot tolerance of SplineToNurbs); none for other curves.
std::vector<double> CornerParams(AcDbCurve* curve, double startParam, double endParam) {
  AcGeCurve3d* ge = nullptr;
  if (!AcDbSpline::cast(curve) || curve->getAcGeCurve(ge) != Acad::eOk || !ge) return {};
  const std::unique_ptr<AcGeCurve3d> owned(ge);
  if (!ge->isKindOf(AcGe::kNurbCurve3d)) return {};
  const auto* nurbs = static_cast<const AcGeNurbCurve3d*>(ge);
  return CornerKnots(nurbs->degree(), nurbs->knots(), startParam, endParam, 1e-9);
}

// Splines, ellipses, arcs and circles share their parameters with their
// geometry (a line's geometry runs from 0 to 1, the line from 0 to its
// length).
bool SharesGeometryParams(const AcDbCurve* curve) {
  return AcDbSpline::cast(curve) || AcDbEllipse::cast(curve) || AcDbArc::cast(curve) || AcDbCircle::cast(curve);
}

// The parameters at growing distances along a database curve, each found
// from the one before along the curve's geometry: a walk over n distances
// costs n quadratures of one step each, not n along the curve from its
// start. Curves that do not share their parameters with their geometry
// answer through getParamAtDist.
class DistanceWalk {
 public:
  explicit DistanceWalk(AcDbCurve* curve) : m_Curve(curve) {
    AcGeCurve3d* geometry = nullptr;
    if (SharesGeometryParams(curve) && curve->getAcGeCurve(geometry) == Acad::eOk) m_Geometry.reset(geometry);
    if (curve->getStartParam(m_Lower) != Acad::eOk || curve->getEndParam(m_Upper) != Acad::eOk) m_Geometry.reset();
    m_Param = m_Lower;
  }
  // The parameter at the distance from the start, which is not below the
  // one asked for before; false when none could be had.
  bool ParamAt(double distance, double& param) {
    if (!m_Geometry) return m_Curve->getParamAtDist(distance, param) == Acad::eOk;
    const double next = m_Geometry->paramAtLength(m_Param, distance - m_Distance);
    if (!std::isfinite(next)) return false;
    m_Param = std::min(m_Upper, std::max(m_Param, next));
    m_Distance = distance;
    param = m_Param;
    return true;
  }

 private:
  AcDbCurve* m_Curve;
  std::unique_ptr<AcGeCurve3d> m_Geometry;
  double m_Lower = 0.0, m_Upper = 0.0, m_Param = 0.0, m_Distance = 0.0;
};

// The reference direction and sense of an arc or circle in the XY plane:
// the database measures its angles about its normal from the normal's
// reference direction, so a circle seen from below runs clockwise here.
void CircleFrame(const AcGeVector3d& normal, AcGeVector2d& reference, bool& clockwise) {
  // Only the sign of the normal's z decides the sense: (0, 0, 1) gives false, (0, 0, -1) gives
  // true.
  const AcGeVector3d ref = normal.perpVector();
  reference = AcGeVector2d(ref.x, ref.y);
  clockwise = normal.z < 0.0;
}

// The spline's curve in the plane over the spline's own parameters, for the
// elements that stand for pieces of it; null when it cannot be made.
std::shared_ptr<const AcGeCurve2d> SharedSplineCurve(AcDbSpline* spline) {
  // A spline without data has no curve, and gives no samples either.
  if (!spline || spline->isNull()) return nullptr;
  double startParam = 0.0, endParam = 0.0;
  if (spline->getStartParam(startParam) != Acad::eOk || spline->getEndParam(endParam) != Acad::eOk) return nullptr;
  std::unique_ptr<AcGeNurbCurve2d> nurbs(SplineToNurbs(spline));
  if (!nurbs) return nullptr;
  nurbs->setInterval(AcGeInterval(startParam, endParam, 1e-12));
  return nurbs;
}

}  // namespace

CKvlElement::CKvlElement(RunCurveList::iterator source) : CKvlElement(Blank()) {
  m_Source = source;
  AcRxObject* object = *source;
  AcDbCurve* curve = AcDbCurve::cast(object);
  if (curve) {
    double startParam = 0.0, endParam = 0.0;
    curve->getStartParam(startParam);
    curve->getEndParam(endParam);
    const AcGeInterval interval(startParam, endParam, 1e-12);
    AcGePoint3d start, end;
    curve->getStartPoint(start);
    curve->getEndPoint(end);
    if (!IsFinite(start) || !IsFinite(end)) m_IsInvalid = true;
    double length = 0.0;
    curve->getDistAtParam(endParam, length);
    // A curve whose length is no finite number reaches coordinates whose
    // squares overflow: nothing about it can be measured.
    if (!IsFinite(length) || IsBeyondResolution(curve)) m_IsInvalid = true;
    AcRxClass* kind = object->isA();
    if (length <= m_SubFuzz) {
      // A curve this short is a point; the link stays.
      if (!m_IsInvalid) {
        m_Type = kPointElement;
        m_pPoint = new AcGePoint2d(Flat(start));
      }
    } else if (kind == AcDbLine::desc()) {
      if (!m_IsInvalid) {
        m_Type = kLineElement;
        m_pCurve = new AcGeLineSeg2d(Flat(start), Flat(end));
      }
      ReleaseSource();
    } else if (kind == AcDbArc::desc()) {
      const AcDbArc* arc = static_cast<const AcDbArc*>(curve);
      if (!IsFinite(arc->startAngle()) || !IsFinite(arc->endAngle()) || !IsFinite(arc->radius()) ||
          !IsFinite(arc->center()))
        m_IsInvalid = true;
      if (!m_IsInvalid) {
        AcGeVector2d reference;
        bool clockwise = false;
        CircleFrame(arc->normal(), reference, clockwise);
        m_Type = kArcElement;
        m_pCurve = new AcGeCircArc2d(Flat(arc->center()), arc->radius(), startParam, endParam, reference, clockwise);
        m_pCurve->setInterval(interval);
      }
    } else if (kind == AcDbCircle::desc()) {
      const AcDbCircle* circle = static_cast<const AcDbCircle*>(curve);
      if (!IsFinite(circle->radius()) || !IsFinite(circle->center())) m_IsInvalid = true;
      if (!m_IsInvalid) {
        AcGeVector2d reference;
        bool clockwise = false;
        CircleFrame(circle->normal(), reference, clockwise);
        m_Type = kCircleElement;
        m_pCurve = new AcGeCircArc2d(Flat(circle->center()), circle->radius(), startParam, endParam, reference,
                                     clockwise);
      }
    } else if (kind == AcDbSpline::desc()) {
      AcDbSpline* spline = static_cast<AcDbSpline*>(curve);
      if (!m_IsInvalid) {
        if (IsSplineStraight(spline)) {
          m_Type = kLineElement;
          m_pCurve = new AcGeLineSeg2d(Flat(start), Flat(end));
          ReleaseSource();
          // Its regions are measured on the spline the line stands for.
          SetSplineSpan(SharedSplineCurve(spline), startParam, endParam);
        } else if (AcGeNurbCurve2d* nurbs = SplineToNurbs(spline)) {
          m_Type = kSplineElement;
          m_pCurve = nurbs;
          m_pCurve->setInterval(interval);
        } else {
          EngineWarning(L"Error 33-456");
        }
      }
    } else if (kind == AcDbEllipse::desc()) {
      AcDbEllipse* ellipse = static_cast<AcDbEllipse*>(curve);
      if (!IsFinite(ellipse->minorAxis()) || !IsFinite(ellipse->majorAxis()) || !IsFinite(ellipse->center()))
        m_IsInvalid = true;
      if (!m_IsInvalid) {
        if (AcGeEllipArc2d* arc = MakeEllipseArc(ellipse)) {
          m_Type = kEllipseElement;
          m_pCurve = arc;
          m_pCurve->setInterval(interval);
        } else {
          EngineWarning(L"Error 33-456");
        }
      }
    }
  } else if (object && object->isA() == AcDbPoint::desc()) {
    const AcGePoint3d position = static_cast<const AcDbPoint*>(object)->position();
    if (IsFinite(position)) {
      m_Type = kPointElement;
      m_pPoint = new AcGePoint2d(Flat(position));
    } else {
      m_IsInvalid = true;
    }
  }
  // An object of a class the engine does not take, or a conversion that
  // failed, leaves neither curve nor point: such an element is unusable.
  if (!m_pCurve && !m_pPoint) MakeEmpty();
  if (m_IsInvalid) return;
  AssignId();
  FinishCurve();
}

namespace {
// Gives null when the linked object is not a curve, for example an AcDbPoint, so each Source query
// tests the result before using it.
AcDbCurve* SourceAsCurve(const CKvlElement& element) { return AcDbCurve::cast(element.GetSourceCurve()); }
}  // namespace

// The output is written only on success; on false the caller's point keeps its old value.
bool CKvlElement::SourcePointAtParam(double param, AcGePoint2d& point) const {
  AcDbCurve* curve = SourceAsCurve(*this);
  AcGePoint3d p;
  if (!curve || curve->getPointAtParam(param, p) != Acad::eOk) return false;
  point = Flat(p);
  return true;
}

// The 2D point is placed at z = 0, so the query suits curves that lie in the XY plane. param
// changes only on success.
bool CKvlElement::SourceParamAtPoint(const AcGePoint2d& point, double& param) const {
  AcDbCurve* curve = SourceAsCurve(*this);
  double found = 0.0;
  if (!curve || curve->getParamAtPoint(AcGePoint3d(point.x, point.y, 0.0), found) != Acad::eOk) return false;
  param = found;
  return true;
}

// Both ends are read before either output is written, so a failure at the second one leaves start
// and end untouched.
bool CKvlElement::SourceEndPoints(AcGePoint2d& start, AcGePoint2d& end) const {
  AcDbCurve* curve = SourceAsCurve(*this);
  AcGePoint3d s, e;
  if (!curve || curve->getStartPoint(s) != Acad::eOk || curve->getEndPoint(e) != Acad::eOk) return false;
  start = Flat(s);
  end = Flat(e);
  return true;
}

// Splines are halved by length, because their parameter need not advance evenly along the curve:
// with length 10 the answer is the point at distance 5. Other curves use the middle of the
// parameter range, so an arc from 0 to 90 degrees answers at 45.
bool CKvlElement::SourceMidPoint(AcGePoint2d& point) const {
  AcDbCurve* curve = SourceAsCurve(*this);
  if (!curve) return false;
  AcGePoint3d p;
  if (m_Type == kSplineElement) {
    double endParam = 0.0, length = 0.0, mid = 0.0;
    if (curve->getEndParam(endParam) != Acad::eOk || curve->getDistAtParam(endParam, length) != Acad::eOk ||
        curve->getParamAtDist(length * 0.5, mid) != Acad::eOk || curve->getPointAtParam(mid, p) != Acad::eOk)
      return false;
    point = Flat(p);
    return true;
  }
  double startParam = 0.0, endParam = 0.0;
  curve->getStartParam(startParam);
  curve->getEndParam(endParam);
  if (curve->getPointAtParam((startParam + endParam) * 0.5, p) != Acad::eOk) {
    char text[160];
    std::snprintf(text, sizeof text, "\nMidPoint Error 2. StartParam: %f, EndParam: %f", startParam, endParam);
    EngineTrace(text);
    return false;
  }
  point = Flat(p);
  return true;
}

// Without a linked curve the answer is false, the same as for an open one.
bool CKvlElement::SourceIsClosed() const {
  AcDbCurve* curve = SourceAsCurve(*this);
  return curve && curve->isClosed();
}

// The caller owns the returned curve; null means that a warning has been sent. Degree, knots and
// weights are taken over and only z is dropped, so a parameter means the same place on the spline
// and on the result.
AcGeNurbCurve2d* SplineToNurbs(AcDbSpline* spline) {
  if (!spline || spline->isNull()) {
    EngineWarning(L"Error 33-488");
    return nullptr;
  }
  int degree = 0;
  Adesk::Boolean rational = false, closed = false, periodic = false;
  AcGePoint3dArray controlPoints;
  AcGeDoubleArray knots, weights;
  double controlPtTol = 0.0, knotTol = 0.0;
  if (spline->getNurbsData(degree, rational, closed, periodic, controlPoints, knots, weights, controlPtTol,
                           knotTol) != Acad::eOk) {
    EngineWarning(L"Error 33-477");
    return nullptr;
  }
  AcGePoint2dArray points;
  for (int i = 0; i < controlPoints.length(); ++i) points.append(AcGePoint2d(controlPoints[i].x, controlPoints[i].y));
  const AcGeKnotVector knotVector(knots, 1e-9);
  AcGeNurbCurve2d* nurbs = rational ? new AcGeNurbCurve2d(degree, knotVector, points, weights, periodic)
                                    : new AcGeNurbCurve2d(degree, knotVector, points, periodic);
  // The constructors above take the periodic flag but not the closed one, so closing is a separate
  // step.
  if (closed) nurbs->makeClosed();
  return nurbs;
}

// The caller owns the result. The sense needs no flag as in CircleFrame, since the minor axis
// carries it: with normal (0, 0, -1) and major axis along +x, the minor axis points along -y.
AcGeEllipArc2d* MakeEllipseArc(AcDbEllipse* ellipse) {
  if (!ellipse) return nullptr;
  const AcGePoint3d c = ellipse->center();
  const AcGeVector3d major = ellipse->majorAxis(), minor = ellipse->minorAxis();
  // The arc runs over the ellipse's own parameters (eccentric anomalies),
  // so that a parameter means the same point on both.
  double startParam = 0.0, endParam = 0.0;
  ellipse->getStartParam(startParam);
  ellipse->getEndParam(endParam);
  AcGeEllipArc2d* arc = new AcGeEllipArc2d();
  arc->set(AcGePoint2d(c.x, c.y), AcGeVector2d(major.x, major.y), AcGeVector2d(minor.x, minor.y), major.length(),
           minor.length(), startParam, endParam);
  return arc;
}

bool IsSplineStraight(AcDbSpline* spline) {
  if (!spline || spline->isClosed()) return false;
  double endParam = 0.0, length = 0.0;
  if (spline->getEndParam(endParam) != Acad::eOk || spline->getDistAtParam(endParam, length) != Acad::eOk)
    return false;
  AcGePoint3d start, end;
  spline->getStartPoint(start);
  spline->getEndPoint(end);
  const AcGeLineSeg2d chord(Flat(start), Flat(end));
  bool straight = true;
  DistanceWalk walk(spline);
  if (m_DivCurveLength < length)
    ForEachStep(0.0, m_DivCurveLength, 0.9 * length, [&](double distance) {
      if (!straight) return;
      PollCancel();
      double param = 0.0;
      AcGePoint3d p;
      if (!walk.ParamAt(distance, param) || spline->getPointAtParam(param, p) != Acad::eOk) return;
      const AcGePoint2d q = Flat(p);
      if (q.distanceTo(chord.closestPointTo(q, AcGeContext::gTol)) > m_SubFuzz) straight = false;
    });
  return straight;
}

namespace {

// The sample parameters of GetCurveSampleParams, with the corner
// parameters (CornerParams) of the curve in their place and marked. Each
// sample is evaluated at `param` and lies at `along` on the walk from the
// start (the two differ only for the closing sample of a closed curve, its
// start reached at its end). Nothing for a curve that cannot be worked: one
// whose length is no finite number, or one beyond the resolution of its
// coordinates.
struct SampleParam {
  double param;
  bool corner;
  double along;
};

std::vector<SampleParam> SampleParams(AcDbCurve* curve) {
  std::vector<SampleParam> params;
  double startParam = 0.0, endParam = 0.0, length = 0.0;
  curve->getStartParam(startParam);
  curve->getEndParam(endParam);
  curve->getDistAtParam(endParam, length);
  char text[160];
  std::snprintf(text, sizeof text, "\nLength: %f StartParam: %f EndParam: %f", length, startParam, endParam);
  EngineTrace(text);
  if (!IsFinite(length) || IsBeyondResolution(curve)) return params;
  const std::vector<double> corners = CornerParams(curve, startParam, endParam);
  // A sample closer to a corner than this in parameter is left out: the
  // corner stands for it.
  const double apart = length > 0.0 ? (endParam - startParam) * m_ElementalFuzz / length : 0.0;
  auto corner = corners.begin();
  params.push_back({startParam, false, startParam});
  DistanceWalk walk(curve);
  ForEachStep(0.0, m_DivCurveLength, length, [&](double distance) {
    PollCancel();
    double param = 0.0;
    if (!walk.ParamAt(distance, param)) return;
    for (; corner != corners.end() && *corner <= param + apart; ++corner) params.push_back({*corner, true, *corner});
    if (std::fabs(param - params.back().param) > apart || !params.back().corner)
      params.push_back({param, false, param});
  });
  for (; corner != corners.end(); ++corner) params.push_back({*corner, true, *corner});
  if (!curve->isClosed()) params.push_back({endParam, false, endParam});
  return params;
}

// Halvings of a sampling step at most where the curve bends away from its
// chord: a step of the curve division length becomes at most a thousand.
constexpr int kMaxSampleHalvings = 10;

// The curve's points by parameter, from its own geometry when it shares its
// parameters with it, else through the database curve.
class CurvePoints {
 public:
  explicit CurvePoints(const AcDbCurve* curve) : m_Curve(curve) {
    AcGeCurve3d* geometry = nullptr;
    if (SharesGeometryParams(curve) && curve->getAcGeCurve(geometry) == Acad::eOk) m_Geometry.reset(geometry);
  }
  bool At(double param, AcGePoint2d& point) const {
    AcGePoint3d p;
    if (m_Geometry) {
      p = m_Geometry->evalPoint(param);
    } else if (m_Curve->getPointAtParam(param, p) != Acad::eOk) {
      return false;
    }
    point = Flat(p);
    return IsFinite(p);
  }

 private:
  const AcDbCurve* m_Curve;
  std::unique_ptr<AcGeCurve3d> m_Geometry;
};

// Appends the samples strictly between (ta, a) and (tb, b) that keep the
// curve within m_SubFuzz of the chords: where the curve at a quarter, the
// middle or three quarters of the step lies farther from the chord, the
// middle is a sample and both halves are looked at in turn. A tightly bent
// curve (a spline pulled hard by its weights) is thus not cut across by
// the lines and arcs that follow the samples.
void RefineSamples(const CurvePoints& curve, double ta, const AcGePoint2d& a, double tb, const AcGePoint2d& b,
                   int halvings, std::list<SplineSample>& samples) {
  if (halvings == 0) return;
  const AcGeLineSeg2d chord(a, b);
  AcGePoint2d middle;
  bool bends = false;
  for (double share : {0.25, 0.5, 0.75}) {
    AcGePoint2d q;
    if (!curve.At(ta + (tb - ta) * share, q)) return;
    if (share == 0.5) middle = q;
    if (q.distanceTo(chord.closestPointTo(q, AcGeContext::gTol)) > 0.5 * m_MainFuzz) bends = true;
  }
  if (!bends) return;
  const double tm = 0.5 * (ta + tb);
  RefineSamples(curve, ta, a, tm, middle, halvings - 1, samples);
  samples.push_back({middle, tm});
  RefineSamples(curve, tm, middle, tb, b, halvings - 1, samples);
}

// The samples [first, last) with their points, and the refinement between
// each two; each at the parameter it is reached at along the curve.
std::list<SplineSample> SamplesAt(AcDbCurve* curve, const CurvePoints& at, std::vector<SampleParam>::const_iterator first,
                                  std::vector<SampleParam>::const_iterator last) {
  std::list<SplineSample> samples;
  for (auto it = first; it != last; ++it) {
    AcGePoint3d p;
    if (curve->getPointAtParam(it->param, p) != Acad::eOk) continue;
    const AcGePoint2d point = Flat(p);
    if (!samples.empty())
      RefineSamples(at, samples.back().m_Param, samples.back().m_Point, it->along, point, kMaxSampleHalvings, samples);
    samples.push_back({point, it->along});
  }
  return samples;
}

// The samples of SampleCurveStretches with their parameters.
void SampleStretches(AcRxObject* object, std::list<std::list<SplineSample>>& stretches) {
  AcDbCurve* curve = AcDbCurve::cast(object);
  if (!curve) return;
  std::vector<SampleParam> params = SampleParams(curve);
  if (params.empty()) return;
  // A closed curve's samples close on its start, reached at its end, which
  // ends a stretch like a corner (the two ends of a clamped spline seldom
  // meet smoothly).
  if (curve->isClosed()) {
    double endParam = params.front().param;
    if (curve->getEndParam(endParam) != Acad::eOk) endParam = params.front().param;
    params.push_back({params.front().param, true, endParam});
  }
  const CurvePoints at(curve);
  auto from = params.cbegin();
  for (auto it = std::next(from); it != params.cend(); ++it) {
    if (!it->corner && std::next(it) != params.cend()) continue;
    stretches.push_back(SamplesAt(curve, at, from, std::next(it)));
    from = it;
  }
}

}  // namespace

int GetCurveSampleParams(AcRxObject* object, boost::container::deque<double>& params) {
  AcDbCurve* curve = AcDbCurve::cast(object);
  if (!curve) return kStatusOk;
  params.clear();
  for (const SampleParam& sample : SampleParams(curve)) params.push_back(sample.param);
  return kStatusOk;
}

int SampleCurvePoints(AcRxObject* object, std::list<AcGePoint2d>& points) {
  std::list<std::list<AcGePoint2d>> stretches;
  SampleCurveStretches(object, stretches);
  for (std::list<AcGePoint2d>& stretch : stretches) {
    // Each stretch after the first starts where the one before it ended.
    if (!points.empty() && !stretch.empty()) stretch.pop_front();
    points.splice(points.end(), stretch);
  }
  return kStatusOk;
}

int SampleCurveStretches(AcRxObject* object, std::list<std::list<AcGePoint2d>>& stretches) {
  std::list<std::list<SplineSample>> samples;
  SampleStretches(object, samples);
  for (const std::list<SplineSample>& stretch : samples) {
    stretches.emplace_back();
    for (const SplineSample& sample : stretch) stretches.back().push_back(sample.m_Point);
  }
  return kStatusOk;
}

int SplineToElements(AcRxObject* object, double thinning, CKvlElementList& out) {
  const std::shared_ptr<const AcGeCurve2d> curve = SharedSplineCurve(AcDbSpline::cast(object));
  std::list<std::list<SplineSample>> stretches;
  SampleStretches(object, stretches);
  for (std::list<SplineSample>& samples : stretches) {
    // Stretch by stretch, so that a spline's corners stay corners.
    ThinByChordDistance(samples, [](const SplineSample& s) { return s.m_Point; }, thinning);
    SplineSamplesToElements(samples, curve, out);
  }
  return kStatusOk;
}

// params must be sorted, since only its front and back are compared with the ends of the range,
// and it is changed. On a range of 0 to 10, {0, 4, 10} leaves the one cut at 4, while {0, 10}
// leaves none and fails. The pieces added to out belong to the caller.
int SplitSourceCurve(AcRxObject* object, std::list<double>& params, std::list<AcRxObject*>& out) {
  AcDbCurve* curve = AcDbCurve::cast(object);
  if (params.empty() || !curve) return kStatusFailed;
  double startParam = 0.0, endParam = 0.0;
  curve->getStartParam(startParam);
  curve->getEndParam(endParam);
  if (params.front() == startParam) params.pop_front();
  // front and back are undefined on an empty list, so emptiness is tested again after each
  // removal.
  if (params.empty()) return kStatusFailed;
  if (params.back() == endParam) params.pop_back();
  if (params.empty()) return kStatusFailed;
  AcGeDoubleArray array;
  for (double p : params) array.append(p);
  AcDbVoidPtrArray pieces;
  Acad::ErrorStatus es;
  {
    // The lock covers getSplitCurves alone and is released before the tracing and the list work.
    boost::lock_guard<boost::mutex> lock(g_CurveEvalMutex);
    es = curve->getSplitCurves(array, pieces);
  }
  if (es != Acad::eOk) {
    EngineTrace("\n*** Error: non-splittable object! ***");
    // Whatever a failed call has put into the array is owned here and must be freed.
    for (int i = 0; i < pieces.length(); ++i) delete static_cast<AcRxObject*>(pieces[i]);
    return kStatusFailed;
  }
  // The pieces not yet in the caller's list are freed when the list cannot
  // take one.
  int appended = 0;
  try {
    for (; appended < pieces.length(); ++appended) out.push_back(static_cast<AcRxObject*>(pieces[appended]));
  } catch (...) {
    for (int i = appended; i < pieces.length(); ++i) delete static_cast<AcRxObject*>(pieces[i]);
    throw;
  }
  return kStatusOk;
}

int SplitSelfIntersectingSpline(AcRxObject* object, std::list<AcRxObject*>& out) {
  AcDbSpline* spline = AcDbSpline::cast(object);
  if (!spline) return kStatusOk;
  PollCancel();
  std::unique_ptr<AcGeNurbCurve2d> nurbs(SplineToNurbs(spline));
  if (!nurbs) {
    EngineTrace("\n*** Null NURBS! ***");
    return kStatusOk;
  }
  std::unique_ptr<AcGeCurve2d> copy(static_cast<AcGeCurve2d*>(nurbs->copy()));
  const AcGeCurveCurveInt2d intersector(*nurbs, *copy, AcGeContext::gTol);
  std::list<double> params;
  for (int i = 0; i < intersector.numIntPoints(); ++i) {
    double onCurve = 0.0, onCopy = 0.0;
    intersector.getIntParams(i, onCurve, onCopy);
    params.push_back(onCurve);
    params.push_back(onCopy);
  }
  if (params.empty()) return kStatusOk;
  AcGeInterval interval(1e-12);
  nurbs->getInterval(interval);
  const double length = nurbs->length(interval.lowerBound(), interval.upperBound(), g_ElementTol.equalPoint());
  // The parameter span of kParamTolShare x m_ElementalFuzz of length; before
  // the first run, of kParamTolShare x 1e-5.
  const double fuzz = m_ElementalFuzz > 0.0 ? m_ElementalFuzz : 1e-5;
  double tol = interval.length() * fuzz / length * kParamTolShare;
  if (!std::isfinite(tol)) tol = 0.0;
  CKvlElement::PrepareSplitParams(params, nurbs.get(), tol);
  SplitSourceCurve(spline, params, out);
  return kStatusOk;
}

// 0 stands for an object that is not a curve and for a failed query too, so it does not prove a
// curve of no length.
double CurveLength(AcRxObject* object) {
  AcDbCurve* curve = AcDbCurve::cast(object);
  if (!curve) return 0.0;
  double endParam = 0.0, length = 0.0;
  curve->getEndParam(endParam);
  if (curve->getDistAtParam(endParam, length) != Acad::eOk) {
    EngineTrace("\nError Length");
    return 0.0;
  }
  return length;
}
