// Reading DXF drawings. A first pass splits the file into groups and checks
// them, so that a malformed or truncated file is refused with its line
// before anything is built: integer group codes, a value for each, finite
// numbers, closed sections, the end marker, and every list count an object
// claims against the entries it holds (the DXF library allocates whatever a
// count claims and trusts it while it fills the list). It also notes per
// object the codes the library does not hand on (visibility, constant
// width, loop types, external reference paths).
//
// The groups are then handed to the library one at a time, as its own line
// reader would hand them, so that every object the library builds is known
// by its own record and line, whatever section it stands in, and a value of
// any length reaches it whole (the library's line reader stops for good at
// a line of 1024 characters or more).
#include <arx/db_standin.h>
#include <arx/ge.h>
#include <win32/standin.h>

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sstream>

#include "db_blockwalk.h"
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

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return std::string_view();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The line as the library keeps a value: without the carriage returns and
// line feeds at its end.
std::string_view WithoutLineEnd(std::string_view s) {
  size_t e = s.find_last_not_of("\r\n");
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

std::wstring Wide(std::string_view s) { return w32sim::FromUtf8(std::string(s)); }

// The longest line the library's line reader takes whole.
constexpr size_t kLibraryLineChars = DL_DXF_MAXLINE - 1;

// Codes kept per object for what the library does not pass on.
bool KeepCode(int code) { return code == 1 || code == 43 || code == 60 || code == 70 || code == 440; }

// A list whose length an object states before its entries: the library
// allocates the stated length and fills it by the entry code.
struct CountRule {
  std::string_view type;
  int countCode;
  int entryCode;
  const wchar_t* entries;
};
constexpr CountRule kCountRules[] = {
    {"LWPOLYLINE", 90, 10, L"vertices"},   {"SPLINE", 72, 40, L"knots"}, {"SPLINE", 73, 10, L"control points"},
    {"SPLINE", 74, 11, L"fit points"},     {"LEADER", 76, 10, L"vertices"},
};

// The objects whose lists the reader takes from the file itself. The
// library is given their counts as 0 and none of their entries: it would
// allocate whatever a count claims, and it reads each entry through a
// stream of its own, which makes a list of a million entries take seconds.
struct OwnLists {
  std::string_view type;
  std::vector<int> counts;   // given to the library as 0
  std::vector<int> entries;  // kept from the library
};
const OwnLists kOwnLists[] = {
    {"LWPOLYLINE", {90}, {10, 20, 30, 40, 41, 42}},
    {"SPLINE", {72, 73, 74}, {40, 10, 20, 30, 41, 11, 21, 31}},
    {"LEADER", {76}, {10, 20, 30}},
};

const OwnLists* OwnListsOf(std::string_view type) {
  for (const OwnLists& own : kOwnLists)
    if (own.type == type) return &own;
  return nullptr;
}

// One rule's state in the object being read.
struct ListCount {
  const CountRule* rule;
  int given = 0;            // how many times the count came
  long long claimed = 0;    // what it says
  int claimLine = 0;        // the line of its value
  long long held = 0;       // entries in the object
  int earlyEntryLine = 0;   // an entry's line that came before the count
};

// The lines of a text, one at a time, numbered from 1.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : m_Text(text) {}
  bool atEnd() const { return m_Pos >= m_Text.size(); }
  // The next line without its line feed; false at the end of the text.
  bool next(std::string_view& line) {
    if (atEnd() || m_Line == INT_MAX) return false;
    size_t feed = m_Text.find('\n', m_Pos);
    size_t end = feed == std::string_view::npos ? m_Text.size() : feed;
    line = m_Text.substr(m_Pos, end - m_Pos);
    m_Pos = feed == std::string_view::npos ? m_Text.size() : feed + 1;
    ++m_Line;
    return true;
  }
  int line() const { return m_Line; }

 private:
  std::string_view m_Text;
  size_t m_Pos = 0;
  int m_Line = 0;
};

class Scanner {
 public:
  Scanner(Scan& scan, arxsim::DrawingError& error) : m_Scan(scan), m_Error(error) {}

  bool run(std::string_view text) {
    if (text.empty()) return fail(1, L"the file is empty");
    LineCursor lines(text);
    std::string_view codeLine, valueLine;
    while (lines.next(codeLine)) {
      int lineNo = lines.line();
      std::string_view codeText = Trim(codeLine);
      if (codeText.empty() && lines.atEnd()) break;
      std::string codeString(codeText);
      char* end = nullptr;
      errno = 0;
      long code = std::strtol(codeString.c_str(), &end, 10);
      if (codeString.empty() || *end != '\0' || errno != 0 || code < 0 || code > 1071)
        return fail(lineNo, L"expected a group code, found \"" + Wide(codeText) + L"\"");
      if (!lines.next(valueLine))
        return fail(lineNo, L"the file ends after group code " + std::to_wstring(code) + L" without its value");
      if (!group(static_cast<int>(code), valueLine, lineNo)) return false;
      if (m_SawEof) break;
    }
    if (!m_SawEof)
      return fail(lines.line(), L"the file ends before its end marker (0 EOF): it is truncated");
    return closeRecord();
  }

 private:
  bool fail(int line, const std::wstring& message) {
    m_Error.line = line;
    m_Error.message = message;
    return false;
  }

  bool group(int code, std::string_view raw, int lineNo) {
    std::string_view value = Trim(raw);
    int valueLine = lineNo + 1;
    ValueKind kind = KindOf(code);
    if (kind != ValueKind::kString) {
      std::string number(value);
      char* end = nullptr;
      errno = 0;
      if (kind == ValueKind::kReal) {
        double v = std::strtod(number.c_str(), &end);
        if (number.empty() || *end != '\0')
          return fail(valueLine,
                      L"group code " + std::to_wstring(code) + L": \"" + Wide(value) + L"\" is not a number");
        if (!std::isfinite(v))
          return fail(valueLine,
                      L"group code " + std::to_wstring(code) + L": \"" + Wide(value) + L"\" is not a finite number");
      } else {
        std::strtoll(number.c_str(), &end, 10);
        if (number.empty() || *end != '\0' || errno != 0)
          return fail(valueLine,
                      L"group code " + std::to_wstring(code) + L": \"" + Wide(value) + L"\" is not an integer");
      }
    }
    std::string_view fed = kind != ValueKind::kString || code == 0 ? value : WithoutLineEnd(raw);
    if (fed.size() > kLibraryLineChars || (!fed.empty() && fed[0] == Scan::kStandInMark)) fed = standIn(kind, fed);
    const bool starts = code == 0 || (code == 9 && (m_Section == "HEADER" || !m_InSection));
    m_Scan.groups.push_back(Group{code, fed, lineNo, starts});

    if (m_ExpectSectionName) {
      m_ExpectSectionName = false;
      if (code != 2) return fail(lineNo, L"a section must start with its name (group code 2)");
      m_Section = std::string(value);
    }
    if (starts) {
      if (!closeRecord()) return false;
      if (code == 0 && !section(value, valueLine)) return false;
      openRecord(std::string(value), valueLine);
      return true;
    }
    if (m_Scan.records.empty()) return true;
    ScanRecord& record = m_Scan.records.back();
    if (KeepCode(code)) record.codes.emplace_back(code, std::string(value));
    for (ListCount& count : m_Counts) {
      if (code == count.rule->countCode) {
        if (++count.given > 1)
          return fail(lineNo, L"the " + Wide(record.type) + L" gives group code " + std::to_wstring(code) +
                                  L" (the number of its " + count.rule->entries + L") twice");
        count.claimed = std::strtoll(std::string(value).c_str(), nullptr, 10);
        count.claimLine = valueLine;
      } else if (code == count.rule->entryCode) {
        if (count.given == 0 && count.earlyEntryLine == 0) count.earlyEntryLine = lineNo;
        ++count.held;
      }
    }
    return true;
  }

