/*
 * Implements the PDF canvas over libharu, with all state kept in one Impl: the document, the
 * current page, the current font with its spec and size, the loaded pictures, the characters that
 * could not be drawn, and the last error number that libharu's error callback records. AddPage
 * clears the font, so each page needs a SetFont before TextAt or ShowText draw anything. Both text
 * calls go through Impl::Show, which splits text into font runs, notes characters that cannot be
 * drawn, encodes each run and draws it. Pictures are read into memory and kept under ids starting
 * at 1, and SaveToFile builds the PDF in libharu's memory stream before writing it.
 */
#include "HaruPdfCanvas.h"

#include <hpdf.h>
#include <png.h>

#include <cstdio>
#include <system_error>

#include "HaruFonts.h"
#include "Log.h"
#include "TextCodec.h"

namespace tarvel::report {

namespace {

// At least four hex digits, zero-padded: 0x15 gives "0x0015" and 0x1025 gives "0x1025".
std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04lX", value);
    return text;
}

// libharu hands a PNG to libpng without a way back from libpng's errors: a
// damaged file ends the program. So every PNG is decoded once here first, with
// libpng's own guarded reader, and only a file that decodes is passed on.
bool PngDecodes(const std::vector<unsigned char>& bytes, std::string& why)
{
    // For 8-bit RGBA this allows exactly 4096 by 4096 pixels (4096 * 4096 * 4 = 64 MiB); anything
    // larger is refused before decoding.
    constexpr size_t kLargestPicture = 64u * 1024u * 1024u; // bytes of decoded pixels
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // This step reads only the header; on failure libpng puts its reason in image.message.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        why = image.message;
        png_image_free(&image);
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which sizes the buffer from it: width * height
    // * 4 bytes for RGBA.
    image.format = PNG_FORMAT_RGBA;
    const size_t size = PNG_IMAGE_SIZE(image);
    if (size == 0 || size > kLargestPicture) {
        why = "picture too large";
        png_image_free(&image);
        return false;
    }
    std::vector<unsigned char> pixels(size);
    // A full decode into a buffer that is then thrown away; only success or failure matters. A row
    // stride of 0 lets libpng derive the stride from the width and format.
    const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    if (!ok) why = image.message;
    png_image_free(&image);
    return ok;
}

} // namespace

// State shared by every canvas method, created with the canvas and freed with it.
struct HaruPdfCanvas::Impl {
    HPDF_Doc doc = nullptr;
    HPDF_Page page = nullptr;
    HPDF_Font font = nullptr;
    ReportFont fontSpec;
    float fontSize = 0;
    // DrawImage accepts only ids in 1..images.size().
    std::vector<HPDF_Image> images; // id N is images[N - 1]
    std::vector<std::string> notDrawn; // characters no font could draw
    unsigned long lastError = 0;
    // Built here with no document, because the document exists only once the constructor body
    // runs; while the document is null, Get returns null.
    HaruFonts fonts{nullptr};

    Impl()
    {
        // Passing this lets OnError store each error number in lastError.
        doc = HPDF_New(OnError, this);
        // Assigned before the null check, so fonts always holds the current document, even a null
        // one.
        fonts = HaruFonts(doc);
        if (!doc) {
            TraceLog("report: libharu could not create a document");
            return;
        }
        HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
        HPDF_SetPageMode(doc, HPDF_PAGE_MODE_USE_OUTLINE);
        // Makes the simplified-Chinese fonts and encodings, and the UTF encodings, available by
        // name to HPDF_GetFont.
        HPDF_UseCNSFonts(doc);
        HPDF_UseCNSEncodings(doc);
        HPDF_UseUTFEncodings(doc); // the Unicode font's
    }

    // Called by libharu for each error; only the main number is kept, and the detail number goes
    // only to the trace log.
    static void HPDF_STDCALL OnError(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* userData)
    {
        static_cast<Impl*>(userData)->lastError = errorNo;
        TraceLog("report: libharu error " + Hex(errorNo) + " detail " + std::to_string(detailNo));
    }

