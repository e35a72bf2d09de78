// The command stack and the command line's output.
#include <arx/ed.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include "ed/editor.h"

#include <algorithm>
#include <cstdarg>
#include <cwctype>
#include <mutex>

namespace {

using arxed::Upper;

// Every function here that reads or changes g_commands holds this for the whole access. It is not
// recursive, so code that holds it must not call another function that locks it.
std::mutex g_mutex;
// Stays in registration order, so the earliest match wins in FindCommand.
std::vector<arxsim::CommandInfo> g_commands;

// Drops one underscore at most: "__X" becomes "_X".
std::wstring WithoutUnderscore(const std::wstring& s) { return !s.empty() && s[0] == L'_' ? s.substr(1) : s; }

}  // namespace

ARX_DEFINE_CLASS(AcEdCommandStack, AcRxObject)

Acad::ErrorStatus AcEdCommandStack::addCommand(const ACHAR* groupName, const ACHAR* globalName,
                                               const ACHAR* localName, Adesk::Int32 flags, AcRxFunctionPtr function,
                                               AcEdUIContext*, int functionCode, HINSTANCE resourceHandle,
                                               AcEdCommand** commandOut) {
  // Cleared before any check, so the caller reads null on failure and on success alike; no command
  // object is handed out.
  if (commandOut) *commandOut = nullptr;
  if (!groupName || !globalName || !localName || !function || !*groupName || !*globalName || !*localName)
    return Acad::eInvalidInput;
  std::lock_guard<std::mutex> lock(g_mutex);
  // The key is group plus global name, ignoring case. The same global name may be registered again
  // under another group, and local names are not compared.
  for (const auto& c : g_commands) {
    if (Upper(c.group) == Upper(groupName) && Upper(c.globalName) == Upper(globalName)) return Acad::eDuplicateKey;
  }
  g_commands.push_back(arxsim::CommandInfo{groupName, globalName, localName, flags, function, functionCode, resourceHandle});
  return Acad::eOk;
}

Acad::ErrorStatus AcEdCommandStack::removeCmd(const ACHAR* groupName, const ACHAR* globalName) {
  if (!groupName || !globalName) return Acad::eInvalidInput;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = std::find_if(g_commands.begin(), g_commands.end(), [&](const arxsim::CommandInfo& c) {
    return Upper(c.group) == Upper(groupName) && Upper(c.globalName) == Upper(globalName);
  });
  if (it == g_commands.end()) return Acad::eKeyNotFound;
  g_commands.erase(it);
  return Acad::eOk;
}

Acad::ErrorStatus AcEdCommandStack::removeGroup(const ACHAR* groupName) {
  if (!groupName) return Acad::eInvalidInput;
  std::lock_guard<std::mutex> lock(g_mutex);
  // remove_if only moves the kept commands to the front, in order; the tail from end on is erased
  // below. When nothing matched, end equals g_commands.end() and the group counts as not found.
  auto end = std::remove_if(g_commands.begin(), g_commands.end(),
                            [&](const arxsim::CommandInfo& c) { return Upper(c.group) == Upper(groupName); });
  if (end == g_commands.end()) return Acad::eKeyNotFound;
  g_commands.erase(end, g_commands.end());
  return Acad::eOk;
}

int acutPrintf(const ACHAR* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = w32sim::FormatWideV(format, args);
  va_end(args);
  w32sim::ConsoleWrite(text);
  return static_cast<int>(text.size());
}

namespace arxsim {
namespace detail {
void RegisterCommandStack(AcRxDictionary* registry) { registry->atPut(L"ACAD_REGISTERED_COMMANDS", new AcEdCommandStack); }
}  // namespace detail

std::vector<CommandInfo> RegisteredCommands() {
  // The copy is made under the lock, so the caller can walk it freely, but it doesn't follow later
  // changes.
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_commands;
}

std::vector<std::wstring> CommandGroups() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::wstring> groups;
  for (const auto& c : g_commands)
    if (std::find(groups.begin(), groups.end(), c.group) == groups.end()) groups.push_back(c.group);
  return groups;
}

bool FindCommand(const std::wstring& typed, CommandInfo* found) {
  std::wstring wanted = Upper(typed);
  // Must be read before the underscore is stripped. Typing "_line" gives global = true and wanted
  // = "LINE", so only pass 1 runs, and it matches a global name of "LINE" or "_Line".
  bool global = !wanted.empty() && wanted[0] == L'_';
  wanted = WithoutUnderscore(wanted);
  // Empty input and a lone "_" both end here.
  if (wanted.empty()) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  // A leading underscore asks for the global name; otherwise local names come
  // first, then global names.
  for (int pass = global ? 1 : 0; pass < 2; ++pass) {
    for (const auto& c : g_commands) {
      std::wstring name = pass == 0 ? Upper(c.localName) : Upper(WithoutUnderscore(c.globalName));
      if (name == wanted) {
        if (found) *found = c;
        return true;
      }
    }
  }
  return false;
}

bool RunCommand(const std::wstring& typed) {
  CommandInfo command;
  // FindCommand fills a copy and releases the lock before returning, so the command's function can
  // itself add or remove commands without deadlock.
  if (!FindCommand(typed, &command)) return false;
  command.function();
  return true;
}

}  // namespace arxsim
