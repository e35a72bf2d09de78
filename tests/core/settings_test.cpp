// The settings record and its file: round trips, the archive's field order,
// versions, damaged files, the floors of saved values, and the column widths.
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/deque.hpp>
#include <boost/serialization/string.hpp>
#include <gtest/gtest.h>
#include <win32/standin.h>
#include <win32/windows.h>

#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <filesystem>
#include <random>
#include <sstream>

#include "core/AppContext.h"
#include "core/SettingsFile.h"
#include "Scratch.h"
#include "TestPaths.h"

namespace {

// Settings records go to files in a scratch folder and back, some through the save function and
// some as bytes altered by hand. A load has two ways to fail: a file that is missing or is no
// regular file leaves the record as it was, while a regular file with unusable content resets it
// to the defaults. Many tests therefore load into a record from Edited(), which shows which of the
// two happened. The fixture further down covers the functions that read the current record through
// g_pSettings.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::ScratchDir("settings");
    path = w32sim::FromUtf8(dir + "/settings.dat");
  }
  // Binary mode keeps the bytes exact for comparison. A file that cannot be opened gives an empty
  // string.
  std::string Bytes() const {
    std::ifstream in(w32sim::ToUtf8(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Replaces the whole file. The temporary stream closes at the end of the statement, so the next
  // load sees all the bytes.
  void Write(const std::string& bytes) const { std::ofstream(w32sim::ToUtf8(path), std::ios::binary) << bytes; }
  // A record that differs from the defaults in every field.
  static SettingsRecord Edited() {
    // The values must stay within what IsAcceptable allows; 12 decimals and text height mode 11,
    // for example, are one below values refused further down. The checked-in settings_1_5.dat
    // holds this very record, so a change here makes the comparison with that file fail.
    SettingsRecord r;
    r.m_CustomTolerance = 0.25;
    r.m_PolylineWidth = 2.5;
    r.m_ColorMode = 2;
    r.m_LayerMode = 0;
    r.m_FavoriteColor = 0x00FF8040;
    r.m_ToleranceMode = 1;
    r.m_IslandDetection = 0;
    r.m_OptimizeBoundary = 0;
    r.m_CombineIntoGroups = 0;
    r.m_BoundaryKind = 7;
    r.m_CustomLayerName = L"Помещения";
    r.m_SplineMode = 1;
    r.m_ResultsDialogX = -20;
    r.m_ResultsDialogY = 30;
    r.m_ResultsDialogWidth = 640;
    r.m_ResultsDialogHeight = 480;
    r.m_ColumnWidths = {11, 22, 33, 44, 55, 66};
    r.m_ScaleFactor = 0.001;
    r.m_AreaUnitName = L"m²";
    r.m_PerimeterUnitName = L"m";
    r.m_DecimalPlaces = 12;
    r.m_SuppressTrailingZeros = 0;
    r.m_IndexPrefix = L"R-";
    r.m_InitialIndex = 100;
    r.m_TextHeightMode = 11;
    r.m_TableTextHeightMode = 11;
    r.m_TextHeight = 350.0;
    r.m_TableTextHeight = 2.5;
    return r;
  }
  // IsSameAs passes over the dialog's position and size and the column widths, so they are
  // compared here one by one. The version is not compared, and tests that care about it check it
  // themselves.
  static bool SameEverywhere(const SettingsRecord& a, const SettingsRecord& b) {
    return a.IsSameAs(b) && a.m_ResultsDialogX == b.m_ResultsDialogX && a.m_ResultsDialogY == b.m_ResultsDialogY &&
           a.m_ResultsDialogWidth == b.m_ResultsDialogWidth && a.m_ResultsDialogHeight == b.m_ResultsDialogHeight &&
           a.m_ColumnWidths == b.m_ColumnWidths;
  }

  std::string dir;
  std::wstring path;
};

TEST_F(SettingsFileTest, EveryFieldSurvivesARoundTrip) {
  SettingsRecord saved = Edited();
  ASSERT_EQ(SaveSettingsFile(saved, path), kStatusOk);
  SettingsRecord loaded;
  EXPECT_EQ(LoadSettingsFile(path, loaded), kStatusOk);
  EXPECT_TRUE(SameEverywhere(loaded, saved));
  EXPECT_EQ(loaded.m_Version, 1.5);
  // Makes sure that the round trip was not just one of default values.
  EXPECT_FALSE(loaded.IsSameAs(SettingsRecord()));
}

// A file that the current format wrote (from Edited()) and that is checked
// in: files already on users' disks must keep loading, and saving what they
// hold must give the same bytes again.
TEST_F(SettingsFileTest, AFileWrittenEarlierLoadsAndSavesToTheSameBytes) {
  const std::string fixture = testpaths::SourceDir() + "/tests/core/data/settings_1_5.dat";
  std::ifstream in(fixture, std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An unreadable fixture would read as an empty string; stopping here names its path.
  ASSERT_FALSE(stored.empty()) << fixture;
  SettingsRecord loaded;
  ASSERT_EQ(LoadSettingsFile(w32sim::FromUtf8(fixture), loaded), kStatusOk);
  EXPECT_TRUE(SameEverywhere(loaded, Edited()));
  EXPECT_EQ(loaded.m_CustomLayerName, L"Помещения");
  EXPECT_EQ(loaded.m_AreaUnitName, L"m²");
  ASSERT_EQ(SaveSettingsFile(loaded, path), kStatusOk);
  // Boost's binary archive writes values in the machine's own layout, so these bytes hold only for
  // platforms with the same type sizes and byte order.
  EXPECT_EQ(Bytes(), stored);
}

TEST_F(SettingsFileTest, TheArchiveHoldsTheFieldsInTheFileOrder) {
  SettingsRecord r = Edited();
  ASSERT_EQ(SaveSettingsFile(r, path), kStatusOk);
  std::ostringstream expected(std::ios::binary);
  {
    // The constructor writes the archive's header, and the inner block ends the archive before the
    // stream is read, so that nothing is still held back in it.
    boost::archive::binary_oarchive ar(expected);
    double version = 1.5;
    // The local copies pin the stored widths, one byte for each mode and four for the colour,
    // whatever types the record uses.
    int8_t colorMode = r.m_ColorMode, layerMode = r.m_LayerMode;
    uint32_t color = r.m_FavoriteColor;
    // The order is spelled out apart from the record's own code. Two swapped fields of one type
    // would still survive a round trip, as saving and loading would agree, but files written
    // before would be misread.
    ar << version << r.m_CustomTolerance << r.m_PolylineWidth << colorMode << layerMode << color << r.m_ToleranceMode
       << r.m_IslandDetection << r.m_OptimizeBoundary << r.m_CombineIntoGroups << r.m_BoundaryKind
       << r.m_CustomLayerName << r.m_SplineMode << r.m_ResultsDialogX << r.m_ResultsDialogY << r.m_ResultsDialogWidth
       << r.m_ResultsDialogHeight << r.m_ColumnWidths << r.m_InitialIndex << r.m_DecimalPlaces << r.m_ScaleFactor
       << r.m_IndexPrefix << r.m_AreaUnitName << r.m_PerimeterUnitName << r.m_SuppressTrailingZeros
       << r.m_TextHeightMode << r.m_TableTextHeightMode << r.m_TextHeight << r.m_TableTextHeight;
  }
  EXPECT_EQ(Bytes(), expected.str());
}

TEST_F(SettingsFileTest, OtherVersionsAndForeignFilesGiveTheDefaults) {
  // 1.50000001 shows that the version must match exactly, and 2.0 that a higher one is refused
  // like a lower one.
  for (double version : {1.4, 1.50000001, 0.0, 2.0}) {
    std::ostringstream file(std::ios::binary);
    {
      boost::archive::binary_oarchive ar(file);
      SettingsRecord r = Edited();
      // Called directly, because ar << r would also write Boost's class information ahead of the
      // fields.
      r.serialize(ar, 0);
    }
    std::string bytes = file.str();
    // Patch the version, the first field after the archive's header.
    std::ostringstream header(std::ios::binary);
    { boost::archive::binary_oarchive ar(header); }
    // An archive with nothing written to it is only a header, so its length is the offset of the
    // version. memcpy is used since that offset need not be aligned for a double.
    std::memcpy(&bytes[header.str().size()], &version, sizeof version);
    Write(bytes);
    SettingsRecord loaded = Edited();
    EXPECT_EQ(LoadSettingsFile(path, loaded), kStatusFailed) << version;
    EXPECT_TRUE(SameEverywhere(loaded, SettingsRecord())) << version;
  }
  // Text without an archive header must end as a failed load, not as an exception that reaches the
  // caller.
  Write("[settings]\ncolor=red\n");
  SettingsRecord loaded = Edited();
  EXPECT_EQ(LoadSettingsFile(path, loaded), kStatusFailed);
  EXPECT_TRUE(SameEverywhere(loaded, SettingsRecord()));
}

TEST_F(SettingsFileTest, MissingOrUnopenableFilesLeaveTheRecordAsItWas) {
  SettingsRecord record = Edited();
  // Nothing has been saved at this path yet.
  EXPECT_EQ(LoadSettingsFile(path, record), kStatusFailed);
  EXPECT_TRUE(SameEverywhere(record, Edited()));
  EXPECT_EQ(LoadSettingsFile(w32sim::FromUtf8(dir), record), kStatusFailed);  // a folder
  EXPECT_TRUE(SameEverywhere(record, Edited()));
}

// Only a regular file is read, and no more of it than a settings file can
// be: a link to an endless device, a pipe with no writer and an oversized
// file each end the load at once.
TEST_F(SettingsFileTest, OnlyARegularFileOfASettingsFilesSizeIsRead) {
  const std::string file = w32sim::ToUtf8(path);
  // Reading through the link would never meet an end of file, and a plain open of the pipe below
  // would wait for a writer, so the kind of file has to be known before its content is read.
  ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0);
  SettingsRecord record = Edited();
  EXPECT_EQ(LoadSettingsFile(path, record), kStatusFailed);
  EXPECT_TRUE(SameEverywhere(record, Edited()));
  std::filesystem::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(LoadSettingsFile(path, record), kStatusFailed);
  EXPECT_TRUE(SameEverywhere(record, Edited()));
  std::filesystem::remove(file);

  ASSERT_EQ(SaveSettingsFile(record, path), kStatusOk);
  // The file starts with a complete valid archive, so it is refused for its length and not for its
  // fields. Being a regular file, it resets the record, unlike the link and the pipe.
  Write(Bytes() + std::string(100000, 'x'));
  EXPECT_EQ(LoadSettingsFile(path, record), kStatusFailed);
  EXPECT_TRUE(SameEverywhere(record, SettingsRecord()));
}

TEST_F(SettingsFileTest, ValuesTheSheetWouldRefuseGiveTheDefaults) {
  // Each case spoils one field of an otherwise acceptable record, so a refusal can only come from
  // that field. The lambdas capture nothing and so convert to plain function pointers.
  struct Case {
    const char* what;
    void (*spoil)(SettingsRecord&);
  } cases[] = {
      {"NaN tolerance", [](SettingsRecord& r) { r.m_CustomTolerance = std::numeric_limits<double>::quiet_NaN(); }},
      {"negative width", [](SettingsRecord& r) { r.m_PolylineWidth = -1; }},
      {"infinite text height", [](SettingsRecord& r) { r.m_TextHeight = std::numeric_limits<double>::infinity(); }},
      {"scale above the maximum", [](SettingsRecord& r) { r.m_ScaleFactor = 100000; }},
      {"13 decimals", [](SettingsRecord& r) { r.m_DecimalPlaces = 13; }},
      {"colour mode 5", [](SettingsRecord& r) { r.m_ColorMode = 5; }},
      {"tolerance mode 2", [](SettingsRecord& r) { r.m_ToleranceMode = 2; }},
      {"text height mode 12", [](SettingsRecord& r) { r.m_TextHeightMode = 12; }},
      {"reserved character", [](SettingsRecord& r) { r.m_IndexPrefix = L"a|b"; }},
      {"long layer name", [](SettingsRecord& r) { r.m_CustomLayerName.assign(300, L'x'); }},
      {"five column widths", [](SettingsRecord& r) { r.m_ColumnWidths = {1, 2, 3, 4, 5}; }},
      {"negative column width", [](SettingsRecord& r) { r.m_ColumnWidths = {70, -85, 85, 70, 85, 85}; }},
      {"negative dialog height", [](SettingsRecord& r) { r.m_ResultsDialogHeight = -1; }},
  };
  for (const Case& c : cases) {
    SettingsRecord bad = Edited();
    c.spoil(bad);
    EXPECT_FALSE(bad.IsAcceptable()) << c.what;
    // Saving does not check the values, which is what lets the test put a bad record into a file;
    // the refusal belongs to the load.
    ASSERT_EQ(SaveSettingsFile(bad, path), kStatusOk);
    SettingsRecord loaded = Edited();
    EXPECT_EQ(LoadSettingsFile(path, loaded), kStatusFailed) << c.what;
    EXPECT_TRUE(SameEverywhere(loaded, SettingsRecord())) << c.what;
  }
}

TEST_F(SettingsFileTest, AFavouriteColourWithItsTopByteSetIsReadAsTheAutomaticColour) {
  // The colour button's Automatic (CLR_DEFAULT) or any value that is no
  // colour: the file keeps its other values, the colour becomes the one the
  // button shows for Automatic.
  for (COLORREF stored : {0xFF000000u, 0x01000000u, 0xFFFFFFFFu}) {
    // Red, green and blue take the low 24 bits, and each of the three values has a bit set above
    // them.
    SettingsRecord record = Edited();
    record.m_FavoriteColor = stored;
    ASSERT_EQ(SaveSettingsFile(record, path), 100);
    SettingsRecord loaded;
    LoadSettingsFile(path, loaded);
    EXPECT_EQ(loaded.m_FavoriteColor, GetSysColor(COLOR_APPWORKSPACE)) << stored;
    // The replaced colour is copied into the expected record, so the comparison below tells
    // whether the other fields were kept.
    record.m_FavoriteColor = loaded.m_FavoriteColor;
    EXPECT_TRUE(SameEverywhere(loaded, record)) << stored;
  }
}

TEST_F(SettingsFileTest, DamagedFilesNeverLoadGarbage) {
  SettingsRecord good = Edited();
  ASSERT_EQ(SaveSettingsFile(good, path), kStatusOk);
  const std::string bytes = Bytes();

  // Every truncation yields the defaults.
  for (size_t n = 0; n < bytes.size(); ++n) {
    Write(bytes.substr(0, n));
    SettingsRecord loaded = Edited();
    ASSERT_EQ(LoadSettingsFile(path, loaded), kStatusFailed) << "truncated to " << n;
    ASSERT_TRUE(SameEverywhere(loaded, SettingsRecord())) << "truncated to " << n;
  }
  // Every single-bit flip yields an acceptable record (the defaults or a
  // record whose changed field is still in range).
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Where the 12 decimals are stored, for example, flipping bit 0 gives 13, which is refused and
    // ends in the defaults, while flipping bit 2 gives 8, which is in range and is kept. The
    // status is not checked, since both outcomes are right.
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = bytes;
      flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
      Write(flipped);
      SettingsRecord loaded;
      LoadSettingsFile(path, loaded);
      ASSERT_TRUE(loaded.IsAcceptable()) << "byte " << i << " bit " << bit;
    }
  }
  // Random files, some starting with the real header.
  std::mt19937 random(12345);
  // The generator's fixed seed gives the same files on every run, so a reported number can be
  // tried again. Odd numbers begin with 40 bytes of a good file to get further into the load; even
  // ones are random from the first byte, and zero to 399 random bytes follow.
  for (int k = 0; k < 300; ++k) {
    std::string junk = k % 2 ? bytes.substr(0, 40) : std::string();
    const size_t length = random() % 400;
    for (size_t j = 0; j < length; ++j) junk += static_cast<char>(random());
    Write(junk);
    SettingsRecord loaded;
    LoadSettingsFile(path, loaded);
    ASSERT_TRUE(loaded.IsAcceptable()) << "random file " << k;
  }
}

