// The dialogs' texts in the host, as a user meets them in English and in
// Russian: the settings sheet's two pages and the results dialog with its
// rows, a selection and the summary. The window stand-in tells in its
// traces every text it draws shorter than it is (with an ellipsis, or
// clipped at its rectangle), so the whole of each dialog is checked, not a
// few pixels of a picture.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Scratch.h"
#include "TestPaths.h"

namespace {

// The texts the traces tell as cut short.
std::vector<std::string> CutTexts(const std::string& traces) {
  const std::string mark = "GDI: text cut short: \"";
  std::vector<std::string> cut;
  for (size_t at = traces.find(mark); at != std::string::npos; at = traces.find(mark, at + 1)) {
    const size_t from = at + mark.size();
    cut.push_back(traces.substr(from, traces.find("\" in ", from) - from));
  }
  return cut;
}

// Every text fits where its template or column gives it room, but two that
// are longer than their templates' labels even in the platform's own dialog
// face: the processing dialog's first status and the first page's Russian
// "scale factor".
TEST(DialogTextsInTheHost, EveryTextFitsInEnglishAndInRussian) {
  const std::set<std::string> longerThanTheirTemplates = {"Data preparation in progress...",
                                                          "Масштабный коэффициент"};
  const struct {
    const char* language;
    std::string settingsKeyword, sheet;
  } cases[] = {{"en", "se", "Program Settings"}, {"ru", "_se", "Настройки Программы"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const std::string sheet = ":click \"" + c.sheet + "\" ";
    const testsupport::HostRun run = testsupport::RunCadhost(
        "--trace --lang " + std::string(c.language) + " '" + testpaths::SourceDir() + "/samples/plan.dxf'",
        "MRVT\n" + c.settingsKeyword + "\n" + sheet + "12320 #1\n" + sheet + "12320 #0\n" + sheet + "OK\n" +
            "ALL\n\n1,2.5\n10.5,1.5\n3,6\n:click 208 1248 40 30\n:wait 200\n:close 208\nQUIT\n");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.err.find("WM_DESTROY_2"), std::string::npos) << "the second page was never shown\n" << run.out;
    for (const std::string& text : CutTexts(run.err))
      EXPECT_TRUE(longerThanTheirTemplates.count(text)) << "cut short: " << text;
  }
}

}  // namespace
