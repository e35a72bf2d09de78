// Small text services shared by the whole program: numbers to text, the live
// validation of edit fields, environment strings, the clipboard and menu
// texts.
#pragma once

#include <win32/windows.h>
#include <wtl/atl.h>

#include <string>

#include "common/KvlException.h"

// The value formatted with "%d".
std::wstring IntToText(int value);
// The value with nine decimals at most (the tenth is cut off, not rounded
// into the ninth), without trailing zeros or a trailing point.
std::wstring DoubleToText(const double& value);
// An area or perimeter by the current settings' decimal places and trailing
// zero rule.
std::wstring FormatMeasure(const double& value);

// Edit fields of the settings pages, validated ten times a second: bad input
// is corrected in the edit and in the target at once. Each returns kStatusOk.
// A maximum of -1 means no maximum.
int ParseDoubleField(double& target, const double& maximum, CWindow edit);
int ParseIntField(CWindow edit, const int& maximum, int& target);
int ParseNameField(CWindow edit, std::wstring& target);

// Puts the caret after the last character, nothing selected.
void MoveCaretToEnd(CWindow edit);

// Expands "%VARIABLE%" references; empty when the expansion fails, is longer
// than a path, or names a variable that is not set.
std::wstring ExpandEnvString(const std::wstring& text);

// Puts the text on the clipboard, opened with the window as its owner (null:
// no owner). kStatusOk when it is there, otherwise an error code (never 0).
int CopyTextToClipboard(const std::wstring& text, HWND owner = nullptr);

// Sets a menu item's text to a message of the table. Returns kStatusOk, or
// kStatusFailed when the menu has no such item.
int SetMenuItemText(HMENU menu, UINT item, BOOL byPosition, int messageId);
