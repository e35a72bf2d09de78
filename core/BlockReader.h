// Selected block references read through their contents.
//
// An ordinary reference (an associative array too) is deep-cloned into the
// module's temporary block record and taken apart there cycle by cycle:
// associative arrays are exploded through the array interface, nested
// references are exploded into the record, every other entity is cloned out
// and erased from it. The clones go through the reader's worklist. An
// external reference is read in place: the entities of its block record are
// collected and moved by the reference's block transform.
//
// The record holds entities only while one reference is taken apart; it is
// emptied before every copy and erased, with what it holds, at the end of
// the run. The functions that touch it lock the working database's document.
#pragma once

#include <arx/db.h>

#include <list>
#include <set>
#include <string>

#include "core/DatabaseServices.h"
#include "core/RunContext.h"

// The temporary block record of the run: written when the run context finds
// or makes it, on the host's main thread; read by the reader thread.
extern AcDbObjectId g_TempBlockId;

// Reads every reference of the list into `curves`, keyed as follows: an
// ordinary reference by its own id (curves already placed in its space); an
// external reference's entities by their ids in its block record, moved by
// its transform. Polls the cancel flag after every reference. Returns the
// number of entities taken out of the temporary record.
int ProcessBlockReference(const ObjectIdDeque& references, CollectedCurves& curves);
// Takes one reference apart in the temporary record and appends its curves
// (free copies) to `out`; returns the number of entities cloned out.
int CopyBlockToTemp(const AcDbObjectId& reference, std::list<AcDbEntity*>& out);

// Finds or creates the temporary record. A record of that name that the
// user's drawing refers to is never taken: the next free name is used
// instead. Returns 100.
int GetTempBlockRecord(const std::wstring& name);
// Erases every entity of the record and, when asked, the record itself;
// returns the number of entities erased.
int DeleteTempBlockRecord(const bool& eraseRecord);
bool TempBlockIsEmpty();
AcDbObjectId FindTempBlockEntityOfClass(const AcRxClass* cls);
// All ids (cls null), those of exactly cls (exclude false), or all others.
int CollectTempBlockIds(ObjectIdDeque& out, const bool& exclude, const AcRxClass* cls);
int ForEachTempBlockId(std::set<AcDbObjectId>& out);

int CloneEntities(const ObjectIdDeque& ids, std::list<AcDbEntity*>& out);
void EraseEntity(const AcDbObjectId& id);
void EraseEntityList(ObjectIdDeque& ids);
int TransformEntityIds(const ObjectIdDeque& ids, const AcGeMatrix3d& m);

// Replaces every associative array of the list by the entities its
// explosion made, to any depth; the arrays are erased.
int ExplodeAssocArrays(ObjectIdDeque& ids);
// Copies the associative arrays of the reference's definition into the
// temporary record; newIds gets the copies.
int CopyNestedAssocArrays(const AcDbObjectId& reference, ObjectIdDeque& newIds);
int GetBlockReferenceTransform(const AcDbObjectId& reference, AcGeMatrix3d& m);
// The block transform with the definition's base point taken out of its
// translation.
int BlockTransformWithOrigin(const AcDbBlockReference* reference, AcGeMatrix3d& m);
int EraseTempAssocArrays();
