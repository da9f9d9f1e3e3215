#include "LineWrap.h"

#include "LineBreaks.h"

namespace tarvel {

namespace {

bool IsBlank(char32_t c) { return c == ' ' || c == '\t'; }

// One character of a text: its bytes and its code point (a stray byte is a
// character of its own).
struct Character {
    std::string_view bytes;
    char32_t cp = 0;
};

std::vector<Character> Characters(std::string_view s)
{
    std::vector<Character> characters;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (i + length > s.size())
            length = 1;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                length = 1;
        char32_t cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        characters.push_back({s.substr(i, length), cp});
        i += length;
    }
    return characters;
}

// Characters of scripts written without blanks between words (from U+2E80,
// the CJK radicals, up): a line may break before and after any of them.
bool BreaksAnywhere(char32_t cp) { return cp >= 0x2E80; }

std::string TrimRight(std::string text)
{
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// The pieces a line may break between: a word with the blanks after it, or
// one character of a script without blanks (with the blanks after it). A
// closing mark stays on the piece before it and an opening mark on the
// piece after it, so no line starts with "，" or ends with "（".
std::vector<std::string> Pieces(const std::vector<Character>& paragraph)
{
    std::vector<std::string> pieces;
    std::string piece;
    char32_t previous = 0;
    for (const Character& c : paragraph) {
        const bool blank = IsBlank(c.cp);
        const bool opportunity =
            !blank && !piece.empty() && (IsBlank(previous) || BreaksAnywhere(c.cp) || BreaksAnywhere(previous));
        if (opportunity && (IsBlank(previous) ? !ClosesALine(c.cp) && !CombinesWithPrevious(c.cp)
                                              : MayBreakBetween(previous, c.cp))) {
            pieces.push_back(piece);
            piece.clear();
        }
        piece += c.bytes;
        previous = c.cp;
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

// The line ends of a text: "\n", "\r\n" and a lone "\r" alike.
std::vector<std::string_view> Paragraphs(std::string_view text)
{
    std::vector<std::string_view> paragraphs;
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        paragraphs.push_back(text.substr(begin, i - begin));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        begin = i + 1;
    }
    paragraphs.push_back(text.substr(begin));
    return paragraphs;
}

} // namespace

std::vector<std::string> WrapTextLines(std::string_view text, int width,
                                       const std::function<int(const std::string&)>& measure)
{
    std::vector<std::string> lines;
    for (const std::string_view paragraph : Paragraphs(text)) {
        const std::string whole(paragraph);
        if (width <= 0 || measure(TrimRight(whole)) <= width) {
            lines.push_back(whole);
            continue;
        }
        std::string line;
        // A piece wider than the whole width: between its characters, where
        // the marks allow it; a run of characters that must stay together
        // but is wider than the width (a long row of closing marks) breaks
        // where it must.
        auto breakLongPiece = [&](const std::string& piece) {
            const std::vector<Character> characters = Characters(piece);
            for (size_t i = 0; i < characters.size();) {
                // The characters that have to stay together from i on.
                size_t end = i + 1;
                while (end < characters.size() && !MayBreakBetween(characters[end - 1].cp, characters[end].cp))
                    ++end;
                std::string run;
                for (size_t k = i; k < end; ++k)
                    run += characters[k].bytes;
                if (measure(TrimRight(line + run)) <= width) {
                    line += run;
                } else if (measure(TrimRight(run)) <= width) {
                    lines.push_back(TrimRight(line));
                    line = run;
                } else {
                    // Wider than a line by itself: between any two of its
                    // characters.
                    for (size_t k = i; k < end; ++k) {
                        const std::string c(characters[k].bytes);
                        if (!line.empty() && measure(TrimRight(line + c)) > width) {
                            lines.push_back(TrimRight(line));
                            line.clear();
                        }
                        if (!line.empty() || !IsBlank(characters[k].cp))
                            line += c;
                    }
                }
                i = end;
            }
        };
        for (const std::string& piece : Pieces(Characters(paragraph))) {
            const std::string longer = line + piece;
            if (measure(TrimRight(longer)) <= width) {
                line = longer;
                continue;
            }
            if (!line.empty())
                lines.push_back(TrimRight(line));
            line.clear();
            if (measure(TrimRight(piece)) <= width)
                line = piece;
            else
                breakLongPiece(piece);
        }
        lines.push_back(TrimRight(line));
    }
    return lines;
}

} // namespace tarvel
