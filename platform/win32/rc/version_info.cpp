// VERSIONINFO: the fixed file information and the string and variable blocks,
// written in the layout of version_block.h.
#include <win32/version.h>

#include <cstring>

#include "mrc.h"
#include "version_block.h"

namespace mrc {
namespace {

using namespace w32sim::version_block;

// Parses the statement into a tree of nodes and then writes that tree depth first as one resource
// of type 16. ParseVersionInfo gathers the fixed fields, ParseBlock recurses through nested braces
// to build the children, and Write turns a node into header, key, value and children. The fixed
// structure becomes the root's value once the braces have been parsed.
struct Node {
  std::wstring key;
  uint32_t type = kBinary;
  std::vector<uint8_t> value;
  std::vector<Node> children;
};

void Write(const Node& node, Blob& out) {
  // Kept as an offset, not a pointer, because appending can move the bytes.
  size_t start = out.bytes.size();
  out.U32(0);  // length, patched below
  out.U32(static_cast<uint32_t>(node.value.size()));
  out.U32(node.type);
  out.U32(static_cast<uint32_t>(node.key.size()));
  out.WChars(node.key);
  out.Raw(node.value.data(), node.value.size());
  out.Align4();
  for (const Node& child : node.children) Write(child, out);
  // Counts the header, key, value, padding and all nested children, so it is known only after the
  // recursion.
  uint32_t length = static_cast<uint32_t>(out.bytes.size() - start);
  std::memcpy(&out.bytes[start], &length, 4);
}

// BLOCK "key" BEGIN (BLOCK ... | VALUE "key", values) END
Node ParseBlock(Compiler& c, const std::wstring& key) {
  Node node;
  node.key = key;
  TokenStream& t = c.Tokens();
  t.Expect("{");
  while (!t.TakeIf("}")) {
    Token kw = t.Take();
    if (kw.IsIdent("BLOCK")) {
      Token name = t.Take();
      if (name.kind != Token::kString) throw Error(name.pos, "expected a block name");
      node.children.push_back(ParseBlock(c, Widen(name.text, name.pos)));
    } else if (kw.IsIdent("VALUE")) {
      Token name = t.Take();
      if (name.kind != Token::kString) throw Error(name.pos, "expected a value name");
      Node value;
      value.key = Widen(name.text, name.pos);
      Blob data;
      bool isText = false;
      while (t.TakeIf(",")) {
        if (t.Peek().kind == Token::kString) {
          std::string text = t.Take().text;
          while (!text.empty() && text.back() == '\0') text.pop_back();  // "1.0\0": one terminator is written
          // Each string gets its own terminator: the values "a", "b" are stored as a, 0, b, 0.
          data.WString(Widen(text, name.pos));
          isText = true;
        } else {
          data.U16(static_cast<uint32_t>(c.Expression()));
        }
      }
      // One string is enough to mark the whole value as text, even beside numbers.
      value.type = isText ? kText : kBinary;
      value.value = data.bytes;
      node.children.push_back(value);
    } else {
      throw Error(kw.pos, "expected BLOCK or VALUE but found '" + kw.text + "'");
    }
  }
  return node;
}

void ParseVersionInfo(Compiler& c, const ResName& name) {
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  TokenStream& t = c.Tokens();
  // Takes one to four numbers and leaves the missing ones zero: 1,2,3,4 gives ms 0x00010002 and ls
  // 0x00030004, while 1,2 gives the same ms and ls 0. No comma is consumed after a fourth number.
  auto quad = [&](DWORD& ms, DWORD& ls) {
    uint32_t v[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      v[k] = static_cast<uint32_t>(c.Expression()) & 0xFFFF;
      if (k < 3 && !t.TakeIf(",")) break;
    }
    ms = (v[0] << 16) | v[1];
    ls = (v[2] << 16) | v[3];
  };
  // The first token that is not an identifier ends the fixed part; ParseBlock then demands the
  // opening brace.
  while (t.Peek().kind == Token::kIdent) {
    Token kw = t.Take();
    if (kw.text == "FILEVERSION") quad(fixed.dwFileVersionMS, fixed.dwFileVersionLS);
    else if (kw.text == "PRODUCTVERSION") quad(fixed.dwProductVersionMS, fixed.dwProductVersionLS);
    else if (kw.text == "FILEFLAGSMASK") fixed.dwFileFlagsMask = static_cast<DWORD>(c.Expression());
    else if (kw.text == "FILEFLAGS") fixed.dwFileFlags = static_cast<DWORD>(c.Expression());
    else if (kw.text == "FILEOS") fixed.dwFileOS = static_cast<DWORD>(c.Expression());
    else if (kw.text == "FILETYPE") fixed.dwFileType = static_cast<DWORD>(c.Expression());
    else if (kw.text == "FILESUBTYPE") fixed.dwFileSubtype = static_cast<DWORD>(c.Expression());
    else throw Error(kw.pos, "unknown VERSIONINFO statement " + kw.text);
  }
  Node root = ParseBlock(c, L"VS_VERSION_INFO");
  root.value.resize(sizeof fixed);
  std::memcpy(root.value.data(), &fixed, sizeof fixed);
  Blob out;
  Write(root, out);
  c.Add(16, L"", name, out.bytes);
}

HandlerRegistration g_versionInfo("VERSIONINFO", ParseVersionInfo);

}  // namespace
}  // namespace mrc
