// The libharu fonts of one document, for the canvas that draws with them and
// for the measuring of text: each font is fetched (a TrueType file loaded and
// embedded) once, and a font that cannot be had falls back to Helvetica.
#pragma once

#include <hpdf.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ReportFonts.h"

namespace tarvel::report {

// The whole file at `path` (UTF-8); false when it cannot be read. The
// library's own file calls take ANSI names on Windows, so every file it
// needs (fonts, pictures) is read with this and handed over in memory.
bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& bytes);

class HaruFonts {
public:
    explicit HaruFonts(HPDF_Doc doc) : doc_(doc) {}

    // The library's font for `spec`; `spec` becomes the font actually used
    // (Helvetica when the one asked for is not available). Null only when
    // the document has failed.
    HPDF_Font Get(ReportFont& spec);

    // Whether `font`, a TrueType file's font, has a glyph for the character
    // `cp`; true for every other font (its code page decides, ReportFonts).
    static bool HasGlyph(HPDF_Font font, uint32_t cp);

private:
    HPDF_Doc doc_;
    std::map<std::string, std::string> trueTypeNames_; // file -> name libharu gave it ("" when it failed)
};

} // namespace tarvel::report
