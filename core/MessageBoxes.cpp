/*
 * Shows the module's modal warning boxes and task dialogs and opens the links clicked in them.
 * Message ids are first resolved to strings held by the calling function, because the dialog
 * configuration stores only pointers into them. BaseConfig gives each task dialog the same
 * callback, which parses a clicked link and passes web addresses to OpenUrl. Engine warnings take
 * a separate path through a set, guarded by a mutex, that remembers what was already shown.
 */
#include "core/MessageBoxes.h"

#include <arx/ed.h>
#include <win32/shellapi.h>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/format.hpp>

#include <cwctype>
#include <mutex>
#include <set>
#include <vector>

#include "core/AppContext.h"
#include "core/ModuleEntry.h"
#include "common/ProductInfo.h"
#include "core/ModuleVersion.h"
#include "resources/resource.h"

namespace {

constexpr int kOpenUrlLinkCode = 101;

// The engine warnings shown in this command run.
std::mutex g_EngineWarningsMutex;
// Keyed by the whole text, so two warnings that differ in a single character get a box each.
std::set<std::wstring> g_EngineWarningsShown;

// The pointer form of any_cast gives null on a mismatch instead of throwing. The type must match
// exactly: a wide string literal or an unsigned id is neither an int nor a std::wstring and yields
// an empty text.
std::wstring ResolveText(const boost::any& value) {
  if (const int* id = boost::any_cast<int>(&value)) return GetText(*id);
  if (const std::wstring* text = boost::any_cast<std::wstring>(&value)) return *text;
  return std::wstring();
}

// The configuration every task dialog of the module shares.
TASKDIALOGCONFIG BaseConfig(HWND parent, const std::wstring& title) {
  TASKDIALOGCONFIG config = {};
  config.cbSize = sizeof(TASKDIALOGCONFIG);
  config.hwndParent = parent;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_CLOSE_BUTTON;
  // Points into the caller's string, so title must be a named string that lives until
  // TaskDialogIndirect returns; a temporary would leave the pointer dangling.
  config.pszWindowTitle = title.c_str();
  config.pfCallback = OnTaskDialogLinkClicked;
  return config;
}

}  // namespace

std::wstring BoxCaption() {
  // Engine code can report a fault outside a command run (its tests do).
  if (!g_pAppContext) return std::wstring(kProductName) + L" Message";
  return (boost::wformat(L"%s %s") % GetText(kMsgProductName) % GetText(kMsgMessage)).str();
}

// The debugger line is written first, since MessageBoxW blocks until the user closes the box.
void ShowWarningBox(const std::wstring& text) {
  OutputDebugStringW((L"\nWarning: " + text).c_str());
  const std::wstring caption = BoxCaption();
  MessageBoxW(adsw_acadMainWnd(), text.c_str(), caption.c_str(), MB_ICONWARNING | MB_OK);
}

void ShowEngineWarning(const std::wstring& text) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(g_EngineWarningsMutex);
    // insert reports true only for a text not yet in the set. The lock ends with this block,
    // before the box opens; held longer, it would stall every other thread that reports a warning
    // until the user answered.
    first = g_EngineWarningsShown.insert(text).second;
  }
  if (first)
    ShowWarningBox(text);
  else
    OutputDebugStringW((L"\nWarning again: " + text).c_str());
}

void ForgetEngineWarnings() {
  std::lock_guard<std::mutex> lock(g_EngineWarningsMutex);
  g_EngineWarningsShown.clear();
}

void ShowAreaNotFound() { ShowWarningBox(GetText(kMsgAreaNotFound)); }

