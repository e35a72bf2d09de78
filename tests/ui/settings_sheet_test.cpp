// The settings sheet, driven through its real controls: live parsing,
// "Defaults", OK and Cancel, the colour radios and the colour button, and the
// texts in the host's language.
#include <arx/standin.h>
#include <win32/commctrl.h>
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/ColorButton.h"
#include "core/MessageIds.h"
#include "core/SettingsFile.h"
#include "Scratch.h"
#include "ui/SettingsSheet.h"
#include "engine/Tolerances.h"
#include "UiFixture.h"
#include "resources/resource.h"

namespace {

// Runs the modal sheet from a script. The sheet object stays in the fixture after its window has
// closed, so a test can still read the working copy, m_Working, once RunSheet has returned.
class SheetTest : public uitest::UiTest {
 public:
  void TearDown() override {
    // The sheet was made with the base fixture's main window as its parent, so it is destroyed
    // before the base fixture is torn down.
    sheet.reset();
    UiTest::TearDown();
  }
  // Opens the sheet as the keyword's handler does and runs the user's
  // actions while it waits; returns its result.
  INT_PTR RunSheet(std::vector<uitest::Action> actions) {
    std::vector<wchar_t> caption;
    GetTextVector(caption, kMsgProgramSettings);
    // In a test that loops over cases, this also deletes the sheet of the case before, so each
    // case starts with a newly made one and the earlier working copy is gone.
    sheet.reset(new CSettingsSheet(caption.data(), main));
    // The script has to be queued before DoModal, which does not return until the sheet closes.
    // For the same reason some action in the script must close the sheet.
    Script(std::move(actions));
    const INT_PTR result = sheet->DoModal();
    // A sheet that closed too early would leave actions unrun, and their expectations would be
    // skipped in silence. This check turns that into a failure.
    EXPECT_TRUE(ScriptDone());
    return result;
  }
  // Looks on the two pages first and then on the sheet itself, which is how OK, Cancel and
  // "Defaults" are found. The second page has no window until its tab is first shown, so its
  // controls can be reached only after ShowPage(1). Handles are looked up anew at each call for
  // that reason.
  HWND Item(int id) const {
    for (HWND page : {sheet->m_Page1.m_hWnd, sheet->m_Page2.m_hWnd})
      if (HWND item = page ? GetDlgItem(page, id) : nullptr) return item;
    return GetDlgItem(sheet->m_hWnd, id);
  }
  // The index counts from 0. A failed ASSERT leaves only this helper, and the action that called
  // it goes on.
  void ShowPage(int index) const {
    ASSERT_EQ(w32sim::ClickTabItem(sheet->GetTabControl(), index), L"");
  }
  bool Checked(int id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

  std::unique_ptr<CSettingsSheet> sheet;
};

TEST_F(SheetTest, TypedValuesAreCorrectedAndStoredWithinATick) {
  // The fields have different types, so each case brings its own check of the record. "typed" is
  // what goes into the edit and "shown" is what the edit must read after the correction.
  struct Case {
    const char* name;
    int page;
    int id;
    const wchar_t* typed;
    const wchar_t* shown;
    std::function<void(const SettingsRecord&)> stored;
  } cases[] = {
      {"a scale above the maximum", 0, IDC_SCALE_FACTOR, L"123456", L"99999",
       [](const SettingsRecord& r) { EXPECT_EQ(r.m_ScaleFactor, 99999.0); }},
      {"too many decimal places", 0, IDC_DECIMAL_PLACES, L"15", L"12",
       [](const SettingsRecord& r) { EXPECT_EQ(r.m_DecimalPlaces, 12); }},
      {"a reserved character in a unit", 0, IDC_AREA_UNIT, L"a:b", L"ab",
       [](const SettingsRecord& r) { EXPECT_EQ(r.m_AreaUnitName, L"ab"); }},
      {"reserved characters in the layer name", 0, IDC_LAYER_NAME, L"Rooms|<2>", L"Rooms2",
       [](const SettingsRecord& r) { EXPECT_EQ(r.m_CustomLayerName, L"Rooms2"); }},
      {"a point alone", 0, IDC_SCALE_FACTOR, L".", L"0.", [](const SettingsRecord& r) { EXPECT_EQ(r.m_ScaleFactor, 0.0); }},
      {"a leading minus in a double", 0, IDC_SCALE_FACTOR, L"-", L"1",
       [](const SettingsRecord& r) { EXPECT_EQ(r.m_ScaleFactor, 1.0); }},
      {"a leading minus in an int", 0, IDC_DECIMAL_PLACES, L"-", L"3",
       [](const SettingsRecord& r) { EXPECT_EQ(r.m_DecimalPlaces, 3); }},
      {"a letter in the initial index", 0, IDC_INITIAL_INDEX, L"x7", L"1",
       [](const SettingsRecord& r) { EXPECT_EQ(r.m_InitialIndex, 1); }},
      {"an initial index that rows would number past the largest int", 0, IDC_INITIAL_INDEX, L"2147483647",
       L"999999999", [](const SettingsRecord& r) { EXPECT_EQ(r.m_InitialIndex, 999999999); }},
      {"a plain value", 0, IDC_INDEX_PREFIX, L"Room ", L"Room ",
       [](const SettingsRecord& r) { EXPECT_EQ(r.m_IndexPrefix, L"Room "); }},
      {"a width on the second page", 1, IDC_POLYLINE_WIDTH, L"2.75", L"2.75",
       [](const SettingsRecord& r) { EXPECT_EQ(r.m_PolylineWidth, 2.75); }},
      {"a cleared edit", 0, IDC_SCALE_FACTOR, L"", L"", [](const SettingsRecord& r) { EXPECT_EQ(r.m_ScaleFactor, 0.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The actions capture the case by reference. That holds because RunSheet returns only after
    // the sheet has closed, within the same turn of the loop.
    const INT_PTR result = RunSheet({
        [&] { ShowPage(c.page); },
        [&] { Type(Item(c.id), c.typed); },
        [&] {
          // The page parses its edits on a timer tick, not at each key, so the check has to give a
          // tick time to come.
          Wait(150);
          EXPECT_EQ(TextOf(Item(c.id)), c.shown);
          c.stored(sheet->m_Working);
          DWORD start = 0, end = 0;
          // With nothing selected, EM_GETSEL gives the caret as both start and end. For "123456"
          // cut to "99999" both must be 5: a caret left at 0 by the replaced text would fail.
          SendMessageW(Item(c.id), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
          EXPECT_EQ(start, std::wcslen(c.shown));  // the caret after the text
          EXPECT_EQ(end, start);
        },
        [&] { Click(Item(IDCANCEL)); },
    });
    // DoModal returns 1 when the sheet is closed with OK, so anything else counts as cancelled.
    EXPECT_NE(result, 1);
  }
}

TEST_F(SheetTest, ACorrectedFieldTakesTheFocusOnlyWhenItsTextChangesOnTheShownPage) {
  RunSheet({
      [&] { Type(Item(IDC_SCALE_FACTOR), L""); },
      [&] { Type(Item(IDC_AREA_UNIT), L"m2"); },
      [&] {
        Wait(300);
        // The empty field stays empty and lets the user go on elsewhere.
        EXPECT_EQ(GetFocus(), Item(IDC_AREA_UNIT));
        EXPECT_EQ(TextOf(Item(IDC_SCALE_FACTOR)), L"");
      },
      [&] {
        // The page is switched in the same action, so the lone minus is still uncorrected when its
        // page is hidden.
        Type(Item(IDC_DECIMAL_PLACES), L"-");
        ShowPage(1);
      },
      [&] {
        Wait(300);
        // The hidden page corrects its field without taking the focus.
        EXPECT_EQ(TextOf(Item(IDC_DECIMAL_PLACES)), L"3");
        EXPECT_TRUE(IsChild(sheet->m_Page2, GetFocus()));
        // "x" holds no number, so the field falls back to its default width, 0.1. The text changes
        // while its page is shown, which is the case where the focus must return.
        Type(Item(IDC_POLYLINE_WIDTH), L"x");
      },
      [&] {
        Wait(150);
        // On the shown page a correction brings the focus back.
        EXPECT_EQ(GetFocus(), Item(IDC_POLYLINE_WIDTH));
        EXPECT_EQ(TextOf(Item(IDC_POLYLINE_WIDTH)), L"0.1");
        Click(Item(IDCANCEL));
      },
  });
}

TEST_F(SheetTest, DefaultsIsEnabledExactlyWhileTheRecordDiffersFromTheDefaults) {
  RunSheet({
      [&] {
        Wait(150);
        EXPECT_FALSE(Enabled(IDC_DEFAULTS));
        Type(Item(IDC_DECIMAL_PLACES), L"5");
      },
      [&] {
        Wait(100);
        EXPECT_TRUE(Enabled(IDC_DEFAULTS));
        Click(Item(IDC_DEFAULTS));
      },
      [&] {
        Wait(100);
        EXPECT_FALSE(Enabled(IDC_DEFAULTS));
        EXPECT_EQ(TextOf(Item(IDC_DECIMAL_PLACES)), L"3");
        // A newly constructed SettingsRecord holds the defaults, so this compares the whole record
        // and not just the field that was edited.
        EXPECT_TRUE(sheet->m_Working.IsSameAs(SettingsRecord()));
        Click(Item(IDCANCEL));
      },
  });
}

TEST_F(SheetTest, DefaultsBeforeTheSecondPageOpensGivesThatPageTheDefaults) {
  // The four values must be set before the sheet opens, since its working copy starts from
  // g_pSettings. Each differs from its default, for example 0.5 against 0.1, so a page filled from
  // the old values would show up below.
  g_pSettings->m_PolylineWidth = 0.5;
  g_pSettings->m_ToleranceMode = 1;
  g_pSettings->m_ColorMode = 2;
  g_pSettings->m_IslandDetection = 0;
  RunSheet({
      [&] {
        Wait(150);
        EXPECT_TRUE(Enabled(IDC_DEFAULTS));
        EXPECT_EQ(sheet->m_Page2.m_hWnd, nullptr);  // not made before its tab is shown
        // With no second page to update, the button can only reset the working copy. The page must
        // then fill its controls from that copy when it is made.
        Click(Item(IDC_DEFAULTS));
      },
      [&] { ShowPage(1); },
      [&] {
        Wait(150);
        EXPECT_EQ(TextOf(Item(IDC_POLYLINE_WIDTH)), L"0.1");
        EXPECT_TRUE(Checked(IDC_TOLERANCE_AUTOMATIC));
        EXPECT_FALSE(Checked(IDC_TOLERANCE_CUSTOM));
        EXPECT_TRUE(Checked(IDC_COLOR_FAVORITE));
        EXPECT_TRUE(Checked(IDC_ISLANDS));
        EXPECT_FALSE(Enabled(IDC_DEFAULTS));
        Click(Item(IDCANCEL));
      },
  });
  // "Defaults" changed the working copy alone, and Cancel dropped it, so the settings in force
  // keep their 0.5.
  EXPECT_EQ(g_pSettings->m_PolylineWidth, 0.5);
}

TEST_F(SheetTest, EnterStraightAfterTypingKeepsTheTypedValue) {
  const INT_PTR result = RunSheet({
      [&] { Click(Item(IDC_TEXT_HEIGHT_CUSTOM)); },
      [&] {
        // The height edit is enabled only once the page has acted on the radio button, so typing
        // has to wait for that.
        Wait(150);
        ASSERT_TRUE(Enabled(IDC_TEXT_HEIGHT));
        // Typing and Enter with no tick between them.
        Type(Item(IDC_TEXT_HEIGHT), L"2.5");
        // Enter closes the sheet as OK does. No tick has read the edit yet, so the closing itself
        // must take in the 2.5.
        Press(Item(IDC_TEXT_HEIGHT), L"enter");
      },
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(sheet->m_Working.m_TextHeight, 2.5);
  EXPECT_EQ(sheet->m_Working.m_TextHeightMode, 11);
}

TEST_F(SheetTest, OKPutsTheFloorsOnAToleranceAndAScaleOfZero) {
  // A zero is accepted while the user types, and the floors are applied on OK: the scale 0 becomes
  // 1e-06 and the tolerance 0 becomes 0.0001. The two fields are on different pages, so OK must
  // correct the hidden page's value as well.
  const INT_PTR result = RunSheet({
      [&] { Type(Item(IDC_SCALE_FACTOR), L"0"); },
      [&] { ShowPage(1); },
      [&] { Click(Item(IDC_TOLERANCE_CUSTOM)); },
      [&] {
        Wait(150);
        Type(Item(IDC_TOLERANCE), L"0");
        Click(Item(IDOK));
      },
  });
  ASSERT_EQ(result, 1);
  EXPECT_EQ(sheet->m_Working.m_CustomTolerance, kMinCustomTolerance);
  EXPECT_EQ(sheet->m_Working.m_ScaleFactor, kMinScaleFactor);
  EXPECT_EQ(sheet->m_Working.m_ToleranceMode, 1);

  // The keyword's handler: the working copy in force, then saved.
  g_pSettings->CopyFrom(sheet->m_Working);
  SaveSettingsEverywhere(*g_pSettings, *app);
  // front() on an empty vector is undefined, so the test stops here if there is no path.
  ASSERT_FALSE(app->m_SettingsPaths.empty());
  SettingsRecord saved;
  LoadSettingsFile(app->m_SettingsPaths.front(), saved);
  // The literals pin the values of the two constants used above, and the exact comparison shows
  // that they come back from the file unchanged.
  EXPECT_EQ(saved.m_CustomTolerance, 0.0001);
  EXPECT_EQ(saved.m_ScaleFactor, 1e-06);

  // A run with these settings works with the floor as its tolerance.
  ToleranceInfo info;
  const std::vector<double> lengths = {1.0, 5.0, 10.0};
  EXPECT_EQ(DeriveTolerances(info, &lengths, g_pSettings), 100);
  EXPECT_EQ(m_MainFuzz, 0.0001);
}

TEST_F(SheetTest, CancelLeavesTheSettingsAndTheirFileAsTheyWere) {
  g_pSettings->m_IndexPrefix = L"Room_";
  // Saving first gives the test a file with a value that is not the default. The bytes and the
  // copy of the record taken next are what every way of closing is measured against.
  SaveSettingsEverywhere(*g_pSettings, *app);
  const std::string path = w32sim::ToUtf8(app->m_SettingsPaths.front());
  const std::string bytes = testsupport::Slurp(path);
  const SettingsRecord before(*g_pSettings);
  struct Case {
    const char* name;
    std::function<void(SheetTest&)> close;
  } cases[] = {
      {"the Cancel button", [](SheetTest& t) { Click(t.Item(IDCANCEL)); }},
      {"Escape", [](SheetTest& t) { Press(t.Item(IDC_POLYLINE_WIDTH), L"escape"); }},
      {"the close box", [](SheetTest& t) { PostMessageW(t.sheet->m_hWnd, WM_CLOSE, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const INT_PTR result = RunSheet({
        [&] {
          Type(Item(IDC_INDEX_PREFIX), L"Changed_");
          Click(Item(IDC_LAYER_CURRENT));
        },
        [&] { ShowPage(1); },
        [&] {
          Click(Item(IDC_COLOR_RANDOM));
          Type(Item(IDC_POLYLINE_WIDTH), L"7");
        },
        [&] {
          Wait(200);
          // Shows that the edits did reach the working copy. Without this, unchanged settings
          // after the close would prove nothing.
          EXPECT_EQ(sheet->m_Working.m_IndexPrefix, L"Changed_");
          c.close(*this);
        },
    });
    EXPECT_NE(result, 1);
    EXPECT_TRUE(g_pSettings->IsSameAs(before));
    EXPECT_EQ(testsupport::Slurp(path), bytes);
  }
}

TEST_F(SheetTest, RandomColoursDisableTheColourButtonAndKeepTheFavouriteColour) {
  RunSheet({
      [&] { ShowPage(1); },
      [&] {
        Wait(150);
        EXPECT_TRUE(Checked(IDC_COLOR_FAVORITE));
        EXPECT_TRUE(Enabled(IDC_FAVORITE_COLOR));
        Click(Item(IDC_COLOR_RANDOM));
      },
      [&] {
        Wait(150);
        EXPECT_FALSE(Enabled(IDC_FAVORITE_COLOR));
        EXPECT_EQ(sheet->m_Working.m_ColorMode, 2);
        // A COLORREF keeps red in its lowest byte, so 255 is pure red, RGB(255, 0, 0). Choosing
        // another colour mode must not overwrite it.
        EXPECT_EQ(sheet->m_Working.m_FavoriteColor, 255u);
        Click(Item(IDC_COLOR_CURRENT));
      },
      [&] {
        Wait(150);
        EXPECT_FALSE(Enabled(IDC_FAVORITE_COLOR));
        EXPECT_EQ(sheet->m_Working.m_ColorMode, 0);
        Click(Item(IDC_COLOR_FAVORITE));
      },
      [&] {
        Wait(150);
        EXPECT_TRUE(Enabled(IDC_FAVORITE_COLOR));
        EXPECT_EQ(sheet->m_Working.m_ColorMode, 1);
        Click(Item(IDCANCEL));
      },
  });
}

TEST_F(SheetTest, AColourChosenInThePaletteIsKeptAsTheColourItsSwatchShows) {
  // Chosen and confirmed at once, before the page's next tick.
  struct Case {
    const char* name;
    int cell;  // a palette cell, or the Automatic row
    COLORREF stored;
  } cases[] = {
      {"a palette cell", 13, RGB(0, 0, 255)},
      {"Automatic", CColorButton::kAutomaticCell, ColorButtonDefaultColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const INT_PTR result = RunSheet({
        [&] { ShowPage(1); },
        [&] { Click(Item(IDC_FAVORITE_COLOR)); },
        [&] {
          // The picker's window exists only while the palette is open, so it is fetched in the
          // action after the click that opens it.
          HWND popup = sheet->m_Page2.m_wndColor.GetPickerWindow();
          ASSERT_NE(popup, nullptr);
          RECT client;
          GetClientRect(popup, &client);
          // The cells take 5 rows of 18 pixels, 90 in all. What is left between the edges is split
          // into two text rows of equal height, the first of them above the cells. With a client
          // height of 144 and an edge of 2, a row is (144 - 4 - 90) / 2 = 25.
          const int edge = GetSystemMetrics(SM_CYEDGE), row = (client.bottom - 2 * edge - 90) / 2;
          // The 8 columns of 18 pixels, 144 in all, are centred between the side edges.
          const int left = GetSystemMetrics(SM_CXEDGE) + (client.right - 2 * GetSystemMetrics(SM_CXEDGE) - 144) / 2;
          // Aims at the middle of the target. Cell 13 is column 13 % 8 = 5 of row 13 / 8 = 1, so
          // the click lands 5 * 18 + 9 = 99 pixels right of the first cell's left edge and 18 + 9
          // = 27 below the top of the cells.
          const POINT at = c.cell == CColorButton::kAutomaticCell
                               ? POINT{client.right / 2, edge + row / 2}
                               : POINT{left + (c.cell % 8) * 18 + 9, edge + row + (c.cell / 8) * 18 + 9};
          ClickAt(popup, at);
        },
        [&] { Click(Item(IDOK)); },
    });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(sheet->m_Working.m_FavoriteColor, c.stored);
    // In force, the boundaries take that colour, not black.
    g_pSettings->CopyFrom(sheet->m_Working);
    // GetFavoriteColor works from the settings in force, so the working copy has to be copied into
    // g_pSettings before this call.
    const AcCmColor color = GetFavoriteColor();
    EXPECT_EQ(color.red(), GetRValue(c.stored));
    EXPECT_EQ(color.green(), GetGValue(c.stored));
    EXPECT_EQ(color.blue(), GetBValue(c.stored));
  }
}

TEST_F(SheetTest, TheSheetLaysOutItsButtonsAndShowsTheHostLanguage) {
  struct Case {
    LCID language;
    const wchar_t *caption, *general, *accuracy, *areaGroup, *defaults;
  } cases[] = {
      {0x409, L"Program Settings", L"General Settings", L"Accuracy and Boundary", L"Area Settings", L"Defaults"},
      {0x419, L"Настройки Программы", L"Основные Параметры", L"Точность и Контуры", L"Настройки Площади", L"Исходные"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // AppContext takes up the language when it is constructed, so the language is set just before
    // and put back right after. The sheet opened later still has to show the texts of the case's
    // language.
    arxsim::SetProductLanguageId(c.language);
    app.reset(new AppContext);
    arxsim::SetProductLanguageId(0x409);
    RunSheet({
        [&] {
          Wait(150);
          EXPECT_EQ(TextOf(sheet->m_hWnd), c.caption);
          wchar_t text[64] = L"";
          TCITEMW item{};
          item.mask = TCIF_TEXT;
          // TCM_GETITEMW writes the caption into this buffer, and both tabs share it, so each
          // caption is compared before the next one is fetched.
          item.pszText = text;
          item.cchTextMax = 64;
          for (int i = 0; i < 2; ++i) {
            SendMessageW(sheet->GetTabControl(), TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
            EXPECT_EQ(std::wstring(text), i == 0 ? c.general : c.accuracy);
          }
          EXPECT_EQ(TextOf(Item(IDC_AREA_GROUP)), c.areaGroup);
          EXPECT_EQ(TextOf(Item(IDC_DEFAULTS)), c.defaults);
          EXPECT_EQ(TextOf(sheet->m_Page1), c.general);
          // "Defaults" at the tab's left edge, in line with OK and as large;
          // no Apply and no Help.
          RECT ok, tab, defaults;
          GetWindowRect(Item(IDOK), &ok);
          GetWindowRect(sheet->GetTabControl(), &tab);
          GetWindowRect(Item(IDC_DEFAULTS), &defaults);
          EXPECT_EQ(defaults.left, tab.left);
          EXPECT_EQ(defaults.top, ok.top);
          EXPECT_EQ(defaults.right - defaults.left, ok.right - ok.left);
          EXPECT_EQ(defaults.bottom - defaults.top, ok.bottom - ok.top);
          // The buttons must not exist at all. One that was merely hidden would still be found
          // here.
          EXPECT_EQ(GetDlgItem(sheet->m_hWnd, ID_APPLY_NOW), nullptr);
          EXPECT_EQ(GetDlgItem(sheet->m_hWnd, IDHELP), nullptr);
          // Bold tabs, bold edits a little larger than the dialog font.
          LOGFONTW tabFont{}, editFont{}, dialogFont{};
          GetObjectW(reinterpret_cast<HFONT>(SendMessageW(sheet->GetTabControl(), WM_GETFONT, 0, 0)), sizeof tabFont,
                     &tabFont);
          GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Item(IDC_SCALE_FACTOR), WM_GETFONT, 0, 0)), sizeof editFont,
                     &editFont);
          GetObjectW(reinterpret_cast<HFONT>(SendMessageW(sheet->m_Page1, WM_GETFONT, 0, 0)), sizeof dialogFont,
                     &dialogFont);
          EXPECT_EQ(tabFont.lfWeight, 1000);
          // A negative lfHeight gives the character height, so a lower number is a larger font: a
          // dialog font of -11 would call for -14 in the edits.
          EXPECT_EQ(editFont.lfHeight, dialogFont.lfHeight - 3);
          Click(Item(IDCANCEL));
        },
    });
  }
}

}  // namespace
