// Ids, stubs, and opening and closing objects.
#include <arx/db_standin.h>

#include <atomic>
#include <mutex>
#include <set>
#include <unordered_set>

#include "db_internal.h"

namespace {

// Objects are tracked through stubs: a stub holds the database, object pointer, handle, erased
// flag and open state, and an id wraps a stub pointer. Adding an object leaves it open for write,
// so it must be closed before anyone else can open it. Opening, closing, upgrading and downgrading
// move the stub between one writer and up to 256 readers under the mutex of its database, with
// openCount kept in step. A process-wide registry under its own mutex lists stubs and databases,
// which lets integer ids be checked and open objects be totalled.
struct StubRegistry {
  std::mutex mutex;
  std::unordered_set<AcDbStub*> stubs;
  std::set<AcDbDatabase*> databases;
};

// The registry is created on first use and never deleted, so it stays usable while other statics
// are destroyed at exit.
StubRegistry& Registry() {
  static StubRegistry* registry = new StubRegistry;
  return *registry;
}

// Whether an entity may be written: not on a locked layer.
bool OnLockedLayer(const AcDbObject* object) {
  const AcDbEntity* entity = AcDbEntity::cast(object);
  if (!entity) return false;
  // The layer is peeked at, not opened, so this check leaves reader counts alone. An entity whose
  // layer cannot be resolved counts as unlocked.
  const AcDbLayerTableRecord* layer = AcDbLayerTableRecord::cast(AcDbImpl::peek(entity->layerId()));
  return layer && layer->isLocked();
}

}  // namespace

namespace arxdb {
// OpenObjectCount dereferences each listed database, so a database must be taken out before it is
// destroyed.
void RegisterDatabase(AcDbDatabase* db, bool live) {
  std::lock_guard<std::mutex> lock(Registry().mutex);
  if (live)
    Registry().databases.insert(db);
  else
    Registry().databases.erase(db);
}
}  // namespace arxdb

// ---- AcDbImpl ----

Acad::ErrorStatus AcDbImpl::add(AcDbObject* object, const AcDbObjectId& owner, AcDbObjectId& id) {
  if (!object) return Acad::eNullObjectPointer;
  if (object->m_Stub) return Acad::eAlreadyInDb;
  AcDbStub* stub = new AcDbStub;
  {
    // The registry lock ends with this block, so it is not held while the database mutex is taken.
    std::lock_guard<std::mutex> lock(Registry().mutex);
    Registry().stubs.insert(stub);
  }
  std::lock_guard<std::recursive_mutex> lock(mutex);
  stub->db = self;
  stub->object = object;
  stub->handle = nextHandle++;
  // The writer flag and the openCount increment below form one open, which close() undoes.
  stub->writer = true;
  stubs.push_back(stub);
  ++openCount;
  object->m_Stub = stub;
  object->m_OwnerId = owner;
  id = AcDbObjectId(stub);
  return Acad::eOk;
}

AcDbObjectId AcDbImpl::addClosed(AcDbObject* object, const AcDbObjectId& owner) {
  AcDbObjectId id;
  // When add() refuses the object, the returned id is null and the object is neither closed nor
  // deleted here.
  if (add(object, owner, id) == Acad::eOk) object->close();
  return id;
}

// This goes past the open state and the erased flag: an erased object, or one open for write, is
// still returned.
AcDbObject* AcDbImpl::peek(const AcDbObjectId& id) {
  AcDbStub* stub = id.stub();
  if (!stub || !stub->db) return nullptr;
  return stub->object;
}

AcDbImpl* AcDbImpl::of(const AcDbObject* object) {
  AcDbStub* stub = object ? object->m_Stub : nullptr;
  return stub && stub->db ? stub->db->impl() : nullptr;
}

// ---- AcDbObjectId ----

bool AcDbObjectId::isValid() const { return m_Stub && m_Stub->db && m_Stub->object; }

