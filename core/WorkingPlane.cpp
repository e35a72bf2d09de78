#include "core/WorkingPlane.h"

#include <win32/base.h>

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/AppContext.h"
#include "common/KvlException.h"
#include "core/MessageBoxes.h"

// ProjectCurvesToWorkingPlane sets it to the same plane as run.m_WorkingPlane; a later run
// overwrites it.
AcGePlane g_WorkingPlane;

// The point and plane queries answer kStatusOk when a curve could not give a
// point or a plane (the value stays as the caller set it, and the failure is
// traced): the plane search goes on with the other curves. kStatusFailed
// means only "nothing left to work on" or "this curve could not be moved".

namespace {

constexpr double kMinimumCurveLength = 1e-5;
constexpr double kMinimumLineLength = 1e-6;

void Trace(const std::wstring& text) { OutputDebugStringW(text.c_str()); }

bool IsExactly(const AcDbEntity* entity, AcRxClass* cls) { return entity && entity->isA() == cls; }

// Arcs, circles and ellipses: curves with a plane of their own given by a
// centre and a normal.
bool IsConic(const AcDbEntity* entity) {
  return AcDbArc::cast(entity) || AcDbCircle::cast(entity) || AcDbEllipse::cast(entity);
}

AcGeVector3d ConicNormal(const AcDbEntity* entity) {
  if (const AcDbArc* arc = AcDbArc::cast(entity)) return arc->normal();
  if (const AcDbCircle* circle = AcDbCircle::cast(entity)) return circle->normal();
  if (const AcDbEllipse* ellipse = AcDbEllipse::cast(entity)) return ellipse->normal();
  return AcGeVector3d::kZAxis;
}

// The plane with its normal turned upward, through its own origin.
AcGePlane Upward(const AcGePlane& plane) {
  // Only a negative z turns the plane; a vertical one, with z equal to 0, keeps its normal. The
  // turned plane is built from origin and normal alone, so its in-plane axes need not match the
  // old ones.
  if (!(plane.normal().z < 0.0)) return plane;
  AcGePoint3d origin;
  AcGeVector3d x, y;
  plane.getCoordSystem(origin, x, y);
  return AcGePlane(origin, -plane.normal());
}

// The plane of a curve with whether the curve lies in one at all.
void PlaneOfCurveChecked(const AcDbEntity* entity, AcGePlane& plane, bool& planar) {
  // These defaults stand for a null entity, a very short line and a class without a branch below:
  // the XY plane, reported as planar. IsCurvePlanar therefore still tests the curve against the
  // plane it gets.
  plane = AcGePlane::kXYPlane;
  planar = true;
  if (!entity) {
    ShowWarningBox(L"PointerObject error #1111");
    return;
  }
  if (const AcDbLine* line = AcDbLine::cast(entity)) {
    const AcGePoint3d s = line->startPoint(), e = line->endPoint();
    if (s.distanceTo(e) <= kMinimumLineLength) return;
    const AcGeVector3d d = e - s;
    const AcGeVector3d n = line->normal();
    // A line's own normal counts only if it is square to the line; otherwise no plane with that
    // normal could hold both ends.
    if (d.isPerpendicularTo(n, AcGeContext::gTol)) {
      plane = AcGePlane(s, n);
      return;
    }
    // The plane that holds the line and tilts least from the horizontal; a
    // vertical line has no such tilt, and lies in the vertical plane that
    // also holds the X axis direction.
    const AcGeVector3d across = AcGeVector3d::kZAxis.crossProduct(d);
    // For a direction of (1, 0, 1), across is (0, 1, 0) and the normal is (-1, 0, 1) before it is
    // normalized. For (0, 0, 1) across vanishes and the normal becomes (0, 1, 0).
    AcGeVector3d normal = across.isZeroLength(AcGeContext::gTol) ? d.crossProduct(AcGeVector3d::kXAxis)
                                                                 : d.crossProduct(across);
    normal.normalize(AcGeContext::gTol);
    if (normal.z < 0.0) normal = -normal;
    plane = AcGePlane(s, normal);
    return;
  }
  if (const AcDbArc* arc = AcDbArc::cast(entity)) {
    plane = AcGePlane(arc->center(), arc->normal());
  } else if (const AcDbCircle* circle = AcDbCircle::cast(entity)) {
    plane = AcGePlane(circle->center(), circle->normal());
  } else if (const AcDbEllipse* ellipse = AcDbEllipse::cast(entity)) {
    plane = AcGePlane(ellipse->center(), ellipse->normal());
  } else if (const AcDbPolyline* polyline = AcDbPolyline::cast(entity)) {
    AcGePoint3d first;
    polyline->getPointAt(0, first);
    const AcGePlane through(first, polyline->normal());
    // Taking the point nearest to the world origin gives coplanar polylines one common plane
    // origin, wherever their first vertices lie.
    plane = AcGePlane(through.closestPointTo(AcGePoint3d::kOrigin), polyline->normal());
  } else if (const AcDb2dPolyline* polyline2d = AcDb2dPolyline::cast(entity)) {
    AcGePoint3d first;
    if (polyline2d->getPointAtParam(0.0, first) != Acad::eOk) Trace(L"\ngetPointAtParam 9 Error");
    plane = AcGePlane(first, polyline2d->normal());
  } else if (AcDbSpline::cast(entity)) {
    AcDb::Planarity planarity = AcDb::kNonPlanar;
    AcGePlane found;
    if (entity->getPlane(found, planarity) != Acad::eOk) planarity = AcDb::kNonPlanar;
    plane = found;
    if (planarity == AcDb::kNonPlanar) {
      Trace(L"\n*** Non-Planar Spline! ***");
      planar = false;
    } else {
      plane = AcGePlane(found.closestPointTo(AcGePoint3d::kOrigin), found.normal());
    }
  }
}

void PushNumbers(std::vector<double>& out, const AcGePoint3d& p) {
  out.push_back(p.x);
  out.push_back(p.y);
  out.push_back(p.z);
}
void PushNumbers(std::vector<double>& out, const AcGeVector3d& v) {
  out.push_back(v.x);
  out.push_back(v.y);
  out.push_back(v.z);
}

// The plane with its origin moved to the middle of the curves, its axes
// kept. The engine works in the plane's coordinates: measured from the
// selection itself, a drawing far from the world's origin keeps the
// precision it has near it, and where the drawing lies does not change its
// regions. The middle is the median of the curves' box middles, coordinate
// by coordinate, so that a few curves far from the rest (a control point
// thrown out to 1e200) do not take the origin away from the plan. Without a
// finite box the plane stays as it is.
AcGePlane PlaneAtSelection(const CurvePositionList& curves, const AcGePlane& plane) {
  std::vector<double> xs, ys, zs;
  for (const CurvePosition& position : curves) {
    AcDbExtents extents;
    if (!position->m_Curve || position->m_Curve->getGeomExtents(extents) != Acad::eOk || extents.isEmpty()) continue;
    const AcGePoint3d low = extents.minPoint(), high = extents.maxPoint();
    const AcGePoint3d middle(0.5 * (low.x + high.x), 0.5 * (low.y + high.y), 0.5 * (low.z + high.z));
    if (!std::isfinite(middle.x) || !std::isfinite(middle.y) || !std::isfinite(middle.z)) continue;
    xs.push_back(middle.x);
    ys.push_back(middle.y);
    zs.push_back(middle.z);
  }
  if (xs.empty()) return plane;
  auto median = [](std::vector<double>& values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  const AcGePoint3d middle(median(xs), median(ys), median(zs));
  AcGePoint3d origin;
  AcGeVector3d x, y;
  plane.getCoordSystem(origin, x, y);
  return AcGePlane(plane.closestPointTo(middle), x, y);
}

}  // namespace

// The distance along the curve at its end parameter. A failure or an entity that is no curve gives
// 0, which FilterCollectedCurves treats as too short.
double GetCurveLength(const AcDbEntity* entity) {
  const AcDbCurve* curve = AcDbCurve::cast(entity);
  if (!curve) return 0.0;
  double end = 0.0, length = 0.0;
  if (curve->getEndParam(end) != Acad::eOk || curve->getDistAtParam(end, length) != Acad::eOk) return 0.0;
  return length;
}

int GetCurveEndPoints(const AcDbCurve* curve, AcGePoint3d& start, AcGePoint3d& end) {
  if (!curve) return kStatusOk;
  AcGePoint3d p;
  Acad::ErrorStatus es = curve->getStartPoint(p);
  if (es == Acad::eOk)
    start = p;
  else
    Trace((boost::wformat(L"\nError Getting SatartPoint 11: %d") % static_cast<int>(es)).str());
  es = curve->getEndPoint(p);
  if (es == Acad::eOk)
    end = p;
  else
    Trace((boost::wformat(L"\nError Getting EndPoint 11: %d") % static_cast<int>(es)).str());
  return kStatusOk;
}

int GetEntityEndPoints(const AcDbEntity* entity, AcGePoint3d& start, AcGePoint3d& end) {
  if (const AcDbCurve* curve = AcDbCurve::cast(entity)) GetCurveEndPoints(curve, start, end);
  return kStatusOk;
}

int CurveMidPoint(const AcDbEntity* entity, AcGePoint3d& point) {
  const AcDbCurve* curve = AcDbCurve::cast(entity);
  if (!curve) return kStatusOk;
  double start = 0.0, end = 0.0;
  curve->getStartParam(start);
  curve->getEndParam(end);
  if (start == end) {
    AcGePoint3d p;
    if (curve->getStartPoint(p) == Acad::eOk) point = p;
    return kStatusOk;
  }
  AcGePoint3d p;
  if (curve->getPointAtParam((start + end) * 0.5, p) == Acad::eOk)
    point = p;
  else
    Trace((boost::wformat(L"\nMidPoint Error. StartParam: %f, EndParam: %f, Name: <%s>") % start % end %
           curve->isA()->name())
              .str());
  return kStatusOk;
}

// Collects the numbers that define the curve and checks them together. Arcs, circles, ellipses and
// splines add their own data; other curves, polylines among them, are judged by their end points
// alone.
bool HasFiniteGeometry(const AcDbEntity* entity) {
  const AcDbCurve* curve = AcDbCurve::cast(entity);
  if (!curve) return false;
  std::vector<double> numbers;
  AcGePoint3d start, end;
  curve->getStartPoint(start);
  curve->getEndPoint(end);
  PushNumbers(numbers, start);
  PushNumbers(numbers, end);
  if (IsExactly(curve, AcDbArc::desc())) {
    const AcDbArc* arc = AcDbArc::cast(curve);
    numbers.push_back(arc->startAngle());
    numbers.push_back(arc->endAngle());
    numbers.push_back(arc->radius());
    PushNumbers(numbers, arc->center());
  } else if (IsExactly(curve, AcDbCircle::desc())) {
    const AcDbCircle* circle = AcDbCircle::cast(curve);
    numbers.push_back(circle->radius());
    PushNumbers(numbers, circle->center());
  } else if (IsExactly(curve, AcDbEllipse::desc())) {
    const AcDbEllipse* ellipse = AcDbEllipse::cast(curve);
    PushNumbers(numbers, ellipse->minorAxis());
    PushNumbers(numbers, ellipse->majorAxis());
    PushNumbers(numbers, ellipse->center());
  } else if (IsExactly(curve, AcDbSpline::desc())) {
    int degree = 0;
    Adesk::Boolean rational = false, closed = false, periodic = false;
    AcGePoint3dArray points;
    AcGeDoubleArray knots, weights;
    double pointTol = 0.0, knotTol = 0.0;
    if (AcDbSpline::cast(curve)->getNurbsData(degree, rational, closed, periodic, points, knots, weights, pointTol,
                                              knotTol) == Acad::eOk) {
      for (int i = 0; i < points.length(); ++i) PushNumbers(numbers, points[i]);
      for (int i = 0; i < knots.length(); ++i) numbers.push_back(knots[i]);
      for (int i = 0; i < weights.length(); ++i) numbers.push_back(weights[i]);
      numbers.push_back(pointTol);
      numbers.push_back(knotTol);
    }
  }
  if (numbers.empty()) return false;
  for (double v : numbers)
    if (!std::isfinite(v)) return false;
  return true;
}

int PlaneOfCurve(const AcDbEntity* entity, AcGePlane& plane) {
  bool planar = true;
  PlaneOfCurveChecked(entity, plane, planar);
  return kStatusOk;
}

// Tests samples, not the whole curve: both ends and the middle, then the normal for a conic, or
// two more points for another curve.
bool IsCurveOnPlane(const AcDbEntity* entity, const AcGePlane& plane) {
  AcGePoint3d start, end, mid;
  GetEntityEndPoints(entity, start, end);
  CurveMidPoint(entity, mid);
  if (!plane.isOn(start, g_PlaneTol) || !plane.isOn(end, g_PlaneTol) || !plane.isOn(mid, g_PlaneTol)) return false;
  // Three points of a circle or an arc can lie on a plane that cuts it;
  // only its own plane holds it whole.
  if (IsConic(entity)) return ConicNormal(entity).isParallelTo(plane.normal(), g_PlaneTol);
  const AcDbCurve* curve = AcDbCurve::cast(entity);
  if (!curve) return true;
  double s = 0.0, e = 0.0;
  curve->getStartParam(s);
  curve->getEndParam(e);
  // The quarter points catch a curve that meets the plane at its ends and its middle but leaves it
  // in between. With parameters 0 to 4 they are 1 and 3. A point that cannot be read does not
  // count against the curve.
  for (double f : {0.25, 0.75}) {
    AcGePoint3d p;
    if (curve->getPointAtParam(s + (e - s) * f, p) == Acad::eOk && !plane.isOn(p, g_PlaneTol)) return false;
  }
  return true;
}

bool IsCurvePlanar(const AcDbEntity* entity) {
  AcGePlane plane;
  bool planar = true;
  PlaneOfCurveChecked(entity, plane, planar);
  return planar && IsCurveOnPlane(entity, plane);
}

int FindWorkingPlane(const CurvePositionList& list, AcGePlane& plane) {
  plane = AcGePlane::kXYPlane;
  if (list.empty()) return kStatusOk;
  const AcDbEntity* head = list.front()->m_Curve;
  if (!IsExactly(head, AcDbLine::desc())) {
    PlaneOfCurve(head, plane);
    return kStatusOk;
  }
  AcGePoint3d s, e;
  GetEntityEndPoints(head, s, e);
  const AcGeLine3d line(s, e);
  for (auto it = std::next(list.begin()); it != list.end(); ++it) {
    AcGePoint3d p0, p1;
    GetEntityEndPoints((*it)->m_Curve, p0, p1);
    if (!p0.isEqualTo(p1, g_PlaneTol) && line.isColinearTo(AcGeLine3d(p0, p1), g_PlaneTol)) continue;
    AcGePoint3d t;
    if (!line.isOn(p0, g_PlaneTol)) t = p0;
    if (!line.isOn(p1, g_PlaneTol)) t = p1;
    const AcGePlane candidate(s, e, t);
    // A partner whose points all lie on the line spans no plane with it.
    if (!candidate.isValid() || line.isOn(t, g_PlaneTol)) continue;
    if (candidate.isOn(p0, g_PlaneTol) && candidate.isOn(p1, g_PlaneTol)) {
      plane = candidate;
      return kStatusOk;
    }
  }
  PlaneOfCurve(head, plane);
  return 1000;
}

int CollectCurvesOnPlane(CurvePositionList& source, CurvePositionList& destination, const AcGePlane& plane) {
  if (source.empty()) return kStatusFailed;
  destination.clear();
  for (auto it = source.begin(); it != source.end();) {
    auto next = std::next(it);
    if (IsCurveOnPlane((*it)->m_Curve, plane)) destination.splice(destination.end(), source, it);
    it = next;
  }
  return kStatusOk;
}

int DropNonPlanarEntities(CurvePositionList& list) {
  if (list.empty()) return 101;
  for (auto it = list.begin(); it != list.end();) {
    const AcDbEntity* entity = (*it)->m_Curve;
    if (!entity) {
      ShowWarningBox(L"PointerObject error #1101-1");
      ++it;
      continue;
    }
    if (IsExactly(entity, AcDbBlockReference::desc())) {
      ++it;
      continue;
    }
    AcGePlane plane;
    AcDb::Planarity planarity = AcDb::kNonPlanar;
    const Acad::ErrorStatus es = entity->getPlane(plane, planarity);
    if (es != Acad::eOk || planarity == AcDb::kNonPlanar)
      it = list.erase(it);
    else
      ++it;
  }
  return kStatusOk;
}

int CollectNextPlaneCurves(CurvePositionList& work, CurvePositionList& nextPlane, AcGePlane& next) {
  DropNonPlanarEntities(work);
  if (work.empty()) return kStatusFailed;
  if (FindWorkingPlane(work, next) == kStatusOk) {
    if (!IsCurveOnPlane(work.front()->m_Curve, next)) Trace(L"\n---Critical Mismatch 1---");
    CollectCurvesOnPlane(work, nextPlane, next);
  } else {
    nextPlane.clear();
    nextPlane.splice(nextPlane.end(), work);
  }
  return kStatusOk;
}

int AlignNormals(AcDbEntity* curve, const AcGeVector3d& normal) {
  if (IsExactly(curve, AcDbLine::desc())) {
    AcDbLine* line = AcDbLine::cast(curve);
    if (!line->normal().isCodirectionalTo(normal, g_PlaneTol)) line->setNormal(normal);
  } else if (IsExactly(curve, AcDbArc::desc())) {
    AcDbArc* arc = AcDbArc::cast(curve);
    if (!arc->normal().isCodirectionalTo(normal, g_PlaneTol)) {
      // Reversing the normal mirrors the angle reference: the same points
      // are covered from 3 pi - end to 3 pi - start.
      const double twoPi = 2.0 * M_PI;
      double start = 3.0 * M_PI - arc->endAngle();
      double end = 3.0 * M_PI - arc->startAngle();
      if (!(start < twoPi)) start -= twoPi;
      if (!(end < twoPi)) end -= twoPi;
      arc->setStartAngle(start);
      arc->setEndAngle(end);
      arc->setNormal(normal);
    }
  } else if (IsExactly(curve, AcDbCircle::desc())) {
    AcDbCircle* circle = AcDbCircle::cast(curve);
    if (!circle->normal().isCodirectionalTo(normal, g_PlaneTol)) circle->setNormal(normal);
  }
  return kStatusOk;
}

// Moves the plane's origin to the world origin and its normal to Z, so a point on the plane gets z
// 0 and one 2 units along the normal gets z 2. XYToPlaneMatrix reads the same axes and undoes it.
AcGeMatrix3d PlaneToXYMatrix(const AcGePlane& plane) {
  AcGePoint3d origin;
  AcGeVector3d x, y;
  plane.getCoordSystem(origin, x, y);
  AcGeMatrix3d matrix;
  matrix.setToAlignCoordSys(origin, x, y, plane.normal(), AcGePoint3d::kOrigin, AcGeVector3d::kXAxis,
                            AcGeVector3d::kYAxis, AcGeVector3d::kZAxis);
  return matrix;
}

AcGeMatrix3d XYToPlaneMatrix(const AcGePlane& plane) {
  AcGePoint3d origin;
  AcGeVector3d x, y;
  plane.getCoordSystem(origin, x, y);
  AcGeMatrix3d matrix;
  matrix.setToAlignCoordSys(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, AcGeVector3d::kZAxis,
                            origin, x, y, plane.normal());
  return matrix;
}

int PlaneToXY(AcGePoint3d& point, const AcGePlane& plane) {
  point.transformBy(PlaneToXYMatrix(plane));
  return kStatusOk;
}

int XYToPlane(AcDbEntity* entity, const AcGePlane& plane) {
  if (!entity) return kStatusOk;
  return entity->transformBy(XYToPlaneMatrix(plane)) == Acad::eOk ? kStatusOk : kStatusFailed;
}

int TransformToPlaneXY(AcDbEntity* entity, const AcGePlane& plane) {
  if (!entity) {
    ShowWarningBox(L"Error 402-50");
    return kStatusOk;
  }
  if (entity->transformBy(PlaneToXYMatrix(plane)) != Acad::eOk) {
    Trace(L"\nTransform Error");
    return kStatusFailed;
  }
  return kStatusOk;
}

int TransformAllToPlaneXY(const CurvePositionList& list, const AcGePlane& plane) {
  for (const CurvePosition& position : list) TransformToPlaneXY(position->m_Curve, plane);
  return kStatusOk;
}

// Deletes an entity together with its entry, so it must run before ChooseWorkingPlane stores
// positions of the entries. The finite test comes first because the plane tests compute with those
// numbers; lengths are measured only on what is left.
void FilterCollectedCurves(CDivData& run) {
  CurvesBySource& curves = run.m_Curves.get<BySourceId>();
  for (auto it = curves.begin(); it != curves.end();) {
    AcDbEntity* curve = it->m_Curve;
    if (!HasFiniteGeometry(curve) || !IsCurvePlanar(curve)) {
      delete curve;
      it = curves.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = curves.begin(); it != curves.end();) {
    AcDbEntity* curve = it->m_Curve;
    if (GetCurveLength(curve) < kMinimumCurveLength) {
      delete curve;
      it = curves.erase(it);
    } else {
      ++it;
    }
  }
}

bool ChooseWorkingPlane(CDivData& run, AcGePlane& plane, CurvePositionList& work) {
  work.clear();
  CurvesBySource& curves = run.m_Curves.get<BySourceId>();
  for (auto it = curves.begin(); it != curves.end(); ++it) {
    if (IsExactly(it->m_Curve, AcDbCircle::desc()) || IsExactly(it->m_Curve, AcDbArc::desc()))
      work.push_front(it);
    else
      work.push_back(it);
  }
  CurvePositionList candidates(work);
  std::multimap<int, AcGePlane> counts;
  // The lines that found no plane. A later line on one of them would look
  // among fewer partners for the same plane and find none either: it is
  // not asked again, which keeps a drawing of many copies of one line
  // linear.
  std::vector<AcGeLine3d> planeless;
  const auto onPlanelessLine = [&planeless](const AcDbEntity* entity) {
    if (planeless.empty() || !IsExactly(entity, AcDbLine::desc())) return false;
    AcGePoint3d s, e;
    GetEntityEndPoints(entity, s, e);
    if (s.isEqualTo(e, g_PlaneTol)) return false;
    const AcGeLine3d line(s, e);
    for (const AcGeLine3d& known : planeless)
      if (known.isColinearTo(line, g_PlaneTol)) return true;
    return false;
  };
  try {
    while (!candidates.empty()) {
      AcGePlane found;
      const AcDbEntity* head = candidates.front()->m_Curve;
      if (onPlanelessLine(head)) {
        candidates.pop_front();
        ThrowIfCancelRequested();
        continue;
      }
      const int status = FindWorkingPlane(candidates, found);
      if (status == 1000 && IsExactly(head, AcDbLine::desc())) {
        AcGePoint3d s, e;
        GetEntityEndPoints(head, s, e);
        if (!s.isEqualTo(e, g_PlaneTol)) planeless.emplace_back(s, e);
      }
      if (status == kStatusOk) {
        int count = 1;
        for (auto it = std::next(candidates.begin()); it != candidates.end();) {
          if (IsCurveOnPlane((*it)->m_Curve, found)) {
            it = candidates.erase(it);
            ++count;
          } else {
            ++it;
          }
        }
        counts.insert(std::make_pair(count, found));
      }
      candidates.pop_front();
      ThrowIfCancelRequested();
    }
  } catch (const kvl_exception& e) {
    if (KvlErrorCode(e) == CancelledByUser) {
      candidates.clear();
      counts.clear();
      throw e;
    }
  }
  if (counts.empty()) return false;
  plane = counts.rbegin()->second;
  return true;
}

int ProjectCurvesToWorkingPlane(CDivData& run, AcGePlane plane, CurvePositionList& work, RunCurveList& curves) {
  CurvesBySource& index = run.m_Curves.get<BySourceId>();
  CurvePositionList onPlane;
  CollectCurvesOnPlane(work, onPlane, plane);
  plane = Upward(plane);
  for (const CurvePosition& position : onPlane) AlignNormals(position->m_Curve, plane.normal());

  while (!work.empty()) {
    ThrowIfCancelRequested();
    const size_t waiting = work.size();
    CurvePositionList nextList;
    AcGePlane next;
    if (CollectNextPlaneCurves(work, nextList, next) == kStatusFailed) break;
    // A cycle that moved nothing would repeat for ever: what is left cannot
    // be placed and stays unprojected.
    if (nextList.empty() && work.size() == waiting) break;
    next = Upward(next);
    for (const CurvePosition& position : nextList) AlignNormals(position->m_Curve, next.normal());
    for (auto it = nextList.begin(); it != nextList.end();) {
      const AcDbCurve* curve = AcDbCurve::cast((*it)->m_Curve);
      if (!curve) {
        ++it;
        continue;
      }
      AcDbCurve* projected = nullptr;
      const Acad::ErrorStatus es = curve->getOrthoProjectedCurve(plane, projected);
      if (es == Acad::eOk && projected) {
        delete curve;
        index.modify(*it, [projected](CollectedCurve& entry) { entry.m_Curve = projected; });
        ++it;
        continue;
      }
      // A curve that cannot be projected (a circle seen edge-on, a line
      // perpendicular to the plane) bounds nothing on the plane; kept as it
      // is, it would be measured where it does not lie.
      Trace((boost::wformat(L"\ngetOrthoProjectedCurve Error: (%d)") % static_cast<int>(es)).str());
      it = nextList.erase(it);
    }
    onPlane.splice(onPlane.end(), nextList);
  }

  plane = PlaneAtSelection(onPlane, plane);
  g_WorkingPlane = plane;
  run.m_WorkingPlane = plane;
  for (auto it = onPlane.begin(); it != onPlane.end();) {
    if (TransformToPlaneXY((*it)->m_Curve, plane) == kStatusFailed && IsConic((*it)->m_Curve))
      it = onPlane.erase(it);
    else
      ++it;
  }
  curves.clear();
  for (const CurvePosition& position : onPlane) curves.push_back(position->m_Curve);
  onPlane.clear();
  return kStatusOk;
}
