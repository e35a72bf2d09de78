// Numbers to text, by themselves and by the user's decimal settings.
#include <gtest/gtest.h>

#include "core/SettingsFile.h"
#include "core/TextServices.h"

namespace {

// Tables of inputs and expected texts check the number formatting and the test for reserved
// characters. DoubleToText and IntToText depend on their argument alone, while FormatMeasure also
// reads the decimal settings through g_pSettings, which a fixture points at its own record.
TEST(DoubleToText, CutsTheTenthDecimalAndTrailingZeros) {
  struct Case {
    double value;
    const wchar_t* text;
  } cases[] = {
      {0.001, L"0.001"},  {1.0, L"1"},   {99999.0, L"99999"}, {1.23456789012, L"1.23456789"},
      {1e-10, L"0"},      {-2.5, L"-2.5"}, {0.0, L"0"},        {-1e-10, L"0"},
      {0.1999999999, L"0.199999999"}, {120.0, L"120"}, {1e15, L"1000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(DoubleToText(c.value), c.text) << c.value;
  // No fixed buffer: the largest doubles are legal input.
  EXPECT_EQ(DoubleToText(1e308).size(), 309u);
  // Only the start is compared, enough to show the sign and the leading digits.
  EXPECT_EQ(DoubleToText(-1.7976931348623157e308).substr(0, 4), L"-179");
}

TEST(IntToText, FormatsPlainIntegers) {
  EXPECT_EQ(IntToText(0), L"0");
  EXPECT_EQ(IntToText(-42), L"-42");
  EXPECT_EQ(IntToText(2147483647), L"2147483647");
}

class FormatMeasureTest : public ::testing::Test {
 protected:
  void SetUp() override { g_pSettings = &record; }
  void TearDown() override { g_pSettings = nullptr; }
  SettingsRecord record;
};

TEST_F(FormatMeasureTest, FollowsDecimalPlacesAndTheTrailingZeroRule) {
  // Decimals out of range, 13 and -1, count as 0: 1234.5678 gives 1235, and 2.5 gives 2 because a
  // tie goes to the even digit. Any nonzero suppress value, such as 5, drops trailing zeros, but
  // only after the decimal point, so 120 stays whole.
  struct Case {
    int decimals;
    int suppress;
    double value;
    const wchar_t* text;
  } cases[] = {
      {3, 1, 1234.5678, L"1234.568"}, {3, 1, 2.5, L"2.5"},      {3, 1, 2.0, L"2"},
      {3, 1, 0.0004, L"0"},           {3, 0, 2.0, L"2.000"},    {0, 1, 120.0, L"120"},
      {0, 0, 120.0, L"120"},          {13, 1, 1234.5678, L"1235"}, {-1, 0, 2.5, L"2"},
      {12, 1, 1.0 / 3.0, L"0.333333333333"}, {1, 1, 100.04, L"100"}, {2, 5, 10.10, L"10.1"},
  };
  for (const Case& c : cases) {
    record.m_DecimalPlaces = c.decimals;
    record.m_SuppressTrailingZeros = c.suppress;
    EXPECT_EQ(FormatMeasure(c.value), c.text) << c.decimals << " " << c.suppress << " " << c.value;
  }
}

TEST(ReservedNameChars, AreExactlyTheTwelve) {
  const std::wstring reserved = L"<>/\\\":;?*|='";
  // Guards the literal itself, in which the escaped backslash and quote are one character each.
  ASSERT_EQ(reserved.size(), 12u);
  for (wchar_t c : reserved) EXPECT_TRUE(IsReservedNameChar(c)) << static_cast<int>(c);
  for (wchar_t c : std::wstring(L"aZ09 _-.,()[]Пл")) EXPECT_FALSE(IsReservedNameChar(c)) << static_cast<int>(c);
  // A search such as wcschr would also match the terminator of the list, so the null character is
  // checked separately.
  EXPECT_FALSE(IsReservedNameChar(L'\0'));
}

}  // namespace
