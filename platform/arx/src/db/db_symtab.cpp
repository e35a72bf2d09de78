// Symbol tables, their records and iterators.
#include <arx/db.h>

#include "db_internal.h"

// Keeps named records in tables and entities in block records, each as a list of object ids in the
// order they were added. A lookup walks a copy of that list, passes over erased ids unless asked
// for them, and compares names; the typed tables then open the id as their own record class. An
// addition goes through the database's AcDbImpl first, and the id joins the list only when that
// succeeds. Erasing leaves the id in its list, so readers test the erased flag. Lists of resident
// objects are copied under the database's mutex, which must be recursive because the methods here
// call each other while holding it.
ARX_DEFINE_CLASS(AcDbSymbolTableRecord, AcDbObject)
ARX_DEFINE_CLASS(AcDbSymbolTable, AcDbObject)
ARX_DEFINE_CLASS(AcDbBlockTableRecord, AcDbSymbolTableRecord)
ARX_DEFINE_CLASS(AcDbBlockTable, AcDbSymbolTable)
ARX_DEFINE_CLASS(AcDbLayerTableRecord, AcDbSymbolTableRecord)
ARX_DEFINE_CLASS(AcDbLayerTable, AcDbSymbolTable)
ARX_DEFINE_CLASS(AcDbTextStyleTableRecord, AcDbSymbolTableRecord)
ARX_DEFINE_CLASS(AcDbTextStyleTable, AcDbSymbolTable)
ARX_DEFINE_CLASS(AcDbLinetypeTableRecord, AcDbSymbolTableRecord)
ARX_DEFINE_CLASS(AcDbLinetypeTable, AcDbSymbolTable)
ARX_DEFINE_CLASS(AcDbViewTableRecord, AcDbSymbolTableRecord)

namespace {

// Names as long as other programs write them (layer names of 2000
// characters are seen) load and save.
constexpr size_t kMaxNameChars = 4096;

// Empty names, names over kMaxNameChars and names that begin or end with a space are refused. A
// leading * is settled before the character loop, which would refuse it: *U1 passes, while * alone
// does not.
bool IsValidName(const std::wstring& name) {
  if (name.empty() || name.size() > kMaxNameChars) return false;
  if (name[0] == L'*') return name.size() > 1;
  for (wchar_t c : name)
    if (std::wcschr(L"<>/\\\":;?*|,=`", c) || c < 32) return false;
  if (name.front() == L' ' || name.back() == L' ') return false;
  return true;
}

// A null id has no stub and so counts as not erased.
bool StubErased(const AcDbObjectId& id) { return id.stub() && id.stub()->erased; }

// Moves pos to the next (or previous) position that is valid, skipping
// erased ids when asked.
void SkipIds(const std::vector<AcDbObjectId>& ids, long& pos, bool forward, bool skipDeleted) {
  // The position may run off either end, to -1 or to ids.size(), and done() takes both as the end.
  // With ids {erased, live}, a forward start at 0 stops at 1, while a backward walk from 0 stops
  // at -1. Without skipDeleted nothing moves.
  while (pos >= 0 && pos < static_cast<long>(ids.size()) && skipDeleted && StubErased(ids[pos]))
    pos += forward ? 1 : -1;
}

}  // namespace

// ---- records ----

Acad::ErrorStatus AcDbSymbolTableRecord::getName(ACHAR*& name) const {
  // Hands out a copy, while the const overload below hands out a pointer into m_Name.
  name = arxdb::CopyString(m_Name);
  return Acad::eOk;
}

// The pointer belongs to the record and holds only until its name changes or the record is
// destroyed.
Acad::ErrorStatus AcDbSymbolTableRecord::getName(const ACHAR*& name) const {
  name = m_Name.c_str();
  return Acad::eOk;
}

// The name is copied and checked before anything is stored, so a refused name leaves the old one
// in place. A record outside a database gets only the check of its characters.
Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* name) {
  if (!name) return Acad::eNullObjectPointer;
  std::wstring text(name);
  if (!IsValidName(text)) return Acad::eInvalidSymbolTableName;
  // A resident record's new name must be free in its table.
  if (AcDbImpl* impl = AcDbImpl::of(this)) {
    // Held while getAt below takes the same mutex again through recordIds.
    std::lock_guard<std::recursive_mutex> lock(impl->mutex);
    if (const AcDbSymbolTable* table = AcDbSymbolTable::cast(AcDbImpl::peek(ownerId()))) {
      AcDbObjectId other;
      // Finding the record itself is no clash, so setting its present name again succeeds. Erased
      // records are not searched and do not block a name.
      if (table->getAt(name, other) == Acad::eOk && other != objectId()) return Acad::eDuplicateKey;
    }
  }
  m_Name = text;
  return Acad::eOk;
}

