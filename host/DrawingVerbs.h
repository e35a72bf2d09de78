// The verb on the drawing: :save FILE.dxf (HostVerbs.cpp lists it).
#pragma once

#include <string>

std::wstring SaveVerb(const std::wstring& arguments);
