// Curves: lines, arcs, circles, ellipses, splines and polylines.
//
// Conventions of the host, which the geometry library's curves share so that
// a parameter means the same point on a database curve and on its twin:
// - A line's parameter is the distance from its start point.
// - Arcs and circles lie in the plane of their normal; angles are measured
//   counter-clockwise about the normal from the plane's reference direction
//   (AcGeVector3d::perpVector of the normal, the arbitrary-axis rule). The
//   parameter is the angle; an arc's end parameter is above its start.
// - An ellipse has a centre, a major axis vector, a normal and a radius
//   ratio; its minor axis is normal x major axis scaled by the ratio. Its
//   parameter is the eccentric anomaly t of centre + major cos t + minor
//   sin t; its start and end angles are the geometric angles from the major
//   axis of the points at the start and end parameters.
// - A spline is a NURBS curve over its knot range.
// - A polyline's parameter i + f lies on segment i (from vertex i to
//   vertex i + 1), f of the way along it; a closed polyline with n vertices
//   has n segments and the end parameter n, an open one n - 1. A bulge is
//   tan(sweep / 4) of the arc of a segment, positive counter-clockwise about
//   the polyline's normal.
#pragma once

#include <arx/db_entity.h>

#include <vector>

class AcGeCurve3d;

class AcDbCurve : public AcDbEntity {
  ARX_DECLARE_CLASS(AcDbCurve)
 public:
  virtual bool isClosed() const;
  virtual bool isPeriodic() const;
  virtual Acad::ErrorStatus getStartParam(double& param) const;
  virtual Acad::ErrorStatus getEndParam(double& param) const;
  virtual Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const;
  virtual Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const;
  // A parameter outside [start, end] gives eInvalidInput.
  virtual Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const;
  // A point farther than the global point tolerance from the curve gives
  // eInvalidInput.
  virtual Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const;
  // The distance along the curve from its start.
  virtual Acad::ErrorStatus getDistAtParam(double param, double& dist) const;
  virtual Acad::ErrorStatus getParamAtDist(double dist, double& param) const;
  virtual Acad::ErrorStatus getDistAtPoint(const AcGePoint3d& point, double& dist) const;
  virtual Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const;
  virtual Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& firstDeriv) const;
  virtual Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& givenPoint, AcGePoint3d& pointOnCurve,
                                              bool extend = false) const;
  // The area enclosed by the curve and the chord from its end to its start,
  // unsigned.
  virtual Acad::ErrorStatus getArea(double& area) const;
  // The pieces between consecutive parameters (sorted; parameters at or
  // outside the ends are dropped), as new non-resident curves of the same
  // kind appended to the array (a circle's pieces are arcs). Circles, full
  // ellipses and closed polylines have no seam: their pieces run from cut
  // to cut and round to the first cut, so circles and ellipses need two
  // cuts. eInvalidInput when no parameter is inside.
  virtual Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& curveSegments) const;
  // The orthogonal projection onto the plane as a new curve: lines stay
  // lines; an arc or circle stays one on a parallel plane and becomes an
  // ellipse on a tilted one; ellipses stay ellipses, splines splines.
  // eInvalidPlane for an invalid plane, eNotApplicable when the projection
  // degenerates (a circle seen edge-on).
  virtual Acad::ErrorStatus getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const;
  // The curve as a new geometry library curve (the caller deletes it), for
  // lines, arcs, circles, ellipses and splines.
  virtual Acad::ErrorStatus getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol& tol = AcGeContext::gTol) const;

 protected:
  AcDbCurve() = default;
  AcDbCurve(const AcDbCurve&) = default;
};

class AcDbLine : public AcDbCurve {
  ARX_DECLARE_DB_CLASS(AcDbLine)
 public:
  AcDbLine() = default;
  AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : m_Start(start), m_End(end) {}

  AcGePoint3d startPoint() const { return m_Start; }
  Acad::ErrorStatus setStartPoint(const AcGePoint3d& point);
  AcGePoint3d endPoint() const { return m_End; }
  Acad::ErrorStatus setEndPoint(const AcGePoint3d& point);
  // The extrusion direction.
  AcGeVector3d normal() const { return m_Normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  double thickness() const { return m_Thickness; }
  Acad::ErrorStatus setThickness(double thickness);

  bool isClosed() const override { return false; }
  Acad::ErrorStatus getStartParam(double& param) const override;
  Acad::ErrorStatus getEndParam(double& param) const override;
  Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const override;
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
  Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& firstDeriv) const override;
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& givenPoint, AcGePoint3d& pointOnCurve,
                                      bool extend = false) const override;
  Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& curveSegments) const override;
  Acad::ErrorStatus getArea(double& area) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;
  Acad::ErrorStatus getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const override;
  Acad::ErrorStatus getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol& tol = AcGeContext::gTol) const override;

 private:
  AcGePoint3d m_Start, m_End;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
  double m_Thickness = 0.0;
};

