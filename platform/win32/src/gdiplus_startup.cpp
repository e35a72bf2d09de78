// GDI+ start-up and shut-down, with a count of live start-ups so that tests
// can see a module shut down what it started.
#include <win32/gdiplus.h>
#include <win32/standin.h>

#include <mutex>
#include <set>

namespace {
std::mutex g_mutex;
std::set<ULONG_PTR> g_tokens;
ULONG_PTR g_nextToken = 1;
}  // namespace

namespace Gdiplus {

Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (w32sim::InsideDllMain()) {
    OutputDebugStringW(L"GdiplusStartup: refused inside DllMain (loader lock)\n");
    return Win32Error;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  *token = g_nextToken++;
  g_tokens.insert(*token);
  if (output) {
    output->NotificationHook = nullptr;
    output->NotificationUnhook = nullptr;
  }
  return Ok;
}

void WINAPI GdiplusShutdown(ULONG_PTR token) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_tokens.erase(token);
}

}  // namespace Gdiplus

namespace w32sim {
int GdiplusActiveStarts() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<int>(g_tokens.size());
}
}  // namespace w32sim
