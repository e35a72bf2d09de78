// The verbs that act on windows: :click, :menu, :type, :key, :hold,
// :answer and :wait (HostVerbs.cpp lists them, host/VERBS.md describes
// them; :release is a pointer verb). Each takes the rest of its line and returns what went
// wrong, or nothing; a ...Ready function says whether the verb can act now
// (its window is there and enabled) while a window waits.
#pragma once

#include <string>

// The longest :wait, in milliseconds (an hour).
constexpr long long kMaxWaitMs = 3600000;

std::wstring ClickVerb(const std::wstring& arguments);
std::wstring MenuVerb(const std::wstring& arguments);
std::wstring TypeVerb(const std::wstring& arguments);
std::wstring KeyVerb(const std::wstring& arguments);
std::wstring HoldVerb(const std::wstring& arguments);
std::wstring AnswerVerb(const std::wstring& arguments);
std::wstring WaitVerb(const std::wstring& arguments);

bool ClickReady(const std::wstring& arguments);
bool MenuReady(const std::wstring& arguments);
bool TypeReady(const std::wstring& arguments);
bool KeyReady(const std::wstring& arguments);
