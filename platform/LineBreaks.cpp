#include "LineBreaks.h"

namespace tarvel {

bool OpensALine(char32_t cp)
{
    switch (cp) {
    case '(': case '[': case '{':
    case 0x00AB: // «
    case 0x2018: // ‘
    case 0x201C: // “
    case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: // 〈 《 「 『 【
    case 0x3014: case 0x3016: case 0x3018: case 0x301A: case 0x301D: // 〔 〖 〘 〚 〝
    case 0xFF08: case 0xFF3B: case 0xFF5B: case 0xFF5F: case 0xFF62: // （ ［ ｛ ｟ ｢
        return true;
    default: return false;
    }
}

bool ClosesALine(char32_t cp)
{
    switch (cp) {
    case '!': case ')': case ',': case '.': case ':': case ';': case '?': case ']': case '}': case '%':
    case 0x00BB: // »
    case 0x2019: // ’
    case 0x201D: // ”
    case 0x2026: // …
        return true;
    default: break;
    }
    // The CJK symbols and punctuation (、 。 〉 》 」 』 】 …) but the opening
    // ones, and the full-width forms of the Latin closing marks (！ ％ ）
    // ， ． ： ； ？ ］ ｝ and the like).
    return (cp >= 0x3000 && cp <= 0x303F && !OpensALine(cp)) ||
           (cp >= 0xFF01 && cp <= 0xFF0F && cp != 0xFF08) || (cp >= 0xFF1A && cp <= 0xFF1F) || cp == 0xFF09 ||
           cp == 0xFF3D || cp == 0xFF5D;
}

bool CombinesWithPrevious(char32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F);
}

bool MayBreakBetween(char32_t previous, char32_t next)
{
    return !ClosesALine(next) && !OpensALine(previous) && !CombinesWithPrevious(next);
}

} // namespace tarvel
