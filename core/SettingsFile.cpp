#include "core/SettingsFile.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/filesystem.hpp>
#include <boost/serialization/deque.hpp>
#include <boost/serialization/string.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <arx/ed.h>

#include <win32/windows.h>
#include <win32/standin.h>

#include "core/AppContext.h"
#include "common/Colors.h"
#include "common/ProductInfo.h"
#include "core/TextServices.h"

namespace {

void Trace(const std::wstring& text) { OutputDebugStringW((L"\nSettings: " + text).c_str()); }

// A damaged file can claim any length for a string or the column list; the
// loaders below read the archive's own layout but refuse lengths that no
// saved record can have, before anything is allocated for them.
constexpr std::size_t kMaxStoredNameChars = 4096;
constexpr std::size_t kMaxStoredColumns = 64;
// The farthest a stored corner of the results dialog may lie from the
// origin, in pixels: past any desktop, and far from the ends of an int.
constexpr int kFarthestDialogCorner = 1 << 20;
// The largest file a record can be: its four names and its columns at
// their longest, with room to spare for the archive's header and the
// fixed-size fields. Nothing longer is read.
constexpr std::size_t kMaxSettingsFileBytes =
    4 * (sizeof(std::size_t) + kMaxStoredNameChars * sizeof(wchar_t)) + kMaxStoredColumns * sizeof(int) + 4096;

struct DamagedFile : std::runtime_error {
  DamagedFile() : std::runtime_error("damaged settings file") {}
};

template <class Archive>
void LoadName(Archive& ar, std::wstring& text) {
  std::size_t length = 0;
  ar >> length;
  if (length > kMaxStoredNameChars) throw DamagedFile();
  text.resize(length);
  if (length) ar.load_binary(&text[0], length * sizeof(wchar_t));
}

template <class Archive>
void LoadColumns(Archive& ar, std::deque<int>& columns) {
  boost::serialization::collection_size_type count;
  ar >> count;
  if (static_cast<std::size_t>(count) > kMaxStoredColumns) throw DamagedFile();
  if (boost::serialization::library_version_type(3) < ar.get_library_version()) {
    boost::serialization::item_version_type itemVersion(0);
    ar >> itemVersion;
  }
  columns.assign(static_cast<std::size_t>(count), 0);
  for (int& width : columns) ar >> width;
}

// The archive's header begins with its signature as a length-prefixed
// string; the library would allocate whatever length a damaged file claims,
// so the signature is checked before the archive is opened on the bytes.
bool HasArchiveSignature(const std::string& bytes) {
  static const std::string kSignature = boost::archive::BOOST_ARCHIVE_SIGNATURE();
  std::size_t length = 0;
  if (bytes.size() < sizeof length + kSignature.size()) return false;
  std::memcpy(&length, bytes.data(), sizeof length);
  return length == kSignature.size() && bytes.compare(sizeof length, length, kSignature) == 0;
}

// The bytes of a settings file, at most one more than the largest a
// settings file can be. Only a regular file is read: a link to a device
// could be endless, a pipe could wait for ever (it is opened without
// waiting), and a folder holds no settings. False for anything else.
bool ReadSettingsBytes(const std::wstring& path, std::string& bytes) {
  int fd = ::open(w32sim::ToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!ok) Trace(L"not a regular file: " + path);
  bytes.clear();
  char buffer[8192];
  while (ok && bytes.size() <= kMaxSettingsFileBytes) {
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, kMaxSettingsFileBytes + 1 - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

template <class Archive>
void Names(Archive& ar, std::wstring& text) {
  if constexpr (Archive::is_loading::value) {
    LoadName(ar, text);
  } else {
    ar << text;
  }
}

template <class Archive>
void Columns(Archive& ar, std::deque<int>& columns) {
  if constexpr (Archive::is_loading::value) {
    LoadColumns(ar, columns);
  } else {
    ar << columns;
  }
}

}  // namespace

// The file's field order, which is not the declaration order.
template <class Archive>
void SettingsRecord::serialize(Archive& ar, unsigned int) {
  ar& m_Version;
  SerializeAfterVersion(ar);
}

template <class Archive>
void SettingsRecord::SerializeAfterVersion(Archive& ar) {
  ar& m_CustomTolerance;
  ar& m_PolylineWidth;
  ar& m_ColorMode;
  ar& m_LayerMode;
  ar& m_FavoriteColor;
  ar& m_ToleranceMode;
  ar& m_IslandDetection;
  ar& m_OptimizeBoundary;
  ar& m_CombineIntoGroups;
  ar& m_BoundaryKind;
  Names(ar, m_CustomLayerName);
  ar& m_SplineMode;
  ar& m_ResultsDialogX;
  ar& m_ResultsDialogY;
  ar& m_ResultsDialogWidth;
  ar& m_ResultsDialogHeight;
  Columns(ar, m_ColumnWidths);
  ar& m_InitialIndex;
  ar& m_DecimalPlaces;
  ar& m_ScaleFactor;
  Names(ar, m_IndexPrefix);
  Names(ar, m_AreaUnitName);
  Names(ar, m_PerimeterUnitName);
  ar& m_SuppressTrailingZeros;
  ar& m_TextHeightMode;
  ar& m_TableTextHeightMode;
  ar& m_TextHeight;
  ar& m_TableTextHeight;
}

int SaveSettingsFile(SettingsRecord& record, const std::wstring& path) {
  record.m_Version = kSettingsVersion;
  std::ostringstream buffer(std::ios::binary);
  {
    boost::archive::binary_oarchive archive(buffer);
    record.serialize(archive, 0);
  }
  const std::string bytes = buffer.str();

  // The new contents go to a temporary file beside the old one, which is
  // replaced only when the new file is complete on disk.
  const std::string target = w32sim::ToUtf8(path);
  const std::string temporary = target + ".tmp" + std::to_string(::getpid());
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    Trace(L"cannot create " + w32sim::FromUtf8(temporary));
    return kStatusFailed;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = std::fflush(file) == 0 && written;
  written = ::fsync(::fileno(file)) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int reason = errno;
    std::remove(temporary.c_str());
    Trace(L"cannot write " + path + L" (" + w32sim::FromUtf8(std::strerror(reason)) + L")");
    return kStatusFailed;
  }
  return kStatusOk;
}

int LoadSettingsFile(const std::wstring& path, SettingsRecord& record) {
  std::string bytes;
  // Not a readable file (a folder, say): the record stays as it was.
  if (!ReadSettingsBytes(path, bytes)) return kStatusFailed;

  SettingsRecord loaded;
  bool ok = false;
  try {
    if (bytes.size() > kMaxSettingsFileBytes || !HasArchiveSignature(bytes)) throw DamagedFile();
    std::istringstream buffer(bytes, std::ios::binary);
    boost::archive::binary_iarchive archive(buffer);
    archive >> loaded.m_Version;
    if (loaded.m_Version == kSettingsVersion) {
      loaded.SerializeAfterVersion(archive);
      loaded.m_FavoriteColor = StoredFavoriteColor(loaded.m_FavoriteColor);
      ok = loaded.IsAcceptable();
      if (!ok) Trace(L"values out of range in " + path);
      // A file written elsewhere may hold a tolerance or scale of zero: the
      // record comes in on the floors that saving applies.
      loaded.ApplyFloors();
    }
  } catch (...) {
    // A foreign, damaged or short file: whatever the archive threw.
    Trace(L"unreadable file " + path);
    ok = false;
  }
  record.CopyFrom(ok ? loaded : SettingsRecord());
  return ok ? kStatusOk : kStatusFailed;
}

void SaveSettingsEverywhere(const SettingsRecord& record, const AppContext& app) {
  SettingsRecord copy(record);
  copy.ApplyFloors();
  // The trace tells each failure; the user is told once in a session, on
  // the command line, so that settings that are never kept do not go
  // unnoticed (a folder where the file should be, say).
  static bool s_Told = false;
  for (const std::wstring& path : app.m_SettingsPaths) {
    if (SaveSettingsFile(copy, path) == kStatusOk || s_Told) continue;
    s_Told = true;
    acutPrintf(L"\n%s: the settings cannot be saved to %s.", kProductName, path.c_str());
  }
}

void LoadSettingsFromFirstPath(const AppContext& app) {
  for (auto it = app.m_SettingsPaths.rbegin(); it != app.m_SettingsPaths.rend(); ++it) {
    boost::system::error_code error;
    if (boost::filesystem::symlink_status(w32sim::ToUtf8(*it), error).type() != boost::filesystem::file_not_found &&
        !error) {
      LoadSettingsFile(*it, *g_pSettings);
      return;
    }
  }
}

void StoreColumnWidths(const std::deque<int>& widths) {
  std::deque<int>& stored = g_pSettings->m_ColumnWidths;
  stored.clear();
  if (widths.size() != kDefaultColumnWidths.size()) {
    stored = kDefaultColumnWidths;
    return;
  }
  const int dialogWidth = g_pSettings->m_ResultsDialogWidth;
  for (int w : widths) {
    if (w < 10) {
      stored.push_back(10);
    } else if (w < dialogWidth) {
      stored.push_back(w);
    } else {
      stored.push_back(static_cast<int>(0.7 * dialogWidth));
    }
  }
}

std::wstring GetIndexPrefix() { return SettingsInForce().m_IndexPrefix; }

COLORREF StoredFavoriteColor(COLORREF stored) { return SwatchColorOf(stored, ColorButtonDefaultColor()); }

AcCmColor GetFavoriteColor() {
  const COLORREF c = StoredFavoriteColor(SettingsInForce().m_FavoriteColor);
  AcCmColor color;
  color.setRGB(static_cast<Adesk::UInt8>(c & 0xFF), static_cast<Adesk::UInt8>((c >> 8) & 0xFF),
               static_cast<Adesk::UInt8>((c >> 16) & 0xFF));
  return color;
}

template void SettingsRecord::serialize<boost::archive::binary_oarchive>(boost::archive::binary_oarchive&, unsigned int);
template void SettingsRecord::serialize<boost::archive::binary_iarchive>(boost::archive::binary_iarchive&, unsigned int);

std::wstring GetDataFolder() {
  const std::wstring appData = ExpandEnvString(L"%APPDATA%");
  if (appData.empty()) return std::wstring();
  return (boost::filesystem::path(appData) / kProductName).wstring();
}

int GetCursorMonitorSize(std::deque<int>& out) {
  out.clear();
  POINT cursor = {};
  if (!GetCursorPos(&cursor)) return kStatusFailed;
  HMONITOR monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return kStatusFailed;
  out.push_back(info.rcWork.right - info.rcWork.left);
  out.push_back(info.rcWork.bottom - info.rcWork.top);
  return kStatusOk;
}

void FitResultsDialogToMonitor(std::deque<int>& out) {
  std::deque<int> size;
  GetCursorMonitorSize(size);
  SettingsRecord& s = *g_pSettings;
  // A corner far beyond any screen (a damaged or edited file holds what it
  // likes) would overflow where the window's size is added to it: it is
  // kept within kFarthestDialogCorner of the origin first.
  s.m_ResultsDialogX = std::max(-kFarthestDialogCorner, std::min(s.m_ResultsDialogX, kFarthestDialogCorner));
  s.m_ResultsDialogY = std::max(-kFarthestDialogCorner, std::min(s.m_ResultsDialogY, kFarthestDialogCorner));
  if (size.size() == 2) {
    const int width = size[0];
    const int height = size[1];
    if (s.m_ResultsDialogX > width) s.m_ResultsDialogX = width / 2;
    if (s.m_ResultsDialogY > height) s.m_ResultsDialogY = height / 3;
    if (s.m_ResultsDialogWidth > width || s.m_ResultsDialogHeight > height) {
      s.m_ResultsDialogWidth = 0;
      s.m_ResultsDialogHeight = 0;
    }
  }
  out.clear();
  out.push_back(s.m_ResultsDialogX);
  out.push_back(s.m_ResultsDialogY);
  out.push_back(s.m_ResultsDialogWidth);
  out.push_back(s.m_ResultsDialogHeight);
}
