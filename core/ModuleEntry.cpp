// The DLL entry, the host's module entry and the command registration.
#include "core/ModuleEntry.h"

#include <arx/ed.h>
#include <arx/rx.h>
#include <win32/commctrl.h>
#include <win32/gdiplus.h>
#include <win32/user.h>
#include <wtl/atl.h>

#include "core/AreaCommand.h"
#include "core/DialogHandOver.h"
#include "engine/Engine.h"
#include "core/MessageBoxes.h"
#include "common/ProductInfo.h"

HINSTANCE g_hModuleInstance = nullptr;
ULONG_PTR g_GdiplusToken = 0;

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
END_OBJECT_MAP()

namespace {

void TraceToDebugger(const std::wstring& text) { OutputDebugStringW(text.c_str()); }

constexpr Adesk::Int32 kCommandFlags = ACRX_CMD_USEPICKSET | ACRX_CMD_REDRAW;

struct CommandRow {
  const wchar_t* globalName;
  const wchar_t* localName;
};

// Registered in this order into one group, both bound to the one command.
const CommandRow kCommands[] = {
    {L"_MORVANTIDE", L"MORVANTIDE"},
    {L"_MRVT", L"MRVT"},
};

AcEdCommandStack* CommandStack() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

AcRxDynamicLinker* DynamicLinker() { return AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker")); }

// GDI+ is started when the host initialises the module rather than in
// DllMain: starting it under the loader lock can deadlock.
void StartGdiplus() {
  if (g_GdiplusToken != 0) return;
  Gdiplus::GdiplusStartupInput input(nullptr, FALSE, FALSE);
  if (Gdiplus::GdiplusStartup(&g_GdiplusToken, &input, nullptr) != Gdiplus::Ok) g_GdiplusToken = 0;
}

void StopGdiplus() {
  if (g_GdiplusToken == 0) return;
  Gdiplus::GdiplusShutdown(g_GdiplusToken);
  g_GdiplusToken = 0;
}

}  // namespace

void RegisterCommands() {
  AcEdCommandStack* stack = CommandStack();
  if (!stack) return;
  for (const CommandRow& row : kCommands) {
    stack->addCommand(kCommandGroup, row.globalName, row.localName, kCommandFlags, RunAreaCommand, nullptr, -1,
                      g_hModuleInstance);
  }
}

void UnregisterCommands() {
  if (AcEdCommandStack* stack = CommandStack()) stack->removeGroup(kCommandGroup);
}

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DefWindowProcW(nullptr, 0, 0, 0);
    INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    _Module.Init(ObjectMap, instance);
    g_hModuleInstance = instance;
  } else if (reason == DLL_PROCESS_DETACH) {
    StopGdiplus();  // in case the host never sent the unload message
    _Module.Term();
  }
  return TRUE;
}

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message,
                                                                                   void* appId) {
  switch (message) {
    case AcRx::kInitAppMsg:
      if (AcRxDynamicLinker* linker = DynamicLinker()) {
        linker->unlockApplication(appId);
        linker->registerAppMDIAware(appId);
      }
      StartGdiplus();
      // The engine's internal error codes reach the user as warning boxes
      // (one for each code in a run), its traces the debugger output.
      SetEngineWarningSink(&ShowEngineWarning);
      SetEngineTraceSink(&TraceToDebugger);
      RegisterCommands();
      break;
    case AcRx::kUnloadAppMsg:
      UnregisterCommands();
      // The user interface's window classes point into this module.
      UnregisterDialogWindowClasses();
      SetEngineWarningSink(nullptr);
      SetEngineTraceSink(nullptr);
      StopGdiplus();
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
