// Ids, opening and closing, smart pointers, run-time classes, entity names,
// and the database under several threads.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db_fixture.h"

namespace {

using ObjectsTest = DbTest;

TEST_F(ObjectsTest, OpenModesConflictAsTheHostReportsThem) {
  AcDbObjectId id = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  struct Case {
    AcDb::OpenMode first, second;
    Acad::ErrorStatus expected;
  } cases[] = {
      {AcDb::kForRead, AcDb::kForRead, Acad::eOk},
      {AcDb::kForRead, AcDb::kForWrite, Acad::eWasOpenForRead},
      {AcDb::kForWrite, AcDb::kForRead, Acad::eWasOpenForWrite},
      {AcDb::kForWrite, AcDb::kForWrite, Acad::eWasOpenForWrite},
  };
  for (const Case& c : cases) {
    AcDbObject* a = nullptr;
    AcDbObject* b = nullptr;
    ASSERT_EQ(acdbOpenAcDbObject(a, id, c.first), Acad::eOk);
    EXPECT_EQ(acdbOpenAcDbObject(b, id, c.second), c.expected) << c.first << "/" << c.second;
    // A refused open must leave nothing behind: two opens are counted when both calls succeed, and
    // one when the second is refused.
    EXPECT_EQ(arxsim::OpenObjectCount(), c.expected == Acad::eOk ? 2 : 1);
    if (b) b->close();
    a->close();
  }
  AcDbObject* none = nullptr;
  EXPECT_EQ(acdbOpenAcDbObject(none, AcDbObjectId::kNull, AcDb::kForRead), Acad::eNullObjectId);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ObjectsTest, UpgradeNeedsTheOnlyReaderAndDowngradeGivesReadBack) {
  AcDbObjectId id = Add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0));
  AcDbObject* first = nullptr;
  AcDbObject* second = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(first, id, AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(acdbOpenAcDbObject(second, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(first->upgradeOpen(), Acad::eWasOpenForRead);
  second->close();
  // The refused upgrade must not cost first its read access; once second is closed, the same call
  // succeeds.
  EXPECT_FALSE(first->isWriteEnabled());
  ASSERT_EQ(first->upgradeOpen(), Acad::eOk);
  EXPECT_TRUE(first->isWriteEnabled());
  EXPECT_EQ(first->downgradeOpen(), Acad::eOk);
  EXPECT_FALSE(first->isWriteEnabled());
  EXPECT_EQ(first->close(), Acad::eOk);
  // The pointer can still be used after close, because the database keeps the object; a further
  // close is reported as an error.
  EXPECT_EQ(first->close(), Acad::eNotOpenForRead);
}

TEST_F(ObjectsTest, ErasedObjectsOpenOnlyWhenAskedAndKeepValidIds) {
  AcDbObjectId id = Add(new AcDbPoint(AcGePoint3d(1, 2, 3)));
  AcDbObject* object = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(object, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(object->erase(), Acad::eNotOpenForWrite);
  ASSERT_EQ(object->upgradeOpen(), Acad::eOk);
  // Erasing marks the object but keeps it in the database: it stays open for write, has still to
  // be closed, and its id remains valid.
  EXPECT_EQ(object->erase(), Acad::eOk);
  EXPECT_EQ(object->erase(), Acad::eWasErased);
  object->close();
  EXPECT_TRUE(id.isValid());
  EXPECT_TRUE(id.isErased());
  EXPECT_EQ(acdbOpenAcDbObject(object, id, AcDb::kForRead), Acad::eWasErased);
  // The last argument asks for erased objects as well; this is how the test reaches the point
  // again and takes the erasure back with erase(false).
  ASSERT_EQ(acdbOpenAcDbObject(object, id, AcDb::kForWrite, true), Acad::eOk);
  EXPECT_EQ(object->erase(false), Acad::eOk);
  object->close();
  EXPECT_FALSE(id.isErased());
  // A reset drawing takes its ids with it.
  arxsim::ResetWorkingDatabase();
  EXPECT_FALSE(id.isValid());
  EXPECT_EQ(acdbOpenAcDbObject(object, id, AcDb::kForRead), Acad::eInvalidInput);
}

TEST_F(ObjectsTest, EntitiesOnALockedLayerStayReadOnly) {
  AcDbObjectId layerId = AddLayer(L"Locked");
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
  line->setLayer(layerId);
  AcDbObjectId id = Add(line);
  AcDbLayerTableRecord* layer = nullptr;
  ASSERT_EQ(acdbOpenObject(layer, layerId, AcDb::kForWrite), Acad::eOk);
  // The layer is locked after the line is on it, so the refusals below come from the layer's state
  // at the time of opening, not from when the line was made.
  layer->setIsLocked(true);
  layer->close();
  AcDbEntity* entity = nullptr;
  EXPECT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForWrite), Acad::eLockViolation);
  ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(entity->upgradeOpen(), Acad::eLockViolation);
  entity->close();
}

TEST_F(ObjectsTest, SmartPointersCloseOnEveryPathAndCheckTheClass) {
  AcDbObjectId id = Add(new AcDbArc(AcGePoint3d(0, 0, 0), 2.0, 0.0, 1.0));
  {
    // The pointer closes the arc at the end of this scope. If it lived on, its write access would
    // make the opens below fail.
    AcDbObjectPointer<AcDbArc> arc(id, AcDb::kForWrite);
    ASSERT_EQ(arc.openStatus(), Acad::eOk);
    arc->setRadius(3.0);
    EXPECT_EQ(arxsim::OpenObjectCount(), 1);
  }
  {
    AcDbObjectPointer<AcDbLine> wrongKind(id, AcDb::kForRead);
    // The arc exists and could be opened, so the status tells of the class alone. The object must
    // not be kept open either, or the check at the end of the test would fail.
    EXPECT_EQ(wrongKind.openStatus(), Acad::eNotThatKindOfClass);
    EXPECT_EQ(wrongKind.object(), nullptr);
  }
  AcDbObjectPointer<AcDbEntity> entity(id, AcDb::kForRead);
  ASSERT_EQ(entity.openStatus(), Acad::eOk);
  EXPECT_DOUBLE_EQ(AcDbArc::cast(entity.object())->radius(), 3.0);
  // A pointer given a new object deletes it (nothing to close).
  AcDbObjectPointer<AcDbLine> fresh(new AcDbLine);
  EXPECT_EQ(fresh.openStatus(), Acad::eOk);
}

TEST_F(ObjectsTest, RunTimeClassesTellExactClassAndKind) {
  AcDbArc arc;
  // AcDbTable derives from AcDbBlockReference, so isKindOf accepts it, while isA gives the exact
  // class and differs.
  AcDbTable table;
  EXPECT_EQ(arc.isA(), AcDbArc::desc());
  EXPECT_TRUE(arc.isKindOf(AcDbCurve::desc()));
  EXPECT_FALSE(arc.isKindOf(AcDbCircle::desc()));
  EXPECT_EQ(AcDbCircle::cast(&arc), nullptr);
  EXPECT_TRUE(table.isKindOf(AcDbBlockReference::desc()));
  EXPECT_NE(table.isA(), AcDbBlockReference::desc());
  EXPECT_STREQ(AcDbPolyline::desc()->name(), L"AcDbPolyline");
  // A clone is of the same class, outside any database, with the same data.
  AcDbObjectId id = Add(new AcDbArc(AcGePoint3d(1, 1, 0), 2.0, 0.5, 1.5));
  AcDbObjectPointer<AcDbArc> original(id, AcDb::kForRead);
  // The clone belongs to no database, so the caller has to delete it; the unique_ptr does that on
  // every path.
  std::unique_ptr<AcDbArc> copy(AcDbArc::cast(original->clone()));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->blockId().isNull());
  EXPECT_TRUE(copy->objectId().isNull());
  EXPECT_EQ(copy->layerId(), original->layerId());
  EXPECT_DOUBLE_EQ(copy->endAngle(), 1.5);
}

