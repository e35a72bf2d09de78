// Loops as drawing entities: closed polylines with arc segments for the outer
// outline and the island outlines, and a solid hatch bounded by them.
#include <arx/db.h>

#include <cmath>
#include <iterator>
#include <memory>

#include "engine/ClosedLoop.h"
#include "engine/EngineFaults.h"
#include "engine/EngineServices.h"

namespace {

// True when the arc element runs clockwise (a mirrored arc).
bool IsClockwiseArc(const CKvlElement& element) {
  // The kind is checked before the cast. An element with no curve, or with a curve of another
  // kind, counts as counter-clockwise.
  return element.m_pCurve && element.m_pCurve->isKindOf(AcGe::kCircArc2d) &&
         static_cast<const AcGeCircArc2d*>(element.m_pCurve)->isClockWise();
}

// Compares each axis on its own and strictly, so a difference of exactly m_SubFuzz in x or y
// already fails.
bool WithinSubFuzz(const AcGePoint2d& a, const AcGePoint2d& b) {
  return std::fabs(a.x - b.x) < m_SubFuzz && std::fabs(a.y - b.y) < m_SubFuzz;
}

// The vertices of one edge, appended to out.
void EdgeVertices(const CKvlBoundaryNode& edge, const LoopBimap::left_map::const_iterator& position,
                  const LoopBimap& edges, PolylineVertexList& out) {
  const CKvlElement& element = **edge.m_Element;
  // Each edge gives its start and the points between, but not its end, which the next edge gives
  // as its own start. Otherwise every corner would appear twice.
  const AcGePoint3d from = edge.GetFromPoint();
  switch (element.m_Type) {
    case kLineElement:
      out.push_back({ToPoint2d(from), 0.0});
      break;
    case kArcElement: {
      const auto next = std::next(position);
      double bulge = 0.0;
      // Keys at most 1 apart, such as 3 and 4, are neighbours in the outline and the stored bulge
      // fits. Keys 3 and 5 have a gap between them, so the arc's end must be worked out below.
      if (next != edges.left.end() && next->first - position->first <= 1.0f) {
        bulge = -edge.GetBulge();
      } else {
        // The last edge, or one before a gap in the order: the arc is fitted
        // to where the outline goes on.
        const CKvlBoundaryNode& following = next != edges.left.end() ? next->second : edges.left.begin()->second;
        const AcGePoint3d to = following.GetFromPoint();
        const AcGePoint3d centre = ToPoint3d(element.GetCenter());
        // The edge runs counter-clockwise when it follows a counter-clockwise
        // element or runs against a clockwise one.
        const bool counterClockwise = (edge.m_ArrivalEnd == 1) != IsClockwiseArc(element);
        // ArcBulge measures counter-clockwise from its first point to its second, so a clockwise
        // run swaps the points and negates the result. From (0,1) to (1,0) around the origin this
        // gives -0.414, a quarter turn; without the swap the sweep would be 270 degrees and the
        // size 2.414.
        bulge = counterClockwise ? ArcBulge(from, to, centre) : -ArcBulge(to, from, centre);
      }
      out.push_back({ToPoint2d(from), bulge});
      break;
    }
    case kSplineElement:
    case kEllipseElement: {
      boost::container::deque<AcGePoint2d> points;
      element.GetDivisionPointList(points);
      const size_t n = points.size();
      // With fewer than two points the edge adds no vertex, and the outline runs straight on to
      // the next edge's start.
      if (n < 2) {
        EngineWarning(L"Error 181-12");
        break;
      }
      // The division points follow the element's own direction, which may be against the edge's.
      // The end that matches the first point decides the order in which they are added.
      if (WithinSubFuzz(ToPoint2d(from), points.front())) {
        for (size_t i = 0; i + 1 < n; ++i) out.push_back({points[i], 0.0});
      } else if (WithinSubFuzz(ToPoint2d(edge.GetEndPoint(edge.m_ArrivalEnd)), points.front())) {
        // Backwards from the last point, leaving out points[0], where the next edge starts: four
        // points give 3, 2, 1. Stopping at 1 also keeps the unsigned index from wrapping below
        // zero.
        for (size_t i = n - 1; i >= 1; --i) out.push_back({points[i], 0.0});
      } else {
        EngineWarning(L"Error 181-11");
      }
      break;
    }
    default:
      break;
  }
}

// The vertices must not be empty, since the first one is read again to close the loop; both
// callers check this.
void AppendHatchLoop(AcDbHatch& hatch, Adesk::Int32 type, const PolylineVertexList& vertices) {
  AcGePoint2dArray points;
  AcGeDoubleArray bulges;
  for (const PolylineVertex& v : vertices) {
    points.append(v.m_Point);
    bulges.append(v.m_Bulge);
  }
  points.append(vertices.front().m_Point);
  bulges.append(vertices.front().m_Bulge);
  hatch.appendLoop(type, points, bulges);
}

// The pointer is released only after push_back has succeeded, so the entity is still destroyed if
// the list cannot grow.
void AppendEntity(std::list<AcDbEntity*>& entities, std::unique_ptr<AcDbEntity> entity) {
  entities.push_back(entity.get());
  entity.release();
}

}  // namespace

