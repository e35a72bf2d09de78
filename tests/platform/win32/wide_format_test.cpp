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
  const std::wstring text = L"Ok Площадь ∑ \U0001F600";
  EXPECT_EQ(w32sim::FromUtf8(w32sim::ToUtf8(text)), text);
  EXPECT_EQ(w32sim::FromUtf8("a\xC3"), L"a\xFFFD");
  EXPECT_EQ(w32sim::FromUtf8("\xFF" "b"), L"\xFFFD" L"b");
  EXPECT_EQ(w32sim::FromUtf8("\xE2\x28\xA1"), L"\xFFFD(\xFFFD");
}

}  // namespace
