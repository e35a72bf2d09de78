// The user's answers at the editor's prompts, and the point and keyword
// prompts of the ads interface.
//
// An answer comes from, in this order: what is queued (typing sent with
// sendStringToExecute, Escape or Enter pressed on the editor's windows,
// cursor samples of a drag), then the next input line. Window messages are
// dispatched before each look, so a window that sends the cancel character
// while a prompt waits ends that prompt.
#include <arx/standin.h>
#include <win32/standin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cwchar>
#include <deque>
#include <map>
#include <mutex>

#include "editor.h"

namespace {

std::atomic<void (*)()> g_idleHeapRelease{nullptr};

// Turns typing, key presses, drag samples and input lines into answers, and reads points and
// keywords from them. Producers push onto one queue under the mutex; Ask takes from that queue
// first and reads a line when it finds nothing usable there. The ads prompts take the acedInitGet
// settings once, loop over Ask, and parse each line. Points are kept in world coordinates inside
// and handed out in user coordinates by acedGetPoint.
std::mutex g_mutex;
std::deque<arxed::Answer> g_queue;
std::wstring g_typing;  // typed characters of sendStringToExecute, not yet ended

// acedInitGet applies to the next input call only.
int g_initBits = 0;
arxed::Keywords g_initKeywords;
// Set when a point prompt is answered with a keyword, and read back through acedGetInput.
std::wstring g_lastKeyword;

struct InitGet {
  int bits;
  arxed::Keywords keywords;
};

// Reads and clears the settings together. The prompts call it before anything can fail, so a
// failed call uses the settings up as well.
InitGet TakeInitGet() {
  InitGet c{g_initBits, g_initKeywords};
  g_initBits = 0;
  g_initKeywords = arxed::Keywords();
  return c;
}

// A line whose first non-blank character is a colon is not an answer: Ask hands it to RunVerbLine
// and then prompts again.
bool IsVerbLine(const std::wstring& line) {
  size_t start = line.find_first_not_of(L" \t");
  return start != std::wstring::npos && line[start] == L':';
}

// --- Keys on the editor's windows -------------------------------------------------
// The main window and the document window are the editor's: Escape pressed
// there cancels the prompt, Enter gives an empty answer.
std::map<HWND, WNDPROC> g_hooked;

LRESULT CALLBACK EditorKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = nullptr;
  {
    // The lock covers the lookup alone. QueueCancel and QueueLine take the same mutex, and the
    // previous procedure can lead back into this one.
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_hooked.find(window);
    if (it != g_hooked.end()) previous = it->second;
  }
  if (message == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
    if (wParam == VK_ESCAPE)
      arxed::QueueCancel();
    else
      arxed::QueueLine(L"");
    return 0;
  }
  // Escape (27) and Enter (13) also arrive as characters after their key press. That press has
  // already queued the answer, so the character is swallowed.
  if (message == WM_CHAR && (wParam == 27 || wParam == 13)) return 0;
  return previous ? CallWindowProcW(previous, window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

void HookEditorWindows() {
  for (HWND window : {adsw_acadMainWnd(), adsw_acadDocWnd()}) {
    if (!window || !IsWindow(window)) continue;
    WNDPROC current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    // Ask calls this on each pass. Storing EditorKeyProc as its own predecessor would make
    // CallWindowProcW recurse without end.
    if (current == EditorKeyProc) continue;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hooked[window] = current;
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditorKeyProc));
  }
}

// A line typed at the command line is typed into the editor: the person has
// clicked into its command line or its drawing first, which brings the main
// window to the front with the keyboard focus in the drawing.
void BringEditorToFront() {
  HWND main = adsw_acadMainWnd();
  if (!main || !IsWindowEnabled(main) || GetForegroundWindow() == main) return;
  SetForegroundWindow(main);
  if (HWND document = adsw_acadDocWnd()) SetFocus(document);
}

// Maps fixed ranges, whatever the C locale is. Each range has its own offset: 0x430 becomes 0x410,
// and 0x451 becomes 0x401. 0xF7 is the division sign amid the Latin-1 letters and has no capital.
wchar_t UpperChar(wchar_t c) {
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<wchar_t>(c - 0x20);  // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return static_cast<wchar_t>(c - 0x50);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 0x20);  // Latin-1
  return c;
}

