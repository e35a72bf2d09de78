/*
 * Fills the run's curve container from its selection set on a thread of its own. ReaderThreadProc
 * guards ReaderThreadBody, which settles which set is read and which block owns the output, then
 * lets ReadSelection collect the curves. The outcome reaches the other stages through m_Curves and
 * g_ProcessState, not through the returned status.
 */
#include "core/SelectionReader.h"

#include <deque>

#include "core/BlockReader.h"
#include "core/DatabaseServices.h"
#include "common/KvlException.h"

namespace {

void AppendToCurves(CollectedCurves& curves, const AcDbObjectId& id, AcDbEntity* entity) {
  if (!curves.insert(CollectedCurve{id, entity}).second) delete entity;
}

void DeleteCurves(CollectedCurves& curves) {
  for (const CollectedCurve& entry : curves) delete entry.m_Curve;
  curves.clear();
}

}  // namespace

int ReadSelection(const ads_name workingSet, CollectedCurves& curves, CDivData&) {
  try {
    Adesk::Int32 length = 0;
    if (acedSSLength(workingSet, &length) != RTNORM) length = 0;
    ObjectIdDeque blocks, entities;
    for (Adesk::Int32 i = 0; i < length; ++i) {
      {
        ads_name name = {0, 0};
        AcDbObjectId id;
        if (acedSSName(workingSet, i, name) == RTNORM && acdbGetObjectId(id, name) == Acad::eOk) {
          AcDbObjectPointer<AcDbObject> object(id, AcDb::kForRead);
          if (object.openStatus() == Acad::eOk) {
            // The class must match exactly: an object of a class derived from AcDbBlockReference,
            // such as AcDbMInsertBlock, goes with the other entities.
            if (object->isA() == AcDbBlockReference::desc())
              blocks.push_back(id);
            else
              entities.push_back(id);
          }
        }
      }
      // The object is closed before the poll, so a cancel leaves none open.
      ThrowIfCancelRequested();
    }
    for (const AcDbObjectId& id : entities) {
      AcDbObjectPointer<AcDbEntity> object(id, AcDb::kForRead);
      if (object.openStatus() != Acad::eOk) continue;
      std::list<AcDbEntity*> kept;
      CollectCurves(object.object(), kept);
      for (AcDbEntity* e : kept) {
        // The container deletes what it holds, so a temporary entity is handed over as it is and
        // any other is replaced by copies. All pieces carry the selected entity's id: four pieces
        // of one entity make four entries under one source.
        if (IsTemporary(e)) {
          AppendToCurves(curves, id, e);
        } else {
          std::list<AcDbEntity*> copies;
          CollectCurveCopies(e, copies);
          for (AcDbEntity* copy : copies) AppendToCurves(curves, id, copy);
        }
      }
    }
    ProcessBlockReference(blocks, curves);
  } catch (const kvl_exception&) {
    // A cancel still returns kStatusOk; the caller knows it by the empty container. Other
    // exceptions pass on to ReaderThreadProc, which clears the curves itself.
    DeleteCurves(curves);
  }
  return kStatusOk;
}

int ReaderThreadBody(CDivData& context) {
  g_ProcessState = kProcessReading;
  Adesk::Int32 implied = 0;
  if (acedSSLength(context.m_ImpliedSet, &implied) != RTNORM) implied = 0;
  if (implied != 0) {
    // A pick-first set takes precedence over one selected at the prompt, which is freed before its
    // name is overwritten.
    if (context.m_WorkingSet[0] != 0 || context.m_WorkingSet[1] != 0) acedSSFree(context.m_WorkingSet);
    context.m_WorkingSet[0] = context.m_ImpliedSet[0];
    context.m_WorkingSet[1] = context.m_ImpliedSet[1];
    context.m_ImpliedSet[0] = 0;
    context.m_ImpliedSet[1] = 0;
  }
  ads_name first = {0, 0};
  AcDbObjectId firstId;
  bool ownerFound = false;
  if (acedSSName(context.m_WorkingSet, 0, first) == RTNORM && acdbGetObjectId(firstId, first) == Acad::eOk) {
    AcDbObjectPointer<AcDbEntity> entity(firstId, AcDb::kForRead);
    if (entity.openStatus() == Acad::eOk) {
      context.m_OwnerBlockId = entity->blockId();
      ownerFound = true;
    }
  }
  // Output must go somewhere the user can see: without an owner, the space
  // the editor works in.
  if (!ownerFound && context.m_OwnerBlockId.isNull())
    context.m_OwnerBlockId = acdbHostApplicationServices()->workingDatabase()->currentSpaceId();
  ReadSelection(context.m_WorkingSet, context.m_Curves, context);
  // If ReadSelection throws, this is skipped and the name stays set, so the context's destructor
  // frees the set.
  acedSSFree(context.m_WorkingSet);
  context.m_WorkingSet[0] = 0;
  context.m_WorkingSet[1] = 0;
  // The state is raised last, when the container is complete, because other threads read it; after
  // a cancel it stays at kProcessReading.
  if (!context.m_Curves.empty()) g_ProcessState = kProcessCurvesRead;
  return kStatusOk;
}

void ReaderThreadProc(CDivData* context) {
  if (!context) return;
  // Anything the reader did not handle ends the reading as a cancel does:
  // nothing read is kept, so nothing is processed.
  EndAtThreadTop([context] { return ReaderThreadBody(*context); }, kStatusFailed, [context](const std::string& fault) {
    TraceThreadFault("Reader thread", fault);
    context->ClearCollectedCurves();
    g_ProcessState = kProcessReading;
  });
}

int CDivData::StartReaderThread() {
  // The new thread works on g_Session, not on `this`, so this must be the running context.
  StartRunThread(m_ReaderThread, &ReaderThreadProc, THREAD_PRIORITY_NORMAL, L"\nTHREAD_ERROR 2");
  return kStatusOk;
}
