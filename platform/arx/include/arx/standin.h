// Hooks of the host-interface stand-in for the host program and for tests.
// Nothing in here exists on the real platform; system code never includes it.
#pragma once

#include <arx/ed.h>

#include <string>
#include <vector>

namespace arxsim {

// The stand-in's interface version, reported by acrxGetApiVersion.
constexpr int kApiVersion = 1;

struct CommandInfo {
  std::wstring group;
  std::wstring globalName;
  std::wstring localName;
  int32_t flags = 0;
  AcRxFunctionPtr function = nullptr;
  int functionCode = -1;
  HINSTANCE resourceHandle = nullptr;
};

// Every registered command, in the order of registration.
std::vector<CommandInfo> RegisteredCommands();
std::vector<std::wstring> CommandGroups();

// Finds the command a user typed: a local or global name, case-insensitive,
// with or without the leading underscore.
bool FindCommand(const std::wstring& typed, CommandInfo* found);

// Runs the command the user typed; false when there is no such command.
bool RunCommand(const std::wstring& typed);

// The language id that acdbHostApplicationServices() reports.
void SetProductLanguageId(LCID id);

// What a module asked of the dynamic linker.
bool IsApplicationUnlocked(void* appId);
bool IsApplicationMdiAware(void* appId);
void ForgetApplication(void* appId);

}  // namespace arxsim
