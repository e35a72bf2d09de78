// Message boxes, task dialogs, and the save-file, open-file and colour
// dialogs. Nothing is drawn: each one writes what it shows to the command line,
// asks the host's user for the answer (standin.h describes the answers),
// disables its owner while it waits, keeps the thread's messages flowing, and
// is recorded for tests.
#include <unistd.h>
#include <sys/stat.h>

#include <cwctype>

#include "dialog.h"
#include "wm.h"

namespace w32sim {
namespace {

// Stands in for the modal Win32 dialogs at the command line. A dialog stores a record of itself,
// disables its owner, then loops: it writes a prompt, takes an answer and interprets it, asking
// again when the answer does not fit. Answers come from a shared queue first and from the host's
// input after that. The record is made before the first prompt and found again by its index, so
// answers and the result are added to the stored copy as they arrive. One mutex guards both the
// records and the queue, and it must not be held while messages are pumped or callbacks run.
std::mutex g_mutex;
std::vector<BoxRecord> g_boxes;
std::deque<std::wstring> g_answers;
// Kept per thread, so a failed file or colour dialog on one thread does not change what
// CommDlgExtendedError reports on another.
thread_local DWORD t_commDlgError = 0;

// Strips spaces and tabs only; other whitespace stays. A text of nothing but blanks gives an empty
// string, which the dialogs take as "use the default".
std::wstring Trim(const std::wstring& s) {
  size_t a = s.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return L"";
  return s.substr(a, s.find_last_not_of(L" \t") - a + 1);
}

std::wstring Lower(std::wstring s) { return detail::LowerText(s); }

bool IsCancel(const std::wstring& answer) {
  std::wstring a = Lower(Trim(answer));
  return a == L"cancel" || a == L"escape" || a == L"esc";
}

// QUIT, which ends the host at the command prompt, is no answer to a box:
// there it ends the input as well, so the box returns as it does at the end
// of input and the command runs out, instead of asking again for an answer
// the script will never give.
bool IsQuit(const std::wstring& answer) {
  const std::wstring a = Lower(Trim(answer));
  return a == L"quit" || a == L"_quit";
}

// Has a side effect: a quit answer also ends the input for whatever asks next. Call it only on an
// answer that was really received.
bool EndsInput(const std::wstring& answer) {
  if (!IsQuit(answer)) return false;
  EndInput();
  return true;
}

// Returns the index that NextAnswer and Update use to find the box again. The list holds its own
// copy, so later changes to the caller's BoxRecord do not reach it.
size_t Record(BoxRecord box) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_boxes.push_back(std::move(box));
  return g_boxes.size() - 1;
}

// The change runs with g_mutex held, and the mutex is not recursive: a callback that calls Record,
// ShownBoxes or QueueAnswer would deadlock. If ClearShownBoxes ran while the dialog was open, the
// index may lie past the end and the change is dropped.
void Update(size_t index, const std::function<void(BoxRecord&)>& change) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (index < g_boxes.size()) change(g_boxes[index]);
}

// The next answer: one queued with QueueAnswer, else the user's next plain
// line (verbs on the way are carried out). False when there is none.
bool NextAnswer(size_t record, std::wstring& answer) {
  for (;;) {
    {
      // The inner block releases the lock before messages are pumped below. A window procedure may
      // open another box or queue an answer, and both need this mutex.
      std::lock_guard<std::mutex> lock(g_mutex);
      if (!g_answers.empty()) {
        answer = g_answers.front();
        g_answers.pop_front();
        // Queued answers are handed over as they are: a leading colon does not make them a verb,
        // unlike a typed line.
        if (record < g_boxes.size()) g_boxes[record].answers.push_back(answer);
        return true;
      }
    }
    // Tested after the queue, so queued answers work in a host without any input.
    if (!HasInputSource()) return false;
    PumpMessages();
    std::wstring line;
    if (!detail::ReadRawLineEndingAt(line, IsQuit)) return false;
    size_t start = line.find_first_not_of(L" \t");
    if (start != std::wstring::npos && line[start] == L':') {
      RunVerbLine(line);
      // A verb does not count as an answer. Going round again looks at the queue first, so an
      // answer queued in the meantime is taken before another line is read.
      continue;
    }
    answer = line;
    Update(record, [&](BoxRecord& b) { b.answers.push_back(line); });
    return true;
  }
}

