// Reading DXF drawings. A first pass checks the file's group structure (so
// that a malformed or truncated file is refused with its line, before
// anything is built) and notes per entity the codes that the DXF library
// does not hand on (visibility, constant width, loop types, external
// reference paths). The DXF library then reads the checked text into a
// new database.
#include <arx/db_standin.h>
#include <arx/ge.h>
#include <win32/standin.h>

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "db_dxf.h"
#include "db_internal.h"

namespace arxsim {

std::wstring DrawingError::Text() const {
  if (line > 0) return path + L":" + std::to_wstring(line) + L": " + message;
  return path + L": " + message;
}

}  // namespace arxsim

namespace arxdxf {

namespace {

enum class ValueKind { kString, kReal, kInteger };

ValueKind KindOf(int code) {
  if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
      (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
    return ValueKind::kReal;
  if ((code >= 60 && code <= 99) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289) ||
      (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 420 && code <= 429) ||
      (code >= 440 && code <= 459) || (code >= 1060 && code <= 1071))
    return ValueKind::kInteger;
  return ValueKind::kString;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::wstring Wide(const std::string& s) { return w32sim::FromUtf8(s); }

// Codes kept per entity for what the library does not pass on.
bool KeepCode(int code) { return code == 1 || code == 43 || code == 60 || code == 70 || code == 92 || code == 440; }

}  // namespace

bool ScanDxf(const std::string& text, const std::wstring& path, Scan& scan, arxsim::DrawingError& error) {
  error.path = path;
  std::vector<std::string> lines;
  {
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
  }
  if (lines.empty()) {
    error.line = 1;
    error.message = L"the file is empty";
    return false;
  }
  std::string section;
  bool inSection = false, sawEof = false, expectSectionName = false;
  ScanRecord* current = nullptr;
  size_t i = 0;
  for (; i < lines.size(); i += 2) {
    int lineNo = static_cast<int>(i) + 1;
    std::string codeText = Trim(lines[i]);
    if (codeText.empty() && i + 1 >= lines.size()) break;
    char* end = nullptr;
    errno = 0;
    long code = std::strtol(codeText.c_str(), &end, 10);
    if (codeText.empty() || *end != '\0' || errno != 0 || code < 0 || code > 1071) {
      error.line = lineNo;
      error.message = L"expected a group code, found \"" + Wide(codeText) + L"\"";
      return false;
    }
    if (i + 1 >= lines.size()) {
      error.line = lineNo;
      error.message = L"the file ends after group code " + std::to_wstring(code) + L" without its value";
      return false;
    }
    std::string value = Trim(lines[i + 1]);
    int valueLine = lineNo + 1;
    ValueKind kind = KindOf(static_cast<int>(code));
    if (kind != ValueKind::kString) {
      errno = 0;
      end = nullptr;
      if (kind == ValueKind::kReal) {
        double v = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0') {
          error.line = valueLine;
          error.message = L"group code " + std::to_wstring(code) + L": \"" + Wide(value) + L"\" is not a number";
          return false;
        }
        if (!std::isfinite(v)) {
          error.line = valueLine;
          error.message =
              L"group code " + std::to_wstring(code) + L": \"" + Wide(value) + L"\" is not a finite number";
          return false;
        }
      } else {
        std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno != 0) {
          error.line = valueLine;
          error.message =
              L"group code " + std::to_wstring(code) + L": \"" + Wide(value) + L"\" is not an integer";
          return false;
        }
      }
    }
    if (expectSectionName) {
      expectSectionName = false;
      if (code != 2) {
        error.line = lineNo;
        error.message = L"a section must start with its name (group code 2)";
        return false;
      }
      section = value;
      continue;
    }
    if (code == 0) {
      current = nullptr;
      if (value == "SECTION") {
        if (inSection) {
          error.line = valueLine;
          error.message = L"section " + Wide(section) + L" is not closed before the next one";
          return false;
        }
        inSection = expectSectionName = true;
      } else if (value == "ENDSEC") {
        if (!inSection) {
          error.line = valueLine;
          error.message = L"ENDSEC without a section";
          return false;
        }
        inSection = false;
        section.clear();
      } else if (value == "EOF") {
        if (inSection) {
          error.line = valueLine;
          error.message = L"section " + Wide(section) + L" is not closed (ENDSEC) before EOF";
          return false;
        }
        sawEof = true;
        break;
      } else if (section == "ENTITIES" || section == "BLOCKS") {
        std::string key = (value == "POLYLINE" || value == "LWPOLYLINE") ? "POLY" : value;
        scan.byType[key].push_back(ScanRecord{value, valueLine, {}});
        current = &scan.byType[key].back();
      }
      continue;
    }
    if (current && KeepCode(static_cast<int>(code))) current->codes.emplace_back(static_cast<int>(code), value);
  }
  if (!sawEof) {
    error.line = static_cast<int>(lines.size());
    error.message = L"the file ends before its end marker (0 EOF): it is truncated";
    return false;
  }
  return true;
}

