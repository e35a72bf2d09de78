// Entities: properties, extents and the defaults of the operations.
#include <arx/db.h>

#include <limits>

#include "db_internal.h"

// Grows axis-aligned boxes point by point and holds the properties entities share, with fallbacks
// for the operations. A box starts inverted, so its first point needs no special case. Setters
// that can refuse a value do so before storing it, and setLayer by name finds the id and hands it
// to setLayer by id. Operations that need real geometry refuse here; getTransformedCopy and
// isPlanar build on whatever the entity's own transformBy and getPlane answer.
ARX_DEFINE_CLASS(AcDbEntity, AcDbObject)

// ---- extents ----

AcDbExtents::AcDbExtents()
    : m_Min(std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
            std::numeric_limits<double>::max()),
      m_Max(-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
            -std::numeric_limits<double>::max()) {}

// The points may be any two opposite corners, where set() wants them ordered: (5, 0, 0) and (1, 2,
// 0) give (1, 0, 0) to (5, 2, 0).
AcDbExtents::AcDbExtents(const AcGePoint3d& minPoint, const AcGePoint3d& maxPoint) : AcDbExtents() {
  addPoint(minPoint);
  addPoint(maxPoint);
}

Acad::ErrorStatus AcDbExtents::set(const AcGePoint3d& minPoint, const AcGePoint3d& maxPoint) {
  if (minPoint.x > maxPoint.x || minPoint.y > maxPoint.y || minPoint.z > maxPoint.z) return Acad::eInvalidExtents;
  m_Min = minPoint;
  m_Max = maxPoint;
  return Acad::eOk;
}

void AcDbExtents::addPoint(const AcGePoint3d& p) {
  m_Min.set(std::min(m_Min.x, p.x), std::min(m_Min.y, p.y), std::min(m_Min.z, p.z));
  m_Max.set(std::max(m_Max.x, p.x), std::max(m_Max.y, p.y), std::max(m_Max.z, p.z));
}

void AcDbExtents::addExt(const AcDbExtents& other) {
  // An empty box still holds its huge inverted corners; added as points, they would stretch this
  // box over the whole range of double.
  if (other.isEmpty()) return;
  addPoint(other.m_Min);
  addPoint(other.m_Max);
}

void AcDbExtents::transformBy(const AcGeMatrix3d& m) {
  if (isEmpty()) return;
  AcDbExtents box;
  // Bits 0, 1 and 2 of i pick the max side in x, y and z, so i = 5 is (max, min, max). All eight
  // corners count, since after a rotation the old min and max need not be the extremes.
  for (int i = 0; i < 8; ++i) {
    AcGePoint3d p((i & 1) ? m_Max.x : m_Min.x, (i & 2) ? m_Max.y : m_Min.y, (i & 4) ? m_Max.z : m_Min.z);
    box.addPoint(p.transformBy(m));
  }
  *this = box;
}

// ---- properties ----