// Disables the owner for the length of a box, as a modal box does, and
// gives the focus back to the owner's window that had it.
class OwnerDisabled {
 public:
  // Works on the top-level window, because the owner passed in may be a child. If that window is
  // already disabled, nothing is changed and the destructor does nothing; a nested box therefore
  // leaves the enabling to the outer one.
  explicit OwnerDisabled(HWND owner) : m_Owner(owner ? GetAncestor(owner, GA_ROOT) : nullptr) {
    if (m_Owner && IsWindowEnabled(m_Owner)) {
      // Read before the window is disabled, since disabling can take the focus away from it.
      m_Focus = detail::FocusWithin(m_Owner);
      EnableWindow(m_Owner, FALSE);
      m_Disabled = true;
    }
  }
  ~OwnerDisabled() {
    // Messages run while the box waits, so the owner may have been destroyed by now.
    if (!m_Disabled || !IsWindow(m_Owner)) return;
    // Enabling comes before the focus is restored, as a disabled window cannot take keyboard
    // input.
    EnableWindow(m_Owner, TRUE);
    detail::RestoreFocus(m_Focus);
  }

 private:
  HWND m_Owner;
  HWND m_Focus = nullptr;
  bool m_Disabled = false;
};

struct Button {
  int id;
  std::wstring name;
};

// Returns the id of the chosen button, or 0 for no match. Captions are compared first, without
// case and without the & of the access key, so "yes" matches "&Yes". Only then is the answer read
// as a decimal id: "6" picks IDYES if the box has that button.
int ChooseButton(const std::vector<Button>& buttons, const std::wstring& answer) {
  std::wstring a = Lower(Trim(answer));
  for (const Button& b : buttons) {
    std::wstring n = Lower(b.name);
    n.erase(std::remove(n.begin(), n.end(), L'&'), n.end());
    if (a == n || (n == L"try again" && a == L"try")) return b.id;
  }
  wchar_t* end = nullptr;
  long id = std::wcstol(a.c_str(), &end, 10);
  // The whole answer must be a number; "6x" stops before its end and is refused.
  if (!a.empty() && end && !*end)
    for (const Button& b : buttons)
      if (b.id == id) return b.id;
  return 0;
}

std::wstring ButtonList(const std::vector<Button>& buttons) {
  std::wstring out;
  for (const Button& b : buttons) out += (out.empty() ? L"" : L" / ") + b.name;
  return out;
}

std::vector<std::wstring> Names(const std::vector<Button>& buttons) {
  std::vector<std::wstring> out;
  for (const Button& b : buttons) out.push_back(b.name);
  return out;
}

// Hyperlinks of a task dialog text: <a href="target">text</a>.
std::wstring ParseLinks(const std::wstring& text, std::vector<std::wstring>* targets) {
  std::wstring shown;
  size_t at = 0;
  for (;;) {
    // Positions found in the lowered copy are used on the original text, so lowering must keep the
    // length.
    size_t open = Lower(text).find(L"<a", at);
    if (open == std::wstring::npos) break;
    size_t close = text.find(L'>', open);
    size_t end = Lower(text).find(L"</a>", close == std::wstring::npos ? open : close);
    // An unfinished link ends the parsing, and the rest of the text is shown with its markup.
    if (close == std::wstring::npos || end == std::wstring::npos) break;
    std::wstring tag = text.substr(open, close - open);
    std::wstring target;
    size_t href = Lower(tag).find(L"href=");
    if (href != std::wstring::npos) {
      size_t q1 = tag.find(L'"', href);
      size_t q2 = q1 == std::wstring::npos ? std::wstring::npos : tag.find(L'"', q1 + 1);
      if (q2 != std::wstring::npos) target = tag.substr(q1 + 1, q2 - q1 - 1);
    }
    // Added even when no quoted href was found, so that the number shown still matches the
    // position in the list.
    targets->push_back(target);
    shown += text.substr(at, open - at) + text.substr(close + 1, end - close - 1) + L"[" +
             std::to_wstring(targets->size()) + L"]";
    at = end + 4;
  }
  return shown + text.substr(at);
}

