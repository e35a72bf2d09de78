// The editor: the command stack and the command line.
#pragma once

#include <arx/rx.h>

// Command flags.
#define ACRX_CMD_MODAL 0x00000000
#define ACRX_CMD_TRANSPARENT 0x00000001
#define ACRX_CMD_USEPICKSET 0x00000002
#define ACRX_CMD_REDRAW 0x00000004
#define ACRX_CMD_NOPERSPECTIVE 0x00000008
#define ACRX_CMD_NOMULTIPLE 0x00000010
#define ACRX_CMD_NOTILEMODE 0x00000020
#define ACRX_CMD_NOPAPERSPACE 0x00000040
#define ACRX_CMD_SESSION 0x00200000

typedef void (*AcRxFunctionPtr)();

class AcEdUIContext;
class AcEdCommand;

// The registry entry "ACAD_REGISTERED_COMMANDS": the commands by group.
class AcEdCommandStack : public AcRxObject {
  ARX_DECLARE_CLASS(AcEdCommandStack)
 public:
  Acad::ErrorStatus addCommand(const ACHAR* groupName, const ACHAR* globalName, const ACHAR* localName,
                               Adesk::Int32 flags, AcRxFunctionPtr function, AcEdUIContext* uiContext = nullptr,
                               int functionCode = -1, HINSTANCE resourceHandle = nullptr,
                               AcEdCommand** commandOut = nullptr);
  Acad::ErrorStatus removeCmd(const ACHAR* groupName, const ACHAR* globalName);
  Acad::ErrorStatus removeGroup(const ACHAR* groupName);
};

// Writes to the command line; the format follows the platform's wide printf
// ("%s" takes a wide string).
int acutPrintf(const ACHAR* format, ...);

// The host's main window and the window of the current drawing.
HWND adsw_acadMainWnd();
HWND adsw_acadDocWnd();
