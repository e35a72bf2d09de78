// Resources compiled by mrc and found through the resource and version
// functions; and the compiler's errors on bad scripts.
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Scratch.h"
#include "TestPaths.h"
#include "data/probe_ids.h"

namespace {

// A file that cannot be opened gives an empty vector, so callers check the size before they
// compare contents.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies the resource out of the running module. An empty result means it was not found, and the
// error code FindResourceW set is left for the caller to read.
std::vector<unsigned char> ResourceBytes(LPCWSTR name, LPCWSTR type) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, name, type);
  if (!found) return {};
  auto* data = static_cast<unsigned char*>(LockResource(LoadResource(self, found)));
  return std::vector<unsigned char>(data, data + SizeofResource(self, found));
}

std::string DataDir() { return testpaths::SourceDir() + "/tests/platform/win32/data"; }

TEST(CompiledResources, FoundByIdNameAndType) {
  const auto blob = ReadFile(DataDir() + "/blob.bin");
  // Without this check a missing file would be empty and would equal the empty result of a failed
  // lookup.
  ASSERT_EQ(blob.size(), 512u);
  // Four spellings of two resources with the same bytes: a number, the same number as "#201" text,
  // and a name. Names and types match whatever their case.
  struct Case {
    LPCWSTR name;
    LPCWSTR type;
  } cases[] = {
      {MAKEINTRESOURCEW(IDR_BLOB), L"PNG_DATA"},
      {L"#201", L"png_data"},
      {L"NAMEDBLOB", L"PNG_DATA"},
      {L"namedblob", L"Png_Data"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResourceBytes(c.name, c.type), blob);

  EXPECT_TRUE(ResourceBytes(MAKEINTRESOURCEW(999), L"PNG_DATA").empty());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // The name exists, but only under another type, so it is not found.
  EXPECT_TRUE(ResourceBytes(MAKEINTRESOURCEW(IDR_BLOB), RT_BITMAP).empty());
}

TEST(CompiledResources, BitmapsLoseTheirFileHeader) {
  const auto file = ReadFile(DataDir() + "/two_pixels.bmp");
  const auto bitmap = ResourceBytes(MAKEINTRESOURCEW(IDB_TWO_PIXELS), RT_BITMAP);
  // A .bmp file starts with a 14-byte BITMAPFILEHEADER that the resource form leaves out. Should
  // the file be missing, the unsigned subtraction wraps to a huge size and the assertion stops the
  // test.
  ASSERT_EQ(bitmap.size(), file.size() - 14);
  EXPECT_TRUE(std::equal(bitmap.begin(), bitmap.end(), file.begin() + 14));
  uint32_t headerSize;
  std::memcpy(&headerSize, bitmap.data(), 4);
  // The data now begins with the BITMAPINFOHEADER, whose first field is its own size, 40.
  EXPECT_EQ(headerSize, 40u);
}

// Loads the version block of the test program itself before each test. VerQueryValueW returns
// pointers into this block, so it must not be resized while they are in use.
class VersionInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    // Starts as a nonzero value to show that the call really writes 0 to it.
    DWORD handle = 7;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    EXPECT_EQ(handle, 0u);
    ASSERT_GT(size, 0u);
    block.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, handle, size, block.data()));
  }
  std::wstring Text(const wchar_t* key) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    if (!VerQueryValueW(block.data(), key, reinterpret_cast<LPVOID*>(&value), &chars)) return L"<missing>";
    EXPECT_EQ(std::wcslen(value) + 1, chars);
    return value;
  }
  std::vector<unsigned char> block;
};

TEST_F(VersionInfo, FixedInformationCarriesTheEvaluatedNumbers) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &size));
  EXPECT_EQ(size, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 2u);
  EXPECT_EQ(fixed->dwFileVersionLS, (3u << 16) | 45u);
  EXPECT_EQ(fixed->dwProductVersionMS, (4u << 16) | 5u);
  EXPECT_EQ(fixed->dwFileOS, 0x40004u);
}

