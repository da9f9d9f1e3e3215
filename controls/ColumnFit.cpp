#include "ColumnFit.h"

#include <algorithm>

std::vector<int> FitColumns(int room, const std::vector<FittedColumn>& columns)
{
    // Every column at its least first, so that no column grows into the room
    // another one needs to be seen at all.
    std::vector<int> widths(columns.size(), 0);
    int taken = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const FittedColumn& c = columns[i];
        const int content = std::max(0, c.content);
        const int least = std::max(0, c.least);
        switch (c.role) {
        case ColumnRole::Whole:
        case ColumnRole::Follows: widths[i] = content; break;
        case ColumnRole::GivesWay: widths[i] = std::min(content, least); break;
        case ColumnRole::Fills: widths[i] = least; break;
        }
        taken += widths[i];
    }
    if (taken > room) {
        // Not even the least widths fit: the filling columns, then the giving
        // ones, are narrowed further, down to their narrowest, so that the
        // last column stays in view.
        for (ColumnRole role : {ColumnRole::Fills, ColumnRole::GivesWay}) {
            for (size_t i = columns.size(); i-- > 0 && taken > room;) {
                if (columns[i].role != role)
                    continue;
                const int narrowest = columns[i].narrowest > 0 ? std::min(widths[i], columns[i].narrowest) : widths[i];
                const int give = std::min(taken - room, widths[i] - narrowest);
                widths[i] -= give;
                taken -= give;
            }
        }
        return widths;
    }
    // The giving columns grow towards their content, in order, with what the
    // least widths leave.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].role != ColumnRole::GivesWay)
            continue;
        const int grow = std::min(room - taken, std::max(0, columns[i].content) - widths[i]);
        if (grow > 0) {
            widths[i] += grow;
            taken += grow;
        }
    }
    if (taken >= room || widths.empty())
        return widths;
    // The rest goes to the first filling column, to the right edge; without
    // one, to the first giving column, else to the last.
    size_t rest = widths.size() - 1;
    bool found = false;
    for (ColumnRole role : {ColumnRole::Fills, ColumnRole::GivesWay}) {
        for (size_t i = 0; i < columns.size() && !found; ++i) {
            if (columns[i].role == role) {
                rest = i;
                found = true;
            }
        }
    }
    widths[rest] += room - taken;
    return widths;
}

namespace {

// The length of the UTF-8 character that starts at `s[i]` (a stray byte is
// one).
size_t CharacterLength(const std::string& s, size_t i)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (i + length > s.size())
        return 1;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return length;
}

} // namespace

std::vector<std::string> TellApartBeginnings(const std::vector<std::string>& texts)
{
    std::vector<std::string> beginnings;
    beginnings.reserve(texts.size());
    for (const std::string& text : texts) {
        // The most bytes it shares at its start with a text unlike it.
        size_t shared = 0;
        bool alone = true;
        for (const std::string& other : texts) {
            if (other == text)
                continue;
            alone = false;
            size_t same = 0;
            while (same < text.size() && same < other.size() && text[same] == other[same])
                ++same;
            shared = std::max(shared, same);
        }
        if (alone) {
            beginnings.push_back(std::string());
            continue;
        }
        // Back to the start of the character the texts part in, then with
        // that character.
        size_t end = 0;
        while (end < text.size()) {
            const size_t next = end + CharacterLength(text, end);
            if (next > shared) {
                end = next;
                break;
            }
            end = next;
        }
        beginnings.push_back(text.substr(0, std::min(end, text.size())));
    }
    return beginnings;
}
