// Symbol tables and iterators, layer states, dictionaries and groups, deep
// clone, and the header variables.
#include <set>
#include <vector>

#include "db_fixture.h"

namespace {

using TablesTest = DbTest;

// Collects the ids of the locked layers in the order the iterator visits them, which matters
// because the round-trip test compares whole vectors. Ids stay usable after the records are
// closed; the record pointers would not.
std::vector<AcDbObjectId> LockedLayers() {
  std::vector<AcDbObjectId> locked;
  AcDbLayerTable* table = nullptr;
  EXPECT_EQ(DbTest::Db()->getLayerTable(table, AcDb::kForRead), Acad::eOk);
  AcDbLayerTableIterator* it = nullptr;
  // The caller owns the iterator that newIterator hands back, hence the delete after the loop.
  table->newIterator(it);
  for (; !it->done(); it->step()) {
    AcDbLayerTableRecord* record = nullptr;
    // A record that fails to open is passed over. The step sits in the loop header, so continue
    // still moves on and cannot spin on the same record.
    if (it->getRecord(record, AcDb::kForRead) != Acad::eOk) continue;
    if (record->isLocked()) locked.push_back(record->objectId());
    record->close();
  }
  delete it;
  table->close();
  return locked;
}

// A failed ASSERT returns from this helper, not from the test that called it, so layers later in
// the list would keep their old state while the test goes on.
void SetLocked(const std::vector<AcDbObjectId>& layers, bool locked) {
  for (const AcDbObjectId& id : layers) {
    AcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(acdbOpenObject(layer, id, AcDb::kForRead), Acad::eOk);
    // The layer is opened for reading and then upgraded, because setIsLocked needs write access.
    ASSERT_EQ(layer->upgradeOpen(), Acad::eOk);
    layer->setIsLocked(locked);
    layer->close();
  }
}

// The run unlocks every locked layer and locks exactly those again.
TEST_F(TablesTest, LockedLayersRoundTrip) {
  AcDbObjectId walls = AddLayer(L"Walls");
  AcDbObjectId doors = AddLayer(L"Doors");
  // This layer is left unlocked, so a LockedLayers that returned too much would fail the
  // comparison below.
  AddLayer(L"Text");
  SetLocked({walls, doors}, true);
  std::vector<AcDbObjectId> saved = LockedLayers();
  // An ASSERT, because the rest of the test unlocks and relocks from this list. Order counts as
  // well as content.
  ASSERT_EQ(saved, (std::vector<AcDbObjectId>{walls, doors}));
  SetLocked(saved, false);
  EXPECT_TRUE(LockedLayers().empty());
  // While unlocked, entities on them can be written.
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  line->setLayer(walls);
  AcDbObjectId lineId = Add(line);
  { AcDbObjectPointer<AcDbLine> open(lineId, AcDb::kForWrite); EXPECT_EQ(open.openStatus(), Acad::eOk); }
  // Relocking has to use the list saved earlier; asking LockedLayers again at this point would
  // give an empty one.
  SetLocked(saved, true);
  EXPECT_EQ(LockedLayers(), saved);
}

TEST_F(TablesTest, LayerStatesAndNames) {
  AcDbObjectId id = AddLayer(L"Areas");
  {
    // The inner scope ends the write access before the same layer is opened for reading below.
    AcDbObjectPointer<AcDbLayerTableRecord> layer(id, AcDb::kForWrite);
    layer->setIsOff(true);
    layer->setIsFrozen(true);
    layer->setIsHidden(true);
  }
  AcDbObjectPointer<AcDbLayerTableRecord> layer(id, AcDb::kForRead);
  // The lock flag was not touched, so checking it shows that the other three do not spill into it.
  EXPECT_TRUE(layer->isOff() && layer->isFrozen() && layer->isHidden() && !layer->isLocked());
  // An entity goes onto a hidden layer only when that is allowed.
  AcDbLine line;
  // By default a hidden layer is refused. The third argument of the next call allows it, and
  // nothing else differs between the two calls.
  EXPECT_EQ(line.setLayer(id), Acad::eInvalidLayer);
  EXPECT_EQ(line.setLayer(id, true, true), Acad::eOk);
  // Without this the smart pointer would hold the layer open until the end of the test, through
  // the work on the layer table.
  layer.close();

  // The expected status is that of the whole attempt: the first failure of setName or add.
  // L"AREAS" differs from the existing L"Areas" in case alone, so its eDuplicateKey shows that
  // layer names are compared without regard to case.
  struct Case {
    const wchar_t* name;
    Acad::ErrorStatus expected;
  } cases[] = {
      {L"Plan 1", Acad::eOk},  {L"", Acad::eInvalidSymbolTableName},   {L"a<b", Acad::eInvalidSymbolTableName},
      {L"x:y", Acad::eInvalidSymbolTableName}, {L"what?", Acad::eInvalidSymbolTableName},
      {L"AREAS", Acad::eDuplicateKey},
  };
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(Db()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
  for (const Case& c : cases) {
    auto* record = new AcDbLayerTableRecord;
    Acad::ErrorStatus es = record->setName(c.name);
    if (es == Acad::eOk) es = table->add(record);
    EXPECT_EQ(es, c.expected) << static_cast<const void*>(c.name);
    // Ownership depends on the result. A record the table accepted belongs to the database and is
    // closed; a refused one still belongs to the test and is deleted.
    if (es == Acad::eOk)
      record->close();
    else
      delete record;
  }
  table->close();
}

TEST_F(TablesTest, BlockLookupIgnoresCaseAndIteratorsSkipErased) {
  AcDbBlockTable* table = nullptr;
  ASSERT_EQ(Db()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
  AcDbObjectId space;
  // The lower-case spelling must still find the model space record. The id found here is used
  // again for the iterators below.
  EXPECT_EQ(table->getAt(L"*model_space", space), Acad::eOk);
  EXPECT_EQ(space, Db()->currentSpaceId());
  table->close();

  std::vector<AcDbObjectId> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(Add(new AcDbPoint(AcGePoint3d(i, 0, 0))));
  { AcDbObjectPointer<AcDbPoint> p(ids[1], AcDb::kForWrite); p->erase(); }
  AcDbObjectPointer<AcDbBlockTableRecord> record(space, AcDb::kForRead);
  // Walks the block forward and returns the ids seen. The skip flag goes to both newIterator and
  // step, since the starting position and the later moves each decide for themselves whether to
  // pass over an erased entity.
  auto walk = [&](bool skipDeleted) {
    std::vector<AcDbObjectId> seen;
    AcDbBlockTableRecordIterator* it = nullptr;
    record->newIterator(it, true, skipDeleted);
    for (; !it->done(); it->step(true, skipDeleted)) {
      AcDbObjectId id;
      // Taking the id alone avoids opening the entity, which matters for the erased point.
      it->getEntityId(id);
      seen.push_back(id);
    }
    delete it;
    return seen;
  };
  // With ids[1] erased, the skipping walk gives points 0, 2 and 3. The other walk gives all four
  // in their old order, because erasing marks an entity without removing it from its block.
  EXPECT_EQ(walk(true), (std::vector<AcDbObjectId>{ids[0], ids[2], ids[3]}));
  EXPECT_EQ(walk(false), ids);
}

TEST_F(TablesTest, SetAtReplacesTheEntryOfTheSameKey) {
  AcDbDictionary* groups = nullptr;
  ASSERT_EQ(Db()->getGroupDictionary(groups, AcDb::kForWrite), Acad::eOk);
  auto* first = new AcDbGroup;
  auto* second = new AcDbGroup;
  AcDbObjectId firstId, secondId;
  ASSERT_EQ(groups->setAt(L"TmpGroupName", first, firstId), Acad::eOk);
  // setAt gives the group to the dictionary but leaves it open, so it must be closed here.
  first->close();
  ASSERT_EQ(groups->setAt(L"tmpgroupname", second, secondId), Acad::eOk);
  second->close();
  // One entry, although two groups were added: the second key differs in case only, so it replaced
  // the first entry.
  EXPECT_EQ(groups->numEntries(), 1u);
  AcDbObjectId found;
  ASSERT_EQ(groups->getAt(L"TmpGroupName", found), Acad::eOk);
  // The original spelling now leads to the second group, and the group it displaced has been
  // erased.
  EXPECT_EQ(found, secondId);
  EXPECT_TRUE(firstId.isErased());
  groups->close();
}

// The module adds each group under one key and makes it anonymous, so the
// key is free for the next group.
TEST_F(TablesTest, AnonymousGroupsFreeTheirKey) {
  AcDbObjectId a = Add(new AcDbPoint(AcGePoint3d(0, 0, 0)));
  AcDbObjectId b = Add(new AcDbPoint(AcGePoint3d(1, 0, 0)));
  std::set<std::wstring> names;
  for (int round = 0; round < 2; ++round) {
    auto* group = new AcDbGroup;
    AcDbDictionary* dictionary = nullptr;
    ASSERT_EQ(Db()->getGroupDictionary(dictionary, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    ASSERT_EQ(dictionary->setAt(L"TmpGroupName", group, id), Acad::eOk);
    // The dictionary is closed before setAnonymous, which has to change the group's own entry in
    // it.
    dictionary->close();
    EXPECT_EQ(group->setAnonymous(), Acad::eOk);
    EXPECT_EQ(group->append(a), Acad::eOk);
    EXPECT_EQ(group->append(b), Acad::eOk);
    // A group holds an entity once; appending it again is refused.
    EXPECT_EQ(group->append(a), Acad::eDuplicateKey);
    names.insert(group->name());
    group->close();
  }
  // The first round yields *A1 and the second *A2. Had the name been reused, the set would hold a
  // single element.
  EXPECT_EQ(names, (std::set<std::wstring>{L"*A1", L"*A2"}));
  AcDbObjectPointer<AcDbDictionary> dictionary(Db()->groupDictionaryId(), AcDb::kForRead);
  EXPECT_EQ(dictionary->numEntries(), 2u);
  EXPECT_FALSE(dictionary->has(L"TmpGroupName"));
}

TEST_F(TablesTest, DeepCloneCopiesEntitiesIntoTheOwner) {
  AcDbObjectId block = AddBlock(L"Furniture");
  // The circle goes into the block definition, which the clone below reaches through the reference
  // but must not copy.
  Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0), block);
  AcDbObjectId reference = Add(new AcDbBlockReference(AcGePoint3d(5, 5, 0), block));
  AcDbObjectId line = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)));
  AcDbObjectId temp = AddBlock(L"Kvl_Tmp_Btr_1");
  AcDbIdMapping map;
  AcDbObjectIdArray ids;
  ids.append(reference);
  ids.append(line);
  ASSERT_EQ(Db()->deepCloneObjects(ids, temp, map, false), Acad::eOk);
  AcDbObjectPointer<AcDbBlockTableRecord> record(temp, AcDb::kForRead);
  // The copies follow the order of the id array, so copies[0] comes from the reference and
  // copies[1] from the line.
  std::vector<AcDbObjectId> copies = record->entityIds();
  ASSERT_EQ(copies.size(), 2u);
  // The pair carries just the source id; compute looks it up in the map and fills in the clone's
  // id and the flags.
  AcDbIdPair pair(reference, AcDbObjectId::kNull, false);
  ASSERT_TRUE(map.compute(pair));
  EXPECT_EQ(pair.value(), copies[0]);
  EXPECT_TRUE(pair.isCloned() && pair.isPrimary());
  AcDbObjectPointer<AcDbBlockReference> copy(copies[0], AcDb::kForRead);
  // Furniture was not in the list to clone, so the copied reference still points to the original
  // definition, while its owner is the temporary block.
  EXPECT_EQ(copy->blockTableRecord(), block);
  EXPECT_EQ(copy->blockId(), temp);
  // Closes the block before it is named as the owner again.
  record.close();
  // Errors copy nothing.
  AcDbObjectIdArray bad;
  // A layer table is no entity and cannot go into a block. The call after it has good ids but
  // names a line as their owner.
  bad.append(Db()->layerTableId());
  EXPECT_EQ(Db()->deepCloneObjects(bad, temp, map), Acad::eNotThatKindOfClass);
  EXPECT_EQ(Db()->deepCloneObjects(ids, line, map), Acad::eNotThatKindOfClass);
}