// A PCWSTR here may be a string or a resource id packed into the pointer. An id has to be
// recognised before the pointer is read as text; without a module to load from it gives an empty
// string.
std::wstring Resolve(HINSTANCE instance, PCWSTR text) {
  if (!text) return L"";
  if (IS_INTRESOURCE(text)) {
    if (!instance) return L"";
    wchar_t buffer[1024];
    LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, 1024);
    return buffer;
  }
  return text;
}

// The order of the tests matters. With a handle the value is no string at all, and the predefined
// TD_ icons are themselves packed ids that would otherwise be shown as plain resource numbers.
std::wstring IconName(HINSTANCE instance, PCWSTR icon, bool handle) {
  if (handle) return L"icon";
  if (icon == TD_WARNING_ICON) return L"warning";
  if (icon == TD_ERROR_ICON) return L"error";
  if (icon == TD_INFORMATION_ICON) return L"information";
  if (icon == TD_SHIELD_ICON) return L"shield";
  if (!icon) return L"";
  if (IS_INTRESOURCE(icon))
    return (instance ? L"resource #" : L"#") + std::to_wstring(reinterpret_cast<ULONG_PTR>(icon));
  return icon;
}

// Tells a directory from a regular file, so a folder does not count as an existing file. A path
// that cannot be examined counts as absent.
bool Exists(const std::string& path, bool directory) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return false;
  return directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// The filter is a run of name and pattern pairs, each string ended by a zero, with an empty string
// at the end. Only the names are kept: "Text\0*.txt\0All\0*.*\0" gives "Text; All".
std::wstring FilterText(LPCWSTR filter) {
  std::wstring out;
  for (const wchar_t* p = filter; p && *p;) {
    std::wstring name = p;
    p += name.size() + 1;
    std::wstring pattern = *p ? p : L"";
    // With a missing pattern the pointer stays on the final zero, so the loop ends there instead
    // of reading beyond the list.
    p += pattern.size() + (*p ? 1 : 0);
    out += (out.empty() ? L"" : L"; ") + name;
  }
  return out;
}