TEST_F(ObjectsTest, EntityNamesCarryIdsAndTheLastEntityIsFound) {
  ads_name name;
  // These are the result codes of the ads functions: 5100 (RTNORM) for success and -5001 (RTERROR)
  // for failure, here because the drawing is still empty.
  EXPECT_EQ(acdbEntLast(name), -5001);
  AcDbObjectId a = Add(new AcDbPoint(AcGePoint3d(0, 0, 0)));
  AcDbObjectId b = Add(new AcDbPoint(AcGePoint3d(1, 0, 0)));
  EXPECT_LT(a, b);
  ASSERT_EQ(acdbEntLast(name), 5100);
  AcDbObjectId last;
  ASSERT_EQ(acdbGetObjectId(last, name), Acad::eOk);
  EXPECT_EQ(last, b);
  {
    AcDbObjectPointer<AcDbPoint> point(b, AcDb::kForWrite);
    point->erase();
  }
  ASSERT_EQ(acdbEntLast(name), 5100);
  acdbGetObjectId(last, name);
  EXPECT_EQ(last, a);
  ads_name bogus = {12345, 0};
  EXPECT_EQ(acdbGetObjectId(last, bogus), Acad::eInvalidAdsName);
  // last held the id of a before this call, so null shows that a failed call clears its result.
  EXPECT_TRUE(last.isNull());
}

