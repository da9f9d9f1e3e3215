/*
 * Runs the host's poppler and qpdf tools on a PDF path through RunHostTool and turns what they
 * print into structs. Each query stands alone: when its tool exits non-zero it returns an empty or
 * default result, except Text, which returns the output regardless. ToolsMissing probes all six
 * tools once per process and caches the answer. RenderPages calls Info to learn the page count,
 * and FindPhrase searches the word list that Words returns.
 */
#include "PdfKit.h"

#include "HostTool.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace pdfkit {

namespace {

using tarvel_test::HostPath;

struct CommandResult {
    int exitCode = -1;  // -1 when the command could not be run
    std::string output; // standard output (with standard error when asked)
};

// Passes argv to the host tool runner; withStandardError folds standard error into `output`.
CommandResult RunCommand(const std::vector<std::string>& argv, bool withStandardError = false)
{
    const tarvel_test::HostToolRun run = tarvel_test::RunHostTool(argv, withStandardError);
    return {run.exitCode, run.output};
}

// Splits at '\n' only: a final newline gives no empty last line, and any '\r' stays in the line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Text made only of blanks yields an empty string.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Replaces XML entities in pdftotext -bbox words; "&amp;" comes last so "&amp;lt;" ends as "&lt;"
// and not "<".
std::string Unescape(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        // The search resumes one past the replacement, and each replacement is one character, so
        // text just put in is never matched again.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
            text.replace(at, std::char_traits<char>::length(from), to);
        }
    }
    return text;
}

} // namespace

std::string ToolsMissing()
{
    // The lambda runs once per process; a tool installed later is not noticed. Reasons are joined
    // with "; ", and the hint is added only when something is missing.
    static const std::string missing = [] {
        std::string why;
        for (const char* tool : {"pdfinfo", "pdffonts", "pdftotext", "pdfimages", "pdftoppm", "qpdf"}) {
            const std::string one = tarvel_test::HostToolMissing(tool);
            if (!one.empty())
                why += (why.empty() ? "" : "; ") + one;
        }
        return why.empty() ? why : why + " (poppler-utils and qpdf read the reports back)";
    }();
    return missing;
}

bool ToolsAvailable() { return ToolsMissing().empty(); }

bool ToolsExpected() { return tarvel_test::HostToolsExpected(); }

PdfInfo Info(const std::string& pdfPath)
{
    PdfInfo info;
    // The page range from 1 to 100000 makes pdfinfo print a size line for each page as well as the
    // page count.
    const auto run = RunCommand({"pdfinfo", "-f", "1", "-l", "100000", HostPath(pdfPath)});
    info.raw = run.output;
    // `raw` is kept even on failure so a test can show pdfinfo's message; `ok` stays false.
    if (run.exitCode != 0) return info;
    info.ok = true;
    // Static regexes are compiled once; each line is tried against both patterns.
    static const std::regex pages(R"(^Pages:\s+(\d+))");
    static const std::regex size(R"(^Page\s+\d+\s+size:\s+([0-9.]+)\s+x\s+([0-9.]+)\s+pts)");
    for (const auto& line : Lines(run.output)) {
        std::smatch m;
        if (std::regex_search(line, m, pages)) info.pages = std::stoi(m[1]);
        if (std::regex_search(line, m, size)) info.pageSizes.push_back({std::stod(m[1]), std::stod(m[2])});
    }
    return info;
}

std::vector<PdfFont> Fonts(const std::string& pdfPath)
{
    std::vector<PdfFont> fonts;
    const auto run = RunCommand({"pdffonts", HostPath(pdfPath)});
    if (run.exitCode != 0) return fonts;
    const auto lines = Lines(run.output);
    // The dashed line under the heading gives the column spans.
    size_t dashes = 0;
    while (dashes < lines.size() && lines[dashes].rfind("---", 0) != 0) ++dashes;
    if (dashes >= lines.size()) return fonts;
    std::vector<std::pair<size_t, size_t>> spans;
    const std::string& rule = lines[dashes];
    // Each run of dashes up to the next space gives one (start, length) span, e.g. "---- ---"
    // gives (0, 4) and (5, 3).
    for (size_t i = 0; i < rule.size();) {
        if (rule[i] != '-') {
            ++i;
            continue;
        }
        size_t end = rule.find(' ', i);
        if (end == std::string::npos) end = rule.size();
        spans.emplace_back(i, end - i);
        i = end;
    }
    // A column past the last span, or a line too short to reach it, yields an empty string; substr
    // stops at the line's end.
    auto column = [&](const std::string& line, size_t k) {
        if (k >= spans.size() || spans[k].first >= line.size()) return std::string();
        return Trim(line.substr(spans[k].first, spans[k].second));
    };
    for (size_t i = dashes + 1; i < lines.size(); ++i) {
        if (Trim(lines[i]).empty()) continue;
        PdfFont font;
        font.name = column(lines[i], 0);
        font.type = column(lines[i], 1);
        font.encoding = column(lines[i], 2);
        // Only an exact "yes" counts as true; anything else, an empty column included, is false.
        font.embedded = column(lines[i], 3) == "yes";
        font.subset = column(lines[i], 4) == "yes";
        font.toUnicode = column(lines[i], 5) == "yes";
        fonts.push_back(font);
    }
    return fonts;
}

