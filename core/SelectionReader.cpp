#include "core/SelectionReader.h"

#include <deque>

#include "core/BlockReader.h"
#include "core/DatabaseServices.h"
#include "common/KvlException.h"

namespace {

// The classes of the table, in the order they are tested.
struct ClassRow {
  AcRxClass* (*desc)();
  int code;
};
const ClassRow kClassRows[] = {
    {&AcDbLine::desc, kClassifyKeep},          {&AcDbArc::desc, kClassifyKeep},
    {&AcDbCircle::desc, kClassifyKeep},        {&AcDbEllipse::desc, kClassifyKeep},
    {&AcDb2dPolyline::desc, kClassifyExplode}, {&AcDb3dPolyline::desc, kClassifyExplode},
    {&AcDbPolyline::desc, kClassifyExplode},   {&AcDbRegion::desc, kClassifyExplode},
    {&AcDbSpline::desc, kClassifyExplode},     {&AcDbMline::desc, kClassifyExplode},
    {&AcDbTable::desc, kClassifyExplode},      {&AcDbMPolygon::desc, kClassifyExplode},
    // An array of inserts gives the curves of every copy.
    {&AcDbMInsertBlock::desc, kClassifyExplode},
};

bool IsTemporary(const AcDbEntity* entity) { return entity->blockId().isNull(); }

void DeleteIfTemporary(AcDbEntity* entity) {
  if (entity && IsTemporary(entity)) delete entity;
}

void AppendToCurves(CollectedCurves& curves, const AcDbObjectId& id, AcDbEntity* entity) {
  if (!curves.insert(CollectedCurve{id, entity}).second) delete entity;
}

void DeleteCurves(CollectedCurves& curves) {
  for (const CollectedCurve& entry : curves) delete entry.m_Curve;
  curves.clear();
}

}  // namespace

int ClassifyEntity(const AcDbEntity* entity) {
  if (!entity) return kClassifyIgnore;
  const AcRxClass* cls = entity->isA();
  for (const ClassRow& row : kClassRows)
    if (cls == row.desc()) return row.code;
  const std::wstring name = cls->name();
  for (const std::wstring& explode : g_ExplodeClassNames)
    if (NamesEqualNoCase(name, explode)) return kClassifyExplode;
  return kClassifyIgnore;
}

int CollectCurves(AcDbEntity* entity, std::list<AcDbEntity*>& out) {
  std::deque<AcDbEntity*> worklist{entity};
  AcDbVoidPtrArray pieces(0, 8);
  while (!worklist.empty()) {
    AcDbEntity* x = worklist.front();
    worklist.pop_front();
    if (!x) continue;
    switch (ClassifyEntity(x)) {
      case kClassifyKeep:
        if (x->visibility() == AcDb::kVisible)
          out.push_back(x);
        else
          DeleteIfTemporary(x);
        break;
      case kClassifyExplode: {
        const Acad::ErrorStatus es = x->explode(pieces);
        if (es == Acad::eNotApplicable) {
          if (x->visibility() == AcDb::kVisible)
            out.push_back(x);
          else
            DeleteIfTemporary(x);
          break;
        }
        for (int i = 0; i < pieces.length(); ++i)
          if (AcDbEntity* piece = AcDbEntity::cast(static_cast<AcRxObject*>(pieces[i])))
            worklist.push_back(piece);
          else
            delete static_cast<AcRxObject*>(pieces[i]);
        pieces.setLogicalLength(0);
        DeleteIfTemporary(x);
        break;
      }
      default:
        DeleteIfTemporary(x);
        break;
    }
  }
  return kStatusOk;
}

int CollectCurveCopies(AcDbEntity* entity, std::list<AcDbEntity*>& out) {
  std::list<AcDbEntity*> kept;
  CollectCurves(entity, kept);
  for (AcDbEntity*& x : kept)
    if (x && !IsTemporary(x)) x = AcDbEntity::cast(x->clone());
  for (AcDbEntity* x : kept)
    if (x) out.push_back(x);
  return kStatusOk;
}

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
    DeleteCurves(curves);
  }
  return kStatusOk;
}

int ReaderThreadBody(CDivData& context) {
  g_ProcessState = kProcessReading;
  Adesk::Int32 implied = 0;
  if (acedSSLength(context.m_ImpliedSet, &implied) != RTNORM) implied = 0;
  if (implied != 0) {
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
  acedSSFree(context.m_WorkingSet);
  context.m_WorkingSet[0] = 0;
  context.m_WorkingSet[1] = 0;
  if (!context.m_Curves.empty()) g_ProcessState = kProcessCurvesRead;
  return kStatusOk;
}
