// The module's ways of speaking to the user outside its own dialogs: warning
// boxes for internal error codes, task dialogs with links, the About box.
#pragma once

#include <win32/windows.h>
#include <win32/commctrl.h>

#include <boost/any.hpp>

#include <string>

#include "common/KvlException.h"

// "<product> <Message>" in the host's language.
std::wstring BoxCaption();

// A modal warning box over the host's main window with the module's caption;
// used for the short internal error codes. May be called from worker threads.
// The text also goes to the debugger output.
void ShowWarningBox(const std::wstring& text);
// The engine's internal error codes: each text in one box per command run at
// most, however often its cause is met (a fault of every element of a large
// drawing would otherwise be a box for each); the repeats go to the debugger
// output only. May be called from worker threads.
void ShowEngineWarning(const std::wstring& text);
// A new command run: each engine warning may be shown once again.
void ForgetEngineWarnings();
// The warning that no closed area was found.
void ShowAreaNotFound();

// A modal task dialog with the module's caption, a Close button and links.
void ShowTaskDialog(HWND parent, const std::wstring* instruction, const std::wstring* content, PCWSTR icon);
// Texts are boost::any: an int is a message id, a std::wstring the text
// itself; anything else shows no text.
void ShowInfoTaskDialog(const boost::any& instruction, const boost::any& content, HWND parent);
void ShowInfoMessage(const boost::any& instruction, HWND parent);

// The task dialogs' callback: a link whose target is "101*" and a web address
// opens that address.
HRESULT CALLBACK OnTaskDialogLinkClicked(HWND window, UINT notification, WPARAM wParam, LPARAM lParam,
                                         LONG_PTR referenceData);
// Opens a web address with the shell; only http and https addresses are
// opened. Returns kStatusOk, or kStatusFailed when the target is not such an
// address or the shell refused it.
int OpenUrl(const std::wstring& target);

void ShowAboutBox(const HWND& parent);
