// mrc: the stand-in's resource compiler.
//
//   mrc SCRIPT.rc -o OUT.cpp [-d OUT.d] [-I DIR]...
//
// Reads a resource script in the usual syntax (the subset the project uses)
// and writes a C++ source that holds every resource as data and registers the
// table with the Win32 stand-in when the module is loaded, so that
// FindResourceW, LoadResource and friends find them.
//
// Preprocessing: #include (headers contribute only their object-like
// #defines), #define, #undef, #ifdef, #ifndef, #if with 0/1/defined(), #else,
// #endif; RC_INVOKED is defined.
#include "mrc.h"
#include "utf8.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace mrc {

// --- Diagnostics ------------------------------------------------------------

Error::Error(const SourcePos& pos, const std::string& message)
    : std::runtime_error(pos.file + ":" + std::to_string(pos.line) + ": error: " + message) {}

// --- Preprocessor -----------------------------------------------------------

namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Removes // and /* */ comments, keeping string literals and line structure.
std::string StripComments(const std::string& text, bool& inBlock) {
  std::string out;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inBlock) {
      if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
        inBlock = false;
        ++i;
      }
      continue;
    }
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      out += c;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      break;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      inBlock = true;
      ++i;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Preprocessor::Preprocessor(std::vector<std::string> includeDirs) : m_IncludeDirs(std::move(includeDirs)) {
  m_Defines["RC_INVOKED"] = "1";
}

std::string Preprocessor::Resolve(const std::string& name, const std::string& fromDir, bool quoted) const {
  auto exists = [](const std::string& p) {
    std::ifstream f(p);
    return f.good();
  };
  if (!name.empty() && name[0] == '/') return exists(name) ? name : "";
  if (quoted && exists(fromDir + "/" + name)) return fromDir + "/" + name;
  for (const auto& dir : m_IncludeDirs)
    if (exists(dir + "/" + name)) return dir + "/" + name;
  return "";
}

void Preprocessor::Run(const std::string& path, bool statements) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(SourcePos{path, 0}, "cannot open file");
  if (!m_Seen.insert(path).second && !statements) return;  // headers once
  m_Files.push_back(path);
  std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
  if (dir.empty()) dir = ".";

  struct Cond {
    bool active;       // this branch is taken
    bool parentActive; // the enclosing region is taken
    bool taken;        // some branch of this #if was taken
  };
  std::vector<Cond> conds;
  auto active = [&]() { return conds.empty() || conds.back().active; };

  std::string raw;
  int lineNo = 0;
  bool inBlock = false;
  std::string pending;
  int pendingLine = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (lineNo == 1 && raw.size() >= 3 && static_cast<unsigned char>(raw[0]) == 0xEF) raw = raw.substr(3);  // BOM
    // Line continuation.
    if (!raw.empty() && raw.back() == '\\') {
      if (pending.empty()) pendingLine = lineNo;
      pending += raw.substr(0, raw.size() - 1);
      continue;
    }
    std::string line = pending + raw;
    int at = pending.empty() ? lineNo : pendingLine;
    pending.clear();
    line = StripComments(line, inBlock);
    SourcePos pos{path, at};
    std::string t = Trim(line);
    if (!t.empty() && t[0] == '#') {
      std::string body = Trim(t.substr(1));
      size_t sp = 0;
      while (sp < body.size() && IsIdentChar(body[sp])) ++sp;
      std::string directive = body.substr(0, sp);
      std::string rest = Trim(body.substr(sp));
      if (directive == "ifdef" || directive == "ifndef") {
        bool def = m_Defines.count(rest) > 0;
        bool take = directive == "ifdef" ? def : !def;
        bool parent = active();
        conds.push_back({parent && take, parent, take});
      } else if (directive == "if") {
        bool take = EvaluateCondition(rest, pos);
        bool parent = active();
        conds.push_back({parent && take, parent, take});
      } else if (directive == "elif") {
        if (conds.empty()) throw Error(pos, "#elif without #if");
        Cond& c = conds.back();
        bool take = !c.taken && EvaluateCondition(rest, pos);
        c.active = c.parentActive && take;
        c.taken = c.taken || take;
      } else if (directive == "else") {
        if (conds.empty()) throw Error(pos, "#else without #if");
        Cond& c = conds.back();
        c.active = c.parentActive && !c.taken;
        c.taken = true;
      } else if (directive == "endif") {
        if (conds.empty()) throw Error(pos, "#endif without #if");
        conds.pop_back();
      } else if (!active()) {
        // skipped region
      } else if (directive == "include") {
        if (rest.size() < 2) throw Error(pos, "malformed #include");
        bool quoted = rest[0] == '"';
        char close = quoted ? '"' : '>';
        size_t end = rest.find(close, 1);
        if ((rest[0] != '"' && rest[0] != '<') || end == std::string::npos) throw Error(pos, "malformed #include");
        std::string name = rest.substr(1, end - 1);
        std::string found = Resolve(name, dir, quoted);
        if (found.empty()) throw Error(pos, "cannot find include file \"" + name + "\"");
        Run(found, EndsWith(found, ".rc") || EndsWith(found, ".rc2"));
      } else if (directive == "define") {
        size_t n = 0;
        while (n < rest.size() && IsIdentChar(rest[n])) ++n;
        std::string name = rest.substr(0, n);
        if (name.empty() || !IsIdentStart(name[0])) throw Error(pos, "malformed #define");
        if (n < rest.size() && rest[n] == '(') continue;  // function-like macros are not used in scripts
        m_Defines[name] = Trim(rest.substr(n));
      } else if (directive == "undef") {
        m_Defines.erase(rest);
      } else if (directive == "pragma" || directive == "error" || directive == "line") {
        if (directive == "error") throw Error(pos, "#error " + rest);
      } else {
        throw Error(pos, "unknown directive #" + directive);
      }
      continue;
    }
    if (!statements || !active()) continue;
    m_Lines.push_back({line, pos});
  }
  if (!conds.empty()) throw Error(SourcePos{path, lineNo}, "missing #endif");
}