TEST_F(TablesTest, HeaderVariablesAndDefaults) {
  AcDbObjectId areas = AddLayer(L"Areas");
  EXPECT_EQ(Db()->setClayer(areas), Acad::eOk);
  // The id is valid but belongs to a block record, so the kind of object is checked, not just the
  // id.
  EXPECT_EQ(Db()->setClayer(Db()->currentSpaceId()), Acad::eInvalidLayer);
  AcDbObjectId id = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  AcDbObjectPointer<AcDbLine> line(id, AcDb::kForRead);
  // The line was given no layer of its own and takes the current one.
  EXPECT_EQ(line->layerId(), areas);
  line.close();
  AcCmColor red;
  red.setColorIndex(1);
  Db()->setCecolor(red);
  EXPECT_EQ(Db()->cecolor().colorIndex(), 1);
  EXPECT_TRUE(Db()->fillmode());
  Db()->setFillmode(false);
  EXPECT_FALSE(Db()->fillmode());
  // A negative height is refused and the default of 2.5 stays in place.
  EXPECT_EQ(Db()->setTextsize(-1.0), Acad::eInvalidInput);
  EXPECT_DOUBLE_EQ(Db()->textsize(), 2.5);
  AcDbObjectPointer<AcDbTextStyleTableRecord> style(Db()->textstyle(), AcDb::kForRead);
  ASSERT_EQ(style.openStatus(), Acad::eOk);
  EXPECT_STREQ(style->getName(), L"Standard");
  // Zero means that the style fixes no text height.
  EXPECT_DOUBLE_EQ(style->textSize(), 0.0);
  style.close();
  AcDbObjectPointer<AcDbTableStyle> tableStyle(Db()->tablestyle(), AcDb::kForRead);
  ASSERT_EQ(tableStyle.openStatus(), Acad::eOk);
  EXPECT_STREQ(tableStyle->name(), L"Standard");
}

}  // namespace
