// The module loader: LoadLibraryW over dlopen, module handles, DllMain, and
// the resource tables that the resource compiler links into each module.
#include <win32/base.h>
#include <win32/resource.h>
#include <win32/standin.h>

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>

#include "module_registry.h"

namespace {

// Keeps one process-wide table of loaded modules, keyed by handle value, and builds the Windows
// loader calls on dlopen, dlsym and dladdr. Loading the same real path again only raises a count;
// the first load and the last free run DllMain with the table's lock released. Resource tables
// come in separately under the path of the file that contains them, possibly before that module
// has an entry, and WithModule joins the two when the module is used. Its action runs under the
// lock, so the Module it receives must not be kept afterwards.
typedef BOOL(WINAPI* DllMainProc)(HINSTANCE, DWORD, LPVOID);

// A depth rather than a flag, because a DllMain may load another library and so run a second
// DllMain on the same thread; the inner return must not end the outer one.
thread_local int t_dllMainDepth = 0;

// Resolves symbolic links so that two names for one file give one key. When that fails, for
// instance for a bare library name that is not in the current directory, the path comes back
// unchanged.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) return resolved;
  return path;
}

std::string MainProgramPath() { return RealPath("/proc/self/exe"); }

struct Registry {
  // Recursive because the same thread takes it again: WithModuleByPath calls WithModule while
  // holding it, and dlopen and dlclose run library constructors and destructors under it, which
  // may register or unregister resource tables.
  std::recursive_mutex mutex;
  std::map<uint32_t, w32sim::detail::Module> modules;  // by handle value
  std::map<std::string, std::vector<const w32sim::ResourceTable*>> tables;  // by real path
  // Counts up and is not wound back when a module is erased, so a stale handle finds no entry
  // instead of a newer module.
  uint32_t nextHandle = 0x100;

  w32sim::detail::Module* FindByPath(const std::string& real) {
    for (auto& [handle, module] : modules)
      if (module.realPath == real) return &module;
    return nullptr;
  }

  // Creates the main program's entry on first request; the caller must hold the lock. Its dl stays
  // null, which GetProcAddress takes as a search of the global scope.
  w32sim::detail::Module& MainModule() {
    std::string path = MainProgramPath();
    if (auto* found = FindByPath(path)) return *found;
    uint32_t h = nextHandle++;
    w32sim::detail::Module& m = modules[h];
    m.handle = h;
    m.realPath = path;
    m.refCount = 1;
    m.isMain = true;
    return m;
  }
};

// The system's libraries (user32.dll, kernel32.dll ...) are all this one.
bool IsSystemLibraryName(const std::wstring& name) {
  // Compares without case and without the suffix: "USER32.DLL" becomes "user32" and matches. A
  // name with a directory in front does not match, since the whole string is compared.
  std::wstring n;
  for (wchar_t c : name) n += static_cast<wchar_t>(std::towlower(c));
  if (n.size() > 4 && n.compare(n.size() - 4, 4, L".dll") == 0) n.resize(n.size() - 4);
  static const wchar_t* kNames[] = {L"user32", L"kernel32", L"gdi32", L"comctl32", L"comdlg32", L"shell32", L"uxtheme"};
  for (const wchar_t* k : kNames)
    if (n == k) return true;
  return false;
}

Registry& TheRegistry() {
  // Never deleted, so library destructors that run during process exit can still unregister their
  // tables here.
  static Registry* registry = new Registry;  // lives as long as the process
  return *registry;
}

// A module without a DllMain counts as one that returned TRUE. Pass a null result where the answer
// does not matter, as on detach.
void CallDllMain(void* dl, HINSTANCE instance, DWORD reason, BOOL* result) {
  auto entry = reinterpret_cast<DllMainProc>(::dlsym(dl, "DllMain"));
  if (!entry) {
    if (result) *result = TRUE;
    return;
  }
  ++t_dllMainDepth;
  BOOL r = entry(instance, reason, nullptr);
  --t_dllMainDepth;
  if (result) *result = r;
}

}  // namespace

namespace w32sim {

// The table's own address tells which file it was linked into, so the caller need not name its
// module. An empty file name is taken as the main program, and registering a table twice leaves
// one entry.
void RegisterModuleResources(const ResourceTable* table) {
  Dl_info info{};
  if (!::dladdr(table, &info) || !info.dli_fname) return;
  std::string path = info.dli_fname[0] ? RealPath(info.dli_fname) : MainProgramPath();
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto& list = r.tables[path];
  if (std::find(list.begin(), list.end(), table) == list.end()) list.push_back(table);
}

void UnregisterModuleResources(const ResourceTable* table) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto drop = [table](std::vector<const ResourceTable*>& list) {
    list.erase(std::remove(list.begin(), list.end(), table), list.end());
  };
  // Erasing yields the next iterator, so the loop must not advance again after removing an emptied
  // path.
  for (auto it = r.tables.begin(); it != r.tables.end();) {
    drop(it->second);
    it = it->second.empty() ? r.tables.erase(it) : std::next(it);
  }
  for (auto& [handle, module] : r.modules) {
    drop(module.tables);
    // Makes the next WithModule look in the registry again, in case a table is registered for this
    // path later.
    if (module.tables.empty()) module.tableLooked = false;
  }
}

bool InsideDllMain() { return t_dllMainDepth > 0; }

namespace detail {

bool WithModule(HMODULE module, const std::function<void(Module&)>& action) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  Module* m = nullptr;
  if (!module) {
    m = &r.MainModule();
  } else {
    auto it = r.modules.find(MrvtHandleValue(module));
    if (it != r.modules.end()) m = &it->second;
  }
  if (!m) return false;
  // The mark is set only once tables were found, so a module that has none yet is looked up again
  // on each use.
  if (!m->tableLooked) {
    auto t = r.tables.find(m->realPath);
    if (t != r.tables.end()) m->tables = t->second;
    m->tableLooked = !m->tables.empty();
  }
  action(*m);
  return true;
}

