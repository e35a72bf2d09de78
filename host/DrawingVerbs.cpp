// :save FILE.dxf writes the working drawing as DXF, with whatever the
// module added to it. The drawing is written only where the user says.
#include "DrawingVerbs.h"

#include <arx/db_standin.h>
#include <win32/standin.h>

namespace {

std::wstring Trim(const std::wstring& s) {
  size_t a = s.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return L"";
  size_t b = s.find_last_not_of(L" \t");
  return s.substr(a, b - a + 1);
}

std::wstring Save(const std::wstring& arguments) {
  std::wstring path = Trim(arguments);
  if (path.empty()) return L"usage: :save FILE.dxf";
  arxsim::DrawingError error;
  if (!arxsim::WriteDxf(acdbHostApplicationServices()->workingDatabase(), path, error)) return error.Text();
  w32sim::ConsoleWrite(L"\nSaved " + path + L".");
  for (const auto& skipped : arxsim::LastSkippedOnWrite())
    w32sim::ConsoleWrite(L"\n" + std::to_wstring(skipped.second) + L" " + skipped.first +
                         L" written as the entities it explodes into.");
  return L"";
}

}  // namespace

void RegisterDrawingVerbs() { w32sim::RegisterVerb(L"save", Save, L":save FILE.dxf  write the drawing as DXF"); }
