// The live validation of the settings pages' edit fields, on real edits.
#include <win32/standin.h>
#include <win32/windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/TextServices.h"

namespace {

// Checks the parsers of edit fields against real window controls: each test puts text into an
// edit, calls a parser on it, then compares the target variable, the text left in the field and
// where the focus and caret ended. The fixture builds a visible parent with two edits, one under
// test and one that holds the focus beforehand. The tables pair each input with the target's
// earlier value, because rejected text brings that value back into the field.
class EditFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = CreateWindowExW(0, L"STATIC", L"page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, parent, nullptr, nullptr, nullptr);
    other = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 40, 100, 20, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
  }
  // Destroying the parent destroys its child windows too, so the two edits need no cleanup of
  // their own.
  void TearDown() override { DestroyWindow(parent); }

  // Puts the text into the edit with the focus elsewhere, as while the user
  // types in another field.
  void Show(const std::wstring& text) {
    SetWindowTextW(edit, text.c_str());
    // The focus must start away from the tested edit; otherwise Corrected() could not tell a focus
    // moved by the parser from one that was already there.
    SetFocus(other);
  }
  std::wstring Text() const {
    wchar_t buffer[300] = {};
    GetWindowTextW(edit, buffer, 300);
    return buffer;
  }
  // Whether the field was corrected: focus on it and the caret at its end.
  bool Corrected() const {
    DWORD start = 0, end = 0;
    // The message writes both ends of the selection through the pointers; equal ends mean a bare
    // caret with nothing selected.
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return GetFocus() == edit && start == Text().size() && end == Text().size();
  }

  HWND parent = nullptr;
  HWND edit = nullptr;
  HWND other = nullptr;
};

// A maximum of -1 sets no upper limit, and a value equal to the maximum stands uncorrected.
// Unreadable text such as "abc" restores the earlier 2.25, while "-3" and "1e400" give 0 instead.
TEST_F(EditFieldTest, DoubleFieldsAreCorrectedInPlace) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const wchar_t* text;
    double before, maximum;
    double after;
    const wchar_t* shown;
    bool corrected;
  } cases[] = {
      {L"12.5", 1.0, -1, 12.5, L"12.5", false},
      {L"0", 1.0, -1, 0.0, L"0", false},
      {L"-3", 1.0, -1, 0.0, L"0", true},
      {L"1e400", 1.0, -1, 0.0, L"0", true},
      {L"123456", 1.0, 99999.0, 99999.0, L"99999", true},
      {L"99999", 1.0, 99999.0, 99999.0, L"99999", false},
      {L"abc", 2.25, -1, 2.25, L"2.25", true},
      {L" 5", 2.25, -1, 2.25, L"2.25", true},
      {L"5 ", 2.25, -1, 2.25, L"2.25", true},
      {L"0x10", 2.25, -1, 2.25, L"2.25", true},
      {L"inf", 2.25, -1, 2.25, L"2.25", true},
      {L".", 2.25, -1, 0.0, L"0.", true},
      {L"", 2.25, -1, 0.0, L"", false},  // nothing to correct: the focus is not pulled back
      {L"1.5e2", 0.0, -1, 150.0, L"1.5e2", false},
      {L"abc", inf, -1, 0.0, L"0", true},  // a non-finite target is reset first
  };
  for (const Case& c : cases) {
    Show(c.text);
    // A fresh copy for every row, since the parser both reads the earlier value and overwrites it.
    double target = c.before;
    EXPECT_EQ(ParseDoubleField(target, c.maximum, CWindow(edit)), kStatusOk);
    EXPECT_EQ(target, c.after) << w32sim::ToUtf8(c.text);
    EXPECT_EQ(Text(), c.shown) << w32sim::ToUtf8(c.text);
    EXPECT_EQ(Corrected(), c.corrected) << w32sim::ToUtf8(c.text);
  }
}

// Too large has two outcomes: "15" over a maximum of 12 becomes 12, but "99999999999" does not fit
// an int, so the earlier 3 stays. A fraction such as "2.5" is refused, not rounded.
TEST_F(EditFieldTest, IntFieldsAreCorrectedInPlace) {
  struct Case {
    const wchar_t* text;
    int before, maximum, after;
    const wchar_t* shown;
    bool corrected;
  } cases[] = {
      {L"7", 3, 12, 7, L"7", false},
      {L"15", 3, 12, 12, L"12", true},
      {L"2.5", 3, 12, 3, L"3", true},
      {L"-4", 3, 12, 0, L"0", true},
      {L"99999999999", 3, -1, 3, L"3", true},
      {L"2147483647", 3, -1, 2147483647, L"2147483647", false},
      {L".", 3, 12, 0, L"0.", true},
      {L"", 3, 12, 0, L"", false},
      {L"x1", 5, -1, 5, L"5", true},
  };
  for (const Case& c : cases) {
    Show(c.text);
    int target = c.before;
    EXPECT_EQ(ParseIntField(CWindow(edit), c.maximum, target), kStatusOk);
    EXPECT_EQ(target, c.after) << w32sim::ToUtf8(c.text);
    EXPECT_EQ(Text(), c.shown) << w32sim::ToUtf8(c.text);
    EXPECT_EQ(Corrected(), c.corrected) << w32sim::ToUtf8(c.text);
  }
}

// The earlier name is never restored: a field with nothing left in it empties the target, even
// when that held "a=b".
TEST_F(EditFieldTest, NameFieldsLoseTheReservedCharacters) {
  struct Case {
    const wchar_t* text;
    const wchar_t* before;
    const wchar_t* after;
    bool corrected;
  } cases[] = {
      {L"a<b>c", L"old", L"abc", true},
      {L"Помещения 1", L"x|y", L"Помещения 1", false},
      {L"<>/\\\":;?*|='", L"", L"", true},
      {L"", L"a=b", L"", false},
  };
  for (const Case& c : cases) {
    Show(c.text);
    std::wstring target = c.before;
    EXPECT_EQ(ParseNameField(CWindow(edit), target), kStatusOk);
    EXPECT_EQ(target, c.after);
    EXPECT_EQ(Text(), c.after);
    EXPECT_EQ(Corrected(), c.corrected) << w32sim::ToUtf8(c.text);
  }
}

TEST_F(EditFieldTest, AnEditThatCannotBeSeenIsCorrectedWithoutTakingTheFocus) {
  // The edit keeps its own visible style, but hiding the parent makes it invisible on screen.
  ShowWindow(parent, SW_HIDE);
  // A lone minus sign is no number, so the 3 held in the target is written back.
  Show(L"-");
  int count = 3;
  ParseIntField(CWindow(edit), 12, count);
  EXPECT_EQ(Text(), L"3");
  EXPECT_EQ(GetFocus(), other);
  Show(L"a|b");
  std::wstring name;
  ParseNameField(CWindow(edit), name);
  EXPECT_EQ(Text(), L"ab");
  EXPECT_EQ(GetFocus(), other);
}

TEST_F(EditFieldTest, OnlyTheFirst259CharactersAreRead) {
  // The 259 sevens that are read still far exceed the int range, so cutting the text does not make
  // it acceptable.
  Show(std::wstring(300, L'7'));
  int target = 1;
  ParseIntField(CWindow(edit), -1, target);
  EXPECT_EQ(target, 1);  // too large for an int: kept and shown again
  std::wstring name;
  Show(std::wstring(300, L'n'));
  ParseNameField(CWindow(edit), name);
  EXPECT_EQ(name.size(), 259u);
}

}  // namespace
