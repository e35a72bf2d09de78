// The document lock that guards a drawing's changes across threads.
#pragma once

#include <arx/db_object.h>

// Locks the document of a database for the life of the object. The lock
// nests on one thread; another thread waits for it (at most 30 seconds,
// then lockStatus() is eLockViolation and nothing is held).
class AcAxDocLock {
 public:
  enum DocLockType { kNormal = 0, kCurDocSwitch = 1 };

  // The working database's document.
  AcAxDocLock();
  // The document of the database that holds the object.
  explicit AcAxDocLock(const AcDbObjectId& objectId, DocLockType lockType = kNormal);
  explicit AcAxDocLock(AcDbDatabase* database, DocLockType lockType = kNormal);
  ~AcAxDocLock();
  AcAxDocLock(const AcAxDocLock&) = delete;
  AcAxDocLock& operator=(const AcAxDocLock&) = delete;

  Acad::ErrorStatus lockStatus() const { return m_Status; }

 private:
  void lock(AcDbDatabase* database);
  AcDbDatabase* m_Database = nullptr;
  Acad::ErrorStatus m_Status = Acad::eNotApplicable;
};
