// Host application services.
#include <arx/db_host.h>
#include <arx/db_standin.h>
#include <arx/standin.h>

#include <atomic>
#include <mutex>

#include "db/db_internal.h"

namespace {
// Keeps the product language id and one process-wide working database behind the host services
// object. The database is created on demand when none is set. The arxsim functions swap in an
// empty or a loaded database and delete the one they replace.
std::atomic<LCID> g_languageId{0x409};
std::atomic<AcDbDatabase*> g_working{nullptr};
std::mutex g_workingMutex;
}  // namespace

ARX_DEFINE_CLASS(AcDbHostApplicationServices, AcRxObject)

LCID AcDbHostApplicationServices::productLanguageId() const { return g_languageId.load(); }

AcDbDatabase* AcDbHostApplicationServices::workingDatabase() const { return arxdb::WorkingDatabase(); }

void AcDbHostApplicationServices::setWorkingDatabase(AcDbDatabase* database) { g_working = database; }

AcDbHostApplicationServices* acdbHostApplicationServices() {
  static AcDbHostApplicationServices* services = new AcDbHostApplicationServices;
  return services;
}

namespace arxdb {
AcDbDatabase* WorkingDatabase() {
  AcDbDatabase* db = g_working.load();
  if (db) return db;
  std::lock_guard<std::mutex> lock(g_workingMutex);
  // Checked again under the mutex: of two threads that both saw null above, the second finds the
  // first one's database and creates none.
  if (!g_working.load()) g_working = new AcDbDatabase;
  return g_working.load();
}
}  // namespace arxdb

namespace arxsim {
void SetProductLanguageId(LCID id) { g_languageId = id; }

void ResetWorkingDatabase() {
  std::lock_guard<std::mutex> lock(g_workingMutex);
  AcDbDatabase* old = g_working.exchange(new AcDbDatabase);
  delete old;
}

bool LoadDrawing(const std::wstring& path, DrawingError& error) {
  // Reading comes before the lock and the exchange, so a failed read leaves the current database
  // in place.
  std::unique_ptr<AcDbDatabase> db = ReadDxf(path, error);
  if (!db) return false;
  std::lock_guard<std::mutex> lock(g_workingMutex);
  AcDbDatabase* old = g_working.exchange(db.release());
  delete old;
  return true;
}
}  // namespace arxsim