// A full circle in the plane of its normal; its parameter is the angle from
// the reference direction, 0 to 2 pi.
class AcDbCircle : public AcDbCurve {
  ARX_DECLARE_DB_CLASS(AcDbCircle)
 public:
  AcDbCircle() = default;
  AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);

  AcGePoint3d center() const { return m_Center; }
  Acad::ErrorStatus setCenter(const AcGePoint3d& center);
  double radius() const { return m_Radius; }
  // A radius that is not positive gives eInvalidInput.
  Acad::ErrorStatus setRadius(double radius);
  AcGeVector3d normal() const { return m_Normal; }
  // A zero vector gives eInvalidInput.
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  double thickness() const { return m_Thickness; }
  Acad::ErrorStatus setThickness(double thickness);
  double circumference() const;

  bool isClosed() const override { return true; }
  bool isPeriodic() const override { return true; }
  Acad::ErrorStatus getStartParam(double& param) const override;
  Acad::ErrorStatus getEndParam(double& param) const override;
  Acad::ErrorStatus getArea(double& area) const override;
  // A non-uniform scale gives eCannotScaleNonUniformly.
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& entity) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;
  Acad::ErrorStatus getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const override;
  Acad::ErrorStatus getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol& tol = AcGeContext::gTol) const override;

 private:
  friend struct AcDbImpl;
  AcGePoint3d m_Center;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
  double m_Radius = 1.0;
  double m_Thickness = 0.0;
};

// A circle's part from its start angle counter-clockwise to its end angle.
// The angles are kept in [0, 2 pi); the end parameter is the end angle, plus
// 2 pi when it is not above the start angle.
class AcDbArc : public AcDbCurve {
  ARX_DECLARE_DB_CLASS(AcDbArc)
 public:
  AcDbArc() = default;
  AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle);
  AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle, double endAngle);

  AcGePoint3d center() const { return m_Center; }
  Acad::ErrorStatus setCenter(const AcGePoint3d& center);
  double radius() const { return m_Radius; }
  Acad::ErrorStatus setRadius(double radius);
  AcGeVector3d normal() const { return m_Normal; }
  // Keeps the angles as numbers, now measured from the new normal's
  // reference direction.
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  double thickness() const { return m_Thickness; }
  Acad::ErrorStatus setThickness(double thickness);
  double startAngle() const { return m_StartAngle; }
  Acad::ErrorStatus setStartAngle(double angle);
  double endAngle() const { return m_EndAngle; }
  Acad::ErrorStatus setEndAngle(double angle);
  double totalAngle() const;
  double length() const { return m_Radius * totalAngle(); }

  bool isClosed() const override { return false; }
  Acad::ErrorStatus getStartParam(double& param) const override;
  Acad::ErrorStatus getEndParam(double& param) const override;
  Acad::ErrorStatus getArea(double& area) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& entity) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;
  Acad::ErrorStatus getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const override;
  Acad::ErrorStatus getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol& tol = AcGeContext::gTol) const override;

 private:
  friend struct AcDbImpl;
  AcGePoint3d m_Center;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
  double m_Radius = 1.0;
  double m_Thickness = 0.0;
  double m_StartAngle = 0.0;
  double m_EndAngle = 0.0;
};

class AcDbEllipse : public AcDbCurve {
  ARX_DECLARE_DB_CLASS(AcDbEllipse)
 public:
  AcDbEllipse() = default;
  // startAngle and endAngle are parameters (eccentric anomalies), as in
  // the drawing file.
  AcDbEllipse(const AcGePoint3d& center, const AcGeVector3d& unitNormal, const AcGeVector3d& majorAxis,
              double radiusRatio, double startParam = 0.0, double endParam = 6.28318530717958647692);
  // eInvalidInput for a zero normal or major axis, a major axis not
  // perpendicular to the normal, or a ratio outside (0, 1].
  Acad::ErrorStatus set(const AcGePoint3d& center, const AcGeVector3d& unitNormal, const AcGeVector3d& majorAxis,
                        double radiusRatio, double startParam = 0.0, double endParam = 6.28318530717958647692);

