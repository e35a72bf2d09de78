#include "ui/listctrl/ListWindowClasses.h"

#include <string>
#include <vector>

namespace {

struct RememberedClass {
  std::wstring name;
  HINSTANCE instance;
  ATOM* atom;
};

// Classes are registered and unregistered on the host's main thread only.
std::vector<RememberedClass>& Remembered() {
  static std::vector<RememberedClass> classes;
  return classes;
}

}  // namespace

void RememberWindowClass(LPCWSTR name, HINSTANCE instance, ATOM* atom) {
  // A repeated name and instance adds nothing, so the first caller's atom pointer stays.
  for (const RememberedClass& c : Remembered())
    if (c.name == name && c.instance == instance) return;
  Remembered().push_back(RememberedClass{name, instance, atom});
}

int UnregisterWindowClasses() {
  int count = 0;
  for (const RememberedClass& c : Remembered()) {
    if (UnregisterClassW(c.name.c_str(), c.instance)) ++count;
    if (c.atom) *c.atom = 0;
  }
  Remembered().clear();
  return count;
}
