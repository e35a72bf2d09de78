// Property sheets: a dialog with a tab control, one child dialog per page
// (created when its tab is first shown), OK, Cancel, Apply and Help, and the
// PSN_ notifications to the pages.
#include <cstring>

#include "dialog.h"
#include "wm.h"

namespace w32sim {
namespace detail {
namespace {

// An HPROPSHEETPAGE is a pointer to one of these, cast. `psp` is a copy of the caller's structure,
// but the strings and template it points to are not copied. The page's dialog and its callback
// both receive the address of `psp`, so a record must stay in place for as long as its page is in
// use.
struct PageRecord {
  PROPSHEETPAGEW psp{};
  std::wstring title;
};

struct Sheet {
  HWND window = nullptr;
  HWND tab = nullptr;
  PROPSHEETHEADERW header{};
  // `pages`, `windows` and the tab control's items share one index. A slot in `windows` is null
  // until EnsurePage has created that page, so code that walks it must skip nulls.
  std::vector<PageRecord*> pages;
  std::vector<HWND> windows;
  // Stays -1 until SwitchTo first succeeds; test it before using it as an index.
  int current = -1;
  bool changed = false;
};

// Guards the map only, not the fields of a Sheet.
std::mutex g_mutex;
std::map<HWND, std::shared_ptr<Sheet>> g_sheets;

// Returns a shared pointer so that a handler keeps its Sheet alive even if the map entry is erased
// while it runs.
std::shared_ptr<Sheet> SheetOf(HWND window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_sheets.find(window);
  return it == g_sheets.end() ? nullptr : it->second;
}

// A page answers through DWLP_MSGRESULT. The slot is cleared first, so a page that ignores the
// notification reads as 0, which the callers take as consent, and not as its previous answer. The
// handler may destroy the page, hence the IsWindow test before reading.
LRESULT Notify(Sheet& s, HWND page, UINT code, LPARAM lParam) {
  PSHNOTIFY n{{s.window, 0, code}, lParam};
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  return IsWindow(page) ? GetWindowLongPtrW(page, DWLP_MSGRESULT) : 0;
}

RECT PageArea(Sheet& s) {
  RECT r;
  GetClientRect(s.tab, &r);
  SendMessageW(s.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  // Pages are children of the sheet, not of the tab control, so the area must be in the sheet's
  // client coordinates. The RECT is mapped as two points.
  MapWindowPoints(s.tab, s.window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Creates the page on first use and returns the same window afterwards. A callback that answers 0
// to PSPCB_CREATE, or a failed creation, leaves the slot null, so the next call tries again and
// asks the callback again.
HWND EnsurePage(Sheet& s, int index) {
  if (index < 0 || static_cast<size_t>(index) >= s.pages.size()) return nullptr;
  if (s.windows[static_cast<size_t>(index)]) return s.windows[static_cast<size_t>(index)];
  PROPSHEETPAGEW& psp = s.pages[static_cast<size_t>(index)]->psp;
  if ((psp.dwFlags & PSP_USECALLBACK) && psp.pfnCallback && !psp.pfnCallback(nullptr, PSPCB_CREATE, &psp)) return nullptr;
  HWND page = CreateDialogFromTemplate(psp.hInstance, psp.pszTemplate, s.window, psp.pfnDlgProc,
                                       reinterpret_cast<LPARAM>(&psp), false, true);
  if (!page) return nullptr;
  RECT area = PageArea(s);
  // The tab control is a sibling covering the same area, so the page has to be placed above it.
  SetWindowPos(page, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOACTIVATE);
  s.windows[static_cast<size_t>(index)] = page;
  return page;
}

// The new page is asked before the old one is hidden, so a refusal leaves the current page on
// show. Only -1 refuses; other answers count as consent. PSN_KILLACTIVE is not sent here: for a
// tab click, TCN_SELCHANGING has already sent it.
bool SwitchTo(Sheet& s, int index) {
  HWND page = EnsurePage(s, index);
  if (!page) return false;
  if (Notify(s, page, PSN_SETACTIVE, 0) == -1) return false;
  if (s.current >= 0 && s.current != index && s.windows[static_cast<size_t>(s.current)])
    ShowWindow(s.windows[static_cast<size_t>(s.current)], SW_HIDE);
  s.current = index;
  // Needed when the switch did not start with a tab click, as with PSM_SETCURSEL or a page that
  // rejected PSN_APPLY.
  SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowWindow(page, SW_SHOW);
  if (HWND first = NextTabStop(page, nullptr, false)) SetFocus(first);
  return true;
}

// Only pages that have been created are asked. With pages 0, 1 and 2 where 1 was never shown, 0
// and then 2 get PSN_APPLY; if 2 rejects, the result is false although 0 has already applied. `ok`
// reaches the pages as lParam: 1 for OK, 0 for Apply.
bool Apply(Sheet& s, bool ok) {
  if (s.current >= 0 && s.windows[static_cast<size_t>(s.current)] &&
      Notify(s, s.windows[static_cast<size_t>(s.current)], PSN_KILLACTIVE, 0))
    return false;
  for (size_t i = 0; i < s.windows.size(); ++i) {
    if (!s.windows[i]) continue;
    LRESULT r = Notify(s, s.windows[i], PSN_APPLY, ok);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      // PSNRET_INVALID brings the rejecting page to the front; PSNRET_INVALID_NOCHANGEPAGE leaves
      // the current one.
      if (r == PSNRET_INVALID) SwitchTo(s, static_cast<int>(i));
      return false;
    }
  }
  s.changed = false;
  if (HWND apply = GetDlgItem(s.window, ID_APPLY_NOW)) EnableWindow(apply, FALSE);
  return true;
}

// A nonzero answer from the current page keeps the sheet open. Otherwise each created page gets
// PSN_RESET before the dialog ends with 0, where OK ends it with 1.
void Cancel(Sheet& s) {
  if (s.current >= 0 && s.windows[static_cast<size_t>(s.current)] &&
      Notify(s, s.windows[static_cast<size_t>(s.current)], PSN_QUERYCANCEL, 0))
    return;
  for (HWND page : s.windows)
    if (page) Notify(s, page, PSN_RESET, FALSE);
  EndDialog(s.window, 0);
}

INT_PTR CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto s = SheetOf(window);
  if (!s) return FALSE;
  // A dialog procedure's return value only says whether it handled the message; the result for the
  // sender goes into DWLP_MSGRESULT.
  auto answer = [&](LRESULT value) {
    SetWindowLongPtrW(window, DWLP_MSGRESULT, value);
    return TRUE;
  };
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK:
          if (Apply(*s, true)) EndDialog(window, 1);
          return TRUE;
        case IDCANCEL:
          Cancel(*s);
          return TRUE;
        case ID_APPLY_NOW:
          Apply(*s, false);
          return TRUE;
        case IDHELP:
          if (s->current >= 0) Notify(*s, s->windows[static_cast<size_t>(s->current)], PSN_HELP, 0);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<NMHDR*>(lParam);
      if (!n || n->hwndFrom != s->tab) return FALSE;
      if (n->code == TCN_SELCHANGING) {
        HWND page = s->current >= 0 ? s->windows[static_cast<size_t>(s->current)] : nullptr;
        // TRUE forbids the change of tab.
        return answer(page && Notify(*s, page, PSN_KILLACTIVE, 0) ? TRUE : FALSE);
      }
      if (n->code == TCN_SELCHANGE) {
        int wanted = static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
        // The tab control has already moved its selection by now, so a refused switch must move it
        // back.
        if (!SwitchTo(*s, wanted)) SendMessageW(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
        return TRUE;
      }
      return FALSE;
    }
    case PSM_GETTABCONTROL:
      return answer(reinterpret_cast<LRESULT>(s->tab));
    case PSM_GETCURRENTPAGEHWND:
      return answer(reinterpret_cast<LRESULT>(s->current >= 0 ? s->windows[static_cast<size_t>(s->current)] : nullptr));
    case PSM_SETCURSEL: {
      int index = static_cast<int>(wParam);
      // A page handle in lParam takes precedence over the index in wParam, which stands if no page
      // matches.
      for (size_t i = 0; lParam && i < s->pages.size(); ++i)
        if (reinterpret_cast<LPARAM>(s->pages[i]) == lParam) index = static_cast<int>(i);
      return answer(SwitchTo(*s, index));
    }
    case PSM_INDEXTOHWND:
      return answer(wParam < s->windows.size() ? reinterpret_cast<LRESULT>(s->windows[wParam]) : 0);
    case PSM_HWNDTOINDEX:
      for (size_t i = 0; i < s->windows.size(); ++i)
        if (s->windows[i] == reinterpret_cast<HWND>(wParam)) return answer(static_cast<LRESULT>(i));
      return answer(-1);
    case PSM_CHANGED:
      s->changed = true;
      if (HWND apply = GetDlgItem(window, ID_APPLY_NOW)) EnableWindow(apply, TRUE);
      return answer(0);
    case PSM_UNCHANGED:
      s->changed = false;
      if (HWND apply = GetDlgItem(window, ID_APPLY_NOW)) EnableWindow(apply, FALSE);
      return answer(0);
    case PSM_APPLY:
      return answer(Apply(*s, false));
    case PSM_PRESSBUTTON: {
      static const int kIds[] = {0, 0, 0, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
      // Entries of 0 are ignored. The click is posted, not sent, so it is handled after this
      // message returns: 3 posts IDOK, 5 posts IDCANCEL.
      if (wParam < 7 && kIds[wParam])
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(kIds[wParam], BN_CLICKED), 0);
      return answer(0);
    }
    case PSM_SETTITLEW: {
      std::wstring title = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      if (wParam & PSH_PROPTITLE) title = L"Properties for " + title;
      SetWindowTextW(window, title.c_str());
      return answer(0);
    }
    case PSM_ISDIALOGMESSAGE:
      return answer(IsDialogMessageW(window, reinterpret_cast<LPMSG>(lParam)));
    default:
      return FALSE;
  }
}

// Null gives an empty string, and so does a string resource that cannot be loaded, as the buffer
// starts empty.
std::wstring Text(HINSTANCE instance, LPCWSTR text) {
  if (!text) return L"";
  if (IS_INTRESOURCE(text)) {
    wchar_t buffer[512] = L"";
    LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, 512);
    return buffer;
  }
  return text;
}

}  // namespace
}  // namespace detail
}  // namespace w32sim

