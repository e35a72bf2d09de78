// The COM objects of OLE drag and drop (OleDragDrop.h).
#include "ui/listctrl/OleDragDrop.h"

#include <algorithm>

FORMATETC StandardFormat(CLIPFORMAT format) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// --- CEnumFormatEtc ---------------------------------------------------------------

CEnumFormatEtc::CEnumFormatEtc(const std::vector<FORMATETC>& formats, size_t position)
    : COleObject(IID_IEnumFORMATETC), m_Formats(formats), m_Position(std::min(position, formats.size())) {}

STDMETHODIMP CEnumFormatEtc::Next(ULONG count, FORMATETC* formats, ULONG* fetched) {
  if (fetched) *fetched = 0;
  // Without `fetched` the caller can't learn of a short count, so only single requests pass. With
  // 3 formats and the position at 1, asking for 4 copies 2, sets `fetched` to 2 and returns
  // S_FALSE.
  if (count == 0 || !formats || m_Position >= m_Formats.size() || (!fetched && count != 1)) return S_FALSE;
  ULONG copied = 0;
  while (copied < count && m_Position < m_Formats.size()) formats[copied++] = m_Formats[m_Position++];
  if (fetched) *fetched = copied;
  return copied == count ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumFormatEtc::Skip(ULONG count) {
  // The position never passes the size, so this subtraction can't wrap, while adding a huge
  // `count` to the position could. At position 3 of 5, skipping 2 reaches the end; skipping 3
  // fails and stays at 3.
  if (count > m_Formats.size() - m_Position) return S_FALSE;
  m_Position += count;
  return S_OK;
}

STDMETHODIMP CEnumFormatEtc::Reset() {
  m_Position = 0;
  return S_OK;
}

// The clone gets its own copy of the formats and starts at the current position; the two then
// advance independently. Its initial reference belongs to the caller.
STDMETHODIMP CEnumFormatEtc::Clone(IEnumFORMATETC** copy) {
  if (!copy) return E_POINTER;
  *copy = new CEnumFormatEtc(m_Formats, m_Position);
  return S_OK;
}

// --- CDropSource ------------------------------------------------------------------

STDMETHODIMP CDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  // Tested before the buttons, so Escape cancels even if the button has already come up.
  if (escapePressed) return DRAGDROP_S_CANCEL;
  if (keyState & (MK_LBUTTON | MK_RBUTTON)) return S_OK;
  return DRAGDROP_S_DROP;
}

STDMETHODIMP CDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// --- CDataObject ------------------------------------------------------------------

CDataObject::CDataObject() : COleObject(IID_IDataObject), m_SwappedButtons(::GetSystemMetrics(SM_SWAPBUTTON) != 0) {}

CDataObject::~CDataObject() {
  for (STGMEDIUM& medium : m_Media) ::ReleaseStgMedium(&medium);
}

// The first entry matching in medium, aspect and format settles the request: if rendering or
// copying it fails, later entries are not tried.
STDMETHODIMP CDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium) return E_INVALIDARG;
  *medium = STGMEDIUM{};
  for (size_t i = 0; i < m_Formats.size(); ++i) {
    const FORMATETC& stored = m_Formats[i];
    if (!(stored.tymed & format->tymed) || stored.dwAspect != format->dwAspect || stored.cfFormat != format->cfFormat)
      continue;
    if (m_Media[i].tymed == TYMED_NULL) {
      // GetAsyncKeyState reads the physical buttons, so with swapped buttons the primary one is
      // VK_RBUTTON. Its high bit means down, which makes the value negative; 0 or more therefore
      // means released.
      BOOL released = ::GetAsyncKeyState(m_SwappedButtons ? VK_RBUTTON : VK_LBUTTON) >= 0;
      // The rendered medium goes straight to the caller and the entry stays empty, so the next
      // request renders again.
      return OnRenderData(stored, medium, released) ? S_OK : DV_E_FORMATETC;
    }
    return CopyMedium(stored, m_Media[i], *medium) ? S_OK : E_OUTOFMEMORY;
  }
  return DV_E_FORMATETC;
}

STDMETHODIMP CDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

STDMETHODIMP CDataObject::QueryGetData(FORMATETC* format) {
  if (!format) return E_INVALIDARG;
  if (!(format->dwAspect & DVASPECT_CONTENT)) return DV_E_DVASPECT;
  // The last entry compared decides the error. Asked for format C in TYMED_HGLOBAL, an HGLOBAL
  // entry of format A gives DV_E_CLIPFORMAT, but a stream entry after it turns that into
  // DV_E_TYMED.
  HRESULT result = DV_E_TYMED;
  for (const FORMATETC& stored : m_Formats) {
    if (!(stored.tymed & format->tymed)) {
      result = DV_E_TYMED;
    } else if (stored.cfFormat != format->cfFormat) {
      result = DV_E_CLIPFORMAT;
    } else {
      return S_OK;
    }
  }
  return result;
}

