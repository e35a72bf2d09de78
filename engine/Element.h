// The boundary engine's unit of geometry: one planar curve piece (line, arc,
// circle, point, NURBS spline or elliptical arc) with its id, its own 2D
// curve, pending split parameters, division points with a spatial index, a
// bounding box, its length, a parameter tolerance and an optional link to
// the database curve it was made from.
#pragma once

#include <arx/ge.h>
#include <arx/rx.h>

#include <boost/any.hpp>
#include <boost/container/deque.hpp>
#include <boost/container/flat_set.hpp>
#include <boost/container/list.hpp>
#include <boost/container/map.hpp>
#include <boost/container/set.hpp>
#include <boost/container/small_vector.hpp>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Tolerances.h"

class AcDbEllipse;
class AcDbSpline;

// The engine's 2D point, box and segment for spatial indexes.
typedef boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian> EnginePoint;
typedef boost::geometry::model::box<EnginePoint> EngineBox;
typedef boost::geometry::model::segment<EnginePoint> EngineSegment;

inline EnginePoint ToEnginePoint(const AcGePoint2d& p) { return EnginePoint(p.x, p.y); }
inline AcGePoint2d ToGePoint(const EnginePoint& p) {
  return AcGePoint2d(p.get<0>(), p.get<1>());
}

// Element type codes.
typedef std::uint16_t ElementType;
enum : ElementType {
  kLineElement = 0,     // AcGeLineSeg2d
  kArcElement = 1,      // AcGeCircArc2d
  kCircleElement = 2,   // AcGeCircArc2d, a full circle
  kPointElement = 3,    // no curve; m_pPoint
  kSplineElement = 4,   // AcGeNurbCurve2d
  kEllipseElement = 5,  // AcGeEllipArc2d (full ellipses included)
  // Neither curve nor point (an object of another class, a failed
  // conversion, a point vector of another size): always invalid.
  kEmptyElement = 6,
};

// The ordered set of an element's split parameters.
typedef boost::container::flat_set<double, std::less<double>, boost::container::small_vector<double, 4>>
    SplitParamSet;

class CKvlElement;
// A list of elements that owns them; elements move between lists by
// splicing their nodes.
typedef boost::container::list<CKvlElement*> CKvlElementList;

// A division point of the element's curve as the division tree holds it:
// its position and the index of its entry in m_DivisionPoints.
typedef std::pair<EnginePoint, std::size_t> DivisionPoint;
// A division entry: the curve parameter and a link that is empty or holds
// the entry's DivisionPoint record. Entries and records name each other by
// value and index, so a copied element is self-contained.
typedef std::pair<double, boost::any> DivisionEntry;
// A double-ended queue that allocates nothing while it is empty: lines and
// arcs, most of the elements, have no division entries.
typedef boost::container::deque<DivisionEntry> DivisionEntryQueue;
typedef boost::geometry::index::rtree<DivisionPoint, boost::geometry::index::rstar<16, 4, 4, 32>>
    DivisionTree;

// A point of a spline and its parameter there.
struct SplineSample {
  AcGePoint2d m_Point;
  double m_Param;
};

// One vertex of a polyline or hatch boundary: the point and the bulge of the
// segment that starts there (tan of a quarter of its included angle,
// positive counter-clockwise; after the last vertex, back to the first).
struct PolylineVertex {
  AcGePoint2d m_Point;
  double m_Bulge = 0.0;
};

// The ordered boundary points of a loop by running index.
typedef boost::container::map<int, AcGePoint3d> LoopPointMap;

// A list of points, each with an opaque link destroyed with its pair.
typedef std::list<std::pair<AcGePoint2d, boost::any>> LinkedPointList;

