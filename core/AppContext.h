// The application object of one run of the area command: the message table in
// the host's language, the processing dialog's last position, and the paths
// of the settings file.
#pragma once

#include <arx/ge.h>
#include <win32/base.h>

#include <boost/any.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "common/KvlException.h"
#include "core/MessageIds.h"

// Message id to text, in one language.
typedef std::map<int32_t, std::wstring> MessageTable;

// The language id of Russian; every other id gives the English table.
constexpr LCID kRussianLanguageId = 0x419;

class AppContext {
 public:
  AppContext();
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // Inserts the text; an id already in the table keeps its first text.
  void AddMessage(int id, std::wstring text);
  // The text of the id, or an empty string.
  std::wstring FindMessage(const int& id) const;
  // Fills "$dN" in the message added last (the highest id) with the text of a
  // message id (an int value) or a string; an empty replacement changes nothing.
  void ReplacePlaceholder(const int& n, const boost::any& value);

  LCID GetLanguageId() const { return m_LanguageId; }
  const MessageTable& Messages() const { return m_Messages; }

  MessageTable m_Messages;
  boost::any m_DataDialogRect;  // empty, or the processing dialog's RECT
  LCID m_LanguageId = 0;
  std::list<std::wstring> m_SettingsPaths;

 private:
  void BuildMessageTable(bool russian);
};

// The application object of the running command; null between runs. Written
// by its constructor and destructor on the host's main thread; read on every
// thread of the run (texts, the settings file's paths) while it lives.
extern AppContext* g_pAppContext;

// Point and vector tolerance (0.001) of the working-plane tests: written by
// the application object's constructor on the host's main thread, read by
// the processing thread.
extern AcGeTol g_PlaneTol;

// The program-wide text lookup; valid only while an AppContext exists.
std::wstring GetText(const int& id);

// Replaces `out` with the text of the id and a terminating zero; returns
// kStatusOk.
int GetTextVector(std::vector<wchar_t>& out, const int& id);
