// Composites that are read through their explode: regions, multilines and
// MPolygons.
#include <arx/db.h>

#include <cmath>

#include "db_internal.h"

// Holds regions, multilines and polygons with several loops as compact data and turns them into
// simple curves when they are exploded. A region owns copies of its boundary curves and passes
// transforms and measuring on to them. A multiline keeps a vertex path and an MPolygon keeps flat
// loops; their explode builds lines or polylines on demand, and their extents are measured from
// those temporary pieces. MPolygon transforms also go through such pieces and read the result
// back. Exploded entities belong to the caller.
ARX_DEFINE_CLASS(AcDbRegion, AcDbEntity)
ARX_DEFINE_CLASS(AcDbMline, AcDbEntity)
ARX_DEFINE_CLASS(AcDbMPolygon, AcDbEntity)

namespace {

// The caller owns the copy. The curve must not be null.
AcDbCurve* CopyCurve(const AcDbCurve* curve) { return AcDbCurve::cast(curve->clone()); }

// False when the curve cannot give both ends; the points are then not to be used.
bool Ends(const AcDbCurve* curve, AcGePoint3d& start, AcGePoint3d& end) {
  return curve->getStartPoint(start) == Acad::eOk && curve->getEndPoint(end) == Acad::eOk;
}

}  // namespace

// ---- regions ----

AcDbRegion::AcDbRegion(const AcDbRegion& other) : AcDbEntity(other) {
  // Each region owns its curves and deletes them, so a copy needs curves of its own; sharing the
  // pointers would delete them twice.
  for (const AcDbCurve* c : other.m_Curves) m_Curves.push_back(CopyCurve(c));
}

AcDbRegion::~AcDbRegion() {
  for (AcDbCurve* c : m_Curves) delete c;
}

// The input curves stay with the caller, as regions get copies. A closed curve makes a region by
// itself; open ones are joined into loops below. Regions made before a non-curve turns up stay in
// the output array.
Acad::ErrorStatus AcDbRegion::createFromCurves(const AcDbVoidPtrArray& curveSegments, AcDbVoidPtrArray& regions) {
  std::vector<const AcDbCurve*> open;
  int made = 0;
  for (void* p : curveSegments) {
    const AcDbCurve* curve = AcDbCurve::cast(static_cast<AcRxObject*>(p));
    if (!curve) return Acad::eNotThatKindOfClass;
    if (curve->isClosed()) {
      auto* region = new AcDbRegion;
      region->m_Curves.push_back(CopyCurve(curve));
      regions.append(region);
      ++made;
    } else {
      open.push_back(curve);
    }
  }
  // Chains of open curves whose ends meet.
  std::vector<bool> used(open.size(), false);
  const AcGeTol& tol = AcGeContext::gTol;
  // Each unused curve starts a chain that takes on one touching curve per pass until it returns to
  // its starting point or nothing fits.
  for (size_t i = 0; i < open.size(); ++i) {
    if (used[i]) continue;
    AcGePoint3d first, last;
    if (!Ends(open[i], first, last)) continue;
    std::vector<size_t> chain{i};
    used[i] = true;
    bool closed = false, grew = true;
    while (!closed && grew) {
      grew = false;
      for (size_t j = 0; j < open.size() && !grew; ++j) {
        AcGePoint3d s, e;
        if (used[j] || !Ends(open[j], s, e)) continue;
        if (s.isEqualTo(last, tol)) {
          last = e;
        } else if (e.isEqualTo(last, tol)) {
          // This curve runs backwards along the chain, so its start becomes the new end: with the
          // chain at (1,0), a line from (1,1) to (1,0) moves it to (1,1).
          last = s;
        } else {
          continue;
        }
        used[j] = grew = true;
        chain.push_back(j);
      }
      closed = last.isEqualTo(first, tol);
    }
    if (!closed) {
      // A chain that does not close gives its curves back for later chains. Its first curve stays
      // marked, as it has had its turn.
      for (size_t k : chain) used[k] = false;
      used[i] = true;
      continue;
    }
    auto* region = new AcDbRegion;
    for (size_t k : chain) region->m_Curves.push_back(CopyCurve(open[k]));
    regions.append(region);
    ++made;
  }
  // One region is enough for success; open curves that joined no loop are passed over without an
  // error.
  return made > 0 ? Acad::eOk : Acad::eInvalidInput;
}

// Falls back on the Z axis when no curve settles the plane.
AcGeVector3d AcDbRegion::normal() const {
  AcGePlane plane;
  AcDb::Planarity planarity;
  if (getPlane(plane, planarity) == Acad::eOk && planarity == AcDb::kPlanar) return plane.normal();
  return AcGeVector3d::kZAxis;
}

