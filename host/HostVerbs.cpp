/*
 * Keeps one table of verbs and derives from it both the registrations, with their help text, and
 * the list that :help prints. RegisterHostVerbs and HostVerbList walk the same table in the same
 * order and split each syntax with Forms, so an entry added to the table appears in both.
 */
#include "host/HostVerbs.h"

#include <win32/standin.h>

namespace {

// Prints the whole list whatever follows the verb's name; the empty result means success.
std::wstring HelpVerb(const std::wstring&) {
  w32sim::ConsoleWrite(HostVerbList());
  return L"";
}

}  // namespace

// The table is built on the first call and the same object is returned from then on, so references
// to its entries stay valid while the program runs. Entries are filled by position in HostVerb's
// field order.
const std::vector<HostVerb>& HostVerbs() {
  static const std::vector<HostVerb> verbs = {
      {L"click", L"WINDOW CONTROL [X Y] [#N] [double] [right] [middle] [ctrl] [shift]\n"
                 L"WINDOW X Y [double] [right] [middle] [ctrl] [shift]",
       L"click a control (at client point X Y, or tab N of a tab control), or the window at a client point",
       ClickVerb, ClickReady},
      {L"menu", L"WINDOW COMMAND", L"choose a command of the window's menu bar by its id or text", MenuVerb,
       MenuReady},
      {L"type", L"WINDOW CONTROL TEXT", L"replace a control's text by typing TEXT", TypeVerb, TypeReady},
      {L"key", L"[WINDOW [CONTROL]] KEYS", L"press a key combination (escape, enter, shift+tab, ctrl+a ...)",
       KeyVerb, KeyReady},
      {L"hold", L"KEY", L"hold a key or mouse button down (ctrl, shift, alt, mbutton ...)", HoldVerb, nullptr},
      {L"hover", L"WINDOW [CONTROL] [X Y]", L"move the pointer there without a click", HoverVerb, WindowThere},
      {L"press", L"WINDOW [CONTROL] [X Y] [right] [middle] [ctrl] [shift]", L"press a button there and hold it",
       PressVerb, WindowThere},
      {L"drag-to", L"WINDOW [CONTROL] X Y", L"move the held button there", DragToVerb, WindowThere},
      {L"release", L"\nWINDOW [CONTROL] [X Y]\nKEY", L"release the pressed button (there), or a held key",
       ReleaseVerb, ReleaseReady},
      {L"drag", L"WINDOW [CONTROL] X1 Y1 X2 Y2 [right] [ctrl] [shift]", L"press, move and release in one line",
       DragVerb, WindowThere},
      {L"wheel", L"WINDOW [CONTROL] NOTCHES", L"turn the wheel over it (up > 0, down < 0)", WheelVerb, WindowThere},
      {L"click-at", L"X Y [double] [right] [middle] [ctrl] [shift]", L"click at a screen point", ClickAtVerb,
       nullptr},
      {L"close", L"WINDOW", L"click the window's close box", CloseVerb, CloseReady},
      {L"answer", L"TEXT", L"the answer of the next box or dialog that asks", AnswerVerb, nullptr},
      {L"wait", L"MS", L"let windows and timers run for MS milliseconds", WaitVerb, nullptr},
      {L"clipboard", L"", L"print the clipboard's text", ClipboardVerb, nullptr},
      {L"shot", L"WINDOW FILE.png", L"save a picture of a window with its children and popups", ShotVerb,
       ShotReady},
      {L"move", L"X,Y[,Z] [cycling]", L"move the cursor to a point of the drawing", MoveVerb, DrawingReady},
      {L"zoom", L"FACTOR", L"zoom the view about its centre (2: twice as large)", ZoomVerb, DrawingReady},
      {L"view", L"FILE.png [WIDTH HEIGHT]", L"save a picture of the drawing's view", ViewVerb, nullptr},
      {L"sysvar", L"NAME", L"print a system variable", SysVarVerb, nullptr},
      {L"select", L"[SELECTION]", L"select objects before a command (the pick-first set; alone, clear it)",
       SelectVerb, nullptr},
      {L"save", L"FILE.dxf", L"write the drawing as DXF", SaveVerb, nullptr},
      {L"help", L"", L"list these actions", HelpVerb, nullptr},
  };
  return verbs;
}

namespace {

// The forms of a verb's syntax, one a line.
std::vector<std::wstring> Forms(const HostVerb& verb) {
  // Starting with one empty form lets an empty syntax still yield a form, so a verb without
  // arguments gets its line. The syntax of :release begins with a line break and yields three: an
  // empty form, "WINDOW [CONTROL] [X Y]" and "KEY".
  std::vector<std::wstring> forms(1);
  for (const wchar_t* c = verb.syntax; *c; ++c) {
    if (*c == L'\n')
      forms.emplace_back();
    else
      forms.back() += *c;
  }
  return forms;
}

}  // namespace

void RegisterHostVerbs() {
  for (const HostVerb& verb : HostVerbs()) {
    std::wstring help;
    // An empty form becomes "(alone)", which also leaves `help` non-empty, so the next form gets
    // its separator: :release reads "(alone); WINDOW [CONTROL] [X Y]; KEY" before its summary.
    for (const std::wstring& form : Forms(verb)) help += (help.empty() ? L"" : L"; ") + (form.empty() ? L"(alone)" : form);
    help += L": " + std::wstring(verb.summary);
    if (verb.ready)
      w32sim::RegisterVerb(verb.name, verb.run, help, verb.ready);
    else
      w32sim::RegisterVerb(verb.name, verb.run, help);
  }
}

std::wstring HostVerbList() {
  std::wstring text = L"\nActions (lines that start with ':'; host/VERBS.md describes each):\n";
  for (const HostVerb& verb : HostVerbs()) {
    // An empty form adds no blank after the name, so :release alone has nothing trailing; the
    // summary follows once, below all forms.
    for (const std::wstring& form : Forms(verb))
      text += L"  :" + std::wstring(verb.name) + (form.empty() ? L"" : L" ") + form + L"\n";
    text += L"      " + std::wstring(verb.summary) + L"\n";
  }
  return text;
}
