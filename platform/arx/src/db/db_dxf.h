// What the DXF reader's check pass hands to the builder, and the text
// encoding of drawing files.
#pragma once

#include <arx/db_standin.h>

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace arxdxf {

// One group of the file: its code, its value as the DXF library is given it
// (numbers and object types without surrounding blanks, other text as
// written, without the end of line), the line of its code, and whether it
// starts a record (a group 0, or a header variable's group 9; elsewhere a
// group 9 is a text of its object, such as a line type element's).
struct Group {
  int code = 0;
  std::string_view value;
  int line = 0;
  bool startsRecord = false;
};

// One object of the file, from a group 0 (or a header variable's group 9)
// to the next: its type, the line of its type name and the codes the DXF
// library does not pass on.
struct ScanRecord {
  std::string type;
  int line = 0;
  std::vector<std::pair<int, std::string>> codes;
  // Its groups in the scan, from its group 0 (or 9) on.
  size_t firstGroup = 0, endGroup = 0;
  std::string value(int code) const {
    for (const auto& c : codes)
      if (c.first == code) return c.second;
    return std::string();
  }
};

// The groups in file order, and one record per group 0 or 9 among them, in
// the same order. The values point into the text that was scanned, or into
// the scan's own texts for values given to the library in place of
// others: a number in its short form, or for a text that the library's
// line reader cannot take whole (over 1023 characters), a stand-in that
// names it. The library hands stand-ins on unchanged; `expand` gives back
// the text.
struct Scan {
  std::vector<Group> groups;
  std::vector<ScanRecord> records;
  std::deque<std::string> fedTexts;
  std::vector<std::string> longTexts;
  std::map<std::string, size_t, std::less<>> longTextIndex;

  static constexpr char kStandInMark = '\x1a';
  std::string expand(const std::string& value) const;
};

// The bytes of a drawing file as UTF-8, by the file's release and code
// page, with the \U+XXXX escapes as the characters they name; the lines
// stay where they are.
std::string DecodeDrawingText(const std::string& bytes);
// A drawing's text in UTF-8 as a release 2000 file holds it: in the code
// page that holds the most of its characters (the western one for plain
// ASCII), with \U+XXXX for what the page lacks; codePage gets the page's
// name ("ANSI_1252", "ANSI_1251" ...).
std::string EncodeDrawingText(const std::string& utf8, std::string& codePage);

// Checks the group structure: integer group codes, a value for each,
// numbers where the code wants one (finite), sections closed, the end
// marker present, and every list count an object claims against the
// entries it holds.
bool ScanDxf(const std::string& text, const std::wstring& path, Scan& scan, arxsim::DrawingError& error);

}  // namespace arxdxf
