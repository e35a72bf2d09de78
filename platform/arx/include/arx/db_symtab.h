// Symbol tables: blocks, layers, text styles, line types; their records and
// iterators, and the view record.
#pragma once

#include <arx/db_entity.h>

#include <string>
#include <vector>

#define ACDB_MODEL_SPACE L"*Model_Space"
#define ACDB_PAPER_SPACE L"*Paper_Space"

class AcDbSymbolTableIterator;
class AcDbBlockTableRecordIterator;

// A named record of a symbol table. Names are compared without regard to
// case; setName refuses empty names and names with any of <>/\":;?*|,=`
// (eInvalidSymbolTableName), except the names of the two spaces and the
// anonymous names that start with '*'. A drawing read from a file keeps
// every name the file gives, whatever characters it holds.
class AcDbSymbolTableRecord : public AcDbObject {
  ARX_DECLARE_CLASS(AcDbSymbolTableRecord)
 public:
  // A copy for the caller to free with acutDelBuffer.
  Acad::ErrorStatus getName(ACHAR*& name) const;
  Acad::ErrorStatus getName(const ACHAR*& name) const;
  const ACHAR* getName() const { return m_Name.c_str(); }
  Acad::ErrorStatus setName(const ACHAR* name);
  bool isDependent() const { return false; }

 protected:
  AcDbSymbolTableRecord() = default;
  AcDbSymbolTableRecord(const AcDbSymbolTableRecord&) = default;

 private:
  friend struct AcDbImpl;
  std::wstring m_Name;
};

// A table of records in the order they were added.
class AcDbSymbolTable : public AcDbObject {
  ARX_DECLARE_CLASS(AcDbSymbolTable)
 public:
  bool has(const ACHAR* name) const;
  bool has(AcDbObjectId id) const;
  // The record of that name (case-insensitive); eKeyNotFound when none.
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id, bool getErasedRecord = false) const;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                          bool openErasedRecord = false) const;
  // Needs the table open for write. eNullObjectPointer, eWrongObjectType for
  // a record of another table, eDuplicateKey for a name in use (by a record
  // that is not erased), eInvalidSymbolTableName for a record without name.
  // The record stays open for write for the caller to close.
  Acad::ErrorStatus add(AcDbSymbolTableRecord* record);
  Acad::ErrorStatus add(AcDbObjectId& recordId, AcDbSymbolTableRecord* record);
  Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;

  // The stand-in's own: the record ids in order, erased ones included.
  std::vector<AcDbObjectId> recordIds() const;

 protected:
  AcDbSymbolTable() = default;
  AcDbSymbolTable(const AcDbSymbolTable&) = default;
  virtual bool acceptsRecord(const AcDbSymbolTableRecord* record) const = 0;

 private:
  friend struct AcDbImpl;
  std::vector<AcDbObjectId> m_Records;
};

class AcDbSymbolTableIterator {
 public:
  virtual ~AcDbSymbolTableIterator() = default;
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;
  Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                              bool openErasedRecord = false) const;

 protected:
  friend class AcDbSymbolTable;
  explicit AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids) : m_Ids(std::move(ids)) {}
  void skip(bool forward, bool skipDeleted);

  std::vector<AcDbObjectId> m_Ids;
  long m_Pos = 0;
};

// The iterators of the typed tables open records of their table's kind.
template <typename Record>
class AcDbTypedSymbolTableIterator : public AcDbSymbolTableIterator {
 public:
  using AcDbSymbolTableIterator::getRecord;
  Acad::ErrorStatus getRecord(Record*& record, AcDb::OpenMode mode, bool openErasedRecord = false) const {
    record = nullptr;
    if (done()) return Acad::eEndOfObject;
    return acdbOpenObject(record, m_Ids[m_Pos], mode, openErasedRecord);
  }

 private:
  friend class AcDbSymbolTable;
  friend class AcDbBlockTable;
  friend class AcDbLayerTable;
  friend class AcDbTextStyleTable;
  friend class AcDbLinetypeTable;
  explicit AcDbTypedSymbolTableIterator(std::vector<AcDbObjectId> ids) : AcDbSymbolTableIterator(std::move(ids)) {}
};