BOOL FileDialog(LPOPENFILENAMEW ofn, bool save) {
  // Cleared at the start so that a cancelled dialog, which also returns FALSE, leaves 0 and can be
  // told from a failure.
  t_commDlgError = 0;
  // Two sizes are accepted: the full structure, and the shorter layout that ends before
  // pvReserved.
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != offsetof(OPENFILENAMEW, pvReserved))) {
    t_commDlgError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_commDlgError = CDERR_INITIALIZATION;
    return FALSE;
  }
  std::wstring title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? L"Save As" : L"Open");
  BoxRecord box;
  box.kind = save ? L"SaveFile" : L"OpenFile";
  box.owner = ofn->hwndOwner;
  box.thread = GetCurrentThreadId();
  box.caption = title;
  box.text = FilterText(ofn->lpstrFilter);
  box.style = ofn->Flags;
  size_t record = Record(box);
  OwnerDisabled owner(ofn->hwndOwner);
  // The caller's buffer is input as well as output: its text is the name offered, and an empty
  // answer accepts it.
  std::wstring initial = ofn->lpstrFile;
  for (;;) {
    ConsoleWrite(L"\n[" + title + L"] File name" + (box.text.empty() ? L"" : L" (" + box.text + L")") +
                 (initial.empty() ? L"" : L" <" + initial + L">") + L": ");
    std::wstring answer;
    if (!NextAnswer(record, answer) || IsCancel(answer)) return FALSE;
    std::wstring path = Trim(answer);
    if (path.empty()) path = initial;
    if (path.empty()) return FALSE;
    // A relative name is joined to the caller's initial directory, or to the working directory
    // when none is given.
    if (path[0] != L'/') {
      std::wstring dir;
      if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        dir = ofn->lpstrInitialDir;
      } else {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) dir = FromUtf8(cwd);
      }
      path = dir + L"/" + path;
    }
    size_t slash = path.find_last_of(L'/');
    std::wstring name = path.substr(slash + 1);
    if (name.empty()) {
      ConsoleWrite(L"\n" + path + L" is not a file name.");
      continue;
    }
    // The default extension is added only to a name without a dot: "report" with "txt" becomes
    // "report.txt". This comes before the existence test, so that the test and the overwrite
    // question concern the final name.
    if (name.find(L'.') == std::wstring::npos && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
      path += L"." + std::wstring(ofn->lpstrDefExt);
      name = path.substr(slash + 1);
    }
    // For a file directly under the root the slash is at 0; taking one character keeps "/" rather
    // than an empty folder name.
    std::string folder = ToUtf8(path.substr(0, slash ? slash : 1));
    bool fileExists = Exists(ToUtf8(path), false);
    // A save dialog does not use OFN_FILEMUSTEXIST; the folder must exist.
    if (!Exists(folder, true)) {
      ConsoleWrite(L"\nThe folder " + FromUtf8(folder) + L" does not exist.");
      continue;
    }
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !fileExists) {
      ConsoleWrite(L"\n" + path + L" does not exist.");
      continue;
    }
    // The question is a box of its own and takes its own answer from the same queue or input.
    // Anything but Yes asks for a name again. If the input has ended, the box returns 0 and the
    // next NextAnswer ends this dialog too.
    if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && fileExists &&
        MessageBoxW(ofn->hwndOwner, (path + L" already exists.\nDo you want to replace it?").c_str(), title.c_str(),
                    MB_YESNO | MB_ICONWARNING) != IDYES)
      continue;
    // The terminating zero counts: a path of 10 characters needs nMaxFile of at least 11. On
    // failure the needed size goes into the start of the buffer in place of a name.
    if (path.size() + 1 > ofn->nMaxFile) {
      t_commDlgError = FNERR_BUFFERTOOSMALL;
      if (ofn->nMaxFile >= 2) *reinterpret_cast<WORD*>(ofn->lpstrFile) = static_cast<WORD>(path.size() + 1);
      return FALSE;
    }
    std::wmemcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    // Both offsets count characters from the start of the path. For "/tmp/a.txt" the slash is at
    // 4, so the name starts at 5 and the extension, after its dot, at 7. An extension offset of 0
    // means there is none.
    ofn->nFileOffset = static_cast<WORD>(slash + 1);
    size_t dot = name.find_last_of(L'.');
    ofn->nFileExtension = dot == std::wstring::npos ? 0 : static_cast<WORD>(slash + 1 + dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
      // A title that is too long is cut to fit, keeping one place for the zero; unlike the path,
      // this is no error.
      size_t n = std::min<size_t>(ofn->nMaxFileTitle - 1, name.size());
      std::wmemcpy(ofn->lpstrFileTitle, name.c_str(), n);
      ofn->lpstrFileTitle[n] = 0;
    }
    Update(record, [&](BoxRecord& b) {
      b.result = IDOK;
      b.value = path;
    });
    return TRUE;
  }
}

// Reads "#RRGGBB" or three decimal numbers separated by commas or blanks. "#FF8000" and
// "255,128,0" give the same colour. The output is written only on success.
bool ParseColor(const std::wstring& text, COLORREF* out) {
  std::wstring t = Trim(text);
  if (!t.empty() && t[0] == L'#' && t.size() == 7) {
    wchar_t* end = nullptr;
    unsigned long v = std::wcstoul(t.c_str() + 1, &end, 16);
    if (!end || *end) return false;
    *out = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return true;
  }
  for (auto& c : t)
    if (c == L',') c = L' ';
  int r, g, b;
  // Catches anything after the third number: "1,2,3,x" converts four items, not three, and is
  // refused.
  wchar_t extra;
  if (std::swscanf(t.c_str(), L"%d %d %d %lc", &r, &g, &b, &extra) != 3) return false;
  if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
  *out = RGB(r, g, b);
  return true;
}

}  // namespace

std::vector<BoxRecord> ShownBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_boxes;
}

void ClearShownBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_boxes.clear();
}

// The queue is shared by all boxes and threads, and answers leave it in the order they came. One
// that no box has taken stays for a later box until ClearAnswers.
void QueueAnswer(const std::wstring& answer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answers.push_back(answer);
}

void ClearAnswers() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answers.clear();
}

std::vector<std::wstring> QueuedAnswers() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return std::vector<std::wstring>(g_answers.begin(), g_answers.end());
}

}  // namespace w32sim

using namespace w32sim;

