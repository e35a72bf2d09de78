#include "core/TextServices.h"

#include <win32/windows.h>

#include <boost/format.hpp>
#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdlib>
#include <cwctype>

#include <cstring>
#include <cwchar>
#include <algorithm>
#include <vector>

#include "core/AppContext.h"
#include "core/MessageBoxes.h"
#include "core/ModuleEntry.h"
#include "core/SettingsFile.h"

namespace {

// Removes trailing zeros, then a trailing decimal point.
void TrimZeros(std::wstring& text) {
  // With "2.500" the last character that is not a zero is the 5, which leaves "2.5"; "3.000"
  // becomes "3." and then "3". Callers first check that the text has a point, since "100" would
  // shrink to "1".
  const size_t last = text.find_last_not_of(L'0');
  text.erase(last == std::wstring::npos ? 0 : last + 1);
  if (!text.empty() && text.back() == L'.') text.pop_back();
}

}  // namespace

std::wstring IntToText(int value) { return (boost::wformat(L"%d") % value).str(); }

// Prints ten decimals and drops the last digit, so 0.25 goes from "0.2500000000" to "0.25". A tiny
// negative value whose digits all vanish reads "0", not "-0".
std::wstring DoubleToText(const double& value) {
  std::wstring text = (boost::wformat(L"%.10f") % value).str();
  if (!text.empty()) text.pop_back();
  if (text.find(L'.') != std::wstring::npos) TrimZeros(text);
  if (text == L"-0") text = L"0";
  return text;
}

std::wstring FormatMeasure(const double& value) {
  const int decimals = SettingsInForce().m_DecimalPlaces;
  const std::wstring format = decimals >= 1 && decimals <= 12 ? L"%." + std::to_wstring(decimals) + L"f" : L"%.0f";
  std::wstring text = (boost::wformat(format) % value).str();
  if (SettingsInForce().m_SuppressTrailingZeros > 0 && text.find(L'.') != std::wstring::npos) TrimZeros(text);
  return text;
}

namespace {

constexpr int kEditTextMax = 260;  // an edit's text is read up to 259 characters

std::wstring EditText(CWindow edit) {
  wchar_t buffer[kEditTextMax] = {};
  edit.GetWindowText(buffer, kEditTextMax);
  return buffer;
}

// Puts a corrected text into the edit with the caret after it. An edit that
// already shows that text is left alone, and only an edit the user can see
// takes the focus: the fields are parsed ten times a second, and a field
// left empty, or one on a page that is not shown, would otherwise pull the
// focus back to itself on every tick.
void CorrectEdit(CWindow edit, const std::wstring& text) {
  if (EditText(edit) == text) return;
  edit.SetWindowText(text.c_str());
  if (edit.IsWindowVisible()) edit.SetFocus();
  MoveCaretToEnd(edit);
}

// A plain decimal number, the whole text: digits, one point, an exponent.
// A number too large for a double converts to an infinity.
bool ConvertDouble(const std::wstring& text, double* value) {
  if (text.empty()) return false;
  // wcstod alone would also take leading spaces, "inf", "nan" and hexadecimal numbers, so only the
  // characters of a plain decimal get through to it.
  for (wchar_t c : text)
    if (!std::iswdigit(c) && !std::wcschr(L".eE+-", c)) return false;
  wchar_t* end = nullptr;
  errno = 0;
  double v = std::wcstod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return false;
  *value = v;
  return true;
}

}  // namespace

void MoveCaretToEnd(CWindow edit) {
  edit.SendMessage(EM_SETSEL, 0xFFFF, 0xFFFF);
  edit.SendMessage(EM_SCROLLCARET, 0, 0);
}

// With a maximum of 100, "250" sets the target to 100 and rewrites the edit, "-5" and the
// overflowing "1e999" give 0, and "12x" leaves the target alone and puts its value back into the
// edit. An empty edit counts as 0 but stays empty, so that the user can clear it and type afresh.
int ParseDoubleField(double& target, const double& maximum, CWindow edit) {
  // The target is what the edit shows again after bad input, so it has to be a finite number
  // first.
  if (!std::isfinite(target)) target = 0.0;
  const std::wstring text = EditText(edit);
  double value = 0.0;
  if (ConvertDouble(text, &value)) {
    if (!std::isfinite(value) || value < 0.0) {
      target = 0.0;
      CorrectEdit(edit, L"0");
    } else if (maximum == -1.0 || value <= maximum) {
      target = value;
    } else {
      target = maximum;
      CorrectEdit(edit, DoubleToText(maximum));
    }
  } else if (text.empty()) {
    target = 0.0;
  } else if (text == L".") {
    target = 0.0;
    CorrectEdit(edit, L"0.");
  } else {
    CorrectEdit(edit, DoubleToText(target));
  }
  return kStatusOk;
}

