// The columns of a real report list kept fitted (controls/FittedColumns):
// measured in the list's own font, refitted as the list is resized.
//
// The wx environment is started by LabelControlsTest.cpp's global environment.
#include "FittedColumns.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace {

void Settle()
{
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
}

int TextWidth(const wxListCtrl* list, const char* text)
{
    return list->GetTextExtent(wxString::FromUTF8(text)).x;
}

// A list about 400 pixels wide with the parameter lists' columns (No., name,
// value, unit, description) under Russian headings: the name's heading alone
// is wider than the least width the name is given, and not even the least
// widths of all the columns fit. The name gives up part of its heading, so
// the columns still end inside the list, with the value whole and the
// description's heading whole.
TEST(FittedColumns, ANarrowListCutsTheNameBelowItsHeadingToEndInsideTheList)
{
    constexpr int kLeastNameWidth = 120; // as the parameter lists give it
    const char* const headings[] = {"№", "Наименование параметра", "Значение", "Ед.", "Описание"};
    const std::vector<std::vector<const char*>> rows = {
        {"1", "Давление в ресивере", "8.50", "бар", "Давление воздуха в ресивере прицепа"},
        {"2", "Скорость колеса c", "12.5", "км/ч", "Скорость вращения колеса c"},
        {"3", "Число осей", "3", "", "Число осей прицепа"},
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "columns", wxPoint(0, 0), wxSize(500, 300));
    // On a panel, which leaves the list its own size (a frame's only child
    // fills it).
    auto* panel = new wxPanel(frame);
    auto* list = new wxListCtrl(panel, wxID_ANY, wxPoint(0, 0), wxSize(400, 200),
                                wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    for (int c = 0; c < 5; ++c)
        list->InsertColumn(c, wxString::FromUTF8(headings[c]));
    for (size_t r = 0; r < rows.size(); ++r) {
        const long at = list->InsertItem(static_cast<long>(r), wxString::FromUTF8(rows[r][0]));
        for (int c = 1; c < 5; ++c)
            list->SetItem(at, c, wxString::FromUTF8(rows[r][static_cast<size_t>(c)]));
    }
    KeepColumnsFitted(list, {{ColumnRole::Whole},
                             {ColumnRole::GivesWay, kLeastNameWidth},
                             {ColumnRole::Whole},
                             {ColumnRole::Follows},
                             {ColumnRole::Fills}});
    frame->Show();
    Settle();
    RefitColumns(list);
    Settle();

    // What this case is about, as this font measures it: the name's heading
    // is wider than its least width, and the columns at their least widths
    // (the name with its whole heading) do not fit, though they would with
    // the name at its least width. The list is made as wide as lies between
    // (about 400 pixels), whatever the font.
    const int nameHeading = TextWidth(list, headings[1]) + kListCellPadding;
    ASSERT_GT(nameHeading, kLeastNameWidth);
    int widest[5] = {};
    for (int c = 0; c < 5; ++c) {
        widest[c] = TextWidth(list, headings[c]) + kListCellPadding;
        for (const auto& row : rows)
            widest[c] = std::max(widest[c], TextWidth(list, row[static_cast<size_t>(c)]) + kListCellPadding);
    }
    const int descriptionHeading = TextWidth(list, headings[4]) + kListCellPadding;
    const int leastWithWholeName = widest[0] + nameHeading + widest[2] + widest[3] + descriptionHeading;
    const int leastWithLeastName = leastWithWholeName - nameHeading + kLeastNameWidth;
    const int wanted = (leastWithWholeName + leastWithLeastName) / 2;
    list->SetSize(list->GetSize().x + wanted - RowWindowOf(list)->GetClientSize().x, list->GetSize().y);
    Settle();
    RefitColumns(list);
    Settle();
    const int room = RowWindowOf(list)->GetClientSize().x;
    ASSERT_GT(leastWithWholeName, room) << "the least widths fit this list: nothing to narrow";
    ASSERT_LE(leastWithLeastName, room) << "not even the name at its least width fits";

    int right = 0;
    std::cout << "[ figures  ] room " << room << ", least widths with the name's whole heading "
              << leastWithWholeName << "; widths";
    for (int c = 0; c < 5; ++c) {
        right += list->GetColumnWidth(c);
        std::cout << " " << list->GetColumnWidth(c);
    }
    std::cout << "\n";
    EXPECT_LE(right, room) << "the last column ends at " << right << ", past the list's " << room;
    EXPECT_LT(list->GetColumnWidth(1), nameHeading) << "the name kept its whole heading";
    EXPECT_GE(list->GetColumnWidth(1), kLeastNameWidth) << "the name gave up more than it had to";
    EXPECT_GE(list->GetColumnWidth(2), widest[2]) << "the value is cut";
    EXPECT_GE(list->GetColumnWidth(4), descriptionHeading) << "the description's heading is cut";
    frame->Destroy();
    Settle();
}

// A line too long for its list (made longer than the list as its font
// measures it, whatever the font) ends in an ellipsis, leaves the list
// without sideways scrolling, and shows whole as the tool tip where the
// mouse rests on it; a line that fits shows no tool tip.
TEST(FittedColumns, ALineTooLongForItsListShowsWholeOnHover)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "lines", wxPoint(0, 0), wxSize(500, 300));
    auto* panel = new wxPanel(frame);
    wxListCtrl* list = CreateLineList(panel, wxID_ANY, wxSize(300, 150));
    frame->Show();
    Settle();
    wxWindow* rows = RowWindowOf(list);
    wxString longLine = wxString::FromUTF8("P1201 Датчик давления модулятора 1");
    while (list->GetTextExtent(longLine).x <= rows->GetClientSize().x)
        longLine += wxString::FromUTF8(", обрыв цепи");
    const wxString shortLine = "C0113";
    ShowLines(list, {shortLine, longLine});
    Settle();

    EXPECT_LE(list->GetColumnWidth(0), rows->GetClientSize().x) << "the list scrolls sideways";
    EXPECT_EQ(LinesOf(list), (std::vector<wxString>{shortLine, longLine}));
    auto hover = [&](long row) {
        wxRect cell;
        EXPECT_TRUE(list->GetItemRect(row, cell));
        if (rows != list)
            cell.Offset(-rows->GetPosition());
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(cell.GetTopLeft() + wxPoint(4, cell.height / 2));
        motion.SetEventObject(rows);
        rows->GetEventHandler()->ProcessEvent(motion);
        return rows->GetToolTipText();
    };
    EXPECT_EQ(hover(1), longLine);
    EXPECT_EQ(hover(0), wxString());
    frame->Destroy();
    Settle();
}

} // namespace
