// The host's verbs, in one table: each verb's name, the syntax of its
// arguments, a line about what it does, its handler, and (for the verbs on
// windows) whether it can act now while a window waits. The table
// registers the verbs; :help, and the message about an unknown action,
// show it; host/VERBS.md documents every verb in it (a test holds the two
// together).
#pragma once

#include <string>
#include <vector>

struct HostVerb {
  const wchar_t* name;
  const wchar_t* syntax;   // after ":name ", as VERBS.md writes it; forms one a line
  const wchar_t* summary;  // what :help says it does
  std::wstring (*run)(const std::wstring& arguments);
  bool (*ready)(const std::wstring& arguments);  // null: it can always act
};

const std::vector<HostVerb>& HostVerbs();
void RegisterHostVerbs();
// The table as :help shows it.
std::wstring HostVerbList();
