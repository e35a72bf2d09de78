#include "engine/Tolerances.h"

#include "engine/Engine.h"

#include "engine/EngineServices.h"

#include <boost/sort/spreadsort/spreadsort.hpp>

#include <cmath>
#include <cstdio>


double m_ElementalFuzz = 0.0;
double m_AbsoluteFuzz = 0.0;
double m_MainFuzz = 0.0;
double m_SubFuzz = 0.0;
double m_DivCurveLength = 0.0;
double m_DivPolygonLength = 0.0;
double m_PointGridMargin = 0.0;

AcGeTol g_ElementTol = AcGeContext::gTol;
AcGeTol g_ClosedTol = [] {
  AcGeTol tol;
  tol.setEqualPoint(1e-8);
  tol.setEqualVector(1e-8);
  return tol;
}();

namespace {

bool IsCustomMode(const SettingsRecord* settings) {
  return settings && settings->m_ToleranceMode == kToleranceCustom;
}

double Mean(const std::deque<double>& values, std::size_t first, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = first; i < first + count; ++i) sum += values[i];
  return sum / static_cast<double>(count);
}

bool IsUsable(double value) { return std::isfinite(value) && value > 0.0; }

// The values every run derives from the main tolerance, with and without
// statistics.
void SetDependentValues() {
  m_SubFuzz = m_MainFuzz / 10.0;
  m_PointGridMargin = 2.0 * m_DivCurveLength;
  // Keeps the elemental tolerance below the sub tolerance: a main tolerance of 1e-5 gives a sub
  // tolerance of 1e-6, so 1e-5 drops to 1e-7.
  if (m_ElementalFuzz > m_SubFuzz) m_ElementalFuzz = m_SubFuzz * 0.1;
}

void SetValuesWithoutStatistics(double mainFuzz) {
  m_MainFuzz = mainFuzz;
  m_AbsoluteFuzz = m_MainFuzz;
  m_DivPolygonLength = 6.0 * m_MainFuzz;
  m_DivCurveLength = 7.0 * m_MainFuzz;
  SetDependentValues();
}

bool AllValuesUsable() {
  return IsUsable(m_ElementalFuzz) && IsUsable(m_AbsoluteFuzz) && IsUsable(m_MainFuzz) && IsUsable(m_SubFuzz) &&
         IsUsable(m_DivCurveLength) && IsUsable(m_DivPolygonLength) && IsUsable(m_PointGridMargin);
}

constexpr double kFallbackMainFuzz = 0.01;

}  // namespace

int LengthStatistics(std::deque<double>& lengths, bool customMode, std::vector<double>& statistics) {
  statistics.assign(3, 0.0);
  boost::sort::spreadsort::spreadsort(lengths.begin(), lengths.end());
  // The ascending sort lets this stop at the first length above the elemental tolerance.
  if (customMode)
    while (!lengths.empty() && !(lengths.front() > m_ElementalFuzz)) lengths.pop_front();
  if (lengths.empty()) return kStatusFailed;
  const std::size_t n = lengths.size();
  if (n >= 200) {
    // The t longest lengths are left out as outliers: for n = 1000, t is 5 and k is 20, so the
    // long length averages indices 975 to 994.
    const std::size_t t = n / 200, k = n / 50;
    statistics[0] = Mean(lengths, 0, k);
    statistics[2] = Mean(lengths, n - t - k, k);
  } else {
    statistics[0] = lengths.front();
    statistics[2] = lengths.back();
  }
  if (n > 100) {
    // Averages the middle third, so that extremes at both ends do not count: indices 100 to 199
    // for n = 300.
    const std::size_t m = n / 3;
    statistics[1] = Mean(lengths, m, m);
  } else {
    statistics[1] = Mean(lengths, 0, n);
  }
  return kStatusOk;
}

int CollectCurveLengths(const RunCurveList& curves, const SettingsRecord* settings,
                        std::vector<double>& statistics) {
  std::deque<double> lengths;
  for (AcRxObject* curve : curves) {
    const double length = CurveLength(curve);
    // An infinite length is no typical length; it would make every
    // statistic infinite.
    if (length > 0.0 && std::isfinite(length)) lengths.push_back(length);
  }
  return LengthStatistics(lengths, IsCustomMode(settings), statistics);
}

int DeriveTolerances(ToleranceInfo& info, const std::vector<double>* statistics, const SettingsRecord* settings) {
  m_ElementalFuzz = 1e-5;
  const bool custom = IsCustomMode(settings);
  // The user's custom value as it stands; one the stages cannot work with
  // (zero, below zero, not a number, as the sheet accepts before saving or a
  // damaged file holds) is raised to the floor that saving applies.
  const double customTolerance =
      !settings ? 0.0 : settings->m_CustomTolerance > 0.0 ? settings->m_CustomTolerance : settings->EffectiveCustomTolerance();
  int status = kStatusOk;
  if (statistics && statistics->size() == 3) {
    const double avrLen = (*statistics)[1], maxLen = (*statistics)[2];
    info.m_MaxLength = maxLen;
    info.m_AverageLength = avrLen;
    m_AbsoluteFuzz = maxLen / avrLen * avrLen / 120.0 / 15.0;
    m_DivPolygonLength = maxLen / 200.0;
    m_DivCurveLength = 7.0 * m_AbsoluteFuzz;
    if (custom) {
      m_MainFuzz = customTolerance;
      if (m_AbsoluteFuzz / m_MainFuzz > 7.0) m_DivCurveLength = m_AbsoluteFuzz;
    } else {
      m_MainFuzz = m_AbsoluteFuzz;
    }
    SetDependentValues();
  } else {
    if (custom) {
      SetValuesWithoutStatistics(customTolerance);
    } else {
      SetValuesWithoutStatistics(kFallbackMainFuzz);
      status = kStatusFailed;
    }
  }
  if (!AllValuesUsable()) {
    // A tolerance that is not finite, or a derived value that overflows,
    // would reach every stage: fall back as without statistics, from the
    // custom value when that is usable, else from the automatic fallback,
    // and report it.
    char text[200];
    std::snprintf(text, sizeof text, "\nFUZZ fallback: main %g, custom %g", m_MainFuzz, customTolerance);
    EngineTrace(text);
    m_ElementalFuzz = 1e-5;
    SetValuesWithoutStatistics(custom && IsUsable(customTolerance) ? customTolerance : kFallbackMainFuzz);
    if (!AllValuesUsable()) {
      m_ElementalFuzz = 1e-5;
      SetValuesWithoutStatistics(kFallbackMainFuzz);
    }
    status = kStatusFailed;
  }
  g_ElementTol.setEqualPoint(m_ElementalFuzz);
  g_ElementTol.setEqualVector(m_ElementalFuzz);
  return status;
}

int SetupTolerances(ToleranceInfo& info, const RunCurveList& curves, const SettingsRecord* settings) {
  // LengthStatistics reads this before DeriveTolerances sets it again; otherwise the filter would
  // use the previous run's value.
  m_ElementalFuzz = 1e-5;
  std::vector<double> statistics;
  const bool haveStatistics = CollectCurveLengths(curves, settings, statistics) == kStatusOk;
  return DeriveTolerances(info, haveStatistics ? &statistics : nullptr, settings);
}
