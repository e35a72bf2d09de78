// :save FILE.dxf writes the working drawing as DXF, with whatever the
// module added to it. The drawing is written only where the user says.
#include "DrawingVerbs.h"

#include <arx/db_standin.h>
#include <win32/standin.h>

#include "VerbText.h"

namespace {

std::wstring Save(const std::wstring& arguments) {
  std::wstring path = TrimText(arguments);
  if (path.empty()) return L"usage: :save FILE.dxf";
  arxsim::DrawingError error;
  if (!arxsim::WriteDxf(acdbHostApplicationServices()->workingDatabase(), path, error)) return error.Text();
  w32sim::ConsoleWrite(L"\nSaved " + path + L".");
  for (const auto& skipped : arxsim::LastSkippedOnWrite())
    w32sim::ConsoleWrite(L"\n" + std::to_wstring(skipped.second) + L" " + skipped.first +
                         L" written as the entities it explodes into.");
  w32sim::ConsoleWrite(L"\n");
  return L"";
}

}  // namespace

void RegisterDrawingVerbs() { w32sim::RegisterVerb(L"save", Save, L":save FILE.dxf  write the drawing as DXF"); }
