// Finding the compiled resources of a module.
#include <win32/resource.h>

#include <cwctype>
#include <mutex>
#include <set>
#include <utility>

#include "module_registry.h"

namespace {

using w32sim::ResourceEntry;

// Looks up entries in the resource tables registered for a module and hands them out as Win32
// handles without copying. A resource handle is the address of its table entry, and a loaded one
// is the address of the entry's data, so the load, lock and size calls just read through the
// pointer. Lookups skip entries on a mutex-guarded hidden list, which can be changed at run time.
std::mutex g_hiddenMutex;
std::set<std::pair<uint16_t, uint16_t>> g_hidden;

bool IsHidden(const ResourceEntry& e) {
  // Only entries with numeric type and name can be hidden. The key has no language, so all
  // language variants disappear together.
  if (e.typeName || e.nameName) return false;
  std::lock_guard<std::mutex> lock(g_hiddenMutex);
  return g_hidden.count({e.typeId, e.nameId}) != 0;
}

// Resource names compare case-insensitively; "#123" names the id 123.
bool NameMatches(LPCWSTR wanted, uint16_t id, const wchar_t* name) {
  if (IS_INTRESOURCE(wanted)) return !name && id == static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(wanted));
  if (wanted[0] == L'#') {
    wchar_t* end = nullptr;
    unsigned long v = std::wcstoul(wanted + 1, &end, 10);
    // The digits must run to the end of the text, so "#12a" matches nothing. The value is not cut
    // to 16 bits: "#65537" does not match id 1.
    return end && *end == 0 && !name && id == v;
  }
  if (!name) return false;
  const wchar_t* a = wanted;
  const wchar_t* b = name;
  while (*a && *b && std::towupper(*a) == std::towupper(*b)) ++a, ++b;
  // Both texts must end together, or a prefix such as "ICON" would match "ICONS".
  return *a == 0 && *b == 0;
}

// Returns the first visible match in table order; a negative `language` accepts any. The pointer
// refers to the table itself, so it stays usable after WithModule returns for as long as that
// table exists.
const ResourceEntry* Find(HMODULE module, LPCWSTR type, LPCWSTR name, int language) {
  const ResourceEntry* found = nullptr;
  w32sim::detail::WithModule(module, [&](w32sim::detail::Module& m) {
    for (const w32sim::ResourceTable* table : m.tables) {
      for (uint32_t i = 0; i < table->count && !found; ++i) {
        const ResourceEntry& e = table->entries[i];
        if (!NameMatches(type, e.typeId, e.typeName) || !NameMatches(name, e.nameId, e.nameName)) continue;
        if (language >= 0 && e.language != language) continue;
        if (IsHidden(e)) continue;
        found = &e;
      }
    }
  });
  return found;
}

}  // namespace

namespace w32sim {
void HideResource(uint16_t typeId, uint16_t nameId, bool hidden) {
  std::lock_guard<std::mutex> lock(g_hiddenMutex);
  if (hidden)
    g_hidden.insert({typeId, nameId});
  else
    g_hidden.erase({typeId, nameId});
}
}  // namespace w32sim

extern "C" {

HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Tries the exact language, then neutral 0, then whichever comes first. The second pass is
  // skipped when 0 was already asked for.
  const ResourceEntry* e = Find(module, type, name, language);
  if (!e && language != 0) e = Find(module, type, name, 0);
  if (!e) e = Find(module, type, name, -1);
  if (!e) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(e));
}

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  // The two functions take type and name in opposite order, so the arguments are swapped here.
  return FindResourceExW(module, type, name, 0);
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Points straight at the table's bytes; the cast drops const only to fit the handle type, so
  // callers must treat the data as read-only.
  return const_cast<unsigned char*>(reinterpret_cast<const ResourceEntry*>(resource)->data);
}

LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return reinterpret_cast<const ResourceEntry*>(resource)->size;
}

}  // extern "C"
