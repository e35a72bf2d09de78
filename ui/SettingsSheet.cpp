/*
 * Runs the settings sheet from its construction to the copying of its result. Both pages point at
 * the sheet's one working record, and the first page's WM_APP message starts OnSheetInit, which
 * adds the "Defaults" button and the timer. Each tick, and OK once more, collects the open pages
 * through TakePages. RunSettingsSheet hands the record to its caller only after OK.
 */
#include "ui/SettingsSheet.h"

#include <memory>

#include "core/AppContext.h"
#include "core/DialogHandOver.h"
#include "ui/DialogFonts.h"
#include "core/MessageIds.h"

namespace {

constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMilliseconds = 100;
constexpr LONG kBoldIncrease = 700;

}  // namespace

CSettingsSheet::CSettingsSheet(_U_STRINGorID title, HWND parent)
    : CPropertySheetImpl<CSettingsSheet>(title, 0, parent) {
  // The caption is kept here, so that the caller's buffer may go before the
  // sheet opens.
  if (title.m_lpstr && !IS_INTRESOURCE(title.m_lpstr)) {
    // A resource id is a small integer in a pointer's place, not an address, so it must not be
    // copied as a text.
    m_Caption = title.m_lpstr;
    m_psh.pszCaption = m_Caption.c_str();
  }
  m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
  m_Working.CopyFrom(SettingsInForce());
  m_Page1.m_pRecord = &m_Working;
  m_Page2.m_pRecord = &m_Working;
  // SetTitle keeps only the pointer, so the titles have to live in members.
  m_Page1Title = GetText(kMsgGeneralSettings);
  m_Page2Title = GetText(kMsgAccuracyAndBoundary);
  m_Page1.SetTitle(m_Page1Title.c_str());
  m_Page2.SetTitle(m_Page2Title.c_str());
  AddPage(m_Page1);
  AddPage(m_Page2);
}

CSettingsSheet::~CSettingsSheet() {
  if (m_BoldFont) DeleteObject(m_BoldFont);
}

LRESULT CSettingsSheet::OnSheetInit(UINT, WPARAM, LPARAM, BOOL&) {
  // A repeated WM_APP would otherwise create a second button and lose the first font's handle.
  if (m_Initialised) return 0;
  const HFONT pageFont = m_Page1.GetFont();
  m_BoldFont = CreateDerivedFont(pageFont, kBoldIncrease, 0);
  m_wndTab = GetTabControl();
  m_wndTab.SetFont(m_BoldFont);
  m_Initialised = true;
  CenterWindow(m_psh.hwndParent);

  m_wndOK = GetDlgItem(IDOK);
  m_wndCancel = GetDlgItem(IDCANCEL);
  RECT ok{}, tab{};
  m_wndOK.GetWindowRect(&ok);
  ScreenToClient(&ok);
  m_wndTab.GetWindowRect(&tab);
  ScreenToClient(&tab);
  // Puts "Defaults" in the row of OK, with its size, at the tab control's left edge: with tab.left
  // 7 and OK from 180 to 255, it spans 7 to 82.
  RECT place{tab.left, ok.top, tab.left + (ok.right - ok.left), ok.bottom};
  m_wndDefaults.Create(L"Button", m_hWnd, place, GetText(kMsgDefaults).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                       0, static_cast<UINT>(IDC_DEFAULTS));
  for (CWindow button : {m_wndDefaults, m_wndCancel, m_wndOK})
    if (button) button.SetFont(pageFont);
  SetTimer(kTickTimer, kTickMilliseconds);
  return 0;
}

LRESULT CSettingsSheet::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  OutputDebugStringW(L"\nWM_DESTROY_33_1");
  KillTimer(kTickTimer);
  handled = FALSE;
  return 0;
}

LRESULT CSettingsSheet::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
  if (wParam != kTickTimer) {
    handled = FALSE;
    return 0;
  }
  TakePages();
  const bool atDefaults = m_Working.IsSameAs(m_Defaults);
  // Equality means that the button's state is wrong: enabled at the defaults, or disabled away
  // from them.
  if (m_wndDefaults && (m_wndDefaults.IsWindowEnabled() != FALSE) == atDefaults)
    m_wndDefaults.EnableWindow(atDefaults ? FALSE : TRUE);
  return 0;
}

LRESULT CSettingsSheet::OnDefaults(WORD, WORD, HWND, BOOL&) {
  if (m_Page1.m_Created) m_Page1.LoadFromRecord(m_Defaults);
  if (m_Page2.m_Created) m_Page2.LoadFromRecord(m_Defaults);
  // This also serves a page not yet opened, which loads from m_Working when its tab is first
  // shown.
  m_Working.CopyFrom(m_Defaults);
  return 0;
}

void CSettingsSheet::TakePages() {
  // m_Created stays true after the page's window is destroyed, hence the second test.
  if (m_Page1.m_Created && m_Page1.IsWindow()) {
    m_Page1.ParseFields();
    m_Page1.SaveToRecord();
  }
  if (m_Page2.m_Created && m_Page2.IsWindow()) {
    m_Page2.ParseFields();
    m_Page2.SaveToRecord();
  }
}

LRESULT CSettingsSheet::OnOK(WORD, WORD, HWND, BOOL& handled) {
  TakePages();
  // Must follow TakePages, which would overwrite the floors with the typed values.
  m_Working.ApplyFloors();
  handled = FALSE;  // the sheet goes on to close as OK
  return 0;
}

bool RunSettingsSheet(const wchar_t* title, HWND parent, HWND owner, SettingsRecord& chosen) {
  std::unique_ptr<CSettingsSheet> sheet(new CSettingsSheet(title, parent));
  if (sheet->DoModal(owner) != 1) return false;
  chosen.CopyFrom(sheet->m_Working);
  return true;
}
