// System metrics, parameters and colours of a fixed classic look at 96 dots
// per inch, the monitors of a configurable layout, environment expansion, the
// version, thread priorities (set as the threads' nice values) and the shell (recorded).
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "wm.h"

namespace {

// Answers questions about the system from fixed tables and a settable monitor list, and records
// priority changes and shell calls so that they can be read back. One mutex guards the lists. It
// is not recursive, so functions whose names end in Locked expect the caller to hold it, while
// Fallback takes it itself and must be called after it is released. Monitor lookups try a direct
// hit first and then leave the choice to Fallback; thread priorities pass through a table of nice
// values in both directions.
std::mutex g_mutex;
// The first entry is the primary monitor. The list must not become empty, since GetSystemMetrics
// and SPI_GETWORKAREA read entry 0 without a check.
std::vector<w32sim::MonitorSpec> g_monitors = {
    {RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, L"\\\\.\\DISPLAY1"}};
// Runs parallel to g_monitors: the handle at an index names the monitor at the same index. Filled
// on demand and emptied when the layout changes.
std::vector<HMONITOR> g_monitorHandles;
std::vector<w32sim::PriorityRequest> g_priorities;
std::vector<w32sim::ShellRequest> g_shell;

// Windows 7's default colours.
const COLORREF kSysColors[31] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(51, 153, 255),  RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(67, 78, 84),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(51, 153, 255),
    RGB(240, 240, 240)};

// Needs g_mutex held. Each lookup calls this before it indexes the handles, because after a layout
// change the list starts out empty.
void EnsureMonitorHandlesLocked() {
  while (g_monitorHandles.size() < g_monitors.size())
    g_monitorHandles.push_back(MrvtHandleFromValue<HMONITOR>(w32sim::detail::NewHandleValue()));
}

// Needs g_mutex held. Returns -1 for a handle that is not in the current layout.
int MonitorIndexLocked(HMONITOR monitor) {
  EnsureMonitorHandlesLocked();
  for (size_t i = 0; i < g_monitors.size(); ++i)
    if (g_monitorHandles[i] == monitor) return static_cast<int>(i);
  return -1;
}

// Picks a monitor when nothing was hit directly. Flags other than MONITOR_DEFAULTTONULL and
// MONITOR_DEFAULTTOPRIMARY count as a request for the nearest one.
HMONITOR Fallback(DWORD flags, POINT p) {
  std::lock_guard<std::mutex> lock(g_mutex);
  EnsureMonitorHandlesLocked();
  if (g_monitors.empty() || flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return g_monitorHandles[0];
  size_t best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < g_monitors.size(); ++i) {
    const RECT& r = g_monitors[i].rect;
    // The distance to the rectangle on each axis, 0 within its span. The right and bottom edges
    // lie outside, hence the + 1: x = 1920 is one pixel away from a monitor that ends at 1920.
    long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    long d = dx * dx + dy * dy;
    // The squared distance is enough for comparing, and the strict test lets the earlier monitor
    // win a tie.
    if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
  }
  return g_monitorHandles[best];
}

std::wstring DefaultVariable(const std::wstring& name) {
  auto env = [](const char* n) -> std::wstring {
    const char* v = std::getenv(n);
    // A variable set to nothing counts as unset, so the fallbacks below apply to it too.
    return v && *v ? w32sim::FromUtf8(v) : std::wstring();
  };
  std::wstring home = env("HOME");
  if (name == L"APPDATA") {
    std::wstring x = env("XDG_CONFIG_HOME");
    // With HOME at /home/me and no XDG_CONFIG_HOME this gives /home/me/.config. Without HOME it
    // stays empty rather than naming a folder in the root.
    return !x.empty() ? x : (home.empty() ? L"" : home + L"/.config");
  }
  if (name == L"LOCALAPPDATA") {
    std::wstring x = env("XDG_DATA_HOME");
    return !x.empty() ? x : (home.empty() ? L"" : home + L"/.local/share");
  }
  if (name == L"USERPROFILE") return home;
  if (name == L"TEMP" || name == L"TMP") {
    std::wstring t = env("TMPDIR");
    return t.empty() ? L"/tmp" : t;
  }
  return L"";
}

}  // namespace

