#include "AreaCommand.h"

#include <arx/ed.h>

#include <memory>
#include <string>

#include "AppContext.h"
#include "SettingsRecord.h"
#include "TextServices.h"

void RunAreaCommand() {
  std::unique_ptr<AppContext> app(new AppContext);

  const std::wstring productName = GetText(kMsgProductName);
  std::wstring version;
  GetModuleFileVersion(version);
  acutPrintf(L"\n%s v. %s started...", productName.c_str(), version.c_str());

  SaveSettingsEverywhere(*g_pSettings, *app);
  app.reset();
}
