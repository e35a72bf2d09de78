// The modal settings sheet. This is a stand-in until the sheet itself lands:
// it has the sheet's constructor, its modal run and its working copy, and
// its modal run ends as Cancel does.
#pragma once

#include <win32/windows.h>

#include "Settings.h"

class CSettingsSheet {
 public:
  // The caption and the parent of the sheet.
  CSettingsSheet(LPCWSTR title, HWND parent);
  // 1 when the sheet ended with OK; here always IDCANCEL.
  INT_PTR DoModal(HWND parent = nullptr);

  // The edited copy of the current settings; read by the caller after OK.
  SettingsRecord m_Working;

 private:
  HWND m_Parent;
};