bool AcDbObjectId::isErased() const {
  // An invalid id also gives false, so false does not prove that the object exists.
  if (!isValid()) return false;
  std::lock_guard<std::recursive_mutex> lock(m_Stub->db->impl()->mutex);
  return m_Stub->erased;
}

AcDbDatabase* AcDbObjectId::database() const { return m_Stub ? m_Stub->db : nullptr; }

Adesk::UInt64 AcDbObjectId::handle() const { return m_Stub ? m_Stub->handle : 0; }

AcDbObjectId& AcDbObjectId::setFromOldId(Adesk::IntPtr oldId) {
  AcDbStub* candidate = reinterpret_cast<AcDbStub*>(oldId);
  std::lock_guard<std::mutex> lock(Registry().mutex);
  // The candidate is only compared as a key, so an arbitrary integer is not dereferenced; an
  // unknown one becomes a null id.
  m_Stub = Registry().stubs.count(candidate) ? candidate : nullptr;
  return *this;
}

bool AcDbObjectId::operator<(const AcDbObjectId& other) const {
  if (m_Stub == other.m_Stub) return false;
  if (!m_Stub) return true;
  if (!other.m_Stub) return false;
  // Handles are counted per database, so ids from two databases can both have handle 5; the stub
  // address then breaks the tie. Null ids sort first.
  if (m_Stub->handle != other.m_Stub->handle) return m_Stub->handle < other.m_Stub->handle;
  return m_Stub < other.m_Stub;
}

// ---- AcDbObject ----

ARX_DEFINE_CLASS(AcDbObject, AcRxObject)

namespace {
// Every database object alive, resident or not, for leak checks.
std::atomic<long> g_liveObjects{0};
}  // namespace

AcDbObject::AcDbObject() { ++g_liveObjects; }
// A copy counts as one more live object, to balance its destructor. The stub and owner are not
// taken from the other object.
AcDbObject::AcDbObject(const AcDbObject& other) : AcRxObject(other) { ++g_liveObjects; }
AcDbObject::~AcDbObject() { --g_liveObjects; }

AcRxObject* AcDbObject::clone() const { return nullptr; }

AcDbObjectId AcDbObject::objectId() const { return AcDbObjectId(m_Stub); }

AcDbDatabase* AcDbObject::database() const { return m_Stub ? m_Stub->db : nullptr; }

