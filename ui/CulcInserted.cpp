// What the results dialog writes into the drawing: labels, boundary
// polylines and the table of the regions; the records of it, the erasing
// and the grouping.
//
// Every entity is appended by AppendInsertedEntity under a lock of the
// owner's document and recorded under its region's serial, so that a new
// label command replaces the labels, "Delete all inserted objects" erases
// everything, and each region's objects are grouped when the dialog closes.
// An object is dropped from the records only when it is no longer in the
// drawing, so a failed erase can be repeated and nothing of the user's is
// ever erased: only recorded ids are.
#include <arx/ads.h>
#include <arx/db.h>
#include <arx/db_doclock.h>

#include <boost/geometry.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "core/AppContext.h"
#include "ui/CulcDialog.h"
#include "core/MessageBoxes.h"
#include "core/MessageIds.h"
#include "core/SettingsFile.h"
#include "core/TextServices.h"

namespace bg = boost::geometry;

namespace {

// The pause after drawing output, before the dialog shows again.
constexpr DWORD kAfterOutputMs = 200;
// Table columns and rows are the measured text this many times wide and high.
constexpr double kTableCellFactor = 1.7;
constexpr int kTableColumns = 3;
// The key under which a new group enters the group dictionary before it
// gets its anonymous name.
const ACHAR kGroupKey[] = L"TmpGroupName";
const ACHAR kCancelString[] = {3, 0};

// The label commands and their modes.
struct LabelCommand {
  int id;
  int mode;
};
constexpr LabelCommand kLabelCommands[] = {
    {ID_INSERT_INDEXES, kLabelIndex},
    {ID_INSERT_AREAS, kLabelArea},
    {ID_INSERT_PERIMETERS, kLabelPerimeter},
    {ID_INSERT_INDEXES_AREAS, kLabelIndexArea},
    {ID_INSERT_INDEXES_PERIMETERS, kLabelIndexPerimeter},
    {ID_INSERT_INDEXES_AREAS_PERIMETERS, kLabelIndexAreaPerimeter},
};

void Trace(const std::wstring& what, Acad::ErrorStatus es) {
  OutputDebugStringW((L"\n" + what + L": status " + std::to_wstring(static_cast<int>(es))).c_str());
}

// A text typed by the user, to be shown as typed in multi-line text, where
// a backslash starts a formatting code and braces group.
std::wstring EscapeForMText(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L'\\' || c == L'{' || c == L'}') out.push_back(L'\\');
    out.push_back(c);
  }
  return out;
}

// The same for single-line text, where "%%" starts a control code: each
// percent sign is written as the code of a percent sign.
std::wstring EscapeForText(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) out += c == L'%' ? std::wstring(L"%%%") : std::wstring(1, c);
  return out;
}

// A scaled measure with the unit name after one blank, when there is one.
std::wstring MeasureWithUnit(double value, double power, const std::wstring& unit, bool multiLine) {
  std::wstring text = ScaledMeasureText(value, power);
  if (!unit.empty()) text += L" " + (multiLine ? EscapeForMText(unit) : EscapeForText(unit));
  return text;
}

// The region as one polygon net of its islands.
LoopPolygon NetPolygon(const CKvlClosedLoop& loop) {
  LoopPolygon net;
  net.outer() = loop.m_Polygon.outer();
  for (const auto& island : loop.m_Islands) net.inners().push_back(island->m_Polygon.outer());
  return net;
}

// Crossings of the horizontal line at y with the ring's edges, in x order
// appended.
void AddRingCrossings(const LoopRing& ring, double y, std::vector<double>& xs) {
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    const EnginePoint& a = ring[i];
    const EnginePoint& b = ring[i + 1];
    const double ya = a.get<1>(), yb = b.get<1>();
    if ((ya <= y && yb > y) || (yb <= y && ya > y))
      xs.push_back(a.get<0>() + (y - ya) / (yb - ya) * (b.get<0>() - a.get<0>()));
  }
}

