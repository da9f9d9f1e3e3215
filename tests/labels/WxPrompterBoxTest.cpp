#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "WxPrompter.h"

#include <string>

// The wx environment is started by LabelControlsTest.cpp's global environment.

namespace {

struct BoxSeen {
    bool found = false;
    int width = 0;
    wxSize caption; // the caption in the title bar's bold letters
};

// Shows one box through the program's prompter and measures it while it is
// open, then closes it.
BoxSeen ShowAndMeasure(const std::string& text, const std::string& caption)
{
    BoxSeen seen;
    wxTheApp->CallAfter([&seen] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* box = dynamic_cast<wxDialog*>(window);
            if (!box || !box->IsModal())
                continue;
            wxClientDC dc(box);
            dc.SetFont(box->GetFont().Bold());
            seen.caption = dc.GetTextExtent(box->GetTitle());
            seen.width = box->GetSize().x;
            seen.found = true;
            box->EndModal(wxID_OK);
        }
    });
    tarvel::WxPrompter prompter;
    prompter.Show(text, caption, tarvel::MsgIcon::None, tarvel::MsgButtons::Ok);
    return seen;
}

} // namespace

// A short message under its caption: the box is as wide as the caption, with
// room left beside it for the title bar's buttons, so the caption is never
// cut ("E… r" for "Error").
TEST(WxPrompterBox, IsAtLeastAsWideAsItsCaption)
{
    const struct {
        const char* text;
        const char* caption;
    } cases[] = {
        {"Test failed", "Error"},
        {"Service timeout", "InputOutputControlByIdentifier (0x2F)"},
        {"Проверка не пройдена", "Ошибка"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const BoxSeen seen = ShowAndMeasure(c.text, c.caption);
        ASSERT_TRUE(seen.found) << "no box was shown";
        EXPECT_GE(seen.width, seen.caption.x + 4 * seen.caption.y);
    }
}

namespace {

// What a box showed of a message taller than its screen.
struct TallBoxSeen {
    bool found = false;
    bool insideScreen = false;
    bool buttonsInside = true;
    wxSize text;            // the message's text control
    wxSize textWants;       // what it asks for to show every line
    bool scrolls = false;   // it stands in a part of the box that scrolls
    int scrolledClient = 0; // that part's height
    int scrolledVirtual = 0;
    int bottomReached = 0; // the lowest pixel of it in view, scrolled to its end
};

wxStaticText* MessageText(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetName() == "message")
            return text;
        if (wxStaticText* text = MessageText(child))
            return text;
    }
    return nullptr;
}

} // namespace

// A message taller than the screen (a list of 120 files not written): the
// box and its buttons stay on the screen, and the text is not squeezed into
// the box but scrolls in a part of it, so that every one of its lines can be
// scrolled into view and read.
TEST(WxPrompterBox, AMessageTallerThanTheScreenCanBeScrolledToItsLastLine)
{
    std::string text;
    for (int line = 1; line <= 120; ++line)
        text += "Line " + std::to_string(line) + " of a long list of files that were not written\n";
    TallBoxSeen seen;
    wxTheApp->CallAfter([&seen] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* box = dynamic_cast<wxDialog*>(window);
            if (!box || !box->IsModal())
                continue;
            seen.found = true;
            seen.insideScreen = wxDisplay(0u).GetGeometry().Contains(box->GetScreenRect());
            const wxRect client(wxPoint(0, 0), box->GetClientSize());
            for (wxWindow* child : box->GetChildren())
                if (auto* button = dynamic_cast<wxButton*>(child); button && !client.Contains(button->GetRect()))
                    seen.buttonsInside = false;
            if (wxStaticText* message = MessageText(box)) {
                seen.text = message->GetSize();
                seen.textWants = message->GetBestSize();
                for (wxWindow* parent = message->GetParent(); parent && parent != box; parent = parent->GetParent()) {
                    auto* scrolled = dynamic_cast<wxScrolledWindow*>(parent);
                    if (!scrolled)
                        continue;
                    seen.scrolls = true;
                    seen.scrolledClient = scrolled->GetClientSize().y;
                    seen.scrolledVirtual = scrolled->GetVirtualSize().y;
                    int unit = 0;
                    scrolled->GetScrollPixelsPerUnit(nullptr, &unit);
                    if (unit > 0) {
                        scrolled->Scroll(0, (seen.scrolledVirtual + unit - 1) / unit);
                        seen.bottomReached = scrolled->GetViewStart().y * unit + seen.scrolledClient;
                    }
                    break;
                }
            }
            box->EndModal(wxID_OK);
        }
    });
    tarvel::WxPrompter prompter;
    prompter.Show(text, "Warning", tarvel::MsgIcon::Exclamation, tarvel::MsgButtons::OkCancel);
    ASSERT_TRUE(seen.found) << "no box was shown";
    EXPECT_TRUE(seen.insideScreen);
    EXPECT_TRUE(seen.buttonsInside);
    ASSERT_GT(seen.textWants.y, wxDisplay(0u).GetGeometry().height) << "the message is not taller than the screen";
    // Every line laid out, none squeezed away.
    EXPECT_GE(seen.text.y, seen.textWants.y) << "the text is squeezed into the box";
    ASSERT_TRUE(seen.scrolls) << "the text does not scroll";
    EXPECT_LT(seen.scrolledClient, seen.scrolledVirtual);
    EXPECT_GE(seen.scrolledVirtual, seen.textWants.y);
    // Scrolled to its end, the last line is in view.
    EXPECT_GE(seen.bottomReached, seen.textWants.y);
}
