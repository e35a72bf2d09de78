/*
 * Builds, copies, compares and checks the settings record and gives access to the one in force.
 * Out-of-range values meet two separate guards: IsAcceptable refuses a whole record, while the
 * Effective methods leave the fields alone and return a value in range. ApplyFloors writes two of
 * those values back. SettingsInForce looks at g_pSettings anew on each call.
 */
#include "common/Settings.h"

#include <cmath>
#include <cwchar>
#include <initializer_list>

#include "common/ProductInfo.h"

SettingsRecord* g_pSettings = nullptr;

namespace {

const wchar_t kReservedNameChars[] = L"<>/\\\":;?*|='";

// Infinity would pass the comparison alone, so finiteness is tested as well.
bool IsFiniteAtLeastZero(double v) { return std::isfinite(v) && v >= 0.0; }

bool IsAcceptableName(const std::wstring& name) {
  // What an edit field of the settings sheet holds: at most 259 characters,
  // none of them reserved.
  if (name.size() > 259) return false;
  // The zero character needs its own test because IsReservedNameChar answers false for it, and a
  // std::wstring can hold one in its middle.
  for (wchar_t c : name)
    if (IsReservedNameChar(c) || c == L'\0') return false;
  return true;
}

}  // namespace

// wcschr also finds the terminating zero of the string it searches, so without the first test
// L'\0' would count as reserved.
bool IsReservedNameChar(wchar_t c) { return c != L'\0' && std::wcschr(kReservedNameChars, c) != nullptr; }

// The two unit names are not listed and so start empty.
SettingsRecord::SettingsRecord()
    : m_Version(kSettingsVersion),
      m_CustomTolerance(0.001),
      m_PolylineWidth(0.1),
      m_ColorMode(kFavoriteColor),
      m_LayerMode(kCustomLayer),
      m_FavoriteColor(255),
      m_ToleranceMode(kToleranceAutomatic),
      m_IslandDetection(1),
      m_OptimizeBoundary(1),
      m_CombineIntoGroups(1),
      m_BoundaryKind(2),
      m_CustomLayerName(kProductName),
      m_SplineMode(kStandardSplineMode),
      m_ResultsDialogX(0),
      m_ResultsDialogY(0),
      m_ResultsDialogWidth(0),
      m_ResultsDialogHeight(0),
      m_ColumnWidths(kDefaultColumnWidths),
      m_ScaleFactor(1.0),
      m_DecimalPlaces(3),
      m_SuppressTrailingZeros(1),
      m_IndexPrefix(L"Area_"),
      m_InitialIndex(1),
      m_TextHeightMode(kHeightOfStyle),
      m_TableTextHeightMode(kHeightOfStyle),
      m_TextHeight(1.0),
      m_TableTextHeight(1.0) {}

SettingsRecord::SettingsRecord(const SettingsRecord& other) {
  // The assignment inside CopyFrom brings the source's version along, so the version must be set
  // after it. A source of version 1.0 gives a copy of version 1.5 here, but stays 1.0 through
  // CopyFrom or operator= alone.
  CopyFrom(other);
  m_Version = kSettingsVersion;
}

void SettingsRecord::CopyFrom(const SettingsRecord& source) { *this = source; }

// Doubles are compared exactly, without a tolerance. A new field that the sheet edits has to be
// added here, or a change to it goes unnoticed.
bool SettingsRecord::IsSameAs(const SettingsRecord& o) const {
  return m_CustomTolerance == o.m_CustomTolerance && m_ColorMode == o.m_ColorMode && m_LayerMode == o.m_LayerMode &&
         m_FavoriteColor == o.m_FavoriteColor && m_CustomLayerName == o.m_CustomLayerName &&
         m_PolylineWidth == o.m_PolylineWidth && m_ToleranceMode == o.m_ToleranceMode &&
         m_IslandDetection == o.m_IslandDetection && m_OptimizeBoundary == o.m_OptimizeBoundary &&
         m_CombineIntoGroups == o.m_CombineIntoGroups && m_BoundaryKind == o.m_BoundaryKind &&
         m_SplineMode == o.m_SplineMode && m_InitialIndex == o.m_InitialIndex && m_DecimalPlaces == o.m_DecimalPlaces &&
         m_ScaleFactor == o.m_ScaleFactor && m_IndexPrefix == o.m_IndexPrefix && m_AreaUnitName == o.m_AreaUnitName &&
         m_PerimeterUnitName == o.m_PerimeterUnitName && m_SuppressTrailingZeros == o.m_SuppressTrailingZeros &&
         m_TextHeightMode == o.m_TextHeightMode && m_TableTextHeightMode == o.m_TableTextHeightMode &&
         m_TextHeight == o.m_TextHeight && m_TableTextHeight == o.m_TableTextHeight;
}