namespace w32sim {

void SetMonitorLayout(const std::vector<MonitorSpec>& monitors) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An empty layout brings back the default monitor, which keeps entry 0 present.
  g_monitors = monitors.empty() ? std::vector<MonitorSpec>{{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, L"\\\\.\\DISPLAY1"}}
                                : monitors;
  // Handles given out earlier belong to the old layout; new ones are made at the next lookup.
  g_monitorHandles.clear();
}

// Returns a copy, so the caller can walk it without the lock while other threads add requests.
std::vector<PriorityRequest> ThreadPriorityRequests() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_priorities;
}

std::vector<ShellRequest> ShellRequests() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_shell;
}

void ClearShellRequests() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shell.clear();
}

}  // namespace w32sim


namespace w32sim {
namespace detail {

namespace {
// Thread priorities and the nice values that stand for them.
const struct {
  int priority;
  // Runs against the priority: the higher the priority, the lower the nice value.
  int nice;
} kPriorityNice[] = {
    {THREAD_PRIORITY_IDLE, 19},        {THREAD_PRIORITY_LOWEST, 10},      {THREAD_PRIORITY_BELOW_NORMAL, 5},
    {THREAD_PRIORITY_NORMAL, 0},       {THREAD_PRIORITY_ABOVE_NORMAL, -5}, {THREAD_PRIORITY_HIGHEST, -10},
    {THREAD_PRIORITY_TIME_CRITICAL, -20},
};
// Handles of the stand-in are small numbers; a thread library's native
// handle (a pthread_t) is an address far above them.
constexpr uintptr_t kSmallHandleLimit = 0x10000;
}  // namespace

// Accepts only the priorities listed in the table; for others *nice is left untouched.
bool NiceOfPriority(int priority, int* nice) {
  for (const auto& row : kPriorityNice)
    if (row.priority == priority) {
      *nice = row.nice;
      return true;
    }
  return false;
}

// Takes the nearest row, since a nice value set elsewhere need not be in the table: 7 is 2 away
// from 5 and 3 from 10, so it reads as THREAD_PRIORITY_BELOW_NORMAL. On a tie the earlier row
// wins, so -15 reads as THREAD_PRIORITY_HIGHEST.
int PriorityOfNice(int nice) {
  int best = THREAD_PRIORITY_NORMAL, distance = 100;
  for (const auto& row : kPriorityNice)
    if (std::abs(row.nice - nice) < distance) {
      distance = std::abs(row.nice - nice);
      best = row.priority;
    }
  return best;
}

bool KernelThreadOf(HANDLE thread, pid_t* tid) {
  // Must come first: the pseudo handle is -2, which as an unsigned number lies far above the limit
  // below and would be taken for a pthread_t.
  if (thread == GetCurrentThread()) {
    *tid = static_cast<pid_t>(::syscall(SYS_gettid));
    return true;
  }
  const uintptr_t value = reinterpret_cast<uintptr_t>(thread);
  // A small number must not reach pthread_getcpuclockid, which would use it as a thread's address.
  if (value < kSmallHandleLimit) return false;
  // The thread's processor-time clock names its kernel thread: the clock id
  // is the complement of the thread id shifted past three flag bits, the
  // per-thread scheduler clock being flags 6.
  clockid_t clock;
  if (pthread_getcpuclockid(static_cast<pthread_t>(value), &clock) != 0) return false;
  // Thread 1234 has the clock id (~1234 << 3) | 6 = -9874. Its low three bits are 6, and shifting
  // it back by three gives -1235, whose complement is 1234.
  if ((clock & 7) != 6) return false;
  *tid = static_cast<pid_t>(~(clock >> 3));
  // A positive clock id would come out negative here and is turned down.
  return *tid > 0;
}

}  // namespace detail
}  // namespace w32sim

