#include "MessageBoxes.h"

#include <win32/base.h>

void ShowWarningBox(const std::wstring& text) {
  OutputDebugStringW((L"\nWarning: " + text).c_str());
  // The box itself comes with the window layer.
}
