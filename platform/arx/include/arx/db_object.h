// Database objects and their ids: open and close, the smart pointers, and
// the entity names of the ads interface.
#pragma once

#include <arx/acarray.h>
#include <arx/rx.h>

class AcDbDatabase;
class AcDbObject;
class AcDbEntity;
struct AcDbStub;

namespace AcDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
enum Visibility { kVisible = 0, kInvisible = 1 };
enum Planarity { kNonPlanar = 0, kPlanar = 1, kLinear = 2 };
enum LineWeight {
  kLnWt000 = 0,
  kLnWt005 = 5,
  kLnWt009 = 9,
  kLnWt013 = 13,
  kLnWt015 = 15,
  kLnWt018 = 18,
  kLnWt020 = 20,
  kLnWt025 = 25,
  kLnWt030 = 30,
  kLnWt035 = 35,
  kLnWt040 = 40,
  kLnWt050 = 50,
  kLnWt053 = 53,
  kLnWt060 = 60,
  kLnWt070 = 70,
  kLnWt080 = 80,
  kLnWt090 = 90,
  kLnWt100 = 100,
  kLnWt106 = 106,
  kLnWt120 = 120,
  kLnWt140 = 140,
  kLnWt158 = 158,
  kLnWt200 = 200,
  kLnWt211 = 211,
  kLnWtByLayer = -1,
  kLnWtByBlock = -2,
  kLnWtByLwDefault = -3,
};
enum Poly2dType { k2dSimplePoly = 0, k2dFitCurvePoly = 1, k2dQuadSplinePoly = 2, k2dCubicSplinePoly = 3 };
enum Poly3dType { k3dSimplePoly = 0, k3dQuadSplinePoly = 1, k3dCubicSplinePoly = 2 };
enum PolyMeshType { kSimpleMesh = 0, kQuadSurfaceMesh = 5, kCubicSurfaceMesh = 6, kBezierSurfaceMesh = 8 };
enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAlign = 3, kTextMid = 4, kTextFit = 5 };
enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };
enum CellAlignment {
  kTopLeft = 1,
  kTopCenter = 2,
  kTopRight = 3,
  kMiddleLeft = 4,
  kMiddleCenter = 5,
  kMiddleRight = 6,
  kBottomLeft = 7,
  kBottomCenter = 8,
  kBottomRight = 9,
};
enum RowType { kUnknownRow = 0, kDataRow = 1, kTitleRow = 2, kHeaderRow = 4 };
enum DuplicateRecordCloning { kDrcNotApplicable = 0, kDrcIgnore = 1, kDrcReplace = 2 };
}  // namespace AcDb

// The id of a database object. It stays the same for the life of the
// object's database; the null id belongs to no object. Ids are ordered by
// the order in which their objects were added to the database.
class AcDbObjectId {
 public:
  static const AcDbObjectId kNull;

  constexpr AcDbObjectId() = default;

  bool isNull() const { return m_Stub == nullptr; }
  void setNull() { m_Stub = nullptr; }
  // Not null, and the object's database still exists (erased objects keep
  // valid ids).
  bool isValid() const;
  bool isErased() const;
  AcDbDatabase* database() const;
  // The object's handle in its database (0 for the null id).
  Adesk::UInt64 handle() const;

  // The id as one integer, the form an entity name carries, and back. An
  // integer that is no id of this process gives the null id.
  Adesk::IntPtr asOldId() const { return reinterpret_cast<Adesk::IntPtr>(m_Stub); }
  AcDbObjectId& setFromOldId(Adesk::IntPtr oldId);

  bool operator==(const AcDbObjectId& other) const { return m_Stub == other.m_Stub; }
  bool operator!=(const AcDbObjectId& other) const { return m_Stub != other.m_Stub; }
  bool operator<(const AcDbObjectId& other) const;
  bool operator>(const AcDbObjectId& other) const { return other < *this; }
  bool operator<=(const AcDbObjectId& other) const { return !(other < *this); }
  bool operator>=(const AcDbObjectId& other) const { return !(*this < other); }

  // The stand-in's own: the id of a stub.
  explicit AcDbObjectId(AcDbStub* stub) : m_Stub(stub) {}
  AcDbStub* stub() const { return m_Stub; }

 private:
  AcDbStub* m_Stub = nullptr;
};

inline constexpr AcDbObjectId AcDbObjectId::kNull{};

typedef AcArray<AcDbObjectId> AcDbObjectIdArray;

// An entity name of the ads interface: word 0 carries the object id
// (AcDbObjectId::asOldId), word 1 is 0.
#ifndef ARX_ADS_NAME_DEFINED
#define ARX_ADS_NAME_DEFINED
typedef Adesk::LongPtr ads_name[2];
typedef Adesk::LongPtr* ads_namep;
#endif

// Frees a buffer the interface allocated for the caller (names of records
// and layers) and sets the pointer to null.
void acutDelBuffer(ACHAR*& buffer);

// The base of everything the database holds. A database-resident object is
// reached only by opening its id and is given back with close(); an object
// made with new is not resident until it is added (appendAcDbEntity, add,
// setAt) and is deleted by its maker until then.
class AcDbObject : public AcRxObject {
  ARX_DECLARE_CLASS(AcDbObject)
 public:
  ~AcDbObject() override;

