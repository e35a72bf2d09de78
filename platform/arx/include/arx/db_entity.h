// Entities: the objects of a block table record, with layer, colour,
// transparency and visibility, and the operations every entity has.
#pragma once

#include <arx/cm_color.h>
#include <arx/db_object.h>
#include <arx/ge_matrix3d.h>
#include <arx/ge_plane.h>

// An axis-aligned box; empty (min above max) until a point is added.
class AcDbExtents {
 public:
  AcDbExtents();
  AcDbExtents(const AcGePoint3d& minPoint, const AcGePoint3d& maxPoint);
  AcGePoint3d minPoint() const { return m_Min; }
  AcGePoint3d maxPoint() const { return m_Max; }
  Acad::ErrorStatus set(const AcGePoint3d& minPoint, const AcGePoint3d& maxPoint);
  void addPoint(const AcGePoint3d& point);
  void addExt(const AcDbExtents& other);
  bool isEmpty() const { return m_Min.x > m_Max.x; }
  void transformBy(const AcGeMatrix3d& m);

 private:
  AcGePoint3d m_Min, m_Max;
};

class AcDbEntity : public AcDbObject {
  ARX_DECLARE_CLASS(AcDbEntity)
 public:
  // The block table record that owns the entity; null for an entity that is
  // not in a database (a clone, an explode piece).
  AcDbObjectId blockId() const { return ownerId(); }

  AcCmColor color() const { return m_Color; }
  Acad::ErrorStatus setColor(const AcCmColor& color, bool doSubents = true);
  Adesk::UInt16 colorIndex() const { return m_Color.colorIndex(); }
  Acad::ErrorStatus setColorIndex(Adesk::UInt16 colorIndex, bool doSubents = true);
  AcCmTransparency transparency() const { return m_Transparency; }
  Acad::ErrorStatus setTransparency(const AcCmTransparency& transparency, bool doSubents = true);

  // The layer: null until the entity is added to a database, which gives it
  // the current layer. setLayer refuses the null id (eNullObjectId), an id
  // that is no layer (eInvalidLayer), and a hidden layer unless allowed.
  AcDbObjectId layerId() const { return m_LayerId; }
  Acad::ErrorStatus setLayer(AcDbObjectId layerId, bool doSubents = true, bool allowHiddenLayer = false);
  // By name, in the entity's database or else the working one.
  Acad::ErrorStatus setLayer(const ACHAR* layerName, bool doSubents = true, bool allowHiddenLayer = false);
  // A copy of the layer's name for the caller to free (acutDelBuffer); null
  // when the entity has no layer.
  ACHAR* layer() const;

  AcDb::Visibility visibility() const { return m_Visibility; }
  Acad::ErrorStatus setVisibility(AcDb::Visibility visibility, bool doSubents = true);
  AcDb::LineWeight lineWeight() const { return m_LineWeight; }
  Acad::ErrorStatus setLineWeight(AcDb::LineWeight weight, bool doSubents = true);
  double linetypeScale() const { return m_LinetypeScale; }
  Acad::ErrorStatus setLinetypeScale(double scale, bool doSubents = true);
  // The line type: a record of the line type table; the null id means the
  // layer's line type (ByLayer). setLinetype refuses an id that is no line
  // type (eInvalidInput).
  AcDbObjectId linetypeId() const { return m_LinetypeId; }
  Acad::ErrorStatus setLinetype(AcDbObjectId linetypeId, bool doSubents = true);

  // Copies layer, colour, transparency, visibility, line weight, line type
  // and line type scale from another entity.
  Acad::ErrorStatus setPropertiesFrom(const AcDbEntity* other, bool doSubents = true);
  // Gives the entity the database's current layer and colour.
  void setDatabaseDefaults(AcDbDatabase* database = nullptr);

  // Moves the entity. Entities that cannot follow the matrix (circles and
  // arcs under a non-uniform scale) give eCannotScaleNonUniformly and stay.
  virtual Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform);
  // A non-resident copy moved by the matrix; a circle or arc becomes an
  // ellipse where the matrix scales its plane unevenly.
  virtual Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& entity) const;
  // The entity's pieces as new non-resident entities (each owned by the
  // caller) appended to the array; eNotApplicable for entities that do not
  // explode. Pieces carry the entity's layer, colour and visibility.
  virtual Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const;
  virtual Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;
  // The plane of the entity: kPlanar with its plane, kLinear with a plane
  // that holds it, or kNonPlanar.
  virtual Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const;
  virtual bool isPlanar() const;

  // Marks the graphics for regeneration; the stand-in counts the calls.
  void recordGraphicsModified(bool setModified = true);
  bool graphicsModified() const { return m_GraphicsModified; }

 protected:
  AcDbEntity() = default;
  AcDbEntity(const AcDbEntity& other) = default;

 private:
  AcDbObjectId m_LayerId;
  AcCmColor m_Color;
  AcCmTransparency m_Transparency;
  AcDb::Visibility m_Visibility = AcDb::kVisible;
  AcDb::LineWeight m_LineWeight = AcDb::kLnWtByLayer;
  double m_LinetypeScale = 1.0;
  AcDbObjectId m_LinetypeId;
  bool m_GraphicsModified = false;
};
