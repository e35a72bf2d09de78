// :save FILE.dxf writes the working drawing as DXF, with whatever the
// module added to it. The drawing is written only where the user says; the
// file name may be quoted.
#include "host/HostVerbs.h"

#include <arx/db_standin.h>
#include <win32/standin.h>

#include "host/VerbText.h"

std::wstring SaveVerb(const std::wstring& arguments) {
  std::wstring path = RestAfter(arguments, 0);
  if (path.empty()) return L"usage: :save FILE.dxf";
  std::wstring why;
  if (!CheckFileName(path, &why)) return why;
  arxsim::DrawingError error;
  if (!arxsim::WriteDxf(acdbHostApplicationServices()->workingDatabase(), path, error)) return error.Text();
  w32sim::ConsoleWrite(L"\nSaved " + path + L".");
  for (const auto& skipped : arxsim::LastSkippedOnWrite())
    w32sim::ConsoleWrite(L"\n" + std::to_wstring(skipped.second) + L" " + skipped.first +
                         L" written as the entities it explodes into.");
  w32sim::ConsoleWrite(L"\n");
  return L"";
}