// The piece of a spline that a line or arc element stands for, where the
// element is one of the lines and arcs that follow a spline within the run's
// tolerance: the spline's curve in the working plane, shared by every
// element made from it and by their copies and never changed, and the
// spline's parameters at the element's start and at its end (`from` above
// `to` where the element runs against the spline). Regions are measured on
// this piece; the element itself, its division points and everything drawn
// from it stay as they are.
struct SplineSpan {
  std::shared_ptr<const AcGeCurve2d> curve;
  double from = 0.0;
  double to = 0.0;
  // The parameter of the point of the spline nearest point, searched from
  // the parameter `share` of the way from `from` to `to` and kept between
  // `lo` and `hi` (either order).
  double ParamNear(const AcGePoint2d& point, double share, double lo, double hi) const;
};

// The parameter between lo and hi (either order) of the curve's point
// nearest point, by Newton's steps from guess: the nearest point of the
// piece of the curve around guess, not necessarily of the whole curve.
double NearestCurveParam(const AcGeCurve2d& curve, const AcGePoint2d& point, double guess, double lo, double hi);

// An element's parameter tolerance (m_ParamTol) spans this share of
// m_ElementalFuzz of length along its curve: split parameters closer than
// that are one, and a parameter that close to an end is no inner one.
constexpr double kParamTolShare = 0.45;

// Written by every thread that makes elements (the processing thread, the
// results dialog's merge thread), the counter under its mutex; the curve
// mutex is held by any thread while it evaluates or splits a database curve.
extern std::int32_t g_ElementIdCounter;  // the last id given; never reset
extern boost::mutex g_ElementIdMutex;    // around the increment and its read
extern boost::mutex g_CurveEvalMutex;    // database splits

// While one stands on a thread, the elements that thread makes take their ids
// from it instead of the counter: last + 1, last + 2 ... in the order they
// are made. Work done apart on several threads numbers its elements this way
// and moves them to their place among the run's ids once every part is done
// (MoveGivenIds), so that they carry the ids one thread would have given.
class ScopedElementIds {
 public:
  explicit ScopedElementIds(std::int32_t last);
  ~ScopedElementIds();
  ScopedElementIds(const ScopedElementIds&) = delete;
  ScopedElementIds& operator=(const ScopedElementIds&) = delete;
  std::int32_t Given() const { return m_Next - m_Last; }
  std::int32_t Next() { return ++m_Next; }

 private:
  std::int32_t m_Last;
  std::int32_t m_Next;
  ScopedElementIds* m_Outer;
};

class CKvlElement {
 public:
  // Orders list positions by the id of their element, ascending.
  struct ElementComparator2 {
    bool operator()(const CKvlElementList::iterator& a, const CKvlElementList::iterator& b) const {
      return (*a)->m_Id < (*b)->m_Id;
    }
    bool operator()(const CKvlElementList::const_iterator& a,
                    const CKvlElementList::const_iterator& b) const {
      return (*a)->m_Id < (*b)->m_Id;
    }
  };

  // From the database curve at a position of the run's curve list; the
  // element keeps the position as its source link (except lines and
  // straight splines).
  explicit CKvlElement(RunCurveList::iterator source);
  // Takes ownership of the curve (and frees it when the construction
  // fails).
  CKvlElement(AcGeCurve2d* curve, ElementType type);
  // Two points give a line segment, three an arc from the first through the
  // second to the third; other counts give an element without curve.
  explicit CKvlElement(const std::vector<AcGePoint2d>& points);
  explicit CKvlElement(const std::vector<AcGePoint3d>& points);
  // A line segment from start to end, as the two-point vector gives it.
  CKvlElement(const AcGePoint2d& start, const AcGePoint2d& end);
  // A point element.
  explicit CKvlElement(const AcGePoint2d& point);
  // A deep copy with a new id, without source link and split parameters.
  CKvlElement(const CKvlElement& other);
  CKvlElement& operator=(const CKvlElement&) = delete;
  ~CKvlElement();

