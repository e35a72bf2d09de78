// The module's file version, as the About box and the command's first line
// show it.
#pragma once

#include <string>

// Appends the module's file version ("1.2.3.4") from its version resource to
// `output`; silent on every failure.
void GetModuleFileVersion(std::wstring& output);
