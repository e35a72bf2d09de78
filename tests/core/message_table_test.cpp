// The application object's message table in both languages.
#include <arx/standin.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/AppContext.h"

namespace {

// The language has to be set before the constructor runs, as the context takes it from there. It
// goes back to 0x409 at once, so later contexts do not inherit it, while the one returned keeps
// its own language.
std::unique_ptr<AppContext> MakeContext(LCID language) {
  arxsim::SetProductLanguageId(language);
  std::unique_ptr<AppContext> app(new AppContext);
  arxsim::SetProductLanguageId(0x409);
  return app;
}

TEST(MessageTable, LanguageIdChoosesTheTable) {
  struct Case {
    LCID language;
    // The whole id has to match: 0x819 shares its primary language (0x19, the low ten bits) with
    // 0x419 and still gets the English text.
    const wchar_t* message10;
  } cases[] = {{0x419, L"Сообщение"}, {0x409, L"Message"}, {0x407, L"Message"}, {0, L"Message"}, {0x819, L"Message"}};
  for (const Case& c : cases) {
    // GetText takes no context and works on the living one, so app must stay in scope while texts
    // are read.
    auto app = MakeContext(c.language);
    EXPECT_EQ(app->m_LanguageId, c.language);
    EXPECT_EQ(GetText(10), c.message10) << std::hex << c.language;
  }
}

TEST(MessageTable, BothLanguagesHoldTheSameIdsAndNoEmptyText) {
  auto english = MakeContext(0x409);
  // The table is copied because its context is destroyed before the Russian one is made; only one
  // lives at a time.
  MessageTable en = english->m_Messages;
  english.reset();
  auto russian = MakeContext(0x419);
  MessageTable ru = russian->m_Messages;
  // Equal sizes are asserted first, since the loop tests only e against its end and r could
  // otherwise run past its own.
  ASSERT_EQ(en.size(), ru.size());
  for (auto e = en.begin(), r = ru.begin(); e != en.end(); ++e, ++r) {
    EXPECT_EQ(e->first, r->first);
    EXPECT_FALSE(e->second.empty()) << e->first;
    EXPECT_FALSE(r->second.empty()) << r->first;
  }
  EXPECT_EQ(en.count(0), 1u);
  EXPECT_EQ(en.count(16005), 1u);
}

TEST(MessageTable, BuildTimePlaceholdersAreFilled) {
  struct Case {
    LCID language;
    int id;
    const wchar_t* text;
  } cases[] = {
      {0x409, 250, L"SEttings ABout _ SEttings ABout"},
      {0x419, 250, L"НАстройки ИНформация _ SEttings ABout"},
      {0x409, 3000, L"Morvantide for AutoCAD"},
      {0x419, 3000, L"Morvantide для AutoCAD"},
      {0x409, 500, L"Morvantide-EN.chm"},
      {0x419, 500, L"Morvantide-RU.chm"},
      {0x409, 1040, L"MORVANTIDE"},
      {0x409, 1050, L"Morvantide"},
      {0x409, 2010, L"https://www.morvantide.example/index.html"},
      {0x409, 2000, L"https://www.morvantide.example/contactus.php"},
      {0x409, 2003, L"https://forum.morvantide.example/forum/index.php"},
      {0x419, 2003, L"https://forum.morvantide.example/forum/index.php?board=5.0"},
      {0x409, 3010, L"Website: <a href=\"101*https://www.morvantide.example/index.html\">www.morvantide.example</a>"},
      {0x409, 3015, L"Feedback: <a href=\"101*https://www.morvantide.example/contactus.php\">contact form</a>"},
      {0x419, 3015, L"Обратная связь: <a href=\"101*https://www.morvantide.example/contactus.php\">контактная форма</a>"},
      // Filled only when used.
      {0x409, 0, L"Select objects or [$d1/$d2]:"},
      {0x419, 0, L"Выберите объекты [$d1/$d2]:"},
      {0x409, 3005, L"Version: $d1"},
  };
  for (const Case& c : cases) {
    auto app = MakeContext(c.language);
    EXPECT_EQ(GetText(c.id), c.text) << c.id;
  }
}

TEST(MessageTable, NoOtherTextKeepsAPlaceholder) {
  // These two ids keep their markers in the table, as the last rows of the test above show.
  const std::set<int> filledWhenUsed = {0, 3005};
  for (LCID language : {0x409u, 0x419u}) {
    auto app = MakeContext(language);
    for (const auto& [id, text] : app->m_Messages)
      if (!filledWhenUsed.count(id)) {
        // Searching for the bare prefix finds a marker of whatever number, $d1 as well as $d2.
        EXPECT_EQ(text.find(L"$d"), std::wstring::npos) << id;
      }
  }
}

TEST(MessageTable, FirstTextWinsAndMissingIdsGiveEmptyText) {
  auto app = MakeContext(0x409);
  // Id 10 already has a text, so this call changes nothing.
  app->AddMessage(10, L"replaced");
  EXPECT_EQ(GetText(10), L"Message");
  EXPECT_EQ(GetText(1), L"");
  EXPECT_EQ(app->FindMessage(-5), L"");

  // Starts with content, to show that the buffer is overwritten and not appended to. An empty text
  // still leaves the terminator, so the size becomes 1.
  std::vector<wchar_t> buffer = {L'x', L'y'};
  EXPECT_EQ(GetTextVector(buffer, 1), kStatusOk);
  EXPECT_EQ(buffer, std::vector<wchar_t>{L'\0'});
  EXPECT_EQ(GetTextVector(buffer, 12000), kStatusOk);
  EXPECT_EQ(buffer, (std::vector<wchar_t>{L'T', L'A', L'B', L'L', L'E', L'\0'}));
}

TEST(MessageTable, ReplacePlaceholderWorksOnTheLastMessage) {
  auto app = MakeContext(0x409);
  // ReplacePlaceholder takes no message id, so the text to fill must be the one added last.
  app->AddMessage(99999, L"$d1 and $d1, $d2");
  // An int is taken as a message id: 10 becomes "Message", at both places where $d1 stands.
  app->ReplacePlaceholder(1, boost::any(10));
  app->ReplacePlaceholder(2, boost::any(std::wstring()));  // empty: unchanged
  app->ReplacePlaceholder(2, boost::any(3.5));             // not a text: unchanged
  EXPECT_EQ(GetText(99999), L"Message and Message, $d2");
  // The two calls without effect left $d2 in place, so it can still be filled.
  app->ReplacePlaceholder(2, boost::any(std::wstring(L"x")));
  EXPECT_EQ(GetText(99999), L"Message and Message, x");
}

TEST(AppContextLifetime, GlobalsPointAtTheLivingObjectOnly) {
  {
    auto app = MakeContext(0x409);
    EXPECT_EQ(g_pAppContext, app.get());
    EXPECT_EQ(g_PlaneTol.equalPoint(), 0.001);
    EXPECT_EQ(g_PlaneTol.equalVector(), 0.001);
  }
  // The inner block has ended the context's life, and its end must reset the global, or it would
  // dangle.
  EXPECT_EQ(g_pAppContext, nullptr);
}

}  // namespace