  bool section(std::string_view value, int valueLine) {
    if (value == "SECTION") {
      if (m_InSection)
        return fail(valueLine, L"section " + Wide(m_Section) + L" is not closed before the next one");
      m_InSection = m_ExpectSectionName = true;
    } else if (value == "ENDSEC") {
      if (!m_InSection) return fail(valueLine, L"ENDSEC without a section");
      m_InSection = false;
      m_Section.clear();
    } else if (value == "EOF") {
      if (m_InSection)
        return fail(valueLine, L"section " + Wide(m_Section) + L" is not closed (ENDSEC) before EOF");
      m_SawEof = true;
    }
    return true;
  }

  // What the library is given for a value its line reader cannot take.
  std::string_view standIn(ValueKind kind, std::string_view value) {
    std::string text(value);
    if (kind == ValueKind::kReal) {
      char shortForm[32];
      std::snprintf(shortForm, sizeof shortForm, "%.17g", std::strtod(text.c_str(), nullptr));
      m_Scan.fedTexts.emplace_back(shortForm);
    } else if (kind == ValueKind::kInteger) {
      m_Scan.fedTexts.push_back(std::to_string(std::strtoll(text.c_str(), nullptr, 10)));
    } else {
      auto found = m_Scan.longTextIndex.find(text);
      size_t index = found != m_Scan.longTextIndex.end() ? found->second : m_Scan.longTexts.size();
      if (found == m_Scan.longTextIndex.end()) {
        m_Scan.longTextIndex.emplace(text, index);
        m_Scan.longTexts.push_back(std::move(text));
      }
      m_Scan.fedTexts.push_back(Scan::kStandInMark + std::to_string(index));
    }
    return m_Scan.fedTexts.back();
  }

  void openRecord(std::string type, int line) {
    m_Scan.records.push_back(ScanRecord{std::move(type), line, {}, m_Scan.groups.size() - 1, m_Scan.groups.size()});
    for (const CountRule& rule : kCountRules)
      if (rule.type == m_Scan.records.back().type) m_Counts.push_back(ListCount{&rule});
  }

  // Checks the counts of the object that ends here against its entries.
  bool closeRecord() {
    if (m_Scan.records.empty()) return true;
    ScanRecord& record = m_Scan.records.back();
    // Up to the group that ends it (the last group read, when that is a
    // group 0 or 9; all groups at the end of the file).
    const Group& last = m_Scan.groups.back();
    record.endGroup = std::max(record.firstGroup + 1, m_Scan.groups.size() - (last.startsRecord ? 1 : 0));
    std::vector<ListCount> counts;
    counts.swap(m_Counts);
    for (const ListCount& count : counts) {
      const std::wstring type = Wide(record.type), code = std::to_wstring(count.rule->countCode);
      if (count.given == 0) {
        if (count.held > 0)
          return fail(record.line, L"the " + type + L" holds " + std::to_wstring(count.held) + L" " +
                                       count.rule->entries + L" but does not give their number (group code " +
                                       code + L")");
      } else if (count.earlyEntryLine != 0) {
        return fail(count.earlyEntryLine, L"the " + type + L" gives " + count.rule->entries +
                                              L" before their number (group code " + code + L")");
      } else if (count.claimed != count.held) {
        return fail(count.claimLine, L"the " + type + L" claims " + std::to_wstring(count.claimed) + L" " +
                                         count.rule->entries + L" (group code " + code + L") but holds " +
                                         std::to_wstring(count.held));
      }
    }
    return true;
  }

  Scan& m_Scan;
  arxsim::DrawingError& m_Error;
  std::string m_Section;
  bool m_InSection = false, m_SawEof = false, m_ExpectSectionName = false;
  std::vector<ListCount> m_Counts;
};

}  // namespace

std::string Scan::expand(const std::string& value) const {
  if (value.empty() || value[0] != kStandInMark) return value;
  size_t index = std::strtoul(value.c_str() + 1, nullptr, 10);
  return index < longTexts.size() ? longTexts[index] : value;
}

bool ScanDxf(const std::string& text, const std::wstring& path, Scan& scan, arxsim::DrawingError& error) {
  error.path = path;
  return Scanner(scan, error).run(text);
}

namespace {

// One boundary loop of a hatch: its type flags and its vertices with the
// bulges of the segments that start at them.
struct HatchLoop {
  int type = 0;
  AcGePoint2dArray vertices;
  AcGeDoubleArray bulges;
  bool supported = true;  // lines and circular arcs only
};

// The boundary loops of a hatch, read from its own groups: the library
// keeps no account of which values an edge was given, and hands on
// whatever an edge that the file left incomplete held before.
//
// Group 92 starts a loop (bit 2: a polyline of 10/20 vertices with 42
// bulges); in other loops, 72 starts an edge (1 a line 10/20 to 11/21, 2 a
// circular arc: centre 10/20, radius 40, angles 50/51 in degrees, 73
// counter-clockwise). A loop ends at its source objects (97) or at the
// next loop; the style (75), pattern type (76) or seed points (98) end
// the boundary.
std::vector<HatchLoop> ReadHatchLoops(const Scan& scan, const ScanRecord& record) {
  struct Edge {
    int type = 0;
    double x = 0.0, y = 0.0, radius = 0.0, start = 0.0, end = 0.0;
    bool ccw = true;
  };
  std::vector<HatchLoop> loops;
  Edge edge;
  bool inEdge = false, inLoop = false;
  auto endEdge = [&]() {
    if (!inEdge) return;
    inEdge = false;
    HatchLoop& loop = loops.back();
    if (edge.type == 1) {
      loop.vertices.append(AcGePoint2d(edge.x, edge.y));
      loop.bulges.append(0.0);
    } else if (edge.type == 2) {
      double a1 = edge.start * arxdb::kPi / 180.0, a2 = edge.end * arxdb::kPi / 180.0;
      double sweep = arxdb::NormalizeAngle(a2 - a1);
      if (sweep == 0.0) sweep = arxdb::kTwoPi;
      // Clockwise edges give their angles mirrored.
      if (!edge.ccw) a1 = -a1;
      loop.vertices.append(AcGePoint2d(edge.x + edge.radius * std::cos(a1), edge.y + edge.radius * std::sin(a1)));
      loop.bulges.append((edge.ccw ? 1.0 : -1.0) * std::tan(sweep / 4.0));
    } else {
      loop.supported = false;
    }
  };
  for (size_t i = record.firstGroup + 1; i < record.endGroup; ++i) {
    const Group& group = scan.groups[i];
    const std::string value(group.value);
    const double number = std::strtod(value.c_str(), nullptr);
    if (group.code == 75 || group.code == 76 || group.code == 98) break;
    if (group.code == 92) {
      endEdge();
      loops.emplace_back();
      loops.back().type = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
      inLoop = true;
      continue;
    }
    // A spline edge gives its number of fit points with 97 too.
    if (group.code == 97 && !(inEdge && edge.type == 4)) {
      endEdge();
      inLoop = false;
    }
    if (!inLoop) continue;
    HatchLoop& loop = loops.back();
    if (loop.type & AcDbHatch::kPolyline) {
      if (group.code == 10) {
        loop.vertices.append(AcGePoint2d(number, 0.0));
        loop.bulges.append(0.0);
      } else if (group.code == 20 && !loop.vertices.isEmpty()) {
        loop.vertices.last().y = number;
      } else if (group.code == 42 && !loop.bulges.isEmpty()) {
        loop.bulges.last() = number;
      }
    } else if (group.code == 72) {
      endEdge();
      edge = Edge();
      edge.type = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
      inEdge = true;
    } else if (inEdge) {
      switch (group.code) {
        case 10: edge.x = number; break;
        case 20: edge.y = number; break;
        case 40: edge.radius = number; break;
        case 50: edge.start = number; break;
        case 51: edge.end = number; break;
        case 73: edge.ccw = std::strtol(value.c_str(), nullptr, 10) != 0; break;
        default: break;
      }
    }
  }
  if (inLoop) endEdge();
  return loops;
}

// A group's whole number as an integer of type T, held to T's range (the
// scan checks integer groups against 64 bits only).
template <typename T>
T Whole(double value) {
  const double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  return static_cast<T>(std::min(hi, std::max(lo, value)));
}

// Builds the database from the library's callbacks.
class Builder : public DL_CreationAdapter {
 public:
  Builder(AcDbDatabase* db, const Scan& scan) : m_Db(db), m_Scan(scan) {
    m_Space = db->currentSpaceId();
    m_Impl = db->impl();
  }

