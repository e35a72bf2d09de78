// The host's verbs on the drawing editor: the cursor (":move"), the view
// picture (":view"), system variables (":sysvar") and the objects selected
// before a command (":select").
#pragma once

void RegisterEditorVerbs();