    ~Impl()
    {
        if (doc) HPDF_Free(doc);
    }

    // A failed load leaves an error in the document, and libharu then refuses
    // to save it: forget that error, the picture is simply not drawn.
    PdfImage Keep(HPDF_Image image, const std::string& what)
    {
        if (!image) {
            TraceLog("report: picture not loaded, skipped: " + what + " (libharu error " + Hex(lastError) + ")");
            HPDF_ResetError(doc);
            return {};
        }
        // The id is the count after the push, so the first picture gets id 1.
        images.push_back(image);
        return {static_cast<int>(images.size()), static_cast<int>(HPDF_Image_GetWidth(image)),
                static_cast<int>(HPDF_Image_GetHeight(image))};
    }

    // Notes the characters of `text` that `f` (as `spec`) cannot draw: those
    // its code page lacks, and those its TrueType file has no glyph for.
    void NoteNotDrawn(HPDF_Font f, const ReportFont& spec, const std::string& text)
    {
        // The code-page side of the check; the TrueType glyph check below only applies to file
        // fonts.
        for (const std::string& character : CharactersNotHeld(spec, text))
            AddCharacterOnce(notDrawn, character);
        if (spec.source != FontSource::TrueType)
            return;
        tarvel::ScanUtf8(text, [&](char32_t cp, bool valid, size_t at) {
            if (valid && !HaruFonts::HasGlyph(f, cp)) {
                // Finds the end of the UTF-8 sequence by skipping continuation bytes (10xxxxxx),
                // e.g. "€" is E2 82 AC, so next ends at at + 3.
                size_t next = at + 1;
                while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                    ++next;
                AddCharacterOnce(notDrawn, text.substr(at, next - at));
            }
            return true;
        });
    }

    // Draws `utf8` in the current font at (x, y), or, without a position,
    // where the last text ended. Runs in another font (the Latin runs of
    // Chinese text) switch the font for their part and back afterwards.
    void Show(const float* x, const float* y, const std::string& utf8)
    {
        // Fast path: no runs, or a single run in the current font, draws the whole text without
        // switching fonts.
        const std::vector<FontRun> runs = FontRuns(fontSpec, utf8);
        if (runs.empty() || (runs.size() == 1 && runs[0].font == fontSpec)) {
            NoteNotDrawn(font, fontSpec, utf8);
            const std::string bytes = EncodeForFont(utf8, fontSpec);
            if (x)
                HPDF_Page_TextOut(page, *x, *y, bytes.c_str());
            else
                HPDF_Page_ShowText(page, bytes.c_str());
            return;
        }
        bool first = true;
        for (const FontRun& run : runs) {
            ReportFont spec = run.font;
            // A different run font goes through Get, which may replace spec with Helvetica, so the
            // note and the encoding below use the font actually drawn.
            HPDF_Font f = spec == fontSpec ? font : fonts.Get(spec);
            // Get returns null only when the document has failed; that run is then left out.
            if (!f)
                continue;
            HPDF_Page_SetFontAndSize(page, f, fontSize);
            NoteNotDrawn(f, spec, run.text);
            const std::string bytes = EncodeForFont(run.text, spec);
            // Only the first run is placed at (x, y); each later run continues from where the
            // previous one ended.
            if (first && x)
                HPDF_Page_TextOut(page, *x, *y, bytes.c_str());
            else
                HPDF_Page_ShowText(page, bytes.c_str());
            first = false;
        }
        // Restores the current font so the next text call starts from it.
        HPDF_Page_SetFontAndSize(page, font, fontSize);
    }
};

HaruPdfCanvas::HaruPdfCanvas() : impl_(std::make_unique<Impl>()) {}
HaruPdfCanvas::~HaruPdfCanvas() = default;

