// The command stack, the registry's services, run-time classes and the
// command line's output.
#include <arx/arx.h>
#include <arx/standin.h>

#include <gtest/gtest.h>

#include "Capture.h"

namespace {

int g_runs = 0;
void CountRun() { ++g_runs; }

// The cast yields null for an object of another class, so SetUp checks the result once before it
// adds commands.
AcEdCommandStack* Stack() { return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS")); }

class CommandStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A command function takes no arguments, so the count is a global and has to be reset for each
    // test.
    g_runs = 0;
    ASSERT_NE(Stack(), nullptr);
    ASSERT_EQ(Stack()->addCommand(L"TEST_GROUP", L"_AREA", L"PLOCHAD", 6, CountRun), Acad::eOk);
    ASSERT_EQ(Stack()->addCommand(L"TEST_GROUP", L"_AR", L"AR", 6, CountRun), Acad::eOk);
  }
  // The stack outlives the fixture; commands left on it would upset the exact counts in other
  // tests.
  void TearDown() override { Stack()->removeGroup(L"TEST_GROUP"); }
};

TEST_F(CommandStackTest, TypedNamesFindLocalAndGlobalCommands) {
  // Case does not matter. A bare name matches a local name or a global name without its
  // underscore, so area finds _AREA; with the underscore only global names match, so _PLOCHAD
  // finds nothing. A partial name such as ARE is no match.
  struct Case {
    const wchar_t* typed;
    const wchar_t* global;  // null: no command
  } cases[] = {
      {L"PLOCHAD", L"_AREA"}, {L"plochad", L"_AREA"}, {L"_AREA", L"_AREA"}, {L"area", L"_AREA"},
      {L"_ar", L"_AR"},       {L"AR", L"_AR"},        {L"_PLOCHAD", nullptr}, {L"_", nullptr},
      {L"", nullptr},         {L"ARE", nullptr},
  };
  for (const Case& c : cases) {
    arxsim::CommandInfo found;
    bool ok = arxsim::FindCommand(c.typed, &found);
    EXPECT_EQ(ok, c.global != nullptr) << "typed " << w32sim::ToUtf8(c.typed);
    // EXPECT_EQ does not leave the loop, so a null name must be kept out of the string comparison
    // here.
    if (ok && c.global) {
      EXPECT_EQ(found.globalName, c.global);
    }
  }
  EXPECT_TRUE(arxsim::RunCommand(L"Area"));
  EXPECT_FALSE(arxsim::RunCommand(L"nothing"));
  EXPECT_EQ(g_runs, 1);
}

TEST_F(CommandStackTest, DuplicatesAndBadRowsAreRefused) {
  // The clash is on the global name alone and ignores case: _area meets _AREA although OTHER is a
  // new local name.
  EXPECT_EQ(Stack()->addCommand(L"TEST_GROUP", L"_area", L"OTHER", 0, CountRun), Acad::eDuplicateKey);
  EXPECT_EQ(Stack()->addCommand(L"TEST_GROUP", L"_X", L"X", 0, nullptr), Acad::eInvalidInput);
  EXPECT_EQ(Stack()->addCommand(L"", L"_X", L"X", 0, CountRun), Acad::eInvalidInput);
  EXPECT_EQ(arxsim::RegisteredCommands().size(), 2u);
}

TEST_F(CommandStackTest, RemovingAGroupRemovesOnlyItsCommands) {
  ASSERT_EQ(Stack()->addCommand(L"OTHER_GROUP", L"_KEEP", L"KEEP", 0, CountRun), Acad::eOk);
  EXPECT_EQ(Stack()->removeGroup(L"test_group"), Acad::eOk);
  // The call above, with the group name in lower case, already removed the group, so nothing is
  // left to find.
  EXPECT_EQ(Stack()->removeGroup(L"TEST_GROUP"), Acad::eKeyNotFound);
  EXPECT_EQ(arxsim::CommandGroups(), std::vector<std::wstring>{L"OTHER_GROUP"});
  EXPECT_EQ(Stack()->removeCmd(L"OTHER_GROUP", L"_KEEP"), Acad::eOk);
  EXPECT_TRUE(arxsim::RegisteredCommands().empty());
}

TEST(RunTimeClasses, CastFollowsTheClassTree) {
  AcRxObject* linker = acrxSysRegistry()->at(L"DynamicLinker");
  ASSERT_NE(linker, nullptr);
  EXPECT_NE(AcRxDynamicLinker::cast(linker), nullptr);
  EXPECT_EQ(AcEdCommandStack::cast(linker), nullptr);
  EXPECT_EQ(AcEdCommandStack::cast(nullptr), nullptr);
  EXPECT_TRUE(linker->isKindOf(AcRxObject::desc()));
  EXPECT_EQ(linker->isA(), AcRxDynamicLinker::desc());
  EXPECT_STREQ(linker->isA()->name(), L"AcRxDynamicLinker");
  EXPECT_EQ(acrxSysRegistry()->at(L"NoSuchService"), nullptr);
}

TEST(DynamicLinker, RemembersWhatEachApplicationAsked) {
  int app = 0;
  auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker"));
  EXPECT_FALSE(arxsim::IsApplicationUnlocked(&app));
  EXPECT_TRUE(linker->unlockApplication(&app));
  EXPECT_TRUE(linker->registerAppMDIAware(&app));
  EXPECT_TRUE(arxsim::IsApplicationUnlocked(&app));
  EXPECT_TRUE(arxsim::IsApplicationMdiAware(&app));
  // The record is keyed by the address of a local variable, which other code may reuse once the
  // test returns.
  arxsim::ForgetApplication(&app);
  EXPECT_FALSE(arxsim::IsApplicationMdiAware(&app));
  EXPECT_FALSE(linker->unlockApplication(nullptr));
}

TEST(CommandLine, PrintfWritesWideTextToTheCommandLine) {
  testsupport::ConsoleCapture console;
  // The result counts characters, not UTF-8 bytes: a line feed, seven letters, a colon, a space
  // and two digits make 12.
  EXPECT_EQ(acutPrintf(L"\n%s: %d", L"Площадь", 12), 12);
  EXPECT_EQ(console.Text(), L"\nПлощадь: 12");
}

TEST(HostServices, ReportTheProductLanguage) {
  arxsim::SetProductLanguageId(0x419);
  EXPECT_EQ(acdbHostApplicationServices()->productLanguageId(), 0x419u);
  // A second value shows that the answer follows the setting, and 0x409 is what stays set after
  // the test.
  arxsim::SetProductLanguageId(0x409);
  EXPECT_EQ(acdbHostApplicationServices()->productLanguageId(), 0x409u);
}

TEST(GeometryTolerance, GlobalDefaults) {
  EXPECT_EQ(AcGeContext::gTol.equalPoint(), 1e-10);
  EXPECT_EQ(AcGeContext::gTol.equalVector(), 1e-12);
}

}  // namespace
