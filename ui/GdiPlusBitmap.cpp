/*
 * Decodes an image resource into a GDI+ bitmap over a private copy of its bytes, and frees the two
 * in the order the bitmap needs.
 */
#include "ui/GdiPlusBitmap.h"

#include <cstring>

#include "core/ModuleEntry.h"

CGdiPlusBitmap::~CGdiPlusBitmap() {
  delete m_Bitmap;
  m_Bitmap = nullptr;
}

GResource::GResource(UINT id) { Load(id, g_hModuleInstance); }

// Runs before the base destructor, which then finds a null bitmap to delete.
GResource::~GResource() { Release(); }

void GResource::Release() {
  delete m_Bitmap;
  m_Bitmap = nullptr;
  if (m_Buffer) {
    GlobalUnlock(m_Buffer);
    GlobalFree(m_Buffer);
    m_Buffer = nullptr;
  }
}

bool GResource::Load(UINT id, HMODULE instance) {
  Release();
  HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(id), L"PNG_DATA");
  if (!resource) return false;
  const DWORD size = SizeofResource(instance, resource);
  if (size == 0) return false;
  HGLOBAL loaded = LoadResource(instance, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return false;
  m_Buffer = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!m_Buffer) return false;
  void* copy = GlobalLock(m_Buffer);
  if (copy) {
    std::memcpy(copy, bytes, size);
    IStream* stream = nullptr;
    // FALSE keeps the memory ours when the stream goes, so Release frees it exactly once.
    if (CreateStreamOnHGlobal(m_Buffer, FALSE, &stream) == S_OK && stream) {
      m_Bitmap = Gdiplus::Bitmap::FromStream(stream);
      stream->Release();  // the bitmap holds its own reference
      if (m_Bitmap && m_Bitmap->GetLastStatus() == Gdiplus::Ok) return true;
    }
  }
  // A bitmap object may exist even though decoding failed; this drops it.
  Release();
  return false;
}
