// The database: its default contents, header variables, deep clone, and
// the document lock.
#include <arx/db_standin.h>

#include <chrono>
#include <cwchar>
#include <cwctype>

#include "db_internal.h"

namespace arxdb {
// Builds a drawing database with its default tables, dictionaries and records, then serves their
// ids, the header variables, entity cloning and a per-database document lock. The constructor
// creates the default objects as closed ones and keeps their ids in m_Impl, and the get methods
// later open those ids. Header variables and the object list share one recursive mutex, held for
// the length of a call. The document lock is separate: AcAxDocLock holds it for a scope, and the
// database methods here do not test for it.
void RegisterDatabase(AcDbDatabase* db, bool live);

// Folds case one character at a time, so "ByLayer" matches "BYLAYER"; names of different length
// fail before any character is compared.
bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// The caller owns the array and must release it with delete[]. The extra element holds the
// terminator, so empty text gives a one-element array.
ACHAR* CopyString(const std::wstring& text) {
  ACHAR* copy = new ACHAR[text.size() + 1];
  std::wcscpy(copy, text.c_str());
  return copy;
}
}  // namespace arxdb

ARX_DEFINE_CLASS(AcDbDatabase, AcRxObject)

AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool) : m_Impl(new AcDbImpl(this)) {
  arxdb::RegisterDatabase(this, true);
  AcDbImpl& d = *m_Impl;
  auto* blocks = new AcDbBlockTable;
  // The tables and the named objects dictionary get a null owner, being the roots of the drawing.
  // The raw pointers stay in use after addClosed, because the entries below are written straight
  // into the objects.
  d.blockTable = d.addClosed(blocks, AcDbObjectId::kNull);
  auto* layers = new AcDbLayerTable;
  d.layerTable = d.addClosed(layers, AcDbObjectId::kNull);
  auto* styles = new AcDbTextStyleTable;
  d.textStyleTable = d.addClosed(styles, AcDbObjectId::kNull);
  auto* linetypes = new AcDbLinetypeTable;
  d.linetypeTable = d.addClosed(linetypes, AcDbObjectId::kNull);
  auto* named = new AcDbDictionary;
  d.namedObjects = d.addClosed(named, AcDbObjectId::kNull);
  auto* groups = new AcDbDictionary;
  d.groups = d.addClosed(groups, d.namedObjects);
  // Passing the owner to addClosed does not give the dictionary a name for the child, so the entry
  // is written separately.
  AcDbImpl::entries(named).emplace_back(L"ACAD_GROUP", d.groups);
  auto* tableStyles = new AcDbDictionary;
  d.tableStyles = d.addClosed(tableStyles, d.namedObjects);
  AcDbImpl::entries(named).emplace_back(L"ACAD_TABLESTYLE", d.tableStyles);

  // Names the record before it goes into the database, then lists its id in the table; the id
  // returned is what the defaults below are set from.
  auto addRecord = [&d](AcDbSymbolTable* table, AcDbObjectId tableId, AcDbSymbolTableRecord* record,
                        const wchar_t* name) {
    record->setName(name);
    AcDbObjectId id = d.addClosed(record, tableId);
    AcDbImpl::appendRecord(table, id);
    return id;
  };
  d.modelSpace = addRecord(blocks, d.blockTable, new AcDbBlockTableRecord, ACDB_MODEL_SPACE);
  d.paperSpace = addRecord(blocks, d.blockTable, new AcDbBlockTableRecord, ACDB_PAPER_SPACE);
  d.layerZero = addRecord(layers, d.layerTable, new AcDbLayerTableRecord, L"0");
  d.standardStyle = addRecord(styles, d.textStyleTable, new AcDbTextStyleTableRecord, L"Standard");
  for (const wchar_t* name : {L"ByBlock", L"ByLayer", L"Continuous"})
    addRecord(linetypes, d.linetypeTable, new AcDbLinetypeTableRecord, name);
  auto* standardTable = new AcDbTableStyle;
  // The text style record must exist by now, since the table style stores its id.
  standardTable->setTextStyle(d.standardStyle);
  d.standardTableStyle = d.addClosed(standardTable, d.tableStyles);
  AcDbImpl::entries(tableStyles).emplace_back(L"Standard", d.standardTableStyle);
  // The current layer, text style and table style start on real records, so a new drawing can use
  // them before any setter runs.
  d.clayer = d.layerZero;
  d.textstyle = d.standardStyle;
  d.tablestyle = d.standardTableStyle;
  (void)buildDefaultDrawing;
}

