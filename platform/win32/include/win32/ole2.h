// COM and OLE basics: GUIDs, IUnknown, streams on global memory, data
// objects with FORMATETC and STGMEDIUM, drop sources and targets, and OLE
// drag and drop. No COM class is registered in the stand-in, so
// CoCreateInstance reports REGDB_E_CLASSNOTREG for every class (a test can
// turn the shell's drag-image service on, shlobj.h).
#pragma once

#include <win32/base.h>
#include <win32/wingdi.h>

#ifndef RC_INVOKED
#include <cstring>
#endif

// Results.
#define DRAGDROP_S_DROP ((HRESULT)0x00040100L)
// The DRAGDROP_S_ codes have the top bit clear, so SUCCEEDED() is true for a cancelled drag as
// well. Callers must compare with the exact value to learn whether a drop took place.
#define DRAGDROP_S_CANCEL ((HRESULT)0x00040101L)
#define DRAGDROP_S_USEDEFAULTCURSORS ((HRESULT)0x00040102L)
// From here the top bit is set (0x8...), which is what makes FAILED() true for these codes.
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101L)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102L)
#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#define DV_E_DVTARGETDEVICE ((HRESULT)0x80040065L)
#define DV_E_STGMEDIUM ((HRESULT)0x80040066L)
#define DV_E_STATDATA ((HRESULT)0x80040067L)
#define DV_E_LINDEX ((HRESULT)0x80040068L)
#define DV_E_TYMED ((HRESULT)0x80040069L)
#define DV_E_CLIPFORMAT ((HRESULT)0x8004006AL)
#define DV_E_DVASPECT ((HRESULT)0x8004006BL)
#define DATA_S_SAMEFORMATETC ((HRESULT)0x00040130L)
#define OLE_E_ADVISENOTSUPPORTED ((HRESULT)0x80040003L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#define STG_E_INVALIDPARAMETER ((HRESULT)0x80030057L)
#ifndef E_HANDLE
// Facility 7 carries a Win32 error in the low word: 0x80070006 is error 6, the invalid handle.
#define E_HANDLE ((HRESULT)0x80070006L)
#endif

// Drop effects and the key state of drag and drop (with the MK_ flags).
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
// A flag in the top bit that is combined with the effects above, so mask it off before comparing:
// a scrolling copy is 0x80000001, not DROPEFFECT_COPY.
#define DROPEFFECT_SCROLL 0x80000000
#define MK_ALT 0x0020

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
// The four context bits together: 0x1 | 0x2 | 0x4 | 0x10 gives 0x17.
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2
#define STATFLAG_DEFAULT 0
// Asks Stat to leave pwcsName out, which spares the caller from freeing a string.
#define STATFLAG_NONAME 1
#define STGTY_STREAM 2
#define STGC_DEFAULT 0

#ifndef RC_INVOKED

// Fixed-width fields add up to 4 + 2 + 2 + 8 = 16 bytes without padding, however wide the host's
// long is. The comparison below depends on that.
typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
// Compares raw bytes, which is valid because GUID has no padding; a field that introduced some
// could make equal GUIDs differ.
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
#define IsEqualGUID(a, b) ((a) == (b))
#define IsEqualIID(a, b) ((a) == (b))
#define IsEqualCLSID(a, b) ((a) == (b))
#define InlineIsEqualGUID(a, b) ((a) == (b))

// The name stands in its own parentheses and the parameter list follows the macro:
// STDMETHOD(Revert)() PURE becomes virtual HRESULT STDMETHODCALLTYPE Revert() = 0.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
// Has no virtual, so it also fits a method body defined outside its class.
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0

typedef WORD CLIPFORMAT;
typedef DWORD DROPEFFECT;

// Both views share the same eight bytes, low half first as on a little-endian machine: a QuadPart
// of 0x100000005 reads as LowPart 5 and HighPart 1. HighPart is signed here, so negative seek
// distances work.
typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
} LARGE_INTEGER;
typedef union _ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  ULONGLONG QuadPart;
} ULARGE_INTEGER;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME;

// Drop targets receive this type by value, while the drag-image helper in shlobj.h takes a POINT*,
// so a target that forwards its calls has to copy x and y.
typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

typedef struct tagSTATSTG {
  // Allocated by Stat unless STATFLAG_NONAME was given; the caller frees it with CoTaskMemFree.
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
} STATSTG;