namespace {

// Builds the database from the library's callbacks.
class Builder : public DL_CreationAdapter {
 public:
  Builder(AcDbDatabase* db, Scan& scan) : m_Db(db), m_Scan(scan) {
    m_Space = db->currentSpaceId();
    m_Impl = db->impl();
  }

  bool failed() const { return !m_Error.empty(); }
  const std::wstring& errorText() const { return m_Error; }
  int errorLine() const { return m_ErrorLine; }

  void finish() {
    flushPending();
    for (const auto& name : m_Referenced) {
      if (!m_Defined.count(name.first) && !failed()) fail(name.second, L"block \"" + Wide(name.first) + L"\" is not defined");
    }
    if (!m_CurrentLayer.empty()) {
      AcDbObjectId layer = findLayer(m_CurrentLayer, false);
      if (!layer.isNull()) m_Db->setClayer(layer);
    }
    if (!m_TextStyle.empty()) {
      AcDbObjectId style;
      const AcDbTextStyleTable* table = AcDbTextStyleTable::cast(AcDbImpl::peek(m_Db->textStyleTableId()));
      if (table && table->getAt(Wide(m_TextStyle).c_str(), style) == Acad::eOk) m_Db->setTextstyle(style);
    }
  }

  // ---- header ----
  void setVariableString(const std::string& key, const std::string& value, int) override {
    if (key == "$CLAYER") m_CurrentLayer = value;
    if (key == "$TEXTSTYLE") m_TextStyle = value;
  }
  void setVariableInt(const std::string& key, int value, int) override {
    if (key == "$FILLMODE") m_Db->setFillmode(value != 0);
    if (key == "$CECOLOR") {
      AcCmColor color;
      if (color.setColorIndex(static_cast<Adesk::UInt16>(value)) == Acad::eOk) m_Db->setCecolor(color);
    }
  }
  void setVariableDouble(const std::string& key, double value, int) override {
    if (key == "$TEXTSIZE" && value > 0.0) m_Db->setTextsize(value);
  }

  // ---- tables ----
  void addLayer(const DL_LayerData& data) override {
    flushPending();
    AcDbObjectId id = findLayer(data.name, true);
    auto* layer = AcDbLayerTableRecord::cast(AcDbImpl::peek(id));
    if (!layer) return;
    layer->setIsFrozen((data.flags & 1) != 0);
    layer->setIsLocked((data.flags & 4) != 0);
    int color = attributes.getColor();
    layer->setIsOff(data.off || color < 0);
    AcCmColor c;
    if (c.setColorIndex(static_cast<Adesk::UInt16>(std::abs(color))) == Acad::eOk && std::abs(color) != 0 &&
        std::abs(color) != 256)
      layer->setColor(c);
  }

