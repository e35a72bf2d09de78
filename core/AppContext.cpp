#include "core/AppContext.h"

#include <arx/db.h>
#include <win32/base.h>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem.hpp>
#include <boost/format.hpp>
#include <boost/thread/thread.hpp>

#include <locale>
#include <memory>

#include "core/MessageRows.h"
#include "core/SettingsFile.h"
#include "common/ProductInfo.h"

AppContext* g_pAppContext = nullptr;
AcGeTol g_PlaneTol;

AppContext::AppContext() {
  OutputDebugStringA((boost::format("\nNum Threads: %d") % boost::thread::hardware_concurrency()).str().c_str());

  g_PlaneTol.setEqualPoint(0.001);
  g_PlaneTol.setEqualVector(0.001);

  // Set before the table is built, so that GetText works while it is filled.
  g_pAppContext = this;

  m_LanguageId = acdbHostApplicationServices()->productLanguageId();
  BuildMessageTable(m_LanguageId == kRussianLanguageId);

  // The settings file lies in the user's application-data folder. When that
  // folder is unknown there is no path: the run uses the defaults and saves
  // nothing, rather than writing into the working folder.
  const std::wstring folder = GetDataFolder();
  if (!folder.empty()) {
    boost::system::error_code error;
    boost::filesystem::create_directories(boost::filesystem::path(folder), error);
    if (error) {
      OutputDebugStringW((L"\nSettings: cannot create " + folder).c_str());
    } else {
      m_SettingsPaths.push_back((boost::filesystem::path(folder) / kSettingsFileName).wstring());
    }
  } else {
    OutputDebugStringW(L"\nSettings: no application-data folder, settings are not kept");
  }

  // The record of the previous run, if any, is released as this one takes over.
  static std::unique_ptr<SettingsRecord> current;
  current.reset(new SettingsRecord);
  g_pSettings = current.get();
  LoadSettingsFromFirstPath(*this);
}

AppContext::~AppContext() {
  m_Messages.clear();
  // A finished run leaves no dangling application object behind.
  if (g_pAppContext == this) g_pAppContext = nullptr;
}

void AppContext::AddMessage(int id, std::wstring text) { m_Messages.emplace(id, std::move(text)); }

std::wstring AppContext::FindMessage(const int& id) const {
  auto it = m_Messages.find(id);
  return it == m_Messages.end() ? std::wstring() : it->second;
}

void AppContext::ReplacePlaceholder(const int& n, const boost::any& value) {
  if (m_Messages.empty()) return;
  const std::wstring tag = (boost::wformat(L"$d%d") % n).str();
  std::wstring replacement;
  if (const int* id = boost::any_cast<int>(&value)) {
    replacement = GetText(*id);
  } else if (const std::wstring* text = boost::any_cast<std::wstring>(&value)) {
    replacement = *text;
  }
  if (replacement.empty()) return;
  boost::algorithm::replace_all(m_Messages.rbegin()->second, tag, replacement);
}

void AppContext::BuildMessageTable(bool russian) {
  const std::wstring product = kProductName;
  for (const MessageRow& row : MessageRows()) {
    std::wstring text;
    switch (row.id) {
      case kMsgProductNameUpper:
        text = boost::algorithm::to_upper_copy(product, std::locale());
        break;
      case kMsgProductName:
        text = product;
        break;
      default:
        text = russian ? row.russian : row.english;
        break;
    }
    AddMessage(row.id, text);
    for (const MessagePlaceholder& p : row.placeholders) {
      boost::any value;
      if (p.messageId >= 0) {
        value = p.messageId;
      } else if (p.text) {
        value = std::wstring(p.text);
      }
      ReplacePlaceholder(p.n, value);
    }
  }
}

std::wstring GetText(const int& id) { return g_pAppContext->FindMessage(id); }

int GetTextVector(std::vector<wchar_t>& out, const int& id) {
  const std::wstring text = GetText(id);
  out.assign(text.begin(), text.end());
  out.push_back(L'\0');
  return kStatusOk;
}
