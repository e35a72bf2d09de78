// The drawing editor's own windows: the main window and, inside it, the
// document window of the open drawing. They are windows of the stand-in's
// window manager, named "main" and "document" for the script verbs.
#pragma once

#include <win32/windows.h>

#include <string>

class HostWindows {
 public:
  explicit HostWindows(const std::wstring& drawingName);
  ~HostWindows();
  HostWindows(const HostWindows&) = delete;
  HostWindows& operator=(const HostWindows&) = delete;

  HWND Main() const { return m_Main; }
  HWND Document() const { return m_Document; }

 private:
  HWND m_Main = nullptr;
  HWND m_Document = nullptr;
};
