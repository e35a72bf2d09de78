// DIALOG and DIALOGEX: a dialog template and its controls, written in the
// layout of resource_layouts.h. Control statements take the resource
// language's default styles, to which a given style adds bits (and NOT
// removes them).
#include <win32/commctrl.h>
#include <win32/user.h>

#include <map>

#include "mrc.h"
#include "resource_layouts.h"

namespace mrc {

// Writes the length before the characters so that a reader needs no terminator; L"OK" begins with
// the number 2. It stays outside the unnamed namespace because menus.cpp links to it.
void WriteText(Blob& out, const std::wstring& text) {
  out.U32(static_cast<uint32_t>(text.size()));
  out.WChars(text);
}

namespace {

// The leading number tells the reader what follows: 0 nothing, 1 a numeric id, 2 a counted text. A
// null pointer means the name was not given; otherwise a non-empty string takes precedence over
// the id.
void WriteName(Blob& out, const ResName* name) {
  if (!name) {
    out.U32(0);
  } else if (name->name.empty()) {
    out.U32(1);
    out.U32(name->id);
  } else {
    out.U32(2);
    WriteText(out, name->name);
  }
}

// What a short control statement implies: its window class, its default style and whether a text
// comes before the id.
struct ControlKind {
  uint32_t classAtom;  // 0x80 Button, 0x81 Edit, 0x82 Static, 0x83 ListBox, 0x84 ScrollBar, 0x85 ComboBox
  uint32_t style;
  bool hasText;
};

// The table is built on the first call and then shared, so the references and iterators handed out
// stay valid. Keys are upper case and are looked up as written.
const std::map<std::string, ControlKind>& Kinds() {
  static const std::map<std::string, ControlKind> kinds = {
      {"LTEXT", {0x82, SS_LEFT | WS_GROUP, true}},
      {"RTEXT", {0x82, SS_RIGHT | WS_GROUP, true}},
      {"CTEXT", {0x82, SS_CENTER | WS_GROUP, true}},
      {"ICON", {0x82, SS_ICON, true}},
      {"PUSHBUTTON", {0x80, BS_PUSHBUTTON | WS_TABSTOP, true}},
      {"DEFPUSHBUTTON", {0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, true}},
      {"PUSHBOX", {0x80, BS_PUSHBOX | WS_TABSTOP, true}},
      {"CHECKBOX", {0x80, BS_CHECKBOX | WS_TABSTOP, true}},
      {"AUTOCHECKBOX", {0x80, BS_AUTOCHECKBOX | WS_TABSTOP, true}},
      {"STATE3", {0x80, BS_3STATE | WS_TABSTOP, true}},
      {"AUTO3STATE", {0x80, BS_AUTO3STATE | WS_TABSTOP, true}},
      {"RADIOBUTTON", {0x80, BS_RADIOBUTTON, true}},
      {"AUTORADIOBUTTON", {0x80, BS_AUTORADIOBUTTON, true}},
      {"GROUPBOX", {0x80, BS_GROUPBOX, true}},
      {"EDITTEXT", {0x81, ES_LEFT | WS_BORDER | WS_TABSTOP, false}},
  };
  return kinds;
}

// A control's class named by an identifier (BUTTON ...) or a string.
ResName ClassName(Compiler& c) {
  Token t = c.Tokens().Take();
  static const std::map<std::string, uint16_t> atoms = {{"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
                                                        {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
  ResName n;
  n.pos = t.pos;
  // Upper-casing makes the match ignore case and covers both forms, so BUTTON and "Button" give
  // 0x80. Another quoted string is kept as a class name, while another bare identifier is an
  // error.
  auto it = atoms.find(UpperAscii(t.text));
  if (it != atoms.end() && (t.kind == Token::kIdent || t.kind == Token::kString)) {
    n.id = it->second;
  } else if (t.kind == Token::kString) {
    n.name = Widen(t.text, t.pos);
  } else {
    throw Error(t.pos, "expected a control class but found '" + t.text + "'");
  }
  return n;
}

ResName TextOrId(Compiler& c) {
  TokenStream& t = c.Tokens();
  ResName n;
  n.pos = t.Peek().pos;
  if (t.Peek().kind == Token::kString) n.name = Widen(c.String(), n.pos);
  else n.id = static_cast<uint16_t>(c.Expression());
  return n;
}

// Lets the ICON statement look past a comma: a control keyword there starts the next statement
// rather than a size.
bool StartsControl(const Token& t) {
  return t.kind == Token::kIdent && (t.text == "CONTROL" || Kinds().count(t.text));
}

// Reads position, options and controls in source order, and writes the result at the end, because
// the control count and options such as the font precede the controls in the output.
void ParseDialog(Compiler& c, const ResName& name, bool extended) {
  TokenStream& t = c.Tokens();
  c.SkipMemoryFlags();
  int32_t x = static_cast<int32_t>(c.Expression());
  t.Expect(",");
  int32_t y = static_cast<int32_t>(c.Expression());
  t.Expect(",");
  int32_t cx = static_cast<int32_t>(c.Expression());
  t.Expect(",");
  int32_t cy = static_cast<int32_t>(c.Expression());
  uint32_t helpId = 0;
  if (extended && t.TakeIf(",")) helpId = static_cast<uint32_t>(c.Expression());
  uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU, exStyle = 0;
  bool styleGiven = false, captionGiven = false;
  std::wstring caption, face;
  ResName menu, cls;
  bool hasMenu = false, hasClass = false;
  uint32_t pointSize = 0, weight = FW_NORMAL, italic = 0, charset = DEFAULT_CHARSET;
  while (!t.Peek().IsPunct("{")) {
    Token kw = t.Take();
    if (kw.IsIdent("STYLE")) {
      // Starts from zero, so a STYLE option replaces the default popup style instead of adding to
      // it.
      style = c.Style(0);
      styleGiven = true;
    } else if (kw.IsIdent("EXSTYLE")) {
      exStyle = c.Style(0);
    } else if (kw.IsIdent("CAPTION")) {
      caption = Widen(c.String(), kw.pos);
      captionGiven = true;
    } else if (kw.IsIdent("MENU")) {
      menu = c.Name();
      hasMenu = true;
    } else if (kw.IsIdent("CLASS")) {
      cls = TextOrId(c);
      hasClass = true;
    } else if (kw.IsIdent("FONT")) {
      pointSize = static_cast<uint32_t>(c.Expression());
      t.Expect(",");
      face = Widen(c.String(), kw.pos);
      // The extra font values are positional and belong to DIALOGEX: weight, then italic, then
      // charset. Charset cannot be given without the two before it.
      if (extended && t.TakeIf(",")) {
        weight = static_cast<uint32_t>(c.Expression());
        if (t.TakeIf(",")) italic = static_cast<uint32_t>(c.Expression());
        if (t.TakeIf(",")) charset = static_cast<uint32_t>(c.Expression());
      }
      style |= DS_SETFONT;
    } else if (kw.IsIdent("LANGUAGE")) {
      // The language is parsed to move past it, and its values are dropped.
      c.Expression();
      t.Expect(",");
      c.Expression();
    } else if (kw.IsIdent("CHARACTERISTICS") || kw.IsIdent("VERSION")) {
      c.Expression();
    } else {
      throw Error(kw.pos, "unknown dialog option '" + kw.text + "'");
    }
  }
  // Decided after the loop because CAPTION and STYLE may come in either order; an explicit STYLE
  // is left as the script wrote it.
  if (captionGiven && !styleGiven) style |= WS_CAPTION;
  // A STYLE that follows FONT overwrites the bit set there, so it is added again for a nonzero
  // point size.
  if (pointSize) style |= DS_SETFONT;
  Blob controls;
  uint32_t count = 0;
  t.Expect("{");
  while (!t.TakeIf("}")) {
    Token kw = t.Take();
    if (kw.kind != Token::kIdent) throw Error(kw.pos, "expected a control statement but found '" + kw.text + "'");
    ResName text, ctlClass;
    uint32_t id = 0, ctlStyle = WS_CHILD | WS_VISIBLE, ctlEx = 0, ctlHelp = 0;
    int32_t r[4] = {0, 0, 0, 0};
    // Reads the first n numbers with commas between them; the remaining ones stay zero, so an ICON
    // without a size has width and height 0.
    auto rect = [&](int n) {
      for (int k = 0; k < n; ++k) {
        if (k) t.Expect(",");
        r[k] = static_cast<int32_t>(c.Expression());
      }
    };
    auto more = [&]() { return t.Peek().IsPunct(",") && !StartsControl(t.Peek(1)); };
    if (kw.text == "CONTROL") {
      text = TextOrId(c);
      t.Expect(",");
      id = static_cast<uint32_t>(c.Expression());
      t.Expect(",");
      ctlClass = ClassName(c);
      t.Expect(",");
      // Parsing starts from child and visible, so the script lists just its additions and can take
      // a default away with NOT WS_VISIBLE.
      ctlStyle = c.Style(ctlStyle);
      t.Expect(",");
      rect(4);
      if (t.TakeIf(",")) ctlEx = c.Style(0);
      if (extended && t.TakeIf(",")) ctlHelp = static_cast<uint32_t>(c.Expression());
    } else {
      auto kind = Kinds().find(kw.text);
      if (kind == Kinds().end()) throw Error(kw.pos, "unknown control statement '" + kw.text + "'");
      ctlClass.id = static_cast<uint16_t>(kind->second.classAtom);
      ctlStyle |= kind->second.style;
      if (kind->second.hasText) {
        text = TextOrId(c);
        t.Expect(",");
      }
      id = static_cast<uint32_t>(c.Expression());
      t.Expect(",");
      rect(kw.text == "ICON" ? 2 : 4);
      // The size is optional, but a width must be followed by a height.
      if (kw.text == "ICON" && more()) {
        t.Expect(",");
        r[2] = static_cast<int32_t>(c.Expression());
        t.Expect(",");
        r[3] = static_cast<int32_t>(c.Expression());
      }
      if (t.TakeIf(",")) ctlStyle = c.Style(ctlStyle);
      if (t.TakeIf(",")) ctlEx = c.Style(0);
      // In a plain DIALOG the comma is not consumed here, so a help id there fails at the next
      // loop turn as something that is not a control statement.
      if (extended && t.TakeIf(",")) ctlHelp = static_cast<uint32_t>(c.Expression());
    }
    // The order of these fields is the record format that a reader has to follow; changing it here
    // means changing the reader too.
    controls.U32(ctlHelp);
    controls.U32(ctlStyle);
    controls.U32(ctlEx);
    for (int32_t v : r) controls.I32(v);
    controls.U32(id);
    WriteName(controls, &ctlClass);
    // A kind without text, such as EDITTEXT, gets the "no name" mark instead of id 0. CONTROL must
    // be tested before the lookup, since it is not in the table and at() would throw.
    WriteName(controls, text.name.empty() && text.id == 0 && kw.text != "CONTROL" && !Kinds().at(kw.text).hasText
                            ? nullptr
                            : &text);
    controls.U32(0);  // no creation data
    ++count;
  }
  Blob out;
  out.U32(w32sim::layout::kDialogMagic);
  out.U32(style);
  out.U32(exStyle);
  out.U32(helpId);
  out.I32(x);
  out.I32(y);
  out.I32(cx);
  out.I32(cy);
  WriteName(out, hasMenu ? &menu : nullptr);
  WriteName(out, hasClass ? &cls : nullptr);
  WriteText(out, caption);
  out.U32(pointSize);
  out.U32(weight);
  out.U32(italic);
  out.U32(charset);
  WriteText(out, face);
  out.U32(count);
  out.Raw(controls.bytes.data(), controls.bytes.size());
  // Type 5 is RT_DIALOG; DIALOG and DIALOGEX are both stored under it in the same layout.
  c.Add(5, L"", name, out.bytes);
}

// The registrations run while static objects are constructed. One parser serves both keywords, and
// the flag enables the DIALOGEX extras.
HandlerRegistration g_dialog("DIALOG", [](Compiler& c, const ResName& n) { ParseDialog(c, n, false); });
HandlerRegistration g_dialogEx("DIALOGEX", [](Compiler& c, const ResName& n) { ParseDialog(c, n, true); });

}  // namespace
}  // namespace mrc
