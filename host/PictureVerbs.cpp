// :shot WINDOW FILE.png saves a picture of a window (its top-level window,
// with its children and popups) as a PNG file. WINDOW is named as for the
// other window verbs; the file name may be quoted.
#include "host/HostVerbs.h"

#include <win32/standin.h>

#include "host/VerbText.h"

namespace {

// The window's name (quoted when it holds blanks), and the rest of the line
// as the file.
bool SplitArguments(const std::wstring& arguments, std::wstring* window, std::wstring* file) {
  const std::vector<std::wstring> words = SplitWords(arguments);
  if (words.size() < 2) return false;
  *window = words[0];
  *file = RestAfter(arguments, 1);
  return !window->empty() && !file->empty();
}

}  // namespace

std::wstring ShotVerb(const std::wstring& arguments) {
  std::wstring spec, file;
  if (!SplitArguments(arguments, &spec, &file)) return L"usage: :shot WINDOW FILE.png";
  std::wstring why;
  if (!CheckFileName(file, &why)) return why;
  HWND window = w32sim::FindUiWindow(spec);
  if (!window) return L"there is no window \"" + spec + L"\"";
  if (!IsWindowVisible(GetAncestor(window, GA_ROOT))) return L"the window \"" + spec + L"\" is not shown";
  // The drawing, its view and its transient graphics change without telling
  // the document window; a picture shows them as they are now.
  if (HWND document = w32sim::NamedWindow(L"document")) InvalidateRect(document, nullptr, FALSE);
  return w32sim::SaveWindowPicture(window, file);
}

bool ShotReady(const std::wstring& arguments) {
  std::wstring spec, file;
  if (!SplitArguments(arguments, &spec, &file)) return true;  // the usage is told at once
  HWND w = w32sim::FindUiWindow(spec);
  return w && IsWindowVisible(GetAncestor(w, GA_ROOT));
}
