// Ground for the tests of what the results dialog writes: the dialog tied to
// the model space and the output layer as the results loop ties it, the
// drawing's entities read back by class, and files written through the
// save dialog.
#pragma once

#include <arx/db.h>

#include <map>
#include <string>
#include <vector>

#include "core/DatabaseServices.h"
#include "ResultsFixture.h"
#include "Scratch.h"

namespace outputstest {

class OutputsTest : public resultstest::ResultsTest {
 public:
  void TearDown() override {
    arxsim::SetProductLanguageId(0x409);
    ResultsTest::TearDown();
  }

  // The dialog with the model space as owner and "Morvantide" as layer.
  void OpenForOutput() {
    Open();
    ASSERT_EQ(EnsureLayer(L"Morvantide", layer), 100);
    dialog->m_OwnerBlockId = Db()->currentSpaceId();
    dialog->m_LayerId = layer;
  }
  // A 50/30 and B 20/18, picked in that order.
  void PickTwoRectangles() {
    Draw(resultstest::TwoRectangles());
    OpenForOutput();
    Pick(5, 2);
    Pick(12, 2);
  }

  static AcDbDatabase* Db() { return acdbHostApplicationServices()->workingDatabase(); }

  // The live entities of the model space, in order.
  static std::vector<AcDbObjectId> Entities() {
    std::vector<AcDbObjectId> ids;
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, Db()->currentSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
    for (const AcDbObjectId& id : space->entityIds()) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
      entity->close();
      ids.push_back(id);
    }
    space->close();
    return ids;
  }
  static std::map<std::string, int> CountsByClass() {
    std::map<std::string, int> counts;
    for (const AcDbObjectId& id : Entities()) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
      counts[w32sim::ToUtf8(entity->isA()->name())] += 1;
      entity->close();
    }
    return counts;
  }
  // Calls f with each live entity of class T of the model space.
  template <class T, class F>
  static void ForEach(F f) {
    for (const AcDbObjectId& id : Entities()) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) continue;
      if (T* t = T::cast(entity)) f(id, *t);
      entity->close();
    }
  }

  // Runs an export command with the path as the save dialog's answer and
  // returns the file's bytes.
  std::string Export(int command, const std::string& path) {
    w32sim::QueueAnswer(w32sim::FromUtf8(path));
    Command(command);
    return testsupport::Slurp(path);
  }

  AcDbObjectId layer;
};

}  // namespace outputstest
