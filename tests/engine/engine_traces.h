// The engine's traces as the tests see them: every trace the engine writes
// while a test runs (warnings included, as "\nWarning: <text>").
#pragma once

#include <string>
#include <vector>

namespace enginetest {

std::vector<std::wstring> Traces();
void ClearTraces();

}  // namespace enginetest
