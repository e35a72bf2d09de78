#include "core/DatabaseServices.h"

#include <arx/db_doclock.h>
#include <win32/base.h>

#include <boost/format.hpp>

#include <cwctype>
#include <memory>

#include "core/MessageBoxes.h"
#include "common/ProductInfo.h"
#include "common/Settings.h"
#include "core/WorkingPlane.h"

const std::wstring g_DefaultLayerName = kProductName;

// The layer functions answer kStatusOk even when a lock or an open failed:
// ChooseOutputLayer falls back to the default layer, then to the current
// one, whenever the id it was given stayed null.

namespace {

AcDbDatabase* WorkingDatabase() { return acdbHostApplicationServices()->workingDatabase(); }

void TraceStatus(const wchar_t* format, int status) {
  OutputDebugStringW((boost::wformat(format) % status).str().c_str());
}

}  // namespace

// Compares character by character in upper case, so "Walls" equals "WALLS"; names of different
// length are rejected at once.
bool NamesEqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// Walks the block table, skipping erased records, and compares names without regard to case. The
// id stays null when nothing matches or the table cannot be read; a record that cannot be opened
// is passed over.
AcDbObjectId LookupBlockRecord(std::wstring name, AcDbDatabase* database) {
  AcDbObjectId result;
  if (!database) return result;
  AcDbBlockTable* table = nullptr;
  if (database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return result;
  AcDbSymbolTableIterator* raw = nullptr;
  if (table->newIterator(raw, true, true) != Acad::eOk) {
    table->close();
    return result;
  }
  std::unique_ptr<AcDbSymbolTableIterator> iterator(raw);
  for (; !iterator->done(); iterator->step(true, true)) {
    AcDbObjectId id;
    if (iterator->getRecordId(id) != Acad::eOk) continue;
    AcDbObjectPointer<AcDbBlockTableRecord> record(id, AcDb::kForRead);
    if (record.openStatus() != Acad::eOk) continue;
    ACHAR* recordName = nullptr;
    bool same = false;
    if (record->getName(recordName) == Acad::eOk) {
      same = NamesEqualNoCase(recordName, name);
      // getName hands out a buffer that the caller must free; the comparison is finished by then.
      acutDelBuffer(recordName);
    }
    if (same) {
      result = id;
      break;
    }
  }
  // The iterator is released while the table it walks is still open.
  iterator.reset();
  table->close();
  return result;
}

int PlaneToWcs(AcDbEntity* entity) {
  try {
    XYToPlane(entity, g_WorkingPlane);
  } catch (...) {
    ShowWarningBox(L"Error #886-07");
  }
  return kStatusOk;
}

void ListLayerNames(LayerList& out) {
  AcDbDatabase* database = WorkingDatabase();
  AcDbLayerTable* table = nullptr;
  if (!database || database->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return;
  // The list is cleared only once the table is open; if opening fails, the caller's old content
  // stays.
  out.clear();
  AcDbSymbolTableIterator* raw = nullptr;
  if (table->newIterator(raw, true, true) == Acad::eOk) {
    std::unique_ptr<AcDbSymbolTableIterator> iterator(raw);
    for (; !iterator->done(); iterator->step(true, true)) {
      AcDbObjectId id;
      if (iterator->getRecordId(id) != Acad::eOk) continue;
      AcDbObjectPointer<AcDbLayerTableRecord> layer(id, AcDb::kForRead);
      if (layer.openStatus() != Acad::eOk) continue;
      out.emplace_back(id, std::wstring(layer->getName()));
    }
  }
  table->close();
}

void CollectLayers(ObjectIdDeque& ids) {
  LayerList layers;
  ListLayerNames(layers);
  ids.clear();
  for (const auto& layer : layers) ids.push_back(layer.first);
}

void SaveLockedLayers(ObjectIdDeque& locked) {
  locked.clear();
  ObjectIdDeque all;
  CollectLayers(all);
  for (const AcDbObjectId& id : all) {
    if (id.isNull()) continue;
    AcDbObjectPointer<AcDbLayerTableRecord> layer(id, AcDb::kForRead);
    if (layer.openStatus() != Acad::eOk) {
      ShowWarningBox(L"PointerObject error #1238");
      continue;
    }
    if (layer->isLocked()) locked.push_back(id);
  }
}

// Takes the ids SaveLockedLayers collects, so the same list can serve to unlock those layers and
// to lock them again. A layer that fails is reported and skipped, and the rest are still handled.
void SetLayersLocked(const ObjectIdDeque& layers, const bool& locked) {
  for (const AcDbObjectId& id : layers) {
    if (id.isNull()) continue;
    AcDbObjectPointer<AcDbLayerTableRecord> layer(id, AcDb::kForRead);
    if (layer.openStatus() != Acad::eOk) {
      ShowWarningBox(L"PointerObject error #1338");
      continue;
    }
    if (layer->upgradeOpen() != Acad::eOk) {
      // The layer keeps the state it has: the user must be told, since a
      // layer they locked may be left unlocked.
      ShowWarningBox(L"Upgrade open error #1339");
      continue;
    }
    layer->setIsLocked(locked);
  }
}

Acad::ErrorStatus CreateLayer(const std::wstring& name, AcDbObjectId& id) {
  AcDbDatabase* database = WorkingDatabase();
  AcDbLayerTable* table = nullptr;
  if (!database) return Acad::eNullObjectPointer;
  Acad::ErrorStatus es = database->getLayerTable(table, AcDb::kForRead);
  if (es != Acad::eOk) return es;
  es = table->upgradeOpen();
  if (es != Acad::eOk) {
    TraceStatus(L"\nUpgradeOpen error: %d", es);
    table->close();
    return es;
  }
  // The pointer owns the record until the table accepts it, so a failed setName or add deletes it.
  std::unique_ptr<AcDbLayerTableRecord> record(new AcDbLayerTableRecord);
  es = record->setName(name.c_str());
  AcDbObjectId newId;
  if (es == Acad::eOk) es = table->add(newId, record.get());
  if (es == Acad::eOk) {
    // Once added, the record belongs to the database and must be closed, not deleted.
    record.release()->close();
    id = newId;
  } else {
    TraceStatus(L"\npNewLayer error: %d", es);
  }
  table->close();
  return es;
}

int EnsureLayer(const std::wstring& name, AcDbObjectId& id) {
  LayerList layers;
  ListLayerNames(layers);
  for (const auto& layer : layers) {
    if (NamesEqualNoCase(layer.second, name)) {
      id = layer.first;
      MakeLayerUsable(id);
      return kStatusOk;
    }
  }
  CreateLayer(name, id);
  return kStatusOk;
}

int MakeLayerUsable(const AcDbObjectId& id) {
  AcAxDocLock lock(WorkingDatabase());
  if (lock.lockStatus() != Acad::eOk) return kStatusOk;
  AcDbObjectPointer<AcDbLayerTableRecord> layer(id, AcDb::kForRead);
  if (layer.openStatus() != Acad::eOk || layer->upgradeOpen() != Acad::eOk) return kStatusOk;
  if (layer->isOff()) layer->setIsOff(false);
  if (layer->isFrozen()) layer->setIsFrozen(false);
  if (layer->isLocked()) layer->setIsLocked(false);
  if (layer->isHidden()) layer->setIsHidden(false);
  layer->downgradeOpen();
  return kStatusOk;
}

int ChooseOutputLayer(AcDbObjectId& layerId) {
  layerId = AcDbObjectId::kNull;
  AcDbDatabase* database = WorkingDatabase();
  const SettingsRecord& settings = SettingsInForce();
  if (settings.m_LayerMode == kCurrentLayer && database) {
    layerId = database->clayer();
    MakeLayerUsable(layerId);
  } else if (settings.m_LayerMode == kCustomLayer) {
    EnsureLayer(settings.m_CustomLayerName, layerId);
  }
  if (layerId.isNull()) EnsureLayer(g_DefaultLayerName, layerId);
  // The current layer always exists; output never goes to no layer at all.
  if (layerId.isNull() && database) layerId = database->clayer();
  return kStatusOk;
}