extern "C" {

// Copies what it needs under the lock and works on the copies. Pixel sizes are constants; screen
// sizes follow the monitor layout.
int WINAPI GetSystemMetrics(int index) {
  RECT primary, work, virt;
  int count;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    primary = g_monitors[0].rect;
    work = g_monitors[0].work;
    virt = primary;
    // The virtual screen is the box around all monitors: adding one at -1280 .. 0 to the default
    // gives a left edge of -1280 and a width of 3200.
    for (auto& m : g_monitors) UnionRect(&virt, &virt, &m.rect);
    count = static_cast<int>(g_monitors.size());
  }
  switch (index) {
    case SM_CXSCREEN: return primary.right - primary.left;
    case SM_CYSCREEN: return primary.bottom - primary.top;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXSMSIZE: case SM_CYSMSIZE: return 13;
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXMAXTRACK: return (virt.right - virt.left) + 12;
    case SM_CYMAXTRACK: return (virt.bottom - virt.top) + 12;
    case SM_CXMAXIMIZED: return (work.right - work.left) + 8;
    case SM_CYMAXIMIZED: return (work.bottom - work.top) + 8;
    case SM_CXFULLSCREEN: return work.right - work.left;
    // The work area less the 19 pixels of SM_CYCAPTION: 1040 - 19 = 1021 with the default monitor.
    case SM_CYFULLSCREEN: return work.bottom - work.top - 19;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXFOCUSBORDER: case SM_CYFOCUSBORDER: return 1;
    case SM_XVIRTUALSCREEN: return virt.left;
    case SM_YVIRTUALSCREEN: return virt.top;
    case SM_CXVIRTUALSCREEN: return virt.right - virt.left;
    case SM_CYVIRTUALSCREEN: return virt.bottom - virt.top;
    case SM_CMONITORS: return count;
    case SM_MOUSEPRESENT: case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    // An unknown index gives 0, which a caller cannot tell from a metric that is really 0.
    default: return 0;
  }
}

// An index outside the table gives 0, the same value as black.
DWORD WINAPI GetSysColor(int index) {
  if (index < 0 || index >= static_cast<int>(sizeof kSysColors / sizeof kSysColors[0])) return 0;
  return kSysColors[index];
}

BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT) {
  // Rows per wheel notch, or WHEEL_PAGESCROLL for a page per notch.
  static std::atomic<UINT> wheelScrollLines{3};
  switch (action) {
    case SPI_GETWHEELSCROLLLINES:
      if (!data) return FALSE;
      *static_cast<UINT*>(data) = wheelScrollLines;
      return TRUE;
    case SPI_SETWHEELSCROLLLINES:
      wheelScrollLines = param;
      return TRUE;
    case SPI_GETFLATMENU:
    case SPI_GETDROPSHADOW:
    case SPI_GETKEYBOARDCUES:
      if (!data) return FALSE;
      *static_cast<BOOL*>(data) = TRUE;
      return TRUE;
    case SPI_GETMOUSEHOVERTIME:
      if (!data) return FALSE;
      *static_cast<UINT*>(data) = 400;
      return TRUE;
    case SPI_GETWORKAREA: {
      if (!data) return FALSE;
      std::lock_guard<std::mutex> lock(g_mutex);
      *static_cast<RECT*>(data) = g_monitors[0].work;
      return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS: {
      auto* ncm = static_cast<NONCLIENTMETRICSW*>(data);
      if (!ncm || ncm->cbSize < sizeof(NONCLIENTMETRICSW) - sizeof(int)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      UINT size = ncm->cbSize;
      std::memset(ncm, 0, size);
      ncm->cbSize = size;
      // The platform's message face at 8 points, as its classic metrics
      // give it, whose widths the stand-in's Tahoma has.
      LOGFONTW font{};
      font.lfHeight = -11;
      font.lfWeight = FW_NORMAL;
      font.lfCharSet = DEFAULT_CHARSET;
      std::wcscpy(font.lfFaceName, L"Tahoma");
      ncm->iBorderWidth = 1;
      ncm->iScrollWidth = ncm->iScrollHeight = 17;
      ncm->iCaptionWidth = ncm->iCaptionHeight = 18;
      ncm->iSmCaptionWidth = ncm->iSmCaptionHeight = 14;
      ncm->iMenuWidth = ncm->iMenuHeight = 19;
      ncm->lfCaptionFont = ncm->lfSmCaptionFont = ncm->lfMenuFont = ncm->lfStatusFont = ncm->lfMessageFont = font;
      return TRUE;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

// The lock ends with the inner block because Fallback takes the same mutex and would otherwise
// deadlock. Where monitors overlap, the first in the list wins.
HMONITOR WINAPI MonitorFromPoint(POINT point, DWORD flags) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    EnsureMonitorHandlesLocked();
    for (size_t i = 0; i < g_monitors.size(); ++i)
      if (PtInRect(&g_monitors[i].rect, point)) return g_monitorHandles[i];
  }
  return Fallback(flags, point);
}

HMONITOR WINAPI MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (!rect) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    EnsureMonitorHandlesLocked();
    long bestArea = 0;
    int best = -1;
    for (size_t i = 0; i < g_monitors.size(); ++i) {
      RECT part;
      if (IntersectRect(&part, rect, &g_monitors[i].rect)) {
        long area = static_cast<long>(part.right - part.left) * (part.bottom - part.top);
        // The monitor with the largest share wins and a tie stays with the earlier one. A
        // rectangle from x = 1800 to 2100 over two monitors that meet at 1920 has 120 columns on
        // the first and 180 on the second, so the second is chosen.
        if (area > bestArea) bestArea = area, best = static_cast<int>(i);
      }
    }
    if (best >= 0) return g_monitorHandles[static_cast<size_t>(best)];
  }
  // Off every monitor, the rectangle is judged by its centre.
  return Fallback(flags, POINT{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2});
}

HMONITOR WINAPI MonitorFromWindow(HWND window, DWORD flags) {
  RECT r;
  // Without a valid window the flags alone decide, with the nearest monitor measured from the
  // origin.
  if (!GetWindowRect(window, &r)) return Fallback(flags, POINT{0, 0});
  // An empty rectangle intersects nothing, so a window without size is located by its corner.
  if (IsRectEmpty(&r)) return MonitorFromPoint(POINT{r.left, r.top}, flags);
  return MonitorFromRect(&r, flags);
}

BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
  // cbSize tells which of the two structures the caller passed, and so whether there is a device
  // name to fill.
  if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) return FALSE;
  std::lock_guard<std::mutex> lock(g_mutex);
  int i = MonitorIndexLocked(monitor);
  if (i < 0) return FALSE;
  const auto& m = g_monitors[static_cast<size_t>(i)];
  info->rcMonitor = m.rect;
  info->rcWork = m.work;
  info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  if (info->cbSize == sizeof(MONITORINFOEXW)) {
    auto* ex = reinterpret_cast<MONITORINFOEXW*>(info);
    std::wcsncpy(ex->szDevice, m.device.c_str(), CCHDEVICENAME - 1);
    // wcsncpy adds no terminator when the name fills the space.
    ex->szDevice[CCHDEVICENAME - 1] = 0;
  }
  return TRUE;
}

// Asks the wide version and converts the device name to UTF-8. It holds no lock of its own, since
// GetMonitorInfoW takes g_mutex.
BOOL WINAPI GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXA))) return FALSE;
  DWORD size = info->cbSize;
  MONITORINFOEXW wide{};
  wide.cbSize = sizeof wide;
  if (!GetMonitorInfoW(monitor, reinterpret_cast<LPMONITORINFO>(&wide))) return FALSE;
  info->rcMonitor = wide.rcMonitor;
  info->rcWork = wide.rcWork;
  info->dwFlags = wide.dwFlags;
  if (size == sizeof(MONITORINFOEXA)) {
    std::string device = w32sim::ToUtf8(wide.szDevice);
    auto* ex = reinterpret_cast<MONITORINFOEXA*>(info);
    std::strncpy(ex->szDevice, device.c_str(), CCHDEVICENAME - 1);
    ex->szDevice[CCHDEVICENAME - 1] = 0;
  }
  return TRUE;
}

