// What the database stand-in's sources share: the object stubs, the
// database's state, and geometry helpers of the entity classes.
#pragma once

#include <arx/db.h>
#include <arx/ge_ellipsarc3d.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One object's place in a database. Stubs are never freed, so that an id of
// a database that is gone can still be asked whether it is valid.
struct AcDbStub {
  AcDbDatabase* db = nullptr;  // null once the database is gone
  AcDbObject* object = nullptr;
  Adesk::UInt64 handle = 0;
  int readers = 0;
  bool writer = false;
  bool erased = false;
};

namespace arxdb {

// The lock behind AcAxDocLock: it nests on the thread that holds it, and
// another thread waits for it at most as long as it is told. It is a mutex
// and a condition variable rather than a recursive timed mutex, so that
// ThreadSanitizer sees the order it gives to the work done under it (this
// toolchain's ThreadSanitizer sees none through try_lock_for).
class DocumentLock {
 public:
  bool tryLockFor(std::chrono::milliseconds timeout);
  void unlock();

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Free;
  std::thread::id m_Owner;
  int m_Depth = 0;
};

}  // namespace arxdb

struct AcDbImpl {
  explicit AcDbImpl(AcDbDatabase* self) : self(self) {}

  AcDbDatabase* self;
  // Guards the stubs' open state and every container of the database.
  mutable std::recursive_mutex mutex;
  std::vector<AcDbStub*> stubs;
  Adesk::UInt64 nextHandle = 0x20;
  int openCount = 0;
  // The document lock (AcAxDocLock).
  arxdb::DocumentLock documentLock;

  AcDbObjectId blockTable, layerTable, textStyleTable, linetypeTable, namedObjects, groups, tableStyles;
  AcDbObjectId modelSpace, paperSpace, layerZero, standardStyle, standardTableStyle;
  AcDbObjectId clayer, textstyle, tablestyle;
  AcCmColor cecolor;
  double textsize = 2.5;
  bool fillmode = true;
  int anonymousBlocks = 0;
  int anonymousGroups = 0;

  // Adds a non-resident object, open for write, owned by owner.
  Acad::ErrorStatus add(AcDbObject* object, const AcDbObjectId& owner, AcDbObjectId& id);
  // Adds an object and closes it at once (the database's own records).
  AcDbObjectId addClosed(AcDbObject* object, const AcDbObjectId& owner);

  // The object behind an id without opening it, for the stand-in's own
  // checks (null for the null id or a database that is gone).
  static AcDbObject* peek(const AcDbObjectId& id);
  static AcDbStub* stubOf(const AcDbObject* object) { return object->m_Stub; }
  static void setOwner(AcDbObject* object, const AcDbObjectId& owner) { object->m_OwnerId = owner; }
  static AcDbImpl* of(const AcDbObject* object);
  // Appends an entity id to a record (the record's list only).
  static void appendToRecord(AcDbBlockTableRecord* record, const AcDbObjectId& id) {
    record->m_Entities.push_back(id);
  }
  static void appendRecord(AcDbSymbolTable* table, const AcDbObjectId& id) { table->m_Records.push_back(id); }
  static std::vector<std::pair<std::wstring, AcDbObjectId>>& entries(AcDbDictionary* dictionary) {
    return dictionary->m_Entries;
  }
  static void setAssocArray(AcDbBlockReference* reference, bool isArray) { reference->m_IsAssocArray = isArray; }

  // What the drawing reader holds as the file gives it: names with any
  // characters, and degenerate but well-formed records (a circle or arc of
  // radius 0, an ellipse with an axis of 0, an insert with a scale factor
  // of 0), which the entities' own setters refuse.
  static void setNameAsRead(AcDbSymbolTableRecord* record, const std::wstring& name) { record->m_Name = name; }
  static void setRadiusAsRead(AcDbCircle* circle, double radius) { circle->m_Radius = radius; }
  static void setRadiusAsRead(AcDbArc* arc, double radius) { arc->m_Radius = radius; }
  static void setEllipseAsRead(AcDbEllipse* ellipse, const AcGePoint3d& center, const AcGeVector3d& normal,
                               const AcGeVector3d& majorAxis, double ratio, double startParam, double endParam) {
    ellipse->m_Center = center;
    ellipse->m_Normal = normal;
    ellipse->m_Major = majorAxis;
    ellipse->m_Ratio = ratio;
    ellipse->setStartParam(startParam);
    ellipse->setEndParam(endParam);
  }
  static void setTransformAsRead(AcDbBlockReference* reference, const AcGePoint3d& position,
                                 const AcGeVector3d& normal, double rotation, const AcGeScale3d& scale) {
    reference->setTransformFrom(position, normal, rotation, scale);
  }
  static void setAnonymous(AcDbGroup* group, bool anonymous) { group->m_Anonymous = anonymous; }
  static bool isAssocArray(const AcDbBlockReference* reference) { return reference->m_IsAssocArray; }
};

