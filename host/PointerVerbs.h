// The verbs of the pointer: :hover, :press, :drag-to, :release, :drag,
// :wheel and :click-at (HostVerbs.cpp lists them, host/VERBS.md describes
// them). :release also releases a key held with :hold. WindowThere says
// whether the window a verb names is there and usable, which a verb waits
// for while a dialog runs.
#pragma once

#include <string>

std::wstring HoverVerb(const std::wstring& arguments);
std::wstring PressVerb(const std::wstring& arguments);
std::wstring DragToVerb(const std::wstring& arguments);
std::wstring ReleaseVerb(const std::wstring& arguments);
std::wstring DragVerb(const std::wstring& arguments);
std::wstring WheelVerb(const std::wstring& arguments);
std::wstring ClickAtVerb(const std::wstring& arguments);

bool WindowThere(const std::wstring& arguments);
bool ReleaseReady(const std::wstring& arguments);