Acad::ErrorStatus AcDbEntity::setColor(const AcCmColor& color, bool) {
  m_Color = color;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColorIndex(Adesk::UInt16 colorIndex, bool) {
  AcCmColor color;
  Acad::ErrorStatus es = color.setColorIndex(colorIndex);
  if (es == Acad::eOk) m_Color = color;
  return es;
}

Acad::ErrorStatus AcDbEntity::setTransparency(const AcCmTransparency& transparency, bool) {
  m_Transparency = transparency;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId layerId, bool, bool allowHiddenLayer) {
  if (layerId.isNull()) return Acad::eNullObjectId;
  const AcDbLayerTableRecord* layer = AcDbLayerTableRecord::cast(AcDbImpl::peek(layerId));
  if (!layer || layerId.isErased()) return Acad::eInvalidLayer;
  // While the entity is in no database, a layer of any database passes.
  if (database() && layerId.database() != database()) return Acad::eWrongDatabase;
  if (layer->isHidden() && !allowHiddenLayer) return Acad::eInvalidLayer;
  m_LayerId = layerId;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* layerName, bool doSubents, bool allowHiddenLayer) {
  if (!layerName) return Acad::eInvalidInput;
  // The entity's own database comes first; the working one serves an entity that has none yet.
  AcDbDatabase* db = database() ? database() : arxdb::WorkingDatabase();
  const AcDbLayerTable* table = AcDbLayerTable::cast(AcDbImpl::peek(db->layerTableId()));
  AcDbObjectId id;
  if (!table || table->getAt(layerName, id) != Acad::eOk) return Acad::eKeyNotFound;
  return setLayer(id, doSubents, allowHiddenLayer);
}

ACHAR* AcDbEntity::layer() const {
  const AcDbLayerTableRecord* layer = AcDbLayerTableRecord::cast(AcDbImpl::peek(m_LayerId));
  return layer ? arxdb::CopyString(layer->getName()) : nullptr;
}

Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility visibility, bool) {
  m_Visibility = visibility;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLineWeight(AcDb::LineWeight weight, bool) {
  m_LineWeight = weight;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLinetypeScale(double scale, bool) {
  // The negated comparison also refuses NaN, for which scale > 0.0 is false; isfinite then stops
  // infinity.
  if (!(scale > 0.0) || !std::isfinite(scale)) return Acad::eInvalidInput;
  m_LinetypeScale = scale;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLinetype(AcDbObjectId linetypeId, bool) {
  // The null id is accepted and leaves the entity without a linetype record.
  if (!linetypeId.isNull() && !AcDbLinetypeTableRecord::cast(AcDbImpl::peek(linetypeId))) return Acad::eInvalidInput;
  m_LinetypeId = linetypeId;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setPropertiesFrom(const AcDbEntity* other, bool) {
  if (!other) return Acad::eNullEntityPointer;
  m_LayerId = other->m_LayerId;
  m_Color = other->m_Color;
  m_Transparency = other->m_Transparency;
  m_Visibility = other->m_Visibility;
  m_LineWeight = other->m_LineWeight;
  m_LinetypeScale = other->m_LinetypeScale;
  m_LinetypeId = other->m_LinetypeId;
  return Acad::eOk;
}

void AcDbEntity::setDatabaseDefaults(AcDbDatabase* database) {
  // The argument wins, then the entity's own database, then the working one. Just the layer and
  // colour are taken from it; the other properties keep their values.
  AcDbDatabase* db = database ? database : (this->database() ? this->database() : arxdb::WorkingDatabase());
  m_LayerId = db->clayer();
  m_Color = db->cecolor();
}

void AcDbEntity::recordGraphicsModified(bool setModified) { m_GraphicsModified = setModified; }

// ---- default operations ----

Acad::ErrorStatus AcDbEntity::transformBy(const AcGeMatrix3d&) { return Acad::eNotApplicable; }

Acad::ErrorStatus AcDbEntity::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& entity) const {
  entity = AcDbEntity::cast(clone());
  if (!entity) return Acad::eNotApplicable;
  Acad::ErrorStatus es = entity->transformBy(xform);
  // A copy that could not be moved is deleted, so the caller gets either a transformed entity to
  // own or null with the error.
  if (es != Acad::eOk) {
    delete entity;
    entity = nullptr;
  }
  return es;
}

Acad::ErrorStatus AcDbEntity::explode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents&) const { return Acad::eInvalidExtents; }

// The planarity is set even though the call fails; the plane is left as it was.
Acad::ErrorStatus AcDbEntity::getPlane(AcGePlane&, AcDb::Planarity& planarity) const {
  planarity = AcDb::kNonPlanar;
  return Acad::eNotApplicable;
}

bool AcDbEntity::isPlanar() const {
  AcGePlane plane;
  AcDb::Planarity planarity = AcDb::kNonPlanar;
  return getPlane(plane, planarity) == Acad::eOk && planarity != AcDb::kNonPlanar;
}