OwnedEntityList::~OwnedEntityList() {
  for (AcDbEntity* entity : m_List) delete entity;
}

// A bulge is the tangent of a quarter of the arc's sweep: a half circle gives 1, a quarter circle
// about 0.414. Heights are ignored, and an angle that is not finite gives a straight segment.
double ArcBulge(const AcGePoint3d& p, const AcGePoint3d& q, const AcGePoint3d& centre) {
  const AcGeVector3d a(p.x - centre.x, p.y - centre.y, 0.0);
  const AcGeVector3d b(q.x - centre.x, q.y - centre.y, 0.0);
  const double angle = a.angleTo(b, AcGeVector3d::kZAxis);
  return std::isfinite(angle) ? std::tan(angle * 0.25) : 0.0;
}

int EdgesToVertices(const LoopBimap& edges, PolylineVertexList& vertices) {
  try {
    for (auto position = edges.left.begin(); position != edges.left.end(); ++position) {
      const CKvlBoundaryNode& edge = position->second;
      if (edge.HasElement()) {
        // Collected apart and spliced in when complete, so that an edge that throws midway leaves
        // none of its points in the result.
        PolylineVertexList own;
        EdgeVertices(edge, position, edges, own);
        vertices.splice(vertices.end(), own);
      }
      PollCancel();
    }
  } catch (const kvl_exception& e) {
    // A cancel and an internal fault end the caller's work too; any other
    // code ends the walk with the vertices found so far.
    const int code = KvlErrorCode(e);
    if (code == CancelledByUser || code == KvlInternalEngineError) {
      // This also drops vertices the caller had in the list before the call, as the walk itself
      // only appends.
      vertices.clear();
      throw;
    }
  }
  return kStatusOk;
}

void CKvlClosedLoop::GetOuterVertices(PolylineVertexList& vertices) const {
  vertices.clear();
  if (m_pSourceElement) {
    m_pSourceElement->GetOutlineVertices(vertices);
  } else if (m_Edges.size() >= 2) {
    EdgesToVertices(m_Edges, vertices);
  } else if (m_Edges.size() == 1 && m_Edges.left.begin()->second.HasElement()) {
    (*m_Edges.left.begin()->second.m_Element)->GetOutlineVertices(vertices);
  }
}

// A null or unknown mode, or a loop without outer vertices, adds nothing and still returns 100.
// The island outlines are used as they stand, so they must have been built before.
int CKvlClosedLoop::MakeEntities(const int* mode, std::list<AcDbEntity*>& entities) const {
  if (!mode || (*mode != kOutputHatchAndPolylines && *mode != kOutputPolylines && *mode != kOutputHatch))
    return kStatusOk;
  PolylineVertexList outer;
  GetOuterVertices(outer);
  if (outer.empty()) return kStatusOk;
  if (*mode == kOutputHatchAndPolylines || *mode == kOutputHatch) MakeSolidHatch(*this, outer, entities);
  if (*mode == kOutputHatchAndPolylines || *mode == kOutputPolylines) {
    MakeClosedPolyline(outer, entities);
    for (const PolylineVertexList& outline : m_IslandOutlines) MakeClosedPolyline(outline, entities);
  }
  return kStatusOk;
}

int MakeSolidHatch(const CKvlClosedLoop& loop, const PolylineVertexList& outer, std::list<AcDbEntity*>& entities) {
  if (outer.empty()) return kStatusOk;
  std::unique_ptr<AcDbHatch> hatch(new AcDbHatch);
  hatch->setNormal(AcGeVector3d::kZAxis);
  hatch->setElevation(0.0);
  hatch->setAssociative(false);
  hatch->setPattern(AcDbHatch::kPreDefined, L"SOLID");
  // The normal style fills alternate areas inwards from the outer loop, which leaves the island
  // outlines appended below as holes.
  hatch->setHatchStyle(AcDbHatch::kNormal);
  AppendHatchLoop(*hatch, AcDbHatch::kExternal, outer);
  for (const PolylineVertexList& outline : loop.m_IslandOutlines)
    if (!outline.empty()) AppendHatchLoop(*hatch, AcDbHatch::kDefault, outline);
  // Evaluated once all loops are in, because the fill is computed from them.
  hatch->evaluateHatch(false);
  AppendEntity(entities, std::move(hatch));
  return kStatusOk;
}

int MakeClosedPolyline(const PolylineVertexList& vertices, std::list<AcDbEntity*>& entities) {
  if (vertices.empty()) return kStatusOk;
  std::unique_ptr<AcDbPolyline> polyline(new AcDbPolyline(static_cast<unsigned int>(vertices.size())));
  unsigned int i = 0;
  for (const PolylineVertex& v : vertices) {
    polyline->addVertexAt(i, v.m_Point, 0.0, -1.0, -1.0);
    polyline->setBulgeAt(i, v.m_Bulge);
    ++i;
  }
  // The closed flag draws the segment from the last vertex back to the first with the last
  // vertex's bulge, so the first vertex is not repeated here as it is for a hatch loop.
  polyline->setClosed(true);
  AppendEntity(entities, std::move(polyline));
  return kStatusOk;
}
