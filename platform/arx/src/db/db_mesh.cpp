// Polyface and polygon meshes: held as drawings give them, moved with
// their blocks, drawn as the lines of their edges.
#include <arx/db.h>

#include <algorithm>
#include <set>
#include <utility>

#include "db_internal.h"

// Stores two kinds of mesh as vertex arrays and turns them into separate line entities on explode.
// A polyface mesh takes its edges from face records that index the vertices, while a polygon mesh
// derives them from a grid of rows and columns. Both send their edges through AppendEdge and their
// bounds through ExtentsOf, and transformBy moves just the vertices, since the faces and grid
// sizes stay valid.
ARX_DEFINE_CLASS(AcDbPolyFaceMesh, AcDbEntity)
ARX_DEFINE_CLASS(AcDbPolygonMesh, AcDbEntity)

namespace {

void AppendEdge(const AcDbEntity* owner, const AcGePoint3d& a, const AcGePoint3d& b, AcDbVoidPtrArray& out) {
  if (a.isEqualTo(b)) return;
  auto* line = new AcDbLine(a, b);
  arxdb::InheritProperties(owner, line);
  out.append(line);
}

Acad::ErrorStatus ExtentsOf(const AcGePoint3dArray& points, AcDbExtents& extents) {
  // Starting afresh drops whatever box the caller passed in, so a mesh without vertices yields an
  // empty box along with the error.
  extents = AcDbExtents();
  for (const AcGePoint3d& p : points) extents.addPoint(p);
  return points.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

}  // namespace

// ---- polyface meshes ----

Acad::ErrorStatus AcDbPolyFaceMesh::appendVertex(const AcGePoint3d& position) {
  m_Vertices.append(position);
  return Acad::eOk;
}

// Corners are stored unchecked, so faces may come before their vertices; explode sorts them out.
// They count from 1, and a negative one hides the edge that starts there.
Acad::ErrorStatus AcDbPolyFaceMesh::appendFaceRecord(Adesk::Int16 i1, Adesk::Int16 i2, Adesk::Int16 i3,
                                                     Adesk::Int16 i4) {
  m_Faces.push_back({i1, i2, i3, i4});
  return Acad::eOk;
}

void AcDbPolyFaceMesh::getFaceAt(int index, Adesk::Int16 corners[4]) const {
  const auto& face = m_Faces.at(static_cast<size_t>(index));
  std::copy(face.begin(), face.end(), corners);
}

Acad::ErrorStatus AcDbPolyFaceMesh::transformBy(const AcGeMatrix3d& xform) {
  for (AcGePoint3d& p : m_Vertices) p.transformBy(xform);
  return Acad::eOk;
}

// Each drawn edge once, whichever faces share it; corners that name no
// vertex of the mesh are left out.
Acad::ErrorStatus AcDbPolyFaceMesh::explode(AcDbVoidPtrArray& entitySet) const {
  std::set<std::pair<int, int>> done;
  const int count = m_Vertices.length();
  for (const auto& face : m_Faces) {
    std::vector<int> corners;
    std::vector<bool> drawn;
    for (Adesk::Int16 c : face) {
      // Widened to int before abs, so that -32768 has a positive counterpart.
      const int index = std::abs(static_cast<int>(c));
      if (index < 1 || index > count) continue;
      corners.push_back(index - 1);
      drawn.push_back(c > 0);
    }
    const size_t n = corners.size();
    for (size_t k = 0; n >= 2 && k < n; ++k) {
      // With two corners the way back is the same edge again.
      if (n == 2 && k == 1) break;
      const int a = corners[k], b = corners[(k + 1) % n];
      // Face (1, -2, 3, 0) draws 0-1 and 2-0 but not 1-2. Visibility is tested before the insert,
      // so an edge hidden in one face can still be drawn by another; minmax makes 2-0 and 0-2 one
      // key.
      if (!drawn[k] || !done.insert(std::minmax(a, b)).second) continue;
      AppendEdge(this, m_Vertices[a], m_Vertices[b], entitySet);
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyFaceMesh::getGeomExtents(AcDbExtents& extents) const {
  return ExtentsOf(m_Vertices, extents);
}

// ---- polygon meshes ----

AcDbPolygonMesh::AcDbPolygonMesh(AcDb::PolyMeshType type, Adesk::Int16 mSize, Adesk::Int16 nSize,
                                 const AcGePoint3dArray& vertices, bool mClosed, bool nClosed)
    : m_Type(type), m_M(mSize), m_N(nSize), m_MClosed(mClosed), m_NClosed(nClosed), m_Vertices(vertices) {}

Acad::ErrorStatus AcDbPolygonMesh::setMSurfaceDensity(Adesk::Int16 density) {
  m_MDensity = density;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolygonMesh::setNSurfaceDensity(Adesk::Int16 density) {
  m_NDensity = density;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolygonMesh::transformBy(const AcGeMatrix3d& xform) {
  for (AcGePoint3d& p : m_Vertices) p.transformBy(xform);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolygonMesh::explode(AcDbVoidPtrArray& entitySet) const {
  const int m = m_M, n = m_N;
  // Checked before the first edge, so a refused mesh adds nothing to entitySet.
  if (m < 1 || n < 1 || m * n != m_Vertices.length()) return Acad::eDegenerateGeometry;
  auto at = [&](int row, int column) { return m_Vertices[row * n + column]; };
  for (int row = 0; row < m; ++row)
    for (int column = 0; column < n; ++column) {
      // Each vertex links to its next column and next row, so a 2 by 3 open mesh gives 4 + 3 = 7
      // edges. Closing needs more than two columns, or the wrap would repeat the single edge.
      if (column + 1 < n || (m_NClosed && n > 2))
        AppendEdge(this, at(row, column), at(row, (column + 1) % n), entitySet);
      if (row + 1 < m || (m_MClosed && m > 2)) AppendEdge(this, at(row, column), at((row + 1) % m, column), entitySet);
    }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolygonMesh::getGeomExtents(AcDbExtents& extents) const {
  return ExtentsOf(m_Vertices, extents);
}