int ParseIntField(CWindow edit, const int& maximum, int& target) {
  const std::wstring text = EditText(edit);
  int value = 0;
  bool converted = !text.empty() && !std::iswspace(text.front()) && !std::iswspace(text.back());
  if (converted) {
    try {
      // lexical_cast takes only a complete int: "2.5" or "99999999999" throws, and the edit goes
      // back to the target's value. A number too large for int is thus not cut down to the
      // maximum.
      value = boost::lexical_cast<int>(text);
    } catch (const boost::bad_lexical_cast&) {
      converted = false;
    }
  }
  if (converted) {
    if (value < 0) {
      target = 0;
      CorrectEdit(edit, L"0");
    } else if (maximum == -1 || value <= maximum) {
      target = value;
    } else {
      target = maximum;
      CorrectEdit(edit, IntToText(maximum));
    }
  } else if (text.empty()) {
    target = 0;
  } else if (text == L".") {
    target = 0;
    CorrectEdit(edit, L"0.");
  } else {
    CorrectEdit(edit, IntToText(target));
  }
  return kStatusOk;
}

int ParseNameField(CWindow edit, std::wstring& target) {
  auto clean = [](std::wstring s) {
    s.erase(std::remove_if(s.begin(), s.end(), IsReservedNameChar), s.end());
    return s;
  };
  target = clean(target);
  const std::wstring text = EditText(edit);
  const std::wstring cleaned = clean(text);
  CorrectEdit(edit, cleaned);
  target = cleaned;
  return kStatusOk;
}

std::wstring ExpandEnvString(const std::wstring& text) {
  wchar_t buffer[MAX_PATH];
  const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), buffer, MAX_PATH);
  std::wstring why;
  if (needed == 0) {
    why = L"expansion failed";
  } else if (needed > MAX_PATH) {
    why = L"longer than a path";
  } else {
    // A variable that is not set stays in the text as "%NAME%".
    const std::wstring result = buffer;
    // Walks the source text in pairs of percent signs and asks whether a pair is still in the
    // result. In "%A%\x%B%" the pairs are "%A%" and "%B%"; the search resumes after the closing
    // sign, so the text between them is not taken for a name.
    for (size_t open = text.find(L'%'); open != std::wstring::npos;) {
      const size_t close = text.find(L'%', open + 1);
      if (close == std::wstring::npos) break;
      if (close > open + 1 && result.find(text.substr(open, close - open + 1)) != std::wstring::npos) {
        why = L"not set: " + text.substr(open, close - open + 1);
        break;
      }
      open = text.find(L'%', close + 1);
    }
    if (why.empty()) return result;
  }
  OutputDebugStringW((L"\nExpandEnvString(" + text + L"): " + why).c_str());
  ShowWarningBox(L"Error 447-2-3");
  return std::wstring();
}

int CopyTextToClipboard(const std::wstring& text, HWND owner) {
  // The error has to be read before GlobalFree or CloseClipboard can change it. A last error of 0
  // is replaced, so that a failure cannot look like success.
  auto failure = []() {
    const DWORD error = GetLastError();
    return error != 0 ? static_cast<int>(error) : static_cast<int>(ERROR_INVALID_DATA);
  };
  const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, bytes);
  if (!block) return failure();
  void* data = GlobalLock(block);
  if (!data) {
    const int error = failure();
    GlobalFree(block);
    return error;
  }
  std::memcpy(data, text.c_str(), bytes);
  GlobalUnlock(block);

  if (!OpenClipboard(owner)) {
    const int error = failure();
    GlobalFree(block);
    return error;
  }
  if (!EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, block)) {
    const int error = failure();
    CloseClipboard();
    GlobalFree(block);  // not handed over
    return error;
  }
  // Once SetClipboardData has succeeded the system owns the block, so it is not freed here.
  CloseClipboard();
  return kStatusOk;
}

int SetMenuItemText(HMENU menu, UINT item, BOOL byPosition, int messageId) {
  std::vector<wchar_t> text;
  GetTextVector(text, messageId);
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  // MIIM_DATA together with the 0 below also clears any item data the menu item held.
  info.fMask = MIIM_TYPE | MIIM_DATA;
  info.fType = MFT_STRING;
  info.dwItemData = 0;
  info.dwTypeData = text.data();
  return SetMenuItemInfoW(menu, item, byPosition, &info) ? kStatusOk : kStatusFailed;
}
