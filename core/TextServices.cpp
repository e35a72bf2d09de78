#include "TextServices.h"

#include <win32/windows.h>

#include <boost/format.hpp>

#include <cwchar>
#include <vector>

#include "ModuleEntry.h"
#include "SettingsRecord.h"

namespace {

const wchar_t kReservedNameChars[] = L"<>/\\\":;?*|='";

// Removes trailing zeros, then a trailing decimal point.
void TrimZeros(std::wstring& text) {
  const size_t last = text.find_last_not_of(L'0');
  text.erase(last == std::wstring::npos ? 0 : last + 1);
  if (!text.empty() && text.back() == L'.') text.pop_back();
}

}  // namespace

std::wstring IntToText(int value) { return (boost::wformat(L"%d") % value).str(); }

std::wstring DoubleToText(const double& value) {
  std::wstring text = (boost::wformat(L"%.10f") % value).str();
  if (!text.empty()) text.pop_back();
  if (text.find(L'.') != std::wstring::npos) TrimZeros(text);
  if (text == L"-0") text = L"0";
  return text;
}

std::wstring FormatMeasure(const double& value) {
  const int decimals = g_pSettings->m_DecimalPlaces;
  const std::wstring format = decimals >= 1 && decimals <= 12 ? L"%." + std::to_wstring(decimals) + L"f" : L"%.0f";
  std::wstring text = (boost::wformat(format) % value).str();
  if (g_pSettings->m_SuppressTrailingZeros > 0 && text.find(L'.') != std::wstring::npos) TrimZeros(text);
  return text;
}

bool IsReservedNameChar(wchar_t c) { return c != L'\0' && std::wcschr(kReservedNameChars, c) != nullptr; }

void GetModuleFileVersion(std::wstring& output) {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(g_hModuleInstance, path, MAX_PATH);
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

  const std::wstring key =
      (boost::wformat(L"\\StringFileInfo\\%04X%04X\\FileVersion") % translation->language % translation->codePage).str();
  wchar_t* version = nullptr;
  UINT versionChars = 0;
  if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<LPVOID*>(&version), &versionChars) || !version) return;
  output += version;
}