  // Construction and division.
  void SetCurveFromPoints(const std::vector<AcGePoint2d>& points);
  // The lower bound, the upper bound unless closed, and the steps of
  // divisionLength (in parameter units) that end at least 0.9 steps before
  // the upper bound. Returns 100.
  int GetDivisionParams(const double& divisionLength, boost::container::set<double>& params) const;
  // Replaces the division entries and the division tree by the points of
  // the element's own curve at params.
  void BuildDivisionPoints(const boost::container::set<double>& params);
  // The parameters of GetDivisionParams in an array, ascending, each once.
  void OrderedDivisionParams(double divisionLength, std::vector<double>& params) const;
  // The points at the division parameters (z = 0), in parameter order.
  int GetDivisionPoints(const double& divisionLength, boost::container::deque<AcGePoint3d>& points) const;
  // Replaces points by the positions of the linked division entries, in
  // entry order; an element without entries leaves points alone. Returns 100.
  int GetDivisionPointList(boost::container::deque<AcGePoint2d>& points) const;
  // Removes the parameters whose curve point lies within m_MainFuzz of the
  // chord of its neighbours; 700 for fewer than three parameters.
  int ThinDivisionParams(boost::container::set<double>& params) const;
  // The record linked from an entry, or null.
  static const DivisionPoint* DivisionRecord(const DivisionEntry& entry) {
    return boost::any_cast<DivisionPoint>(&entry.second);
  }

  // Length, parameter tolerance and box.
  void UpdateLength();
  int UpdateBoundingBox();

  // Sampling.
  // The points at the lower bound, at n - 1 equal steps and at the upper
  // bound; nothing without a curve. Returns 100.
  int SamplePointsByCount(int n, std::list<AcGePoint2d>& points) const;
  // The points at the division parameters for an even division near spacing.
  int SamplePointsBySpacing(double spacing, std::list<AcGePoint2d>& points) const;
  // True for every parameter of a closed element, otherwise for parameters
  // more than m_ParamTol inside both bounds; false without a curve.
  bool IsInnerParam(double t) const;

  // Splitting. The pieces are new elements appended to out; this element
  // stays as it is (SplitAtCollectedParams empties m_SplitParams).
  // `preferred` (ascending, may be null) names parameters to keep where the
  // thinning below would otherwise drop them for a near neighbour that is not
  // preferred: the intersection stage passes an element's crossings, so that
  // the foot of a nearby end does not displace a true crossing.
  int SplitAtParams(std::list<double>& params, CKvlElementList& out,
                    const std::vector<double>* preferred = nullptr) const;
  int SplitAtCollectedParams(CKvlElementList& out, const std::vector<double>* preferred = nullptr);
  // Sorts params and drops those closer than paramTol to the previous kept
  // one (at the end of the list the last one stays and the one before it
  // goes; a preferred one displaces the kept one before it, the first
  // excepted). 700 for an empty list.
  static int PrepareSplitParams(std::list<double>& params, const AcGeCurve2d* curve, double paramTol,
                                const std::vector<double>* preferred = nullptr);
  // The same with a tolerance given as a length along the curve; on a
  // closed curve the last parameter counts as the neighbour of the first
  // across the seam.
  static int PrepareSplitParamsByLength(std::list<double>& params, const AcGeCurve2d* curve,
                                        double lengthTol, const std::vector<double>* preferred = nullptr);

  // The source link.
  AcRxObject* GetSourceCurve() const;
  void ReleaseSource() { m_Source = boost::any(); }

  // Queries. While the source link is set, the point and parameter at a
  // parameter, the end points, the mid point and the closed test ask the
  // database curve.
  AcGePoint2d GetPointAtParam(const double& param) const;
  bool GetParamAtPoint(const AcGePoint2d& point, double& param) const;
  AcGePoint2d GetStartPoint() const { return m_StartPoint; }
  AcGePoint2d GetEndPoint() const { return m_EndPoint; }
  // Start then end point: 100. A point element gives its point and 700; an
  // element with neither curve nor point, or whose database curve cannot be
  // read, gives nothing and 700.
  int GetEndPoints(boost::container::deque<AcGePoint2d>& points) const;
  // The same without a queue: 100 with both points, else 700 (a point
  // element included) with the points untouched.
  int GetEndPoints(AcGePoint2d& start, AcGePoint2d& end) const;
  AcGePoint2d GetMidPoint() const;
  AcGePoint2d GetCenter() const;
  AcGeInterval GetInterval() const;
  bool IsClosed() const;
  double GetBulge() const;
  int GetOutlineVertices(std::list<PolylineVertex>& vertices) const;
  bool IntersectWith(const CKvlElement& other, std::list<double>& paramsOnThis,
                     std::list<double>& paramsOnOther) const;
  // The same into arrays, which a caller can reuse from one pair to the next.
  bool IntersectWith(const CKvlElement& other, std::vector<double>& paramsOnThis,
                     std::vector<double>& paramsOnOther) const;