TEST_F(SettingsFileTest, AFailedSaveLeavesTheOldFileIntact) {
  SettingsRecord old = Edited();
  ASSERT_EQ(SaveSettingsFile(old, path), kStatusOk);
  const std::string before = Bytes();
  // The temporary file's name is taken by a folder, so it cannot be written.
  std::filesystem::create_directories(w32sim::ToUtf8(path) + ".tmp" + std::to_string(::getpid()));
  SettingsRecord other;
  // The test relies on the temporary name being the path with .tmp and the process id. If
  // SaveSettingsFile named it otherwise, the folder would not be in its way and the save would
  // succeed.
  EXPECT_EQ(SaveSettingsFile(other, path), kStatusFailed);
  EXPECT_EQ(Bytes(), before);
  // Parent folders that do not exist are not created by the save; it fails.
  EXPECT_EQ(SaveSettingsFile(other, w32sim::FromUtf8(dir + "/no/such/folder/settings.dat")), kStatusFailed);
}

TEST_F(SettingsFileTest, SavedCopiesAreFlooredAndTheRecordKeepsItsValues) {
  AppContext app;
  // The context's own list is replaced, so that SaveSettingsEverywhere writes to the scratch file
  // and not to the user's settings.
  app.m_SettingsPaths = {path};
  // A tolerance of 0.0 is written as 0.0001 while the record goes on holding 0.0. Values exactly
  // on the floor, 0.0001 and 1e-06, and those above it are written unchanged.
  struct Case {
    double tolerance, scale, savedTolerance, savedScale;
  } cases[] = {
      {0.0, 0.0, 0.0001, 1e-06},
      {-3.0, -1.0, 0.0001, 1e-06},
      {0.0001, 1e-06, 0.0001, 1e-06},
      {0.5, 2.0, 0.5, 2.0},
  };
  for (const Case& c : cases) {
    SettingsRecord r;
    r.m_CustomTolerance = c.tolerance;
    r.m_ScaleFactor = c.scale;
    EXPECT_EQ(r.EffectiveCustomTolerance(), c.savedTolerance);
    EXPECT_EQ(r.EffectiveScaleFactor(), c.savedScale);
    SaveSettingsEverywhere(r, app);
    EXPECT_EQ(r.m_CustomTolerance, c.tolerance);
    SettingsRecord loaded;
    LoadSettingsFile(path, loaded);
    EXPECT_EQ(loaded.m_CustomTolerance, c.savedTolerance);
    EXPECT_EQ(loaded.m_ScaleFactor, c.savedScale);
  }
}

