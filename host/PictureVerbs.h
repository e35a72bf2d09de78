// The verb that saves pictures of windows: :shot WINDOW FILE.png
// (HostVerbs.cpp lists it). ShotReady says whether the window is shown.
#pragma once

#include <string>

std::wstring ShotVerb(const std::wstring& arguments);
bool ShotReady(const std::wstring& arguments);
