// WTL's update UI (enable and check states of menu items, applied when a
// popup opens) and dialog resizing (controls that move and grow with the
// dialog).
#pragma once

#include <wtl/atlwin.h>

#include <vector>

// State bits start at 0x0100 and the element types below them stay in the low byte, so the two
// groups cannot overlap.
#define UPDUI_ENABLED 0x0000
#define UPDUI_DISABLED 0x0100
#define UPDUI_CHECKED 0x0200
#define UPDUI_CHECKED2 0x0400
#define UPDUI_RADIO 0x0800
#define UPDUI_DEFAULT 0x1000
#define UPDUI_TEXT 0x2000
#define UPDUI_CLEARDEFAULT 0x4000
#define UPDUI_MENUPOPUP 0x0001
#define UPDUI_MENUBAR 0x0002
#define UPDUI_CHILDWINDOW 0x0004
#define UPDUI_TOOLBAR 0x0008
#define UPDUI_STATUSBAR 0x0010

// One row of the static table that T declares: a command ID and the UPDUI_ places where it
// appears.
struct _AtlUpdateUIMap {
  WORD m_nID;
  WORD m_wType;
};

#define BEGIN_UPDATE_UI_MAP(thisClass)                 \
  static const _AtlUpdateUIMap* GetUpdateUIMap() {     \
    static const _AtlUpdateUIMap theMap[] = {
#define UPDATE_ELEMENT(nID, wType) {static_cast<WORD>(nID), static_cast<WORD>(wType)},
// Ends the table with the ID 0xFFFF, at which CUpdateUI stops reading, so that ID cannot be used
// for a command.
#define END_UPDATE_UI_MAP() \
  { static_cast<WORD>(-1), 0 } \
  }                          \
  ;                          \
  return theMap;             \
  }

// Keeps the wanted state of each command apart from the menus. The setters just record it; the
// menu items change when WM_INITMENUPOPUP arrives, so state may be set before a menu exists.
class CUpdateUIBase {
 public:
  struct Element {
    WORD id;
    WORD type;
    WORD state;
    std::wstring text;
  };

  // Changes the disabled bit alone and leaves check marks and text as they were. FALSE means that
  // the ID is not in the map.
  BOOL UIEnable(int nID, BOOL bEnable, BOOL bForceUpdate = FALSE) {
    (void)bForceUpdate;
    Element* e = Find(nID);
    if (!e) return FALSE;
    e->state = static_cast<WORD>(bEnable ? (e->state & ~UPDUI_DISABLED) : (e->state | UPDUI_DISABLED));
    return TRUE;
  }
  BOOL UISetCheck(int nID, int nCheck, BOOL bForceUpdate = FALSE) {
    (void)bForceUpdate;
    Element* e = Find(nID);
    if (!e) return FALSE;
    // Both check bits are cleared first so that at most one remains: from UPDUI_CHECKED, nCheck 2
    // gives UPDUI_CHECKED2 and 0 gives neither.
    e->state = static_cast<WORD>(e->state & ~(UPDUI_CHECKED | UPDUI_CHECKED2));
    if (nCheck == 1) e->state |= UPDUI_CHECKED;
    if (nCheck == 2) e->state |= UPDUI_CHECKED2;
    return TRUE;
  }
  BOOL UISetText(int nID, LPCWSTR lpstrText, BOOL bForceUpdate = FALSE) {
    (void)bForceUpdate;
    Element* e = Find(nID);
    if (!e) return FALSE;
    // A null text is stored as an empty one. The flag set next is never cleared here, so from then
    // on the text is applied at every popup.
    e->text = lpstrText ? lpstrText : L"";
    e->state |= UPDUI_TEXT;
    return TRUE;
  }
  // Returns 0 both for an unknown ID and for a plain enabled item.
  DWORD UIGetState(int nID) {
    Element* e = Find(nID);
    return e ? e->state : 0;
  }

