// The host's verbs on the drawing (":save FILE.dxf").
#pragma once

void RegisterDrawingVerbs();