// ---- tables ----

bool AcDbSymbolTable::has(const ACHAR* name) const {
  AcDbObjectId id;
  return getAt(name, id) == Acad::eOk;
}

// An erased record counts as absent, though its id is still in the list.
bool AcDbSymbolTable::has(AcDbObjectId id) const {
  for (const AcDbObjectId& r : recordIds())
    if (r == id) return !StubErased(id);
  return false;
}

// Returns a copy, so that callers can walk it without the lock and without losing their place when
// a record is added meanwhile.
std::vector<AcDbObjectId> AcDbSymbolTable::recordIds() const {
  AcDbImpl* impl = AcDbImpl::of(this);
  if (!impl) return m_Records;
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  return m_Records;
}

// The id is null on every failure. Records are tried in the order they were added and the first
// match wins; the cost grows with the size of the table.
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& id, bool getErasedRecord) const {
  id.setNull();
  if (!name) return Acad::eNullObjectPointer;
  for (const AcDbObjectId& r : recordIds()) {
    if (!getErasedRecord && StubErased(r)) continue;
    // An id whose object is absent or is no symbol table record gives null here and is passed
    // over.
    const AcDbSymbolTableRecord* record = AcDbSymbolTableRecord::cast(AcDbImpl::peek(r));
    if (record && arxdb::SameName(record->getName(), name)) {
      id = r;
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

// The flag for erased records goes to both steps: the search must be allowed to find such a record
// and the open must be allowed to open it.
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                         bool openErasedRecord) const {
  record = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(name, id, openErasedRecord);
  if (es != Acad::eOk) return es;
  return acdbOpenObject(record, id, mode, openErasedRecord);
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* record) {
  AcDbObjectId id;
  return add(id, record);
}

// The table itself must be in a database and open for write, and the record must be of the table's
// kind and already named. These checks come before any change.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& recordId, AcDbSymbolTableRecord* record) {
  if (!record) return Acad::eNullObjectPointer;
  AcDbImpl* impl = AcDbImpl::of(this);
  if (!impl) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (!acceptsRecord(record)) return Acad::eWrongObjectType;
  if (record->getName()[0] == 0) return Acad::eInvalidSymbolTableName;
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  // The lock is taken before this test and kept until the id is in the list, so two threads cannot
  // both find the name free and add it.
  if (has(record->getName())) return Acad::eDuplicateKey;
  Acad::ErrorStatus es = impl->add(record, objectId(), recordId);
  if (es != Acad::eOk) return es;
  // Reached only after the database has taken the record, so a failed add leaves the list as it
  // was.
  m_Records.push_back(recordId);
  return Acad::eOk;
}

// The iterator works on the ids as they are now; records added later are not visited. The caller
// receives a new object that nothing here keeps or deletes.
Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& iterator, bool atBeginning,
                                               bool skipDeleted) const {
  struct Iterator : AcDbSymbolTableIterator {
    explicit Iterator(std::vector<AcDbObjectId> ids) : AcDbSymbolTableIterator(std::move(ids)) {}
  };
  iterator = new Iterator(recordIds());
  iterator->start(atBeginning, skipDeleted);
  return Acad::eOk;
}

void AcDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted) {
  // On an empty list this gives 0 or -1, and done() is true for either.
  m_Pos = atBeginning ? 0 : static_cast<long>(m_Ids.size()) - 1;
  SkipIds(m_Ids, m_Pos, atBeginning, skipDeleted);
}

bool AcDbSymbolTableIterator::done() const { return m_Pos < 0 || m_Pos >= static_cast<long>(m_Ids.size()); }

void AcDbSymbolTableIterator::step(bool forward, bool skipDeleted) {
  // A finished iterator stays finished: stepping back from the end does not return to the last
  // record, start() does.
  if (done()) return;
  m_Pos += forward ? 1 : -1;
  SkipIds(m_Ids, m_Pos, forward, skipDeleted);
}

