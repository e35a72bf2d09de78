// Dialogs: templates from a module's compiled resources in dialog units
// (through the dialog font's average character size, paint_seam.h), modal
// and modeless creation, the default dialog procedure, the modal loop,
// keyboard navigation (IsDialogMessage) and the dialog item helpers.
#include <algorithm>

#include "dialog.h"
#include "paint_seam.h"
#include "resource_layouts.h"
#include "wm.h"

namespace w32sim {
namespace detail {

namespace {

// Per-dialog state, hung on the window's control pointer and found again through InfoOf. It is
// held by shared_ptr, so RunModalLoop and EndDialog can still read it after the window itself has
// gone.
struct DialogInfo : ControlState {
  HFONT font = nullptr;
  bool ownFont = false;
  // Width and height in pixels that 4 horizontal and 8 vertical dialog units stand for; at 8 by
  // 16, one unit is 2 pixels either way.
  DialogBaseUnits units{8, 16};
  INT_PTR result = 0;
  // Set by EndDialog and tested by RunModalLoop. It may already be true before the loop starts,
  // when the dialog procedure ends the dialog during WM_INITDIALOG.
  bool ended = false;
  bool modal = false;
  // True only while this dialog is the one that disabled its owner. An owner that was disabled
  // beforehand is therefore left disabled, and whichever of EndDialog and RunModalLoop enables it
  // first clears the flag for the other.
  bool ownerDisabled = false;
  uint32_t owner = 0;
  uint32_t savedFocus = 0;
  // The owner's focus window when the modal dialog opened, which gets the
  // focus back when it ends.
  uint32_t ownerFocus = 0;
  // Set through DM_SETDEFID; while it is -1, DM_GETDEFID searches the children for a default
  // button instead.
  int defId = -1;
};

// Returns null both for an unknown window and for one whose control state is of another type,
// which is how IsDialogWindow tells dialogs apart. The lock covers just the lookup; the returned
// pointer keeps the state alive after it is released.
std::shared_ptr<DialogInfo> InfoOf(HWND dialog) {
  Lock lock(WM().mutex);
  Window* w = FindWindowLocked(dialog);
  return w ? std::dynamic_pointer_cast<DialogInfo>(w->control) : nullptr;
}

const wchar_t* AtomClass(uint32_t atom) {
  switch (atom) {
    case 0x80: return L"Button";
    case 0x81: return L"Edit";
    case 0x82: return L"Static";
    case 0x83: return L"ListBox";
    case 0x84: return L"ScrollBar";
    case 0x85: return L"ComboBox";
    default: return L"Static";
  }
}

struct ControlTemplate {
  DWORD helpId, style, exStyle;
  int x, y, cx, cy;
  UINT id;
  layout::Name cls, text;
  std::vector<uint8_t> data;
};

// A template as read from the resource. Positions and sizes stay in dialog units here, because
// they can't be turned into pixels until the font has been measured.
struct Template {
  DWORD style = 0, exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  layout::Name menu, cls;
  std::wstring caption, face;
  DWORD pointSize = 0, weight = 0, italic = 0, charset = 0;
  std::vector<ControlTemplate> controls;
};

// Reads the fields strictly in stored order, so any change here must match the layout of the
// compiled resource. On failure *t may be partly filled and must not be used.
bool LoadTemplate(HINSTANCE instance, LPCWSTR name, Template* t) {
  HRSRC res = FindResourceW(instance, name, RT_DIALOG);
  if (!res) return false;
  const void* data = LockResource(LoadResource(instance, res));
  layout::Reader r(data, SizeofResource(instance, res));
  if (r.U32() != layout::kDialogMagic) return false;
  t->style = r.U32();
  t->exStyle = r.U32();
  // This field is not used, but it has to be read to bring the reader to the position that
  // follows.
  r.U32();
  t->x = r.I32();
  t->y = r.I32();
  t->cx = r.I32();
  t->cy = r.I32();
  t->menu = r.ReadName();
  t->cls = r.ReadName();
  t->caption = r.Text();
  t->pointSize = r.U32();
  t->weight = r.U32();
  t->italic = r.U32();
  t->charset = r.U32();
  t->face = r.Text();
  uint32_t count = r.U32();
  // Testing r.bad on each pass stops a count larger than the data from adding controls long after
  // the data has run out.
  for (uint32_t i = 0; i < count && !r.bad; ++i) {
    ControlTemplate c;
    c.helpId = r.U32();
    c.style = r.U32();
    c.exStyle = r.U32();
    c.x = r.I32();
    c.y = r.I32();
    c.cx = r.I32();
    c.cy = r.I32();
    c.id = r.U32();
    c.cls = r.ReadName();
    c.text = r.ReadName();
    c.data = r.Bytes(r.U32());
    t->controls.push_back(std::move(c));
  }
  return !r.bad;
}

// For a text name the result points into n, so the template must outlive every use of it. A name
// of neither kind gives null.
LPCWSTR NameArg(const layout::Name& n) {
  if (n.kind == 1) return MAKEINTRESOURCEW(n.id);
  if (n.kind == 2) return n.text.c_str();
  return nullptr;
}

int TemplateIdOf(LPCWSTR name) {
  return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : -1;
}

// Looks at the window's own style bits rather than at whether it can be seen on screen. This
// matters during creation, when the dialog is still hidden but its first tab stop is already being
// looked for.
bool IsTabCandidate(HWND w) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool IsControlParent(HWND w) {
  return (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0;
}

// The dialog's controls in tab order, descending into nested control parents
// (property pages).
void CollectControls(HWND parent, std::vector<HWND>& out) {
  // A visible, enabled control parent is replaced by its children and is not listed itself. A
  // hidden or disabled one is listed as a plain entry without its children, so callers that test
  // IsTabCandidate pass over the whole page.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (IsControlParent(c) && IsTabCandidate(c)) CollectControls(c, out);
    else out.push_back(c);
  }
}

// Controls that report DLGC_HASSETSEL get all their text selected (0 to -1) before the focus
// arrives, so typing replaces the old content.
void FocusControl(HWND control) {
  if (!control) return;
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

HWND DefaultButton(HWND dialog, int id) {
  return id >= 0 ? GetDlgItem(dialog, id) : nullptr;
}

bool IsRadioButton(HWND w) { return w && (SendMessageW(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; }

// The radio buttons of the group that holds `radio`, in their order.
std::vector<HWND> RadioGroupOf(HWND dialog, HWND radio) {
  std::vector<HWND> all, group;
  CollectControls(dialog, all);
  auto it = std::find(all.begin(), all.end(), radio);
  // A button that isn't among the dialog's controls has no group, and the empty result makes
  // NextTabStop treat it like an ordinary control.
  if (it == all.end()) return group;
  size_t first = static_cast<size_t>(it - all.begin());
  while (first > 0 && !(GetWindowLongW(all[first], GWL_STYLE) & WS_GROUP)) --first;
  // The first entry normally carries WS_GROUP itself, hence the i == first exception; without it
  // the loop would end at once. Other controls in the group are passed over but don't end it.
  for (size_t i = first; i < all.size() && (i == first || !(GetWindowLongW(all[i], GWL_STYLE) & WS_GROUP)); ++i)
    if (IsRadioButton(all[i])) group.push_back(all[i]);
  return group;
}

}  // namespace

// Adds the radio button rules to GetNextDlgTabItem: a group counts as one stop, entered at its
// checked button. A null from gives the first stop, or the last one when going backwards.
HWND NextTabStop(HWND dialog, HWND from, bool previous) {
  const std::vector<HWND> ownGroup = IsRadioButton(from) ? RadioGroupOf(dialog, from) : std::vector<HWND>();
  auto inOwnGroup = [&](HWND w) { return std::find(ownGroup.begin(), ownGroup.end(), w) != ownGroup.end(); };
  HWND stop = GetNextDlgTabItem(dialog, from, previous ? TRUE : FALSE);
  // Leaving a group of radio buttons passes over its own stop.
  for (size_t n = 0; stop && inOwnGroup(stop) && n < ownGroup.size(); ++n)
    stop = GetNextDlgTabItem(dialog, stop, previous ? TRUE : FALSE);
  // Still inside the group after as many steps as it has buttons means there is nowhere else to
  // go, so the focus stays where it is.
  if (inOwnGroup(stop)) return from;
  if (!IsRadioButton(stop)) return stop;
  // The checked button is preferred even when it lacks WS_TABSTOP, so tabbing into a group doesn't
  // land on an unchecked button. With none checked, the stop that was found is used.
  for (HWND radio : RadioGroupOf(dialog, stop))
    if (IsTabCandidate(radio) && SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) return radio;
  return stop;
}

DialogBaseUnits BaseUnitsOf(HWND dialog) {
  auto info = InfoOf(dialog);
  return info ? info->units : DialogBaseUnits{8, 16};
}

bool IsDialogWindow(HWND window) { return InfoOf(window) != nullptr; }

// Builds the window hidden, attaches its state, sets the dialog procedure, creates the controls
// and then sends WM_INITDIALOG. Returns null if the template or a required window can't be made,
// or if the dialog no longer exists after WM_INITDIALOG.
HWND CreateDialogFromTemplate(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param, bool modal,
                              bool asPage) {
  Template t;
  if (!LoadTemplate(instance, name, &t)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  DWORD style = t.style, exStyle = t.exStyle;
  if (asPage) {
    // A page lives inside another dialog, so it loses its frame and becomes a child. DS_CONTROL
    // then brings in WS_EX_CONTROLPARENT below, which lets CollectControls include the page's
    // controls in the outer tab order.
    style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE)) | WS_CHILD | DS_CONTROL;
  }
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  auto info = std::make_shared<DialogInfo>();
  info->modal = modal;
  if ((style & DS_SETFONT) && t.pointSize) {
    LOGFONTW lf{};
    // Points to pixels at 96 dpi, negative to ask for character height: 8 points give 8 * 96 / 72
    // = 10.67, rounded to -11.
    lf.lfHeight = -MulDiv(static_cast<int>(t.pointSize), 96, 72);
    lf.lfWeight = static_cast<LONG>(t.weight);
    lf.lfItalic = static_cast<BYTE>(t.italic);
    lf.lfCharSet = static_cast<BYTE>(t.charset);
    // Copying at most LF_FACESIZE - 1 characters keeps the last one zero from lf{}, so a long face
    // name is cut but still terminated.
    std::wcsncpy(lf.lfFaceName, t.face.c_str(), LF_FACESIZE - 1);
    info->font = paint::CreateDialogFont(lf);
    info->ownFont = true;
    paint::DialogFontMetrics(info->font, lf, &info->units.cx, &info->units.cy);
  } else {
    // Without a template font, info->font stays null and the controls below are not sent
    // WM_SETFONT.
    LONG base = GetDialogBaseUnits();
    info->units = DialogBaseUnits{LOWORD(base), HIWORD(base)};
  }
  // Dialog units to pixels, rounded to nearest. With units of 6 by 13, a width of 50 gives 50 * 6
  // / 4 = 75 and a height of 14 gives 14 * 13 / 8 = 22.75, so 23.
  auto px = [&](int v, bool horizontal) { return MulDiv(v, horizontal ? info->units.cx : info->units.cy, horizontal ? 4 : 8); };
  RECT r{0, 0, px(t.cx, true), px(t.cy, false)};
  // A child window's menu argument holds its id instead, so a menu is loaded just for dialogs that
  // aren't children. It has to be known before the frame is sized, since a menu bar adds height.
  HMENU menu = (t.menu.kind && !(style & WS_CHILD)) ? LoadMenuW(instance, NameArg(t.menu)) : nullptr;
  AdjustWindowRectEx(&r, style, menu != nullptr, exStyle);
  // The template gives the client area's place. AdjustWindowRectEx moves r.left and r.top out to
  // the frame's edge, usually below zero, so adding them yields the window's own corner.
  int x = px(t.x, true) + r.left, y = px(t.y, false) + r.top;
  // Child positions are already relative to the parent, and DS_ABSALIGN asks for screen
  // coordinates. Other dialogs with a parent are offset from its client area's corner.
  if (!(style & WS_CHILD) && parent && !(style & DS_ABSALIGN)) {
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    x += origin.x;
    y += origin.y;
  }
  int width = r.right - r.left, height = r.bottom - r.top;
  // Centring replaces the position worked out above and uses the work area, which leaves out the
  // taskbar. For a work area from 0 to 1920 and a width of 400, x is (1920 - 400) / 2 = 760.
  if ((style & DS_CENTER) && !(style & WS_CHILD)) {
    MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
    GetMonitorInfoW(parent ? MonitorFromWindow(parent, MONITOR_DEFAULTTONEAREST)
                           : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY),
                    &mi);
    x = (mi.rcWork.left + mi.rcWork.right - width) / 2;
    y = (mi.rcWork.top + mi.rcWork.bottom - height) / 2;
  }
  LPCWSTR cls = t.cls.kind ? NameArg(t.cls) : L"#32770";
  // WS_VISIBLE is held back so the dialog doesn't appear before its controls exist. It is shown at
  // the end of this function or by RunModalLoop.
  HWND dialog = CreateWindowExW(exStyle, cls, t.caption.c_str(), style & ~WS_VISIBLE, x, y, width, height, parent,
                                (style & WS_CHILD) ? nullptr : menu, instance, nullptr);
  if (!dialog) {
    // No window took over the menu, so it has to be destroyed here.
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(dialog);
    // InfoOf finds nothing before this point. The state must be in place before messages such as
    // WM_SETFONT are sent, because DefDlgProcW keeps the font and focus in it.
    w->control = info;
    w->templateId = TemplateIdOf(name);
    w->templateName = IS_INTRESOURCE(name) ? L"" : name;
    // A child dialog gets no owner, so the modal step below can't disable the window it sits in.
    info->owner = (style & WS_CHILD) ? 0 : w->owner;
  }
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  // The dialog procedure hears from its dialog before any control exists
  // (a window class of the module may take its object at its first message).
  SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);
  for (const ControlTemplate& c : t.controls) {
    LPCWSTR ctlClass = c.cls.kind == 1 ? AtomClass(c.cls.id) : c.cls.text.c_str();
    std::wstring text = c.text.kind == 2 ? c.text.text : L"";
    // The creation data points into the local template, so a control can use that pointer only
    // until this function returns.
    HWND control = CreateWindowExW(c.exStyle, ctlClass, text.c_str(), c.style | WS_CHILD, px(c.x, true),
                                   px(c.y, false), px(c.cx, true), px(c.cy, false), dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(c.id)), instance,
                                   c.data.empty() ? nullptr : const_cast<uint8_t*>(c.data.data()));
    if (!control) {
      // With DS_NOFAILCREATE a control that can't be created is left out and the rest go on;
      // otherwise one failure takes down the whole dialog, including the controls already made.
      if (!(style & DS_NOFAILCREATE)) {
        OutputDebugStringW((L"CreateDialog: control " + std::to_wstring(c.id) + L" of class \"" +
                            std::wstring(ctlClass) + L"\" could not be created\n").c_str());
        DestroyWindow(dialog);
        return nullptr;
      }
      continue;
    }
    if (info->font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);
  }
  HWND owner = H(info->owner);
  if (modal && owner && IsWindowEnabled(owner)) {
    // The focus is noted before the owner is disabled, since disabling a window can take the focus
    // away from it.
    info->ownerFocus = V(FocusWithin(owner));
    EnableWindow(owner, FALSE);
    info->ownerDisabled = true;
  }
  HWND first = NextTabStop(dialog, nullptr, false);
  // A nonzero answer to WM_INITDIALOG asks for the default focus; zero means the procedure has
  // placed the focus itself. The handler may also have destroyed the dialog, hence the IsWindow
  // tests here and below.
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dialog) && first &&
      !asPage)
    FocusControl(first);
  if (!IsWindow(dialog)) return nullptr;
  // Modal dialogs are left hidden for RunModalLoop, which doesn't show one that has already ended,
  // and pages are left for their host to show.
  if ((t.style & WS_VISIBLE) && !modal && !asPage) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

