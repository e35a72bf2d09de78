// Writing DXF drawings (release 2000 format) with the DXF library. The
// library's entity writers know no extrusion, visibility, paper space,
// transparency, reactors or hatch loop types; a writer of our own, derived
// from the library's, adds those codes right after a code the library
// writes. It also writes every real number itself: the library prints a
// real as full decimal digits into a fixed buffer, which a large
// coordinate overruns. What the library does not write at all (line types
// with their patterns, old-style polylines and meshes, groups) is written
// here group by group. The file is written in UTF-8 and then given the
// code page of release 2000 that holds the most of the drawing's
// characters, the others written as \U+XXXX.
#include <arx/db_standin.h>
#include <arx/ge.h>
#include <win32/standin.h>

#include <dl_dxf.h>
#include <dl_writer_ascii.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <unistd.h>

#include "db_dxf.h"
#include "db_internal.h"

namespace {

// Text leaves this code as UTF-8, whatever its source: names, file paths and entity contents pass
// through here before they reach the library.
std::string Narrow(const std::wstring& s) { return w32sim::ToUtf8(s); }

double Degrees(double radians) { return radians * 180.0 / arxdb::kPi; }

std::string Hex(unsigned long handle) {
  char text[24];
  std::snprintf(text, sizeof text, "%lX", handle);
  return text;
}

// What the header's code page says until the save puts the one it chose.
constexpr const char* kCodePageStandIn = "ANSI_1252";
// The handle the library gives the group dictionary (ACAD_GROUP).
constexpr const char* kGroupDictionaryHandle = "D";

// The length of the vector does not matter, but its direction does: (0, 0, -1) is not the plain
// case, so a mirrored entity still gets its extrusion codes.
bool IsZ(const AcGeVector3d& n) { return std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12 && n.z > 0.0; }

}  // namespace

namespace arxdxf {

// The shortest text that reads back as the same number, with a decimal
// point or an exponent so that it reads as a real: 5.0, 0.1, 1e+300.
std::string RealText(double value) {
  // The longest result has 17 digits, a sign, a point and an exponent, as in
  // -1.2345678901234567e-308: 24 characters and the NUL, whatever the size of the number.
  char text[40];
  // 17 significant digits are enough to restore any double, so the loop ends with an exact text at
  // the latest there. 0.1 is done at 15 digits, while 0.1 + 0.2 needs all 17 and gives
  // 0.30000000000000004.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    // A NaN never equals itself, so the finite test ends the loop for it at once; more digits
    // would not change its text.
    if (std::strtod(text, nullptr) == value || !std::isfinite(value)) break;
  }
  std::string out(text);
  // %g prints 5.0 as "5", which becomes "5.0" here; "1e+300" already has its exponent and stays.
  // The texts of infinity and NaN get no suffix.
  if (std::isfinite(value) && out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

}  // namespace arxdxf

namespace {

class Writer : public DL_WriterA {
 public:
  Writer(const char* file) : DL_WriterA(file, DL_Codes::AC1015) {}

  // Codes written once right after the next time `trigger` is written:
  // the texts first, then the reals and the integers.
  struct Extra {
    Extra(int trigger, std::vector<std::pair<int, double>> reals = {}, std::vector<std::pair<int, int>> ints = {},
          std::vector<std::pair<int, std::string>> texts = {})
        : trigger(trigger), reals(std::move(reals)), ints(std::move(ints)), texts(std::move(texts)) {}
    int trigger;
    std::vector<std::pair<int, double>> reals;
    std::vector<std::pair<int, int>> ints;
    std::vector<std::pair<int, std::string>> texts;
  };
  void addExtra(const Extra& extra) { m_Extras.push_back(extra); }
  // The handle the next handle() call writes.
  void setNextHandle(unsigned long handle) { m_handle = handle; }
  unsigned long nextHandle() const { return m_handle; }
  // The next value written for an integer code is replaced.
  void replaceInt(int code, int value) { m_IntReplacements[code].push_back(value); }
  void replaceReal(int code, double value) { m_RealReplacements[code].push_back(value); }
  void clear() {
    m_Extras.clear();
    m_IntReplacements.clear();
    m_RealReplacements.clear();
  }

  // A handle of the writer's sequence that nothing else gets.
  unsigned long reserveHandle() { return m_handle++; }
  // Entries written into the dictionary of that handle when the library
  // writes it (after its group 281), as (code, text) pairs.
  void setDictionaryEntries(const std::string& handle, std::vector<std::pair<int, std::string>> entries) {
    m_EntriesHandle = handle;
    m_Entries = std::move(entries);
  }

  // The first group code that was given a number that is not finite (0
  // when there was none), and the entity it was written for; such a file
  // is not kept.
  int nonFiniteCode() const { return m_NonFiniteCode; }
  const std::wstring& nonFiniteEntity() const { return m_NonFiniteEntity; }
  // The entity being written, for the message about a number.
  void setEntity(const std::wstring& name) { m_Entity = name; }

  void dxfReal(int gc, double value) const override {
    auto it = m_RealReplacements.find(gc);
    if (it != m_RealReplacements.end() && !it->second.empty()) {
      value = it->second.front();
      it->second.pop_front();
    }
    if (!std::isfinite(value) && m_NonFiniteCode == 0) {
      m_NonFiniteCode = gc;
      m_NonFiniteEntity = m_Entity;
    }
    writeReal(gc, value);
    fire(gc);
  }
  void dxfInt(int gc, int value) const override {
    auto it = m_IntReplacements.find(gc);
    if (it != m_IntReplacements.end() && !it->second.empty()) {
      value = it->second.front();
      it->second.pop_front();
    }
    DL_WriterA::dxfInt(gc, value);
    fire(gc);
    if (gc == 281 && m_InEntriesDictionary) {
      m_InEntriesDictionary = false;
      for (const auto& entry : m_Entries) DL_WriterA::dxfString(entry.first, entry.second.c_str());
    }
  }
  void dxfString(int gc, const char* value) const override {
    DL_WriterA::dxfString(gc, value);
    fire(gc);
    if (gc == 0) m_InEntriesDictionary = false;
    if (gc == 5 && !m_EntriesHandle.empty() && m_EntriesHandle == value) m_InEntriesDictionary = true;
  }
  void dxfString(int gc, const std::string& value) const override {
    DL_WriterA::dxfString(gc, value.c_str());
    fire(gc);
  }