  // Applies the states to the items of a popup that is opening.
  void UIUpdatePopup(HMENU popup) {
    // Elements are not sorted by menu, so each one marked for popups is tried on whichever popup
    // opens; an ID that the popup does not contain changes nothing.
    for (Element& e : m_elements) {
      if (!(e.type & UPDUI_MENUPOPUP)) continue;
      ::EnableMenuItem(popup, e.id, MF_BYCOMMAND | ((e.state & UPDUI_DISABLED) ? MF_GRAYED : MF_ENABLED));
      ::CheckMenuItem(popup, e.id, MF_BYCOMMAND | ((e.state & (UPDUI_CHECKED | UPDUI_CHECKED2)) ? MF_CHECKED : 0));
      if (e.state & UPDUI_TEXT) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_STRING;
        // The structure wants a writable pointer, which c_str() does not give. For an empty text
        // this points at the terminator.
        mii.dwTypeData = &e.text[0];
        ::SetMenuItemInfoW(popup, e.id, FALSE, &mii);
      }
    }
  }

  BEGIN_MSG_MAP(CUpdateUIBase)
  MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
  END_MSG_MAP()

  LRESULT OnInitMenuPopup(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    // The message stays unhandled so that other handlers of the same popup still see it.
    bHandled = FALSE;
    UIUpdatePopup(reinterpret_cast<HMENU>(wParam));
    return 0;
  }

 protected:
  // IDs are compared as 16-bit values, and for a duplicate the first entry wins. The pointer leads
  // into m_elements and is void once the vector grows.
  Element* Find(int nID) {
    for (Element& e : m_elements)
      if (e.id == static_cast<WORD>(nID)) return &e;
    return nullptr;
  }
  std::vector<Element> m_elements;
};

// Fills the base's list from T's map at construction. Every command starts enabled, unchecked and
// without a text of its own.
template <class T>
class CUpdateUI : public CUpdateUIBase {
 public:
  CUpdateUI() {
    for (const _AtlUpdateUIMap* p = T::GetUpdateUIMap(); p->m_nID != static_cast<WORD>(-1); ++p)
      m_elements.push_back(Element{p->m_nID, p->m_wType, UPDUI_ENABLED, L""});
  }
};

// SIZE moves the far edge, MOVE shifts both edges by the full change, and CENTER shifts both by
// half of it.
#define DLSZ_SIZE_X 0x00000001
#define DLSZ_SIZE_Y 0x00000002
#define DLSZ_MOVE_X 0x00000004
#define DLSZ_MOVE_Y 0x00000008
#define DLSZ_REPAINT 0x00000010
#define DLSZ_CENTER_X 0x00000020
#define DLSZ_CENTER_Y 0x00000040

struct _AtlDlgResizeMap {
  int m_nCtlID;
  DWORD m_dwResizeFlags;
};

#define BEGIN_DLGRESIZE_MAP(thisClass)                 \
  static const _AtlDlgResizeMap* GetDlgResizeMap() {   \
    static const _AtlDlgResizeMap theMap[] = {
#define DLGRESIZE_CONTROL(id, flags) {id, flags},
// The closing ID is -1, so a control with that ID, such as a plain IDC_STATIC label, cannot be
// listed.
#define END_DLGRESIZE_MAP() \
  { -1, 0 }                 \
  }                         \
  ;                         \
  return theMap;            \
  }

// DlgResize_Init must run once the controls exist, usually in the dialog's WM_INITDIALOG handler.
// It records a starting layout, and each WM_SIZE then computes new positions from that record.
template <class T>
class CDialogResize {
 public:
  struct Data {
    int id;
    DWORD flags;
    // The control's starting rectangle in client coordinates of the dialog. It is not updated by
    // later layouts.
    RECT rect;
    bool present;
  };
  std::vector<Data> m_arrData;
  // The client size that goes with the recorded rectangles; all changes are measured against it.
  SIZE m_sizeDialog{};
  // An x of -1 means that no minimum size has been set.
  POINT m_ptMinTrackSize{-1, -1};
  bool m_bGripper = false;