  bool HasCurve() const { return m_pCurve != nullptr; }

  // The split parameters: an ordered set without duplicates, kept in one
  // array that holds a few without allocating (the intersection stage gives
  // most elements one to three). An element that has none holds no set.
  const SplitParamSet& SplitParams() const { return m_pSplitParams ? *m_pSplitParams : NoSplitParams(); }
  void AddSplitParam(double param);
  void SetSplitParams(const SplitParamSet& params);
  void ClearSplitParams() { m_pSplitParams.reset(); }
  // The division entries in parameter order and their index by position;
  // both empty for an element without division points (lines, arcs and
  // circles have none).
  const DivisionEntryQueue& DivisionEntries() const { return m_pDivision ? m_pDivision->entries : NoDivision().entries; }
  const DivisionTree& DivisionIndex() const { return m_pDivision ? m_pDivision->tree : NoDivision().tree; }
  // The entries for a change in place (null when there are none); the index
  // is not changed with them.
  DivisionEntryQueue* EditDivisionEntries() { return m_pDivision ? &m_pDivision->entries : nullptr; }
  void ClearDivisionPoints() { m_pDivision.reset(); }

  // Works out the curve's start and end point again, after a caller has
  // replaced or changed the curve.
  void RefreshEndPoints();

  // The spline piece the element stands for, or null (see SplineSpan).
  const SplineSpan* GetSplineSpan() const { return m_pSplineSpan.get(); }
  void SetSplineSpan(std::shared_ptr<const AcGeCurve2d> curve, double from, double to);
  // Takes the span of another element that has the same ends (a shallow
  // arc replaced by its chord); nothing when it has none.
  void CopySplineSpan(const CKvlElement& other);

  // Members, in this order.
  ElementType m_Type = kEmptyElement;
  std::int32_t m_Id = 0;
  AcGeCurve2d* m_pCurve = nullptr;
  AcGePoint2d* m_pPoint = nullptr;
  bool m_IsInvalid = false;
  EngineBox m_Box{EnginePoint(0.0, 0.0), EnginePoint(0.0, 0.0)};
  double m_Length = 0.0;
  double m_ParamTol = 0.0;
  boost::any m_Source;  // empty, or a RunCurveList::iterator

 private:
  // The parts that only some elements use, held out of line so that the
  // many lines and arcs that use none of them stay small.
  struct DivisionData {
    DivisionEntryQueue entries;
    DivisionTree tree;
  };
  static const SplitParamSet& NoSplitParams();
  static const DivisionData& NoDivision();
  std::unique_ptr<SplitParamSet> m_pSplitParams;
  std::unique_ptr<DivisionData> m_pDivision;
  // The spline piece of the elements that stand for one (see SplineSpan).
  std::unique_ptr<SplineSpan> m_pSplineSpan;
  // The own curve's start and end point (its interval's bounds), worked out
  // once when the curve is set, since the tracing asks for them again and
  // again; the point of a point element; the origin without either.
  AcGePoint2d m_StartPoint{0.0, 0.0}, m_EndPoint{0.0, 0.0};

  // Lines, arcs and elements without curve from points, and their id.
  CKvlElement(const AcGePoint2d* points, std::size_t count);
  void SetCurve(const AcGePoint2d* points, std::size_t count);
  // The line pieces between the parameters (sorted, bounds included).
  template <class Params>
  int SplitLine(Params& params, CKvlElementList& out, const std::vector<double>* preferred) const;

