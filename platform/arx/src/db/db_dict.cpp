// Dictionaries, groups and id maps.
#include <arx/db.h>

#include "db_internal.h"

// Keeps named dictionaries, entity groups and the id maps that cloning fills in. A dictionary is a
// list of key and id pairs, searched from the front without regard to case. A group holds entity
// ids but not its own name: that is the key under which its owner dictionary lists it, so renaming
// a group goes through the dictionary. Dictionary entries and group members are guarded by the
// mutex of the database the object lives in. Id maps take no lock of their own.
ARX_DEFINE_CLASS(AcDbDictionary, AcDbObject)
ARX_DEFINE_CLASS(AcDbGroup, AcDbObject)

namespace {

// Locks the database of a resident object for the scope.
class Guard {
 public:
  explicit Guard(const AcDbObject* object) {
    // An object outside a database has no mutex, so m_Lock stays empty and nothing is unlocked at
    // the end. The mutex is recursive, which lets a guarded method call another one, as setName
    // does with has.
    if (AcDbImpl* impl = AcDbImpl::of(object)) m_Lock = std::unique_lock<std::recursive_mutex>(impl->mutex);
  }

 private:
  std::unique_lock<std::recursive_mutex> m_Lock;
};

}  // namespace

AcDbDictionary::~AcDbDictionary() = default;

Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObjectId& id) const {
  // Cleared first, so each failure path hands back a null id and not the caller's old value.
  id.setNull();
  if (!key) return Acad::eInvalidKey;
  Guard guard(this);
  for (const auto& entry : m_Entries) {
    if (arxdb::SameName(entry.first, key)) {
      id = entry.second;
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

// Looks up the id, then opens it. The guard covers the lookup alone and is released before the
// open, whose status is passed back.
Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObject*& object, AcDb::OpenMode mode) const {
  object = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(key, id);
  if (es != Acad::eOk) return es;
  return acdbOpenAcDbObject(object, id, mode);
}

Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId id, ACHAR*& key) const {
  key = nullptr;
  Guard guard(this);
  for (const auto& entry : m_Entries) {
    if (entry.second == id) {
      // The caller gets its own buffer, because the entry's text may change or go away once the
      // guard is released.
      key = arxdb::CopyString(entry.first);
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

bool AcDbDictionary::has(const ACHAR* key) const {
  AcDbObjectId id;
  // A null key ends up here as eInvalidKey and so counts as not present.
  return getAt(key, id) == Acad::eOk;
}

bool AcDbDictionary::has(AcDbObjectId id) const {
  Guard guard(this);
  for (const auto& entry : m_Entries)
    if (entry.second == id) return true;
  return false;
}

Adesk::UInt32 AcDbDictionary::numEntries() const {
  Guard guard(this);
  return static_cast<Adesk::UInt32>(m_Entries.size());
}

// Stores an object under a key, making it resident first if needed. The dictionary itself must
// already be in a database and open for write, as the new value takes its id as owner.
Acad::ErrorStatus AcDbDictionary::setAt(const ACHAR* key, AcDbObject* newValue, AcDbObjectId& newId) {
  newId.setNull();
  if (!key || !*key) return Acad::eInvalidKey;
  if (!newValue) return Acad::eNullObjectPointer;
  AcDbImpl* impl = AcDbImpl::of(this);
  if (!impl) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  // A value with a stub is already resident, so it is only given a new owner, and it must come
  // from this same database. Otherwise add makes it resident, and a failure there leaves the
  // entries unchanged.
  if (AcDbImpl::stubOf(newValue)) {
    if (newValue->database() != database()) return Acad::eWrongDatabase;
    newId = newValue->objectId();
    AcDbImpl::setOwner(newValue, objectId());
  } else {
    Acad::ErrorStatus es = impl->add(newValue, objectId(), newId);
    if (es != Acad::eOk) return es;
  }
  for (auto& entry : m_Entries) {
    if (arxdb::SameName(entry.first, key)) {
      // The replaced object goes out of the drawing.
      if (entry.second != newId && entry.second.stub()) entry.second.stub()->erased = true;
      // Replacing keeps the entry's position and its first spelling: storing under "WALLS" when
      // "Walls" exists leaves the key as "Walls". Storing the same object again does not erase it.
      entry.second = newId;
      return Acad::eOk;
    }
  }
  m_Entries.emplace_back(key, newId);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key) {
  AcDbObjectId id;
  return remove(key, id);
}

// Takes the entry out and clears the object's owner, but does not mark the object erased, unlike a
// replacement in setAt. The id is returned so that the caller can still reach it.
Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key, AcDbObjectId& returnId) {
  returnId.setNull();
  if (!key) return Acad::eInvalidKey;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  Guard guard(this);
  for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
    if (arxdb::SameName(it->first, key)) {
      // Read before the erase, which invalidates the iterator.
      returnId = it->second;
      if (AcDbObject* object = AcDbImpl::peek(returnId)) AcDbImpl::setOwner(object, AcDbObjectId::kNull);
      m_Entries.erase(it);
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

// Removes the first entry that holds this id; another key for the same object would remain.
Acad::ErrorStatus AcDbDictionary::remove(AcDbObjectId id) {
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  Guard guard(this);
  for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
    if (it->second == id) {
      if (AcDbObject* object = AcDbImpl::peek(id)) AcDbImpl::setOwner(object, AcDbObjectId::kNull);
      m_Entries.erase(it);
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}

bool AcDbDictionary::setName(const ACHAR* oldName, const ACHAR* newName) {
  if (!oldName || !newName || !*newName) return false;
  Guard guard(this);
  // Checked under the same guard as the change, so no other thread can take the name in between.
  // As keys ignore case, going from "walls" to "Walls" also counts as a name already in use.
  if (has(newName)) return false;
  for (auto& entry : m_Entries) {
    if (arxdb::SameName(entry.first, oldName)) {
      entry.first = newName;
      return true;
    }
  }
  return false;
}

AcDbDictionaryIterator* AcDbDictionary::newIterator() const {
  Guard guard(this);
  // The caller owns the new iterator.
  return new AcDbDictionaryIterator(m_Entries);
}

const ACHAR* AcDbDictionaryIterator::name() const { return done() ? nullptr : m_Entries[m_Pos].first.c_str(); }

// Past the last entry there is nothing to index, so a null id is returned, as name returns a null
// pointer.
AcDbObjectId AcDbDictionaryIterator::objectId() const { return done() ? AcDbObjectId() : m_Entries[m_Pos].second; }

Acad::ErrorStatus AcDbDictionaryIterator::getObject(AcDbObject*& object, AcDb::OpenMode mode) {
  object = nullptr;
  if (done()) return Acad::eEndOfObject;
  return acdbOpenAcDbObject(object, m_Entries[m_Pos].second, mode);
}

// Returns whether an entry is current after the step. Standing on the first of two entries, one
// call gives true, the next gives false, and further calls give false without moving.
bool AcDbDictionaryIterator::next() {
  if (done()) return false;
  ++m_Pos;
  return !done();
}

// ---- groups ----

AcDbGroup::AcDbGroup(const ACHAR* description, bool selectable)
    : m_Description(description ? description : L""), m_Selectable(selectable) {}

Acad::ErrorStatus AcDbGroup::append(AcDbObjectId id) {
  if (id.isNull()) return Acad::eNullObjectId;
  if (!id.isValid()) return Acad::eInvalidInput;
  // The database comparison applies once the group is resident; before that, database() is null
  // and the test is skipped.
  if (database() && id.database() != database()) return Acad::eWrongDatabase;
  if (!AcDbEntity::cast(AcDbImpl::peek(id))) return Acad::eNotThatKindOfClass;
  Guard guard(this);
  // Keeps each id unique within the group, so remove can stop at its first match.
  for (const AcDbObjectId& have : m_Ids)
    if (have == id) return Acad::eDuplicateKey;
  m_Ids.push_back(id);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::append(const AcDbObjectIdArray& ids) {
  for (const AcDbObjectId& id : ids) {
    // Stops at the first id refused. Those before it stay in the group and those after it are not
    // tried.
    Acad::ErrorStatus es = append(id);
    if (es != Acad::eOk) return es;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::remove(AcDbObjectId id) {
  Guard guard(this);
  for (auto it = m_Ids.begin(); it != m_Ids.end(); ++it) {
    if (*it == id) {
      m_Ids.erase(it);
      return Acad::eOk;
    }
  }
  return Acad::eNotInGroup;
}

Acad::ErrorStatus AcDbGroup::clear() {
  Guard guard(this);
  m_Ids.clear();
  return Acad::eOk;
}

Adesk::UInt32 AcDbGroup::allEntityIds(AcDbObjectIdArray& ids) const {
  Guard guard(this);
  // The caller's array is emptied first, so it ends up holding this group's members and nothing
  // else.
  ids.removeAll();
  for (const AcDbObjectId& id : m_Ids) ids.append(id);
  return static_cast<Adesk::UInt32>(m_Ids.size());
}

bool AcDbGroup::has(const AcDbObjectId& id) const {
  Guard guard(this);
  for (const AcDbObjectId& have : m_Ids)
    if (have == id) return true;
  return false;
}

// Finds the name by searching the owner dictionary for this group's id. The text is copied to
// m_NameCache, so the returned pointer is good only until the next call to name on this group.
// Without an owner dictionary the result is an empty string.
const ACHAR* AcDbGroup::name() const {
  AcDbGroup* self = const_cast<AcDbGroup*>(this);
  Guard guard(this);
  self->m_NameCache.clear();
  if (AcDbDictionary* owner = AcDbDictionary::cast(AcDbImpl::peek(ownerId()))) {
    for (const auto& entry : AcDbImpl::entries(owner))
      if (entry.second == objectId()) self->m_NameCache = entry.first;
  }
  return m_NameCache.c_str();
}

Acad::ErrorStatus AcDbGroup::getName(ACHAR*& name) const {
  // A separate buffer owned by the caller, which later calls to name do not overwrite.
  name = arxdb::CopyString(this->name());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::setName(const ACHAR* newName) {
  AcDbDictionary* owner = AcDbDictionary::cast(AcDbImpl::peek(ownerId()));
  if (!owner) return Acad::eNotInDatabase;
  Guard guard(this);
  // Copied into a string of its own because name returns a pointer into a cache that is rewritten
  // on each call.
  std::wstring old = name();
  if (!owner->setName(old.c_str(), newName)) return Acad::eDuplicateKey;
  // A leading asterisk marks an anonymous group, matching the "*A" names that setAnonymous makes.
  m_Anonymous = newName && newName[0] == L'*';
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::setDescription(const ACHAR* description) {
  m_Description = description ? description : L"";
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::setSelectable(bool selectable) {
  m_Selectable = selectable;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::setAnonymous() {
  AcDbImpl* impl = AcDbImpl::of(this);
  AcDbDictionary* owner = AcDbDictionary::cast(AcDbImpl::peek(ownerId()));
  // With no database or owner dictionary there is no key to change, so just the flag is set.
  if (!impl || !owner) {
    m_Anonymous = true;
    return Acad::eOk;
  }
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  std::wstring newName;
  // The counter moves on until a free name turns up. If it stands at 2 and "*A3" is taken, the
  // loop tries "*A3", then settles on "*A4". The lock covers counter, test and rename together.
  do {
    newName = L"*A" + std::to_wstring(++impl->anonymousGroups);
  } while (owner->has(newName.c_str()));
  std::wstring old = name();
  owner->setName(old.c_str(), newName.c_str());
  m_Anonymous = true;
  return Acad::eOk;
}

// ---- id maps ----

Acad::ErrorStatus AcDbIdMapping::assign(const AcDbIdPair& pair) {
  // A pair whose key is already mapped is overwritten in place, which keeps keys unique for
  // compute, change and del.
  for (AcDbIdPair& have : m_Pairs) {
    if (have.key() == pair.key()) {
      have = pair;
      return Acad::eOk;
    }
  }
  m_Pairs.push_back(pair);
  // The source database is taken from the key of the first pair that supplies one; later pairs do
  // not change it.
  if (!m_Orig) m_Orig = pair.key().database();
  return Acad::eOk;
}

// The caller fills in the key of pair and gets the whole stored pair back. On a miss, pair is left
// as it was.
bool AcDbIdMapping::compute(AcDbIdPair& pair) const {
  for (const AcDbIdPair& have : m_Pairs) {
    if (have.key() == pair.key()) {
      pair = have;
      return true;
    }
  }
  return false;
}

// Like assign for a known key, but an unknown key gives false and adds nothing.
bool AcDbIdMapping::change(const AcDbIdPair& pair) {
  for (AcDbIdPair& have : m_Pairs) {
    if (have.key() == pair.key()) {
      have = pair;
      return true;
    }
  }
  return false;
}

bool AcDbIdMapping::del(const AcDbObjectId& key) {
  for (auto it = m_Pairs.begin(); it != m_Pairs.end(); ++it) {
    if (it->key() == key) {
      m_Pairs.erase(it);
      return true;
    }
  }
  return false;
}

Acad::ErrorStatus AcDbIdMapping::destDb(AcDbDatabase*& db) const {
  db = m_Dest;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbIdMapping::setDestDb(AcDbDatabase* db) {
  // deepCloneObjects sets this before it adds pairs; assign itself leaves the destination alone.
  m_Dest = db;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbIdMapping::origDb(AcDbDatabase*& db) const {
  db = m_Orig;
  return Acad::eOk;
}

bool AcDbIdMappingIter::getMap(AcDbIdPair& pair) const {
  // At the end, pair keeps its old contents, so callers must look at the result before using it.
  if (done()) return false;
  pair = m_Mapping.pairs()[m_Pos];
  return true;
}

bool AcDbIdMappingIter::next() {
  if (done()) return false;
  ++m_Pos;
  return !done();
}
