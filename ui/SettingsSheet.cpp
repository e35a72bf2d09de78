#include "SettingsSheet.h"

CSettingsSheet::CSettingsSheet(LPCWSTR, HWND parent) : m_Parent(parent) {
  if (g_pSettings) m_Working.CopyFrom(*g_pSettings);
}

INT_PTR CSettingsSheet::DoModal(HWND) {
  OutputDebugStringW(L"\nThe settings sheet is not there yet; nothing was changed.");
  return IDCANCEL;
}