// The keyword's capitals, and the length of its shortest prefix that holds them.
void Capitals(const std::wstring& keyword, std::wstring& capitals, size_t& prefix) {
  capitals.clear();
  prefix = 0;
  for (size_t i = 0; i < keyword.size(); ++i) {
    wchar_t c = keyword[i];
    bool capital = (c >= L'A' && c <= L'Z') || (c >= 0x410 && c <= 0x42F) || (c >= 0x400 && c <= 0x40F) ||
                   (c >= L'0' && c <= L'9') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    if (capital) {
      capitals += c;
      // Ends up just past the last capital: eXit gives the capitals X and prefix 2, LAyer gives LA
      // and 2.
      prefix = i + 1;
    }
  }
}

// Accepts the whole keyword, its capitals alone, or a prefix that reaches the last capital. For
// eXit these are EXIT, X, EX and EXI, but not E. A keyword without capitals must be typed in full.
// The typed text must already be in upper case.
bool Matches(const std::wstring& keyword, const std::wstring& typedUpper) {
  if (keyword.empty() || typedUpper.empty()) return false;
  std::wstring capitals;
  size_t prefix;
  Capitals(keyword, capitals, prefix);
  std::wstring upper = arxed::Upper(keyword);
  if (upper == typedUpper) return true;
  if (capitals.empty()) return false;
  if (arxed::Upper(capitals) == typedUpper) return true;
  return typedUpper.size() >= prefix && upper.compare(0, typedUpper.size(), typedUpper) == 0;
}

// Asks until a line gives a point, a keyword or a permitted empty answer. A point is tried before
// the keywords, and world is written on RTNORM alone. A cancel and the end of input both return
// RTCAN.
int PromptForPoint(const ACHAR* prompt, InitGet controls, AcGePoint3d& world) {
  for (;;) {
    arxed::Answer answer = arxed::Ask(prompt ? prompt : L"", false);
    if (answer.kind != arxed::AnswerKind::kLine) return RTCAN;
    if (answer.text.empty()) {
      if (controls.bits & RSG_NONULL) continue;
      return RTNONE;
    }
    AcGePoint3d user;
    if (arxed::ParsePoint(answer.text, user)) {
      world = user;
      world.transformBy(arxed::UserToWorld());
      return RTNORM;
    }
    std::wstring keyword = arxed::MatchKeyword(controls.keywords, answer.text);
    if (!keyword.empty()) {
      g_lastKeyword = keyword;
      return RTKWORD;
    }
    w32sim::ConsoleWrite(controls.keywords.empty() ? L"\nInvalid point." : L"\nPoint or option keyword required.");
  }
}

int CopyOut(const std::wstring& text, ACHAR* result, size_t length) {
  if (!result || length == 0) return RTERROR;
  // The length includes the terminator: KEY needs 4. With a length of 3 the caller gets KE and
  // RTINPUTTRUNCATED.
  if (text.size() + 1 > length) {
    std::wcsncpy(result, text.c_str(), length - 1);
    result[length - 1] = 0;
    return RTINPUTTRUNCATED;
  }
  std::wcscpy(result, text.c_str());
  return RTNORM;
}

}  // namespace

namespace arxed {

std::wstring Upper(const std::wstring& text) {
  std::wstring out(text);
  for (auto& c : out) c = UpperChar(c);
  return out;
}

std::wstring Trim(const std::wstring& text) {
  size_t a = text.find_first_not_of(L" \t\r\n");
  if (a == std::wstring::npos) return L"";
  size_t b = text.find_last_not_of(L" \t\r\n");
  return text.substr(a, b - a + 1);
}

void PrintPrompt(const std::wstring& prompt) {
  if (prompt.empty()) return;
  wchar_t last = prompt.back();
  w32sim::ConsoleWrite(last == L' ' || last == L'\n' || last == L'\t' ? prompt : prompt + L" ");
}

// A space ends an answer just as Enter does, so "A 1,2" and a newline queue the lines A and 1,2,
// and two terminators in a row queue an empty line. Character 3 drops the unfinished typing and
// queues a cancel.
void QueueTyping(const std::wstring& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (wchar_t c : text) {
    if (c == 3) {
      g_typing.clear();
      g_queue.push_back(Answer{AnswerKind::kCancel, L"", AcGePoint3d()});
    } else if (c == L'\n' || c == L'\r' || c == L' ') {
      g_queue.push_back(Answer{AnswerKind::kLine, Trim(g_typing), AcGePoint3d()});
      g_typing.clear();
    } else {
      g_typing += c;
    }
  }
}

void QueueCancel() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_queue.push_back(Answer{AnswerKind::kCancel, L"", AcGePoint3d()});
}