// The reader thread opens entities for read while worker threads create new
// ones and append them; nothing is lost and nothing stays open.
TEST_F(ObjectsTest, ReadersAndWritersShareTheDatabase) {
  std::vector<AcDbObjectId> lines;
  for (int i = 0; i < 50; ++i) lines.push_back(Add(new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0))));
  // The writers append to a block of their own, so they compete with each other for it and not
  // with the reader for the lines.
  AcDbObjectId temp = AddBlock(L"Scratch");
  std::atomic<int> readFailures{0}, lengthSum{0};
  std::thread reader([&] {
    for (int round = 0; round < 20; ++round) {
      for (const AcDbObjectId& id : lines) {
        AcDbObjectPointer<AcDbCurve> curve(id, AcDb::kForRead);
        double end = 0.0;
        if (curve.openStatus() != Acad::eOk || curve->getEndParam(end) != Acad::eOk) ++readFailures;
        // A line's parameter runs from 0 to its length, and each line here is 1 long. 20 rounds
        // over 50 lines therefore add up to 1000.
        lengthSum += static_cast<int>(end);
      }
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 40; ++i) {
        AcAxDocLock lock;
        ASSERT_EQ(lock.lockStatus(), Acad::eOk);
        AcDbBlockTableRecord* record = nullptr;
        if (acdbOpenObject(record, temp, AcDb::kForWrite) != Acad::eOk) {
          --i;  // another writer holds it; try again
          continue;
        }
        auto* circle = new AcDbCircle(AcGePoint3d(w, i, 0), AcGeVector3d::kZAxis, 1.0);
        record->appendAcDbEntity(circle);
        circle->close();
        record->close();
      }
    });
  }
  reader.join();
  for (auto& t : writers) t.join();
  EXPECT_EQ(readFailures.load(), 0);
  EXPECT_EQ(lengthSum.load(), 20 * 50);
  AcDbObjectPointer<AcDbBlockTableRecord> record(temp, AcDb::kForRead);
  // Three writers add 40 circles each; a pass that found the record taken and was not repeated
  // would make the number smaller.
  EXPECT_EQ(record->entityIds().size(), 120u);
}

// True while the thread is asleep in the kernel, as a thread blocked on a
// lock is.
bool ThreadSleeps(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state follows the command name, which is in parentheses.
  const size_t close = text.rfind(')');
  // In "1234 (name) S 1" the state stands two places after the last bracket. S is an interruptible
  // and D an uninterruptible sleep. The search runs from the end because the name itself may hold
  // a bracket, and a stat file that cannot be read gives an empty text and so false.
  return close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'S' || text[close + 2] == 'D');
}

TEST_F(ObjectsTest, DocumentLockNestsOnOneThreadAndMakesOthersWait) {
  // Held through a pointer so that it can be released in the middle of the test, while the other
  // thread waits.
  auto outer = std::make_unique<AcAxDocLock>();
  ASSERT_EQ(outer->lockStatus(), Acad::eOk);
  {
    AcAxDocLock inner(Db());
    EXPECT_EQ(inner.lockStatus(), Acad::eOk);
  }
  std::atomic<bool> acquired{false};
  std::atomic<pid_t> otherId{0};
  std::thread other([&] {
    // /proc lists threads by their kernel id, which std::thread does not give. Zero in otherId
    // means that the thread has not got this far, so the loop below does not ask about it yet.
    otherId = static_cast<pid_t>(::syscall(SYS_gettid));
    // A lock made from an object id must meet the outer one, which was made without arguments. The
    // end of the inner lock above must not have released it.
    AcAxDocLock lock(Db()->currentSpaceId());
    acquired = lock.lockStatus() == Acad::eOk;
  });
  // The other thread either takes the lock (which it must not while this
  // one holds it) or falls asleep waiting for it.
  while (!acquired && !(otherId && ThreadSleeps(otherId))) std::this_thread::yield();
  EXPECT_FALSE(acquired.load());
  outer.reset();
  other.join();
  EXPECT_TRUE(acquired.load());
  AcAxDocLock none(static_cast<AcDbDatabase*>(nullptr));
  EXPECT_EQ(none.lockStatus(), Acad::eNullObjectPointer);
}

// Work done under the document lock is seen whole by the next thread that
// takes it (plain, unsynchronised data: a thread sanitizer run reports a
// race if the lock gives no order).
TEST_F(ObjectsTest, WorkUnderTheDocumentLockIsOrderedBetweenThreads) {
  int shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        AcAxDocLock lock(Db());
        ASSERT_EQ(lock.lockStatus(), Acad::eOk);
        AcAxDocLock nested(Db());
        // The nested lock goes first at the end of the pass, and the outer one still covers the
        // data until then. Four threads with 500 steps each make 2000; two threads that read the
        // same value would lose a step.
        shared = shared + 1;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared, 2000);
}

}  // namespace
