// The list control's companions for the header drag: the OLE drag-and-drop
// holder with its data object and drop target (ListDragDrop.h), the drop
// arrows that mark where a dragged column would land (DropArrows.h), and the
// title tip that shows the whole text of a clipped cell (TitleTip.h).
//
// The control creates and destroys the windows with its settings, hides them
// on the mouse's way, starts a column drag and asks for a title tip on hover.
#pragma once

#include "ui/listctrl/DropArrows.h"
#include "ui/listctrl/ListDragDrop.h"
#include "ui/listctrl/TitleTip.h"