void QueueLine(const std::wstring& line) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_queue.push_back(Answer{AnswerKind::kLine, Trim(line), AcGePoint3d()});
}

void QueueSample(const AcGePoint3d& world) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_queue.push_back(Answer{AnswerKind::kSample, L"", world});
}

void ClearQueuedInput() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_queue.clear();
  g_typing.clear();
  g_initBits = 0;
  g_initKeywords = Keywords();
  g_lastKeyword.clear();
}

Answer Ask(const std::wstring& prompt, bool samples) {
  if (void (*release)() = g_idleHeapRelease.load()) release();
  PrintPrompt(prompt);
  bool reprompt = false;
  for (;;) {
    HookEditorWindows();
    w32sim::PumpMessages();
    Answer queued;
    bool have = false;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      while (!g_queue.empty() && !have) {
        queued = g_queue.front();
        g_queue.pop_front();
        have = queued.kind != AnswerKind::kSample || samples;
      }
    }
    if (!have) {
      // After an action the prompt is shown again, as the command line does,
      // on a line of its own: a box the action opened leaves its answer's
      // line open.
      if (reprompt)
        PrintPrompt(w32sim::ConsoleAtLineStart()
                        ? prompt.substr(std::min(prompt.find_first_not_of(L'\n'), prompt.size()))
                        : (prompt.empty() || prompt[0] == L'\n' ? prompt : L"\n" + prompt));
      reprompt = false;
      // At a terminal the windows run while the person types; typing that a
      // window sends meanwhile (a cancel) is answered first.
      if (!w32sim::WaitForInputLine([] {
            std::lock_guard<std::mutex> lock(g_mutex);
            return !g_queue.empty();
          }))
        continue;
      std::wstring line;
      if (!w32sim::ReadRawLine(line)) return Answer{AnswerKind::kEnd, L"", AcGePoint3d()};
      if (IsVerbLine(line)) {
        w32sim::RunVerbLine(line);
        reprompt = true;
        continue;
      }
      BringEditorToFront();
      // The cancel character or Escape typed into the line cancels, as the
      // key does.
      if (line.find(L'\x03') != std::wstring::npos || line.find(L'\x1b') != std::wstring::npos)
        queued = Answer{AnswerKind::kCancel, L"", AcGePoint3d()};
      else
        queued = Answer{AnswerKind::kLine, Trim(line), AcGePoint3d()};
    }
    if (queued.kind == AnswerKind::kCancel) w32sim::ConsoleWrite(L"*Cancel*");
    return queued;
  }
}

// Splits at blanks and commas. Words before a lone underscore are local names and those after it
// global ones, paired by position: "Ja Nein _ Yes No" pairs Ja with Yes and Nein with No. Without
// the underscore both lists are the same.
Keywords ParseKeywords(const ACHAR* list) {
  Keywords k;
  if (!list) return k;
  std::vector<std::wstring>* into = &k.local;
  bool global = false;
  std::wstring word;
  auto flush = [&] {
    if (word == L"_" && !global) {
      global = true;
      into = &k.global;
    } else if (!word.empty()) {
      into->push_back(word);
    }
    word.clear();
  };
  for (const ACHAR* p = list; *p; ++p) {
    if (*p == L' ' || *p == L'\t' || *p == L',')
      flush();
    else
      word += *p;
  }
  // The last word has no separator after it, so it is added here.
  flush();
  if (!global) k.global = k.local;
  return k;
}

// Returns the global name where there is one, so callers need to compare with one language only.
// With the list Ja Nein _ Yes No, typing nein or _no gives No. If an abbreviation fits several
// keywords, the first in the list wins.
std::wstring MatchKeyword(const Keywords& keywords, const std::wstring& typed) {
  std::wstring t = Upper(Trim(typed));
  if (t.empty()) return L"";
  if (t[0] == L'_') {
    t = t.substr(1);
    for (const auto& g : keywords.global)
      if (Matches(g, t)) return g;
    return L"";
  }
  for (size_t i = 0; i < keywords.local.size(); ++i) {
    if (Matches(keywords.local[i], t)) return i < keywords.global.size() ? keywords.global[i] : keywords.local[i];
  }
  return L"";
}

