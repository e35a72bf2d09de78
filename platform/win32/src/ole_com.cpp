// COM basics: the interface identifiers, initialisation (counted, nothing
// to start), CoCreateInstance (no class is registered; the drag-image
// service answers when a test turns it on), task memory, streams on global
// memory, and the storage medium helpers.
#include <win32/ole2.h>
#include <win32/shlobj.h>
#include <win32/standin.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "ole_internal.h"

extern "C" {
// Supplies COM identifiers, per-thread start counting, task memory and a stream whose bytes live
// in a global memory block. CreateStreamOnHGlobal wraps the block in a shared owner; clones share
// that owner but move their own positions, and the block's fate is settled when the last of them
// is released. OleDuplicateData and ReleaseStgMedium copy and free the handles that data transfer
// passes around, choosing the way by clipboard format or medium type.
const IID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ISequentialStream = {0x0c733a30, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDropSource = {0x00000121, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID CLSID_DragDropHelper = {0x4657278A, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
const IID IID_IDropTargetHelper = {0x4657278B, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
const IID IID_IDragSourceHelper = {0xDE5BF786, 0x477A, 0x11D2, {0x83, 0x9D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
}

namespace {

// Initialisations on this thread not yet matched by CoUninitialize; the OLE pair counts here too.
thread_local int t_comStarts = 0;

// The block a stream and its clones read and write; freed with the last of
// them when the creator asked for that.
struct SharedBlock {
  HGLOBAL memory = nullptr;
  bool free = false;
  // Runs when the last stream lets go of the block, so a clone may outlive the stream it came
  // from. Without the free mark the handle stays with whoever holds it.
  ~SharedBlock() {
    if (free && memory) GlobalFree(memory);
  }
};

// The position may lie past the end of the block: reading there gives nothing, and writing there
// grows the block first.
class HGlobalStream : public IStream {
 public:
  HGlobalStream(std::shared_ptr<SharedBlock> block, ULONGLONG position) : m_block(std::move(block)), m_position(position) {}
  virtual ~HGlobalStream() = default;

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the member is gone once the object is deleted.
    ULONG left = --m_refs;
    if (!left) delete this;
    return left;
  }

  STDMETHODIMP Read(void* data, ULONG size, ULONG* read) override {
    if (read) *read = 0;
    if (!data) return STG_E_INVALIDPOINTER;
    ULONGLONG total = Size();
    // A read that meets the end succeeds with fewer bytes: with 100 bytes and position 90, asking
    // for 20 gives 10. The test for a position at or past the end comes first, since the unsigned
    // subtraction would otherwise wrap to a huge count.
    ULONG n = m_position >= total ? 0 : static_cast<ULONG>(std::min<ULONGLONG>(size, total - m_position));
    if (n) {
      auto* p = static_cast<const uint8_t*>(GlobalLock(m_block->memory));
      if (!p) return E_OUTOFMEMORY;
      std::memcpy(data, p + m_position, n);
      GlobalUnlock(m_block->memory);
      m_position += n;
    }
    if (read) *read = n;
    return S_OK;
  }

  STDMETHODIMP Write(const void* data, ULONG size, ULONG* written) override {
    if (written) *written = 0;
    if (!data) return STG_E_INVALIDPOINTER;
    // Grows the block just far enough: with 100 bytes and position 90, writing 20 asks for 110. A
    // write that stays inside the block leaves its size alone.
    if (m_position + size > Size() && !Resize(m_position + size)) return STG_E_MEDIUMFULL;
    // Locked only after the resize, because a movable block may change its address when it is
    // reallocated.
    auto* p = static_cast<uint8_t*>(GlobalLock(m_block->memory));
    if (!p) return E_OUTOFMEMORY;
    std::memcpy(p + m_position, data, size);
    GlobalUnlock(m_block->memory);
    m_position += size;
    if (written) *written = size;
    return S_OK;
  }

  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    // An unknown origin gives -1 and is refused by the next test, as no valid base is negative.
    LONGLONG base = origin == STREAM_SEEK_SET ? 0
                    : origin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(m_position)
                    : origin == STREAM_SEEK_END ? static_cast<LONGLONG>(Size())
                                                : -1;
    if (base < 0) return STG_E_INVALIDFUNCTION;
    LONGLONG to = base + move.QuadPart;
    // Only a place before the start is refused. Seeking past the end is allowed and does not
    // change the size.
    if (to < 0) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<ULONGLONG>(to);
    if (position) position->QuadPart = m_position;
    return S_OK;
  }

  // Leaves the position alone, even if the block shrinks below it; reads then return no bytes.
  STDMETHODIMP SetSize(ULARGE_INTEGER size) override { return Resize(size.QuadPart) ? S_OK : STG_E_MEDIUMFULL; }

  STDMETHODIMP CopyTo(IStream* to, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    if (!to) return STG_E_INVALIDPOINTER;
    ULONGLONG copied = 0, total = 0;
    uint8_t chunk[4096];
    // Copies through Read, so this stream's position moves on as well. A request for 10000 bytes
    // goes in chunks of 4096, 4096 and 1808; reaching the end earlier stops the loop and still
    // succeeds.
    while (copied < size.QuadPart) {
      ULONG got = 0, put = 0;
      Read(chunk, static_cast<ULONG>(std::min<ULONGLONG>(sizeof chunk, size.QuadPart - copied)), &got);
      if (!got) break;
      HRESULT hr = to->Write(chunk, got, &put);
      copied += got;
      // Counted apart from the bytes read, since the destination may report that it took fewer.
      total += put;
      if (FAILED(hr)) return hr;
    }
    if (read) read->QuadPart = copied;
    if (written) written->QuadPart = total;
    return S_OK;
  }

  // Writes go straight into the block, so there is nothing to commit and nothing held back that
  // could be reverted.
  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return S_OK; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  // Fills in type and size only. The name stays null whatever the flags say, so the caller has no
  // string to free.
  STDMETHODIMP Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = Size();
    return S_OK;
  }

  // The copy starts at the current position and then moves independently, but what one writes the
  // other reads.
  STDMETHODIMP Clone(IStream** copy) override {
    if (!copy) return STG_E_INVALIDPOINTER;
    *copy = new HGlobalStream(m_block, m_position);
    return S_OK;
  }

  HGLOBAL Memory() const { return m_block->memory; }

 private:
  // The length is whatever GlobalSize reports; no count is kept beside it, so resizing the block
  // elsewhere also moves the stream's end.
  ULONGLONG Size() const { return GlobalSize(m_block->memory); }
  bool Resize(ULONGLONG size) {
    // Refuses anything of 2 GiB or more; Write and SetSize report that as a full medium.
    if (size > 0x7FFFFFFF) return false;
    return GlobalReAlloc(m_block->memory, static_cast<SIZE_T>(size), GMEM_MOVEABLE) != nullptr;
  }

  std::shared_ptr<SharedBlock> m_block;
  ULONGLONG m_position = 0;
  // Starts at one: the creator owns the first reference and must release it.
  ULONG m_refs = 1;
};

}  // namespace

extern "C" {

// The old count decides: the first call on a thread sees 0 and returns S_OK, the next sees 1 and
// returns S_FALSE. Both are successes, and both need their own CoUninitialize.
HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) { return t_comStarts++ ? S_FALSE : S_OK; }
HRESULT WINAPI CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
void WINAPI CoUninitialize() {
  // Surplus calls stop at zero, so the next initialisation still counts as the first.
  if (t_comStarts > 0) --t_comStarts;
}
HRESULT WINAPI OleInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
void WINAPI OleUninitialize() { CoUninitialize(); }

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid == CLSID_DragDropHelper && (context & CLSCTX_INPROC_SERVER)) {
    if (outer) return CLASS_E_NOAGGREGATION;
    // When the helper is not provided, this falls through to the same answer as for an unknown
    // class.
    if (w32sim::detail::CreateDragImageHelper(iid, object)) return S_OK;
  }
  return REGDB_E_CLASSNOTREG;
}

// A request for zero bytes still allocates one, so a null result can only mean that memory ran
// out.
LPVOID WINAPI CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
void WINAPI CoTaskMemFree(LPVOID memory) { std::free(memory); }

HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  if (!memory) {
    // With no block given, the stream starts on an empty one that grows as it is written.
    memory = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!memory) return E_OUTOFMEMORY;
  } else if (GlobalFlags(memory) == GMEM_INVALID_HANDLE) {
    return E_INVALIDARG;
  }
  auto block = std::make_shared<SharedBlock>();
  block->memory = memory;
  // If this is false the block outlives the streams, including one allocated above; the caller
  // then gets its handle from GetHGlobalFromStream and frees it.
  block->free = deleteOnRelease != FALSE;
  *stream = new HGlobalStream(block, 0);
  return S_OK;
}