  void addTextStyle(const DL_StyleData& data) override {
    if (data.name.empty()) return;
    auto* table = AcDbTextStyleTable::cast(AcDbImpl::peek(m_Db->textStyleTableId()));
    AcDbObjectId id;
    AcDbTextStyleTableRecord* style = nullptr;
    if (table->getAt(Wide(data.name).c_str(), id) == Acad::eOk) {
      style = AcDbTextStyleTableRecord::cast(AcDbImpl::peek(id));
    } else {
      style = new AcDbTextStyleTableRecord;
      if (style->setName(Wide(data.name).c_str()) != Acad::eOk) {
        delete style;
        return;
      }
      AcDbImpl::appendRecord(table, m_Impl->addClosed(style, m_Db->textStyleTableId()));
    }
    style->setTextSize(data.fixedTextHeight);
    if (data.widthFactor > 0.0) style->setXScale(data.widthFactor);
    style->setFileName(Wide(data.primaryFontFile).c_str());
  }

  // ---- blocks ----
  void addBlock(const DL_BlockData& data) override {
    flushPending();
    ScanRecord record = next("BLOCK");
    if (isSpaceName(data.name)) {
      m_Space = spaceFor(data.name);
      return;
    }
    AcDbObjectId id = findBlock(data.name, record.line);
    m_Defined.insert(data.name);
    auto* block = AcDbBlockTableRecord::cast(AcDbImpl::peek(id));
    if (block) {
      block->setOrigin(AcGePoint3d(data.bpx, data.bpy, data.bpz));
      std::string path = record.value(1);
      if ((data.flags & 4) && !path.empty()) block->setPathName(Wide(path).c_str());
    }
    m_Space = id;
  }

  void endBlock() override {
    flushPending();
    m_Space = m_Db->currentSpaceId();
  }

  void endSection() override { flushPending(); }

  // ---- entities ----
  void addPoint(const DL_PointData& d) override {
    flushPending();
    ScanRecord r = next("POINT");
    append(new AcDbPoint(AcGePoint3d(d.x, d.y, d.z)), r);
  }

  void addLine(const DL_LineData& d) override {
    flushPending();
    ScanRecord r = next("LINE");
    auto* line = new AcDbLine(AcGePoint3d(d.x1, d.y1, d.z1), AcGePoint3d(d.x2, d.y2, d.z2));
    line->setNormal(extrusionNormal());
    append(line, r);
  }

  void addArc(const DL_ArcData& d) override {
    flushPending();
    ScanRecord r = next("ARC");
    if (!(d.radius > 0.0)) return fail(r.line, L"an arc needs a positive radius");
    AcGeVector3d n = extrusionNormal();
    AcGePoint3d center = arxdb::PlaneToWorld(n, AcGePoint2d(d.cx, d.cy), d.cz);
    append(new AcDbArc(center, n, d.radius, d.angle1 * arxdb::kPi / 180.0, d.angle2 * arxdb::kPi / 180.0), r);
  }

  void addCircle(const DL_CircleData& d) override {
    flushPending();
    ScanRecord r = next("CIRCLE");
    if (!(d.radius > 0.0)) return fail(r.line, L"a circle needs a positive radius");
    AcGeVector3d n = extrusionNormal();
    append(new AcDbCircle(arxdb::PlaneToWorld(n, AcGePoint2d(d.cx, d.cy), d.cz), n, d.radius), r);
  }

  void addEllipse(const DL_EllipseData& d) override {
    flushPending();
    ScanRecord r = next("ELLIPSE");
    auto* ellipse = new AcDbEllipse;
    if (ellipse->set(AcGePoint3d(d.cx, d.cy, d.cz), extrusionNormal(), AcGeVector3d(d.mx, d.my, d.mz), d.ratio,
                     d.angle1, d.angle2) != Acad::eOk) {
      delete ellipse;
      return fail(r.line, L"an ellipse needs a major axis in its plane and a ratio in (0, 1]");
    }
    append(ellipse, r);
  }

