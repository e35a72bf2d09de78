#include "CulcDialog.h"

#include <win32/base.h>

CCulcDialog* g_pCulcDialog = nullptr;

int CCulcDialog::StartMergeThread() {
  OutputDebugStringW(L"\nThe results dialog is not there yet; no merge was started.");
  return 700;
}
