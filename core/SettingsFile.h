// The settings file, and the results dialog's remembered geometry.
#pragma once

#include <arx/cm_color.h>

#include <deque>
#include <string>

#include "common/KvlException.h"
#include "common/Settings.h"

class AppContext;

// Writes the record to one file, through a temporary file in the same folder
// that replaces the old file only once it is complete. Returns kStatusOk, or
// kStatusFailed when the file could not be written (the old file is then
// untouched).
int SaveSettingsFile(SettingsRecord& record, const std::wstring& path);
// Reads one file into the record; a file of another version, or one that
// cannot be read or holds values the settings sheet would refuse, yields the
// defaults. A file that cannot be opened leaves the record as it was.
// Returns kStatusOk when the file's settings were loaded, kStatusFailed in
// the other cases (the record then holds the defaults or what it held).
int LoadSettingsFile(const std::wstring& path, SettingsRecord& record);
void SaveSettingsEverywhere(const SettingsRecord& record, const AppContext& app);
void LoadSettingsFromFirstPath(const AppContext& app);

// The settings folder: the user's application-data folder and the module's
// sub-folder; empty when the application-data folder is unknown.
std::wstring GetDataFolder();
// The file name of the settings inside that folder.
constexpr const wchar_t* kSettingsFileName = L"settings.dat";

// The work area of the monitor nearest to the cursor: width, then height.
// Returns kStatusOk, or kStatusFailed with `out` empty when the cursor or the
// monitor cannot be read.
int GetCursorMonitorSize(std::deque<int>& out);
// Corrects the stored results-dialog geometry for the current monitor and
// gives x, y, width, height.
void FitResultsDialogToMonitor(std::deque<int>& out);

// Stores the six list column widths of the results dialog.
void StoreColumnWidths(const std::deque<int>& widths);

std::wstring GetIndexPrefix();

// A favourite colour as the program uses it: a value with its top byte set
// (the colour button's Automatic, which older files may hold) stands for the
// colour the button shows for Automatic, never for black.
COLORREF StoredFavoriteColor(COLORREF stored);
// The current record's favourite colour as a host colour.
AcCmColor GetFavoriteColor();