  AcDbObjectId objectId() const;
  AcDbObjectId ownerId() const { return m_OwnerId; }
  Acad::ErrorStatus setOwnerId(const AcDbObjectId& ownerId);
  AcDbDatabase* database() const;

  // A copy that belongs to no database: null id and owner.
  virtual AcRxObject* clone() const;

  // Ends this opener's access. A resident object that is not open gives
  // eNotOpenForRead; a non-resident object gives eOk and stays as it is.
  Acad::ErrorStatus close();
  // From read to write: only when this is the one reader; an entity on a
  // locked layer stays read-only (eLockViolation).
  Acad::ErrorStatus upgradeOpen();
  Acad::ErrorStatus downgradeOpen();
  // Needs the object open for write (eNotOpenForWrite otherwise); erasing
  // an erased object gives eWasErased, unerasing a live one eOk.
  Acad::ErrorStatus erase(bool erasing = true);

  bool isErased() const;
  // Non-resident objects are always readable and writable.
  bool isReadEnabled() const;
  bool isWriteEnabled() const;
  bool isNotifyEnabled() const { return false; }
  bool isNewObject() const;

 protected:
  AcDbObject();
  // Copies the object's own data; the copy is not resident.
  AcDbObject(const AcDbObject& other);
  AcDbObject& operator=(const AcDbObject&) = delete;

 private:
  friend struct AcDbImpl;
  AcDbStub* m_Stub = nullptr;
  AcDbObjectId m_OwnerId;
};

// Declares what every concrete database class has: its run-time class and
// its clone.
#define ARX_DECLARE_DB_CLASS(CLASS) \
  ARX_DECLARE_CLASS(CLASS)          \
 public:                            \
  AcRxObject* clone() const override { return new CLASS(*this); }

// Opens the object of id. eNullObjectId for the null id, eInvalidInput for
// an id of a database that is gone, eWasErased for an erased object (unless
// openErased), eWasOpenForWrite when it is open for write, eWasOpenForRead
// when it is open for read and write access is asked, eAtMaxReaders after
// 256 readers, eLockViolation for write access to an entity on a locked
// layer.
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& object, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
// The same, for entities only (eNotAnEntity is eNotThatKindOfClass here).
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);

// Opens id as a T: eNotThatKindOfClass (closed again) when it is another kind.
template <typename T>
Acad::ErrorStatus acdbOpenObject(T*& object, AcDbObjectId id, AcDb::OpenMode mode,
                                 bool openErased = false) {
  object = nullptr;
  AcDbObject* opened = nullptr;
  Acad::ErrorStatus es = acdbOpenAcDbObject(opened, id, mode, openErased);
  if (es != Acad::eOk) return es;
  T* typed = T::cast(opened);
  if (!typed) {
    opened->close();
    return Acad::eNotThatKindOfClass;
  }
  object = typed;
  return Acad::eOk;
}

// The object id of an entity name, and the entity name of an id.
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);
Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id);
// The entity name of the last entity (not erased) added to model space of
// the working database; RTNORM (5100), or RTERROR (-5001) when there is none.
int acdbEntLast(ads_name name);

// Opens on construction and closes on destruction. openStatus() tells how
// the open went; the pointer is null unless it is eOk.
template <typename T>
class AcDbObjectPointer {
 public:
  AcDbObjectPointer() = default;
  AcDbObjectPointer(AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
    m_Status = acdbOpenObject(m_Object, id, mode, openErased);
  }
  // Takes a non-resident object to own: it is deleted with the pointer.
  explicit AcDbObjectPointer(T* newObject) : m_Object(newObject), m_Status(newObject ? Acad::eOk : Acad::eNullObjectPointer) {}
  ~AcDbObjectPointer() { close(); }
  AcDbObjectPointer(const AcDbObjectPointer&) = delete;
  AcDbObjectPointer& operator=(const AcDbObjectPointer&) = delete;

  Acad::ErrorStatus open(AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
    close();
    m_Status = acdbOpenObject(m_Object, id, mode, openErased);
    return m_Status;
  }
  Acad::ErrorStatus openStatus() const { return m_Status; }
  // Closes a resident object, deletes a non-resident one.
  Acad::ErrorStatus close() {
    Acad::ErrorStatus es = Acad::eOk;
    if (m_Object) {
      if (m_Object->objectId().isNull())
        delete m_Object;
      else
        es = m_Object->close();
    }
    m_Object = nullptr;
    m_Status = Acad::eNullObjectPointer;
    return es;
  }
  Acad::ErrorStatus create() {
    close();
    m_Object = new T;
    m_Status = Acad::eOk;
    return m_Status;
  }
  Acad::ErrorStatus acquire(T*& newObject) {
    close();
    m_Object = newObject;
    newObject = nullptr;
    m_Status = m_Object ? Acad::eOk : Acad::eNullObjectPointer;
    return m_Status;
  }
  // Gives up the object without closing it.
  T* release() {
    T* o = m_Object;
    m_Object = nullptr;
    m_Status = Acad::eNullObjectPointer;
    return o;
  }

  T* object() const { return m_Object; }
  T* operator->() const { return m_Object; }
  operator T*() const { return m_Object; }

 private:
  T* m_Object = nullptr;
  Acad::ErrorStatus m_Status = Acad::eNullObjectPointer;
};

typedef AcDbObjectPointer<AcDbObject> AcDbObjectPointerBase;
