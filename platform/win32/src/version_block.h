// Layout of a compiled VERSIONINFO block, written by the resource compiler and
// read by VerQueryValueW. Every node is:
//
//   uint32 length      bytes of the whole node, children included (multiple of 4)
//   uint32 valueSize   bytes of the value
//   uint32 type        0 binary value, 1 text value (wchar_t, zero-terminated)
//   uint32 keyChars    characters of the key
//   wchar_t key[keyChars]
//   value bytes, padded with zeros to a multiple of 4
//   child nodes, up to `length`
//
// The root's key is "VS_VERSION_INFO" and its value a VS_FIXEDFILEINFO;
// "StringFileInfo" holds one node per language and code page ("040904B0"),
// each holding text values; "VarFileInfo" holds the binary "Translation".
#pragma once

#include <cstdint>

namespace w32sim {
namespace version_block {

struct NodeHeader {
  uint32_t length;
  uint32_t valueSize;
  uint32_t type;
  uint32_t keyChars;
};

constexpr uint32_t kBinary = 0;
constexpr uint32_t kText = 1;

inline uint32_t Pad4(uint32_t n) { return (n + 3u) & ~3u; }

}  // namespace version_block
}  // namespace w32sim
