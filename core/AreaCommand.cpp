#include "core/AreaCommand.h"

#include <arx/ed.h>
#include <win32/base.h>
#include <win32/user.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "core/AppContext.h"
#include "core/DialogHandOver.h"
#include "core/MessageBoxes.h"
#include "core/MessageIds.h"
#include "core/ModuleVersion.h"
#include "core/ResultsLoop.h"
#include "core/RunContext.h"
#include "core/SettingsFile.h"
#include "core/TextServices.h"

namespace {
// The pause between the processing dialog and the interactive stage.
constexpr DWORD kAfterProcessingMs = 150;
}  // namespace

void RunAreaCommand() {
  // Nothing may leave the command into the host: an unexpected error ends
  // the run, and the run context's end (held below) still relocks the
  // layers and erases the temporary block on the way out.
  try {
    std::unique_ptr<AppContext> app(new AppContext);
    ForgetEngineWarnings();

    const std::wstring productName = GetText(kMsgProductName);
    std::wstring version;
    GetModuleFileVersion(version);
    acutPrintf(L"\n%s v. %s started...", productName.c_str(), version.c_str());

    std::unique_ptr<CDivData> run(new CDivData);
    if (run->HasImpliedSelection() || run->SelectObjects() == kStatusOk) {
      std::unique_ptr<ProcessingDialog> dialog = MakeProcessingDialog(kDataDialogProcessing);
      const INT_PTR result = dialog->RunModal(GetActiveWindow());
      if (result != kDataDialogCancelled) {
        Sleep(kAfterProcessingMs);
        if (g_ProcessState == kProcessRegionsFound) RunResultsLoop(run.get());
      }
      dialog.reset();
      acedSSSetFirst(nullptr, nullptr);
    }
    SaveSettingsEverywhere(*g_pSettings, *app);
    run.reset();
    app.reset();
  } catch (const std::exception& e) {
    OutputDebugStringW((L"\nThe command ended on an unexpected error: " + std::wstring(e.what(), e.what() + std::strlen(e.what()))).c_str());
  } catch (...) {
    OutputDebugStringW(L"\nThe command ended on an unexpected error");
  }
}
