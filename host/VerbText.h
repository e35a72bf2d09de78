// Text helpers shared by the host's command loop and its verbs.
#pragma once

#include <string>
#include <vector>

// Without blanks and tabs at either end.
std::wstring TrimText(const std::wstring& text);
std::wstring UpperText(std::wstring text);
std::wstring LowerText(std::wstring text);

// The words of a verb's arguments; a quoted stretch ("Program Settings") is
// one word, without its quotes.
std::vector<std::wstring> SplitWords(const std::wstring& text);

// The rest of the line after the first `words` words, as typed (surrounding
// quotes removed).
std::wstring RestAfter(const std::wstring& text, size_t words);

// False, with the reason, for a file name a verb cannot use as given: one
// holding a NUL character (the rest of it would be cut off).
bool CheckFileName(const std::wstring& name, std::wstring* why);