// At the end the caller's id is left untouched, unlike getRecord, which sets its pointer to null
// first.
Acad::ErrorStatus AcDbSymbolTableIterator::getRecordId(AcDbObjectId& id) const {
  if (done()) return Acad::eEndOfObject;
  id = m_Ids[m_Pos];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                                     bool openErasedRecord) const {
  record = nullptr;
  if (done()) return Acad::eEndOfObject;
  return acdbOpenObject(record, m_Ids[m_Pos], mode, openErasedRecord);
}

// add() asks this before it changes anything. Each typed table answers with a cast to its own
// record class.
bool AcDbBlockTable::acceptsRecord(const AcDbSymbolTableRecord* record) const {
  return AcDbBlockTableRecord::cast(record) != nullptr;
}
bool AcDbLayerTable::acceptsRecord(const AcDbSymbolTableRecord* record) const {
  return AcDbLayerTableRecord::cast(record) != nullptr;
}
bool AcDbTextStyleTable::acceptsRecord(const AcDbSymbolTableRecord* record) const {
  return AcDbTextStyleTableRecord::cast(record) != nullptr;
}
bool AcDbLinetypeTable::acceptsRecord(const AcDbSymbolTableRecord* record) const {
  return AcDbLinetypeTableRecord::cast(record) != nullptr;
}

// Shared by the typed getAt methods. Opening by the Record type gives the caller a typed pointer,
// and the pointer is null when the name is not found.
template <typename Record>
static Acad::ErrorStatus GetTyped(const AcDbSymbolTable* table, const ACHAR* name, Record*& record,
                                  AcDb::OpenMode mode, bool openErased) {
  record = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = table->getAt(name, id, openErased);
  if (es != Acad::eOk) return es;
  return acdbOpenObject(record, id, mode, openErased);
}

Acad::ErrorStatus AcDbBlockTable::getAt(const ACHAR* name, AcDbBlockTableRecord*& record, AcDb::OpenMode mode,
                                        bool openErasedRecord) const {
  return GetTyped(this, name, record, mode, openErasedRecord);
}
Acad::ErrorStatus AcDbLayerTable::getAt(const ACHAR* name, AcDbLayerTableRecord*& record, AcDb::OpenMode mode,
                                        bool openErasedRecord) const {
  return GetTyped(this, name, record, mode, openErasedRecord);
}
Acad::ErrorStatus AcDbTextStyleTable::getAt(const ACHAR* name, AcDbTextStyleTableRecord*& record,
                                            AcDb::OpenMode mode, bool openErasedRecord) const {
  return GetTyped(this, name, record, mode, openErasedRecord);
}

// ---- block table records ----

AcDbBlockTableRecord::~AcDbBlockTableRecord() = default;

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* entity) {
  AcDbObjectId id;
  return appendAcDbEntity(id, entity);
}

// The block record must already be in a database, so it is added to its table before it is given
// entities. An entity that already has a stub is refused, which keeps it from being listed twice.
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& entityId, AcDbEntity* entity) {
  entityId.setNull();
  if (!entity) return Acad::eNullEntityPointer;
  AcDbImpl* impl = AcDbImpl::of(this);
  if (!impl) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (AcDbImpl::stubOf(entity)) return Acad::eAlreadyInDb;
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  // An entity without a layer of this drawing goes on the current layer.
  if (entity->layerId().isNull() || entity->layerId().database() != database())
    entity->setLayer(impl->clayer, true, true);
  Acad::ErrorStatus es = impl->add(entity, objectId(), entityId);
  if (es != Acad::eOk) return es;
  // Runs only after the database has accepted the entity, so a failure adds no id here.
  m_Entities.push_back(entityId);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning,
                                                    bool skipDeleted) const {
  // The ids are copied, so entities appended during a walk are not visited. A record outside a
  // database has no mutex to take.
  std::vector<AcDbObjectId> ids;
  if (AcDbImpl* impl = AcDbImpl::of(this)) {
    std::lock_guard<std::recursive_mutex> lock(impl->mutex);
    ids = m_Entities;
  } else {
    ids = m_Entities;
  }
  iterator = new AcDbBlockTableRecordIterator(std::move(ids));
  iterator->start(atBeginning, skipDeleted);
  return Acad::eOk;
}