void ShowTaskDialog(HWND parent, const std::wstring* instruction, const std::wstring* content, PCWSTR icon) {
  const std::wstring caption = BoxCaption();
  TASKDIALOGCONFIG config = BaseConfig(parent, caption);
  config.pszMainIcon = icon;
  // A null or empty text leaves the field null from BaseConfig, so that part of the dialog is left
  // out.
  if (instruction && !instruction->empty()) config.pszMainInstruction = instruction->c_str();
  if (content && !content->empty()) config.pszContent = content->c_str();
  TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

void ShowInfoTaskDialog(const boost::any& instruction, const boost::any& content, HWND parent) {
  const std::wstring instructionText = ResolveText(instruction);
  const std::wstring contentText = ResolveText(content);
  ShowTaskDialog(parent, &instructionText, &contentText, TD_INFORMATION_ICON);
}

// The empty any resolves to an empty string, so the dialog shows the instruction alone.
void ShowInfoMessage(const boost::any& instruction, HWND parent) { ShowInfoTaskDialog(instruction, boost::any(), parent); }

HRESULT CALLBACK OnTaskDialogLinkClicked(HWND, UINT notification, WPARAM, LPARAM lParam, LONG_PTR) {
  // S_OK is also the answer to a button click, where it lets the dialog close; S_FALSE would keep
  // it open.
  if (notification != TDN_HYPERLINK_CLICKED || !lParam) return S_OK;
  // Nothing may escape into the dialog's message loop.
  try {
    const std::wstring target = reinterpret_cast<LPCWSTR>(lParam);
    std::vector<std::wstring> parts;
    boost::algorithm::split(parts, target, [](wchar_t c) { return c == L'*'; });
    // Drops the empty pieces that leading, trailing or doubled stars produce, so "*101**x" gives
    // the same two parts as "101*x".
    parts.erase(std::remove(parts.begin(), parts.end(), std::wstring()), parts.end());
    if (parts.size() < 2) return S_OK;
    const std::wstring& code = parts.front();
    const bool numeric = !code.empty() && std::all_of(code.begin(), code.end(), [](wchar_t c) { return std::iswdigit(c); });
    // Nine digits make at most 999999999, which fits an int, so std::stoi can't overflow here.
    // Leading zeros don't matter: "0101" also counts as 101.
    if (numeric && code.size() <= 9 && std::stoi(code) == kOpenUrlLinkCode) {
      OpenUrl(parts.back());
    } else {
      OutputDebugStringW((boost::wformat(L"\nString: <%s>") % target).str().c_str());
    }
  } catch (...) {
  }
  return S_OK;
}

// The prefix test ignores case, so an address in capitals passes too.
int OpenUrl(const std::wstring& target) {
  // Links come from the module's own texts; still, only web addresses are
  // handed to the shell, never a program or a file.
  if (!boost::algorithm::istarts_with(target, L"https://") && !boost::algorithm::istarts_with(target, L"http://")) {
    OutputDebugStringW((L"\nOpenUrl: not a web address: " + target).c_str());
    return kStatusFailed;
  }
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // Keeps the shell from showing its own error box; a failure is reported through the return value
  // alone.
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = target.c_str();
  info.nShow = SW_SHOWMAXIMIZED;
  return ShellExecuteExW(&info) ? kStatusOk : kStatusFailed;
}

void ShowAboutBox(const HWND& parent) {
  const std::wstring title = GetText(kMsgAboutProgram);
  const std::wstring instruction = GetText(kMsgProductForHost);
  std::wstring version;
  GetModuleFileVersion(version);
  std::wstring versionLine = GetText(kMsgVersionLine);
  // Fills the placeholder left in the text: "v$d1" with version 1.2 becomes "v1.2".
  boost::algorithm::replace_all(versionLine, L"$d1", version);
  const std::wstring content = versionLine + L"\n" + GetText(kMsgWebsiteLine) + L"\n" + GetText(kMsgFeedbackLine);

  TASKDIALOGCONFIG config = BaseConfig(parent, title);
  // The icon below is a resource id, which the dialog looks up in this module; without the
  // instance it would not find the module's own icon.
  config.hInstance = g_hModuleInstance;
  config.pszMainIcon = MAKEINTRESOURCEW(IDI_MORVANTIDE);
  config.pszMainInstruction = instruction.c_str();
  config.pszContent = content.c_str();
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(g_pAppContext);
  TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}