bool HaruPdfCanvas::Valid() const { return impl_->doc != nullptr; }
unsigned long HaruPdfCanvas::LastError() const { return impl_->lastError; }

void HaruPdfCanvas::AddPage(PdfPageSize, PdfOrientation orientation)
{
    if (!impl_->doc) return;
    impl_->page = HPDF_AddPage(impl_->doc);
    if (!impl_->page) return;
    // Every page is A4; only the orientation is taken from the arguments.
    HPDF_Page_SetSize(impl_->page, HPDF_PAGE_SIZE_A4,
                      orientation == PdfOrientation::Landscape ? HPDF_PAGE_LANDSCAPE : HPDF_PAGE_PORTRAIT);
    // A new page has no font yet, so TextAt and ShowText do nothing until SetFont is called.
    impl_->font = nullptr;
}

float HaruPdfCanvas::PageWidth() const { return impl_->page ? HPDF_Page_GetWidth(impl_->page) : 0.0f; }
float HaruPdfCanvas::PageHeight() const { return impl_->page ? HPDF_Page_GetHeight(impl_->page) : 0.0f; }

void HaruPdfCanvas::SetFont(const ReportFont& font, float size)
{
    if (!impl_->page) return;
    // Copied because Get may rewrite it to Helvetica, and fontSpec must describe the font actually
    // in use.
    ReportFont spec = font;
    HPDF_Font f = impl_->fonts.Get(spec);
    // On failure the previous font, spec and size stay in place.
    if (!f) return;
    impl_->font = f;
    impl_->fontSpec = spec;
    impl_->fontSize = size;
    HPDF_Page_SetFontAndSize(impl_->page, f, size);
}

void HaruPdfCanvas::SetFontSize(float size)
{
    // Without a font there is nothing to resize, so the size is not recorded either.
    if (!impl_->page || !impl_->font) return;
    impl_->fontSize = size;
    HPDF_Page_SetFontAndSize(impl_->page, impl_->font, size);
}

ReportFont HaruPdfCanvas::Font() const { return impl_->fontSpec; }
float HaruPdfCanvas::FontSize() const { return impl_->fontSize; }

void HaruPdfCanvas::BeginText()
{
    if (impl_->page) HPDF_Page_BeginText(impl_->page);
}

void HaruPdfCanvas::EndText()
{
    if (impl_->page) HPDF_Page_EndText(impl_->page);
}

void HaruPdfCanvas::TextAt(float x, float y, const std::string& utf8)
{
    if (!impl_->page || !impl_->font) return;
    impl_->Show(&x, &y, utf8);
}

void HaruPdfCanvas::MoveTextPos(float dx, float dy)
{
    if (impl_->page) HPDF_Page_MoveTextPos(impl_->page, dx, dy);
}

void HaruPdfCanvas::ShowText(const std::string& utf8)
{
    if (!impl_->page || !impl_->font) return;
    impl_->Show(nullptr, nullptr, utf8);
}

// Gathered across every text call of the document, not just the current page.
std::vector<std::string> HaruPdfCanvas::CharactersNotDrawn() const { return impl_->notDrawn; }

PdfImage HaruPdfCanvas::LoadPngFile(const std::string& path)
{
    if (!impl_->doc) return {};
    std::vector<unsigned char> bytes;
    // An empty file is treated the same as an unreadable one.
    if (!ReadFileBytes(path, bytes) || bytes.empty()) {
        TraceLog("report: picture missing or unreadable, skipped: " + path);
        return {};
    }
    std::string why;
    // Checked first because libharu cannot recover from a libpng error on a damaged file.
    if (!PngDecodes(bytes, why)) {
        TraceLog("report: picture damaged, skipped: " + path + " (" + why + ")");
        return {};
    }
    return impl_->Keep(HPDF_LoadPngImageFromMem(impl_->doc, bytes.data(), static_cast<HPDF_UINT>(bytes.size())), path);
}