// Takes two or three finite numbers separated by commas, with z as 0 when it is absent. 10,20
// gives (10, 20, 0), while 5 alone, 1,,2 and 1,2,3,4 fail. On failure point is left unchanged.
bool ParsePoint(const std::wstring& text, AcGePoint3d& point) {
  double v[3] = {0.0, 0.0, 0.0};
  int count = 0;
  size_t at = 0;
  std::wstring s = Trim(text);
  while (count < 3) {
    size_t comma = s.find(L',', at);
    std::wstring part = Trim(s.substr(at, comma == std::wstring::npos ? std::wstring::npos : comma - at));
    if (part.empty()) return false;
    wchar_t* end = nullptr;
    double d = std::wcstod(part.c_str(), &end);
    // wcstod stops at the first character it cannot use, so *end rejects 10mm rather than reading
    // it as 10. It also reads inf and nan, which isfinite rejects.
    if (!end || *end || !std::isfinite(d)) return false;
    v[count++] = d;
    if (comma == std::wstring::npos) break;
    at = comma + 1;
    if (count == 3) return false;  // a fourth number
  }
  if (count < 2) return false;
  point.set(v[0], v[1], v[2]);
  return true;
}

}  // namespace arxed

int acedInitGet(int bits, const ACHAR* keywords) {
  g_initBits = bits;
  g_initKeywords = arxed::ParseKeywords(keywords);
  return RTNORM;
}

int acedGetPoint(const ads_point, const ACHAR* prompt, ads_point result) {
  InitGet controls = TakeInitGet();
  AcGePoint3d world;
  int status = PromptForPoint(prompt, controls, world);
  if (status != RTNORM) return status;
  // A typed point is where the user clicks: the cursor goes there first.
  if (!arxed::CursorKnown() || !arxed::CursorPoint().isEqualTo(world)) arxed::MoveCursor(world, false);
  // Set after the move, so the monitors called by MoveCursor still get the previous point as the
  // last one.
  arxed::SetLastPoint(world);
  AcGePoint3d user = world;
  user.transformBy(arxed::WorldToUser());
  if (result) {
    result[X] = user.x;
    result[Y] = user.y;
    result[Z] = user.z;
  }
  return RTNORM;
}

int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t bufferLength) {
  InitGet controls = TakeInitGet();
  if (!result || bufferLength == 0) return RTERROR;
  for (;;) {
    arxed::Answer answer = arxed::Ask(prompt ? prompt : L"", false);
    if (answer.kind != arxed::AnswerKind::kLine) return RTCAN;
    if (answer.text.empty()) {
      if (controls.bits & RSG_NONULL) continue;
      result[0] = 0;
      return RTNONE;
    }
    std::wstring keyword = arxed::MatchKeyword(controls.keywords, answer.text);
    if (!keyword.empty()) return CopyOut(keyword, result, bufferLength);
    w32sim::ConsoleWrite(L"\nInvalid option keyword.");
  }
}

// Gives the keyword of the latest acedGetPoint that returned RTKWORD; acedGetKword does not change
// it. Reading does not use it up.
int acedGetInput(ACHAR* result, size_t bufferLength) { return CopyOut(g_lastKeyword, result, bufferLength); }

namespace arxsim {

void SetIdleHeapRelease(void (*release)()) { g_idleHeapRelease.store(release); }

bool ParsePointAnswer(const std::wstring& text, AcGePoint3d& point) { return arxed::ParsePoint(text, point); }

// Ask is told to drop samples, so a line, a cancel and the end of input are the kinds left to map.
PromptAnswer ReadAnswer(const std::wstring& prompt) {
  arxed::Answer a = arxed::Ask(prompt, false);
  PromptAnswer out;
  out.kind = a.kind == arxed::AnswerKind::kLine ? PromptAnswer::kLine
             : a.kind == arxed::AnswerKind::kCancel ? PromptAnswer::kCancel
                                                    : PromptAnswer::kEnd;
  out.text = a.text;
  return out;
}

}  // namespace arxsim
