// The standard controls of dialog templates: buttons (push, default, check
// boxes, automatic radio groups, group boxes, owner-drawn), static texts and
// frames, and the registration of every built-in window class.
#include "controls.h"
#include "dialog.h"

namespace w32sim {
namespace detail {

namespace {

// What a button remembers between messages. `tracking` means a mouse press is in progress, while
// `pushed` is how it looks now; they differ when the mouse is dragged off the button.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focus = false;
  bool tracking = false;
  HFONT font = nullptr;
  HANDLE image = nullptr;
};

// Read from the window style on each call, so a change through BM_SETSTYLE counts from the next
// message.
UINT TypeOf(HWND window) { return static_cast<UINT>(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK; }

bool IsCheckable(UINT type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
         type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

// The other automatic radio buttons of the group lose their check.
void UncheckGroup(HWND button) {
  HWND parent = GetParent(button);
  if (!parent) return;
  std::vector<HWND> siblings;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
  auto it = std::find(siblings.begin(), siblings.end(), button);
  if (it == siblings.end()) return;
  // The group runs from the nearest WS_GROUP control at or before the button up to, but not
  // including, the next one. With four siblings where 0 and 3 have WS_GROUP, a button at 2 gives
  // first 0 and last 3.
  size_t at = static_cast<size_t>(it - siblings.begin()), first = at, last = at + 1;
  while (first > 0 && !(GetWindowLongW(siblings[first], GWL_STYLE) & WS_GROUP)) --first;
  while (last < siblings.size() && !(GetWindowLongW(siblings[last], GWL_STYLE) & WS_GROUP)) ++last;
  // BM_SETCHECK changes the check without notifying the parent, so only the clicked button sends
  // BN_CLICKED.
  for (size_t i = first; i < last; ++i)
    if (siblings[i] != button && TypeOf(siblings[i]) == BS_AUTORADIOBUTTON)
      SendMessageW(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
}

// The check changes before the parent is told, so a BN_CLICKED handler that asks for it reads the
// new value. Types that are not automatic keep their check and leave the change to the parent.
void Clicked(HWND button, ButtonState& s) {
  switch (TypeOf(button)) {
    case BS_AUTOCHECKBOX: s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    // Cycles unchecked, checked, indeterminate: 0, 1, 2, then 0 again.
    case BS_AUTO3STATE: s.check = (s.check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
      s.check = BST_CHECKED;
      UncheckGroup(button);
      break;
    default: break;
  }
  InvalidateRect(button, nullptr, FALSE);
  NotifyParentCommand(button, BN_CLICKED);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The shared pointer keeps the state alive for this call even if a handler reached through
  // SendMessage destroys the window.
  auto s = StateOf<ButtonState>(window);
  if (!s) return 0;
  UINT type = TypeOf(window);
  switch (message) {
    case WM_GETDLGCODE:
      switch (type) {
        case BS_PUSHBUTTON: case BS_PUSHBOX: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case BM_GETCHECK:
      return IsCheckable(type) ? s->check : 0;
    case BM_SETCHECK: {
      if (!IsCheckable(type)) return 0;
      UINT v = static_cast<UINT>(wParam);
      if (v > BST_INDETERMINATE) v = BST_UNCHECKED;  // a value outside 0..2 shows unchecked
      // Two-state buttons have no indeterminate look, so 2 becomes checked for them.
      if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
      if (v != s->check) {
        s->check = v;
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    }
    case BM_GETSTATE:
      // The check sits in the low two bits, below the flags: checked with focus reads 1 | 8 = 9.
      return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
      s->pushed = wParam != 0;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case BM_SETSTYLE: {
      DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
      // Only the low word, which holds the button's own style bits, is replaced; general window
      // styles such as WS_CHILD and WS_VISIBLE survive.
      SetWindowLongW(window, GWL_STYLE, static_cast<LONG>((style & 0xFFFF0000u) | (wParam & 0xFFFF)));
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (!IsWindowEnabled(window)) return 0;
      // Goes through the mouse handlers so that focus, capture and notification happen as for a
      // real click. The press handler ignores the position, so 0 will do.
      SendMessageW(window, WM_LBUTTONDOWN, 0, 0);
      SendMessageW(window, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_SETIMAGE: {
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(window, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(s->image);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      if (GetFocus() != window) SetFocus(window);
      SetCapture(window);
      s->tracking = true;
      s->pushed = true;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button releases its look and dragging back presses it again. Letting go
      // outside therefore makes no click.
      if (s->tracking) {
        RECT client;
        GetClientRect(window, &client);
        bool inside = PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (inside != s->pushed) {
          s->pushed = inside;
          InvalidateRect(window, nullptr, FALSE);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!s->tracking) return 0;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that handler would otherwise
      // treat the finished press as a cancelled one. The outcome is saved in `click` because
      // `pushed` is reset too.
      s->tracking = false;
      bool click = s->pushed;
      s->pushed = false;
      ReleaseCapture();
      InvalidateRect(window, nullptr, FALSE);
      if (click) Clicked(window, *s);
      return 0;
    }
    // Losing the capture midway cancels the press without a click.
    case WM_CAPTURECHANGED:
      if (s->tracking) {
        s->tracking = false;
        s->pushed = false;
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) {
        s->pushed = true;
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_KEYUP:
      // Space clicks on release, and only if still pushed; losing the focus in between clears
      // `pushed` and so cancels it.
      if (wParam == VK_SPACE && s->pushed) {
        s->pushed = false;
        Clicked(window, *s);
      }
      return 0;
    case WM_SETFOCUS:
      s->focus = true;
      InvalidateRect(window, nullptr, FALSE);
      // An automatic radio button that gets the focus from the keyboard is checked.
      if (type == BS_AUTORADIOBUTTON && GetCapture() != window && s->check == BST_UNCHECKED)
        SendMessageW(window, BM_CLICK, 0, 0);
      if (GetWindowLongW(window, GWL_STYLE) & BS_NOTIFY) NotifyParentCommand(window, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      s->pushed = false;
      InvalidateRect(window, nullptr, FALSE);
      if (GetWindowLongW(window, GWL_STYLE) & BS_NOTIFY) NotifyParentCommand(window, BN_KILLFOCUS);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return r;
    }
    case WM_NCHITTEST:
      // Lets the mouse reach the controls that the box surrounds.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_ERASEBKGND:
      // Claims the erase as done, leaving the background to the painting code.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      if (type != BS_OWNERDRAW) break;
      OwnerDraw(window, message, wParam, ODT_BUTTON, (s->pushed ? ODS_SELECTED : 0) | (s->focus ? ODS_FOCUS : 0));
      return 0;
    default:
      break;
  }
  LRESULT result;
  // The font is passed by reference, so WM_SETFONT writes into this button's state.
  if (CommonControlMessage(window, message, wParam, lParam, s->font, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

namespace {
// Both handles are only stored; replacing an image hands the old one back to the sender and
// deletes nothing.
struct StaticState : ControlState {
  HFONT font = nullptr;
  HANDLE image = nullptr;
};
}  // namespace

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<StaticState>(window);
  if (!s) return 0;
  DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // Without SS_NOTIFY the mouse passes through to what lies beneath, so clicks are reported
      // only for statics that ask for them.
      return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return r;
    }
    case STM_SETICON:
    case STM_SETIMAGE: {
      HANDLE old = s->image;
      // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam.
      s->image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
      InvalidateRect(window, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE:
      return reinterpret_cast<LRESULT>(s->image);
    case WM_LBUTTONDOWN:
      if (style & SS_NOTIFY) NotifyParentCommand(window, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style & SS_NOTIFY) NotifyParentCommand(window, STN_DBLCLK);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      if ((style & SS_TYPEMASK) != SS_OWNERDRAW) break;
      OwnerDraw(window, message, wParam, ODT_STATIC, 0);
      return 0;
    default:
      break;
  }
  LRESULT result;
  if (CommonControlMessage(window, message, wParam, lParam, s->font, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  HFONT none = nullptr;
  LRESULT result;
  // There is no state to keep a font in, so WM_SETFONT goes to the default procedure and
  // WM_GETFONT answers null.
  if (message != WM_SETFONT && CommonControlMessage(window, message, wParam, lParam, none, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterBuiltInControls() {
  HCURSOR arrow = SystemCursor(IDC_ARROW);
  // A class brush may be a system colour index plus one; the one keeps colour 0 distinct from a
  // null brush.
  HBRUSH face = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1));
  RegisterSystemClass(L"Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, arrow, nullptr);
  RegisterSystemClass(L"Static", StaticProc, CS_DBLCLKS | CS_PARENTDC, 0, arrow, nullptr);
  RegisterSystemClass(L"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC, 0, SystemCursor(IDC_IBEAM), nullptr);
  RegisterSystemClass(L"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0, arrow, nullptr);
  // "#32770" is the system's class name for dialogs; DLGWINDOWEXTRA reserves the window bytes that
  // dialogs need.
  RegisterSystemClass(L"#32770", DefDlgProcW, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, arrow, nullptr);
  RegisterSystemClass(STATUSCLASSNAMEW, StatusBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, arrow, face);
  RegisterSystemClass(WC_TABCONTROLW, TabControlProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, arrow, nullptr);
  RegisterSystemClass(TOOLTIPS_CLASSW, ToolTipProc, CS_DBLCLKS | CS_SAVEBITS, 0, arrow, nullptr);
}

}  // namespace detail
}  // namespace w32sim
