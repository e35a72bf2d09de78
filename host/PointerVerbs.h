// The verbs of the pointer: :hover, :press, :drag-to, :release, :drag,
// :wheel and :click-at (host/VERBS.md). :release also releases a key held
// with :hold.
#pragma once

void RegisterPointerVerbs();
