// Hooks of the Win32 stand-in for the host program and for tests: the sinks
// that make the platform observable (debugger traces, the command line) and
// the sources that make it deterministic (the user's input lines).
//
// Nothing in here exists on the real platform; system code never includes it.
#pragma once

#include <win32/base.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

namespace w32sim {

// --- Text -------------------------------------------------------------------
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

// printf-style formatting with the host platform's wide-format conventions:
// in a wide format "%s" and "%c" take wide arguments, "%S" and "%C" narrow
// ones, and "%hs"/"%ls" say so explicitly.
std::wstring FormatWideV(const wchar_t* format, va_list args);
std::wstring FormatWide(const wchar_t* format, ...);

// --- Debugger output (OutputDebugString) ------------------------------------
std::vector<std::wstring> Traces();
void ClearTraces();
// When set, every trace is also written to standard error as it arrives.
void SetTraceEcho(bool echo);

// --- The host's command line --------------------------------------------------
// What the command line shows. By default it goes to standard output as UTF-8.
typedef std::function<void(const std::wstring&)> ConsoleSink;
void SetConsoleSink(ConsoleSink sink);  // an empty sink restores the default
void ConsoleWrite(const std::wstring& text);

// The user's typing, one line per answer. The source returns false at the end
// of input. Lines that start with ':' are actions on the user interface or the
// host; ReadUserLine carries them out through the registered verbs and goes on
// reading until it has a plain answer.
typedef std::function<bool(std::wstring& line)> InputSource;
void SetInputSource(InputSource source);
bool ReadUserLine(std::wstring& line);
// Reads the next raw line without carrying out verbs.
bool ReadRawLine(std::wstring& line);

// A verb receives the rest of its line (after the verb and one blank) and
// reports a failure as text; an empty result means it succeeded.
typedef std::function<std::wstring(const std::wstring& arguments)> Verb;
void RegisterVerb(const std::wstring& name, Verb verb, const std::wstring& help);
void UnregisterVerb(const std::wstring& name);
// Carries out one ':' line; false when the verb is unknown or failed (the
// reason is written to the command line).
bool RunVerbLine(const std::wstring& line);
std::vector<std::pair<std::wstring, std::wstring>> VerbHelp();

// --- Modules and resources --------------------------------------------------
// One compiled resource, as the resource compiler emits it. A type or name is
// either an integer id (name null) or a string.
struct ResourceEntry {
  uint16_t typeId;
  const wchar_t* typeName;
  uint16_t nameId;
  const wchar_t* nameName;
  uint16_t language;
  const unsigned char* data;
  uint32_t size;
};
struct ResourceTable {
  const ResourceEntry* entries;
  uint32_t count;
};
// Called by the compiled resources' static initialiser: the table belongs to
// the executable or shared object that holds `table`.
void RegisterModuleResources(const ResourceTable* table);
// Called by its static destructor, when the module is really unloaded.
void UnregisterModuleResources(const ResourceTable* table);

// True while a module's DllMain runs inside LoadLibraryW or FreeLibrary.
bool InsideDllMain();

// --- Process-wide services the module starts --------------------------------
int GdiplusActiveStarts();
DWORD InitializedControlClasses();

}  // namespace w32sim