AcDbDatabase::~AcDbDatabase() {
  arxdb::RegisterDatabase(this, false);
  std::vector<AcDbStub*> stubs;
  {
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    // Taking the list out under the mutex leaves the deletions below to run without holding it.
    stubs.swap(m_Impl->stubs);
  }
  for (AcDbStub* stub : stubs) {
    AcDbObject* object = stub->object;
    // The stub is detached before its object is deleted, so anything reaching the stub meanwhile
    // finds null instead of a half-destroyed object.
    stub->object = nullptr;
    stub->db = nullptr;
    delete object;
  }
  // Comes last because the mutex and the stub list live in it.
  delete m_Impl;
}

// T is deduced from the caller's pointer, so one helper serves each table and dictionary class.
template <typename T>
static Acad::ErrorStatus OpenAs(T*& object, const AcDbObjectId& id, AcDb::OpenMode mode) {
  return acdbOpenObject(object, id, mode);
}

Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode) {
  return OpenAs(table, m_Impl->blockTable, mode);
}
Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode) {
  return OpenAs(table, m_Impl->layerTable, mode);
}
Acad::ErrorStatus AcDbDatabase::getTextStyleTable(AcDbTextStyleTable*& table, AcDb::OpenMode mode) {
  return OpenAs(table, m_Impl->textStyleTable, mode);
}
Acad::ErrorStatus AcDbDatabase::getLinetypeTable(AcDbLinetypeTable*& table, AcDb::OpenMode mode) {
  return OpenAs(table, m_Impl->linetypeTable, mode);
}
Acad::ErrorStatus AcDbDatabase::getNamedObjectsDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode) {
  return OpenAs(dictionary, m_Impl->namedObjects, mode);
}
Acad::ErrorStatus AcDbDatabase::getGroupDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode) {
  return OpenAs(dictionary, m_Impl->groups, mode);
}
Acad::ErrorStatus AcDbDatabase::getTableStyleDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode) {
  return OpenAs(dictionary, m_Impl->tableStyles, mode);
}

AcDbObjectId AcDbDatabase::blockTableId() const { return m_Impl->blockTable; }
AcDbObjectId AcDbDatabase::layerTableId() const { return m_Impl->layerTable; }
AcDbObjectId AcDbDatabase::textStyleTableId() const { return m_Impl->textStyleTable; }
AcDbObjectId AcDbDatabase::linetypeTableId() const { return m_Impl->linetypeTable; }
AcDbObjectId AcDbDatabase::namedObjectsDictionaryId() const { return m_Impl->namedObjects; }
AcDbObjectId AcDbDatabase::groupDictionaryId() const { return m_Impl->groups; }
AcDbObjectId AcDbDatabase::tableStyleDictionaryId() const { return m_Impl->tableStyles; }
// Gives model space whatever else has been set; paper space is not considered.
AcDbObjectId AcDbDatabase::currentSpaceId() const { return m_Impl->modelSpace; }

AcDbObjectId AcDbDatabase::clayer() const {
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  return m_Impl->clayer;
}

Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId layerId) {
  // The database test comes first, so an id from elsewhere is refused without being peeked at. The
  // cast then refuses an object that is not a layer record.
  if (layerId.database() != this || !AcDbLayerTableRecord::cast(AcDbImpl::peek(layerId)))
    return Acad::eInvalidLayer;
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  m_Impl->clayer = layerId;
  return Acad::eOk;
}

AcCmColor AcDbDatabase::cecolor() const {
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  return m_Impl->cecolor;
}

Acad::ErrorStatus AcDbDatabase::setCecolor(const AcCmColor& color) {
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  m_Impl->cecolor = color;
  return Acad::eOk;
}

AcDbObjectId AcDbDatabase::textstyle() const {
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  return m_Impl->textstyle;
}

Acad::ErrorStatus AcDbDatabase::setTextstyle(AcDbObjectId styleId) {
  if (styleId.database() != this || !AcDbTextStyleTableRecord::cast(AcDbImpl::peek(styleId)))
    return Acad::eInvalidInput;
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  m_Impl->textstyle = styleId;
  return Acad::eOk;
}

double AcDbDatabase::textsize() const {
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  return m_Impl->textsize;
}

Acad::ErrorStatus AcDbDatabase::setTextsize(double size) {
  // Written as a negated comparison so that NaN fails too: 2.5 passes, while 0, -1 and NaN stop at
  // the first test and infinity at the second.
  if (!(size > 0.0) || !std::isfinite(size)) return Acad::eInvalidInput;
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  m_Impl->textsize = size;
  return Acad::eOk;
}

AcDbObjectId AcDbDatabase::tablestyle() const {
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  return m_Impl->tablestyle;
}