  // The object the library finishes while it takes the group at `line`
  // (null before the first object).
  void setFinished(const ScanRecord* record, int line) {
    m_Finished = record;
    m_GroupLine = line;
  }

  bool failed() const { return !m_Error.empty(); }
  const std::wstring& errorText() const { return m_Error; }
  int errorLine() const { return m_ErrorLine; }

  void finish() {
    flushPending();
    resolveLinetypeStyles();
    if (!failed()) readGroups();
    for (const auto& name : m_Referenced) {
      if (!m_Defined.count(name.first) && !failed()) fail(name.second, L"block \"" + Wide(name.first) + L"\" is not defined");
    }
    if (!failed()) checkBlockNesting();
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
    if (!data.name.empty()) AcDbImpl::setNameAsRead(layer, Wide(data.name));
    layer->setLinetypeObjectId(findLinetype(attributes.getLinetype()));
    layer->setIsFrozen((data.flags & 1) != 0);
    layer->setIsLocked((data.flags & 4) != 0);
    // A negative colour number is the colour of a layer that is off.
    long long color = attributes.getColor();
    layer->setIsOff(data.off || color < 0);
    long long index = color < 0 ? -color : color;
    AcCmColor c;
    if (index >= 1 && index <= 255 && c.setColorIndex(static_cast<Adesk::UInt16>(index)) == Acad::eOk)
      layer->setColor(c);
  }

  void addTextStyle(const DL_StyleData& data) override {
    if (data.name.empty()) return;
    const AcDbObjectId id = findOrCreate<AcDbTextStyleTableRecord>(m_Db->textStyleTableId(), Wide(data.name), true);
    auto* style = AcDbTextStyleTableRecord::cast(AcDbImpl::peek(id));
    if (!style) return;
    AcDbImpl::setNameAsRead(style, Wide(data.name));
    const std::string handle = HandleKey(valueOf(finished(), 5));
    if (!handle.empty()) m_StyleHandles[handle] = id;
    style->setTextSize(data.fixedTextHeight);
    if (data.widthFactor > 0.0) style->setXScale(data.widthFactor);
    style->setFileName(Wide(data.primaryFontFile).c_str());
  }

  // A line type: its description (3), pattern length (40) and elements
  // (49 starts one: its length; 74 its flags, 75 a shape number, 340 the
  // text style, 46 scale, 50 rotation in degrees, 44 and 45 offsets, 9 a
  // text).
  void addLinetype(const DL_LinetypeData& data) override {
    flushPending();
    const ScanRecord record = finished();
    const std::wstring name = Wide(data.name);
    if (name.empty()) return;
    const AcDbObjectId id = findOrCreate<AcDbLinetypeTableRecord>(m_Db->linetypeTableId(), name, true);
    auto* linetype = AcDbLinetypeTableRecord::cast(AcDbImpl::peek(id));
    if (!linetype) return;
    AcDbImpl::setNameAsRead(linetype, name);
    std::vector<ArxLinetypeDash> dashes;
    forEachValue(record, [&](int code, const std::string& value) {
      const double number = std::strtod(value.c_str(), nullptr);
      if (code == 3) linetype->setComments(Wide(value).c_str());
      if (code == 40) linetype->setPatternLength(number);
      if (code == 49) dashes.emplace_back().length = number;
      if (dashes.empty()) return;
      ArxLinetypeDash& dash = dashes.back();
      switch (code) {
        case 74: dash.flags = Whole<int>(number); break;
        case 75: dash.shapeNumber = Whole<int>(number); break;
        case 46: dash.scale = number; break;
        case 50: dash.rotation = number * arxdb::kPi / 180.0; break;
        case 44: dash.offsetX = number; break;
        case 45: dash.offsetY = number; break;
        case 9: dash.text = Wide(value); break;
        case 340: m_DashStyles.push_back(DashStyle{id, dashes.size() - 1, HandleKey(value)}); break;
        default: break;
      }
    });
    linetype->setDashes(dashes);
  }

  // ---- blocks ----
  void addBlock(const DL_BlockData& data) override {
    flushPending();
    ScanRecord record = finished();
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
    ScanRecord r = finished();
    append(new AcDbPoint(AcGePoint3d(d.x, d.y, d.z)), r);
  }

  void addLine(const DL_LineData& d) override {
    flushPending();
    ScanRecord r = finished();
    auto* line = new AcDbLine(AcGePoint3d(d.x1, d.y1, d.z1), AcGePoint3d(d.x2, d.y2, d.z2));
    line->setNormal(extrusionNormal());
    append(line, r);
  }

  void addArc(const DL_ArcData& d) override {
    flushPending();
    ScanRecord r = finished();
    if (d.radius < 0.0) return fail(r.line, L"an arc's radius cannot be negative");
    AcGeVector3d n = extrusionNormal();
    AcGePoint3d center = arxdb::PlaneToWorld(n, AcGePoint2d(d.cx, d.cy), d.cz);
    auto* arc = new AcDbArc(center, n, d.radius, d.angle1 * arxdb::kPi / 180.0, d.angle2 * arxdb::kPi / 180.0);
    AcDbImpl::setRadiusAsRead(arc, d.radius);
    append(arc, r);
  }

  void addCircle(const DL_CircleData& d) override {
    flushPending();
    ScanRecord r = finished();
    if (d.radius < 0.0) return fail(r.line, L"a circle's radius cannot be negative");
    AcGeVector3d n = extrusionNormal();
    auto* circle = new AcDbCircle(arxdb::PlaneToWorld(n, AcGePoint2d(d.cx, d.cy), d.cz), n, d.radius);
    AcDbImpl::setRadiusAsRead(circle, d.radius);
    append(circle, r);
  }

