// How the columns of a list share its width: every column's least width is
// set aside before any column grows, so the value stays whole and the
// description (the last column) stays in view; the name gives way to both,
// the description takes what is left.
#include "ColumnFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Widths = std::vector<int>;

// No., name, value, unit, description as the parameter lists have them.
std::vector<FittedColumn> ParameterColumns(int name, int value)
{
    return {{ColumnRole::Whole, 40, 0},
            {ColumnRole::GivesWay, name, 120},
            {ColumnRole::Whole, value, 0},
            {ColumnRole::Follows, 50, 0},
            {ColumnRole::Fills, 300, 90}};
}

// The same with how far the name and the description go where not even the
// least widths fit.
std::vector<FittedColumn> NarrowingColumns()
{
    return {{ColumnRole::Whole, 40, 0},
            {ColumnRole::GivesWay, 300, 120, 60},
            {ColumnRole::Whole, 100, 0},
            {ColumnRole::Follows, 50, 0},
            {ColumnRole::Fills, 300, 90, 70}};
}

// No., name, value, unit: the name takes what is left.
std::vector<FittedColumn> FourColumns(int name)
{
    return {{ColumnRole::Whole, 40, 0},
            {ColumnRole::GivesWay, name, 120},
            {ColumnRole::Whole, 100, 0},
            {ColumnRole::Follows, 50, 0}};
}

// The widths the program measured in Portuguese (texts in the list's font,
// with the cell's padding; least and narrowest as the fitting gives them):
// the trip browser after reading the latest trip, and the parameters grid.
std::vector<FittedColumn> PortugueseTripBrowser()
{
    return {{ColumnRole::Whole, 38, 38, 38},
            {ColumnRole::GivesWay, 291, 126, 120},
            {ColumnRole::Whole, 150, 52, 52},
            {ColumnRole::Follows, 49, 43, 43},
            {ColumnRole::Fills, 605, 90, 90}};
}

std::vector<FittedColumn> PortugueseParameters()
{
    return {{ColumnRole::Whole, 35, 35, 35},
            {ColumnRole::GivesWay, 276, 137, 120},
            {ColumnRole::Whole, 52, 52, 52},
            {ColumnRole::Follows, 43, 41, 41},
            {ColumnRole::Fills, 321, 97, 97}};
}

// The width each column needs at least where there is room for all of them.
int LeastOf(const FittedColumn& c)
{
    switch (c.role) {
    case ColumnRole::Whole:
    case ColumnRole::Follows: return c.content;
    case ColumnRole::GivesWay: return std::min(c.content, c.least);
    case ColumnRole::Fills: return c.least;
    }
    return 0;
}

TEST(ColumnFit, EveryLeastWidthComesBeforeAnyColumnGrows)
{
    struct Case {
        const char* what;
        int room;
        std::vector<FittedColumn> columns;
        Widths widths;
    };
    const Case cases[] = {
        {"room for all: the description fills to the edge", 900, ParameterColumns(300, 100), {40, 300, 100, 50, 410}},
        {"the name narrowed to leave the description its least", 500, ParameterColumns(300, 100),
         {40, 220, 100, 50, 90}},
        {"the name at its least: the value and the description whole", 400, ParameterColumns(300, 100),
         {40, 120, 100, 50, 90}},
        {"a name narrower than its least keeps its width", 400, ParameterColumns(80, 100), {40, 80, 100, 50, 130}},
        {"a long value (a VIN) takes its width from the name", 500, ParameterColumns(300, 180),
         {40, 140, 180, 50, 90}},
        {"without a description the name fills", 500, FourColumns(200), {40, 310, 100, 50}},
        {"without a name either the last column fills", 300,
         {{ColumnRole::Whole, 40, 0}, {ColumnRole::Whole, 100, 0}}, {40, 260}},
        {"one filling column is as wide as the list", 464, {{ColumnRole::Fills, 600, 16, 16}}, {464}},
        {"short of the least widths: the description, then the name, narrowed", 350, NarrowingColumns(),
         {40, 90, 100, 50, 70}},
        {"short of even the narrowest: the widths run past, the value whole", 250, NarrowingColumns(),
         {40, 60, 100, 50, 70}},
        {"without a description, tight, nothing to narrow to", 300, FourColumns(200), {40, 120, 100, 50}},
        {"nothing to fit", 300, {}, {}},
        // The room the trip browser has in Portuguese at 1024 x 768: the
        // name grew to its full 291 before the description's 90 was set
        // aside, and the columns took 618 of the 560.
        {"the trip browser in Portuguese at 1024 x 768", 560, PortugueseTripBrowser(), {38, 233, 150, 49, 90}},
        // At 900 x 650 (its scroll bar shown) not even the least widths
        // fit: the name gives up part of its heading.
        {"the trip browser in Portuguese at 900 x 650", 449, PortugueseTripBrowser(), {38, 122, 150, 49, 90}},
        {"the parameters grid in Portuguese at 900 x 650", 449, PortugueseParameters(), {35, 222, 52, 43, 97}},
    };
    for (const Case& c : cases) {
        const Widths widths = FitColumns(c.room, c.columns);
        EXPECT_EQ(widths, c.widths) << c.what;
        ASSERT_EQ(widths.size(), c.columns.size()) << c.what;
        const int least = std::accumulate(c.columns.begin(), c.columns.end(), 0,
                                          [](int sum, const FittedColumn& f) { return sum + LeastOf(f); });
        const int total = std::accumulate(widths.begin(), widths.end(), 0);
        for (size_t i = 0; i < widths.size(); ++i) {
            const FittedColumn& f = c.columns[i];
            // A value is never cut.
            if (f.role == ColumnRole::Whole || f.role == ColumnRole::Follows) {
                EXPECT_GE(widths[i], f.content) << c.what << " column " << i;
            }
            // Where the least widths fit, every column has its least and
            // the last one ends inside the list.
            if (least <= c.room) {
                EXPECT_GE(widths[i], LeastOf(f)) << c.what << " column " << i;
            }
        }
        if (least <= c.room && !widths.empty()) {
            EXPECT_EQ(total, c.room) << c.what << ": the columns do not end at the list's edge";
        }
    }
}

