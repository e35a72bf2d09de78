// The region list exported: tab-aligned text on the clipboard and in a text
// file, comma-separated fields in a CSV file, with the exact bytes stored.
#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "core/MessageIds.h"
#include "OutputsFixture.h"

using namespace outputstest;

namespace {

class ResultsExport : public OutputsTest {};

// The three exports of the same list, byte for byte: CR LF between rows,
// nothing after the total row, no byte-order mark, no header.
TEST_F(ResultsExport, FilesHoldTheListsTexts) {
  struct Case {
    const char* name;
    double scale;
    std::wstring prefix;
    int secondIndex;  // the index number B gets
    std::string csv;
    std::string txt;
  };
  const std::vector<Case> cases = {
      {"plain", 1.0, L"Area_", 2, "Area_1,50,30\r\nArea_2,20,18\r\nTOTAL:,70,48",
       "Area_1\t50\t30\r\nArea_2\t20\t18\r\nTOTAL:\t70\t48"},
      {"scale 2", 2.0, L"Area_", 2, "Area_1,12.5,15\r\nArea_2,5,9\r\nTOTAL:,17.5,24",
       "Area_1\t12.5\t15\r\nArea_2\t5\t9\r\nTOTAL:\t17.5\t24"},
      // A 9-character index widens the first column by one tab stop.
      {"Area_1000", 1.0, L"Area_", 1000, "Area_1,50,30\r\nArea_1000,20,18\r\nTOTAL:,70,48",
       "Area_1\t\t50\t30\r\nArea_1000\t20\t18\r\nTOTAL:\t\t70\t48"},
      // Fields with a comma or a quote are quoted, inner quotes doubled.
      {"comma", 1.0, L"A,b", 2, "\"A,b1\",50,30\r\n\"A,b2\",20,18\r\nTOTAL:,70,48",
       "A,b1\t50\t30\r\nA,b2\t20\t18\r\nTOTAL:\t70\t48"},
      {"quote", 1.0, L"R \"", 2, "\"R \"\"1\",50,30\r\n\"R \"\"2\",20,18\r\nTOTAL:,70,48",
       "R \"1\t50\t30\r\nR \"2\t20\t18\r\nTOTAL:\t70\t48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    *g_pSettings = SettingsRecord();
    g_pSettings->m_ScaleFactor = c.scale;
    g_pSettings->m_IndexPrefix = c.prefix;
    g_NextAreaIndex = 1;
    Draw(resultstest::TwoRectangles());
    OpenForOutput();
    Pick(5, 2);
    g_NextAreaIndex = c.secondIndex;
    Pick(12, 2);
    const std::string dir = testsupport::ScratchDir(c.name);
    EXPECT_EQ(Export(ID_EXPORT_CSV, dir + "/list.csv"), c.csv);
    EXPECT_EQ(Export(ID_EXPORT_TXT, dir + "/list.txt"), c.txt);
    w32sim::ClearShownBoxes();
    Command(ID_COPY_TO_CLIPBOARD);
    std::string clipboard = w32sim::ToUtf8(w32sim::ClipboardText());
    EXPECT_EQ(clipboard, c.txt);
    const auto boxes = w32sim::ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, L"TaskDialog");
    EXPECT_EQ(boxes[0].text, L"The data from the list has been copied to the clipboard.");
    // A CSV line splits into the three fields a spreadsheet shows.
    if (c.prefix == L"A,b") {
      const std::string first = c.csv.substr(0, c.csv.find("\r\n"));
      EXPECT_EQ(first, "\"A,b1\",50,30");
    }
  }
}

// The dialogs' titles and filters, also for the Russian host, whose total
// label reaches the file in UTF-8; file names may hold any character.
TEST_F(ResultsExport, SaveDialogsAndTheRussianHost) {
  struct Case {
    LCID language;
    std::wstring csvFilter, txtFilter;
    std::string csvFile, csv;
  };
  const std::vector<Case> cases = {
      {0x409, L"Spreadsheet (*.csv); All files (*.*)", L"Normal text file (*.txt); All files (*.*)", "list.csv",
       "Area_1,50,30\r\nArea_2,20,18\r\nTOTAL:,70,48"},
      {0x419, L"Электронная таблица (*.csv); Все файлы (*.*)", L"Текстовый файл (*.txt); Все файлы (*.*)",
       "площади.csv", "Area_1,50,30\r\nArea_2,20,18\r\n\xD0\xA1\xD0\xA3\xD0\x9C\xD0\x9C\xD0\x90:,70,48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Close();
    arxsim::SetProductLanguageId(c.language);
    app.reset(new AppContext);
    *g_pSettings = SettingsRecord();
    g_NextAreaIndex = 1;
    PickTwoRectangles();
    const std::string dir = testsupport::ScratchDir(std::to_string(c.language));
    w32sim::ClearShownBoxes();
    EXPECT_EQ(Export(ID_EXPORT_CSV, dir + "/" + c.csvFile), c.csv);
    Export(ID_EXPORT_TXT, dir + "/list");  // the default extension is added
    EXPECT_FALSE(testsupport::Slurp(dir + "/list.txt").empty());
    const auto boxes = w32sim::ShownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, L"SaveFile");
    EXPECT_EQ(boxes[0].caption, GetText(kMsgSaveAsCsv));
    EXPECT_EQ(boxes[0].text, c.csvFilter);
    EXPECT_EQ(boxes[1].caption, GetText(kMsgSaveAsTxt));
    EXPECT_EQ(boxes[1].text, c.txtFilter);
    EXPECT_EQ(boxes[0].owner, adsw_acadMainWnd());
    EXPECT_TRUE(boxes[0].style & OFN_OVERWRITEPROMPT);
    EXPECT_FALSE(boxes[0].style & OFN_FILEMUSTEXIST);
  }
}

// An existing file is replaced only when the user says so; a cancelled
// dialog writes nothing; a file that cannot be written gives a warning.
TEST_F(ResultsExport, ExistingAndUnwritableFiles) {
  PickTwoRectangles();
  const std::string dir = testsupport::ScratchDir();
  const std::string path = dir + "/list.csv";
  testsupport::WriteFile(path, "old bytes");

  // No, then cancel: the old bytes stay.
  w32sim::QueueAnswer(w32sim::FromUtf8(path));
  w32sim::QueueAnswer(L"No");
  w32sim::QueueAnswer(L"cancel");
  Command(ID_EXPORT_CSV);
  EXPECT_EQ(testsupport::Slurp(path), "old bytes");
  // Yes replaces them.
  w32sim::QueueAnswer(w32sim::FromUtf8(path));
  w32sim::QueueAnswer(L"Yes");
  Command(ID_EXPORT_CSV);
  EXPECT_EQ(testsupport::Slurp(path), "Area_1,50,30\r\nArea_2,20,18\r\nTOTAL:,70,48");

  // A folder in the place of the file cannot be opened as one.
  const std::string folder = dir + "/folder.txt";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  w32sim::ClearShownBoxes();
  w32sim::QueueAnswer(w32sim::FromUtf8(folder));
  w32sim::QueueAnswer(L"Yes");
  Command(ID_EXPORT_TXT);
  std::vector<std::wstring> warnings;
  for (const auto& box : w32sim::ShownBoxes())
    if (box.kind == L"MessageBox") warnings.push_back(box.text);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.back(), L"The file could not be written:\n" + w32sim::FromUtf8(folder));
}

