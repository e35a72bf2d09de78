// Dictionaries, groups and the id map of a deep clone.
#pragma once

#include <arx/db_object.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class AcDbDictionaryIterator;

// Objects by name (names compared without regard to case, kept in the
// order of their first entry).
class AcDbDictionary : public AcDbObject {
  ARX_DECLARE_DB_CLASS(AcDbDictionary)
 public:
  AcDbDictionary() = default;
  ~AcDbDictionary() override;

  Acad::ErrorStatus getAt(const ACHAR* key, AcDbObject*& object, AcDb::OpenMode mode) const;
  Acad::ErrorStatus getAt(const ACHAR* key, AcDbObjectId& id) const;
  Acad::ErrorStatus nameAt(AcDbObjectId id, ACHAR*& key) const;
  bool has(const ACHAR* key) const;
  bool has(AcDbObjectId id) const;
  Adesk::UInt32 numEntries() const;
  // Needs the dictionary open for write. Adds the object under the key; an
  // entry of the same key is replaced and its object erased. A non-resident
  // object is added to the database first (it stays open for write for the
  // caller to close); a resident one is re-owned.
  Acad::ErrorStatus setAt(const ACHAR* key, AcDbObject* newValue, AcDbObjectId& newId);
  // Takes the entry out; the object stays in the database, ownerless.
  Acad::ErrorStatus remove(const ACHAR* key);
  Acad::ErrorStatus remove(const ACHAR* key, AcDbObjectId& returnId);
  Acad::ErrorStatus remove(AcDbObjectId id);
  bool setName(const ACHAR* oldName, const ACHAR* newName);
  // Iterates the entries in order; the caller deletes the iterator.
  AcDbDictionaryIterator* newIterator() const;

 private:
  friend struct AcDbImpl;
  friend class AcDbGroup;
  std::vector<std::pair<std::wstring, AcDbObjectId>> m_Entries;
};

class AcDbDictionaryIterator {
 public:
  const ACHAR* name() const;
  AcDbObjectId objectId() const;
  Acad::ErrorStatus getObject(AcDbObject*& object, AcDb::OpenMode mode);
  bool done() const { return m_Pos >= m_Entries.size(); }
  bool next();

 private:
  friend class AcDbDictionary;
  explicit AcDbDictionaryIterator(std::vector<std::pair<std::wstring, AcDbObjectId>> entries)
      : m_Entries(std::move(entries)) {}
  std::vector<std::pair<std::wstring, AcDbObjectId>> m_Entries;
  size_t m_Pos = 0;
};

// A named, ordered set of entities. It lives in the group dictionary.
class AcDbGroup : public AcDbObject {
  ARX_DECLARE_DB_CLASS(AcDbGroup)
 public:
  AcDbGroup(const ACHAR* description = nullptr, bool selectable = true);

  Acad::ErrorStatus append(AcDbObjectId id);
  Acad::ErrorStatus append(const AcDbObjectIdArray& ids);
  Acad::ErrorStatus remove(AcDbObjectId id);
  Acad::ErrorStatus clear();
  Adesk::UInt32 numEntries() const { return static_cast<Adesk::UInt32>(m_Ids.size()); }
  Adesk::UInt32 allEntityIds(AcDbObjectIdArray& ids) const;
  bool has(const AcDbObjectId& id) const;

  // The group's name is its key in the group dictionary.
  Acad::ErrorStatus getName(ACHAR*& name) const;
  const ACHAR* name() const;
  Acad::ErrorStatus setName(const ACHAR* newName);
  const ACHAR* description() const { return m_Description.c_str(); }
  Acad::ErrorStatus setDescription(const ACHAR* description);
  bool isSelectable() const { return m_Selectable; }
  Acad::ErrorStatus setSelectable(bool selectable);
  // Gives the group the next anonymous name ("*A1", "*A2", ...) in its
  // dictionary, so that the key it was added under is free again.
  Acad::ErrorStatus setAnonymous();
  bool isAnonymous() const { return m_Anonymous; }

 private:
  friend struct AcDbImpl;
  std::vector<AcDbObjectId> m_Ids;
  std::wstring m_Description;
  std::wstring m_NameCache;
  bool m_Selectable = true;
  bool m_Anonymous = false;
};

// One entry of an id map: the original's id and its copy's id.
class AcDbIdPair {
 public:
  AcDbIdPair() = default;
  AcDbIdPair(const AcDbObjectId& key, const AcDbObjectId& value, bool isCloned, bool isPrimary = false,
             bool isOwnerXlated = true)
      : m_Key(key), m_Value(value), m_Cloned(isCloned), m_Primary(isPrimary), m_OwnerXlated(isOwnerXlated) {}
  AcDbObjectId key() const { return m_Key; }
  AcDbObjectId value() const { return m_Value; }
  bool isCloned() const { return m_Cloned; }
  bool isPrimary() const { return m_Primary; }
  bool isOwnerXlated() const { return m_OwnerXlated; }
  void setKey(const AcDbObjectId& key) { m_Key = key; }
  void setValue(const AcDbObjectId& value) { m_Value = value; }
  void setIsCloned(bool cloned) { m_Cloned = cloned; }
  void setIsPrimary(bool primary) { m_Primary = primary; }
  void setIsOwnerXlated(bool xlated) { m_OwnerXlated = xlated; }

 private:
  AcDbObjectId m_Key, m_Value;
  bool m_Cloned = false, m_Primary = false, m_OwnerXlated = true;
};

class AcDbIdMapping {
 public:
  AcDbIdMapping() = default;
  Acad::ErrorStatus assign(const AcDbIdPair& pair);
  // Fills the value of the pair whose key is given; false when none.
  bool compute(AcDbIdPair& pair) const;
  bool change(const AcDbIdPair& pair);
  bool del(const AcDbObjectId& key);
  Acad::ErrorStatus destDb(AcDbDatabase*& db) const;
  Acad::ErrorStatus setDestDb(AcDbDatabase* db);
  Acad::ErrorStatus origDb(AcDbDatabase*& db) const;
  AcDb::DuplicateRecordCloning duplicateRecordCloning() const { return AcDb::kDrcIgnore; }

  // The stand-in's own: the pairs in the order they were assigned.
  const std::vector<AcDbIdPair>& pairs() const { return m_Pairs; }

 private:
  std::vector<AcDbIdPair> m_Pairs;
  AcDbDatabase* m_Dest = nullptr;
  AcDbDatabase* m_Orig = nullptr;
};

class AcDbIdMappingIter {
 public:
  explicit AcDbIdMappingIter(const AcDbIdMapping& mapping) : m_Mapping(mapping) {}
  Acad::ErrorStatus iterateOn(const AcDbIdMapping&) { return Acad::eOk; }
  void start() { m_Pos = 0; }
  bool getMap(AcDbIdPair& pair) const;
  bool next();
  bool done() const { return m_Pos >= m_Mapping.pairs().size(); }

 private:
  const AcDbIdMapping& m_Mapping;
  size_t m_Pos = 0;
};
