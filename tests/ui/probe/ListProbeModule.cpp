// A module for cadhost, for tests only: its command LISTPROBE opens the
// window "List probe" holding the test list (control 1248) with 30 rows, so
// that a script can drive the list with the host's pointer and key verbs and
// save pictures of it. The list's notifications are written to the command
// line ("list: -1501 row 3 column 1"). LISTPROBEDUMP writes the columns as
// the list shows them and the first rows as the model holds them, in its
// own column order, as an export would write them. The product's module has
// no such commands; cadhost loads this one with --module.
#include <arx/ed.h>
#include <arx/rx.h>
#include <win32/windows.h>
#include <wtl/atl.h>

#include <memory>

#include "ui/listctrl/ListWindowClasses.h"

#include "../TestListData.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
END_OBJECT_MAP()

namespace {

const wchar_t kGroup[] = L"MRVT_LIST_PROBE";
constexpr int kListId = 1248;
constexpr int kRows = 30;

class CProbeWindow : public CWindowImpl<CProbeWindow, CWindow, CFrameWinTraits> {
 public:
  DECLARE_WND_CLASS(L"MrvtListProbeWindow")

  BEGIN_MSG_MAP(CProbeWindow)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
  END_MSG_MAP()

  CTestListData m_List;

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
    RECT client;
    GetClientRect(&client);
    if (!m_List.Create(m_hWnd, client, L"", 0, 0, static_cast<UINT>(kListId)) || !m_List.SetupColumns()) return -1;
    const wchar_t* notes[] = {L"outer wall", L"hall", L"kitchen", L"bath", L"store"};
    for (int i = 0; i < kRows; ++i)
      m_List.AddItem(TestRow{L"Area_" + std::to_wstring(i + 1), (i * 37) % 101, notes[i % 5]});
    m_List.SetColumnWidth(1, 80);  // room for the header's image, text and sort arrow
    return 0;
  }
  LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&) {
    if (m_List.IsWindow()) m_List.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
    return 0;
  }
  LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL&) {
    const auto* n = reinterpret_cast<const ListNotify*>(lParam);
    acutPrintf(L"\nlist: %d row %d column %d", static_cast<int>(n->m_Header.code), n->m_Item, n->m_SubItem);
    return 0;
  }
};

std::unique_ptr<CProbeWindow> g_Window;

void OpenProbeWindow() {
  if (g_Window && g_Window->IsWindow()) {
    g_Window->SetForegroundWindow();
    return;
  }
  g_Window = std::make_unique<CProbeWindow>();
  // Owned by the editor's main window, as a tool window of the editor is:
  // it stays above the editor when a typed line brings the editor forward.
  RECT place{200, 150, 200 + 320, 150 + 360};
  if (!g_Window->Create(adsw_acadMainWnd(), place, L"List probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE)) {
    acutPrintf(L"\nThe list probe window could not be made.");
    g_Window.reset();
    return;
  }
  // Where the list's client area lies in a picture of the window, and its
  // rows, for scripts that look at the pictures.
  CTestListData& list = g_Window->m_List;
  RECT window;
  g_Window->GetWindowRect(&window);
  POINT origin{0, 0};
  list.ClientToScreen(&origin);
  RECT client;
  list.GetClientRect(&client);
  acutPrintf(L"\nlist probe: client %d,%d %dx%d, %d rows of %d, header %d", static_cast<int>(origin.x - window.left),
             static_cast<int>(origin.y - window.top), static_cast<int>(client.right), static_cast<int>(client.bottom),
             list.GetItemCount(), list.RowHeight(), list.HeaderHeight());
}

void DumpProbeList() {
  if (!g_Window || !g_Window->IsWindow()) {
    acutPrintf(L"\nThere is no list probe window.");
    return;
  }
  CTestListData& list = g_Window->m_List;
  static const wchar_t* kTitles[] = {L"Name", L"Count", L"Note"};
  std::wstring columns;
  for (int dataIndex : list.ColumnOrder()) columns += std::wstring(columns.empty() ? L"" : L" | ") + kTitles[dataIndex];
  acutPrintf(L"\nlist columns: %s", columns.c_str());
  for (int row = 0; row < 3; ++row) {
    const TestRow& r = list.Rows()[static_cast<size_t>(row)];
    acutPrintf(L"\nlist row %d: %s,%d,%s", row, r.name.c_str(), r.count, r.note.c_str());
  }
}

void CloseProbeWindow() {
  if (g_Window && g_Window->IsWindow()) g_Window->DestroyWindow();
  g_Window.reset();
}

AcEdCommandStack* CommandStack() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) _Module.Init(ObjectMap, instance);
  else if (reason == DLL_PROCESS_DETACH) _Module.Term();
  return TRUE;
}

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message,
                                                                                   void* appId) {
  if (message == AcRx::kInitAppMsg) {
    if (auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker"))) {
      linker->unlockApplication(appId);
      linker->registerAppMDIAware(appId);
    }
    if (AcEdCommandStack* stack = CommandStack()) {
      stack->addCommand(kGroup, L"LISTPROBE", L"LISTPROBE", ACRX_CMD_MODAL, OpenProbeWindow, nullptr, -1,
                        _Module.GetModuleInstance());
      stack->addCommand(kGroup, L"LISTPROBEDUMP", L"LISTPROBEDUMP", ACRX_CMD_MODAL, DumpProbeList, nullptr, -1,
                        _Module.GetModuleInstance());
    }
  } else if (message == AcRx::kUnloadAppMsg) {
    CloseProbeWindow();
    if (AcEdCommandStack* stack = CommandStack()) stack->removeGroup(kGroup);
    UnregisterWindowClasses();
  }
  return AcRx::kRetOK;
}