  void addPolyline(const DL_PolylineData& d) override {
    flushPending();
    m_Pending = kPolyline;
    m_PolyRecord = next("POLY");
    m_PolyData = d;
    m_PolyNormal = extrusionNormal();
    m_PolyVertices.clear();
  }

  void addVertex(const DL_VertexData& d) override {
    if (m_Pending == kPolyline) m_PolyVertices.push_back(d);
  }

  void addSpline(const DL_SplineData& d) override {
    flushPending();
    m_Pending = kSpline;
    m_SplineRecord = next("SPLINE");
    m_SplineData = d;
    m_Knots.clear();
    m_Controls.clear();
    m_Fits.clear();
  }
  void addKnot(const DL_KnotData& d) override {
    if (m_Pending == kSpline) m_Knots.push_back(d.k);
  }
  void addControlPoint(const DL_ControlPointData& d) override {
    if (m_Pending == kSpline) m_Controls.push_back(d);
  }
  void addFitPoint(const DL_FitPointData& d) override {
    if (m_Pending == kSpline) m_Fits.push_back(d);
  }

  void addInsert(const DL_InsertData& d) override {
    flushPending();
    ScanRecord r = next("INSERT");
    AcDbObjectId block = findBlock(d.name, r.line);
    if (block.isNull()) return;
    m_Referenced.emplace(d.name, r.line);
    AcGeVector3d n = extrusionNormal();
    AcGePoint3d position = arxdb::PlaneToWorld(n, AcGePoint2d(d.ipx, d.ipy), d.ipz);
    AcDbBlockReference* reference;
    if (d.cols > 1 || d.rows > 1)
      reference = new AcDbMInsertBlock(position, block, static_cast<Adesk::UInt16>(std::max(1, d.cols)),
                                       static_cast<Adesk::UInt16>(std::max(1, d.rows)), d.colSp, d.rowSp);
    else
      reference = new AcDbBlockReference(position, block);
    double sx = d.sx == 0.0 ? 1.0 : d.sx, sy = d.sy == 0.0 ? 1.0 : d.sy, sz = d.sz == 0.0 ? 1.0 : d.sz;
    reference->setNormal(n);
    reference->setRotation(d.angle * arxdb::kPi / 180.0);
    reference->setScaleFactors(AcGeScale3d(sx, sy, sz));
    append(reference, r);
  }

  void addText(const DL_TextData& d) override {
    flushPending();
    ScanRecord r = next("TEXT");
    AcGeVector3d n = extrusionNormal();
    auto* text = new AcDbText(arxdb::PlaneToWorld(n, AcGePoint2d(d.ipx, d.ipy), d.ipz), Wide(d.text).c_str(),
                              findStyle(d.style), d.height, d.angle);
    text->setNormal(n);
    // The library reports an alignment point the file leaves out as not a
    // number; it is then the insertion point.
    if (std::isfinite(d.apx) && std::isfinite(d.apy) && std::isfinite(d.apz))
      text->setAlignmentPoint(arxdb::PlaneToWorld(n, AcGePoint2d(d.apx, d.apy), d.apz));
    if (d.xScaleFactor > 0.0) text->setWidthFactor(d.xScaleFactor);
    text->setHorizontalMode(static_cast<AcDb::TextHorzMode>(d.hJustification));
    text->setVerticalMode(static_cast<AcDb::TextVertMode>(d.vJustification));
    append(text, r);
  }

  void addMText(const DL_MTextData& d) override {
    flushPending();
    ScanRecord r = next("MTEXT");
    auto* text = new AcDbMText;
    text->setNormal(extrusionNormal());
    text->setLocation(AcGePoint3d(d.ipx, d.ipy, d.ipz));
    if (d.height > 0.0) text->setTextHeight(d.height);
    text->setWidth(d.width > 0.0 ? d.width : 0.0);
    if (d.attachmentPoint >= 1 && d.attachmentPoint <= 9)
      text->setAttachment(static_cast<AcDbMText::AttachmentPoint>(d.attachmentPoint));
    AcGeVector3d direction(d.dirx, d.diry, d.dirz);
    if (!direction.isZeroLength())
      text->setDirection(direction);
    else
      text->setRotation(d.angle * arxdb::kPi / 180.0);
    text->setTextStyle(findStyle(d.style));
    text->setContents(Wide(d.text).c_str());
    append(text, r);
  }