// Single bits, so a FORMATETC can accept several media at once: TYMED_HGLOBAL | TYMED_ISTREAM is
// 5. A filled STGMEDIUM names just one, since its union holds one handle or pointer.
typedef enum tagTYMED {
  TYMED_NULL = 0,
  TYMED_HGLOBAL = 1,
  TYMED_FILE = 2,
  TYMED_ISTREAM = 4,
  TYMED_ISTORAGE = 8,
  TYMED_GDI = 16,
  TYMED_MFPICT = 32,
  TYMED_ENHMF = 64
} TYMED;

typedef enum tagDVASPECT {
  DVASPECT_CONTENT = 1,
  DVASPECT_THUMBNAIL = 2,
  DVASPECT_ICON = 4,
  DVASPECT_DOCPRINT = 8
} DVASPECT;

typedef enum tagDATADIR { DATADIR_GET = 1, DATADIR_SET = 2 } DATADIR;

typedef struct tagDVTARGETDEVICE {
  DWORD tdSize;
  WORD tdDriverNameOffset;
  WORD tdDeviceNameOffset;
  WORD tdPortNameOffset;
  WORD tdExtDevmodeOffset;
  // First byte of a variable-length tail. The offsets above count from the start of the structure
  // and tdSize covers the whole block, so copying by sizeof would cut the names off.
  BYTE tdData[1];
} DVTARGETDEVICE;

typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  // -1 stands for the whole of the data, the usual value for content.
  LONG lindex;
  DWORD tymed;
} FORMATETC, *LPFORMATETC;

struct IUnknown;
struct IStream;
struct IStorage;

typedef struct tagSTGMEDIUM {
  // Selects the valid union member below, so test it before touching the handle: reading hGlobal
  // when tymed is TYMED_ISTREAM would treat a stream pointer as memory.
  DWORD tymed;
  union {
    HBITMAP hBitmap;
    HANDLE hMetaFilePict;
    HANDLE hEnhMetaFile;
    HGLOBAL hGlobal;
    LPOLESTR lpszFileName;
    IStream* pstm;
    IStorage* pstg;
  };
  // Decides who frees the storage. When null, the medium's holder owns it; otherwise the provider
  // keeps control and is told through Release on this object. ReleaseStgMedium handles both cases.
  IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

// --- Interfaces ----------------------------------------------------------------------
// Methods in their vtable order; an implementation adds its destructor after them.

struct IUnknown {
  // A successful call hands out a counted reference, which the caller must Release.
  STDMETHOD(QueryInterface)(REFIID iid, void** object) PURE;
  STDMETHOD_(ULONG, AddRef)() PURE;
  // An object destroys itself when its count reaches zero. The interfaces declare no virtual
  // destructor, so deleting through an interface pointer is not allowed.
  STDMETHOD_(ULONG, Release)() PURE;
};
typedef IUnknown* LPUNKNOWN;

struct ISequentialStream : public IUnknown {
  STDMETHOD(Read)(void* data, ULONG size, ULONG* read) PURE;
  STDMETHOD(Write)(const void* data, ULONG size, ULONG* written) PURE;
};

struct IStream : public ISequentialStream {
  // A zero move from STREAM_SEEK_CUR changes nothing and reports the current position.
  STDMETHOD(Seek)(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) PURE;
  STDMETHOD(SetSize)(ULARGE_INTEGER size) PURE;
  STDMETHOD(CopyTo)(IStream* to, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) PURE;
  STDMETHOD(Commit)(DWORD flags) PURE;
  STDMETHOD(Revert)() PURE;
  STDMETHOD(LockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) PURE;
  STDMETHOD(UnlockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) PURE;
  STDMETHOD(Stat)(STATSTG* stat, DWORD flags) PURE;
  // The copy shares the stream's bytes but has a seek position of its own.
  STDMETHOD(Clone)(IStream** copy) PURE;
};
typedef IStream* LPSTREAM;

// Storages and advise sinks travel only as pointers here.
struct IStorage : public IUnknown {};
struct IAdviseSink : public IUnknown {};
struct IEnumSTATDATA : public IUnknown {};

struct IEnumFORMATETC : public IUnknown {
  // Returns S_FALSE when fewer than count entries were left, so a loop that asks for several must
  // look at fetched before it stops.
  STDMETHOD(Next)(ULONG count, FORMATETC* formats, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumFORMATETC** copy) PURE;
};
typedef IEnumFORMATETC* LPENUMFORMATETC;

struct IDataObject : public IUnknown {
  // The provider allocates the medium and the caller gives it back with ReleaseStgMedium. In
  // GetDataHere the caller supplies the storage instead.
  STDMETHOD(GetData)(FORMATETC* format, STGMEDIUM* medium) PURE;
  STDMETHOD(GetDataHere)(FORMATETC* format, STGMEDIUM* medium) PURE;
  STDMETHOD(QueryGetData)(FORMATETC* format) PURE;
  STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* in, FORMATETC* out) PURE;
  // With release TRUE, a successful call passes the medium to the data object and the caller must
  // not free it; with FALSE the caller keeps it.
  STDMETHOD(SetData)(FORMATETC* format, STGMEDIUM* medium, BOOL release) PURE;
  STDMETHOD(EnumFormatEtc)(DWORD direction, IEnumFORMATETC** formats) PURE;
  STDMETHOD(DAdvise)(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) PURE;
  STDMETHOD(DUnadvise)(DWORD connection) PURE;
  STDMETHOD(EnumDAdvise)(IEnumSTATDATA** advises) PURE;
};
typedef IDataObject* LPDATAOBJECT;