  // The constructor every other one delegates to: it leaves the members at
  // their defaults. Once it has run the element counts as constructed, so a
  // constructor whose body throws still runs the destructor, which frees the
  // curve and the point the element already owns.
  struct Blank {};
  explicit CKvlElement(Blank) {}

  void AssignId();
  // What every constructor does once the curve is set: length, division
  // points of splines and elliptical arcs, box.
  void FinishCurve();
  // An element with neither curve nor point.
  void MakeEmpty();

  // The database curve's answers while the source link is set; false when
  // the source is null, no curve, or the call fails.
  bool SourcePointAtParam(double param, AcGePoint2d& point) const;
  bool SourceParamAtPoint(const AcGePoint2d& point, double& param) const;
  bool SourceEndPoints(AcGePoint2d& start, AcGePoint2d& end) const;
  bool SourceMidPoint(AcGePoint2d& point) const;
  bool SourceIsClosed() const;
};

// The point with z = 0, and the x and y of a point.
inline AcGePoint3d ToPoint3d(const AcGePoint2d& p) { return AcGePoint3d(p.x, p.y, 0.0); }
inline AcGePoint2d ToPoint2d(const AcGePoint3d& p) { return AcGePoint2d(p.x, p.y); }

// The division length of the polygon that stands for an arc or a circle in
// a loop's ring: m_DivPolygonLength, but no chord turns more than
// kArcPolygonTurn of the circle. The drawing's division length follows its
// largest curves; a small circle among them would be a polygon of two or
// three points, whose faces with its neighbours have no area or the wrong
// sign, and an arc cut into the same turn on every circle keeps concentric
// and tangent circles' polygons apart, as the circles are.
constexpr double kArcPolygonTurn = 3.14159265358979323846 / 8.0;
double PolygonDivisionLength(const CKvlElement& element);
// The polygon of the full circle of an arc or circle element, at least three
// points, keyed 0, 1, 2, ...
void GetCirclePolygon(CKvlElement* element, LoopPointMap& points);
// Appends the upper and the lower half arc of an arc's or circle's circle.
void SplitIntoHalfArcs(CKvlElement* element, CKvlElementList& out);

// Splits a 2D curve at the parameters (in order) into new curves appended to
// out; the curve itself is kept. 700 when no piece was made.
int SplitGeCurve(const AcGeCurve2d* curve, std::list<double>& params,
                 std::vector<std::unique_ptr<AcGeCurve2d>>& out);

// Database curves.
// A new 2D NURBS curve of the spline (caller owns it) or null.
AcGeNurbCurve2d* SplineToNurbs(AcDbSpline* spline);
AcGeEllipArc2d* MakeEllipseArc(AcDbEllipse* ellipse);
bool IsSplineStraight(AcDbSpline* spline);
int GetCurveSampleParams(AcRxObject* curve, boost::container::deque<double>& params);
int SampleCurvePoints(AcRxObject* curve, std::list<AcGePoint2d>& points);
// The same samples cut into stretches at the corners of a spline (its knots
// of full multiplicity, where it may turn a corner) and at the start of a
// closed curve, each stretch ending where the next begins; nothing for a
// curve whose length is not finite or a spline too far out to be sampled.
int SampleCurveStretches(AcRxObject* curve, std::list<std::list<AcGePoint2d>>& stretches);
// The lines and arcs that follow a spline within the run's tolerance: the
// samples of SampleCurveStretches thinned stretch by stretch at thinning
// (ThinByChordDistance), then PointsToElements, each element with the span
// of the spline it stands for. Appended to out; 100.
int SplineToElements(AcRxObject* spline, double thinning, CKvlElementList& out);
// Splits a database curve at the parameters under g_CurveEvalMutex; the
// pieces (new curves, not in the database) are appended to out.
int SplitSourceCurve(AcRxObject* curve, std::list<double>& params, std::list<AcRxObject*>& out);
