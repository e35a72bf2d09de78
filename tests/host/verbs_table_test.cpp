// The host's table of verbs against host/VERBS.md: every verb the host runs
// is documented with the syntax the host gives it, and every verb the page
// documents is one the host runs.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Scratch.h"
#include "TestPaths.h"

namespace {

// The name of a verb form ":name ARGUMENTS".
std::string NameOf(const std::string& form) { return form.substr(1, form.find(' ') == std::string::npos ? std::string::npos : form.find(' ') - 1); }

// Name -> the forms (":name ARGUMENTS") of each verb in :help's list: the
// lines "  :name ARGUMENTS".
std::map<std::string, std::set<std::string>> HelpVerbs(const std::string& out) {
  std::map<std::string, std::set<std::string>> verbs;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("  :", 0) == 0) verbs[NameOf(line.substr(2))].insert(line.substr(2));
  return verbs;
}

// Name -> every syntax the page gives it: the `:name ...` forms in the
// first cell of a table row.
std::map<std::string, std::set<std::string>> DocumentedVerbs(const std::string& page) {
  std::map<std::string, std::set<std::string>> verbs;
  std::istringstream in(page);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| `:", 0) != 0) continue;
    const std::string cell = line.substr(0, line.find(" | ", 2));
    for (size_t open = cell.find("`:"); open != std::string::npos; open = cell.find("`:", open + 1)) {
      const size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      const std::string form = cell.substr(open + 1, close - open - 1);
      verbs[NameOf(form)].insert(form);
      open = close;
    }
  }
  return verbs;
}

TEST(VerbsTable, HelpAndVerbsPageListTheSameVerbsWithTheSameSyntax) {
  testsupport::HostRun run = testsupport::RunCadhost("", ":help\nQUIT\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto table = HelpVerbs(run.out);
  const auto page = DocumentedVerbs(testsupport::Slurp(testpaths::SourceDir() + "/host/VERBS.md"));
  ASSERT_GE(table.size(), 10u) << run.out;
  for (const auto& [name, forms] : table) {
    auto it = page.find(name);
    ASSERT_NE(it, page.end()) << ":" << name << " is not in host/VERBS.md";
    for (const std::string& form : forms)
      EXPECT_TRUE(it->second.count(form)) << "host/VERBS.md does not give " << form;
  }
  for (const auto& [name, forms] : page) EXPECT_TRUE(table.count(name)) << "host/VERBS.md documents :" << name << ", which the host does not run";
}

}  // namespace