// A name the file system cannot take is refused with the warning of a file
// that cannot be written, and nothing is written: a name longer than a file
// name may be, and one of fewer characters but more bytes than that. A path
// longer than a file dialog's usual buffer of 260 characters, which the file
// system takes, is written.
TEST_F(ResultsExport, NamesTooLongForTheFileSystem) {
  PickTwoRectangles();
  const std::string dir = testsupport::ScratchDir();
  std::string cyrillic;
  for (int k = 0; k < 200; ++k) cyrillic += "\xd1\x8f";  // 200 characters, 400 bytes
  std::string deep = dir;
  while (deep.size() < 400) deep += "/" + std::string(60, 'd');
  ASSERT_EQ(std::system(("mkdir -p '" + deep + "'").c_str()), 0);
  const struct {
    const char* what;
    std::string path;
    bool written;
  } cases[] = {
      {"a 300-character name", dir + "/" + std::string(300, 'a') + ".txt", false},
      {"200 characters of two bytes", dir + "/" + cyrillic + ".txt", false},
      {"a path of more than 260 characters", deep + "/" + std::string(250, 'b') + ".txt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w32sim::ClearShownBoxes();
    w32sim::QueueAnswer(w32sim::FromUtf8(c.path));
    Command(ID_EXPORT_TXT);
    std::vector<std::wstring> warnings;
    for (const auto& box : w32sim::ShownBoxes())
      if (box.kind == L"MessageBox") warnings.push_back(box.text);
    if (c.written) {
      EXPECT_TRUE(warnings.empty());
      EXPECT_EQ(testsupport::Slurp(c.path), "Area_1\t50\t30\r\nArea_2\t20\t18\r\nTOTAL:\t70\t48");
    } else {
      EXPECT_EQ(warnings, std::vector<std::wstring>{L"The file could not be written:\n" + w32sim::FromUtf8(c.path)});
    }
  }
}

// The clipboard is opened with the dialog as its owner; when another
// program holds it, the copy warns and no confirmation is shown.
TEST_F(ResultsExport, ClipboardOwnerAndFailure) {
  PickTwoRectangles();
  Command(ID_COPY_TO_CLIPBOARD);
  EXPECT_EQ(GetClipboardOwner(), dialog->m_hWnd);

  w32sim::ClearShownBoxes();
  std::atomic<int> stage{0};
  std::thread other([&] {
    OpenClipboard(nullptr);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    CloseClipboard();
  });
  while (stage != 1) std::this_thread::yield();
  Command(ID_COPY_TO_CLIPBOARD);
  stage = 2;
  other.join();
  const auto boxes = w32sim::ShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, L"MessageBox");
  EXPECT_EQ(boxes[0].text, L"The data from the list could not be copied to the clipboard.");
}

}  // namespace
