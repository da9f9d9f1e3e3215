#include "MonitorFormat.h"

#include "ValueCodec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <set>

namespace monitor {

const char kCsvByteOrderMark[4] = "\xEF\xBB\xBF";

namespace {
constexpr size_t kCsvCellLimit = 255;

std::string Format1(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.1f", value);
    return buffer;
}
} // namespace

std::optional<Period> ApplyPeriodRule(const std::string& editText)
{
    if (editText.empty())
        return std::nullopt;
    char* end = nullptr;
    double p = std::strtod(editText.c_str(), &end);
    if (end == editText.c_str() || !std::isfinite(p))
        p = 0.0;
    if (p > 9.0 || p < 1.0)
        p = 1.0;
    // Shown with one decimal and read back, so the wait is what the edit shows.
    Period period;
    period.text = Format1(p);
    const double shown = std::strtod(period.text.c_str(), nullptr);
    period.ms = static_cast<int32_t>(std::lround(shown * 10.0) * 100);
    return period;
}

std::optional<uint16_t> DidNumberValue(const std::string& didNumber)
{
    if (didNumber.empty() || didNumber.size() > 4)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(didNumber.c_str(), &end, 16);
    if (*end != '\0')
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

void AppendDidRows(const _tagMonitorDIDdesc_& did, const uint8_t* record, size_t size,
                   std::vector<_tagFillMonitordesc_>& rows, bool& unknownType)
{
    static const ValueCodecOptions options = MonitorCodecOptions();
    int number = 1;
    for (const auto& sub : did.SubFields) {
        _tagFillMonitordesc_ row;
        row.Number = std::to_string(number++);
        row.SubDataName = sub.SubDataName;
        row.Unit = sub.Unit;
        if (record) {
            const DecodedValue value = DecodeValue(record, size, MakeValueField(sub, did.DidNumber), options);
            if (value.box == kCodecBadValueRow)
                unknownType = true;
            else
                row.Value = value.text;
        }
        rows.push_back(std::move(row));
    }
}

namespace {

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t space = text.find(' ', start);
        const size_t end = space == std::string::npos ? text.size() : space;
        if (end > start)
            words.push_back(text.substr(start, end - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    return words;
}

// The shortest end of identifier `d`'s name that tells it from the other
// identifiers of `holders`: from the word before the first word in which it
// differs from the one it resembles most ("Modulator 1" of "Brake Pressures
// Modulator 1" beside "... Modulator 2"); the whole name where that is the
// first word (a name without spaces is one word); the identifier's number
// where another holder has the same name.
std::string TellingPart(const std::vector<_tagMonitorDIDdesc_>& definitions, size_t d, const std::set<size_t>& holders)
{
    const std::vector<std::string> words = Words(definitions[d].name);
    size_t shared = 0;
    for (size_t other : holders) {
        if (other == d)
            continue;
        if (definitions[other].name == definitions[d].name || words.empty())
            return definitions[d].DidNumber;
        const std::vector<std::string> others = Words(definitions[other].name);
        size_t same = 0;
        while (same < words.size() && same < others.size() && words[same] == others[same])
            ++same;
        shared = std::max(shared, same);
    }
    std::string part;
    for (size_t w = shared > 0 ? shared - 1 : 0; w < words.size(); ++w)
        part += (part.empty() ? "" : " ") + words[w];
    return part;
}

} // namespace

std::vector<_tagMonitorDIDdesc_> WithRowNames(std::vector<_tagMonitorDIDdesc_> definitions)
{
    // Which identifiers (by position) have a sub-field of each name.
    std::map<std::string, std::set<size_t>> holders;
    for (size_t d = 0; d < definitions.size(); ++d)
        for (const auto& sub : definitions[d].SubFields)
            holders[sub.SubDataName].insert(d);
    // The telling part depends on the identifiers' names alone, so a row can
    // be renamed while the others are still looked up by their own names.
    for (size_t d = 0; d < definitions.size(); ++d)
        for (auto& sub : definitions[d].SubFields) {
            const std::set<size_t>& with = holders.at(sub.SubDataName);
            if (with.size() > 1) {
                const std::string part = TellingPart(definitions, d, with);
                if (!part.empty())
                    sub.SubDataName += " (" + part + ")";
            }
        }
    return definitions;
}

std::string CsvCell(const std::string& text)
{
    std::string cell = text.substr(0, kCsvCellLimit);
    if (cell.size() < text.size()) {
        // Back off to the first byte of a character.
        size_t end = cell.size();
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        cell.resize(end);
    }
    if (cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvHeaderLine(const std::vector<_tagFillMonitordesc_>& rows)
{
    std::string line;
    for (const auto& row : rows)
        line += CsvCell(row.Unit + "-" + row.SubDataName) + ",";
    line += "\n";
    return line;
}

std::string CsvValueLine(const std::vector<_tagFillMonitordesc_>& rows)
{
    std::string line;
    for (const auto& row : rows)
        line += CsvCell(row.Value) + ",";
    line += "\n";
    return line;
}

} // namespace monitor
