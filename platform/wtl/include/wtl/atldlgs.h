// WTL's common dialogs (file names and colours, answered by the host's user)
// and property sheets with their pages.
#pragma once

#include <wtl/atlwin.h>

#include <cstring>

// Keeps the dialog's request and its answer together. m_ofn points into this object's own arrays,
// so the object has to stay in place while m_ofn is used; after IDOK the chosen path is in
// m_szFileName.
template <class T>
class CFileDialogImpl {
 public:
  OPENFILENAMEW m_ofn;
  // Chooses between the open and the save dialog in DoModal.
  BOOL m_bOpenFileDialog;
  WCHAR m_szFileTitle[256];
  WCHAR m_szFileName[MAX_PATH];

  // lpszDefExt and lpszFilter are stored as pointers, not copied, so their text must last until
  // DoModal has returned. lpszFileName is copied and may go away at once.
  CFileDialogImpl(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
                  DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
                  HWND hWndParent = nullptr)
      : m_bOpenFileDialog(bOpenFileDialog) {
    std::memset(&m_ofn, 0, sizeof m_ofn);
    m_szFileTitle[0] = 0;
    m_szFileName[0] = 0;
    if (lpszFileName) {
      // wcsncpy writes no terminator when the source fills the count, so the last element is set
      // by hand; a longer name is cut to MAX_PATH - 1 characters.
      std::wcsncpy(m_szFileName, lpszFileName, MAX_PATH - 1);
      m_szFileName[MAX_PATH - 1] = 0;
    }
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_szFileName;
    // This limit and nMaxFileTitle count characters, not bytes, and must match the array sizes.
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrDefExt = lpszDefExt;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = 256;
    // Explorer style with resizing; no hook procedure is installed, since
    // the user's answer comes as a line, not through a dialog window.
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.lpstrFilter = lpszFilter;
    m_ofn.hInstance = _Module.GetResourceInstance();
    m_ofn.hwndOwner = hWndParent;
  }

  INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow()) {
    // An owner given to the constructor wins over the argument. Once set, it also stays for later
    // calls.
    if (!m_ofn.hwndOwner) m_ofn.hwndOwner = hWndParent;
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    // A failed call and a cancelled dialog both come back as IDCANCEL.
    return ok ? IDOK : IDCANCEL;
  }
};

class CFileDialog : public CFileDialogImpl<CFileDialog> {
 public:
  CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
              HWND hWndParent = nullptr)
      : CFileDialogImpl<CFileDialog>(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, hWndParent) {}
};

// Wraps one CHOOSECOLORW: the constructor fills in the request, DoModal runs it, and the result is
// read from the same structure through GetColor.
template <class T>
class CColorDialogImpl {
 public:
  CHOOSECOLORW m_cc;

  CColorDialogImpl(COLORREF clrInit = 0, DWORD dwFlags = 0, HWND hWndParent = nullptr) {
    std::memset(&m_cc, 0, sizeof m_cc);
    m_cc.lStructSize = sizeof m_cc;
    // The dialog writes the user's custom colours back into this shared array, so the next colour
    // dialog shows them again.
    m_cc.lpCustColors = GetCustomColors();
    m_cc.hwndOwner = hWndParent;
    m_cc.Flags = dwFlags;
    // Black, which is 0, counts as no initial colour and leaves CC_RGBINIT off; the dialog then
    // starts from black anyway.
    if (clrInit != 0) {
      m_cc.rgbResult = clrInit;
      m_cc.Flags |= CC_RGBINIT;
    }
  }
  INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow()) {
    if (!m_cc.hwndOwner) m_cc.hwndOwner = hWndParent;
    return ::ChooseColorW(&m_cc) ? IDOK : IDCANCEL;
  }
  // Before a successful DoModal this is just the initial colour.
  COLORREF GetColor() const { return m_cc.rgbResult; }
  // The custom colours, kept for the whole process, initially all white.
  static COLORREF* GetCustomColors() {
    static COLORREF colors[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    return colors;
  }
};

class CColorDialog : public CColorDialogImpl<CColorDialog> {
 public:
  CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, HWND hWndParent = nullptr)
      : CColorDialogImpl<CColorDialog>(clrInit, dwFlags, hWndParent) {}
};

// Pages are gathered as handles in m_arrPages, then DoModal hands them to PropertySheetW. While
// the sheet is being made, PropSheetCallback ties its window to this object, and from then on the
// members talk to the sheet through PSM_ messages.
template <class T, class TBase = CWindow>
class CPropertySheetImpl : public CWindowImplBaseT<TBase> {
 public:
  PROPSHEETHEADERW m_psh;
  // Pages added before the sheet exists. This object owns them until the sheet takes over, when
  // the list is emptied.
  CSimpleArray<HPROPSHEETPAGE> m_arrPages;