namespace arxdb {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// The working database, created empty on first use.
AcDbDatabase* WorkingDatabase();

// Case-insensitive comparison of names (default locale upper case).
bool SameName(const std::wstring& a, const std::wstring& b);
ACHAR* CopyString(const std::wstring& text);

// Angle reduced to [0, 2 pi).
double NormalizeAngle(double angle);
bool IsFinite(const AcGePoint3d& p);
bool IsFinite(const AcGeVector3d& v);

// The plane of a normal through the origin: x axis by the arbitrary-axis
// rule, y = normal x x.
void PlaneAxes(const AcGeVector3d& normal, AcGeVector3d& xAxis, AcGeVector3d& yAxis);
// A point given in the coordinates of the plane of normal (x, y, elevation)
// in the world, and back.
AcGePoint3d PlaneToWorld(const AcGeVector3d& normal, const AcGePoint2d& p, double elevation);
AcGePoint3d WorldToPlane(const AcGeVector3d& normal, const AcGePoint3d& p);

// The image of an elliptical arc under a linear map (the geometry library
// finds the principal axes) as a database ellipse whose normal points to
// the side of normalHint; null when the image is flat.
AcDbEllipse* EllipseImage(const AcGeEllipArc3d& source, const AcGeMatrix3d& map, const AcGeVector3d& normalHint);
// The same for an arc or circle given by its frame (centre, x and y axes of
// its plane, radius) moved by a linear map: returns an arc or circle when
// the result is circular and `keepCircular`, else an ellipse.
AcDbCurve* ImageOfCircularArc(const AcGePoint3d& center, const AcGeVector3d& xAxis, const AcGeVector3d& yAxis,
                              double radius, double startAngle, double endAngle, bool fullCircle,
                              const AcGeMatrix3d& map, const AcGeVector3d& normalHint, bool keepCircular);

// Copies the entity properties (layer, colour, ...) onto a piece.
void InheritProperties(const AcDbEntity* from, AcDbEntity* piece);

// Segment geometry of a bulged polyline segment in plane coordinates.
struct BulgeArc {
  AcGePoint2d center;
  double radius = 0.0;
  double startAngle = 0.0;  // of the first point, counter-clockwise from x
  double sweep = 0.0;       // signed: positive counter-clockwise
};
bool BulgeToArc(const AcGePoint2d& p1, const AcGePoint2d& p2, double bulge, BulgeArc& arc);
// The signed area between the chord p1 p2 and the arc of the bulge
// (positive for a positive bulge).
double BulgeSegmentArea(const AcGePoint2d& p1, const AcGePoint2d& p2, double bulge);
// The area of a closed loop of vertices with bulges, signed
// (counter-clockwise positive).
double LoopSignedArea(const std::vector<AcGePoint2d>& points, const std::vector<double>& bulges);

// Lines and arcs of the segments of a polyline in the plane of normal.
void ExplodeBulgedLoop(const std::vector<ArxPolyVertex>& vertices, bool closed, const AcGeVector3d& normal,
                       double elevation, const AcDbEntity* properties, AcDbVoidPtrArray& pieces);

// Deletes the entities of an array of pieces (on a failure path).
void DeletePieces(AcDbVoidPtrArray& pieces, int from = 0);
// Adds the extents of each piece to the box and deletes the pieces.
void ConsumePieceExtents(AcDbVoidPtrArray& pieces, AcDbExtents& extents);

// Points of the plane of a normal at an elevation, moved by a matrix that
// keeps shapes (rotation, uniform scale, mirror) into the plane of their
// image. The image plane's normal follows the moved axes, so that
// counter-clockwise stays counter-clockwise and bulges keep their sign.
class PlaneMover {
 public:
  PlaneMover(const AcGeVector3d& normal, double elevation, const AcGeMatrix3d& m);
  bool valid() const { return !m_Normal.isZeroLength(); }
  AcGePoint2d move(const AcGePoint2d& p) const;
  AcGeVector3d normal() const { return m_Normal; }
  double elevation() const { return m_Elevation; }

 private:
  AcGeVector3d m_OldNormal, m_Normal;
  double m_OldElevation, m_Elevation = 0.0;
  AcGeMatrix3d m_M;
};

}  // namespace arxdb