  void addHatch(const DL_HatchData& d) override {
    flushPending();
    m_Pending = kHatch;
    m_HatchRecord = next("HATCH");
    m_HatchData = d;
    m_HatchNormal = extrusionNormal();
    m_HatchElevation = getExtrusion() ? getExtrusion()->getElevation() : 0.0;
    m_Loops.clear();
  }
  void addHatchLoop(const DL_HatchLoopData&) override {
    if (m_Pending == kHatch) m_Loops.emplace_back();
  }
  void addHatchEdge(const DL_HatchEdgeData& e) override {
    if (m_Pending == kHatch && !m_Loops.empty()) m_Loops.back().push_back(e);
  }

  void endEntity() override {
    if (m_Pending == kHatch) flushPending();
  }
  void endSequence() override { flushPending(); }

 private:
  enum Pending { kNone, kPolyline, kSpline, kHatch };

  void fail(int line, const std::wstring& message) {
    if (failed()) return;
    m_Error = message;
    m_ErrorLine = line;
  }

  ScanRecord next(const std::string& key) {
    auto& queue = m_Scan.byType[key];
    if (queue.empty()) return ScanRecord{key, 0, {}};
    ScanRecord r = queue.front();
    queue.pop_front();
    return r;
  }

  AcGeVector3d extrusionNormal() {
    DL_Extrusion* e = getExtrusion();
    if (!e) return AcGeVector3d::kZAxis;
    const double* d = e->getDirection();
    AcGeVector3d n(d[0], d[1], d[2]);
    return n.isZeroLength() ? AcGeVector3d::kZAxis : n.normal();
  }

  static bool isSpaceName(const std::string& name) {
    return arxdb::SameName(Wide(name), ACDB_MODEL_SPACE) ||
           arxdb::SameName(Wide(name).substr(0, 12), ACDB_PAPER_SPACE);
  }

  AcDbObjectId spaceFor(const std::string& name) {
    if (arxdb::SameName(Wide(name), ACDB_MODEL_SPACE)) return m_Db->currentSpaceId();
    const AcDbBlockTable* table = AcDbBlockTable::cast(AcDbImpl::peek(m_Db->blockTableId()));
    AcDbObjectId id;
    table->getAt(ACDB_PAPER_SPACE, id);
    return id;
  }

  // The record of that name in a table, made when missing (a null id when
  // the name is refused).
  template <typename Record>
  AcDbObjectId findOrCreate(const AcDbObjectId& tableId, const std::wstring& name, bool create) {
    auto* table = AcDbSymbolTable::cast(AcDbImpl::peek(tableId));
    AcDbObjectId id;
    if (table->getAt(name.c_str(), id) == Acad::eOk || !create) return id;
    auto* record = new Record;
    if (record->setName(name.c_str()) != Acad::eOk) {
      delete record;
      return AcDbObjectId();
    }
    id = m_Impl->addClosed(record, tableId);
    AcDbImpl::appendRecord(table, id);
    return id;
  }

  AcDbObjectId findLayer(const std::string& name, bool create) {
    AcDbObjectId id =
        findOrCreate<AcDbLayerTableRecord>(m_Db->layerTableId(), Wide(name.empty() ? "0" : name), create);
    return id.isNull() && create ? m_Impl->layerZero : id;
  }

  AcDbObjectId findStyle(const std::string& name) {
    const AcDbTextStyleTable* table = AcDbTextStyleTable::cast(AcDbImpl::peek(m_Db->textStyleTableId()));
    AcDbObjectId id;
    if (!name.empty() && table->getAt(Wide(name).c_str(), id) == Acad::eOk) return id;
    return m_Db->textstyle();
  }