// How much of each text a list must show for no two to read the same.
TEST(ColumnFit, TellApartBeginningsEndWithTheFirstCharacterThatDiffers)
{
    using Texts = std::vector<std::string>;
    const struct {
        const char* what;
        Texts texts;
        Texts beginnings;
    } cases[] = {
        {"differing at the end: all of them", {"Brake Pressures Modulator 1", "Brake Pressures Modulator 2"},
         {"Brake Pressures Modulator 1", "Brake Pressures Modulator 2"}},
        {"Cyrillic, differing in a two-byte character", {"Давления модулятора 1", "Давление питания"},
         {"Давления", "Давление"}},
        {"differing at the start: one character", {"Wheel Speeds", "Demand Pressure", "Switch Inputs", "Supply"},
         {"W", "D", "Sw", "Su"}},
        {"one the beginning of another: the shorter whole", {"Session", "Session 2"}, {"Session", "Session "}},
        {"equal texts are not told apart", {"Brake Pressure Left", "Brake Pressure Left"}, {"", ""}},
        {"Chinese", {"调节器1制动压力", "调节器2制动压力"}, {"调节器1", "调节器2"}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TellApartBeginnings(c.texts), c.beginnings) << c.what;
}

// What a cut text could be: its pieces around each "..." in order, anchored
// where it has no ellipsis.
TEST(ColumnFit, ACutTextCouldShowOnlyTextsWithItsPiecesInTheirPlaces)
{
    const struct {
        const char* shown;
        const char* text;
        bool could;
    } cases[] = {
        {"Brake Pressure Left", "Brake Pressure Left", true},
        {"Brake Pressure Left", "Brake Pressure Left (Modulator 1)", false},
        {"Brake Pre...", "Brake Pressure Right", true},
        {"Brake Pre...", "The Brake Pressure", false},
        {"...(Modulator 2)", "Brake Pressure Left (Modulator 2)", true},
        {"...(Modulator 2)", "Brake Pressure Left (Modulator 1)", false},
        {"Brake...ft (Modulator 1)", "Brake Pressure Left (Modulator 1)", true},
        {"Brake...ft (Modulator 1)", "Brake Pressure Right (Modulator 1)", false},
        {"Тормозное да...ва (модулятора 2)", "Тормозное давление слева (модулятора 2)", true},
        {"Тормозное да...ва (модулятора 2)", "Тормозное давление справа (модулятора 2)", true},
        {"...права (модулятора 2)", "Тормозное давление слева (модулятора 2)", false},
        // The two anchored pieces may not overlap in the text.
        {"abc...cde", "abcde", false},
        {"abc...cde", "abccde", true},
        {"a...b...c", "axxbxxc", true},
        {"a...b...c", "axxcxxb", false},
        {"...", "anything", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CouldShow(c.shown, c.text), c.could) << "'" << c.shown << "' as '" << c.text << "'";
}

// Where texts are cut to read apart: the middle where that is enough, else
// the end, else the beginning; where none is, at least not as another is
// shown.
TEST(ColumnFit, ChooseCutsKeepsWhatTellsATextFromTheOthers)
{
    // Cuts by characters (these texts are ASCII): `room` characters with
    // "..." counted as one.
    const size_t room = 17;
    auto cutTo = [room](const std::string& text, CutAt at) {
        if (text.size() <= room)
            return text;
        const size_t keep = room - 1;
        switch (at) {
        case CutAt::Middle: return text.substr(0, keep / 2) + "..." + text.substr(text.size() - (keep - keep / 2));
        case CutAt::End: return text.substr(0, keep) + "...";
        case CutAt::Beginning: return "..." + text.substr(text.size() - keep);
        }
        return text;
    };
    using Cuts = std::vector<CutAt>;
    const struct {
        const char* what;
        std::vector<std::string> texts;
        Cuts cuts;
    } cases[] = {
        {"alone or short: the middle", {"Wheel Speed c", "Supply Voltage and Temperature"}, {CutAt::Middle, CutAt::Middle}},
        {"differing in the middle: the end",
         {"Pressure Left of the Front Axle", "Pressure Right of the Front Axle"},
         {CutAt::End, CutAt::End}},
        {"differing in the middle and the end: the beginning",
         {"Brake Pressure Left (Modulator 1)", "Brake Pressure Right (Modulator 1)",
          "Brake Pressure Left (Modulator 2)", "Brake Pressure Right (Modulator 2)"},
         {CutAt::Beginning, CutAt::Beginning, CutAt::Beginning, CutAt::Beginning}},
        {"none reads apart: the first that differs from the others as shown",
         {"Pressure of the control bellows full load", "Pressure of the lifting bellows full load"},
         {CutAt::End, CutAt::Middle}},
        {"equal texts need not read apart", {"Brake Pressure Left (Modulator 1)", "Brake Pressure Left (Modulator 1)"},
         {CutAt::Middle, CutAt::Middle}},
    };
    for (const auto& c : cases) {
        const Cuts cuts = ChooseCuts(c.texts, [&](size_t i, CutAt at) { return cutTo(c.texts[i], at); });
        EXPECT_EQ(cuts, c.cuts) << c.what;
        // Whatever was chosen, each cut could show its own text.
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_TRUE(CouldShow(cutTo(c.texts[i], cuts[i]), c.texts[i])) << c.what << ", text " << i;
    }
}

} // namespace