  void addEllipse(const DL_EllipseData& d) override {
    flushPending();
    ScanRecord r = finished();
    auto* ellipse = new AcDbEllipse;
    const AcGePoint3d center(d.cx, d.cy, d.cz);
    const AcGeVector3d major(d.mx, d.my, d.mz);
    // An ellipse with an axis of 0 is held as it stands.
    if (major.isZeroLength() || d.ratio == 0.0) {
      AcDbImpl::setEllipseAsRead(ellipse, center, extrusionNormal(), major, d.ratio, d.angle1, d.angle2);
      return append(ellipse, r);
    }
    if (ellipse->set(center, extrusionNormal(), major, d.ratio, d.angle1, d.angle2) != Acad::eOk) {
      delete ellipse;
      return fail(r.line, L"an ellipse needs a major axis in its plane and a ratio in (0, 1]");
    }
    append(ellipse, r);
  }

  void addPolyline(const DL_PolylineData& d) override {
    flushPending();
    if (m_Finished && m_Finished->type == "POLYLINE") return readOldPolyline(*m_Finished);
    m_Pending = kPolyline;
    m_PolyRecord = finished();
    m_PolyData = d;
    m_PolyNormal = extrusionNormal();
    m_PolyVertices.clear();
    // A lightweight polyline's vertices are in its own groups: 10 starts
    // one, 20 its y, 40 and 41 its widths, 42 its bulge.
    forEachGroup(m_PolyRecord, [&](int code, double v) {
      if (code == 10) m_PolyVertices.emplace_back().point.x = v;
      if (m_PolyVertices.empty()) return;
      if (code == 20) m_PolyVertices.back().point.y = v;
      if (code == 40) m_PolyVertices.back().startWidth = v;
      if (code == 41) m_PolyVertices.back().endWidth = v;
      if (code == 42) m_PolyVertices.back().bulge = v;
    });
  }

  // The vertices of both kinds of polylines are read from the objects'
  // own groups.
  void addVertex(const DL_VertexData&) override {}

  // The spline's knots (40), control points (10/20/30) with their weights
  // (41, in order; 1 where the file gives none) and fit points (11/21/31)
  // are in its own groups.
  void addSpline(const DL_SplineData& d) override {
    flushPending();
    m_Pending = kSpline;
    m_SplineRecord = finished();
    m_SplineData = d;
    m_Knots.clear();
    m_Controls.clear();
    m_Fits.clear();
    std::vector<double> weights;
    forEachGroup(m_SplineRecord, [&](int code, double v) {
      if (code == 40) m_Knots.push_back(v);
      if (code == 41) weights.push_back(v);
      if (code == 10) m_Controls.emplace_back(v, 0.0, 0.0, 1.0);
      if (code == 11) m_Fits.emplace_back(v, 0.0, 0.0);
      if (!m_Controls.empty() && (code == 20 || code == 30)) (code == 20 ? m_Controls.back().y : m_Controls.back().z) = v;
      if (!m_Fits.empty() && (code == 21 || code == 31)) (code == 21 ? m_Fits.back().y : m_Fits.back().z) = v;
    });
    for (size_t i = 0; i < m_Controls.size() && i < weights.size(); ++i) m_Controls[i].w = weights[i];
  }

  void addInsert(const DL_InsertData& d) override {
    flushPending();
    ScanRecord r = finished();
    if (d.cols > kMaxInsertColumns || d.rows > kMaxInsertColumns)
      return fail(r.line, L"an insert has more than " + std::to_wstring(kMaxInsertColumns) +
                              L" columns or rows (group codes 70 and 71)");
    AcDbObjectId block = findBlock(d.name, r.line);
    if (block.isNull()) return;
    m_Referenced.emplace(d.name, r.line);
    m_Inserts.push_back(InsertEdge{targetSpace(), block, r.line, static_cast<long long>(std::max(1, d.cols)) * std::max(1, d.rows)});
    AcGeVector3d n = extrusionNormal();
    AcGePoint3d position = arxdb::PlaneToWorld(n, AcGePoint2d(d.ipx, d.ipy), d.ipz);
    AcDbBlockReference* reference;
    if (d.cols > 1 || d.rows > 1)
      reference = new AcDbMInsertBlock(position, block, static_cast<Adesk::UInt16>(std::max(1, d.cols)),
                                       static_cast<Adesk::UInt16>(std::max(1, d.rows)), d.colSp, d.rowSp);
    else
      reference = new AcDbBlockReference(position, block);
    // The scale as written: an insert with a factor of 0 is held, and shows
    // nothing of its block.
    AcDbImpl::setTransformAsRead(reference, position, n, d.angle * arxdb::kPi / 180.0, AcGeScale3d(d.sx, d.sy, d.sz));
    append(reference, r);
  }

  void addText(const DL_TextData& d) override {
    flushPending();
    ScanRecord r = finished();
    AcGeVector3d n = extrusionNormal();
    auto* text = new AcDbText(arxdb::PlaneToWorld(n, AcGePoint2d(d.ipx, d.ipy), d.ipz), Wide(d.text).c_str(),
                              findStyle(d.style), d.height, d.angle);
    text->setNormal(n);
    // The library reports an alignment point the file leaves out as not a
    // number; it is then the insertion point.
    if (std::isfinite(d.apx) && std::isfinite(d.apy) && std::isfinite(d.apz))
      text->setAlignmentPoint(arxdb::PlaneToWorld(n, AcGePoint2d(d.apx, d.apy), d.apz));
    if (d.xScaleFactor > 0.0) text->setWidthFactor(d.xScaleFactor);
    if (d.hJustification < AcDb::kTextLeft || d.hJustification > AcDb::kTextFit ||
        d.vJustification < AcDb::kTextBase || d.vJustification > AcDb::kTextTop) {
      delete text;
      return fail(r.line, L"a text's justification (group codes 72 and 73) is " + std::to_wstring(d.hJustification) +
                              L" and " + std::to_wstring(d.vJustification) + L"; it must be 0 to 5 and 0 to 3");
    }
    text->setHorizontalMode(static_cast<AcDb::TextHorzMode>(d.hJustification));
    text->setVerticalMode(static_cast<AcDb::TextVertMode>(d.vJustification));
    append(text, r);
  }

  // A long text comes in chunks of 250 characters before its last part.
  void addMTextChunk(const std::string& chunk) override { m_MTextChunks += m_Scan.expand(chunk); }

  void addMText(const DL_MTextData& d) override {
    flushPending();
    ScanRecord r = finished();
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
    text->setContents(arxdxf::Wide(m_MTextChunks + m_Scan.expand(d.text)).c_str());
    m_MTextChunks.clear();
    append(text, r);
  }

  void addHatch(const DL_HatchData& d) override {
    flushPending();
    m_Pending = kHatch;
    m_HatchRecord = finished();
    m_HatchData = d;
    m_HatchNormal = extrusionNormal();
    m_HatchElevation = getExtrusion() ? getExtrusion()->getElevation() : 0.0;
  }

  void endEntity() override {
    if (m_Pending == kHatch) flushPending();
  }
  void endSequence() override { flushPending(); }

 private:
  enum Pending { kNone, kPolyline, kSpline, kHatch };

  // An insert's columns and rows are 16-bit numbers in the file.
  static constexpr int kMaxInsertColumns = 32767;
  static constexpr long long kMaxInsertedEntities = 1000000;

  // One insert of a block (`copies` times: its columns by its rows) into
  // the block or layout `owner`.
  struct InsertEdge {
    AcDbObjectId owner, block;
    int line;
    long long copies;
  };