  AcDbObjectId findBlock(const std::string& name, int line) {
    AcDbObjectId id = findOrCreate<AcDbBlockTableRecord>(m_Db->blockTableId(), Wide(name), true);
    if (id.isNull()) fail(line, L"\"" + Wide(name) + L"\" is no valid block name");
    return id;
  }

  // Gives the entity the properties of the library's attributes and of the
  // codes the scan kept, and appends it to the current block.
  void append(AcDbEntity* entity, const ScanRecord& record) {
    if (failed()) {
      delete entity;
      return;
    }
    entity->setLayer(findLayer(attributes.getLayer(), true), true, true);
    int color = attributes.getColor();
    int color24 = attributes.getColor24();
    AcCmColor c;
    if (color24 >= 0)
      c.setRGB(static_cast<Adesk::UInt8>((color24 >> 16) & 0xFF), static_cast<Adesk::UInt8>((color24 >> 8) & 0xFF),
               static_cast<Adesk::UInt8>(color24 & 0xFF));
    else if (color >= 0 && color <= 256)
      c.setColorIndex(static_cast<Adesk::UInt16>(color));
    entity->setColor(c);
    int weight = attributes.getWidth();
    if (weight >= -3 && weight <= 211) entity->setLineWeight(static_cast<AcDb::LineWeight>(weight));
    if (attributes.getLinetypeScale() > 0.0) entity->setLinetypeScale(attributes.getLinetypeScale());
    if (record.value(60) == "1") entity->setVisibility(AcDb::kInvisible);
    std::string alpha = record.value(440);
    if (!alpha.empty()) {
      long v = std::strtol(alpha.c_str(), nullptr, 10);
      if ((v & 0x02000000) != 0) entity->setTransparency(AcCmTransparency(static_cast<Adesk::UInt8>(v & 0xFF)));
    }
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    auto* block = AcDbBlockTableRecord::cast(AcDbImpl::peek(m_Space));
    AcDbObjectId id;
    m_Impl->add(entity, m_Space, id);
    AcDbImpl::appendToRecord(block, id);
    entity->close();
  }

  void flushPending() {
    Pending what = m_Pending;
    m_Pending = kNone;
    if (what == kPolyline) finishPolyline();
    if (what == kSpline) finishSpline();
    if (what == kHatch) finishHatch();
  }

  void finishPolyline() {
    const DL_PolylineData& d = m_PolyData;
    if (d.flags & (16 | 64)) return;  // meshes are not curves
    bool closed = (d.flags & 1) != 0;
    if (m_PolyRecord.type == "LWPOLYLINE") {
      auto* polyline = new AcDbPolyline(static_cast<unsigned>(m_PolyVertices.size()));
      for (size_t i = 0; i < m_PolyVertices.size(); ++i)
        polyline->addVertexAt(static_cast<unsigned>(i), AcGePoint2d(m_PolyVertices[i].x, m_PolyVertices[i].y),
                              m_PolyVertices[i].bulge);
      polyline->setClosed(closed);
      polyline->setNormal(m_PolyNormal);
      polyline->setElevation(d.elevation);
      std::string width = m_PolyRecord.value(43);
      if (!width.empty()) polyline->setConstantWidth(std::strtod(width.c_str(), nullptr));
      append(polyline, m_PolyRecord);
    } else if (d.flags & 8) {
      AcGePoint3dArray points;
      for (const DL_VertexData& v : m_PolyVertices) points.append(AcGePoint3d(v.x, v.y, v.z));
      append(new AcDb3dPolyline(AcDb::k3dSimplePoly, points, closed), m_PolyRecord);
    } else {
      AcGePoint3dArray points;
      AcGeDoubleArray bulges;
      for (const DL_VertexData& v : m_PolyVertices) {
        points.append(AcGePoint3d(v.x, v.y, d.elevation));
        bulges.append(v.bulge);
      }
      auto* polyline = new AcDb2dPolyline(AcDb::k2dSimplePoly, points, d.elevation, closed, 0.0, 0.0, &bulges);
      polyline->setNormal(m_PolyNormal);
      append(polyline, m_PolyRecord);
    }
  }