  CPropertySheetImpl(_U_STRINGorID title = static_cast<LPCWSTR>(nullptr), UINT uStartPage = 0,
                     HWND hWndParent = nullptr) {
    std::memset(&m_psh, 0, sizeof m_psh);
    m_psh.dwSize = sizeof m_psh;
    // Without this flag pfnCallback would be ignored and the sheet's window would never be
    // attached to this object.
    m_psh.dwFlags = PSH_USECALLBACK;
    m_psh.hInstance = _Module.GetResourceInstance();
    m_psh.nStartPage = uStartPage;
    m_psh.hwndParent = hWndParent;
    // The caption is kept as a pointer, so a string passed here must live until the sheet is
    // shown.
    m_psh.pszCaption = title.m_lpstr;
    m_psh.pfnCallback = T::PropSheetCallback;
  }
  // Destroys the pages still in the list, that is, those of a sheet that was never shown. Handles
  // passed to a sheet have already been dropped from it.
  ~CPropertySheetImpl() {
    for (int i = 0; i < m_arrPages.GetSize(); ++i) ::DestroyPropertySheetPage(m_arrPages[i]);
  }

  static int CALLBACK PropSheetCallback(HWND hWnd, UINT uMsg, LPARAM) {
    if (uMsg == PSCB_INITIALIZED) {
      // The cast first goes to CPropertySheetImpl*, the type DoModal registered, and then down to
      // T; casting the stored pointer straight to T* could give a wrong address.
      T* pT = static_cast<T*>(static_cast<CPropertySheetImpl*>(_Module.ExtractCreateWndData()));
      if (!pT) return 0;
      pT->SubclassWindow(hWnd);
      pT->_CleanUpPages();  // the sheet owns its pages now
      pT->OnSheetInitialized();
    }
    return 0;
  }
  // Called once the window is subclassed. T can declare its own version, which is reached through
  // pT without a virtual call.
  void OnSheetInitialized() {}

  INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow()) {
    m_psh.dwFlags &= ~PSH_MODELESS;
    if (!m_psh.hwndParent) m_psh.hwndParent = hWndParent;
    // Taken here and not earlier, since adding a page may move the array.
    m_psh.phpage = m_arrPages.GetData();
    m_psh.nPages = static_cast<UINT>(m_arrPages.GetSize());
    // Must come right before PropertySheetW, whose callback fetches this entry to find the object.
    // It is removed afterwards for the case that the callback never ran.
    _Module.AddCreateWndData(&this->m_thunk.cd, static_cast<CPropertySheetImpl*>(this));
    INT_PTR result = ::PropertySheetW(&m_psh);
    _Module.RemoveCreateWndData(&this->m_thunk.cd);
    _CleanUpPages();
    return result;
  }

  BOOL AddPage(HPROPSHEETPAGE hPage) {
    // With a live sheet the page goes straight to it and is not put in m_arrPages, so the
    // destructor does not touch it.
    if (this->m_hWnd) return static_cast<BOOL>(::SendMessageW(this->m_hWnd, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(hPage)));
    return m_arrPages.Add(hPage);
  }
  BOOL AddPage(LPCPROPSHEETPAGEW pPage) {
    HPROPSHEETPAGE h = ::CreatePropertySheetPageW(pPage);
    if (!h) return FALSE;
    // The handle was made here, so it has to be released here when nobody accepts it.
    if (!AddPage(h)) {
      ::DestroyPropertySheetPage(h);
      return FALSE;
    }
    return TRUE;
  }
  HWND GetTabControl() const { return reinterpret_cast<HWND>(::SendMessageW(this->m_hWnd, PSM_GETTABCONTROL, 0, 0)); }
  HWND GetActivePage() const {
    return reinterpret_cast<HWND>(::SendMessageW(this->m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  BOOL SetActivePage(int nPageIndex) {
    return static_cast<BOOL>(::SendMessageW(this->m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(nPageIndex), 0));
  }
  void SetTitle(LPCWSTR lpszText, UINT nStyle = 0) {
    // Before the window exists the pointer itself is stored and must stay valid until DoModal;
    // afterwards the text is sent to the sheet.
    if (!this->m_hWnd) {
      m_psh.pszCaption = lpszText;
      m_psh.dwFlags |= nStyle;
    } else {
      ::SendMessageW(this->m_hWnd, PSM_SETTITLEW, nStyle, reinterpret_cast<LPARAM>(lpszText));
    }
  }
  void PressButton(int nButton) { ::SendMessageW(this->m_hWnd, PSM_PRESSBUTTON, static_cast<WPARAM>(nButton), 0); }
  // Forgets the handles without destroying them, because their ownership has moved to the sheet.
  void _CleanUpPages() { m_arrPages.RemoveAll(); }

  BEGIN_MSG_MAP(CPropertySheetImpl)
  END_MSG_MAP()
};

class CPropertySheet : public CPropertySheetImpl<CPropertySheet> {
 public:
  CPropertySheet(_U_STRINGorID title = static_cast<LPCWSTR>(nullptr), UINT uStartPage = 0, HWND hWndParent = nullptr)
      : CPropertySheetImpl<CPropertySheet>(title, uStartPage, hWndParent) {}
};

// T supplies IDD, the dialog template's ID, and may replace the On... handlers below.
// PropPageCallback registers the object before the page's dialog is made, and OnNotify then turns
// the sheet's notifications into calls on T.
template <class T, class TBase = CWindow>
class CPropertyPageImpl : public CDialogImplBaseT<TBase> {
 public:
  PROPSHEETPAGEW m_psp;

  CPropertyPageImpl(_U_STRINGorID title = static_cast<LPCWSTR>(nullptr)) {
    std::memset(&m_psp, 0, sizeof m_psp);
    m_psp.dwSize = sizeof m_psp;
    m_psp.dwFlags = PSP_USECALLBACK;
    m_psp.hInstance = _Module.GetResourceInstance();
    m_psp.pszTemplate = MAKEINTRESOURCEW(T::IDD);
    m_psp.pfnDlgProc = T::StartDialogProc;
    m_psp.pfnCallback = T::PropPageCallback;
    // PropPageCallback reads this value back as a T*, so this base has to sit at the start of T.
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
    if (title.m_lpstr) SetTitle(title.m_lpstr);
  }

  operator PROPSHEETPAGEW*() { return &m_psp; }
  HPROPSHEETPAGE Create() { return ::CreatePropertySheetPageW(&m_psp); }
  void SetTitle(LPCWSTR lpstrTitle) {
    m_psp.pszTitle = lpstrTitle;
    // Without the flag the sheet would ignore pszTitle and use the caption of the dialog template.
    m_psp.dwFlags |= PSP_USETITLE;
  }
  void SetTitle(UINT nTitleID) { SetTitle(MAKEINTRESOURCEW(nTitleID)); }

  // The page's object takes the dialog that is about to be made.
  static UINT CALLBACK PropPageCallback(HWND, UINT uMsg, LPPROPSHEETPAGEW ppsp) {
    if (uMsg == PSPCB_CREATE) {
      // Registered as the dialog base type, since the pointer passes through an untyped store and
      // has to be read back as the type it was stored as.
      auto* pPage = static_cast<CDialogImplBaseT<TBase>*>(reinterpret_cast<T*>(ppsp->lParam));
      _Module.AddCreateWndData(&pPage->m_thunk.cd, pPage);
    }
    // A nonzero answer to PSPCB_CREATE lets the page be created; 0 would prevent it.
    return 1;
  }

  // The sheet is the page's parent and enables or disables its Apply button according to the pages
  // marked as changed.
  void SetModified(BOOL bChanged = TRUE) {
    ::SendMessageW(::GetParent(this->m_hWnd), bChanged ? PSM_CHANGED : PSM_UNCHANGED,
                   reinterpret_cast<WPARAM>(this->m_hWnd), 0);
  }

  // In these handlers TRUE means agreement: the page may be shown, left, applied or cancelled.
  // OnNotify translates that into the values the sheet expects.
  BOOL OnSetActive() { return TRUE; }
  BOOL OnKillActive() { return TRUE; }
  BOOL OnApply() { return TRUE; }
  void OnReset() {}
  BOOL OnQueryCancel() { return TRUE; }
  void OnHelp() {}

  BEGIN_MSG_MAP(CPropertyPageImpl)
  MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
  END_MSG_MAP()

  LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    auto* header = reinterpret_cast<LPNMHDR>(lParam);
    // Notifications from the page's own controls also arrive as WM_NOTIFY; they are left unhandled
    // for other handlers.
    if (header->hwndFrom != ::GetParent(this->m_hWnd)) {
      bHandled = FALSE;
      return 1;
    }
    T* pT = static_cast<T*>(this);
    switch (header->code) {
      case PSN_SETACTIVE: return pT->OnSetActive() ? 0 : -1;
      // The sense is reversed here: the sheet takes a nonzero result as a refusal, so TRUE from
      // OnKillActive becomes 0. PSN_QUERYCANCEL below works the same way.
      case PSN_KILLACTIVE: return !pT->OnKillActive();
      // A refusal keeps the sheet open with the current page in front.
      case PSN_APPLY: return pT->OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      case PSN_RESET: pT->OnReset(); return 0;
      case PSN_QUERYCANCEL: return !pT->OnQueryCancel();
      case PSN_HELP: pT->OnHelp(); return 0;
      default: bHandled = FALSE; return 0;
    }
  }
};