TEST(SettingsRecord, TextHeightsOfZeroOrBelowGiveTheDefaultHeight) {
  // Only zero and below give 1.0. Any positive height counts, so 1e-300 is kept as it is.
  for (double height : {0.0, -2.0, 1e-300, 2.5}) {
    SettingsRecord r;
    r.m_TextHeight = height;
    r.m_TableTextHeight = height;
    EXPECT_EQ(r.EffectiveTextHeight(), height > 0 ? height : 1.0);
    EXPECT_EQ(r.EffectiveTableTextHeight(), height > 0 ? height : 1.0);
  }
}

TEST(SettingsRecord, IsSameAsComparesWhatTheSheetEdits) {
  SettingsRecord a, b;
  EXPECT_TRUE(a.IsSameAs(b));
  // Neither the version nor the dialog's geometry makes two records differ, so a moved dialog or a
  // resized column does not count as an edit.
  b.m_Version = 1.4;
  b.m_ResultsDialogX = 5;
  b.m_ResultsDialogWidth = 900;
  b.m_ColumnWidths = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(a.IsSameAs(b));
  b.m_IndexPrefix = L"Area-";
  EXPECT_FALSE(a.IsSameAs(b));
  SettingsRecord c;
  // The next double above 1.0 must already count as different: heights are compared exactly,
  // without a tolerance.
  c.m_TableTextHeight = std::nextafter(1.0, 2.0);
  EXPECT_FALSE(a.IsSameAs(c));
}