bool Preprocessor::EvaluateCondition(const std::string& text, const SourcePos& pos) const {
  std::string t = Trim(text);
  bool negate = false;
  if (!t.empty() && t[0] == '!') {
    negate = true;
    t = Trim(t.substr(1));
  }
  bool value;
  if (t.rfind("defined", 0) == 0) {
    std::string arg = Trim(t.substr(7));
    if (!arg.empty() && arg.front() == '(' && arg.back() == ')') arg = Trim(arg.substr(1, arg.size() - 2));
    value = m_Defines.count(arg) > 0;
  } else {
    int64_t v = 0;
    if (!EvaluateDefine(t, &v, 0)) throw Error(pos, "cannot evaluate #if " + text);
    value = v != 0;
  }
  return negate ? !value : value;
}

bool Preprocessor::IsDefined(const std::string& name) const { return m_Defines.count(name) > 0; }

std::string Preprocessor::DefineText(const std::string& name) const {
  auto it = m_Defines.find(name);
  return it == m_Defines.end() ? std::string() : it->second;
}

bool Preprocessor::EvaluateDefine(const std::string& expression, int64_t* value, int depth) const {
  if (depth > 32) return false;
  Lexer lexer(expression, SourcePos{"<define>", 0});
  std::vector<Token> tokens;
  try {
    for (Token tok = lexer.Next(); tok.kind != Token::kEnd; tok = lexer.Next()) tokens.push_back(tok);
  } catch (const Error&) {
    return false;
  }
  size_t i = 0;
  bool ok = true;
  int64_t v = ParseOr(tokens, i, ok, depth);
  if (!ok || i != tokens.size()) return false;
  *value = v;
  return true;
}

