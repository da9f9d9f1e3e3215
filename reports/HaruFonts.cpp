#include "HaruFonts.h"

#include "Log.h"

#include <hpdf_font.h>
#include <hpdf_fontdef.h>

namespace tarvel::report {

HPDF_Font HaruFonts::Get(ReportFont& spec)
{
    if (!doc_)
        return nullptr;
    if (spec.source == FontSource::TrueType) {
        auto it = trueTypeNames_.find(spec.name);
        if (it == trueTypeNames_.end()) {
            const char* name = HPDF_LoadTTFontFromFile(doc_, spec.name.c_str(), HPDF_TRUE);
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
