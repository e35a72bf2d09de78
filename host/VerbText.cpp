/*
 * Trims, changes case and splits argument lines for the verbs. SplitWords and RestAfter follow the
 * same quoting rule, so a verb can take its first words from one and the remaining text from the
 * other.
 */
#include "host/VerbText.h"

#include <algorithm>
#include <cwctype>

std::wstring TrimText(const std::wstring& text) {
  const size_t a = text.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return L"";
  const size_t b = text.find_last_not_of(L" \t");
  return text.substr(a, b - a + 1);
}

std::wstring UpperText(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  return text;
}

std::wstring LowerText(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return text;
}

std::vector<std::wstring> SplitWords(const std::wstring& text) {
  std::vector<std::wstring> out;
  std::wstring word;
  // `any` tells an empty quoted word from no word at all: a "" b gives three words, while repeated
  // blanks add none.
  bool quoted = false, any = false;
  for (wchar_t c : text) {
    if (c == L'"') {
      quoted = !quoted;
      any = true;
    } else if ((c == L' ' || c == L'\t') && !quoted) {
      if (any) out.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) out.push_back(word);
  return out;
}

std::wstring RestAfter(const std::wstring& text, size_t words) {
  size_t at = 0;
  bool quoted = false;
  for (size_t n = 0; n < words; ++n) {
    while (at < text.size() && (text[at] == L' ' || text[at] == L'\t')) ++at;
    // Blanks inside quotes do not end a word: skipping one word of "Program Settings" out.png
    // leaves out.png. With too few words the result is empty.
    while (at < text.size() && (quoted || (text[at] != L' ' && text[at] != L'\t'))) {
      if (text[at] == L'"') quoted = !quoted;
      ++at;
    }
  }
  std::wstring rest = TrimText(text.substr(at));
  // The length test keeps a lone quote from counting as both ends.
  if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"') rest = rest.substr(1, rest.size() - 2);
  return rest;
}

bool CheckFileName(const std::wstring& name, std::wstring* why) {
  if (name.find(L'\0') == std::wstring::npos) return true;
  *why = L"a file name cannot hold a NUL character";
  return false;
}