// A tiny recursive-descent evaluator for the constant expressions of headers
// and scripts: | ^ & << >> + - * / ~ ! unary minus, parentheses, casts to
// integer types (ignored), numbers and defined names.
int64_t Preprocessor::ParseOr(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const {
  int64_t v = ParseXor(t, i, ok, depth);
  while (ok && i < t.size() && t[i].IsPunct("|")) {
    ++i;
    v |= ParseXor(t, i, ok, depth);
  }
  return v;
}
int64_t Preprocessor::ParseXor(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const {
  int64_t v = ParseAnd(t, i, ok, depth);
  while (ok && i < t.size() && t[i].IsPunct("^")) {
    ++i;
    v ^= ParseAnd(t, i, ok, depth);
  }
  return v;
}
int64_t Preprocessor::ParseAnd(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const {
  int64_t v = ParseShift(t, i, ok, depth);
  while (ok && i < t.size() && t[i].IsPunct("&")) {
    ++i;
    v &= ParseShift(t, i, ok, depth);
  }
  return v;
}
int64_t Preprocessor::ParseShift(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const {
  int64_t v = ParseSum(t, i, ok, depth);
  while (ok && i < t.size() && (t[i].IsPunct("<<") || t[i].IsPunct(">>"))) {
    bool left = t[i].IsPunct("<<");
    ++i;
    int64_t r = ParseSum(t, i, ok, depth);
    if (r < 0 || r > 62) {
      ok = false;
      return 0;
    }
    v = left ? static_cast<int64_t>(static_cast<uint64_t>(v) << r) : (v >> r);
  }
  return v;
}
int64_t Preprocessor::ParseSum(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const {
  int64_t v = ParseProduct(t, i, ok, depth);
  while (ok && i < t.size() && (t[i].IsPunct("+") || t[i].IsPunct("-"))) {
    bool plus = t[i].IsPunct("+");
    ++i;
    int64_t r = ParseProduct(t, i, ok, depth);
    v = plus ? v + r : v - r;
  }
  return v;
}
int64_t Preprocessor::ParseProduct(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const {
  int64_t v = ParseUnary(t, i, ok, depth);
  while (ok && i < t.size() && (t[i].IsPunct("*") || t[i].IsPunct("/"))) {
    bool mul = t[i].IsPunct("*");
    ++i;
    int64_t r = ParseUnary(t, i, ok, depth);
    if (!mul && r == 0) {
      ok = false;
      return 0;
    }
    v = mul ? v * r : v / r;
  }
  return v;
}
int64_t Preprocessor::ParseUnary(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const {
  if (i >= t.size()) {
    ok = false;
    return 0;
  }
  if (t[i].IsPunct("~")) {
    ++i;
    return static_cast<int64_t>(~static_cast<uint32_t>(ParseUnary(t, i, ok, depth)));
  }
  if (t[i].IsPunct("-")) {
    ++i;
    return -ParseUnary(t, i, ok, depth);
  }
  if (t[i].IsPunct("+")) {
    ++i;
    return ParseUnary(t, i, ok, depth);
  }
  if (t[i].IsPunct("!")) {
    ++i;
    return ParseUnary(t, i, ok, depth) == 0 ? 1 : 0;
  }
  if (t[i].IsPunct("(")) {
    // A cast to an integer type is skipped: (DWORD)x, (WORD)(x).
    if (i + 2 < t.size() && t[i + 1].kind == Token::kIdent && t[i + 2].IsPunct(")") && IsTypeName(t[i + 1].text)) {
      i += 3;
      return ParseUnary(t, i, ok, depth);
    }
    ++i;
    int64_t v = ParseOr(t, i, ok, depth);
    if (i >= t.size() || !t[i].IsPunct(")")) {
      ok = false;
      return 0;
    }
    ++i;
    return v;
  }
  if (t[i].kind == Token::kNumber) return t[i++].number;
  if (t[i].kind == Token::kIdent) {
    std::string name = t[i++].text;
    auto it = m_Defines.find(name);
    int64_t v = 0;
    if (it == m_Defines.end() || !EvaluateDefine(it->second, &v, depth + 1)) {
      ok = false;
      return 0;
    }
    return v;
  }
  ok = false;
  return 0;
}

bool Preprocessor::IsTypeName(const std::string& name) {
  static const char* kTypes[] = {"DWORD", "WORD",  "BYTE",     "LONG",      "ULONG",    "UINT", "INT",
                                 "int",   "short", "unsigned", "ULONG_PTR", "LONG_PTR", "SHORT"};
  for (const char* k : kTypes)
    if (name == k) return true;
  return false;
}

// --- Lexer ------------------------------------------------------------------

Lexer::Lexer(const std::string& text, SourcePos pos) : m_Text(text), m_Pos(std::move(pos)) {}

Token Lexer::Next() {
  while (m_At < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_At]))) ++m_At;
  Token tok;
  tok.pos = m_Pos;
  if (m_At >= m_Text.size()) {
    tok.kind = Token::kEnd;
    return tok;
  }
  char c = m_Text[m_At];
  if ((c == 'L' || c == 'l') && m_At + 1 < m_Text.size() && m_Text[m_At + 1] == '"') {
    ++m_At;
    c = '"';
  }
  if (c == '"') {
    ++m_At;
    tok.kind = Token::kString;
    for (;;) {
      if (m_At >= m_Text.size()) throw Error(m_Pos, "unterminated string");
      char s = m_Text[m_At++];
      if (s == '"') {
        if (m_At < m_Text.size() && m_Text[m_At] == '"') {  // "" inside a string
          tok.text += '"';
          ++m_At;
          continue;
        }
        break;
      }
      if (s == '\\' && m_At < m_Text.size()) {
        char e = m_Text[m_At++];
        switch (e) {
          case 'n': tok.text += '\n'; break;
          case 't': tok.text += '\t'; break;
          case 'r': tok.text += '\r'; break;
          case 'a': tok.text += '\b'; break;  // right-aligns menu accelerator text
          case '0': tok.text += '\0'; break;
          case '\\': tok.text += '\\'; break;
          case '"': tok.text += '"'; break;
          default: tok.text += '\\'; tok.text += e; break;
        }
        continue;
      }
      tok.text += s;
    }
    return tok;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    size_t start = m_At;
    int base = 10;
    if (c == '0' && m_At + 1 < m_Text.size() && (m_Text[m_At + 1] == 'x' || m_Text[m_At + 1] == 'X')) {
      base = 16;
      m_At += 2;
    }
    uint64_t v = 0;
    bool any = false;
    while (m_At < m_Text.size()) {
      char d = m_Text[m_At];
      int digit;
      if (d >= '0' && d <= '9') digit = d - '0';
      else if (base == 16 && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
      else if (base == 16 && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
      else break;
      v = v * base + digit;
      if (v > 0xFFFFFFFFull) throw Error(m_Pos, "number too large");
      any = true;
      ++m_At;
    }
    if (!any) throw Error(m_Pos, "malformed number");
    while (m_At < m_Text.size() && std::strchr("lLuU", m_Text[m_At])) ++m_At;
    if (m_At < m_Text.size() && IsIdentChar(m_Text[m_At])) throw Error(m_Pos, "malformed number " + m_Text.substr(start, m_At - start + 1));
    tok.kind = Token::kNumber;
    tok.number = static_cast<int64_t>(v);
    tok.text = m_Text.substr(start, m_At - start);
    return tok;
  }
  if (IsIdentStart(c)) {
    size_t start = m_At;
    while (m_At < m_Text.size() && (IsIdentChar(m_Text[m_At]) || m_Text[m_At] == '.')) ++m_At;
    tok.kind = Token::kIdent;
    tok.text = m_Text.substr(start, m_At - start);
    return tok;
  }
  static const char* kTwo[] = {"<<", ">>"};
  for (const char* two : kTwo) {
    if (m_Text.compare(m_At, 2, two) == 0) {
      m_At += 2;
      tok.kind = Token::kPunct;
      tok.text = two;
      return tok;
    }
  }
  if (std::strchr(",|&^+-*/~!(){}", c)) {
    ++m_At;
    tok.kind = Token::kPunct;
    tok.text = std::string(1, c);
    return tok;
  }
  throw Error(m_Pos, std::string("unexpected character '") + c + "'");
}

// --- Tokens of the whole script -------------------------------------------

TokenStream::TokenStream(const std::vector<Preprocessor::Line>& lines) {
  for (const auto& line : lines) {
    Lexer lexer(line.text, line.pos);
    for (Token t = lexer.Next(); t.kind != Token::kEnd; t = lexer.Next()) {
      // BEGIN and END are spelled as braces too.
      if (t.kind == Token::kIdent && (t.text == "BEGIN" || t.text == "END")) {
        t.kind = Token::kPunct;
        t.text = t.text == "BEGIN" ? "{" : "}";
      }
      m_Tokens.push_back(t);
    }
  }
  Token end;
  end.kind = Token::kEnd;
  end.pos = lines.empty() ? SourcePos{"<script>", 0} : lines.back().pos;
  m_Tokens.push_back(end);
}

const Token& TokenStream::Peek(size_t ahead) const {
  size_t i = std::min(m_At + ahead, m_Tokens.size() - 1);
  return m_Tokens[i];
}

Token TokenStream::Take() {
  Token t = Peek();
  if (m_At < m_Tokens.size() - 1) ++m_At;
  return t;
}

void TokenStream::Expect(const char* punct) {
  Token t = Take();
  if (!t.IsPunct(punct)) throw Error(t.pos, std::string("expected '") + punct + "' but found '" + t.text + "'");
}

bool TokenStream::TakeIf(const char* punct) {
  if (Peek().IsPunct(punct)) {
    Take();
    return true;
  }
  return false;
}

// --- Wide text ----------------------------------------------------------------

std::wstring Widen(const std::string& text, const SourcePos& pos) {
  std::wstring out;
  if (!w32sim::utf8::Decode(text, w32sim::utf8::OnError::kReject, out)) throw Error(pos, "text is not UTF-8");
  return out;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void Blob::Align4() {
  while (bytes.size() % 4) bytes.push_back(0);
}
void Blob::U16(uint32_t v) {
  bytes.push_back(static_cast<uint8_t>(v));
  bytes.push_back(static_cast<uint8_t>(v >> 8));
}
void Blob::U32(uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void Blob::I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
void Blob::WChars(const std::wstring& text) {
  for (wchar_t c : text) U32(static_cast<uint32_t>(c));
}
void Blob::WString(const std::wstring& text) {
  WChars(text);
  U32(0);
}
void Blob::Raw(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + size);
}

// --- The compiler ------------------------------------------------------------

Compiler::Compiler(Preprocessor& pre, TokenStream& tokens) : m_Pre(pre), m_Tokens(tokens) {}

int64_t Compiler::Expression() {
  // Gather the tokens of one expression: up to a ',' or a token that cannot
  // continue an expression, then evaluate them like a #define value.
  std::string text;
  int parens = 0;
  bool expectOperand = true;
  SourcePos pos = m_Tokens.Peek().pos;
  for (;;) {
    const Token& t = m_Tokens.Peek();
    if (t.kind == Token::kEnd) break;
    if (t.kind == Token::kPunct) {
      if (t.text == "," && parens == 0) break;
      if (t.text == "{" || t.text == "}") break;
      if (t.text == ")" && parens == 0) break;
      if (t.text == "(") ++parens;
      if (t.text == ")") --parens;
      bool isOperandStart = t.text == "(" || t.text == "~" || t.text == "!" || ((t.text == "-" || t.text == "+") && expectOperand);
      if (!expectOperand && isOperandStart && t.text == "(") break;
      expectOperand = t.text != ")";
    } else {
      if (!expectOperand) break;  // two operands in a row: the next item starts
      expectOperand = false;
    }
    text += m_Tokens.Take().text + " ";
  }
  int64_t v = 0;
  if (text.empty() || !m_Pre.EvaluateDefine(text, &v, 0)) throw Error(pos, "cannot evaluate '" + Trim(text) + "'");
  return v;
}

int64_t Compiler::Evaluate(const std::string& text, const SourcePos& pos) const {
  int64_t v = 0;
  if (Trim(text).empty() || !m_Pre.EvaluateDefine(text, &v, 0)) throw Error(pos, "cannot evaluate '" + Trim(text) + "'");
  return v;
}

uint32_t Compiler::Style(uint32_t initial) {
  uint32_t value = initial;
  for (;;) {
    bool negate = false;
    if (m_Tokens.Peek().IsIdent("NOT")) {
      m_Tokens.Take();
      negate = true;
    }
    // One term: tokens up to a '|' or ',' outside parentheses, or up to a
    // token that starts the next item.
    std::string text;
    int parens = 0;
    bool expectOperand = true;
    SourcePos pos = m_Tokens.Peek().pos;
    for (;;) {
      const Token& t = m_Tokens.Peek();
      if (t.kind == Token::kEnd || t.IsIdent("NOT")) break;
      if (t.kind == Token::kPunct) {
        if ((t.text == "," || t.text == "|") && parens == 0) break;
        if (t.text == "{" || t.text == "}") break;
        if (t.text == ")" && parens == 0) break;
        if (t.text == "(") ++parens;
        if (t.text == ")") --parens;
        expectOperand = t.text != ")";
      } else {
        if (!expectOperand) break;
        expectOperand = false;
      }
      text += m_Tokens.Take().text + " ";
    }
    uint32_t bits = static_cast<uint32_t>(Evaluate(text, pos));
    value = negate ? (value & ~bits) : (value | bits);
    if (!m_Tokens.TakeIf("|")) break;
  }
  return value;
}

std::string Compiler::String() {
  Token t = m_Tokens.Take();
  if (t.kind != Token::kString) throw Error(t.pos, "expected a string but found '" + t.text + "'");
  return t.text;
}

ResName Compiler::Name() {
  Token t = m_Tokens.Take();
  ResName n;
  n.pos = t.pos;
  if (t.kind == Token::kNumber) {
    n.id = static_cast<uint16_t>(t.number);
  } else if (t.kind == Token::kString) {
    n.name = Widen(t.text, t.pos);
  } else if (t.kind == Token::kIdent) {
    int64_t v;
    if (m_Pre.IsDefined(t.text) && m_Pre.EvaluateDefine(m_Pre.DefineText(t.text), &v, 0)) {
      n.id = static_cast<uint16_t>(v);
    } else {
      n.name = Widen(UpperAscii(t.text), t.pos);
    }
  } else {
    throw Error(t.pos, "expected a resource name but found '" + t.text + "'");
  }
  return n;
}

void Compiler::SkipMemoryFlags() {
  static const char* kFlags[] = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL", "SHARED", "NONSHARED"};
  for (;;) {
    const Token& t = m_Tokens.Peek();
    bool flag = false;
    if (t.kind == Token::kIdent)
      for (const char* f : kFlags) flag = flag || t.text == f;
    if (!flag) return;
    m_Tokens.Take();
  }
}

std::vector<uint8_t> Compiler::ReadFile(const std::string& name, const SourcePos& pos) {
  std::string dir = pos.file.substr(0, pos.file.find_last_of('/') == std::string::npos ? 0 : pos.file.find_last_of('/'));
  std::string found = m_Pre.Resolve(name, dir.empty() ? "." : dir, true);
  if (found.empty()) throw Error(pos, "cannot find file \"" + name + "\"");
  std::ifstream in(found, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  m_Pre.AddDependency(found);
  return data;
}

void Compiler::Add(uint16_t typeId, const std::wstring& typeName, const ResName& name, std::vector<uint8_t> data) {
  for (const auto& r : m_Resources) {
    if (r.typeId == typeId && r.typeName == typeName && r.name.id == name.id && r.name.name == name.name && r.language == m_Language)
      throw Error(name.pos, "duplicate resource");
  }
  m_Resources.push_back(Resource{typeId, typeName, name, m_Language, std::move(data)});
}

std::vector<uint8_t>* Compiler::FindData(uint16_t typeId, const ResName& name) {
  for (auto& r : m_Resources)
    if (r.typeId == typeId && r.typeName.empty() && r.name.id == name.id && r.name.name == name.name &&
        r.language == m_Language)
      return &r.data;
  return nullptr;
}

void Compiler::Run() {
  while (m_Tokens.Peek().kind != Token::kEnd) {
    const Token& first = m_Tokens.Peek();
    if (first.kind == Token::kIdent) {
      auto unnamed = UnnamedHandlers().find(first.text);
      if (unnamed != UnnamedHandlers().end()) {
        ResName none;
        none.pos = first.pos;
        m_Tokens.Take();
        unnamed->second(*this, none);
        continue;
      }
    }
    if (first.kind == Token::kIdent && first.text == "LANGUAGE") {
      m_Tokens.Take();
      int64_t primary = Expression();
      m_Tokens.Expect(",");
      int64_t sub = Expression();
      m_Language = static_cast<uint16_t>((sub << 10) | primary);
      continue;
    }
    ResName name = Name();
    Token type = m_Tokens.Take();
    std::string keyword = type.kind == Token::kIdent ? type.text : "";
    auto handler = Handlers().find(keyword);
    if (handler != Handlers().end()) {
      handler->second(*this, name);
      continue;
    }
    // A custom type, named by an identifier, a string or a number, with a file.
    ResName typeName;
    if (type.kind == Token::kNumber) {
      typeName.id = static_cast<uint16_t>(type.number);
    } else if (type.kind == Token::kString || type.kind == Token::kIdent) {
      typeName.name = Widen(UpperAscii(type.text), type.pos);
    } else {
      throw Error(type.pos, "expected a resource type but found '" + type.text + "'");
    }
    SkipMemoryFlags();
    Token file = m_Tokens.Take();
    if (file.kind != Token::kString) throw Error(file.pos, "expected the file name of the resource");
    Add(typeName.id, typeName.name, name, ReadFile(file.text, file.pos));
  }
}

std::map<std::string, Compiler::Handler>& Compiler::Handlers() {
  static std::map<std::string, Handler> handlers;
  return handlers;
}

std::map<std::string, Compiler::Handler>& Compiler::UnnamedHandlers() {
  static std::map<std::string, Handler> handlers;
  return handlers;
}

void Compiler::RegisterHandler(const std::string& keyword, Handler handler) { Handlers()[keyword] = std::move(handler); }

void Compiler::RegisterUnnamedHandler(const std::string& keyword, Handler handler) {
  UnnamedHandlers()[keyword] = std::move(handler);
}

// --- Output -------------------------------------------------------------------

namespace {

std::string CWide(const std::wstring& text) {
  std::ostringstream out;
  out << "L\"";
  for (wchar_t c : text) {
    if (c == L'"' || c == L'\\') {
      out << '\\' << static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out << static_cast<char>(c);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\x%04X\" L\"", static_cast<unsigned>(c));
      out << buf;
    }
  }
  out << "\"";
  return out.str();
}

}  // namespace

std::string Compiler::Emit(const std::string& scriptPath) const {
  std::ostringstream out;
  out << "// Generated by mrc from " << scriptPath << ". Do not edit.\n";
  out << "#include <win32/standin.h>\n\nnamespace {\n\n";
  for (size_t i = 0; i < m_Resources.size(); ++i) {
    const Resource& r = m_Resources[i];
    out << "alignas(8) const unsigned char kData" << i << "[] = {";
    if (r.data.empty()) out << "0";
    for (size_t k = 0; k < r.data.size(); ++k) {
      if (k % 16 == 0) out << "\n ";
      out << " " << static_cast<unsigned>(r.data[k]) << ",";
    }
    out << "\n};\n";
  }
  out << "\nconst w32sim::ResourceEntry kEntries[] = {\n";
  for (size_t i = 0; i < m_Resources.size(); ++i) {
    const Resource& r = m_Resources[i];
    out << "  {" << r.typeId << ", " << (r.typeName.empty() ? "nullptr" : CWide(r.typeName)) << ", " << r.name.id << ", "
        << (r.name.name.empty() ? "nullptr" : CWide(r.name.name)) << ", " << r.language << ", kData" << i << ", "
        << r.data.size() << "},\n";
  }
  if (m_Resources.empty()) out << "  {0, nullptr, 0, nullptr, 0, nullptr, 0},\n";
  out << "};\n\n";
  out << "const w32sim::ResourceTable kTable = {kEntries, " << m_Resources.size() << "};\n\n";
  out << "struct Registrar {\n  Registrar() { w32sim::RegisterModuleResources(&kTable); }\n"
         "  ~Registrar() { w32sim::UnregisterModuleResources(&kTable); }\n} g_registrar;\n\n";
  out << "}  // namespace\n";
  return out.str();
}

}  // namespace mrc

int main(int argc, char** argv) {
  std::string input, output, depfile;
  std::vector<std::string> includeDirs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "-d" && i + 1 < argc) {
      depfile = argv[++i];
    } else if (a == "-I" && i + 1 < argc) {
      includeDirs.push_back(argv[++i]);
    } else if (a.rfind("-I", 0) == 0 && a.size() > 2) {
      includeDirs.push_back(a.substr(2));
    } else if (!a.empty() && a[0] != '-' && input.empty()) {
      input = a;
    } else {
      std::cerr << "usage: mrc SCRIPT.rc -o OUT.cpp [-d OUT.d] [-I DIR]...\n";
      return 2;
    }
  }
  if (input.empty() || output.empty()) {
    std::cerr << "usage: mrc SCRIPT.rc -o OUT.cpp [-d OUT.d] [-I DIR]...\n";
    return 2;
  }
  try {
    mrc::Preprocessor pre(includeDirs);
    pre.Run(input, true);
    mrc::TokenStream tokens(pre.Lines());
    mrc::Compiler compiler(pre, tokens);
    compiler.Run();
    std::string text = compiler.Emit(input);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error(output + ": cannot write");
    if (!depfile.empty()) {
      std::ofstream dep(depfile, std::ios::trunc);
      dep << output << ":";
      for (const auto& f : pre.Files()) dep << " \\\n  " << f;
      dep << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}
