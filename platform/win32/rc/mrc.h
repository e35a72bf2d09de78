// The resource compiler's parts: preprocessor, lexer, token stream, and the
// compiler with one handler per resource statement (VERSIONINFO, BITMAP ...).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace mrc {

struct SourcePos {
  std::string file;
  int line = 0;
};

struct Error : std::runtime_error {
  Error(const SourcePos& pos, const std::string& message);
};

struct Token {
  enum Kind { kEnd, kIdent, kNumber, kString, kPunct } kind = kEnd;
  std::string text;  // strings: the UTF-8 contents with escapes resolved
  int64_t number = 0;
  SourcePos pos;
  bool IsPunct(const char* p) const { return kind == kPunct && text == p; }
  bool IsIdent(const char* p) const { return kind == kIdent && text == p; }
};

class Lexer {
 public:
  Lexer(const std::string& text, SourcePos pos);
  Token Next();

 private:
  std::string m_Text;
  SourcePos m_Pos;
  size_t m_At = 0;
};

class Preprocessor {
 public:
  struct Line {
    std::string text;
    SourcePos pos;
  };

  explicit Preprocessor(std::vector<std::string> includeDirs);
  // Reads a file; `statements` says whether its plain lines are resource
  // statements (scripts) or ignored (headers, which give only #defines).
  void Run(const std::string& path, bool statements);
  const std::vector<Line>& Lines() const { return m_Lines; }
  const std::vector<std::string>& Files() const { return m_Files; }
  void AddDependency(const std::string& path) { m_Files.push_back(path); }

  bool IsDefined(const std::string& name) const;
  std::string DefineText(const std::string& name) const;
  // Evaluates a constant expression over numbers and defined names.
  bool EvaluateDefine(const std::string& expression, int64_t* value, int depth) const;
  std::string Resolve(const std::string& name, const std::string& fromDir, bool quoted) const;

 private:
  bool EvaluateCondition(const std::string& text, const SourcePos& pos) const;
  int64_t ParseOr(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const;
  int64_t ParseXor(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const;
  int64_t ParseAnd(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const;
  int64_t ParseShift(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const;
  int64_t ParseSum(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const;
  int64_t ParseProduct(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const;
  int64_t ParseUnary(const std::vector<Token>& t, size_t& i, bool& ok, int depth) const;
  static bool IsTypeName(const std::string& name);

  std::vector<std::string> m_IncludeDirs;
  std::map<std::string, std::string> m_Defines;
  std::set<std::string> m_Seen;
  std::vector<std::string> m_Files;
  std::vector<Line> m_Lines;
};

class TokenStream {
 public:
  explicit TokenStream(const std::vector<Preprocessor::Line>& lines);
  const Token& Peek(size_t ahead = 0) const;
  Token Take();
  void Expect(const char* punct);
  bool TakeIf(const char* punct);

 private:
  std::vector<Token> m_Tokens;
  size_t m_At = 0;
};

std::wstring Widen(const std::string& utf8, const SourcePos& pos);
// ASCII letters in upper case (resource names and types compare that way).
std::string UpperAscii(std::string text);

// Little-endian binary output for resource data.
struct Blob {
  std::vector<uint8_t> bytes;
  void Align4();
  void U16(uint32_t v);
  void U32(uint32_t v);
  void I32(int32_t v);
  void WChars(const std::wstring& text);   // wchar_t each, no terminator
  void WString(const std::wstring& text);  // wchar_t each, then a zero
  void Raw(const void* data, size_t size);
};

struct ResName {
  uint16_t id = 0;
  std::wstring name;  // empty: the id names it
  SourcePos pos;
};

struct Resource {
  uint16_t typeId;
  std::wstring typeName;
  ResName name;
  uint16_t language;
  std::vector<uint8_t> data;
};

class Compiler {
 public:
  // A statement handler parses what follows "NAME KEYWORD" and adds the
  // resources it makes.
  typedef std::function<void(Compiler&, const ResName&)> Handler;
  static void RegisterHandler(const std::string& keyword, Handler handler);
  // A statement that starts with its keyword, without a name (STRINGTABLE).
  static void RegisterUnnamedHandler(const std::string& keyword, Handler handler);

  Compiler(Preprocessor& pre, TokenStream& tokens);
  void Run();
  std::string Emit(const std::string& scriptPath) const;

  // For handlers.
  TokenStream& Tokens() { return m_Tokens; }
  int64_t Expression();
  // A style: terms joined by '|', each optionally preceded by NOT, which
  // clears its bits from `initial` instead of setting them.
  uint32_t Style(uint32_t initial);
  // Evaluates a constant expression written as text.
  int64_t Evaluate(const std::string& text, const SourcePos& pos) const;
  std::string String();
  ResName Name();
  void SkipMemoryFlags();
  std::vector<uint8_t> ReadFile(const std::string& name, const SourcePos& pos);
  void Add(uint16_t typeId, const std::wstring& typeName, const ResName& name, std::vector<uint8_t> data);
  // The data of a resource already added in the current language, or null.
  std::vector<uint8_t>* FindData(uint16_t typeId, const ResName& name);
  uint16_t Language() const { return m_Language; }

 private:
  static std::map<std::string, Handler>& Handlers();
  static std::map<std::string, Handler>& UnnamedHandlers();

  Preprocessor& m_Pre;
  TokenStream& m_Tokens;
  uint16_t m_Language = 0;
  std::vector<Resource> m_Resources;
};

// Registers a statement handler from a static initialiser.
struct HandlerRegistration {
  HandlerRegistration(const std::string& keyword, Compiler::Handler handler, bool named = true) {
    if (named) Compiler::RegisterHandler(keyword, std::move(handler));
    else Compiler::RegisterUnnamedHandler(keyword, std::move(handler));
  }
};

}  // namespace mrc
