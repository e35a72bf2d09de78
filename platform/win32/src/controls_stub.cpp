/*
 * Answers the control and dialog helpers with empty bodies and fixed values.
 */
#include "wm.h"
namespace w32sim { namespace detail {
void RegisterBuiltInControls() {}
void RecordToolTipMessage(HWND, UINT, WPARAM, LPARAM) {}
DialogBaseUnits BaseUnitsOf(HWND) { return {6, 13}; }
bool IsDialogWindow(HWND) { return false; }
}}
