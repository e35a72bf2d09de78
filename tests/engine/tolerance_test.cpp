// The run's tolerances from curve-length statistics and the settings.
#include <gtest/gtest.h>
#include "engine_traces.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <algorithm>

#include "common/Settings.h"
#include "engine/Engine.h"
#include "engine/Tolerances.h"

namespace {

// NaN compares false with everything, so a check for a custom value at or below zero would let it
// through; the custom mode cases therefore feed it in separately.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The expected tables fill this by position and every field is a double, so swapping two numbers
// still compiles and only shows up as a failed expectation.
struct Values {
  double main, sub, elemental, absolute, divCurve, divPolygon, margin;
};

// Reads the globals the last derivation left behind, so it has to run before another one
// overwrites them. The last two checks hold g_ElementTol to exactly the same value as
// m_ElementalFuzz, for points and for vectors.
void ExpectValues(const Values& v) {
  EXPECT_DOUBLE_EQ(v.main, m_MainFuzz);
  EXPECT_DOUBLE_EQ(v.sub, m_SubFuzz);
  EXPECT_DOUBLE_EQ(v.elemental, m_ElementalFuzz);
  EXPECT_DOUBLE_EQ(v.absolute, m_AbsoluteFuzz);
  EXPECT_DOUBLE_EQ(v.divCurve, m_DivCurveLength);
  EXPECT_DOUBLE_EQ(v.divPolygon, m_DivPolygonLength);
  EXPECT_DOUBLE_EQ(v.margin, m_PointGridMargin);
  EXPECT_EQ(m_ElementalFuzz, g_ElementTol.equalPoint());
  EXPECT_EQ(m_ElementalFuzz, g_ElementTol.equalVector());
}

// The custom value plays no part in automatic mode, so those tests leave it at the default.
SettingsRecord Settings(int mode, double custom = 0.001) {
  SettingsRecord settings;
  settings.m_ToleranceMode = mode;
  settings.m_CustomTolerance = custom;
  return settings;
}

// n lengths 1, 2, ..., n (shuffled, so that the statistics sort them).
std::deque<double> Lengths(int n) {
  std::deque<double> lengths(n);
  std::iota(lengths.begin(), lengths.end(), 1.0);
  std::shuffle(lengths.begin(), lengths.end(), std::mt19937(7));
  return lengths;
}

// The mean of consecutive whole numbers is the midpoint of the ends: 67 to 132 gives 99.5.
// Dividing by 2.0 keeps the half that integer division would drop.
double MeanOfRange(int from, int to) { return (from + to) / 2.0; }

class Tolerances : public ::testing::Test {
 protected:
  // The tolerances are globals that outlive a test, and some cases lower m_ElementalFuzz to 5e-7,
  // so each test starts again from 1e-5 with no traces.
  void SetUp() override {
    m_ElementalFuzz = 1e-5;
    enginetest::ClearTraces();
  }
};

}  // namespace

TEST_F(Tolerances, WorkedExample) {
  // Automatic mode, fewer than 200 lengths, the largest 3600.
  std::deque<double> lengths = {3600, 10, 250, 42};
  std::vector<double> statistics;
  ASSERT_EQ(100, LengthStatistics(lengths, false, statistics));
  ToleranceInfo info;
  const SettingsRecord automatic = Settings(kToleranceAutomatic);
  EXPECT_EQ(100, DeriveTolerances(info, &statistics, &automatic));
  // From the largest length: 3600 / 1800 = 2 for the main and absolute values, a tenth of that for
  // sub, 7 x 2 = 14 for curve division, 3600 / 200 = 18 for polygons, and 2 x 14 = 28 for the
  // margin.
  ExpectValues({2.0, 0.2, 1e-5, 2.0, 14.0, 18.0, 28.0});
  EXPECT_EQ(3600.0, info.m_MaxLength);
  EXPECT_DOUBLE_EQ((3600 + 10 + 250 + 42) / 4.0, info.m_AverageLength);
}

