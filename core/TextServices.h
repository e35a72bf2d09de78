// Small text services shared by the whole program: numbers to text, the
// reserved characters of names, and the module's file version.
#pragma once

#include <string>

// The value formatted with "%d".
std::wstring IntToText(int value);
// The value with nine decimals at most (the tenth is cut off, not rounded
// into the ninth), without trailing zeros or a trailing point.
std::wstring DoubleToText(const double& value);
// An area or perimeter by the current settings' decimal places and trailing
// zero rule.
std::wstring FormatMeasure(const double& value);

// The characters that may not stand in unit names, the index prefix or the
// layer name.
bool IsReservedNameChar(wchar_t c);

// Appends the module's file version ("1.2.3.4") from its version resource to
// `output`; silent on every failure.
void GetModuleFileVersion(std::wstring& output);