  // A spline given by its fit points only: the control points and knots of
  // the cubic through them (a zero tangent counts as not given), as the
  // host computes them when it opens such a drawing.
  bool FitSplineData(const AcGeVector3d& startTangent, const AcGeVector3d& endTangent, AcGePoint3dArray& points,
                     AcGeDoubleArray& knots, AcGeDoubleArray& weights) const {
    AcGePoint3dArray fits;
    for (const DL_FitPointData& f : m_Fits) fits.append(AcGePoint3d(f.x, f.y, f.z));
    const AcGeNurbCurve3d curve(fits, startTangent, endTangent, !startTangent.isZeroLength(),
                                !endTangent.isZeroLength());
    if (!curve.isValid()) return false;
    for (int i = 0; i < curve.numControlPoints(); ++i) points.append(curve.controlPointAt(i));
    for (int i = 0; i < curve.numKnots(); ++i) knots.append(curve.knotAt(i));
    weights.removeAll();
    return true;
  }

  void finishSpline() {
    const DL_SplineData& d = m_SplineData;
    AcGePoint3dArray points;
    AcGeDoubleArray knots, weights;
    bool rational = (d.flags & 4) != 0;
    for (const DL_ControlPointData& c : m_Controls) {
      points.append(AcGePoint3d(c.x, c.y, c.z));
      weights.append(c.w);
      if (c.w != 1.0) rational = true;
    }
    for (double k : m_Knots) knots.append(k);
    const AcGeVector3d startTangent(d.tangentStartX, d.tangentStartY, d.tangentStartZ);
    const AcGeVector3d endTangent(d.tangentEndX, d.tangentEndY, d.tangentEndZ);
    if (points.isEmpty() && !FitSplineData(startTangent, endTangent, points, knots, weights))
      return fail(m_SplineRecord.line, L"a spline without control points needs at least two distinct fit points");
    auto* spline = new AcDbSpline;
    // Control points made from fit points are those of a clamped cubic.
    const bool fromFits = m_Controls.empty();
    const int degree = fromFits ? 3 : static_cast<int>(d.degree);
    if (spline->setNurbsData(degree, rational, (d.flags & 1) != 0, !fromFits && (d.flags & 2) != 0, points, knots,
                             weights) != Acad::eOk) {
      delete spline;
      return fail(m_SplineRecord.line, L"the spline's degree, knots, control points and weights do not fit together");
    }
    if (!m_Fits.empty()) {
      AcGePoint3dArray fits;
      for (const DL_FitPointData& f : m_Fits) fits.append(AcGePoint3d(f.x, f.y, f.z));
      spline->setFitData(fits, static_cast<int>(d.degree), 0.0, startTangent, endTangent);
    }
    append(spline, m_SplineRecord);
  }

