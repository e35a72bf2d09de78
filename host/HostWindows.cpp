/*
 * Creates the main window with the document window as its child and keeps both registered by name
 * while the object lives. MainProc fits the child to the client area and DocumentProc paints the
 * drawing on WM_PAINT. The classes must be registered before the windows are created, and the
 * parent before its child.
 */
#include "host/HostWindows.h"

#include <arx/standin.h>
#include <win32/standin.h>

namespace {

// The document window shows the drawing as the view picture does: the
// drawing in the current view with the transient graphics over it.
LRESULT CALLBACK DocumentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Reports the background as erased, so the class brush is not painted before the picture.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client{};
      GetClientRect(window, &client);
      arxsim::PaintView(dc, client);
      EndPaint(window, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      // There is no child yet when a size arrives during the main window's creation. The low word
      // of lParam is the client width, the high word its height.
      HWND document = GetWindow(window, GW_CHILD);
      if (document) MoveWindow(document, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    }
    case WM_CLOSE:
      return 0;  // the session ends with QUIT, not with the window
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void RegisterClasses() {
  // The static's initialiser runs once, so another HostWindows does not register the classes
  // again.
  static bool done = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MainProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = L"CadHostMain";
    RegisterClassExW(&wc);
    wc.lpfnWndProc = DocumentProc;
    // Without CS_DBLCLKS a double click would arrive as two plain presses.
    wc.style = CS_DBLCLKS;
    wc.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"CadHostDocument";
    RegisterClassExW(&wc);
    return true;
  }();
  (void)done;
}

}  // namespace

HostWindows::HostWindows(const std::wstring& drawingName) {
  RegisterClasses();
  std::wstring name = drawingName.empty() ? L"Drawing1.dxf" : drawingName;
  m_Main = CreateWindowExW(0, L"CadHostMain", (L"cadhost - [" + name + L"]").c_str(),
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1600, 1000, nullptr, nullptr, nullptr, nullptr);
  RECT client{};
  GetClientRect(m_Main, &client);
  m_Document = CreateWindowExW(0, L"CadHostDocument", name.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                               0, 0, client.right, client.bottom, m_Main, nullptr, nullptr, nullptr);
  ShowWindow(m_Main, SW_SHOWNORMAL);
  SetForegroundWindow(m_Main);
  SetFocus(m_Document);
  w32sim::NameWindow(L"main", m_Main);
  w32sim::NameWindow(L"document", m_Document);
}

HostWindows::~HostWindows() {
  // The names go first, so they never refer to destroyed windows; destroying the main window takes
  // its child along.
  w32sim::NameWindow(L"main", nullptr);
  w32sim::NameWindow(L"document", nullptr);
  if (IsWindow(m_Main)) DestroyWindow(m_Main);
}
