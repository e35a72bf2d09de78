// The results dialog's exports: the region list as tab-aligned text on the
// clipboard and in a text file, and as a comma-separated file.
#include <win32/commdlg.h>
#include <win32/wfstream.h>
#include <wtl/atldlgs.h>

#include <boost/locale/generator.hpp>

#include <sstream>
#include <vector>

#include "core/AppContext.h"
#include "ui/CulcDialog.h"
#include "core/MessageBoxes.h"
#include "core/MessageIds.h"
#include "core/TextServices.h"

namespace {

// Tab stops are this many characters apart.
constexpr size_t kTabWidth = 8;
// The host language whose file dialogs get the Russian filters.
constexpr LCID kRussianLanguage = 0x419;
// The longest path, in characters, that the system's file functions take.
constexpr std::size_t kLongestPath = 32768;

// A filter of a file dialog: pairs of display text and pattern, each ended
// by a null character, the list ended by one more.
std::wstring FilterList(std::initializer_list<const wchar_t*> parts) {
  std::wstring list;
  for (const wchar_t* part : parts) {
    list += part;
    list.push_back(L'\0');
  }
  list.push_back(L'\0');
  return list;
}

// The warning of a file that was not written, with its path when known.
void ShowFileNotWritten(const std::wstring& path) {
  ShowWarningBox(path.empty() ? GetText(kMsgFileNotWritten) : GetText(kMsgFileNotWritten) + L"\n" + path);
}

bool RussianHost() { return acdbHostApplicationServices()->productLanguageId() == kRussianLanguage; }

// Asks for the file to write. An existing file is replaced only when the
// user says so, and the folder must exist. False when the user cancelled.
bool AskForExportPath(const wchar_t* extension, const std::wstring& filter, int title, std::wstring& path) {
  const std::wstring caption = GetText(title);
  CFileDialog dialog(FALSE, extension, L"", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                     filter.c_str(), adsw_acadMainWnd());
  dialog.m_ofn.lpstrTitle = caption.c_str();
  // The name comes back in a buffer that holds the longest path the system
  // knows, so that a name too long for the file system reaches the writer
  // and is refused there like any file that cannot be written.
  std::vector<wchar_t> name(kLongestPath, L'\0');
  dialog.m_ofn.lpstrFile = name.data();
  dialog.m_ofn.nMaxFile = static_cast<DWORD>(name.size());
  if (dialog.DoModal(::GetActiveWindow()) != IDOK) {
    // Longer still, it comes back as no name at all: nothing is written, and
    // the user hears so all the same.
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) ShowFileNotWritten(std::wstring());
    return false;
  }
  path = name.data();
  return true;
}

// Writes the text into the file, created or replaced, as text (each line
// end stored as CR LF, UTF-8 without a byte-order mark). A file that cannot
// be opened or written gives a warning.
void WriteExportFile(const std::wstring& path, const std::wstring& text) {
  w32::WideOutputFileStream file(path.c_str(), std::ios_base::out | std::ios_base::trunc);
  if (!file.is_open()) {
    ShowFileNotWritten(path);
    return;
  }
  try {
    boost::locale::generator generator;
    file.imbue(generator(""));
  } catch (const std::exception&) {
    // The classic locale writes the same texts.
  }
  file << text;
  file.close();
  if (!file) ShowFileNotWritten(path);
}

// A comma-separated field: a text holding a comma, a quote, CR or LF is
// quoted, with its quotes doubled, so that the row keeps three fields.
std::wstring CsvField(const std::wstring& text) {
  if (text.find_first_of(L",\"\r\n") == std::wstring::npos) return text;
  std::wstring field = L"\"";
  for (wchar_t c : text) {
    if (c == L'"') field.push_back(L'"');
    field.push_back(c);
  }
  field.push_back(L'"');
  return field;
}

}  // namespace

