// Dialog creation for the dialog functions, the property sheet and boxes.
#pragma once

#include <win32/windows.h>

#include <string>

namespace w32sim {
namespace detail {

// Creates a dialog from a module's template. A page is made a child control
// parent (DS_CONTROL | WS_CHILD) without caption; a modal dialog disables its
// owner until it ends.
HWND CreateDialogFromTemplate(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param, bool modal,
                              bool asPage);
// The size in pixels of a template's client area, and its caption.
bool TemplateSize(HINSTANCE instance, LPCWSTR name, SIZE* pixels, std::wstring* caption);
// A dialog without a template, with the default dialog font (for the
// property sheet).
HWND CreateEmptyDialog(DWORD style, DWORD exStyle, const std::wstring& caption, const RECT& rect, HWND owner,
                       DLGPROC proc, bool modal);
HFONT DialogFont(HWND dialog);
// Runs the modal loop of a dialog until EndDialog; destroys it and returns
// its result (-1 when it went away otherwise).
INT_PTR RunModalLoop(HWND dialog);

}  // namespace detail
}  // namespace w32sim
