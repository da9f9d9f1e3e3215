// How the columns of a grid or report list share the width they have. A list
// of the program shows what the user came for in one column (the value); the
// columns before it must leave it in view, a long name column gives way to
// it, and the columns after it follow where there is room.
//
// Plain arithmetic on pixel widths: the caller measures the texts.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class ColumnRole {
    Whole,    // always as wide as its widest text (a number, a value)
    GivesWay, // as wide as its widest text where there is room, but narrowed
              // (not below its least width) so that the Whole and Follows
              // columns stay in view
    Follows,  // as wide as its widest text (a unit beside its value)
    Fills,    // what the others leave, at least its least width; nothing
              // gives way to it
};

struct FittedColumn {
    ColumnRole role = ColumnRole::Whole;
    int content = 0; // the width its header and widest cell need
    int least = 0;   // the narrowest a GivesWay or Fills column is made
                     // while the least widths of all columns fit
    int narrowest = 0; // where they do not: the narrowest it is made then
                       // (a description keeps its heading whole, a name
                       // may lose part of it); not below `least` where
                       // this is 0
};

// The widths of `columns` in a list `room` pixels wide. Every column's least
// width is set aside first; then a GivesWay column grows into what is left,
// up to its content, and a Fills column takes the rest (without one, the
// GivesWay column does, else the last column). Where even the least widths
// do not fit, the Fills and then the GivesWay columns are narrowed towards
// their `narrowest`; only where that does not do either, the widths run past
// `room` (the list then scrolls sideways), with the Whole columns still
// whole.
std::vector<int> FitColumns(int room, const std::vector<FittedColumn>& columns);

// How much of each of `texts` (UTF-8) a list must show where it cuts them at
// their end, so that no two different texts read the same: each text's
// beginning up to and with the first character in which it differs from
// every other text that starts like it (the whole text where another one is
// longer but begins with all of it). Equal texts are not told apart.
std::vector<std::string> TellApartBeginnings(const std::vector<std::string>& texts);

// Where a text too long for its cell is cut short: the part an ellipsis
// stands for.
enum class CutAt { Middle, End, Beginning };

// Whether `shown`, a cell's text where each `mark` stands for a part cut out,
// could be what the cell shows of `text` (both UTF-8): its pieces between the
// marks stand in `text` in their order, the first at its beginning unless
// `shown` begins with a mark, the last at its end unless it ends with one.
bool CouldShow(const std::string& shown, const std::string& text, const std::string& mark = "...");

// Where each of `texts` is cut so that it reads apart from the others: the
// first of its middle, its end and its beginning whose cut (`cut(i, at)`,
// text i as its cell shows it when cut there, whole where it fits) could not
// show any other, different text of `texts`. Where none does (the cell is
// too narrow), the first whose cut at least differs from how every other,
// different text is shown; its middle where none does. `shown`, where
// given, gets each text as its chosen cut shows it.
std::vector<CutAt> ChooseCuts(const std::vector<std::string>& texts,
                              const std::function<std::string(size_t, CutAt)>& cut, const std::string& mark = "...",
                              std::vector<std::string>* shown = nullptr);