TEST_F(VersionInfo, StringsAndTranslationAreFoundByPath) {
  WORD* translation = nullptr;
  UINT bytes = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &bytes));
  // One pair of two WORDs, language and code page.
  ASSERT_EQ(bytes, 4u);
  EXPECT_EQ(translation[0], 0x419);
  EXPECT_EQ(translation[1], 1251);

  // The block name joins the translation pair in hexadecimal: 0x0419, then 1251, which is 0x04E3.
  // The lookup ignores case, as the next line shows.
  EXPECT_EQ(Text(L"\\StringFileInfo\\041904E3\\FileVersion"), L"1.2.3.45");
  EXPECT_EQ(Text(L"\\stringfileinfo\\041904e3\\fileversion"), L"1.2.3.45");
  EXPECT_EQ(Text(L"\\StringFileInfo\\041904E3\\Comments"), L"Проверка \"кавычек\"");
  EXPECT_EQ(Text(L"\\StringFileInfo\\040904B0\\FileVersion"), L"<missing>");
  EXPECT_EQ(Text(L"\\StringFileInfo\\041904E3\\NoSuchKey"), L"<missing>");
}

TEST(VersionInfoOfUnknownFiles, Fail) {
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeW(L"/no/such/file.so", &handle), 0u);
  char buffer[16];
  EXPECT_FALSE(GetFileVersionInfoW(L"/no/such/file.so", 0, sizeof buffer, buffer));
}

// The test puts blob.bin here and Compile runs here, so both calls must name the same folder with
// its files kept.
std::string CaseDir() { return testsupport::ScratchDir("mrc_cases"); }

// Runs mrc on a script and returns its exit status and error output.
std::pair<int, std::string> Compile(const std::string& script) {
  const std::string dir = CaseDir();
  const std::string rc = dir + "/case.rc";
  // The temporary stream is closed at the end of this statement, so the script is completely
  // written before mrc reads it.
  std::ofstream(rc) << script;
  const std::string command = testpaths::Bin("mrc") + " " + rc + " -o " + dir + "/case.cpp 2>" + dir + "/err.txt";
  int status = std::system(command.c_str());
  std::ifstream err(dir + "/err.txt");
  // The extra parentheses keep this from being read as a function declaration.
  std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  // std::system returns a wait status, not an exit code. A shell ended by a signal gives -1, which
  // no test accepts as a result.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST(ResourceCompiler, ReportsTheFileAndLineOfEachError) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"1 PNG_DATA \"blob.bin\"\n\n2 PNG_DATA \"missing.bin\"\n", "case.rc:3: error: cannot find file \"missing.bin\""},
      {"\n1 PNG_DATA \"unterminated\n", "case.rc:2: error: unterminated string"},
      {"#frobnicate\n", "case.rc:1: error: unknown directive #frobnicate"},
      {"#ifdef X\n", "case.rc:1: error: missing #endif"},
      {"#include \"nowhere.h\"\n", "case.rc:1: error: cannot find include file \"nowhere.h\""},
      {"1 VERSIONINFO\n FILEVERSION UNDEFINED_NAME,0,0,0\nBEGIN\nEND\n", "case.rc:2: error: cannot evaluate 'UNDEFINED_NAME'"},
      {"1 VERSIONINFO\nBEGIN\n BLOCK \"x\"\n BEGIN\n  JUNK\n END\nEND\n", "case.rc:5: error: expected BLOCK or VALUE"},
      {"1 BITMAP \"case.rc\"\n", "case.rc:1: error: \"case.rc\" is not a BMP file"},
      {"STRINGTABLE\nBEGIN\n 1 \"ok\"\n 2 \"\xC0\xAF\"\nEND\n", "case.rc:4: error: text is not UTF-8"},
      {"STRINGTABLE\nBEGIN\n 1 \"\xED\xA0\x80\"\nEND\n", "case.rc:3: error: text is not UTF-8"},
  };
  // With this file present, the first case fails at missing.bin and not already on its first line.
  std::ofstream(CaseDir() + "/blob.bin") << "x";
  for (const Case& c : cases) {
    auto [status, err] = Compile(c.script);
    EXPECT_EQ(status, 1) << c.script;
    // Searched for within the output, because mrc is given the full path of the script and may
    // print more around the message.
    EXPECT_NE(err.find(c.message), std::string::npos) << "wanted: " << c.message << "\ngot: " << err;
  }
  // The counterpart that must succeed: ID is replaced by its number, and the #error in the skipped
  // branch has no effect.
  EXPECT_EQ(Compile("#define ID 3\n#if 0\n#error skipped\n#endif\nID PNG_DATA \"blob.bin\"\n").first, 0);
}

}  // namespace
