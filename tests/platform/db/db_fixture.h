// A fresh working drawing for each test, and the check that every path of
// the test closed what it opened.
#pragma once

#include <arx/db_standin.h>
#include <arx/ge.h>

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include "DrawingSupport.h"

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override { arxsim::ResetWorkingDatabase(); }
  void TearDown() override { EXPECT_EQ(arxsim::OpenObjectCount(), 0) << "an object was left open"; }

 public:
  static AcDbDatabase* Db() { return acdbHostApplicationServices()->workingDatabase(); }

  // Appends a new entity to model space (or the given record) and closes it.
  static AcDbObjectId Add(AcDbEntity* entity, AcDbObjectId owner = AcDbObjectId::kNull) {
    return testsupport::AddEntity(entity, owner);
  }

  // A new block definition with a base point; its id.
  static AcDbObjectId AddBlock(const wchar_t* name, const AcGePoint3d& origin = AcGePoint3d::kOrigin) {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(Db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* record = new AcDbBlockTableRecord;
    record->setName(name);
    record->setOrigin(origin);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, record), Acad::eOk);
    record->close();
    table->close();
    return id;
  }

  static AcDbObjectId AddLayer(const wchar_t* name) {
    AcDbLayerTable* table = nullptr;
    EXPECT_EQ(Db()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    auto* layer = new AcDbLayerTableRecord;
    layer->setName(name);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, layer), Acad::eOk);
    layer->close();
    table->close();
    return id;
  }
};

// Deletes the entities of an explode array when it goes out of scope.
struct Pieces {
  AcDbVoidPtrArray items;
  ~Pieces() {
    for (void* p : items) delete static_cast<AcRxObject*>(p);
  }
  AcDbEntity* at(int i) const { return static_cast<AcDbEntity*>(items[i]); }
  int count() const { return items.length(); }
};

// A lightweight polyline from {x, y, bulge} vertices.
inline AcDbPolyline* MakePolyline(std::initializer_list<std::array<double, 3>> vertices, bool closed) {
  auto* p = new AcDbPolyline;
  unsigned i = 0;
  for (const auto& v : vertices) p->addVertexAt(i++, AcGePoint2d(v[0], v[1]), v[2]);
  p->setClosed(closed);
  return p;
}