extern "C" {

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // Indexed by the type bits of the style, so the order must follow the MB_ constants from MB_OK
  // (0) to MB_CANCELTRYCONTINUE (6).
  static const std::vector<Button> kSets[] = {
      {{IDOK, L"OK"}},
      {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}},
      {{IDABORT, L"Abort"}, {IDRETRY, L"Retry"}, {IDIGNORE, L"Ignore"}},
      {{IDYES, L"Yes"}, {IDNO, L"No"}, {IDCANCEL, L"Cancel"}},
      {{IDYES, L"Yes"}, {IDNO, L"No"}},
      {{IDRETRY, L"Retry"}, {IDCANCEL, L"Cancel"}},
      {{IDCANCEL, L"Cancel"}, {IDTRYAGAIN, L"Try Again"}, {IDCONTINUE, L"Continue"}},
  };
  UINT set = type & MB_TYPEMASK;
  if (set > 6) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::vector<Button>& buttons = kSets[set];
  // The default-button bits give a position, limited to the last button: MB_DEFBUTTON3 (0x200)
  // gives 2, which in a Yes/No box becomes 1, No.
  size_t defIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  // Stays 0 for Yes/No and Abort/Retry/Ignore. Typing cancel there only repeats the question,
  // while the end of input returns 0.
  int cancelId = 0;
  for (const Button& b : buttons)
    if (b.id == IDCANCEL) cancelId = IDCANCEL;
  if (buttons.size() == 1) cancelId = IDOK;  // Escape closes an OK box with OK
  static const wchar_t* kIcons[] = {L"", L"error", L"question", L"warning", L"information"};
  BoxRecord box;
  box.kind = L"MessageBox";
  box.owner = owner;
  box.thread = GetCurrentThreadId();
  box.caption = caption ? caption : L"Error";
  box.text = text ? text : L"";
  // The icon bits are shifted to an index: MB_ICONWARNING (0x30) gives 3. Larger values are
  // limited to the last entry.
  box.icon = kIcons[std::min<UINT>((type & MB_ICONMASK) >> 4, 4)];
  box.style = type;
  box.buttons = Names(buttons);
  size_t record = Record(box);
  OwnerDisabled disabled(owner);
  int result = 0;
  for (;;) {
    ConsoleWrite(L"\n[" + box.caption + L"] " + box.text + L"\n" + ButtonList(buttons) + L": ");
    std::wstring answer;
    if (!NextAnswer(record, answer) || EndsInput(answer)) {
      result = cancelId;
      break;
    }
    if (IsCancel(answer)) {
      if (cancelId) {
        result = cancelId;
        break;
      }
    } else if (Trim(answer).empty()) {
      result = buttons[defIndex].id;
      break;
    } else if (int id = ChooseButton(buttons, answer)) {
      result = id;
      break;
    }
    ConsoleWrite(L"\nAnswer with one of: " + ButtonList(buttons) + L".");
  }
  Update(record, [&](BoxRecord& b) { b.result = result; });
  return result;
}

BOOL WINAPI MessageBeep(UINT) { return TRUE; }