// Measures a template without creating a window. The result is the client area in pixels, with no
// frame added; caption may be null, but pixels may not.
bool TemplateSize(HINSTANCE instance, LPCWSTR name, SIZE* pixels, std::wstring* caption) {
  Template t;
  if (!LoadTemplate(instance, name, &t)) return false;
  DialogBaseUnits units{8, 16};
  if ((t.style & DS_SETFONT) && t.pointSize) {
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(static_cast<int>(t.pointSize), 96, 72);
    paint::DialogFontMetrics(nullptr, lf, &units.cx, &units.cy);
  }
  pixels->cx = MulDiv(t.cx, units.cx, 4);
  pixels->cy = MulDiv(t.cy, units.cy, 8);
  if (caption) *caption = t.caption;
  return true;
}

// Makes a dialog with no template and no controls. The rectangle is the outer window in pixels,
// WM_INITDIALOG isn't sent, and the window is returned hidden even if style asks for WS_VISIBLE,
// so the caller fills and shows it.
HWND CreateEmptyDialog(DWORD style, DWORD exStyle, const std::wstring& caption, const RECT& rect, HWND owner,
                       DLGPROC proc, bool modal) {
  auto info = std::make_shared<DialogInfo>();
  info->modal = modal;
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(8, 96, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(lf.lfFaceName, L"MS Shell Dlg");
  info->font = paint::CreateDialogFont(lf);
  info->ownFont = true;
  paint::DialogFontMetrics(info->font, lf, &info->units.cx, &info->units.cy);
  HWND dialog = CreateWindowExW(exStyle, L"#32770", caption.c_str(), style & ~WS_VISIBLE, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, owner, nullptr, nullptr, nullptr);
  if (!dialog) {
    // The font normally goes with the window at WM_NCDESTROY; with no window it must be released
    // here.
    paint::DeleteDialogFont(info->font);
    return nullptr;
  }
  {
    Lock lock(WM().mutex);
    Window* w = FindWindowLocked(dialog);
    w->control = info;
    info->owner = w->owner;
  }
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (modal && owner && IsWindowEnabled(H(info->owner))) {
    info->ownerFocus = V(FocusWithin(H(info->owner)));
    EnableWindow(H(info->owner), FALSE);
    info->ownerDisabled = true;
  }
  return dialog;
}

HFONT DialogFont(HWND dialog) {
  auto info = InfoOf(dialog);
  return info ? info->font : nullptr;
}

// Runs until EndDialog marks the dialog as ended or the window disappears, then destroys it.
// Returns EndDialog's result, or -1 if the window isn't a dialog or went away without EndDialog.
INT_PTR RunModalLoop(HWND dialog) {
  auto info = InfoOf(dialog);
  if (!info) return -1;
  if (!info->ended) ShowWindow(dialog, SW_SHOWNORMAL);
  NoteThreadActivity();
  MSG msg;
  while (IsWindow(dialog) && !info->ended) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      // GetMessageW has consumed WM_QUIT, so it is posted again with the same exit code; otherwise
      // the caller's own message loop would never learn that it should stop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Messages sent from other threads run inside GetMessageW, so the dialog can vanish during the
    // wait.
    if (!IsWindow(dialog)) break;
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  INT_PTR result = info->ended ? info->result : -1;
  // EndDialog has usually done this already; it is needed when the loop stopped because of WM_QUIT
  // or a direct DestroyWindow. The owner is enabled before the dialog is destroyed so that it can
  // be activated again.
  if (info->ownerDisabled && info->owner) {
    EnableWindow(H(info->owner), TRUE);
    info->ownerDisabled = false;
  }
  if (IsWindow(dialog)) DestroyWindow(dialog);
  RestoreFocus(H(info->ownerFocus));
  return result;
}

// Returns the calling thread's focus window if it is the owner's top-level window or lies inside
// it, otherwise null, so a focus elsewhere isn't recorded for later.
HWND FocusWithin(HWND owner) {
  HWND focus = GetFocus();
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  return focus && top && (focus == top || IsChild(top, focus)) ? focus : nullptr;
}

// Gives the focus back only where it can be used: the window must still exist, be visible and be
// enabled, and so must its top-level window. Null is accepted and does nothing.
void RestoreFocus(HWND focus) {
  if (!focus || !IsWindow(focus) || !IsWindowVisible(focus)) return;
  HWND top = GetAncestor(focus, GA_ROOT);
  if (!top || !IsWindowEnabled(top) || !IsWindowEnabled(focus) || GetFocus() == focus) return;
  SetFocus(focus);
}

}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail;

