// The reader's worklist: one entity into the curves it stands for. Simple
// curves are kept, composite entities are exploded piece by piece and their
// pieces classified in turn, everything else is dropped. Class tests are for
// the exact class. Both the selection reader and the block reader (for the
// entities of a block) take their curves through it.
#pragma once

#include <arx/db.h>

#include <list>

// True for an entity in no block record: a piece of an explode or a clone.
inline bool IsTemporary(const AcDbEntity* entity) { return entity->blockId().isNull(); }

// Answers of ClassifyEntity.
constexpr int kClassifyKeep = 101;     // a simple curve, stored when visible
constexpr int kClassifyExplode = 100;  // exploded, its pieces classified in turn
constexpr int kClassifyIgnore = 0;

// Runs the worklist on one entity and appends what it keeps to `out`: pieces
// of explodes, or the entity itself when it is kept unchanged. Temporaries
// that are not kept are deleted. Returns 100.
int CollectCurves(AcDbEntity* entity, std::list<AcDbEntity*>& out);
int ClassifyEntity(const AcDbEntity* entity);
// CollectCurves, with every database entity of the result replaced by its
// clone. Returns 100.
int CollectCurveCopies(AcDbEntity* entity, std::list<AcDbEntity*>& out);
