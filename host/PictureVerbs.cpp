// :shot WINDOW FILE.png saves a picture of a window (its top-level window,
// with its children and popups) as a PNG file. WINDOW is named as for the
// other window verbs; the file name may be quoted.
#include "PictureVerbs.h"

#include <win32/standin.h>

namespace {

std::wstring Unquote(std::wstring s) {
  size_t a = s.find_first_not_of(L" \t"), b = s.find_last_not_of(L" \t");
  if (a == std::wstring::npos) return L"";
  s = s.substr(a, b - a + 1);
  if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') s = s.substr(1, s.size() - 2);
  return s;
}

// The window's name, and the rest of the line as the file.
bool SplitArguments(const std::wstring& arguments, std::wstring* window, std::wstring* file) {
  std::wstring s = Unquote(arguments);
  if (s.empty()) return false;
  size_t end;
  if (s[0] == L'"') {
    end = s.find(L'"', 1);
    if (end == std::wstring::npos) return false;
    *window = s.substr(1, end - 1);
    ++end;
  } else {
    end = s.find_first_of(L" \t");
    if (end == std::wstring::npos) return false;
    *window = s.substr(0, end);
  }
  *file = Unquote(s.substr(end));
  return !window->empty() && !file->empty();
}

std::wstring Shot(const std::wstring& arguments) {
  std::wstring spec, file;
  if (!SplitArguments(arguments, &spec, &file)) return L"usage: :shot WINDOW FILE.png";
  HWND window = w32sim::FindUiWindow(spec);
  if (!window) return L"there is no window \"" + spec + L"\"";
  if (!IsWindowVisible(GetAncestor(window, GA_ROOT))) return L"the window \"" + spec + L"\" is not shown";
  return w32sim::SaveWindowPicture(window, file);
}

}  // namespace

void RegisterPictureVerbs() {
  w32sim::RegisterVerb(L"shot", Shot, L"WINDOW FILE.png: save a picture of a window with its children and popups",
                       [](const std::wstring& arguments) {
                         std::wstring spec, file;
                         if (!SplitArguments(arguments, &spec, &file)) return true;  // the usage is told at once
                         HWND w = w32sim::FindUiWindow(spec);
                         return w && IsWindowVisible(GetAncestor(w, GA_ROOT));
                       });
}