Acad::ErrorStatus AcDbRegion::explode(AcDbVoidPtrArray& entitySet) const {
  for (const AcDbCurve* c : m_Curves) {
    AcDbCurve* copy = CopyCurve(c);
    arxdb::InheritProperties(this, copy);
    entitySet.append(copy);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::transformBy(const AcGeMatrix3d& xform) {
  for (AcDbCurve*& c : m_Curves) {
    if (c->transformBy(xform) == Acad::eOk) continue;
    // Some curves refuse a transform in place because the result is another kind of curve, as a
    // circle under uneven scaling becomes an ellipse. The transformed copy then takes the old
    // curve's slot, which is why the loop holds a reference to the pointer.
    AcDbEntity* moved = nullptr;
    if (c->getTransformedCopy(xform, moved) != Acad::eOk || !AcDbCurve::cast(moved)) {
      delete moved;
      return Acad::eCannotScaleNonUniformly;
    }
    delete c;
    c = AcDbCurve::cast(moved);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  for (const AcDbCurve* c : m_Curves) {
    AcDbExtents box;
    if (c->getGeomExtents(box) == Acad::eOk) extents.addExt(box);
  }
  return extents.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

Acad::ErrorStatus AcDbRegion::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  planarity = AcDb::kNonPlanar;
  for (const AcDbCurve* c : m_Curves) {
    AcDb::Planarity p;
    if (c->getPlane(plane, p) == Acad::eOk && p == AcDb::kPlanar) {
      planarity = AcDb::kPlanar;
      return Acad::eOk;
    }
  }
  // With no planar curve, the first curve's own answer is passed on, so planarity may be something
  // other than kPlanar. An empty region has no plane.
  if (!m_Curves.empty()) return m_Curves.front()->getPlane(plane, planarity);
  return Acad::eNotApplicable;
}

// ---- multilines ----

Acad::ErrorStatus AcDbMline::appendSeg(const AcGePoint3d& point) {
  if (!arxdb::IsFinite(point)) return Acad::eInvalidInput;
  m_Points.append(point);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::removeLastSeg(AcGePoint3d& lastPoint) {
  if (m_Points.isEmpty()) return Acad::eInvalidIndex;
  lastPoint = m_Points.last();
  m_Points.removeLast();
  return Acad::eOk;
}

void AcDbMline::setNormal(const AcGeVector3d& normal) {
  // A zero or non-finite vector is ignored and the old normal stays, so m_Normal keeps unit length
  // for the cross products in explode.
  if (arxdb::IsFinite(normal) && !normal.isZeroLength()) m_Normal = normal.normal();
}

// Two lines, m_Scale apart. With a scale of 2 the offsets are 0 and -2 for top, 2 and 0 for
// bottom, and 1 and -1 otherwise; positive is to the left of the path, seen against the normal.
std::vector<double> AcDbMline::elementOffsets() const {
  double shift = m_Justification == Mline::kTop ? -0.5 : m_Justification == Mline::kBottom ? 0.5 : 0.0;
  return {(0.5 + shift) * m_Scale, (-0.5 + shift) * m_Scale};
}

Acad::ErrorStatus AcDbMline::explode(AcDbVoidPtrArray& entitySet) const {
  int n = m_Points.length();
  // Fewer than two points make no segment; that counts as success with nothing added.
  if (n < 2) return Acad::eOk;
  // The indexes wrap around, so in a closed multiline the last point leads back to the first.
  auto direction = [&](int from, int to) { return (m_Points[to % n] - m_Points[from % n]).normal(); };
  for (double offset : elementOffsets()) {
    std::vector<AcGePoint3d> points;
    for (int i = 0; i < n; ++i) {
      bool hasPrev = m_Closed || i > 0, hasNext = m_Closed || i < n - 1;
      AcGeVector3d prevLeft, nextLeft;
      if (hasPrev) prevLeft = m_Normal.crossProduct(direction((i + n - 1) % n, i));
      if (hasNext) nextLeft = m_Normal.crossProduct(direction(i, i + 1));
      AcGeVector3d shift;
      if (hasPrev && hasNext) {
        AcGeVector3d miter = prevLeft + nextLeft;
        // Along the bisector the offset has to grow by one over the cosine of half the turn. At a
        // right-angled corner with offset 1 the cosine is 0.707 and the shift 1.414 long, which
        // keeps both sides at distance 1.
        double cosine = miter.isZeroLength() ? 0.0 : miter.normal().dotProduct(nextLeft);
        // Where the path doubles back, the bisector vanishes and the division would blow up, so
        // the plain offset of the next segment is used.
        shift = cosine > 1e-6 ? miter.normal() * (offset / cosine) : nextLeft * offset;
      } else {
        shift = (hasNext ? nextLeft : prevLeft) * offset;
      }
      points.push_back(m_Points[i] + shift);
    }
    int segments = m_Closed ? n : n - 1;
    for (int i = 0; i < segments; ++i) {
      const AcGePoint3d& a = points[static_cast<size_t>(i)];
      const AcGePoint3d& b = points[static_cast<size_t>((i + 1) % n)];
      // Segments that shrink to nothing are left out.
      if (a.isEqualTo(b)) continue;
      auto* line = new AcDbLine(a, b);
      line->setNormal(m_Normal);
      arxdb::InheritProperties(this, line);
      entitySet.append(line);
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::transformBy(const AcGeMatrix3d& xform) {
  for (AcGePoint3d& p : m_Points) p.transformBy(xform);
  AcGeVector3d n = m_Normal;
  n.transformBy(xform);
  if (!n.isZeroLength()) m_Normal = n.normal();
  // The line spacing follows the matrix's scale, so the offsets grow along with the path.
  m_Scale *= xform.scale();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMline::getGeomExtents(AcDbExtents& extents) const {
  AcDbVoidPtrArray pieces;
  explode(pieces);
  extents = AcDbExtents();
  arxdb::ConsumePieceExtents(pieces, extents);
  // Fewer than two points give no pieces and therefore eInvalidExtents.
  return extents.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

Acad::ErrorStatus AcDbMline::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  planarity = AcDb::kPlanar;
  plane = AcGePlane(m_Points.isEmpty() ? AcGePoint3d::kOrigin : m_Points.first(), m_Normal);
  return Acad::eOk;
}

// ---- MPolygons ----

Acad::ErrorStatus AcDbMPolygon::appendMPolygonLoop(const AcGePoint2dArray& vertices, const AcGeDoubleArray& bulges,
                                                   bool, double) {
  // Two vertices are enough, since bulged sides can enclose an area: two bulges of 1 make a
  // circle.
  if (vertices.length() < 2) return Acad::eInvalidInput;
  // Bulges come one per vertex or not at all; none means straight sides.
  if (bulges.length() != 0 && bulges.length() != vertices.length()) return Acad::eInvalidInput;
  m_Loops.push_back(Loop{vertices, bulges});
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMPolygon::getMPolygonLoopAt(int index, AcGePoint2dArray& vertices,
                                                  AcGeDoubleArray& bulges) const {
  if (index < 0 || index >= numMPolygonLoops()) return Acad::eInvalidIndex;
  vertices = m_Loops[static_cast<size_t>(index)].vertices;
  bulges = m_Loops[static_cast<size_t>(index)].bulges;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMPolygon::setNormal(const AcGeVector3d& normal) {
  if (!arxdb::IsFinite(normal) || normal.isZeroLength()) return Acad::eInvalidInput;
  m_Normal = normal.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMPolygon::setElevation(double elevation) {
  m_Elevation = elevation;
  return Acad::eOk;
}

// Makes one closed polyline per loop, in the order of m_Loops, which transformBy relies on to
// match pieces to loops.
Acad::ErrorStatus AcDbMPolygon::explode(AcDbVoidPtrArray& entitySet) const {
  for (const Loop& loop : m_Loops) {
    auto* polyline = new AcDbPolyline;
    for (int i = 0; i < loop.vertices.length(); ++i)
      polyline->addVertexAt(static_cast<unsigned>(i), loop.vertices[i],
                            i < loop.bulges.length() ? loop.bulges[i] : 0.0);
    polyline->setClosed(true);
    polyline->setNormal(m_Normal);
    polyline->setElevation(m_Elevation);
    arxdb::InheritProperties(this, polyline);
    entitySet.append(polyline);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMPolygon::transformBy(const AcGeMatrix3d& xform) {
  AcDbVoidPtrArray pieces;
  explode(pieces);
  // The polylines do the geometry, and piece k writes back to loop k. The normal and elevation can
  // change inside the loop because the pieces were already built from the old values.
  for (size_t k = 0; k < m_Loops.size(); ++k) {
    AcDbPolyline* polyline = static_cast<AcDbPolyline*>(pieces[static_cast<int>(k)]);
    Acad::ErrorStatus es = polyline->transformBy(xform);
    if (es != Acad::eOk) {
      arxdb::DeletePieces(pieces);
      return es;
    }
    for (unsigned i = 0; i < polyline->numVerts(); ++i) polyline->getPointAt(i, m_Loops[k].vertices[static_cast<int>(i)]);
    m_Normal = polyline->normal();
    m_Elevation = polyline->elevation();
  }
  arxdb::DeletePieces(pieces);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMPolygon::getGeomExtents(AcDbExtents& extents) const {
  AcDbVoidPtrArray pieces;
  explode(pieces);
  extents = AcDbExtents();
  arxdb::ConsumePieceExtents(pieces, extents);
  return extents.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

Acad::ErrorStatus AcDbMPolygon::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  planarity = AcDb::kPlanar;
  // Loop coordinates are flat, so the plane passes through their origin raised by the elevation
  // along the normal.
  plane = AcGePlane(arxdb::PlaneToWorld(m_Normal, AcGePoint2d(0, 0), m_Elevation), m_Normal);
  return Acad::eOk;
}