 private:
  void fire(int gc) const {
    for (auto it = m_Extras.begin(); it != m_Extras.end(); ++it) {
      if (it->trigger != gc) continue;
      Extra extra = *it;
      m_Extras.erase(it);
      for (const auto& t : extra.texts) DL_WriterA::dxfString(t.first, t.second.c_str());
      for (const auto& r : extra.reals) writeReal(r.first, r.second);
      for (const auto& i : extra.ints) DL_WriterA::dxfInt(i.first, i.second);
      return;
    }
  }

  // The number goes out as a string group, which keeps the library's own formatting of reals out
  // of the way.
  void writeReal(int gc, double value) const { DL_WriterA::dxfString(gc, arxdxf::RealText(value)); }

  mutable int m_NonFiniteCode = 0;
  mutable std::wstring m_NonFiniteEntity;
  std::wstring m_Entity;
  mutable std::vector<Extra> m_Extras;
  mutable std::map<int, std::deque<int>> m_IntReplacements;
  mutable std::map<int, std::deque<double>> m_RealReplacements;
  std::string m_EntriesHandle;
  std::vector<std::pair<int, std::string>> m_Entries;
  mutable bool m_InEntriesDictionary = false;
};

// The three codes 210, 220 and 230 form one vector and are released together, right after the
// trigger.
Writer::Extra Extrusion(int trigger, const AcGeVector3d& n) {
  return Writer::Extra{trigger, {{210, n.x}, {220, n.y}, {230, n.z}}, {}};
}

// The entity kinds and counts from the last save that succeeded. It is shared by the whole
// process, hence the mutex.
struct SaveState {
  std::mutex mutex;
  std::vector<std::pair<std::wstring, int>> skipped;
};

// The object is created on the first call and never deleted, so it remains usable while other
// static objects are being destroyed at exit.
SaveState& State() {
  static SaveState* state = new SaveState;
  return *state;
}

class DrawingWriter {
 public:
  DrawingWriter(AcDbDatabase* db, Writer& w) : m_Db(db), m_Impl(db->impl()), m_W(w) {}

  void write() {
    nameTables();
    reserveGroupHandles();
    m_Dxf.writeHeader(m_W);
    writeVariables();
    m_W.sectionEnd();
    writeTables();
    writeBlocks();
    m_W.sectionEntities();
    writeRecordEntities(m_Db->currentSpaceId());
    // Paper space's entities come after model space's, marked (group 67).
    m_InPaperSpace = true;
    writeRecordEntities(m_Impl->paperSpace);
    m_InPaperSpace = false;
    m_W.sectionEnd();
    writeObjects();
    m_W.dxfEOF();
  }

  std::vector<std::pair<std::wstring, int>> skipped() const {
    return std::vector<std::pair<std::wstring, int>>(m_Skipped.begin(), m_Skipped.end());
  }

 private:
  // The result is null when the object is of another class than T, which lets callers use this as
  // a type test as well.
  template <typename T>
  const T* peek(const AcDbObjectId& id) {
    return T::cast(AcDbImpl::peek(id));
  }

  std::string nameOf(const AcDbObjectId& id, const char* fallback) {
    const AcDbSymbolTableRecord* r = peek<AcDbSymbolTableRecord>(id);
    return r ? Narrow(r->getName()) : fallback;
  }

  // Erased records stay in the table's list and are dropped here, so the size of the result can
  // serve as the count in a DXF table head.
  std::vector<AcDbObjectId> liveRecords(const AcDbObjectId& tableId) {
    std::vector<AcDbObjectId> out;
    if (const AcDbSymbolTable* table = peek<AcDbSymbolTable>(tableId))
      for (const AcDbObjectId& id : table->recordIds())
        if (!id.isErased()) out.push_back(id);
    return out;
  }

  void writeVariables() {
    m_W.dxfString(9, "$CLAYER");
    m_W.dxfString(8, nameOf(m_Db->clayer(), "0"));
    m_W.dxfString(9, "$TEXTSIZE");
    m_W.dxfReal(40, m_Db->textsize());
    m_W.dxfString(9, "$TEXTSTYLE");
    m_W.dxfString(7, nameOf(m_Db->textstyle(), "Standard"));
    m_W.dxfString(9, "$FILLMODE");
    m_W.dxfInt(70, m_Db->fillmode() ? 1 : 0);
    m_W.dxfString(9, "$CECOLOR");
    m_W.dxfInt(62, m_Db->cecolor().colorIndex());
    // The code page the file's texts are in; the save gives the one it
    // chose in place of this one.
    m_W.dxfString(9, "$DWGCODEPAGE");
    m_W.dxfString(3, kCodePageStandIn);
  }

  void writeTables() {
    m_W.sectionTables();
    m_Dxf.writeVPort(m_W);
    writeLinetypes();
    std::vector<AcDbObjectId> layers = liveRecords(m_Db->layerTableId());
    m_W.tableLayers(static_cast<int>(layers.size()));
    for (const AcDbObjectId& id : layers) {
      const AcDbLayerTableRecord* layer = peek<AcDbLayerTableRecord>(id);
      int flags = (layer->isFrozen() ? 1 : 0) | (layer->isLocked() ? 4 : 0);
      int color = layer->color().colorIndex();
      if (color < 1 || color > 255) color = 7;
      const std::string linetype = nameOf(layer->linetypeObjectId(), "");
      m_Dxf.writeLayer(m_W, DL_LayerData(Narrow(layer->getName()), flags, layer->isOff()),
                       DL_Attributes("", color, -1, linetype.empty() ? continuousName() : linetype, 1.0));
    }
    m_W.tableEnd();
    std::vector<AcDbObjectId> styles = liveRecords(m_Db->textStyleTableId());
    m_W.tableStyle(static_cast<int>(styles.size()));
    for (const AcDbObjectId& id : styles) {
      const AcDbTextStyleTableRecord* style = peek<AcDbTextStyleTableRecord>(id);
      const ACHAR* font = L"txt";
      style->fileName(font);
      // The style takes the handle the line types' elements name it by.
      const unsigned long next = m_W.nextHandle();
      auto reserved = m_StyleHandles.find(id);
      if (reserved != m_StyleHandles.end()) m_W.setNextHandle(reserved->second);
      struct Restore {
        Writer& w;
        unsigned long next;
        bool reserved;
        ~Restore() {
          if (reserved) w.setNextHandle(next);
        }
      } restore{m_W, next, reserved != m_StyleHandles.end()};
      m_Dxf.writeStyle(m_W, DL_StyleData(Narrow(style->getName()), 0, style->textSize(), style->xScale(),
                                         style->obliquingAngle(), 0, 2.5, Narrow(font), ""));
    }
    m_W.tableEnd();
    m_Dxf.writeView(m_W);
    m_Dxf.writeUcs(m_W);
    m_W.tableAppid(1);
    m_Dxf.writeAppid(m_W, "ACAD");
    m_W.tableEnd();
    m_Dxf.writeDimStyle(m_W, 1, 1, 1, 1, 1);
    m_Dxf.writeBlockRecord(m_W);
    for (const AcDbObjectId& id : userBlocks()) m_Dxf.writeBlockRecord(m_W, nameOf(id, ""));
    for (const auto& table : m_Tables) m_Dxf.writeBlockRecord(m_W, table.second);
    m_W.tableEnd();
    m_W.sectionEnd();
  }

