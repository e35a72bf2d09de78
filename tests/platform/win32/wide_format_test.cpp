// Wide printf with the host platform's conventions, and UTF-8 conversion.
#include <win32/standin.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WideFormat, StringAndCharConversionsFollowThePlatform) {
  EXPECT_EQ(w32sim::FormatWide(L"\n%s v. %s started...", L"Morvantide", L"1.2"), L"\nMorvantide v. 1.2 started...");
  EXPECT_EQ(w32sim::FormatWide(L"[%-6s|%6s]", L"ab", L"cd"), L"[ab    |    cd]");
  EXPECT_EQ(w32sim::FormatWide(L"%hs and %S", "narrow", "too"), L"narrow and too");
  EXPECT_EQ(w32sim::FormatWide(L"%ls %c%C", L"wide", L'x', 'y'), L"wide xy");
  EXPECT_EQ(w32sim::FormatWide(L"%d%% %.2f %I64d %5.1f", 7, 2.345, static_cast<long long>(1) << 40, 1.25),
            L"7% 2.35 1099511627776   1.2");
  EXPECT_EQ(w32sim::FormatWide(L"%s", L"Площадь"), L"Площадь");
}

TEST(WideFormat, LongResultsAreNotCut) {
  std::wstring big(5000, L'a');
  EXPECT_EQ(w32sim::FormatWide(L"<%s>", big.c_str()), L"<" + big + L">");
  EXPECT_EQ(w32sim::FormatWide(L"%.0f", 1e308).size(), 309u);
}

TEST(Utf8, RoundTripsAndReplacesMalformedInput) {
  const std::wstring text = L"Ok Площадь ∑ \U0001F600 \U0010FFFF";
  EXPECT_EQ(w32sim::FromUtf8(w32sim::ToUtf8(text)), text);
  // Each maximal malformed part becomes one replacement character.
  struct Case {
    const char* bytes;
    const wchar_t* text;
  } cases[] = {
      {"a\xC3", L"a\xFFFD"},                              // cut short
      {"\xE2\x82" "x", L"\xFFFDx"},                        // cut short after a good second byte
      {"\xFF" "b", L"\xFFFD" L"b"},                         // starts no character
      {"\xE2\x28\xA1", L"\xFFFD(\xFFFD"},                  // a stray continuation byte
      {"\xC0\xAF", L"\xFFFD\xFFFD"},                        // overlong '/'
      {"\xE0\x80\xAF", L"\xFFFD\xFFFD\xFFFD"},              // overlong '/' in three bytes
      {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},              // a surrogate
      {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},    // beyond U+10FFFF
      {"\xEF\xBF\xBD", L"\xFFFD"},                         // the replacement character itself
  };
  for (const Case& c : cases) EXPECT_EQ(w32sim::FromUtf8(c.bytes), c.text) << c.bytes;
  // Values that are no characters are written as the replacement.
  EXPECT_EQ(w32sim::ToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(w32sim::ToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
}

}  // namespace
