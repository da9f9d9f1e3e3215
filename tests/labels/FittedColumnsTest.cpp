// The columns of a real report list kept fitted (controls/FittedColumns):
// measured in the list's own font, refitted as the list is resized.
//
// The wx environment is started by LabelControlsTest.cpp's global environment.
#include "FittedColumns.h"

#include "ListHover.h"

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

// The tool tip of `list` once the mouse rests on the cell of `row` and
// `column`.
wxString HoverText(wxListCtrl* list, long row, int column)
{
    wxString toolTip;
    EXPECT_TRUE(list_hover::HoverCell(list, row, column, toolTip)) << "no cell " << row << ", " << column;
    return toolTip;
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
    EXPECT_EQ(HoverText(list, 1, 0), longLine);
    EXPECT_EQ(HoverText(list, 0, 0), wxString());
    frame->Destroy();
    Settle();
}

// A reading-apart column of a list too narrow for its names: the rows of the
// two modulators, which differ in their middle and at their end, are cut
// where each still tells itself from the others, and show whole on hover;
// the list gives them whole (WholeItemText) and shows them whole again once
// it is wide enough. A name the caller sets anew is taken whole.
TEST(FittedColumns, AReadingApartColumnCutsNamesWhereTheyStayApartAndKeepsThemWhole)
{
    const std::vector<wxString> names = {
        wxString::FromUTF8("Скорость колеса c"),
        wxString::FromUTF8("Тормозное давление слева (модулятора 1)"),
        wxString::FromUTF8("Тормозное давление справа (модулятора 1)"),
        wxString::FromUTF8("Тормозное давление слева (модулятора 2)"),
        wxString::FromUTF8("Тормозное давление справа (модулятора 2)"),
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "apart", wxPoint(0, 0), wxSize(700, 300));
    auto* panel = new wxPanel(frame);
    auto* list = new wxListCtrl(panel, wxID_ANY, wxPoint(0, 0), wxSize(600, 200), wxLC_REPORT | wxLC_HRULES);
    // No., name, value and a last column that takes what the others leave,
    // so that the name grows no wider than its widest text.
    for (int c = 0; c < 4; ++c)
        list->InsertColumn(c, c == 1 ? wxString::FromUTF8("Имя") : c == 3 ? wxString() : wxString("No."));
    for (size_t r = 0; r < names.size(); ++r) {
        const long at = list->InsertItem(static_cast<long>(r), wxString::Format("%zu", r + 1));
        list->SetItem(at, 1, names[r]);
        list->SetItem(at, 2, "0.00");
    }
    KeepColumnsFitted(list, {{ColumnRole::Whole},
                             {ColumnRole::GivesWay, 60, true},
                             {ColumnRole::Whole},
                             {ColumnRole::Fills}});
    frame->Show();
    Settle();

    // As narrow as leaves the name's column room for "справа (модулятора 1)"
    // and an ellipsis, but not for the whole name.
    const int others = list->GetColumnWidth(0) + list->GetColumnWidth(2) + kListCellPadding; // the last one's least
    const int room = list->GetTextExtent(wxString::FromUTF8("...справа (модулятора 1)")).x + kListCellPadding + 2;
    list->SetSize(list->GetSize().x - RowWindowOf(list)->GetClientSize().x + others + room, list->GetSize().y);
    Settle();
    RefitColumns(list);
    Settle();
    // The generic list keeps 8 pixels of a column beside its text.
    constexpr int kGenericInset = 8;
    ASSERT_LT(list->GetColumnWidth(1), list->GetTextExtent(names[1]).x + kGenericInset) << "nothing to cut";

    auto hover = [list](long row) { return HoverText(list, row, 1); };
    EXPECT_EQ(list->GetItemText(0, 1), names[0]) << "a name that fits is cut";
    EXPECT_EQ(hover(0), wxString());
    for (long r = 1; r < static_cast<long>(names.size()); ++r) {
        const wxString shown = list->GetItemText(r, 1);
        EXPECT_LE(list->GetTextExtent(shown).x + kGenericInset, list->GetColumnWidth(1)) << shown;
        EXPECT_EQ(WholeItemText(list, r, 1), names[static_cast<size_t>(r)]);
        EXPECT_EQ(hover(r), names[static_cast<size_t>(r)]) << "row " << r;
        for (size_t o = 1; o < names.size(); ++o) {
            if (o != static_cast<size_t>(r)) {
                EXPECT_FALSE(CouldShow(shown.utf8_string(), names[o].utf8_string()))
                    << "'" << shown << "' could be '" << names[o] << "'";
            }
        }
    }
    // Each right-hand row keeps "справа" whole: its beginning gave way.
    EXPECT_TRUE(list->GetItemText(2, 1).EndsWith(wxString::FromUTF8("справа (модулятора 1)"))) << list->GetItemText(2, 1);

    // A name set anew is whole, and cut again where it does not fit.
    const wxString renamed = wxString::FromUTF8("Тормозное давление справа (модулятора 3)");
    list->SetItem(2, 1, renamed);
    RefitColumns(list);
    EXPECT_EQ(WholeItemText(list, 2, 1), renamed);
    EXPECT_NE(list->GetItemText(2, 1), renamed);

    // Wide again: every name whole.
    list->SetSize(600, list->GetSize().y);
    Settle();
    RefitColumns(list);
    Settle();
    for (long r = 0; r < static_cast<long>(names.size()); ++r)
        EXPECT_EQ(list->GetItemText(r, 1), WholeItemText(list, r, 1)) << "row " << r;
    EXPECT_EQ(list->GetItemText(2, 1), renamed);
    frame->Destroy();
    Settle();
}

} // namespace