// A point that is not finite is refused and the old origin stays.
Acad::ErrorStatus AcDbBlockTableRecord::setOrigin(const AcGePoint3d& origin) {
  if (!arxdb::IsFinite(origin)) return Acad::eInvalidInput;
  m_Origin = origin;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::setPathName(const ACHAR* path) {
  m_PathName = path ? path : L"";
  return Acad::eOk;
}

// For an unnamed record name[0] is the terminating zero, so the answer is false. *U1 is anonymous;
// the model space and paper space names are excluded through isLayout.
bool AcDbBlockTableRecord::isAnonymous() const {
  const ACHAR* name = getName();
  return name[0] == L'*' && !isLayout();
}

bool AcDbBlockTableRecord::isLayout() const {
  return arxdb::SameName(getName(), ACDB_MODEL_SPACE) || arxdb::SameName(getName(), ACDB_PAPER_SPACE);
}

bool AcDbBlockTableRecord::hasEntities() const {
  AcDbImpl* impl = AcDbImpl::of(this);
  // Stays empty, and so locks nothing, for a record outside a database.
  std::unique_lock<std::recursive_mutex> lock;
  if (impl) lock = std::unique_lock<std::recursive_mutex>(impl->mutex);
  for (const AcDbObjectId& id : m_Entities)
    if (!StubErased(id)) return true;
  return false;
}

void AcDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted) {
  m_Pos = atBeginning ? 0 : static_cast<long>(m_Ids.size()) - 1;
  SkipIds(m_Ids, m_Pos, atBeginning, skipDeleted);
}

bool AcDbBlockTableRecordIterator::done() const { return m_Pos < 0 || m_Pos >= static_cast<long>(m_Ids.size()); }

void AcDbBlockTableRecordIterator::step(bool forward, bool skipDeleted) {
  if (done()) return;
  m_Pos += forward ? 1 : -1;
  SkipIds(m_Ids, m_Pos, forward, skipDeleted);
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntityId(AcDbObjectId& entityId) const {
  if (done()) return Acad::eEndOfObject;
  entityId = m_Ids[m_Pos];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& entity, AcDb::OpenMode mode,
                                                          bool openErasedEntity) const {
  entity = nullptr;
  if (done()) return Acad::eEndOfObject;
  return acdbOpenObject(entity, m_Ids[m_Pos], mode, openErasedEntity);
}

// ---- layers and text styles ----

Acad::ErrorStatus AcDbLayerTableRecord::setIsFrozen(bool frozen) {
  m_Frozen = frozen;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::setIsHidden(bool hidden) {
  m_Hidden = hidden;
  return Acad::eOk;
}

// Written as a negated comparison so that NaN, for which every comparison is false, is refused
// too. Zero is allowed here, but not in setXScale.
Acad::ErrorStatus AcDbTextStyleTableRecord::setTextSize(double size) {
  if (!(size >= 0.0) || !std::isfinite(size)) return Acad::eInvalidInput;
  m_TextSize = size;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::setXScale(double scale) {
  if (!(scale > 0.0) || !std::isfinite(scale)) return Acad::eInvalidInput;
  m_XScale = scale;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::setObliquingAngle(double angle) {
  if (!std::isfinite(angle)) return Acad::eInvalidInput;
  m_Oblique = angle;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::fileName(const ACHAR*& name) const {
  name = m_FileName.c_str();
  return Acad::eOk;
}

// Null clears the name. The assignment ends the life of any pointer that fileName() gave out.
Acad::ErrorStatus AcDbTextStyleTableRecord::setFileName(const ACHAR* name) {
  m_FileName = name ? name : L"";
  return Acad::eOk;
}

// ---- line types ----

Acad::ErrorStatus AcDbLinetypeTableRecord::setComments(const ACHAR* comments) {
  m_Comments = comments ? comments : L"";
  return Acad::eOk;
}

// Only the finite test applies; zero and negative lengths are stored.
Acad::ErrorStatus AcDbLinetypeTableRecord::setPatternLength(double length) {
  if (!std::isfinite(length)) return Acad::eInvalidInput;
  m_PatternLength = length;
  return Acad::eOk;
}

// An index out of range gives 0.0, which a stored dash may also hold; compare the index with
// numDashes() to tell them apart.
double AcDbLinetypeTableRecord::dashLengthAt(int index) const {
  return index >= 0 && index < numDashes() ? m_Dashes[static_cast<size_t>(index)].length : 0.0;
}