using namespace w32sim::detail;

extern "C" {

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  // Accepts shorter structures that end before pcRefParent; the fields they lack stay zero in the
  // record.
  if (!page || page->dwSize < offsetof(PROPSHEETPAGEW, pcRefParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* rec = new PageRecord;
  std::memcpy(&rec->psp, page, std::min<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)));
  rec->psp.dwSize = sizeof(PROPSHEETPAGEW);
  std::wstring caption;
  SIZE size{};
  TemplateSize(page->hInstance, page->pszTemplate, &size, &caption);
  rec->title = (page->dwFlags & PSP_USETITLE) ? Text(page->hInstance, page->pszTitle) : caption;
  return reinterpret_cast<HPROPSHEETPAGE>(rec);
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  auto* rec = reinterpret_cast<PageRecord*>(page);
  if (!rec) return FALSE;
  // The callback reads `psp`, so it must run before the delete.
  if ((rec->psp.dwFlags & PSP_USECALLBACK) && rec->psp.pfnCallback) rec->psp.pfnCallback(nullptr, PSPCB_RELEASE, &rec->psp);
  delete rec;
  return TRUE;
}

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (!header || header->dwSize < offsetof(PROPSHEETHEADERW, pfnCallback)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto sheet = std::make_shared<Sheet>();
  std::memcpy(&sheet->header, header, std::min<size_t>(header->dwSize, sizeof(PROPSHEETHEADERW)));
  for (UINT i = 0; i < header->nPages; ++i) {
    PageRecord* rec = (header->dwFlags & PSH_PROPSHEETPAGE)
                          ? reinterpret_cast<PageRecord*>(CreatePropertySheetPageW(&header->ppsp[i]))
                          : reinterpret_cast<PageRecord*>(header->phpage[i]);
    // Null pages are dropped, which shifts later indexes: handles A, null, B make B page 1.
    if (rec) sheet->pages.push_back(rec);
  }
  sheet->windows.assign(sheet->pages.size(), nullptr);
  // The largest page decides the size of the tab's display area.
  SIZE page{212, 188};
  for (PageRecord* rec : sheet->pages) {
    SIZE s{};
    if (TemplateSize(rec->psp.hInstance, rec->psp.pszTemplate, &s, nullptr)) {
      // Width and height grow separately: pages of 300 x 150 and 200 x 250 give 300 x 250.
      page.cx = std::max(page.cx, s.cx);
      page.cy = std::max(page.cy, s.cy);
    }
  }
  const int margin = 11, buttonW = 75, buttonH = 23, gap = 6;
  // For a 300 x 250 page the tab control spans 11,11 to 319,289 and the client area is 330 x 334,
  // including the button row.
  RECT tabRect{margin, margin, margin + page.cx + 8, margin + page.cy + 28};
  int clientW = tabRect.right + margin, clientH = tabRect.bottom + margin + buttonH + margin;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | WS_CLIPSIBLINGS;
  DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT outer{0, 0, clientW, clientH};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  RECT place{120, 80, 120 + outer.right - outer.left, 80 + outer.bottom - outer.top};
  std::wstring caption = Text(header->hInstance, header->pszCaption);
  if (header->dwFlags & PSH_PROPTITLE) caption = L"Properties for " + caption;
  bool modeless = (header->dwFlags & PSH_MODELESS) != 0;
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback) header->pfnCallback(nullptr, PSCB_PRECREATE, 0);
  HWND owner = header->hwndParent ? GetAncestor(header->hwndParent, GA_ROOT) : nullptr;
  HWND window = CreateEmptyDialog(style, exStyle, caption, place, owner, SheetProc, !modeless);
  if (!window) return -1;
  sheet->window = window;
  {
    // Until this entry exists SheetProc answers FALSE to everything, so it must precede the child
    // controls and their notifications.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sheets[window] = sheet;
  }
  HFONT font = DialogFont(window);
  auto child = [&](LPCWSTR cls, LPCWSTR text, DWORD s, RECT r, int id) {
    HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | s, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                             nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  sheet->tab = child(WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPSIBLINGS, tabRect, ID_PSTABCONTROL);
  std::vector<std::pair<int, LPCWSTR>> buttons = {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
  if (!(header->dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({ID_APPLY_NOW, L"&Apply"});
  if (header->dwFlags & PSH_HASHELP) buttons.push_back({IDHELP, L"Help"});
  // Right-aligns the row with the tab control. At clientW 330, three buttons start at 82, 163 and
  // 244, and the last ends at 319.
  int x = clientW - margin - static_cast<int>(buttons.size()) * (buttonW + gap) + gap;
  int y = tabRect.bottom + margin;
  for (auto& [id, text] : buttons) {
    HWND b = child(L"Button", text, WS_TABSTOP | (id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                   RECT{x, y, x + buttonW, y + buttonH}, id);
    if (id == ID_APPLY_NOW) EnableWindow(b, FALSE);
    x += buttonW + gap;
  }
  for (size_t i = 0; i < sheet->pages.size(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(sheet->pages[i]->title.c_str());
    SendMessageW(sheet->tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback) header->pfnCallback(window, PSCB_INITIALIZED, 0);
  UINT start = (header->dwFlags & PSH_USEPSTARTPAGE) ? 0 : header->nStartPage;
  // The start page is clamped to the last one, so 7 of 3 pages opens index 2. If it refuses, the
  // first page is tried.
  if (!SwitchTo(*sheet, static_cast<int>(std::min<size_t>(start, sheet->pages.empty() ? 0 : sheet->pages.size() - 1))))
    SwitchTo(*sheet, 0);
  INT_PTR result;
  if (modeless) {
    ShowWindow(window, SW_SHOWNORMAL);
    // The map entry keeps the Sheet alive once this function has returned.
    return reinterpret_cast<INT_PTR>(window);
  }
  result = RunModalLoop(window);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sheets.erase(window);
  }
  // The sheet owns the page handles it was given, so the caller must not use them after a modal
  // run.
  for (PageRecord* rec : sheet->pages) DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(rec));
  return result;
}

}  // extern "C"
