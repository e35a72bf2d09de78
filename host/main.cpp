// cadhost: the drawing editor stand-in.
//
//   cadhost [--module PATH] [--script FILE] [--lang en|ru|ID] [--trace] [DRAWING.dxf]
//
// Opens the drawing (or an empty one), loads the module, reads the command
// line from the script or standard input, and unloads the module at QUIT or at
// the end of input.
#include <arx/db_standin.h>
#include <arx/standin.h>
#include <win32/standin.h>

#include <malloc.h>

#if MRVT_HOST_TCMALLOC
#include <gperftools/malloc_extension_c.h>
#endif
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "host/HostSession.h"

namespace {

const char kUsage[] = "usage: cadhost [--module PATH] [--script FILE] [--lang en|ru|ID] [--trace] [DRAWING.dxf]\n";

int Usage(const char* why) {
  if (why) std::cerr << "cadhost: " << why << "\n";
  std::cerr << kUsage;
  return 2;
}

int Help() {
  std::cout << kUsage
            << "Reads the command line from the script or standard input. Lines that start with ':' are\n"
               "actions on the host and its windows: type :help at the prompt for their list, and read\n"
               "host/VERBS.md for each one's syntax and how boxes and dialogs take their answers.\n";
  return 0;
}

bool ParseLanguage(const std::string& text, LCID* id) {
  if (text == "en") {
    *id = 0x409;
    return true;
  }
  if (text == "ru") {
    *id = 0x419;
    return true;
  }
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || !end || *end || v > 0xFFFFFFFFul) return false;
  *id = static_cast<LCID>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The editor's process has one heap for all its threads, with a cache on
  // each: what the module's threads free serves every thread's next
  // allocations, and what the heap holds free goes back to the system while
  // the editor waits at a prompt.
#if MRVT_HOST_TCMALLOC
  arxsim::SetIdleHeapRelease(&MallocExtension_ReleaseFreeMemory);
  MallocExtension_SetNumericProperty("tcmalloc.aggressive_memory_decommit", 1);
#else
  // Without that heap (the sanitizers' builds bring their own) the C
  // library's is one arena for all threads, trimmed at each prompt.
  mallopt(M_ARENA_MAX, 1);
  arxsim::SetIdleHeapRelease([] { malloc_trim(0); });
#endif
  HostOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        Usage((std::string(name) + " needs a value").c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--module") {
      options.modulePath = w32sim::FromUtf8(value("--module"));
    } else if (a == "--script") {
      options.scriptPath = w32sim::FromUtf8(value("--script"));
    } else if (a == "--lang") {
      if (!ParseLanguage(value("--lang"), &options.languageId)) return Usage("--lang takes en, ru or a language id");
    } else if (a == "--trace") {
      options.trace = true;
    } else if (a == "--help" || a == "-h") {
      return Help();
    } else if (!a.empty() && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else if (options.drawingPath.empty()) {
      options.drawingPath = w32sim::FromUtf8(a);
    } else {
      return Usage("only one drawing can be opened");
    }
  }

  std::unique_ptr<std::ifstream> script;
  if (!options.scriptPath.empty()) {
    script.reset(new std::ifstream(w32sim::ToUtf8(options.scriptPath)));
    if (!*script) {
      std::cerr << "cadhost: cannot open the script " << w32sim::ToUtf8(options.scriptPath) << "\n";
      return 2;
    }
  }
  std::istream& input = script ? *script : std::cin;
  // A script's lines, and piped input, are echoed after their prompt when
  // they are used, the way the command line shows what was typed. A person at
  // a terminal is never read while nothing was typed.
  w32sim::InputOptions inputOptions;
  inputOptions.echo = script || !::isatty(STDIN_FILENO);
  if (!script && ::isatty(STDIN_FILENO)) {
    inputOptions.ready = [] {
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      return ::poll(&fd, 1, 0) > 0;
    };
  }
  w32sim::SetInputSource([&input](std::wstring& line) {
    std::string raw;
    if (!std::getline(input, raw)) return false;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    line = w32sim::FromUtf8(raw);
    return true;
  }, inputOptions);

  if (!options.drawingPath.empty()) {
    arxsim::DrawingError error;
    if (!arxsim::LoadDrawing(options.drawingPath, error)) {
      std::cerr << "cadhost: " << w32sim::ToUtf8(error.Text()) << "\n";
      return 2;
    }
  }
  HostSession session(options);
  std::wstring error;
  if (!session.LoadModule(error)) {
    std::cerr << "cadhost: " << w32sim::ToUtf8(error) << "\n";
    return 2;
  }
  session.RunCommandLoop();
  session.UnloadModule();
  return 0;
}
