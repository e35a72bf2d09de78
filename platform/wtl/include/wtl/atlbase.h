// The module object of a DLL, and the hand-over of `this` to the window
// procedure of a window being created.
#pragma once

#include <win32/atlthunk.h>
#include <win32/commctrl.h>
#include <win32/windows.h>

#include <mutex>
#include <vector>

struct _ATL_OBJMAP_ENTRY {
  const void* clsid;  // null ends the map
};

#define BEGIN_OBJECT_MAP(name) static _ATL_OBJMAP_ENTRY name[] = {
#define END_OBJECT_MAP() {nullptr}};

// The object a window or dialog being created belongs to, kept per thread
// until the window's first message takes it.
struct _AtlCreateWndData {
  void* m_pThis;
  DWORD m_dwThreadID;
  _AtlCreateWndData* m_pNext;
};

// The module object: its instance handle, the COM classes of its object map
// (none register anything in the stand-in), and the create data of windows.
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

  void AddCreateWndData(_AtlCreateWndData* data, void* object) {
    data->m_pThis = object;
    data->m_dwThreadID = ::GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(m_csWindowCreate);
    data->m_pNext = m_pCreateWndList;
    m_pCreateWndList = data;
  }
  void* ExtractCreateWndData() {
    DWORD thread = ::GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(m_csWindowCreate);
    for (_AtlCreateWndData** p = &m_pCreateWndList; *p; p = &(*p)->m_pNext) {
      if ((*p)->m_dwThreadID == thread) {
        _AtlCreateWndData* found = *p;
        *p = found->m_pNext;
        return found->m_pThis;
      }
    }
    return nullptr;
  }
  // Forgets create data that no window took (its creation failed).
  void RemoveCreateWndData(_AtlCreateWndData* data) {
    std::lock_guard<std::mutex> lock(m_csWindowCreate);
    for (_AtlCreateWndData** p = &m_pCreateWndList; *p; p = &(*p)->m_pNext) {
      if (*p == data) {
        *p = data->m_pNext;
        return;
      }
    }
  }

 private:
  _ATL_OBJMAP_ENTRY* m_pObjMap = nullptr;
  HINSTANCE m_hInst = nullptr;
  HINSTANCE m_hInstResource = nullptr;
  bool m_bInitialized = false;
  std::mutex m_csWindowCreate;
  _AtlCreateWndData* m_pCreateWndList = nullptr;
};

// Every module that uses the window classes defines its module object.
extern CComModule _Module;

#ifndef ATLASSERT
#define ATLASSERT(expr) ((void)0)
#endif
#ifndef ATLTRACE
#define ATLTRACE(...) ((void)0)
#endif

// The ATL arrays.
template <class T>
class CSimpleArray {
 public:
  T* m_aT = nullptr;
  int m_nSize = 0;
  int m_nAllocSize = 0;

  CSimpleArray() = default;
  CSimpleArray(const CSimpleArray& other) { *this = other; }
  CSimpleArray& operator=(const CSimpleArray& other) {
    if (this != &other) {
      RemoveAll();
      for (int i = 0; i < other.m_nSize; ++i) Add(other.m_aT[i]);
    }
    return *this;
  }
  ~CSimpleArray() { RemoveAll(); }
  int GetSize() const { return m_nSize; }
  BOOL Add(const T& value) {
    if (m_nSize == m_nAllocSize) {
      int grown = m_nAllocSize ? m_nAllocSize * 2 : 4;
      T* data = new T[static_cast<size_t>(grown)];
      for (int i = 0; i < m_nSize; ++i) data[i] = m_aT[i];
      delete[] m_aT;
      m_aT = data;
      m_nAllocSize = grown;
    }
    m_aT[m_nSize++] = value;
    return TRUE;
  }
  BOOL Remove(const T& value) {
    int i = Find(value);
    return i >= 0 ? RemoveAt(i) : FALSE;
  }
  BOOL RemoveAt(int index) {
    if (index < 0 || index >= m_nSize) return FALSE;
    for (int i = index; i + 1 < m_nSize; ++i) m_aT[i] = m_aT[i + 1];
    --m_nSize;
    return TRUE;
  }
  // Frees the buffer too.
  void RemoveAll() {
    delete[] m_aT;
    m_aT = nullptr;
    m_nSize = m_nAllocSize = 0;
  }
  BOOL SetAtIndex(int index, const T& value) {
    if (index < 0 || index >= m_nSize) return FALSE;
    m_aT[index] = value;
    return TRUE;
  }
  int Find(const T& value) const {
    for (int i = 0; i < m_nSize; ++i)
      if (m_aT[i] == value) return i;
    return -1;
  }
  T& operator[](int index) { return m_aT[index]; }
  const T& operator[](int index) const { return m_aT[index]; }
  T* GetData() const { return m_aT; }
};

template <class E>
class CAtlArray {
 public:
  size_t GetCount() const { return m_items.size(); }
  bool IsEmpty() const { return m_items.empty(); }
  size_t Add(const E& e) {
    m_items.push_back(e);
    return m_items.size() - 1;
  }
  void RemoveAll() { std::vector<E>().swap(m_items); }
  void RemoveAt(size_t i, size_t count = 1) { m_items.erase(m_items.begin() + i, m_items.begin() + i + count); }
  void InsertAt(size_t i, const E& e, size_t count = 1) { m_items.insert(m_items.begin() + i, count, e); }
  bool SetCount(size_t n) {
    m_items.resize(n);
    return true;
  }
  E& GetAt(size_t i) { return m_items.at(i); }
  const E& GetAt(size_t i) const { return m_items.at(i); }
  void SetAt(size_t i, const E& e) { m_items.at(i) = e; }
  E& operator[](size_t i) { return m_items[i]; }
  const E& operator[](size_t i) const { return m_items[i]; }
  E* GetData() { return m_items.data(); }

 private:
  std::vector<E> m_items;
};
