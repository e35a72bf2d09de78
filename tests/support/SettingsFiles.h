// The settings file that cadhost runs read and write when their
// XDG_CONFIG_HOME is `config`, for the tests that link the core.
#pragma once

#include <win32/standin.h>

#include <filesystem>
#include <string>

#include "core/SettingsFile.h"

namespace testsupport {

inline std::wstring SettingsFileIn(const std::string& config) {
  return w32sim::FromUtf8(config + "/Morvantide/settings.dat");
}

// Writes the default settings with the custom tolerance chosen at `tolerance`
// as they stand (no floors applied, as another program could write them);
// false when the file could not be written.
inline bool WriteCustomToleranceSettings(const std::string& config, double tolerance) {
  std::filesystem::create_directories(config + "/Morvantide");
  SettingsRecord custom;
  custom.m_ToleranceMode = 1;
  custom.m_CustomTolerance = tolerance;
  return SaveSettingsFile(custom, SettingsFileIn(config)) == kStatusOk;
}

}  // namespace testsupport