  void fail(int line, const std::wstring& message) {
    if (failed()) return;
    m_Error = message;
    m_ErrorLine = line;
  }

  // Calls f(code, text) for each group of a record after its first, with
  // long texts in full.
  template <typename F>
  void forEachValue(const ScanRecord& record, F f) const {
    std::string text;
    for (size_t i = record.firstGroup + 1; i < record.endGroup && i < m_Scan.groups.size(); ++i) {
      const Group& group = m_Scan.groups[i];
      text.assign(group.value);
      f(group.code, m_Scan.expand(text));
    }
  }

  // Calls f(code, number) for each group of a record after its first
  // (numbers are checked in the scan; other groups give 0).
  template <typename F>
  void forEachGroup(const ScanRecord& record, F f) const {
    forEachValue(record, [&f](int code, const std::string& text) { f(code, std::strtod(text.c_str(), nullptr)); });
  }

  // The first value of a group code in a record; empty when it has none.
  std::string valueOf(const ScanRecord& record, int code) const {
    for (size_t i = record.firstGroup + 1; i < record.endGroup && i < m_Scan.groups.size(); ++i)
      if (m_Scan.groups[i].code == code) return m_Scan.expand(std::string(m_Scan.groups[i].value));
    return std::string();
  }

  // Every text from the library, with the long ones it was given as
  // stand-ins in full.
  std::wstring Wide(const std::string& text) const { return arxdxf::Wide(m_Scan.expand(text)); }

  // The record of the object the library has just finished (a blank one
  // at the current line if the library finished something before the first
  // object).
  ScanRecord finished() const {
    if (m_Finished) return *m_Finished;
    return ScanRecord{std::string(), m_GroupLine, {}, 0, 0};
  }

  std::wstring blockName(const AcDbObjectId& id) const {
    const AcDbBlockTableRecord* block = AcDbBlockTableRecord::cast(AcDbImpl::peek(id));
    return block ? block->getName() : L"?";
  }

  // Refuses blocks that insert themselves (directly or through others),
  // that nest deeper than a walk through them goes, or whose inserts into
  // the drawing multiply into more entities than can be drawn: an insert
  // copies its block, so a few bytes of a file can claim billions of
  // copies, which extents and the view would make one by one.
  void checkBlockNesting() {
    std::map<AcDbObjectId, std::vector<const InsertEdge*>> inserts;
    for (const InsertEdge& edge : m_Inserts) inserts[edge.owner].push_back(&edge);
    enum State { kUnseen, kOnPath, kDone };
    std::map<AcDbObjectId, State> state;
    std::map<AcDbObjectId, int> depth;          // the deepest nesting below a block
    std::map<AcDbObjectId, long long> copies;   // the entities an insert of it makes
    struct Frame {
      AcDbObjectId block;
      size_t next;
    };
    std::vector<Frame> path;
    auto visit = [&](const AcDbObjectId& root) {
      if (state[root] != kUnseen) return;
      state[root] = kOnPath;
      path.push_back(Frame{root, 0});
      while (!path.empty() && !failed()) {
        Frame& frame = path.back();
        const std::vector<const InsertEdge*>& out = inserts[frame.block];
        if (frame.next < out.size()) {
          const InsertEdge* edge = out[frame.next++];
          State& next = state[edge->block];
          if (next == kOnPath) return failCycle(*edge, path);
          if (next == kUnseen) {
            next = kOnPath;
            path.push_back(Frame{edge->block, 0});
          }
          continue;
        }
        int deepest = 0;
        long long made = m_EntityCount[frame.block];
        for (const InsertEdge* edge : out) {
          deepest = std::max(deepest, 1 + depth[edge->block]);
          made = std::min(kMaxInsertedEntities + 1, made + std::min(kMaxInsertedEntities + 1, edge->copies * copies[edge->block]));
          if (deepest > arxdb::kMaxBlockNesting)
            return fail(edge->line, L"blocks are nested more than " + std::to_wstring(arxdb::kMaxBlockNesting) +
                                        L" deep here (block \"" + blockName(edge->block) + L"\")");
        }
        depth[frame.block] = deepest;
        copies[frame.block] = made;
        state[frame.block] = kDone;
        path.pop_back();
      }
    };
    for (const InsertEdge& edge : m_Inserts) visit(edge.owner);
    if (failed()) return;
    for (const InsertEdge& edge : m_Inserts) {
      const AcDbBlockTableRecord* owner = AcDbBlockTableRecord::cast(AcDbImpl::peek(edge.owner));
      if (!owner || !owner->isLayout()) continue;
      long long& made = m_Inserted[edge.owner];
      made = std::min(kMaxInsertedEntities + 1, made + std::min(kMaxInsertedEntities + 1, edge.copies * copies[edge.block]));
      if (made > kMaxInsertedEntities)
        return fail(edge.line, L"the inserts of blocks make more than " + std::to_wstring(kMaxInsertedEntities) +
                                   L" entities (this one of block \"" + blockName(edge.block) + L"\" reaches it)");
    }
  }

  template <typename Frames>
  void failCycle(const InsertEdge& edge, const Frames& path) {
    std::wstring chain;
    size_t from = 0;
    while (from < path.size() && !(path[from].block == edge.block)) ++from;
    size_t shown = 0;
    for (size_t i = from; i < path.size(); ++i, ++shown) {
      if (shown == 6) {
        chain += L" ... ";
        i = path.size() - 1;
      } else if (shown > 0) {
        chain += L" > ";
      }
      chain += L"\"" + blockName(path[i].block) + L"\"";
    }
    fail(edge.line, L"block \"" + blockName(edge.block) + L"\" is inserted inside itself (" + chain + L" > \"" +
                        blockName(edge.block) + L"\")");
  }

  AcGeVector3d extrusionNormal() {
    DL_Extrusion* e = getExtrusion();
    if (!e) return AcGeVector3d::kZAxis;
    const double* d = e->getDirection();
    AcGeVector3d n(d[0], d[1], d[2]);
    return n.isZeroLength() ? AcGeVector3d::kZAxis : n.normal();
  }

  // The layouts' blocks: *Model_Space, *Paper_Space (and *Paper_Space0 ...
  // of further layouts), which release 12 files may name with a $.
  static bool IsModelSpaceName(const std::wstring& name) {
    return arxdb::SameName(name, ACDB_MODEL_SPACE) || arxdb::SameName(name, L"$Model_Space");
  }
  static bool IsPaperSpaceName(const std::wstring& name) {
    return arxdb::SameName(name.substr(0, 12), ACDB_PAPER_SPACE) || arxdb::SameName(name.substr(0, 12), L"$Paper_Space");
  }

  bool isSpaceName(const std::string& name) const {
    return IsModelSpaceName(Wide(name)) || IsPaperSpaceName(Wide(name));
  }

  AcDbObjectId spaceFor(const std::string& name) {
    if (IsModelSpaceName(Wide(name))) return m_Db->currentSpaceId();
    const AcDbBlockTable* table = AcDbBlockTable::cast(AcDbImpl::peek(m_Db->blockTableId()));
    AcDbObjectId id;
    table->getAt(ACDB_PAPER_SPACE, id);
    return id;
  }

  // Names compare without case; the reader keeps its own index of each
  // table it adds to (a table's lookup goes through every record, which
  // for a drawing of twenty thousand blocks would take minutes).
  static std::wstring NameKey(const std::wstring& name) {
    std::wstring key(name);
    for (wchar_t& c : key) c = static_cast<wchar_t>(std::towupper(c));
    return key;
  }