  AcGePoint3d center() const { return m_Center; }
  Acad::ErrorStatus setCenter(const AcGePoint3d& center);
  AcGeVector3d normal() const { return m_Normal; }
  AcGeVector3d majorAxis() const { return m_Major; }
  AcGeVector3d minorAxis() const;
  double radiusRatio() const { return m_Ratio; }
  Acad::ErrorStatus setRadiusRatio(double ratio);
  double majorRadius() const { return m_Major.length(); }
  double minorRadius() const { return m_Major.length() * m_Ratio; }

  // Geometric angles from the major axis.
  double startAngle() const { return angleAtParam(m_StartParam); }
  double endAngle() const { return angleAtParam(m_EndParam); }
  Acad::ErrorStatus setStartAngle(double angle) { return setStartParam(paramAtAngle(angle)); }
  Acad::ErrorStatus setEndAngle(double angle) { return setEndParam(paramAtAngle(angle)); }
  Acad::ErrorStatus setStartParam(double param);
  Acad::ErrorStatus setEndParam(double param);
  double paramAtAngle(double angle) const;
  double angleAtParam(double param) const;
  bool isNull() const { return m_Major.isZeroLength(); }

  bool isClosed() const override;
  bool isPeriodic() const override { return isClosed(); }
  Acad::ErrorStatus getStartParam(double& param) const override;
  Acad::ErrorStatus getEndParam(double& param) const override;
  Acad::ErrorStatus getArea(double& area) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;
  Acad::ErrorStatus getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const override;
  Acad::ErrorStatus getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol& tol = AcGeContext::gTol) const override;

 private:
  friend struct AcDbImpl;
  AcGePoint3d m_Center;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
  AcGeVector3d m_Major{1.0, 0.0, 0.0};
  double m_Ratio = 1.0;
  double m_StartParam = 0.0;
  double m_EndParam = 6.28318530717958647692;
};

class AcDbSpline : public AcDbCurve {
  ARX_DECLARE_DB_CLASS(AcDbSpline)
 public:
  AcDbSpline() = default;
  AcDbSpline(int degree, bool rational, bool closed, bool periodic, const AcGePoint3dArray& controlPoints,
             const AcGeDoubleArray& knots, const AcGeDoubleArray& weights, double controlPtTol = 0.0,
             double knotTol = 0.0);

  // eInvalidInput unless degree >= 1, at least degree + 1 control points,
  // control points + degree + 1 knots in ascending order, and (rational)
  // one positive weight per control point.
  Acad::ErrorStatus setNurbsData(int degree, bool rational, bool closed, bool periodic,
                                 const AcGePoint3dArray& controlPoints, const AcGeDoubleArray& knots,
                                 const AcGeDoubleArray& weights, double controlPtTol = 0.0, double knotTol = 0.0);
  // eNotApplicable for a null spline. A non-rational spline gives an empty
  // weight array.
  Acad::ErrorStatus getNurbsData(int& degree, Adesk::Boolean& rational, Adesk::Boolean& closed,
                                 Adesk::Boolean& periodic, AcGePoint3dArray& controlPoints, AcGeDoubleArray& knots,
                                 AcGeDoubleArray& weights, double& controlPtTol, double& knotTol) const;

  // Fit data is carried along (read from and written to drawings); the
  // curve itself is its NURBS data.
  Acad::ErrorStatus setFitData(const AcGePoint3dArray& fitPoints, int degree, double fitTolerance,
                               const AcGeVector3d& startTangent, const AcGeVector3d& endTangent);
  Acad::ErrorStatus getFitData(AcGePoint3dArray& fitPoints, int& degree, double& fitTolerance,
                               Adesk::Boolean& tangentsExist, AcGeVector3d& startTangent,
                               AcGeVector3d& endTangent) const;
  bool hasFitData() const { return m_FitPoints.length() > 0; }
  int numFitPoints() const { return m_FitPoints.length(); }
  Acad::ErrorStatus purgeFitData();

  int degree() const { return m_Degree; }
  bool isRational() const { return m_Rational; }
  int numControlPoints() const { return m_Points.length(); }
  Acad::ErrorStatus getControlPointAt(int index, AcGePoint3d& point) const;
  int numKnots() const { return m_Knots.length(); }
  // A spline without control points.
  bool isNull() const { return m_Points.isEmpty(); }

  bool isClosed() const override;
  bool isPeriodic() const override { return m_Periodic; }
  Acad::ErrorStatus getStartParam(double& param) const override;
  Acad::ErrorStatus getEndParam(double& param) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  // Planar when the control points lie in one plane, linear when on one line.
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;
  Acad::ErrorStatus getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const override;
  Acad::ErrorStatus getAcGeCurve(AcGeCurve3d*& curve, const AcGeTol& tol = AcGeContext::gTol) const override;

