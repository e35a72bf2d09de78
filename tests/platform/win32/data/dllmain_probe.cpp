// A module whose DllMain reports what the loader does with it, through the
// debugger output (which outlives the module).
#include <win32/gdiplus.h>
#include <win32/windows.h>

#include <cstdlib>
#include <string>

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    OutputDebugStringW(L"probe: attach");
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::Status status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    OutputDebugStringW((L"probe: gdiplus " + std::to_wstring(status)).c_str());
    if (status == Gdiplus::Ok) Gdiplus::GdiplusShutdown(token);
    if (std::getenv("PROBE_FAIL_ATTACH")) return FALSE;
  } else if (reason == DLL_PROCESS_DETACH) {
    OutputDebugStringW(L"probe: detach");
  }
  return TRUE;
}

extern "C" __attribute__((visibility("default"))) int ProbeAnswer() { return 42; }