  std::map<std::wstring, AcDbObjectId>& indexOf(const AcDbObjectId& tableId, const AcDbSymbolTable* table) {
    auto found = m_Index.find(tableId);
    if (found != m_Index.end()) return found->second;
    std::map<std::wstring, AcDbObjectId>& index = m_Index[tableId];
    for (const AcDbObjectId& id : table->recordIds())
      if (const AcDbSymbolTableRecord* record = AcDbSymbolTableRecord::cast(AcDbImpl::peek(id)))
        index.emplace(NameKey(record->getName()), id);
    return index;
  }

  // The record of that name in a table, made when missing with the name
  // as the file writes it (a null id for an empty name).
  template <typename Record>
  AcDbObjectId findOrCreate(const AcDbObjectId& tableId, const std::wstring& name, bool create) {
    auto* table = AcDbSymbolTable::cast(AcDbImpl::peek(tableId));
    std::map<std::wstring, AcDbObjectId>& index = indexOf(tableId, table);
    const std::wstring key = NameKey(name);
    auto found = index.find(key);
    if (found != index.end() || !create) return found != index.end() ? found->second : AcDbObjectId();
    if (name.empty()) return AcDbObjectId();
    auto* record = new Record;
    AcDbImpl::setNameAsRead(record, name);
    AcDbObjectId id = m_Impl->addClosed(record, tableId);
    AcDbImpl::appendRecord(table, id);
    index.emplace(key, id);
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
    entity->setLinetype(findLinetype(attributes.getLinetype(), true));
    if (record.value(60) == "1") entity->setVisibility(AcDb::kInvisible);
    std::string alpha = record.value(440);
    if (!alpha.empty()) {
      long v = std::strtol(alpha.c_str(), nullptr, 10);
      if ((v & 0x02000000) != 0) entity->setTransparency(AcCmTransparency(static_cast<Adesk::UInt8>(v & 0xFF)));
    }
    const AcDbObjectId space = targetSpace();
    std::lock_guard<std::recursive_mutex> lock(m_Impl->mutex);
    auto* block = AcDbBlockTableRecord::cast(AcDbImpl::peek(space));
    AcDbObjectId id;
    m_Impl->add(entity, space, id);
    ++m_EntityCount[space];
    AcDbImpl::appendToRecord(block, id);
    entity->close();
    const std::string handle = HandleKey(valueOf(record, 5));
    if (!handle.empty()) m_Handles.emplace(handle, id);
  }

  // Where the entity being read goes: the block being defined, or in the
  // entities section model space, or paper space for an entity that says
  // so (group 67).
  AcDbObjectId targetSpace() const {
    if (m_Space == m_Db->currentSpaceId() && attributes.isInPaperSpace()) return m_Impl->paperSpace;
    return m_Space;
  }