struct IDropSource : public IUnknown {
  // The return value steers the drag: S_OK goes on, DRAGDROP_S_DROP drops and DRAGDROP_S_CANCEL
  // gives up.
  STDMETHOD(QueryContinueDrag)(BOOL escapePressed, DWORD keyState) PURE;
  STDMETHOD(GiveFeedback)(DWORD effect) PURE;
};
typedef IDropSource* LPDROPSOURCE;

struct IDropTarget : public IUnknown {
  // The effect goes both ways: on entry it holds what the source allows, on return the target's
  // choice among these.
  STDMETHOD(DragEnter)(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) PURE;
  // Gets no data object, so a target must remember from DragEnter what it needs here, and let go
  // of it in both DragLeave and Drop, as one drag ends in one or the other.
  STDMETHOD(DragOver)(DWORD keyState, POINTL point, DWORD* effect) PURE;
  STDMETHOD(DragLeave)() PURE;
  STDMETHOD(Drop)(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) PURE;
};
typedef IDropTarget* LPDROPTARGET;

extern "C" {
extern const IID GUID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;
extern const IID IID_IEnumFORMATETC;
extern const IID IID_IDataObject;
extern const IID IID_IDropSource;
extern const IID IID_IDropTarget;

HRESULT WINAPI CoInitialize(LPVOID reserved);
// S_FALSE means the thread was already initialised, but it still counts as success and needs its
// own CoUninitialize.
HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD flags);
void WINAPI CoUninitialize();
HRESULT WINAPI OleInitialize(LPVOID reserved);
void WINAPI OleUninitialize();
HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);
LPVOID WINAPI CoTaskMemAlloc(SIZE_T size);
void WINAPI CoTaskMemFree(LPVOID memory);

// A stream over a global memory block (a new block when null), which it
// frees on its last Release when asked to.
HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream);
// The handle still belongs to the stream; with deleteOnRelease set, it dies with the stream's last
// Release.
HRESULT WINAPI GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* memory);

HANDLE WINAPI OleDuplicateData(HANDLE source, CLIPFORMAT format, UINT flags);
void WINAPI ReleaseStgMedium(LPSTGMEDIUM medium);

// Drag and drop. DoDragDrop follows the mouse and the keys (the host's
// input) until the source ends the drag: QueryContinueDrag on every input,
// DragEnter, DragOver and DragLeave as the cursor crosses registered
// windows, GiveFeedback with each effect, and Drop, or DragLeave when the
// last effect was DROPEFFECT_NONE.
HRESULT WINAPI RegisterDragDrop(HWND window, LPDROPTARGET target);
// Drops the reference that RegisterDragDrop took on the target; call it before the window is
// destroyed.
HRESULT WINAPI RevokeDragDrop(HWND window);
// Returns when the drag is over. A source that allowed a move checks for DRAGDROP_S_DROP and then
// the effect before it deletes its original data.
HRESULT WINAPI DoDragDrop(LPDATAOBJECT data, LPDROPSOURCE source, DWORD allowedEffects, LPDWORD effect);
}  // extern "C"

#endif  // RC_INVOKED