STDMETHODIMP CDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  return out ? DATA_S_SAMEFORMATETC : E_INVALIDARG;
}

STDMETHODIMP CDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
  if (!format || !medium) return E_INVALIDARG;
  // Both vectors grow only after the copy has succeeded, which keeps their indexes paired. A
  // medium of TYMED_NULL copies as empty and so registers a format to be rendered on demand.
  STGMEDIUM kept{};
  if (release) kept = *medium;
  else if (!CopyMedium(*format, *medium, kept)) return E_OUTOFMEMORY;
  m_Formats.push_back(*format);
  m_Media.push_back(kept);
  return S_OK;
}

STDMETHODIMP CDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
  if (!formats) return E_POINTER;
  if (direction != DATADIR_GET) {
    *formats = nullptr;
    return E_NOTIMPL;
  }
  *formats = new CEnumFormatEtc(m_Formats);
  return S_OK;
}

STDMETHODIMP CDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
STDMETHODIMP CDataObject::DUnadvise(DWORD) { return E_NOTIMPL; }
STDMETHODIMP CDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

BOOL CDataObject::OnRenderData(const FORMATETC&, STGMEDIUM*, BOOL) { return FALSE; }

// A duplicate is the copy's own data and goes with it, so the copy carries
// no release object: ReleaseStgMedium would release that object instead of
// freeing the duplicate. A shared stream or storage holds a reference of its
// own for the same reason.
BOOL CDataObject::CopyMedium(const FORMATETC& format, const STGMEDIUM& source, STGMEDIUM& destination) {
  destination = STGMEDIUM{};
  switch (source.tymed) {
    case TYMED_HGLOBAL:
    case TYMED_FILE:
    case TYMED_GDI:
    case TYMED_MFPICT:
    case TYMED_ENHMF:
      // The medium's handles share one union, so hGlobal reads whichever is set; the clipboard
      // format tells OleDuplicateData how to duplicate it. `tymed` is set only on success, leaving
      // a failed copy empty.
      destination.hGlobal = ::OleDuplicateData(source.hGlobal, format.cfFormat, 0);
      if (!destination.hGlobal) return FALSE;
      destination.tymed = source.tymed;
      return TRUE;
    case TYMED_ISTREAM:
      if (source.pstm) source.pstm->AddRef();
      destination.pstm = source.pstm;
      destination.tymed = source.tymed;
      return TRUE;
    case TYMED_ISTORAGE:
      if (source.pstg) source.pstg->AddRef();
      destination.pstg = source.pstg;
      destination.tymed = source.tymed;
      return TRUE;
    default:
      destination.tymed = source.tymed;
      return TRUE;
  }
}

// --- CDropTarget ------------------------------------------------------------------

CDropTarget::CDropTarget(HWND window) : COleObject(IID_IDropTarget), m_Window(window) {
  // Without the service drags simply have no images.
  if (FAILED(::CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDropTargetHelper,
                                reinterpret_cast<void**>(&m_DropTargetHelper))))
    m_DropTargetHelper = nullptr;
}

CDropTarget::~CDropTarget() {
  ForgetDrag();
  if (m_DropTargetHelper) m_DropTargetHelper->Release();
}

void CDropTarget::AddSupportedFormat(CLIPFORMAT format) { m_SupportedFormats.push_back(StandardFormat(format)); }

BOOL CDropTarget::QueryDrop(DWORD keyState, DWORD* effect) const {
  // Saved first because `*effect` is both input and output. With copy and move offered (1 | 2 =
  // 3), Shift gives move (2); Ctrl and Shift want link (4), and 3 & 4 is 0, so the result is NONE.
  DWORD offered = *effect;
  if (!m_Accepted) {
    *effect = DROPEFFECT_NONE;
    return FALSE;
  }
  DWORD wanted = DROPEFFECT_NONE;
  BOOL control = (keyState & MK_CONTROL) != 0, shift = (keyState & MK_SHIFT) != 0;
  if (control && shift) wanted = DROPEFFECT_LINK;
  else if (control) wanted = DROPEFFECT_COPY;
  else if (shift) wanted = DROPEFFECT_MOVE;
  else if (offered & DROPEFFECT_COPY) wanted = DROPEFFECT_COPY;
  else if (offered & DROPEFFECT_MOVE) wanted = DROPEFFECT_MOVE;
  else if (offered & DROPEFFECT_LINK) wanted = DROPEFFECT_LINK;
  *effect = (offered & wanted) ? wanted : DROPEFFECT_NONE;
  return *effect != DROPEFFECT_NONE;
}