  // A handle as a key: its hexadecimal digits in upper case, without
  // leading zeros.
  static std::string HandleKey(const std::string& text) {
    std::string key;
    for (char c : text) {
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      if (key.empty() && c == '0') continue;
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
  }

  // The line type of that name, made when missing; the null id for
  // "ByLayer" (an entity's default) or, unless asked for it, an empty name.
  AcDbObjectId findLinetype(const std::string& name, bool byLayerIsNull = false) {
    if (name.empty() || (byLayerIsNull && arxdb::SameName(Wide(name), L"ByLayer"))) return AcDbObjectId();
    return findOrCreate<AcDbLinetypeTableRecord>(m_Db->linetypeTableId(), Wide(name), true);
  }

  void resolveLinetypeStyles() {
    for (const DashStyle& use : m_DashStyles) {
      auto* linetype = AcDbLinetypeTableRecord::cast(AcDbImpl::peek(use.linetype));
      auto style = m_StyleHandles.find(use.handle);
      if (!linetype || style == m_StyleHandles.end() || use.dash >= linetype->dashes().size()) continue;
      std::vector<ArxLinetypeDash> dashes = linetype->dashes();
      dashes[use.dash].style = style->second;
      linetype->setDashes(dashes);
    }
  }

  // The groups of the drawing: the group dictionary is the entry
  // ACAD_GROUP of a dictionary of the objects section; each of its entries
  // (3 the name, 350 or 360 the handle) names a GROUP object with its
  // description (300), its unnamed flag (70), its selectable flag (71) and
  // the handles of its entities (340). Handles that name no entity of the
  // drawing are left out; a name the dictionary gives twice counts once.
  void readGroups() {
    std::map<std::string, const ScanRecord*> objects;
    std::string groupDictionary;
    bool inObjects = false;
    for (const ScanRecord& record : m_Scan.records) {
      if (record.type == "SECTION") {
        inObjects = valueOf(record, 2) == "OBJECTS";
        continue;
      }
      if (!inObjects) continue;
      const std::string handle = HandleKey(valueOf(record, 5));
      if (!handle.empty()) objects.emplace(handle, &record);
      if (record.type != "DICTIONARY" || !groupDictionary.empty()) continue;
      forEachEntry(record, [&](const std::string& name, const std::string& entry) {
        if (groupDictionary.empty() && arxdb::SameName(Wide(name), L"ACAD_GROUP")) groupDictionary = entry;
      });
    }
    auto dictionary = objects.find(groupDictionary);
    if (dictionary == objects.end()) return;
    auto* groups = AcDbDictionary::cast(AcDbImpl::peek(m_Impl->groups));
    forEachEntry(*dictionary->second, [&](const std::string& name, const std::string& entry) {
      auto found = objects.find(entry);
      if (name.empty() || found == objects.end() || found->second->type != "GROUP" ||
          groups->has(Wide(name).c_str()))
        return;
      const ScanRecord& record = *found->second;
      auto* group = new AcDbGroup(Wide(valueOf(record, 300)).c_str(), valueOf(record, 71) != "0");
      forEachValue(record, [&](int code, const std::string& value) {
        auto member = code == 340 ? m_Handles.find(HandleKey(value)) : m_Handles.end();
        if (member != m_Handles.end() && !group->has(member->second)) group->append(member->second);
      });
      AcDbImpl::setAnonymous(group, valueOf(record, 70) == "1" || name[0] == '*');
      const AcDbObjectId id = m_Impl->addClosed(group, m_Impl->groups);
      AcDbImpl::entries(groups).emplace_back(Wide(name), id);
    });
  }

  // Calls f(name, handle) for each entry of a dictionary record.
  template <typename F>
  void forEachEntry(const ScanRecord& record, F f) const {
    std::string name;
    forEachValue(record, [&](int code, const std::string& value) {
      if (code == 3) name = value;
      if ((code == 350 || code == 360) && !name.empty()) {
        f(name, HandleKey(value));
        name.clear();
      }
    });
  }

  // An old-style polyline: the POLYLINE object and the VERTEX objects
  // that follow it, up to its SEQEND (or the first object of another
  // kind). Its flags (70) tell the kind: 8 a 3D polyline, 16 a polygon
  // mesh of 71 by 72 vertices, 64 a polyface mesh of 71 vertices and 72
  // faces; else a 2D polyline in the plane of its normal at the elevation
  // of its group 30, with default widths 40 and 41. 1 closes it (a mesh:
  // in the M direction; 32 in N), 2 and 4 mark curve and spline fitting
  // (75 the spline's kind: 5 quadratic, 6 cubic), 128 the line type
  // running on across the vertices.
  void readOldPolyline(const ScanRecord& polyline) {
    struct Vertex {
      AcGePoint3d point;
      double startWidth = -1.0, endWidth = -1.0, bulge = 0.0, tangent = 0.0;
      int flags = 0;
      std::array<Adesk::Int16, 4> corners{{0, 0, 0, 0}};
    };
    std::vector<Vertex> vertices;
    for (size_t k = static_cast<size_t>(&polyline - m_Scan.records.data()) + 1;
         k < m_Scan.records.size() && m_Scan.records[k].type == "VERTEX"; ++k) {
      Vertex& v = vertices.emplace_back();
      forEachGroup(m_Scan.records[k], [&](int code, double value) {
        switch (code) {
          case 10: v.point.x = value; break;
          case 20: v.point.y = value; break;
          case 30: v.point.z = value; break;
          case 40: v.startWidth = value; break;
          case 41: v.endWidth = value; break;
          case 42: v.bulge = value; break;
          case 50: v.tangent = value * arxdb::kPi / 180.0; break;
          case 70: v.flags = Whole<int>(value); break;
          case 71: case 72: case 73: case 74: v.corners[static_cast<size_t>(code - 71)] = Whole<Adesk::Int16>(value); break;
          default: break;
        }
      });
    }
    int flags = 0, smooth = 0;
    long long m = 0, n = 0;
    double elevation = 0.0, startWidth = 0.0, endWidth = 0.0, mDensity = 0.0, nDensity = 0.0;
    forEachGroup(polyline, [&](int code, double value) {
      switch (code) {
        case 30: elevation = value; break;
        case 40: startWidth = value; break;
        case 41: endWidth = value; break;
        case 70: flags = Whole<int>(value); break;
        case 71: m = Whole<int>(value); break;
        case 72: n = Whole<int>(value); break;
        case 73: mDensity = value; break;
        case 74: nDensity = value; break;
        case 75: smooth = Whole<int>(value); break;
        default: break;
      }
    });
    const AcGeVector3d normal = extrusionNormal();
    if (flags & 64) {
      auto* mesh = new AcDbPolyFaceMesh;
      long long faces = 0;
      for (const Vertex& v : vertices) {
        if ((v.flags & 128) && !(v.flags & 64)) {
          mesh->appendFaceRecord(v.corners[0], v.corners[1], v.corners[2], v.corners[3]);
          ++faces;
        } else {
          mesh->appendVertex(v.point);
        }
      }
      const long long points = mesh->numVertices();
      if ((m > 0 && m != points) || (n > 0 && n != faces)) {
        delete mesh;
        return fail(polyline.line, L"the POLYLINE (a polyface mesh) claims " + std::to_wstring(m) +
                                       L" vertices and " + std::to_wstring(n) + L" faces (group codes 71 and 72) but holds " +
                                       std::to_wstring(points) + L" and " + std::to_wstring(faces));
      }
      return append(mesh, polyline);
    }
    if (flags & 16) {
      if (m < 1 || n < 1 || m > SHRT_MAX || n > SHRT_MAX || m * n != static_cast<long long>(vertices.size()))
        return fail(polyline.line, L"the POLYLINE (a polygon mesh) claims " + std::to_wstring(m) + L" by " +
                                       std::to_wstring(n) + L" vertices (group codes 71 and 72) but holds " +
                                       std::to_wstring(vertices.size()));
      AcGePoint3dArray points;
      for (const Vertex& v : vertices) points.append(v.point);
      const AcDb::PolyMeshType type = smooth == 5   ? AcDb::kQuadSurfaceMesh
                                      : smooth == 6 ? AcDb::kCubicSurfaceMesh
                                      : smooth == 8 ? AcDb::kBezierSurfaceMesh
                                                    : AcDb::kSimpleMesh;
      auto* mesh = new AcDbPolygonMesh(type, static_cast<Adesk::Int16>(m), static_cast<Adesk::Int16>(n), points,
                                       (flags & 1) != 0, (flags & 32) != 0);
      mesh->setMSurfaceDensity(Whole<Adesk::Int16>(mDensity));
      mesh->setNSurfaceDensity(Whole<Adesk::Int16>(nDensity));
      return append(mesh, polyline);
    }
    const bool closed = (flags & 1) != 0;
    if (flags & 8) {
      auto* polyline3d = new AcDb3dPolyline(AcDb::k3dSimplePoly, AcGePoint3dArray(), closed);
      if (flags & 4) polyline3d->setPolyType(smooth == 5 ? AcDb::k3dQuadSplinePoly : AcDb::k3dCubicSplinePoly);
      for (const Vertex& v : vertices) polyline3d->appendVertex(v.point, v.flags & ~32);
      return append(polyline3d, polyline);
    }
    auto* polyline2d = new AcDb2dPolyline(AcDb::k2dSimplePoly, AcGePoint3dArray(), elevation, closed, startWidth, endWidth);
    if (flags & 2) polyline2d->setPolyType(AcDb::k2dFitCurvePoly);
    if (flags & 4) polyline2d->setPolyType(smooth == 5 ? AcDb::k2dQuadSplinePoly : AcDb::k2dCubicSplinePoly);
    if (flags & 128) polyline2d->setLinetypeGenerationOn();
    polyline2d->setNormal(normal);
    for (const Vertex& v : vertices) {
      ArxPolyVertex vertex;
      vertex.point.set(v.point.x, v.point.y);
      vertex.bulge = v.bulge;
      vertex.startWidth = v.startWidth;
      vertex.endWidth = v.endWidth;
      vertex.flags = v.flags;
      vertex.tangent = v.tangent;
      polyline2d->appendVertex(vertex);
    }
    append(polyline2d, polyline);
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
    bool closed = (d.flags & 1) != 0;
    {
      auto* polyline = new AcDbPolyline(static_cast<unsigned>(m_PolyVertices.size()));
      for (size_t i = 0; i < m_PolyVertices.size(); ++i) {
        const ArxPolyVertex& v = m_PolyVertices[i];
        polyline->addVertexAt(static_cast<unsigned>(i), v.point, v.bulge, v.startWidth, v.endWidth);
      }
      polyline->setClosed(closed);
      polyline->setNormal(m_PolyNormal);
      polyline->setElevation(d.elevation);
      std::string width = m_PolyRecord.value(43);
      if (!width.empty()) polyline->setConstantWidth(std::strtod(width.c_str(), nullptr));
      append(polyline, m_PolyRecord);
    }
  }

  // A spline given by its fit points only: the control points and knots of
  // the cubic through them (a zero tangent counts as not given), as the
  // host computes them when it opens such a drawing.
  AcGePoint3dArray FitPoints() const {
    AcGePoint3dArray fits;
    for (const DL_FitPointData& f : m_Fits) fits.append(AcGePoint3d(f.x, f.y, f.z));
    return fits;
  }

  bool FitSplineData(const AcGeVector3d& startTangent, const AcGeVector3d& endTangent, AcGePoint3dArray& points,
                     AcGeDoubleArray& knots, AcGeDoubleArray& weights) const {
    const AcGeNurbCurve3d curve(FitPoints(), startTangent, endTangent, !startTangent.isZeroLength(),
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
    if (points.isEmpty() && m_Fits.empty())
      return fail(m_SplineRecord.line, L"a spline needs control points or fit points");
    // Fit points that give no curve (they all coincide) are held as they
    // stand, the curve a cubic whose control points are all at that point.
    if (points.isEmpty() && !FitSplineData(startTangent, endTangent, points, knots, weights)) {
      const AcGePoint3d at(m_Fits[0].x, m_Fits[0].y, m_Fits[0].z);
      for (int i = 0; i < 4; ++i) points.append(at);
      for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) knots.append(k);
      weights.removeAll();
    }
    auto* spline = new AcDbSpline;
    // Control points made from fit points are those of a clamped cubic.
    const bool fromFits = m_Controls.empty();
    const int degree = fromFits ? 3 : static_cast<int>(d.degree);
    if (spline->setNurbsData(degree, rational, (d.flags & 1) != 0, !fromFits && (d.flags & 2) != 0, points, knots,
                             weights) != Acad::eOk) {
      delete spline;
      return fail(m_SplineRecord.line, L"the spline's degree, knots, control points and weights do not fit together");
    }
    if (!m_Fits.empty()) spline->setFitData(FitPoints(), static_cast<int>(d.degree), 0.0, startTangent, endTangent);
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
    for (const HatchLoop& loop : ReadHatchLoops(m_Scan, m_HatchRecord))
      if (loop.supported && loop.vertices.length() >= 2)
        hatch->appendLoop(loop.type & ~AcDbHatch::kPolyline, loop.vertices, loop.bulges);
    hatch->evaluateHatch();
    append(hatch, m_HatchRecord);
  }

  AcDbDatabase* m_Db;
  AcDbImpl* m_Impl;
  const Scan& m_Scan;
  const ScanRecord* m_Finished = nullptr;
  int m_GroupLine = 0;
  AcDbObjectId m_Space;
  std::string m_CurrentLayer, m_TextStyle;
  std::set<std::string> m_Defined;
  std::map<std::string, int> m_Referenced;
  std::vector<InsertEdge> m_Inserts;
  std::map<AcDbObjectId, long long> m_EntityCount, m_Inserted;
  std::map<AcDbObjectId, std::map<std::wstring, AcDbObjectId>> m_Index;
  // The entities and text styles by their handles in the file; the text
  // styles that line type elements name.
  std::map<std::string, AcDbObjectId> m_Handles, m_StyleHandles;
  struct DashStyle {
    AcDbObjectId linetype;
    size_t dash;
    std::string handle;
  };
  std::vector<DashStyle> m_DashStyles;
  std::string m_MTextChunks;
  std::wstring m_Error;
  int m_ErrorLine = 0;

  Pending m_Pending = kNone;
  ScanRecord m_PolyRecord, m_SplineRecord, m_HatchRecord;
  DL_PolylineData m_PolyData{0, 0, 0, 0};
  AcGeVector3d m_PolyNormal, m_HatchNormal;
  std::vector<ArxPolyVertex> m_PolyVertices;
  DL_SplineData m_SplineData{0, 0, 0, 0, 0};
  std::vector<double> m_Knots;
  std::vector<DL_ControlPointData> m_Controls;
  std::vector<DL_FitPointData> m_Fits;
  DL_HatchData m_HatchData;
  double m_HatchElevation = 0.0;
};

}  // namespace

}  // namespace arxdxf

