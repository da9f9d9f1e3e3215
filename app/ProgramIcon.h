// The program's icon: the main window's icons and the picture of the about
// box. On Windows the icon tarvel.exe carries; elsewhere (and in programs
// without it) drawn in code.
#pragma once

#include <wx/icon.h>
#include <wx/iconbndl.h>

// The icon at `size` x `size` pixels.
wxIcon ProgramIcon(int size);
// The icon at the sizes window managers ask for.
wxIconBundle ProgramIcons();