POINT CDropTarget::ClientPoint(POINTL screen) const {
  POINT point{screen.x, screen.y};
  ::ScreenToClient(m_Window, &point);
  return point;
}

// Every drag starts and ends here, as does the destructor. With no drag held the medium is
// TYMED_NULL and there is nothing to release.
void CDropTarget::ForgetDrag() {
  m_Accepted = FALSE;
  m_HasFormat = FALSE;
  m_Format = FORMATETC{};
  ::ReleaseStgMedium(&m_Medium);
}

STDMETHODIMP CDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  if (!data || !effect) return E_INVALIDARG;
  if (m_DropTargetHelper) {
    POINT at{point.x, point.y};
    m_DropTargetHelper->DragEnter(m_Window, data, &at, *effect);
  }
  // Drops whatever an earlier drag still holds before `m_Medium` is overwritten.
  ForgetDrag();
  for (FORMATETC format : m_SupportedFormats) {
    STGMEDIUM medium{};
    // Actually fetching the data, rather than asking QueryGetData, proves that the source can
    // deliver it and gives the hooks something to inspect.
    if (data->GetData(&format, &medium) != S_OK) continue;
    m_Format = format;
    // Ownership passes to the member with this plain copy, so the local medium must not be
    // released.
    m_Medium = medium;
    m_HasFormat = TRUE;
    m_Accepted = TRUE;
    *effect = OnDragEnter(m_Format, m_Medium, keyState, ClientPoint(point));
    break;
  }
  // Also runs when no format matched; `m_Accepted` is then FALSE and the effect becomes NONE.
  QueryDrop(keyState, effect);
  return S_OK;
}

STDMETHODIMP CDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (m_DropTargetHelper) {
    POINT at{point.x, point.y};
    m_DropTargetHelper->DragOver(&at, *effect);
  }
  // The hook's answer replaces the source's offer, and the keys then choose within it: a hook that
  // returns only move, with Ctrl held, ends as NONE.
  if (m_Accepted && m_HasFormat && m_Medium.tymed != TYMED_NULL)
    *effect = OnDragOver(m_Format, m_Medium, keyState, ClientPoint(point));
  QueryDrop(keyState, effect);
  return S_OK;
}

STDMETHODIMP CDropTarget::DragLeave() {
  if (m_DropTargetHelper) m_DropTargetHelper->DragLeave();
  // The hook runs before the data is forgotten, so an override can still read the held format and
  // medium. Drop does not call it.
  OnDragLeave();
  ForgetDrag();
  return S_OK;
}

// Only a drop that ran reports an effect: one refused by the keys, one whose
// data could not be fetched again and one the hook turned down all report
// DROPEFFECT_NONE, so that the source never takes them for a move.
STDMETHODIMP CDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  if (!data || !effect) return E_INVALIDARG;
  if (m_DropTargetHelper) {
    POINT at{point.x, point.y};
    m_DropTargetHelper->Drop(data, &at, *effect);
  }
  BOOL dropped = FALSE;
  // `*effect` comes in as passed to this call, not as the hooks last answered, so a target that
  // refuses certain points must refuse them again in OnDrop.
  if (m_Accepted && m_HasFormat && QueryDrop(keyState, effect)) {
    FORMATETC format = m_Format;
    STGMEDIUM fresh{};
    if (data->GetData(&format, &fresh) == S_OK) {
      // The medium is released right after the hook returns; an override must copy whatever it
      // wants to keep and must not free it.
      dropped = OnDrop(format, fresh, *effect, ClientPoint(point));
      ::ReleaseStgMedium(&fresh);
    }
  }
  if (!dropped) *effect = DROPEFFECT_NONE;
  ForgetDrag();
  return S_OK;
}

// NONE leaves QueryDrop nothing to match, so a derived target must override both drag hooks to
// show an effect, and OnDrop to take the data.
DWORD CDropTarget::OnDragEnter(const FORMATETC&, const STGMEDIUM&, DWORD, POINT) { return DROPEFFECT_NONE; }
DWORD CDropTarget::OnDragOver(const FORMATETC&, const STGMEDIUM&, DWORD, POINT) { return DROPEFFECT_NONE; }
BOOL CDropTarget::OnDrop(const FORMATETC&, const STGMEDIUM&, DWORD, POINT) { return FALSE; }
void CDropTarget::OnDragLeave() {}
