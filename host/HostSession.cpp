#include "host/HostSession.h"

#include "host/HostVerbs.h"
#include "host/VerbText.h"

#include <arx/rx.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include <unistd.h>

#include <algorithm>
#include <cwctype>

namespace {

typedef AcRx::AppRetCode (*EntryPoint)(AcRx::AppMsgCode, void*);
typedef int (*ApiVersionQuery)();

}  // namespace

HostSession::HostSession(const HostOptions& options) : m_Options(options) {
  arxsim::SetProductLanguageId(options.languageId);
  w32sim::SetTraceEcho(options.trace);
  // Keeps what follows the last slash, so "/tmp/plan.dxf" gives "plan.dxf". Without a slash
  // find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole text.
  std::wstring drawing = options.drawingPath.substr(options.drawingPath.find_last_of(L'/') + 1);
  m_Windows.reset(new HostWindows(drawing));
  RegisterHostVerbs();
}

// The module goes first, so its unload handler still runs while the editor's windows exist.
HostSession::~HostSession() {
  UnloadModule();
  m_Windows.reset();
}

// Strips two path parts from the running program: "/opt/cad/bin/host" leads to the lib folder in
// "/opt/cad". If the link cannot be read, the bare library name is returned.
std::wstring HostSession::DefaultModulePath() {
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  // readlink writes no terminating zero; the size passed to it leaves one byte free for the one
  // added below.
  if (n <= 0) return L"libmorvantide.so";
  exe[n] = 0;
  std::string dir(exe);
  dir = dir.substr(0, dir.find_last_of('/'));          // .../bin
  dir = dir.substr(0, dir.find_last_of('/')) + "/lib";  // .../lib
  return w32sim::FromUtf8(dir + "/libmorvantide.so");
}

bool HostSession::LoadModule(std::wstring& error) {
  std::wstring path = m_Options.modulePath.empty() ? DefaultModulePath() : m_Options.modulePath;
  if (::access(w32sim::ToUtf8(path).c_str(), R_OK) != 0) {
    error = L"cannot find the module " + path;
    return false;
  }
  m_Module = LoadLibraryW(path.c_str());
  if (!m_Module) {
    std::wstring why;
    // The last trace that starts with the 13 characters of "LoadLibraryW:" supplies the reason,
    // without that prefix.
    for (const auto& t : w32sim::Traces())
      if (t.rfind(L"LoadLibraryW:", 0) == 0) why = TrimText(t.substr(13));
    error = L"cannot load the module " + path + (why.empty() ? L"" : L": " + why);
    return false;
  }
  auto entry = reinterpret_cast<EntryPoint>(GetProcAddress(m_Module, "acrxEntryPoint"));
  auto version = reinterpret_cast<ApiVersionQuery>(GetProcAddress(m_Module, "acrxGetApiVersion"));
  if (!entry || !version) {
    error = path + L" is not a module of this host (no acrxEntryPoint or acrxGetApiVersion)";
    FreeLibrary(m_Module);
    m_Module = nullptr;
    return false;
  }
  // Compared before the entry point is called, so a module with another interface version never
  // gets the initialisation message.
  if (version() != arxsim::kApiVersion) {
    error = path + L" was built for another version of the host interface";
    FreeLibrary(m_Module);
    m_Module = nullptr;
    return false;
  }
  entry(AcRx::kInitAppMsg, &m_AppPacket);
  return true;
}

void HostSession::UnloadModule() {
  // Makes a repeated call do nothing, such as the destructor's after an explicit unload.
  if (!m_Module) return;
  if (auto entry = reinterpret_cast<EntryPoint>(GetProcAddress(m_Module, "acrxEntryPoint")))
    entry(AcRx::kUnloadAppMsg, &m_AppPacket);
  // The unload message must come before this, since the entry point lies in the library being
  // released.
  FreeLibrary(m_Module);
  arxsim::ForgetApplication(&m_AppPacket);
  m_Module = nullptr;
}

void HostSession::RunCommandLoop() {
  for (;;) {
    // The command prompt reads as every prompt does: typing sent to the
    // command line and keys on the editor's windows count.
    arxsim::PromptAnswer answer = arxsim::ReadAnswer(L"\nCommand: ");
    if (answer.kind == arxsim::PromptAnswer::kEnd) break;
    std::wstring command = TrimText(answer.text);
    // A cancelled or blank line only brings the prompt back; the end of input has already left the
    // loop above.
    if (answer.kind == arxsim::PromptAnswer::kCancel || command.empty()) continue;
    if (UpperText(command) == L"QUIT" || UpperText(command) == L"_QUIT") break;
    if (!arxsim::RunCommand(command)) w32sim::ConsoleWrite(L"\nUnknown command \"" + UpperText(command) + L"\".");
  }
  w32sim::ConsoleWrite(L"\n");
}
