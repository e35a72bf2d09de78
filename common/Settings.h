// The user's settings as the program uses them: the record's fields with
// their defaults, the values the engine and the lists may use, and the check
// of what a settings file may hold. Reading and writing the file, and the
// monitor geometry of the results dialog, belong to the core
// (core/SettingsFile.h).
#pragma once

#include <win32/base.h>

#include <cstdint>
#include <deque>
#include <string>

// The modes the record's fields hold.
// m_ToleranceMode: the run's tolerance from the curves, or the custom one.
constexpr int kToleranceAutomatic = 10, kToleranceCustom = 1;
// m_TextHeightMode, m_TableTextHeightMode: the height of the current text
// style, or the custom height.
constexpr int kHeightOfStyle = 10, kCustomHeight = 11;
// m_ColorMode: the colour of inserted boundaries.
constexpr int8_t kCurrentColor = 0, kFavoriteColor = 1, kRandomColor = 2;
// m_LayerMode: the layer of inserted objects.
constexpr int8_t kCurrentLayer = 0, kCustomLayer = 1;
// m_SplineMode: a spline becomes the lines and arcs that follow it, or one
// NURBS element.
constexpr int kStandardSplineMode = 0, kAcceleratedSplineMode = 1;

class SettingsRecord {
 public:
  SettingsRecord();
  // A copy always carries the current format version.
  SettingsRecord(const SettingsRecord& other);
  SettingsRecord& operator=(const SettingsRecord& other) = default;

  void CopyFrom(const SettingsRecord& source);
  // Compares what the settings sheet edits; the version, the window geometry
  // and the column widths are left out.
  bool IsSameAs(const SettingsRecord& other) const;
  std::wstring GetCustomLayerName() const { return m_CustomLayerName; }

  // The values as the engine and the lists may use them: a tolerance or a
  // scale factor of zero or below (which a file or an editor could hold)
  // never reaches them; the same floors apply when the record is saved.
  double EffectiveCustomTolerance() const;
  double EffectiveScaleFactor() const;
  // A custom text height of zero or below gives the default height.
  double EffectiveTextHeight() const;
  double EffectiveTableTextHeight() const;
  // The first index of the region list, at most kMaxInitialIndex, so that
  // numbering row after row never runs past the largest int.
  int EffectiveInitialIndex() const;
  // Puts the custom tolerance and the scale factor on their floors, as the
  // record is saved and as it is put in force.
  void ApplyFloors();

  // True when every field holds a value the settings sheet would accept.
  bool IsAcceptable() const;

  // Writes or reads every field in the file's order; the version comes first.
  template <class Archive>
  void serialize(Archive& ar, unsigned int version);
  template <class Archive>
  void SerializeAfterVersion(Archive& ar);

  double m_Version;
  double m_CustomTolerance;
  double m_PolylineWidth;
  int8_t m_ColorMode;
  int8_t m_LayerMode;
  COLORREF m_FavoriteColor;
  int m_ToleranceMode;
  int m_IslandDetection;
  int m_OptimizeBoundary;
  int m_CombineIntoGroups;
  int m_BoundaryKind;
  std::wstring m_CustomLayerName;
  int m_SplineMode;
  int m_ResultsDialogX;
  int m_ResultsDialogY;
  int m_ResultsDialogWidth;
  int m_ResultsDialogHeight;
  std::deque<int> m_ColumnWidths;
  double m_ScaleFactor;
  std::wstring m_AreaUnitName;
  std::wstring m_PerimeterUnitName;
  int m_DecimalPlaces;
  int m_SuppressTrailingZeros;
  std::wstring m_IndexPrefix;
  int m_InitialIndex;
  int m_TextHeightMode;
  int m_TableTextHeightMode;
  double m_TextHeight;
  double m_TableTextHeight;
};

// The widths of the results dialog's six list columns before the user sizes
// them: the region list's three, then the summary list's three.
inline const std::deque<int> kDefaultColumnWidths = {70, 85, 85, 70, 85, 85};

// The format version written into every settings file.
constexpr double kSettingsVersion = 1.5;
// Floors of the values the engine divides by or scales with.
constexpr double kMinCustomTolerance = 0.0001;
constexpr double kMinScaleFactor = 1e-06;
// The largest first index of the region list: a billion rows more still fit
// in an int.
constexpr int kMaxInitialIndex = 999999999;

// The current settings of the running command: made and loaded by the
// command's application object on the host's main thread when the command
// starts, changed there by the settings sheet and the results dialog, read
// by the run's threads too; null while no command runs.
extern SettingsRecord* g_pSettings;

// The record in force: the running command's, or a record of the defaults
// while no command runs. Every reader of the settings goes through it.
const SettingsRecord& SettingsInForce();

// The scale factor in force, on its floor, by which shown measures are
// divided (areas by its square); 1 while no settings are in force.
double ScaleFactorInForce();

// The characters that may not stand in unit names, the index prefix or the
// layer name.
bool IsReservedNameChar(wchar_t c);
