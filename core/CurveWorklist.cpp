#include "core/CurveWorklist.h"

#include <deque>

#include "core/RunContext.h"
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

void DeleteIfTemporary(AcDbEntity* entity) {
  if (entity && IsTemporary(entity)) delete entity;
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