// Writes the dialog as text but keeps the callback protocol: constructed, created, link and button
// clicks, destroyed. The output pointers are each optional and are filled after the window is
// gone.
HRESULT WINAPI TaskDialogIndirect(const TASKDIALOGCONFIG* config, int* button, int* radioButton,
                                  BOOL* verificationChecked) {
  if (!config || config->cbSize != sizeof(TASKDIALOGCONFIG)) return E_INVALIDARG;
  HINSTANCE instance = config->hInstance;
  std::wstring title = Resolve(instance, config->pszWindowTitle);
  if (title.empty()) {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    // Without a title the file name of the program is used. If the path has no slash, npos + 1
    // wraps to 0 and the whole text is taken.
    title = p.substr(p.find_last_of(L'/') + 1);
  }
  std::vector<Button> buttons;
  // Custom buttons go in before the common ones, so the first custom button is the default unless
  // nDefaultButton names another one present.
  for (UINT i = 0; i < config->cButtons && config->pButtons; ++i)
    buttons.push_back(Button{config->pButtons[i].nButtonID, Resolve(instance, config->pButtons[i].pszButtonText)});
  static const std::pair<int, Button> kCommon[] = {
      {TDCBF_OK_BUTTON, {IDOK, L"OK"}},         {TDCBF_YES_BUTTON, {IDYES, L"Yes"}},
      {TDCBF_NO_BUTTON, {IDNO, L"No"}},         {TDCBF_CANCEL_BUTTON, {IDCANCEL, L"Cancel"}},
      {TDCBF_RETRY_BUTTON, {IDRETRY, L"Retry"}}, {TDCBF_CLOSE_BUTTON, {IDCLOSE, L"Close"}}};
  for (const auto& [flag, b] : kCommon)
    if (config->dwCommonButtons & flag) buttons.push_back(b);
  if (buttons.empty()) buttons.push_back(Button{IDOK, L"OK"});
  bool links = (config->dwFlags & TDF_ENABLE_HYPERLINKS) != 0;
  std::vector<std::wstring> targets;
  std::wstring instruction = Resolve(instance, config->pszMainInstruction);
  std::wstring content = Resolve(instance, config->pszContent);
  std::wstring footer = Resolve(instance, config->pszFooter);
  if (links) {
    // The content goes before the footer because both share one list: with two links in the
    // content, the first in the footer is number 3.
    content = ParseLinks(content, &targets);
    footer = ParseLinks(footer, &targets);
  }
  bool cancellable = (config->dwFlags & TDF_ALLOW_DIALOG_CANCELLATION) != 0;
  // A Cancel button makes the dialog cancellable even without the flag.
  for (const Button& b : buttons) cancellable = cancellable || b.id == IDCANCEL;
  int defId = buttons.front().id;
  for (const Button& b : buttons)
    if (b.id == config->nDefaultButton) defId = b.id;
  BoxRecord box;
  box.kind = L"TaskDialog";
  box.owner = config->hwndParent;
  box.thread = GetCurrentThreadId();
  box.caption = title;
  box.text = instruction;
  box.content = content + (footer.empty() ? L"" : L"\n" + footer);
  box.icon = IconName(instance, config->pszMainIcon, (config->dwFlags & TDF_USE_HICON_MAIN) != 0);
  box.style = static_cast<UINT>(config->dwFlags);
  box.buttons = Names(buttons);
  box.links = targets;
  size_t record = Record(box);

  OwnerDisabled disabled(config->hwndParent);
  // The prompt does not need this window; it gives the callback a window handle to work with. If
  // it cannot be created the dialog still runs, and the callback gets a null handle.
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, L"#32770", title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                CW_USEDEFAULT, CW_USEDEFAULT, 360, 160, config->hwndParent, nullptr, instance, nullptr);
  auto notify = [&](UINT code, WPARAM wParam, LPARAM lParam) -> HRESULT {
    return config->pfCallback ? config->pfCallback(window, code, wParam, lParam, config->lpCallbackData) : S_OK;
  };
  if (window) ShowWindow(window, SW_SHOWNORMAL);
  notify(TDN_DIALOG_CONSTRUCTED, 0, 0);
  notify(TDN_CREATED, 0, 0);
  int result = 0;
  std::wstring choices = ButtonList(buttons) + (targets.empty() ? L"" : L" / link N");
  for (;;) {
    ConsoleWrite(L"\n[" + title + L"] " + instruction + (content.empty() ? L"" : L"\n" + content) +
                 (footer.empty() ? L"" : L"\n" + footer) + L"\n" + choices + L": ");
    std::wstring answer;
    int pressed = 0;
    bool got = NextAnswer(record, answer) && !EndsInput(answer);
    if (!got) {
      // At the end of input a choice is still needed: cancel where that is allowed, else the
      // default button.
      pressed = cancellable ? IDCANCEL : defId;
    } else if (IsCancel(answer)) {
      if (!cancellable) {
        ConsoleWrite(L"\nThis dialog cannot be cancelled; answer with one of: " + choices + L".");
        continue;
      }
      pressed = IDCANCEL;
    } else if (Lower(Trim(answer)).rfind(L"link", 0) == 0 && !targets.empty()) {
      // What follows "link" is a number counted from 1, or the target itself. "link 2" takes
      // targets[1].
      std::wstring which = Trim(Trim(answer).substr(4));
      wchar_t* end = nullptr;
      long n = std::wcstol(which.c_str(), &end, 10);
      std::wstring target;
      if (!which.empty() && end && !*end && n >= 1 && static_cast<size_t>(n) <= targets.size()) {
        target = targets[static_cast<size_t>(n - 1)];
      } else {
        for (const auto& t : targets)
          if (t == which) target = t;
      }
      if (target.empty()) {
        ConsoleWrite(L"\nThere is no such link.");
        continue;
      }
      // The pointer refers to a local string, so the callback may use it only during the call. A
      // link does not close the dialog; the prompt is written again.
      notify(TDN_HYPERLINK_CLICKED, 0, reinterpret_cast<LPARAM>(target.c_str()));
      continue;
    } else if (Trim(answer).empty()) {
      pressed = defId;
    } else {
      pressed = ChooseButton(buttons, answer);
      if (!pressed) {
        ConsoleWrite(L"\nAnswer with one of: " + choices + L".");
        continue;
      }
    }
    HRESULT kept = notify(TDN_BUTTON_CLICKED, static_cast<WPARAM>(pressed), 0);
    // S_FALSE is respected only for a real answer. After the end of input there is nothing more to
    // read, and a callback that keeps refusing would make this loop endless.
    if (got && kept == S_FALSE) continue;  // the callback keeps the dialog open
    result = pressed;
    break;
  }
  notify(TDN_DESTROYED, 0, 0);
  if (window) DestroyWindow(window);
  Update(record, [&](BoxRecord& b) { b.result = result; });
  if (button) *button = result;
  // Radio buttons are not offered in the prompt, so the result is the configured default, else the
  // first one, or 0 when there are none.
  if (radioButton)
    *radioButton = config->cRadioButtons && config->pRadioButtons
                       ? (config->nDefaultRadioButton ? config->nDefaultRadioButton : config->pRadioButtons[0].nButtonID)
                       : 0;
  // Reports the initial state from the flags, as the prompt has no way to change it.
  if (verificationChecked) *verificationChecked = (config->dwFlags & TDF_VERIFICATION_FLAG_CHECKED) != 0;
  return S_OK;
}