extern "C" {

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  return CreateDialogFromTemplate(instance, templateName, parent, proc, param, false, false);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  // The owner is raised to its top-level window, so a control passed as parent leads to the whole
  // window being disabled, not just that control.
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  HWND dialog = CreateDialogFromTemplate(instance, templateName, owner, proc, param, true, false);
  if (!dialog) return -1;
  return RunModalLoop(dialog);
}

// Ends a dialog without destroying it: the result is stored and the window hidden, and
// RunModalLoop does the destroying. A modeless dialog therefore stays in existence, hidden, until
// someone calls DestroyWindow.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  auto info = InfoOf(dialog);
  if (!info) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The work runs on the dialog's own thread, because focus belongs to a thread. The lambda copies
  // the shared_ptr, which keeps the state alive while it runs.
  return static_cast<BOOL>(RunOnWindowThread(dialog, [=]() -> LRESULT {
    info->result = result;
    info->ended = true;
    if (info->ownerDisabled && info->owner) {
      EnableWindow(H(info->owner), TRUE);
      info->ownerDisabled = false;
    }
    HWND focus = GetFocus();
    if (focus && IsChild(dialog, focus)) SetFocus(dialog);
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    // RunModalLoop may be blocked in GetMessageW; this empty message wakes it so that it tests
    // ended again.
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
  }));
}