// Returns the length needed, terminator included, whether or not the text was written. A caller
// must compare it with its size: on a short buffer the destination is left untouched.
DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring in = source, out;
  for (size_t i = 0; i < in.size();) {
    size_t end = in[i] == L'%' ? in.find(L'%', i + 1) : std::wstring::npos;
    // A percent sign without a partner, or directly followed by another, is copied as plain text,
    // and the scan goes on at the next character.
    if (end == std::wstring::npos || end == i + 1) {
      out += in[i++];
      continue;
    }
    std::wstring name = in.substr(i + 1, end - i - 1);
    std::wstring upper;
    for (wchar_t c : name) upper += static_cast<wchar_t>(std::towupper(c));
    const char* v = std::getenv(w32sim::ToUtf8(name).c_str());
    // Names are matched as written first and then in upper case, because the environment here
    // distinguishes case while Windows names do not.
    if (!v) v = std::getenv(w32sim::ToUtf8(upper).c_str());
    std::wstring value = v ? w32sim::FromUtf8(v) : DefaultVariable(upper);
    // A variable that exists but is empty expands to nothing; only one that is neither set nor has
    // a default is unknown.
    if (!v && value.empty()) {
      out += in.substr(i, end - i);  // an unknown variable stays as it was written
      // The closing percent sign is not consumed, as it may open the next variable: %NOPE%HOME%
      // becomes %NOPE followed by the value of HOME.
      i = end;
      continue;
    }
    out += value;
    i = end + 1;
  }
  DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (destination && size >= needed) std::wmemcpy(destination, out.c_str(), needed);
  return needed;
}

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Version 6.1 is Windows 7, in line with the colours above.
  info->dwMajorVersion = 6;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 7601;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::wcscpy(info->szCSDVersion, L"Service Pack 1");
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
    ex->wServicePackMajor = 1;
    ex->wServicePackMinor = 0;
    ex->wProductType = 1;
  }
  return TRUE;
}

// A pseudo handle, not a real one: it means whichever thread uses it, so passing it to another
// thread makes it name that thread.
HANDLE WINAPI GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

// Checks the arguments, applies the nice value and records the request last, so the list holds
// only changes that the system accepted.
BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) {
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  int nice = 0;
  if (!w32sim::detail::NiceOfPriority(priority, &nice)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pid_t tid = 0;
  if (!w32sim::detail::KernelThreadOf(thread, &tid)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The system's own scheduler takes the priority as the thread's nice
  // value; raising it above normal needs the right to do so.
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0) {
    SetLastError(errno == EPERM || errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  // The thread id is recorded only for the pseudo handle; other handles get 0.
  DWORD id = thread == GetCurrentThread() ? GetCurrentThreadId() : 0;
  g_priorities.push_back(w32sim::PriorityRequest{thread, id, priority});
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE thread) {
  pid_t tid = 0;
  if (!thread || !w32sim::detail::KernelThreadOf(thread, &tid)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  // A nice value of -1 is a valid answer, so errno, cleared beforehand, is what tells it from a
  // failure.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (nice == -1 && errno != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return w32sim::detail::PriorityOfNice(nice);
}

// Starts nothing: the request is stored for ShellRequests, and success is reported for any
// structure of the right size.
BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto text = [](LPCWSTR s) { return s ? std::wstring(s) : std::wstring(); };
  {
    // The strings are copied, so the record outlives the caller's buffers. The lock is released
    // before the debug output.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_shell.push_back(w32sim::ShellRequest{text(info->lpVerb), text(info->lpFile), text(info->lpParameters),
                                           text(info->lpDirectory), info->nShow, info->fMask, info->hwnd});
  }
  OutputDebugStringW((L"ShellExecuteExW: " + text(info->lpVerb) + L" " + text(info->lpFile) + L" (recorded)\n").c_str());
  // Values above 32 mean success by the convention of ShellExecute.
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(33));
  // There is no process, so a caller that asked for its handle gets null and must not wait on it.
  info->hProcess = nullptr;
  return TRUE;
}

HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               int show) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = directory;
  info.nShow = show;
  // The result needs no check, because cbSize is set correctly above and that is the one thing
  // ShellExecuteExW rejects here.
  ShellExecuteExW(&info);
  return info.hInstApp;
}

}  // extern "C"