// A point inside the region net of its islands: the middle of the first
// stretch of a horizontal probe line that lies inside. The guess when none
// is found.
EnginePoint InnerPointOfRegion(const CKvlClosedLoop& loop, const LoopPolygon& net, const EnginePoint& guess) {
  static const double kFractions[] = {0.5, 0.25, 0.75, 0.125, 0.375, 0.625, 0.875, 0.0625, 0.9375};
  EngineBox box;
  bg::envelope(loop.m_Polygon.outer(), box);
  const double minY = box.min_corner().get<1>(), maxY = box.max_corner().get<1>();
  for (double fraction : kFractions) {
    const double y = minY + (maxY - minY) * fraction;
    std::vector<double> xs;
    AddRingCrossings(net.outer(), y, xs);
    for (const LoopRing& inner : net.inners()) AddRingCrossings(inner, y, xs);
    std::sort(xs.begin(), xs.end());
    // The widest inside stretch gives the clearest place for a label.
    double bestWidth = 0.0;
    EnginePoint best = guess;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
      const EnginePoint middle(0.5 * (xs[k] + xs[k + 1]), y);
      if (xs[k + 1] - xs[k] > bestWidth && bg::within(middle, net)) {
        bestWidth = xs[k + 1] - xs[k];
        best = middle;
      }
    }
    if (bestWidth > 0.0) return best;
  }
  return guess;
}

// The label point of a region: its area centroid; the first point of its
// ring when it has no area; a point inside it when the centroid lies
// outside the region net of its islands (a bent or ring-shaped region).
AcGePoint3d LabelPoint(const CKvlClosedLoop& loop) {
  const LoopRing& ring = loop.m_Polygon.outer();
  if (ring.empty()) return AcGePoint3d::kOrigin;
  const EnginePoint first = ring.front();
  EnginePoint point = first;
  if (ring.size() > 1 && bg::area(loop.m_Polygon) != 0.0) {
    try {
      bg::centroid(loop.m_Polygon, point);
    } catch (const bg::centroid_exception&) {
      point = first;
    }
    const LoopPolygon net = NetPolygon(loop);
    if (!std::isfinite(point.get<0>()) || !std::isfinite(point.get<1>()) || !bg::within(point, net))
      point = InnerPointOfRegion(loop, net, point);
  }
  return AcGePoint3d(point.get<0>(), point.get<1>(), 0.0);
}

AcDbDatabase* CurrentDatabase() {
  AcApDocument* document = acDocManager ? acDocManager->curDocument() : nullptr;
  AcDbDatabase* database = document ? document->database() : nullptr;
  return database ? database : acdbHostApplicationServices()->workingDatabase();
}

// True when the owner block can take entities; otherwise one warning.
bool OwnerBlockOpens(const AcDbObjectId& owner) {
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, owner, AcDb::kForRead) != Acad::eOk) {
    ShowWarningBox(L"Error 402-36");
    return false;
  }
  const bool isBlock = AcDbBlockTableRecord::cast(object) != nullptr;
  object->close();
  if (!isBlock) ShowWarningBox(L"Error 402-36");
  return isBlock;
}

// Whether the id names an entity that is in the drawing (not erased).
bool IsInDrawing(const AcDbObjectId& id) {
  if (!id.isValid()) return false;
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) return false;
  entity->close();
  return true;
}

// Erases each id; the ids of objects still in the drawing are kept.
void EraseAndKeepRemaining(std::deque<AcDbObjectId>& ids) {
  std::deque<AcDbObjectId> remaining;
  for (const AcDbObjectId& id : ids)
    if (EraseEntityById(id) == EraseResult::kStillThere) remaining.push_back(id);
  ids.swap(remaining);
}

}  // namespace

// --- Free functions -----------------------------------------------------------------