HRESULT WINAPI GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* memory) {
  if (!memory) return E_INVALIDARG;
  *memory = nullptr;
  // Only streams made in this file are recognised; a null stream or another implementation fails
  // the cast and gives E_INVALIDARG. The handle returned is not a copy, so the free mark still
  // applies to it.
  auto* own = dynamic_cast<HGlobalStream*>(stream);
  if (!own) return E_INVALIDARG;
  *memory = own->Memory();
  return S_OK;
}

HANDLE WINAPI OleDuplicateData(HANDLE source, CLIPFORMAT format, UINT flags) {
  if (!source) return nullptr;
  if (format == CF_BITMAP) {
    BITMAP info{};
    if (!GetObjectW(source, sizeof info, &info)) return nullptr;
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    HBITMAP copy = CreateCompatibleBitmap(nullptr, info.bmWidth, info.bmHeight);
    // The previous objects are kept so that both bitmaps can be selected out again before the
    // device contexts are deleted; the copy must not leave still selected.
    HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, copy);
    BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    return copy;
  }
  // Copying bytes would not duplicate these: a metafile picture contains a further handle, and the
  // other two are not global memory.
  if (format == CF_METAFILEPICT || format == CF_ENHMETAFILE || format == CF_PALETTE) return nullptr;
  SIZE_T size = GlobalSize(source);
  const void* from = GlobalLock(source);
  if (!from) return nullptr;
  // Flags of zero mean a movable block.
  HGLOBAL copy = GlobalAlloc(flags ? flags : GMEM_MOVEABLE, size);
  if (copy) {
    void* to = GlobalLock(copy);
    if (to && size) std::memcpy(to, from, size);
    GlobalUnlock(copy);
  }
  // Reached even when the allocation failed, so the source's lock count is always balanced.
  GlobalUnlock(source);
  return copy;
}

// Frees what the medium holds according to its type, then clears the structure, so a second call
// on it finds nothing to release.
void WINAPI ReleaseStgMedium(LPSTGMEDIUM medium) {
  if (!medium) return;
  // With a releaser set, the handle itself must be left alone here, or it would be freed twice.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();  // the releaser owns the data
  } else {
    switch (medium->tymed) {
      case TYMED_HGLOBAL:
      case TYMED_MFPICT:
        if (medium->hGlobal) GlobalFree(medium->hGlobal);
        break;
      case TYMED_FILE:
        // The file name is returned to the task allocator, so whoever fills the medium must
        // allocate it with CoTaskMemAlloc.
        CoTaskMemFree(medium->lpszFileName);
        break;
      case TYMED_ISTREAM:
        if (medium->pstm) medium->pstm->Release();
        break;
      case TYMED_ISTORAGE:
        if (medium->pstg) medium->pstg->Release();
        break;
      case TYMED_GDI:
        if (medium->hBitmap) DeleteObject(medium->hBitmap);
        break;
      default:
        break;
    }
  }
  *medium = STGMEDIUM{};
}

}  // extern "C"
