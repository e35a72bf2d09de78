// Version information of loaded modules (GetFileVersionInfoW, VerQueryValueW).
#include <win32/version.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "module_registry.h"
#include "version_block.h"

namespace {

using namespace w32sim::version_block;

// The RT_VERSION resource of the module at `path`, when that module is loaded.
bool FindVersionBlock(LPCWSTR path, const unsigned char** data, uint32_t* size) {
  if (!path) return false;
  bool found = false;
  // The callback fills the outputs from the first match and returns; *data points at the module's
  // own resource, not at a copy. Without a match the outputs stay as they were.
  w32sim::detail::WithModuleByPath(path, [&](w32sim::detail::Module& m) {
    for (const w32sim::ResourceTable* table : m.tables) {
      for (uint32_t i = 0; i < table->count; ++i) {
        const w32sim::ResourceEntry& e = table->entries[i];
        // Type 16 is RT_VERSION and name 1 is the usual id of the version resource; entries with a
        // string for either are passed over.
        if (!e.typeName && e.typeId == 16 && !e.nameName && e.nameId == 1) {
          *data = e.data;
          *size = e.size;
          found = true;
          return;
        }
      }
    }
  });
  return found;
}

// The key is counted, not terminated, so the lengths are compared first. Case is ignored.
bool KeyEquals(const wchar_t* key, uint32_t keyChars, const std::wstring& wanted) {
  if (keyChars != wanted.size()) return false;
  for (uint32_t i = 0; i < keyChars; ++i)
    if (std::towupper(key[i]) != std::towupper(wanted[i])) return false;
  return true;
}

// A view into the block that owns nothing: header, key, value, padding, then the children up to
// header.length. The accessors rely on the sizes that ReadNode has checked.
struct NodeView {
  const unsigned char* base;
  NodeHeader header;
  const wchar_t* key() const { return reinterpret_cast<const wchar_t*>(base + sizeof(NodeHeader)); }
  const unsigned char* value() const { return base + sizeof(NodeHeader) + header.keyChars * sizeof(wchar_t); }
  const unsigned char* firstChild() const { return value() + Pad4(header.valueSize); }
  const unsigned char* end() const { return base + header.length; }
};

bool ReadNode(const unsigned char* at, const unsigned char* limit, NodeView* node) {
  if (at + sizeof(NodeHeader) > limit) return false;
  std::memcpy(&node->header, at, sizeof(NodeHeader));
  node->base = at;
  // Summed in 64 bits so that large 32-bit sizes cannot wrap round and pass the test below.
  const uint64_t fixed = sizeof(NodeHeader) + uint64_t(node->header.keyChars) * sizeof(wchar_t) + Pad4(node->header.valueSize);
  // A length that covers at least the header also keeps the sibling walk in VerQueryValueW moving
  // forward.
  if (node->header.length < fixed || node->header.length % 4 != 0) return false;
  if (at + node->header.length > limit) return false;
  return true;
}

}  // namespace

extern "C" {

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle) {
  if (handle) *handle = 0;
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (!FindVersionBlock(path, &data, &size)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return size;
}

// Nothing is copied unless the whole block fits. A null buffer is reported as a bad parameter,
// before the module is looked up.
BOOL WINAPI GetFileVersionInfoW(LPCWSTR path, DWORD, DWORD size, LPVOID out) {
  const unsigned char* data = nullptr;
  uint32_t blockSize = 0;
  if (!out || !FindVersionBlock(path, &data, &blockSize)) {
    SetLastError(out ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (size < blockSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(out, data, blockSize);
  return TRUE;
}

// The result points into the caller's block, so it lasts only as long as that block does.
BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
  if (!block || !subBlock || !buffer) return FALSE;
  const unsigned char* start = static_cast<const unsigned char*>(block);
  NodeView node;
  NodeHeader rootHeader;
  std::memcpy(&rootHeader, start, sizeof(rootHeader));
  if (!ReadNode(start, start + rootHeader.length, &node)) return FALSE;

  // Walk the path one key at a time; "\" alone is the root's value.
  std::wstring path = subBlock;
  // "\VarFileInfo\Translation" takes two rounds, each searching the children of the node found
  // before. Repeated and trailing backslashes are skipped.
  size_t pos = 0;
  while (pos < path.size()) {
    while (pos < path.size() && path[pos] == L'\\') ++pos;
    if (pos >= path.size()) break;
    size_t next = path.find(L'\\', pos);
    std::wstring key = path.substr(pos, next == std::wstring::npos ? std::wstring::npos : next - pos);
    pos = next == std::wstring::npos ? path.size() : next;
    bool found = false;
    for (const unsigned char* at = node.firstChild(); at < node.end();) {
      NodeView child;
      // A child must lie within its parent; a malformed one ends the query, even if a later
      // sibling would match.
      if (!ReadNode(at, node.end(), &child)) return FALSE;
      if (KeyEquals(child.key(), child.header.keyChars, key)) {
        node = child;
        found = true;
        break;
      }
      at = child.end();
    }
    if (!found) return FALSE;
  }
  // A node that only groups others has no value, so naming it fails and leaves *buffer unchanged.
  if (node.header.valueSize == 0) return FALSE;
  *buffer = const_cast<unsigned char*>(node.value());
  // Text is measured in characters and other values in bytes, so the stored byte size is divided
  // for text only.
  if (length) {
    *length = node.header.type == kText ? node.header.valueSize / sizeof(wchar_t) : node.header.valueSize;
  }
  return TRUE;
}

}  // extern "C"