PdfImage HaruPdfCanvas::LoadJpegFile(const std::string& path)
{
    if (!impl_->doc) return {};
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes) || bytes.empty()) {
        TraceLog("report: picture missing or unreadable, skipped: " + path);
        return {};
    }
    // JPEG data goes straight to libharu; a failure comes back as a null image that Keep logs and
    // clears.
    return impl_->Keep(HPDF_LoadJpegImageFromMem(impl_->doc, bytes.data(), static_cast<HPDF_UINT>(bytes.size())),
                       path);
}

PdfImage HaruPdfCanvas::LoadJpegMemory(const unsigned char* data, size_t size)
{
    if (!impl_->doc || !data || size == 0) return {};
    return impl_->Keep(HPDF_LoadJpegImageFromMem(impl_->doc, data, static_cast<HPDF_UINT>(size)), "built-in picture");
}

void HaruPdfCanvas::DrawImage(PdfImage image, float x, float y, float width, float height)
{
    // Rejects a missing page and any id outside 1..images.size(), including the id of a picture
    // that failed to load.
    if (!impl_->page || image.id <= 0 || static_cast<size_t>(image.id) > impl_->images.size()) return;
    HPDF_Page_DrawImage(impl_->page, impl_->images[static_cast<size_t>(image.id) - 1], x, y, width, height);
}

void HaruPdfCanvas::SetLineWidth(float width)
{
    if (impl_->page) HPDF_Page_SetLineWidth(impl_->page, width);
}

void HaruPdfCanvas::MoveTo(float x, float y)
{
    if (impl_->page) HPDF_Page_MoveTo(impl_->page, x, y);
}

void HaruPdfCanvas::LineTo(float x, float y)
{
    if (impl_->page) HPDF_Page_LineTo(impl_->page, x, y);
}

void HaruPdfCanvas::Stroke()
{
    if (impl_->page) HPDF_Page_Stroke(impl_->page);
}

namespace {

// libharu's own error numbers, as the reason a document could not be saved.
class HaruErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "libharu"; }
    std::string message(int code) const override
    {
        return "the PDF document could not be built (libharu error " + Hex(static_cast<unsigned long>(code)) + ")";
    }
};

// One static instance, because std::error_code compares categories by address.
const std::error_category& HaruErrors()
{
    static const HaruErrorCategory category;
    return category;
}

} // namespace

tarvel::SaveResult HaruPdfCanvas::SaveToFile(const std::string& path)
{
    // Falls back to 1 when no error was recorded, since an error_code with value 0 would mean
    // success.
    const auto refused = [this] {
        TraceLog("report: the document could not be written (libharu error " + Hex(impl_->lastError) + ")");
        return tarvel::SaveResult(std::error_code(static_cast<int>(impl_->lastError ? impl_->lastError : 1),
                                                  HaruErrors()));
    };
    if (!impl_->doc) return refused();
    // Saved through the library's memory stream and written here, so a UTF-8
    // file name works on every platform and the older file is only replaced
    // by a complete one.
    if (HPDF_SaveToStream(impl_->doc) != HPDF_OK) return refused();
    // The size of the finished document, for sizing the buffer it is copied into.
    const HPDF_UINT32 size = HPDF_GetStreamSize(impl_->doc);
    std::vector<unsigned char> bytes(size);
    // Rewinds the stream; HPDF_SaveToStream leaves it positioned at the end.
    HPDF_ResetStream(impl_->doc);
    HPDF_UINT32 done = 0;
    // Reads until the buffer is full; each call sets chunk to the bytes it actually read, and 0
    // ends the loop early.
    while (done < size) {
        HPDF_UINT32 chunk = size - done;
        HPDF_ReadFromStream(impl_->doc, bytes.data() + done, &chunk);
        if (chunk == 0) break;
        done += chunk;
    }
    // A short read or an empty document is refused instead of being written.
    if (done != size || size == 0) return refused();
    return tarvel::SaveFileReplacing(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), size));
}

} // namespace tarvel::report