TEST_F(Tolerances, StatisticsByCount) {
  struct Case {
    int n;
    double min, avr, max;
  };
  // The average covers all lengths up to 100 of them and the middle third from 101 on: for 1000,
  // 333 are skipped at the low end, leaving 334 to 666. From 200 on, the extremes are means of n /
  // 50 lengths, and the top n / 200 are left out of the maximum: for 1000, 20 lengths below the
  // top 5, so 976 to 995.
  const Case cases[] = {
      // Fewer than 200: the extremes themselves.
      {199, 1, MeanOfRange(67, 132), 199},
      // 200: the mean of the 4 smallest, of the 4 just below the largest.
      {200, MeanOfRange(1, 4), MeanOfRange(67, 132), MeanOfRange(196, 199)},
      {100, 1, MeanOfRange(1, 100), 100},
      // 101: the lengths numbered 33 to 65, that is 34 to 66.
      {101, 1, MeanOfRange(34, 66), 101},
      {1000, MeanOfRange(1, 20), MeanOfRange(334, 666), MeanOfRange(976, 995)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::deque<double> lengths = Lengths(c.n);
    std::vector<double> statistics;
    ASSERT_EQ(100, LengthStatistics(lengths, false, statistics));
    EXPECT_DOUBLE_EQ(c.min, statistics[0]);
    EXPECT_DOUBLE_EQ(c.avr, statistics[1]);
    EXPECT_DOUBLE_EQ(c.max, statistics[2]);
  }
}

TEST_F(Tolerances, CustomModeDropsTinyLengths) {
  std::deque<double> lengths = {1e-5, 5e-6, 2.0, 4.0};
  std::vector<double> statistics;
  ASSERT_EQ(100, LengthStatistics(lengths, true, statistics));
  EXPECT_EQ(2.0, statistics[0]);
  EXPECT_EQ(3.0, statistics[1]);
  // A fresh deque with the same lengths, so this result does not depend on what the first call did
  // to its argument. Without the custom flag the tiny lengths count, and 5e-6 is the minimum.
  std::deque<double> automatic = {1e-5, 5e-6, 2.0, 4.0};
  ASSERT_EQ(100, LengthStatistics(automatic, false, statistics));
  EXPECT_EQ(5e-6, statistics[0]);
  std::deque<double> onlyTiny = {1e-5};
  EXPECT_EQ(700, LengthStatistics(onlyTiny, true, statistics));
  // The vector still held the previous results, so a failed call must overwrite them with three
  // zeros rather than leave or extend them.
  EXPECT_EQ((std::vector<double>{0, 0, 0}), statistics);
}

TEST_F(Tolerances, CustomMode) {
  struct Case {
    const char* name;
    double maxLen, custom;
    Values values;
  };
  // The ratio is (longest / 1800) / custom. At 12.6 it is 0.007 / 0.001 = 7 and curves divide at 7
  // x 0.007 = 0.049; just above, the factor drops to 1 and 0.007007 is used as it stands. The
  // margin stays twice the curve value. Order matters too: "custom 0" follows the case that lowers
  // m_ElementalFuzz and expects 1e-5 again, so a lowered value must not carry over.
  const Case cases[] = {
      // m_AbsoluteFuzz = 0.7 / 1800 x 1800... ratio exactly 7 keeps 7 x.
      {"ratio exactly 7", 12.6, 0.001, {0.001, 1e-4, 1e-5, 0.007, 0.049, 0.063, 0.098}},
      {"ratio above 7", 12.6 * 1.001, 0.001,
       {0.001, 1e-4, 1e-5, 0.007007, 0.007007, 0.063063, 0.014014}},
      // A small positive custom value is taken as it stands (saving puts it
      // on the floor 0.0001 only in the file); one the stages cannot use
      // is raised to that floor.
      {"small custom value lowers m_ElementalFuzz", 3600, 5e-5, {5e-5, 5e-6, 5e-7, 2.0, 2.0, 18.0, 4.0}},
      {"custom 0", 3600, 0.0, {1e-4, 1e-5, 1e-5, 2.0, 2.0, 18.0, 4.0}},
      {"custom below 0", 3600, -1.0, {1e-4, 1e-5, 1e-5, 2.0, 2.0, 18.0, 4.0}},
      {"custom not a number", 3600, kNaN, {1e-4, 1e-5, 1e-5, 2.0, 2.0, 18.0, 4.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Minimum, average and maximum, in the order LengthStatistics writes them.
    std::vector<double> statistics = {1.0, c.maxLen / 2, c.maxLen};
    ToleranceInfo info;
    const SettingsRecord custom = Settings(kToleranceCustom, c.custom);
    EXPECT_EQ(100, DeriveTolerances(info, &statistics, &custom));
    EXPECT_DOUBLE_EQ(c.values.main, m_MainFuzz);
    EXPECT_DOUBLE_EQ(c.values.sub, m_SubFuzz);
    EXPECT_DOUBLE_EQ(c.values.elemental, m_ElementalFuzz);
    EXPECT_NEAR(c.values.absolute, m_AbsoluteFuzz, 1e-15);
    EXPECT_NEAR(c.values.divCurve, m_DivCurveLength, 1e-14);
    EXPECT_NEAR(c.values.divPolygon, m_DivPolygonLength, 1e-14);
    EXPECT_NEAR(c.values.margin, m_PointGridMargin, 1e-14);
  }
}

// A main tolerance below 1e-4 (a drawing whose longest curve is shorter
// than 0.18) lowers m_ElementalFuzz to a tenth of m_SubFuzz.
TEST_F(Tolerances, SmallMainToleranceLowersTheElementalOne) {
  std::vector<double> statistics = {0.01, 0.045, 0.09};
  ToleranceInfo info;
  const SettingsRecord automatic = Settings(kToleranceAutomatic);
  EXPECT_EQ(100, DeriveTolerances(info, &statistics, &automatic));
  // 0.09 / 1800 = 5e-5 is the main value, sub is 5e-6, and a tenth of that gives 5e-7.
  ExpectValues({5e-5, 5e-6, 5e-7, 5e-5, 3.5e-4, 4.5e-4, 7e-4});
}

TEST_F(Tolerances, WithoutStatistics) {
  ToleranceInfo info;
  // A marker value: without statistics the call must leave the length fields alone, which the
  // check for 7.0 below confirms.
  info.m_MaxLength = 7.0;
  const SettingsRecord automatic = Settings(kToleranceAutomatic);
  EXPECT_EQ(700, DeriveTolerances(info, nullptr, &automatic));
  ExpectValues({0.01, 0.001, 1e-5, 0.01, 0.07, 0.06, 0.14});
  EXPECT_EQ(7.0, info.m_MaxLength);
  // A custom tolerance needs no lengths, so the result is 100 here, not 700. The absolute value
  // then equals the main one, and the steps are multiples of it: 7 x 0.002 = 0.014, 6 x 0.002 =
  // 0.012, and 0.028 for the margin.
  const SettingsRecord custom = Settings(kToleranceCustom, 0.002);
  EXPECT_EQ(100, DeriveTolerances(info, nullptr, &custom));
  ExpectValues({0.002, 0.0002, 1e-5, 0.002, 0.014, 0.012, 0.028});
  const SettingsRecord zero = Settings(kToleranceCustom, 0.0);
  EXPECT_EQ(100, DeriveTolerances(info, nullptr, &zero));
  ExpectValues({1e-4, 1e-5, 1e-5, 1e-4, 7e-4, 6e-4, 1.4e-3});
}

// An infinite custom tolerance, and derived values that are not finite,
// never reach the stages: the values fall back as without statistics and
// the result tells the caller to warn.
TEST_F(Tolerances, UnusableValuesFallBack) {
  struct Case {
    const char* name;
    int mode;
    double custom;
    bool statistics;
    double maxLen;
  };
  // The last case passes no statistics, so its length is unused; 1e308 is itself finite, but 7
  // times it exceeds the largest double.
  const Case cases[] = {
      {"custom infinite", kToleranceCustom, kInf, true, 100.0},
      {"infinite lengths", kToleranceAutomatic, 0.001, true, kInf},
      {"custom so large that the steps overflow", kToleranceCustom, 1e308, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, so without this a trace from an earlier case would
    // satisfy the check for a later one.
    enginetest::ClearTraces();
    std::vector<double> statistics = {1.0, c.maxLen / 4, c.maxLen};
    ToleranceInfo info;
    const SettingsRecord settings = Settings(c.mode, c.custom);
    EXPECT_EQ(700, DeriveTolerances(info, c.statistics ? &statistics : nullptr, &settings));
    ExpectValues({0.01, 0.001, 1e-5, 0.01, 0.07, 0.06, 0.14});
    bool traced = false;
    for (const std::wstring& trace : enginetest::Traces()) traced |= trace.find(L"FUZZ fallback") != std::wstring::npos;
    EXPECT_TRUE(traced);
  }
}

TEST_F(Tolerances, NoCurvesGiveNoStatistics) {
  // The list is not empty but holds only null curves, which must be skipped and end in the same
  // 700 as having no lengths. SetupTolerances passes that result on, yet still leaves usable
  // fallback values in the globals.
  RunCurveList curves = {nullptr, nullptr};
  std::vector<double> statistics;
  const SettingsRecord automatic = Settings(kToleranceAutomatic);
  EXPECT_EQ(700, CollectCurveLengths(curves, &automatic, statistics));
  ToleranceInfo info;
  EXPECT_EQ(700, SetupTolerances(info, curves, &automatic));
  ExpectValues({0.01, 0.001, 1e-5, 0.01, 0.07, 0.06, 0.14});
  EXPECT_EQ(0.0, CurveLength(nullptr));
}