Acad::ErrorStatus AcDbDatabase::setTablestyle(AcDbObjectId styleId) {
  if (styleId.database() != this || !AcDbTableStyle::cast(AcDbImpl::peek(styleId))) return Acad::eInvalidInput;
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  m_Impl->tablestyle = styleId;
  return Acad::eOk;
}

bool AcDbDatabase::fillmode() const {
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  return m_Impl->fillmode;
}

Acad::ErrorStatus AcDbDatabase::setFillmode(bool mode) {
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  m_Impl->fillmode = mode;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObject* object) {
  AcDbObjectId id;
  return addAcDbObject(id, object);
}

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* object) {
  // The object is added with a null owner; the overload without an id simply drops the one it
  // receives.
  return m_Impl->add(object, AcDbObjectId::kNull, id);
}

Acad::ErrorStatus AcDbDatabase::deepCloneObjects(const AcDbObjectIdArray& ids, const AcDbObjectId& owner,
                                                 AcDbIdMapping& idMap, bool) {
  if (owner.isNull()) return Acad::eNullObjectId;
  if (owner.database() != this) return Acad::eWrongDatabase;
  // Held across both the checks and the cloning, so the checked objects cannot change through
  // other holders of this mutex in between.
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  AcDbBlockTableRecord* record = AcDbBlockTableRecord::cast(AcDbImpl::peek(owner));
  if (!record) return Acad::eNotThatKindOfClass;
  // The record is changed directly below, without being opened, so one that a writer already holds
  // is refused.
  if (owner.stub()->writer) return Acad::eWasOpenForWrite;
  // Checks the whole list before anything is copied: if the third of three ids is a layer, no
  // clone is made and idMap is untouched.
  for (const AcDbObjectId& id : ids) {
    if (id.isNull()) return Acad::eNullObjectId;
    if (id.database() != this) return Acad::eWrongDatabase;
    if (!AcDbEntity::cast(AcDbImpl::peek(id))) return Acad::eNotThatKindOfClass;
  }
  idMap.setDestDb(this);
  // An empty list succeeds with no clones. An id listed twice is cloned twice.
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* copy = AcDbEntity::cast(AcDbImpl::peek(id)->clone());
    AcDbObjectId copyId;
    m_Impl->add(copy, owner, copyId);
    AcDbImpl::appendToRecord(record, copyId);
    // The copy is still open after being added, so it is closed once the record lists it.
    copy->close();
    idMap.assign(AcDbIdPair(id, copyId, true, true));
  }
  return Acad::eOk;
}

Adesk::Int32 AcDbDatabase::approxNumObjects() const {
  std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
  // Counts every stub, so the default tables, dictionaries and records are included along with
  // entities.
  return static_cast<Adesk::Int32>(m_Impl->stubs.size());
}

// ---- the document lock ----

namespace arxdb {

bool DocumentLock::tryLockFor(std::chrono::milliseconds timeout) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(m_Mutex);
  // The owning thread passes at once, which makes the lock re-entrant: two calls give depth 2 and
  // need two unlocks. Other threads wait until the depth is 0 or the timeout ends, and a timeout
  // changes nothing.
  if (!m_Free.wait_for(lock, timeout, [&] { return m_Depth == 0 || m_Owner == self; })) return false;
  m_Owner = self;
  ++m_Depth;
  return true;
}

void DocumentLock::unlock() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Call once for each successful tryLockFor. Only the last unlock clears the owner and wakes the
  // waiters, which test the condition again so that one gets in.
  if (--m_Depth == 0) {
    m_Owner = std::thread::id();
    m_Free.notify_all();
  }
}

}  // namespace arxdb

AcAxDocLock::AcAxDocLock() { lock(arxdb::WorkingDatabase()); }

AcAxDocLock::AcAxDocLock(const AcDbObjectId& objectId, DocLockType) { lock(objectId.database()); }

AcAxDocLock::AcAxDocLock(AcDbDatabase* database, DocLockType) { lock(database); }

// Waits up to 30 seconds. m_Database is set only on success, so callers must check the status
// before relying on the lock.
void AcAxDocLock::lock(AcDbDatabase* database) {
  if (!database) {
    m_Status = Acad::eNullObjectPointer;
    return;
  }
  if (database->impl()->documentLock.tryLockFor(std::chrono::seconds(30))) {
    m_Database = database;
    m_Status = Acad::eOk;
  } else {
    m_Status = Acad::eLockViolation;
  }
}

AcAxDocLock::~AcAxDocLock() {
  // Nothing is released when the lock was not obtained. The database must outlive this object, as
  // the lock is reached through it.
  if (m_Database) m_Database->impl()->documentLock.unlock();
}
