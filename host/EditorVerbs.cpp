#include "host/HostVerbs.h"

#include <arx/standin.h>
#include <win32/standin.h>

#include <cwchar>
#include <sstream>
#include <vector>

#include "host/VerbText.h"

std::wstring MoveVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  AcGePoint3d point;
  // The second word must be exactly "cycling" in lower case; any other second word ends in the
  // usage text.
  bool cycling = words.size() == 2 && words[1] == L"cycling";
  // The count tests come first because ParsePointAnswer reads words[0], which exists only when
  // they have passed.
  if (words.empty() || words.size() > 2 || (words.size() == 2 && !cycling) || !arxsim::ParsePointAnswer(words[0], point))
    return L"usage: :move X,Y[,Z] [cycling]";
  arxsim::MoveCursorTo(point, cycling);
  return L"";
}

bool DrawingReady(const std::wstring&) {
  HWND main = adsw_acadMainWnd();
  return !main || IsWindowEnabled(main);
}

std::wstring ZoomVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  if (words.size() != 1) return L"usage: :zoom FACTOR";
  wchar_t* end = nullptr;
  const double factor = std::wcstod(words[0].c_str(), &end);
  if (*end || !arxsim::ZoomView(factor)) return L"FACTOR is a number above 0 (2 shows the drawing twice as large)";
  if (HWND document = adsw_acadDocWnd()) InvalidateRect(document, nullptr, FALSE);
  std::wstring size;
  arxsim::SystemVariableText(L"VIEWSIZE", size);
  w32sim::ConsoleWrite(size + L"\n");
  return L"";
}

std::wstring ViewVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  // Both sizes stay 0 when only the file name is given, and SaveViewPicture receives them like
  // that.
  int width = 0, height = 0;
  if (words.size() == 3) {
    wchar_t* e1 = nullptr;
    wchar_t* e2 = nullptr;
    long w = std::wcstol(words[1].c_str(), &e1, 10), h = std::wcstol(words[2].c_str(), &e2, 10);
    // Each end pointer must rest on the terminating zero, so "800px" is refused. The range is
    // tested while the values are still long, which keeps the narrowing to int below lossless.
    if (*e1 || *e2 || w < 1 || h < 1 || w > 8192 || h > 8192) return L"WIDTH and HEIGHT are pixels from 1 to 8192";
    width = static_cast<int>(w);
    height = static_cast<int>(h);
  } else if (words.size() != 1) {
    return L"usage: :view FILE.png [WIDTH HEIGHT]";
  }
  std::wstring error;
  if (!CheckFileName(words[0], &error)) return error;
  if (!arxsim::SaveViewPicture(words[0], width, height, error)) return error;
  w32sim::ConsoleWrite(L"Saved the view to " + words[0] + L".\n");
  return L"";
}

std::wstring SysVarVerb(const std::wstring& arguments) {
  auto words = SplitWords(arguments);
  if (words.size() != 1) return L"usage: :sysvar NAME";
  std::wstring text;
  // The result of the lookup, not an empty text, decides whether the name is known; a variable
  // with an empty value prints a blank line.
  if (!arxsim::SystemVariableText(words[0], text)) return L"there is no system variable " + words[0];
  w32sim::ConsoleWrite(text + L"\n");
  return L"";
}

std::wstring SelectVerb(const std::wstring& arguments) {
  std::vector<AcDbObjectId> ids;
  std::wstring error;
  // Without arguments the pick-first set is emptied and nothing is printed.
  if (arguments.empty()) {
    arxsim::SetPickFirst({});
    return L"";
  }
  // A selection that fails returns before SetPickFirst is called with the new ids.
  if (!arxsim::SelectEntities(arguments, ids, error)) return error;
  arxsim::SetPickFirst(ids);
  w32sim::ConsoleWrite(std::to_wstring(ids.size()) + L" selected\n");
  return L"";
}

