// The text encoding of drawing files. Files of release 2007 and later hold
// UTF-8; older ones hold the bytes of the code page their header names
// ($DWGCODEPAGE), with the characters the code page lacks written as
// \U+XXXX. Programs that write UTF-8 into an older release name no code
// page or the western one, so such a file is read as UTF-8 when its bytes
// are valid UTF-8.
#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <win32/standin.h>

#include "db_dxf.h"

namespace arxdxf {

namespace {

// The code pages a drawing is saved in: the one that holds the most of the
// drawing's characters (the first of them on a tie).
constexpr const char* kSaveCodePages[] = {"ANSI_1252", "ANSI_1251", "ANSI_1250", "ANSI_1253", "ANSI_1254",
                                          "ANSI_1257"};
constexpr const char* kWesternCodePage = "ANSI_1252";

// The system converter's name of a drawing's code page; null for UTF-8.
std::string ConverterName(std::string page) {
  for (char& c : page) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (page == "UTF8" || page == "UTF-8") return std::string();
  if (page == "ANSI_936") return "GBK";
  if (page == "ANSI_950") return "BIG5";
  for (const char* prefix : {"ANSI_", "DOS"})
    if (page.rfind(prefix, 0) == 0 && page.size() > std::strlen(prefix)) return "CP" + page.substr(std::strlen(prefix));
  return "CP1252";
}

void AppendUtf8(char32_t c, std::string& out) { out += w32sim::ToUtf8(std::wstring(1, static_cast<wchar_t>(c))); }

// Well-formed UTF-8 decodes and encodes back to the same bytes.
bool IsValidUtf8(const std::string& s) { return w32sim::ToUtf8(w32sim::FromUtf8(s)) == s; }

// The bytes in the named code page as UTF-8; a byte the code page does not
// define becomes U+FFFD.
std::string FromCodePage(const std::string& bytes, const std::string& converter) {
  iconv_t cd = iconv_open("UTF-8", converter.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "CP1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) return bytes;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* to = buffer;
    size_t toLeft = sizeof buffer;
    const size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
    out.append(buffer, static_cast<size_t>(to - buffer));
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      AppendUtf8(0xFFFD, out);
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// \U+XXXX as the character it names (a pair of surrogates as one
// character), except for line ends and other control characters, which
// would change the lines of the file.
std::string DecodeEscapes(const std::string& text) {
  if (text.find("\\U+") == std::string::npos && text.find("\\u+") == std::string::npos) return text;
  auto unitAt = [&text](size_t i) -> long {
    if (i + 6 >= text.size() || text[i] != '\\' || (text[i + 1] != 'U' && text[i + 1] != 'u') || text[i + 2] != '+')
      return -1;
    long c = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = HexDigit(text[i + 3 + k]);
      if (d < 0) return -1;
      c = c * 16 + d;
    }
    return c;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const long c = unitAt(i);
    if (c >= 0xD800 && c < 0xDC00) {
      const long low = unitAt(i + 7);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(static_cast<char32_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00)), out);
        i += 13;
        continue;
      }
    } else if (c >= 0x20 && !(c >= 0xDC00 && c <= 0xDFFF)) {
      AppendUtf8(static_cast<char32_t>(c), out);
      i += 6;
      continue;
    }
    out += text[i];
  }
  return out;
}

// The value of a header variable (the group after its group 9), without
// blanks; empty when the header does not give it.
std::string HeaderValue(const std::string& text, const char* variable) {
  const std::string key = std::string("\n") + variable;
  size_t at = text.find(key);
  if (at == std::string::npos) return std::string();
  const size_t header = text.find("ENDSEC");
  if (header != std::string::npos && at > header) return std::string();
  // Past the variable's line and the value's group code line.
  for (int skip = 0; skip < 2 && at != std::string::npos; ++skip) at = text.find('\n', at + 1);
  if (at == std::string::npos) return std::string();
  const size_t end = text.find('\n', at + 1);
  std::string value = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  const size_t b = value.find_first_not_of(" \t\r"), e = value.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : value.substr(b, e - b + 1);
}

// The byte of each character of a single-byte code page above 0x7F.
const std::map<char32_t, unsigned char>& HighCharacters(const std::string& page) {
  static std::mutex mutex;
  static std::map<std::string, std::map<char32_t, unsigned char>> tables;
  std::lock_guard<std::mutex> lock(mutex);
  auto found = tables.find(page);
  if (found != tables.end()) return found->second;
  std::map<char32_t, unsigned char>& table = tables[page];
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::wstring one = w32sim::FromUtf8(FromCodePage(std::string(1, static_cast<char>(b)), ConverterName(page)));
    if (one.size() == 1 && one[0] > 0x7F && one[0] != 0xFFFD)
      table.emplace(static_cast<char32_t>(one[0]), static_cast<unsigned char>(b));
  }
  return table;
}

}  // namespace

std::string DecodeDrawingText(const std::string& bytes) {
  const std::string version = HeaderValue(bytes, "$ACADVER");
  bool utf8 = version.size() == 6 && version.rfind("AC", 0) == 0 && version >= "AC1021";
  if (!utf8) {
    const std::string page = HeaderValue(bytes, "$DWGCODEPAGE");
    std::string converter = ConverterName(page.empty() ? kWesternCodePage : page);
    if (converter.empty()) {
      utf8 = true;
    } else if ((page.empty() || converter == "CP1252") && IsValidUtf8(bytes)) {
      utf8 = true;
    } else {
      return DecodeEscapes(FromCodePage(bytes, converter));
    }
  }
  return DecodeEscapes(bytes);
}

std::string EncodeDrawingText(const std::string& utf8, std::string& codePage) {
  codePage = kWesternCodePage;
  const std::wstring text = w32sim::FromUtf8(utf8);
  std::map<char32_t, size_t> used;
  for (wchar_t c : text)
    if (static_cast<char32_t>(c) > 0x7F) ++used[static_cast<char32_t>(c)];
  if (used.empty()) return utf8;
  size_t best = 0;
  for (const char* page : kSaveCodePages) {
    const auto& table = HighCharacters(page);
    size_t held = 0;
    for (const auto& c : used) held += table.count(c.first) ? c.second : 0;
    if (held > best) {
      best = held;
      codePage = page;
    }
  }
  const auto& table = HighCharacters(codePage);
  std::string out;
  out.reserve(utf8.size());
  auto escape = [&out](unsigned long unit) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "\\U+%04lX", unit & 0xFFFF);
    out += hex;
  };
  for (wchar_t w : text) {
    const auto c = static_cast<char32_t>(w);
    if (c <= 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    auto byte = table.find(c);
    if (byte != table.end()) {
      out += static_cast<char>(byte->second);
    } else if (c >= 0x10000) {
      // What the code page lacks, as UTF-16 units.
      escape(0xD800 + ((c - 0x10000) >> 10));
      escape(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      escape(c);
    }
  }
  return out;
}

}  // namespace arxdxf