class AcDbBlockTableRecord;
class AcDbLayerTableRecord;
class AcDbTextStyleTableRecord;
class AcDbLinetypeTableRecord;
typedef AcDbTypedSymbolTableIterator<AcDbBlockTableRecord> AcDbBlockTableIterator;
typedef AcDbTypedSymbolTableIterator<AcDbLayerTableRecord> AcDbLayerTableIterator;
typedef AcDbTypedSymbolTableIterator<AcDbTextStyleTableRecord> AcDbTextStyleTableIterator;
typedef AcDbTypedSymbolTableIterator<AcDbLinetypeTableRecord> AcDbLinetypeTableIterator;

class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
  ARX_DECLARE_DB_CLASS(AcDbBlockTableRecord)
 public:
  AcDbBlockTableRecord() = default;
  ~AcDbBlockTableRecord() override;

  // Adds a non-resident entity to the database and to this record (open
  // for write); the entity stays open for write for the caller to close.
  // An entity without layer gets the database's current layer.
  Acad::ErrorStatus appendAcDbEntity(AcDbEntity* entity);
  Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& entityId, AcDbEntity* entity);
  Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;

  // The base point: a block's entities are placed relative to it.
  AcGePoint3d origin() const { return m_Origin; }
  Acad::ErrorStatus setOrigin(const AcGePoint3d& origin);
  // A record whose path name is set is an external reference.
  bool isFromExternalReference() const { return !m_PathName.empty(); }
  const ACHAR* pathName() const { return m_PathName.c_str(); }
  Acad::ErrorStatus setPathName(const ACHAR* path);
  bool isAnonymous() const;
  bool isLayout() const;
  bool hasEntities() const;

  // The stand-in's own: the entity ids in order, erased ones included.
  std::vector<AcDbObjectId> entityIds() const { return m_Entities; }

 private:
  friend struct AcDbImpl;
  AcGePoint3d m_Origin;
  std::wstring m_PathName;
  std::vector<AcDbObjectId> m_Entities;
};

class AcDbBlockTableRecordIterator {
 public:
  ~AcDbBlockTableRecordIterator() = default;
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getEntityId(AcDbObjectId& entityId) const;
  Acad::ErrorStatus getEntity(AcDbEntity*& entity, AcDb::OpenMode mode, bool openErasedEntity = false) const;

 private:
  friend class AcDbBlockTableRecord;
  explicit AcDbBlockTableRecordIterator(std::vector<AcDbObjectId> ids) : m_Ids(std::move(ids)) {}
  void skip(bool forward, bool skipDeleted);

  std::vector<AcDbObjectId> m_Ids;
  long m_Pos = 0;
};

class AcDbBlockTable : public AcDbSymbolTable {
  ARX_DECLARE_DB_CLASS(AcDbBlockTable)
 public:
  AcDbBlockTable() = default;
  using AcDbSymbolTable::getAt;
  using AcDbSymbolTable::newIterator;
  Acad::ErrorStatus newIterator(AcDbBlockTableIterator*& iterator, bool atBeginning = true, bool skipDeleted = true) const {
    iterator = new AcDbBlockTableIterator(recordIds());
    iterator->start(atBeginning, skipDeleted);
    return Acad::eOk;
  }
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbBlockTableRecord*& record, AcDb::OpenMode mode,
                          bool openErasedRecord = false) const;

 protected:
  bool acceptsRecord(const AcDbSymbolTableRecord* record) const override;
};

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
  ARX_DECLARE_DB_CLASS(AcDbLayerTableRecord)
 public:
  AcDbLayerTableRecord() { m_Color.setColorIndex(7); }

  bool isOff() const { return m_Off; }
  void setIsOff(bool off) { m_Off = off; }
  bool isFrozen() const { return m_Frozen; }
  Acad::ErrorStatus setIsFrozen(bool frozen);
  bool isLocked() const { return m_Locked; }
  void setIsLocked(bool locked) { m_Locked = locked; }
  bool isHidden() const { return m_Hidden; }
  Acad::ErrorStatus setIsHidden(bool hidden);
  AcCmColor color() const { return m_Color; }
  void setColor(const AcCmColor& color) { m_Color = color; }
  // The layer's line type; the null id is "Continuous".
  AcDbObjectId linetypeObjectId() const { return m_Linetype; }
  void setLinetypeObjectId(const AcDbObjectId& id) { m_Linetype = id; }
  bool isInUse() const { return true; }

 private:
  AcDbObjectId m_Linetype;
  bool m_Off = false;
  bool m_Frozen = false;
  bool m_Locked = false;
  bool m_Hidden = false;
  AcCmColor m_Color;
};

