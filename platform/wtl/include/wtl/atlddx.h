// WTL's dialog data exchange: texts, check boxes and radio groups between a
// dialog's controls and its members. Texts go to wide character arrays or to
// std::wstring (the stand-in's string in place of CString).
#pragma once

#include <wtl/atlwin.h>

#include <string>

#define DDX_LOAD FALSE
#define DDX_SAVE TRUE

// Opens the body of DoDataExchange, which the entries and END_DDX_MAP complete. The default nCtlID
// of -1 exchanges every entry; another value limits the call to entries with that ID.
#define BEGIN_DDX_MAP(thisClass)                                                  \
  BOOL DoDataExchange(BOOL bSaveAndValidate = FALSE, UINT nCtlID = static_cast<UINT>(-1)) { \
    (void)bSaveAndValidate;                                                       \
    (void)nCtlID;

// A missing control makes the whole exchange return FALSE at once, so later entries are not
// reached. For the character overload var must be a true array, because sizeof of a pointer would
// not give the buffer's size.
#define DDX_TEXT(nID, var)                                                          \
  if (nCtlID == static_cast<UINT>(-1) || nCtlID == static_cast<UINT>(nID)) {        \
    if (!this->DDX_Text(nID, var, static_cast<int>(sizeof(var)), bSaveAndValidate)) return FALSE; \
  }

#define DDX_CHECK(nID, var)                                                        \
  if (nCtlID == static_cast<UINT>(-1) || nCtlID == static_cast<UINT>(nID)) this->DDX_Check(nID, var, bSaveAndValidate);

#define DDX_RADIO(nID, var)                                                        \
  if (nCtlID == static_cast<UINT>(-1) || nCtlID == static_cast<UINT>(nID)) this->DDX_Radio(nID, var, bSaveAndValidate);

#define END_DDX_MAP() \
  return TRUE;        \
  }

template <class T>
class CWinDataExchange {
 public:
  // cbSize is in bytes while GetWindowTextW counts characters, terminator included: a WCHAR[64]
  // member arrives as its byte size and is divided back to 64. Longer text is cut to fit.
  BOOL DDX_Text(UINT nID, LPWSTR lpstrText, int cbSize, BOOL bSave) {
    HWND control = static_cast<T*>(this)->GetDlgItem(static_cast<int>(nID));
    if (!control) return FALSE;
    if (bSave) ::GetWindowTextW(control, lpstrText, cbSize / static_cast<int>(sizeof(WCHAR)));
    else ::SetWindowTextW(control, lpstrText);
    return TRUE;
  }
  // The size argument is ignored, since the string grows as needed; it exists so that DDX_TEXT can
  // call either overload.
  BOOL DDX_Text(UINT nID, std::wstring& text, int, BOOL bSave) {
    HWND control = static_cast<T*>(this)->GetDlgItem(static_cast<int>(nID));
    if (!control) return FALSE;
    if (bSave) {
      int n = ::GetWindowTextLengthW(control);
      // One character more than the reported length leaves room for the terminator.
      std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
      n = ::GetWindowTextW(control, &buffer[0], n + 1);
      text.assign(buffer.c_str(), static_cast<size_t>(n));
    } else {
      ::SetWindowTextW(control, text.c_str());
    }
    return TRUE;
  }
  void DDX_Check(UINT nID, int& nValue, BOOL bSave) {
    HWND control = static_cast<T*>(this)->GetDlgItem(static_cast<int>(nID));
    if (bSave) nValue = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
    else ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(nValue), 0);
  }
  void DDX_Check(UINT nID, bool& bCheck, BOOL bSave) {
    int value = bCheck ? 1 : 0;
    DDX_Check(nID, value, bSave);
    // An indeterminate box reads as 2 and so becomes false here.
    if (bSave) bCheck = value == BST_CHECKED;
  }
  // nID is the first radio button of its group; the value is the index of
  // the checked one (-1 when none is checked).
  void DDX_Radio(UINT nID, int& nValue, BOOL bSave) {
    HWND control = static_cast<T*>(this)->GetDlgItem(static_cast<int>(nID));
    if (!control) return;
    // Set first, so that a group without a checked button leaves -1.
    if (bSave) nValue = -1;
    int button = 0;
    // The style test comes after the step to the next sibling, because the first button normally
    // carries WS_GROUP itself.
    do {
      // Other controls inside the group are passed over without using up an index: radio, label,
      // radio gives 0 and 1.
      if (::SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
        if (bSave) {
          if (::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) nValue = button;
        } else {
          ::SendMessageW(control, BM_SETCHECK, button == nValue ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++button;
      }
      control = ::GetWindow(control, GW_HWNDNEXT);
    } while (control && !(::GetWindowLongW(control, GWL_STYLE) & WS_GROUP));
  }
};
