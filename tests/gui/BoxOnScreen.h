// The program's message boxes as they stand on the screen: a box shown
// through the program's own prompter, caught while it is open, measured
// (inside the screen, in the middle of the main window, its texts whole and
// broken into lines that fit it) and answered with a key pressed through the
// X server. Shared by the message box test and the walk through the program.
#pragma once

#include "PageTour.h"

#include "Prompter.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace boxonscreen {

using tarvel::MsgAnswer;

inline std::string Describe(const wxRect& rect)
{
    std::ostringstream text;
    text << "(" << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height << ")";
    return text.str();
}

inline wxDialog* OpenBox()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<wxDialog*>(window); box && box->IsModal())
            return box;
    return nullptr;
}

// Shows a box through `show` and calls `whileOpen` with the box once it is
// on the screen. `whileOpen` may answer it; a box still open 3 s later is
// closed, and the test fails.
inline MsgAnswer WithBox(const std::function<MsgAnswer()>& show, const std::function<void(wxDialog&)>& whileOpen)
{
    bool seen = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        if (wxDialog* box = OpenBox()) {
            ADD_FAILURE() << "the box was still open: closed by the test";
            box->EndModal(wxID_ABORT);
        }
    });
    wxTheApp->CallAfter([&] {
        wxDialog* box = OpenBox();
        if (!box)
            return;
        seen = true;
        guard.StartOnce(3000);
        whileOpen(*box);
    });
    const MsgAnswer answer = show();
    guard.Stop();
    EXPECT_TRUE(seen) << "no box was shown";
    return answer;
}

inline void CollectTexts(wxWindow* window, std::vector<wxStaticText*>& texts)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            texts.push_back(text);
        CollectTexts(child, texts);
    }
}

// Where `window` lies in `box`'s client area.
inline wxRect RectInBox(const wxWindow* window, const wxDialog& box)
{
    wxRect rect = window->GetRect();
    for (const wxWindow* parent = window->GetParent(); parent && parent != &box; parent = parent->GetParent())
        rect.Offset(parent->GetPosition() + parent->GetClientAreaOrigin());
    return rect;
}

inline wxString WithoutBlanks(const wxString& text)
{
    wxString kept;
    for (const wxUniChar c : text)
        if (!wxIsspace(c))
            kept += c;
    return kept;
}

// What a box looked like while it was open.
struct Measured {
    std::vector<std::string> faults; // what does not fit, empty if all does
    wxString shownText;              // the box's texts, top to bottom
    int lines = 0;                   // the lines they are shown in
};

// Checks an open box: inside the screen and in the middle of the main
// window; its texts whole inside it and not cut, each line no wider than its
// control and every line in its control's height; its buttons inside it.
inline Measured Measure(wxDialog& box, const wxWindow* mainWindow)
{
    Measured seen;
    auto fault = [&seen](const std::string& what) { seen.faults.push_back(what); };
    int index = wxDisplay::GetFromWindow(&box);
    const wxRect screen = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetGeometry();
    const wxRect boxRect = box.GetScreenRect();
    if (!screen.Contains(boxRect))
        fault("box " + Describe(boxRect) + " is not inside the screen " + Describe(screen));
    if (mainWindow) {
        // The part of the main window on the screen.
        const wxRect shown = mainWindow->GetScreenRect().Intersect(screen);
        const wxPoint middle = shown.GetPosition() + shown.GetSize() / 2;
        const wxPoint boxMiddle = boxRect.GetPosition() + boxRect.GetSize() / 2;
        if (std::abs(middle.x - boxMiddle.x) > 24 || std::abs(middle.y - boxMiddle.y) > 24)
            fault("box " + Describe(boxRect) + " is not in the middle of the main window " +
                  Describe(mainWindow->GetScreenRect()));
    }
    const wxRect client(wxPoint(0, 0), box.GetClientSize());

    std::vector<wxStaticText*> texts;
    CollectTexts(&box, texts);
    std::sort(texts.begin(), texts.end(),
              [&box](wxStaticText* a, wxStaticText* b) { return RectInBox(a, box).y < RectInBox(b, box).y; });
    if (texts.empty())
        fault("the box shows no text");
    for (wxStaticText* text : texts) {
        const wxRect rect = RectInBox(text, box);
        const wxSize best = text->GetBestSize();
        if (!client.Contains(rect))
            fault("text " + Describe(rect) + " is not inside the box " + Describe(client));
        if (rect.width < best.x || rect.height < best.y)
            fault("text " + Describe(rect) + " is smaller than it asks for " + std::to_string(best.x) + "x" +
                  std::to_string(best.y));
        const wxString label = text->GetLabelText();
        const wxArrayString lines = wxStringTokenize(label, "\n", wxTOKEN_RET_EMPTY_ALL);
        for (const wxString& line : lines) {
            const int width = text->GetTextExtent(line).x;
            if (width > rect.width)
                fault("line '" + line.utf8_string() + "' is " + std::to_string(width) + " px wide in a text " +
                      std::to_string(rect.width) + " px wide");
        }
        // Each line as high as the font measures it alone (in its script's
        // font), less the part of a pixel the toolkit rounds away when it
        // lays the lines out together.
        int linesHeight = 0;
        for (const wxString& line : lines)
            linesHeight += text->GetTextExtent(line.empty() ? wxString("Hg") : line).y - 1;
        if (rect.height < linesHeight)
            fault("text " + Describe(rect) + " is lower than its " + std::to_string(lines.size()) + " lines");
        seen.lines += static_cast<int>(lines.size());
        seen.shownText << label << "\n";
    }
    for (wxWindow* child : box.GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child); button && !client.Contains(RectInBox(button, box)))
            fault("button '" + button->GetLabelText().utf8_string() + "' " + Describe(RectInBox(button, box)) +
                  " is not inside the box " + Describe(client));
    return seen;
}

// Presses `key` on the box as the user does, through the X server.
inline void PressKey(wxDialog& box, int key)
{
    box.Raise();
    pagetour::Settle(4);
    wxUIActionSimulator keys;
    keys.Char(key);
}

} // namespace boxonscreen