class AcDbLayerTable : public AcDbSymbolTable {
  ARX_DECLARE_DB_CLASS(AcDbLayerTable)
 public:
  AcDbLayerTable() = default;
  using AcDbSymbolTable::getAt;
  using AcDbSymbolTable::newIterator;
  Acad::ErrorStatus newIterator(AcDbLayerTableIterator*& iterator, bool atBeginning = true, bool skipDeleted = true) const {
    iterator = new AcDbLayerTableIterator(recordIds());
    iterator->start(atBeginning, skipDeleted);
    return Acad::eOk;
  }
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbLayerTableRecord*& record, AcDb::OpenMode mode,
                          bool openErasedRecord = false) const;

 protected:
  bool acceptsRecord(const AcDbSymbolTableRecord* record) const override;
};

class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
  ARX_DECLARE_DB_CLASS(AcDbTextStyleTableRecord)
 public:
  AcDbTextStyleTableRecord() = default;
  // The fixed text height; 0 means the height is given per text.
  double textSize() const { return m_TextSize; }
  Acad::ErrorStatus setTextSize(double size);
  double xScale() const { return m_XScale; }
  Acad::ErrorStatus setXScale(double scale);
  double obliquingAngle() const { return m_Oblique; }
  Acad::ErrorStatus setObliquingAngle(double angle);
  Acad::ErrorStatus fileName(const ACHAR*& name) const;
  Acad::ErrorStatus setFileName(const ACHAR* name);

 private:
  double m_TextSize = 0.0;
  double m_XScale = 1.0;
  double m_Oblique = 0.0;
  std::wstring m_FileName = L"txt";
};

class AcDbTextStyleTable : public AcDbSymbolTable {
  ARX_DECLARE_DB_CLASS(AcDbTextStyleTable)
 public:
  AcDbTextStyleTable() = default;
  using AcDbSymbolTable::getAt;
  using AcDbSymbolTable::newIterator;
  Acad::ErrorStatus newIterator(AcDbTextStyleTableIterator*& iterator, bool atBeginning = true, bool skipDeleted = true) const {
    iterator = new AcDbTextStyleTableIterator(recordIds());
    iterator->start(atBeginning, skipDeleted);
    return Acad::eOk;
  }
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbTextStyleTableRecord*& record, AcDb::OpenMode mode,
                          bool openErasedRecord = false) const;

 protected:
  bool acceptsRecord(const AcDbSymbolTableRecord* record) const override;
};

// One element of a line type's pattern: a dash (positive length), a gap
// (negative) or a dot (0), optionally with a shape or a text drawn at it
// (kept as the file gives them: the element's flags, shape number, the
// text style, scale, rotation, offsets and text).
struct ArxLinetypeDash {
  double length = 0.0;
  int flags = 0;  // 2: a text, 4: a shape; 1: rotation absolute
  int shapeNumber = 0;
  AcDbObjectId style;
  double scale = 1.0, rotation = 0.0, offsetX = 0.0, offsetY = 0.0;
  std::wstring text;
};

// A line type: its description and the dashes of its pattern.
class AcDbLinetypeTableRecord : public AcDbSymbolTableRecord {
  ARX_DECLARE_DB_CLASS(AcDbLinetypeTableRecord)
 public:
  AcDbLinetypeTableRecord() = default;
  const ACHAR* comments() const { return m_Comments.c_str(); }
  Acad::ErrorStatus setComments(const ACHAR* comments);
  double patternLength() const { return m_PatternLength; }
  Acad::ErrorStatus setPatternLength(double length);
  bool isScaledToFit() const { return m_ScaledToFit; }
  void setIsScaledToFit(bool scaledToFit) { m_ScaledToFit = scaledToFit; }
  int numDashes() const { return static_cast<int>(m_Dashes.size()); }
  double dashLengthAt(int index) const;