namespace arxdxf {

namespace {

// One group's two lines as the library's line reader takes them.
class GroupBuffer : public std::streambuf {
 public:
  void set(int code, std::string_view value) {
    m_Text = std::to_string(code);
    m_Text += '\n';
    m_Text += value;
    m_Text += '\n';
    setg(m_Text.data(), m_Text.data(), m_Text.data() + m_Text.size());
  }

 private:
  std::string m_Text;
};

// Hands the checked groups to the library one at a time, telling the
// builder which object each group finishes. Whatever the library throws
// ends the reading with the line of the group it was given.
bool Feed(const Scan& scan, Builder& builder, arxsim::DrawingError& error) {
  int line = 0;
  try {
    DL_Dxf dxf;
    GroupBuffer buffer;
    std::istream in(&buffer);
    auto give = [&](int code, std::string_view value) {
      buffer.set(code, value);
      in.clear();
      dxf.readDxfGroups(in, &builder);
    };
    // The library sets up its reading state only in its own entry points;
    // an empty stream sets it up and reads nothing.
    std::istringstream nothing;
    dxf.in(nothing, &builder);
    // Without a comment naming the library's version, the library reads a
    // multiline text's angle by a version it never set; files from other
    // programs give it in degrees, as the present version reads it.
    give(999, "dxflib " DL_VERSION);
    size_t next = 0;
    const ScanRecord* open = nullptr;
    const OwnLists* own = nullptr;
    for (const Group& group : scan.groups) {
      line = group.line;
      if (group.startsRecord) {
        builder.setFinished(open, group.line);
        give(group.code, group.value);
        open = &scan.records[next++];
        own = group.code == 0 ? OwnListsOf(open->type) : nullptr;
        if (own)
          for (int code : own->counts) give(code, "0");
      } else if (group.code == 9) {
        // The library would take it for a header variable: the builder
        // reads it from the scan.
      } else if (!own || (std::find(own->counts.begin(), own->counts.end(), group.code) == own->counts.end() &&
                          std::find(own->entries.begin(), own->entries.end(), group.code) == own->entries.end())) {
        give(group.code, group.value);
      }
      if (builder.failed()) return true;
    }
  } catch (const std::bad_alloc&) {
    error.line = line;
    error.message = L"the drawing needs more memory than there is";
    return false;
  } catch (const std::exception& e) {
    error.line = line;
    error.message = L"the DXF library could not read the drawing (" + w32sim::FromUtf8(e.what()) + L")";
    return false;
  }
  return true;
}

// The bytes of a drawing file. Only a regular file is read: a folder, a
// pipe or a device is refused at once (it is opened without waiting, so
// that a pipe with no writer cannot hold the reader).
bool ReadDrawingFile(const std::wstring& path, std::string& text, arxsim::DrawingError& error) {
  if (path.find(L'\0') != std::wstring::npos) {
    error.message = L"a file name cannot hold a NUL character";
    return false;
  }
  int fd = ::open(w32sim::ToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error.message = L"cannot open the drawing";
    return false;
  }
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  if (ok && S_ISDIR(info.st_mode)) {
    error.message = L"is a folder, not a drawing";
    ok = false;
  } else if (ok && !S_ISREG(info.st_mode)) {
    error.message = L"is not a regular file";
    ok = false;
  } else if (!ok) {
    error.message = L"cannot read the drawing";
  }
  if (ok) {
    text.clear();
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error.message = L"cannot read the drawing";
        ok = false;
      }
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

}  // namespace arxdxf

namespace arxsim {

std::unique_ptr<AcDbDatabase> ReadDxf(const std::wstring& path, DrawingError& error) {
  error = DrawingError();
  error.path = path;
  std::string bytes;
  if (!arxdxf::ReadDrawingFile(path, bytes, error)) return nullptr;
  const std::string text = arxdxf::DecodeDrawingText(bytes);
  bytes.clear();
  arxdxf::Scan scan;
  if (!arxdxf::ScanDxf(text, path, scan, error)) return nullptr;
  auto db = std::make_unique<AcDbDatabase>();
  arxdxf::Builder builder(db.get(), scan);
  if (!arxdxf::Feed(scan, builder, error)) return nullptr;
  builder.finish();
  if (builder.failed()) {
    error.line = builder.errorLine();
    error.message = builder.errorText();
    return nullptr;
  }
  return db;
}

}  // namespace arxsim