 private:
  int m_Degree = 3;
  bool m_Rational = false;
  bool m_Closed = false;
  bool m_Periodic = false;
  AcGePoint3dArray m_Points;
  AcGeDoubleArray m_Knots;
  AcGeDoubleArray m_Weights;
  double m_PointTol = 0.0;
  double m_KnotTol = 0.0;
  AcGePoint3dArray m_FitPoints;
  int m_FitDegree = 3;
  double m_FitTol = 0.0;
  AcGeVector3d m_StartTangent, m_EndTangent;
};

// A vertex of a polyline in the coordinates of its plane. An old-style
// polyline's vertices also carry their flags as drawings give them (1 a
// vertex made by curve fitting, 2 with a curve-fit tangent direction, 8 a
// vertex made by spline fitting, 16 a control point of the spline frame,
// which is not on the curve).
struct ArxPolyVertex {
  AcGePoint2d point;
  double bulge = 0.0;
  double startWidth = -1.0;  // -1: the constant width applies
  double endWidth = -1.0;
  int flags = 0;
  double tangent = 0.0;  // the curve-fit tangent direction, with flag 2
};

// The vertex flag of a spline frame's control point.
constexpr int kArxFrameVertex = 16;

// The lightweight polyline: 2D vertices in the plane of its normal at its
// elevation.
class AcDbPolyline : public AcDbCurve {
  ARX_DECLARE_DB_CLASS(AcDbPolyline)
 public:
  enum SegType { kLine = 0, kArc = 1, kCoincident = 2, kPoint = 3, kEmpty = 4 };

  explicit AcDbPolyline(unsigned int reservedVertices = 0);

  // Inserts before index (index == numVerts() appends); eInvalidIndex past
  // the end. A width of -1 means the constant width.
  Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& point, double bulge = 0.0,
                                double startWidth = -1.0, double endWidth = -1.0, Adesk::Int32 vertexId = 0);
  Acad::ErrorStatus removeVertexAt(unsigned int index);
  unsigned int numVerts() const { return static_cast<unsigned int>(m_Vertices.size()); }
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& point) const;
  // The vertex in world coordinates.
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& point) const;
  Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& point);
  Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
  Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
  Acad::ErrorStatus getStartWidthAt(unsigned int index, double& width) const;
  Acad::ErrorStatus getEndWidthAt(unsigned int index, double& width) const;
  Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
  Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
  SegType segType(unsigned int index) const;
  bool isOnlyLines() const;

  bool closed() const { return m_Closed; }
  void setClosed(bool closed) { m_Closed = closed; }
  // eNotApplicable when the vertices carry widths of their own.
  Acad::ErrorStatus getConstantWidth(double& width) const;
  Acad::ErrorStatus setConstantWidth(double width);
  double constantWidth() const { return m_ConstantWidth; }
  double elevation() const { return m_Elevation; }
  void setElevation(double elevation) { m_Elevation = elevation; }
  AcGeVector3d normal() const { return m_Normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  double thickness() const { return m_Thickness; }
  Acad::ErrorStatus setThickness(double thickness);

  bool isClosed() const override;
  Acad::ErrorStatus getStartParam(double& param) const override;
  Acad::ErrorStatus getEndParam(double& param) const override;
  Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const override;
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
  Acad::ErrorStatus getFirstDeriv(double param, AcGeVector3d& firstDeriv) const override;
  Acad::ErrorStatus getClosestPointTo(const AcGePoint3d& givenPoint, AcGePoint3d& pointOnCurve,
                                      bool extend = false) const override;
  // Exact: the polygon of the vertices plus or minus the circular segments
  // of the arcs; unsigned; an open polyline counts as closed.
  Acad::ErrorStatus getArea(double& area) const override;
  Acad::ErrorStatus getSplitCurves(const AcGeDoubleArray& params, AcDbVoidPtrArray& curveSegments) const override;
  Acad::ErrorStatus getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const override;
  // Refuses a non-uniform scale (eCannotScaleNonUniformly).
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  // Lines and arcs, one per segment with length.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;

  // The stand-in's own: the vertices in plane coordinates.
  const std::vector<ArxPolyVertex>& vertices() const { return m_Vertices; }

 private:
  std::vector<ArxPolyVertex> m_Vertices;
  bool m_Closed = false;
  double m_ConstantWidth = 0.0;
  double m_Elevation = 0.0;
  double m_Thickness = 0.0;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
};

