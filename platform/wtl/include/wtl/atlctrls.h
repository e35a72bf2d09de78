// WTL's wrappers of the standard and common controls the system uses.
#pragma once

#include <wtl/atlwin.h>

// Wraps window handles of the standard and common controls so that each operation becomes one
// SendMessage with its arguments cast into wParam and lParam. The wrappers add no state of their
// own: text, selection and items live in the control, and the handle sits in the base class. A
// wrapper must therefore hold a live window before its methods are used, attached by constructor,
// assignment or creation. Tooltip calls also build a temporary CToolInfo that describes the tool
// meant.
template <class TBase>
class CStaticT : public TBase {
 public:
  CStaticT(HWND hWnd = nullptr) : TBase(hWnd) {}
  // Assignment only swaps the stored handle; the window held before is not destroyed.
  CStaticT& operator=(HWND hWnd) {
    this->m_hWnd = hWnd;
    return *this;
  }
  static LPCWSTR GetWndClassName() { return L"Static"; }
  // Returns the icon shown before, so that the caller can free it if it owns it.
  HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(this->SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon))); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(this->SendMessage(STM_GETICON)); }
};
typedef CStaticT<CWindow> CStatic;

template <class TBase>
class CButtonT : public TBase {
 public:
  CButtonT(HWND hWnd = nullptr) : TBase(hWnd) {}
  CButtonT& operator=(HWND hWnd) {
    this->m_hWnd = hWnd;
    return *this;
  }
  static LPCWSTR GetWndClassName() { return L"Button"; }
  int GetCheck() const { return static_cast<int>(this->SendMessage(BM_GETCHECK)); }
  void SetCheck(int nCheck) { this->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
  UINT GetState() const { return static_cast<UINT>(this->SendMessage(BM_GETSTATE)); }
  void SetState(BOOL bHighlight) { this->SendMessage(BM_SETSTATE, bHighlight); }
  // Button styles occupy the low 16 bits and general window styles the high ones, so a style of
  // 0x50010003 gives 3, BS_AUTOCHECKBOX.
  UINT GetButtonStyle() const { return static_cast<UINT>(this->GetStyle()) & 0xFFFF; }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { this->SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
  void Click() { this->SendMessage(BM_CLICK); }
};
typedef CButtonT<CWindow> CButton;

template <class TBase>
class CEditT : public TBase {
 public:
  CEditT(HWND hWnd = nullptr) : TBase(hWnd) {}
  CEditT& operator=(HWND hWnd) {
    this->m_hWnd = hWnd;
    return *this;
  }
  static LPCWSTR GetWndClassName() { return L"Edit"; }
  // Takes the positions through pointers because the message's own result packs them into 16 bits
  // each, too few for long text. The end is the position just after the last selected character.
  void GetSel(int& nStartChar, int& nEndChar) const {
    DWORD s = 0, e = 0;
    this->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    nStartChar = static_cast<int>(s);
    nEndChar = static_cast<int>(e);
  }
  // 0 and -1 select all the text; a start of -1 drops the selection. EM_SETSEL does not scroll by
  // itself, hence the second message unless bNoScroll is set.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
    this->SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    if (!bNoScroll) this->SendMessage(EM_SCROLLCARET);
  }
  // With nothing selected, the text is inserted at the caret.
  void ReplaceSel(LPCWSTR lpszNewText, BOOL bCanUndo = FALSE) {
    this->SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
  }
  void SetLimitText(UINT nMax) { this->SendMessage(EM_SETLIMITTEXT, nMax); }
  // Zero asks for the control's largest limit, not for an empty field.
  void LimitText(int nChars = 0) { this->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
  UINT GetLimitText() const { return static_cast<UINT>(this->SendMessage(EM_GETLIMITTEXT)); }
  BOOL GetModify() const { return static_cast<BOOL>(this->SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL bModified = TRUE) { this->SendMessage(EM_SETMODIFY, bModified); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(this->SendMessage(EM_SETREADONLY, bReadOnly)); }
  void Clear() { this->SendMessage(WM_CLEAR); }
  void Copy() { this->SendMessage(WM_COPY); }
  void Cut() { this->SendMessage(WM_CUT); }
  void Paste() { this->SendMessage(WM_PASTE); }
};
typedef CEditT<CWindow> CEdit;

template <class TBase>
class CStatusBarCtrlT : public TBase {
 public:
  CStatusBarCtrlT(HWND hWnd = nullptr) : TBase(hWnd) {}
  CStatusBarCtrlT& operator=(HWND hWnd) {
    this->m_hWnd = hWnd;
    return *this;
  }
  static LPCWSTR GetWndClassName() { return STATUSCLASSNAMEW; }
  // pWidths holds the right edge of each part in client coordinates, not its width: 100, 250, -1
  // makes parts of 100 and 150 pixels and a last one reaching the right border.
  BOOL SetParts(int nParts, int* pWidths) {
    return static_cast<BOOL>(this->SendMessage(SB_SETPARTS, static_cast<WPARAM>(nParts), reinterpret_cast<LPARAM>(pWidths)));
  }
  // nParts is the room in pParts; the result is the number of parts the bar has.
  int GetParts(int nParts, int* pParts) const {
    return static_cast<int>(this->SendMessage(SB_GETPARTS, static_cast<WPARAM>(nParts), reinterpret_cast<LPARAM>(pParts)));
  }
  // The low byte of wParam is the part and the drawing type sits above it: part 2 with SBT_POPOUT
  // (0x0200) is sent as 0x0202.
  BOOL SetText(int nPane, LPCWSTR lpszText, int nType = 0) {
    return static_cast<BOOL>(this->SendMessage(SB_SETTEXTW, static_cast<WPARAM>(nPane | nType), reinterpret_cast<LPARAM>(lpszText)));
  }
  // No buffer size is passed, so lpszText must have room for GetTextLength plus the terminator.
  // The result packs two words: 0x02000005 means 5 characters of type 0x0200.
  int GetText(int nPane, LPWSTR lpszText, int* pType = nullptr) const {
    DWORD r = static_cast<DWORD>(this->SendMessage(SB_GETTEXTW, static_cast<WPARAM>(nPane), reinterpret_cast<LPARAM>(lpszText)));
    if (pType) *pType = static_cast<int>(HIWORD(r));
    return static_cast<int>(LOWORD(r));
  }
  int GetTextLength(int nPane, int* pType = nullptr) const {
    DWORD r = static_cast<DWORD>(this->SendMessage(SB_GETTEXTLENGTHW, static_cast<WPARAM>(nPane)));
    if (pType) *pType = static_cast<int>(HIWORD(r));
    return static_cast<int>(LOWORD(r));
  }
  BOOL GetRect(int nPane, LPRECT lpRect) const {
    return static_cast<BOOL>(this->SendMessage(SB_GETRECT, static_cast<WPARAM>(nPane), reinterpret_cast<LPARAM>(lpRect)));
  }
  // pBorders must point to three ints: the horizontal border, the vertical border and the gap
  // between parts.
  BOOL GetBorders(int* pBorders) const { return static_cast<BOOL>(this->SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(pBorders))); }
  void SetMinHeight(int nMin) { this->SendMessage(SB_SETMINHEIGHT, static_cast<WPARAM>(nMin)); }
  BOOL SetSimple(BOOL bSimple = TRUE) { return static_cast<BOOL>(this->SendMessage(SB_SIMPLE, bSimple)); }
  BOOL IsSimple() const { return static_cast<BOOL>(this->SendMessage(SB_ISSIMPLE)); }
};
typedef CStatusBarCtrlT<CWindow> CStatusBarCtrl;

template <class TBase>
class CTabCtrlT : public TBase {
 public:
  CTabCtrlT(HWND hWnd = nullptr) : TBase(hWnd) {}
  CTabCtrlT& operator=(HWND hWnd) {
    this->m_hWnd = hWnd;
    return *this;
  }
  static LPCWSTR GetWndClassName() { return WC_TABCONTROLW; }
  int GetItemCount() const { return static_cast<int>(this->SendMessage(TCM_GETITEMCOUNT)); }
  int GetCurSel() const { return static_cast<int>(this->SendMessage(TCM_GETCURSEL)); }
  // Returns the index selected before, or -1. The control sends no TCN_SELCHANGE for a change made
  // this way, so the caller must switch the page itself.
  int SetCurSel(int nItem) { return static_cast<int>(this->SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem))); }
  int InsertItem(int nItem, LPTCITEMW pItem) {
    return static_cast<int>(this->SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pItem)));
  }
  int InsertItem(int nItem, LPCWSTR lpszItem) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // The cast is needed because TCITEMW also serves for reading text back; an insert only reads
    // the string.
    item.pszText = const_cast<LPWSTR>(lpszItem);
    return InsertItem(nItem, &item);
  }
  // The caller sets mask to the fields wanted, and for text also pszText and cchTextMax.
  BOOL GetItem(int nItem, LPTCITEMW pItem) const {
    return static_cast<BOOL>(this->SendMessage(TCM_GETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pItem)));
  }
  BOOL SetItem(int nItem, LPTCITEMW pItem) {
    return static_cast<BOOL>(this->SendMessage(TCM_SETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pItem)));
  }
  BOOL DeleteItem(int nItem) { return static_cast<BOOL>(this->SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(this->SendMessage(TCM_DELETEALLITEMS)); }
  BOOL GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(this->SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
  }
  // Converts lpRect in place: TRUE turns a display area into the window rectangle around it, FALSE
  // turns a window rectangle into the display area inside.
  void AdjustRect(BOOL bLarger, LPRECT lpRect) { this->SendMessage(TCM_ADJUSTRECT, bLarger, reinterpret_cast<LPARAM>(lpRect)); }
  // The caller fills pt in client coordinates; the result is the tab there or -1, with flags
  // filled in.
  int HitTest(TCHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(this->SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
  }
};
typedef CTabCtrlT<CWindow> CTabCtrl;

// Fills a TOOLINFOW in one step. Without a text argument the tip asks the tool's window for its
// text when it is about to show.
class CToolInfo : public TOOLINFOW {
 public:
  CToolInfo(UINT nFlags, HWND hWnd, UINT_PTR nIDTool = 0, LPRECT lpRect = nullptr,
            LPWSTR lpstrText = LPSTR_TEXTCALLBACKW, LPARAM lUserParam = 0)
      : TOOLINFOW{} {
    cbSize = sizeof(TOOLINFOW);
    uFlags = nFlags;
    hwnd = hWnd;
    uId = nIDTool;
    if (lpRect) rect = *lpRect;
    // If the text is a string resource id, it is loaded from this module.
    hinst = _Module.GetResourceInstance();
    lpszText = lpstrText;
    lParam = lUserParam;
  }
  operator LPTOOLINFOW() { return this; }
};

template <class TBase>
class CToolTipCtrlT : public TBase {
 public:
  CToolTipCtrlT(HWND hWnd = nullptr) : TBase(hWnd) {}
  CToolTipCtrlT& operator=(HWND hWnd) {
    this->m_hWnd = hWnd;
    return *this;
  }
  static LPCWSTR GetWndClassName() { return TOOLTIPS_CLASSW; }
  // WS_POPUP and WS_EX_TOPMOST are added to whatever the caller passes, so the tip floats above
  // other windows.
  HWND Create(HWND hWndParent, _U_RECT rect = nullptr, LPCWSTR szWindowName = nullptr, DWORD dwStyle = 0,
              DWORD dwExStyle = 0, _U_MENUorID MenuOrID = 0U, LPVOID lpCreateParam = nullptr) {
    return TBase::Create(GetWndClassName(), hWndParent, rect.m_lpRect, szWindowName, dwStyle | WS_POPUP,
                         dwExStyle | WS_EX_TOPMOST, MenuOrID.m_hMenu, lpCreateParam);
  }
  BOOL AddTool(LPTOOLINFOW lpToolInfo) { return static_cast<BOOL>(this->SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(lpToolInfo))); }
  // Without a rectangle the whole window is the tool: its handle becomes the id, TTF_IDISHWND says
  // so, and nIDTool is ignored. With one, only that client area is the tool, known by nIDTool.
  BOOL AddTool(HWND hWnd, _U_STRINGorID text = LPSTR_TEXTCALLBACKW, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0) {
    RECT r{};
    if (lpRectTool) r = *lpRectTool;
    CToolInfo ti(lpRectTool ? 0 : TTF_IDISHWND, hWnd, lpRectTool ? nIDTool : reinterpret_cast<UINT_PTR>(hWnd),
                 lpRectTool ? &r : nullptr, const_cast<LPWSTR>(text.m_lpstr));
    return AddTool(&ti);
  }
  // A tool is identified by its window and id together, so nIDTool must match the id it was added
  // with; for a whole-window tool that is the handle itself.
  void DelTool(HWND hWnd, UINT_PTR nIDTool = 0) {
    CToolInfo ti(0, hWnd, nIDTool);
    this->SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  void Activate(BOOL bActivate) { this->SendMessage(TTM_ACTIVATE, bActivate); }
  // Setting a width also lets long tips wrap onto several lines; -1 lets them grow without limit.
  int SetMaxTipWidth(int nWidth) { return static_cast<int>(this->SendMessage(TTM_SETMAXTIPWIDTH, 0, nWidth)); }
  // Tools added by window handle above do not set TTF_SUBCLASS, so the tip learns of mouse
  // messages only when they are relayed here.
  void RelayEvent(LPMSG lpMsg) { this->SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg)); }
  void UpdateTipText(_U_STRINGorID text, HWND hWnd, UINT_PTR nIDTool = 0) {
    CToolInfo ti(0, hWnd, nIDTool, nullptr, const_cast<LPWSTR>(text.m_lpstr));
    this->SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  // lpRect must not be null. The copy is needed because CToolInfo takes a non-const rectangle.
  void SetToolRect(HWND hWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
    RECT r = *lpRect;
    CToolInfo ti(0, hWnd, nIDTool, &r);
    this->SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  int GetToolCount() const { return static_cast<int>(this->SendMessage(TTM_GETTOOLCOUNT)); }
};
typedef CToolTipCtrlT<CWindow> CToolTipCtrl;