int CCulcDialog::BuildExportRows(ExportRowDeque& rows, const bool& addTotal, LongestTextRows& longest) {
  rows.clear();
  for (int r = 0; r < m_wndGeometryList.GetItemCount(); ++r)
    rows.push_back(ExportRow{m_wndGeometryList.GetItemText(r, kListColumnIndex),
                             m_wndGeometryList.GetItemText(r, kListColumnArea),
                             m_wndGeometryList.GetItemText(r, kListColumnPerimeter)});
  if (addTotal)
    rows.push_back(ExportRow{GetText(kMsgTableTotal), ScaledMeasureText(m_wndGeometryList.TotalArea(), 2.0),
                             ScaledMeasureText(m_wndGeometryList.TotalPerimeter(), 1.0)});
  longest.assign(3, 0);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 3; ++c)
      if (rows[r].Text(c).size() > rows[longest[c]].Text(c).size()) longest[c] = r;
  return kStatusOk;
}

int CCulcDialog::BuildTabbedText(const std::wstring& separator, std::wostream& out) {
  ExportRowDeque rows;
  LongestTextRows longest;
  BuildExportRows(rows, true, longest);
  if (rows.empty()) return kStatusOk;
  const size_t m0 = rows[longest[0]].m_IndexText.size() / kTabWidth;
  const size_t m1 = rows[longest[1]].m_AreaText.size() / kTabWidth;
  for (size_t r = 0; r < rows.size(); ++r) {
    const ExportRow& row = rows[r];
    const std::wstring tabs1(1 + m0 - row.m_IndexText.size() / kTabWidth, L'\t');
    const std::wstring tabs2(1 + m1 - row.m_AreaText.size() / kTabWidth, L'\t');
    out << row.m_IndexText << tabs1 << row.m_AreaText << tabs2 << row.m_PerimeterText;
    if (r + 1 < rows.size()) out << separator;
  }
  return kStatusOk;
}

LRESULT CCulcDialog::OnCopyToClipboard(WORD, WORD, HWND, BOOL&) {
  std::wostringstream text;
  BuildTabbedText(L"\r\n", text);
  if (CopyTextToClipboard(text.str(), m_hWnd) == kStatusOk)
    ShowInfoMessage(kMsgCopiedToClipboard, adsw_acadMainWnd());
  else
    ShowWarningBox(GetText(kMsgClipboardNotSet));
  return 0;
}

// The save dialogs' file types have no message ids, unlike every other text
// (core/MessageRows.cpp): the product gives each language's pairs of display
// text and pattern as they stand below, chosen by the host's language.
LRESULT CCulcDialog::OnExportTxt(WORD, WORD, HWND, BOOL&) {
  const std::wstring filter = RussianHost()
                                  ? FilterList({L"Текстовый файл (*.txt)", L"*.txt", L"Все файлы (*.*)", L"*.*"})
                                  : FilterList({L"Normal text file (*.txt)", L"*.txt", L"All files (*.*)", L"*.*"});
  std::wstring path;
  if (!AskForExportPath(L"txt", filter, kMsgSaveAsTxt, path)) return 0;
  std::wostringstream text;
  BuildTabbedText(L"\n", text);
  WriteExportFile(path, text.str());
  return 0;
}

LRESULT CCulcDialog::OnExportCsv(WORD, WORD, HWND, BOOL&) {
  const std::wstring filter =
      RussianHost() ? FilterList({L"Электронная таблица (*.csv)", L"*.csv", L"Все файлы (*.*)", L"*.*"})
                    : FilterList({L"Spreadsheet (*.csv)", L"*.csv", L"All files (*.*)", L"*.*"});
  std::wstring path;
  if (!AskForExportPath(L"csv", filter, kMsgSaveAsCsv, path)) return 0;
  ExportRowDeque rows;
  LongestTextRows longest;
  BuildExportRows(rows, true, longest);
  std::wostringstream text;
  for (size_t r = 0; r < rows.size(); ++r) {
    text << CsvField(rows[r].m_IndexText) << L',' << CsvField(rows[r].m_AreaText) << L','
         << CsvField(rows[r].m_PerimeterText);
    if (r + 1 < rows.size()) text << L'\n';
  }
  WriteExportFile(path, text.str());
  return 0;
}
