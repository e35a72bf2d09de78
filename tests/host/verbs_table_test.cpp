// The host's table of verbs against host/VERBS.md: every verb the host runs
// is documented with the syntax the host gives it, and every verb the page
// documents is one the host runs.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "Scratch.h"
#include "TestPaths.h"

namespace {

// Name -> syntax (":name ARGUMENTS") of each verb in :help's list.
std::map<std::string, std::string> HelpVerbs(const std::string& out) {
  std::map<std::string, std::string> verbs;
  std::istringstream in(out);
  std::string line;
  std::regex entry(R"(^  :([a-z-]+)(.*)$)");
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, entry)) verbs[m[1]] = ":" + std::string(m[1]) + std::string(m[2]);
  return verbs;
}

// Name -> every syntax the page gives it: the `:name ...` forms in the
// first cell of a table row.
std::map<std::string, std::set<std::string>> DocumentedVerbs(const std::string& page) {
  std::map<std::string, std::set<std::string>> verbs;
  std::istringstream in(page);
  std::string line;
  std::regex form("`(:([a-z-]+)[^`]*)`");
  while (std::getline(in, line)) {
    if (line.rfind("| `:", 0) != 0) continue;
    std::string cell = line.substr(0, line.find(" | ", 2));
    for (std::sregex_iterator it(cell.begin(), cell.end(), form), end; it != end; ++it)
      verbs[(*it)[2]].insert((*it)[1]);
  }
  return verbs;
}

TEST(VerbsTable, HelpAndVerbsPageListTheSameVerbsWithTheSameSyntax) {
  testsupport::HostRun run = testsupport::RunCadhost("", ":help\nQUIT\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto table = HelpVerbs(run.out);
  const auto page = DocumentedVerbs(testsupport::Slurp(testpaths::SourceDir() + "/host/VERBS.md"));
  ASSERT_GE(table.size(), 10u) << run.out;
  for (const auto& [name, syntax] : table) {
    auto it = page.find(name);
    ASSERT_NE(it, page.end()) << ":" << name << " is not in host/VERBS.md";
    EXPECT_TRUE(it->second.count(syntax)) << "host/VERBS.md gives :" << name << " another syntax than " << syntax;
  }
  for (const auto& [name, forms] : page) EXPECT_TRUE(table.count(name)) << "host/VERBS.md documents :" << name << ", which the host does not run";
}

}  // namespace
