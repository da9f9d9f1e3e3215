#include "ColumnFit.h"

#include <algorithm>
#include <array>
#include <optional>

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

bool CouldShow(const std::string& shown, const std::string& text, const std::string& mark)
{
    if (mark.empty() || shown.find(mark) == std::string::npos)
        return shown == text;
    std::vector<std::string> pieces;
    for (size_t start = 0;;) {
        const size_t at = shown.find(mark, start);
        pieces.push_back(shown.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + mark.size();
    }
    // The first piece at the beginning and the last at the end (each empty
    // where the shown text begins or ends with a mark); those between in
    // order, each as early as it stands, so the last has the most room.
    const std::string& first = pieces.front();
    const std::string& last = pieces.back();
    if (text.compare(0, first.size(), first) != 0)
        return false;
    size_t from = first.size();
    for (size_t p = 1; p + 1 < pieces.size(); ++p) {
        const size_t at = text.find(pieces[p], from);
        if (at == std::string::npos)
            return false;
        from = at + pieces[p].size();
    }
    return text.size() >= from + last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0;
}

std::vector<CutAt> ChooseCuts(const std::vector<std::string>& texts,
                              const std::function<std::string(size_t, CutAt)>& cut, const std::string& mark,
                              std::vector<std::string>* shownOut)
{
    constexpr CutAt kOrder[] = {CutAt::Middle, CutAt::End, CutAt::Beginning};
    const size_t n = texts.size();
    // Each text as each cut (by kOrder) shows it, once it was asked for.
    std::vector<std::array<std::optional<std::string>, 3>> cuts(n);
    auto cutOf = [&](size_t i, size_t k) -> const std::string& {
        if (!cuts[i][k])
            cuts[i][k] = cut(i, kOrder[k]);
        return *cuts[i][k];
    };
    std::vector<CutAt> chosen(n, CutAt::Middle);
    std::vector<std::string> shown(n);
    for (size_t i = 0; i < n; ++i)
        shown[i] = cutOf(i, 0);
    // The first cut of text i that `clashes` with no other, different text.
    auto choose = [&](size_t i, const std::function<bool(const std::string&, size_t)>& clashes) {
        for (size_t k = 0; k < 3; ++k) {
            const std::string& candidate = cutOf(i, k);
            bool clash = false;
            for (size_t o = 0; o < n && !clash; ++o)
                clash = o != i && texts[o] != texts[i] && clashes(candidate, o);
            if (!clash) {
                chosen[i] = kOrder[k];
                shown[i] = candidate;
                return true;
            }
        }
        return false;
    };
    for (size_t i = 0; i < n; ++i) {
        if (shown[i] == texts[i])
            continue; // it fits
        // A cut that could not be another text; where the cell is too narrow
        // for any, at least one that does not read the same as another text
        // as it is shown.
        if (!choose(i, [&](const std::string& candidate, size_t o) { return CouldShow(candidate, texts[o], mark); }))
            choose(i, [&](const std::string& candidate, size_t o) { return shown[o] == candidate; });
    }
    if (shownOut)
        *shownOut = std::move(shown);
    return chosen;
}
