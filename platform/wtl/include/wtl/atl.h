// The ATL subset: the module object. Window classes and message maps come
// with the window manager.
#pragma once

#include <win32/windows.h>

struct _ATL_OBJMAP_ENTRY {
  const void* clsid;  // null ends the map
};

#define BEGIN_OBJECT_MAP(name) static _ATL_OBJMAP_ENTRY name[] = {
#define END_OBJECT_MAP() {nullptr}};

// The module object of a DLL: its instance handle and the COM classes of its
// object map (none register anything in the stand-in).
class CComModule {
 public:
  HRESULT Init(_ATL_OBJMAP_ENTRY* objectMap, HINSTANCE instance, const void* libId = nullptr) {
    (void)libId;
    m_pObjMap = objectMap;
    m_hInst = instance;
    m_hInstResource = instance;
    m_bInitialized = true;
    return S_OK;
  }
  void Term() {
    m_pObjMap = nullptr;
    m_bInitialized = false;
  }
  HINSTANCE GetModuleInstance() const { return m_hInst; }
  HINSTANCE GetResourceInstance() const { return m_hInstResource; }
  bool IsInitialized() const { return m_bInitialized; }

 private:
  _ATL_OBJMAP_ENTRY* m_pObjMap = nullptr;
  HINSTANCE m_hInst = nullptr;
  HINSTANCE m_hInstResource = nullptr;
  bool m_bInitialized = false;
};