double SettingsRecord::EffectiveCustomTolerance() const {
  // Written so that a NaN, for which the comparison is false, also gives the floor. A stored 0
  // gives 0.0001, and 0.001 stays as it is.
  return m_CustomTolerance > kMinCustomTolerance ? m_CustomTolerance : kMinCustomTolerance;
}

double SettingsRecord::EffectiveScaleFactor() const {
  return m_ScaleFactor > kMinScaleFactor ? m_ScaleFactor : kMinScaleFactor;
}

const SettingsRecord& SettingsInForce() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const SettingsRecord defaults;
  return g_pSettings ? *g_pSettings : defaults;
}

double ScaleFactorInForce() { return SettingsInForce().EffectiveScaleFactor(); }

void SettingsRecord::ApplyFloors() {
  m_CustomTolerance = EffectiveCustomTolerance();
  m_ScaleFactor = EffectiveScaleFactor();
}

int SettingsRecord::EffectiveInitialIndex() const {
  // -5 gives 0, and 1000000000 gives 999999999.
  return m_InitialIndex < 0 ? 0 : m_InitialIndex > kMaxInitialIndex ? kMaxInitialIndex : m_InitialIndex;
}

// The fallback comes from a freshly built record, so the default height is written down in the
// constructor alone.
double SettingsRecord::EffectiveTextHeight() const { return m_TextHeight > 0.0 ? m_TextHeight : SettingsRecord().m_TextHeight; }

double SettingsRecord::EffectiveTableTextHeight() const {
  return m_TableTextHeight > 0.0 ? m_TableTextHeight : SettingsRecord().m_TableTextHeight;
}

bool SettingsRecord::IsAcceptable() const {
  auto oneOf = [](int v, std::initializer_list<int> allowed) {
    for (int a : allowed)
      if (v == a) return true;
    return false;
  };
  // Zero passes here although the engine cannot use it as a tolerance; EffectiveCustomTolerance
  // lifts it to the floor.
  if (!IsFiniteAtLeastZero(m_CustomTolerance) || !IsFiniteAtLeastZero(m_PolylineWidth)) return false;
  if (!IsFiniteAtLeastZero(m_ScaleFactor) || m_ScaleFactor > 99999.0) return false;
  if (!IsFiniteAtLeastZero(m_TextHeight) || !IsFiniteAtLeastZero(m_TableTextHeight)) return false;
  if (!oneOf(m_ColorMode, {kCurrentColor, kFavoriteColor, kRandomColor}) ||
      !oneOf(m_LayerMode, {kCurrentLayer, kCustomLayer}) || !oneOf(m_ToleranceMode, {kToleranceAutomatic, kToleranceCustom}))
    return false;
  if (!oneOf(m_IslandDetection, {0, 1}) || !oneOf(m_SplineMode, {kStandardSplineMode, kAcceleratedSplineMode}))
    return false;
  if (!oneOf(m_TextHeightMode, {kHeightOfStyle, kCustomHeight}) ||
      !oneOf(m_TableTextHeightMode, {kHeightOfStyle, kCustomHeight}))
    return false;
  // White, 0xFFFFFF, is the largest colour; a value with its top byte set is refused.
  if (m_FavoriteColor > 0xFFFFFFu) return false;
  // A first index above kMaxInitialIndex is accepted here and capped by EffectiveInitialIndex.
  if (m_DecimalPlaces < 0 || m_DecimalPlaces > 12 || m_InitialIndex < 0 || m_SuppressTrailingZeros < 0) return false;
  if (m_ResultsDialogWidth < 0 || m_ResultsDialogHeight < 0) return false;
  if (m_ColumnWidths.size() != kDefaultColumnWidths.size()) return false;
  for (int w : m_ColumnWidths)
    if (w < 0) return false;
  // Empty names pass, as they must for the default unit names.
  return IsAcceptableName(m_CustomLayerName) && IsAcceptableName(m_AreaUnitName) &&
         IsAcceptableName(m_PerimeterUnitName) && IsAcceptableName(m_IndexPrefix);
}