AcDbObjectId AppendInsertedEntity(AcDbEntity* entity, AcDbObjectId& id, const AcDbObjectId& owner) {
  id.setNull();
  std::unique_ptr<AcRxObject> held(entity);
  if (!entity || !AcDbEntity::cast(static_cast<AcRxObject*>(entity))) return id;
  try {
    AcAxDocLock lock(owner);
    if (lock.lockStatus() != Acad::eOk) return id;
    AcDbObject* object = nullptr;
    Acad::ErrorStatus es = acdbOpenAcDbObject(object, owner, AcDb::kForRead);
    AcDbBlockTableRecord* record = es == Acad::eOk ? AcDbBlockTableRecord::cast(object) : nullptr;
    if (!record) {
      if (object) object->close();
      ShowWarningBox(L"Error 402-36");
      return id;
    }
    if (!record->isWriteEnabled() && (es = record->upgradeOpen()) != Acad::eOk) {
      Trace(L"The owner block could not be opened for write", es);
      ShowWarningBox(L"Error 401-02");
      record->close();
      return id;
    }
    es = record->appendAcDbEntity(id, entity);
    if (es == Acad::eOk) {
      held.release();  // the database has it
      entity->close();
    } else {
      Trace(L"The entity could not be appended", es);
      id.setNull();
      ShowWarningBox(L"Error 400-0011");
    }
    record->close();
  } catch (...) {
    id.setNull();
    ShowWarningBox(L"Error 105");
  }
  return id;
}

EraseResult EraseEntityById(const AcDbObjectId& id) {
  if (!id.isValid()) {
    OutputDebugStringW(L"\nAn inserted object's id is not valid.");
    ShowWarningBox(L"ID IS NOT VALID");
    return EraseResult::kGone;
  }
  try {
    AcAxDocLock lock(id);
    if (lock.lockStatus() != Acad::eOk) return EraseResult::kStillThere;
    AcDbEntity* entity = nullptr;
    Acad::ErrorStatus es = acdbOpenAcDbEntity(entity, id, AcDb::kForRead);
    if (es != Acad::eOk) {
      ShowWarningBox(L"Error 702-26");
      // Erased by the user, or gone with its drawing: nothing to keep.
      return es == Acad::eWasErased || es == Acad::eNullObjectId || es == Acad::eInvalidInput ||
                     es == Acad::eNotInDatabase || es == Acad::eNotThatKindOfClass
                 ? EraseResult::kGone
                 : EraseResult::kStillThere;
    }
    if (!entity->isWriteEnabled() && (es = entity->upgradeOpen()) != Acad::eOk) {
      Trace(L"An inserted object could not be opened for write", es);
      ShowWarningBox(L"Error 701-01");
      entity->close();
      return EraseResult::kStillThere;
    }
    EraseResult result = EraseResult::kErased;
    if (!entity->isErased()) {
      entity->recordGraphicsModified(false);
      if (entity->erase() != Acad::eOk) {
        ShowWarningBox(L"Error 700-0014");
        result = EraseResult::kStillThere;
      }
    }
    entity->close();
    return result;
  } catch (...) {
    ShowWarningBox(L"SSDell Error!");
    return EraseResult::kStillThere;
  }
}

int GroupInsertedObjects(const std::vector<AcDbObjectId>& ids) {
  std::vector<AcDbObjectId> live;
  for (const AcDbObjectId& id : ids)
    if (IsInDrawing(id)) live.push_back(id);
  if (live.size() < 2) return kStatusOk;
  std::unique_ptr<AcDbGroup> group(new AcDbGroup);
  AcDbDictionary* dictionary = nullptr;
  if (acdbHostApplicationServices()->workingDatabase()->getGroupDictionary(dictionary, AcDb::kForWrite) != Acad::eOk)
    return kStatusOk;
  // A group of the user's under the key keeps it: setAt would replace it.
  std::wstring key = kGroupKey;
  for (int n = 1; dictionary->has(key.c_str()); ++n) key = kGroupKey + std::to_wstring(n);
  AcDbObjectId groupId;
  if (dictionary->setAt(key.c_str(), group.get(), groupId) != Acad::eOk) {
    dictionary->close();
    return kStatusOk;
  }
  dictionary->close();
  AcDbGroup* added = group.release();  // the dictionary owns it
  added->setAnonymous();
  for (const AcDbObjectId& id : live) added->append(id);
  added->close();
  return kStatusOk;
}

