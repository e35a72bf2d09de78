// The COM objects of OLE drag and drop, written by hand: an enumerator of
// formats, a drop source, a data object that holds any number of formats and
// renders empty ones on demand, and a drop target that accepts a list of
// formats and tells the shell's drag-image service (when there is one) what
// the drag does.
//
// Every object implements its one interface directly, keeps a plain
// reference count that starts at 1 for its creator, and deletes itself when
// Release brings the count to 0. They all run on the thread that owns the
// window they serve: OLE's modal drag loop calls back on that thread.
//
// Formats made here always read: no target device, DVASPECT_CONTENT, index
// -1, TYMED_HGLOBAL (StandardFormat).
#pragma once

#include <win32/ole2.h>
#include <win32/shlobj.h>
#include <win32/windows.h>

#include <vector>

FORMATETC StandardFormat(CLIPFORMAT format);

// IUnknown for an object of one interface I, identified by `iid`.
template <class I>
class COleObject : public I {
 public:
  explicit COleObject(const IID& iid) : m_Iid(iid) {}
  virtual ~COleObject() = default;
  COleObject(const COleObject&) = delete;
  COleObject& operator=(const COleObject&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == m_Iid) {
      *object = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_RefCount; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --m_RefCount;
    if (left == 0) delete this;
    return left;
  }

 private:
  const IID& m_Iid;
  ULONG m_RefCount = 1;
};

// Walks its own copy of an array of formats.
class CEnumFormatEtc : public COleObject<IEnumFORMATETC> {
 public:
  explicit CEnumFormatEtc(const std::vector<FORMATETC>& formats, size_t position = 0);

  // Copies up to `count` formats; S_OK only when all of them were there. A
  // null `fetched` is allowed for one format only.
  STDMETHODIMP Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
  // Moves on only when `count` formats are left.
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumFORMATETC** copy) override;

 private:
  std::vector<FORMATETC> m_Formats;
  size_t m_Position;
};

// Goes on while the left or the right button is held; Escape cancels.
class CDropSource : public COleObject<IDropSource> {
 public:
  CDropSource() : COleObject(IID_IDropSource) {}
  STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  STDMETHODIMP GiveFeedback(DWORD effect) override;
};

// Entries of a format and its medium, in the order they were set. An entry
// with an empty medium (TYMED_NULL) is rendered by OnRenderData each time
// it is asked for. Entries are never replaced: the first that matches wins.
class CDataObject : public COleObject<IDataObject> {
 public:
  CDataObject();
  ~CDataObject() override;

  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
  STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  STDMETHODIMP QueryGetData(FORMATETC* format) override;
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  // release TRUE hands the medium over; FALSE keeps a copy of it.
  STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  STDMETHODIMP DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
  STDMETHODIMP DUnadvise(DWORD connection) override;
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA** advises) override;

  // Fills `medium` for an entry of `format` that holds no data; `released`
  // says whether the primary mouse button is up. The base renders nothing.
  virtual BOOL OnRenderData(const FORMATETC& format, STGMEDIUM* medium, BOOL released);

  // A medium of one's own with the data of `source`: handles are duplicated,
  // streams and storages shared with a reference of their own. FALSE (and
  // `destination` empty) when a duplicate could not be made.
  static BOOL CopyMedium(const FORMATETC& format, const STGMEDIUM& source, STGMEDIUM& destination);

 protected:
  BOOL m_SwappedButtons;
  std::vector<FORMATETC> m_Formats;
  std::vector<STGMEDIUM> m_Media;  // m_Media[i] belongs to m_Formats[i]
};

// A drop target for one window. A drag is accepted when the source gives the
// data of one of the accepted formats (the first that it gives, in the order
// they were added); the hooks then decide the effect with that data, and
// QueryDrop turns it into the effect the keys ask for. The data of the drag
// is held from DragEnter to DragLeave or Drop; the drop fetches it again.
class CDropTarget : public COleObject<IDropTarget> {
 public:
  explicit CDropTarget(HWND window);
  ~CDropTarget() override;

  STDMETHODIMP DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragLeave() override;
  STDMETHODIMP Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  // Hooks, with the point in the window's client coordinates; the base
  // accepts nothing.
  virtual DWORD OnDragEnter(const FORMATETC& format, const STGMEDIUM& medium, DWORD keyState, POINT point);
  virtual DWORD OnDragOver(const FORMATETC& format, const STGMEDIUM& medium, DWORD keyState, POINT point);
  virtual BOOL OnDrop(const FORMATETC& format, const STGMEDIUM& medium, DWORD effect, POINT point);
  virtual void OnDragLeave();

  void AddSupportedFormat(CLIPFORMAT format);
  // The effect that `keyState` asks for among those `effect` allows (Ctrl
  // and Shift: link; Ctrl: copy; Shift: move; no key: the first of copy,
  // move and link allowed), NONE when that is not allowed or the drag was
  // not accepted; TRUE when it is not NONE.
  BOOL QueryDrop(DWORD keyState, DWORD* effect) const;

 protected:
  POINT ClientPoint(POINTL screen) const;
  void ForgetDrag();

  HWND m_Window;
  IDropTargetHelper* m_DropTargetHelper = nullptr;
  std::vector<FORMATETC> m_SupportedFormats;
  BOOL m_Accepted = FALSE;
  BOOL m_HasFormat = FALSE;
  FORMATETC m_Format{};
  STGMEDIUM m_Medium{};
};