  // The stand-in's own: the pattern's elements in order.
  const std::vector<ArxLinetypeDash>& dashes() const { return m_Dashes; }
  void setDashes(const std::vector<ArxLinetypeDash>& dashes) { m_Dashes = dashes; }

 private:
  std::wstring m_Comments;
  double m_PatternLength = 0.0;
  bool m_ScaledToFit = false;
  std::vector<ArxLinetypeDash> m_Dashes;
};

class AcDbLinetypeTable : public AcDbSymbolTable {
  ARX_DECLARE_DB_CLASS(AcDbLinetypeTable)
 public:
  AcDbLinetypeTable() = default;
  using AcDbSymbolTable::getAt;
  using AcDbSymbolTable::newIterator;
  Acad::ErrorStatus newIterator(AcDbLinetypeTableIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const {
    iterator = new AcDbLinetypeTableIterator(recordIds());
    iterator->start(atBeginning, skipDeleted);
    return Acad::eOk;
  }

 protected:
  bool acceptsRecord(const AcDbSymbolTableRecord* record) const override;
};

// A view: used as a plain value (the editor sets the current view from it).
class AcDbViewTableRecord : public AcDbSymbolTableRecord {
  ARX_DECLARE_DB_CLASS(AcDbViewTableRecord)
 public:
  AcDbViewTableRecord() = default;

  AcGePoint2d centerPoint() const { return m_Center; }
  void setCenterPoint(const AcGePoint2d& center) { m_Center = center; }
  double height() const { return m_Height; }
  void setHeight(double height) { m_Height = height; }
  double width() const { return m_Width; }
  void setWidth(double width) { m_Width = width; }
  AcGePoint3d target() const { return m_Target; }
  Acad::ErrorStatus setTarget(const AcGePoint3d& target) {
    m_Target = target;
    return Acad::eOk;
  }
  AcGeVector3d viewDirection() const { return m_Direction; }
  Acad::ErrorStatus setViewDirection(const AcGeVector3d& direction) {
    m_Direction = direction;
    return Acad::eOk;
  }
  double viewTwist() const { return m_Twist; }
  Acad::ErrorStatus setViewTwist(double angle) {
    m_Twist = angle;
    return Acad::eOk;
  }
  double lensLength() const { return m_LensLength; }
  void setLensLength(double length) { m_LensLength = length; }
  double frontClipDistance() const { return m_FrontClip; }
  void setFrontClipDistance(double distance) { m_FrontClip = distance; }
  double backClipDistance() const { return m_BackClip; }
  void setBackClipDistance(double distance) { m_BackClip = distance; }
  bool perspectiveEnabled() const { return m_Perspective; }
  void setPerspectiveEnabled(bool enabled) { m_Perspective = enabled; }
  bool frontClipEnabled() const { return m_FrontClipOn; }
  void setFrontClipEnabled(bool enabled) { m_FrontClipOn = enabled; }
  bool backClipEnabled() const { return m_BackClipOn; }
  void setBackClipEnabled(bool enabled) { m_BackClipOn = enabled; }
  bool frontClipAtEye() const { return m_FrontClipAtEye; }
  void setFrontClipAtEye(bool atEye) { m_FrontClipAtEye = atEye; }

 private:
  AcGePoint2d m_Center;
  double m_Height = 1.0;
  double m_Width = 1.0;
  AcGePoint3d m_Target;
  AcGeVector3d m_Direction{0.0, 0.0, 1.0};
  double m_Twist = 0.0;
  double m_LensLength = 50.0;
  double m_FrontClip = 0.0;
  double m_BackClip = 0.0;
  bool m_Perspective = false;
  bool m_FrontClipOn = false;
  bool m_BackClipOn = false;
  bool m_FrontClipAtEye = true;
};
