// The drawing editor stand-in's session: the module it loaded and the
// command loop that reads the user's lines.
#pragma once

#include <win32/base.h>

#include <memory>
#include <string>

#include "host/HostWindows.h"

struct HostOptions {
  std::wstring modulePath;  // empty: the built module next to the host
  std::wstring scriptPath;  // empty: standard input
  std::wstring drawingPath;
  LCID languageId = 0x409;
  bool trace = false;
};

class HostSession {
 public:
  explicit HostSession(const HostOptions& options);
  ~HostSession();

  // Loads the module and sends it the initialisation message. On failure the
  // reason is in `error`.
  bool LoadModule(std::wstring& error);
  // Sends the unload message and detaches the module.
  void UnloadModule();
  // Reads and runs command lines until QUIT or the end of input.
  void RunCommandLoop();

  static std::wstring DefaultModulePath();

  // The editor's main window and the drawing's document window.
  HWND MainWindow() const { return m_Windows->Main(); }
  HWND DocumentWindow() const { return m_Windows->Document(); }

 private:
  HostOptions m_Options;
  std::unique_ptr<HostWindows> m_Windows;
  HMODULE m_Module = nullptr;
  int m_AppPacket = 0;  // the module's identity towards the dynamic linker
};