std::wstring FormatLabelText(const std::wstring& line1, const std::wstring& line2, const std::wstring& line3) {
  std::wstring text = line1.size() >= line2.size() ? L"\\pxqc;{\\L" + line1 + L"}\\P" + line2
                                                   : L"\\pxqc;" + line1 + L"\\P{\\O" + line2 + L"}";
  if (!line3.empty()) text += L"\\P" + line3;
  return text;
}

double GetCurrentTextHeight() {
  AcDbDatabase* database = CurrentDatabase();
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, database->textstyle(), AcDb::kForRead) != Acad::eOk) return database->textsize();
  double height = 0.0;
  if (const AcDbTextStyleTableRecord* style = AcDbTextStyleTableRecord::cast(object)) height = style->textSize();
  object->close();
  return height != 0.0 ? height : database->textsize();
}

// --- The records ------------------------------------------------------------------------

void CCulcDialog::RecordInsertedObject(const int& serial, const AcDbObjectId& id, const int& kind) {
  if (id.isNull()) return;
  InsertedObjects& entry = m_InsertedObjects[serial];
  if (kind == kInsertedLabel)
    entry.m_Labels.push_back(id);
  else if (kind == kInsertedBoundary)
    entry.m_Boundaries.push_back(id);
}

int CCulcDialog::EraseInsertedObjects(const bool& all) {
  for (auto it = m_InsertedObjects.begin(); it != m_InsertedObjects.end();) {
    InsertedObjects& entry = it->second;
    EraseAndKeepRemaining(entry.m_Labels);
    if (all) EraseAndKeepRemaining(entry.m_Boundaries);
    if (entry.m_Boundaries.empty() && entry.m_Labels.empty())
      it = m_InsertedObjects.erase(it);
    else
      ++it;
  }
  if (all) EraseAndKeepRemaining(m_InsertedTables);
  return kStatusOk;
}

int CCulcDialog::GroupAllInsertedObjects() {
  for (const auto& entry : m_InsertedObjects) {
    std::vector<AcDbObjectId> ids(entry.second.m_Labels.begin(), entry.second.m_Labels.end());
    ids.insert(ids.end(), entry.second.m_Boundaries.begin(), entry.second.m_Boundaries.end());
    if (ids.size() >= 2) GroupInsertedObjects(ids);
  }
  return kStatusOk;
}

// --- Labels -------------------------------------------------------------------------------

LRESULT CCulcDialog::OnInsertLabelsCommand(WORD, WORD id, HWND, BOOL&) {
  for (const LabelCommand& command : kLabelCommands)
    if (command.id == id) OnInsertLabels(command.mode);
  return 0;
}

