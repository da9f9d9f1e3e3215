#include "HaruFonts.h"

#include "FileNames.h"
#include "Log.h"

#include <hpdf_doc.h>
#include <hpdf_font.h>
#include <hpdf_fontdef.h>
#include <hpdf_streams.h>

#include <algorithm>

namespace tarvel::report {

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::string read;
    if (!tarvel::ReadWholeFile(path, read))
        return false;
    bytes.assign(read.begin(), read.end());
    return true;
}

namespace {

// The next subset tag of the document ("HPDFAA", "HPDFAB", ...), counted as
// the library counts its own, so that every embedded font has a tag of its own.
void NextTrueTypeTag(HPDF_Doc doc)
{
    if (doc->ttfont_tag[0] == 0) {
        const char first[] = "HPDFAA";
        std::copy(first, first + 6, doc->ttfont_tag);
        return;
    }
    for (int i = 5; i >= 0; --i) {
        doc->ttfont_tag[i] = static_cast<HPDF_BYTE>(doc->ttfont_tag[i] + 1);
        if (doc->ttfont_tag[i] <= 'Z')
            break;
        doc->ttfont_tag[i] = 'A';
    }
}

// libharu's own HPDF_LoadTTFontFromFile opens the file with fopen and the
// name in the ANSI code page, which cannot name every file on Windows. The
// file is read here instead (UTF-8 name, the wide API on Windows) and handed
// to the library's TrueType reader in a memory stream, registered and tagged
// as the library does with a file it opened itself. The font name the
// library gave it; null when the file cannot be read or is no usable font.
const char* LoadTrueTypeFont(HPDF_Doc doc, const std::string& path)
{
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes) || bytes.empty() || bytes.size() > 0x7FFFFFFFu)
        return nullptr;
    HPDF_Stream stream = HPDF_MemStream_New(doc->mmgr, 64 * 1024);
    if (!stream)
        return nullptr;
    if (HPDF_Stream_Write(stream, bytes.data(), static_cast<HPDF_UINT>(bytes.size())) != HPDF_OK) {
        HPDF_Stream_Free(stream);
        return nullptr;
    }
    // The font definition owns the stream from here (embedding reads the
    // glyphs from it when the document is saved).
    HPDF_FontDef def = HPDF_TTFontDef_Load(doc->mmgr, stream, HPDF_TRUE);
    if (!def)
        return nullptr;
    // (A font of that name already loaded is refused, and `def` freed.)
    if (HPDF_Doc_RegisterFontDef(doc, def) != HPDF_OK)
        return nullptr;
    NextTrueTypeTag(doc);
    HPDF_TTFontDef_SetTagName(def, reinterpret_cast<char*>(doc->ttfont_tag));
    return def->base_font;
}

} // namespace

HPDF_Font HaruFonts::Get(ReportFont& spec)
{
    if (!doc_)
        return nullptr;
    if (spec.source == FontSource::TrueType) {
        auto it = trueTypeNames_.find(spec.name);
        if (it == trueTypeNames_.end()) {
            const char* name = LoadTrueTypeFont(doc_, spec.name);
            it = trueTypeNames_.emplace(spec.name, name ? name : "").first;
            if (!name)
                HPDF_ResetError(doc_);
        }
        if (!it->second.empty()) {
            HPDF_Font f = HPDF_GetFont(doc_, it->second.c_str(), spec.encoding.c_str());
            if (f)
                return f;
            HPDF_ResetError(doc_);
        }
        TraceLog("report: font file not usable, Helvetica used instead: " + spec.name);
        spec = WesternReportFont();
    }
    HPDF_Font f = HPDF_GetFont(doc_, spec.name.c_str(), spec.encoding.c_str());
    if (!f) {
        HPDF_ResetError(doc_);
        TraceLog("report: font not available, Helvetica used instead: " + spec.name);
        spec = WesternReportFont();
        f = HPDF_GetFont(doc_, spec.name.c_str(), spec.encoding.c_str());
    }
    return f;
}

bool HaruFonts::HasGlyph(HPDF_Font font, uint32_t cp)
{
    if (!font || !font->attr)
        return true;
    const HPDF_FontAttr attr = static_cast<HPDF_FontAttr>(font->attr);
    if (!attr->fontdef || attr->fontdef->type != HPDF_FONTDEF_TYPE_TRUETYPE)
        return true;
    // Glyph 0 is the file's "missing character" box.
    return cp <= 0xFFFF && HPDF_TTFontDef_GetGlyphid(attr->fontdef, static_cast<HPDF_UINT16>(cp)) != 0;
}

} // namespace tarvel::report
