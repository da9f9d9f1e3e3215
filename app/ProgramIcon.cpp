#include "ProgramIcon.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>

namespace {

wxIcon DrawnIcon(int size)
{
    wxBitmap bmp(size, size, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.GradientFillLinear(wxRect(0, 0, size, size), wxColour(20, 60, 130), wxColour(90, 150, 220), wxSOUTH);
        dc.SetTextForeground(*wxWHITE);
        dc.SetFont(wxFont(wxFontInfo(wxSize(0, size * 3 / 4)).Bold().Family(wxFONTFAMILY_SWISS)));
        const wxSize extent = dc.GetTextExtent("V");
        dc.DrawText("V", (size - extent.x) / 2, (size - extent.y) / 2);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bmp);
    return icon;
}

// The same picture as tarvel.exe's icon resource "TARVEL" (drawn by
// scripts/draw-program-icon.py), which Explorer, the Start menu and the
// taskbar show: the window shows it too. Programs without it (the tests)
// draw their own.
wxIconBundle ResourceIcons()
{
#ifdef __WXMSW__
    wxLogNull quiet; // a program without the resource is no fault
    return wxIconBundle(wxS("TARVEL"), nullptr);
#else
    return wxIconBundle();
#endif
}

} // namespace

wxIcon ProgramIcon(int size)
{
    const wxIconBundle resource = ResourceIcons();
    if (resource.IsOk()) {
        const wxIcon icon = resource.GetIconOfExactSize(size);
        if (icon.IsOk())
            return icon;
    }
    return DrawnIcon(size);
}

wxIconBundle ProgramIcons()
{
    wxIconBundle icons = ResourceIcons();
    if (icons.IsOk())
        return icons;
    for (int size : {16, 32, 48, 64})
        icons.AddIcon(DrawnIcon(size));
    return icons;
}
