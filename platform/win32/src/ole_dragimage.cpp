// The shell's drag-image service. It is off by default, as no COM class is
// registered in the stand-in: CoCreateInstance of CLSID_DragDropHelper fails
// and drags go without images. A test turns it on to see what a drag does
// with it: each object then answers both helper interfaces, takes the bitmap
// InitializeFromBitmap hands it (the caller no longer owns it, as with the
// shell) and deletes it with its last reference, and records every call.
#include <win32/shlobj.h>
#include <win32/standin.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ole_internal.h"

namespace {

std::atomic<bool> g_serviceOn{false};
std::atomic<size_t> g_liveHelpers{0};

std::mutex& CallsMutex() {
  static auto* m = new std::mutex();
  return *m;
}
std::vector<std::wstring>& Calls() {
  static auto* c = new std::vector<std::wstring>();
  return *c;
}
void Record(const std::wstring& call) {
  std::lock_guard<std::mutex> lock(CallsMutex());
  Calls().push_back(call);
}

class DragImageHelper : public IDragSourceHelper, public IDropTargetHelper {
 public:
  DragImageHelper() { ++g_liveHelpers; }
  virtual ~DragImageHelper() {
    if (m_bitmap) DeleteObject(m_bitmap);
    --g_liveHelpers;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDragSourceHelper) {
      *object = static_cast<IDragSourceHelper*>(this);
    } else if (iid == IID_IDropTargetHelper) {
      *object = static_cast<IDropTargetHelper*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --m_refs;
    if (!left) delete this;
    return left;
  }

  STDMETHODIMP InitializeFromBitmap(LPSHDRAGIMAGE image, IDataObject* data) override {
    if (!image || !data || !image->hbmpDragImage) return E_INVALIDARG;
    if (m_bitmap) DeleteObject(m_bitmap);
    m_bitmap = image->hbmpDragImage;
    Record(L"InitializeFromBitmap " + std::to_wstring(image->sizeDragImage.cx) + L"x" +
           std::to_wstring(image->sizeDragImage.cy));
    return S_OK;
  }
  STDMETHODIMP InitializeFromWindow(HWND, POINT*, IDataObject*) override { return E_NOTIMPL; }

  STDMETHODIMP DragEnter(HWND target, IDataObject* data, POINT* point, DWORD) override {
    if (!target || !data || !point) return E_INVALIDARG;
    Record(L"DragEnter");
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    Record(L"DragLeave");
    return S_OK;
  }
  STDMETHODIMP DragOver(POINT* point, DWORD) override {
    if (!point) return E_INVALIDARG;
    Record(L"DragOver");
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject* data, POINT* point, DWORD) override {
    if (!data || !point) return E_INVALIDARG;
    Record(L"Drop");
    return S_OK;
  }
  STDMETHODIMP Show(BOOL) override { return S_OK; }

 private:
  ULONG m_refs = 1;
  HBITMAP m_bitmap = nullptr;
};

}  // namespace

namespace w32sim {

void UseDragImageService(bool on) { g_serviceOn = on; }
size_t LiveDragImageHelpers() { return g_liveHelpers; }
std::vector<std::wstring> DragImageCalls() {
  std::lock_guard<std::mutex> lock(CallsMutex());
  return Calls();
}
void ClearDragImageCalls() {
  std::lock_guard<std::mutex> lock(CallsMutex());
  Calls().clear();
}

namespace detail {

bool CreateDragImageHelper(REFIID iid, void** object) {
  if (!g_serviceOn) return false;
  auto* helper = new DragImageHelper();
  HRESULT hr = helper->QueryInterface(iid, object);
  helper->Release();
  return SUCCEEDED(hr);
}

}  // namespace detail
}  // namespace w32sim
