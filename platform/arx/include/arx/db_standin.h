// Hooks of the database stand-in for the host program and for tests.
// Nothing in here exists on the real platform; system code never includes it.
#pragma once

#include <arx/db.h>

#include <memory>
#include <string>
#include <vector>

namespace arxsim {

// How many objects are open now, in every database (each open counts
// until its close).
int OpenObjectCount();
// How many database objects (entities, records, dictionaries ...) exist,
// in a database or not: made and not yet deleted.
long LiveObjectCount();

// Replaces the working database by a new empty drawing and deletes the old
// one (its ids become invalid). For tests.
void ResetWorkingDatabase();

// Where a drawing file went wrong: the file, the line (0 when the file
// could not be read at all) and what was found there.
struct DrawingError {
  std::wstring path;
  int line = 0;
  std::wstring message;
  // "PATH:LINE: MESSAGE", or "PATH: MESSAGE" without a line.
  std::wstring Text() const;
};

// Reads a DXF drawing into a new database. On failure the database is
// null and the error says why; nothing half-read is kept.
std::unique_ptr<AcDbDatabase> ReadDxf(const std::wstring& path, DrawingError& error);
// Reads a DXF drawing and makes it the working database (the old one is
// deleted).
bool LoadDrawing(const std::wstring& path, DrawingError& error);
// Writes a database as a DXF drawing: layers with their states, text
// styles, blocks, and the entities that DXF carries. The file is written
// to a temporary name first and renamed, so a failure leaves the old file.
bool WriteDxf(AcDbDatabase* database, const std::wstring& path, DrawingError& error);
// What the entities of a database that DXF cannot carry were, by class
// name and count, skipped by the last WriteDxf.
std::vector<std::pair<std::wstring, int>> LastSkippedOnWrite();

// Makes an associative array in the block table record owner: an
// anonymous block holds one reference to itemBlock per item transform (its
// colour by block), and the array is a reference to that block at the
// identity transform. Neither record may be open for write by the caller.
// arrayId gets the array's id.
Acad::ErrorStatus CreateAssociativeArray(AcDbObjectId owner, AcDbObjectId itemBlock,
                                         const std::vector<AcGeMatrix3d>& itemTransforms, AcDbObjectId& arrayId);

}  // namespace arxsim
