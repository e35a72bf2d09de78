// Menus inside the stand-in: shared by the menu functions, accelerators and
// the host's menu actions.
#pragma once

#include <win32/windows.h>

#include <memory>
#include <string>
#include <vector>

namespace w32sim {
namespace detail {

struct MenuItem {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  std::wstring text;
  ULONG_PTR data = 0;
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

std::shared_ptr<Menu> MenuOf(HMENU menu);
// Finds an item by position or command (searching popups); the menu that
// holds it and its index there.
bool FindMenuItem(HMENU menu, UINT item, bool byPosition, HMENU* container, size_t* index);
// The menu and position of the item that opens `popup`.
bool FindPopupOf(HMENU root, HMENU popup, HMENU* parent, size_t* index);

}  // namespace detail
}  // namespace w32sim