  void finishHatch() {
    auto* hatch = new AcDbHatch;
    hatch->setNormal(m_HatchNormal);
    hatch->setElevation(m_HatchElevation);
    hatch->setPattern(m_HatchData.solid ? AcDbHatch::kPreDefined : AcDbHatch::kCustomDefined,
                      m_HatchData.pattern.empty() ? L"SOLID" : Wide(m_HatchData.pattern).c_str());
    hatch->setPatternScale(m_HatchData.scale > 0.0 ? m_HatchData.scale : 1.0);
    hatch->setPatternAngle(m_HatchData.angle * arxdb::kPi / 180.0);
    std::vector<int> types;
    for (const auto& c : m_HatchRecord.codes)
      if (c.first == 92) types.push_back(static_cast<int>(std::strtol(c.second.c_str(), nullptr, 10)));
    size_t loopIndex = 0;
    for (const auto& edges : m_Loops) {
      if (edges.empty()) continue;
      AcGePoint2dArray vertices;
      AcGeDoubleArray bulges;
      bool supported = true;
      for (const DL_HatchEdgeData& e : edges) {
        if (e.type == 0) {
          for (const auto& v : e.vertices) {
            if (v.size() < 2) continue;
            vertices.append(AcGePoint2d(v[0], v[1]));
            bulges.append(v.size() > 2 ? v[2] : 0.0);
          }
        } else if (e.type == 1) {
          vertices.append(AcGePoint2d(e.x1, e.y1));
          bulges.append(0.0);
        } else if (e.type == 2) {
          double a1 = e.angle1, a2 = e.angle2;
          double sweep = arxdb::NormalizeAngle(a2 - a1);
          if (sweep == 0.0) sweep = arxdb::kTwoPi;
          if (!e.ccw) {
            // Clockwise edges give their angles mirrored.
            a1 = -a1;
          }
          AcGePoint2d start(e.cx + e.radius * std::cos(a1), e.cy + e.radius * std::sin(a1));
          vertices.append(start);
          bulges.append((e.ccw ? 1.0 : -1.0) * std::tan(sweep / 4.0));
        } else {
          supported = false;
        }
      }
      Adesk::Int32 type = loopIndex < types.size() ? types[loopIndex] : (loopIndex == 0 ? 1 : 0);
      ++loopIndex;
      if (!supported || vertices.length() < 2) continue;
      hatch->appendLoop(type & ~AcDbHatch::kPolyline, vertices, bulges);
    }
    hatch->evaluateHatch();
    append(hatch, m_HatchRecord);
  }

  AcDbDatabase* m_Db;
  AcDbImpl* m_Impl;
  Scan& m_Scan;
  AcDbObjectId m_Space;
  std::string m_CurrentLayer, m_TextStyle;
  std::set<std::string> m_Defined;
  std::map<std::string, int> m_Referenced;
  std::wstring m_Error;
  int m_ErrorLine = 0;

  Pending m_Pending = kNone;
  ScanRecord m_PolyRecord, m_SplineRecord, m_HatchRecord;
  DL_PolylineData m_PolyData{0, 0, 0, 0};
  AcGeVector3d m_PolyNormal, m_HatchNormal;
  std::vector<DL_VertexData> m_PolyVertices;
  DL_SplineData m_SplineData{0, 0, 0, 0, 0};
  std::vector<double> m_Knots;
  std::vector<DL_ControlPointData> m_Controls;
  std::vector<DL_FitPointData> m_Fits;
  DL_HatchData m_HatchData;
  double m_HatchElevation = 0.0;
  std::vector<std::vector<DL_HatchEdgeData>> m_Loops;
};

}  // namespace

}  // namespace arxdxf

namespace arxsim {

AcDbDatabase* ReadDxf(const std::wstring& path, DrawingError& error) {
  error = DrawingError();
  error.path = path;
  std::ifstream file(w32sim::ToUtf8(path), std::ios::binary);
  if (!file) {
    error.message = L"cannot open the drawing";
    return nullptr;
  }
  std::stringstream content;
  content << file.rdbuf();
  if (file.bad()) {
    error.message = L"cannot read the drawing";
    return nullptr;
  }
  std::string text = content.str();
  arxdxf::Scan scan;
  if (!arxdxf::ScanDxf(text, path, scan, error)) return nullptr;
  std::unique_ptr<AcDbDatabase> db(new AcDbDatabase);
  arxdxf::Builder builder(db.get(), scan);
  std::istringstream in(text);
  DL_Dxf dxf;
  if (!dxf.in(in, &builder)) {
    error.message = L"the DXF library could not read the drawing";
    return nullptr;
  }
  builder.finish();
  if (builder.failed()) {
    error.line = builder.errorLine();
    error.message = builder.errorText();
    return nullptr;
  }
  return db.release();
}

}  // namespace arxsim