// Only a '+' at index 6, after a six-letter tag, marks a subset prefix; "AB+Sans" is returned
// unchanged.
std::string BaseFontName(const std::string& name)
{
    const auto plus = name.find('+');
    return (plus == 6) ? name.substr(plus + 1) : name;
}

std::string Text(const std::string& pdfPath, int page)
{
    std::vector<std::string> argv = {"pdftotext", "-layout", "-enc", "UTF-8"};
    // Zero or a negative page asks for every page; "-" sends the text to standard output.
    if (page > 0) {
        argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    }
    argv.insert(argv.end(), {HostPath(pdfPath), "-"});
    return RunCommand(argv).output;
}

std::vector<PdfWord> Words(const std::string& pdfPath)
{
    std::vector<PdfWord> words;
    const auto run = RunCommand({"pdftotext", "-bbox", "-enc", "UTF-8", HostPath(pdfPath), "-"});
    if (run.exitCode != 0) return words;
    // Each "<page" line raises the counter, so words belong to the most recent page and words
    // before any page line get 0. A line yields at most one word, its first match.
    static const std::regex page(R"(<page\b)");
    static const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    int pageNumber = 0;
    for (const auto& line : Lines(run.output)) {
        if (std::regex_search(line, page)) ++pageNumber;
        std::smatch m;
        if (std::regex_search(line, m, word)) {
            words.push_back({pageNumber, Unescape(m[5]), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                             std::stod(m[4])});
        }
    }
    return words;
}

std::vector<PdfWord> FindPhrase(const std::vector<PdfWord>& words, const std::string& text)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    // The phrase is split at any whitespace; an empty or blank phrase matches nothing.
    for (std::string part; in >> part;) parts.push_back(part);
    if (parts.empty()) return {};
    // Words must follow each other in order on the first word's page, and each later word's box
    // must overlap the first word's vertically, e.g. "Total 12" on one line; the first such run
    // wins.
    for (size_t i = 0; i + parts.size() <= words.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < parts.size() && match; ++k) {
            const PdfWord& w = words[i + k];
            match = w.text == parts[k] && w.page == words[i].page &&
                    (k == 0 || (w.yMin < words[i].yMax && w.yMax > words[i].yMin));
        }
        if (match) return {words.begin() + static_cast<long>(i), words.begin() + static_cast<long>(i + parts.size())};
    }
    return {};
}

std::vector<PdfImageRow> Images(const std::string& pdfPath)
{
    std::vector<PdfImageRow> images;
    const auto run = RunCommand({"pdfimages", "-list", HostPath(pdfPath)});
    if (run.exitCode != 0) return images;
    for (const auto& line : Lines(run.output)) {
        std::istringstream in(line);
        PdfImageRow row;
        // The image number column is read into `num` and dropped; a line that does not parse into
        // all nine fields is skipped.
        int num = 0;
        if (!(in >> row.page >> num >> row.type >> row.width >> row.height >> row.color >> row.components >>
              row.bitsPerComponent >> row.encoding)) {
            continue; // the heading and the rule
        }
        images.push_back(row);
    }
    return images;
}

std::vector<std::string> RenderPages(const std::string& pdfPath, const std::string& prefix, int dpi)
{
    std::vector<std::string> files;
    // The prefix goes through HostPath for the tool, but the files are looked for under the prefix
    // as given.
    const auto run = RunCommand({"pdftoppm", "-png", "-r", std::to_string(dpi), HostPath(pdfPath), HostPath(prefix)});
    if (run.exitCode != 0) return files;
    const PdfInfo info = Info(pdfPath);
    // With 12 pages the numbers are padded to two digits ("page-03.png"); below ten pages they are
    // not padded. Only files that really exist are returned.
    const int digits = info.pages >= 10 ? static_cast<int>(std::to_string(info.pages).size()) : 1;
    for (int page = 1; page <= info.pages; ++page) {
        std::string number = std::to_string(page);
        while (static_cast<int>(number.size()) < digits) number = "0" + number;
        const std::string file = prefix + "-" + number + ".png";
        if (std::ifstream(std::filesystem::u8path(file)).good()) files.push_back(file);
    }
    return files;
}

PdfCheck Check(const std::string& pdfPath)
{
    PdfCheck check;
    // Standard error is merged so qpdf's warnings are seen in `output`.
    const auto run = RunCommand({"qpdf", "--check", HostPath(pdfPath)}, true);
    check.exitCode = run.exitCode;
    check.output = run.output;
    // Clean needs all three: exit code 0, no "WARNING" anywhere, and qpdf's no-errors phrase.
    check.clean = run.exitCode == 0 && run.output.find("WARNING") == std::string::npos &&
                  run.output.find("No syntax or stream encoding errors") != std::string::npos;
    return check;
}

} // namespace pdfkit