// The dialog procedure sees each message first, and a nonzero return from it skips the default
// handling below.
LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
  // Cleared first, so a procedure that returns TRUE without setting DWLP_MSGRESULT answers 0
  // rather than a value left by an earlier message.
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
  INT_PTR handled = proc ? proc(dialog, message, wParam, lParam) : FALSE;
  if (handled) {
    // For these messages the procedure's return value is itself the answer, such as a brush or an
    // item index. For the others it just means "handled", and the answer is taken from
    // DWLP_MSGRESULT.
    switch (message) {
      case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_COMPAREITEM:
      case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON: case WM_INITDIALOG:
        return handled;
      default:
        return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
    }
  }
  // The procedure may have destroyed the dialog and still returned FALSE.
  if (!IsWindow(dialog)) return 0;
  auto info = InfoOf(dialog);
  switch (message) {
    case WM_CLOSE: {
      // Closing is turned into a press of Cancel, so the procedure needs one path for both. A
      // disabled Cancel button blocks closing; with no such button the command is still posted,
      // with a null control handle.
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_SETFONT:
      if (info) info->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    // The id is in the low word and DC_HASDEFID in the high word; 0 means there is no default. An
    // id set by DM_SETDEFID comes before the search of the direct children.
    case DM_GETDEFID: {
      if (info && info->defId >= 0) return MAKELONG(info->defId, DC_HASDEFID);
      for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID: {
      // The old default must be fetched and restyled before defId changes, or DM_GETDEFID would
      // already report the new one and two buttons would look like the default.
      LRESULT old = DefDlgProcW(dialog, DM_GETDEFID, 0, 0);
      if (HIWORD(old) == DC_HASDEFID)
        if (HWND b = DefaultButton(dialog, LOWORD(old))) SendMessageW(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      if (info) info->defId = static_cast<int>(wParam);
      if (HWND b = DefaultButton(dialog, static_cast<int>(wParam))) SendMessageW(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      // A nonzero low word of lParam means wParam is the control to focus; otherwise wParam is a
      // direction, with nonzero meaning backwards.
      HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                   : NextTabStop(dialog, GetFocus(), wParam != 0);
      FocusControl(target);
      return 0;
    }
    case WM_ACTIVATE:
      if (!info) return 0;
      // The focused control is remembered on deactivation and restored on activation. If it is
      // gone, the first tab stop is used, and failing that the dialog itself takes the focus.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(dialog, focus)) info->savedFocus = V(focus);
      } else {
        HWND saved = H(info->savedFocus);
        if (saved && IsWindow(saved) && IsChild(dialog, saved)) SetFocus(saved);
        else if (HWND first = NextTabStop(dialog, nullptr, false)) SetFocus(first);
        else if (!GetFocus() || !IsChild(dialog, GetFocus())) SetFocus(dialog);
      }
      return 0;
    case WM_SETFOCUS:
      if (info && info->savedFocus && IsWindow(H(info->savedFocus)) && IsChild(dialog, H(info->savedFocus)))
        SetFocus(H(info->savedFocus));
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(dialog, &client);
      paint::FillBackground(reinterpret_cast<HDC>(wParam), client,
                            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1)));
      return TRUE;
    }
    case WM_NCDESTROY:
      // A font is deleted only if it was created for this dialog. The handle is cleared so that
      // later WM_GETFONT calls or a second pass don't see a deleted font.
      if (info && info->ownFont && info->font) {
        paint::DeleteDialogFont(info->font);
        info->font = nullptr;
      }
      return DefWindowProcW(dialog, message, wParam, lParam);
    default:
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

// TRUE means the message has been dealt with, either as navigation or by being dispatched here, so
// the caller must not dispatch it again.
BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
    // The control is asked first what it wants. DLGC_WANTMESSAGE skips all the navigation and
    // sends the key straight to the normal dispatch at the end.
    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (!(code & DLGC_WANTMESSAGE)) {
      if (msg->message == WM_CHAR) {
        // Tab, Enter and Escape (27) act as keys, so their characters are swallowed here, except
        // for a tab wanted by the control.
        if (msg->wParam == L'\t' || msg->wParam == L'\r' || msg->wParam == 27) {
          if (!(msg->wParam == L'\t' && (code & DLGC_WANTTAB))) return TRUE;
        }
      } else {
        HWND focus = GetFocus();
        switch (msg->wParam) {
          case VK_TAB:
            if (code & DLGC_WANTTAB) break;
            FocusControl(NextTabStop(dialog, focus, GetKeyState(VK_SHIFT) < 0));
            return TRUE;
          case VK_LEFT:
          case VK_UP:
          case VK_RIGHT:
          case VK_DOWN:
            if (code & DLGC_WANTARROWS) break;
            FocusControl(GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP));
            return TRUE;
          case VK_RETURN: {
            int id = IDOK;
            // Enter presses the focused push button if there is one, then the dialog's default
            // button, and falls back to IDOK. If the chosen button is disabled, the key is
            // consumed without effect.
            if (focus && (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
              id = GetDlgCtrlID(focus);
            } else {
              LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
              if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
            }
            HWND button = GetDlgItem(dialog, id);
            if (button && !IsWindowEnabled(button)) return TRUE;
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
            return TRUE;
          }
          case VK_ESCAPE: {
            HWND button = GetDlgItem(dialog, IDCANCEL);
            if (button && !IsWindowEnabled(button)) return TRUE;
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
            return TRUE;
          }
          default:
            break;
        }
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

// Finds the next visible, enabled control with WS_TABSTOP, wrapping around at the ends. A null or
// unknown control gives the first stop, or the last when going backwards.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all;
  CollectControls(dialog, all);
  if (all.empty()) return nullptr;
  std::vector<HWND> stops;
  for (HWND c : all)
    if (IsTabCandidate(c) && (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP)) stops.push_back(c);
  if (stops.empty()) return nullptr;
  auto at = std::find(all.begin(), all.end(), control);
  if (at == all.end()) return previous ? stops.back() : stops.front();
  // From the control's place in the order, whether or not it is a stop
  // itself (a radio button after the first of its group, say).
  const size_t n = all.size(), from = static_cast<size_t>(at - all.begin());
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: with 5
  // controls, going back from 0 gives (0 + 5 - 1) % 5 = 4. The last step returns to the starting
  // control, which covers a dialog with a single stop.
  for (size_t step = 1; step <= n; ++step) {
    HWND c = all[previous ? (from + n - step) % n : (from + step) % n];
    if (std::find(stops.begin(), stops.end(), c) != stops.end()) return c;
  }
  return control;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all;
  CollectControls(dialog, all);
  auto it = std::find(all.begin(), all.end(), control);
  if (it == all.end()) return all.empty() ? nullptr : all.front();
  // The group: from a WS_GROUP control up to the next one.
  size_t at = static_cast<size_t>(it - all.begin());
  size_t first = at;
  while (first > 0 && !(GetWindowLongW(all[first], GWL_STYLE) & WS_GROUP)) --first;
  size_t last = at + 1;
  while (last < all.size() && !(GetWindowLongW(all[last], GWL_STYLE) & WS_GROUP)) ++last;
  size_t n = last - first;
  // Positions are counted within the group. For a group at 3 to 6, going back from 3 gives (0 + 4
  // - 1) % 4 = 3, which is control 6. Ending before step n leaves out the control itself, which is
  // returned when no other qualifies.
  for (size_t step = 1; step < n; ++step) {
    size_t k = previous ? (at - first + n - step) % n : (at - first + step) % n;
    if (IsTabCandidate(all[first + k])) return all[first + k];
  }
  return control;
}

// Searches direct children only, so controls inside a nested page aren't found from the outer
// dialog. With duplicate ids the first in sibling order wins.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == id) return c;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  // Emptied first, so a missing control leaves the caller an empty string rather than old content.
  if (buffer && size > 0) buffer[0] = 0;
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(GetWindowTextW(c, buffer, size)) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  wchar_t buffer[64];
  if (translated) *translated = FALSE;
  if (!GetDlgItemTextW(dialog, id, buffer, 64)) return 0;
  wchar_t* end = nullptr;
  long long v = std::wcstoll(buffer, &end, 10);
  // The number must reach the end of the text: "12a" and an empty field both fail, as does "-3"
  // when isSigned is false. A return of 0 can also be a real value, so callers need translated to
  // tell them apart.
  if (end == buffer || *end || (!isSigned && v < 0)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same bits read differently: 4294967295 is written as "-1" when signed.
  std::wstring text = isSigned ? std::to_wstring(static_cast<int>(value)) : std::to_wstring(value);
  return SetDlgItemTextW(dialog, id, text.c_str());
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  // A missing control can't be told from an unchecked one, as both give 0.
  return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
  // The range includes both ends, and ids without a control are skipped. If check lies outside the
  // range, all the buttons in it end up unchecked.
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageW(c, message, wParam, lParam) : 0;
}

// Uses the same conversion as creation, so mapped rectangles line up with template controls. At
// units of 8 by 16, left 10 becomes 20 and top 10 becomes 20.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect || !IsDialogWindow(dialog)) return FALSE;
  DialogBaseUnits u = BaseUnitsOf(dialog);
  rect->left = MulDiv(rect->left, u.cx, 4);
  rect->right = MulDiv(rect->right, u.cx, 4);
  rect->top = MulDiv(rect->top, u.cy, 8);
  rect->bottom = MulDiv(rect->bottom, u.cy, 8);
  return TRUE;
}

// Width in the low word and height in the high word, as the template code unpacks them.
LONG WINAPI GetDialogBaseUnits() { return MAKELONG(8, 16); }

}  // extern "C"

namespace w32sim {
int DialogTemplateOf(HWND window) {
  detail::Lock lock(detail::WM().mutex);
  detail::Window* w = detail::FindWindowLocked(window);
  // -1 stands both for an unknown window and for a dialog whose template has a text name instead
  // of a number.
  return w ? w->templateId : -1;
}
}  // namespace w32sim
