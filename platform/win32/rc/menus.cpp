// MENU, MENUEX and ACCELERATORS, written in the layout of resource_layouts.h.
#include <win32/user.h>

#include "mrc.h"
#include "resource_layouts.h"

namespace mrc {

// Defined in dialogs.cpp and declared here by hand, so both signatures must change together or the
// link fails.
void WriteText(Blob& out, const std::wstring& text);

namespace {

// One node of the menu tree; items holds children for a popup and stays empty otherwise.
struct Item {
  uint32_t type = MFT_STRING;
  uint32_t state = 0;
  uint32_t id = 0;
  uint32_t helpId = 0;
  bool popup = false;
  std::wstring text;
  std::vector<Item> items;
};

// Writes the tree depth first: a count, then each item, with a popup's own counted list directly
// after its text. The popup number tells the reader whether such a list follows, even when it is
// empty.
void WriteItems(Blob& out, const std::vector<Item>& items) {
  out.U32(static_cast<uint32_t>(items.size()));
  for (const Item& i : items) {
    out.U32(i.type);
    out.U32(i.state);
    out.U32(i.id);
    out.U32(i.helpId);
    out.U32(i.popup ? 1 : 0);
    WriteText(out, i.text);
    if (i.popup) WriteItems(out, i.items);
  }
}

// MENU options after an item: CHECKED, GRAYED, INACTIVE, MENUBARBREAK,
// MENUBREAK, HELP, separated by commas or blanks.
void ItemOptions(Compiler& c, Item& item) {
  TokenStream& t = c.Tokens();
  for (;;) {
    // Looks past an optional comma without consuming it, so when no option follows, the token
    // stream is left exactly as it was.
    size_t ahead = t.Peek().IsPunct(",") ? 1 : 0;
    const Token& o = t.Peek(ahead);
    uint32_t type = 0, state = 0;
    if (o.IsIdent("CHECKED")) state = MFS_CHECKED;
    else if (o.IsIdent("GRAYED")) state = MFS_GRAYED;
    else if (o.IsIdent("INACTIVE")) state = MF_DISABLED;
    else if (o.IsIdent("MENUBARBREAK")) type = MFT_MENUBARBREAK;
    else if (o.IsIdent("MENUBREAK")) type = MFT_MENUBREAK;
    else if (o.IsIdent("HELP")) type = MFT_RIGHTJUSTIFY;
    else return;
    if (ahead) t.Take();
    t.Take();
    // Options accumulate, so CHECKED, GRAYED sets both state bits.
    item.type |= type;
    item.state |= state;
  }
}

// Reads one braced list and returns past its closing brace; a POPUP calls it again for its own
// list, so nesting follows the braces.
std::vector<Item> ParseItems(Compiler& c, bool extended) {
  TokenStream& t = c.Tokens();
  std::vector<Item> items;
  t.Expect("{");
  while (!t.TakeIf("}")) {
    Token kw = t.Take();
    Item item;
    if (kw.IsIdent("MENUITEM")) {
      if (!extended && t.Peek().IsIdent("SEPARATOR")) {
        t.Take();
        item.type = MFT_SEPARATOR;
      } else {
        item.text = Widen(c.String(), kw.pos);
        if (extended) {
          // The values are positional: "x", 5, 0, 8 gives id 5, type 0 and state 8. Values left
          // out at the end keep their defaults.
          if (t.TakeIf(",")) item.id = static_cast<uint32_t>(c.Expression());
          if (t.TakeIf(",")) item.type = static_cast<uint32_t>(c.Expression());
          if (t.TakeIf(",")) item.state = static_cast<uint32_t>(c.Expression());
          // MENUEX has no SEPARATOR keyword here; an item with empty text, type 0 and id 0 becomes
          // one, so MENUITEM "" is a separator line.
          if (item.text.empty() && item.type == 0 && item.id == 0) item.type = MFT_SEPARATOR;
        } else {
          t.Expect(",");
          item.id = static_cast<uint32_t>(c.Expression());
          ItemOptions(c, item);
        }
      }
    } else if (kw.IsIdent("POPUP")) {
      item.popup = true;
      item.text = Widen(c.String(), kw.pos);
      if (extended) {
        if (t.TakeIf(",")) item.id = static_cast<uint32_t>(c.Expression());
        if (t.TakeIf(",")) item.type = static_cast<uint32_t>(c.Expression());
        if (t.TakeIf(",")) item.state = static_cast<uint32_t>(c.Expression());
        // Within this parser just an extended popup can carry a help id; other items keep 0.
        if (t.TakeIf(",")) item.helpId = static_cast<uint32_t>(c.Expression());
      } else {
        ItemOptions(c, item);
      }
      item.items = ParseItems(c, extended);
    } else {
      throw Error(kw.pos, "expected MENUITEM or POPUP but found '" + kw.text + "'");
    }
    items.push_back(std::move(item));
  }
  return items;
}

void ParseMenu(Compiler& c, const ResName& name, bool extended) {
  c.SkipMemoryFlags();
  while (c.Tokens().Peek().kind == Token::kIdent) c.Tokens().Take();  // LANGUAGE, CHARACTERISTICS ... are not used
  std::vector<Item> items = ParseItems(c, extended);
  Blob out;
  out.U32(w32sim::layout::kMenuMagic);
  WriteItems(out, items);
  // Type 4 is RT_MENU, used for both menu forms.
  c.Add(4, L"", name, out.bytes);
}

// ACCELERATORS: event, id [, VIRTKEY | ASCII] [, NOINVERT] [, ALT] [, SHIFT]
// [, CONTROL]. An event is a key code, a "c" or a "^c" (Ctrl+c).
void ParseAccelerators(Compiler& c, const ResName& name) {
  TokenStream& t = c.Tokens();
  c.SkipMemoryFlags();
  t.Expect("{");
  // Entries are collected separately because their count is written ahead of them.
  Blob entries;
  uint32_t count = 0;
  while (!t.TakeIf("}")) {
    uint32_t key = 0, flags = 0;
    bool ascii = false;
    SourcePos pos = t.Peek().pos;
    if (t.Peek().kind == Token::kString) {
      std::string s = c.String();
      if (s.size() == 2 && s[0] == '^') {
        // Gives the control code of the letter, the same for either case: "^c" is 'C' - 'A' + 1 =
        // 3.
        key = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(s[1])) - 'A' + 1);
      } else if (s.size() == 1) {
        // The unsigned cast keeps a byte above 127 from turning into a huge sign-extended key.
        key = static_cast<unsigned char>(s[0]);
      } else {
        throw Error(pos, "an accelerator key is one character or ^character");
      }
      ascii = true;
    } else {
      key = static_cast<uint32_t>(c.Expression());
    }
    t.Expect(",");
    uint32_t cmd = static_cast<uint32_t>(c.Expression());
    // Options may come in any order; of VIRTKEY and ASCII the last one wins, and with neither the
    // entry is a character key.
    while (t.TakeIf(",")) {
      Token o = t.Take();
      if (o.IsIdent("VIRTKEY")) flags |= FVIRTKEY;
      else if (o.IsIdent("ASCII")) flags &= ~FVIRTKEY;
      else if (o.IsIdent("NOINVERT")) flags |= FNOINVERT;
      else if (o.IsIdent("ALT")) flags |= FALT;
      else if (o.IsIdent("SHIFT")) flags |= FSHIFT;
      else if (o.IsIdent("CONTROL")) flags |= FCONTROL;
      else throw Error(o.pos, "unknown accelerator option '" + o.text + "'");
    }
    // Virtual key codes of letters equal their upper-case characters, so "a" with VIRTKEY changes
    // from 97 to 65. This waits until the options are read, and numeric key codes are left alone.
    if (ascii && (flags & FVIRTKEY) && key >= 'a' && key <= 'z') key -= 32;
    entries.U32(flags);
    entries.U32(key);
    entries.U32(cmd);
    ++count;
  }
  Blob out;
  out.U32(w32sim::layout::kAccelMagic);
  out.U32(count);
  out.Raw(entries.bytes.data(), entries.bytes.size());
  // Type 9 is RT_ACCELERATOR.
  c.Add(9, L"", name, out.bytes);
}

HandlerRegistration g_menu("MENU", [](Compiler& c, const ResName& n) { ParseMenu(c, n, false); });
HandlerRegistration g_menuEx("MENUEX", [](Compiler& c, const ResName& n) { ParseMenu(c, n, true); });
HandlerRegistration g_accelerators("ACCELERATORS", ParseAccelerators);

}  // namespace
}  // namespace mrc
