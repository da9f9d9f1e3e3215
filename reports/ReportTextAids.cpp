#include "ReportTextAids.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "TextCodec.h"

char* Utf16ToUtf8Alloc(const char16_t* text)
{
    if (!text) return nullptr;
    std::u16string_view view(text);
    const std::string utf8 = tarvel::Utf16ToUtf8(view);
    const size_t size = utf8.size() + 2; // the terminator and one spare zero
    char* out = static_cast<char*>(std::calloc(size, 1));
    if (!out) return nullptr;
    std::memcpy(out, utf8.data(), utf8.size());
    return out;
}

void SplitTextAtMiddleSpace(std::string text, std::string& first, std::string& second)
{
    // Byte offset of every character (UTF-8 lead bytes), so lengths and the
    // middle count characters, not bytes.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    const size_t count = starts.size();
    size_t half = count / 2;
    // The middle character of an odd-length text belongs to the search too:
    // a blank standing exactly in the middle is the best place to split.
    size_t searched = (count % 2 == 1) ? half + 1 : half;
    if (searched > count) searched = count;
    for (size_t c = searched; c-- > 0;) {
        const size_t at = starts[c];
        if (text[at] == ' ') {
            first = text.substr(0, at);
            second = text.substr(at + 1);
            return;
        }
    }
    first.clear();
    second = std::move(text);
}

std::string SavedReportText(const std::string& saved, const std::string& notPrinted,
                            const std::vector<std::string>& characters)
{
    constexpr size_t kNamedAtMost = 16;
    if (characters.empty()) return saved;
    std::string text = saved + "\n\n" + notPrinted + "\n";
    for (size_t k = 0; k < characters.size(); ++k) {
        if (k == kNamedAtMost) {
            text += ", \xE2\x80\xA6"; // …
            break;
        }
        if (k > 0) text += ", ";
        const std::string& character = characters[k];
        char code[16];
        bool valid = false;
        char32_t cp = 0;
        tarvel::ScanUtf8(character, [&](char32_t c, bool ok, size_t) {
            cp = c;
            valid = ok;
            return false; // the first character is the one
        });
        if (valid && !character.empty()) {
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            text += character + " " + code;
        } else {
            std::snprintf(code, sizeof code, "0x%02X",
                          character.empty() ? 0u : static_cast<unsigned>(static_cast<unsigned char>(character[0])));
            text += code;
        }
    }
    return text;
}
