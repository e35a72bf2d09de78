// The DXF reader's fuzz target: one input, as the bytes of a drawing file.
//
// The input is read as a drawing. A refused file must say why; a drawing
// that loads has the extents and the explode of every entity taken (which
// walks through nested blocks), is saved, and must load again from what
// was saved (or its save fails cleanly, for a number it cannot carry). Anything else (a crash, a sanitizer report, a hang) is a
// finding. The entry point has libFuzzer's name and signature, so the
// same target runs under our own driver (dxf_fuzz_driver.cpp) or libFuzzer.
#include "dxf_fuzz_target.h"

#include <arx/db.h>
#include <arx/db_standin.h>
#include <win32/standin.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string g_Folder = "/tmp";

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "dxf fuzz target: %s\n", what.c_str());
  std::abort();
}

std::string Path(const char* name) { return g_Folder + "/" + name + std::to_string(::getpid()) + ".dxf"; }

// Extents and explode of every entity of every block (layouts included).
void Walk(AcDbDatabase* db) {
  AcDbBlockTable* table = nullptr;
  if (acdbOpenObject(table, db->blockTableId(), AcDb::kForRead) != Acad::eOk) Finding("no block table");
  std::vector<AcDbObjectId> blocks = table->recordIds();
  table->close();
  for (const AcDbObjectId& blockId : blocks) {
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk) continue;
    std::vector<AcDbObjectId> ids = block->entityIds();
    block->close();
    for (const AcDbObjectId& id : ids) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
      AcDbExtents extents;
      entity->getGeomExtents(extents);
      AcDbVoidPtrArray pieces;
      entity->explode(pieces);
      for (void* piece : pieces) delete static_cast<AcRxObject*>(piece);
      entity->close();
    }
  }
}

}  // namespace

void SetDxfFuzzFolder(const std::string& folder) { g_Folder = folder; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = Path("fuzz-input-"), saved = Path("fuzz-saved-");
  std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
  arxsim::DrawingError error;
  std::unique_ptr<AcDbDatabase> db = arxsim::ReadDxf(w32sim::FromUtf8(input), error);
  if (!db) {
    if (error.message.empty()) Finding("a refused file without a reason");
    return 0;
  }
  Walk(db.get());
  if (!arxsim::WriteDxf(db.get(), w32sim::FromUtf8(saved), error)) {
    // The numbers of a drawing that loads are finite, but what the writer
    // derives from them (an arc through far points) may not be: such a save
    // fails with its reason and leaves nothing behind.
    if (error.message.find(L"not finite") == std::wstring::npos)
      Finding("a loaded drawing does not save: " + w32sim::ToUtf8(error.Text()));
    if (std::ifstream(saved).good() || std::ifstream(saved + ".tmp" + std::to_string(::getpid())).good())
      Finding("a failed save left a file behind");
    return 0;
  }
  std::unique_ptr<AcDbDatabase> again = arxsim::ReadDxf(w32sim::FromUtf8(saved), error);
  if (!again) Finding("a saved drawing does not load: " + w32sim::ToUtf8(error.Text()));
  std::remove(saved.c_str());
  return 0;
}
