// The loader's view of one module, shared by the resource and version code.
#pragma once

#include <win32/base.h>
#include <win32/standin.h>

#include <functional>
#include <string>
#include <vector>

#define ERROR_DLL_INIT_FAILED_MRVT 1114L

namespace w32sim {
namespace detail {

struct Module {
  uint32_t handle = 0;
  std::string realPath;
  void* dl = nullptr;  // null for the main program
  int refCount = 0;
  bool isMain = false;
  bool isSystem = false;  // the stand-in's own library, under a system library's name
  bool tableLooked = false;
  // Every compiled resource script linked into the module, in link order.
  std::vector<const ResourceTable*> tables;
};

// Runs `action` on the module of `module` (null: the main program) under the
// loader's lock; false when there is no such module.
bool WithModule(HMODULE module, const std::function<void(Module&)>& action);
bool WithModuleByPath(const std::wstring& path, const std::function<void(Module&)>& action);

}  // namespace detail
}  // namespace w32sim
