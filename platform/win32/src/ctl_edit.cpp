// The single-line edit control: typed text replaces the selection, the caret
// moves with the keys, EM_SETSEL and EM_GETSEL, EM_SCROLLCARET, the text limit,
// read-only and number-only styles, the clipboard commands, and EN_UPDATE,
// EN_CHANGE, EN_SETFOCUS, EN_KILLFOCUS and EN_MAXTEXT to the parent.
#include <cwctype>

#include "controls.h"

namespace w32sim {
namespace detail {

namespace {

// The text here is the one that editing works on, and SyncWindowText copies it to the window
// record. Anchor and caret are character positions from 0 to the text length. The caret may lie on
// either side of the anchor, and the selection is empty when they are equal.
struct EditState : ControlState {
  std::wstring text;
  int anchor = 0;  // selection: from anchor to caret
  int caret = 0;
  int limit = 30000;
  bool modified = false;
  bool focus = false;
  int caretScrolls = 0;  // EM_SCROLLCARET requests
  HFONT font = nullptr;
  wchar_t password = 0;
};

int Length(const EditState& s) { return static_cast<int>(s.text.size()); }
// Extending a selection to the left puts the caret before the anchor, so code that needs a range
// goes through SelStart and SelEnd.
int SelStart(const EditState& s) { return std::min(s.anchor, s.caret); }
int SelEnd(const EditState& s) { return std::max(s.anchor, s.caret); }

// The window record holds a second copy of the text, which would go stale without this call after
// each edit. The lock covers both the lookup and the write.
void SyncWindowText(HWND window, const EditState& s) {
  Lock lock(WM().mutex);
  if (Window* w = FindWindowLocked(window)) w->text = s.text;
}

// The flag and the window text are updated before the parent is told, so a handler that reads the
// control sees the new state. EN_UPDATE comes before EN_CHANGE.
void Changed(HWND window, EditState& s) {
  s.modified = true;
  SyncWindowText(window, s);
  InvalidateRect(window, nullptr, TRUE);
  NotifyParentCommand(window, EN_UPDATE);
  NotifyParentCommand(window, EN_CHANGE);
}

// Replaces the selection with `insert`, as typing or EM_REPLACESEL does.
bool ReplaceSelection(HWND window, EditState& s, std::wstring insert) {
  DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  if (style & ES_UPPERCASE)
    for (auto& c : insert) c = static_cast<wchar_t>(std::towupper(c));
  if (style & ES_LOWERCASE)
    for (auto& c : insert) c = static_cast<wchar_t>(std::towlower(c));
  if (!(style & ES_MULTILINE)) {
    // A single line ends at the first break, so inserting "ab\r\ncd" puts in only "ab".
    size_t cut = insert.find_first_of(L"\r\n");
    if (cut != std::wstring::npos) insert.resize(cut);
  }
  int start = SelStart(s), end = SelEnd(s);
  // The selected characters are about to go, so they count as free room. With a limit of 10, a
  // length of 8 and 3 selected, there is room for 5, and an insertion of 7 is cut to 5.
  int room = s.limit - (Length(s) - (end - start));
  bool truncated = static_cast<int>(insert.size()) > room;
  // Room is negative when the limit was lowered below the length of the existing text; the clamp
  // to 0 keeps the cast to size_t from becoming huge.
  if (truncated) insert.resize(static_cast<size_t>(std::max(0, room)));
  // With nothing to insert and nothing selected the text stays as it is, so no change is reported.
  // EN_MAXTEXT is still sent if the limit was the cause. An empty insertion with a selection goes
  // on and deletes it.
  if (insert.empty() && start == end) {
    if (truncated) NotifyParentCommand(window, EN_MAXTEXT);
    return false;
  }
  s.text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), insert);
  s.anchor = s.caret = start + static_cast<int>(insert.size());
  Changed(window, s);
  if (truncated) NotifyParentCommand(window, EN_MAXTEXT);
  return true;
}

std::wstring Selected(const EditState& s) {
  return s.text.substr(static_cast<size_t>(SelStart(s)), static_cast<size_t>(SelEnd(s) - SelStart(s)));
}

void CopyToClipboard(HWND window, const std::wstring& text) {
  // An empty selection returns before EmptyClipboard, so copying nothing leaves the clipboard's
  // contents in place.
  if (text.empty() || !OpenClipboard(window)) return;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (block) {
    std::wmemcpy(static_cast<wchar_t*>(GlobalLock(block)), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // After a successful SetClipboardData the system owns the block and it must not be freed here.
    // Only a refused block is still ours.
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

std::wstring ClipboardString(HWND window) {
  std::wstring text;
  if (!OpenClipboard(window)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    // The text is copied while the block is locked, since the pointer can't be relied on once it
    // is unlocked and the clipboard closed.
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) text = p;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

}  // namespace

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<EditState>(window);
  if (!s) return 0;
  DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  // Read-only stops typing, deleting, cutting and pasting. WM_SETTEXT and EM_REPLACESEL do not
  // look at it, so a program can still change the text.
  bool readOnly = (style & ES_READONLY) != 0;
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      s->text = cs && cs->lpszName ? cs->lpszName : L"";
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
      s->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      // Setting text obeys the limit too, but cuts silently without EN_MAXTEXT.
      if (Length(*s) > s->limit) s->text.resize(static_cast<size_t>(s->limit));
      s->anchor = s->caret = 0;
      SyncWindowText(window, *s);
      InvalidateRect(window, nullptr, TRUE);
      NotifyParentCommand(window, EN_UPDATE);
      NotifyParentCommand(window, EN_CHANGE);
      // Cleared after the notifications, because text set by the program doesn't count as an edit
      // by the user. This is also why Changed, which sets the flag, isn't used here.
      s->modified = false;
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam includes the terminator, so a buffer of 4 receives "hel" from "hello" and the
      // answer is 3.
      size_t n = std::min<size_t>(wParam - 1, s->text.size());
      std::wmemcpy(out, s->text.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return Length(*s);
    case EM_GETSEL: {
      DWORD start = static_cast<DWORD>(SelStart(*s)), end = static_cast<DWORD>(SelEnd(*s));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
      // Each half of the result holds 16 bits, so larger positions are capped at 65535. The
      // pointers above receive the full values.
      return MAKELONG(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL: {
      int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
      int n = Length(*s);
      if (start == -1) {
        s->anchor = s->caret;  // removes the selection
      } else {
        // A negative or too large end means the end of the text, so (0, -1) selects everything;
        // FocusControl in the dialog code relies on that. A start greater than the end is kept as
        // it is and puts the caret on the left.
        if (end < 0 || end > n) end = n;
        if (start < 0 || start > n) start = n;
        s->anchor = start;
        s->caret = end;
      }
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    case EM_REPLACESEL:
      ReplaceSelection(window, *s, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
      return 0;
    case EM_SCROLLCARET:
      ++s->caretScrolls;
      return TRUE;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. The cap keeps the value within an int, and text that is
      // already longer is not cut.
      s->limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return s->limit;
    case EM_GETMODIFY:
      return s->modified;
    case EM_SETMODIFY:
      s->modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT:
      return 1;
    case EM_LINELENGTH:
      return Length(*s);
    case EM_SETREADONLY:
      // Only the style bit changes; readOnly is worked out again from the style at the next
      // message.
      SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      return TRUE;
    case EM_SETPASSWORDCHAR:
      s->password = static_cast<wchar_t>(wParam);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR:
      return s->password;
    case EM_CANUNDO:
      return FALSE;
    case WM_CHAR: {
      wchar_t c = static_cast<wchar_t>(wParam);
      if (c == 1) {  // Ctrl+A
        s->anchor = 0;
        s->caret = Length(*s);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
      }
      if (c == 3) return SendMessageW(window, WM_COPY, 0, 0);
      if (c == 0x18) return SendMessageW(window, WM_CUT, 0, 0);
      if (c == 0x16) return SendMessageW(window, WM_PASTE, 0, 0);
      // Placed after the Ctrl shortcuts so that select all and copy work in a read-only control.
      // WM_CUT and WM_PASTE make their own check.
      if (readOnly) return 0;
      if (c == 8) {
        // Backspace without a selection first selects the character to the left, then deletes it
        // as a selection. In "abc" with the caret at 3 the anchor becomes 2 and "ab" remains. At
        // position 0 nothing is selected and nothing is reported.
        if (s->anchor == s->caret && s->caret > 0) --s->anchor;
        ReplaceSelection(window, *s, L"");
        return 0;
      }
      if (c < 0x20) return 0;
      // Filters typed characters only; pasted text reaches ReplaceSelection without passing here.
      if ((style & ES_NUMBER) && !std::iswdigit(c)) return 0;
      ReplaceSelection(window, *s, std::wstring(1, c));
      return 0;
    }
    case WM_KEYDOWN: {
      bool shift = GetKeyState(VK_SHIFT) < 0;
      int n = Length(*s);
      int caret = s->caret;
      switch (wParam) {
        case VK_LEFT: caret = std::max(0, caret - 1); break;
        case VK_RIGHT: caret = std::min(n, caret + 1); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = n; break;
        case VK_DELETE:
          if (readOnly) return 0;
          // The mirror of backspace: Delete without a selection selects the character to the
          // right, unless the caret is at the end.
          if (s->anchor == s->caret && s->caret < n) ++s->caret;
          ReplaceSelection(window, *s, L"");
          return 0;
        default: return 0;
      }
      s->caret = caret;
      // With Shift held the anchor stays and the selection stretches to the new caret. Without it
      // the anchor follows and the selection collapses.
      if (!shift) s->anchor = caret;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    case WM_COPY:
      CopyToClipboard(window, Selected(*s));
      return 0;
    case WM_CUT:
      if (readOnly) return 0;
      // The copy must come first, as the replacement discards the selected text.
      CopyToClipboard(window, Selected(*s));
      ReplaceSelection(window, *s, L"");
      return 0;
    case WM_CLEAR:
      if (!readOnly) ReplaceSelection(window, *s, L"");
      return 0;
    case WM_PASTE:
      if (!readOnly) ReplaceSelection(window, *s, ClipboardString(window));
      return 0;
    case WM_LBUTTONDOWN:
      if (GetFocus() != window) SetFocus(window);
      // The click position isn't used: a click anywhere puts the caret at the end and drops the
      // selection.
      s->anchor = s->caret = Length(*s);
      return 0;
    case WM_SETFOCUS:
      s->focus = true;
      InvalidateRect(window, nullptr, FALSE);
      NotifyParentCommand(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      InvalidateRect(window, nullptr, FALSE);
      NotifyParentCommand(window, EN_KILLFOCUS);
      return 0;
    default:
      break;
  }
  LRESULT result;
  if (CommonControlMessage(window, message, wParam, lParam, s->font, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace detail
}  // namespace w32sim
