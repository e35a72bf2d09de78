// The verbs on the drawing editor: the cursor (:move), the view picture
// (:view), system variables (:sysvar) and the objects selected before a
// command (:select). HostVerbs.cpp lists them.
#pragma once

#include <string>

std::wstring MoveVerb(const std::wstring& arguments);
std::wstring ViewVerb(const std::wstring& arguments);
std::wstring SysVarVerb(const std::wstring& arguments);
std::wstring SelectVerb(const std::wstring& arguments);
