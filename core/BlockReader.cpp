/*
 * Turns block references into loose curves by way of a temporary block record, whose id the
 * functions share in g_TempBlockId. GetTempBlockRecord has to set that id first.
 * ProcessBlockReference then sends each reference that is not external through CopyBlockToTemp,
 * which copies it into the record and runs cycles of exploding, cloning and erasing until the
 * record is empty or stops changing. The contents of external references are read from their own
 * record and transformed instead. The resulting curves end up in the caller's collection, keyed by
 * the entity they came from.
 */
#include "core/BlockReader.h"

#include <arx/db_doclock.h>
#include <win32/base.h>

#include <boost/format.hpp>

#include <memory>

#include "common/KvlException.h"
#include "core/MessageBoxes.h"
#include "core/CurveWorklist.h"

// Null when GetTempBlockRecord could neither find nor make a record; because that function answers
// kStatusOk all the same, the id is what tells whether there is one.
AcDbObjectId g_TempBlockId;

// Every function here answers kStatusOk on every way out, a document lock
// or an open that failed too (only CollectTempBlockIds answers
// kStatusFailed, when there is no temporary block): the reader goes on with
// whatever was read or copied, and what the user must hear of is shown as a
// warning where it happens.

namespace {

AcDbDatabase* WorkingDatabase() { return acdbHostApplicationServices()->workingDatabase(); }

void Trace(const std::wstring& text) { OutputDebugStringW(text.c_str()); }

bool IsExactBlockReference(const AcDbObject* object) {
  // isA compares the exact class, so classes derived from the block reference, such as tables, do
  // not count.
  return object && object->isA() == AcDbBlockReference::desc();
}

// Takes over the pieces: each one goes into the collection or is deleted, and the list is emptied
// so that no pointer has two owners.
void AppendCurves(CollectedCurves& curves, const AcDbObjectId& key, std::list<AcDbEntity*>& pieces) {
  for (AcDbEntity* piece : pieces) {
    // A clone that failed in ProcessBlockReference arrives here as null.
    if (!piece) continue;
    // The collection refuses an element equal to one it holds; the refused piece then has no owner
    // left and is deleted.
    if (!curves.insert(CollectedCurve{key, piece}).second) delete piece;
  }
  pieces.clear();
}

void DeleteAll(std::list<AcDbEntity*>& entities) {
  for (AcDbEntity* entity : entities) delete entity;
  entities.clear();
}

// The ids of the record's entities, erased ones skipped; false when the
// record does not open.
bool RecordEntityIds(const AcDbObjectId& recordId, std::vector<AcDbObjectId>& ids) {
  // Cleared before the open, so callers that ignore the result work on an empty list when the
  // record does not open.
  ids.clear();
  AcDbObjectPointer<AcDbBlockTableRecord> record(recordId, AcDb::kForRead);
  if (record.openStatus() != Acad::eOk) return false;
  AcDbBlockTableRecordIterator* raw = nullptr;
  if (record->newIterator(raw, true, true) != Acad::eOk) return false;
  // The iterator belongs to the caller. Declared after the record pointer, it is deleted before
  // the record closes.
  std::unique_ptr<AcDbBlockTableRecordIterator> iterator(raw);
  for (; !iterator->done(); iterator->step(true, true)) {
    AcDbObjectId id;
    if (iterator->getEntityId(id) == Acad::eOk) ids.push_back(id);
  }
  return true;
}

// True when a block reference outside the record itself refers to it.
bool BlockHasOutsideReferences(const AcDbObjectId& recordId) {
  AcDbDatabase* database = WorkingDatabase();
  AcDbBlockTable* table = nullptr;
  if (!database || database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
  // The ids are copied out so that the table is closed again before the records are opened one by
  // one.
  std::vector<AcDbObjectId> records = table->recordIds();
  table->close();
  for (const AcDbObjectId& owner : records) {
    if (owner == recordId) continue;
    std::vector<AcDbObjectId> ids;
    if (!RecordEntityIds(owner, ids)) continue;
    for (const AcDbObjectId& id : ids) {
      // Opening with this pointer type fails for an entity of another class, so the open status
      // also serves as the class test.
      AcDbObjectPointer<AcDbBlockReference> reference(id, AcDb::kForRead);
      if (reference.openStatus() == Acad::eOk && reference->blockTableRecord() == recordId) return true;
    }
  }
  return false;
}

}  // namespace

int GetTempBlockRecord(const std::wstring& name) {
  try {
    AcDbDatabase* database = WorkingDatabase();
    // A record of the name that the user's drawing inserts is the user's
    // block, not a leftover of an earlier run: it is left alone.
    std::wstring candidate = name;
    AcDbObjectId found = LookupBlockRecord(candidate, database);
    for (int n = 2; !found.isNull() && BlockHasOutsideReferences(found); ++n) {
      // Keeps the name up to its last underscore and puts the number behind it: "Temp_1" is
      // followed by "Temp_2", then "Temp_3". Without an underscore, npos + 1 wraps to 0 and the
      // candidate is the number alone.
      candidate = name.substr(0, name.find_last_of(L'_') + 1) + std::to_wstring(n);
      found = LookupBlockRecord(candidate, database);
    }
    if (!found.isNull()) {
      // A leftover record is used again with whatever it still holds; CopyBlockToTemp empties it
      // before each copy.
      g_TempBlockId = found;
      return kStatusOk;
    }
    // Reset before the first step that can fail, so that an early return leaves a null id and not
    // the id of an earlier run.
    g_TempBlockId = AcDbObjectId::kNull;
    AcAxDocLock lock(database);
    if (lock.lockStatus() != Acad::eOk) return kStatusOk;
    std::unique_ptr<AcDbBlockTableRecord> record(new AcDbBlockTableRecord);
    if (record->setName(candidate.c_str()) != Acad::eOk) return kStatusOk;
    AcDbBlockTable* table = nullptr;
    if (database->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) return kStatusOk;
    AcDbObjectId id;
    if (table->add(id, record.get()) == Acad::eOk) {
      // Once added, the record belongs to the database and must be closed, not deleted. When the
      // add fails, the unique_ptr still owns it and deletes it.
      record.release()->close();
      g_TempBlockId = id;
    }
    table->close();
  } catch (...) {
    ShowWarningBox(L"Error #886-17-01");
  }
  return kStatusOk;
}

// Erases the contents of the temporary record and, on request, the record too. Returns how many
// entities are gone. With eraseRecord false the empty record stays ready for the next reference.
int DeleteTempBlockRecord(const bool& eraseRecord) {
  if (g_TempBlockId.isNull() || !g_TempBlockId.isValid()) return 0;
  int count = 0;
  try {
    AcAxDocLock lock(WorkingDatabase());
    if (lock.lockStatus() != Acad::eOk) {
      ShowWarningBox(L"Open error #4208");
      return 0;
    }
    // Tested before anything is erased: a record that is inserted elsewhere keeps its entities as
    // well.
    if (eraseRecord && BlockHasOutsideReferences(g_TempBlockId)) {
      ShowWarningBox(L"BTR Deletion error");
      return 0;
    }
    AcDbObjectPointer<AcDbBlockTableRecord> record(g_TempBlockId, AcDb::kForRead);
    if (record.openStatus() != Acad::eOk) {
      ShowWarningBox(L"Upgrade open error #4108");
      return 0;
    }
    if (record->upgradeOpen() != Acad::eOk) return 0;
    AcDbBlockTableRecordIterator* raw = nullptr;
    if (record->newIterator(raw, true, true) == Acad::eOk) {
      std::unique_ptr<AcDbBlockTableRecordIterator> iterator(raw);
      for (; !iterator->done(); iterator->step(true, true)) {
        AcDbObjectId id;
        if (iterator->getEntityId(id) != Acad::eOk) continue;
        // The last argument lets an already erased entity open too, so that it is counted below
        // instead of being reported as an open error.
        AcDbObjectPointer<AcDbEntity> entity(id, AcDb::kForRead, true);
        if (entity.openStatus() != Acad::eOk) {
          // A failing entity is reported and passed over, and the rest are still erased.
          ShowWarningBox(L"Error 402-53");
          continue;
        }
        if (entity->isErased()) {
          ++count;
          continue;
        }
        if (entity->upgradeOpen() != Acad::eOk) {
          ShowWarningBox(L"Error 401-05");
          continue;
        }
        entity->recordGraphicsModified(false);
        if (entity->erase(true) != Acad::eOk) {
          ShowWarningBox(L"Error 400-0013");
          continue;
        }
        ++count;
      }
    }
    if (eraseRecord && record->erase(true) != Acad::eOk) ShowWarningBox(L"BTR Deletion error");
  } catch (...) {
    ShowWarningBox(L"BTR Deletion error");
  }
  return count;
}

bool TempBlockIsEmpty() {
  AcAxDocLock lock(WorkingDatabase());
  // A failed lock or open answers true, which ends the loop in CopyBlockToTemp instead of letting
  // it run on a record it cannot read.
  if (lock.lockStatus() != Acad::eOk) return true;
  std::vector<AcDbObjectId> ids;
  if (!RecordEntityIds(g_TempBlockId, ids)) return true;
  return ids.empty();
}

// Returns the first entity, in the record's order, whose class is exactly cls; null when there is
// none or the record cannot be read.
AcDbObjectId FindTempBlockEntityOfClass(const AcRxClass* cls) {
  AcAxDocLock lock(WorkingDatabase());
  std::vector<AcDbObjectId> ids;
  if (lock.lockStatus() != Acad::eOk || !RecordEntityIds(g_TempBlockId, ids)) return AcDbObjectId::kNull;
  for (const AcDbObjectId& id : ids) {
    AcDbObjectPointer<AcDbEntity> entity(id, AcDb::kForRead);
    if (entity.openStatus() == Acad::eOk && entity->isA() == cls) return id;
  }
  return AcDbObjectId::kNull;
}

// Appends ids to out without clearing it. A null cls takes every entity; otherwise exclude false
// takes those of exactly that class, and exclude true takes the others.
int CollectTempBlockIds(ObjectIdDeque& out, const bool& exclude, const AcRxClass* cls) {
  if (g_TempBlockId.isNull() || !g_TempBlockId.isValid()) return kStatusFailed;
  AcAxDocLock lock(WorkingDatabase());
  std::vector<AcDbObjectId> ids;
  if (lock.lockStatus() != Acad::eOk || !RecordEntityIds(g_TempBlockId, ids)) return kStatusOk;
  for (const AcDbObjectId& id : ids) {
    if (!cls) {
      out.push_back(id);
      continue;
    }
    AcDbObjectPointer<AcDbEntity> entity(id, AcDb::kForRead);
    if (entity.openStatus() != Acad::eOk) continue;
    const bool same = entity->isA() == cls;
    // With exclude true, a line tested against the block reference class gives same = false and is
    // taken, while a block reference gives true and is left.
    if (same != exclude) out.push_back(id);
  }
  return kStatusOk;
}

// Adds the ids of the record to a set. Callers take one such snapshot before a step and compare it
// with the state afterwards.
int ForEachTempBlockId(std::set<AcDbObjectId>& out) {
  std::vector<AcDbObjectId> ids;
  RecordEntityIds(g_TempBlockId, ids);
  out.insert(ids.begin(), ids.end());
  return kStatusOk;
}

// The clones belong to no database, so the caller owns them and must delete them. Entities that do
// not open or cannot be cloned are left out, so out can grow by fewer than ids holds.
int CloneEntities(const ObjectIdDeque& ids, std::list<AcDbEntity*>& out) {
  for (const AcDbObjectId& id : ids) {
    if (!id.isValid()) continue;
    AcDbObjectPointer<AcDbEntity> entity(id, AcDb::kForRead);
    if (entity.openStatus() != Acad::eOk) continue;
    if (AcDbEntity* copy = AcDbEntity::cast(entity->clone())) out.push_back(copy);
  }
  return kStatusOk;
}

void EraseEntity(const AcDbObjectId& id) {
  AcAxDocLock lock(WorkingDatabase());
  if (lock.lockStatus() != Acad::eOk) return;
  try {
    if (!id.isValid()) {
      Trace((boost::wformat(L"\nInvalid ObjectId: %i") % id.asOldId()).str());
      ShowWarningBox(L"ID IS NOT VALID");
      return;
    }
    // Erased entities open here as well, so erasing one a second time does nothing and shows no
    // warning.
    AcDbObjectPointer<AcDbEntity> entity(id, AcDb::kForRead, true);
    if (entity.openStatus() != Acad::eOk) {
      ShowWarningBox(L"Error 402-26");
      return;
    }
    if (!entity->isWriteEnabled()) {
      const Acad::ErrorStatus es = entity->upgradeOpen();
      if (es != Acad::eOk) {
        Trace((boost::wformat(L"\nUpgrade open error: %i") % static_cast<int>(es)).str());
        ShowWarningBox(L"Error 401-01");
        return;
      }
    }
    if (!entity->isErased()) {
      entity->recordGraphicsModified(false);
      if (entity->erase(true) != Acad::eOk) ShowWarningBox(L"Error 400-0014");
    }
  } catch (...) {
    ShowWarningBox(L"SSDell Error!");
  }
}

void EraseEntityList(ObjectIdDeque& ids) {
  for (const AcDbObjectId& id : ids) EraseEntity(id);
  ids.clear();
}

// Takes no document lock of its own; in the cycles below it runs under the one that
// CopyBlockToTemp holds.
int TransformEntityIds(const ObjectIdDeque& ids, const AcGeMatrix3d& m) {
  for (const AcDbObjectId& id : ids) {
    AcDbObjectPointer<AcDbEntity> entity(id, AcDb::kForRead);
    if (entity.openStatus() != Acad::eOk || entity->upgradeOpen() != Acad::eOk) continue;
    entity->transformBy(m);
  }
  return kStatusOk;
}

// On return, ids holds the items in place of the arrays that were exploded. Ids that are no arrays
// stay in the list.
int ExplodeAssocArrays(ObjectIdDeque& ids) {
  ObjectIdDeque work(ids);
  size_t i = 0;
  // Walks by index because push_back on a deque invalidates its iterators.
  while (i < work.size()) {
    bool erased = false;
    {
      AcDbObjectPointer<AcDbBlockReference> array(work[i], AcDb::kForRead);
      if (array.openStatus() == Acad::eOk && AcDbAssocArrayActionBody::isAssociativeArray(array.object())) {
        // The items go to the end of the list, so that arrays among them are
        // exploded when the walk reaches them.
        AcDbObjectIdArray newIds;
        if (AcDbAssocArrayActionBody::explode(array.object(), newIds) == Acad::eOk) {
          for (int k = 0; k < newIds.length(); ++k) {
            AcDbObjectPointer<AcDbEntity> item(newIds[k], AcDb::kForRead);
            if (item.openStatus() == Acad::eOk) work.push_back(newIds[k]);
          }
        }
        if (array->upgradeOpen() == Acad::eOk) {
          if (!array->isErased()) {
            array->recordGraphicsModified(false);
            array->erase(true);
          }
          erased = true;
        }
      }
    }
    // Removing entry i moves the next one into its place, so i advances only when nothing was
    // removed. With array A giving c and d, the list [A, b] becomes [A, b, c, d], then [b, c, d],
    // and the walk goes on at b. An array that cannot be opened for writing stays and is stepped
    // over, so the walk still ends.
    if (erased)
      work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  ids = work;
  return kStatusOk;
}

// Copies the associative arrays in the definition of the reference into the temporary record. The
// copies keep the coordinates of the definition; the caller has to transform them.
int CopyNestedAssocArrays(const AcDbObjectId& reference, ObjectIdDeque& newIds) {
  AcDbObjectIdArray arrays;
  {
    AcDbObjectPointer<AcDbBlockReference> ref(reference, AcDb::kForRead);
    if (ref.openStatus() != Acad::eOk) return kStatusOk;
    std::vector<AcDbObjectId> ids;
    if (!RecordEntityIds(ref->blockTableRecord(), ids)) return kStatusOk;
    for (const AcDbObjectId& id : ids) {
      AcDbObjectPointer<AcDbEntity> entity(id, AcDb::kForRead);
      if (entity.openStatus() == Acad::eOk && IsExactBlockReference(entity.object()) &&
          AcDbAssocArrayActionBody::isAssociativeArray(entity.object()))
        arrays.append(id);
    }
  }
  if (arrays.isEmpty()) return kStatusOk;
  // The ids of the copies are found by comparing the record before and after the deep clone;
  // whatever was not there before is new.
  std::set<AcDbObjectId> before;
  ForEachTempBlockId(before);
  AcDbIdMapping mapping;
  if (WorkingDatabase()->deepCloneObjects(arrays, g_TempBlockId, mapping, false) != Acad::eOk) return kStatusOk;
  std::vector<AcDbObjectId> after;
  RecordEntityIds(g_TempBlockId, after);
  for (const AcDbObjectId& id : after)
    if (!before.count(id)) newIds.push_back(id);
  return kStatusOk;
}

// Leaves m as the caller set it when the reference does not open.
int GetBlockReferenceTransform(const AcDbObjectId& reference, AcGeMatrix3d& m) {
  AcDbObjectPointer<AcDbBlockReference> ref(reference, AcDb::kForRead);
  if (ref.openStatus() == Acad::eOk) BlockTransformWithOrigin(ref.object(), m);
  return kStatusOk;
}

int BlockTransformWithOrigin(const AcDbBlockReference* reference, AcGeMatrix3d& m) {
  if (!reference) return kStatusOk;
  AcDbObjectPointer<AcDbBlockTableRecord> record(reference->blockTableRecord(), AcDb::kForRead);
  if (record.openStatus() != Acad::eOk) return kStatusOk;
  m = reference->blockTransform();
  const AcGePoint3d origin = record->origin();
  if (origin.isEqualTo(AcGePoint3d::kOrigin, AcGeContext::gTol)) return kStatusOk;
  // As a vector, the origin is turned and scaled by m but not moved. Subtracting it from the
  // translation makes the block's origin land where m alone puts (0,0,0). With scale 2,
  // translation (10,0,0) and origin (1,0,0), v is (2,0,0) and the translation becomes (8,0,0), so
  // the point (1,0,0) maps to 2 + 8 = 10.
  AcGeVector3d v(origin.x, origin.y, origin.z);
  v.transformBy(m);
  m.setTranslation(m.translation() - v);
  return kStatusOk;
}

int EraseTempAssocArrays() {
  AcAxDocLock lock(WorkingDatabase());
  std::vector<AcDbObjectId> ids;
  if (lock.lockStatus() != Acad::eOk || !RecordEntityIds(g_TempBlockId, ids)) return kStatusOk;
  for (const AcDbObjectId& id : ids) {
    // The answer is carried out of the inner scope so that the entity is closed before EraseEntity
    // opens it again for writing.
    bool isArray = false;
    {
      AcDbObjectPointer<AcDbEntity> entity(id, AcDb::kForRead);
      isArray = entity.openStatus() == Acad::eOk && IsExactBlockReference(entity.object()) &&
                AcDbAssocArrayActionBody::isAssociativeArray(entity.object());
    }
    if (isArray) EraseEntity(id);
  }
  return kStatusOk;
}

namespace {

// One cycle: the first nested reference (or array) is exploded into the
// record, every entity that is no block reference is cloned out and erased.
void RunTempBlockCycle(std::list<AcDbEntity*>& clones) {
  // When no reference is left, n is null, the explode steps are skipped and the cycle just clones
  // and erases what remains.
  const AcDbObjectId n = FindTempBlockEntityOfClass(AcDbBlockReference::desc());
  bool handle = false, isArray = false, uniform = false;
  if (n.isValid()) {
    AcDbObjectPointer<AcDbBlockReference> ref(n, AcDb::kForRead);
    if (ref.openStatus() == Acad::eOk) {
      handle = true;
      isArray = AcDbAssocArrayActionBody::isAssociativeArray(ref.object());
      uniform = ref->scaleFactors().isProportional(AcGeContext::gTol);
    }
  }
  if (handle && isArray) {
    ObjectIdDeque arrays{n};
    ExplodeAssocArrays(arrays);
  } else if (handle) {
    // Arrays nested in a uniformly scaled reference are handled apart: copied and exploded in the
    // coordinates of the definition, then their items are moved into place with m. This has to
    // happen while n still exists, since both the arrays and the matrix are read through it.
    if (uniform) {
      ObjectIdDeque copies;
      CopyNestedAssocArrays(n, copies);
      if (!copies.empty()) {
        AcGeMatrix3d m;
        GetBlockReferenceTransform(n, m);
        ExplodeAssocArrays(copies);
        TransformEntityIds(copies, m);
      }
    }
    {
      // Opened afresh, since the pointer above was closed to leave the reference free for the
      // steps in between.
      AcDbObjectPointer<AcDbBlockReference> ref(n, AcDb::kForRead);
      if (ref.openStatus() == Acad::eOk) ref->explodeToOwnerSpace();
    }
    // The explode can bring the nested arrays into the record again. For a uniform reference their
    // items are already there from the copies, and would otherwise be taken twice.
    EraseTempAssocArrays();
    // Exploding leaves the reference itself in place; unless it is erased, the next cycle finds it
    // again.
    EraseEntity(n);
  }
  ObjectIdDeque ids;
  // Nested block references are left in the record for the following cycles; everything else is
  // cloned first and erased after.
  CollectTempBlockIds(ids, true, AcDbBlockReference::desc());
  CloneEntities(ids, clones);
  EraseEntityList(ids);
}

}  // namespace

// Appends the curves of one reference to out, whose pieces the caller then owns. Returns the
// number of entities cloned, which can differ from the number of pieces, and 0 when the lock
// fails, the id is no plain block reference or there is no temporary record.
int CopyBlockToTemp(const AcDbObjectId& reference, std::list<AcDbEntity*>& out) {
  AcAxDocLock lock(WorkingDatabase());
  if (lock.lockStatus() != Acad::eOk) return 0;
  {
    AcDbObjectPointer<AcDbEntity> ref(reference, AcDb::kForRead);
    if (ref.openStatus() != Acad::eOk || !IsExactBlockReference(ref.object()) || !g_TempBlockId.isValid())
      return 0;
  }
  // The cycles treat everything in the record as part of this reference, so remains of an earlier
  // one must go first.
  DeleteTempBlockRecord(false);
  std::list<AcDbEntity*> clones;
  AcDbObjectIdArray ids;
  ids.append(reference);
  AcDbIdMapping mapping;
  if (WorkingDatabase()->deepCloneObjects(ids, g_TempBlockId, mapping, false) == Acad::eOk) {
    try {
      // A cycle that leaves the record as it was would repeat for ever (an
      // entity that cannot be erased, a reference that does not open): the
      // cycles end there.
      std::set<AcDbObjectId> before;
      ForEachTempBlockId(before);
      // A block with a line and a nested block takes two cycles: the first clones and erases the
      // line and leaves the nested reference, the second explodes that one and empties the record.
      while (!TempBlockIsEmpty()) {
        RunTempBlockCycle(clones);
        std::set<AcDbObjectId> after;
        ForEachTempBlockId(after);
        if (after == before) break;
        before.swap(after);
        ThrowIfCancelRequested();
      }
    } catch (const kvl_exception& e) {
      // On a cancel the clones have no other owner yet. What still lies in the record is removed
      // by the next call of DeleteTempBlockRecord.
      DeleteAll(clones);
      throw e;
    }
  }
  const int count = static_cast<int>(clones.size());
  for (AcDbEntity* clone : clones) {
    std::list<AcDbEntity*> pieces;
    CollectCurves(clone, pieces);
    // splice moves the pieces over without copying and leaves the local list empty.
    out.splice(out.end(), pieces);
  }
  return count;
}

// Adds the curves of each reference to the collection and returns the sum of the counts from
// CopyBlockToTemp; entities read directly from an external record are not in that sum.
int ProcessBlockReference(const ObjectIdDeque& references, CollectedCurves& curves) {
  int count = 0;
  for (const AcDbObjectId& id : references) {
    {
      bool external = false, uniform = false;
      AcGeMatrix3d m;
      // Stays null unless both the reference and its record open, and so serves below as the sign
      // that the other values were read.
      AcDbObjectId recordId;
      {
        AcDbObjectPointer<AcDbBlockReference> ref(id, AcDb::kForRead);
        if (ref.openStatus() == Acad::eOk) {
          AcDbObjectPointer<AcDbBlockTableRecord> record(ref->blockTableRecord(), AcDb::kForRead);
          if (record.openStatus() == Acad::eOk) {
            recordId = ref->blockTableRecord();
            external = record->isFromExternalReference();
            uniform = ref->scaleFactors().isProportional(AcGeContext::gTol);
            m = ref->blockTransform();
          }
        }
      }
      // Blocks of the drawing itself go through the temporary record at any scale, and their
      // curves are keyed by the reference.
      if (!recordId.isNull() && !external) {
        std::list<AcDbEntity*> pieces;
        count += CopyBlockToTemp(id, pieces);
        AppendCurves(curves, id, pieces);
      } else if (!recordId.isNull() && uniform) {
        std::vector<AcDbObjectId> entityIds;
        RecordEntityIds(recordId, entityIds);
        for (const AcDbObjectId& entityId : entityIds) {
          std::list<AcDbEntity*> pieces;
          bool nested = false;
          {
            AcDbObjectPointer<AcDbEntity> entity(entityId, AcDb::kForRead);
            if (entity.openStatus() != Acad::eOk) continue;
            nested = IsExactBlockReference(entity.object());
            if (!nested) {
              CollectCurves(entity.object(), pieces);
              // A piece with a block id still lives in the external record. It is replaced by a
              // clone, because the pieces are transformed and handed over below, which must not
              // touch the entity in the database.
              for (AcDbEntity*& piece : pieces)
                if (!piece->blockId().isNull()) piece = AcDbEntity::cast(piece->clone());
            }
          }
          // Called after the entity is closed, since CopyBlockToTemp opens it by itself. Its
          // curves come back in the coordinates of the external record, so m applies to them like
          // to the others.
          if (nested) count += CopyBlockToTemp(entityId, pieces);
          for (AcDbEntity* piece : pieces)
            if (piece) piece->transformBy(m);
          AppendCurves(curves, entityId, pieces);
        }
      }
    }
    // A cancel between two references leaves the curves gathered so far in the caller's
    // collection.
    ThrowIfCancelRequested();
  }
  return count;
}