int CCulcDialog::OnInsertLabels(const int& mode) {
  ShowWindow(SW_HIDE);
  AcDbDatabase* database = CurrentDatabase();
  const AcDbObjectId style = database->textstyle();
  double height = 0.0;
  const SettingsRecord& settings = SettingsInForce();
  if (settings.m_TextHeightMode == kHeightOfStyle)
    height = GetCurrentTextHeight();
  else if (settings.m_TextHeightMode == kCustomHeight)
    height = settings.m_TextHeight > 0.0 ? settings.m_TextHeight : GetCurrentTextHeight();

  if (OwnerBlockOpens(m_OwnerBlockId)) {
    EraseInsertedObjects(false);
    const bool multiLine = mode >= kLabelIndexArea;
    const std::wstring areaUnit = settings.m_AreaUnitName;
    const std::wstring perimeterUnit = settings.m_PerimeterUnitName;
    for (int r = 0; r < m_wndGeometryList.GetItemCount(); ++r) {
      AreaListItem item;
      if (!m_wndGeometryList.GetItem(r, item)) continue;
      CKvlClosedLoop& loop = *item.m_Loop;
      const AcGePoint3d point = LabelPoint(loop);
      const std::wstring index = m_wndGeometryList.GetItemText(r, kListColumnIndex);
      const std::wstring indexText = multiLine ? EscapeForMText(index) : EscapeForText(index);
      const std::wstring areaText = MeasureWithUnit(loop.GetArea(), 2.0, areaUnit, multiLine);
      const std::wstring perimeterText = MeasureWithUnit(loop.GetPerimeter(), 1.0, perimeterUnit, multiLine);
      AcDbEntity* label = nullptr;
      if (!multiLine) {
        const std::wstring& contents =
            mode == kLabelIndex ? indexText : mode == kLabelArea ? areaText : perimeterText;
        auto* text = new AcDbText(point, contents.c_str(), style, height, 0.0);
        AcDbExtents extents;
        if (text->getGeomExtents(extents) == Acad::eOk)
          text->setPosition(point + (extents.minPoint() - extents.maxPoint()) * 0.5);
        text->setLayer(m_LayerId, true, false);
        TransformEntityFromPlane(text, m_WorkPlane);
        text->setRotation(0.0);
        label = text;
      } else {
        auto* text = new AcDbMText;
        text->setTextStyle(style);
        text->setTextHeight(height);
        const std::wstring contents =
            mode == kLabelIndexArea        ? FormatLabelText(indexText, areaText, L"")
            : mode == kLabelIndexPerimeter ? FormatLabelText(indexText, perimeterText, L"")
                                           : FormatLabelText(indexText, areaText, perimeterText);
        text->setContents(contents.c_str());
        text->setAttachment(AcDbMText::kMiddleCenter);
        text->setLocation(point);
        text->setLayer(m_LayerId, true, false);
        TransformEntityFromPlane(text, m_WorkPlane);
        text->setRotation(0.0);
        label = text;
      }
      AcDbObjectId id;
      AppendInsertedEntity(label, id, m_OwnerBlockId);
      RecordInsertedObject(loop.m_Serial, id, kInsertedLabel);
    }
  }
  RefreshView();
  ::Sleep(kAfterOutputMs);
  ShowWindow(SW_SHOWNORMAL);
  return kStatusOk;
}

// --- Boundaries ---------------------------------------------------------------------------

LRESULT CCulcDialog::OnInsertBoundaries(WORD, WORD, HWND, BOOL&) {
  ShowWindow(SW_HIDE);
  boost::random::mt19937 engine(static_cast<uint32_t>(std::time(nullptr)));
  boost::random::uniform_int_distribution<int> channel(0, 255);
  AcDbDatabase* database = acdbHostApplicationServices()->workingDatabase();
  const signed char colorMode = SettingsInForce().m_ColorMode;
  const double width = SettingsInForce().m_PolylineWidth;
  if (OwnerBlockOpens(m_OwnerBlockId)) {
    for (int r = 0; r < m_wndGeometryList.GetItemCount(); ++r) {
      AreaListItem item;
      if (!m_wndGeometryList.GetItem(r, item)) continue;
      const CKvlClosedLoop& loop = *item.m_Loop;
      AcCmColor color;
      if (colorMode == kCurrentColor) {
        color = database->cecolor();
      } else if (colorMode == kFavoriteColor) {
        color = GetFavoriteColor();
      } else if (colorMode == kRandomColor) {
        const int blue = channel(engine);
        const int green = channel(engine);
        const int red = channel(engine);
        color.setRGB(static_cast<Adesk::UInt8>(red), static_cast<Adesk::UInt8>(green),
                     static_cast<Adesk::UInt8>(blue));
      }
      OwnedEntityList entities;  // frees what is not appended
      const int mode = kOutputPolylines;
      loop.MakeEntities(&mode, *entities);
      for (auto it = entities->begin(); it != entities->end();) {
        AcDbPolyline* polyline = AcDbPolyline::cast(static_cast<AcRxObject*>(*it));
        if (!polyline) {
          ++it;
          continue;
        }
        it = entities->erase(it);
        polyline->setNormal(AcGeVector3d::kZAxis);
        polyline->setColor(color, true);
        polyline->setConstantWidth(width);
        polyline->setVisibility(AcDb::kVisible, true);
        polyline->setLayer(m_LayerId, true, false);
        TransformEntityFromPlane(polyline, m_WorkPlane);
        AcDbObjectId id;
        AppendInsertedEntity(polyline, id, m_OwnerBlockId);
        RecordInsertedObject(loop.m_Serial, id, kInsertedBoundary);
      }
    }
  }
  RefreshView();
  ::Sleep(kAfterOutputMs);
  ShowWindow(SW_SHOWNORMAL);
  return 0;
}

