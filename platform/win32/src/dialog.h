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
// Where Tab (or Shift+Tab, or a page or dialog that gets the focus, with
// `from` null) puts the focus: the next tab stop, where a group of radio
// buttons is one stop whose checked button takes the focus, so that reaching
// the group checks no other button.
HWND NextTabStop(HWND dialog, HWND from, bool previous);
// A modal box or dialog gives the focus back to the window of its owner that
// had it when it opened: FocusWithin is that window (the calling thread's
// focus, when it lies in the owner's top-level window), RestoreFocus gives
// it back when it is still there to take it.
HWND FocusWithin(HWND owner);
void RestoreFocus(HWND focus);
// Runs the modal loop of a dialog until EndDialog; destroys it and returns
// its result (-1 when it went away otherwise).
INT_PTR RunModalLoop(HWND dialog);

}  // namespace detail
}  // namespace w32sim