HRESULT WINAPI TaskDialog(HWND owner, HINSTANCE instance, PCWSTR title, PCWSTR instruction, PCWSTR content,
                          TASKDIALOG_COMMON_BUTTON_FLAGS buttons, PCWSTR icon, int* button) {
  // Everything not set below stays zero: no callback, no links, and no cancelling unless the
  // common buttons include Cancel.
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.hInstance = instance;
  config.dwCommonButtons = buttons;
  config.pszWindowTitle = title;
  config.pszMainIcon = icon;
  config.pszMainInstruction = instruction;
  config.pszContent = content;
  return TaskDialogIndirect(&config, button, nullptr, nullptr);
}

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) { return FileDialog(ofn, true); }
BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) { return FileDialog(ofn, false); }

BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc) {
  t_commDlgError = 0;
  if (!cc || cc->lStructSize != sizeof(CHOOSECOLORW)) {
    t_commDlgError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // The caller's colour is offered only with CC_RGBINIT; otherwise the offer is black.
  COLORREF current = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0;
  BoxRecord box;
  box.kind = L"Color";
  box.owner = cc->hwndOwner;
  box.thread = GetCurrentThreadId();
  box.caption = L"Color";
  box.style = cc->Flags;
  size_t record = Record(box);
  OwnerDisabled disabled(cc->hwndOwner);
  for (;;) {
    ConsoleWrite(L"\n[Color] R,G,B <" + std::to_wstring(GetRValue(current)) + L"," + std::to_wstring(GetGValue(current)) +
                 L"," + std::to_wstring(GetBValue(current)) + L">: ");
    std::wstring answer;
    if (!NextAnswer(record, answer) || IsCancel(answer)) return FALSE;
    // An empty answer keeps the offered colour and counts as OK, not as cancel.
    COLORREF chosen = current;
    if (!Trim(answer).empty() && !ParseColor(answer, &chosen)) {
      ConsoleWrite(L"\nA colour is R,G,B (0 to 255 each) or #RRGGBB.");
      continue;
    }
    cc->rgbResult = chosen;
    Update(record, [&](BoxRecord& b) {
      b.result = IDOK;
      b.value = FormatWide(L"%u,%u,%u", GetRValue(chosen), GetGValue(chosen), GetBValue(chosen));
    });
    return TRUE;
  }
}

// Tells the result of this thread's last file or colour dialog; message boxes and task dialogs do
// not set it themselves. Reading does not clear it.
DWORD WINAPI CommDlgExtendedError() { return t_commDlgError; }

}  // extern "C"