// --- The table ------------------------------------------------------------------------------

LRESULT CCulcDialog::OnInsertTable(WORD, WORD, HWND, BOOL&) {
  ExportRowDeque rows;
  LongestTextRows longest;
  BuildExportRows(rows, true, longest);
  const int n = static_cast<int>(rows.size());

  delete m_pPendingTable;  // one that was never placed
  m_pPendingTable = new AcDbTable;
  AcDbTable* table = m_pPendingTable;
  table->setTableStyle(acdbHostApplicationServices()->workingDatabase()->tablestyle());
  table->setSize(n + 1, kTableColumns);
  const int sampleRow = n + 1 > 2 ? 2 : 1;
  const AcDbObjectId textStyle = table->textStyle(sampleRow, 0);

  // A custom height that no cell could take, or a mode this dialog does not
  // know, keeps the table style's heights.
  const SettingsRecord& settings = SettingsInForce();
  const bool custom = settings.m_TableTextHeightMode == kCustomHeight && settings.m_TableTextHeight > 0.0 &&
                      std::isfinite(settings.m_TableTextHeight);
  const double height = custom ? settings.m_TableTextHeight : table->textHeight(sampleRow, 0);
  const AcString cellStyle = custom ? table->cellStyle(sampleRow, -1) : AcString();

  table->setTextString(0, 0, GetText(kMsgTableTitle).c_str());
  if (custom) {
    table->setCellStyle(0, -1, cellStyle.kACharPtr());
    table->setTextHeight(0, 0, height);
    table->setAlignment(0, 0, AcDb::kMiddleCenter);
  }
  for (int r = 1; r <= n; ++r) {
    const ExportRow& row = rows[static_cast<size_t>(r - 1)];
    if (custom) table->setCellStyle(r, -1, cellStyle.kACharPtr());
    for (int c = 0; c < kTableColumns; ++c) {
      table->setTextString(r, c, row.Text(c).c_str());
      if (custom) {
        table->setTextHeight(r, c, height);
        table->setAlignment(r, c, AcDb::kMiddleCenter);
      }
    }
  }

  // The columns are as wide as their longest text, measured as multi-line
  // text of the cells' style and height.
  std::unique_ptr<AcDbMText> measure(new AcDbMText);
  measure->setTextStyle(textStyle);
  measure->setTextHeight(height);
  double indexTextHeight = 0.0;
  for (int c = 0; c < kTableColumns; ++c) {
    if (longest.size() != kTableColumns || rows.empty()) break;
    measure->setContents(rows[longest[static_cast<size_t>(c)]].Text(c).c_str());
    AcDbExtents extents;
    if (measure->getGeomExtents(extents) != Acad::eOk) continue;
    table->setColumnWidth(c, (extents.maxPoint().x - extents.minPoint().x) * kTableCellFactor);
    if (c == 0) indexTextHeight = extents.maxPoint().y - extents.minPoint().y;
  }
  if (custom && indexTextHeight > 0.0) table->setRowHeight(indexTextHeight * kTableCellFactor);

  table->enableMergeAll(0, -1, true);
  table->generateLayout();
  table->recomputeTableBlock(true);
  table->setLayer(m_LayerId, true, false);

  // The pick loop finds the table and drags it into place.
  ShowWindow(SW_HIDE);
  AcApDocument* document = m_pRunDocument ? m_pRunDocument : acDocManager->curDocument();
  acDocManager->sendStringToExecute(document, kCancelString, false, false, false);
  return 0;
}

// --- Delete all inserted objects ---------------------------------------------------------------

LRESULT CCulcDialog::OnRemoveInserted(WORD, WORD, HWND, BOOL&) {
  ShowWindow(SW_HIDE);
  EraseInsertedObjects(true);
  ::Sleep(kAfterOutputMs);
  ShowWindow(SW_SHOWNORMAL);
  return 0;
}
