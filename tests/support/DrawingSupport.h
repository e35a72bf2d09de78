// Entities put into the working drawing by the tests of the drawing stand-in
// and of the module.
#pragma once

#include <arx/db_standin.h>

#include <gtest/gtest.h>

namespace testsupport {

// Appends the entity to the record `owner` (the current space when null) and
// closes both; the new entity's id.
inline AcDbObjectId AddEntity(AcDbEntity* entity, AcDbObjectId owner = AcDbObjectId::kNull) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (owner.isNull()) owner = db->currentSpaceId();
  AcDbBlockTableRecord* record = nullptr;
  EXPECT_EQ(acdbOpenObject(record, owner, AcDb::kForWrite), Acad::eOk);
  AcDbObjectId id;
  EXPECT_EQ(record->appendAcDbEntity(id, entity), Acad::eOk);
  entity->close();
  record->close();
  return id;
}

// The paper space record of the working drawing.
inline AcDbObjectId PaperSpaceId() {
  AcDbBlockTable* table = nullptr;
  EXPECT_EQ(acdbHostApplicationServices()->workingDatabase()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
  AcDbObjectId id;
  table->getAt(ACDB_PAPER_SPACE, id);
  table->close();
  return id;
}

}  // namespace testsupport