  // Records the dialog's client size and each control's place in it. A
  // control that does not exist yet is left alone by the layout.
  void DlgResize_Init(bool bAddGripper = true, bool bUseMinTrackSize = true, DWORD dwForceStyle = WS_CLIPCHILDREN) {
    T* pT = static_cast<T*>(this);
    if (dwForceStyle) pT->ModifyStyle(0, dwForceStyle);
    RECT client;
    pT->GetClientRect(&client);
    m_sizeDialog = SIZE{client.right, client.bottom};
    if (bAddGripper) {
      // The grip takes the size of a scroll bar corner at the lower right of the client area.
      RECT grip{client.right - ::GetSystemMetrics(SM_CXVSCROLL), client.bottom - ::GetSystemMetrics(SM_CYHSCROLL),
                client.right, client.bottom};
      HWND g = ::CreateWindowExW(0, L"ScrollBar", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBS_SIZEBOX | SBS_SIZEGRIP,
                                 grip.left, grip.top, grip.right - grip.left, grip.bottom - grip.top, pT->m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGripperId)), _Module.GetModuleInstance(), nullptr);
      m_bGripper = g != nullptr;
    }
    // The minimum is the outer window size, not the client size, because ptMinTrackSize includes
    // the frame and caption.
    if (bUseMinTrackSize) {
      RECT window;
      pT->GetWindowRect(&window);
      m_ptMinTrackSize = POINT{window.right - window.left, window.bottom - window.top};
    }
    m_arrData.clear();
    for (const _AtlDlgResizeMap* p = T::GetDlgResizeMap(); p->m_nCtlID != -1; ++p) {
      Data d{p->m_nCtlID, p->m_dwResizeFlags, RECT{}, false};
      HWND ctl = pT->GetDlgItem(p->m_nCtlID);
      // GetWindowRect answers in screen coordinates, so the rectangle is converted as two points
      // to the client coordinates SetWindowPos needs.
      if (ctl && ::GetWindowRect(ctl, &d.rect)) {
        ::MapWindowPoints(nullptr, pT->m_hWnd, reinterpret_cast<POINT*>(&d.rect), 2);
        d.present = true;
      }
      m_arrData.push_back(d);
    }
  }

  // Starts from the recorded rectangles each time, so rounding does not build up over many
  // resizes. Going from 300x200 to 340x230 gives dx 40 and dy 30: a DLSZ_SIZE_X control grows by
  // 40, a DLSZ_MOVE_Y one goes down by 30, and a DLSZ_CENTER_X one moves right by 20.
  void DlgResize_UpdateLayout(int cxWidth, int cyHeight) {
    T* pT = static_cast<T*>(this);
    int dx = cxWidth - m_sizeDialog.cx, dy = cyHeight - m_sizeDialog.cy;
    for (const Data& d : m_arrData) {
      HWND ctl = pT->GetDlgItem(d.id);
      if (!ctl || !d.present) continue;
      RECT r = d.rect;
      if (d.flags & DLSZ_SIZE_X) r.right += dx;
      if (d.flags & DLSZ_MOVE_X) r.left += dx, r.right += dx;
      // The division drops the odd pixel: a dx of 41 shifts by 20.
      if (d.flags & DLSZ_CENTER_X) r.left += dx / 2, r.right += dx / 2;
      if (d.flags & DLSZ_SIZE_Y) r.bottom += dy;
      if (d.flags & DLSZ_MOVE_Y) r.top += dy, r.bottom += dy;
      if (d.flags & DLSZ_CENTER_Y) r.top += dy / 2, r.bottom += dy / 2;
      ::SetWindowPos(ctl, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      if (d.flags & DLSZ_REPAINT) ::InvalidateRect(ctl, nullptr, TRUE);
    }
    // The grip is not in T's map, so it is placed here by its own ID.
    if (m_bGripper) {
      HWND g = pT->GetDlgItem(kGripperId);
      RECT grip{cxWidth - ::GetSystemMetrics(SM_CXVSCROLL), cyHeight - ::GetSystemMetrics(SM_CYHSCROLL), cxWidth, cyHeight};
      ::SetWindowPos(g, nullptr, grip.left, grip.top, grip.right - grip.left, grip.bottom - grip.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }

  BEGIN_MSG_MAP(CDialogResize)
  MESSAGE_HANDLER(WM_SIZE, OnSize)
  MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
  END_MSG_MAP()

  LRESULT OnSize(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
    // A WM_SIZE can come before DlgResize_Init, when there is nothing to measure against.
    // Minimizing is skipped because its zero size would squeeze the controls.
    if (wParam != SIZE_MINIMIZED && !m_arrData.empty())
      static_cast<T*>(this)->DlgResize_UpdateLayout(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    return 0;
  }
  LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    // Without a minimum the message goes on to default handling.
    if (m_ptMinTrackSize.x == -1) {
      bHandled = FALSE;
      return 0;
    }
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = m_ptMinTrackSize;
    return 0;
  }

 private:
  // Must differ from the IDs of the dialog's controls, as the grip is looked up by it.
  static constexpr int kGripperId = 0x2FFF;
};
