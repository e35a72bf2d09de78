// The modal "Program Settings" sheet: the pages "General Settings" and
// "Accuracy and Boundary", OK, Cancel and "Defaults".
//
// The sheet edits `m_Working`, a copy of the current settings made when it is
// constructed; it never touches the current settings itself. After DoModal
// returns 1 (OK) the caller takes `m_Working` into the current settings and
// saves them; any other result means cancel, and the copy is dropped.
//
// On OK every open page reads its controls once more, so nothing typed or
// chosen just before is lost, and the working copy gets the floors that the
// engine needs (a custom tolerance and a scale factor above zero), the same
// the settings file gets when it is saved.
//
// Ten times a second the sheet takes the open pages' edits (corrected in
// place where they hold bad input), check boxes and radio buttons into
// `m_Working`, and then enables "Defaults" exactly while `m_Working` differs
// from the defaults, so a change shows within one tick. "Defaults" loads the
// defaults into the pages that are open and into `m_Working`.
#pragma once

#include <win32/windows.h>
#include <wtl/atl.h>

#include <string>

#include "common/Settings.h"
#include "ui/SettingsPages.h"

class CSettingsSheet : public CPropertySheetImpl<CSettingsSheet> {
 public:
  // `title` is the caption (a text or a string resource id), `parent` the
  // window the sheet is centred on and owned by.
  CSettingsSheet(_U_STRINGorID title, HWND parent);
  ~CSettingsSheet() override;
  CSettingsSheet(const CSettingsSheet&) = delete;
  CSettingsSheet& operator=(const CSettingsSheet&) = delete;

  CSettingsPage1 m_Page1;
  CSettingsPage2 m_Page2;
  SettingsRecord m_Working;
  const SettingsRecord m_Defaults;

  BEGIN_MSG_MAP(CSettingsSheet)
  MESSAGE_HANDLER(WM_APP, OnSheetInit)
  MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
  MESSAGE_HANDLER(WM_TIMER, OnTimer)
  COMMAND_ID_HANDLER(IDC_DEFAULTS, OnDefaults)
  COMMAND_HANDLER(IDOK, BN_CLICKED, OnOK)
  CHAIN_MSG_MAP(CPropertySheetImpl<CSettingsSheet>)
  END_MSG_MAP()

 private:
  LRESULT OnSheetInit(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnTimer(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
  LRESULT OnDefaults(WORD code, WORD id, HWND control, BOOL& handled);
  LRESULT OnOK(WORD code, WORD id, HWND control, BOOL& handled);
  // Takes every open page's controls into m_Working.
  void TakePages();

  std::wstring m_Caption;
  std::wstring m_Page1Title;
  std::wstring m_Page2Title;
  HFONT m_BoldFont = nullptr;
  CWindow m_wndDefaults;
  CWindow m_wndTab;
  CWindow m_wndCancel;
  CWindow m_wndOK;
  bool m_Initialised = false;
};