Acad::ErrorStatus AcDbObject::setOwnerId(const AcDbObjectId& ownerId) {
  m_OwnerId = ownerId;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::close() {
  AcDbImpl* impl = AcDbImpl::of(this);
  if (!impl) return Acad::eOk;
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  // One call gives up one open: three readers become two. If nothing is open, the error return
  // leaves openCount untouched.
  if (m_Stub->writer) {
    m_Stub->writer = false;
  } else if (m_Stub->readers > 0) {
    --m_Stub->readers;
  } else {
    return Acad::eNotOpenForRead;
  }
  --impl->openCount;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::upgradeOpen() {
  AcDbImpl* impl = AcDbImpl::of(this);
  if (!impl) return Acad::eOk;
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  if (m_Stub->writer) return Acad::eWasOpenForWrite;
  if (m_Stub->readers == 0) return Acad::eNotOpenForRead;
  // Only a sole reader may become the writer; with two readers the upgrade is refused. openCount
  // stays as it is because one open replaces another.
  if (m_Stub->readers > 1) return Acad::eWasOpenForRead;
  if (OnLockedLayer(this)) return Acad::eLockViolation;
  m_Stub->readers = 0;
  m_Stub->writer = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen() {
  AcDbImpl* impl = AcDbImpl::of(this);
  if (!impl) return Acad::eOk;
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  if (!m_Stub->writer) return Acad::eNotOpenForWrite;
  m_Stub->writer = false;
  m_Stub->readers = 1;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::erase(bool erasing) {
  AcDbImpl* impl = AcDbImpl::of(this);
  if (!impl) return Acad::eNotInDatabase;
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  if (!m_Stub->writer) return Acad::eNotOpenForWrite;
  if (erasing && m_Stub->erased) return Acad::eWasErased;
  // Erasing only sets a flag, so the object and its stub remain and erase(false) can bring it
  // back.
  m_Stub->erased = erasing;
  return Acad::eOk;
}

bool AcDbObject::isErased() const {
  AcDbImpl* impl = AcDbImpl::of(this);
  if (!impl) return false;
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  return m_Stub->erased;
}

bool AcDbObject::isReadEnabled() const {
  AcDbImpl* impl = AcDbImpl::of(this);
  // An object outside a database has no open state to check, so it counts as readable and, below,
  // as writable.
  if (!impl) return true;
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  return m_Stub->writer || m_Stub->readers > 0;
}

bool AcDbObject::isWriteEnabled() const {
  AcDbImpl* impl = AcDbImpl::of(this);
  if (!impl) return true;
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  return m_Stub->writer;
}

bool AcDbObject::isNewObject() const { return m_Stub == nullptr; }

// ---- opening ----

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& object, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  // Cleared first, so every failure return leaves the caller with null.
  object = nullptr;
  AcDbStub* stub = id.stub();
  if (!stub) return Acad::eNullObjectId;
  if (!stub->db || !stub->object) return Acad::eInvalidInput;
  AcDbImpl* impl = stub->db->impl();
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  if (stub->erased && !openErased) return Acad::eWasErased;
  if (stub->writer) return Acad::eWasOpenForWrite;
  if (mode == AcDb::kForWrite) {
    if (stub->readers > 0) return Acad::eWasOpenForRead;
    // The layer lock is tested for writing only; entities on a locked layer can still be read.
    if (OnLockedLayer(stub->object)) return Acad::eLockViolation;
    stub->writer = true;
  } else {
    if (stub->readers >= 256) return Acad::eAtMaxReaders;
    ++stub->readers;
  }
  // Reached only when the open succeeded, so a failed open must not be paired with a close().
  ++impl->openCount;
  object = stub->object;
  return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  return acdbOpenObject(entity, id, mode, openErased);
}

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
  id.setNull();
  if (!name) return Acad::eInvalidAdsName;
  id.setFromOldId(name[0]);
  return id.isNull() ? Acad::eInvalidAdsName : Acad::eOk;
}

Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id) {
  name[0] = id.asOldId();
  name[1] = 0;
  return id.isNull() ? Acad::eNullObjectId : Acad::eOk;
}

int acdbEntLast(ads_name name) {
  name[0] = name[1] = 0;
  AcDbDatabase* db = arxdb::WorkingDatabase();
  AcDbImpl* impl = db->impl();
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  const AcDbBlockTableRecord* space = AcDbBlockTableRecord::cast(AcDbImpl::peek(impl->modelSpace));
  if (!space) return -5001;
  std::vector<AcDbObjectId> ids = space->entityIds();
  // Walking backwards makes the first entity that is not erased the last one in model space. If
  // there is none, the name stays zeroed.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (!it->stub()->erased) {
      name[0] = it->asOldId();
      return 5100;
    }
  }
  return -5001;
}

void acutDelBuffer(ACHAR*& buffer) {
  // The buffer must come from new[]; null is fine. The reference parameter lets the caller's
  // pointer be cleared too.
  delete[] buffer;
  buffer = nullptr;
}

namespace arxsim {

long LiveObjectCount() { return g_liveObjects.load(); }

int OpenObjectCount() {
  std::set<AcDbDatabase*> databases;
  {
    std::lock_guard<std::mutex> lock(Registry().mutex);
    // The set is copied so that the registry lock is released before any database mutex is taken.
    databases = Registry().databases;
  }
  int total = 0;
  for (AcDbDatabase* db : databases) {
    std::lock_guard<std::recursive_mutex> dbLock(db->impl()->mutex);
    total += db->impl()->openCount;
  }
  return total;
}

}  // namespace arxsim