  // Naming, block records and blocks all use this list, so they agree on which blocks exist.
  // Blocks of layouts are excluded.
  std::vector<AcDbObjectId> userBlocks() {
    std::vector<AcDbObjectId> out;
    for (const AcDbObjectId& id : liveRecords(m_Db->blockTableId())) {
      const AcDbBlockTableRecord* block = peek<AcDbBlockTableRecord>(id);
      if (block && !block->isLayout()) out.push_back(id);
    }
    return out;
  }

  void writeBlocks() {
    m_W.sectionBlocks();
    m_Dxf.writeBlock(m_W, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
    m_Dxf.writeEndBlock(m_W, "*Model_Space");
    m_Dxf.writeBlock(m_W, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
    m_Dxf.writeEndBlock(m_W, "*Paper_Space");
    for (const AcDbObjectId& id : userBlocks()) {
      const AcDbBlockTableRecord* block = peek<AcDbBlockTableRecord>(id);
      std::string name = nameOf(id, "");
      int flags = (block->isAnonymous() ? 1 : 0) | (block->isFromExternalReference() ? 4 : 0);
      AcGePoint3d o = block->origin();
      m_Dxf.writeBlock(m_W, DL_BlockData(name, flags, o.x, o.y, o.z));
      if (block->isFromExternalReference()) m_W.dxfString(1, Narrow(block->pathName()));
      writeRecordEntities(id);
      m_Dxf.writeEndBlock(m_W, name);
    }
    // A table's block: its grid lines and cell texts in the table's own
    // coordinates, as the editor keeps the block of a table.
    for (const auto& table : m_Tables) {
      m_Dxf.writeBlock(m_W, DL_BlockData(table.second, 1, 0.0, 0.0, 0.0));
      AcDbVoidPtrArray pieces;
      table.first->explode(pieces);
      const AcGeMatrix3d toBlock = table.first->blockTransform().inverse();
      m_Writing = AcDbObjectId();
      for (void* p : pieces) {
        auto* piece = static_cast<AcDbEntity*>(p);
        piece->transformBy(toBlock);
        writeEntity(piece);
      }
      arxdb::DeletePieces(pieces);
      m_Dxf.writeEndBlock(m_W, table.second);
    }
    m_W.sectionEnd();
  }

  // Gives every table of the drawing an anonymous block name (*T1, *T2 ...)
  // that no block of the drawing has.
  void nameTables() {
    std::set<std::string> taken;
    // All live blocks count here, those of layouts too, so that a new name cannot meet any of
    // them.
    for (const AcDbObjectId& id : liveRecords(m_Db->blockTableId())) taken.insert(nameOf(id, ""));
    int next = 1;
    std::vector<AcDbObjectId> records = userBlocks();
    // The current space is not among the user blocks if it is a layout, so it is put in front, and
    // its tables get the lowest numbers.
    records.insert(records.begin(), m_Db->currentSpaceId());
    for (const AcDbObjectId& recordId : records) {
      const AcDbBlockTableRecord* record = peek<AcDbBlockTableRecord>(recordId);
      if (!record) continue;
      for (const AcDbObjectId& id : record->entityIds()) {
        const AcDbTable* table = id.isErased() ? nullptr : peek<AcDbTable>(id);
        if (!table) continue;
        std::string name;
        // next is never reset, so the new names also differ from each other without being put into
        // taken. If the drawing already has *T1, the first table becomes *T2 and the second *T3.
        do name = "*T" + std::to_string(next++);
        while (taken.count(name));
        m_Tables.emplace_back(table, name);
      }
    }
  }

  // The search is by address. It returns an empty name for a table that nameTables did not meet,
  // such as one that came out of an explode; writeEntity then writes that table as pieces.
  std::string tableBlockName(const AcDbEntity* table) const {
    for (const auto& t : m_Tables)
      if (t.first == table) return t.second;
    return std::string();
  }

  void writeRecordEntities(const AcDbObjectId& recordId) {
    const AcDbBlockTableRecord* record = peek<AcDbBlockTableRecord>(recordId);
    if (!record) return;
    for (const AcDbObjectId& id : record->entityIds()) {
      if (id.isErased()) continue;
      m_Writing = id;
      if (const AcDbEntity* entity = peek<AcDbEntity>(id)) writeEntity(entity);
    }
    m_Writing = AcDbObjectId();
  }

  // ---- line types ----

  std::string linetypeName(const wchar_t* name, const char* fallback) {
    AcDbObjectId id;
    const AcDbLinetypeTable* table = peek<AcDbLinetypeTable>(m_Db->linetypeTableId());
    return table && table->getAt(name, id) == Acad::eOk ? nameOf(id, fallback) : fallback;
  }
  std::string byLayerName() { return linetypeName(L"ByLayer", "ByLayer"); }
  std::string continuousName() { return linetypeName(L"Continuous", "Continuous"); }

  // Each line type with its pattern: 49 an element's length, 74 its flags,
  // then for a shape or text element 75, 340, 46, 50, 44, 45 and 9.
  void writeLinetypes() {
    std::vector<AcDbObjectId> linetypes = liveRecords(m_Db->linetypeTableId());
    m_W.tableLinetypes(static_cast<int>(linetypes.size()));
    for (const AcDbObjectId& id : linetypes) {
      const AcDbLinetypeTableRecord* linetype = peek<AcDbLinetypeTableRecord>(id);
      m_W.dxfString(0, "LTYPE");
      m_W.handle();
      m_W.dxfString(100, "AcDbSymbolTableRecord");
      m_W.dxfString(100, "AcDbLinetypeTableRecord");
      m_W.dxfString(2, Narrow(linetype->getName()));
      m_W.dxfInt(70, 0);
      m_W.dxfString(3, Narrow(linetype->comments()));
      m_W.dxfInt(72, 65);
      m_W.dxfInt(73, linetype->numDashes());
      m_W.dxfReal(40, linetype->patternLength());
      for (const ArxLinetypeDash& dash : linetype->dashes()) {
        m_W.dxfReal(49, dash.length);
        m_W.dxfInt(74, dash.flags);
        if (!(dash.flags & 6)) continue;
        m_W.dxfInt(75, dash.shapeNumber);
        auto style = m_StyleHandles.find(dash.style);
        if (style != m_StyleHandles.end()) m_W.dxfString(340, Hex(style->second));
        m_W.dxfReal(46, dash.scale);
        m_W.dxfReal(50, Degrees(dash.rotation));
        m_W.dxfReal(44, dash.offsetX);
        m_W.dxfReal(45, dash.offsetY);
        if (dash.flags & 2) m_W.dxfString(9, Narrow(dash.text));
      }
    }
    m_W.tableEnd();
  }

  // ---- groups ----

  // Handles for the groups and the text styles that line types name, taken
  // before anything is written, so that entities can name their groups and
  // line types their styles before those are written.
  void reserveGroupHandles() {
    for (const AcDbObjectId& id : liveRecords(m_Db->linetypeTableId()))
      if (const AcDbLinetypeTableRecord* linetype = peek<AcDbLinetypeTableRecord>(id))
        for (const ArxLinetypeDash& dash : linetype->dashes())
          if (!dash.style.isNull() && !dash.style.isErased() && !m_StyleHandles.count(dash.style))
            m_StyleHandles.emplace(dash.style, m_W.reserveHandle());
    const AcDbDictionary* dictionary = peek<AcDbDictionary>(m_Db->groupDictionaryId());
    if (!dictionary) return;
    for (const auto& entry : AcDbImpl::entries(const_cast<AcDbDictionary*>(dictionary))) {
      const AcDbGroup* group = entry.second.isErased() ? nullptr : peek<AcDbGroup>(entry.second);
      if (!group) continue;
      const unsigned long handle = m_W.reserveHandle();
      m_Groups.push_back(WrittenGroup{entry.first, group, handle});
      AcDbObjectIdArray members;
      group->allEntityIds(members);
      for (const AcDbObjectId& member : members) m_GroupsOf[member].push_back(handle);
    }
  }

  // The library's objects, with the groups in the group dictionary, and
  // each group with its description (300), unnamed flag (70), selectable
  // flag (71) and the handles of its entities that were written (340).
  void writeObjects() {
    std::vector<std::pair<int, std::string>> entries;
    for (const WrittenGroup& group : m_Groups) {
      entries.emplace_back(3, Narrow(group.name));
      entries.emplace_back(350, Hex(group.handle));
    }
    m_W.setDictionaryEntries(kGroupDictionaryHandle, entries);
    m_Dxf.writeObjects(m_W);
    m_W.setDictionaryEntries(std::string(), {});
    for (const WrittenGroup& group : m_Groups) {
      m_W.dxfString(0, "GROUP");
      m_W.dxfString(5, Hex(group.handle));
      m_W.dxfString(102, "{ACAD_REACTORS");
      m_W.dxfString(330, kGroupDictionaryHandle);
      m_W.dxfString(102, "}");
      m_W.dxfString(330, kGroupDictionaryHandle);
      m_W.dxfString(100, "AcDbGroup");
      m_W.dxfString(300, Narrow(group.group->description()));
      m_W.dxfInt(70, group.group->isAnonymous() ? 1 : 0);
      m_W.dxfInt(71, group.group->isSelectable() ? 1 : 0);
      AcDbObjectIdArray members;
      group.group->allEntityIds(members);
      for (const AcDbObjectId& member : members) {
        auto handles = m_HandlesOf.find(member);
        if (member.isErased() || handles == m_HandlesOf.end()) continue;
        for (unsigned long handle : handles->second) m_W.dxfString(340, Hex(handle));
      }
    }
    m_Dxf.writeObjectsEnd(m_W);
  }

  DL_Attributes attributes(const AcDbEntity* e) {
    AcCmColor color = e->color();
    int aci = color.colorIndex();
    int rgb = color.isByColor() ? static_cast<int>(color.getRGB()) : -1;
    const std::string linetype = nameOf(e->linetypeId(), "");
    DL_Attributes a(nameOf(e->layerId(), "0"), aci, rgb, static_cast<int>(e->lineWeight()),
                    linetype.empty() ? byLayerName() : linetype);
    a.setLinetypeScale(e->linetypeScale());
    // The groups the entity is in, as reactors right after its handle.
    auto groups = m_GroupsOf.find(m_Writing);
    if (groups != m_GroupsOf.end()) {
      Writer::Extra reactors{5, {}, {}, {{102, "{ACAD_REACTORS"}}};
      for (unsigned long group : groups->second) reactors.texts.emplace_back(330, Hex(group));
      reactors.texts.emplace_back(102, "}");
      m_W.addExtra(reactors);
    }
    // Paper space, visibility and transparency follow the layer name.
    Writer::Extra extra{8, {}, {}, {}};
    if (m_InPaperSpace) extra.ints.emplace_back(67, 1);
    if (e->visibility() == AcDb::kInvisible) extra.ints.emplace_back(60, 1);
    if (e->transparency().isByAlpha()) extra.ints.emplace_back(440, 0x02000000 | e->transparency().alpha());
    if (!extra.ints.empty()) m_W.addExtra(extra);
    return a;
  }

  void writeEntity(const AcDbEntity* e) {
    const unsigned long first = m_W.nextHandle();
    bool written = true;
    writeEntityRecords(e, written);
    // The handle of what was written for the entity (an entity written as
    // the pieces of its explode has theirs).
    if (written && m_W.nextHandle() > first && !m_Writing.isNull()) m_HandlesOf[m_Writing].push_back(first);
  }

  void writeEntityRecords(const AcDbEntity* e, bool& written) {
    m_W.clear();
    m_W.setEntity(e->isA()->name());
    if (const AcDbLine* line = AcDbLine::cast(e)) {
      DL_Attributes a = attributes(e);
      if (!IsZ(line->normal())) m_W.addExtra(Extrusion(31, line->normal()));
      AcGePoint3d s = line->startPoint(), t = line->endPoint();
      m_Dxf.writeLine(m_W, DL_LineData(s.x, s.y, s.z, t.x, t.y, t.z), a);
    } else if (const AcDbPoint* point = AcDbPoint::cast(e)) {
      AcGePoint3d p = point->position();
      m_Dxf.writePoint(m_W, DL_PointData(p.x, p.y, p.z), attributes(e));
    } else if (const AcDbCircle* circle = AcDbCircle::cast(e)) {
      DL_Attributes a = attributes(e);
      AcGePoint3d c = arxdb::WorldToPlane(circle->normal(), circle->center());
      if (!IsZ(circle->normal())) m_W.addExtra(Extrusion(40, circle->normal()));
      m_Dxf.writeCircle(m_W, DL_CircleData(c.x, c.y, c.z, circle->radius()), a);
    } else if (const AcDbArc* arc = AcDbArc::cast(e)) {
      DL_Attributes a = attributes(e);
      AcGePoint3d c = arxdb::WorldToPlane(arc->normal(), arc->center());
      if (!IsZ(arc->normal())) m_W.addExtra(Extrusion(40, arc->normal()));
      m_Dxf.writeArc(m_W,
                     DL_ArcData(c.x, c.y, c.z, arc->radius(), Degrees(arc->startAngle()), Degrees(arc->endAngle())), a);
    } else if (const AcDbEllipse* ellipse = AcDbEllipse::cast(e)) {
      DL_Attributes a = attributes(e);
      if (!IsZ(ellipse->normal())) m_W.addExtra(Extrusion(31, ellipse->normal()));
      AcGePoint3d c = ellipse->center();
      AcGeVector3d m = ellipse->majorAxis();
      double s0 = 0, s1 = 0;
      ellipse->getStartParam(s0);
      ellipse->getEndParam(s1);
      m_Dxf.writeEllipse(m_W, DL_EllipseData(c.x, c.y, c.z, m.x, m.y, m.z, ellipse->radiusRatio(), s0, s1), a);
    } else if (const AcDbSpline* spline = AcDbSpline::cast(e)) {
      writeSpline(spline);
    } else if (const AcDbPolyline* polyline = AcDbPolyline::cast(e)) {
      writeLightweight(polyline);
    } else if (const AcDb2dPolyline* p2 = AcDb2dPolyline::cast(e)) {
      write2dPolyline(p2);
    } else if (const AcDb3dPolyline* p3 = AcDb3dPolyline::cast(e)) {
      write3dPolyline(p3);
    } else if (const AcDbPolyFaceMesh* faces = AcDbPolyFaceMesh::cast(e)) {
      writePolyFaceMesh(faces);
    } else if (const AcDbPolygonMesh* mesh = AcDbPolygonMesh::cast(e)) {
      writePolygonMesh(mesh);
    } else if (const AcDbText* text = AcDbText::cast(e)) {
      writeText(text);
    } else if (const AcDbMText* mtext = AcDbMText::cast(e)) {
      DL_Attributes a = attributes(e);
      if (!IsZ(mtext->normal())) m_W.addExtra(Extrusion(40, mtext->normal()));
      AcGePoint3d p = mtext->location();
      AcGeVector3d d = mtext->direction();
      const AcDbTextStyleTableRecord* style = peek<AcDbTextStyleTableRecord>(mtext->textStyle());
      m_Dxf.writeMText(m_W,
                       DL_MTextData(p.x, p.y, p.z, d.x, d.y, d.z, mtext->textHeight(), mtext->width(),
                                    mtext->attachment(), 1, 1, 1.0, Narrow(mtext->contentsConst()),
                                    style ? Narrow(style->getName()) : "Standard", Degrees(mtext->rotation())),
                       a);
    } else if (const AcDbHatch* hatch = AcDbHatch::cast(e)) {
      writeHatch(hatch);
    } else if (AcDbTable::cast(e) && !tableBlockName(e).empty()) {
      writeInsert(AcDbTable::cast(e), tableBlockName(e));
    } else if (AcDbTable::cast(e) || AcDbRegion::cast(e) || AcDbMline::cast(e) || AcDbMPolygon::cast(e)) {
      // Written as the pieces of their explode.
      written = false;
      m_Skipped[e->isA()->name()] += 1;
      AcDbVoidPtrArray pieces;
      e->explode(pieces);
      for (void* p : pieces) writeEntity(static_cast<AcDbEntity*>(p));
      arxdb::DeletePieces(pieces);
    } else if (const AcDbBlockReference* reference = AcDbBlockReference::cast(e)) {
      writeInsert(reference);
    } else {
      m_Skipped[e->isA()->name()] += 1;
    }
    m_W.clear();
  }

  void writeSpline(const AcDbSpline* spline) {
    int degree;
    Adesk::Boolean rational, closed, periodic;
    AcGePoint3dArray points, fits;
    AcGeDoubleArray knots, weights;
    double pointTol, knotTol;
    // A spline without control points (fit points that give no curve) is
    // written with its fit points only.
    if (spline->getNurbsData(degree, rational, closed, periodic, points, knots, weights, pointTol, knotTol) !=
        Acad::eOk) {
      degree = 3;
      rational = closed = periodic = false;
    }
    int fitDegree = 3;
    double fitTol;
    Adesk::Boolean tangents = false;
    AcGeVector3d startTangent, endTangent;
    spline->getFitData(fits, fitDegree, fitTol, tangents, startTangent, endTangent);
    if (points.isEmpty()) degree = fitDegree;
    AcGePlane plane;
    AcDb::Planarity planarity;
    spline->getPlane(plane, planarity);
    int flags = (closed ? 1 : 0) | (periodic ? 2 : 0) | (rational ? 4 : 0) | (planarity == AcDb::kPlanar ? 8 : 0);
    DL_SplineData data(degree, knots.length(), points.length(), fits.length(), flags);
    data.tangentStartX = startTangent.x;
    data.tangentStartY = startTangent.y;
    data.tangentStartZ = startTangent.z;
    data.tangentEndX = endTangent.x;
    data.tangentEndY = endTangent.y;
    data.tangentEndZ = endTangent.z;
    DL_Attributes a = attributes(spline);
    // The library writes neither the end tangents nor the weights.
    if (tangents)
      m_W.addExtra(Writer::Extra{74,
                                 {{12, startTangent.x}, {22, startTangent.y}, {32, startTangent.z},
                                  {13, endTangent.x}, {23, endTangent.y}, {33, endTangent.z}},
                                 {}});
    m_Dxf.writeSpline(m_W, data, a);
    for (double k : knots) m_Dxf.writeKnot(m_W, DL_KnotData(k));
    for (int i = 0; i < points.length(); ++i) {
      if (rational) m_W.addExtra(Writer::Extra{30, {{41, weights[i]}}, {}});
      m_Dxf.writeControlPoint(m_W, DL_ControlPointData(points[i].x, points[i].y, points[i].z,
                                                        rational ? weights[i] : 1.0));
    }
    for (const AcGePoint3d& f : fits) m_Dxf.writeFitPoint(m_W, DL_FitPointData(f.x, f.y, f.z));
  }

  void writeLightweight(const AcDbPolyline* polyline) {
    DL_Attributes a = attributes(polyline);
    Writer::Extra extra{70, {{38, polyline->elevation()}}, {}};
    double width = 0.0;
    if (polyline->getConstantWidth(width) == Acad::eOk && width > 0.0) extra.reals.emplace_back(43, width);
    if (!IsZ(polyline->normal())) {
      extra.reals.emplace_back(210, polyline->normal().x);
      extra.reals.emplace_back(220, polyline->normal().y);
      extra.reals.emplace_back(230, polyline->normal().z);
    }
    m_W.addExtra(extra);
    m_Dxf.writePolyline(m_W, DL_PolylineData(static_cast<int>(polyline->numVerts()), 0, 0, polyline->closed() ? 1 : 0,
                                             polyline->elevation()),
                        a);
    for (unsigned i = 0; i < polyline->numVerts(); ++i) {
      AcGePoint2d p;
      double bulge = 0.0, startWidth = -1.0, endWidth = -1.0;
      polyline->getPointAt(i, p);
      polyline->getBulgeAt(i, bulge);
      // The vertex's own widths follow its y.
      const ArxPolyVertex& v = polyline->vertices()[i];
      startWidth = v.startWidth;
      endWidth = v.endWidth;
      if (startWidth >= 0.0 || endWidth >= 0.0)
        m_W.addExtra(Writer::Extra{20, {{40, std::max(0.0, startWidth)}, {41, std::max(0.0, endWidth)}}});
      m_Dxf.writeVertex(m_W, DL_VertexData(p.x, p.y, 0.0, bulge));
    }
    m_Dxf.writePolylineEnd(m_W);
  }

  // An old-style polyline: POLYLINE, then its VERTEX entities and SEQEND,
  // which the library writes only for old releases. `groups` writes the
  // POLYLINE's own groups after its elevation point (10/20/30).
  template <typename Groups>
  void beginOldPolyline(const AcDbEntity* e, const char* subclass, double elevation, Groups groups) {
    m_Vertex = attributes(e);
    m_W.entity("POLYLINE");
    m_W.dxfString(100, "AcDbEntity");
    m_W.entityAttributes(m_Vertex);
    m_W.dxfString(100, subclass);
    m_W.dxfInt(66, 1);
    m_W.coord(10, 0.0, 0.0, elevation);
    groups();
  }

  template <typename Groups>
  void writeVertex(const char* subclass, const AcGePoint3d& p, int flags, Groups groups) {
    m_W.entity("VERTEX");
    m_W.dxfString(100, "AcDbEntity");
    if (m_InPaperSpace) m_W.dxfInt(67, 1);
    m_W.entityAttributes(m_Vertex);
    m_W.dxfString(100, "AcDbVertex");
    m_W.dxfString(100, subclass);
    m_W.coord(10, p.x, p.y, p.z);
    groups();
    m_W.dxfInt(70, flags);
  }

  void endOldPolyline() {
    m_W.entity("SEQEND");
    m_W.dxfString(100, "AcDbEntity");
    if (m_InPaperSpace) m_W.dxfInt(67, 1);
    m_W.entityAttributes(m_Vertex);
  }

  // Flags: 1 closed, 2 curve fit, 4 spline fit (75: 5 quadratic, 6 cubic),
  // 128 the line type running on; the default widths 40 and 41; per
  // vertex its widths, bulge and curve-fit tangent (50, with flag 2).
  void write2dPolyline(const AcDb2dPolyline* polyline) {
    const AcDb::Poly2dType type = polyline->polyType();
    const bool spline = type == AcDb::k2dQuadSplinePoly || type == AcDb::k2dCubicSplinePoly;
    const int flags = (polyline->isClosed() ? 1 : 0) | (type == AcDb::k2dFitCurvePoly ? 2 : 0) | (spline ? 4 : 0) |
                      (polyline->isLinetypeGenerationOn() ? 128 : 0);
    const double elevation = polyline->elevation();
    beginOldPolyline(polyline, "AcDb2dPolyline", elevation, [&]() {
      m_W.dxfInt(70, flags);
      if (polyline->defaultStartWidth() != 0.0) m_W.dxfReal(40, polyline->defaultStartWidth());
      if (polyline->defaultEndWidth() != 0.0) m_W.dxfReal(41, polyline->defaultEndWidth());
      if (spline) m_W.dxfInt(75, type == AcDb::k2dQuadSplinePoly ? 5 : 6);
      const AcGeVector3d n = polyline->normal();
      if (!IsZ(n)) m_W.coord(210, n.x, n.y, n.z);
    });
    for (const ArxPolyVertex& v : polyline->vertices()) {
      writeVertex("AcDb2dVertex", AcGePoint3d(v.point.x, v.point.y, elevation), v.flags, [&]() {
        if (v.startWidth >= 0.0) m_W.dxfReal(40, v.startWidth);
        if (v.endWidth >= 0.0) m_W.dxfReal(41, v.endWidth);
        if (v.bulge != 0.0) m_W.dxfReal(42, v.bulge);
        if (v.flags & 2) m_W.dxfReal(50, Degrees(v.tangent));
      });
    }
    endOldPolyline();
  }

  void write3dPolyline(const AcDb3dPolyline* polyline) {
    const AcDb::Poly3dType type = polyline->polyType();
    const bool spline = type != AcDb::k3dSimplePoly;
    beginOldPolyline(polyline, "AcDb3dPolyline", 0.0, [&]() {
      m_W.dxfInt(70, 8 | (polyline->isClosed() ? 1 : 0) | (spline ? 4 : 0));
      if (spline) m_W.dxfInt(75, type == AcDb::k3dQuadSplinePoly ? 5 : 6);
    });
    for (int i = 0; i < polyline->numVertices(); ++i)
      writeVertex("AcDb3dPolylineVertex", polyline->vertexPosition(i), 32 | polyline->vertexFlags(i), [] {});
    endOldPolyline();
  }

  // 64: a polyface mesh of 71 vertices (flags 64 and 128) and 72 faces
  // (flag 128: the vertex numbers 71 to 74).
  void writePolyFaceMesh(const AcDbPolyFaceMesh* mesh) {
    beginOldPolyline(mesh, "AcDbPolyFaceMesh", 0.0, [&]() {
      m_W.dxfInt(70, 64);
      m_W.dxfInt(71, mesh->numVertices());
      m_W.dxfInt(72, mesh->numFaces());
    });
    for (int i = 0; i < mesh->numVertices(); ++i)
      writeVertex("AcDbPolyFaceMeshVertex", mesh->vertexAt(i), 64 | 128, [] {});
    for (int i = 0; i < mesh->numFaces(); ++i) {
      Adesk::Int16 corners[4];
      mesh->getFaceAt(i, corners);
      m_W.entity("VERTEX");
      m_W.dxfString(100, "AcDbEntity");
      if (m_InPaperSpace) m_W.dxfInt(67, 1);
      m_W.entityAttributes(m_Vertex);
      m_W.dxfString(100, "AcDbFaceRecord");
      m_W.coord(10, 0.0, 0.0, 0.0);
      m_W.dxfInt(70, 128);
      for (int k = 0; k < 4; ++k)
        if (corners[k] != 0) m_W.dxfInt(71 + k, corners[k]);
    }
    endOldPolyline();
  }

  // 16: a polygon mesh of 71 by 72 vertices (flag 64), closed in M (1)
  // and N (32), smoothed (4) as 75 says with the densities 73 and 74.
  void writePolygonMesh(const AcDbPolygonMesh* mesh) {
    const bool smooth = mesh->polyMeshType() != AcDb::kSimpleMesh;
    beginOldPolyline(mesh, "AcDbPolygonMesh", 0.0, [&]() {
      m_W.dxfInt(70, 16 | (mesh->isMClosed() ? 1 : 0) | (mesh->isNClosed() ? 32 : 0) | (smooth ? 4 : 0));
      m_W.dxfInt(71, mesh->mSize());
      m_W.dxfInt(72, mesh->nSize());
      m_W.dxfInt(73, mesh->mSurfaceDensity());
      m_W.dxfInt(74, mesh->nSurfaceDensity());
      m_W.dxfInt(75, static_cast<int>(mesh->polyMeshType()));
    });
    for (int i = 0; i < mesh->numVertices(); ++i) writeVertex("AcDbPolygonMeshVertex", mesh->vertexAt(i), 64, [] {});
    endOldPolyline();
  }

  void writeText(const AcDbText* text) {
    DL_Attributes a = attributes(text);
    AcGeVector3d n = text->normal();
    if (!IsZ(n)) m_W.addExtra(Extrusion(40, n));
    // Both points must be converted with the same normal, since the reader places them in the one
    // plane that the extrusion codes describe.
    AcGePoint3d p = arxdb::WorldToPlane(n, text->position());
    AcGePoint3d q = arxdb::WorldToPlane(n, text->alignmentPoint());
    const AcDbTextStyleTableRecord* style = peek<AcDbTextStyleTableRecord>(text->textStyle());
    m_Dxf.writeText(m_W,
                    DL_TextData(p.x, p.y, p.z, q.x, q.y, q.z, text->height(), text->widthFactor(), 0,
                                text->horizontalMode(), text->verticalMode(), Narrow(text->textStringConst()),
                                style ? Narrow(style->getName()) : "Standard", text->rotation()),
                    a);
  }

  void writeInsert(const AcDbBlockReference* reference, const std::string& blockName = std::string()) {
    DL_Attributes a = attributes(reference);
    AcGeVector3d n = reference->normal();
    if (!IsZ(n)) m_W.addExtra(Extrusion(2, n));
    AcGePoint3d p = arxdb::WorldToPlane(n, reference->position());
    AcGeScale3d s = reference->scaleFactors();
    int columns = 1, rows = 1;
    double columnSpacing = 0.0, rowSpacing = 0.0;
    if (const AcDbMInsertBlock* minsert = AcDbMInsertBlock::cast(reference)) {
      columns = minsert->columns();
      rows = minsert->rows();
      columnSpacing = minsert->columnSpacing();
      rowSpacing = minsert->rowSpacing();
    }
    // The library writes the z scale as 1 whatever it is: the three
    // factors are written here, after the insertion point.
    if (s.sx != 1.0 || s.sy != 1.0 || s.sz != 1.0) m_W.addExtra(Writer::Extra{30, {{41, s.sx}, {42, s.sy}, {43, s.sz}}});
    m_Dxf.writeInsert(m_W,
                      DL_InsertData(blockName.empty() ? nameOf(reference->blockTableRecord(), "0") : blockName, p.x,
                                    p.y, p.z, 1.0, 1.0, 1.0,
                                    Degrees(reference->rotation()), columns, rows, columnSpacing, rowSpacing),
                      a);
  }

  // One boundary edge of a hatch: a line from p to q, or an arc.
  struct HatchEdge {
    bool arc;
    double x1, y1, x2, y2;                // the line
    double cx, cy, radius, start, end;    // the arc, angles in radians
    // For a clockwise arc this is false, and start and end hold the negated angles.
    bool ccw;
  };

  // Works in two passes: the first turns every loop into edges, because the head needs the number
  // of loops and each loop the number of its edges; the second writes them. Loop types and
  // elevation are queued as replacements for values the library fills in itself.
  void writeHatch(const AcDbHatch* hatch) {
    DL_Attributes a = attributes(hatch);
    AcGeVector3d n = hatch->normal();
    // The library has no field for the elevation of a hatch, so the z it writes is exchanged.
    m_W.replaceReal(30, hatch->elevation());
    if (!IsZ(n)) m_W.addExtra(Extrusion(30, n));
    std::vector<std::vector<HatchEdge>> loops;
    for (int i = 0; i < hatch->numLoops(); ++i) {
      Adesk::Int32 type;
      AcGePoint2dArray vertices;
      AcGeDoubleArray bulges;
      hatch->getLoopAt(i, type, vertices, bulges);
      std::vector<HatchEdge> edges;
      int count = vertices.length();
      for (int k = 0; k < count; ++k) {
        const AcGePoint2d& p = vertices[k];
        // The remainder joins the last vertex to the first, so the loop closes by itself.
        const AcGePoint2d& q = vertices[(k + 1) % count];
        // Drops edges without length. A square given as five vertices, the last equal to the
        // first, yields four edges, as the fifth would run from that corner to itself.
        if (p.isEqualTo(q)) continue;
        // A loop may have fewer bulges than vertices; the missing ones mean straight edges.
        double b = k < bulges.length() ? bulges[k] : 0.0;
        arxdb::BulgeArc arc;
        if (arxdb::BulgeToArc(p, q, b, arc)) {
          double sweep = std::fabs(arc.sweep);
          // The end is the start plus the size of the sweep in both cases, so it never lies below
          // the start. Clockwise arcs have their angles negated, as DXF expects: from 90 degrees
          // clockwise to 0, the start is -90 and the end -90 + 90 = 0.
          if (arc.sweep > 0)
            edges.push_back(HatchEdge{true, 0, 0, 0, 0, arc.center.x, arc.center.y, arc.radius, arc.startAngle,
                                      arc.startAngle + sweep, true});
          else
            edges.push_back(HatchEdge{true, 0, 0, 0, 0, arc.center.x, arc.center.y, arc.radius, -arc.startAngle,
                                      -arc.startAngle + sweep, false});
        } else {
          // BulgeToArc found no arc between the two points, so the edge is the straight line.
          edges.push_back(HatchEdge{false, p.x, p.y, q.x, q.y, 0, 0, 0, 0, 0, true});
        }
      }
      // This test has to stand before replaceInt. A type queued for a loop that is not written
      // would shift the types of all loops after it.
      if (edges.empty()) continue;
      loops.push_back(edges);
      // The loop goes out as single edges, so the polyline bit must be off or a reader would
      // expect a list of vertices. An outer polyline loop, type 3, becomes 1; the other bits stay.
      m_W.replaceInt(92, type & ~AcDbHatch::kPolyline);
    }
    DL_HatchData data(static_cast<int>(loops.size()), hatch->isSolidFill(), hatch->patternScale(),
                      Degrees(hatch->patternAngle()), Narrow(hatch->patternName()));
    // The library splits a hatch into head, loops and tail. The calls must keep this order, and
    // the edges of a loop stand between its two calls.
    m_Dxf.writeHatch1(m_W, data, a);
    for (const auto& edges : loops) {
      DL_HatchLoopData loop(static_cast<int>(edges.size()));
      m_Dxf.writeHatchLoop1(m_W, loop);
      for (const HatchEdge& edge : edges) writeHatchEdge(edge);
      m_Dxf.writeHatchLoop2(m_W, loop);
    }
    m_Dxf.writeHatch2(m_W, data, a);
  }

  // The library's edge record is made here and never copied: its
  // constructors leave the fields of the other edge types unset, and a
  // copy made in this program (which the library's own copies would then
  // use too) would read them.
  void writeHatchEdge(const HatchEdge& edge) {
    if (edge.arc) {
      DL_HatchEdgeData e(edge.cx, edge.cy, edge.radius, edge.start, edge.end, edge.ccw);
      // The coordinates of a line edge, which the arc constructor does not set.
      e.x1 = e.y1 = e.x2 = e.y2 = 0.0;
      setSplineFields(e);
      m_Dxf.writeHatchEdge(m_W, e);
    } else {
      DL_HatchEdgeData e(edge.x1, edge.y1, edge.x2, edge.y2);
      e.cx = e.cy = e.radius = e.angle1 = e.angle2 = 0.0;
      e.ccw = true;
      setSplineFields(e);
      m_Dxf.writeHatchEdge(m_W, e);
    }
  }

  // Neither a line nor an arc uses these fields, so both cases share this part.
  static void setSplineFields(DL_HatchEdgeData& e) {
    e.mx = e.my = e.ratio = 0.0;
    e.degree = e.nKnots = e.nControl = e.nFit = 0;
    e.rational = e.periodic = false;
    e.startTangentX = e.startTangentY = e.endTangentX = e.endTangentY = 0.0;
  }

  AcDbDatabase* m_Db;
  AcDbImpl* m_Impl;
  Writer& m_W;
  DL_Dxf m_Dxf;
  bool m_InPaperSpace = false;
  // The entity of a block table record being written, and the handles
  // each entity was written with.
  AcDbObjectId m_Writing;
  std::map<AcDbObjectId, std::vector<unsigned long>> m_HandlesOf;
  // The groups with their handles, and the groups of each entity.
  struct WrittenGroup {
    std::wstring name;
    const AcDbGroup* group;
    unsigned long handle;
  };
  std::vector<WrittenGroup> m_Groups;
  std::map<AcDbObjectId, std::vector<unsigned long>> m_GroupsOf;
  std::map<AcDbObjectId, unsigned long> m_StyleHandles;
  // The attributes of the old-style polyline being written.
  DL_Attributes m_Vertex;
  // Class name and number of entities that did not reach the file as their own kind; the map also
  // sorts the list that skipped returns.
  std::map<std::wstring, int> m_Skipped;
  std::vector<std::pair<const AcDbTable*, std::string>> m_Tables;  // each table and its block name
};

}  // namespace

namespace {

// Rewrites the file written in UTF-8 in the code page that holds its
// characters, and names that page in the header.
bool GiveCodePage(const std::string& path) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string page;
  std::string encoded = arxdxf::EncodeDrawingText(text, page);
  if (page != kCodePageStandIn) {
    const std::string was = std::string("$DWGCODEPAGE\n  3\n") + kCodePageStandIn + "\n";
    const size_t at = encoded.find(was);
    if (at != std::string::npos)
      encoded.replace(at, was.size(), std::string("$DWGCODEPAGE\n  3\n") + page + "\n");
  }
  if (encoded == text) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

namespace arxsim {

bool WriteDxf(AcDbDatabase* database, const std::wstring& path, DrawingError& error) {
  error = DrawingError();
  error.path = path;
  if (!database) {
    error.message = L"there is no drawing to save";
    return false;
  }
  if (path.find(L'\0') != std::wstring::npos) {
    error.message = L"a file name cannot hold a NUL character";
    return false;
  }
  std::string target = w32sim::ToUtf8(path);
  std::string temporary = target + ".tmp" + std::to_string(::getpid());
  std::vector<std::pair<std::wstring, int>> skipped;
  // Every way out but the rename removes the temporary file; the old file
  // stays as it was.
  auto failWith = [&](const std::wstring& message) {
    std::remove(temporary.c_str());
    error.message = message;
    return false;
  };
  try {
    Writer writer(temporary.c_str());
    if (writer.openFailed()) return failWith(L"cannot write the drawing");
    std::lock_guard<std::recursive_mutex> lock(database->impl()->mutex);
    DrawingWriter drawing(database, writer);
    drawing.write();
    skipped = drawing.skipped();
    writer.close();
    if (writer.nonFiniteCode() != 0)
      return failWith(L"the drawing holds a number that is not finite (group code " +
                      std::to_wstring(writer.nonFiniteCode()) + L" of an " + writer.nonFiniteEntity() +
                      L"); nothing was written");
    // The stream's state after closing tells whether every byte got out.
    if (writer.openFailed()) return failWith(L"cannot write the drawing (is the disk full?)");
    if (!GiveCodePage(temporary)) return failWith(L"cannot write the drawing (is the disk full?)");
  } catch (const std::exception& e) {
    return failWith(L"cannot write the drawing (" + w32sim::FromUtf8(e.what()) + L")");
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) return failWith(L"cannot write the drawing");
  std::lock_guard<std::mutex> lock(State().mutex);
  State().skipped = skipped;
  return true;
}

// Returns a copy made under the lock, so a later save cannot change it. The list is empty before
// the first successful save.
std::vector<std::pair<std::wstring, int>> LastSkippedOnWrite() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().skipped;
}

}  // namespace arxsim