bool WithModuleByPath(const std::wstring& path, const std::function<void(Module&)>& action) {
  std::string real = RealPath(ToUtf8(path));
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  Module* m = r.FindByPath(real);
  // The main program may not have an entry yet, so it is made here; any other path must already be
  // loaded, as nothing is loaded by this call.
  if (!m && real == MainProgramPath()) m = &r.MainModule();
  if (!m) return false;
  // Goes through WithModule for the resource table lookup, taking the recursive lock a second
  // time.
  return WithModule(MrvtHandleFromValue<HMODULE>(m->handle), action);
}

}  // namespace detail
}  // namespace w32sim

using w32sim::detail::Module;

extern "C" {

HMODULE WINAPI LoadLibraryW(LPCWSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The system's own libraries are the stand-in itself, loaded already.
  if (IsSystemLibraryName(path)) return GetModuleHandleW(path);
  Registry& r = TheRegistry();
  std::unique_lock<std::recursive_mutex> lock(r.mutex);
  std::string narrow = w32sim::ToUtf8(path);
  std::string real = RealPath(narrow);
  if (Module* existing = r.FindByPath(real)) {
    ++existing->refCount;
    return MrvtHandleFromValue<HMODULE>(existing->handle);
  }
  // Uses the path as given, not the resolved one, so that a bare name still goes through dlopen's
  // own search. RTLD_NOW makes unresolved symbols fail here rather than at a later call.
  void* dl = ::dlopen(narrow.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* why = ::dlerror();
    OutputDebugStringW((L"LoadLibraryW: " + w32sim::FromUtf8(why ? why : "cannot load") + L"\n").c_str());
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The entry is made before DllMain runs, so the handle passed to it already works in calls such
  // as GetModuleFileNameW.
  uint32_t h = r.nextHandle++;
  Module& m = r.modules[h];
  m.handle = h;
  m.realPath = real;
  m.dl = dl;
  m.refCount = 1;
  HMODULE handle = MrvtHandleFromValue<HMODULE>(h);
  lock.unlock();  // DllMain may call back into the loader
  BOOL ok = TRUE;
  CallDllMain(dl, handle, DLL_PROCESS_ATTACH, &ok);
  if (!ok) {
    // A refused attach is still followed by a detach; only then is the entry erased and the
    // library closed.
    CallDllMain(dl, handle, DLL_PROCESS_DETACH, nullptr);
    lock.lock();
    r.modules.erase(h);
    ::dlclose(dl);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return handle;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  Registry& r = TheRegistry();
  std::unique_lock<std::recursive_mutex> lock(r.mutex);
  auto it = r.modules.find(MrvtHandleValue(module));
  if (it == r.modules.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (it->second.isSystem) return TRUE;  // the stand-in stays as long as the process
  if (it->second.isMain) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--it->second.refCount > 0) return TRUE;
  // Copied out because the iterator is not used once the lock is released. The entry stays until
  // DllMain returns, then is erased by handle.
  void* dl = it->second.dl;
  lock.unlock();
  CallDllMain(dl, module, DLL_PROCESS_DETACH, nullptr);
  lock.lock();
  r.modules.erase(MrvtHandleValue(module));
  // A library that stays mapped (the C++ runtime can pin it) keeps its
  // resource table; one that is unmapped unregisters it from its destructor.
  ::dlclose(dl);
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  void* dl = nullptr;
  bool found = w32sim::detail::WithModule(module, [&](Module& m) { dl = m.dl; });
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A null module means the main program, which has no dl, so the name is searched in the global
  // scope.
  void* symbol = dl ? ::dlsym(dl, name) : ::dlsym(RTLD_DEFAULT, name);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  if (!name) return MrvtHandleFromValue<HMODULE>(r.MainModule().handle);
  std::wstring wanted = name;
  if (IsSystemLibraryName(wanted)) {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&GetModuleHandleW), &info) && info.dli_fname) {
      std::string real = RealPath(info.dli_fname);
      if (w32sim::detail::Module* found = r.FindByPath(real)) return MrvtHandleFromValue<HMODULE>(found->handle);
      uint32_t h = r.nextHandle++;
      w32sim::detail::Module& m = r.modules[h];
      m.handle = h;
      m.realPath = real;
      // RTLD_NOLOAD gives a handle to the library already mapped and does not load another.
      m.dl = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
      m.refCount = 1;
      m.isMain = true;  // never freed
      m.isSystem = true;
      return MrvtHandleFromValue<HMODULE>(h);
    }
  }
  // Matches the full real path or just the file name, with case respected. The reference count is
  // not raised, so the result needs no FreeLibrary.
  for (auto& [h, m] : r.modules) {
    std::wstring full = w32sim::FromUtf8(m.realPath);
    std::wstring base = full.substr(full.find_last_of(L'/') + 1);
    if (wanted == full || wanted == base) return MrvtHandleFromValue<HMODULE>(h);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::wstring path;
  if (!w32sim::detail::WithModule(module, [&](Module& m) { path = w32sim::FromUtf8(m.realPath); })) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The terminator needs a place too: a path of 10 characters with size 10 is cut to 9 plus the
  // terminator and returns 10, while size 11 holds it whole and also returns 10. Only the last
  // error tells the two apart.
  if (path.size() >= size) {
    // Truncated to the buffer, terminated, and reported as such.
    std::wmemcpy(buffer, path.c_str(), size - 1);
    buffer[size - 1] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::wmemcpy(buffer, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

}  // extern "C"
