// The user's settings, their file, and the results dialog's remembered
// geometry.
#pragma once

#include <arx/cm_color.h>
#include <win32/base.h>

#include <cstdint>
#include <deque>
#include <string>

class AppContext;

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

// The format version written into every settings file.
constexpr double kSettingsVersion = 1.5;
// Floors of the values the engine divides by or scales with.
constexpr double kMinCustomTolerance = 0.0001;
constexpr double kMinScaleFactor = 1e-06;

// The current settings of the running command.
extern SettingsRecord* g_pSettings;

// Writes the record to one file, through a temporary file in the same folder
// that replaces the old file only once it is complete. Returns 100, or 700
// when the file could not be written (the old file is then untouched).
int SaveSettingsFile(SettingsRecord& record, const std::wstring& path);
// Reads one file into the record; a file of another version, or one that
// cannot be read or holds values the settings sheet would refuse, yields the
// defaults. A file that cannot be opened leaves the record as it was.
int LoadSettingsFile(const std::wstring& path, SettingsRecord& record);
void SaveSettingsEverywhere(const SettingsRecord& record, const AppContext& app);
void LoadSettingsFromFirstPath(const AppContext& app);

// The settings folder: the user's application-data folder and the module's
// sub-folder; empty when the application-data folder is unknown.
std::wstring GetDataFolder();
// The file name of the settings inside that folder.
constexpr const wchar_t* kSettingsFileName = L"settings.dat";

// The work area of the monitor nearest to the cursor: width, then height;
// empty when it cannot be read. Returns 100.
int GetCursorMonitorSize(std::deque<int>& out);
// Corrects the stored results-dialog geometry for the current monitor and
// gives x, y, width, height.
void FitResultsDialogToMonitor(std::deque<int>& out);

// Stores the six list column widths of the results dialog.
void StoreColumnWidths(const std::deque<int>& widths);

std::wstring GetIndexPrefix();

// The current record's favourite colour as a host colour.
AcCmColor GetFavoriteColor();
