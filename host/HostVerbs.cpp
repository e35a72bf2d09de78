#include "HostVerbs.h"

#include <win32/standin.h>

#include "DrawingVerbs.h"
#include "EditorVerbs.h"
#include "PictureVerbs.h"
#include "WindowVerbs.h"

namespace {

std::wstring HelpVerb(const std::wstring&) {
  w32sim::ConsoleWrite(HostVerbList());
  return L"";
}

}  // namespace

const std::vector<HostVerb>& HostVerbs() {
  static const std::vector<HostVerb> verbs = {
      {L"click", L"WINDOW CONTROL [X Y] [#N] [double] [right] [middle] [ctrl] [shift]",
       L"click a control (at client point X Y, or tab N of a tab control)", ClickVerb, ClickReady},
      {L"menu", L"WINDOW COMMAND", L"choose a command of the window's menu bar by its id or text", MenuVerb,
       MenuReady},
      {L"type", L"WINDOW CONTROL TEXT", L"replace a control's text by typing TEXT", TypeVerb, TypeReady},
      {L"key", L"[WINDOW [CONTROL]] KEYS", L"press a key combination (escape, enter, shift+tab, ctrl+a ...)",
       KeyVerb, KeyReady},
      {L"hold", L"KEY", L"hold a key or mouse button down (ctrl, shift, alt, mbutton ...)", HoldVerb, nullptr},
      {L"release", L"KEY", L"release a held key or mouse button", ReleaseVerb, nullptr},
      {L"answer", L"TEXT", L"the answer of the next box or dialog that asks", AnswerVerb, nullptr},
      {L"wait", L"MS", L"let windows and timers run for MS milliseconds", WaitVerb, nullptr},
      {L"shot", L"WINDOW FILE.png", L"save a picture of a window with its children and popups", ShotVerb,
       ShotReady},
      {L"move", L"X,Y[,Z] [cycling]", L"move the cursor to a point of the drawing", MoveVerb, nullptr},
      {L"view", L"FILE.png [WIDTH HEIGHT]", L"save a picture of the drawing's view", ViewVerb, nullptr},
      {L"sysvar", L"NAME", L"print a system variable", SysVarVerb, nullptr},
      {L"select", L"[SELECTION]", L"select objects before a command (the pick-first set; alone, clear it)",
       SelectVerb, nullptr},
      {L"save", L"FILE.dxf", L"write the drawing as DXF", SaveVerb, nullptr},
      {L"help", L"", L"list these actions", HelpVerb, nullptr},
  };
  return verbs;
}

void RegisterHostVerbs() {
  for (const HostVerb& verb : HostVerbs()) {
    std::wstring help = *verb.syntax ? std::wstring(verb.syntax) + L": " + verb.summary : verb.summary;
    if (verb.ready)
      w32sim::RegisterVerb(verb.name, verb.run, help, verb.ready);
    else
      w32sim::RegisterVerb(verb.name, verb.run, help);
  }
}

std::wstring HostVerbList() {
  std::wstring text = L"\nActions (lines that start with ':'; host/VERBS.md describes each):\n";
  for (const HostVerb& verb : HostVerbs()) {
    text += L"  :" + std::wstring(verb.name) + (*verb.syntax ? L" " : L"") + verb.syntax + L"\n";
    text += L"      " + std::wstring(verb.summary) + L"\n";
  }
  return text;
}
