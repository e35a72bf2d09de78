// Message boxes of the module: warnings with the module's caption.
#pragma once

#include <string>

// A modal warning box over the host's main window with the caption
// "<product> Message"; used for the short internal error codes. May be called
// from worker threads. The text also goes to the debugger output.
void ShowWarningBox(const std::wstring& text);
