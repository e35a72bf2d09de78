// The module loader: DllMain calls, reference counts, failures, module paths,
// and the refusal of GDI+ start-up under the loader lock.
#include <win32/gdiplus.h>
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestPaths.h"

namespace {

// Checks module loading, mostly through a probe library whose trace entries show what ran as it
// was attached and detached. The fixture empties the shared trace log before each test, the test
// loads and frees modules, and ProbeTraces then returns the probe's entries in order. Loaded
// modules outlast a single test within the process, so each successful load of the probe needs its
// own free, or a later test would find no fresh attach in the log. The remaining tests cover
// system library names, load errors and module paths without the probe.
std::wstring ProbePath() { return w32sim::FromUtf8(testpaths::Lib("libdllmain_probe.so")); }

std::vector<std::wstring> ProbeTraces() {
  std::vector<std::wstring> out;
  for (const auto& t : w32sim::Traces())
    if (t.rfind(L"probe: ", 0) == 0) out.push_back(t.substr(7));
  return out;
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { w32sim::ClearTraces(); }
};

TEST_F(LoaderTest, AttachAndDetachFollowTheReferenceCount) {
  HMODULE first = LoadLibraryW(ProbePath().c_str());
  ASSERT_NE(first, nullptr);
  HMODULE second = LoadLibraryW(ProbePath().c_str());
  EXPECT_EQ(first, second);
  // Handles are small integers.
  EXPECT_LT(MrvtHandleValue(first), 0x10000u);

  typedef int (*Answer)();
  auto answer = reinterpret_cast<Answer>(GetProcAddress(first, "ProbeAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(first, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  EXPECT_TRUE(FreeLibrary(second));
  // A detach would have been appended to the log, so the last entry still being the start-up
  // result shows that the first free only lowered the count.
  EXPECT_EQ(ProbeTraces().back(), L"gdiplus 7") << "still attached after one of two frees";
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(ProbeTraces(), (std::vector<std::wstring>{L"attach", L"gdiplus 7", L"detach"}));
  // Two loads were matched by two frees, so a third has no reference left to give up.
  EXPECT_FALSE(FreeLibrary(first));
}

TEST_F(LoaderTest, GdiplusIsRefusedInsideDllMainButStartsOutsideIt) {
  HMODULE probe = LoadLibraryW(ProbePath().c_str());
  ASSERT_NE(probe, nullptr);
  // Entry 0 is the attach; entry 1 holds the status that start-up returned inside DllMain.
  EXPECT_EQ(ProbeTraces()[1], L"gdiplus " + std::to_wstring(Gdiplus::Win32Error));
  FreeLibrary(probe);

  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  // Compared as a difference, so starts already active do not matter.
  int before = w32sim::GdiplusActiveStarts();
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  EXPECT_EQ(w32sim::GdiplusActiveStarts(), before + 1);
  Gdiplus::GdiplusShutdown(token);
  EXPECT_EQ(w32sim::GdiplusActiveStarts(), before);
}

TEST_F(LoaderTest, AFailedAttachUnloadsTheModule) {
  ::setenv("PROBE_FAIL_ATTACH", "1", 1);
  // The variable surrounds this one call, and is cleared before any check, so that later loads
  // attach normally.
  HMODULE probe = LoadLibraryW(ProbePath().c_str());
  ::unsetenv("PROBE_FAIL_ATTACH");
  EXPECT_EQ(probe, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  // The failed attach is still followed by a detach, and with a null handle there is nothing to
  // free here.
  EXPECT_EQ(ProbeTraces(), (std::vector<std::wstring>{L"attach", L"gdiplus 7", L"detach"}));
}

TEST_F(LoaderTest, SystemLibrariesLoadAsTheStandInItself) {
  // The names vary in case and in having an extension, yet each must give the same handle as
  // user32.dll.
  for (const wchar_t* name : {L"USER32.DLL", L"UxTheme.dll", L"gdi32"}) {
    SCOPED_TRACE(w32sim::ToUtf8(name));
    HMODULE module = LoadLibraryW(name);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module, GetModuleHandleW(L"user32.dll"));
    typedef HMONITOR(WINAPI * MonitorFromWindowProc)(HWND, DWORD);
    auto monitorFromWindow = reinterpret_cast<MonitorFromWindowProc>(GetProcAddress(module, "MonitorFromWindow"));
    ASSERT_NE(monitorFromWindow, nullptr);
    EXPECT_EQ(monitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    EXPECT_NE(GetProcAddress(module, "GetMonitorInfoA"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
  }
  // Freeing never unloads it.
  EXPECT_NE(GetProcAddress(GetModuleHandleW(L"user32"), "MonitorFromWindow"), nullptr);
}

TEST_F(LoaderTest, MissingModulesFailWithTheirReason) {
  EXPECT_EQ(LoadLibraryW(L"/no/such/module.so"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryW(L""), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(LoaderTest, ModuleFileNameIsTerminatedAndReportsTruncation) {
  wchar_t full[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, full, MAX_PATH);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
  // The returned length leaves out the terminator.
  std::wstring path(full, n);
  EXPECT_EQ(path.substr(path.find_last_of(L'/') + 1), L"test_platform_win32");
  EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(nullptr));

  wchar_t small[5];
  // With room for 5, the result is 4 characters and a terminator, while the return value is the
  // buffer size.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::wstring(small), path.substr(0, 4));

  EXPECT_EQ(GetModuleFileNameW(MrvtHandleFromValue<HMODULE>(0xFFFF), full, MAX_PATH), 0u);
}

}  // namespace