TEST(SettingsRecord, CopiesCarryTheCurrentVersionButCopyFromTakesEverything) {
  SettingsRecord old;
  old.m_Version = 1.4;
  // The copy constructor does not take over the version, so a copy of a 1.4 record says 1.5;
  // CopyFrom below does take it.
  SettingsRecord copy(old);
  EXPECT_EQ(copy.m_Version, 1.5);
  SettingsRecord target;
  target.CopyFrom(old);
  EXPECT_EQ(target.m_Version, 1.4);
}

// Points g_pSettings at a record of the fixture's own, without an AppContext. It is set back to
// null after each test because the record is destroyed with the fixture and the pointer would
// dangle.
class CurrentSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { g_pSettings = &record; }
  void TearDown() override { g_pSettings = nullptr; }
  SettingsRecord record;
};

TEST_F(CurrentSettingsTest, TheFavoriteColorIsReadRedGreenBlueFromTheLowByte) {
  record.m_FavoriteColor = 0x00336699;  // blue 0x33, green 0x66, red 0x99
  const AcCmColor color = GetFavoriteColor();
  EXPECT_EQ(color.red(), 0x99);
  EXPECT_EQ(color.green(), 0x66);
  EXPECT_EQ(color.blue(), 0x33);
}

TEST_F(CurrentSettingsTest, AnAutomaticFavoriteColorIsTheColourTheButtonShowsNotBlack) {
  // The low 24 bits are all zero, so taking the colour from them without a look at the top byte
  // would give black.
  record.m_FavoriteColor = 0xFF000000;
  const AcCmColor color = GetFavoriteColor();
  const COLORREF automatic = GetSysColor(COLOR_APPWORKSPACE);
  EXPECT_EQ(color.red(), GetRValue(automatic));
  EXPECT_EQ(color.green(), GetGValue(automatic));
  EXPECT_EQ(color.blue(), GetBValue(automatic));
}

TEST_F(CurrentSettingsTest, ColumnWidthsAreClampedToTheDialog) {
  // A width below 10 rises to 10, so 5 becomes 10. A column wider than the dialog is cut to 70
  // percent of it: 900 in a dialog of 800 becomes 560, but in one of 1000 it stays. A list that
  // does not have six widths is dropped for the default ones.
  struct Case {
    int dialogWidth;
    std::deque<int> widths, stored;
  } cases[] = {
      {1000, {5, 200, 900, 70, 85, 85}, {10, 200, 900, 70, 85, 85}},
      {800, {5, 200, 900, 70, 85, 85}, {10, 200, 560, 70, 85, 85}},
      {1000, {100, 200, 300, 400}, {70, 85, 85, 70, 85, 85}},
      {1000, {}, {70, 85, 85, 70, 85, 85}},
  };
  for (const Case& c : cases) {
    record.m_ResultsDialogWidth = c.dialogWidth;
    StoreColumnWidths(c.widths);
    EXPECT_EQ(record.m_ColumnWidths, c.stored);
  }
}

}  // namespace