// The old-style 2D polyline, with its vertices (in the plane of its normal,
// z ignored) held in the polyline itself. The curve runs through the
// vertices that are no spline frame control points.
class AcDb2dPolyline : public AcDbCurve {
  ARX_DECLARE_DB_CLASS(AcDb2dPolyline)
 public:
  AcDb2dPolyline() = default;
  AcDb2dPolyline(AcDb::Poly2dType type, const AcGePoint3dArray& vertices, double elevation = 0.0,
                 bool closed = false, double defaultStartWidth = 0.0, double defaultEndWidth = 0.0,
                 const AcGeDoubleArray* bulges = nullptr);

  AcDb::Poly2dType polyType() const { return m_Type; }
  Acad::ErrorStatus setPolyType(AcDb::Poly2dType type);
  Acad::ErrorStatus makeClosed();
  Acad::ErrorStatus makeOpen();
  double elevation() const { return m_Elevation; }
  Acad::ErrorStatus setElevation(double elevation);
  AcGeVector3d normal() const { return m_Normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  double defaultStartWidth() const { return m_StartWidth; }
  double defaultEndWidth() const { return m_EndWidth; }
  Acad::ErrorStatus setDefaultStartWidth(double width);
  Acad::ErrorStatus setDefaultEndWidth(double width);

  bool isLinetypeGenerationOn() const { return m_LinetypeGeneration; }
  Acad::ErrorStatus setLinetypeGenerationOn();
  Acad::ErrorStatus setLinetypeGenerationOff();

  // The stand-in's own vertex access (plane coordinates), control points
  // of a spline frame included.
  int numVertices() const { return static_cast<int>(m_Vertices.size()); }
  AcGePoint3d vertexPosition(int index) const;
  double vertexBulge(int index) const;
  const std::vector<ArxPolyVertex>& vertices() const { return m_Vertices; }
  Acad::ErrorStatus appendVertex(const AcGePoint3d& position, double bulge = 0.0);
  Acad::ErrorStatus appendVertex(const ArxPolyVertex& vertex);

  bool isClosed() const override;
  Acad::ErrorStatus getStartParam(double& param) const override;
  Acad::ErrorStatus getEndParam(double& param) const override;
  Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const override;
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
  Acad::ErrorStatus getArea(double& area) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;

  // The same polyline as a lightweight one (the common geometry of both).
  AcDbPolyline* asLightweight() const;

 private:
  // The vertices the curve runs through.
  std::vector<ArxPolyVertex> curveVertices() const;

  AcDb::Poly2dType m_Type = AcDb::k2dSimplePoly;
  std::vector<ArxPolyVertex> m_Vertices;
  bool m_Closed = false;
  bool m_LinetypeGeneration = false;
  double m_Elevation = 0.0;
  double m_StartWidth = 0.0, m_EndWidth = 0.0;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
};

class AcDb3dPolyline : public AcDbCurve {
  ARX_DECLARE_DB_CLASS(AcDb3dPolyline)
 public:
  AcDb3dPolyline() = default;
  AcDb3dPolyline(AcDb::Poly3dType type, const AcGePoint3dArray& vertices, bool closed = false);

  AcDb::Poly3dType polyType() const { return m_Type; }
  Acad::ErrorStatus setPolyType(AcDb::Poly3dType type);
  Acad::ErrorStatus makeClosed();
  Acad::ErrorStatus makeOpen();
  // The stand-in's own vertex access (world coordinates), with the vertex
  // flags of ArxPolyVertex; the curve runs through the vertices that are
  // no spline frame control points.
  int numVertices() const { return m_Points.length(); }
  AcGePoint3d vertexPosition(int index) const { return m_Points[index]; }
  int vertexFlags(int index) const;
  Acad::ErrorStatus appendVertex(const AcGePoint3d& position, int flags = 0);

  bool isClosed() const override;
  Acad::ErrorStatus getStartParam(double& param) const override;
  Acad::ErrorStatus getEndParam(double& param) const override;
  Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
  Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
  Acad::ErrorStatus getParamAtPoint(const AcGePoint3d& point, double& param) const override;
  Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
  Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
  Acad::ErrorStatus getArea(double& area) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getOrthoProjectedCurve(const AcGePlane& plane, AcDbCurve*& projectedCurve) const override;
  // Lines, one per segment with length.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;

 private:
  AcGePoint3dArray curvePoints() const;

  AcDb::Poly3dType m_Type = AcDb::k3dSimplePoly;
  AcGePoint3dArray m_Points;
  std::vector<int> m_Flags;  // per vertex; empty when all are 0
  bool m_Closed = false;
};
