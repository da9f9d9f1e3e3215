// The mouse resting on a cell of a report list, as the user rests it there:
// the list's row window gets the motion, and shows what its tool tip says.
#pragma once

#include "FittedColumns.h"

#include <wx/event.h>
#include <wx/listctrl.h>

namespace list_hover {

// Rests the mouse on the cell of `row` and `column` of `list` (in view) and
// gives the tool tip the list then shows in `toolTip`; false where the list
// has no such cell.
inline bool HoverCell(wxListCtrl* list, long row, int column, wxString& toolTip)
{
    wxWindow* rows = RowWindowOf(list);
    wxRect cell;
    if (!list->GetSubItemRect(row, column, cell))
        return false;
    if (rows != list)
        cell.Offset(-rows->GetPosition());
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(cell.GetTopLeft() + wxPoint(4, cell.height / 2));
    motion.SetEventObject(rows);
    rows->GetEventHandler()->ProcessEvent(motion);
    toolTip = rows->GetToolTipText();
    return true;
}

} // namespace list_hover
