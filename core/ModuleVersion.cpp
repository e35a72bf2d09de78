/*
 * Appends the FileVersion string found in the version resource of the module's own file, for the
 * first language listed there; it needs g_hModuleInstance set beforehand, and each failing step
 * returns with the output untouched.
 */
#include "core/ModuleVersion.h"

#include <win32/windows.h>

#include <boost/format.hpp>

#include <vector>

#include "core/ModuleEntry.h"

void GetModuleFileVersion(std::wstring& output) {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(g_hModuleInstance, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, so it names no usable file.
  if (length == 0 || length >= MAX_PATH) return;

  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path, handle, size, block.data())) return;

  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translation = nullptr;
  UINT translationBytes = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation),
                      &translationBytes) ||
      translationBytes < sizeof(Translation)) {
    return;
  }

  // Language 0x0409 with code page 0x04B0 gives \StringFileInfo\040904B0\FileVersion.
  const std::wstring key =
      (boost::wformat(L"\\StringFileInfo\\%04X%04X\\FileVersion") % translation->language % translation->codePage).str();
  wchar_t* version = nullptr;
  UINT versionChars = 0;
  if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<LPVOID*>(&version), &versionChars) || !version) return;
  // The pointer leads into the block, so the text is copied out before the block is freed.
  output += version;
}
